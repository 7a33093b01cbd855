#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves/tests/ContinuumTestSupport.h"

namespace zq::curves {
namespace {

using numerics::TVector2;
using testing::Continuum;
using testing::FullCircle;
using testing::Rectangle;

constexpr double kPi = 3.141592653589793;

struct TProjection {
  bool Found = false;
  double X = 0, Y = 0, NX = 0, NY = 0, Arc = 0;
  int Index = -7;
};

TProjection Project(TCustomContinuum& c, double x, double y) {
  TProjection p;
  p.Found = c.ProjectPoint(x, y, p.X, p.Y, p.NX, p.NY, &p.Arc, &p.Index);
  return p;
}

TEST(ContinuumProjection, OntoLinesAndCornersOfASquare) {
  auto sq = Rectangle(0, 0, 2, 2);
  struct Case {
    double x, y;       // the point
    double fx, fy;     // its nearest point
    double nx, ny;     // the normal there
    double Arc;        // its parameter coordinate
    int Index;
  };
  const double h = std::sqrt(0.5);
  const Case Cases[] = {
      {1, -1, 1, 0, 0, -1, 1, 1},      // below the bottom edge
      {3, 1.5, 2, 1.5, 1, 0, 3.5, 2},  // right of the right edge
      {1, 1.5, 1, 2, 0, 1, 5, 3},      // inside, nearest the top edge: the outward normal
      {1.5, 0, 1.5, 0, 0, -1, 1.5, 1}, // on the bottom edge
      {3, 3, 2, 2, h, h, 4, 2},        // diagonally beyond a corner: the corner node
      {-1, -2, 0, 0, -std::sqrt(0.2), -std::sqrt(0.8), 0, 0},
  };
  for (const Case& k : Cases) {
    const TProjection p = Project(*sq, k.x, k.y);
    ASSERT_TRUE(p.Found) << k.x << ", " << k.y;
    EXPECT_NEAR(p.X, k.fx, 1e-12) << k.x << ", " << k.y;
    EXPECT_NEAR(p.Y, k.fy, 1e-12) << k.x << ", " << k.y;
    EXPECT_NEAR(p.NX, k.nx, 1e-12) << k.x << ", " << k.y;
    EXPECT_NEAR(p.NY, k.ny, 1e-12) << k.x << ", " << k.y;
    EXPECT_NEAR(p.Arc, k.Arc, 1e-12) << k.x << ", " << k.y;
    EXPECT_EQ(p.Index, k.Index) << k.x << ", " << k.y;
  }
}

TEST(ContinuumProjection, OntoArcs) {
  // A full circle of radius 2 about (1, 1).
  auto c = FullCircle(1, 1, 2);
  for (double phi : {0.4, 2.0, 3.5, 5.5})
    for (double r : {0.5, 3.0}) {
      const TProjection p = Project(*c, 1 + r * std::cos(phi), 1 + r * std::sin(phi));
      ASSERT_TRUE(p.Found);
      EXPECT_NEAR(p.X, 1 + 2 * std::cos(phi), 1e-12);
      EXPECT_NEAR(p.Y, 1 + 2 * std::sin(phi), 1e-12);
      EXPECT_NEAR(p.NX, std::cos(phi), 1e-12);
      EXPECT_NEAR(p.NY, std::sin(phi), 1e-12);
      EXPECT_NEAR(p.Arc, 2 * phi, 1e-9);
      EXPECT_EQ(p.Index, 1);
    }
  // A fillet of radius 2 about (8, 2) between two lines: a point off the arc
  // projects radially onto it.
  auto f = Continuum("0 0\n8 0\n10 2 C\n10 9\n");
  const double phi = -kPi / 4;
  const TProjection p = Project(*f, 8 + 3 * std::cos(phi), 2 + 3 * std::sin(phi));
  ASSERT_TRUE(p.Found);
  EXPECT_EQ(p.Index, 2);
  EXPECT_NEAR(p.X, 8 + 2 * std::cos(phi), 1e-9);
  EXPECT_NEAR(p.Y, 2 + 2 * std::sin(phi), 1e-9);
  EXPECT_NEAR(p.Arc, 8 + 2 * kPi / 4, 1e-9);
  // The arc's points and normals are those of the circle (the contour turns
  // left, so the normal points right of the travel: outward of the arc).
  EXPECT_NEAR(p.NX, std::cos(phi), 1e-9);
  EXPECT_NEAR(p.NY, std::sin(phi), 1e-9);
}

TEST(ContinuumProjection, NodeZeroOfAnOpenSplineIsNoCandidate) {
  // Beyond the start of an open spline the nearest point offered is node 1's
  // or a foot on the curve, never node 0.
  auto s = Continuum("0 0 S2\n1 1 S2\n2 0 S2\n");
  TProjection p = Project(*s, -1, -1);
  EXPECT_NE(p.Index, 0);
  auto l = Continuum("0 0\n1 1 S2\n2 0 S2\n");  // a first TLine item
  p = Project(*l, -1, -1);
  ASSERT_TRUE(p.Found);
  EXPECT_EQ(p.Index, 0);
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, 0);
  TCustomContinuum one;
  one.Add(new TLine(0.0, 0.0));
  p = Project(one, 1, 1);
  EXPECT_FALSE(p.Found);
  EXPECT_EQ(p.Index, -1);
}

TEST(ContinuumProjection, LocalProjectionFollowsAMovingPoint) {
  // A polygon of 12 segments around a circle of radius 5.
  std::string text = "continuum closed\n";
  for (int k = 0; k <= 12; ++k) {
    const double a = 2 * kPi * (k % 12) / 12;
    text += std::to_string(5 * std::cos(a)) + " " + std::to_string(5 * std::sin(a)) + "\n";
  }
  auto c = Continuum(text);
  int Local = -1;
  double S = 0;
  double x = 0, y = 0, nx = 0, ny = 0;
  for (double a = 0.1; a < 2 * kPi; a += 0.05) {
    const double px = 6 * std::cos(a), py = 6 * std::sin(a);
    ASSERT_TRUE(c->ProjectPointLocal(px, py, x, y, nx, ny, Local, S, true));
    TProjection full = Project(*c, px, py);
    EXPECT_NEAR(x, full.X, 1e-6) << a;
    EXPECT_NEAR(y, full.Y, 1e-6) << a;
    EXPECT_GE(Local, 0);
    double sx = 0, sy = 0, dx = 0, dy = 0, ddx = 0, ddy = 0;
    c->DerivationsEx(S, sx, sy, dx, dy, ddx, ddy);
    EXPECT_NEAR(sx, x, 1e-6) << a;  // CurrentS is the arc coordinate of the answer
    EXPECT_NEAR(sy, y, 1e-6) << a;
  }
  // Fewer than 5 items: always the full search, wherever the last answer
  // was; with 5 items the search starts near the last answer.
  auto tri = Continuum("continuum closed\n0 0\n1 0\n0 1\n0 0\n");
  Local = 3;
  S = 0;
  ASSERT_TRUE(tri->ProjectPointLocal(0.5, -1, x, y, nx, ny, Local, S, false));
  EXPECT_EQ(Local, 1);
  EXPECT_NEAR(S, 0.5, 1e-12);
  auto sq = Rectangle(0, 0, 1, 1);
  Local = 3;
  ASSERT_TRUE(sq->ProjectPointLocal(0.5, -1, x, y, nx, ny, Local, S, false));
  EXPECT_EQ(Local, 3);
  EXPECT_NEAR(y, 1, 1e-12);
}

TEST(ContinuumProjection, DeepestPointTowardsALineLeavesAnOpenContourAlone) {
  // An open U of three lines, answered as the closed contour; the line
  // y = 0.5 with its normal pointing up: the deepest point lies on the
  // bottom edge, whose outer normal points down.
  auto u = Continuum("0 2\n0 0\n3 0\n3 2\n");
  const std::string before = u->AsString();
  double x = 0, y = 0, nx = 0, ny = 0;
  ASSERT_TRUE(u->FindMinDistToLine(1, 0.5, 0, 1, x, y, nx, ny));
  EXPECT_EQ(u->AsString(), before);
  EXPECT_EQ(u->Count(), 4);
  EXPECT_FALSE(u->Closed());
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_GE(x, 0);
  EXPECT_LE(x, 3);
  EXPECT_NEAR(nx, 0, 1e-12);
  EXPECT_NEAR(ny, -1, 1e-12);
  // With corner nodes the deepest corner answers, its normal the vector from
  // the line's point to it.
  auto v = Continuum("0 2\n0 0 edge\n3 -1 edge\n3 2\n");
  ASSERT_TRUE(v->FindMinDistToLine(1, 0.5, 0, 1, x, y, nx, ny));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(nx, 2);
  EXPECT_EQ(ny, -1.5);
  EXPECT_EQ(v->Count(), 4);
  // A circle against a line below it: the lowest point, normal down.
  auto c = FullCircle(0, 3, 1);
  ASSERT_TRUE(c->FindMinDistToLine(0, 0, 0, 1, x, y, nx, ny));
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 2, 1e-9);
  EXPECT_NEAR(nx, 0, 1e-6);
  EXPECT_NEAR(ny, -1, 1e-9);
}

