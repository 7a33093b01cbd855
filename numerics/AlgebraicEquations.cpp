/*
 * Solves polynomial equations from degree one to five in closed form, with a numeric search only
 * for the quintic. The Solve functions chain downwards: a zero or negligible leading coefficient
 * hands the rest to the next lower degree, the quartic goes through a resolvent cubic and two
 * quadratics, and the quintic splits off one real root and leaves a quartic. They return the
 * number of real roots, which come first in the outputs; a complex pair follows as real part, then
 * imaginary part. A second family writes complex roots, with PolynomialRoots4 choosing the solver
 * by degree. There is no shared state.
 */
#include "numerics/AlgebraicEquations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "numerics/ScalarRootFinder.h"

namespace zq::numerics {

namespace {
constexpr double Sqrt3 = 1.7320508075688772;

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
double Clamp1(double x) { return std::max(-1.0, std::min(1.0, x)); }
}  // namespace

// Solves a x + b = 0. With a zero it returns 0 and x holds a marker instead of a root: DBL_MAX
// with the sign of b, or 0 when b is 0 too.
int SolveLinear(double a, double b, double& x) {
  if (a != 0) {
    x = -b / a;
    return 1;
  }
  x = b > 0 ? DBL_MAX : (b < 0 ? -DBL_MAX : 0);
  return 0;
}

// A return of 0 with a nonzero means a complex pair: x1 is its real part and x2 its imaginary
// part, not two roots. For x^2 + 2x + 5 that gives x1 = -1, x2 = 2. When a is 0, x2 merely repeats
// x1.
int SolveQuadratic(double a, double b, double c, double& x1, double& x2) {
  if (a == 0) {
    int r = SolveLinear(b, c, x1);
    x2 = x1;
    return r;
  }
  double D = b * b - 4 * a * c;
  if (D >= 0) {
    double s = std::sqrt(D);
    x1 = (-b + s) / 2 / a;
    x2 = (-b - s) / 2 / a;
    return 2;
  }
  x1 = -b / 2 / a;
  x2 = std::sqrt(-D) / 2 / a;
  return 0;
}

int SolveCubic(double a, double b, double c, double d, double& x1, double& x2, double& x3) {
  if (a == 0) {
    int r = SolveQuadratic(b, c, d, x1, x2);
    x3 = x2;
    return r;
  }
  const double B = b / a;
  const double q = B * (2 * B * B / 27 - c / a / 3) + d / a;
  const double p = c / a - B * B / 3;
  const double s = B / 3;
  // The reduced cubic t^3 + p t + q = 0, x = t - B/3.
  if (q == 0) {
    if (p < 0) {
      double t = std::sqrt(-p);
      x1 = -t - s;
      x2 = t - s;
      x3 = -s;
      return 3;
    }
    if (p > 0) {
      x1 = -s;
      x2 = -s;
      x3 = std::sqrt(p);
      return 1;
    }
    x1 = x2 = x3 = -s;
    return 3;
  }
  // r takes the sign of q, so h is never negative and one set of formulas serves both signs of q.
  const double r = Sign(q) * std::sqrt(std::fabs(p) / 3);
  const double h = q / (2 * r * r * r);
  // A tiny p makes r^3 underflow to 0 and h infinite. For x^3 - 8, t = 2 and the results are 2 and
  // the pair -1 ± 1.732i.
  if (!std::isfinite(h)) {
    // p (nearly) 0: t^3 = -q, one real root and a pair.
    double t = std::cbrt(-q);
    x1 = t - s;
    x2 = -t / 2 - s;
    x3 = std::fabs(t) * Sqrt3 / 2;
    return 1;
  }
  // For positive p there is one real root, found through t = -2 r sinh(phi / 3). With x^3 + 3x -
  // 4, r = -1, h = 2 and sinh(phi / 3) = 0.5, so x1 = 1 and x2 = -0.5. x3 has the sign of r, so it
  // may be the negative member of the pair.
  if (p > 0) {
    double phi = std::asinh(h);
    x1 = -2 * r * std::sinh(phi / 3) - s;
    x2 = r * std::sinh(phi / 3) - s;
    x3 = Sqrt3 * r * std::cosh(phi / 3);
    return 1;
  }
  // Three real roots, repeated ones counted each time. For x^3 - 3x + 2, r = 1, h = 1 and phi = 0,
  // giving -2, 1, 1 and a return of 3. Rounding can lift h just above 1 here, and Clamp1 keeps
  // acos from returning NaN.
  if (p * p * p / 27 + q * q / 4 <= 0) {
    double phi = std::acos(Clamp1(h));
    x1 = -2 * r * std::cos(phi / 3) - s;
    x2 = -2 * r * std::cos(phi / 3 + 2 * M_PI / 3) - s;
    x3 = -2 * r * std::cos(phi / 3 + 4 * M_PI / 3) - s;
    return 3;
  }
  // Here h should be at least 1; the max guards acosh against a value rounded just below.
  double phi = std::acosh(std::max(h, 1.0));
  x1 = -2 * r * std::cosh(phi / 3) - s;
  x2 = r * std::cosh(phi / 3) - s;
  x3 = Sqrt3 * r * std::sinh(phi / 3);
  return 1;
}

int SolveQuartic(double a, double b, double c, double d, double e, double& x1, double& x2, double& x3, double& x4) {
  // The test is relative to the other coefficients, so scaling the whole equation does not change
  // the choice. It also holds when every coefficient is 0.
  if (std::fabs(a) <= (std::fabs(b) + std::fabs(c) + std::fabs(d) + std::fabs(e)) * 1e-30 / 4) {
    int r = SolveCubic(b, c, d, e, x1, x2, x3);
    x4 = x3;
    return r;
  }
  const double B = b / a, C = c / a, D = d / a, E = e / a;
  // x^4 + B x^3 + C x^2 + D x + E = (x^2 + B x/2 + y)^2 - (w x/2 + g)^2 with
  // y a root of the resolvent cubic, w^2 = v = 8y + B^2 - 4C, w g = B y - D
  // and g^2 = y^2 - E.
  double y[3];
  int n = SolveCubic(8, -4 * C, 2 * B * D - 8 * E, E * (4 * C - B * B) - D * D, y[0], y[1], y[2]);
  // With one real root, y[1] and y[2] hold the parts of a complex pair and must not be tried as
  // candidates.
  if (n != 3) n = 1;
  int pick = -1;
  for (int k = 0; k < n && pick < 0; ++k)
    if (8 * y[k] + B * B - 4 * C >= 0) pick = k;
  if (pick < 0) {
    // Rounding left every v slightly negative: the largest is taken as 0.
    pick = 0;
    for (int k = 1; k < n; ++k)
      if (y[k] > y[pick]) pick = k;
  }
  const double Y = y[pick];
  const double v = std::max(8 * Y + B * B - 4 * C, 0.0);
  const double w = std::sqrt(v);
  // The sign of cross fixes the sign of g in both formulas below, since w is not negative.
  const double cross = B * Y - D;
  const double g2 = Y * Y - E;
  // g from w g = B y - D loses accuracy when w is (nearly) 0, and from
  // g^2 = y^2 - E when that difference cancels: the better one is taken.
  const double errDivide = w > 0 ? (std::fabs(B * Y) + std::fabs(D)) / std::max(std::fabs(cross), DBL_MIN) +
                                       (8 * std::fabs(Y) + B * B + 4 * std::fabs(C)) / (2 * std::max(v, DBL_MIN))
                                 : INFINITY;
  const double errRoot = (Y * Y + std::fabs(E)) / (2 * std::max(std::fabs(g2), DBL_MIN));
  double g;
  if (errDivide <= errRoot)
    g = cross / w;
  else
    g = std::copysign(std::sqrt(std::max(g2, 0.0)), cross);

  double r1a, r1b, r2a, r2b;
  // The difference of squares splits into x^2 + (B + w) x / 2 + Y + g and x^2 + (B - w) x / 2 + Y
  // - g. For x^4 - 5x^2 + 4, Y = 2, w = 6 and g = 0 give x^2 + 3x + 2 and x^2 - 3x + 2, hence -1,
  // -2, 2, 1.
  int n1 = SolveQuadratic(1, (B + w) / 2, Y + g, r1a, r1b);
  int n2 = SolveQuadratic(1, (B - w) / 2, Y - g, r2a, r2b);
  double out[4];
  int k = 0;
  // Real roots are stored before any complex pair, whichever factor they came from, so the
  // returned count tells the caller where the pairs begin.
  if (n1 == 2) out[k++] = r1a, out[k++] = r1b;
  if (n2 == 2) out[k++] = r2a, out[k++] = r2b;
  if (n1 != 2) out[k++] = r1a, out[k++] = r1b;
  if (n2 != 2) out[k++] = r2a, out[k++] = r2b;
  x1 = out[0];
  x2 = out[1];
  x3 = out[2];
  x4 = out[3];
  return (n1 == 2 ? 2 : 0) + (n2 == 2 ? 2 : 0);
}

int SolveQuintic(double a5, double a4, double a3, double a2, double a1, double a0, double& x1, double& x2, double& x3,
                 double& x4, double& x5) {
  if (std::fabs(a5) <= (std::fabs(a4) + std::fabs(a3) + std::fabs(a2) + std::fabs(a1) + std::fabs(a0)) * 1e-30 / 5) {
    int r = SolveQuartic(a4, a3, a2, a1, a0, x1, x2, x3, x4);
    x5 = x4;
    return r;
  }
  // Coefficients are stored by ascending power, the order that Poly5Value, RealRootBounds and
  // PolyDivide expect.
  double p[6] = {a0, a1, a2, a3, a4, a5};
  double lower, upper;
  RealRootBounds(5, p, lower, upper);
  double root = 0;
  if (FindRootsInInterval(Poly5Value, nullptr, false, lower, upper, 0, 1, &root, 1, 1, p) < 1) {
    // The search refused the root (values too large at neighbouring points
    // to tell it from a pole); an odd degree has one between the bounds.
    double lo = lower, hi = upper, flo = Poly5Value(lo, p);
    // Bisection keeps the sign of flo at lo and stops when the midpoint equals an end, that is,
    // when no double lies between. The limit of 2200 exceeds the roughly 2100 binary orders a
    // double spans.
    for (int i = 0; i < 2200; ++i) {
      double m = (lo + hi) / 2;
      if (m == lo || m == hi) break;
      double fm = Poly5Value(m, p);
      if (fm == 0) {
        lo = hi = m;
        break;
      }
      if ((fm < 0) == (flo < 0)) {
        lo = m;
        flo = fm;
      } else {
        hi = m;
      }
    }
    root = std::fabs(flo) <= std::fabs(Poly5Value(hi, p)) ? lo : hi;
  }
  x1 = root;
  const double q[2] = {-root, 1};
  // Divides by x - root in place: the quotient lands in p[1] to p[5] and the remainder in p[0],
  // which is dropped. The polynomial is lost, so all evaluations must come before this.
  PolyDivide(5, p, 1, q, nullptr, nullptr);
  return SolveQuartic(p[5], p[4], p[3], p[2], p[1], x2, x3, x4, x5) + 1;
}

// Upper bound for the positive roots, with c in descending powers and c[0] nonzero. It is 1 plus
// the k-th root of the largest negative coefficient's size over the leading one, k being the index
// of the first negative coefficient. For x^2 - 4, k = 2 and the bound is 1 + 2 = 3. No negative
// coefficient means no positive root, hence 0.
double PositiveRootBound(int n, const double* c) {
  if (n < 0) return 0;
  const double sign = c[0] < 0 ? -1.0 : 1.0;
  int k = -1;
  double most = 0;
  for (int i = 0; i <= n; ++i) {
    double ci = sign * c[i];
    if (ci < 0) {
      if (k < 0) k = i;
      most = std::min(most, ci);
    }
  }
  if (k < 0) return 0;
  return 1 + std::exp(std::log(-most / (sign * c[0])) / k);
}

void RealRootBounds(int n, const double* a, double& lower, double& upper) {
  std::vector<double> c(size_t(std::max(n, 0)) + 1);
  for (int i = 0; i <= n; ++i) c[size_t(i)] = a[n - i];
  upper = PositiveRootBound(n, c.data());
  // Negating the odd powers replaces x by -x, so the same bound serves the negative roots. For x^2
  // + x - 6 the limits are about 3.45 and -7, around the roots 2 and -3.
  for (int i = 0; i <= n; ++i)
    if ((n - i) % 2 != 0) c[size_t(i)] = -c[size_t(i)];
  lower = -PositiveRootBound(n, c.data());
}

double Poly5Value(double x, void* Data) {
  const double* c = static_cast<const double*>(Data);
  return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * (c[4] + x * c[5]))));
}

