#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves/PlaneGeometry.h"

using namespace zq::curves;

TEST(PlaneGeometry, Lines) {
  TPlaneLine L, M, P, B;
  EXPECT_FALSE(LineByDirection(L, 0, 0, 1, 1));
  ASSERT_TRUE(LineByDirection(L, 1, 0, 0, 2));  // y = 2
  ASSERT_TRUE(LineByDirection(M, 0, 3, 5, 0));  // x = 5
  double x, y;
  ASSERT_TRUE(IntersectLines(x, y, L, M));
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_DOUBLE_EQ(y, 2);
  EXPECT_DOUBLE_EQ(L.Distance(7, -1), 3);
  EXPECT_DOUBLE_EQ(M.Distance(2, 9), 3);
  TPlaneLine zero;
  EXPECT_DOUBLE_EQ(zero.Distance(1, 1), 0);

  ASSERT_TRUE(PerpendicularLine(P, L, 1, 1));  // x = 1
  ASSERT_TRUE(IntersectLines(x, y, L, P));
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 2);

  // The bisector of y = 2 (direction +x) and x = 5 (direction +y) at the
  // corner runs along (1, 1).
  ASSERT_TRUE(BisectorLine(B, L, M, 5, 2));
  EXPECT_NEAR(B.DirX, B.DirY, 1e-15);
  TPlaneLine back;
  LineByDirection(back, -1, 0, 0, 0);
  EXPECT_FALSE(BisectorLine(B, L, back, 0, 0));

  TPlaneLine par;
  LineByDirection(par, -2, 0, 0, 7);
  EXPECT_FALSE(IntersectLines(x, y, L, par));
  // Lines that cross at a tiny angle far away.
  TPlaneLine a, b;
  LineByDirection(a, 1, 0, 0, 0);
  LineByDirection(b, 1, 1e-9, 0, 1);
  EXPECT_FALSE(IntersectLines(x, y, a, b));
}

