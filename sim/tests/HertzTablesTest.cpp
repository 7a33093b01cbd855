// The cubic spline of the Hertz tables against polynomials it must
// reproduce, the cyclic tridiagonal solver against a dense solve, the
// tables against their printed rows and the Hertz quantities against the
// closed forms of circular contact.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <vector>

#include "sim/contact/parametric/HertzTables.h"

using namespace zq::sim;

namespace {

// Cubic1 and Cubic2 are the exact derivatives of this polynomial, and its third derivative is the
// constant 6 * 0.3 = 1.8 that the spline test compares with. A changed coefficient has to be
// carried through all of them.
double Cubic(double x) { return 0.5 - 1.25 * x + 0.75 * x * x + 0.3 * x * x * x; }
double Cubic1(double x) { return -1.25 + 1.5 * x + 0.9 * x * x; }
double Cubic2(double x) { return 1.5 + 1.8 * x; }

// Uneven nodes over [-1, 3].
std::vector<double> Nodes() { return {-1, -0.7, -0.1, 0.2, 0.9, 1.0, 1.6, 2.3, 3.0}; }

// Takes a plain function pointer, so a lambda passed here must not capture.
std::vector<double> Values(const std::vector<double>& X, double (*f)(double)) {
  std::vector<double> F;
  for (double x : X) F.push_back(f(x));
  return F;
}

}  // namespace

TEST(CubicSpline, EveryEndConditionReproducesACubicWhenItsEndDataAreTheCubics) {
  const std::vector<double> X = Nodes(), F = Values(X, Cubic);
  struct Case {
    TCubicSplineBC bc;
    double beg, end;
  } cases[] = {
      {csbcNotAKnot, 0, 0},
      // End slopes.
      {csbcNatural, Cubic1(-1), Cubic1(3)},
      // End second derivatives.
      {csbcEndSlope, Cubic2(-1), Cubic2(3)},
  };
  for (const Case& c : cases) {
    TCSpline s;
    s.fBC = c.bc;
    s.fBegBCValue = c.beg;
    s.fEndBCValue = c.end;
    s.Init(X, F);
    // Inside, at the nodes and beyond both ends (the end cubics).
    for (double x : {-1.6, -1.0, -0.85, 0.0, 0.2, 0.55, 1.3, 2.99, 3.0, 4.2}) {
      // The tolerance widens tenfold with each derivative, since differentiating divides rounding
      // errors by the interval width, which is as small as 0.1 between the nodes 0.9 and 1.0.
      EXPECT_NEAR(s.derivative(x, 0), Cubic(x), 1e-12) << c.bc << " " << x;
      EXPECT_NEAR(s.derivative(x, 1), Cubic1(x), 1e-11) << c.bc << " " << x;
      EXPECT_NEAR(s.derivative(x, 2), Cubic2(x), 1e-10) << c.bc << " " << x;
      EXPECT_NEAR(s.derivative(x, 3), 1.8, 1e-9) << c.bc << " " << x;
    }
    // Orders outside 0 to 3 return 0: for order 4 that is the true derivative of a cubic, for -1
    // it is a convention.
    EXPECT_EQ(s.derivative(0.3, 4), 0);
    EXPECT_EQ(s.derivative(0.3, -1), 0);
  }
}

TEST(CubicSpline, DefaultEndValuesGiveZeroSlopesOrAFreeSpline) {
  const std::vector<double> X = Nodes(), F = Values(X, [](double x) { return std::sin(x); });
  // Neither end value is set on the two splines of this test, so it also holds the defaults of
  // fBegBCValue and fEndBCValue to zero.
  TCSpline slopes;
  slopes.fBC = csbcNatural;
  slopes.Init(X, F);
  EXPECT_NEAR(slopes.derivative(-1, 1), 0, 1e-12);
  EXPECT_NEAR(slopes.derivative(3, 1), 0, 1e-12);
  TCSpline free;
  free.fBC = csbcEndSlope;
  free.Init(X, F);
  EXPECT_NEAR(free.derivative(-1, 2), 0, 1e-12);
  EXPECT_NEAR(free.derivative(3, 2), 0, 1e-12);
  // Both interpolate.
  for (size_t i = 0; i < X.size(); ++i) {
    EXPECT_NEAR(slopes.derivative(X[i], 0), F[i], 1e-14);
    EXPECT_NEAR(free.derivative(X[i], 0), F[i], 1e-14);
  }
}

