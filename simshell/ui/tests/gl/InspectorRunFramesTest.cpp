// F9 in the inspector of the sample pendulum with pictures, opened as the
// model editor's simulation mode opens it (the simulation window, the
// inspector, an animation window): the run reaches its end time, the status
// bar shows a rising model time at every output point, the animation window
// draws at every output point, and the frame of the last output point, read
// back from the output-point hook, shows the blue bob within 1.5 pixels of
// where that point's coordinates put it; the result file is written.
// Pictures of every inspector page and of the windows mid-run. Needs a
// display with OpenGL (xvfb-run); without one the test skips and says why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/AnimationWindow.h"

using namespace zq;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;

TEST(InspectorRun, F9RunsThePendulumAndItsLastFrameShowsTheBob) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  const fs::path root = simshell::testing::CopySampleForWindows("PendulumPictureModel", "inspector-run");

  std::vector<std::string> times;
  std::vector<double> model;
  std::vector<int> draws;
  std::vector<uint8_t> frame;
  int frameWidth = 0, frameHeight = 0;
  double bobX = 0, bobY = 0;
  int drawn = 0;
  bool ran = false;
  std::string error;
  const int code = simshell::InspectModelInWindows((root / "PendulumPictureModel").string(), error, [&] {
    simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
    simshell::TSimulationForm* sf = simshell::SimulationForm;
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(sf, nullptr);
    ASSERT_FALSE(views::AnimationWindowList().empty());
    auto* w = dynamic_cast<simshell::TIntAnimationWindow*>(views::AnimationWindowList().front());
    ASSERT_NE(w, nullptr);
    // No blue axis beside the bob; a size at which the bob's centroid keeps
    // to its centre's projection.
    w->SetAxesVisible(false);
    w->SetClientSize(288 + w->ClientWidth() - w->PaintBox->Width(), 216 + w->ClientHeight() - w->PaintBox->Height());
    w->OnDrawWindow = [&](TObject*) { ++drawn; };
    // Every page of the inspector.
    for (int i = 0; i < inspector->pcIntegrator->PageCount(); ++i) {
      if (!inspector->pcIntegrator->Pages(i)->TabVisible()) continue;
      inspector->pcIntegrator->SelectByUser(i);
      EXPECT_FALSE(t::RenderToPng(*inspector, "inspector_run_page_" + inspector->pcIntegrator->Pages(i)->Name()).empty());
    }
    inspector->pcIntegrator->SelectByUser(0);
    // The run: Park to 0.2 s at 0.01 s with a result file.
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 0.001;
    sim::OutputStep = 0.01;
    sim::Tout = 0.2;
    sim::SaveXVA = true;
    sim::XVAName = "PendulumPictureModel";
    sim::UseAutoVars = false;
    inspector->RefreshCFG();
    sf->OnOutputPoint = [&] {
      times.push_back(sf->StatusBar->PanelText(0));
      model.push_back(sim::CurrSimParams.ModelTime);
      draws.push_back(drawn);
      // This output point's frame, and where its coordinates put the bob:
      // 1 below the link's origin in its axes.
      ASSERT_TRUE(w->PaintBox->ReadPixels(frame, frameWidth, frameHeight));
      auto* link = dynamic_cast<sim::TSimRigidBody*>(sim::GetSimSubsystem(1)->ArrayOfBody.Get(1));
      ASSERT_NE(link, nullptr);
      const numerics::TVector3 bob = link->GetRi0Body().add(link->GetAi0Body().T().mul_v(numerics::TVector3(0, 0, -1)));
      ASSERT_TRUE(simshell::testing::Project(*w, bob, bobX, bobY));
      if (model.size() == 10) {
        EXPECT_FALSE(t::RenderToPng(*sf, "inspector_run_simulation_window_mid_run").empty());
        EXPECT_FALSE(t::RenderToPng(*inspector, "inspector_run_inspector_mid_run").empty());
        const QImage picture(frame.data(), frameWidth, frameHeight, frameWidth * 4, QImage::Format_RGBA8888);
        EXPECT_TRUE(picture.save(QString::fromStdString(t::ShotsDirectory() + "/inspector_run_animation_mid_run.png")));
      }
    };
    t::FocusControl(*inspector->btnIntegration);
    t::PressKey(*inspector, 120);  // F9
    // The start posts the run; the message loop runs it.
    t::Settle();
    ran = !model.empty();
    sf->OnOutputPoint = nullptr;
    sf->LeaveSimulation();
  });
  ASSERT_EQ(code, 0) << error;
  ASSERT_TRUE(ran);
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  ASSERT_EQ(model.size(), 20u);
  EXPECT_NEAR(model.back(), 0.2, 1e-9);
  for (size_t i = 1; i < model.size(); ++i) {
    EXPECT_GT(model[i], model[i - 1]) << i;
    EXPECT_NE(times[i], times[i - 1]) << i;
    // The window drew again for every output point.
    EXPECT_GT(draws[i], draws[i - 1]) << i;
  }
  EXPECT_EQ(times.back(), "t = 0.2");
  EXPECT_TRUE(fs::exists(root / "PendulumPictureModel" / "PendulumPictureModel.xva"));

  // The blue bob's pixels in the last frame: their centroid is the bob's
  // projected centre.
  ASSERT_GT(frameWidth, 0);
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < frameHeight; ++y)
    for (int x = 0; x < frameWidth; ++x) {
      const uint8_t* p = &frame[(size_t(y) * size_t(frameWidth) + size_t(x)) * 4];
      const double dx = x + 0.5 - bobX, dy = y + 0.5 - bobY;
      if (dx * dx + dy * dy > 60 * 60) continue;  // the bob only
      if (p[2] > 120 && p[0] < 60 && p[1] < 60) sx += x + 0.5, sy += y + 0.5, ++n;
    }
  ASSERT_GT(n, 50);
  EXPECT_NEAR(sx / n, bobX, 1.5);
  EXPECT_NEAR(sy / n, bobY, 1.5);
  views::FinalizeAnimationWindowsUnit();
  fs::remove_all(root);
}
