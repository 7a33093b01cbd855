// The editor's tool windows: the explorer's presses, selections, menus and
// drags inside a group; the inspector's scrolling; the drag-info window; and
// the docking of explorer and inspector in the editor window with the
// panels' widths, the large-tree rule, F11, F12 and Alt+I, and the wheel.

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "forms/DataForm.h"
#include "forms/ElemListFrm.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

// ---------------------------------------------------------------- the explorer alone

class Explorer : public zq::testing::ShellTest {
 protected:
  // Builds a small tree without a model: group 0 holds params, group 1 the elements A, B and C,
  // group 2 the single J1. The callbacks record what the explorer asks of its owner.
  void SetUp() override {
    ShellTest::SetUp();
    E = std::make_unique<TExplorerForm>(nullptr);
    E->SetClientSize(220, 300);
    // The explorer reads its time from Now, so the intervals between presses are exact and do not
    // depend on the speed of the machine.
    E->Clock = [this] { return Now; };
    E->OnPopupMenu = [this](ui::TPopupMenu* Menu, int, int) { Popped.push_back(Menu); };
    E->ShouldPopup = [this](ui::TTreeNode* Node) { GroupMenus.push_back(Node->Text()); };
    // Returning true accepts the move. A recorded pair holds the element's old and new index
    // inside its group.
    E->onChangeElementPosition = [this](int From, int To) {
      Moves.emplace_back(From, To);
      return true;
    };
    ui::TTreeView* t = E->ObjectView;
    ui::TTreeNode* root = t->AddRoot("Model");
    ui::TTreeNode* g0 = root->AddChild("Object");
    g0->AddChild("params");
    ui::TTreeNode* g1 = root->AddChild("Bodies");
    for (const char* n : {"A", "B", "C"}) g1->AddChild(n);
    ui::TTreeNode* g2 = root->AddChild("Joints");
    g2->AddChild("J1");
    root->SetExpanded(true);
    // Root and groups must be expanded: a node under a collapsed parent has no rectangle on
    // screen, and the presses aimed at its centre would miss it.
    for (ui::TTreeNode* g : {g0, g1, g2}) g->SetExpanded(true);
    ui::testing::ShowAndActivate(*E);
  }
  void TearDown() override {
    // The form goes before the base class takes down what it was created in.
    E.reset();
    ShellTest::TearDown();
  }
  ui::TTreeNode* Group(int G) const { return E->ObjectView->Roots(0)->Item(G); }
  std::vector<std::string> Names(int G) const {
    std::vector<std::string> r;
    for (int i = 0; i < Group(G)->Count(); ++i) r.push_back(Group(G)->Item(i)->Text());
    return r;
  }
  // The point is in viewport coordinates, which is why the mouse events go to the viewport and not
  // to the tree widget. Nothing is scrolled here, so the node has to be in view already.
  QPoint At(ui::TTreeNode* N) const { return E->ObjectView->Tree()->visualItemRect(N->QtItem()).center(); }
  QWidget* Port() const { return E->ObjectView->Tree()->viewport(); }
  void Press(ui::TTreeNode* N, Qt::MouseButton B = Qt::LeftButton, Qt::KeyboardModifiers M = {}) {
    QTest::mousePress(Port(), B, M, At(N));
  }
  void Release(ui::TTreeNode* N, Qt::MouseButton B = Qt::LeftButton) { QTest::mouseRelease(Port(), B, {}, At(N)); }
  // A drag of node From onto node To, a second after the last press.
  void Drag(ui::TTreeNode* From, ui::TTreeNode* To) {
    // Without this step a drag soon after another press would fall within 500 ms of it and count
    // as the second half of a double click, and no drag would be armed.
    Now += 1000;
    Press(From);
    // A failure here leaves only this helper; the test itself goes on.
    ASSERT_EQ(E->DragNode(), From) << "the press armed a drag";
    QTest::mouseMove(Port(), At(To));
    Release(To);
  }
  int64_t Now = 100000;
  std::unique_ptr<TExplorerForm> E;
  std::vector<ui::TPopupMenu*> Popped;
  std::vector<std::string> GroupMenus;
  std::vector<std::pair<int, int>> Moves;
};

// Follows right presses on each kind of node: the root has no menu, a group reports to
// ShouldPopup, an element pops up PopupMenu and is remembered in NodeAtCursor.
TEST_F(Explorer, RightPressesOpenTheMenusOfTheNodeUnderTheMouse) {
  Press(E->ObjectView->Roots(0), Qt::RightButton);
  EXPECT_TRUE(Popped.empty()) << "no menu on the root";
  EXPECT_EQ(E->NodeAtCursor, nullptr);
  Press(Group(0)->Item(0), Qt::RightButton);
  // The element params lies in group 0, whose children get no menu although they are on the same
  // level as A or J1.
  EXPECT_TRUE(Popped.empty()) << "no element menu in the object group";
  Press(Group(1)->Item(1), Qt::RightButton);
  ASSERT_EQ(Popped.size(), 1u);
  EXPECT_EQ(Popped[0], E->PopupMenu);
  EXPECT_TRUE(E->miRename->Enabled());
  EXPECT_EQ(E->NodeAtCursor, Group(1)->Item(1));
  Press(Group(1), Qt::RightButton);
  EXPECT_EQ(GroupMenus, (std::vector<std::string>{"Bodies"}));
  // The press on the group went to ShouldPopup alone; the count is still that of the element menu
  // opened before.
  EXPECT_EQ(Popped.size(), 1u);
  // The menu's commands act on the node the menu was opened on.
  std::vector<ui::TTreeNode*> deleted, copied;
  E->onDeleteNode = [&](ui::TTreeNode* N) { deleted.push_back(N); };
  E->onCopyNode = [&](ui::TTreeNode* N) { copied.push_back(N); };
  Press(Group(1)->Item(2), Qt::RightButton);
  E->miDelete->Click();
  EXPECT_EQ(deleted, std::vector<ui::TTreeNode*>{Group(1)->Item(2)});
  EXPECT_EQ(E->ObjectView->Selected(), Group(1)->Item(2));
  // The command has used the node and cleared it. This keeps a later command from acting on a node
  // that may be gone, as the copy below shows.
  EXPECT_EQ(E->NodeAtCursor, nullptr);
  E->miCopy->Click();
  EXPECT_TRUE(copied.empty()) << "the menu's node was used up";
  E->CanPopUp = false;
  Press(Group(1)->Item(0), Qt::RightButton);
  // The two menus are those of B and C; the press on A with CanPopUp off adds none.
  EXPECT_EQ(Popped.size(), 2u) << "the element menu pops up only while CanPopUp";
}