TEST(CubicSpline, PeriodicSplineClosesWithContinuousDerivatives) {
  // 17 samples bound 16 equal intervals, the last sample being the first one a period later. Hence
  // the step p / (n - 1), not p / n.
  const int n = 17;
  const double p = 2 * std::numbers::pi;
  std::vector<double> F(n);
  for (int i = 0; i < n; ++i) F[size_t(i)] = std::cos(i * p / (n - 1)) + 0.3 * std::sin(2 * i * p / (n - 1));
  // At i = 16 the sine of 4 pi is not exactly zero in floating point, so the first value is copied
  // to close the period exactly.
  F.back() = F.front();
  TCSpline s;
  s.fBC = csbcPeriodic;
  s.Init(0, p / (n - 1), F);
  EXPECT_NEAR(s.derivative(0, 1), s.derivative(p, 1), 1e-12);
  EXPECT_NEAR(s.derivative(0, 2), s.derivative(p, 2), 1e-12);
  // The tolerance is the interpolation error, not rounding: with h = 0.39 and a fourth derivative
  // of up to about 5.5, the usual estimate 5/384 * h^4 * 5.5 gives about 0.0017.
  for (double x : {0.1, 1.0, 2.5, 4.0, 6.0})
    EXPECT_NEAR(s.derivative(x, 0), std::cos(x) + 0.3 * std::sin(2 * x), 2e-3) << x;
}

TEST(CubicSpline, ShortArraysGiveLineOrParabolaAndAnEndNodeTakesTheLastInterval) {
  TCSpline line;
  line.Init({0, 2}, {1, 5});
  EXPECT_DOUBLE_EQ(line.derivative(3, 0), 7);
  TCSpline parabola;
  parabola.Init({0, 1, 3}, {0, 1, 9});
  EXPECT_NEAR(parabola.derivative(2, 0), 4, 1e-14);
  EXPECT_NEAR(parabola.derivative(-1, 0), 1, 1e-14);
  TCSpline none;
  none.Init({}, {});
  EXPECT_EQ(none.derivative(1, 0), 0);

  // The last node (and a point within rounding of it) takes the last
  // interval's cubic.
  TCSpline s;
  s.fBC = csbcEndSlope;
  s.Init({0, 1, 2, 3}, {0, 0, 1, 0});
  // The third derivative is six times the cubic coefficient and constant within an interval, so it
  // reveals which cubic was used. With zero end second derivatives these values give 2.4, -6 and
  // 3.6 in the three intervals; x = 3 must yield 3.6.
  const double last = s.Coeffs[2][2] * 6;
  EXPECT_DOUBLE_EQ(s.derivative(3, 3), last);
  EXPECT_DOUBLE_EQ(s.derivative(3 + 1e-13, 3), last);
  EXPECT_NEAR(s.derivative(3, 0), 0, 1e-15);
}

// The last two arguments are the node indexes that bound the search. A point on a node belongs to
// the interval starting there, so 1 gives 1, but the last node, 8, closes interval 3. Values
// outside the nodes give -1.
TEST(CubicSpline, BinarySearchFindsTheIntervalOrMinusOne) {
  const std::vector<double> v = {0, 1, 2, 4, 8};
  EXPECT_EQ(BinarySearchInterval(v, -0.1, 0, 4), -1);
  EXPECT_EQ(BinarySearchInterval(v, 8.1, 0, 4), -1);
  EXPECT_EQ(BinarySearchInterval(v, 0, 0, 4), 0);
  EXPECT_EQ(BinarySearchInterval(v, 1, 0, 4), 1);
  EXPECT_EQ(BinarySearchInterval(v, 3.9, 0, 4), 2);
  EXPECT_EQ(BinarySearchInterval(v, 8, 0, 4), 3);
  EXPECT_EQ(BinarySearchInterval(v, 5, 2, 4), 3);
}

