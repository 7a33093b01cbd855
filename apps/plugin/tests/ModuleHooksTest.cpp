// The special modules' hooks after the library's own start-up: the hook
// tables of the pneumatics and the flexible bodies, and the single hooks
// through which the lower layers reach the ballast, the pneumatics, the
// flexible bodies and the user libraries, are filled by the modules'
// installers, except an explicit, commented list; a hook added later
// without an installer fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "extlib/CallbackRoutines.h"
#include "linan/TreeCoordinates.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tire/TireModelReducer.h"
#include "modules/ballast/Overlay.h"
#include "modules/ballast/ui/BallastForm.h"
#include "modules/pneumatics/network/PSElements.h"
#include "modules/pneumatics/network/PSRun.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/IntegrationForm.h"

using namespace zq;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class ModuleHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

// The single hooks of the modules, listed as one table.
struct TModuleHooks {
  template <class F>
  void VisitHooks(F&& Visit) {
    // User libraries.
    Visit("extlib::RecomputeWholeModel", extlib::RecomputeWholeModel);
    Visit("sim::NewLibraryClass", sim::NewLibraryClass);
    Visit("sim::FreeExternalLibraryWizard", sim::FreeExternalLibraryWizard);
    Visit("library list OnChange", sim::SimulExternalLibraries->OnChange);
    Visit("library list OnChangeEquationSet", sim::SimulExternalLibraries->OnChangeEquationSet);
    Visit("library list OnShowWizardVariables", sim::SimulExternalLibraries->OnShowWizardVariables);
    // Ballast.
    Visit("ballast::InstallOverlay", modules::ballast::InstallOverlay);
    Visit("ballast::RegenerateBallastLayer", modules::ballast::RegenerateBallastLayer);
    // Pneumatics.
    Visit("pneumatics::RigidChamberUserValues", modules::pneumatics::RigidChamberUserValues);
    Visit("PneumaticsPageHooks.Presented", simshell::PneumaticsPageHooks.Presented);
    Visit("PneumaticsPageHooks.Create", simshell::PneumaticsPageHooks.Create);
    Visit("PneumaticsPageHooks.Refresh", simshell::PneumaticsPageHooks.Refresh);
    // Flexible bodies.
    Visit("ancf::GroundBodyOfModel", modules::ancf::TTireTestRigParameters::GroundBodyOfModel);
    Visit("ancf::ReducedTireThreadStepEnd", modules::ancf::ReducedTireThreadStepEnd);
    Visit("linan::IsFlexibleSubsystem", linan::IsFlexibleSubsystem);
    Visit("linan::FlexibleCoordinateGroups", linan::FlexibleCoordinateGroups);
    Visit("sim::AddFlexibleBodiesEnergy", sim::AddFlexibleBodiesEnergy);
    Visit("sim::CountedWithFlexibleBodies", sim::CountedWithFlexibleBodies);
    Visit("sim::FlexibleBodiesKineticEnergy", sim::FlexibleBodiesKineticEnergy);
    Visit("sim::PressurisedFlexibleBodies", sim::PressurisedFlexibleBodies);
    Visit("simshell::IcfFlexibleBodies", simshell::IcfFlexibleBodies);
    Visit("ANCFPageHooks.Presented", simshell::ANCFPageHooks.Presented);
    Visit("ANCFPageHooks.Create", simshell::ANCFPageHooks.Create);
    Visit("ANCFPageHooks.Refresh", simshell::ANCFPageHooks.Refresh);
  }
};

}  // namespace

TEST_F(ModuleHooks, ThePneumaticSystemsHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(sim::PneumaticHooks, {}), "");
  EXPECT_EQ(HookTableFindings(modules::pneumatics::RunServices(),
                              {
                                  // Their defaults are the run's: Gauss-Jordan elimination and the
                                  // simulation's error code.
                                  "Solver",
                                  "Error",
                              },
                              false),
            "");
}

TEST_F(ModuleHooks, TheFlexibleBodiesThreadStagesAreFilled) {
  EXPECT_EQ(HookTableFindings(modules::ancf::ANCFThreadStages, {}), "");
}

TEST_F(ModuleHooks, TheModulesSingleHooksAreFilled) {
  ASSERT_NE(sim::SimulExternalLibraries, nullptr);
  TModuleHooks hooks;
  EXPECT_EQ(HookTableFindings(hooks,
                              {
                                  // Nothing listens to every change of the library list.
                                  "library list OnChange",
                              },
                              false),
            "");
}