// Builds the selection with Shift and with Ctrl, and clears it with a plain press. The clock is
// advanced before most presses to keep them from pairing up as double clicks.
TEST_F(Explorer, CtrlAndShiftBuildTheMultipleSelection) {
  Now += 1000;
  Press(Group(1)->Item(0));
  Release(Group(1)->Item(0));
  Now += 1000;
  // Shift takes the range from the element pressed before, A at index 0, to C at index 2, so B in
  // between is selected without having been pressed.
  Press(Group(1)->Item(2), Qt::LeftButton, Qt::ShiftModifier);
  Release(Group(1)->Item(2));
  EXPECT_EQ(E->SelList().size(), 3u) << "A to C";
  EXPECT_TRUE(Group(1)->Item(1)->Bold());
  // Members of the multiple selection are marked in the tree itself, bold and red; the bold must
  // go when the selection is cleared.
  EXPECT_EQ(Group(1)->Item(1)->TextColor(), ui::clRed);
  // A plain press clears it.
  Now += 1000;
  Press(Group(1)->Item(1));
  Release(Group(1)->Item(1));
  EXPECT_TRUE(E->SelList().empty());
  EXPECT_FALSE(Group(1)->Item(1)->Bold());
  // Ctrl twice on the same element takes it out again.
  Now += 1000;
  Press(Group(1)->Item(2), Qt::LeftButton, Qt::ControlModifier);
  Release(Group(1)->Item(2));
  // B was pressed plainly just before, yet only C is in the list: a plain press selects a node
  // without making it part of the multiple selection.
  ASSERT_EQ(E->SelList(), std::vector<ui::TTreeNode*>{Group(1)->Item(2)});
  Now += 1000;
  Press(Group(1)->Item(2), Qt::LeftButton, Qt::ControlModifier);
  Release(Group(1)->Item(2));
  EXPECT_TRUE(E->SelList().empty());
  // Ctrl on a group adds nothing.
  Press(Group(2), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_TRUE(E->SelList().empty());
}

// Times with the clock starting at 100000: the first press comes at 101000, the second at 101300,
// which is 300 ms later and arms nothing, the third at 101900, which is 600 ms after the second
// and arms again.
TEST_F(Explorer, ASecondPressWithin500msBelongsToADoubleClickAndArmsNoDrag) {
  Now += 1000;
  Press(Group(1)->Item(1));
  EXPECT_EQ(E->DragNode(), Group(1)->Item(1));
  // The timer runs exactly as long as a drag is armed: it is on after the press and off after the
  // release.
  EXPECT_TRUE(E->lTimer->Enabled());
  Now += 100;
  Release(Group(1)->Item(1));
  EXPECT_EQ(E->DragNode(), nullptr) << "released where it started: no move";
  EXPECT_FALSE(E->lTimer->Enabled());
  Now += 200;
  Press(Group(1)->Item(1));
  EXPECT_EQ(E->DragNode(), nullptr);
  EXPECT_FALSE(E->ObjectView->Dragging());
  Release(Group(1)->Item(1));
  Now += 600;
  Press(Group(1)->Item(1));
  EXPECT_EQ(E->DragNode(), Group(1)->Item(1)) << "later presses arm again";
  Release(Group(1)->Item(1));
  // Pressing and releasing on the same node must not be reported as a move, however often it
  // happens.
  EXPECT_TRUE(Moves.empty());
  // A single element in its group is never dragged.
  Now += 1000;
  Press(Group(2)->Item(0));
  // With one element there is no other place to move to, so the press on J1 arms nothing.
  EXPECT_EQ(E->DragNode(), nullptr);
}

// Drags by mouse and compares the order of the names with the reported index pairs. A drop puts
// the element at the index of the node it is let go on, seen after the element has been taken out.
TEST_F(Explorer, DraggingAnElementMovesItInsideItsGroupOnly) {
  Drag(Group(1)->Item(1), Group(1)->Item(2));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"A", "C", "B"})) << "the second onto the third goes last";
  Drag(Group(1)->Item(2), Group(1)->Item(0));
  // The order before was A, C, B, so the element dragged from index 2 is B, the one moved a moment
  // ago.
  EXPECT_EQ(Names(1), (std::vector<std::string>{"B", "A", "C"})) << "the third onto the first goes first";
  EXPECT_EQ(Moves, (std::vector<std::pair<int, int>>{{1, 2}, {2, 0}}));
  // A drop onto another group's node is refused.
  Drag(Group(1)->Item(0), Group(2)->Item(0));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(Names(2), std::vector<std::string>{"J1"});
  // Refused drops must not be reported either, or the owner would reorder its list while the tree
  // stays as it was.
  EXPECT_EQ(Moves.size(), 2u);
  // The owner's rule may refuse a place.
  E->OnAcceptDrop = [](int From, int To) { return To != 0; };
  Drag(Group(1)->Item(2), Group(1)->Item(0));
  EXPECT_EQ(Names(1), (std::vector<std::string>{"B", "A", "C"}));
  // The target index is reset to -1 when the owner refuses, so no old target is left for the next
  // drop.
  EXPECT_EQ(E->newIndex, -1);
  Drag(Group(1)->Item(2), Group(1)->Item(1));
  // The same rule allows index 1: C goes from 2 to 1, and B, A, C becomes B, C, A.
  EXPECT_EQ(Names(1), (std::vector<std::string>{"B", "C", "A"}));
}