TEST(CyclicTridiagonal, SolvesTheWrappedSystemAndRefusesAZeroPivot) {
  const int n = 7;
  std::vector<double> a(n), b(n), c(n), d(n);
  Eigen::MatrixXd M = Eigen::MatrixXd::Zero(n, n);
  Eigen::VectorXd r(n);
  for (int i = 0; i < n; ++i) {
    // a is the diagonal, b the entry to its right and c the one to its left. The column indexes
    // wrap modulo n, so c[0] lands in the last column and b[n - 1] in the first. The diagonal
    // outweighs the other two in each row, which keeps the system well conditioned.
    a[size_t(i)] = 3 + 0.1 * i;
    b[size_t(i)] = 0.9 - 0.2 * i;
    c[size_t(i)] = -0.7 + 0.15 * i;
    d[size_t(i)] = std::sin(1.0 + i);
    M(i, i) = a[size_t(i)];
    M(i, (i + 1) % n) += b[size_t(i)];
    M(i, (i + n - 1) % n) += c[size_t(i)];
    r(i) = d[size_t(i)];
  }
  // The solution replaces the right-hand side in d, which is why r took its copy beforehand.
  ASSERT_TRUE(SolveCyclicTridiagonal(a.data(), b.data(), c.data(), d.data(), n));
  const Eigen::VectorXd x = M.fullPivLu().solve(r);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(d[size_t(i)], x(i), 1e-13);

  // These arrays form the rows (0 1 0), (0 1 0), (0 1 1): the first pivot is zero and the matrix
  // is singular. The refusal must leave the right-hand side as it was.
  std::vector<double> za = {0, 1, 1}, zb = {1, 0, 0}, zc = {0, 0, 1}, zd = {1, 2, 3};
  EXPECT_FALSE(SolveCyclicTridiagonal(za.data(), zb.data(), zc.data(), zd.data(), 3));
  EXPECT_EQ(zd, (std::vector<double>{1, 2, 3}));
}

TEST(HertzTables, RowsMatchTheClassicalValuesToTheirPrintedDigits) {
  const THertzSplineTables& t = HertzSplineTables();
  ASSERT_EQ(t.ContactNodeRatios.size(), 150u);
  // node, angle, r, A, B, Pmax, penetration; the tolerance is half a unit
  // of the last printed digit, but for the two last rows.
  struct Row {
    // The node number equals the angle in degrees in the rows up to 65. Beyond that the nodes
    // crowd towards 90 degrees, where the ratio grows steeply: 30 nodes lead from 65 to 80, 45
    // from there to 89, and 9 more to 89.9.
    int node;
    double theta, r, A, B, P, D;
    double dr, dA, dB;
  } rows[] = {
      {0, 0, 1.0, 1.44225, 1.44225, 0.229541, 1.040042, 1e-12, 5e-6, 5e-6},
      {1, 1, 1.000229, 1.442359, 1.44214, 0.229541, 1.040042, 5e-7, 5e-7, 5e-6},
      {30, 30, 1.240864, 1.5518, 1.343898, 0.228949, 1.037359, 5e-7, 5e-5, 5e-7},
      {65, 65, 3.674701, 2.317383, 0.979369, 0.210377, 0.951387, 5e-7, 5e-7, 5e-7},
      {95, 80, 14.83027, 4.038753, 0.701322, 0.168569, 0.745592, 5e-6, 5e-7, 5e-7},
      {140, 89, 739.7508, 18.44473, 0.321905, 0.080416, 0.281379, 5e-5, 5e-6, 5e-7},
      // The two last rows' ratio and A read as if E(e) were 7e-7 smaller
      // than the integral (0.3 ‰ of E - 1): the rule gives 13578.348 and
      // 53.918182, 48726.722 and 85.588870.
      {148, 89.8, 13578.34, 53.91817, 0.18821, 0.047051, 0.124754, 1e-2, 1.5e-5, 5e-6},
      {149, 89.9, 48726.68, 85.58885, 0.149381, 0.037345, 0.086324, 5e-2, 2.5e-5, 5e-7},
  };
  for (const Row& w : rows) {
    const size_t j = size_t(w.node);
    EXPECT_NEAR(HertzNodeAngle(w.node), w.theta, 1e-12) << w.node;
    // The factor 1.0001 keeps a value lying right at half a printed unit from failing through
    // rounding.
    EXPECT_NEAR(t.ContactNodeRatios[j], w.r, w.dr * 1.0001) << w.node;
    EXPECT_NEAR(t.HerzSplineA.hF[j], w.A, w.dA * 1.0001) << w.node;
    EXPECT_NEAR(t.HerzSplineB.hF[j], w.B, w.dB * 1.0001) << w.node;
    EXPECT_NEAR(t.HerzSplinePmax.hF[j], w.P, 5e-7 * 1.0001) << w.node;
    EXPECT_NEAR(t.HerzSplinePenetration.hF[j], w.D, 5e-7 * 1.0001) << w.node;
  }
  // The nodes rise strictly, and the spline passes through its rows.
  for (size_t j = 1; j < 150; ++j) EXPECT_GT(t.ContactNodeRatios[j], t.ContactNodeRatios[j - 1]) << j;
  for (size_t j : {0u, 37u, 96u, 149u})
    EXPECT_DOUBLE_EQ(t.HerzSplineA.derivative(t.ContactNodeRatios[j], 0), t.HerzSplineA.hF[j]) << j;
}

