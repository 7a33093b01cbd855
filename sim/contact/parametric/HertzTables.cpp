/*
 * Supplies the Hertz law for elliptic contact: moduli, curvatures and a given penetration or force
 * become the contact ellipse, peak pressure and force, using four dimensionless coefficients read
 * from splines over the curvature ratio. BuildTables samples the coefficients at the angles of
 * HertzNodeAngle, and TCSpline fits them by solving a tridiagonal system for the second
 * derivatives at the nodes. The tables sit behind one module-wide pointer, filled on first
 * request; references handed out earlier dangle once FreeHertzSplineTables has run.
 */
#include "sim/contact/parametric/HertzTables.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace zq::sim {

// The forward sweep writes x[i-1] through x[i] and x[n-1], the back sweep leaves x[n-1] alone, and
// the last row then fixes it. For n = 3, a = 2, b = c = 0.5 and d = 3 this gives U[0] = U[1] =
// -0.2, V[0] = V[1] = 1.2, den = 1.8 and xl = (3 - 1.2) / 1.8 = 1, so x is 1 throughout.
bool SolveCyclicTridiagonal(const double* a, const double* b, const double* c, double* d, int n) {
  if (n < 1) return false;
  if (n == 1) {
    // x[-1] and x[1] are both x[0].
    const double s = a[0] + b[0] + c[0];
    if (std::fabs(s) <= 1e-12) return false;
    d[0] /= s;
    return true;
  }
  // x[i-1] = Q[i]·x[i] + P[i] + R[i]·x[n-1].
  std::vector<double> P(size_t(n), 0.0), Q(size_t(n), 0.0), R(size_t(n), 0.0);
  // The left neighbour of x[0] is x[n-1] itself, hence P = Q = 0 and R = 1 here.
  R[0] = 1;
  for (int i = 1; i < n; ++i) {
    const double beta = a[i - 1] + c[i - 1] * Q[size_t(i - 1)];
    if (std::fabs(beta) <= 1e-12) return false;
    P[size_t(i)] = (d[i - 1] - c[i - 1] * P[size_t(i - 1)]) / beta;
    Q[size_t(i)] = -b[i - 1] / beta;
    R[size_t(i)] = -c[i - 1] * R[size_t(i - 1)] / beta;
    if (std::fabs(Q[size_t(i)]) > 1 || std::fabs(R[size_t(i)]) > 1) return false;
  }
  // x[j] = U[j]·x[n-1] + V[j].
  std::vector<double> U(size_t(n), 0.0), V(size_t(n), 0.0);
  U[size_t(n - 1)] = 1;
  for (int j = n - 1; j >= 1; --j) {
    U[size_t(j - 1)] = Q[size_t(j)] * U[size_t(j)] + R[size_t(j)];
    V[size_t(j - 1)] = Q[size_t(j)] * V[size_t(j)] + P[size_t(j)];
  }
  const size_t last = size_t(n - 1), before = size_t(n - 2);
  const double den = a[last] + b[last] * U[0] + c[last] * U[before];
  if (std::fabs(den) <= 1e-12) return false;
  const double xl = (d[last] - b[last] * V[0] - c[last] * V[before]) / den;
  for (size_t j = 0; j < last; ++j) d[j] = U[j] * xl + V[j];
  d[last] = xl;
  return true;
}

