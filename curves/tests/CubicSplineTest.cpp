/*
 * Checks TCubicSpline, TCubicSpline3D and PeriodicCubicCoefficients against results found by
 * another route: GSL's natural and periodic splines, a system of moments solved by GSL, and small
 * cases worked by hand. The larger tests draw their nodes from Sample, and Natural turns such
 * nodes into a spline with zero second derivative at both ends. Splines are built from raw
 * pointers into vectors that live until the end of the test. Moments, coefficients and parameters
 * of the spline classes count from 1, while the vectors and the periodic coefficients count from
 * 0, so many checks shift an index by one.
 */
#include <gtest/gtest.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_spline.h>

#include <cmath>
#include <random>
#include <vector>

#include "curves/CubicSpline.h"

using namespace zq::curves;
using zq::numerics::TSingleArray;

namespace {

struct Data {
  std::vector<double> x, y;
};

// Steps of at least 0.1 keep the abscissae strictly ascending, as both GSL and the spline need
// them. The fixed seed gives the same nodes on each run; the ordinate is drawn before the step, so
// swapping the two draws would change the data of the tests.
Data Sample(int n, unsigned Seed) {
  std::mt19937 gen(Seed);
  std::uniform_real_distribution<double> step(0.1, 1.0), val(-2, 2);
  Data d;
  double t = -0.7;
  for (int i = 0; i < n; ++i) {
    d.x.push_back(t);
    d.y.push_back(val(gen));
    t += step(gen);
  }
  return d;
}

// Each end condition is a triple of derivative order, place and value, here order 2 and value 0.
// The two zeros after the ordinates are the ends of a uniform grid, which play no part when
// abscissae are given.
TCubicSpline Natural(Data& d) {
  return TCubicSpline(int(d.x.size()), VectRPtr(d.x.data()), VectRPtr(d.y.data()), 0, 0, 2, TCubicSpline::FirstNode,
                      0, 2, TCubicSpline::LastNode, 0);
}

}  // namespace

TEST(CubicSpline, NaturalAgreesWithGsl) {
  Data d = Sample(25, 5);
  TCubicSpline s = Natural(d);
  ASSERT_TRUE(s.Correct());
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  gsl_spline* g = gsl_spline_alloc(gsl_interp_cspline, d.x.size());
  gsl_spline_init(g, d.x.data(), d.y.data(), d.x.size());
  VectRPtr c0, c1, c2, c3;
  s.GetCoeffs(c0, c1, c2, c3);
  for (double t = d.x.front(); t <= d.x.back(); t += 0.0123) {
    EXPECT_NEAR(s._(t, 0), gsl_spline_eval(g, t, acc), 1e-9) << t;  // coefficients in the absolute abscissa cancel
    EXPECT_NEAR(s._(t, 1), gsl_spline_eval_deriv(g, t, acc), 1e-9) << t;
    EXPECT_NEAR(s._(t, 2), gsl_spline_eval_deriv2(g, t, acc), 1e-9) << t;
    // The coefficients are polynomials in the absolute abscissa.
    size_t i = gsl_interp_bsearch(d.x.data(), t, 0, d.x.size() - 1) + 1;
    // The search gives a piece counted from 0 and the coefficient arrays count from 1, hence the 1
    // added to i. Its upper bound n - 1 keeps t at the last node in the last piece.
    EXPECT_NEAR(((c3[int(i)] * t + c2[int(i)]) * t + c1[int(i)]) * t + c0[int(i)], s._(t, 0), 1e-10);
  }
  // The fourth derivative of a cubic is zero, so the comparison can be exact.
  EXPECT_EQ(s._(0.3, 4), 0);
  gsl_spline_free(g);
  gsl_interp_accel_free(acc);
}

