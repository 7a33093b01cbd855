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

#include <algorithm>
#include <cmath>
#include <cstring>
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
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/TireRoadContact.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "sim/contact/polyhedral/ClippingForces.h"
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
  linan::WorkRelaxationFactor = 1;
  linan::WorkCoordinateStep = 1e-9;
  linan::WorkAccuracy = 1e-9;
  linan::WorkNIter = 100;
  linan::ZeroVelocities = linan::AutoEquilibrium = linan::UseAlg4Equation = linan::BreakBySingularJacobian = false;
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
    KeptWindowRecords() = {};
    KeptSectionRecords() = {};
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
  linan::WorkRelaxationFactor = 0.5;
  linan::WorkCoordinateStep = 1e-8;
  linan::WorkAccuracy = 1e-10;
  linan::WorkNIter = 250;
  linan::ZeroVelocities = true;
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
  // The file is that of a model the element-wise solver can run (it holds
  // the optimisation sections): its joints get elements.
  const sim::TPJointMaker savedMaker = sim::PJointMaker;
  struct TRestoreMaker {
    const sim::TPJointMaker& Saved;
    ~TRestoreMaker() { sim::PJointMaker = Saved; }
  } restoreMaker{savedMaker};
  sim::PJointMaker = [](sim::TSimJoint&, sim::TPZQObject&) -> sim::TPForce* { return nullptr; };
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

namespace {

// A setting of the run-settings sections: Set puts a value into its home,
// Get reads the home back.
struct TSettingCase {
  const char* Key;
  std::function<void()> Set;
  std::function<double()> Get;
  double Read;  // what the reading gives
};

// Writes the run settings, puts them back to the run's defaults and reads
// the text again.
void WriteDefaultAndRead(ConfigTextTest&, const std::string& Text, const fs::path& File) {
  WriteAll(File, Text);
  ResetRunSettings();
  ReadIcfFile(File.string(), false, false, icfAll);
}

double B(bool v) { return v ? 1 : 0; }

}  // namespace

TEST_F(ConfigTextTest, EveryRunSettingRoundTrips) {
  sim::ProcessorCount = 4;
  sim::TTreeInfo* tree = sim::TreeList->Get(0);
  const bool parallel = sim::MainObject->CanParallel(false);
  const TSettingCase cases[] = {
      {"tout", [] { sim::Tout = 3.25; }, [] { return sim::Tout; }, 3.25},
      {"tout (15 digits)", [] { sim::Tout = 12.3456; }, [] { return sim::Tout; }, 12.3456},
      {"step", [] { sim::OutputStep = 0.004; }, [] { return sim::OutputStep; }, 0.004},
      {"h", [] { sim::ConstantStep = 0.00025; }, [] { return sim::ConstantStep; }, 0.00025},
      {"error", [] { sim::ErrorTolerance = 2.5e-8; }, [] { return sim::ErrorTolerance; }, 2.5e-8},
      {"error_cgm", [] { sim::ErrorCGM = 0.02; }, [] { return sim::ErrorCGM; }, 0.02},
      {"method bdf", [] { sim::IntegrationMethod = 0; }, [] { return double(sim::IntegrationMethod); }, 0},
      {"method abm", [] { sim::IntegrationMethod = 1; }, [] { return double(sim::IntegrationMethod); }, 1},
      {"method runge_kutta", [] { sim::IntegrationMethod = 2; }, [] { return double(sim::IntegrationMethod); }, 5},
      {"method park", [] { sim::IntegrationMethod = 5; }, [] { return double(sim::IntegrationMethod); }, 5},
      {"method newmark", [] { sim::IntegrationMethod = 7; }, [] { return double(sim::IntegrationMethod); }, 7},
      {"method gearnl", [] { sim::IntegrationMethod = 8; }, [] { return double(sim::IntegrationMethod); }, 8},
      {"method parallel_park", [] { sim::IntegrationMethod = 9; }, [] { return double(sim::IntegrationMethod); },
       parallel ? 9.0 : 5.0},
      {"inverse", [] { sim::InverseProblem = true; }, [] { return B(sim::InverseProblem); }, 1},
      {"crelaxation_linear", [] { linan::WorkRelaxationFactor = 0.25; }, [] { return linan::WorkRelaxationFactor; }, 0.25},
      {"dx_linear", [] { linan::WorkCoordinateStep = 3e-7; }, [] { return linan::WorkCoordinateStep; }, 3e-7},
      {"eps_linear", [] { linan::WorkAccuracy = 1e-6; }, [] { return linan::WorkAccuracy; }, 1e-6},
      {"nitermax_linear", [] { linan::WorkNIter = 40; }, [] { return double(linan::WorkNIter); }, 40},
      {"la_must_zero_v", [] { linan::ZeroVelocities = true; }, [] { return B(linan::ZeroVelocities); }, 1},
      {"la_auto_equilibrium", [] { linan::AutoEquilibrium = true; }, [] { return B(linan::AutoEquilibrium); }, 1},
      {"qr_alg4", [] { linan::UseAlg4Equation = true; }, [] { return B(linan::UseAlg4Equation); }, 1},
      {"la_break_singular_jm", [] { linan::BreakBySingularJacobian = true; }, [] { return B(linan::BreakBySingularJacobian); }, 1},
      {"psolutionmethod bdj", [] { sim::ParallelSolutionMethod = 0; }, [] { return double(sim::ParallelSolutionMethod); }, 0},
      {"psolutionmethod cgm", [] { sim::ParallelSolutionMethod = 1; }, [] { return double(sim::ParallelSolutionMethod); }, 1},
      {"psolutionmethod cholesky", [] { sim::ParallelSolutionMethod = 2; },
       [] { return double(sim::ParallelSolutionMethod); }, 2},
      {"usethreads", [] { sim::PUseThreads = true; }, [] { return B(sim::PUseThreads); }, 1},
      {"usewaithandler", [] { sim::UseWaitHandler = true; }, [] { return B(sim::UseWaitHandler); }, 1},
      {"parallelforces", [] { sim::ParallelForces = true; }, [] { return B(sim::ParallelForces); }, 0},
      {"nthreads", [] { sim::NThreads = 3; }, [] { return double(sim::NThreads); }, 3},
      {"real_time_delay", [] { sim::MainObject->RealTimeDelay = true; }, [] { return B(sim::MainObject->RealTimeDelay); }, 1},
      {"keep_decomposition", [tree] { tree->SetCanKeepDecomposition(true); },
       [tree] { return B(tree->CanKeepDecomposition()); }, 1},
      {"keep_decomposition_count", [tree] { tree->KeepDecompositionCount = 7; },
       [tree] { return double(tree->KeepDecompositionCount); }, 7},
      {"jacobian", [] { sim::UseJacobians = false; }, [] { return B(sim::UseJacobians); }, 0},
      {"block_jacobian", [] { sim::SimBodyLoads.BlockDiagonalJacobian = true; },
       [] { return B(sim::SimBodyLoads.BlockDiagonalJacobian); }, 1},
      {"asmmatrix", [] { sim::AsmMatrix = false; }, [] { return B(sim::AsmMatrix); }, 0},
      {"info_disabled_frc", [] { sim::InformDisabledForces = false; }, [] { return B(sim::InformDisabledForces); }, 0},
      {"bdfminstep", [] { sim::SolverSettings.bdfminstep = 2e-11; }, [] { return sim::SolverSettings.bdfminstep; }, 2e-11},
      {"bdfmaxorder", [] { sim::SolverSettings.bdfmaxorder = 3; }, [] { return double(sim::SolverSettings.bdfmaxorder); }, 3},
      {"abmminstep", [] { sim::SolverSettings.abmminstep = 3e-9; }, [] { return sim::SolverSettings.abmminstep; }, 3e-9},
      {"abmmaxorder", [] { sim::SolverSettings.abmmaxorder = 8; }, [] { return double(sim::SolverSettings.abmmaxorder); }, 8},
      {"const_step", [] { sim::ConstantStep = 0.0125; }, [] { return sim::ConstantStep; }, 0.0125},
      {"n_step_min_const", [] { sim::SolverSettings.n_step_min_const = -12; },
       [] { return double(sim::SolverSettings.n_step_min_const); }, -12},
      {"parkvarstep", [] { sim::SolverSettings.parkvarstep = false; }, [] { return B(sim::SolverSettings.parkvarstep); }, 0},
      {"parkpredict high", [] { sim::SolverSettings.parkpredict = 0; }, [] { return double(sim::SolverSettings.parkpredict); }, 0},
      {"parkpredict low", [] { sim::SolverSettings.parkpredict = 2; }, [] { return double(sim::SolverSettings.parkpredict); }, 2},
      {"error_limit", [] { sim::SolverSettings.error_limit = -12.5; }, [] { return sim::SolverSettings.error_limit; }, -12.5},
      {"parkminstep", [] { sim::SolverSettings.parkminstep = 1e-13; }, [] { return sim::SolverSettings.parkminstep; }, 1e-13},
      {"parkmaxstep", [] { sim::SolverSettings.parkmaxstep = 0.004; }, [] { return sim::SolverSettings.parkmaxstep; }, 0.004},
      {"parkminstepconst", [] { sim::SolverSettings.parkminstepconst = 1e-6; },
       [] { return sim::SolverSettings.parkminstepconst; }, 1e-6},
      {"parkmaxiter", [] { sim::SolverSettings.parkmaxiter = 4; }, [] { return double(sim::SolverSettings.parkmaxiter); }, 4},
      {"parkminiter", [] { sim::SolverSettings.parkmaxiter = sim::SolverSettings.parkminiter = 2; },
       [] { return double(sim::SolverSettings.parkminiter); }, 2},
      {"parkstartdiscr", [] { sim::SolverSettings.parkstartdiscr = 3; },
       [] { return double(sim::SolverSettings.parkstartdiscr); }, 3},
      {"itermult", [] { sim::SolverSettings.itermult = 0.25; }, [] { return sim::SolverSettings.itermult; }, 0.25},
      {"pp_stiffness_type min", [] { sim::PPStiffnessType = 1; }, [] { return double(sim::PPStiffnessType); }, 1},
      {"pp_stiffness_type user", [] { sim::PPStiffnessType = 2; }, [] { return double(sim::PPStiffnessType); }, 2},
      {"ppfrequency", [] { sim::PPFrequency = 800; }, [] { return sim::PPFrequency; }, 800},
      {"ppdampingratio", [] { sim::PPDampingRatio = 0.3; }, [] { return sim::PPDampingRatio; }, 0.3},
  };
  const fs::path file = ModelDir / "setting.icf";
  for (const TSettingCase& c : cases) {
    ResetRunSettings();
    c.Set();
    const std::string text = IcfText(file.string(), icfAll);
    WriteDefaultAndRead(*this, text, file);
    EXPECT_EQ(c.Get(), c.Read) << c.Key << "\n" << text;
  }
  // Booleans of other homes.
  if (sim::SimulatorOptions) {
    ResetRunSettings();
    sim::SimulatorOptions->V_km_per_hour = true;
    WriteDefaultAndRead(*this, IcfText(file.string(), icfAll), file);
    EXPECT_TRUE(sim::SimulatorOptions->V_km_per_hour);
    sim::SimulatorOptions->V_km_per_hour = false;
  }
  // The sections taken part in the element-parallel optimisation.
  if (parallel) {
    sim::MainObject->PPOpimizationSections = {true, false, true};
    const std::string text = IcfText(file.string(), icfAll);
    EXPECT_NE(text.find("  ppopt_sections= 1 0 1;"), std::string::npos);
    sim::MainObject->PPOpimizationSections = {false, true, false, true};
    WriteDefaultAndRead(*this, text, file);
    EXPECT_EQ(sim::MainObject->PPOpimizationSections, (std::vector<bool>{true, false, true, true}));
  }
  // The identifier file of the last configuration, only in "last.icf".
  sim::LastParFile = "run7.par";
  EXPECT_EQ(IcfText((ModelDir / "other.icf").string(), icfAll).find("lastparfile"), std::string::npos);
  const fs::path last = ModelDir / "last.icf";
  const std::string lastText = IcfText(last.string(), icfAll);
  EXPECT_NE(lastText.find("  lastparfile    = \"run7.par\";\r\n"), std::string::npos);
  WriteDefaultAndRead(*this, lastText, last);
  EXPECT_EQ(sim::LastParFile, "run7.par");
  // Compliant joints cannot be switched on for the whole model.
  WriteDefaultAndRead(*this, "icf\nwith integr;\n  compliant_joints = true;\nwith end;\n", file);
  EXPECT_FALSE(sim::MainObject->GlobalCompliant);
  sim::ProcessorCount = 1;
}