// Calls the tree's event methods directly and checks what they allow and how NodeTextEditing
// follows.
TEST_F(Explorer, ClosingOnlyHidesAndInPlaceEditingIsForElements) {
  int hidden = 0;
  E->onSetUnvisible = [&](TObject*) { ++hidden; };
  E->Close();
  // Closing hides the window without destroying it, and the owner is told once through
  // onSetUnvisible. The calls on E below rely on this.
  EXPECT_FALSE(E->Visible());
  EXPECT_EQ(hidden, 1);
  EXPECT_TRUE(E->ObjectViewEditing(Group(1)->Item(0)));
  EXPECT_TRUE(E->NodeTextEditing);
  EXPECT_FALSE(E->ObjectViewEditing(Group(1)));
  E->Changing = true;
  // While Changing is set, a change of selection is refused, and a text edit in progress is ended.
  EXPECT_FALSE(E->ObjectViewChanging());
  EXPECT_FALSE(E->NodeTextEditing);
}

// ---------------------------------------------------------------- inspector and drag info

class ToolWindows : public zq::testing::ShellTest {};

// The needed height comes from the lowest visible control, nested ones included, with positions
// added up through the parents. The hidden panel at 2000 would dominate if it were counted.
TEST_F(ToolWindows, TheInspectorScrollsToTheLowestVisibleControlOfItsPage) {
  TInspectorForm f(nullptr);
  f.SetClientSize(200, 300);
  ui::testing::ShowAndActivate(f);
  f.SetScrollClient();
  auto* page = new ui::TPanel(&f);
  page->SetParent(f.PanelForData);
  page->SetBounds(0, 20, 180, 200);
  auto* deep = new ui::TEdit(&f);
  deep->SetParent(page);
  deep->SetBounds(5, 900, 100, 20);  // 20 + 900 + 20 = 940
  auto* hidden = new ui::TPanel(&f);
  hidden->SetParent(f.PanelForData);
  hidden->SetBounds(0, 2000, 50, 50);
  hidden->SetVisible(false);
  // The edit ends at 940 and the expected height is 10 more, a margin below the lowest control.
  EXPECT_EQ(f.NeededHeight(), 950) << "the hidden panel does not count";
  f.SetScrollData();
  EXPECT_EQ(f.ScrollRange(), 950);
  ui::testing::Settle();
  f.SetScrollPosition(f.ScrollRange());
  ui::testing::Settle();
  // The inspector is 300 high and the range 950, so scrolling to the end has to leave the top. The
  // exact position is not checked.
  EXPECT_GT(f.ScrollPosition(), 0);
  ui::testing::RenderToPng(f, "inspector_scrolled_to_a_long_page");
}

// Adds hints with repetitions and then cancels with Escape. The window is created with new and
// never deleted here, because closing makes it free itself.
TEST_F(ToolWindows, TheDragInfoWindowListsEachHintOnceInARowAndEscapeCancels) {
  auto* f = new TComponentDragInfoForm(nullptr);
  int cancels = 0;
  f->onDragCancel = [&](TObject* Sender) {
    EXPECT_EQ(Sender, nullptr);
    ++cancels;
  };
  f->AddLine("Choose the first body");
  f->AddLine("Choose the first body");
  f->AddLine("Choose the point");
  f->AddLine("Choose the first body");
  // Four lines are added and three remain: the second repeats the one before it and is dropped,
  // while the fourth has another line in between and is listed again.
  EXPECT_EQ(f->ListBox->Items().Count(), 3);
  ui::testing::ShowAndActivate(*f);
  ui::testing::RenderToPng(*f, "drag_info_window");
  uint16_t key = ui::VK_ESCAPE;
  f->FormKeyDown(key);
  // Closing has to be read before the events are processed, since the window no longer exists
  // after that.
  EXPECT_TRUE(f->Closing);
  EXPECT_EQ(cancels, 1);
  ui::testing::Settle();  // the window frees itself
}

// ---------------------------------------------------------------- docking in the editor

class Docking : public zq::testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // A fatal failure in the base SetUp returns only from there. Without this check the next line
    // could use an editor that was never created.
    if (HasFatalFailure()) return;
    // A fixed size, since the tests take drop points and panel widths from the window.
    W->SetBounds(0, 0, 900, 640);
    ui::testing::ShowAndActivate(*W);
  }
};