TEST(CubicSpline, ClampedEndsAgreeWithTridiagonalSolve) {
  Data d = Sample(12, 9);
  double s0 = 0.7, sN = -1.3;
  TCubicSpline s(int(d.x.size()), VectRPtr(d.x.data()), VectRPtr(d.y.data()), 0, 0, 1, TCubicSpline::FirstNode, s0,
                 1, TCubicSpline::LastNode, sN);
  ASSERT_TRUE(s.Correct());
  // The moments of the clamped spline from the textbook equations, solved
  // by GSL.
  size_t n = d.x.size();
  std::vector<double> diag(n), up(n - 1), low(n - 1), rhs(n), m(n);
  auto hh = [&](size_t i) { return d.x[i + 1] - d.x[i]; };
  // First row: the slope of the first piece at its left end is (y1 - y0)/h - h*m0/3 - h*m1/6.
  // Setting it equal to s0 and moving the moments to one side gives these three entries.
  diag[0] = hh(0) / 3;
  up[0] = hh(0) / 6;
  rhs[0] = (d.y[1] - d.y[0]) / hh(0) - s0;
  // Inner rows say that the slopes of the two pieces meeting at node i are equal. The subdiagonal
  // entry of row i is stored at i - 1, because that diagonal starts in the second row.
  for (size_t i = 1; i + 1 < n; ++i) {
    low[i - 1] = hh(i - 1) / 6;
    diag[i] = (hh(i - 1) + hh(i)) / 3;
    up[i] = hh(i) / 6;
    rhs[i] = (d.y[i + 1] - d.y[i]) / hh(i) - (d.y[i] - d.y[i - 1]) / hh(i - 1);
  }
  low[n - 2] = hh(n - 2) / 6;
  diag[n - 1] = hh(n - 2) / 3;
  rhs[n - 1] = sN - (d.y[n - 1] - d.y[n - 2]) / hh(n - 2);
  // The views only refer to the vectors, so the solution lands directly in m.
  gsl_vector_view vd = gsl_vector_view_array(diag.data(), n), vu = gsl_vector_view_array(up.data(), n - 1),
                  vl = gsl_vector_view_array(low.data(), n - 1), vr = gsl_vector_view_array(rhs.data(), n),
                  vm = gsl_vector_view_array(m.data(), n);
  ASSERT_EQ(gsl_linalg_solve_tridiag(&vd.vector, &vu.vector, &vl.vector, &vr.vector, &vm.vector), 0);
  for (size_t i = 0; i < n; ++i) EXPECT_NEAR(s.Moment(int(i) + 1), m[i], 1e-10) << i;
  EXPECT_NEAR(s._(d.x.front(), 1), s0, 1e-12);
  EXPECT_NEAR(s._(d.x.back(), 1), sN, 1e-12);
}