// Long division on ascending coefficients. Without Remainder, P itself is the work area and is
// overwritten. Without Quotient, the quotient stays in elements m to n of the work area, above the
// remainder in 0 to m - 1: {2, -3, 1} divided by {-1, 1} becomes {0, -2, 1}, that is, x - 2 with
// remainder 0. It returns the quotient's degree, or a negative number if there is none.
int PolyDivide(int n, double* P, int m, const double* Q, double* Quotient, double* Remainder) {
  while (m >= 0 && Q[m] == 0) --m;
  if (m < 0) return -1;
  double* R = P;
  if (Remainder) {
    std::copy(P, P + n + 1, Remainder);
    R = Remainder;
  }
  const int k = n - m;
  if (k < 0) return k;
  for (int i = 0; i <= k; ++i) {
    const double t = R[n - i] / Q[m];
    if (Quotient)
      Quotient[k - i] = t;
    else
      R[n - i] = t;
    for (int j = 0; j <= m - 1; ++j) R[n - i - 1 - j] -= t * Q[m - 1 - j];
  }
  return k;
}

TComplex MakeComplex(double re, double im) { return TComplex{re, im}; }

double ComplexModulus(const TComplex& z) { return std::hypot(z.Re, z.Im); }

// Inverts z in place and returns the squared modulus it had before; z must not be 0.
double ComplexInvert(TComplex& z) {
  double s = z.Re * z.Re + z.Im * z.Im;
  z.Re = z.Re / s;
  z.Im = -z.Im / s;
  return s;
}

