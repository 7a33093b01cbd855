/*
 * Checks the numerical queries of a contour against values worked out by hand: y as a function of
 * x, points by arc coordinate, inverses, lengths, predicates and section properties. The helpers
 * build each contour from text or from a shape, the test queries it, and the answer is compared
 * with a closed form or with a second search that must agree. Some queries keep state between
 * calls: a walk index that the caller passes in and gets back, and the contour's own CurrentIndex
 * and FastSearch. A test that compares searches therefore has to set that state before it calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "curves/tests/ContinuumTestSupport.h"

namespace zq::curves {
namespace {

using testing::Continuum;
using testing::FullCircle;
using testing::Rectangle;

constexpr double kPi = 3.141592653589793;

TEST(ContinuumEvaluation, FunctionOfXExtendsAlongTheEndTangents) {
  auto c = Continuum("0 0\n10 10\n");
  struct Case {
    int Degree;
    double x, y;
  };
  // The path is y = x on 0 to 10. Degree 0 asks for the value, 1 for the slope and 2 for the
  // second derivative, so x = 20 must give 20, 1 and 0.
  const Case Cases[] = {{0, -5, -5}, {0, 20, 20}, {0, 3, 3}, {1, -5, 1}, {1, 20, 1}, {2, -5, 0}, {2, 20, 0}};
  for (const Case& k : Cases) {
    EXPECT_DOUBLE_EQ(c->Derivation_dYdX(k.Degree, k.x), k.y) << k.Degree << " at " << k.x;
    EXPECT_DOUBLE_EQ(c->Derivation_dYdXSort(k.Degree, k.x), k.y) << k.Degree << " at " << k.x;
    // Seeded anew for each case because the call changes it; a result must not depend on where the
    // previous case ended.
    int walk = 1;
    EXPECT_DOUBLE_EQ(c->Derivation_dYdXFast(k.Degree, k.x, walk), k.y) << k.Degree << " at " << k.x;
  }
  // One node makes no segment, so the answer is 0 even at the node's own x, where y is 4.
  auto one = Continuum("3 4\n");
  int walk = 0;
  EXPECT_EQ(one->Derivation_dYdX(0, 3), 0);
  EXPECT_EQ(one->Derivation_dYdXSort(1, 3), 0);
  EXPECT_EQ(one->Derivation_dYdXFast(0, 3, walk), 0);
}

TEST(ContinuumEvaluation, TheThreeSearchesAgreeOnAPolyline) {
  auto c = Continuum("0 0\n1 2\n3 -2\n4 0\n7 3\n");
  int walk = 1000;
  c->Derivation_dYdXFast(0, 2, walk);
  EXPECT_EQ(walk, 2);  // clamped to the last segment, then walked back
  walk = 1000;
  // The walk index starts out of range and is then carried through the sweep. The step 0.25 is
  // exact in binary, so x hits the nodes themselves as well as points beyond both ends (0 and 7).
  for (double x = -1; x <= 8; x += 0.25) {
    const double y = c->Derivation_dYdX(0, x);
    EXPECT_DOUBLE_EQ(c->Derivation_dYdXSort(0, x), y) << x;
    EXPECT_DOUBLE_EQ(c->Derivation_dYdXFast(0, x, walk), y) << x;
  }
  // Halfway from (1, 2) to (3, -2): the value is 0 and the slope -4 / 2 = -2.
  EXPECT_DOUBLE_EQ(c->Derivation_dYdX(0, 2), 0);
  EXPECT_DOUBLE_EQ(c->Derivation_dYdX(1, 2), -2);
}

TEST(ContinuumEvaluation, FunctionOfXOnArcsAndItsCurvature) {
  // A fillet of radius 2 between a line along y = 0 and a line up x = 10:
  // the arc's centre is (8, 2).
  auto c = Continuum("0 0\n8 0\n10 2 C\n10 9\n");
  // These abscissas lie strictly between 8 and 10, on the fillet. It is the lower half of the
  // circle, hence the minus before the root: x = 9 gives 2 - sqrt(3), about 0.268.
  for (double x : {8.5, 9.0, 9.5}) {
    const double y = 2 - std::sqrt(4 - (x - 8) * (x - 8));
    EXPECT_NEAR(c->Derivation_dYdX(0, x), y, 1e-9) << x;
    EXPECT_NEAR(c->Curvature(x), 0.5, 1e-9) << x;
  }
  EXPECT_NEAR(c->SmoothCurvature(9, 0.5, 5), 0.5, 1e-9);
  // An estimate, so it gets a wider tolerance than the exact 1 / 2 above.
  EXPECT_NEAR(c->ApproxCurvature(9, 1.0, 20), 0.5, 1e-4);
  // A straight stretch has no fitted circle.
  EXPECT_EQ(c->ApproxCurvature(3, 2.0, 20), 0);
}

TEST(ContinuumEvaluation, CurvatureOfArcsByArcCoordinate) {
  for (double R : {0.5, 2.0, 7.0}) {
    auto c = FullCircle(1, -1, R);
    // Here s is an angle in radians; multiplied by R it becomes the arc coordinate. The values
    // stay below 2 pi, within one turn.
    for (double s : {0.1, 1.0, 2.5}) {
      EXPECT_NEAR(c->GetCurvatureByArcCoordinate(s * R), 1 / R, 1e-9) << R;
      // Dividing the tolerance by R keeps the relative error at 1e-4 for each radius.
      EXPECT_NEAR(c->GetApproxCurvatureByArcCoordinate(s * R, 0.5 * R, 30), 1 / R, 1e-4 / R) << R;
    }
  }
  auto line = Continuum("0 0\n3 4\n");
  EXPECT_EQ(line->GetApproxCurvatureByArcCoordinate(2, 1, 10), 0);
}

TEST(ContinuumEvaluation, PointsTangentsAndNormalsAlongAFullCircle) {
  const double R = 2;
  auto c = FullCircle(1, 1, R);
  EXPECT_FALSE(c->Clockwise());
  int walk = 0;
  // The circle starts at angle 0 and runs counter-clockwise, so arc coordinate phi * R lies at
  // angle phi from the centre (1, 1).
  for (double phi : {0.3, 1.7, 4.0}) {
    double x = 0, y = 0, tx = 0, ty = 0, nx = 0, ny = 0;
    c->GetPointNP(phi * R, x, y, tx, ty, nx, ny, walk);
    EXPECT_NEAR(x, 1 + R * std::cos(phi), 1e-12);
    EXPECT_NEAR(y, 1 + R * std::sin(phi), 1e-12);
    EXPECT_NEAR(tx, -std::sin(phi), 1e-12);
    EXPECT_NEAR(ty, std::cos(phi), 1e-12);
    // The normal points out of the counter-clockwise contour.
    EXPECT_NEAR(nx, std::cos(phi), 1e-12);
    EXPECT_NEAR(ny, std::sin(phi), 1e-12);
    double ex = 0, ey = 0;
    EXPECT_NEAR(c->GetExternalNormal(phi * R, ex, ey), 1, 1e-12);
    EXPECT_NEAR(ex, std::cos(phi), 1e-12);
    EXPECT_NEAR(ey, std::sin(phi), 1e-12);
    double px = 0, py = 0, dx = 0, dy = 0, ddx = 0, ddy = 0;
    c->DerivationsEx(phi * R, px, py, dx, dy, ddx, ddy);
    EXPECT_NEAR(px, x, 1e-12);
    // The second derivative by arc length points to the centre and has the size of the curvature,
    // 1 / R.
    EXPECT_NEAR(ddx, -std::cos(phi) / R, 1e-12);
  }
}

TEST(ContinuumEvaluation, LinearAndBinarySearchOfThePathAgree) {
  auto c = Continuum("0 0\n3 4\n3 10\n-5 10\n");
  double x = 0, y = 0;
  c->Derivations(0, 7, x, y);  // 5 along the first segment, 2 up the second
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 6);
  // The lookup leaves the index of the node that ends the segment found: 7 lies between the nodes
  // at 5 and 11.
  EXPECT_EQ(c->CurrentIndex, 2);
  // The nodes lie at arc coordinates 0, 5, 11 and 19. The list takes these, points between them,
  // and one value beyond each end.
  for (double s : {-1.0, 0.0, 2.5, 5.0, 9.0, 11.0, 19.0, 25.0}) {
    double lx = 0, ly = 0, fx = 0, fy = 0;
    // FastSearch stays set on the contour, so it is assigned before each call to choose the
    // search.
    c->FastSearch = false;
    c->Derivations(0, s, lx, ly);
    c->FastSearch = true;
    c->Derivations(0, s, fx, fy);
    EXPECT_DOUBLE_EQ(fx, lx) << s;
    EXPECT_DOUBLE_EQ(fy, ly) << s;
    double ax = 0, ay = 0, bx = 0, by = 0, d[4];
    c->FastSearch = false;
    c->DerivationsEx(s, ax, ay, d[0], d[1], d[2], d[3]);
    c->FastSearch = true;
    c->DerivationsEx(s, bx, by, d[0], d[1], d[2], d[3]);
    EXPECT_DOUBLE_EQ(bx, ax) << s;
    EXPECT_DOUBLE_EQ(by, ay) << s;
  }
  EXPECT_EQ(c->FastFindIndexByX(-1), 1);
  EXPECT_EQ(c->FastFindIndexByX(3.5), 3);  // node X 0, 3, 3, -5: the search assumes rising X
  // Results stay within 1 to 3, the end nodes of the three segments: 6 falls between 5 and 11 and
  // gives 2, while 30 is past the end at 19 and gives the last.
  EXPECT_EQ(c->FastFindIndexByLength(0), 1);
  EXPECT_EQ(c->FastFindIndexByLength(6), 2);
  EXPECT_EQ(c->FastFindIndexByLength(30), 3);
}

TEST(ContinuumEvaluation, InverseFunctionAndArcCoordinateOfAnAbscissa) {
  auto c = Continuum("0 0\n1 1\n2 4\n");
  struct Case {
    double y, x;
  };
  // The slopes are 1 and 3, so y = 2.5 is reached at 1 + 1.5 / 3 = 1.5. Outside the range the end
  // segments are prolonged: y = 5 gives 1 + 4 / 3.
  const Case Cases[] = {{2.5, 1.5}, {4, 2}, {5, 1 + 4.0 / 3}, {-1, -1}, {0, 0}, {1, 1}};
  for (const Case& k : Cases) EXPECT_NEAR(c->GetArgumentMonotonic(k.y), k.x, 1e-12) << k.y;
  EXPECT_EQ(Continuum("0 1\n1 1\n2 4\n")->GetArgumentMonotonic(0), 0);  // first segment does not rise
  EXPECT_NEAR(c->GetArgument(2.5), 1.5, 1e-5);
  // The whole first segment, sqrt(2), plus half of the second, whose length is sqrt(1 + 9).
  EXPECT_NEAR(c->XtoArcCoord(1.5), std::sqrt(2.0) + std::sqrt(10.0) / 2, 1e-5);
  // Before the start the result is the offset in x, -1, not the -sqrt(2) measured along the first
  // segment.
  EXPECT_NEAR(c->XtoArcCoord(-1), -1, 1e-12);
}

TEST(ContinuumEvaluation, LengthsAndExtents) {
  auto r = Rectangle(-1, 2, 3, 5);
  EXPECT_DOUBLE_EQ(r->GetParamLength(), 14);
  EXPECT_DOUBLE_EQ(r->MaxParam(), 14);
  EXPECT_DOUBLE_EQ(r->TotalLength(), 14);
  EXPECT_DOUBLE_EQ(r->GetApproximateLength2(), 14);
  // Between node indices: from node 1 to node 3 run the right side, 3, and the top, 4.
  EXPECT_DOUBLE_EQ(r->GetParamLengthEx(1, 3), 7);
  EXPECT_DOUBLE_EQ(r->GetApproximateLength(2, 4), 7);
  EXPECT_EQ(r->GetApproximateLength(3, 3), 0);
  // An index out of range gives 0, the same answer as an empty stretch.
  EXPECT_EQ(r->GetApproximateLength(-1, 3), 0);
  EXPECT_EQ(r->MinXVertex(), -1);
  EXPECT_EQ(r->MaxXVertex(), 3);
  EXPECT_EQ(r->MinYVertex(), 2);
  EXPECT_EQ(r->MaxYVertex(), 5);
  EXPECT_EQ(r->GetMax(), 5);
  auto c = FullCircle(0, 0, 3);
  EXPECT_NEAR(c->GetApproximateLength2(), 6 * kPi, 1e-12);
  EXPECT_NEAR(c->GetParamLength(), 6 * kPi, 1e-12);
  TCustomContinuum empty;
  EXPECT_EQ(empty.GetMinXVertex(), 0);
  EXPECT_EQ(empty.GetApproximateLength2(), 0);
  EXPECT_EQ(empty.GetParamLength(), 0);
  numerics::TDoubleArray X, Y;
  r->PointsToArrays(X, Y);
  // Five entries for four corners, because the closing node repeats the first.
  EXPECT_EQ(X, (numerics::TDoubleArray{-1, 3, 3, -1, -1}));
  EXPECT_EQ(Y, (numerics::TDoubleArray{2, 2, 5, 5, 2}));
}

TEST(ContinuumEvaluation, Predicates) {
  EXPECT_TRUE(FullCircle(0, 0, 1)->IsFullCircle());
  EXPECT_TRUE(FullCircle(0, 0, 1)->Proper());
  EXPECT_FALSE(Continuum("0 0\n1 1\n")->Proper());
  EXPECT_TRUE(Continuum("0 0\n1 1\n2 1\n")->IsMonotoneIncreasing());
  // The level step from (1, 1) to (2, 1) passes the weak test and fails the strong one.
  EXPECT_FALSE(Continuum("0 0\n1 1\n2 1\n")->IsStronglyMonotoneIncreasing());
  EXPECT_TRUE(Continuum("0 0\n1 1\n2 3\n")->IsStronglyMonotoneIncreasing());
  EXPECT_FALSE(Continuum("0 0\n")->IsMonotoneIncreasing());
  // The answer is the index of the node whose x does not exceed the one before it, or -1 if there
  // is none; a caller must not read it as a truth value.
  EXPECT_EQ(Continuum("0 0\n1 0\n1 0\n2 0\n")->IsArgumentStronglyMonotoneIncreasing(), 2);
  EXPECT_EQ(Continuum("0 0\n1 0\n2 0\n")->IsArgumentStronglyMonotoneIncreasing(), -1);
  auto c = Continuum("0 0\n1 0\n");
  EXPECT_FALSE(c->IsSelected());
  EXPECT_FALSE(c->IsFullSelected());
  c->GetItem(1)->SetSelected(true);
  EXPECT_TRUE(c->IsSelected());
  c->GetItem(0)->SetSelected(true);
  EXPECT_TRUE(c->IsFullSelected());
  // With no nodes, none is unselected, so the empty contour counts as fully selected.
  EXPECT_TRUE(TCustomContinuum().IsFullSelected());
}

TEST(ContinuumEvaluation, StraightSections) {
  auto c = Continuum("0 0\n1 1\n2 2\n3 2.5\n4 3\n");
  double y = 0, dy = 0;
  // Node 1 lies inside the interval but does not bend the path. y is the value at the interval's
  // left end and dy the slope.
  EXPECT_TRUE(c->IsStreightSection(0.5, 1.5, y, dy));
  EXPECT_DOUBLE_EQ(y, 0.5);
  EXPECT_DOUBLE_EQ(dy, 1);
  EXPECT_FALSE(c->IsStreightSection(0.5, 2.5, y, dy));  // bends at node 2
  // Derivation_dYdX differs here: it carries on along the end tangent.
  EXPECT_TRUE(c->IsStreightSection(9, 10, y, dy));     // beyond the end: the last value, flat
  EXPECT_DOUBLE_EQ(y, 3);
  EXPECT_DOUBLE_EQ(dy, 0);
  EXPECT_FALSE(Continuum("0 0\n1 1 S\n2 0 S\n")->IsStreightSection(0.5, 0.6, y, dy));
}

TEST(ContinuumEvaluation, PointInsidePolygon) {
  auto square = Rectangle(0, 0, 1, 1);
  EXPECT_TRUE(square->PointInsidePolygon(0.5, 0.5));
  EXPECT_FALSE(square->PointInsidePolygon(2, 0.5));
  // The contour's direction must not change the answer; the last argument makes it clockwise.
  EXPECT_TRUE(Rectangle(0, 0, 1, 1, true)->PointInsidePolygon(0.25, 0.75));
  // An L shape: the notch lies in the box but outside the contour.
  auto L = Continuum("continuum closed\n0 0\n2 0\n2 1\n1 1\n1 2\n0 2\n0 0\n");
  EXPECT_TRUE(L->PointInsidePolygon(0.5, 1.5));
  EXPECT_FALSE(L->PointInsidePolygon(1.5, 1.5));
  EXPECT_FALSE(Continuum("0 0\n1 0\n1 1\n0 1\n")->PointInsidePolygon(0.5, 0.5));  // open
}

TEST(ContinuumEvaluation, SectionPropertiesOfARectangleEitherWayRound) {
  // 4 x 2 rectangle with its lower left corner at (1, 1).
  for (bool Clockwise : {false, true}) {
    auto r = Rectangle(1, 1, 5, 3, Clockwise);
    double F = 0, Xc = 0, Yc = 0, Jx = 0, Jy = 0, angle = 0, Jx0 = 0, Jy0 = 0, Jxy0 = 0;
    ASSERT_TRUE(r->SectionParameters(F, Xc, Yc, Jx, Jy, angle, Jx0, Jy0, Jxy0));
    EXPECT_NEAR(F, 8, 1e-12);
    EXPECT_NEAR(Xc, 3, 1e-12);
    EXPECT_NEAR(Yc, 2, 1e-12);
    // Principal moments about the centroid, the larger first.
    EXPECT_NEAR(Jx, 2 * 64.0 / 12, 1e-9) << Clockwise;
    // Jx and Jy are ordered by size, not by axis: the moment about the horizontal axis, 4 * 8 / 12
    // = 2.67, lands in Jy, and the larger 10.67 in Jx.
    EXPECT_NEAR(Jy, 4 * 8.0 / 12, 1e-9) << Clockwise;
    EXPECT_NEAR(angle, 0, 1e-12);
    // About the axes: b h^3 / 3 shifted, by parallel axes.
    EXPECT_NEAR(Jx0, 4 * 8.0 / 12 + 8 * 4, 1e-9);
    EXPECT_NEAR(Jy0, 2 * 64.0 / 12 + 8 * 9, 1e-9);
    // Symmetry makes the product of inertia about the centroid zero, which leaves F * Xc * Yc =
    // 48.
    EXPECT_NEAR(Jxy0, 8 * 3 * 2, 1e-9);
  }
  // The sevens show which outputs a failed call touches: F is reset to 0, Xc keeps its value.
  double F = 7, Xc = 7, Yc = 7, Jx = 7, Jy = 7, angle = 7, Jx0 = 7, Jy0 = 7, Jxy0 = 7;
  EXPECT_FALSE(Continuum("0 0\n1 0\n")->SectionParameters(F, Xc, Yc, Jx, Jy, angle, Jx0, Jy0, Jxy0));
  EXPECT_EQ(F, 0);
  EXPECT_EQ(Xc, 7);
}

TEST(ContinuumEvaluation, SectionPropertiesOfATurnedSquareAndTheAreaUnderAPath) {
  // A square of side 2 turned by 30 degrees: equal principal moments 4/3.
  auto s = Rectangle(-1, -1, 1, 1);
  s->Rotate(kPi / 6);
  double F = 0, Xc = 0, Yc = 0, Jx = 0, Jy = 0, angle = 0, Jx0 = 0, Jy0 = 0, Jxy0 = 0;
  // The angle is left unchecked: with equal principal moments no direction is distinguished.
  ASSERT_TRUE(s->SectionParameters(F, Xc, Yc, Jx, Jy, angle, Jx0, Jy0, Jxy0));
  EXPECT_NEAR(F, 4, 1e-6);
  EXPECT_NEAR(Jx, 4.0 / 3, 1e-6);
  EXPECT_NEAR(Jy, 4.0 / 3, 1e-6);
  // The integral of y dx along the path: the area under a roof, and minus
  // the area of a counter-clockwise contour.
  auto roof = Continuum("0 0\n2 2\n4 0\n");
  EXPECT_NEAR(roof->GetSquare(10), 4, 1e-12);
  // The bottom edge has y = 0 and the sides have dx = 0, so only the top counts, run from right to
  // left: 2 * -3 = -6.
  EXPECT_NEAR(Rectangle(0, 0, 3, 2)->GetSquare(100), -6, 1e-12);
  EXPECT_EQ(roof->GetSquare(0), 0);
}

}  // namespace
}  // namespace zq::curves