// Runs the reading of an "integr" or "solvers" text over the run's defaults.
class RunSettingsReading : public ConfigTextTest {
 protected:
  void Read(const std::string& Body) {
    ResetRunSettings();
    if (Before) Before();
    ReadText("icf\r\n" + Body + "with end;\r\n");
  }
  std::function<void()> Before;
};

TEST_F(RunSettingsReading, DefaultsRangesAndEndsOfSections) {
  sim::ProcessorCount = 4;
  struct TCase {
    const char* Text;
    std::function<double()> Get;
    double Expected;
  } cases[] = {
      // A file of the old layout keeps four digits.
      {"with integr;\n  tout    =  1.235E+0001;\n", [] { return sim::Tout; }, 12.35},
      {"with integr;\n  tout = 2; step = 3;\n", [] { return sim::OutputStep; }, 0.02},
      {"with integr;\n  tout = 0;\n", [] { return sim::Tout; }, 10},
      {"with integr;\n  tout = -4;\n", [] { return sim::Tout; }, 4},
      {"with integr;\n  step = 0;\n", [] { return sim::OutputStep; }, 0.02},
      {"with integr;\n  error = 0;\n", [] { return sim::ErrorTolerance; }, 0.001},
      // A section starts from its defaults: end 10, step 0.02, tolerance
      // 0.001, BDF; the integration step keeps its value.
      {"with integr;\n", [] { return sim::Tout; }, 10},
      {"with integr;\n", [] { return sim::OutputStep; }, 0.02},
      {"with integr;\n", [] { return sim::ErrorTolerance; }, 0.001},
      {"with integr;\n", [] { return double(sim::IntegrationMethod); }, 0},
      {"with integr;\n", [] { return sim::ConstantStep; }, 0.001},
      {"with integr;\n", [] { return B(sim::UseJacobians); }, 0},
      {"with integr;\n  crelaxation_linear=5;\n", [] { return linan::WorkRelaxationFactor; }, 1},
      {"with integr;\n  crelaxation_linear=0.005;\n", [] { return linan::WorkRelaxationFactor; }, 1},
      {"with integr;\n  dx_linear=0;\n", [] { return linan::WorkCoordinateStep; }, 1e-7},
      {"with integr;\n  nitermax_linear=0;\n", [] { return double(linan::WorkNIter); }, 1},
      {"with integr;\n  nitermax_linear=-30;\n", [] { return double(linan::WorkNIter); }, 30},
      {"with integr;\n  eps_linear=0;\n", [] { return linan::WorkAccuracy; }, 1e-9},
      {"with integr;\n  nthreads=64;\n", [] { return double(sim::NThreads); }, 4},
      // Mended: no thread count below one, no kept factorisation that is
      // never renewed, no start phase without sub-steps.
      {"with integr;\n  nthreads=0;\n", [] { return double(sim::NThreads); }, 1},
      {"with integr;\n  nthreads=-3;\n", [] { return double(sim::NThreads); }, 1},
      {"with integr;\n  keep_decomposition_count=0;\n",
       [] { return double(sim::TreeList->Get(0)->KeepDecompositionCount); }, 1},
      {"with integr;\n  keep_decomposition_count=-5;\n",
       [] { return double(sim::TreeList->Get(0)->KeepDecompositionCount); }, 1},
      {"with solvers;\n  parkstartdiscr=0;\n", [] { return double(sim::SolverSettings.parkstartdiscr); }, 2},
      {"with solvers;\n  parkstartdiscr=-6;\n", [] { return double(sim::SolverSettings.parkstartdiscr); }, 6},
      {"with integr;\n  TOUT = 3;\n", [] { return sim::Tout; }, 3},
      {"with integr;\n  jacobian = TRUE;\n", [] { return B(sim::UseJacobians); }, 0},
      {"with integr;\n  method = BDF; method = foo;\n", [] { return double(sim::IntegrationMethod); }, 0},
      {"with integr;\n  method = abm; method = foo;\n", [] { return double(sim::IntegrationMethod); }, 1},
      {"with integr;\n  cgm = whatever;\n", [] { return double(sim::ParallelSolutionMethod); }, 1},
      {"with integr;\n  psolutionmethod = cholesky; psolutionmethod = lu;\n",
       [] { return double(sim::ParallelSolutionMethod); }, 2},
      {"with integr;\n  usethreads = true;\n", [] { return B(sim::PUseThreads); }, 1},
      {"with integr2;\n  tout = 7;\n", [] { return sim::Tout; }, 7},
      {"with solvers;\n  itermult=2;\n", [] { return sim::SolverSettings.itermult; }, 1},
      {"with solvers;\n  itermult=0.000001;\n", [] { return sim::SolverSettings.itermult; }, 1},
      {"with solvers;\n  parkmaxiter=2; parkminiter=5;\n", [] { return double(sim::SolverSettings.parkminiter); }, 2},
      {"with solvers;\n  parkminstepconst=0.5;\n  with solvers;\n",
       [] { return sim::SolverSettings.parkminstepconst; }, 0},
      {"with solvers;\n  parkhigh=no;\n", [] { return double(sim::SolverSettings.parkpredict); }, 0},
      {"with solvers;\n  parkpredict=extreme;\n", [] { return double(sim::SolverSettings.parkpredict); }, 1},
      {"with solvers;\n  pp_stiffness_type=other;\n", [] { return double(sim::PPStiffnessType); }, 2},
      {"with solvers;\n  bdfmaxorder=-4;\n", [] { return double(sim::SolverSettings.bdfmaxorder); }, 4},
      {"with solvers;\n  n_step_min_const=-4;\n", [] { return double(sim::SolverSettings.n_step_min_const); }, -4},
      {"with solvers;\n  ppfrequency=-40;\n", [] { return sim::PPFrequency; }, 40},
      // A file whose first line is anything but "icf" reads the same.
      {"with integr;\n  tout = 6;\n", [] { return sim::Tout; }, 6},
  };
  for (const TCase& c : cases) {
    Read(c.Text);
    EXPECT_DOUBLE_EQ(c.Get(), c.Expected) << c.Text;
  }
  // The first line is dropped unread, whatever it holds.
  ResetRunSettings();
  ReadText("with integr; tout = 6;\r\nwith integr;\r\n  tout = 8;\r\nwith end;\r\n");
  EXPECT_EQ(sim::Tout, 8);
  // An "eps_linear" before "crelaxation_linear" tests the relaxation read
  // before it.
  Before = [] { linan::WorkRelaxationFactor = 0.005; };
  Read("with integr;\n  eps_linear=1e-5;\n");
  EXPECT_EQ(linan::WorkAccuracy, 1e-9);
  Before = [] { linan::WorkRelaxationFactor = 0.5; };
  Read("with integr;\n  eps_linear=1e-5;\n");
  EXPECT_EQ(linan::WorkAccuracy, 1e-5);
  Before = nullptr;
  sim::ProcessorCount = 1;
  // On one processor the element-parallel solver takes no threads.
  Read("with integr;\n  usethreads = true;\n");
  EXPECT_FALSE(sim::PUseThreads);
  // "tout" makes the first finish condition a time condition at the end.
  results::CurrentFinishConditions().GetItem(0).NumericalConstant = 99;
  Read("with integr;\n  tout = 4.5;\n");
  EXPECT_EQ(results::CurrentFinishConditions().GetItem(0).NumericalConstant, 4.5);
  EXPECT_EQ(results::CurrentFinishConditions().GetConditionType(0), results::ctTime);
}

// Values the run takes otherwise than written are named for its summary
// with the file, line, key, the file's value and what is done instead; the
// command-line option that would give the setting comes with each.
TEST_F(RunSettingsReading, ValuesTakenOtherwiseAreNamedForTheRunsSummary) {
  TMessages messages;
  Read("with integr;\n  tout = -1;\n  error = 0;\n  method = bogus;\n  step = 0;\n");
  const std::string file = (ModelDir / "read.icf").string();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"--end", file + ", line 3, key tout: -1 is negative: the end time is its magnitude, 1"},
      {"--tol", file + ", line 4, key error: 0 is no tolerance: the default 0.001 is used"},
      {"--method", file + ", line 5, key method: bogus names no integration method: BDF is used"},
      {"--step", file + ", line 6, key step: 0 is no output step: the default 0.02 s is used"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const sim::TRunConfigurationNote& n : RunConfigurationOf(file).Notes) got.push_back({n.Option, n.Text});
  EXPECT_EQ(got, expected);
  EXPECT_EQ(sim::Tout, 1);
  EXPECT_EQ(sim::ErrorTolerance, 0.001);
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_FALSE(RunConfigurationOf(file).Refused);
  // An end of 0 and an output step longer than the end time.
  Read("with integr;\n  tout = 0;\n  step = 30;\n");
  got.clear();
  for (const sim::TRunConfigurationNote& n : RunConfigurationOf(file).Notes) got.push_back({n.Option, n.Text});
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"--end", file + ", line 3, key tout: 0 is no end time: the default 10 s is used"},
                     {"--step", file + ", line 4, key step: 30 is longer than the end time: the output step is 0.1 s"}}));
  // Values taken as written: no note.
  Read("with integr;\n  tout = 2;\n  error = 1e-4;\n  method = abm;\n  step = 0.01;\n");
  EXPECT_TRUE(RunConfigurationOf(file).Notes.empty());
  EXPECT_TRUE(messages.Texts.empty());
  // A first line that holds a section header is the title line, dropped:
  // told at once and noted.
  ResetRunSettings();
  sim::Tout = 5;
  ReadText("with integr;\r\n  tout = 8;\r\nwith end;\r\n");
  EXPECT_EQ(sim::Tout, 5);  // the section was not read
  const std::string told = file +
                           ", line 1: \"with integr;\" is taken for the text's title line and not read; a "
                           "configuration text begins with a title line (\"icf\") before its first section";
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_EQ(messages.Texts[0], told);
  ASSERT_EQ(RunConfigurationOf(file).Notes.size(), 1u);
  EXPECT_EQ(RunConfigurationOf(file).Notes[0].Option, "");
  EXPECT_EQ(RunConfigurationOf(file).Notes[0].Text, told);
}