void ComplexQuotient(double a, double b, double c, double d, double& re, double& im) {
  double s = c * c + d * d;
  re = (a * c + b * d) / s;
  im = (b * c - a * d) / s;
}

void ComplexMulBy(double& re, double& im, double a, double b) {
  // The new real part waits in r because the next line still needs the old re.
  double r = re * a - im * b;
  im = re * b + im * a;
  re = r;
}

// Complex-root family

namespace {
// The reduced quartic y^4 + p y^2 + q y + r in y = x + s.
struct TReducedQuartic {
  double p, q, r, s;
  TReducedQuartic(double a, double b, double c, double d, double e)
      : p((8 * a * c - 3 * b * b) / (8 * a * a)),
        q((8 * a * a * d + b * b * b - 4 * a * b * c) / (8 * a * a * a)),
        r((16 * a * b * b * c - 64 * a * a * b * d - 3 * b * b * b * b + 256 * a * a * a * e) / (256 * a * a * a * a)),
        s(b / (4 * a)) {}
};
}  // namespace

void ComplexQuadraticRoots(double a, double b, double c, TComplex* Roots) {
  double D = b * b - 4 * a * c;
  if (D >= 0) {
    double sq = std::sqrt(D);
    Roots[0] = {(-b + sq) / (2 * a), 0};
    Roots[1] = {(-b - sq) / (2 * a), 0};
  } else {
    double im = std::sqrt(4 * a * c - b * b) / (2 * a);
    Roots[0] = {-b / 2 / a, im};
    Roots[1] = {-b / 2 / a, -im};
  }
}

