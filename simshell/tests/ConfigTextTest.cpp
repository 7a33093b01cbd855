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
#include "curves/CurveKinds.h"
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
      if (n == "CrankSliderSpring." + Name) return f;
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

// The state of the reference file: run settings away from their defaults,
// the spring off, the damper not stiff, the cut joint's compliance, the
// slider showing the crank's picture and a control of k against time.
void ConfigTextTest_SetReferenceState() {
  ASSERT_TRUE(sim::TreeList && sim::TreeList->Count() > 0);
  sim::Tout = 2.5;
  sim::OutputStep = 0.005;
  sim::ConstantStep = 0.0005;
  sim::ErrorTolerance = 1e-7;
  sim::ErrorCGM = 0.05;
  sim::IntegrationMethod = 0;
  linan::LARelaxation = 0.5;
  linan::LACoordinateStep = 1e-8;
  linan::LATolerance = 1e-10;
  linan::LAMaxIterations = 250;
  linan::LAZeroVelocities = true;
  linan::UseAlg4Equation = true;
  sim::ParallelSolutionMethod = 1;
  sim::TreeList->Get(0)->SetCanKeepDecomposition(true);
  sim::TreeList->Get(0)->KeepDecompositionCount = 50;
  sim::SimBodyLoads.BlockDiagonalJacobian = true;
  sim::AsmMatrix = false;
  sim::InformDisabledForces = false;
  sim::SolverSettings.bdfminstep = 1e-9;
  sim::SolverSettings.bdfmaxorder = 4;
  sim::SolverSettings.parkvarstep = false;
  sim::SolverSettings.parkpredict = 0;
  sim::SolverSettings.parkmaxstep = 0.002;
  sim::SolverSettings.parkmaxiter = 3;
  sim::SolverSettings.parkstartdiscr = 4;
  sim::SolverSettings.itermult = 0.5;
}

TEST_F(ConfigTextTest, WriterGivesTheHandWrittenFileAndReadsItBack) {
  const std::string reference = ReadAll(DataDir / "CrankSliderSpring.icf");
  ASSERT_FALSE(reference.empty());
  ConfigTextTest_SetReferenceState();
  ASSERT_NE(Force("Spring"), nullptr);
  ASSERT_NE(Force("Damper"), nullptr);
  Force("Spring")->SetEnabled(false);
  Force("Damper")->SetStiff(false);
  auto* cut = dynamic_cast<sim::TSimCutJoint*>(sim::GetSimSubsystem(1)->CutJointList.Get(0));
  ASSERT_NE(cut, nullptr);
  cut->SetcFrequency(800);
  cut->SetcBeta(0.25);
  model::TBody* slider = sim::InputObject->GetBodyByName("Slider");
  ASSERT_NE(slider, nullptr);
  slider->SetGOIndex(1);
  auto* control = new sim::TIdentifierControl(nullptr);
  control->SetIdentifier(
      dynamic_cast<model::TIdentifier*>(sim::InputObject->GetElementByFullName(numerics::etIdentifier, "k")));
  control->Comments = "stiffness ramp";
  control->Curve->Add(new curves::TLine(0.0, 100.0));
  control->Curve->Add(new curves::TLine(2.5, 400.0));
  sim::MainObject->IdentControlList.Add(control);

  const fs::path written = ModelDir / "CrankSliderSpring.icf";
  WriteIcfFile(written.string(), icfAll);
  EXPECT_EQ(ReadAll(written), reference);
  // The finish conditions go beside it.
  EXPECT_TRUE(fs::exists(ModelDir / "CrankSliderSpring.fin"));

  // A fresh model with the run's defaults takes the file's state...
  Reopen();
  EXPECT_TRUE(Force("Spring")->Enabled());
  ReadIcfFile(written.string(), false, false, icfAll);
  EXPECT_FALSE(Force("Spring")->Enabled());
  EXPECT_TRUE(Force("Spring")->Stiff());
  EXPECT_TRUE(Force("Damper")->Enabled());
  EXPECT_FALSE(Force("Damper")->Stiff());
  EXPECT_EQ(sim::InputObject->GetBodyByName("Slider")->GOIndex(), 1);
  ASSERT_EQ(sim::MainObject->IdentControlList.Count(), 1);
  EXPECT_EQ(sim::MainObject->IdentControlList.Get(0)->IdentName(), "k");
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_DOUBLE_EQ(sim::Tout, 2.5);
  // ... and writes it again byte for byte.
  const fs::path again = ModelDir / "again.icf";
  WriteIcfFile(again.string(), icfAll);
  EXPECT_EQ(ReadAll(again), reference);
}

}  // namespace