TEST_F(RunSettingsReading, BadInputIsReportedAndReadingGoesOn) {
  TMessages messages;
  // A bad number: text 347 with its statement, then the file, the line
  // and the key; the conversion's value (0) within the ranges; the next
  // statements are read.
  Read("with integr;\n  tout = abc;\n  error = 1e500;\n  step = 0.5;\nwith solvers;\n  parkmaxiter = x;\n"
       "  itermult = Nan;\n  bdfmaxorder = 3;\n");
  EXPECT_EQ(sim::Tout, 10);
  EXPECT_EQ(sim::ErrorTolerance, 0.001);
  EXPECT_EQ(sim::OutputStep, 0.5);
  EXPECT_EQ(sim::SolverSettings.parkmaxiter, 0);
  EXPECT_EQ(sim::SolverSettings.itermult, 1);
  EXPECT_EQ(sim::SolverSettings.bdfmaxorder, 3);
  const std::string prefix = base::LocalisedStrings(347);
  ASSERT_EQ(messages.Texts.size(), 4u);
  const char* const statements[] = {"tout = abc;", "error = 1e500;", "parkmaxiter = x;", "itermult = Nan;"};
  // The lines of the file ("icf" is its first).
  const char* const places[] = {", line 3, key tout: the value abc ", ", line 4, key error: the value 1e500 ",
                                ", line 7, key parkmaxiter: the value x ", ", line 8, key itermult: the value Nan "};
  for (int i = 0; i < 4; ++i) {
    const std::string& m = messages.Texts[size_t(i)];
    EXPECT_EQ(m.rfind(prefix, 0), 0u) << m;
    const size_t br = m.find('\n');
    EXPECT_EQ(Trim(m.substr(prefix.size(), br - prefix.size())), statements[i]) << m;
    EXPECT_EQ(m.substr(br + 1), (ModelDir / "read.icf").string() + places[i] + "is not a finite number.") << m;
  }
  messages.Texts.clear();
  // Unknown keys and words: ignored without a message.
  Read("with integr;\n  frobnicate = 3;\n  method = euler;\n  tout = 2;\n");
  EXPECT_EQ(sim::Tout, 2);
  EXPECT_EQ(sim::IntegrationMethod, 0);
  EXPECT_TRUE(messages.Texts.empty());
  // A statement without "=" ends the reading; what came before stays.
  Read("with integr;\n  tout = 3;\n  broken;\n  step = 0.1;\nwith solvers;\n  bdfmaxorder = 2;\n");
  EXPECT_EQ(sim::Tout, 3);
  EXPECT_EQ(sim::OutputStep, 0.02);
  EXPECT_EQ(sim::SolverSettings.bdfmaxorder, 5);
  EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(ConfigTextTest, PartsSelectionAndWindowRecords) {
  // Run settings only: no window layout ("go_assignment"), and the reading
  // of run settings alone leaves the graphic objects.
  const std::string run = IcfText((ModelDir / "a.icf").string(), icfRunSettings);
  EXPECT_NE(run.find("with integr;"), std::string::npos);
  EXPECT_EQ(run.find("with go_assignment;"), std::string::npos);
  const std::string window = IcfText((ModelDir / "a.icf").string(), icfWindowLayout);
  EXPECT_EQ(window.find("with integr;"), std::string::npos);
  EXPECT_NE(window.find("with go_assignment;"), std::string::npos);
  const std::string text =
      "icf\r\nwith integr;\r\n  tout = 4;\r\n"
      "with graphwindow;\r\n  left=10;\r\n  with grvar;\r\n  type=time;\r\n"
      "with ctrlpanel;\r\n  x=1;\r\n"
      "with histogramwindow3;\r\n  top=2;\r\n"
      "with ast;\r\n  astfile=\"a.ast\";\r\n"
      "with ancf_p;\r\n  name=\"tire\";\r\n  k=1;\r\n"
      "with pneumatic_system;\r\n  name=\"p\";\r\n"
      "with forces;\r\n  unenable=CrankSliderSpring.Spring;\r\nwith end;\r\n";
  ReadText(text, icfWindowLayout);
  EXPECT_EQ(sim::Tout, 1);
  EXPECT_TRUE(Force("Spring")->Enabled());
  // Sections of windows and of parts not built yet are passed over; the
  // header after them is read.
  ReadText(text, icfRunSettings);
  EXPECT_EQ(sim::Tout, 4);
  EXPECT_FALSE(Force("Spring")->Enabled());
}

// Graph, gradient and histogram records read while their windows cannot be
// made are written back as they stand, at their places: histograms before
// "go_assignment", graphs after it, the ballast record after the
// point-curve contacts. Animation records without the shell's windows, and
// "ctrlpanel", are read and dropped.
TEST_F(ConfigTextTest, WindowRecordsWithoutTheirWindowsAreKept) {
  const std::string histogram =
      "with histogramwindow; \r\n  left=100; top=50; \r\n  width=300; height=200; \r\n  miny=0; \r\n"
      "  maxy=10; \r\n  showextreme=true;  net=false; \r\n"
      "  with grwindowvar;\r\n   color=FF0000;\r\n   brush=1;\r\n"
      "    with grvar;\r\n    name=x;\r\n    type=time;\r\n";
  const std::string graph =
      "with graphwindow; \r\n  caption=\"a; b\"; \r\n  minx=100; \r\n  maxx=200; \r\n"
      "$ a comment line stays\r\n  align=3; dpsize=120; \r\n"
      "  with grwindowvar;\r\n  color=0000FF;\r\n  marker=2;\r\n"
      "    with grvar;\r\n    name=t;\r\n    type=time;\r\n";
  const std::string gradient =
      "with gradientwindow2; \r\n  left=7; \r\n  with graphwindowarea;\r\n  visible=1; color=00FF00;\r\n";
  const std::string text = "icf\r\n$ comment\r\n" + histogram + graph +
                           "with animwindow;\r\n  left=1;\r\n  with grwindowvar;\r\n  color=FF;\r\n"
                           "with ballastwindow;\r\n  left=5;\r\n"
                           "with ctrlpanel;\r\n  cpfilename=\"panel\";\r\n  cpleft=1;\r\n" +
                           gradient + "with integr;\r\n  tout = 3;\r\nwith end;\r\n";
  TMessages messages;
  ReadText(text);
  EXPECT_TRUE(messages.Texts.empty());
  EXPECT_EQ(sim::Tout, 3);
  const std::string written = IcfText((ModelDir / "b.icf").string(), icfAll);
  const size_t h = written.find(histogram), go = written.find("with go_assignment;\r\n"),
               g = written.find(graph + gradient);
  ASSERT_NE(h, std::string::npos) << written;
  ASSERT_NE(g, std::string::npos) << written;
  EXPECT_LT(h, go);
  EXPECT_LT(go, g);
  EXPECT_EQ(written.find("with animwindow;"), std::string::npos);
  const size_t b = written.find("with ballastwindow;\r\n  left=5;\r\n");
  EXPECT_LT(g, b);
  EXPECT_NE(b, std::string::npos);
  EXPECT_EQ(written.find("ctrlpanel"), std::string::npos);
  // Read again and written again: the same text.
  ReadText(written);
  EXPECT_EQ(IcfText((ModelDir / "b.icf").string(), icfAll), written);

  // A record at the end of a text without "with end" keeps its last lines;
  // one whose end shares a line with the next header keeps its statements.
  ReadText("icf\r\nwith graphwindow;\r\n  left=3;\r\n  top=4;");
  ASSERT_EQ(KeptWindowRecords().Graph.size(), 1u);
  EXPECT_EQ(KeptWindowRecords().Graph[0], (std::vector<std::string>{"with graphwindow;", "  left=3;", "  top=4;"}));
  ReadText("icf\r\nwith graphwindow;\r\n  left=3; with integr;\r\n  tout = 5;\r\nwith end;\r\n");
  ASSERT_EQ(KeptWindowRecords().Graph.size(), 1u);
  const std::vector<std::string>& kept = KeptWindowRecords().Graph[0];
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(Trim(kept[1]), "left=3;");
  EXPECT_EQ(sim::Tout, 5);

  // In batch mode no window record is read and the kept ones stay.
  base::BatchMode = true;
  ReadText("icf\r\n" + gradient + "with end;\r\n");
  base::BatchMode = false;
  ASSERT_EQ(KeptWindowRecords().Graph.size(), 1u);
  EXPECT_EQ(KeptWindowRecords().Graph[0], kept);
  // A reading of the run settings alone keeps them too.
  ReadText("icf\r\n" + gradient + "with end;\r\n", icfRunSettings);
  ASSERT_EQ(KeptWindowRecords().Graph.size(), 1u);
  EXPECT_EQ(KeptWindowRecords().Graph[0], kept);
}

// The records of parts not built yet ("ast", "ancf_p", "pneumatics" with
// its "pneumatic_system" records) and a ballast window record are written
// back byte for byte at their places: the air-spring tables after the cut
// joints, the ANCF parameters after them, the ballast window after the
// point-curve contacts, the pneumatic records where the empty line stands.
TEST_F(ConfigTextTest, RecordsOfPartsNotBuiltAndTheBallastWindowRoundTrip) {
  const std::string base = IcfText((ModelDir / "c.icf").string(), icfAll);
  const std::string ast = "with ast;\r\n  astfile=\"front.ast\";\r\n  astdata=\"1 2; 3 4\";\r\n";
  const std::string ancf =
      "with ancf_p;\r\n  name=\"model.tire\";\r\n  k=1.5;\r\nwith ancf_p;\r\n  name=\"model.belt\";\r\n";
  const std::string ballast = "with ballastwindow;\r\n  left=5; top=6; \r\n  width=300; height=200; \r\n";
  const std::string pneumatics =
      "with pneumatics;\r\n  p0=101325;\r\nwith pneumatic_system;\r\n  name=\"brake\";\r\n"
      "  with chamber;\r\n    v=0.002;\r\nwith pneumatic_system;\r\n  name=\"door\";\r\n";
  std::string text = base;
  const size_t go = text.find("with go_assignment;");
  const size_t blank = text.rfind("\r\n\r\nwith end;");
  ASSERT_NE(go, std::string::npos);
  ASSERT_NE(blank, std::string::npos);
  text.replace(blank + 2, 2, pneumatics);
  text.insert(blank + 2, ballast);
  text.insert(go, ast + ancf);
  ReadText(text);
  EXPECT_EQ(KeptSectionRecords().Pneumatics.size(), 3u);
  EXPECT_EQ(KeptSectionRecords().Ancf.size(), 2u);
  EXPECT_EQ(IcfText((ModelDir / "c.icf").string(), icfAll), text);
  // Read once more: the same text, nothing doubled.
  ReadText(text);
  EXPECT_EQ(IcfText((ModelDir / "c.icf").string(), icfAll), text);
  // The run settings alone keep the records of parts not built (they belong
  // to neither group); a text without them drops them.
  EXPECT_NE(IcfText((ModelDir / "c.icf").string(), icfRunSettings).find(ast + ancf), std::string::npos);
  ReadText(base);
  EXPECT_EQ(IcfText((ModelDir / "c.icf").string(), icfAll), base);
}

namespace {

// Flexible bodies as the run's list will give them: a name and a
// parameter record each; their record is written as the body writes it.
struct TFlexibleBodies {
  std::vector<std::pair<std::string, modules::ancf::TCustomANCFParam*>> Bodies;
  TFlexibleBodies() {
    IcfFlexibleBodies = [this] {
      std::vector<TIcfFlexibleBody> v;
      for (auto& [name, record] : Bodies) {
        TIcfFlexibleBody b;
        b.Name = name;
        b.Parameters = record;
        b.Save = [name = name, record = record](TStringList& L) {
          L.Add("with ancf_p;");
          L.Add("  name=\"" + LowerCase(Trim(name)) + "\";");
          record->Save(L);
        };
        v.push_back(std::move(b));
      }
      return v;
    };
  }
  ~TFlexibleBodies() { IcfFlexibleBodies = nullptr; }
};

std::string RecordText(base::TReadWriteElement& R) {
  TStringList lines;
  R.Save(lines);
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\r\n";
  return s;
}

}  // namespace

// One "ancf_p" record per flexible body, where the records of the ANCF
// parameters stand (after the cut joints, before the histogram windows);
// read back into fresh records they give the same text. A record names its
// body without regard to case or surrounding blanks; one whose name matches
// no body is kept and written back after the bodies' records.
TEST_F(ConfigTextTest, FlexibleBodyRecordsRoundTrip) {
  using namespace modules::ancf;
  TShellRevANCFParam tire(nullptr);
  TPlateANCFParam belt(nullptr);
  tire.SetMaterialType(mtOrthotropic);
  tire.SetUseDrillingDOF(true);
  tire.SetFEGODiscr(3);
  tire.GeneralOptions()->GetIdentifierData(1)->SetValue(2.5);
  tire.Profile()->AddNewPoint()->h = 0.012;
  tire.Profile()->AddNewPoint()->h = 0.014;
  belt.SetPlateBeamForms(true);
  belt.IsotropicMaterial()->GetIdentifierData(1)->SetValue(7e10);
  belt.Constraints()->GetIdentifierData(0)->SetValue(5e9);
  TFlexibleBodies bodies;
  bodies.Bodies = {{"  Model.Tire ", &tire}, {"Model.Belt", &belt}};
  const std::string written = IcfText((ModelDir / "f.icf").string(), icfAll);
  const std::string records = "with ancf_p;\r\n  name=\"model.tire\";\r\n" + RecordText(tire) +
                              "with ancf_p;\r\n  name=\"model.belt\";\r\n" + RecordText(belt);
  const size_t at = written.find(records);
  ASSERT_NE(at, std::string::npos) << written;
  EXPECT_LT(at, written.find("with go_assignment;"));
  EXPECT_LT(written.find("with cjointdata;"), at);

  // Fresh records read the text and write it again byte for byte.
  TShellRevANCFParam tire2(nullptr);
  TPlateANCFParam belt2(nullptr);
  bodies.Bodies = {{"Model.Tire", &tire2}, {"model.belt  ", &belt2}};
  TMessages messages;
  ReadText(written);
  EXPECT_TRUE(messages.Texts.empty());
  EXPECT_EQ(RecordText(tire2), RecordText(tire));
  EXPECT_EQ(RecordText(belt2), RecordText(belt));
  EXPECT_TRUE(KeptSectionRecords().Ancf.empty());
  EXPECT_EQ(IcfText((ModelDir / "f.icf").string(), icfAll), written);

  // Names in capitals find their bodies; a record for a body the model
  // does not have is kept as it stands, after the bodies' records.
  const std::string ghost = "with ancf_p;\r\n  name=\"model.ghost\";\r\n  fe_discret=7;\r\n"
                            "with ancf_general;\r\n  dratio=,9;\r\n";
  std::string text = written;
  text.replace(text.find("name=\"model.belt\""), 17, "name=\"MODEL.BELT\"");
  text.insert(text.find("with ancf_p;"), ghost);
  belt2.SetFEGODiscr(11);
  ReadText(text);
  EXPECT_EQ(belt2.FEGODiscr(), 1);
  ASSERT_EQ(KeptSectionRecords().Ancf.size(), 1u);
  const std::string again = IcfText((ModelDir / "f.icf").string(), icfAll);
  EXPECT_NE(again.find(records + ghost), std::string::npos) << again;
  // Without bodies every record is kept.
  bodies.Bodies.clear();
  ReadText(again);
  EXPECT_EQ(KeptSectionRecords().Ancf.size(), 3u);
  EXPECT_EQ(IcfText((ModelDir / "f.icf").string(), icfAll), again);
}

// Two flexible records followed by a histogram record: the histogram
// record still reads (kept as text without the shell's windows), and so
// does the section after it. A statement a record refuses is reported, the
// rest of that record is skipped, and the reading goes on; a bad number is
// reported with its place and counted.
TEST_F(ConfigTextTest, FlexibleBodyRecordsEndAtTheNextSection) {
  using namespace modules::ancf;
  TShellRevANCFParam tire(nullptr);
  TPlateANCFParam belt(nullptr);
  TFlexibleBodies bodies;
  bodies.Bodies = {{"Model.Tire", &tire}, {"Model.Belt", &belt}};
  const std::string histogram = "with histogramwindow;\r\n  left=100;\r\n  top=50;\r\n";
  const std::string head =
      "icf\r\nwith ancf_p;\r\n  name=\"model.tire\";\r\n  fe_discret=4;\r\nwith ancf_isotropic_material;\r\n"
      "  em=,1e11;\r\nwith ancf_shell_profile;\r\n  sr_profile={\r\n    0\t0\r\n    0.1\t0.2\r\n  };\r\n"
      "with shell_point;\r\n  h=0.02;\r\nwith shell_point;\r\n  h=0.03;\r\n"
      "with ancf_p;\r\n  name=\"model.belt\";\r\n  material_type=orthotropic;\r\n";
  TMessages messages;
  ReadText(head + histogram + "with integr;\r\n  tout = 3;\r\nwith end;\r\n");
  EXPECT_TRUE(messages.Texts.empty());
  EXPECT_EQ(tire.FEGODiscr(), 4);
  EXPECT_EQ(tire.IsotropicMaterial()->YoungsModulus(), 1e11);
  ASSERT_EQ(tire.Profile()->Count(), 2);
  EXPECT_EQ(tire.Profile()->Items(1)->h, 0.03);
  EXPECT_EQ(belt.MaterialType(), mtOrthotropic);
  ASSERT_EQ(KeptWindowRecords().Histogram.size(), 1u);
  EXPECT_EQ(KeptWindowRecords().Histogram[0][0], "with histogramwindow;");
  EXPECT_EQ(sim::Tout, 3);

  // A refused statement: reported; what came before it stays, the rest of
  // the record is not read, the next section is.
  ReadText("icf\r\nwith ancf_p;\r\n  name=\"model.belt\";\r\n  fe_discret=5;\r\n  material_type=Steel;\r\n"
           "  fe_discret=6;\r\nwith ancf_general;\r\n  dratio=,8;\r\n" +
           histogram + "with integr;\r\n  tout = 4;\r\nwith end;\r\n");
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_NE(messages.Texts[0].find("material_type=Steel"), std::string::npos) << messages.Texts[0];
  EXPECT_EQ(belt.FEGODiscr(), 5);
  EXPECT_EQ(belt.GeneralOptions()->DampingRatio(), 0.03);
  EXPECT_EQ(KeptWindowRecords().Histogram.size(), 1u);
  EXPECT_EQ(sim::Tout, 4);

  // A bad number: reported with the file, line and key, counted, and the
  // record goes on.
  messages.Texts.clear();
  ReadText("icf\r\nwith ancf_p;\r\n  name=\"model.belt\";\r\n  fe_discret=x;\r\n  material_type=isotropic;\r\n"
           "with integr;\r\n  tout = 2;\r\nwith end;\r\n");
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_NE(messages.Texts[0].find("fe_discret"), std::string::npos) << messages.Texts[0];
  EXPECT_NE(messages.Texts[0].find("line 4"), std::string::npos) << messages.Texts[0];
  EXPECT_EQ(LastIcfReading().BadValues, 1);
  EXPECT_EQ(belt.MaterialType(), mtIsotropic);
  EXPECT_EQ(sim::Tout, 2);

  // The picture's divisions: at their bound of 20 they read; past it they
  // are refused with the file, line, key and the bound before a picture of
  // that many faces is built, and counted.
  struct TDivisions {
    const char* Value;
    bool Read;
  };
  for (const TDivisions& d : {TDivisions{"20", true}, TDivisions{"21", false}, TDivisions{"1000000", false},
                              TDivisions{"2147483647", false}}) {
    SCOPED_TRACE(d.Value);
    messages.Texts.clear();
    belt.SetFEGODiscr(3);
    ReadText(std::string("icf\r\nwith ancf_p;\r\n  name=\"model.belt\";\r\n  fe_discret=") + d.Value +
             ";\r\nwith integr;\r\n  tout = 2;\r\nwith end;\r\n");
    if (d.Read) {
      EXPECT_TRUE(messages.Texts.empty());
      EXPECT_EQ(belt.FEGODiscr(), 20);
      EXPECT_EQ(LastIcfReading().BadValues, 0);
      continue;
    }
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts[0].find(std::string(", line 4, key fe_discret: ") + d.Value +
                                     " picture divisions of an element are more than the 20 the body's picture takes"),
              std::string::npos)
        << messages.Texts[0];
    EXPECT_EQ(LastIcfReading().BadValues, 1);
    EXPECT_EQ(belt.FEGODiscr(), 3);
  }

  // A shell point with no node of its own is refused: reported, the record
  // ends there and the next section is read.
  messages.Texts.clear();
  ReadText("icf\r\nwith ancf_p;\r\n  name=\"model.tire\";\r\n  fe_discret=8;\r\nwith ancf_shell_profile;\r\n"
           "  sr_profile={\r\n    0\t0\r\n  };\r\nwith shell_point;\r\n  h=0.02;\r\nwith shell_point;\r\n  h=0.03;\r\n"
           "  fe_discret=9;\r\nwith integr;\r\n  tout = 6;\r\nwith end;\r\n");
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_NE(messages.Texts[0].find("shell_point"), std::string::npos) << messages.Texts[0];
  EXPECT_EQ(tire.FEGODiscr(), 8);
  EXPECT_EQ(tire.Profile()->Count(), 1);
  EXPECT_EQ(sim::Tout, 6);

  // The last record of a text, before its end: a bad value there is
  // reported with its place and counted as well (an edge condition that
  // does not exist, in a record whose sections follow it).
  messages.Texts.clear();
  ReadText("icf\r\nwith integr;\r\n  tout = 5;\r\nwith ancf_p;\r\n  name=\"model.belt\";\r\n"
           "  edge_conditions=0 3 0 0;\r\nwith ancf_general;\r\n  dratio=,8;\r\nwith end;\r\n");
  ASSERT_EQ(messages.Texts.size(), 1u);
  EXPECT_NE(messages.Texts[0].find(", line 6, key edge_conditions: the value 0 3 0 0 "), std::string::npos)
      << messages.Texts[0];
  EXPECT_EQ(LastIcfReading().BadValues, 1);
  EXPECT_EQ(sim::Tout, 5);
}

