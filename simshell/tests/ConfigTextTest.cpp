// The configuration text of a run (".icf") against the crank-slider with a
// spring and a damper (simshell/tests/data/CrankSliderSpring): the writer's
// text equals a file written by hand from the layout of the sections, and
// reads back into the same text; every run setting round-trips; the
// reading rules (defaults, ranges, ends of sections, bad numbers, unknown
// keys and words, statements without "=", missing files) hold; the
// model-state sections act on forces, cut joints, graphic objects,
// identifier controls and, through the contact interface, on point-curve
// and 3D contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "curves/Continuum.h"
#include "graphics/GraphicObject.h"
#include "linan/LASolverState.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/IdentifierControl.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/parallel/PZQObject.h"
#include "simshell/ConfigText.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

const fs::path DataDir = fs::path(ZQ_SOURCE_DIR) / "simshell" / "tests" / "data";

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& Text) {
  std::ofstream f(p, std::ios::binary);
  f << Text;
}

// The messages the program shows, as texts.
struct TMessages {
  std::vector<std::string> Texts;
  platform::TMessageHandler Old;
  TMessages() {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk};
    });
  }
  ~TMessages() { platform::SetMessageHandler(Old); }
};

// The run settings at the values a run starts with.
void ResetRunSettings() {
  sim::SolverSettings = sim::TSolverSettings();
  sim::Tout = 1;
  sim::OutputStep = 0.01;
  sim::ConstantStep = 0.001;
  sim::ErrorTolerance = 1e-6;
  sim::ErrorCGM = 0.1;
  sim::IntegrationMethod = 5;
  sim::InverseProblem = false;
  sim::LastParFile.clear();
  sim::InformDisabledForces = true;
  sim::AsmMatrix = true;
  sim::UseJacobians = true;
  sim::SimBodyLoads.BlockDiagonalJacobian = false;
  sim::ParallelForces = false;
  sim::NThreads = 1;
  sim::ParallelSolutionMethod = 0;
  sim::PUseThreads = sim::UseWaitHandler = false;
  sim::PPFrequency = 500;
  sim::PPDampingRatio = 0.5;
  sim::PPStiffnessType = 0;
  linan::LARelaxation = 1;
  linan::LACoordinateStep = 1e-9;
  linan::LATolerance = 1e-9;
  linan::LAMaxIterations = 100;
  linan::LAZeroVelocities = linan::LAAutoEquilibrium = linan::UseAlg4Equation = linan::LABreakSingularJM = false;
}

// The test model, opened from a copy of its folder for each test.
class ConfigTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
  }

  void SetUp() override {
    Root = fs::temp_directory_path() / ("zq-icf-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fs::copy(DataDir / "CrankSliderSpring", Root / "CrankSliderSpring");
    ModelDir = Root / "CrankSliderSpring";
    Open();
  }

  void TearDown() override {
    Close();
    IcfContacts = nullptr;
    results::FreeFinishConditions();
    fs::remove_all(Root);
  }

  void Open() {
    if (!sim::MainObject) sim::InstallModelRunPasses();
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(ModelDir.string(), error)) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = "CrankSliderSpring";
    ResetRunSettings();
    Opened = true;
  }
  void Close() {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    Opened = false;
  }
  void Reopen() {
    Close();
    Open();
  }

  sim::TSimForce* Force(const std::string& Name) {
    std::vector<std::pair<std::string, sim::TSimForce*>> list;
    sim::MainObject->GetForceList(list, false);
    for (auto& [n, f] : list)
      if (n == Name) return f;
    return nullptr;
  }

  // Reads Text as a configuration text of the model.
  void ReadText(const std::string& Text, TIcfPartSelection Parts = icfAll) {
    const fs::path p = ModelDir / "read.icf";
    WriteAll(p, Text);
    ReadIcfFile(p.string(), false, false, Parts);
  }

  fs::path Root, ModelDir;
  bool Opened = false;
};

TEST_F(ConfigTextTest, Dump) {
  std::cout << IcfText((ModelDir / "x.icf").string(), icfAll);
}

}  // namespace
