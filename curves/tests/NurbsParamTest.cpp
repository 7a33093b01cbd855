/*
 * Checks a parametric spline curve by comparing it with independently computed results:
 * straight-line interpolation, the Bezier polynomial, the closed uniform cubic and central
 * differences. FromPointList comes first in each test, since it settles the order, the knots and
 * the range UMin to UMax. GetPoint and GetPointAndDeriv then take t from 0 to 1 and map it onto
 * that range, so derivatives with respect to t carry the range as a factor. BasisAt works directly
 * on the knot parameter u. Degenerate input, lowered orders and outputs that were not requested
 * are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves/NurbsParam.h"

using namespace zq;
using namespace zq::curves;
using numerics::TVector3;

namespace {

// Components are indexed from 1. A tolerance of 0 demands exact equality; what and t only label a
// failure.
void ExpectNear(const TVector3& a, const TVector3& b, double tol, const char* what, double t) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " at t=" << t << " component " << i;
}

TVector3 Lerp(const TVector3& a, const TVector3& b, double s) { return a.mul_r(1 - s).add(b.mul_r(s)); }

// Four points are just enough for a clamped curve of order 4, and the changing z keeps a lost
// third component from going unnoticed.
const std::vector<TVector3> Quad = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, -1}};

TEST(NurbsParam, OrderTwoIsThePolylineThroughItsPoints) {
  TNurbsParam c;
  c.FromPointList(Quad, 2, false);
  EXPECT_EQ(c.Order, 2);
  // Four points plus order 2 make six knots. Each end value is repeated as many times as the
  // order, which pins the curve to its first and last points.
  EXPECT_EQ(c.KnotVector, (std::vector<double>{0, 0, 1, 2, 3, 3}));
  EXPECT_EQ(c.UMin, 0);
  EXPECT_EQ(c.UMax, 3);
  for (double t : {0.0, 0.1, 1.0 / 3, 0.5, 0.6, 0.99, 1.0}) {
    const double u = 3 * t;
    // At t = 1, u is 3 and an uncapped k would read Quad[4]. Capped at 2, the fraction u - k
    // becomes 1 and gives Quad[3].
    const int k = std::min(int(u), 2);
    ExpectNear(c.GetPoint(t), Lerp(Quad[size_t(k)], Quad[size_t(k + 1)], u - k), 1e-11, "polyline", t);
  }
  // The derivative with respect to t is the segment's chord times the range.
  TVector3 r, dr, ddr;
  c.GetPointAndDeriv(0.5, true, true, r, dr, ddr);
  // t = 0.5 is u = 1.5, inside the second segment: the chord (2, 0, 1) times the range 3 gives (6,
  // 0, 3).
  ExpectNear(dr, Quad[2].sub(Quad[1]).mul_r(3), 1e-12, "polyline slope", 0.5);
  ExpectNear(ddr, TVector3(0.0), 0, "polyline curvature", 0.5);
}

// A polyline of 5000 points: every parameter, far from the span the search
// starts at, at a knot and at both ends, lands on its own segment.
TEST(NurbsParam, LongPolylineFindsTheSegmentOfAnyParameter) {
  std::vector<TVector3> P;
  // x equals the point's index and so the parameter u, which makes a wrongly chosen segment show
  // up directly in the first component.
  for (int i = 0; i < 5000; ++i) P.emplace_back(i, std::sin(0.01 * i), 0.5 * std::cos(0.03 * i));
  TNurbsParam c;
  c.FromPointList(P, 2, false);
  const int n = int(P.size()) - 1;
  for (double t : {0.0, 1e-9, 0.25, 0.4999, 0.5, 0.77731, 1.0 - 1e-12, 1.0, 3.0 / 4999, 4998.0 / 4999}) {
    const double u = n * t;
    // When u falls on a knot, rounding may pick either neighbouring segment. Both meet in the same
    // point, so the expected value still holds.
    const int k = std::min(int(u), n - 1);
    const TVector3 expected = Lerp(P[size_t(k)], P[size_t(k + 1)], u - k);
    ExpectNear(c.GetPoint(t), expected, 1e-8, "long polyline", t);
    TVector3 r, dr, ddr;
    c.GetPointAndDeriv(t, true, false, r, dr, ddr);
    ExpectNear(r, expected, 1e-8, "long polyline with derivative", t);
  }
}

TEST(NurbsParam, ClampedCubicOfFourPointsIsTheBezierCurve) {
  TNurbsParam c;
  c.FromPointList(Quad, 4, false);
  // No inner knots means a single polynomial piece, and with a range of 1 the derivatives by t and
  // by u coincide.
  EXPECT_EQ(c.KnotVector, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(c.UMax, 1);
  const TVector3 &P0 = Quad[0], &P1 = Quad[1], &P2 = Quad[2], &P3 = Quad[3];
  for (double t : {0.0, 0.2, 0.5, 0.7, 1.0}) {
    const double s = 1 - t;
    const TVector3 bezier = P0.mul_r(s * s * s).add(P1.mul_r(3 * s * s * t)).add(P2.mul_r(3 * s * t * t)).add(P3.mul_r(t * t * t));
    const TVector3 d1 = P1.sub(P0).mul_r(3 * s * s).add(P2.sub(P1).mul_r(6 * s * t)).add(P3.sub(P2).mul_r(3 * t * t));
    // The chained calls apply from left to right, so mul_r(6 * s) scales the whole difference P2 -
    // 2 P1 + P0 before the second term is added.
    const TVector3 d2 = P2.sub(P1.mul_r(2)).add(P0).mul_r(6 * s).add(P3.sub(P2.mul_r(2)).add(P1).mul_r(6 * t));
    ExpectNear(c.GetPoint(t), bezier, 1e-10, "point", t);
    TVector3 r, dr, ddr;
    c.GetPointAndDeriv(t, true, true, r, dr, ddr);
    ExpectNear(r, bezier, 1e-10, "point with derivatives", t);
    ExpectNear(dr, d1, 1e-9, "first derivative", t);
    ExpectNear(ddr, d2, 1e-8, "second derivative", t);
  }
  // With these points the sum is (16, 12, 2), so the midpoint is (2, 1.5, 0.25).
  ExpectNear(c.GetPoint(0.5), P0.add(P1.mul_r(3)).add(P2.mul_r(3)).add(P3).mul_r(1.0 / 8), 1e-14, "midpoint", 0.5);
  // t outside [0, 1] is clamped.
  ExpectNear(c.GetPoint(-3), P0, 1e-10, "clamped below", -3);
  ExpectNear(c.GetPoint(7), P3, 1e-10, "clamped above", 7);
}

TEST(NurbsParam, DerivativesAgreeWithFiniteDifferences) {
  const std::vector<TVector3> pts = {{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {4, 0, 2}, {5, 2, 0}, {7, 1, -1}, {8, 4, 1}};
  for (bool periodic : {false, true}) {
    for (int order : {3, 4, 5}) {
      TNurbsParam c;
      c.FromPointList(pts, order, periodic);
      const double h = 1e-5;
      // The second derivative of order 3 jumps at knots, so the samples must avoid them: the
      // clamped curve has them at multiples of 0.2, the periodic one at multiples of 1/7. They
      // also stay more than h from the ends, where t would be clamped.
      for (double t : {0.13, 0.31, 0.5, 0.77, 0.9}) {
        TVector3 r, dr, ddr;
        c.GetPointAndDeriv(t, true, true, r, dr, ddr);
        const TVector3 fd1 = c.GetPoint(t + h).sub(c.GetPoint(t - h)).mul_r(0.5 / h);
        TVector3 r1, dr1, ddr1, r2, dr2, ddr2;
        c.GetPointAndDeriv(t + h, true, false, r1, dr1, ddr1);
        c.GetPointAndDeriv(t - h, true, false, r2, dr2, ddr2);
        // Differencing the first derivative divides rounding errors by h only; a second difference
        // of points would divide them by h squared and drown the result.
        const TVector3 fd2 = dr1.sub(dr2).mul_r(0.5 / h);
        const double scale = 1 + dr.abs();
        for (int i = 1; i <= 3; ++i) {
          EXPECT_NEAR(dr[i], fd1[i], 1e-5 * scale) << "periodic " << periodic << " order " << order << " t " << t;
          EXPECT_NEAR(ddr[i], fd2[i], 1e-4 * (1 + ddr.abs())) << "periodic " << periodic << " order " << order;
        }
      }
    }
  }
}

TEST(NurbsParam, PeriodicCubicIsTheClosedUniformBSpline) {
  const std::vector<TVector3> pts = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 1}, {0, -1, 0}, {2, 2, 2}};
  TNurbsParam c;
  c.FromPointList(pts, 4, true);
  EXPECT_TRUE(c.Periodic);
  EXPECT_TRUE(c.Closed);
  EXPECT_EQ(c.UMax, 5);
  // Unit spacing from -3 to 9 gives 13 knots, so they extend beyond both ends of the range 0 to 5.
  ASSERT_EQ(c.KnotVector.size(), 13u);
  EXPECT_EQ(c.KnotVector.front(), -3);
  EXPECT_EQ(c.KnotVector.back(), 9);
  // Indices wrap around: at m = 5 the formula below needs points 5, 6 and 7, which are points 0, 1
  // and 2 again.
  auto P = [&](int i) { return pts[size_t(i % 5)]; };
  // At the integer parameter m the uniform cubic gives (P[m] + 4 P[m+1] + P[m+2]) / 6.
  for (int m = 0; m <= 5; ++m)
    ExpectNear(c.GetPoint(m / 5.0), P(m).add(P(m + 1).mul_r(4)).add(P(m + 2)).mul_r(1.0 / 6), 1e-12, "knot", m);
  // Halfway: (P[m] + 23 P[m+1] + 23 P[m+2] + P[m+3]) / 48.
  ExpectNear(c.GetPoint(2.5 / 5), P(2).add(P(3).mul_r(23)).add(P(4).mul_r(23)).add(P(5)).mul_r(1.0 / 48), 1e-12,
             "half", 0.5);
  // Closed with matching derivatives at the seam.
  TVector3 r0, d0, dd0, r1, d1, dd1;
  c.GetPointAndDeriv(0, true, true, r0, d0, dd0);
  c.GetPointAndDeriv(1, true, true, r1, d1, dd1);
  ExpectNear(r0, r1, 1e-12, "seam point", 0);
  ExpectNear(d0, d1, 1e-10, "seam tangent", 0);
  ExpectNear(dd0, dd1, 1e-9, "seam curvature", 0);
  // d/du of the uniform cubic at a knot: (P[m+2] - P[m]) / 2, times the range 5.
  ExpectNear(d0, P(2).sub(P(0)).mul_r(2.5), 1e-10, "tangent at start", 0);
}

TEST(NurbsParam, OrderFallsBackAndIsCapped) {
  TNurbsParam c;
  c.FromPointList({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 4, false);
  // The fallback goes straight to the polyline, not to order 3, which three points could carry.
  EXPECT_EQ(c.Order, 2) << "three points cannot carry order 4";
  EXPECT_EQ(c.KnotVector, (std::vector<double>{0, 0, 1, 2, 2}));
  ExpectNear(c.GetPoint(0.75), TVector3(1, 0.5, 0), 1e-11, "polyline", 0.75);

  c.SetDegree(8);
  EXPECT_EQ(c.Order, 6);
  // fDegree holds the same number as Order, not one less.
  EXPECT_EQ(c.fDegree, 6);

  // Order 10 on ten points runs as order 6 on knots laid out for order 6:
  // the clamped curve still starts at the first point and ends at the last.
  std::vector<TVector3> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(TVector3(i, std::sin(i), i * i * 0.1));
  c.FromPointList(ten, 10, false);
  EXPECT_EQ(c.Order, 6);
  // Ten points plus the capped order 6 give 16 knots; a layout for order 10 would have 20.
  EXPECT_EQ(c.KnotVector.size(), 16u);
  EXPECT_EQ(c.UMax, 5);
  ExpectNear(c.GetPoint(0), ten.front(), 1e-10, "start", 0);
  ExpectNear(c.GetPoint(1), ten.back(), 1e-10, "end", 1);
}

TEST(NurbsParam, DegenerateCurvesGiveTheZeroVectorOrTheStart) {
  TNurbsParam c;
  c.FromPointList({}, 4, false);
  ExpectNear(c.GetPoint(0.5), TVector3(0.0), 0, "no points", 0.5);
  c.FromPointList({{3, 4, 5}}, 4, false);
  EXPECT_EQ(c.Order, 2);
  // A single point yields the zero vector, not the point (3, 4, 5) itself.
  ExpectNear(c.GetPoint(0.5), TVector3(0.0), 0, "one point", 0.5);
  // The nonzero start values prove that the call really writes zeros to all three outputs.
  TVector3 r(9.0), dr(9.0), ddr(9.0);
  c.GetPointAndDeriv(0.5, true, true, r, dr, ddr);
  ExpectNear(r, TVector3(0.0), 0, "one point r", 0.5);
  ExpectNear(dr, TVector3(0.0), 0, "one point dr", 0.5);
  ExpectNear(ddr, TVector3(0.0), 0, "one point ddr", 0.5);

  // Without a parameter range every t evaluates at the start point, which
  // the end margin keeps 1.1e-12 inside the curve.
  c.FromPointList(Quad, 4, false);
  // Only the range is collapsed; the knots and points from FromPointList stay in place.
  c.UMin = c.UMax = 0;
  for (double t : {0.0, 0.4, 1.0}) ExpectNear(c.GetPoint(t), Quad[0], 1e-10, "no range", t);

  // Nothing asked: the derivative outputs stay as they were.
  c.FromPointList(Quad, 4, false);
  r = dr = ddr = TVector3(7.0);
  c.GetPointAndDeriv(0.3, false, false, r, dr, ddr);
  ExpectNear(dr, TVector3(7.0), 0, "untouched dr", 0.3);
  ExpectNear(ddr, TVector3(7.0), 0, "untouched ddr", 0.3);
  // Only the first asked: the second stays.
  c.GetPointAndDeriv(0.3, true, false, r, dr, ddr);
  ExpectNear(ddr, TVector3(7.0), 0, "untouched ddr 2", 0.3);
}

TEST(NurbsParam, WeightedBasisSumsToOne) {
  TNurbsParam c;
  c.FromPointList({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 3, false);
  // One weight per point. Three points at order 3 form a single span over 0 to 1, so basis[1]
  // belongs to the middle point throughout.
  c.Weights = {1, 2, 1};
  for (double u : {0.05, 0.3, 0.5, 0.81, 0.99}) {
    int span = 0;
    std::vector<double> basis;
    ASSERT_TRUE(c.BasisAt(u, span, basis));
    double sum = 0;
    for (double b : basis) sum += b;
    EXPECT_NEAR(sum, 1, 1e-14) << u;
    // The rational quadratic with weights (1, 2, 1): the middle basis is
    // 2*2s(1-s) / ((1-s)^2 + 4s(1-s) + s^2).
    const double s = u, den = (1 - s) * (1 - s) + 4 * s * (1 - s) + s * s;
    // At u = 0.5 this is 1 / 1.5 = 2/3, against 1/2 without weights.
    EXPECT_NEAR(basis[1], 4 * s * (1 - s) / den, 1e-14) << u;
  }
}

}  // namespace