// A tire's record with its tread: the geometry and profile lists in braces
// over several lines. Typed by hand (blanks, no kind letters, the profile
// section with its points before the contact) the ribs' lateral intervals
// are the typed ones and the contact stiffness is tread_e a / height; the
// program's own text reads back byte for byte, a repeated pattern as well.
TEST_F(ConfigTextTest, ATiresTreadGeometryReadsFromTheConfigurationText) {
  using namespace modules::ancf;
  TTireANCFParam tire(nullptr);
  TFlexibleBodies bodies;
  bodies.Bodies = {{"Model.Tire", &tire}};
  TMessages messages;
  ReadText("icf\r\nwith ancf_p;\r\n  name=\"model.tire\";\r\n  material_type=isotropic;\r\n"
           "with ancf_shell_profile;\r\n  sr_profile={\r\n    -0.05 0.2\r\n    0 0.3\r\n    0.05 0.2\r\n  };\r\n"
           "with shell_point;\r\n  h=0.001;\r\nwith shell_point;\r\n  h=0.001;\r\nwith shell_point;\r\n  h=0.001;\r\n"
           "with ancf_tire_road_contact;\r\n  tread_profile={\r\n    -0.1 0\r\n    0.1 0\r\n    continuum\r\n"
           "    -0.1 0.01\r\n    0.1 0.01\r\n  };\r\n  tread_geometry={\r\n    -0.04 0\r\n    -0.01 0\r\n"
           "    continuum\r\n    0.01 0\r\n    0.04 0\r\n  };\r\n  n_tread_copy=0;\r\n  tread_e=,2e8;\r\n"
           "with integr;\r\n  tout = 4;\r\nwith end;\r\n");
  EXPECT_TRUE(messages.Texts.empty()) << (messages.Texts.empty() ? "" : messages.Texts[0]);
  EXPECT_EQ(sim::Tout, 4);
  TTireRoadContactParam& road = *tire.TireRoadContact();
  ASSERT_EQ(road.TreadGeometry.Count(), 2);
  EXPECT_EQ(road.Verify(), 0);
  EXPECT_EQ(road.GeometryType(), tgtCircular);
  road.SimulationStart();
  ASSERT_EQ(road.IntervalLeft.size(), 2u);
  EXPECT_EQ(road.IntervalLeft[0], -0.04);
  EXPECT_EQ(road.IntervalRight[0], -0.01);
  EXPECT_EQ(road.IntervalLeft[1], 0.01);
  EXPECT_EQ(road.IntervalRight[1], 0.04);
  EXPECT_TRUE(road.IsContactPoint(0.3, -0.02));
  EXPECT_FALSE(road.IsContactPoint(0.3, 0.0));
  // 2e8 * 3e-4 / 0.01.
  EXPECT_NEAR(road.NormalStiffness(3e-4, 0.02), 6e6, 1e-6);
  EXPECT_EQ(tire.Profile()->Count(), 3);

  // A repeated pattern written by the program reads back into a fresh
  // record as it was.
  road.SetNTreadRepeat(24);
  road.TreadGeometry.Clear();
  curves::TCustomContinuum* c = road.TreadGeometry.AddNew();
  for (auto [x, y] : {std::pair{0.0, -0.03}, {0.04, -0.03}, {0.04, 0.03}, {0.0, 0.03}})
    c->Add(new curves::TLine(x, y));
  c->Close();
  c->Refresh();
  const std::string written = IcfText((ModelDir / "t.icf").string(), icfAll);
  TTireANCFParam again(nullptr);
  bodies.Bodies = {{"Model.Tire", &again}};
  ReadText(written);
  EXPECT_TRUE(messages.Texts.empty()) << (messages.Texts.empty() ? "" : messages.Texts[0]);
  EXPECT_EQ(RecordText(again), RecordText(tire));
  EXPECT_EQ(again.TireRoadContact()->GeometryType(), tgtPeriodic);
  EXPECT_TRUE(again.TireRoadContact()->IsContactPoint(0.02, 0.0));
  EXPECT_FALSE(again.TireRoadContact()->IsContactPoint(0.05, 0.0));
}

