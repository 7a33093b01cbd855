// The hook tables after the library's own start-up: every member that a
// behaviour needs is filled by an installer of the program, not only by the
// tests of that behaviour. Each table names the members it leaves empty on
// purpose; a hook added without an installer fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class StartedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

}  // namespace

TEST_F(StartedLibrary, TheRunPassesAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::RunModelPasses,
                              {
                                  // Set by the windows of a run for its time only.
                                  "LinearAnalysisStopRequested",
                                  // Empty on purpose: the driver then evaluates the trees and
                                  // corrects their constraints with the integration's own
                                  // routines, which is what every run does.
                                  "ComputeTreeEquations", "CorrectTreeConstraints",
                                  // Set for the time of a run whose finish conditions
                                  // ask more than its end time (InstallFinishChecks).
                                  "FinishRatio", "FinishConditionsHold",
                                  // The model's step-end event: nothing in the program
                                  // assigns it (the driver fires it only when set).
                                  "ComStepEnd",
                              }),
            "");
}

TEST_F(StartedLibrary, TheMainObjectsHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::MainObjectHooks,
                              {
                                  // The input model's own check is the one a model is
                                  // opened with; the hook lets a test stand in for it.
                                  "VerifyModel",
                              }),
            "");
}
