// The editor's tree icons after changes and the explorer's two menus: the
// add menu of a group and the element menu with a body's toggles.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "base/LocalisedStrings.h"
#include "model/elements/ElementCatalogues.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/UndoTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

// Starts each test with the including model open in the editor window W. The tests rely on its
// contents: the body at index 1 is named Rod, and there are exactly two joints.
class ExplorerMenus : public UndoEditorTest {
 protected:
  void SetUp() override {
    UndoEditorTest::SetUp();
    Open(IncludingModel());
  }
  // Reads one level only, in menu order, and includes hidden items; submenus are not entered.
  std::vector<std::string> Captions(ui::TMenuItem* Items) const {
    std::vector<std::string> c;
    for (int i = 0; i < Items->Count(); ++i) c.push_back(Items->Items(i)->Caption());
    return c;
  }
  // The element menu as a right click on the node opens it.
  void PopupElementMenuOn(ui::TTreeNode* Node) {
    // The order matters: setting the node selects which menu the tree uses, and OnPopup then fills
    // that menu for the same node.
    W->SetNodeAtCursor(Node);
    ASSERT_EQ(W->ObjectView->PopupMenu(), W->ElementMenu);
    W->ElementMenu->OnPopup(W->ElementMenu);
  }
};

TEST_F(ExplorerMenus, TheRootIconAndABodysIconFollowItsState) {
  // With kind -1 the index plays no part, so -1 and 5 both give the root's icon.
  EXPECT_EQ(W->GetIconIndex(-1, -1), 120);
  EXPECT_EQ(W->GetIconIndex(-1, 5), 120);
  model::TBody* rod = Model()->BodyList[1];
  ui::TTreeNode* node = W->GroupNode(zkBodies)->Item(1);
  const int shown = node->ImageIndex();
  // The result tells whether an icon was changed, so a node that already matches its body gives
  // false.
  EXPECT_FALSE(W->ModifyIcon(1, zkBodies)) << "nothing changed";
  rod->BodyVisible = false;
  // This call updates the tree node by itself; further down ModifyIcon is called directly instead,
  // to see it report the change back.
  W->RefreshBodyState(rod);
  EXPECT_NE(node->ImageIndex(), shown);
  EXPECT_TRUE(node->ImageIndex() == 142 || node->ImageIndex() == 172 || node->ImageIndex() == 175);
  rod->BodyVisible = true;
  EXPECT_TRUE(W->ModifyIcon(1, zkBodies));
  EXPECT_EQ(node->ImageIndex(), shown);
}

TEST_F(ExplorerMenus, OnTheJointsTabEveryJointsIconIsRefreshed) {
  ui::TTreeNode* joints = W->GroupNode(zkJoints);
  ASSERT_EQ(joints->Count(), 2);
  const int hinge = joints->Item(0)->ImageIndex();
  // Both icons are spoiled first, so that a refresh of only the requested joint would be noticed.
  joints->Item(0)->SetImageIndex(0);
  joints->Item(1)->SetImageIndex(0);
  // Asked for the second joint, the tab refreshes both.
  EXPECT_TRUE(W->ModifyIcon(1, zkJoints));
  EXPECT_EQ(joints->Item(0)->ImageIndex(), hinge);
  EXPECT_EQ(joints->Item(1)->ImageIndex(), W->GetIconIndex(zkJoints, 1));
  // Both icons are right again after the call above, so there is nothing left to change.
  EXPECT_FALSE(W->ModifyIcon(0, zkJoints));
}

