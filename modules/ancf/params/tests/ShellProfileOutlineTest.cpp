// The wall outline of a shell profile: a straight profile of constant
// thickness h gives the closed band of width h about its centre line; a
// thickness that changes linearly along a straight profile gives faces at
// half the local thickness; profiles without an outline (fewer than two
// points, a segment of no length) give none.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "curves/CurveKinds.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/params/ShellProfileOutline.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

struct TPt {
  double X, Y, H;
};

// The first point a line node, the others spline nodes (as the editor's
// profiles are drawn).
std::unique_ptr<TShellProfile> Profile(const std::vector<TPt>& Points) {
  auto p = std::make_unique<TShellProfile>(nullptr);
  for (size_t i = 0; i < Points.size(); ++i) {
    curves::TCurve* node = i == 0 ? static_cast<curves::TCurve*>(new curves::TLine(Points[i].X, Points[i].Y))
                                  : new curves::TSpline2(Points[i].X, Points[i].Y);
    p->SRProfile().Add(node);
    p->AddPoint(node)->h = Points[i].H;
  }
  return p;
}

// Signed distance of (x, y) from the line through A along the unit vector
// (tx, ty), positive to the right of the direction.
double Offset(double x, double y, double ax, double ay, double tx, double ty) {
  return (x - ax) * ty - (y - ay) * tx;
}

}  // namespace

TEST(ShellProfileOutline, AStraightProfileOfConstantThicknessIsABandOfThatWidth) {
  const struct {
    const char* Name;
    std::vector<TPt> Points;
  } cases[] = {
      {"slanted, three points", {{0, 0, 0.02}, {0.3, 0.4, 0.02}, {0.6, 0.8, 0.02}}},
      {"along the axis, two points", {{0.2, -0.5, 0.005}, {0.2, 0.5, 0.005}}},
      {"radial, four uneven points", {{0.1, 0.3, 0.01}, {0.15, 0.3, 0.01}, {0.4, 0.3, 0.01}, {0.45, 0.3, 0.01}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    auto p = Profile(k.Points);
    TProfileOutline o;
    ASSERT_TRUE(ComputeProfileOutline(*p, o));
    ASSERT_EQ(o.X.size(), 201u);
    ASSERT_EQ(o.CentreX.size(), 100u);
    const TPt& a = k.Points.front();
    const TPt& b = k.Points.back();
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    const double tx = (b.X - a.X) / len, ty = (b.Y - a.Y) / len;
    const double h = a.H;
    // The centre line runs from the first point to the last, on the line.
    EXPECT_NEAR(o.CentreX[0], a.X, 1e-6);
    EXPECT_NEAR(o.CentreY[0], a.Y, 1e-6);
    EXPECT_NEAR(o.CentreX[99], b.X, 1e-6);
    EXPECT_NEAR(o.CentreY[99], b.Y, 1e-6);
    for (int i = 0; i < 100; ++i) {
      EXPECT_NEAR(Offset(o.CentreX[size_t(i)], o.CentreY[size_t(i)], a.X, a.Y, tx, ty), 0, 1e-6) << i;
      // One face at +h/2, the other at -h/2, straight across the centre.
      EXPECT_NEAR(Offset(o.X[size_t(i)], o.Y[size_t(i)], a.X, a.Y, tx, ty), h / 2, 1e-6) << i;
      EXPECT_NEAR(Offset(o.X[size_t(199 - i)], o.Y[size_t(199 - i)], a.X, a.Y, tx, ty), -h / 2, 1e-6) << i;
      EXPECT_NEAR((o.X[size_t(i)] - o.CentreX[size_t(i)]) * tx + (o.Y[size_t(i)] - o.CentreY[size_t(i)]) * ty, 0,
                  1e-6)
          << i;
      EXPECT_NEAR(std::hypot(o.X[size_t(i)] - o.X[size_t(199 - i)], o.Y[size_t(i)] - o.Y[size_t(199 - i)]), h, 1e-6)
          << i;
    }
    // Closed.
    EXPECT_EQ(o.X[200], o.X[0]);
    EXPECT_EQ(o.Y[200], o.Y[0]);
  }
}

TEST(ShellProfileOutline, TheThicknessIsLinearAlongASegment) {
  // One straight segment of length 1 along x; thickness 0.01 to 0.03.
  auto p = Profile({{0, 0, 0.01}, {1, 0, 0.03}});
  TProfileOutline o;
  ASSERT_TRUE(ComputeProfileOutline(*p, o));
  for (int i = 0; i < 100; ++i) {
    const double x = o.CentreX[size_t(i)];
    const double h = 0.01 + 0.02 * x;
    // The direction is +x: the first face lies below (y - h/2), the other
    // above.
    EXPECT_NEAR(o.Y[size_t(i)], -h / 2, 1e-6) << i;
    EXPECT_NEAR(o.Y[size_t(199 - i)], h / 2, 1e-6) << i;
  }
  EXPECT_NEAR(o.CentreX[50], 50.0 / 99, 1e-6);
}

TEST(ShellProfileOutline, AProfileWithoutAnOutlineGivesNone) {
  const struct {
    const char* Name;
    std::vector<TPt> Points;
  } cases[] = {
      {"no point", {}},
      {"one point", {{0.1, 0.2, 0.01}}},
      {"two points at one place", {{0.1, 0.2, 0.01}, {0.1, 0.2, 0.02}}},
      {"a repeated point inside", {{0, 0, 0.01}, {0.5, 0, 0.01}, {0.5, 0, 0.01}, {1, 0, 0.01}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    auto p = Profile(k.Points);
    TProfileOutline o;
    o.X.assign(3, 1.f);
    EXPECT_FALSE(ComputeProfileOutline(*p, o));
    EXPECT_TRUE(o.X.empty());
    EXPECT_TRUE(o.CentreX.empty());
  }
}
