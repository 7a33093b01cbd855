// The ballast's overlay in a run's animation window of the sample layer,
// read back from the frame: the local-porosity rectangle of the
// information window is drawn in green where its corners project (behind
// the grains, its outline in front of them), and moves with the window's
// position sliders; the information window's
// label then shows the porosity of the new rectangle. The harmonic flow
// zone takes yellow at the low point of its oscillation and cyan at the
// high point. Needs a display with OpenGL (xvfb-run); without one the test
// skips and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/GraphicObject.h"
#include "modules/ballast/Overlay.h"
#include "modules/ballast/ui/BallastForm.h"
#include "modules/ballast/ui/BallastInfoForm.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/AnimationWindow.h"
#include "views/ViewMath.h"

namespace zq::modules::ballast {
namespace {

namespace fs = std::filesystem;
using numerics::TVector3;

struct TFrame {
  std::vector<uint8_t> Rgba;
  int Width = 0, Height = 0;
  const uint8_t* At(double X, double Y) const {
    const int x = int(X), y = int(Y);
    if (x < 0 || y < 0 || x >= Width || y >= Height) return nullptr;
    return &Rgba[size_t(4 * (y * Width + x))];
  }
};

class BallastOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    Root = simshell::testing::CopySampleForWindows("BallastModel", "ballast-overlay");
    InitBallastSimulationUnit();
    InstallBallastWindows();
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel((Root / "BallastModel").string(), error)) << error;
    ASSERT_NE(CurrentBallast, nullptr);
    Form = new simshell::TSimulationForm(nullptr);
    W = simshell::CreateTrajectoryWindow(Form, true);
    ASSERT_NE(W, nullptr);
    W->Show();
    W->SetClientSize(320 + W->ClientWidth() - W->PaintBox->Width(), 320 + W->ClientHeight() - W->PaintBox->Height());
    ui::testing::Settle();
    W->SetAxesVisible(false);
    // The layer's plane y-z from the front, the box in view.
    W->CameraView(W->miFront);
    TVector3 lo(1e300), hi(-1e300);
    for (double y : {-1.3, 1.3})
      for (double z : {-0.3, 2.3}) {
        const TVector3 q = W->GLView->As0.mul_v(TVector3(0, y, z).mul_r(1 / W->CharactSize()));
        for (int i = 1; i <= 3; ++i) lo[i] = std::min(lo[i], q[i]), hi[i] = std::max(hi[i], q[i]);
      }
    ASSERT_TRUE(views::FitExtents(lo, hi, *W->GLView));
    W->GLView->InitScene();
  }
  void TearDown() override {
    delete BallastInfoForm;
    if (W) {
      W->CanClose = false;
      delete W;
    }
    delete Form;
    ui::testing::Settle();
    InstallOverlay = nullptr;
    RegenerateBallastLayer = nullptr;
    if (!Root.empty()) {
      if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
      views::FinalizeAnimationWindowsUnit();
      fs::remove_all(Root);
    }
  }
  TFrame Frame() {
    W->FormPaint();
    TFrame f;
    EXPECT_TRUE(W->PaintBox->ReadFramebuffer(f.Rgba, f.Width, f.Height));
    return f;
  }
  // The pixel where point (horizontal, vertical) of the layer's plane is
  // drawn has colour R, G, B (the overlay is drawn unlit).
  bool Shows(const TFrame& F, double H, double V, int R, int G, int B) {
    double x = 0, y = 0;
    if (!simshell::testing::Project(*W, TVector3(0, H, V), x, y)) return false;
    const uint8_t* p = F.At(x, y);
    return p && std::abs(p[0] - R) <= 2 && std::abs(p[1] - G) <= 2 && std::abs(p[2] - B) <= 2;
  }
  fs::path Root;
  simshell::TSimulationForm* Form = nullptr;
  simshell::TIntTrajectoryWindow* W = nullptr;
};

