#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "modules/ballast/Porosity.h"

using namespace zq::modules::ballast;
using zq::numerics::TVector3;

namespace {

constexpr double pi = std::numbers::pi;

struct TBed {
  TPlaneAxes a = PlaneAxes(bpYZ);
  std::vector<std::unique_ptr<TGrain>> owned;
  std::vector<TGrain*> grains;
  TVector3 P(double x, double y) const {
    TVector3 v(0.0);
    v[a.x] = x;
    v[a.y] = y;
    return v;
  }
  void Polygon(const std::vector<std::pair<double, double>>& pts) {
    auto g = std::make_unique<TPolygon>(int32_t(owned.size() + 1), a);
    std::vector<TVector3> v;
    for (auto [x, y] : pts) v.push_back(P(x, y));
    g->InitDataStructure(v);
    grains.push_back(g.get());
    owned.push_back(std::move(g));
  }
  void Square(double cx, double cy, double s) {
    Polygon({{cx - s / 2, cy - s / 2}, {cx + s / 2, cy - s / 2}, {cx + s / 2, cy + s / 2}, {cx - s / 2, cy + s / 2}});
  }
  void Circle(double cx, double cy, double r) {
    auto g = std::make_unique<TCircle>(int32_t(owned.size() + 1), a);
    g->InitDataStructure(r, 0);
    g->Position = P(cx, cy);
    grains.push_back(g.get());
    owned.push_back(std::move(g));
  }
  double Area() const {
    double s = 0;
    for (TGrain* g : grains) s += g->Square;
    return s;
  }
};

}  // namespace

TEST(Porosity, RowOfSquaresFillsTheBoxToTheirSide) {
  // Squares of side s side by side from wall to wall: every inner column
  // meets a top edge at s; the two end columns lie on the walls' vertical
  // edges and stay 0, so the trapezium area is W·s·(N − 2)/(N − 1).
  const double W = 4, s = 0.5;
  const int N = 100;
  TBed bed;
  for (int i = 0; i < 8; ++i) bed.Square(-W / 2 + s / 2 + i * s, s / 2, s);
  const std::vector<double> shell = SurfaceProfile(bed.grains, W, N);
  ASSERT_EQ(shell.size(), size_t(N));
  EXPECT_EQ(shell.front(), 0);
  EXPECT_EQ(shell.back(), 0);
  for (int k = 1; k < N - 1; ++k) EXPECT_NEAR(shell[size_t(k)], s, 1e-12) << k;
  EXPECT_NEAR(ProfileLevel(shell), s, 1e-12);
  const double A = ProfileArea(shell, W);
  EXPECT_NEAR(A, W * s * (N - 2) / (N - 1), 1e-12);
  EXPECT_NEAR(PorosityPercent(bed.Area(), A), 100 - 100.0 * (N - 1) / (N - 2), 1e-9);
}

TEST(Porosity, RowOfDiamondsLeavesAThirdOfTheEnvelopeEmpty) {
  // Diamonds of diagonal d standing on a vertex side by side: the envelope
  // is a saw between d/2 and d, area 3d/4 per unit width, mean height 3d/4;
  // grains fill d/2 of it: porosity 100/3. Columns that miss every vertex
  // sample it to within their spacing.
  const double d = 0.5, W = 8 * d;
  TBed bed;
  for (int i = 0; i < 8; ++i) {
    const double c = -W / 2 + d / 2 + i * d;
    bed.Polygon({{c, 0}, {c + d / 2, d / 2}, {c, d}, {c - d / 2, d / 2}});
  }
  const int N = 1000;  // spacing W/999 never lands on a multiple of d/2 inside
  const std::vector<double> shell = SurfaceProfile(bed.grains, W, N);
  for (int k = 1; k < N - 1; ++k) {
    const double x = ProfileColumn(W, N, k) + W / 2;
    const double t = std::fmod(x, d) / d;  // 0 .. 1 across one diamond
    const double expected = t < 0.5 ? d / 2 + t * d : d / 2 + (1 - t) * d;
    EXPECT_NEAR(shell[size_t(k)], expected, 1e-9) << k;
  }
  EXPECT_NEAR(ProfileLevel(shell), 3 * d / 4, 2e-3);
  EXPECT_NEAR(PorosityPercent(bed.Area(), ProfileArea(shell, W)), 100.0 / 3, 0.3);
}