// Roots of a cubic with a nonzero. The returned discriminant tells the layout: negative means
// three distinct real roots, positive means a real Roots[0] and a conjugate pair, zero means a
// repeated real root. EulerQuarticRoots branches on it.
double CardanoCubicRoots(double a, double b, double c, double d, TComplex* Roots) {
  const double h = 3 * a * c - b * b;
  const double l = 2 * b * b * b - 9 * a * b * c + 27 * a * a * d;
  const double a3 = a * a * a;
  const double delta = (4 * h * h * h + l * l) / (2916 * a3 * a3);
  const double Q = l / (27 * a3);
  const double P = h / (3 * a * a);
  const double t = b / (3 * a);
  if (delta < 0) {
    double g;
    if (Q == 0) {
      g = M_PI / 2;
    } else {
      g = std::atan(-2 * std::sqrt(-delta) / Q);
      // atan yields a negative angle for positive Q; adding pi brings g into the range 0 to pi.
      if (Q > 0) g += M_PI;
    }
    const double rho = 2 * std::sqrt(-P / 3);
    for (int k = 0; k < 3; ++k) Roots[k] = {rho * std::cos((g + 2 * M_PI * k) / 3) - t, 0};
    // The cosine for k = 2 is 0 in theory but not quite in floating point, so the exact root is
    // written.
    if (Q == 0) Roots[2].Re = -t;
  } else if (delta > 0) {
    const double sq = std::sqrt(delta);
    const double u = std::cbrt(-Q / 2 + sq), v = std::cbrt(-Q / 2 - sq);
    Roots[0] = {u + v - t, 0};
    Roots[1] = {-(u + v) / 2 - t, (u - v) * Sqrt3 / 2};
    Roots[2] = {-(u + v) / 2 - t, -(u - v) * Sqrt3 / 2};
  } else {
    const double w = std::cbrt(-Q / 2);
    Roots[0] = {2 * w - t, 0};
    Roots[1] = {-w - t, 0};
    Roots[2] = {-w - t, 0};
  }
  return delta;
}

