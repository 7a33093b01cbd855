// The hook tables of the editor forms, the linear analysis windows, the
// expressions, the model's data items and the CAD host link after the
// library's own start-up: every member that a behaviour needs is filled by an
// installer of the program. Each table names the members it leaves empty on
// purpose; a hook added without an installer fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "cad/host/CadExport.h"
#include "cad/host/HostCommands.h"
#include "expr/ZQFunctions.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/JointDataForms.h"
#include "forms/joints/JointFormServices.h"
#include "linan/CoordinateEditor.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/IdentifierFrame.h"
#include "linan/ui/LinForm.h"
#include "linan/ui/RootForm.h"
#include "model/data/DataItems.h"
#include "platform/HeldInput.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "platform/ui/Controls.h"
#include "sim/core/MainObject.h"

using namespace zq;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class StartedEditorLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string work = apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

// The model's data-item services, listed here: a member added to either
// table stops this file from compiling until it is listed.
struct TSimulationDataHooks {
  model::TSimulationDataServices& T;
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ModelObject", T.ModelObject);
    Visit("SubsystemModel", T.SubsystemModel);
    Visit("GetRefreshElements", T.GetRefreshElements);
    Visit("RefreshExpressions", T.RefreshExpressions);
  }
};
static_assert(sizeof(model::TSimulationDataServices) == 4 * HookSize);
struct TUnitHooks {
  model::TUnitServices& T;
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("UnitToSIFactor", T.UnitToSIFactor);
    Visit("SIToUnitFactor", T.SIToUnitFactor);
    Visit("UnitCaption", T.UnitCaption);
  }
};
static_assert(sizeof(model::TUnitServices) == 3 * HookSize);

}  // namespace

TEST_F(StartedEditorLibrary, TheEditorFormsTablesAreFilled) {
  EXPECT_EQ(HookTableFindings(forms::TimeFormHooks(), {}), "");
  EXPECT_EQ(HookTableFindings(forms::ScalarForceFormClass(), {}), "");
  EXPECT_EQ(HookTableFindings(forms::NormalPicking(), {}), "");
}

TEST_F(StartedEditorLibrary, TheLinearAnalysisTablesAreFilled) {
  EXPECT_EQ(HookTableFindings(linan::LinFormHooks(), {}), "");
  EXPECT_EQ(HookTableFindings(linan::RootLocusWindowHooks(), {}), "");
  EXPECT_EQ(HookTableFindings(linan::EquilibriumServices(), {}), "");
  EXPECT_EQ(HookTableFindings(linan::CoordinateEditorServices(), {}), "");
  EXPECT_EQ(HookTableFindings(linan::IdentifierFrameServices,
                              {
                                  // Their defaults are the program's own: the
                                  // simulation's model, its first subsystem's
                                  // identifiers and the element drop-down.
                                  "SimulationModelObject",
                                  "FirstSubsystemIdentifiers",
                                  "OpenSubsystemList",
                                  // Filled by the simulation data module for
                                  // its lifetime (the simulation window's).
                                  "IdentifiersChanged",
                                  "EquateIdentifiers",
                                  "EquateSelectedIdent",
                              }),
            "");
}

TEST_F(StartedEditorLibrary, TheExpressionsAndDataItemsTablesAreFilled) {
  EXPECT_EQ(HookTableFindings(expr::FunctionServices, {}), "");
  TSimulationDataHooks data{model::SimulationDataServices};
  EXPECT_EQ(HookTableFindings(data, {}, false), "");
  TUnitHooks units{model::UnitServices};
  EXPECT_EQ(HookTableFindings(units, {}, false), "");
}

TEST_F(StartedEditorLibrary, TheHostLinkTablesAreFilled) {
  EXPECT_EQ(HookTableFindings(cad::HostCommandHooks, {}), "");
  EXPECT_EQ(HookTableFindings(cad::CadExportHooks,
                              {
                                  // Bound to the writer by every export walk
                                  // for its time only.
                                  "Progress",
                                  "OpenAssembly",
                                  "CloseAssembly",
                                  "TextLines",
                                  "Part",
                                  "Mate",
                                  "Cam",
                                  "Gear",
                              }),
            "");
}

// The queue of keys that long work looks into ("press a key to stop") is
// the windowing layer's.
TEST_F(StartedEditorLibrary, TheHeldInputServicesAreFilled) {
  EXPECT_EQ(HookTableFindings(platform::HeldInputServices(), {}), "");
}

// The simulation inspector's default place is centred on the real screen,
// not on the 1024 x 768 desktop assumed without windows.
TEST_F(StartedEditorLibrary, TheInspectorIsCentredOnTheScreen) {
  const int width = ui::Screen().Width(), height = ui::Screen().Height();
  ASSERT_GT(width, 0);
  ASSERT_FALSE(width == 1024 && height == 768) << "the test needs a screen of another size";
  const sim::TInspectorPlacement p = sim::InspectorPlacement;
  // Centred in integer halves.
  EXPECT_EQ(p.Left, width / 2 - p.Width / 2);
  EXPECT_EQ(p.Top, height / 2 - p.Height / 2);
}
