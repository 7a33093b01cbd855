// The CAD view in simulation mode under a display: the pendulum run in the
// wizard, each output point's frame read back and compared with the bob's
// centre projected with that frame's own matrices.
#include "cad/windows/tests/gl/CadViewFixture.h"

#include <vector>

#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "views/CameraControl.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::cad::cadtest;

namespace {

using CadViewSimulation = CadViewTest;

TEST_F(CadViewSimulation, TheBobIsDrawnAtItsSimulatedPlaceAtEveryOutputPoint) {
  int frames = 0;
  std::vector<double> xs;
  Run([&](double t) {
    const TFrame f = Paint();
    double ex, ey, cx, cy;
    Pixel(Bob(), ex, ey);
    const int n = Centroid(f, Bluish, ex, ey, 1.6 * BobRadius(), cx, cy);
    ASSERT_GT(n, 20) << "t=" << t;
    EXPECT_NEAR(cx, ex, 1.5) << "t=" << t;
    EXPECT_NEAR(cy, ey, 1.5) << "t=" << t;
    xs.push_back(ex);
    ++frames;
  });
  EXPECT_EQ(frames, 10);
  // The bob swings: its pixel moves.
  ASSERT_FALSE(xs.empty());
  EXPECT_GT(std::fabs(xs.back() - xs.front()), 5.0);
}

TEST_F(CadViewSimulation, WithTheBobAsCameraBodyItStaysOnOnePixel) {
  View->CameraBodyIndex = 1;
  View->CameraSubsIndex = 1;
  std::vector<std::pair<double, double>> at;
  Run([&](double t) {
    const TFrame f = Paint();
    double ex, ey, cx, cy;
    Pixel(Bob(), ex, ey);
    ASSERT_GT(Centroid(f, Bluish, ex, ey, 1.6 * BobRadius(), cx, cy), 20) << "t=" << t;
    at.emplace_back(cx, cy);
  });
  ASSERT_EQ(at.size(), 10u);
  for (const auto& [x, y] : at) {
    EXPECT_NEAR(x, at.front().first, 1.5);
    EXPECT_NEAR(y, at.front().second, 1.5);
  }
}

TEST_F(CadViewSimulation, ACameraBodyBeyondItsSubsystemLeavesTheCameraAtTheOrigin) {
  // Table: body and subsystem numbers the camera cannot follow.
  const std::vector<std::pair<int, int>> cases = {{2, 1}, {1, 2}, {0, 1}, {1, 0}, {-1, 1}};
  Run([&](double) {
    for (const auto& [body, subs] : cases) {
      View->CameraBodyIndex = body;
      View->CameraSubsIndex = subs;
      View->CameraTranslation = TVector3(5, 5, 5);
      View->FormPaint();
      EXPECT_EQ(View->CameraTranslation, TVector3(0.0)) << body << " " << subs;
    }
    View->CameraBodyIndex = View->CameraSubsIndex = 0;
  });
}

TEST_F(CadViewSimulation, AHiddenBodyLeavesItsRegionEmptyAndABodyOutsideTheKeyIsDrawn) {
  int checked = 0;
  Run([&](double t) {
    if (checked > 0) return;
    // The frame of this output point places the bob.
    Paint();
    double ex, ey, cx, cy;
    const double r = BobRadius();
    Pixel(Bob(), ex, ey);
    // Key 0: not drawn.
    View->BodyVisibleKey.assign(1, 0);
    EXPECT_EQ(Centroid(Paint(), Bluish, ex, ey, 1.6 * r, cx, cy), 0) << "t=" << t;
    // No key entry for the body: drawn all the same.
    View->BodyVisibleKey.clear();
    EXPECT_GT(Centroid(Paint(), Bluish, ex, ey, 1.6 * r, cx, cy), 20);
    View->BodyVisibleKey.assign(1, 1);
    ++checked;
  });
  EXPECT_EQ(checked, 1);
}

TEST_F(CadViewSimulation, AWiredBodyDrawsOnlyLines) {
  // The bob drawn large (the camera on it, the orthographic field halved):
  // at a radius of some ten pixels the wire's share of the disc hangs on
  // where the pixel grid falls, here the lines are told from a fill.
  View->CameraBodyIndex = 1;
  View->CameraSubsIndex = 1;
  View->GLView->clipLeft *= 0.5;
  int checked = 0;
  Run([&](double) {
    if (checked > 0) return;
    Paint();
    double ex, ey, cx, cy;
    Pixel(Bob(), ex, ey);
    const double r = 0.8 * BobRadius();
    int inside = 0;
    for (int y = int(ey - r); y <= int(ey + r); ++y)
      for (int x = int(ex - r); x <= int(ex + r); ++x)
        if (std::hypot(x + 0.5 - ex, y + 0.5 - ey) <= r) ++inside;
    // Drawn pixels: anything but the white background.
    auto drawn = [](const uint8_t* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; };
    const int solid = Centroid(Paint(), drawn, ex, ey, r, cx, cy);
    Model->BodyList[0]->Wired = true;
    const TFrame wire = Paint();
    const int wired = Centroid(wire, drawn, ex, ey, r, cx, cy);
    EXPECT_GT(Centroid(wire, Bluish, ex, ey, r, cx, cy), 0);
    Model->BodyList[0]->Wired = false;
    EXPECT_GT(solid, 0.9 * inside);
    EXPECT_GT(wired, 0);
    EXPECT_LT(wired, 0.6 * inside);
    ++checked;
  });
  EXPECT_EQ(checked, 1);
}

}  // namespace

namespace {

TEST_F(CadViewSimulation, ADrawingErrorIsSwallowedLoggedOnceAndTheOrientationRestored) {
  int checked = 0;
  Run([&](double) {
    if (checked > 0) return;
    const TMatrix3 before = View->GLView->Orientation();
    View->OnDrawWindow = [this](TObject*) {
      // The frame turns the view, then fails.
      View->GLView->SetOrientation(views::StandardViewMatrix(5));
      throw std::runtime_error("drawing failed");
    };
    const bool ownLog = !base::MessageLog;
    if (ownLog) base::MessageLog = std::make_unique<TStringList>();
    const int logged = base::MessageLog->Count();
    View->FormPaint();
    View->FormPaint();
    View->OnDrawWindow = nullptr;
    EXPECT_EQ(View->FailedSimulationFrames, 2);
    EXPECT_EQ(base::MessageLog->Count(), logged + 1);
    if (ownLog) base::MessageLog.reset();
    EXPECT_EQ(View->GLView->Orientation(), before);
    EXPECT_TRUE(View->FAutoMouseDetection);
    ++checked;
  });
  EXPECT_EQ(checked, 1);
}

}  // namespace
