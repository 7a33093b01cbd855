/*
 * Checks closed-form solvers for polynomials up to degree five, and their arithmetic helpers,
 * against roots worked out by hand and against the polynomials themselves. The solvers return a
 * count of real roots and fill output slots with those roots first, then a real and an imaginary
 * part for each conjugate pair. Unpack turns that layout into complex numbers, and ExpectRootsOf
 * puts them back into the polynomial and compares the residual with a size from Scale. Exact slot
 * values are tested only where the reported order or layout is part of what callers get.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "numerics/AlgebraicEquations.h"

using namespace zq::numerics;
using cplx = std::complex<double>;

namespace {
// Value of a polynomial (coefficients highest first) at z.
cplx Eval(const std::vector<double>& c, cplx z) {
  // Horner's scheme: for 1, -3, 2 at z = 2 the value runs 1, -1, 0, so 2 is a root.
  cplx v = 0;
  for (double ci : c) v = v * z + ci;
  return v;
}
// The size the terms of the polynomial can reach at z, which makes the residual test relative. It
// walks from the constant term up, with powers of max(1, |z|): for 1, -3, 2 at z = 2 it gives 2 +
// 6 + 4 = 12. For |z| below 1 the powers stay 1, so the result is the plain sum of the
// coefficients' sizes.
double Scale(const std::vector<double>& c, cplx z) {
  double s = 0, p = 1;
  for (size_t i = 0; i < c.size(); ++i, p *= std::max(1.0, std::abs(z))) s += std::fabs(c[c.size() - 1 - i]) * p;
  return s;
}
// Roots as reported by the real-root family: nReal real roots, then pairs.
std::vector<cplx> Unpack(const std::vector<double>& x, int nReal) {
  std::vector<cplx> r;
  for (int i = 0; i < nReal; ++i) r.push_back(x[size_t(i)]);
  // A slot left without a partner is skipped. A cubic that fell back to a quadratic with two real
  // roots leaves one such slot, and it adds no root.
  for (size_t i = size_t(nReal); i + 1 < x.size(); i += 2) {
    r.push_back(cplx(x[i], x[i + 1]));
    r.push_back(cplx(x[i], -x[i + 1]));
  }
  return r;
}
// Shows only that each value given is a root. A missing root or a wrong multiplicity passes here,
// so callers check the count separately.
void ExpectRootsOf(const std::vector<double>& c, const std::vector<cplx>& roots, double tol) {
  for (cplx z : roots) EXPECT_LE(std::abs(Eval(c, z)), tol * Scale(c, z)) << "root " << z;
}
}  // namespace

TEST(AlgebraicEquations, LowDegrees) {
  double x = 1, x1, x2, x3;
  EXPECT_EQ(SolveLinear(2, 4, x), 1);
  EXPECT_EQ(x, -2);
  // Without an x term there is no root: the count is 0 and x takes the largest double with the
  // sign of the constant, or 0 when that is zero too.
  EXPECT_EQ(SolveLinear(0, 4, x), 0);
  EXPECT_EQ(x, DBL_MAX);
  EXPECT_EQ(SolveLinear(0, -4, x), 0);
  EXPECT_EQ(x, -DBL_MAX);
  EXPECT_EQ(SolveLinear(0, 0, x), 0);
  EXPECT_EQ(x, 0);

  // No real roots: x1 and x2 then hold the real and imaginary part of the pair, here 0 +- i.
  EXPECT_EQ(SolveQuadratic(1, 0, 1, x1, x2), 0);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 1);
  EXPECT_EQ(SolveQuadratic(1, -3, 2, x1, x2), 2);
  EXPECT_EQ(x1, 2);
  EXPECT_EQ(x2, 1);
  // A zero leading coefficient leaves 2x - 4 = 0: one root, written to both outputs.
  EXPECT_EQ(SolveQuadratic(0, 2, -4, x1, x2), 1);
  EXPECT_EQ(x1, 2);
  EXPECT_EQ(x2, 2);

  // The roots come unsorted, and the test fixes their order as 4, 1, 2.
  EXPECT_EQ(SolveCubic(1, -7, 14, -8, x1, x2, x3), 3);
  EXPECT_NEAR(x1, 4, 1e-12);
  EXPECT_NEAR(x2, 1, 1e-12);
  EXPECT_NEAR(x3, 2, 1e-12);
}

TEST(AlgebraicEquations, CubicCases) {
  struct Case {
    std::vector<double> c;
    int real;
    std::vector<double> expected;  // as reported
  } cases[] = {
      {{1, 0, -1, 0}, 3, {-1, 1, 0}},                       // q = 0, p < 0: no false triple root
      {{1, 0, 1, 0}, 1, {0, 0, 1}},                         // q = 0, p > 0: 0 and +-i
      {{1, -3, 3, -1}, 3, {1, 1, 1}},                       // triple root
      {{1, 0, 0, -8}, 1, {2, -1, std::sqrt(3.0)}},          // p = 0, q != 0: 2 and -1 +- i sqrt3
      {{1, 0, 0, 1}, 1, {-1, 0.5, std::sqrt(3.0) / 2}},     // p = 0: -1 and 0.5 +- i sqrt3/2
      {{2, -4, -22, 24}, 3, {-3, 4, 1}},
      {{1, -4, 5, -2}, 3, {2, 1, 1}},                       // double root
      {{1, 2, 3, 4}, 1, {}},
      {{0, 1, -3, 2}, 2, {2, 1, 1}},                        // a = 0: the quadratic
  };
  for (const auto& k : cases) {
    double x[3];
    int n = SolveCubic(k.c[0], k.c[1], k.c[2], k.c[3], x[0], x[1], x[2]);
    EXPECT_EQ(n, k.real) << k.c[1] << " " << k.c[2] << " " << k.c[3];
    // Only sizes are compared, since an imaginary part may carry either sign. A real root with the
    // wrong sign is left to the residual check below.
    for (size_t i = 0; i < k.expected.size(); ++i) EXPECT_NEAR(std::fabs(x[i]), std::fabs(k.expected[i]), 1e-7) << i;
    for (double v : x) EXPECT_TRUE(std::isfinite(v));
    std::vector<double> poly(k.c.begin() + (k.c[0] == 0 ? 1 : 0), k.c.end());
    ExpectRootsOf(poly, Unpack({x[0], x[1], x[2]}, n == 2 ? 2 : n), 1e-7);
  }
}

TEST(AlgebraicEquations, QuarticCases) {
  double x[4];
  // (x^2 - 1)(x^2 - 4), again with the order of the roots fixed.
  EXPECT_EQ(SolveQuartic(1, 0, -5, 0, 4, x[0], x[1], x[2], x[3]), 4);
  const double expected[4] = {-1, -2, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], expected[i], 1e-12);

  // (x^2 + 2x + 2)(x^2 + 1): the pairs -1 +- i and +-i, stored as real part, imaginary part, real
  // part, imaginary part.
  EXPECT_EQ(SolveQuartic(1, 2, 3, 2, 2, x[0], x[1], x[2], x[3]), 0);
  EXPECT_NEAR(x[0], -1, 1e-12);
  EXPECT_NEAR(std::fabs(x[1]), 1, 1e-12);
  EXPECT_NEAR(x[2], 0, 1e-12);
  EXPECT_NEAR(std::fabs(x[3]), 1, 1e-12);

  // x^4 + 5x^2 + 4 = (x^2 + 1)(x^2 + 4): the split has w = 0.
  EXPECT_EQ(SolveQuartic(1, 0, 5, 0, 4, x[0], x[1], x[2], x[3]), 0);
  for (double v : x) EXPECT_TRUE(std::isfinite(v));
  // Either pair may come first, so the imaginary sizes are sorted before they are compared with 1
  // and 2.
  std::vector<double> mags{std::fabs(x[1]), std::fabs(x[3])};
  std::sort(mags.begin(), mags.end());
  EXPECT_NEAR(x[0], 0, 1e-12);
  EXPECT_NEAR(x[2], 0, 1e-12);
  EXPECT_NEAR(mags[0], 1, 1e-12);
  EXPECT_NEAR(mags[1], 2, 1e-12);

  struct Case {
    std::vector<double> c;
    int real;
  } cases[] = {
      {{1, -10, 35, -50, 24}, 4},   // 1, 2, 3, 4
      {{1, 0, 0, 0, -1}, 2},        // +-1, +-i
      {{1, 0, 2, 0, 1}, 0},         // (x^2 + 1)^2
      {{1, -4, 6, -4, 1}, 4},       // (x - 1)^4
      {{1, 0, -2, 0, 1}, 4},        // (x^2 - 1)^2
      {{2, 3, 0, -1, 5}, 0},
      {{1, 0, 0, 0, 0}, 4},
      {{0, 1, 0, -1, 0}, 3},        // a = 0: the cubic
      {{1, 1, 1, 1, 1}, 0},
      {{3, -2, -7, 1, 1}, 4},
  };
  for (const auto& k : cases) {
    int n = SolveQuartic(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], x[0], x[1], x[2], x[3]);
    EXPECT_EQ(n, k.real) << k.c[1] << " " << k.c[2] << " " << k.c[3] << " " << k.c[4];
    std::vector<double> poly(k.c.begin() + (k.c[0] == 0 ? 1 : 0), k.c.end());
    std::vector<double> xs(x, x + (k.c[0] == 0 ? 3 : 4));
    // At a multiple root the residual says little about the distance. For (x - 1)^4 the scale near
    // 1 is about 16, so a value some 0.06 away still passes; the count above is the sharper test
    // there.
    ExpectRootsOf(poly, Unpack(xs, n), 1e-6);
  }
}

TEST(AlgebraicEquations, RandomQuarticsAndQuintics) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int t = 0; t < 500; ++t) {
    // A braced list is evaluated from left to right, so the draws reach the coefficients in a
    // defined order.
    std::vector<double> c{u(gen), u(gen), u(gen), u(gen), u(gen)};
    double x[4];
    int n = SolveQuartic(c[0], c[1], c[2], c[3], c[4], x[0], x[1], x[2], x[3]);
    ExpectRootsOf(c, Unpack({x[0], x[1], x[2], x[3]}, n), 1e-8);

    std::vector<double> c5{u(gen), u(gen), u(gen), u(gen), u(gen), u(gen)};
    double y[5];
    int n5 = SolveQuintic(c5[0], c5[1], c5[2], c5[3], c5[4], c5[5], y[0], y[1], y[2], y[3], y[4]);
    // A real polynomial of odd degree has at least one real root.
    EXPECT_GE(n5, 1);
    ExpectRootsOf(c5, Unpack({y[0], y[1], y[2], y[3], y[4]}, n5), 1e-7);

    double re[4], im[4];
    // Both values of the method argument must meet the same tolerance. Every root has its own real
    // and imaginary part here, so Unpack is not needed.
    for (int method : {0, 1}) {
      EXPECT_TRUE(PolynomialRoots4(c[0], c[1], c[2], c[3], c[4], re[0], im[0], re[1], im[1], re[2], im[2], re[3],
                                   im[3], method));
      std::vector<cplx> roots;
      for (int i = 0; i < 4; ++i) roots.push_back(cplx(re[i], im[i]));
      ExpectRootsOf(c, roots, 1e-7);
    }
  }
}

TEST(AlgebraicEquations, Quintic) {
  double x[5];
  // (x - 1) times the quartic with roots -1 +- i and +-i: the real root comes first, then the two
  // pairs.
  EXPECT_EQ(SolveQuintic(1, 1, 1, -1, 0, -2, x[0], x[1], x[2], x[3], x[4]), 1);
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], -1, 1e-9);
  EXPECT_NEAR(std::fabs(x[2]), 1, 1e-9);
  EXPECT_NEAR(x[3], 0, 1e-9);
  EXPECT_NEAR(std::fabs(x[4]), 1, 1e-9);
  // (x-1)(x-2)(x-3)(x-4)(x-5)
  EXPECT_EQ(SolveQuintic(1, -15, 85, -225, 274, -120, x[0], x[1], x[2], x[3], x[4]), 5);
  std::vector<double> r(x, x + 5);
  std::sort(r.begin(), r.end());
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r[size_t(i)], i + 1, 1e-7);
  // Large coefficients: the root is still found.
  EXPECT_EQ(SolveQuintic(1e40, 0, 0, 0, 0, -1e40, x[0], x[1], x[2], x[3], x[4]), 1);
  EXPECT_NEAR(x[0], 1, 1e-12);
  // A zero leading coefficient drops to the quartic.
  EXPECT_EQ(SolveQuintic(0, 1, 0, -5, 0, 4, x[0], x[1], x[2], x[3], x[4]), 4);
  EXPECT_EQ(x[4], x[3]);
}

TEST(AlgebraicEquations, Helpers) {
  double lower, upper;
  // These helpers take coefficients lowest power first, the reverse of the solvers above.
  const double p[3] = {-4, 0, 1};  // x^2 - 4
  RealRootBounds(2, p, lower, upper);
  EXPECT_LE(lower, -2);
  EXPECT_GE(upper, 2);
  const double neg[3] = {4, 0, -1};  // -x^2 + 4
  RealRootBounds(2, neg, lower, upper);
  EXPECT_LE(lower, -2);
  EXPECT_GE(upper, 2);
  EXPECT_EQ(neg[2], -1);  // the caller's coefficients are left alone
  const double desc[3] = {1, 2, 3};
  // With all coefficients positive there can be no positive root, so the bound is 0.
  EXPECT_EQ(PositiveRootBound(2, desc), 0);

  // (x^2 - 1) / (x - 1) = x + 1 with remainder 0. Without output arrays, the second call below
  // writes its result over P.
  double P[3] = {-1, 0, 1}, Q[2] = {-1, 1}, quot[2], rem[3];
  EXPECT_EQ(PolyDivide(2, P, 1, Q, quot, rem), 1);
  EXPECT_EQ(quot[0], 1);
  EXPECT_EQ(quot[1], 1);
  EXPECT_EQ(rem[0], 0);
  EXPECT_EQ(P[0], -1);  // untouched with a remainder array
  EXPECT_EQ(PolyDivide(2, P, 1, Q, nullptr, nullptr), 1);
  EXPECT_EQ(P[0], 0);  // remainder
  EXPECT_EQ(P[1], 1);  // quotient from position m
  EXPECT_EQ(P[2], 1);
  double Qz[3] = {2, 0, 0}, P2[2] = {1, 1};
  EXPECT_EQ(PolyDivide(1, P2, 2, Qz, nullptr, nullptr), 1);  // leading zeros dropped: division by 2
  EXPECT_EQ(P2[1], 0.5);
  double Q0[2] = {0, 0};
  EXPECT_EQ(PolyDivide(1, P2, 1, Q0, nullptr, nullptr), -1);
  double Q3[4] = {1, 1, 1, 1};
  // The divisor's degree counts after its leading zeros are dropped: Qz was passed as degree 2 and
  // still divided a degree 1 polynomial, while Q3 really has degree 3 and gives -2.
  EXPECT_EQ(PolyDivide(1, P2, 3, Q3, nullptr, nullptr), -2);

  const double c6[6] = {1, 2, 0, 0, 0, 1};
  // 1 + 2x + x^5 at x = 2.
  EXPECT_EQ(Poly5Value(2, const_cast<double*>(c6)), 1 + 4 + 32);

  TComplex z = MakeComplex(3, 4);
  EXPECT_EQ(ComplexModulus(z), 5);
  // Returns the squared modulus and replaces z by its inverse, (3 - 4i) / 25.
  EXPECT_EQ(ComplexInvert(z), 25);
  EXPECT_DOUBLE_EQ(z.Re, 0.12);
  EXPECT_DOUBLE_EQ(z.Im, -0.16);
  double re, im;
  // (1 + 2i)(3 - 4i) / 25 = (11 + 2i) / 25.
  ComplexQuotient(1, 2, 3, 4, re, im);
  EXPECT_DOUBLE_EQ(re, 11.0 / 25);
  EXPECT_DOUBLE_EQ(im, 2.0 / 25);
  re = 1, im = 2;
  ComplexMulBy(re, im, 3, 4);
  EXPECT_EQ(re, -5);
  EXPECT_EQ(im, 10);
}

TEST(AlgebraicEquations, ComplexFamily) {
  double r[8];
  auto call = [&](double a, double b, double c, double d, double e, int method = 0) {
    return PolynomialRoots4(a, b, c, d, e, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], method);
  };
  // The zero polynomial succeeds with all outputs zero, whereas a nonzero constant, which has no
  // root, reports failure.
  EXPECT_TRUE(call(0, 0, 0, 0, 0));
  for (double v : r) EXPECT_EQ(v, 0);
  EXPECT_FALSE(call(0, 0, 0, 0, 1));
  EXPECT_TRUE(call(0, 0, 0, 2, -4));
  EXPECT_EQ(r[0], 2);
  EXPECT_TRUE(call(0, 0, 1, 0, 1));
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(std::fabs(r[1]), 1);
  struct Case {
    std::vector<double> c;
  } cases[] = {{{0, 1, -6, 11, -6}}, {{0, 1, 0, 0, -8}}, {{0, 1, -3, 3, -1}}, {{0, 1, 0, -3, 0}},
               {{1, 0, -5, 0, 4}},   {{1, 0, 5, 0, 4}},    {{1, 2, 3, 2, 2}},    {{1, -10, 35, -50, 24}},
               {{1, 0, 0, 0, -1}},   {{1, 1, 1, 1, 1}},    {{2, -3, 1, 5, -7}}};
  for (const auto& k : cases)
    for (int method : {0, 1}) {
      EXPECT_TRUE(call(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], method));
      std::vector<double> poly(k.c);
      // The number of leading zeros sets the degree, and with it how many pairs of r are read
      // below: a cubic has four coefficients left, so three roots are taken and the last two
      // entries of r are ignored. Each case needs a nonzero coefficient for the search to end.
      int drop = 0;
      while (poly[size_t(drop)] == 0) ++drop;
      poly.erase(poly.begin(), poly.begin() + drop);
      std::vector<cplx> roots;
      for (size_t i = 0; i + 1 < poly.size(); ++i) roots.push_back(cplx(r[2 * i], r[2 * i + 1]));
      ExpectRootsOf(poly, roots, 1e-9);
    }
}
