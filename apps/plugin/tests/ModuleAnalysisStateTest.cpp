// What the special modules answer of a model opened after the library's own
// start-up: the ballast adds no force while the static equilibrium is
// searched (the call zqrun --equilibrium makes) and gives its particles
// their weight in a run's pass; the simulation model knows its pneumatic
// systems through the pneumatics unit; the last configuration's restore
// refreshes a model with flexible bodies.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "linan/StaticEquilibrium.h"
#include "modules/ballast/SimBallast.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/config/ConfigurationSets.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

class ModuleState : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    Root = fs::temp_directory_path() / ("zq-module-state-" + std::to_string(::getpid()));
    fs::remove_all(Root);
  }
  void TearDown() override {
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    apps::ShutdownUnits();
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // A copy of the sample, opened.
  fs::path OpenSample(const std::string& Sample) {
    if (sim::BatchRunHooks.FreeModel && sim::SimulationModelObject) sim::BatchRunHooks.FreeModel();
    const fs::path dir = Root / Sample;
    fs::create_directories(Root);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample, dir, fs::copy_options::recursive);
    std::string error;
    EXPECT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
    return dir;
  }
  fs::path Root;
};

// The restore's steps of a batch run, counting the refreshes of the model's
// expressions.
class TCountingSteps : public simshell::TConfigurationSteps {
 public:
  bool BatchMode() override { return true; }
  void RefreshExpressions() override {
    ++Refreshes;
    TConfigurationSteps::RefreshExpressions();
  }
  int Refreshes = 0;
};

}  // namespace

TEST_F(ModuleState, TheBallastAddsNoForceWhileTheStaticEquilibriumIsSearched) {
  OpenSample("BallastModel");
  modules::ballast::TSimBallast* layer = modules::ballast::CurrentBallast;
  ASSERT_NE(layer, nullptr);
  ASSERT_GE(layer->BallastBodyCount(), 1);
  // What the layer's passes add to its first particle, and whether the
  // search was on.
  struct TPass {
    double Added;
    bool Searching;
  };
  std::vector<TPass> passes;
  const auto saved = sim::TreePassHooks.SubsystemForces;
  ASSERT_TRUE(saved);
  // The force on particle 1 in the layer's row of the run's body loads.
  auto load = [layer] {
    numerics::TVector3 *forces = nullptr, *moments = nullptr;
    size_t rows = 0;
    return sim::BodyLoadRows(layer->ssIndex, forces, moments, rows) && rows > 1 ? forces[1]
                                                                                 : numerics::TVector3(0.0);
  };
  sim::TreePassHooks.SubsystemForces = [&](sim::TSimSubsystem& ss, int Tree, int Index) {
    const bool particle = &ss == layer;
    const numerics::TVector3 before = particle ? load() : numerics::TVector3(0.0);
    saved(ss, Tree, Index);
    if (particle) passes.push_back({load().sub(before).abs(), sim::EquilibriumSearch});
  };
  struct TRestore {
    decltype(sim::TreePassHooks.SubsystemForces) Saved;
    ~TRestore() { sim::TreePassHooks.SubsystemForces = Saved; }
  } restore{saved};

  EXPECT_TRUE(linan::SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr));
  ASSERT_FALSE(passes.empty());
  for (const TPass& p : passes) {
    EXPECT_TRUE(p.Searching);
    EXPECT_EQ(p.Added, 0);
  }
  EXPECT_FALSE(sim::EquilibriumSearch);

  // Outside the search the layer's pass gives the particle at least its
  // weight (it may lie on others).
  passes.clear();
  sim::TreePassHooks.SubsystemForces(*layer, 1, -1);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_FALSE(passes[0].Searching);
  EXPECT_GT(passes[0].Added, 0.5 * 9.81 * layer->ArrayOfBody.Get(1)->Mass());
}

TEST_F(ModuleState, TheSimulationModelKnowsItsPneumaticSystems) {
  OpenSample("TwoChamberModel");
  // The systems come with the model's configuration text.
  TCountingSteps steps;
  sim::ModelFolder = (Root / "TwoChamberModel").string();
  sim::ModelName = "TwoChamberModel";
  simshell::TConfigurationRequests requests;
  requests.IcfFileName = "TwoChamberModel.icf";
  simshell::RestoreLastConfiguration(requests, steps);
  EXPECT_TRUE(sim::MainObject->PSPresented());
  OpenSample("PendulumModel");
  EXPECT_FALSE(sim::MainObject->PSPresented());
}

TEST_F(ModuleState, TheLastConfigurationRefreshesAModelWithFlexibleBodies) {
  const struct {
    const char* Sample;
    int Refreshes;
  } cases[] = {{"AncfCantileverModel", 1}, {"PendulumModel", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sample);
    const fs::path dir = OpenSample(c.Sample);
    sim::ModelFolder = dir.string();
    sim::ModelName = c.Sample;
    TCountingSteps steps;
    simshell::TConfigurationRequests requests;
    simshell::RestoreLastConfiguration(requests, steps);
    EXPECT_EQ(steps.Refreshes, c.Refreshes);
  }
}
