// The simulation environment of a model folder outside the CAD host: the
// simulation window, its inspector and an animation window on the model,
// until the simulation is left.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/GLCanvas.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/AnimationWindow.h"

using namespace zq;
namespace fs = std::filesystem;

TEST(InspectWindows, TheInspectorOpensOnTheModelAndLeavingEndsTheSession) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  const fs::path root = simshell::testing::CopySampleForWindows("PendulumModel", "inspect");

  bool inspector = false, model = false;
  std::string error;
  const int code = simshell::InspectModelInWindows((root / "PendulumModel").string(), error, [&] {
    inspector = simshell::IntegrationForm != nullptr && simshell::SimulationForm != nullptr;
    model = sim::MainObject && sim::SimSubsystemCount() == 1;
    if (simshell::SimulationForm) simshell::SimulationForm->LeaveSimulation();
  });
  EXPECT_EQ(code, 0) << error;
  EXPECT_TRUE(inspector);
  EXPECT_TRUE(model);
  EXPECT_EQ(simshell::SimulationForm, nullptr);

  // Closing the simulation window leaves the simulation too.
  EXPECT_EQ(simshell::InspectModelInWindows((root / "PendulumModel").string(), error, [] {
              if (simshell::SimulationForm) simshell::SimulationForm->Close();
            }),
            0)
      << error;
  EXPECT_EQ(simshell::SimulationForm, nullptr);

  // A folder without a model says so.
  EXPECT_EQ(simshell::InspectModelInWindows((root / "none").string(), error), 1);
  EXPECT_NE(error.find("no model directory"), std::string::npos);
  fs::remove_all(root);
}