// Uses DockDragTo, which tells by its result whether the window was docked, to take both tool
// windows out and back and to try the inspector on the wrong side.
TEST_F(Docking, TheToolWindowsDockOnceAndTheTreeIsTheExplorers) {
  EXPECT_TRUE(W->DockDone) << "the main window docked them when it opened the model";
  // The editor's ObjectView is the explorer's own tree, not a copy, so it stays valid whether the
  // explorer is docked or floating.
  EXPECT_EQ(W->ObjectView, W->ExplorerForm->ObjectView);
  EXPECT_EQ(W->ExplorerForm->HostDockSite(), W->DockPanelL);
  EXPECT_EQ(W->InspectorForm->HostDockSite(), W->DockPanelR);
  EXPECT_TRUE(W->ExplorerForm->Showing());
  EXPECT_EQ(W->PanelForData, W->InspectorForm->PanelForData);
  ui::testing::RenderToPng(*W, "editor_with_docked_explorer_and_inspector");
  // Dragged out the explorer floats; dragged back over the left edge it
  // docks again.
  const ui::TPoint far = W->ClientToScreen({W->ClientWidth() / 2, 200});
  EXPECT_FALSE(ui::DockDragTo(*W->ExplorerForm, far));
  EXPECT_TRUE(W->ExplorerForm->Floating());
  EXPECT_EQ(W->DockPanelL->DockClientCount(), 0);
  ui::testing::Settle();
  ui::testing::RenderToPng(*W->ExplorerForm, "explorer_floating");
  const ui::TPoint left = W->DockPanelL->ClientToScreen({10, 100});
  EXPECT_TRUE(ui::DockDragTo(*W->ExplorerForm, left));
  EXPECT_EQ(W->ExplorerForm->HostDockSite(), W->DockPanelL);
  // The inspector docks only on the right, the explorer only on the left.
  EXPECT_FALSE(ui::DockDragTo(*W->InspectorForm, left));
  // A refused panel leaves the window floating; it does not return to the side it came from.
  EXPECT_TRUE(W->InspectorForm->Floating());
  EXPECT_EQ(W->DockPanelR->Width(), TWizardForm::EmptyDockWidth) << "a panel without clients narrows";
  // Computed only now because the right panel has just narrowed; a point taken earlier would not
  // match its present edge.
  const ui::TPoint right = W->DockPanelR->ClientToScreen({W->DockPanelR->Width() - 2, 100});
  EXPECT_TRUE(ui::DockDragTo(*W->InspectorForm, right));
  EXPECT_EQ(W->InspectorForm->HostDockSite(), W->DockPanelR);
  EXPECT_EQ(W->DockPanelR->Width(), StdDockPanelWidth + 2);
}

// The same moves as above, made with the mouse on the title bars, which also brings in the
// splitter and the rule for large trees.
TEST_F(Docking, APersonDragsTheToolWindowsOutByTheirTitlesAndBack) {
  // The explorer, dragged out of the left panel by its title, floats where
  // it is let go; the emptied panel narrows and its splitter stops.
  model::TIdentifierForm* ident = EditorIdentifierWindow(*W);
  ASSERT_NE(ident, nullptr);
  // The identifier window shares the left panel with the explorer. Were it visible, the panel
  // would not be empty once the explorer leaves, and would not narrow.
  ident->ParentPanel->SetVisible(false);
  const ui::TPoint far = W->ClientToScreen({W->ClientWidth() / 2, 200});
  ui::testing::TTitleDrag::Drag(*W->ExplorerForm, far);
  EXPECT_TRUE(W->ExplorerForm->Floating());
  EXPECT_TRUE(W->ExplorerForm->Visible());
  EXPECT_EQ(W->DockPanelL->Width(), TWizardForm::EmptyDockWidth);
  EXPECT_FALSE(W->SplitterLeft->Enabled());
  EXPECT_EQ(W->ObjectView, W->ExplorerForm->ObjectView);
  // While the tree is large the left panel refuses it.
  ui::TTreeNode* g = W->GroupNode(3);
  W->ObjectView->BeginUpdate();
  // A thousand nodes make the tree count as large. They are added between BeginUpdate and
  // EndUpdate so that the view is not refreshed for each one.
  for (int i = 0; i < 1000; ++i) g->AddChild("b" + std::to_string(i));
  W->ObjectView->EndUpdate();
  const ui::TPoint left = W->DockPanelL->ClientToScreen({1, 100});
  ui::testing::TTitleDrag::Drag(*W->ExplorerForm, left);
  EXPECT_TRUE(W->ExplorerForm->Floating());
  // With the nodes gone the limit no longer applies, so the next drag to the same point is
  // accepted.
  g->DeleteChildren();
  // Let go over the left edge, it docks again, the panel as wide as it.
  {
    ui::testing::TTitleDrag drag(*W->ExplorerForm);
    drag.MoveTo(far);
    drag.MoveTo(left);
    drag.ReleaseAt(left);
  }
  EXPECT_EQ(W->ExplorerForm->HostDockSite(), W->DockPanelL);
  EXPECT_GE(W->DockPanelL->Width(), StdDockPanelWidth - 50);
  EXPECT_TRUE(W->SplitterLeft->Enabled());
  // The inspector goes out and back on the right.
  ui::testing::TTitleDrag::Drag(*W->InspectorForm, far);
  EXPECT_TRUE(W->InspectorForm->Floating());
  EXPECT_EQ(W->DockPanelR->Width(), TWizardForm::EmptyDockWidth);
  EXPECT_TRUE(W->InspectorForm->KeyPreview) << "keys in the floating inspector reach the editor";
  // The panel is only EmptyDockWidth wide at this moment, so the drop point is measured from its
  // right edge, one pixel inside.
  const ui::TPoint right = W->DockPanelR->ClientToScreen({W->DockPanelR->Width() - 1, 100});
  ui::testing::TTitleDrag::Drag(*W->InspectorForm, right);
  EXPECT_EQ(W->InspectorForm->HostDockSite(), W->DockPanelR);
  EXPECT_EQ(W->DockPanelR->Width(), StdDockPanelWidth + 2);
  ui::testing::RenderToPng(*W, "editor_after_docking_by_the_mouse");
}