TEST(Porosity, ColumnsThroughVerticesTakeNoEdgeThere) {
  // A column crosses an edge only strictly between its ends: columns on
  // every vertex of the diamonds (spacing d/2) see nothing; at quarter
  // spacing the inner columns alternate between 0 and 3d/4.
  const double d = 1, W = 4;
  TBed bed;
  for (int i = 0; i < 4; ++i) {
    const double c = -W / 2 + d / 2 + i * d;
    bed.Polygon({{c, 0}, {c + d / 2, d / 2}, {c, d}, {c - d / 2, d / 2}});
  }
  for (double v : SurfaceProfile(bed.grains, W, 9)) EXPECT_EQ(v, 0);
  EXPECT_EQ(ProfileLevel(SurfaceProfile(bed.grains, W, 9)), 0);
  const std::vector<double> q = SurfaceProfile(bed.grains, W, 17);
  for (int k = 0; k < 17; ++k) EXPECT_NEAR(q[size_t(k)], k % 2 ? 0.75 * d : 0, 1e-12) << k;
  EXPECT_NEAR(ProfileLevel(q), 0.75 * d, 1e-12);
  EXPECT_NEAR(ProfileArea(q, W), W * 0.75 * d / 2, 1e-12);
}

TEST(Porosity, CirclesAndEmptyBedsGiveZeroInsteadOfNaN) {
  TBed bed;
  bed.Circle(0, 0.5, 0.5);
  const std::vector<double> shell = SurfaceProfile(bed.grains, 2, 100);
  for (double v : shell) EXPECT_EQ(v, 0);
  EXPECT_EQ(ProfileLevel(shell), 0);
  EXPECT_EQ(ProfileArea(shell, 2), 0);
  EXPECT_EQ(PorosityPercent(bed.Area(), 0), 0);
  EXPECT_EQ(ProfileLevel({}), 0);
}

TEST(Porosity, ShrinkageIsThePercentageOfTheReferenceLevel) {
  struct {
    double level, level0, expected;
  } cases[] = {{1, 1, 0}, {0.9, 1, 10}, {1.2, 1, -20}, {0.5, 2, 75}, {1, 0, 0}, {0, 0, 0}};
  for (auto c : cases) EXPECT_NEAR(ShrinkagePercent(c.level, c.level0), c.expected, 1e-12) << c.level << " " << c.level0;
}

TEST(Porosity, LocalPorosityOfALatticeOfRegularPolygons) {
  // Regular n-gons of circumradius r on a square lattice of spacing 2r:
  // each cell is filled to n·sin(2π/n)/8.
  const double r = 0.3;
  for (int n : {4, 6, 8, 12, 17}) {
    TBed bed;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 6; ++j) {
        const double cx = -2.4 + r + 2 * r * i, cy = r + 2 * r * j;
        std::vector<std::pair<double, double>> pts;
        for (int m = 0; m < n; ++m) pts.push_back({cx + r * std::cos(2 * pi * m / n), cy + r * std::sin(2 * pi * m / n)});
        bed.Polygon(pts);
      }
    const double expected = 100 * (1 - n * std::sin(2 * pi / n) / 8);
    for (auto [k, l, i0, j0] : {std::array<int, 4>{2, 2, 0, 0}, {3, 2, 2, 1}, {8, 6, 0, 0}, {5, 4, 1, 2}}) {
      const double Xb = -2.4 + 2 * r * i0, Yb = 2 * r * j0;
      EXPECT_NEAR(LocalPorosityPercent(bed.grains, Xb, Xb + 2 * r * k, Yb, Yb + 2 * r * l), expected, 1e-9)
          << n << "-gons, " << k << "x" << l;
    }
  }
}