// Solves the reduced quartic as a quadratic in y^2 and does not read q, so it is exact only when q
// is 0.
void BiquadraticRoots(double a, double b, double c, double d, double e, TComplex* Roots) {
  const TReducedQuartic k(a, b, c, d, e);
  const double p = k.p, r = k.r, s = k.s;
  const double D = p * p - 4 * r;
  if (D >= 0) {
    const double sq = std::sqrt(D);
    const double z[2] = {-p + sq, -p - sq};
    for (int i = 0; i < 2; ++i) {
      if (z[i] >= 0) {
        double y = std::sqrt(z[i] / 2);
        Roots[2 * i] = {y - s, 0};
        Roots[2 * i + 1] = {-y - s, 0};
      } else {
        double y = std::sqrt(-z[i] / 2);
        Roots[2 * i] = {-s, y};
        Roots[2 * i + 1] = {-s, -y};
      }
    }
    return;
  }
  double u;
  if (p == 0) {
    u = M_PI / 2;
  } else {
    u = std::atan(-std::sqrt(4 * r - p * p) / p);
    if (p > 0) u += M_PI;
  }
  // y^2 has modulus sqrt(r) and angle u, so y has the fourth root of r and half the angle. For x^4
  // + 4 this is sqrt(2) at 45 degrees, giving ±1 ± i.
  u /= 2;
  const double rho = std::pow(r, 0.25);
  Roots[0] = {rho * std::cos(u) - s, rho * std::sin(u)};
  Roots[1] = {rho * std::cos(u) - s, -rho * std::sin(u)};
  Roots[2] = {-rho * std::cos(u) - s, rho * std::sin(u)};
  Roots[3] = {-rho * std::cos(u) - s, -rho * std::sin(u)};
}

bool FerrariQuarticRoots(double a, double b, double c, double d, double e, TComplex* Roots) {
  const TReducedQuartic k(a, b, c, d, e);
  const double p = k.p, q = k.q, r = k.r, s = k.s;
  TComplex z3[3];
  CardanoCubicRoots(1, p, (p * p - 4 * r) / 4, -q * q / 8, z3);
  // Any positive real root of the resolvent serves; the product of the
  // roots is q^2/8, so one exists whenever q is not 0.
  double z = z3[0].Re;
  for (int i = 0; i < 3 && !(z > 0); ++i)
    if (z3[i].Im == 0 && z3[i].Re > 0) z = z3[i].Re;
  // Without a positive z, sigma could not serve as a divisor below; Roots is left untouched.
  if (!(z > 0)) return false;
  const double sigma = std::sqrt(2 * z);
  const double E1 = 2 * z - 4 * (p / 2 + z + q / (2 * sigma));
  const double E2 = 2 * z - 4 * (p / 2 + z - q / (2 * sigma));
  if (E1 >= 0) {
    Roots[0] = {(sigma + std::sqrt(E1)) / 2 - s, 0};
    Roots[1] = {(sigma - std::sqrt(E1)) / 2 - s, 0};
  } else {
    Roots[0] = {sigma / 2 - s, std::sqrt(-E1) / 2};
    Roots[1] = {sigma / 2 - s, -std::sqrt(-E1) / 2};
  }
  if (E2 >= 0) {
    Roots[2] = {(-sigma + std::sqrt(E2)) / 2 - s, 0};
    Roots[3] = {(-sigma - std::sqrt(E2)) / 2 - s, 0};
  } else {
    Roots[2] = {-sigma / 2 - s, std::sqrt(-E2) / 2};
    Roots[3] = {-sigma / 2 - s, -std::sqrt(-E2) / 2};
  }
  return true;
}