// Creates an editor of its own, because the fixture's has already docked its windows and would not
// do it again.
TEST_F(Docking, ALargeTreeKeepsTheExplorerFloatingAndTheLeftPanelRefusesIt) {
  auto* editor = new TZQWizardForm(nullptr);
  std::unique_ptr<TZQWizardForm> guard(editor);
  // The tree has to be large before FillDockL runs, as that is where the choice between docking
  // and floating is made.
  ui::TTreeNode* g = editor->GroupNode(3);
  editor->ObjectView->BeginUpdate();
  for (int i = 0; i < 1000; ++i) g->AddChild("b" + std::to_string(i));
  editor->ObjectView->EndUpdate();
  editor->FillDockL();
  EXPECT_TRUE(editor->ExplorerForm->Floating());
  EXPECT_EQ(editor->ExplorerForm->Left(), 0);
  // Floating counts as done too: the flag records that the decision was made, not that the
  // explorer is in the panel.
  EXPECT_TRUE(editor->DockDone);
  ui::TDragDockObject source{editor->ExplorerForm, {}};
  // Starts as true, so that false can only come from the handler.
  bool accept = true;
  editor->DockPanelLDockOver(source, accept);
  EXPECT_FALSE(accept);
  // Once done, docking does not run again.
  g->DeleteChildren();
  // The tree is small again and would now be docked; that it stays floating shows that DockDone
  // stops the second run.
  editor->FillDockL();
  EXPECT_TRUE(editor->ExplorerForm->Floating());
  editor->ExplorerForm->Hide();
}

// Follows each tool window from hidden to shown through the main window's commands and checks the
// panel width and the menu's check mark on the way.
TEST_F(Docking, HidingAndShowingThePanelsClientsSetsTheirWidths) {
  // The inspector's close button hides it; F12 shows it again.
  W->InspectorForm->Close();
  EXPECT_FALSE(W->InspectorForm->Visible());
  EXPECT_EQ(W->DockPanelR->Width(), TWizardForm::EmptyDockWidth);
  EXPECT_FALSE(Main->miInspector->Checked());
  // The editor is activated again before the command is tried; the item must be enabled for it.
  ui::testing::ShowAndActivate(*W);
  ASSERT_TRUE(Main->miInspector->Enabled());
  Main->miInspector->Click();
  EXPECT_TRUE(W->InspectorForm->Visible());
  // Shown again by the command the panel gets exactly the standard width, while docking by a drag
  // gives two pixels more in the tests above.
  EXPECT_EQ(W->DockPanelR->Width(), StdDockPanelWidth);
  EXPECT_TRUE(Main->miInspector->Checked());
  // F11: the explorer, hidden with its panel narrowed, comes back.
  W->ExplorerForm->Close();
  model::TIdentifierForm* ident = EditorIdentifierWindow(*W);
  ASSERT_NE(ident, nullptr);
  // SetVisible alone does not tell the editor, so the two handlers that adapt the panel are called
  // by hand. Only when both the explorer and the identifiers are hidden does the left panel
  // narrow.
  ident->ParentPanel->SetVisible(false);
  W->cDockClientSetUnvisible(ident->ParentPanel);
  W->InspectorEndDock(nullptr, nullptr);
  EXPECT_EQ(W->DockPanelL->Width(), TWizardForm::EmptyDockWidth);
  Main->miExplorer->Click();
  EXPECT_TRUE(W->ExplorerForm->Visible());
  EXPECT_EQ(W->DockPanelL->Width(), StdDockPanelWidth);
  // Alt+I: the identifier window comes back under the tree.
  Main->miIdentifiers->Click();
  EXPECT_TRUE(ident->ParentPanel->Visible());
  EXPECT_TRUE(Main->miIdentifiers->Checked());
  // A client shown again in a narrowed panel gives it its size, or 200.
  W->DockPanelL->SetWidth(TWizardForm::EmptyDockWidth);
  ident->ParentPanel->SetVisible(false);
  // A width of 3 is too small to be taken over, so the panel is expected to fall back to 200.
  ident->ParentPanel->SetWidth(3);
  W->cDockClientSetUnvisible(ident->ParentPanel);
  EXPECT_EQ(W->DockPanelL->Width(), 200);
}

// Moves the left splitter through a table of wanted widths, then asks the resize handlers directly
// about the right side and the whole window.
TEST_F(Docking, TheSplittersSnapToTheStandardWidthsAndTheWindowKeepsItsMinimum) {
  struct Case {
    int Wanted, Left;
  };
  // Widths above 5 and below StdDockPanelWidth - 50 snap to that lower limit: 6 and 100 both do.
  // At 5 the panel may stay nearly closed, and 250 is taken as wanted.
  for (Case c : {Case{100, StdDockPanelWidth - 50}, Case{6, StdDockPanelWidth - 50},
                 Case{StdDockPanelWidth - 51, StdDockPanelWidth - 50}, Case{5, 5}, Case{250, 250}}) {
    // Each case starts again from 220, and Realign puts the splitter in its place before it is
    // moved.
    W->DockPanelL->SetWidth(220);
    W->Realign();
    // MoveBy takes a difference, not a width: from 220 to a wanted 100 it is -120.
    W->SplitterLeft->MoveBy(c.Wanted - W->DockPanelL->Width());
    EXPECT_EQ(W->DockPanelL->Width(), c.Left) << "wanted " << c.Wanted;
  }
  int size = 100;
  bool accept = true;
  W->SplitterRightCanResize(size, accept);
  EXPECT_FALSE(accept) << "the right splitter keeps the standard width";
  size = 150;
  W->DockPanelRCanResize(size, accept);
  // The right panel corrects the size instead of refusing it: the 150 asked for is raised to one
  // pixel above the standard width.
  EXPECT_EQ(size, StdDockPanelWidth + 1);
  int w = 100, h = 100;
  W->FormCanResize(w, h, accept);
  EXPECT_EQ(w, 280);
  EXPECT_EQ(h, 460);
  // Asked through the real window as well: 100 by 100 must end no smaller than the minimum of 280
  // by 460.
  W->SetBounds(0, 0, 100, 100);
  EXPECT_GE(W->Width(), 280);
  EXPECT_GE(W->Height(), 460);
}