TEST(CubicSpline, BoundaryConditionTable) {
  Data d = Sample(8, 3);
  // One place inside the third piece and one beyond each end, so a condition may fall where no
  // node lies.
  double inner = (d.x[2] + d.x[3]) / 2, below = d.x[0] - 0.4, above = d.x.back() + 0.3;
  struct Case {
    int Deriv;
    double At;
    double Value;
  } cases[] = {
      {0, below, 1.5}, {0, inner, -0.25}, {0, above, 2},  // a value away from the nodes
      {1, d.x[0], 0},  {1, inner, 0.8},   {1, below, -1},
      {2, d.x[0], 3},  {2, inner, -2},    {2, above, 1},
      {3, d.x[0], 5},  {3, inner, -4},
  };
  for (const auto& c : cases) {
    // Only the first condition varies; the right end stays natural, which the check of the second
    // derivative at the last node confirms.
    TCubicSpline s(int(d.x.size()), VectRPtr(d.x.data()), VectRPtr(d.y.data()), 0, 0, c.Deriv, c.At, c.Value, 2,
                   TCubicSpline::LastNode, 0);
    ASSERT_TRUE(s.Correct()) << c.Deriv << " " << c.At;
    EXPECT_NEAR(s._(c.At, c.Deriv), c.Value, 1e-10) << c.Deriv << " " << c.At;
    EXPECT_NEAR(s._(d.x.back(), 2), 0, 1e-10);
    for (size_t i = 0; i < d.x.size(); ++i) EXPECT_NEAR(s._(d.x[i], 0), d.y[i], 1e-10);
  }

  // Two conditions on one row add up: S'(X_1) + S'(X_n) = 2 with a natural
  // right end. The first row widens to reach the last piece.
  TCubicSpline sum(int(d.x.size()), VectRPtr(d.x.data()), VectRPtr(d.y.data()), 0, 0, 0, 0, 0, 0, 0, 0,
                   [&](TCubicSpline& S) {
                     // The right sides of the two calls on row 1 add up as well, 1 + 1, which is
                     // the 2 expected below.
                     S.SetBoundaryCondition(1, 1, d.x.front(), 1);
                     S.SetBoundaryCondition(1, 1, above, 1);  // beyond the last node: the last piece
                     S.SetBoundaryCondition(2, 2, above, 0);
                   });
  ASSERT_TRUE(sum.Correct());
  EXPECT_NEAR(sum._(d.x.front(), 1) + sum._(above, 1), 2, 1e-10);
  EXPECT_NEAR(sum._(above, 2), 0, 1e-10);

  // A condition of an unknown order leaves a singular system: the spline
  // reports it and falls back to straight lines.
  TCubicSpline bad(int(d.x.size()), VectRPtr(d.x.data()), VectRPtr(d.y.data()), 0, 0, 7, d.x[0], 1, 2,
                   TCubicSpline::LastNode, 0);
  EXPECT_FALSE(bad.Correct());
  EXPECT_FALSE(bad.OK());
  // Halfway between two nodes a straight piece gives the mean of their ordinates, and its second
  // derivative is exactly 0.
  double mid = (d.x[1] + d.x[2]) / 2;
  EXPECT_NEAR(bad._(mid, 0), (d.y[1] + d.y[2]) / 2, 1e-12);
  EXPECT_EQ(bad._(mid, 2), 0);
}