TEST_F(ExplorerMenus, GroupsOfPicturesAndBodiesOfferTheirAddMenuAndOtherGroupsNone) {
  // Joints: no add menu; the element menu stays.
  W->SetNodeAtCursor(W->GroupNode(zkJoints));
  EXPECT_EQ(W->ObjectView->PopupMenu(), W->ElementMenu);
  // False means that no add menu is offered, either because the group has none or because the node
  // is not a group.
  EXPECT_FALSE(W->FillAddElementMenu(W->GroupNode(zkJoints)));
  EXPECT_FALSE(W->FillAddElementMenu(W->GroupNode(zkBodies)->Item(0))) << "an element node";

  // Graphic objects: one item per catalogue kind under "Add to".
  W->SetNodeAtCursor(W->GroupNode(zkGraphicObjects));
  ASSERT_EQ(W->ObjectView->PopupMenu(), W->PopupMenuCreate);
  W->PopupMenuCreate->OnPopup(W->PopupMenuCreate);
  const std::vector<model::TCatalogueEntry> kinds = model::ElementTypeCatalogue(int(numerics::etGO));
  ASSERT_FALSE(kinds.empty());
  EXPECT_TRUE(W->miAddElement->Visible());
  EXPECT_EQ(W->miAddElement->Caption(), "Add to \"" + W->GroupNode(zkGraphicObjects)->Text() + "\"");
  ASSERT_EQ(W->miAddElement->Count(), int(kinds.size()));
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(W->miAddElement->Items(int(i))->Caption(), kinds[i].Caption);
    // The tag carries the catalogue index, which is how a click tells the page what to add: item 1
    // arrives below as ChosenType 1.
    EXPECT_EQ(W->miAddElement->Items(int(i))->Tag, int(i));
  }
  // Item 1 is clicked below, so the catalogue needs at least two kinds.
  ASSERT_GE(kinds.size(), 2u);
  SaveMenuPicture(*W->PopupMenuCreate, "explorer_add_picture_menu");
  // Choosing a kind adds an object with a first element of that kind.
  const int objects = Model()->GOList.Count();
  W->miAddElement->Items(1)->Click();
  EXPECT_EQ(Model()->GOList.Count(), objects + 1);
  auto* page = dynamic_cast<zq::testing::TListPage*>(W->ActiveListForm());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ChosenType, 1);

  // Bodies: a body with its joint; with a hidden body, showing all bodies.
  W->SetNodeAtCursor(W->GroupNode(zkBodies));
  ASSERT_EQ(W->ObjectView->PopupMenu(), W->PopupMenuCreate);
  W->PopupMenuCreate->OnPopup(W->PopupMenuCreate);
  // The hidden item keeps its place at index 0, so "Body with joint" is found at index 1 and "Show
  // all bodies" at index 2.
  EXPECT_FALSE(W->miAddElement->Visible());
  EXPECT_EQ(Captions(W->PopupMenuCreate->Items()), (std::vector<std::string>{W->miAddElement->Caption(), "Body with joint"}));
  // Changing the model does not touch the menu; the third item appears only when OnPopup runs
  // again.
  Model()->BodyList[0]->BodyVisible = false;
  W->PopupMenuCreate->OnPopup(W->PopupMenuCreate);
  EXPECT_EQ(Captions(W->PopupMenuCreate->Items()),
            (std::vector<std::string>{W->miAddElement->Caption(), "Body with joint", "Show all bodies"}));
  const int bodies = Model()->BodyList.Count();
  W->PopupMenuCreate->Items()->Items(1)->Click();
  EXPECT_EQ(Model()->BodyList.Count(), bodies) << "the tag -1 adds through the page's type, not the add button";
  page = dynamic_cast<zq::testing::TListPage*>(W->ActiveListForm());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ChosenType, -1);
  // The first body is still hidden here, so a fresh popup offers the third item again.
  W->SetNodeAtCursor(W->GroupNode(zkBodies));
  W->PopupMenuCreate->OnPopup(W->PopupMenuCreate);
  W->PopupMenuCreate->Items()->Items(2)->Click();
  EXPECT_TRUE(Model()->BodyList[0]->BodyVisible);
  EXPECT_FALSE(Model()->HaveInvisibleBodies());
  EXPECT_TRUE(Model()->Modified());
}

