// The hook tables of the simulation layer and of a run's hosting after the
// library's own start-up: every member that a behaviour needs is filled by
// an installer of the program. Each table names the members it leaves empty
// on purpose, or that a window or a run fills only for its own time; a hook
// added without an installer fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/TireReductionHooks.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"

using namespace zq;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class StartedSimulationLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

}  // namespace

TEST_F(StartedSimulationLayer, TheHostingWindowsHooksAreFilledOnlyForARun) {
  // A run's hosting (the simulation window, the CAD wizard, an unattended
  // run) fills what it needs of these for the time of that run and puts
  // the table back afterwards; between runs every member is empty, and the
  // driver calls none of them while it is.
  EXPECT_EQ(HookTableFindings(sim::IntegrationFunctions,
                              {"ForcesInResultWindows", "StoreStepResults", "PrepareForIntegration", "IntegrationDone",
                               "SetCurrSimParams", "DoPause"},
                              /*OnlyHooks=*/false),
            "");
}

TEST_F(StartedSimulationLayer, TheTreePassHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::TreePassHooks,
                              {
                                  // Every pass refreshes every subsystem (the refresh
                                  // also clears its body loads): no force is known to
                                  // depend on one coordinate only.
                                  "ForceDependsOnCoordinate",
                              }),
            "");
}

TEST_F(StartedSimulationLayer, TheTreeEvaluationHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::TreeEvaluationHooks, {}), "");
}

TEST_F(StartedSimulationLayer, TheBatchRunHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::BatchRunHooks,
                              {
                                  // Filled by zqrun's own start-up: its runs take
                                  // their settings and initial state from the model
                                  // folder's configuration and name the initial state
                                  // in the summary. The library's unattended runs (the
                                  // host's command 2) run with the settings of their
                                  // command line; they also drop the finish
                                  // conditions the shared start-up installs, and run
                                  // to their end time.
                                  "InitialState", "UseConfiguration",
                              }),
            "");
}

TEST_F(StartedSimulationLayer, TheCutJointServicesAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::CutJointServices, {}), "");
}

TEST_F(StartedSimulationLayer, TheContactQueriesAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::ContactQueryHooks, {}), "");
}

TEST_F(StartedSimulationLayer, ThePneumaticHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::PneumaticHooks, {}), "");
}

TEST_F(StartedSimulationLayer, TheTreeEquationServicesAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::TreeEquationServices, {}), "");
}

TEST_F(StartedSimulationLayer, TheTireReductionHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::TireReductionHooks(),
                              {
                                  // Set by the window that runs the condensation
                                  // (the linear-analysis window's tire tab) when it
                                  // runs it: the forces are evaluated its way.
                                  "EvaluateForces",
                              }),
            "");
}