// The handlers return whether they used the wheel. With the focus in the tree they answer false
// and the view is not moved; elsewhere they send a code to OnViewWheel.
TEST_F(Docking, TheWheelMovesTheViewUnlessTheTreeHasTheFocus) {
  std::vector<int> winds;
  W->OnViewWheel = [&](int Wind) { winds.push_back(Wind); };
  ui::testing::FocusControl(*W->ObjectView);
  EXPECT_FALSE(W->FormMouseWheelUp());
  EXPECT_TRUE(winds.empty());
  ui::testing::FocusControl(*W->TabControl);
  EXPECT_TRUE(W->FormMouseWheelUp());
  EXPECT_TRUE(W->FormMouseWheelDown());
  // Turning up sends 5 and turning down sends 6.
  EXPECT_EQ(winds, (std::vector<int>{5, 6}));
  // The view's mouse operation lists its hints until it ends.
  int ended = 0;
  W->OnEndViewMouseOperation = [&] { ++ended; };
  W->AnimationMouseOperation("Moving a body");
  ASSERT_NE(W->MouseOperationInfoForm, nullptr);
  EXPECT_EQ(W->MouseOperationInfoForm->Caption(), "Moving a body");
  W->MouseOperationInfoForm->Close();  // the person cancels
  // The editor forgets the window during Close itself, before pending events run, and reports the
  // end of the operation exactly once.
  EXPECT_EQ(W->MouseOperationInfoForm, nullptr);
  EXPECT_EQ(ended, 1);
  ui::testing::Settle();
}

// Makes one identifier with one use, a joint's coordinate, and follows it from the drop-down list
// back to the joint in the object tree.
TEST_F(Docking, TheUsesOfAnIdentifierDropDownAndChoosingOneShowsIt) {
  model::TIdentifier* a = Model->IdentifierList->AddIdentifier("len", 2.0, true, model::posLast, "");
  ASSERT_NE(a, nullptr);
  model::TJoint* j = Model->AddJoint("J");
  // Giving the name as a coordinate is what makes the joint a use of it; without this line the
  // root would have no child.
  j->SetAttachmentPoint(1, 1, "len");
  // The joint was added to the model directly, so the editor's tree has to be rebuilt before it
  // can show and select it.
  W->ReplaceAllData();
  W->ShowIdentInfo(a);
  forms::TElemListFrm* list = W->ElemListForm;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->TreeView1->Count(), 1);
  ui::TTreeNode* root = list->TreeView1->Roots(0);
  EXPECT_EQ(root->Text(), "len");
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(root->Item(0)->Text(), "Joint-->J");
  // The node carries the joint itself in Data, beside the text that names it.
  EXPECT_EQ(root->Item(0)->Data, j);
  EXPECT_EQ(list->ClientWidth(), 350);
  // The list must end on the screen, whatever place it was opened at.
  EXPECT_LE(list->Top() + list->Height(), ui::Screen().Height());
  ui::testing::Settle();
  ui::testing::RenderToPng(*list, "identifier_uses_drop_down");
  list->StartProcess = false;
  list->TreeView1->SetSelected(root->Item(0));
  ASSERT_NE(W->ObjectView->Selected(), nullptr);
  EXPECT_EQ(W->ObjectView->Selected()->Text(), "J") << "the joint became the active element";
  ui::testing::Settle();
  // Checked after the events have run. The local pointer list must not be used from here on.
  EXPECT_EQ(W->ElemListForm, nullptr) << "the drop-down closed and was forgotten";
}

}  // namespace

namespace {

// A body that counts its destruction.
class TCountedBody : public model::TBody {
 public:
  // The counter is held by pointer and must outlive the body, because the destructor writes to it.
  TCountedBody(TObject* Owner, int* Freed) : model::TBody(Owner), fFreed(Freed) {}
  ~TCountedBody() override { ++*fFreed; }

