// The element tree's in-place editing, events and node styles; copies of
// menus; tool bars on a control bar.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(TreeView, EditInPlaceGoesThroughOnEditedWhichMayRefuseTheText) {
  TForm form(nullptr);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 200, 200);
  TTreeNode* root = tree->AddRoot("Model");
  TTreeNode* node = root->AddChild("Link");
  ui::testing::ShowAndActivate(form);
  struct Case {
    std::string typed, accepted, shown;
  } cases[] = {{"Arm", "Arm", "Arm"}, {"bad name", "Arm", "Arm"}};
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    tree->OnEdited = [&](TObject*, TTreeNode* n, std::string& S) {
      EXPECT_EQ(n, node);
      seen.push_back(S);
      if (S.find(' ') != std::string::npos) S = n->Text();  // refused: the old text stays
    };
    // A read-only tree never edits.
    tree->SetReadOnly(true);
    node->EditText();
    EXPECT_FALSE(tree->IsEditing());
    tree->SetReadOnly(false);
    node->EditText();
    ASSERT_TRUE(tree->IsEditing());
    ui::testing::Settle();
    auto* editor = tree->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QString::fromStdString(c.typed));
    QTest::keyClick(editor, Qt::Key_Return);
    ui::testing::Settle();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(seen, std::vector<std::string>{c.typed});
    EXPECT_EQ(node->Text(), c.shown);
  }
}

TEST(TreeView, BoldRedNodesAndUpdateBrackets) {
  TForm form(nullptr);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  TTreeNode* n = tree->AddRoot("Pivot");
  EXPECT_FALSE(n->Bold());
  n->SetBold(true);
  n->SetTextColor(clRed);
  EXPECT_TRUE(n->Bold());
  EXPECT_EQ(n->QtItem()->foreground(0).color(), QColor(255, 0, 0));
  n->SetTextColor(clDefault);
  EXPECT_FALSE(n->QtItem()->data(0, Qt::ForegroundRole).isValid());
  tree->BeginUpdate();
  tree->BeginUpdate();
  EXPECT_FALSE(tree->Tree()->updatesEnabled());
  tree->EndUpdate();
  EXPECT_FALSE(tree->Tree()->updatesEnabled()) << "the inner end keeps the outer bracket";
  tree->EndUpdate();
  EXPECT_TRUE(tree->Tree()->updatesEnabled());
  tree->EndUpdate();  // an extra end does nothing
  EXPECT_TRUE(tree->Tree()->updatesEnabled());
}

TEST(TreeView, ADeletedNodeLeavesTreeAndParentWithoutAChangeEvent) {
  TForm form(nullptr);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  TTreeNode* root = tree->AddRoot("Model");
  TTreeNode* a = root->AddChild("A");
  TTreeNode* b = root->AddChild("B");
  b->AddChild("B.1");
  TTreeNode* c = root->AddChild("C");
  TTreeNode* other = tree->AddRoot("Other");
  int changes = 0;
  tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  tree->SetSelected(b);
  changes = 0;
  b->Delete();
  EXPECT_EQ(changes, 0);
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(0), a);
  EXPECT_EQ(root->Item(1), c);
  EXPECT_EQ(c->Index(), 1);
  ASSERT_EQ(root->QtItem()->childCount(), 2);
  EXPECT_EQ(root->QtItem()->child(1), c->QtItem());
  // A root node goes as well.
  other->Delete();
  EXPECT_EQ(tree->Count(), 1);
  EXPECT_EQ(tree->Tree()->topLevelItemCount(), 1);
}

TEST(Menus, CopiesRunTheSourceItems) {
  TForm form(nullptr);
  TMainMenu menu(&form);
  TMenuItem* file = menu.Items()->AddItem("File");
  int saves = 0;
  TMenuItem* save = file->AddItem("Save", [&](TObject*) { ++saves; });
  save->SetName("miSave");
  save->SetShortCut(TShortCut{uint16_t('S'), {ssCtrl}});
  save->SetEnabled(false);
  TMenuItem* hidden = file->AddItem("Hidden");
  hidden->SetVisible(false);
  TMainMenu copy(&form);
  CloneMenuItems(menu.Items(), copy.Items());
  ASSERT_EQ(copy.Items()->Count(), 1);
  TMenuItem* cfile = copy.Items()->Items(0);
  ASSERT_EQ(cfile->Count(), 2);
  TMenuItem* csave = cfile->Items(0);
  EXPECT_EQ(csave->Caption(), "Save");
  EXPECT_EQ(csave->Name(), "miSave");
  EXPECT_FALSE(csave->Enabled());
  EXPECT_FALSE(cfile->Items(1)->Visible());
  EXPECT_EQ(csave->ShortCut(), save->ShortCut());
  save->SetEnabled(true);
  csave->OnClick(csave);
  EXPECT_EQ(saves, 1);
}

TEST(Menus, AnItemMayFreeItsOwnMenuInItsClick) {
  // A page's "go to" item frees the page, and the page its menu: the click
  // must not touch the item afterwards (the sanitizer builds catch it).
  TForm form(nullptr);
  auto* popup = new TPopupMenu(&form);
  int clicks = 0;
  TMenuItem* go = popup->Items()->AddItem("Go", [&](TObject*) {
    ++clicks;
    // The handler itself goes with the item: nothing of it is used after.
    TPopupMenu* going = popup;
    popup = nullptr;
    delete going;
  });
  go->AutoCheck = true;
  go->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(popup, nullptr);
  // The form and its other menus go on working.
  TMainMenu menu(&form);
  int saves = 0;
  TMenuItem* save = menu.Items()->AddItem("Save", [&](TObject*) { ++saves; });
  save->Click();
  EXPECT_EQ(saves, 1);
}

TEST(Menus, AMenuWhoseBarWasFreedByItsWindowLetsItGo) {
  // A second main menu frees the first one's bar; the first menu's later
  // changes (items added, items leaving as the window goes) must not reach
  // the freed bar (the sanitizer builds catch it).
  TForm form(nullptr);
  auto* first = new TMainMenu(&form);
  first->Items()->AddItem("File");
  form.SetMenu(first);
  auto* second = new TMainMenu(&form);
  second->Items()->AddItem("Edit");
  form.SetMenu(second);
  TMenuItem* late = first->Items()->AddItem("View");
  EXPECT_EQ(first->Items()->Count(), 2);
  delete late;
  EXPECT_EQ(first->Items()->Count(), 1);
  second->Items()->AddItem("Help");
  EXPECT_EQ(second->Items()->Count(), 2);
}

TEST(ToolBars, ButtonsLineUpAndTheControlBarHoldsTheLowestBar) {
  TForm form(nullptr);
  auto* bar = new TControlBar(&form);
  bar->SetParent(&form);
  auto* first = new TToolBar(&form);
  TSpeedButton* a = first->AddButton("tbtnOpen", "Open", "Open a model");
  TSpeedButton* b = first->AddButton("tbtnSave", "Save");
  EXPECT_EQ(b->Left(), a->Left() + a->Width());
  EXPECT_EQ(first->Width(), b->Left() + b->Width() + 2);
  EXPECT_EQ(a->Hint(), "Open a model");
  auto* second = new TToolBar(&form);
  second->AddButton("tbtnRun", "Run");
  bar->AddBar(first);
  second->SetTop(first->Height());
  bar->AddBar(second);
  EXPECT_EQ(bar->Height(), 2 * first->Height() + 2);
  EXPECT_EQ(first->Parent(), bar);
}
