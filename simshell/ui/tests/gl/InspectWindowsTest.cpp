// The simulation environment of a model folder outside the CAD host: the
// simulation window, its inspector and an animation window on the model,
// until the simulation is left.

#include <gtest/gtest.h>

#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Responder.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "results/FinishConditions.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/NonLinSolverForm.h"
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

  // Closing it while a run waits paused stops the run and leaves too.
  bool paused = false;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!simshell::SimulationForm || !simshell::SimulationForm->Paused) return;
    paused = true;
    closer.stop();
    simshell::SimulationForm->Close();
  });
  double stoppedAt = -1;
  EXPECT_EQ(simshell::InspectModelInWindows((root / "PendulumModel").string(), error, [&] {
              simshell::SimulationForm->OnOutputPoint = [] { sim::PauseRequested = true; };
              closer.start();
              simshell::SimulationForm->RunIntegration();
              stoppedAt = sim::CurrSimParams.ModelTime;
            }),
            0)
      << error;
  EXPECT_TRUE(paused);
  EXPECT_GE(stoppedAt, 0);
  EXPECT_LT(stoppedAt, sim::Tout);
  EXPECT_FALSE(sim::IntegrationRunning);
  EXPECT_EQ(simshell::SimulationForm, nullptr);

  // A folder without a model says so.
  EXPECT_EQ(simshell::InspectModelInWindows((root / "none").string(), error), 1);
  EXPECT_NE(error.find("no model directory"), std::string::npos);
  fs::remove_all(root);
}

// The windows start from the run settings a batch run of the folder uses:
// the set named after the model when the folder has no last set, the last
// set before it; a set that cannot be read opens nothing.
TEST(InspectWindows, TheInspectorStartsFromTheSettingsABatchRunOfTheFolderUses) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  const fs::path root = simshell::testing::CopySampleForWindows("PendulumModel", "inspect-icf");
  const fs::path dir = root / "PendulumModel";
  const auto rewrite = [&](const fs::path& To, const std::string& Tout, const std::string& Method) {
    std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "PendulumModel.icf",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const auto swap = [&s](const std::string& From, const std::string& With) {
      const auto at = s.find(From);
      ASSERT_NE(at, std::string::npos) << From;
      s.replace(at, From.size(), With);
    };
    swap("tout    =  1.00000000000000E+0000;", "tout    =  " + Tout + ";");
    swap("method  = park;", "method  = " + Method + ";");
    std::ofstream(To, std::ios::binary) << s;
  };
  const auto saved = sim::BatchRunHooks.UseConfiguration;
  simshell::InstallConfigTextInRuns("");
  ui::TScriptedResponder responder;
  struct TSeen {
    double Tout = 0;
    int Method = -1;
  };
  const auto inspect = [&](TSeen& Seen, std::string& Error) {
    sim::Tout = 7;
    sim::IntegrationMethod = 2;
    return simshell::InspectModelInWindows(dir.string(), Error, [&] {
      Seen.Tout = sim::Tout;
      Seen.Method = sim::IntegrationMethod;
      if (simshell::SimulationForm) simshell::SimulationForm->LeaveSimulation();
    });
  };
  std::string error;
  TSeen seen;
  rewrite(dir / "PendulumModel.icf", "2.5", "bdf");
  EXPECT_EQ(inspect(seen, error), 0) << error;
  EXPECT_EQ(seen.Tout, 2.5);
  EXPECT_EQ(seen.Method, 0);
  // Leaving saved the last set, its ".fin" file with it (time > 2.5). That
  // file, read after a last set's text, would end a run at 2.5 s whatever
  // the text says: the last set written below comes without one.
  EXPECT_TRUE(fs::exists(dir / "last.fin"));
  fs::remove(dir / "last.fin");

  // The last set comes before the one named after the model.
  rewrite(dir / "last.icf", "4.25", "park");
  seen = {};
  EXPECT_EQ(inspect(seen, error), 0) << error;
  EXPECT_EQ(seen.Tout, 4.25);
  EXPECT_EQ(seen.Method, 5);

  // A set with a value that cannot be read opens no window and says which.
  {
    std::ofstream(dir / "last.icf", std::ios::binary) << "icf\nwith integr;\n  tout    =  abc;\nend;\n";
  }
  seen = {};
  EXPECT_EQ(inspect(seen, error), 1);
  EXPECT_EQ(seen.Method, -1);
  EXPECT_NE(error.find("last.icf"), std::string::npos) << error;
  EXPECT_EQ(simshell::SimulationForm, nullptr);
  EXPECT_EQ(responder.Messages.size(), 1u);
  sim::BatchRunHooks.UseConfiguration = saved;
  fs::remove_all(root);
}

// A folder whose "last.fin" ends the run at another time than its
// configuration text's end time (the pendulum's set: tout 1 s, output step
// 0.01 s): the ".fin" file, read after the text, has the last word. The
// inspector shows its time, a run in the window ends there, and so does an
// unattended run of the same folder: 0.3 s, before the text's end, and
// 1.5 s, after it.
TEST(InspectWindows, ARunInTheWindowEndsAtTheFinFilesTimeAsAnUnattendedRunDoes) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  const fs::path root = simshell::testing::CopySampleForWindows("PendulumModel", "inspect-fin");
  const fs::path dir = root / "PendulumModel";
  const auto savedConfiguration = sim::BatchRunHooks.UseConfiguration;
  const auto savedFinish = sim::BatchRunHooks.UseFinishConditions;
  simshell::InstallConfigTextInRuns("");
  results::InstallFinishConditionsInRuns();
  ui::TScriptedResponder responder;
  for (const char* end : {"0.3", "1.5"}) {
    SCOPED_TRACE(std::string("time > ") + end);
    std::ofstream(dir / "last.fin", std::ios::binary | std::ios::trunc)
        << "with finishcondition;\n  enabled=true; \n  opcode=0; \n  value=" << end
        << "; \n  operator=0; \n  grouped=false;\n"
        << "with finishcondition;\n  enabled=false;\n  opcode=0; \n  value=10; \n  operator=0; \n  grouped=false;\n"
        << "with finishcondition;\n  enabled=false;\n  opcode=0; \n  value=10; \n  operator=0; \n  grouped=false;\n"
        << "with end;\n";
    std::string shown, error;
    std::vector<double> times;
    sim::Tout = 7;
    const int code = simshell::InspectModelInWindows(dir.string(), error, [&] {
      if (simshell::IntegrationForm && simshell::IntegrationForm->NonLinSolverForm)
        shown = simshell::IntegrationForm->NonLinSolverForm->ceFinishConditionValue0->Caption();
      simshell::SimulationForm->OnOutputPoint = [&] { times.push_back(sim::CurrSimParams.ModelTime); };
      EXPECT_EQ(simshell::SimulationForm->RunIntegration(), 0);
      simshell::SimulationForm->OnOutputPoint = nullptr;
      simshell::SimulationForm->LeaveSimulation();
    });
    ASSERT_EQ(code, 0) << error;
    EXPECT_EQ(shown, end);
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.back(), std::stod(end), 1e-9);
    // The unattended run of the folder.
    sim::TBatchOptions options;
    ASSERT_TRUE(sim::ParseBatchArguments({"/b", dir.string()}, options, error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(sim::RunModelDirectories(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(std::string("  final time: ") + end + "\n"), std::string::npos) << out.str();
  }
  EXPECT_TRUE(responder.Messages.empty());
  sim::BatchRunHooks.UseConfiguration = savedConfiguration;
  sim::BatchRunHooks.UseFinishConditions = savedFinish;
  results::RemoveFinishChecks();
  fs::remove_all(root);
}