 private:
  int* fFreed;
};

// A page laid out for 400 pixels: an edit held by both sides.
class WidePage : public Docking {
 protected:
  // Registers a page of 400 pixels for the bodies tab before the editor is created. The registry
  // is shared, so TearDown has to take the entry out again.
  void SetUp() override {
    forms::EditorFormClasses()[zkBodies] = [](ui::TComponent* Owner) {
      auto* page = new forms::TDataForm(Owner);
      page->SetName("WidePage");
      page->SetClientSize(PageWidth, 300);
      auto* edit = new ui::TEdit(page);
      edit->SetName("edValue");
      edit->SetParent(page->PanelData);
      edit->SetBounds(8, 8, PageWidth - 16, 22);
      // Anchored left and right, the edit keeps its 8 pixels on both sides, so its width shows how
      // wide the page has become.
      edit->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
      return page;
    };
    Docking::SetUp();
    if (HasFatalFailure()) return;
    W->InitTabForms();
  }
  void TearDown() override {
    // The editor goes first, while the page class is still registered.
    Docking::TearDown();
    forms::EditorFormClasses().erase(zkBodies);
  }
  // The width left for the page inside the inspector's scroll area, without frame and scroll bar.
  int Viewport() const { return static_cast<QScrollArea*>(W->InspectorForm->ScrollBox->Widget())->viewport()->width(); }
  // The 3D view's width: what the side panels and splitters leave.
  int ViewWidth() const { return W->AllAnimationWindow->Width(); }
  static constexpr int PageWidth = 400;
};

// Selects the wide page in windows too narrow for it and compares the dock and the view before and
// after.
TEST_F(WidePage, TheDockWidensNoFurtherThanTheViewKeepsHalfTheWindow) {
  // Table: window widths; the view keeps at least half of each, the dock
  // takes what is over as far as the page needs, and the page keeps its
  // width in the inspector, which scrolls the rest.
  const int other = zkBodies == 0 ? 1 : 0;
  for (const int width : {900, 1000, 1100}) {
    // Leaves the bodies tab first, so that choosing it below is a real change of page in every
    // round and widens the dock anew.
    W->SetWActiveTab(other);
    W->DockPanelR->SetWidth(StdDockPanelWidth + 1);
    W->SetBounds(0, 0, width, 640);
    W->FormResize();
    ui::testing::Settle();
    // Both widths are taken after the events have run and before the page is chosen; the
    // expectations are differences from them.
    const int dockBefore = W->DockPanelR->Width();
    const int viewBefore = ViewWidth();
    ASSERT_GT(viewBefore, 0);
    W->SetWActiveTab(zkBodies);
    ui::testing::Settle();
    forms::TDataForm* page = W->DataFormSet[zkBodies];
    ASSERT_NE(page, nullptr);
    // Half the client width, rounded up: 900 gives 450. A view of 600 could then give the dock 150
    // and keep 450, while a view of 400 is below the limit and gives nothing.
    const int least = int(std::ceil(0.5 * W->ClientWidth()));
    // The dock takes exactly the view's width above its least share.
    EXPECT_EQ(W->DockPanelR->Width(), dockBefore + std::max(0, viewBefore - least)) << width;
    EXPECT_EQ(ViewWidth(), std::min(viewBefore, least)) << width;
    EXPECT_EQ(page->PanelData->Width(), PageWidth) << width;
    // The dock stays narrower than the page, so the page must be scrolled sideways; the visible
    // scroll bar confirms it.
    EXPECT_LT(Viewport(), PageWidth) << width;
    EXPECT_TRUE(static_cast<QScrollArea*>(W->InspectorForm->ScrollBox->Widget())->horizontalScrollBar()->isVisible())
        << width;
  }
}

// In a window with enough room the dock takes the page's full width. After that the page follows
// the dock when it widens, but does not shrink below its 400 pixels.
TEST_F(WidePage, TheDockWidensToThePageAndThePageGrowsWithTheDock) {
  ASSERT_LT(W->DockPanelR->Width(), PageWidth);
  // A window wide enough that the view keeps half of it beside the page.
  W->SetBounds(0, 0, 1700, 640);
  ui::testing::Settle();
  // The page is chosen through its group node in the tree here, not by setting the tab as in the
  // test above.
  W->ObjectView->SetSelected(W->GroupNode(zkBodies));
  ui::testing::Settle();
  forms::TDataForm* page = W->DataFormSet[zkBodies];
  ASSERT_NE(page, nullptr);
  auto* edit = dynamic_cast<ui::TEdit*>(page->FindComponent("edValue"));
  ASSERT_NE(edit, nullptr);
  // The window has room: the page shows whole, unscrolled.
  EXPECT_EQ(page->PanelData->Width(), Viewport());
  EXPECT_GE(page->PanelData->Width(), PageWidth);
  EXPECT_GE(ViewWidth(), 0.5 * W->ClientWidth());
  // The page is at least 400 wide, so the edit with 8 pixels on each side has at least 384.
  EXPECT_GE(edit->Width(), PageWidth - 16);
  ui::testing::RenderToPng(*W, "editor_inspector_widened_to_its_page");
  // A wider dock gives the page and its edit the difference.
  const int pageBefore = page->PanelData->Width(), editBefore = edit->Width();
  W->DockPanelR->SetWidth(W->DockPanelR->Width() + 120);
  // The width was set from code, so the editor's own resize step is called by hand to pass the
  // change on to the page.
  W->FormResize();
  ui::testing::Settle();
  EXPECT_EQ(page->PanelData->Width(), pageBefore + 120);
  EXPECT_EQ(edit->Width(), editBefore + 120);
  // A narrower dock than the page needs keeps the page's width: the
  // inspector scrolls sideways instead of cutting it.
  W->DockPanelR->SetWidth(StdDockPanelWidth + 1);
  W->FormResize();
  ui::testing::Settle();
  EXPECT_LT(Viewport(), PageWidth);
  EXPECT_EQ(page->PanelData->Width(), PageWidth);
  EXPECT_TRUE(static_cast<QScrollArea*>(W->InspectorForm->ScrollBox->Widget())->horizontalScrollBar()->isVisible());
}

// Runs the editor with a real list page for bodies that count their destruction, so that the tree,
// the model's list and the page can be compared, and ownership followed through undo.
class EditorTree : public Docking {
 protected:
  void SetUp() override {
    forms::EditorFormClasses()[zkBodies] = [](ui::TComponent* Owner) {
      auto* page = new forms::TDataListForm(Owner);
      // The page works on the model's bodies through this class; the shared registry entry is
      // taken out again in TearDown, after the editor.
      page->DataClass = model::TBody::StaticClass();
      page->StdName = "Body";
      return page;
    };
    Docking::SetUp();
    W->InitTabForms();
  }
  void TearDown() override {
    Docking::TearDown();
    forms::EditorFormClasses().erase(zkBodies);
  }
  // Bodies B0 ... B(N-1) that count their destruction, and their nodes.
  void AddBodies(int N) {
    while (Model->BodyList.Count() > 0) delete Model->BodyList.Extract(Model->BodyList[0]);
    for (int i = 0; i < N; ++i) {
      // Owned by the model's list from the Add below; Freed counts each of them when it is
      // destroyed.
      auto* b = new TCountedBody(Model, &Freed);
      b->SetName("B" + std::to_string(i));
      Model->BodyList.Add(b);
    }
    // The order matters: the model learns of its new bodies, the editor rebuilds its tree from the
    // model, and only then is there a first node to select. At least one body is needed.
    Model->OnBodyListChanged();
    W->ReplaceAllData();
    W->ObjectView->SetSelected(Bodies()->Item(0));
  }
  ui::TTreeNode* Bodies() const { return W->GroupNode(zkBodies); }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> r;
    for (int i = 0; i < Model->BodyList.Count(); ++i) r.push_back(Model->BodyList[i]->Name());
    return r;
  }
  std::vector<std::string> NodeNames() const {
    std::vector<std::string> r;
    for (int i = 0; i < Bodies()->Count(); ++i) r.push_back(Bodies()->Item(i)->Text());
    return r;
  }
  QPoint At(ui::TTreeNode* N) const {
    QTreeWidget* t = W->ObjectView->Tree();
    // Scrolls before measuring, because the rectangle depends on the scroll position. With several
    // bodies the node may lie outside the visible part of the docked tree.
    t->scrollToItem(N->QtItem());
    return t->visualItemRect(N->QtItem()).center();
  }
  void Click(ui::TTreeNode* N, Qt::KeyboardModifiers M = {}) {
    // Has an effect only once a test has given Now to the explorer as its clock.
    Now += 1000;
    QTest::mouseClick(W->ObjectView->Tree()->viewport(), Qt::LeftButton, M, At(N));
  }
  void Drag(ui::TTreeNode* From, ui::TTreeNode* To) {
    QWidget* port = W->ObjectView->Tree()->viewport();
    Now += 1000;
    QTest::mousePress(port, Qt::LeftButton, {}, At(From));
    QTest::mouseMove(port, At(To));
    QTest::mouseRelease(port, Qt::LeftButton, {}, At(To));
  }
  // Lives in the fixture and not in the test, as bodies may still be destroyed when TearDown
  // closes the model.
  int Freed = 0;
  int64_t Now = 100000;
};