namespace {

// The point-curve contacts of a model as the contact part will give them:
// two contacts, the second without a simulation element.
class TContactsDouble : public IIcfContacts {
 public:
  struct TPointCurve {
    std::string Name;
    double P = 0;
    int Type = cctNo;
    bool Simulated = true;
  };
  std::vector<TPointCurve> PointCurves{{"Model.CamA", 0.25, cctPoint, true}, {"Model.CamB", 0.5, cctNo, false}};

  int PointCurveCount() const override { return int(PointCurves.size()); }
  std::string PointCurveName(int i) const override { return PointCurves[size_t(i)].Name; }
  double PointCurvePInitial(int i) const override { return PointCurves[size_t(i)].P; }
  int PointCurveConstraintType(int i) const override { return PointCurves[size_t(i)].Type; }
  int FindPointCurve(const std::string& Name) const override {
    for (size_t i = 0; i < PointCurves.size(); ++i)
      if (PointCurves[i].Name == Name) return PointCurves[i].Simulated ? int(i) : -2;
    return -1;
  }
  // The curve's parameter range is 0..1.
  void SetPointCurvePInitial(int i, double p) override { PointCurves[size_t(i)].P = std::clamp(p, 0.0, 1.0); }
  void SetPointCurveConstraintType(int i, int t) override { PointCurves[size_t(i)].Type = t; }
};

// The 3D contact engine of the run while it lives: Sets primitive sets
// without geometry, pair settings made only when asked for.
struct TEngine3D {
  sim::polyhedral::T3DClippingForces Engine;
  explicit TEngine3D(int Sets) {
    sim::polyhedral::InitContactPools();
    for (int i = 0; i < Sets; ++i) Engine.AddPrimitiveSet(new sim::polyhedral::TCustomContactPrimitives(nullptr));
    sim::polyhedral::Global3DContactForces = &Engine;
  }
  ~TEngine3D() { sim::polyhedral::Global3DContactForces = nullptr; }
  TEngine3D(const TEngine3D&) = delete;
  TEngine3D& operator=(const TEngine3D&) = delete;
};

// The "contact3d" section from its first line to the end of the text.
std::string Contact3DPart(const std::string& Text) {
  const size_t at = Text.find("with contact3d;");
  return at == std::string::npos ? std::string() : Text.substr(at);
}

}  // namespace

TEST_F(ConfigTextTest, PointCurvesThroughTheirInterface) {
  TContactsDouble contacts;
  IcfContacts = &contacts;
  const std::string text = IcfText((ModelDir / "c.icf").string(), icfAll);
  const std::string expected =
      "with point_curve; name=\"Model.CamA\"; p=0.25; constraint=point;\r\n"
      "with point_curve; name=\"Model.CamB\"; p=0.5; constraint=no;\r\n"
      "\r\n"
      "with end;\r\n";
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  // Read back into contacts at their defaults: the same text.
  TContactsDouble fresh;
  fresh.PointCurves[0].P = 0;
  fresh.PointCurves[0].Type = cctNo;
  IcfContacts = &fresh;
  ReadText(text);
  EXPECT_EQ(IcfText((ModelDir / "c.icf").string(), icfAll), text);

  // Reading rules: a contact without a simulation element and unknown
  // words change nothing; p is kept within the curve.
  TContactsDouble c2;
  IcfContacts = &c2;
  ReadText(
      "icf\r\n"
      "with point_curve; name=\"Model.CamB\"; p=0.75; constraint=curve;\r\n"
      "with point_curve; name=\"Model.CamA\"; p=7; constraint=line;\r\n"
      "with end;\r\n");
  EXPECT_EQ(c2.PointCurves[1].P, 0.5);
  EXPECT_EQ(c2.PointCurves[1].Type, cctNo);
  EXPECT_EQ(c2.PointCurves[0].P, 1);
  EXPECT_EQ(c2.PointCurves[0].Type, cctPoint);

  // No contacts at all: no point-curve lines.
  IcfContacts = nullptr;
  EXPECT_EQ(IcfText("x.icf", icfAll).find("point_curve"), std::string::npos);
}

