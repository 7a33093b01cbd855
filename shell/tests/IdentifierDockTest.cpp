// The model editor's identifier window: docked under the element tree,
// showing the edited model's identifiers; a double click edits a row.
#include <gtest/gtest.h>

#include "model/object/ZQMBSObject.h"
#include "model/ui/IdenEditForm.h"
#include "model/ui/IdentifierForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace t = zq::ui::testing;

namespace {

// Follows one identifier from the model's list into the grid of the docked window and, through the
// edit form, back again. The fixture installs the identifier windows before each test and removes
// them after it; the editor has no such window until SetWizardProject gives it a model. The edit
// form is modal, so its scripted answer has to be in place before the double click.
class IdentifierDock : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    model::InstallIdentifierWindows();
  }
  void TearDown() override {
    model::RemoveIdentifierWindows();
    ShellTest::TearDown();
  }
};

}  // namespace

TEST_F(IdentifierDock, TheEditorShowsTheModelsIdentifiersAndEditsThem) {
  model::TZQMBSObject m;
  m.SetName("pendulum");
  m.IdentifierList->AddIdentifier("len", 1.5, true, model::posLast, "rod length");
  // Clears the flag after the setup, so that filling the model cannot by itself satisfy the
  // Modified check after the edit.
  m.SetModified(false);
  {
    // The inner block destroys the editor before the model it shows.
    TZQWizardForm editor(nullptr);
    EXPECT_EQ(EditorIdentifierWindow(editor), nullptr);
    editor.SetWizardProject(&m);
    model::TIdentifierForm* window = EditorIdentifierWindow(editor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Mode(), model::imInput);
    EXPECT_EQ(window->ParentPanel->Parent(), editor.DockPanelL);
    EXPECT_EQ(window->IdentifierList(), m.IdentifierList.get());
    // Cells takes the column first: column 0 holds names and column 1 expressions, and the first
    // identifier stands in row 1.
    EXPECT_EQ(window->StringGrid->Cells(0, 1), "len");
    EXPECT_EQ(window->StringGrid->Cells(1, 1), "1.5");
    editor.Show();
    t::RenderToPng(editor, "EditorWithIdentifiers");

    ui::TScriptedResponder r;
    r.OnModalForm([](ui::TCustomForm& form) {
      auto& d = dynamic_cast<model::TIdenEditForm&>(form);
      d.EditExpr->SetText("2.5");
      t::MouseClick(*d.Button1);
    });
    window->InitSelection(1, 1);
    window->StringGridDblClick();
    EXPECT_EQ(m.IdentifierList->FindByName("len")->Value(), 2.5);
    EXPECT_EQ(window->StringGrid->Cells(1, 1), "2.5");
    EXPECT_TRUE(m.Modified());

    // Another model, then none: the window lets the list go.
    editor.SetWizardProject(nullptr);
    EXPECT_EQ(m.IdentifierList->OwnerForm, nullptr);
  }
}