int BinarySearchInterval(const std::vector<double>& values, double x, int lo, int hi) {
  if (lo < 0 || hi >= int(values.size()) || lo > hi) return -1;
  // Written as a negation so that a NaN x is turned away too.
  if (!(x >= values[size_t(lo)] && x <= values[size_t(hi)])) return -1;
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    // A node belongs to the interval it starts: in {0, 1, 2, 3}, x = 2 gives 2. x = 3 also ends at
    // 2, because lo stays below hi.
    if (x >= values[size_t(mid)])
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// ---------------------------------------------------------------- TCSpline

void TCSpline::Init(double x1, double dx, const std::vector<double>& F) {
  std::vector<double> X(F.size());
  for (size_t i = 0; i < F.size(); ++i) X[i] = x1 + double(i) * dx;
  Init(X, F);
}

void TCSpline::SetCoefficients(const std::vector<double>& M) {
  const int N = NPoints;
  for (auto& c : Coeffs) c.assign(size_t(std::max(N - 1, 0)), 0.0);
  for (size_t i = 0; i + 1 < size_t(N); ++i) {
    const double h = hX[i + 1] - hX[i];
    // The cubic whose second derivative runs linearly from M[i] to M[i+1] and which meets both
    // node values. With h = 1, F going from 0 to 1 and M = 2 at both ends: b = 1 - (2/3 + 2/6) =
    // 0, c = 1, d = 0, that is t².
    Coeffs[0][i] = (hF[i + 1] - hF[i]) / h - h * (M[i] / 3 + M[i + 1] / 6);
    Coeffs[1][i] = M[i] / 2;
    Coeffs[2][i] = (M[i + 1] - M[i]) / (6 * h);
  }
}

void TCSpline::Init(const std::vector<double>& X, const std::vector<double>& F) {
  const int N = int(std::min(X.size(), F.size()));
  NPoints = N;
  hX.assign(X.begin(), X.begin() + N);
  hF.assign(F.begin(), F.begin() + N);
  // Zeroed before any early return; if the solver then fails, order 0 yields the value at the left
  // node of the interval.
  for (auto& c : Coeffs) c.assign(size_t(std::max(N - 1, 0)), 0.0);
  fXbeg = N > 0 ? hX.front() : 0;
  fXend = N > 0 ? hX.back() : 0;
  if (N < 2) return;
  const auto h = [&](int i) { return hX[size_t(i + 1)] - hX[size_t(i)]; };
  const auto slope = [&](int i) { return (hF[size_t(i + 1)] - hF[size_t(i)]) / h(i); };
  std::vector<double> M(size_t(N), 0.0);
  if (N == 2 && fBC != csbcNatural && fBC != csbcEndSlope) {
    // A straight line.
    SetCoefficients(M);
    return;
  }
  if (N == 3 && fBC == csbcNotAKnot) {
    // Not-a-knot ends through three points: the parabola.
    const double m = 2 * (slope(1) - slope(0)) / (hX[2] - hX[0]);
    std::fill(M.begin(), M.end(), m);
    SetCoefficients(M);
    return;
  }
  std::vector<double> lower(size_t(N), 0.0), diag(size_t(N), 2.0), upper(size_t(N), 0.0), rhs(size_t(N), 0.0);
  // Interior rows 1 .. N-2, and row N-1 wrapping round to the first interval.
  auto interior = [&](int i, int prev, int next) {
    // prev and next are interval numbers, separate from i so that the closing row can pair the
    // last interval with interval 0. The off-diagonals add up to 1 against a diagonal of 2.
    const double hp = h(prev), hn = h(next);
    lower[size_t(i)] = hp / (hp + hn);
    upper[size_t(i)] = 1 - lower[size_t(i)];
    rhs[size_t(i)] = 6 / (hp + hn) * (slope(next) - slope(prev));
  };
  if (fBC == csbcNatural || fBC == csbcEndSlope) {
    for (int i = 1; i <= N - 2; ++i) interior(i, i - 1, i);
    if (fBC == csbcNatural) {
      // Prescribed end slopes give 2·M[0] + M[1] = rhs[0] and its mirror image. lower[0] and
      // upper[N-1] stay zero, which cuts the cyclic link between the ends.
      upper[0] = 1;
      lower[size_t(N - 1)] = 1;
      rhs[0] = 6 / h(0) * (slope(0) - fBegBCValue);
      rhs[size_t(N - 1)] = 6 / h(N - 2) * (fEndBCValue - slope(N - 2));
    } else {
      rhs[0] = 2 * fBegBCValue;
      rhs[size_t(N - 1)] = 2 * fEndBCValue;
    }
    if (!SolveCyclicTridiagonal(diag.data(), upper.data(), lower.data(), rhs.data(), N)) return;
    SetCoefficients(rhs);
    return;
  }
  for (int i = 1; i <= N - 2; ++i) interior(i, i - 1, i);
  interior(N - 1, N - 2, 0);
  double a = 0, e = 0;
  if (fBC == csbcNotAKnot) {
    // Equal third derivatives at node 1 mean M[0] = (M[1] - a·M[2]) / (1 - a). Putting that into
    // row 1 and multiplying by 1 - a gives the entries below; row N-2 is treated alike with e.
    // Equal spacing has a = 0.5, so diag[1] = 1.5 and upper[1] = 0.
    a = lower[1];
    e = lower[size_t(N - 2)];
    lower[1] = 0;
    diag[1] = 2 - a;
    upper[1] = 1 - 2 * a;
    rhs[1] *= 1 - a;
    lower[size_t(N - 2)] = 2 * e - 1;
    diag[size_t(N - 2)] = e + 1;
    upper[size_t(N - 2)] = 0;
    rhs[size_t(N - 2)] *= e;
  }
  // Rows 1 .. N-1 as one cyclic system.
  if (!SolveCyclicTridiagonal(diag.data() + 1, upper.data() + 1, lower.data() + 1, rhs.data() + 1, N - 1)) return;
  for (int i = 1; i < N; ++i) M[size_t(i)] = rhs[size_t(i)];
  if (fBC == csbcPeriodic) {
    M[0] = M[size_t(N - 1)];
  } else {
    // The end values come from the substituted relations; what the solver returned for row N-1 is
    // overwritten here.
    M[0] = (M[1] - a * M[2]) / (1 - a);
    M[size_t(N - 1)] = (M[size_t(N - 2)] - (1 - e) * M[size_t(N - 3)]) / e;
  }
  SetCoefficients(M);
}

double TCSpline::derivative(double x, int order) const {
  if (NPoints < 1 || order < 0 || order > 3) return 0;
  if (NPoints == 1) return order == 0 ? hF[0] : 0;
  const auto same = [](double u, double v) {
    return std::fabs(u - v) <= std::max(1e-12 * std::min(std::fabs(u), std::fabs(v)), 1e-12);
  };
  int i;
  // The tolerance sends points at or just beyond an end node to the end interval, whose cubic also
  // serves for extrapolation.
  if (x < hX.front() || same(x, hX.front()))
    i = 0;
  else if (x > hX.back() || same(x, hX.back()))
    i = NPoints - 2;
  else
    i = std::max(0, BinarySearchInterval(hX, x, 0, NPoints - 1));
  const size_t k = size_t(i);
  const double t = x - hX[k], b = Coeffs[0][k], c = Coeffs[1][k], d = Coeffs[2][k];
  switch (order) {
    case 0: return ((d * t + c) * t + b) * t + hF[k];
    case 1: return (3 * d * t + 2 * c) * t + b;
    case 2: return 6 * d * t + 2 * c;
    default: return 6 * d;
  }
}

// ---------------------------------------------------------------- the tables

double HertzNodeAngle(int j) {
  // Nodes crowd towards 90°, where the ratio climbs steeply: steps of 1° to 65, 0.5° to 80, 0.2°
  // to 89, then 0.1°. Node 149 lies at 89.9, short of 90 where cos θ = 0 would be a divisor.
  if (j <= 65) return j;
  if (j <= 95) return 65 + 0.5 * (j - 65);
  if (j <= 140) return 80 + 0.2 * (j - 95);
  return 89 + 0.1 * (j - 140);
}

namespace {

std::unique_ptr<THertzSplineTables> gTables;

std::unique_ptr<THertzSplineTables> BuildTables() {
  auto t = std::make_unique<THertzSplineTables>();
  constexpr int N = 150;
  std::vector<double> r(N), A(N), B(N), P(N), D(N);
  const double pi = std::numbers::pi;
  for (int j = 0; j < N; ++j) {
    const double theta = HertzNodeAngle(j) * pi / 180;
    // k is the axis ratio b/a and e the eccentricity, which comp_ellint_1 and comp_ellint_2 take
    // as their modulus.
    const double k = std::cos(theta), e = std::sin(theta);
    const double K = std::comp_ellint_1(e), E = std::comp_ellint_2(e);
    // At θ = 0 the ratio reads 0/0; its limit is 1 (a circle).
    r[size_t(j)] = j == 0 ? 1.0 : (E / (k * k) - K) / (K - E);
    // For the circle E = K = π/2, so A = B = cbrt(3) ≈ 1.442; in general B = k·A.
    A[size_t(j)] = std::cbrt(6 * E / (pi * k * k));
    B[size_t(j)] = std::cbrt(6 * E * k / pi);
    P[size_t(j)] = std::cbrt(3 * k / (32 * pi * E * E));
    D[size_t(j)] = k * K / std::cbrt(2.0 / 9.0 * pi * pi * k * E);
  }
  t->ContactNodeRatios = r;
  t->HerzSplineA.Init(r, A);
  t->HerzSplineB.Init(r, B);
  t->HerzSplinePmax.Init(r, P);
  t->HerzSplinePenetration.Init(r, D);
  return t;
}

}  // namespace

void InitHertzSplineTables() {
  if (!gTables) gTables = BuildTables();
}

void FreeHertzSplineTables() { gTables.reset(); }

const THertzSplineTables& HertzSplineTables() {
  InitHertzSplineTables();
  return *gTables;
}

double ComputeHerzQuantities(const THerzInpQuantities& In, THerzOutQuantities& Out) {
  Out = THerzOutQuantities{};
  const THertzSplineTables& tables = HertzSplineTables();
  const double E1 = In.E1 / (1 - In.mu1 * In.mu1), E2 = In.E2 / (1 - In.mu2 * In.mu2);
  // The harmonic mean of the plane-strain moduli: two equal bodies with E = 2.1e11 and mu = 0.25
  // give 2.24e11.
  const double Ee = 2 * E1 * E2 / (E1 + E2);
  const double s = std::sin(2 * In.Alpha), c = std::cos(2 * In.Alpha);
  const double d1 = In.K11 - In.K12, d2 = In.K21 - In.K22;
  // The square of L is never negative but for rounding.
  const double L = std::sqrt(std::max(0.0, d1 * d1 + d2 * d2 + 2 * d1 * d2 * c));
  const double sum = In.K11 + In.K12 + In.K21 + In.K22;
  // Subtracting L yields the larger radius, so r = R1/R2 >= 1 as the tables expect. A sphere of
  // radius R on a plane has sum = 2/R and L = 0, hence R1 = R2 = R, r = 1 and t = R/2.
  const double R1 = 2 / (sum - L), R2 = 2 / (sum + L);
  const double r = R1 / R2, t = R1 * R2 / (R1 + R2);
  const double A = tables.HerzSplineA.derivative(r, 0), B = tables.HerzSplineB.derivative(r, 0);
  const double P = tables.HerzSplinePmax.derivative(r, 0), D = tables.HerzSplinePenetration.derivative(r, 0);
  double F = 0, delta = 0;
  if (In.CCDescription == ccdPenetration) {
    delta = In.Penetration;
    F = Ee * std::sqrt(t * delta * delta * delta / (D * D * D));
  } else if (In.CCDescription == ccdNormalForce) {
    F = In.NormalForce;
    delta = D * std::cbrt(F * F / (Ee * Ee * t));
  }
  const double H = std::cbrt(F * t / Ee);
  Out.a = A * H;
  Out.b = B * H;
  Out.Pmax = P * std::cbrt(F * Ee * Ee / (t * t));
  Out.Kh = 1.5 * Ee * std::sqrt(t / (D * D * D));
  const double q = d1 * c + d2, num = (In.K12 - In.K11) * s;
  // Equal curvatures in every direction leave the orientation free: 0.
  Out.Phi = (q == 0 && num == 0) ? 0 : 0.5 * std::atan(num / q);
  if (q > 0) Out.Phi += std::numbers::pi / 2;
  Out.Penetration = delta;
  Out.NormalForce = F;
  return F;
}

}  // namespace zq::sim