namespace {

constexpr double E = 2.1e11, Nu = 0.25;
// E* of two equal materials.
const double EStar = E / (2 * (1 - Nu * Nu));

// Leaves the contact condition and its force or penetration for the caller to set. Alpha is in
// radians.
THerzInpQuantities Input(double K11, double K12, double K21, double K22, double Alpha) {
  THerzInpQuantities in;
  in.E1 = in.E2 = E;
  in.mu1 = in.mu2 = Nu;
  in.K11 = K11, in.K12 = K12, in.K21 = K21, in.K22 = K22, in.Alpha = Alpha;
  return in;
}

}  // namespace

TEST(HertzQuantities, CircularContactFollowsTheClosedForm) {
  const double R = 0.05;
  struct Case {
    const char* name;
    THerzInpQuantities in;
  } cases[] = {
      {"sphere on plane", Input(1 / R, 1 / R, 0, 0, 0.3)},
      {"equal crossed cylinders", Input(1 / R, 0, 1 / R, 0, std::numbers::pi / 2)},
  };
  // Each case is taken by value because the loop body writes the penetration into it.
  for (Case c : cases)
    for (double delta : {1e-7, 3e-6, 2e-4}) {
      c.in.CCDescription = ccdPenetration;
      c.in.Penetration = delta;
      THerzOutQuantities out;
      const double F = ComputeHerzQuantities(c.in, out);
      // For example, delta = 3e-6 gives a force of about 173.5 and a contact radius of sqrt(0.05 *
      // 3e-6) = 3.87e-4.
      const double expected = 4.0 / 3.0 * EStar * std::sqrt(R) * std::pow(delta, 1.5);
      EXPECT_NEAR(F / expected, 1, 1e-9) << c.name << " " << delta;
      EXPECT_EQ(out.NormalForce, F);
      EXPECT_NEAR(out.a / std::sqrt(R * delta), 1, 1e-9) << c.name;
      EXPECT_NEAR(out.b / out.a, 1, 1e-9) << c.name;
      EXPECT_NEAR(out.a / std::cbrt(3 * F * R / (4 * EStar)), 1, 1e-9) << c.name;
      // p0 = 3F / (2 π a²).
      EXPECT_NEAR(out.Pmax / (3 * F / (2 * std::numbers::pi * out.a * out.a)), 1, 1e-6) << c.name;
      // dF/dδ = Kh·√δ.
      EXPECT_NEAR(out.Kh * std::sqrt(delta) / (2 * EStar * std::sqrt(R * delta)), 1, 1e-9) << c.name;
    }
}

TEST(HertzQuantities, ForceAndPenetrationRoundTripAndTheEllipseFollowsTheRatio) {
  // Principal curvatures of ratio r of node 30: b/a = cos 30°.
  const double r = HertzSplineTables().ContactNodeRatios[30];
  // The second input adds a concave curvature and a skew angle, so the round trip is also tried
  // away from a table node.
  for (THerzInpQuantities in : {Input(2.0, 2.0 * r, 0, 0, 0), Input(3.0, 1.0, 0.5, -0.2, 0.7)}) {
    in.CCDescription = ccdNormalForce;
    in.NormalForce = 1234.5;
    THerzOutQuantities byForce, byPenetration;
    ComputeHerzQuantities(in, byForce);
    in.CCDescription = ccdPenetration;
    // The penetration found from the force goes back in as the given quantity, and the original
    // force must return.
    in.Penetration = byForce.Penetration;
    const double F = ComputeHerzQuantities(in, byPenetration);
    EXPECT_NEAR(F / 1234.5, 1, 1e-12);
    EXPECT_NEAR(byPenetration.a / byForce.a, 1, 1e-12);
  }
  THerzInpQuantities in = Input(2.0, 2.0 * r, 0, 0, 0);
  in.Penetration = 1e-5;
  THerzOutQuantities out;
  ComputeHerzQuantities(in, out);
  // The ratio sits on a table node, so interpolation adds no error and the tolerance can be tight.
  EXPECT_NEAR(out.b / out.a, std::cos(std::numbers::pi / 6), 1e-9);
  // Neither given: nothing.
  in.CCDescription = TContactConditionDescription(7);
  EXPECT_EQ(ComputeHerzQuantities(in, out), 0);
  // out still held the previous result, so this shows that an unknown condition clears the
  // penetration instead of leaving it stale.
  EXPECT_EQ(out.Penetration, 0);
}