// One drag has to move the element in three places at once: the model's list, the tree and the
// page's current position. Undo must bring list and tree back together.
TEST_F(EditorTree, ADragInTheTreeKeepsListTreeAndPageInOneOrder) {
  W->ExplorerForm->Clock = [this] { return Now; };
  AddBodies(4);
  Click(Bodies()->Item(1));
  ASSERT_EQ(W->WActiveTab(), int(zkBodies));
  Drag(Bodies()->Item(1), Bodies()->Item(3));
  // B1 is dropped on index 3: B2 and B3 each move up by one and B1 ends last.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B2", "B3", "B1"}));
  EXPECT_EQ(NodeNames(), ListNames());
  // The list's Tag holds the index of the page's current element, so it has to change from 1 to 3
  // with the move; otherwise the page would show another body.
  EXPECT_EQ(Model->BodyList.Tag, 3) << "the page's list follows its moved element";
  auto* page = W->ActiveListForm();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->cData(), Model->BodyList[3]);
  EXPECT_EQ(W->ObjectView->Selected(), Bodies()->Item(3));
  // Onto another group: refused.
  Drag(Bodies()->Item(0), W->GroupNode(zkJoints));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B2", "B3", "B1"}));
  // One undo step moves it back.
  W->MakeUnDo(true, 1);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B1", "B2", "B3"}));
  EXPECT_EQ(NodeNames(), ListNames());
}

// Chooses three of seven bodies, deletes them with one key and goes back and forth through the
// history, counting destructions to show who owns the deleted bodies.
TEST_F(EditorTree, CtrlClicksChooseSeveralElementsThatGoInOneStepAndAreFreedWithTheModel) {
  W->ExplorerForm->Clock = [this] { return Now; };
  AddBodies(7);
  Click(Bodies()->Item(2));
  // The plain click before only made B2 the selected node; this one puts it into the multiple
  // selection.
  Click(Bodies()->Item(2), Qt::ControlModifier);
  Click(Bodies()->Item(5), Qt::ControlModifier);
  Click(Bodies()->Item(3), Qt::ControlModifier);
  ASSERT_EQ(W->SelList().size(), 3u);
  EXPECT_TRUE(Bodies()->Item(5)->Bold());
  // Answers yes to whatever message the deletion raises, and is replaced by the former handler
  // right after the key.
  auto answer = platform::SetMessageHandler(
      [](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrYes, false}; });
  uint16_t key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  platform::SetMessageHandler(answer);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B1", "B4", "B6"}));
  EXPECT_EQ(NodeNames(), ListNames());
  ASSERT_EQ(Model->UndoList->Count(), 1);
  model::TModifyItem* step = Model->UndoList->GetItem(0);
  ASSERT_EQ(step->MList->Count(), 3);
  // Clicked as 2, 5, 3 but deleted from the highest index down. Removing 5 first does not shift 3
  // and 2, so each OldIndex is the place in the original list, and undoing in reverse puts each
  // body back where it was.
  const char* order[] = {"B5", "B3", "B2"};
  const int index[] = {5, 3, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(step->MList->GetItem(i)->ModifyEvent, model::meDelete);
    EXPECT_EQ(step->MList->GetItem(i)->OldElement->Name(), order[i]);
    EXPECT_EQ(step->MList->GetItem(i)->OldIndex, index[i]);
  }
  EXPECT_EQ(Freed, 0) << "the step keeps the deleted bodies";
  // Undone and redone, the step still holds them; freeing the history and
  // the model frees each body once.
  W->MakeUnDo(true, 1);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B1", "B2", "B3", "B4", "B5", "B6"}));
  W->MakeUnDo(false, 1);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B1", "B4", "B6"}));
  Model->SetModified(false);
  Main->CloseAllModels();
  // The model is gone with CloseAllModels; the fixture must not keep a pointer to it.
  Model = nullptr;
  // Four bodies from the model's list and three from the undo step, each destroyed exactly once; a
  // double deletion or a leak would change the sum.
  EXPECT_EQ(Freed, 7);
}

}  // namespace