struct TPenetrationBuffers {
  std::vector<TVector2> P1, P2, N;
  std::vector<double> A1, A2;
  explicit TPenetrationBuffers(int n) : P1(n, TVector2(0.0)), P2(n, TVector2(0.0)), N(n, TVector2(0.0)), A1(n), A2(n) {}
};

TEST(ContinuumProjection, PenetrationsOfTwoSquaresOverlappingAtACorner) {
  auto a = Rectangle(0, 0, 1, 1);
  auto b = Rectangle(0, 0, 1, 1);
  TPenetrationBuffers buf(50);
  const int n = a->FindPenetrations(*b, 0.9, 0.9, 0, 50, 0.5, buf.P1.data(), buf.P2.data(), buf.N.data(),
                                    buf.A1.data(), buf.A2.data());
  ASSERT_EQ(n, 1);
  // The corner (1, 1) of this square; the foot on the other square's bottom
  // edge, in this frame; the other square's outer normal (0, -1) reversed.
  EXPECT_NEAR(buf.P1[0][1], 1, 1e-12);
  EXPECT_NEAR(buf.P1[0][2], 1, 1e-12);
  EXPECT_NEAR(buf.P2[0][1], 1, 1e-12);
  EXPECT_NEAR(buf.P2[0][2], 0.9, 1e-12);
  EXPECT_NEAR(buf.N[0][1], 0, 1e-12);
  EXPECT_NEAR(buf.N[0][2], 1, 1e-12);
  EXPECT_NEAR(buf.A1[0], 2, 1e-12);    // the end of segment 2
  EXPECT_NEAR(buf.A2[0], 0.1, 1e-12);  // along the other square from its start
  // Turned half round about its placement the other square covers nearly
  // the same area; the corner's foot is now on its right edge, whose outer
  // normal (1, 0) turns to (-1, 0) in this frame, reversed.
  const int m = a->FindPenetrations(*b, 1.9, 1.85, kPi, 50, 0.5, buf.P1.data(), buf.P2.data(), buf.N.data(),
                                    buf.A1.data(), buf.A2.data());
  ASSERT_EQ(m, 1);
  EXPECT_NEAR(buf.N[0][1], 1, 1e-12);
  EXPECT_NEAR(buf.N[0][2], 0, 1e-12);
  EXPECT_NEAR(buf.P2[0][1], 0.9, 1e-12);
  EXPECT_NEAR(buf.P2[0][2], 1, 1e-12);
  EXPECT_NEAR(buf.A2[0], 1.85, 1e-12);
}

