// The shapes the ballast draws over its layer, in the order and colours of
// its drawing: the local-porosity rectangle filled behind the plane and
// wired in front of it, the level line and the profile under the surface,
// the viscous layer, and the two flow zones; with the plane's axes putting
// the shapes' coordinates in place and the normal offsets on its normal.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/ballast/Overlay.h"
#include "modules/ballast/SimBallast.h"

using namespace zq::modules::ballast;
using zq::numerics::TVector3;

namespace {

TVector3 V(double X, double Y, double Z) { return TVector3(X, Y, Z); }

void ExpectPoints(const TOverlayShape& S, const std::vector<TVector3>& P, const char* What) {
  ASSERT_EQ(S.Points.size(), P.size()) << What;
  for (size_t k = 0; k < P.size(); ++k)
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(S.Points[k][i], P[k][i]) << What << " point " << k << " axis " << i;
}

}  // namespace

TEST(BallastOverlayShapes, EveryShapeInItsPlaceAndColour) {
  TSimBallast B;
  B.BoxWidth = 2;
  B.ViscousLayerHeight = 0.3;
  B.Level = 0.25;
  B.shell = {0.1, 0.4, 0.2};  // columns at -1, 0, 1
  B.stat_flow_exists = 1;
  B.stat_flow_y1 = -0.9, B.stat_flow_y2 = -0.5, B.stat_flow_z1 = 1.1, B.stat_flow_z2 = 1.6;
  B.harm_flow_exists = 1;
  B.harm_flow_y1 = 0.2, B.harm_flow_y2 = 0.7, B.harm_flow_z1 = 1.2, B.harm_flow_z2 = 1.5;
  B.harm_flow_omega = 2, B.harm_flow_fi = 0.5;
  TBallastInfoSettings s;
  s.LocalPorosity = s.Porosity = s.Shrinkage = true;
  s.Xb = -0.4, s.Xe = 0.6, s.Yb = 0.1, s.Ye = 0.5;
  const double t = 0.3;
  // The plane YZ: horizontal along y, vertical along z, the normal x.
  const std::vector<TOverlayShape> shapes = OverlayShapes(B, &s, t);
  ASSERT_EQ(shapes.size(), 8u);
  struct TCase {
    TOverlayShape::TKind Kind;
    uint32_t Color;
    std::vector<TVector3> Points;
    const char* What;
  } const cases[] = {
      {TOverlayShape::okFilled, 0x8000, {V(-0.001, -0.4, 0.1), V(-0.001, 0.6, 0.1), V(-0.001, 0.6, 0.5), V(-0.001, -0.4, 0.5)}, "rectangle"},
      {TOverlayShape::okWired, 0x8000, {V(0.001, -0.4, 0.1), V(0.001, 0.6, 0.1), V(0.001, 0.6, 0.5), V(0.001, -0.4, 0.5)}, "outline"},
      {TOverlayShape::okLine, 0xFF0000, {V(0.002, -1, 0.25), V(0.002, 1, 0.25)}, "level"},
      {TOverlayShape::okFilled, 0xFF, {V(-0.002, -1, 0), V(-0.002, -1, 0.1), V(-0.002, 0, 0.4), V(-0.002, 0, 0)}, "profile 0"},
      {TOverlayShape::okFilled, 0xFF, {V(-0.002, 0, 0), V(-0.002, 0, 0.4), V(-0.002, 1, 0.2), V(-0.002, 1, 0)}, "profile 1"},
      {TOverlayShape::okFilled, 0x808080, {V(-0.0005, -1, 0.3), V(-0.0005, -1, 0), V(-0.0005, 1, 0), V(-0.0005, 1, 0.3)}, "viscous layer"},
      {TOverlayShape::okFilled, 0xB19925, {V(-0.001, -0.9, 1.1), V(-0.001, -0.5, 1.1), V(-0.001, -0.5, 1.6), V(-0.001, -0.9, 1.6)}, "steady flow"},
      {TOverlayShape::okFilled, HarmonicFlowColor(std::sin(2 * t + 0.5)), {V(-0.001, 0.2, 1.2), V(-0.001, 0.7, 1.2), V(-0.001, 0.7, 1.5), V(-0.001, 0.2, 1.5)}, "harmonic flow"},
  };
  for (size_t k = 0; k < shapes.size(); ++k) {
    EXPECT_EQ(shapes[k].Kind, cases[k].Kind) << cases[k].What;
    EXPECT_EQ(shapes[k].Color, cases[k].Color) << cases[k].What;
    ExpectPoints(shapes[k], cases[k].Points, cases[k].What);
  }
  // H = floor((sin(1.1) + 1) * 127.5) = 241: (241 + 1) * 65535.
  EXPECT_EQ(HarmonicFlowColor(std::sin(2 * t + 0.5)), 242u * 65535u);

  // Without the window only the viscous layer and the flows; without the
  // flows the viscous layer alone. The level line needs the shrinkage box.
  EXPECT_EQ(OverlayShapes(B, nullptr, t).size(), 3u);
  B.stat_flow_exists = B.harm_flow_exists = 0;
  ASSERT_EQ(OverlayShapes(B, nullptr, t).size(), 1u);
  EXPECT_EQ(OverlayShapes(B, nullptr, t)[0].Color, 0x808080u);
  s.Shrinkage = false;
  s.LocalPorosity = false;
  const std::vector<TOverlayShape> profile = OverlayShapes(B, &s, t);
  ASSERT_EQ(profile.size(), 3u);
  EXPECT_EQ(profile[0].Color, 0xFFu);
}

// In the plane XZ the first coordinate goes to x, the second to z and the
// offsets to y.
TEST(BallastOverlayShapes, ThePlaneXZPutsTheNormalOnY) {
  TSimBallast B;
  B.SetBallastPlane(bpXZ);
  B.BoxWidth = 2;
  B.ViscousLayerHeight = 0.3;
  const std::vector<TOverlayShape> shapes = OverlayShapes(B, nullptr, 0);
  ASSERT_EQ(shapes.size(), 1u);
  ExpectPoints(shapes[0], {V(-1, -0.0005, 0.3), V(-1, -0.0005, 0), V(1, -0.0005, 0), V(1, -0.0005, 0.3)}, "viscous layer");
}