// The section of a 3D contact in manual mode with two pairs that differ
// from the defaults, (0, 2) switched off and (1, 2) on its own parameters,
// reads into an engine at its defaults and writes back byte for byte; the
// reading makes settings only for the pairs it names.
TEST_F(ConfigTextTest, Contact3DRoundTripThroughTheEngine) {
  const std::string section =
      "with contact3d;\r\n"
      "  active=false;\r\n"
      "  beta= 5.00000000000000E-0001;   f= 1.00000000000000E+0003; \r\n"
      "  f0= 2.00000000000000E+0000;   k= 3.00000000000000E+0001; \r\n"
      "  dl= 1.00000000000000E-0003; \r\n"
      "  mode=manual;\r\n"
      "  useoptimization=true;\r\n"
      "  optlinearconstant= 2.50000000000000E-0001;   optangularconstant= 1.25000000000000E-0001; \r\n"
      "  usegpu=false;\r\n"
      "  usedisabling=true;\r\n"
      "  tparameter= 3.00000000000000E+0000; \r\n"
      "  with contactpair;\r\n"
      "    cp1index=0;     cp2index=2; \r\n"
      "    incontact=false;\r\n"
      "  with contactpair;\r\n"
      "    cp1index=1;     cp2index=2; \r\n"
      "    beta= 2.50000000000000E-0001;     f= 5.00000000000000E+0002; \r\n"
      "    f0= 1.00000000000000E+0000;     k= 2.00000000000000E+0001; \r\n"
      "\r\n"
      "with end;\r\n";
  TEngine3D e(4);
  sim::polyhedral::T3DClippingForces& c = e.Engine;
  ReadText("icf\r\n" + section);
  EXPECT_FALSE(c.Active);
  EXPECT_EQ(c.Parameters.Beta, 0.5);
  EXPECT_EQ(c.Parameters.F, 1000);
  EXPECT_EQ(c.Parameters.F0, 2);
  EXPECT_EQ(c.Parameters.k_Hz, 30);
  EXPECT_EQ(c.DeltaLength(), 0.001);
  EXPECT_EQ(c.IncidenceMatrixMode, sim::polyhedral::imManualSettings);
  EXPECT_TRUE(c.UseNearContactOptimization);
  EXPECT_EQ(c.NearContactOptLinearConstant, 0.25);
  EXPECT_EQ(c.NearContactOptAngularConstant, 0.125);
  EXPECT_FALSE(c.UseGPU);
  EXPECT_TRUE(c.UseFirstFimeDisabling);
  EXPECT_EQ(c.TParameter, 3);
  EXPECT_EQ(c.MadeSettingCount(), 2);
  const sim::polyhedral::T3DContactSettings* off = c.GetSettingsByPrimitiveIndices(2, 0);
  EXPECT_FALSE(off->Active());
  EXPECT_TRUE(off->UseDefaultValues());
  EXPECT_EQ(off->Parameters(), &c.Parameters);
  const sim::polyhedral::T3DContactSettings* own = c.GetSettingsByPrimitiveIndices(1, 2);
  EXPECT_TRUE(own->Active());
  EXPECT_FALSE(own->UseDefaultValues());
  EXPECT_EQ(own->Parameters()->Beta, 0.25);
  EXPECT_EQ(own->Parameters()->F, 500);
  EXPECT_EQ(own->Parameters()->F0, 1);
  EXPECT_EQ(own->Parameters()->k_Hz, 20);
  // A pair not named is made with the defaults and writes nothing.
  EXPECT_TRUE(c.GetSettingsByPrimitiveIndices(0, 3)->Active());
  EXPECT_EQ(Contact3DPart(IcfText((ModelDir / "c.icf").string(), icfAll)), section);

  // Pairs made in another order (the higher index first) are written in
  // the order of the pairs, the lower index first.
  TEngine3D e2(4);
  e2.Engine.IncidenceMatrixMode = sim::polyhedral::imManualSettings;
  e2.Engine.GetSettingsByPrimitiveIndices(3, 1)->fLocalActive = false;
  e2.Engine.GetSettingsByPrimitiveIndices(2, 0)->fLocalActive = false;
  const std::string two = Contact3DPart(IcfText((ModelDir / "c.icf").string(), icfAll));
  const size_t p02 = two.find("cp1index=0;     cp2index=2;"), p13 = two.find("cp1index=1;     cp2index=3;");
  ASSERT_NE(p02, std::string::npos);
  ASSERT_NE(p13, std::string::npos);
  EXPECT_LT(p02, p13);
  // With all pairs in contact no pair is written.
  e2.Engine.IncidenceMatrixMode = sim::polyhedral::imAllToAll;
  EXPECT_EQ(Contact3DPart(IcfText((ModelDir / "c.icf").string(), icfAll)).find("contactpair"), std::string::npos);
}

// Without a "contact3d" section the engine keeps its defaults: all pairs in
// contact, k_Hz 100, beta 0.3, F 0.25, F0 0.3, and it writes them; an
// engine of fewer than two sets, or none, writes no section.
TEST_F(ConfigTextTest, Contact3DDefaultsAndEmptyEngine) {
  TEngine3D e(3);
  ReadText("icf\r\nwith end;\r\n");
  sim::polyhedral::T3DClippingForces& c = e.Engine;
  EXPECT_TRUE(c.Active);
  EXPECT_EQ(c.IncidenceMatrixMode, sim::polyhedral::imAllToAll);
  EXPECT_EQ(c.Parameters.k_Hz, 100);
  EXPECT_EQ(c.Parameters.Beta, 0.3);
  EXPECT_EQ(c.Parameters.F, 0.25);
  EXPECT_EQ(c.Parameters.F0, 0.3);
  EXPECT_EQ(c.MadeSettingCount(), 0);
  EXPECT_EQ(Contact3DPart(IcfText("x.icf", icfAll)),
            "with contact3d;\r\n"
            "  beta= 3.00000000000000E-0001;   f= 2.50000000000000E-0001; \r\n"
            "  f0= 3.00000000000000E-0001;   k= 1.00000000000000E+0002; \r\n"
            "  dl= 5.00000000000000E-0002; \r\n"
            "  mode=alltoall;\r\n"
            "  useoptimization=false;\r\n"
            "  usegpu=false;\r\n"
            "  usedisabling=false;\r\n"
            "\r\n"
            "with end;\r\n");

  TEngine3D one(1);
  EXPECT_EQ(IcfText("x.icf", icfAll).find("contact3d"), std::string::npos);
  sim::polyhedral::Global3DContactForces = nullptr;
  EXPECT_EQ(IcfText("x.icf", icfAll).find("contact3d"), std::string::npos);
  // Without an engine the section is passed over, pairs included, and the
  // sections after it are read.
  TMessages messages;
  ReadText("icf\r\nwith contact3d;\r\n  beta=0.5;\r\n  with contactpair;\r\n    cp1index=0; cp2index=1;\r\n"
           "with forces;\r\n  unenable=CrankSliderSpring.Damper;\r\nwith end;\r\n");
  EXPECT_TRUE(messages.Texts.empty());
  EXPECT_FALSE(Force("Damper")->Enabled());
}

// Bad statements of "contact3d": each is reported once with its statement
// (text 347), keeps the value it would have changed, and the rest of the
// file is read.
TEST_F(ConfigTextTest, Contact3DBadValues) {
  struct TCase {
    const char* Statements;  // of the section, after "with contact3d;"
    const char* Reported;    // a part of the one message, empty for none
    std::function<void(const sim::polyhedral::T3DClippingForces&)> Check;
  };
  using E = const sim::polyhedral::T3DClippingForces&;
  const TCase cases[] = {
      {"  beta=abc;\r\n", "beta=abc", [](E c) { EXPECT_EQ(c.Parameters.Beta, 0.3); }},
      {"  k=1e999;\r\n", "k=1e999", [](E c) { EXPECT_EQ(c.Parameters.k_Hz, 100); }},
      {"  f0=0.5x;\r\n", "f0=0.5x", [](E c) { EXPECT_EQ(c.Parameters.F0, 0.3); }},
      {"  tparameter=nan;\r\n", "tparameter=nan", [](E c) { EXPECT_EQ(c.TParameter, 0.5); }},
      {"  optlinearconstant=x;\r\n", "optlinearconstant=x",
       [](E c) { EXPECT_EQ(c.NearContactOptLinearConstant, 5e-4); }},
      {"  color=red;\r\n  k=50;\r\n", "color=red", [](E c) { EXPECT_EQ(c.Parameters.k_Hz, 50); }},
      // Words: "active" is any word but "false", a mode other than
      // "alltoall" is manual, flags only "true".
      {"  active=no;\r\n  mode=pairs;\r\n  usegpu=TRUE;\r\n", "", [](E c) {
         EXPECT_TRUE(c.Active);
         EXPECT_EQ(c.IncidenceMatrixMode, sim::polyhedral::imManualSettings);
         EXPECT_FALSE(c.UseGPU);
       }},
      // A pair whose indices name no pair of sets (same set, outside, not
      // a number) is passed over; the next pair is read.
      {"  with contactpair;\r\n    cp1index=1; cp2index=1;\r\n    incontact=false;\r\n"
       "  with contactpair;\r\n    cp1index=0; cp2index=1;\r\n    incontact=false;\r\n",
       "cp2index=1", [](E c) {
         EXPECT_EQ(c.MadeSettingCount(), 1);
         EXPECT_FALSE(c.GetSettingsByPrimitiveIndices(1, 0)->fLocalActive);
       }},
      {"  with contactpair;\r\n    cp1index=0; cp2index=9;\r\n    beta=4;\r\n", "cp2index=9",
       [](E c) { EXPECT_EQ(c.MadeSettingCount(), 0); }},
      {"  with contactpair;\r\n    cp1index=z; cp2index=1;\r\n", "cp1index=z",
       [](E c) { EXPECT_EQ(c.MadeSettingCount(), 0); }},
      // A bad number of a pair keeps the pair's value; its "beta" gives it
      // its own parameters.
      {"  with contactpair;\r\n    cp1index=2; cp2index=0;\r\n    beta=0.5;\r\n    k=fast;\r\n", "k=fast",
       [](E c) {
         const sim::polyhedral::T3DContactSettings* s = c.GetSettingsByPrimitiveIndices(0, 2);
         EXPECT_FALSE(s->fUseDefaultValues);
         EXPECT_EQ(s->fLocalParameters.Beta, 0.5);
         EXPECT_EQ(s->fLocalParameters.k_Hz, 100);
       }},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Statements);
    Close();
    Open();
    TEngine3D e(3);
    TMessages messages;
    ReadText(std::string("icf\r\nwith contact3d;\r\n") + t.Statements +
             "with forces;\r\n  unenable=CrankSliderSpring.Damper;\r\nwith end;\r\n");
    if (*t.Reported) {
      ASSERT_EQ(messages.Texts.size(), 1u);
      EXPECT_NE(messages.Texts[0].find(t.Reported), std::string::npos) << messages.Texts[0];
    } else {
      EXPECT_TRUE(messages.Texts.empty());
    }
    t.Check(e.Engine);
    EXPECT_FALSE(Force("Damper")->Enabled());
  }
}

// A length of 0 or less between the points of a clipped segment is refused
// with the engine's warning; the length stays.
TEST_F(ConfigTextTest, Contact3DRefusesANonPositiveSpacing) {
  TEngine3D e(2);
  TMessages messages;
  ReadText("icf\r\nwith contact3d;\r\n  dl=0.02;\r\n  dl=0;\r\n  dl=-1;\r\nwith end;\r\n");
  EXPECT_EQ(e.Engine.DeltaLength(), 0.02);
  EXPECT_EQ(messages.Texts.size(), 1u);
}

