// The hooks of the windows of the plotted variables after the library's own
// start-up: the list windows' table, the office export of the graph
// windows' variables lists, the wizard's new graph window and the graph
// variables' edit dialog are filled by the program's installers. A table
// names the members it leaves empty on purpose; a hook added without an
// installer fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "graphs/variables/GraphVar.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "results/ui/VarEditForm.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"
#include "results/ui/VarsListForm.h"

using namespace zq;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class VariableWindowHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

}  // namespace

TEST_F(VariableWindowHooks, TheVariableListWindowsHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(results::VarListWindowHooks(),
                              {
                                  // The window's own interval dialog serves.
                                  "IntervalDialog",
                              }),
            "");
}

TEST_F(VariableWindowHooks, TheVariablesListsOfficeExportIsFilled) {
  EXPECT_EQ(HookTableFindings(results::VarsListOfficeExport(), {}), "");
}

TEST_F(VariableWindowHooks, TheWizardsWindowAndTheEditDialogAreFilled) {
  EXPECT_TRUE(results::CreateWizardGraphWindow) << "the wizard's \"show in a new window\" makes no window";
  EXPECT_TRUE(graphs::GraphVarEditRequest) << "the graph variables' edit command opens no dialog";
  EXPECT_TRUE(results::GraphWhiteColourQuestion) << "the edit dialog's white-colour question has no text";
}
