#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/ballast/LayerGeometry.h"
#include "platform/rtl/Random.h"

using namespace zq;
using namespace zq::modules::ballast;

namespace {
constexpr double pi = std::numbers::pi;

double Area(const TOutline& p) {
  double s = 0;
  for (int i = 0; i < p.Count(); ++i) {
    const int j = (i + 1) % p.Count();
    s += p.X[size_t(i)] * p.Y[size_t(j)] - p.Y[size_t(i)] * p.X[size_t(j)];
  }
  return s / 2;
}
}  // namespace

TEST(LayerGrid, RowsFillFromTheBottomAndANarrowLayerKeepsOneColumn) {
  TGridSettings g;
  const double R = 0.1;
  g.BallastWidth = 1.0;  // 5 cells of 0.2
  ASSERT_EQ(GridColumns(g, R), 5);
  double x, y;
  // Particles 10 and 11 open the third row in its first two cells.
  GridPosition(g, R, 10, x, y);
  EXPECT_NEAR(x, -0.5 + R, 1e-15);
  EXPECT_NEAR(y, 0.1 + 2 * 2 * R + R, 1e-15);
  GridPosition(g, R, 11, x, y);
  EXPECT_NEAR(x, -0.5 + 3 * R, 1e-15);
  EXPECT_NEAR(y, 0.1 + 4 * R + R, 1e-15);
  // A row centred when the width is not a whole number of cells.
  g.BallastWidth = 1.1;
  GridPosition(g, R, 4, x, y);
  EXPECT_NEAR(x, -0.55 + 0.05 + R + 4 * 2 * R, 1e-15);
  g.BallastWidth = 0.15;
  EXPECT_EQ(GridColumns(g, R), 1);
  GridPosition(g, R, 3, x, y);
  EXPECT_NEAR(y, 0.1 + 3 * 2 * R + R, 1e-15);
  // A cell far smaller than the width (a size read as 1e-30) gives more
  // columns than any layer fills, within the int range; a width that is
  // not a number gives one column.
  g.BallastWidth = 1.0;
  EXPECT_EQ(GridColumns(g, 1e-30), 1000000000);
  GridPosition(g, 1e-30, 3, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  g.BallastWidth = NAN;
  EXPECT_EQ(GridColumns(g, R), 1);
}

TEST(LayerGrid, TheFanWavesWithHeight) {
  TGridSettings g;
  g.FillMethod = flmFan;
  g.BallastWidth2 = 1.0;
  g.BallastWidthe = 1.4;
  g.BallastPeriod = 0.5;
  g.InitialHeight2 = 0;
  const double R = 0.1;
  double x, y;
  GridPosition(g, R, 6, x, y);  // second row, second cell
  EXPECT_NEAR(y, 2 * R + R, 1e-15);
  EXPECT_NEAR(x, -0.5 + R + 2 * R + 0.2 * std::cos(0.3 / 0.5 * 6.28), 1e-15);
}

TEST(GrainOutline, AnEquilateralTriangleGetsItsCornersCut) {
  TStatState s;
  s.n = 3;
  s.Irregularity = 0;
  s.Rx = s.Ry = 1;
  RandSeed = 4;
  double cx, cy;
  const TOutline p = BuildGrainOutline(s, false, cx, cy);
  ASSERT_EQ(p.Count(), 6);
  // Side sqrt(3); each corner moves 5 % of a side along both edges.
  const double side = std::sqrt(3.0), f = 0.05 * side;
  for (int k = 0; k < 3; ++k) {
    const double d = std::hypot(p.X[size_t(2 * k + 1)] - p.X[size_t(2 * k)], p.Y[size_t(2 * k + 1)] - p.Y[size_t(2 * k)]);
    EXPECT_NEAR(d, f, 1e-12);  // the cut
    const double e = std::hypot(p.X[size_t((2 * k + 2) % 6)] - p.X[size_t(2 * k + 1)],
                                p.Y[size_t((2 * k + 2) % 6)] - p.Y[size_t(2 * k + 1)]);
    EXPECT_NEAR(e, side - 2 * f, 1e-12);  // what is left of a side
  }
  const double full = 3 * std::sqrt(3.0) / 4;  // the triangle inscribed in the unit circle
  EXPECT_NEAR(Area(p), full - 3 * 0.5 * f * f * std::sin(pi / 3), 1e-12);
  EXPECT_NEAR(cx, 0, 1e-12);
  EXPECT_NEAR(cy, 0, 1e-12);
}

TEST(GrainOutline, RightAnglesStayAndCirclesHave25Points) {
  TOutline sq{{0, 1, 1, 0}, {0, 0, 1, 1}};
  EXPECT_FALSE(CutAcuteCorners(sq));
  EXPECT_EQ(sq.Count(), 4);
  const TOutline c = CircleOutline(0.3);
  ASSERT_EQ(c.Count(), 25);
  // 6.28 is short of 2 pi: the last point nearly meets the first.
  EXPECT_NEAR(std::atan2(c.Y[24], c.X[24]), 6.28 - 2 * pi, 1e-12);
  EXPECT_NEAR(std::hypot(c.X[24] - c.X[0], c.Y[24] - c.Y[0]), 0.3 * (2 * pi - 6.28), 1e-6);
}

TEST(GrainOutline, WallsAreNeverCircles) {
  TStatState s;
  s.IsCircle = true;
  s.n = 4;
  s.Rx = s.Ry = 0.2;
  double cx, cy;
  EXPECT_EQ(BuildGrainOutline(s, false, cx, cy).Count(), 25);
  const TOutline w = BuildGrainOutline(s, true, cx, cy);
  EXPECT_NE(w.Count(), 25);
  EXPECT_GE(w.Count(), 4);
}

TEST(GrainOutline, RandomPolygonsAreCounterClockwiseStarsOnTheEllipse) {
  RandSeed = 321;
  TStatState s;
  s.n = 7;
  s.Irregularity = 0.8;
  s.Rx = 0.3;
  s.Ry = 0.2;
  for (int k = 0; k < 50; ++k) {
    const TOutline p = RandomPolygon(s);
    ASSERT_EQ(p.Count(), 7);
    EXPECT_GT(Area(p), 0);
    for (int i = 0; i < 7; ++i)
      EXPECT_NEAR(p.X[size_t(i)] * p.X[size_t(i)] / 0.09 + p.Y[size_t(i)] * p.Y[size_t(i)] / 0.04, 1, 1e-12);
  }
  // Dents only pull points towards the origin.
  TOutline p = RandomPolygon(s);
  const TOutline before = p;
  DentPolygon(p);
  for (int i = 0; i < 7; ++i)
    EXPECT_LE(std::hypot(p.X[size_t(i)], p.Y[size_t(i)]), std::hypot(before.X[size_t(i)], before.Y[size_t(i)]) + 1e-15);
}

TEST(LayerBox, WallsStandOutsideTheInnerSpace) {
  const double H = 2, W = 3, D = 0.2, off = 0.4;
  TBoxWall w[3];
  BuildBoxWalls(H, W, D, off, w);
  auto span = [](const TBoxWall& b, double& x0, double& x1, double& y0, double& y1) {
    x0 = b.Px + b.Cx - b.Ex / 2;
    x1 = b.Px + b.Cx + b.Ex / 2;
    y0 = b.Py + b.Cy - b.Ey / 2;
    y1 = b.Py + b.Cy + b.Ey / 2;
  };
  double x0, x1, y0, y1;
  span(w[0], x0, x1, y0, y1);  // left wall: on the positive side
  EXPECT_NEAR(x0, off + W / 2, 1e-15);
  EXPECT_NEAR(x1, off + W / 2 + D, 1e-15);
  EXPECT_NEAR(y0, 0, 1e-15);
  EXPECT_NEAR(y1, H, 1e-15);
  span(w[2], x0, x1, y0, y1);  // right wall: on the negative side
  EXPECT_NEAR(x1, off - W / 2, 1e-15);
  EXPECT_NEAR(x0, off - W / 2 - D, 1e-15);
  EXPECT_NEAR(y1, H, 1e-15);
  span(w[1], x0, x1, y0, y1);  // bottom
  EXPECT_NEAR(y1, 0, 1e-15);
  EXPECT_NEAR(y0, -D, 1e-15);
  EXPECT_NEAR(x0, off - W / 2 - D, 1e-15);
  EXPECT_NEAR(x1, off + W / 2 + D, 1e-15);
  EXPECT_NEAR(w[1].PictureR, 0.52 * W, 1e-15);
  EXPECT_NEAR(w[0].PictureR, 0.52 * H, 1e-15);
}

TEST(LayerInertia, PolygonParticleIsASlabOfHalfItsSideThick) {
  double m, j;
  // A square of side 0.2: thickness 0.1, mass 0.1 * 0.04 * 2500.
  PolygonParticleInertia(0.04, 2500 * std::pow(0.2, 4) / 6, 2500, m, j);
  EXPECT_NEAR(m, 10, 1e-12);
  EXPECT_NEAR(j, 0.1 * 2500 * std::pow(0.2, 4) / 6, 1e-15);
}

TEST(LayerJoints, ParticlesKeepTheirInPlaneCoordinates) {
  const TParticleCoordinates yz = ParticleCoordinates(bpYZ), xy = ParticleCoordinates(bpXY),
                             xz = ParticleCoordinates(bpXZ);
  EXPECT_EQ(yz.Horizontal, 1);
  EXPECT_EQ(yz.Vertical, 2);
  EXPECT_EQ((std::array<int, 3>{yz.Disabled[0], yz.Disabled[1], yz.Disabled[2]}), (std::array<int, 3>{0, 4, 5}));
  EXPECT_EQ((std::array<int, 3>{xy.Disabled[0], xy.Disabled[1], xy.Disabled[2]}), (std::array<int, 3>{2, 3, 4}));
  EXPECT_EQ((std::array<int, 3>{xz.Horizontal, xz.Vertical, xz.Disabled[0]}), (std::array<int, 3>{0, 2, 1}));
  EXPECT_EQ(VibrationExpression(0.01, 5), "0.01*sin(31.4159265358979*t)");
}

TEST(LayerMassMatrix, BlocksOfThree) {
  std::vector<int32_t> p;
  BlockProfile(7, p);
  EXPECT_EQ(p, (std::vector<int32_t>{1, 1, 1, 4, 4, 4, 7}));
  std::vector<std::vector<double>> m(7, std::vector<double>(7, 1.0));
  ClearBlockLowerTriangle(m);
  // Row 5 loses columns 4 and 5, nothing else.
  EXPECT_EQ(m[4], (std::vector<double>{1, 1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(m[0], (std::vector<double>{0, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(m[6], (std::vector<double>{1, 1, 1, 1, 1, 1, 0}));
}

TEST(PhysicsIdentifiers, NamesMatchWithoutQualifiersInAnyCase) {
  EXPECT_EQ(PhysicsIdentifierIndex("Model.Ballast._PARTICLE_K"), 2);
  EXPECT_EQ(PhysicsIdentifierIndex("_particle_f0"), 0);
  EXPECT_EQ(PhysicsIdentifierIndex("a._particle_f"), 1);
  EXPECT_EQ(PhysicsIdentifierIndex("_particle_beta"), 3);
  EXPECT_EQ(PhysicsIdentifierIndex("_particle_gamma"), -1);
}