TEST_F(BallastOverlay, TheRectangleMovesWithTheSliders) {
  TSimBallast& B = *CurrentBallast;
  ASSERT_EQ(B.BoxWidth, 2);
  ASSERT_EQ(B.BoxHeight, 2);
  // Without the information window no rectangle is drawn.
  B.xb = -0.6, B.xe = -0.2, B.yb = 1.4, B.ye = 1.8;
  TBallastInfoForm* info = ShowBallastInfoForm(nullptr);
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(W->OnDrawWindow) << "opening the window puts the overlay into the animation windows";
  TFrame f = Frame();
  EXPECT_FALSE(Shows(f, -0.4, 1.6, 0, 128, 0));
  info->cbLocalPorosity->SetChecked(true);
  info->LocalPorosityRefresh();
  const std::string emptyLabel = info->lblLocalPorosity->Caption();
  f = Frame();
  // Inside the rectangle green (0x8000), beside it not.
  for (double h : {-0.55, -0.4, -0.25})
    for (double v : {1.45, 1.6, 1.75}) EXPECT_TRUE(Shows(f, h, v, 0, 128, 0)) << h << " " << v;
  for (double h : {-0.7, -0.1, 0.4}) EXPECT_FALSE(Shows(f, h, 1.6, 0, 128, 0)) << h;
  EXPECT_FALSE(Shows(f, -0.4, 1.3, 0, 128, 0));

  // The horizontal position slider at 65 puts the centre at 2 * 0.65 - 1 =
  // 0.3; the vertical one at 90 at 2 * (100 - 90) / 100 = 0.2, in the bed.
  info->sbHorPos->SetPosition(65);
  info->sbVerPos->SetPosition(90);
  EXPECT_NEAR(B.xb, 0.1, 1e-12);
  EXPECT_NEAR(B.xe, 0.5, 1e-12);
  EXPECT_NEAR(B.yb, 0.0, 1e-12);
  EXPECT_NEAR(B.ye, 0.4, 1e-12);
  f = Frame();
  EXPECT_FALSE(Shows(f, -0.4, 1.6, 0, 128, 0)) << "the old place is clear";
  // In the bed the filled rectangle lies behind the grains: it shows in
  // the pores, and its outline in front of them all along its edges.
  int pores = 0, samples = 0, top = 0, sides = 0, edge = 0;
  for (double h = 0.12; h < 0.49; h += 0.01)
    for (double v = 0.02; v < 0.39; v += 0.01) ++samples, pores += Shows(f, h, v, 0, 128, 0);
  for (double h = 0.12; h < 0.49; h += 0.01) ++edge, top += Shows(f, h, 0.4, 0, 128, 0);
  for (double v = 0.02; v < 0.39; v += 0.01) sides += Shows(f, 0.1, v, 0, 128, 0) + Shows(f, 0.5, v, 0, 128, 0);
  EXPECT_GT(pores, 0);
  EXPECT_LT(pores, samples) << "grains stand in front of the fill";
  EXPECT_GE(top, edge * 8 / 10);
  EXPECT_GT(sides, 0);
  EXPECT_FALSE(Shows(f, -0.3, 0.2, 0, 128, 0));
  EXPECT_FALSE(Shows(f, 0.3, 0.6, 0, 128, 0));
  // The label shows the porosity of the new rectangle.
  EXPECT_NE(info->lblLocalPorosity->Caption(), emptyLabel);
  EXPECT_LT(B.LocalPorosity, 100);
}

// The flow zones of the last force pass: the steady one in 0xB19925, the
// harmonic one yellow at the low point of its oscillation and cyan at the
// high point (the phase alone sets it here).
TEST_F(BallastOverlay, TheFlowZonesTakeTheirColours) {
  TSimBallast& B = *CurrentBallast;
  ASSERT_EQ(sim::MainObject->GetMOTime(), 0);
  B.stat_flow_exists = 1;
  B.stat_flow_y1 = -0.9, B.stat_flow_y2 = -0.5, B.stat_flow_z1 = 1.3, B.stat_flow_z2 = 1.7;
  B.harm_flow_exists = 1;
  B.harm_flow_y1 = 0.5, B.harm_flow_y2 = 0.9, B.harm_flow_z1 = 1.3, B.harm_flow_z2 = 1.7;
  B.harm_flow_omega = 3;
  InstallOverlay(B);
  ASSERT_TRUE(W->OnDrawWindow);
  struct TCase {
    double Phase;
    int R, G, Bl;
  } cases[] = {{-M_PI / 2, 255, 255, 0}, {M_PI / 2, 0, 255, 255}};
  for (const TCase& c : cases) {
    B.harm_flow_fi = c.Phase;
    const TFrame f = Frame();
    EXPECT_TRUE(Shows(f, 0.7, 1.5, c.R, c.G, c.Bl)) << c.Phase;
    EXPECT_TRUE(Shows(f, -0.7, 1.5, 0x25, 0x99, 0xB1)) << c.Phase;
    EXPECT_FALSE(Shows(f, 0, 1.5, c.R, c.G, c.Bl)) << c.Phase;
  }
}

// The harmonic flow zone's colour over the oscillation (0x00BBGGRR).
TEST(BallastOverlayColours, TheHarmonicZoneRunsFromYellowToCyan) {
  EXPECT_EQ(HarmonicFlowColor(-1), 0x00FFFFu);
  EXPECT_EQ(HarmonicFlowColor(1), 0xFFFF00u);
  // The middle: H = 127.
  EXPECT_EQ(HarmonicFlowColor(0), 128u * 65535u);
}

}  // namespace
}  // namespace zq::modules::ballast

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  zq::ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