TEST(CubicSpline, SmallCases) {
  // Collinear points: all moments 0, no quadratic or cubic terms.
  std::vector<double> x{0, 1, 3, 4}, y{1, 3, 7, 9};
  TCubicSpline line(4, VectRPtr(x.data()), VectRPtr(y.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                    TCubicSpline::LastNode, 0);
  VectRPtr c0, c1, c2, c3;
  line.GetCoeffs(c0, c1, c2, c3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(line.Moment(i), 0, 1e-14);
    EXPECT_NEAR(c2[i], 0, 1e-14);
    EXPECT_NEAR(c3[i], 0, 1e-14);
  }

  std::vector<double> hx{0, 1, 2}, hy{0, 1, 0};
  TCubicSpline hat(3, VectRPtr(hx.data()), VectRPtr(hy.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                   TCubicSpline::LastNode, 0);
  EXPECT_NEAR(hat.Moment(1), 0, 1e-15);
  // With both end moments 0 and steps of 1, the middle row reads 2/3 * m = (0 - 1) - (1 - 0) = -2,
  // so m = -3.
  EXPECT_NEAR(hat.Moment(2), -3, 1e-14);
  EXPECT_NEAR(hat.Moment(3), 0, 1e-15);

  // exZero: 0 just outside; exExtrapolation continues the end cubic.
  double inside = hat._(0.5, 0);
  hat.ExtrapolationMode = exZero;
  for (int k = 0; k <= 3; ++k) {
    EXPECT_EQ(hat._(-0.001, k), 0);
    EXPECT_EQ(hat._(2.001, k), 0);
  }
  EXPECT_EQ(hat._(0.5, 0), inside);
  hat.ExtrapolationMode = exExtrapolation;
  hat.GetCoeffs(c0, c1, c2, c3);
  EXPECT_NEAR(hat._(-1, 0), ((c3[1] * -1 + c2[1]) * -1 + c1[1]) * -1 + c0[1], 1e-14);
  EXPECT_NEAR(hat._(-1, 0), -1, 1e-14);  // 1.5x - 0.5x^3 continued
  EXPECT_NEAR(hat._(3, 0), ((c3[2] * 3 + c2[2]) * 3 + c1[2]) * 3 + c0[2], 1e-13);

  // The remembered piece does not change results.
  Data d = Sample(10, 1);
  TCubicSpline walk = Natural(d);
  // The places jump back and forth, beyond both ends and onto nodes, so the piece remembered from
  // one call is often wrong for the next. The fresh spline has answered no earlier place.
  for (double t : {d.x[0] - 1, d.x[0] + 0.01, d.x[5] + 0.02, d.x[2], d.x[9] + 2, d.x[9], d.x[4]}) {
    TCubicSpline fresh = Natural(d);
    EXPECT_DOUBLE_EQ(walk._(t, 0), fresh._(t, 0)) << t;
    EXPECT_DOUBLE_EQ(walk._(t, 1), fresh._(t, 1)) << t;
  }

  // Equal neighbouring abscissas: not correct, straight pieces, the empty
  // piece gives the mean of its ordinates.
  std::vector<double> ex{0, 1, 1, 2}, ey{0, 2, 4, 6};
  TCubicSpline eq(4, VectRPtr(ex.data()), VectRPtr(ey.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                  TCubicSpline::LastNode, 0);
  EXPECT_FALSE(eq.Correct());
  EXPECT_DOUBLE_EQ(eq._(0.5, 0), 1);
  EXPECT_DOUBLE_EQ(eq._(1.5, 0), 5);
  eq.GetCoeffs(c0, c1, c2, c3);
  // Piece 2 runs from (1, 2) to (1, 4): its constant is the mean 3 and its slope 0, which avoids a
  // division by the zero width.
  EXPECT_EQ(c0[2], 3);
  EXPECT_EQ(c1[2], 0);

  std::vector<double> ox{2}, oy{5};
  TCubicSpline one(1, VectRPtr(ox.data()), VectRPtr(oy.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 2,
                   TCubicSpline::LastNode, 0);
  EXPECT_FALSE(one.Correct());
  for (double t : {-3.0, 2.0, 9.0}) EXPECT_EQ(one._(t, 0), 5);

  // Five abscissae meet four ordinates; the count is that of the ordinates.
  TCubicSpline single(TSingleArray{0, 1, 2, 3, 4}, TSingleArray{0, 1, 0, 1});
  EXPECT_EQ(single.Count(), 4);
  EXPECT_TRUE(single.Correct());
}

TEST(CubicSpline, UniformGridUsesThePieceThatHoldsX) {
  Data d;
  for (int i = 0; i < 9; ++i) {
    d.x.push_back(1 + 0.5 * i);
    d.y.push_back(std::sin(1.7 * d.x.back()));
  }
  TCubicSpline nodes = Natural(d);
  // Without abscissae the nodes are spread evenly from 1 to 5: nine nodes give a step of 4/8 =
  // 0.5, the same as in d.x. The right condition sets the slope at 5.3, beyond the last node.
  TCubicSpline grid(9, VectRPtr(), VectRPtr(d.y.data()), 1, 5, 2, TCubicSpline::FirstNode, 0, 1, 5.3, 0.25);
  TCubicSpline nodes2(9, VectRPtr(d.x.data()), VectRPtr(d.y.data()), 0, 0, 2, TCubicSpline::FirstNode, 0, 1, 5.3,
                      0.25);
  TCubicSpline grid1(9, VectRPtr(), VectRPtr(d.y.data()), 1, 5, 2, TCubicSpline::FirstNode, 0, 2,
                     TCubicSpline::LastNode, 0);
  for (double t = 0.5; t <= 5.5; t += 0.01) {
    EXPECT_NEAR(grid1._(t, 0), nodes._(t, 0), 1e-12) << t;
    EXPECT_NEAR(grid1._(t, 1), nodes._(t, 1), 1e-11) << t;
    EXPECT_NEAR(grid._(t, 0), nodes2._(t, 0), 1e-12) << t;
  }
}

TEST(CubicSpline, SpaceCurve) {
  std::vector<double> x{0, 1, 2, 3}, y{0, 2, 4, 6}, z{0, -2, -4, -6};
  TCubicSpline3D c(4, VectRPtr(x.data()), VectRPtr(y.data()), VectRPtr(z.data()));
  double d = 3;  // |(1, 2, -2)|
  ASSERT_EQ(c.Count(), 4);
  // The parameter is the chord length summed from 0, so the fourth node lies at 3 * 3 = 9.
  EXPECT_NEAR(c.Params()[4], 3 * d, 1e-14);
  for (int i = 0; i < 4; ++i) {
    double px, py, pz;
    c._(i * d, px, py, pz, 0);
    EXPECT_NEAR(px, x[size_t(i)], 1e-13);
    EXPECT_NEAR(py, y[size_t(i)], 1e-13);
    EXPECT_NEAR(pz, z[size_t(i)], 1e-13);
    // The first derivative by chord length is the unit direction (1, 2, -2)/3. For the last node
    // the place 9.4 lies past the end, where the line runs on.
    c._(i * d + 0.4, px, py, pz, 1);
    EXPECT_NEAR(px, 1 / d, 1e-13);
    EXPECT_NEAR(py, 2 / d, 1e-13);
    EXPECT_NEAR(pz, -2 / d, 1e-13);
  }
}

// The periodic spline against GSL's periodic cubic spline on uneven nodes:
// values, slopes and curvatures everywhere, and slope and curvature equal at
// both ends.
TEST(CubicSpline, PeriodicAgreesWithGsl) {
  for (int n : {4, 5, 13}) {
    SCOPED_TRACE(n);
    Data d = Sample(n, 7u + unsigned(n));
    // A periodic spline needs the same ordinate at both ends.
    d.y.back() = d.y.front();
    std::vector<double> C0, C1, C2, C3;
    ASSERT_TRUE(PeriodicCubicCoefficients(d.x, d.y, C0, C1, C2, C3));
    ASSERT_EQ(C0.size(), size_t(n - 1));
    gsl_interp_accel* acc = gsl_interp_accel_alloc();
    gsl_spline* g = gsl_spline_alloc(gsl_interp_cspline_periodic, d.x.size());
    gsl_spline_init(g, d.x.data(), d.y.data(), d.x.size());
    // Coefficients belong to the absolute abscissa, not to the distance from the left node of
    // piece i.
    auto at = [&](size_t i, double t, int order) {
      switch (order) {
        case 0: return C0[i] + t * (C1[i] + t * (C2[i] + t * C3[i]));
        case 1: return C1[i] + t * (2 * C2[i] + 3 * t * C3[i]);
        default: return 2 * C2[i] + 6 * t * C3[i];
      }
    };
    // Taking u = 0 and u = 1 tests each inner node from both of its pieces, so a jump in value,
    // slope or curvature there would show.
    for (size_t i = 0; i + 1 < d.x.size(); ++i)
      for (double u : {0.0, 0.3, 0.75, 1.0}) {
        const double t = d.x[i] + u * (d.x[i + 1] - d.x[i]);
        EXPECT_NEAR(at(i, t, 0), gsl_spline_eval(g, t, acc), 1e-9) << i << " " << u;
        EXPECT_NEAR(at(i, t, 1), gsl_spline_eval_deriv(g, t, acc), 1e-9) << i << " " << u;
        EXPECT_NEAR(at(i, t, 2), gsl_spline_eval_deriv2(g, t, acc), 1e-9) << i << " " << u;
      }
    const size_t last = C0.size() - 1;
    EXPECT_NEAR(at(0, d.x.front(), 1), at(last, d.x.back(), 1), 1e-9);
    EXPECT_NEAR(at(0, d.x.front(), 2), at(last, d.x.back(), 2), 1e-9);
    gsl_spline_free(g);
    gsl_interp_accel_free(acc);
  }
  // Too few points or abscissae that do not ascend: nothing.
  std::vector<double> C0{7}, C1, C2, C3;
  EXPECT_FALSE(PeriodicCubicCoefficients({0, 1, 2}, {0, 1, 0}, C0, C1, C2, C3));
  EXPECT_FALSE(PeriodicCubicCoefficients({0, 1, 1, 2}, {0, 1, 2, 0}, C0, C1, C2, C3));
  // The 7 put in beforehand is still there: a refused call leaves C0 as it was.
  EXPECT_EQ(C0, std::vector<double>{7});
}
