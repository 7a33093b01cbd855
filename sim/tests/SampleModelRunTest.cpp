// The sample model directories of data/samples opened into the simulation
// model: subsystems built from the input model with their counts, layout
// and initial state taken from the model text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquationHelpers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const fs::path Samples = fs::path(ZQ_SOURCE_DIR) / "data" / "samples";

std::string ModelText(const std::string& Name) {
  std::ifstream in(Samples / Name / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values of "Key=" in the model text, in order.
std::vector<double> Values(const std::string& Text, const std::string& Key) {
  std::vector<double> v;
  const std::regex re("(^|[^A-Za-z0-9_])" + Key + "\\s*=\\s*([-+0-9.eE]+)");
  for (auto it = std::sregex_iterator(Text.begin(), Text.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[2].str()));
  return v;
}

class SampleModelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Base0.SetName("Base0");
    OldBase = model::Base0Body;
    model::Base0Body = &Base0;
    OldData = base::DataDirectory;
    base::DataDirectory = Samples.string();
    OldBatch = BatchRunHooks;
    OldPasses = RunModelPasses;
    OldTreePasses = TreePassHooks;
    OldEvaluation = TreeEvaluationHooks;
    OldCutServices = CutJointServices;
    InitMainObjectUnit();
  }
  void TearDown() override {
    FreeMainObjectUnit();
    BatchRunHooks = OldBatch;
    RunModelPasses = OldPasses;
    TreePassHooks = OldTreePasses;
    TreeEvaluationHooks = OldEvaluation;
    CutJointServices = OldCutServices;
    SimulationModelName.clear();
    base::DataDirectory = OldData;
    model::Base0Body = OldBase;
    platform::SetMessageHandler(OldHandler);
    base::FreeLocalisedStrings();
  }
  bool Open(const std::string& Name) {
    SimulationModelName = Name;
    return MainObject->OpenObject(nullptr, "", false);
  }
  std::string Shown() const {
    std::string s;
    for (const auto& m : Messages) s += m + "\n";
    return s;
  }

  model::TBody Base0;
  model::TBody* OldBase = nullptr;
  std::string OldData;
  TBatchRunHooks OldBatch;
  TRunModelPasses OldPasses;
  TTreePassHooks OldTreePasses;
  TTreeEvaluationHooks OldEvaluation;
  TCutJointServices OldCutServices;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
};

TEST_F(SampleModelRun, ThePendulumOpensWithOneCoordinateAtItsInitialAngle) {
  const std::string text = ModelText("PendulumModel");
  const std::vector<double> x0 = Values(text, "x0");
  ASSERT_EQ(x0.size(), 1u);
  ASSERT_TRUE(Open("PendulumModel")) << Shown();
  EXPECT_EQ(SimSubsystemCount(), 1);
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->BodyCount(), 1);
  EXPECT_EQ(ss->SizeCount(), 1);
  EXPECT_EQ(ss->VarCount(), 1);
  ASSERT_TRUE(ss->xss[1]);
  EXPECT_NEAR(ss->xss[1][1], x0[0] * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(ss->xss[2][1], 0.0);
  ASSERT_EQ(TreeList->Count(), 1);
  EXPECT_EQ(TreeList->First()->GSize, 1);
  // The body carries the sample's mass.
  const std::vector<double> m = Values(text, "m");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(1))->Mass(), m[0]);
}