TEST(Porosity, LocalPorosityCountsTheAreaInsideTheCutSides) {
  // Unit squares, cut by the rectangle [0.25, 2.5] x [0.5, 1.75]; the areas
  // inside follow by hand from the overlaps of the axis-aligned boxes.
  TBed bed;
  bed.Square(0.5, 0.5, 1);   // cut left and bottom: 0.75 x 0.5
  bed.Square(1.5, 0.5, 1);   // cut bottom: 1 x 0.5
  bed.Square(0.5, 1.5, 1);   // cut left and top: 0.75 x 0.75
  bed.Square(2.5, 1.5, 1);   // cut right and top: 0.5 x 0.75
  bed.Square(1.5, 1.125, 0.5);  // inside: 0.25
  bed.Square(5, 1, 1);       // outside
  const double T = 2.25 * 1.25;
  const double inside = 0.375 + 0.5 + 0.5625 + 0.375 + 0.25;
  EXPECT_NEAR(LocalPorosityPercent(bed.grains, 0.25, 2.5, 0.5, 1.75), 100 - inside / T * 100, 1e-9);
  // A grain across two opposite sides adds its part between them: the
  // 3 x 3 square on [-0.5, 2.5]^2 has 2 x 3 inside the band 0 <= x <= 2, and
  // 3 x 0.5 inside the band 1 <= y <= 1.5; a rectangle inside the grain is
  // filled; a diamond (a square turned an eighth) cut top and bottom at
  // half its half-diagonal keeps 3/4 of its half-height band's area.
  TBed wide;
  wide.Square(1, 1, 3);
  EXPECT_NEAR(LocalPorosityPercent(wide.grains, 0, 2, -10, 10), 100 - 6.0 / 40 * 100, 1e-12);
  EXPECT_NEAR(LocalPorosityPercent(wide.grains, -10, 10, 1, 1.5), 100 - 1.5 / 10 * 100, 1e-12);
  EXPECT_NEAR(LocalPorosityPercent(wide.grains, 0, 1, 0, 1), 0, 1e-12);
  EXPECT_NEAR(LocalPorosityPercent(wide.grains, 0, 10, 0, 1), 100 - 2.5 / 10 * 100, 1e-12);
  TBed diamond;
  diamond.Polygon({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  // The band |y| <= 0.5 holds the diamond's area 2 minus two corner
  // triangles of area 0.25 each: 1.5, in a band of 4 x 1.
  EXPECT_NEAR(LocalPorosityPercent(diamond.grains, -2, 2, -0.5, 0.5), 100 - 1.5 / 4 * 100, 1e-12);
  // The whole box round a grain takes its full area; a circle inside
  // adds its full area too, one cut adds nothing.
  TBed mixed;
  mixed.Square(0, 0.5, 1);
  mixed.Circle(2, 0.5, 0.5);
  mixed.Circle(4, 0.5, 0.5);
  const double full = 1 + pi * 0.25;
  EXPECT_NEAR(LocalPorosityPercent(mixed.grains, -1, 3.75, -0.5, 2), 100 - full / (4.75 * 2.5) * 100, 1e-9);
  // No area: 0.
  EXPECT_EQ(LocalPorosityPercent(mixed.grains, 1, 1, 0, 2), 0);
}

TEST(Porosity, ColourScalings) {
  EXPECT_EQ(ScaleToUnit(-1, 0, 1), 0);
  EXPECT_EQ(ScaleToUnit(2, 0, 1), 1);
  EXPECT_NEAR(ScaleToUnit(0.75, 0.5, 1.5), 0.25, 1e-15);
  EXPECT_NEAR(VertexCountShade(3, 10), 0.1 + 0.9 * (1 - 10.0 / 19), 1e-15);
  EXPECT_NEAR(VertexCountShade(3, 10), 0.526, 5e-4);
}