TEST_F(ConfigTextTest, ForcesCutJointsAndGraphicObjects) {
  // All forces enabled and stiff: no "forces" section.
  EXPECT_EQ(IcfText("x.icf", icfAll).find("with forces;"), std::string::npos);
  // A force off and not stiff gets both statements.
  Force("Damper")->SetEnabled(false);
  Force("Damper")->SetStiff(false);
  EXPECT_NE(IcfText("x.icf", icfAll)
                .find("with forces;\r\n  unenable=CrankSliderSpring.Damper;\r\n  unstiff=CrankSliderSpring.Damper;\r\n"),
            std::string::npos);
  // Reading makes every force enabled and stiff first; names compare
  // without case and surrounding blanks; unknown names change nothing.
  TMessages messages;
  ReadText("icf\r\nwith forces;\r\n  unstiff=  crankSLIDERspring.SPRING ;\r\n  unenable=Nothing;\r\n"
           "with cjointdata;\r\n  frequency=10;\r\n  name=\"nowhere\";\r\n  beta=0.5;\r\n"
           "  name=\"WRISTPIN\";\r\n  frequency=250;\r\n  beta=x;\r\n"
           "with go_assignment;\r\n  body=\"Crank\"; index=0;\r\n  body=\"Rod\"; index=4;\r\n"
           "  body=\"Nobody\"; index=1;\r\nwith end;\r\n");
  EXPECT_TRUE(Force("Damper")->Enabled());
  EXPECT_TRUE(Force("Damper")->Stiff());
  EXPECT_FALSE(Force("Spring")->Stiff());
  EXPECT_TRUE(Force("Spring")->Enabled());
  auto* cut = dynamic_cast<sim::TSimCutJoint*>(sim::GetSimSubsystem(1)->CutJointList.Get(0));
  // "frequency" before a name and "beta" after an unknown name change
  // nothing; a bad number gives the conversion's value.
  EXPECT_EQ(cut->cFrequency(), 250);
  EXPECT_EQ(cut->cBeta(), 0);
  EXPECT_EQ(messages.Texts.size(), 1u);
  // An index equal to the number of graphic objects is refused.
  model::TZQMBSObject* m = sim::InputObject;
  EXPECT_EQ(m->GOList.Count(), 4);
  EXPECT_EQ(m->GetBodyByName("Crank")->GOIndex(), 0);
  EXPECT_EQ(m->GetBodyByName("Rod")->GOIndex(), m->GetBodyByName("Rod")->StoredGOIndex);
  // A "go_assignment" without statements gives every body its own picture.
  ReadText("icf\r\nwith go_assignment;\r\nwith end;\r\n");
  EXPECT_EQ(m->GetBodyByName("Crank")->GOIndex(), m->GetBodyByName("Crank")->StoredGOIndex);
}

TEST_F(ConfigTextTest, FinishConditionsBesideAndMissingFiles) {
  results::TFinishConditions& f = results::CurrentFinishConditions();
  // The finish conditions beside a configuration text that does not
  // exist are loaded all the same.
  f.GetItem(0).NumericalConstant = 3.5;
  ASSERT_TRUE(f.SaveToFile((ModelDir / "gone.fin").string()));
  f.GetItem(0).NumericalConstant = 1;
  sim::Tout = 7;
  ReadIcfFile((ModelDir / "gone.icf").string(), false, false, icfAll);
  EXPECT_EQ(f.GetItem(0).NumericalConstant, 3.5);
  EXPECT_EQ(sim::Tout, 7);
  // A text without a "fin" beside it leaves the conditions but the first
  // one's end time.
  f.GetItem(1).NumericalConstant = 42;
  ReadText("icf\r\nwith integr;\r\n  tout = 2;\r\nwith end;\r\n");
  EXPECT_EQ(f.GetItem(0).NumericalConstant, 2);
  EXPECT_EQ(f.GetItem(1).NumericalConstant, 42);
  // A failed write keeps the old file and reports text 398 with the path;
  // the finish conditions are saved all the same.
  const fs::path kept = ModelDir / "kept.icf";
  WriteAll(kept, "icf\r\nold\r\n");
  fs::permissions(ModelDir, fs::perms::owner_read | fs::perms::owner_exec);
  TMessages messages;
  WriteIcfFile(kept.string(), icfAll);
  fs::permissions(ModelDir, fs::perms::owner_all);
  if (::geteuid() != 0) {
    EXPECT_EQ(ReadAll(kept), "icf\r\nold\r\n");
    ASSERT_FALSE(messages.Texts.empty());
    EXPECT_NE(messages.Texts[0].find(kept.string()), std::string::npos);
  }
  // The automatic configuration is "last.icf" of the model folder, with
  // its finish conditions.
  std::string name;
  SaveIcfConfiguration(false, name, icfAll);
  EXPECT_EQ(name, (ModelDir / "last.icf").string());
  EXPECT_TRUE(fs::exists(ModelDir / "last.icf"));
  EXPECT_TRUE(fs::exists(ModelDir / "last.fin"));
  // The full configuration of a run writes it as its ".icf".
  InstallConfigText();
  sim::TMainObject::PureSaveFullCfg((ModelDir / "full").string());
  EXPECT_EQ(ReadAll(ModelDir / "full.icf"), IcfText((ModelDir / "full.icf").string(), icfAll));
  sim::FullCfgWriters.Configuration = nullptr;
}

TEST_F(ConfigTextTest, IdentifierControlFiles) {
  // A file that begins with a statement outside a section is read from its
  // first "identcontrol" record on; other records are passed over.
  const fs::path fic = ModelDir / "ramp.fic";
  WriteAll(fic,
           "  stray=1;\r\n"
           "with identcontrol;\r\n  name=k;\r\n  comments=\"ramp\";\r\n  enabled=false;\r\n"
           "  ordinate_type=points;\r\n  curve={\r\n    0\t1\tL\r\n    1\t2\tL\r\n  };\r\n  abscissa_type=time;\r\n"
           "with body;\r\n  name=x;\r\n"
           "with identcontrol;\r\n  name=k;\r\n  comments=\"second\";\r\n");
  ReadIdentControlFile(fic.string());
  ASSERT_EQ(sim::MainObject->IdentControlList.Count(), 2);
  const sim::TIdentifierControl* first = sim::MainObject->IdentControlList.Get(0);
  EXPECT_EQ(first->IdentName(), "k");
  EXPECT_EQ(first->Comments, "ramp");
  EXPECT_FALSE(first->Enabled);
  EXPECT_EQ(first->Curve->Count(), 2);
  EXPECT_EQ(sim::MainObject->IdentControlList.Get(1)->Comments, "second");
  // A variable of the control that the model cannot give stays, ignored
  // (unattended); one it can give is taken.
  base::RunMode = 1;
  ReadText("icf\r\nwith identcontrol;\r\n  name=k;\r\n  ordinate_type=variable;\r\n"
           "  with grvar;\r\n    name=q;\r\n    subs=1; ielem=1;\r\n    type=coor;\r\n    loctype=coor;\r\n"
           "  with grvar;\r\n    name=far;\r\n    subs=1; ielem=99;\r\n    type=coor;\r\n    loctype=coor;\r\n"
           "with end;\r\n");
  base::RunMode = 0;
  ASSERT_EQ(sim::MainObject->IdentControlList.Count(), 1);
  auto* ordinate = dynamic_cast<results::TVariableInfo*>(sim::MainObject->IdentControlList.Get(0)->OrdinateVariable.get());
  auto* abscissa = dynamic_cast<results::TVariableInfo*>(sim::MainObject->IdentControlList.Get(0)->AbscissaVariable.get());
  ASSERT_NE(ordinate, nullptr);
  ASSERT_NE(abscissa, nullptr);
  EXPECT_FALSE(ordinate->Ignored);
  EXPECT_TRUE(abscissa->Ignored);
  // Texts that are not ASCII are written in the model text's encoding and
  // read back as they were.
  sim::MainObject->IdentControlList.Get(0)->Comments = "жёсткость пружины";
  WriteIcfFile((ModelDir / "cyrillic.icf").string(), icfAll);
  sim::MainObject->IdentControlList.Clear();
  ReadIcfFile((ModelDir / "cyrillic.icf").string(), false, false, icfAll);
  ASSERT_EQ(sim::MainObject->IdentControlList.Count(), 1);
  EXPECT_EQ(sim::MainObject->IdentControlList.Get(0)->Comments, "жёсткость пружины");
  // Reading a configuration text replaces the controls by its own.
  ReadText("icf\r\nwith identcontrol;\r\n  name=k;\r\n  comments=\"only\";\r\nwith end;\r\n");
  ASSERT_EQ(sim::MainObject->IdentControlList.Count(), 1);
  EXPECT_EQ(sim::MainObject->IdentControlList.Get(0)->Comments, "only");
}

// A model without identifier controls, cut joints, windows, changed forces
// or contacts: the header, "integr", "solvers", the header of
// "go_assignment" alone, an empty line and "with end;".
TEST(ConfigTextMinimal, ModelWithoutState) {
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  sim::InstallModelRunPasses();
  const fs::path dir = fs::temp_directory_path() / ("zq-icf-min-" + std::to_string(::getpid())) / "PendulumModel";
  fs::remove_all(dir.parent_path());
  fs::create_directories(dir.parent_path());
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", dir);
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
  sim::ModelName = "PendulumModel";
  std::vector<std::string> headers;
  std::istringstream lines(IcfText((dir / "PendulumModel.icf").string(), icfAll));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("  ", 0) != 0) headers.push_back(line);
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"icf", "$ " + base::LocalisedStrings(111) + " PendulumModel",
                                               "with integr;", "with solvers;", "with go_assignment;", "",
                                               "with end;"}));
  sim::BatchRunHooks.FreeModel();
  fs::remove_all(dir.parent_path());
}

namespace {

// The summary's value after "  <Key>: ".
std::string SummaryValue(const std::string& Out, const std::string& Key) {
  const size_t at = Out.find("  " + Key + ": ");
  if (at == std::string::npos) return {};
  const size_t b = at + Key.size() + 4;
  return Out.substr(b, Out.find('\n', b) - b);
}

// zqrun's run of the model directories given as its command line.
std::string BatchRun(const std::vector<std::string>& Args) {
  sim::TBatchOptions options;
  std::string error;
  EXPECT_TRUE(sim::ParseBatchArguments(Args, options, error)) << error;
  std::ostringstream out, err;
  EXPECT_EQ(sim::RunModelDirectories(options, out, err), 0) << out.str() << err.str();
  return out.str();
}

}  // namespace