// The pendulum run by the batch runner from a copy of its directory: the
// period measured over ten swings from the written frames against the closed
// form 4 sqrt(I_O/(m g d)) K(sin(theta0/2)) with the sample's own numbers.
// Turning points are where the velocity changes sign between frames; the
// crossing is interpolated linearly, exact to O(h^3) there since the
// velocity's second derivative vanishes at a turning point. With a local
// tolerance of 1e-9 (BDF) or 1e-10 (Park, second order, so its phase error
// per period is larger) the phase error over ten swings stays below 1e-6 s,
// so 1e-6 relative on the period is the bound for both.
TEST_F(SampleModelRun, ThePendulumSwingsWithTheClosedFormPeriod) {
  const std::string text = ModelText("PendulumModel");
  const double m = Values(text, "m").at(0), d = -Values(text, "rcz").at(0), Jc = Values(text, "iyy").at(0);
  const double theta0 = Values(text, "x0").at(0) * std::numbers::pi / 180;
  const double g = 9.81, I_O = Jc + m * d * d;
  const double period = 4 * std::sqrt(I_O / (m * g * d)) * std::comp_ellint_1(std::sin(theta0 / 2));

  InstallModelRunPasses();
  // BDF (variable order) and Park (second order, tree-wide solve).
  struct TCase {
    const char* Method;
    double Tolerance;
  };
  for (const TCase& c : {TCase{"bdf", 1e-9}, TCase{"park", 1e-10}}) {
    SCOPED_TRACE(c.Method);
    const fs::path dir = fs::temp_directory_path() / ("zq-pendulum-" + std::to_string(::getpid())) / "PendulumModel";
    fs::create_directories(dir);
    fs::copy_file(Samples / "PendulumModel" / "input.dat", dir / "input.dat", fs::copy_options::overwrite_existing);
    TBatchOptions o;
    o.ModelDirs = {dir.string()};
    o.Method = IntegrationMethodOfName(c.Method);
    o.Tolerance = c.Tolerance;
    o.EndTime = 10.5 * period;
    o.OutputStep = 0.002;
    o.Batch = true;
    o.DoubleResults = true;
    std::ostringstream out, err;
    ASSERT_EQ(RunModelDirectories(o, out, err), 0) << out.str() << err.str();

    std::ifstream xva(dir / "PendulumModel.xva", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(xva)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    ASSERT_EQ(std::string(bytes.data(), 4), "xvad");
    const size_t frames = (bytes.size() - 8) / (4 * sizeof(double));
    std::vector<double> f(frames * 4);
    std::memcpy(f.data(), bytes.data() + 8, frames * 4 * sizeof(double));
    // Turning points on the far side (velocity from - to +), one per period.
    std::vector<double> turns;
    for (size_t k = 1; k < frames; ++k) {
      const double t0 = f[4 * (k - 1)], v0 = f[4 * (k - 1) + 2], t1 = f[4 * k], v1 = f[4 * k + 2];
      if (v0 < 0 && v1 >= 0) turns.push_back(t0 + (t1 - t0) * (-v0) / (v1 - v0));
    }
    ASSERT_GE(turns.size(), 10u) << out.str();
    const double measured = (turns[9] - turns[0]) / 9;
    EXPECT_NEAR(measured, period, 1e-6 * period) << out.str();
    std::error_code ec;
    fs::remove_all(dir.parent_path(), ec);
  }
}

// The crank-slider's loop is closed by the cut joint "Wristpin": the tree
// holds the three joints' coordinates, the cut joint its own after them, and
// opening the model sizes the cut joint's constraint arrays (a run reads
// them in its first constraint pass).
TEST_F(SampleModelRun, TheCrankSliderOpensWithItsCutJointReady) {
  ASSERT_TRUE(Open("CrankSliderModel")) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->SizeCount(), 3);
  EXPECT_EQ(ss->VarCount(), 4);
  ASSERT_EQ(ss->CutJointList.Count(), 1);
  auto* cut = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(0));
  ASSERT_NE(cut, nullptr);
  EXPECT_GT(cut->NMaxConstraints, 0);
  for (int l = 1; l <= 3; ++l) EXPECT_TRUE(cut->LocalConstraints[l]) << l;
  // A run gives the cut joint the joint matrix of its subsystem.
  InstallModelRunPasses();
  ASSERT_TRUE(CutJointServices.JointMatrix);
  EXPECT_EQ(CutJointServices.JointMatrix(1), ss->SJointMatrix.data());
  EXPECT_EQ(ss->SJointMatrix.size(), 4u);
  // The initial positions of the tree joints, from the model text.
  const std::vector<double> x0 = Values(ModelText("CrankSliderModel"), "x0");
  ASSERT_EQ(x0.size(), 3u);
  EXPECT_NEAR(ss->xss[1][1], x0[0] * std::numbers::pi / 180, 1e-12);
  EXPECT_NEAR(ss->xss[1][2], x0[1] * std::numbers::pi / 180, 1e-12);
  EXPECT_NEAR(ss->xss[1][3], x0[2], 1e-12);
}

}  // namespace