TEST(PlaneGeometry, PointInPolygon) {
  // An L-shaped polygon with vertical and horizontal edges.
  std::vector<double> X{0, 4, 4, 2, 2, 0}, Y{0, 0, 2, 2, 4, 4};
  int n = 6;
  struct Case {
    double x, y;
    int Expected;
  } cases[] = {
      {1, 1, 1},   {3, 1, 1},  {3, 3, -1}, {1, 3, 1},  {-1, 1, -1}, {5, 5, -1},
      {0, 0, 0},   {4, 2, 0},  {2, 3, 0},  {1, 0, 0},  {0, 2, 0},   {3, 2, 0},  // vertices and edges
      {2, 5, -1},  {2, 1, 1},  {0, -1, -1}, {4, 1, 0}, {6, 1, -1},  {2, -3, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PointInPolygon(c.x, c.y, 8, n, X.data(), Y.data()), c.Expected) << c.x << "," << c.y;
  EXPECT_EQ(PointInPolygon(1, 1, 8, n, nullptr, Y.data()), -1);

  // Interleaved pairs with a stride, and an index list.
  std::vector<double> xy{0, 0, 4, 0, 4, 2, 2, 2, 2, 4, 0, 4};
  EXPECT_EQ(PointInPolygon(1, 3, 8, n, xy.data(), nullptr, nullptr, 16), 1);
  EXPECT_EQ(PointInPolygon(3, 3, 8, n, xy.data(), nullptr, nullptr, 16), -1);
  int idx[] = {1, 2, 3, 6};  // (0,0), (4,0), (4,2), (0,4)
  EXPECT_EQ(PointInPolygon(3, 2.4, 8, 4, X.data(), Y.data(), idx), 1);
  EXPECT_EQ(PointInPolygon(3, 2.6, 8, 4, X.data(), Y.data(), idx), -1);

  // Points straight below a vertex: where the contour passes through the
  // vertex the crossing counts once, at a notch it touches twice.
  std::vector<double> RX{0, 4, 4, 2, 0}, RY{0, 0, 3, 5, 3};
  EXPECT_EQ(PointInPolygon(2, 1, 8, 5, RX.data(), RY.data()), 1);
  EXPECT_EQ(PointInPolygon(2, 6, 8, 5, RX.data(), RY.data()), -1);
  std::vector<double> VX{0, 4, 4, 2, 0}, VY{0, 0, 5, 3, 5};
  EXPECT_EQ(PointInPolygon(2, 1, 8, 5, VX.data(), VY.data()), 1);
  EXPECT_EQ(PointInPolygon(2, 4, 8, 5, VX.data(), VY.data()), -1);
  std::vector<double> SX{0, 4, 4, 2, 0}, SY{0, 0, 4, 4, 4};  // a collinear vertex on the top edge
  EXPECT_EQ(PointInPolygon(2, 1, 8, 5, SX.data(), SY.data()), 1);

  // Single-precision data.
  std::vector<float> fx{0, 1, 1, 0}, fy{0, 0, 1, 1};
  EXPECT_EQ(PointInPolygon(0.5, 0.5, 4, 4, fx.data(), fy.data()), 1);
}

TEST(PlaneGeometry, AreaOrientationNesting) {
  std::vector<double> X{0, 1, 1, 0}, Y{0, 0, 1, 1};
  EXPECT_DOUBLE_EQ(PolygonSignedArea(4, X.data(), Y.data()), 1);
  EXPECT_EQ(PolygonOrientation(4, X.data(), Y.data()), 1);
  std::vector<double> Xc{0, 0, 1, 1}, Yc{0, 1, 1, 0};
  EXPECT_DOUBLE_EQ(PolygonSignedArea(4, Xc.data(), Yc.data()), -1);
  EXPECT_EQ(PolygonOrientation(4, Xc.data(), Yc.data()), -1);
  std::vector<double> Xz{0, 1, 2}, Yz{0, 1, 2};
  EXPECT_EQ(PolygonOrientation(3, Xz.data(), Yz.data()), -1);

  std::vector<double> OX{-5, 5, 5, -5}, OY{-5, -5, 5, 5};
  std::vector<double> IX{-1, 1, 1, -1}, IY{-1, -1, 1, 1};
  std::vector<double> IXc{-1, -1, 1, 1}, IYc{-1, 1, 1, -1};
  auto flags = ContourNestingFlags({4, 4}, {OX.data(), IX.data()}, {OY.data(), IY.data()});
  EXPECT_EQ(flags, (zq::numerics::TIntArray{0, 1}));
  flags = ContourNestingFlags({4, 4, 9}, {OX.data(), IXc.data()}, {OY.data(), IYc.data()});
  EXPECT_EQ(flags, (zq::numerics::TIntArray{0, 0}));
  EXPECT_TRUE(PolygonInsidePolygon(4, IX.data(), IY.data(), 4, OX.data(), OY.data()));
  EXPECT_TRUE(PolygonInsidePolygon(4, OX.data(), OY.data(), 4, OX.data(), OY.data()));  // the boundary counts
  EXPECT_FALSE(PolygonInsidePolygon(4, OX.data(), OY.data(), 4, IX.data(), IY.data()));
}

TEST(PlaneGeometry, SectionProperties) {
  // A counter-clockwise rectangle [0, w] x [0, h]: area, first and second
  // moments about the axes.
  double w = 3, h = 2;
  double x[] = {0, w, w, 0}, y[] = {0, 0, h, h};
  double F = 0, Sx = 0, Sy = 0, Jx = 0, Jy = 0, Jxy = 0;
  for (int i = 0; i < 4; ++i) AddEdgeSectionProps(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4], F, Sx, Sy, Jx, Jy, Jxy);
  EXPECT_DOUBLE_EQ(F, w * h);
  EXPECT_NEAR(std::fabs(Sx), w * h * h / 2, 1e-12);
  EXPECT_NEAR(std::fabs(Sy), w * w * h / 2, 1e-12);
  EXPECT_NEAR(std::fabs(Jx), w * h * h * h / 3, 1e-12);
  EXPECT_NEAR(std::fabs(Jy), w * w * w * h / 3, 1e-12);
  EXPECT_NEAR(std::fabs(Jxy), w * w * h * h / 4, 1e-12);
}