TEST(ConfigTextRuns, UnattendedRunsTakeTheModelsConfiguration) {
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  sim::InstallModelRunPasses();
  const fs::path root = fs::temp_directory_path() / ("zq-icf-runs-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path pendulum = root / "PendulumModel";
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", pendulum);
  // The sample ships the settings of zqrun's defaults.
  const fs::path own = pendulum / "PendulumModel.icf";
  ASSERT_TRUE(fs::exists(own));
  std::string text = ReadAll(own);
  const auto replace = [&text](const std::string& From, const std::string& To) {
    const size_t at = text.find(From);
    ASSERT_NE(at, std::string::npos) << From;
    text.replace(at, From.size(), To);
  };
  replace("  tout    =  1.00000000000000E+0000;", "  tout    =  5.00000000000000E-0001;");
  replace("method  = park;", "method  = bdf;");
  WriteAll(own, text);
  InstallConfigTextInRuns("");
  const std::string bdf = BatchRun({"/b", "--noxva", pendulum.string()});
  EXPECT_EQ(SummaryValue(bdf, "method"), sim::IntegrationMethodName(0)) << bdf;
  const double t = std::stod(SummaryValue(bdf, "final time"));
  EXPECT_GE(t, 0.5);
  EXPECT_LT(t, 0.52);
  EXPECT_NE(bdf.find("(PendulumModel.icf)"), std::string::npos);
  // The command line wins.
  const std::string longer = BatchRun({"/b", "--noxva", "--end=2", pendulum.string()});
  EXPECT_EQ(SummaryValue(longer, "method"), sim::IntegrationMethodName(0));
  EXPECT_GE(std::stod(SummaryValue(longer, "final time")), 2.0);
  EXPECT_LT(std::stod(SummaryValue(longer, "final time")), 2.02);
  // "last.icf" comes before "<model name>.icf".
  std::string last = text;
  last.replace(last.find("method  = bdf;"), 14, "method  = abm;");
  WriteAll(pendulum / "last.icf", last);
  EXPECT_EQ(SummaryValue(BatchRun({"/b", "--noxva", pendulum.string()}), "method"), sim::IntegrationMethodName(1));
  // A file named on the command line comes first.
  InstallConfigTextInRuns(own.string());
  EXPECT_EQ(SummaryValue(BatchRun({"/b", "--noxva", pendulum.string()}), "method"), sim::IntegrationMethodName(0));
  // Without any configuration text: zqrun's defaults.
  InstallConfigTextInRuns("");
  fs::remove(own);
  fs::remove(pendulum / "last.icf");
  const std::string plain = BatchRun({"/b", "--noxva", pendulum.string()});
  EXPECT_EQ(SummaryValue(plain, "method"), sim::IntegrationMethodName(sim::TBatchOptions().Method));
  EXPECT_GE(std::stod(SummaryValue(plain, "final time")), sim::TBatchOptions().EndTime);
  EXPECT_NE(plain.find("(default)"), std::string::npos);
  EXPECT_EQ(plain.find("configuration:"), std::string::npos);
  sim::BatchRunHooks.UseConfiguration = nullptr;
  fs::remove_all(root);
}

// A configuration text with a value that does not convert or is no finite
// number refuses the run: the message names the file, the line and the key,
// the exit code is 1, nothing is written and the text stays as it was. An
// empty or garbage text gives no run settings: the command line's and the
// defaults stand, credited to no text, whatever a run before set.
TEST(ConfigTextRuns, DamagedValuesRefuseTheRunAndEmptyTextsGiveNoSettings) {
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  sim::InstallModelRunPasses();
  const fs::path root = fs::temp_directory_path() / ("zq-icf-damaged-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path pendulum = root / "PendulumModel";
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel", pendulum);
  const fs::path own = pendulum / "PendulumModel.icf";
  const std::string sample = ReadAll(own);
  InstallConfigTextInRuns("");
  const auto run = [&](std::string& Out) {
    sim::TBatchOptions options;
    std::string error;
    EXPECT_TRUE(sim::ParseBatchArguments({"/b", pendulum.string()}, options, error)) << error;
    std::ostringstream out, err;
    const int code = sim::RunModelDirectories(options, out, err);
    Out = out.str() + err.str();
    return code;
  };
  struct TCase {
    const char *From, *To, *Key, *Value;
  };
  const TCase cases[] = {
      {"tout    =  1.00000000000000E+0000;", "tout    =  nan;", "tout", "nan"},
      {"step    =  1.00000000000000E-0002;", "step    =  inf;", "step", "inf"},
      {"error   =  1.00000000000000E-0006;", "error   =  xyz;", "error", "xyz"},
      {"method  = park;", "method  = park; h = -Inf;", "h", "-Inf"},
      {"nthreads=1;", "nthreads=one;", "nthreads", "one"},
      {"bdfminstep=1E-10;", "bdfminstep=1E-10x;", "bdfminstep", "1E-10x"},
      {"ppfrequency=500;", "ppfrequency=Nan;", "ppfrequency", "Nan"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.To);
    std::string text = sample;
    const size_t at = text.find(c.From);
    ASSERT_NE(at, std::string::npos) << c.From;
    text.replace(at, std::strlen(c.From), c.To);
    const int line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    WriteAll(own, text);
    fs::remove(pendulum / "PendulumModel.xva");
    std::string out;
    EXPECT_EQ(run(out), 1) << out;
    const std::string named = own.string() + ", line " + std::to_string(line) + ", key " + c.Key + ": the value " +
                              c.Value + " is not a finite number.";
    EXPECT_NE(out.find(named), std::string::npos) << named << "\n" << out;
    EXPECT_NE(out.find("rejected: the configuration"), std::string::npos) << out;
    EXPECT_EQ(out.find("final time"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(pendulum / "PendulumModel.xva"));
    EXPECT_EQ(ReadAll(own), text);
  }
  // A run of the text set for BDF leaves the method at BDF; an empty or a
  // garbage text after it gives the defaults, credited to no text.
  std::string bdf = sample;
  bdf.replace(bdf.find("method  = park;"), 15, "method  = bdf;");
  for (const std::string& text : {std::string(), std::string("\x01\x02garbage\r\n### ?? !!\r\nnot a text at all")}) {
    SCOPED_TRACE(text.size());
    WriteAll(own, bdf);
    std::string out;
    ASSERT_EQ(run(out), 0) << out;
    ASSERT_EQ(SummaryValue(out, "method"), sim::IntegrationMethodName(0)) << out;
    WriteAll(own, text);
    ASSERT_EQ(run(out), 0) << out;
    EXPECT_EQ(SummaryValue(out, "method"), sim::IntegrationMethodName(sim::TBatchOptions().Method)) << out;
    EXPECT_NE(out.find("method Park (default), tolerance 1E-6 (default), end time 1 s (default), output step 0.01 s (default)"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("configuration:"), std::string::npos) << out;
    EXPECT_EQ(ReadAll(own), text);
  }
  sim::BatchRunHooks.UseConfiguration = nullptr;
  fs::remove_all(root);
}

TEST_F(ConfigTextTest, PointPointJointStiffness) {
  sim::MainObject->CreatePPJointList();
  ASSERT_FALSE(sim::MainObject->PPJointList.empty());
  sim::TSimJoint* first = sim::MainObject->PPJointList.front();
  first->ppStiffness = 1e6;
  first->ppDamping = 50;
  first->ppAStiffness = 2e5;
  first->ppADamping = 0.5;
  // Only the user's stiffness type writes the joints.
  EXPECT_EQ(IcfText("x.icf", icfAll).find("ppjoint"), std::string::npos);
  sim::PPStiffnessType = 2;
  const std::string text = IcfText("x.icf", icfAll);
  const std::string name = first->jdata->GetFullName();
  EXPECT_NE(text.find("  ppjoint=\"" + name + "\";\r\n  ppjoint_param={1000000,50,200000,0.5};\r\n"),
            std::string::npos)
      << text;
  for (sim::TSimJoint* j : sim::MainObject->PPJointList) j->ppStiffness = j->ppDamping = j->ppAStiffness = j->ppADamping = 0;
  ReadText(text);
  EXPECT_EQ(first->ppStiffness, 1e6);
  EXPECT_EQ(first->ppDamping, 50);
  EXPECT_EQ(first->ppAStiffness, 2e5);
  EXPECT_EQ(first->ppADamping, 0.5);
  // Three or five numbers, or a joint that is not there, change nothing;
  // the current joint holds across "solvers" sections of one reading.
  ReadText("icf\r\nwith solvers;\r\n  ppjoint=\"" + name + "\";\r\n  ppjoint_param={1,2,3};\r\n"
           "  ppjoint_param={1,2,3,4,5};\r\nwith solvers;\r\n  ppjoint_param=(7,8,9,10);\r\n"
           "  ppjoint=\"nowhere\";\r\n  ppjoint_param={11,12,13,14};\r\nwith end;\r\n");
  EXPECT_EQ(first->ppStiffness, 7);
  EXPECT_EQ(first->ppADamping, 10);
  // A new reading starts without a current joint.
  ReadText("icf\r\nwith solvers;\r\n  ppjoint_param={1,2,3,4};\r\nwith end;\r\n");
  EXPECT_EQ(first->ppStiffness, 7);
}

// Texts that are no configuration as written (damaged, cut, with lines
// ended by CR alone): what a reading keeps is written, and that text read
// again gives the same configuration, again and again.
TEST_F(ConfigTextTest, WhatAReadingKeepsIsWrittenAndReadsAgainAsItself) {
  const fs::path file = ModelDir / "again.icf";
  const std::vector<std::string> texts = {
      // A statement the text's end leaves open, after lines ended by LF
      // and by CR alone.
      std::string("\nwith pneumatics;\r="),
      std::string("icf\r\nwith ast;\r\n  astfile=\"front.ast"),
      std::string("icf\r\nwith graphwindow; \r\n  caption=\"a; b\r\n  left=3"),
      // A record whose header ends its line with a blank, after the title.
      std::string("icf\nwith pneumatic_system; \n  name=x;\nwith end;\n"),
      std::string("icf\r\nwith histogramwindow;\r\n  with grvar;\r\n  name=\"x\";\r\n  $ note\r\n"),
  };
  TMessages messages;
  for (const std::string& t : texts) {
    WriteAll(file, t);
    ReadIcfFile(file.string(), false, false, icfAll);
    const std::string first = IcfText(file.string(), icfAll);
    WriteIcfFile(file.string(), icfAll);
    ReadIcfFile(file.string(), false, false, icfAll);
    const std::string second = IcfText(file.string(), icfAll);
    EXPECT_EQ(second, first) << "text: " << t;
    // And once more: the text a reading gives is a fixed point.
    WriteIcfFile(file.string(), icfAll);
    EXPECT_EQ(ReadAll(file), second);
    ReadIcfFile(file.string(), false, false, icfAll);
    EXPECT_EQ(IcfText(file.string(), icfAll), second) << "text: " << t;
  }
}
