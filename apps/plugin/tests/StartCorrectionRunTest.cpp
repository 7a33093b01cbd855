// Runs of the sample crank-slider after the library's own start-up, as the
// host's load runs it: the cut joint at the wrist pin hears when the start
// correction begins and how it ended (well, or with joints fixed so that no
// position closes the loop, which the run tells with the text of
// simulation error 55), and with compliant joints it keeps its reaction at
// time 0 as its initial force.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

class StartedLibraryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    OldMessages = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Root = fs::temp_directory_path() / ("zq-start-run-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    platform::SetMessageHandler(OldMessages);
    apps::ShutdownUnits();
    fs::remove_all(Root);
  }
  // The sample in a folder of its own, opened as the simulation model;
  // Flags follow the crank's and the slider's written positions. The run
  // settings: Park to 0.02 s at 0.01 s, no files.
  sim::TSimCutJoint* Open(const std::string& Case, const std::string& CrankFlags, const std::string& GuideFlags) {
    const fs::path dir = Root / Case / "CrankSliderModel";
    fs::create_directories(dir.parent_path());
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "CrankSliderModel", dir);
    std::ifstream in(dir / "input.dat", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    in.close();
    std::string text = s.str();
    for (auto [after, value, flags] : {std::tuple{"name=\"Crankshaft\"", "x0=30;", CrankFlags},
                                       std::tuple{"name=\"Guide\"", "x0=0.3824065295;", GuideFlags}}) {
      const size_t at = text.find(value, text.find(after));
      EXPECT_NE(at, std::string::npos) << value;
      if (at != std::string::npos) text.insert(at + std::string(value).size(), flags);
    }
    std::ofstream(dir / "input.dat", std::ios::binary | std::ios::trunc) << text;
    std::string error;
    EXPECT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 1e-8;
    sim::OutputStep = 0.01;
    sim::Tout = 0.02;
    sim::SaveXVA = false;
    sim::UseAutoVars = false;
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
    if (!ss) return nullptr;
    for (int k = 0; k < ss->CutJointList.Count(); ++k)
      if (auto* c = dynamic_cast<sim::TSimCutJoint*>(ss->CutJointList.Get(k))) return c;
    return nullptr;
  }
  fs::path Root;
  std::vector<std::string> Messages;
  platform::TMessageHandler OldMessages;
};

}  // namespace

// The crank's joint fixed at 40 degrees: the correction closes the loop
// around it. The slider's fixed besides, at its place for 30 degrees: no
// position closes the loop; the run says so and does not start.
TEST_F(StartedLibraryRun, TheCutJointsHearOfTheStartCorrectionAndHowItEnded) {
  struct TCase {
    const char* Name;
    std::string Guide;
    std::vector<std::string> Heard;
    int Result;
  } cases[] = {{"closes", "", {"start", "end: closed"}, 0},
               {"cannot-close", " fixation=true;", {"start", "end: not closed"}, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    sim::TSimCutJoint* wristpin = Open(c.Name, " x0=40; fixation=true;", c.Guide);
    ASSERT_NE(wristpin, nullptr);
    std::vector<std::string> heard;
    wristpin->fOnCalculationStart = [&] { heard.push_back("start"); };
    wristpin->fOnCalculationEnd = [&](bool Success) { heard.push_back(Success ? "end: closed" : "end: not closed"); };
    EXPECT_EQ(sim::IntegrateModel(0), c.Result);
    EXPECT_EQ(heard, c.Heard);
    if (c.Result == 0)
      EXPECT_TRUE(Messages.empty());
    else
      EXPECT_EQ(Messages, (std::vector<std::string>{base::LocalisedStrings(373)}));
    sim::BatchRunHooks.FreeModel();
  }
  EXPECT_EQ(base::LocalisedStrings(373), "The initial constraints are not satisfied.");
}

// With compliant joints the wrist pin starts with the reaction it carries at
// time 0 as its initial force and moment, to be applied in its first
// computation; without them it keeps none.
TEST_F(StartedLibraryRun, CompliantJointsStartWithTheirReactionsAtTimeZero) {
  for (bool compliant : {true, false}) {
    SCOPED_TRACE(compliant);
    sim::TSimCutJoint* wristpin = Open(compliant ? "compliant" : "rigid", "", "");
    ASSERT_NE(wristpin, nullptr);
    sim::MainObject->GlobalCompliant = compliant;
    bool first = true;
    numerics::TVector3 force(0.0), force0(0.0), moment(0.0), moment0(0.0);
    bool firstComputation = false;
    const auto saved = sim::IntegrationFunctions.StoreStepResults;
    sim::IntegrationFunctions.StoreStepResults = [&] {
      if (!first) return;
      first = false;
      force = wristpin->Force;
      force0 = wristpin->Force0;
      moment = wristpin->Moments[2];
      moment0 = wristpin->Moment0;
      firstComputation = wristpin->FirstComputation;
    };
    EXPECT_EQ(sim::IntegrateModel(0), 0);
    sim::IntegrationFunctions.StoreStepResults = saved;
    if (compliant) {
      EXPECT_TRUE(firstComputation);
      EXPECT_EQ(force0.sub(force).abs(), 0.0);
      EXPECT_EQ(moment0.sub(moment).abs(), 0.0);
    } else {
      EXPECT_FALSE(firstComputation);
      EXPECT_EQ(force0.abs(), 0.0);
    }
    sim::BatchRunHooks.FreeModel();
  }
}