bool EulerQuarticRoots(double a, double b, double c, double d, double e, TComplex* Roots) {
  const TReducedQuartic k(a, b, c, d, e);
  const double p = k.p, q = k.q, r = k.r, s = k.s;
  TComplex z[3];
  // The resolvent's roots are the squares of the three terms whose signed sums make y. A root near
  // 0 leads to a refusal, with Roots unwritten.
  const double delta = CardanoCubicRoots(1, p / 2, (p * p - 4 * r) / 16, -q * q / 64, z);
  if (delta <= 0) {
    for (const auto& zi : z)
      if (std::fabs(zi.Re) < 1e-15) return false;
  } else if (z[0].Re < 0 || std::fabs(z[0].Re) < 1e-15) {
    return false;
  }
  // The product of the three square roots must equal -q/8, and sigma carries that sign. For y^4 -
  // 25y^2 + 60y - 36 the resolvent roots are 6.25, 2.25 and 4; q is positive, so W = -2.5, A =
  // 1.5, B = 2 and the roots are 1, -6, 2, 3.
  const double sigma = q > 0 ? -1.0 : 1.0;
  if (delta <= 0) {
    double re[3], im[3];
    int positive = 0;
    for (int i = 0; i < 3; ++i) {
      re[i] = z[i].Re > 0 ? std::sqrt(z[i].Re) : 0;
      im[i] = z[i].Re < 0 ? std::sqrt(-z[i].Re) : 0;
      if (z[i].Re > 0) ++positive;
    }
    if (positive == 3) {
      re[0] *= sigma;
    } else if (positive == 1) {
      // Two negative resolvent roots contribute i times i = -1 to that product, so the real term
      // takes the opposite sign.
      for (int i = 0; i < 3; ++i)
        if (z[i].Re > 0) re[i] *= -sigma;
    }
    const double W = re[0], A = re[1], B = re[2];
    const double G = im[0], E = im[1], F = im[2];
    Roots[0] = {W + A + B - s, G + E + F};
    Roots[1] = {W - A - B - s, G - E - F};
    Roots[2] = {A - W - B - s, E - G - F};
    Roots[3] = {B - W - A - s, F - G - E};
    return true;
  }
  const double W = sigma * std::sqrt(z[0].Re);
  // The square roots of a conjugate pair add up to 2 H cos(theta / 2) and differ by 2 i H
  // sin(theta / 2), giving two real roots and one complex pair.
  const double H = std::sqrt(std::hypot(z[1].Re, z[1].Im));
  double theta;
  if (z[1].Re == 0)
    theta = z[1].Im >= 0 ? M_PI / 2 : -M_PI / 2;
  else {
    theta = std::atan(z[1].Im / z[1].Re);
    if (z[1].Re < 0) theta += M_PI;
  }
  Roots[0] = {W + 2 * H * std::cos(theta / 2) - s, 0};
  Roots[1] = {W - 2 * H * std::cos(theta / 2) - s, 0};
  Roots[2] = {-W - s, 2 * H * std::sin(theta / 2)};
  Roots[3] = {-W - s, -2 * H * std::sin(theta / 2)};
  return true;
}

bool PolynomialRoots4(double a, double b, double c, double d, double e, double& re1, double& im1, double& re2,
                      double& im2, double& re3, double& im3, double& re4, double& im4, int method) {
  // Slots beyond the actual degree stay 0. The function returns false only when a to d are all 0
  // and e is not.
  TComplex roots[4] = {};
  bool result = true;
  if (a == 0 && b == 0 && c == 0 && d == 0) {
    result = e == 0;
  } else if (a == 0 && b == 0 && c == 0) {
    roots[0].Re = -e / d;
  } else if (a == 0 && b == 0) {
    ComplexQuadraticRoots(c, d, e, roots);
  } else if (a == 0) {
    CardanoCubicRoots(b, c, d, e, roots);
  } else {
    const double q = (8 * a * a * d + b * b * b - 4 * a * b * c) / (8 * a * a * a);
    bool solved = false;
    if (q != 0) solved = method == 0 ? EulerQuarticRoots(a, b, c, d, e, roots) : FerrariQuarticRoots(a, b, c, d, e, roots);
    // Runs when q is 0 or the chosen solver refused; method 0 selects Euler, any other value
    // Ferrari.
    if (!solved) BiquadraticRoots(a, b, c, d, e, roots);
  }
  re1 = roots[0].Re, im1 = roots[0].Im;
  re2 = roots[1].Re, im2 = roots[1].Im;
  re3 = roots[2].Re, im3 = roots[2].Im;
  re4 = roots[3].Re, im4 = roots[3].Im;
  return result;
}

}  // namespace zq::numerics