TEST_F(ExplorerMenus, TheElementMenuNeverGrowsAndTogglesABodysVisibilityAndWires) {
  // Taken before any popup, this counts just the permanent items; the two body toggles follow them
  // at positions fixed and fixed + 1.
  const int fixed = W->ElementMenu->Items()->Count();
  ui::TTreeNode* rod = W->GroupNode(zkBodies)->Item(1);
  // Repeated popups must not pile up toggles: if the old ones stayed, the second round would count
  // fixed + 4 instead of fixed + 2.
  for (int round = 0; round < 3; ++round) {
    PopupElementMenuOn(rod);
    ASSERT_EQ(W->ElementMenu->Items()->Count(), fixed + 2) << round;
  }
  SaveMenuPicture(*W->ElementMenu, "explorer_body_menu");
  // These positions hold the toggles only after a popup on a body node, so they are looked up
  // after the loop.
  ui::TMenuItem* visible = W->ElementMenu->Items()->Items(fixed);
  ui::TMenuItem* wired = W->ElementMenu->Items()->Items(fixed + 1);
  EXPECT_EQ(visible->Caption(), "Body Rod visible");
  EXPECT_TRUE(visible->Checked());
  // Text 1406 with the body name in quotes, as the 3D view's menu shows it.
  EXPECT_EQ(wired->Caption(), "Wire frame \"Rod\"");
  EXPECT_FALSE(wired->Checked());
  wired->Click();
  EXPECT_TRUE(Model()->BodyList[1]->Wired);
  // The click itself has to refresh the tree; no ModifyIcon call stands between it and this check.
  EXPECT_EQ(rod->ImageIndex(), W->GetIconIndex(zkBodies, 1));
  PopupElementMenuOn(rod);
  W->ElementMenu->Items()->Items(fixed)->Click();
  EXPECT_FALSE(Model()->BodyList[1]->BodyVisible);
  EXPECT_EQ(rod->ImageIndex(), W->GetIconIndex(zkBodies, 1));
  // Another kind's node: only the fixed items, copy enabled for an element.
  PopupElementMenuOn(W->GroupNode(zkJoints)->Item(0));
  // The toggles left by the popup on the rod are gone again, which takes the count from fixed + 2
  // back to fixed.
  EXPECT_EQ(W->ElementMenu->Items()->Count(), fixed);
  EXPECT_TRUE(W->miCopyToClipboard->Enabled());
  // The main window's write command saves the element to a file.
  ASSERT_TRUE(W->ExplorerForm->OnMainCopyCommand) << "the main window connects its copy commands";
  EXPECT_TRUE(W->miSaveToFile->Enabled());
  std::vector<bool> commands;
  // A recorder replaces the connected command, so the click shows its argument and no file is
  // written. One entry, true, means a single call that asks for a file.
  W->ExplorerForm->OnMainCopyCommand = [&commands](bool ToFile) { commands.push_back(ToFile); };
  W->miSaveToFile->Click();
  EXPECT_EQ(commands, std::vector<bool>{true});
}

TEST_F(ExplorerMenus, ARightPressInTheTreeChoosesTheMenuOfTheNodeUnderTheMouse) {
  // The tree must be laid out before its item rectangles can be used as mouse positions.
  W->Show();
  QTreeWidget* tree = W->ObjectView->Tree();
  auto press = [&](ui::TTreeNode* Node) {
    // An item scrolled out of view has a rectangle outside the viewport, so it is brought into
    // view before its centre is taken.
    tree->scrollToItem(Node->QtItem());
    // The press goes to the viewport because visualItemRect gives viewport coordinates and the
    // tree receives its mouse events there.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(Node->QtItem()).center());
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(Node->QtItem()).center());
  };
  press(W->GroupNode(zkBodies));
  EXPECT_EQ(W->NodeAtCursor, W->GroupNode(zkBodies));
  EXPECT_EQ(W->ObjectView->PopupMenu(), W->PopupMenuCreate);
  press(W->GroupNode(zkBodies)->Item(0));
  EXPECT_EQ(W->NodeAtCursor, W->GroupNode(zkBodies)->Item(0));
  EXPECT_EQ(W->ObjectView->PopupMenu(), W->ElementMenu);
  // The joints group has no add menu, so even a press on the group node leads to the element menu.
  press(W->GroupNode(zkJoints));
  EXPECT_EQ(W->ObjectView->PopupMenu(), W->ElementMenu);
}

}  // namespace