TEST(ContinuumProjection, PenetrationsOfCirclesAgainstASquareAndACircle) {
  // A circle of radius 1 pressed 0.2 into the top edge of a square.
  auto sq = Rectangle(-2, -2, 2, 0);
  auto c = FullCircle(0, 0, 1);
  TPenetrationBuffers buf(50);
  int n = sq->FindPenetrations(*c, 0, 0.8, 0, 50, 0.5, buf.P1.data(), buf.P2.data(), buf.N.data(), buf.A1.data(),
                               buf.A2.data());
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(buf.P1[0][2], 0, 1e-12);
  EXPECT_NEAR(buf.P2[0][2], -0.2, 1e-12);
  EXPECT_NEAR(buf.N[0][2], 1, 1e-12);
  // Two circles of radius 1 whose centres lie 1.5 apart: depth 0.5.
  auto d = FullCircle(0, 0, 1);
  n = d->FindPenetrations(*c, 1.5, 0, 0, 50, 0.8, buf.P1.data(), buf.P2.data(), buf.N.data(), buf.A1.data(),
                          buf.A2.data());
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(buf.P1[0][1], 1, 1e-12);
  EXPECT_NEAR(buf.P2[0][1], 0.5, 1e-12);
  EXPECT_NEAR(buf.N[0][1], 1, 1e-12);
  EXPECT_NEAR(-(buf.P2[0] - buf.P1[0]).mul(buf.N[0]), 0.5, 1e-12);
  // Without normals every geometric pair comes back: both points of each
  // circle on the line of centres.
  n = d->FindPenetrations(*c, 1.5, 0, 0, 50, 0.8, buf.P1.data(), buf.P2.data(), nullptr, nullptr, nullptr);
  EXPECT_EQ(n, 4);
}

TEST(ContinuumProjection, PenetrationsNeedRoomInTheBuffers) {
  auto a = Rectangle(0, 0, 1, 1);
  auto b = Rectangle(0, 0, 1, 1);
  TPenetrationBuffers buf(50);
  EXPECT_EQ(a->FindPenetrations(*b, 0.9, 0.9, 0, 4, 0.5, buf.P1.data(), buf.P2.data(), buf.N.data(), buf.A1.data(),
                                buf.A2.data()),
            -1);
  // Two spline contours: a pair may fill 25 entries, so 20 places are not
  // enough for even the first pair.
  auto s = Continuum("continuum closed\n0 0 S2\n2 0 S2\n2 2 S2\n0 2 S2\n0 0 S2\n");
  auto t = Continuum("continuum closed\n0 0 S2\n2 0 S2\n2 2 S2\n0 2 S2\n0 0 S2\n");
  EXPECT_EQ(s->FindPenetrations(*t, 1, 1, 0, 20, 0.5, buf.P1.data(), buf.P2.data(), buf.N.data(), buf.A1.data(),
                                buf.A2.data()),
            -1);
  TPenetrationBuffers big(2000);
  EXPECT_GE(s->FindPenetrations(*t, 1, 1, 0, 2000, 5, big.P1.data(), big.P2.data(), big.N.data(), big.A1.data(),
                                big.A2.data()),
            1);
  EXPECT_EQ(a->ProjectPoint_(0, 0, buf.P1.data(), buf.N.data(), buf.A1.data()), 0);
}

}  // namespace
}  // namespace zq::curves
