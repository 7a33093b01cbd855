// The element drop-down: the tree built from an element tree list, the
// choice rules of clicks, keys and expansions, placement on the screen,
// index paths and the freeing of the lists.

#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "forms/ElemListFrm.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::testing {
namespace {

using forms::TElemListFrm;

// An element the lists point at, counting its own destruction.
struct TCountedElement : public TObject {
  // The counter lives outside the element, so it can still be read once the element is gone.
  explicit TCountedElement(int* Freed) : Freed(Freed) {}
  ~TCountedElement() override { ++*Freed; }
  int* Freed;
};

// A nested list that tells when it is freed.
struct TWatchedList : public TStringList {
  // Works like the element's counter: the flag is outside the list and tells of the destruction
  // afterwards.
  explicit TWatchedList(bool* Freed) : Freed(Freed) {}
  ~TWatchedList() override { *Freed = true; }
  bool* Freed;
};

class ElemListFrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    B0 = std::make_unique<TCountedElement>(&Freed);
    B1 = std::make_unique<TCountedElement>(&Freed);
    B2 = std::make_unique<TCountedElement>(&Freed);
  }
  // Model$, Base0#, B1#, Sub$ (holding B2#).
  TStringList* MakeList() {
    // The endings steer the tree: "#" marks a leaf carrying its element and "$" a branch, whose
    // object is the nested list. The elements are borrowed from the fixture. The caller releases
    // the outer list, and the nested one goes with it.
    auto* sub = new TWatchedList(&SubFreed);
    sub->AddObject("B2#", B2.get());
    auto* list = new TStringList;
    list->Add("Model$");
    list->AddObject("Base0#", B0.get());
    list->AddObject("B1#", B1.get());
    list->AddObject("Sub$", sub);
    return list;
  }
  TElemListFrm* MakeForm() {
    auto* f = new TElemListFrm(nullptr);
    // The unique_ptr in Forms deletes the window, so closing it must not free it as well; that
    // would delete it twice.
    f->FreeOnClose = false;  // the test frees it
    Forms.emplace_back(f);
    // Notes the text of the selected node for each choice and answers through ShouldClose, so a
    // test decides with CloseOnChoice whether the window may close.
    f->OnSelectElement = [this](TObject* Sender, bool& ShouldClose) {
      auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
      Chosen.push_back(tree && tree->Selected() ? tree->Selected()->Text() : "?");
      ShouldClose = CloseOnChoice;
    };
    return f;
  }
  ui::TTreeNode* Node(TElemListFrm* F, const std::vector<int>& Path) {
    ui::TTreeNode* n = F->TreeView1->Roots(0);
    for (int i : Path) n = n->Item(i);
    return n;
  }
  void Click(TElemListFrm* F, ui::TTreeNode* N) {
    QTreeWidget* t = F->TreeView1->Tree();
    // The item is scrolled into view first, because the click position comes from its visible
    // rectangle. That rectangle is in viewport coordinates, so the click goes to the viewport and
    // not to the tree widget.
    t->scrollToItem(N->QtItem());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(N->QtItem()).center());
    ui::testing::Settle();
  }
  // Members are destroyed in reverse order, so this counter outlives the elements that raise it in
  // their destructors, and the elements outlive the windows whose nodes point at them.
  int Freed = 0;
  bool SubFreed = false;
  std::unique_ptr<TCountedElement> B0, B1, B2;
  std::vector<std::unique_ptr<TElemListFrm>> Forms;
  std::vector<std::string> Chosen;
  bool CloseOnChoice = false;
};

TEST_F(ElemListFrmTest, TheListBecomesATreeUnderItsRootWithMarkedLeavesCarryingTheirElements) {
  TElemListFrm* f = MakeForm();
  TStringList* list = MakeList();
  // With false the list stays the caller's, which is why the test frees it at the end.
  f->SetElemList(list, false);
  EXPECT_EQ(f->ElemList(), list);
  ASSERT_EQ(f->TreeView1->Count(), 1);
  ui::TTreeNode* root = f->TreeView1->Roots(0);
  EXPECT_EQ(root->Text(), "Model") << "the trailing $ is cut from the root";
  EXPECT_TRUE(root->Expanded());
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Item(0)->Text(), "Base0");
  EXPECT_EQ(root->Item(1)->Text(), "B1");
  EXPECT_EQ(root->Item(2)->Text(), "Sub");
  ASSERT_EQ(root->Item(2)->Count(), 1);
  ui::TTreeNode* b2 = root->Item(2)->Item(0);
  EXPECT_EQ(b2->Text(), "B2");
  EXPECT_EQ(root->Item(0)->Data, B0.get());
  EXPECT_EQ(root->Item(1)->Data, B1.get());
  EXPECT_EQ(b2->Data, B2.get());
  EXPECT_EQ(root->Item(2)->Data, nullptr) << "a branch carries no data";
  for (ui::TTreeNode* leaf : {root->Item(0), root->Item(1), b2}) EXPECT_EQ(leaf->ImageIndex(), 1);
  EXPECT_EQ(root->Item(2)->ImageIndex(), -1);
  // Paths and names.
  EXPECT_EQ(f->GetFullName(b2, "."), "Sub.B2");
  EXPECT_EQ(f->GetFullName(root, "."), "");
  // Counted from 0 below the root: Sub is its third child, 2, and B2 the first child there, 0. The
  // root itself is not part of the path.
  EXPECT_EQ(f->GetIndexArray(b2), (std::vector<int>{2, 0}));
  EXPECT_EQ(f->SetSelectedByIndexArray({2, 0}), b2);
  EXPECT_EQ(f->TreeView1->Selected(), b2);
  EXPECT_EQ(f->SetSelectedByIndexArray({7}), root) << "an index outside the tree stops at the root";
  // The negative index is passed over and the 1 then leads from the root to B1, unlike the 7,
  // where the walk ends.
  EXPECT_EQ(f->SetSelectedByIndexArray({-1, 1}), root->Item(1));
  EXPECT_TRUE(Chosen.empty()) << "selections by the program choose nothing";
  // Selecting an element by itself.
  f->SetSelected(B1.get());
  EXPECT_EQ(f->TreeView1->Selected(), root->Item(1));
  // The root is level 0 and its children level 1, so the first node at level 2 is B2. Unlike the
  // other selections by the program, this one counts as a choice; Chosen holds B2 alone, so
  // selecting B1 before it added nothing.
  f->SetSelectedFirstNodeAtLevel(2);
  EXPECT_EQ(f->TreeView1->Selected(), b2);
  EXPECT_EQ(Chosen, (std::vector<std::string>{"B2"}));
  // Takes the pointer by reference and sets it to null, so a second call finds nothing to free.
  forms::FreeElementTreeList(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(SubFreed) << "the nested list goes with its list";
  EXPECT_EQ(Freed, 0) << "the elements stay the model's";
  forms::FreeElementTreeList(list);  // null: nothing
}

TEST_F(ElemListFrmTest, ASingleEntryGivesACollapsedRootAndTheListCanBeFreedByTheWindow) {
  TElemListFrm* f = MakeForm();
  auto* single = new TStringList;
  single->Add("Model#");
  // With true the window frees the list after building the tree, so the test must not touch it
  // again.
  f->SetElemList(single, true);
  EXPECT_EQ(f->ElemList(), nullptr) << "the window freed the list";
  ASSERT_EQ(f->TreeView1->Count(), 1);
  EXPECT_EQ(f->TreeView1->Roots(0)->Text(), "Model");
  EXPECT_FALSE(f->TreeView1->Roots(0)->Expanded());
  f->SetElemList(nullptr, false);
  EXPECT_EQ(f->TreeView1->Count(), 0);
  // With an empty tree there is no root to stop at, so the result is null.
  EXPECT_EQ(f->SetSelectedByIndexArray({0}), nullptr);
}

TEST_F(ElemListFrmTest, ClicksChooseLeavesOnlyAndTheWindowClosesWhenTheHandlerTakesTheChoice) {
  TElemListFrm* f = MakeForm();
  TStringList* list = MakeList();
  f->SetElemList(list, false);
  ui::testing::ShowAndActivate(*f);
  ui::TTreeNode* root = f->TreeView1->Roots(0);
  Click(f, root->Item(2));  // Sub: a branch
  EXPECT_TRUE(Chosen.empty());
  EXPECT_FALSE(f->VariableSelected);
  EXPECT_FALSE(f->StartProcess) << "the first click ends the start";
  Click(f, root->Item(1));  // B1
  // Only the latest choice is compared, so the test leaves open how often the handler ran for one
  // click.
  ASSERT_FALSE(Chosen.empty());
  EXPECT_EQ(Chosen.back(), "B1");
  EXPECT_TRUE(f->VariableSelected);
  EXPECT_TRUE(f->Visible()) << "the handler did not take the choice";
  EXPECT_TRUE(f->CloseOnDeactivate) << "given back after the call";
  // From here the handler takes the choice: the window hides, and CloseOnDeactivate stays off
  // instead of being given back.
  CloseOnChoice = true;
  Click(f, root->Item(0));
  EXPECT_EQ(Chosen.back(), "Base0");
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(f->CloseOnDeactivate);
  forms::FreeElementTreeList(list);
}

TEST_F(ElemListFrmTest, ArrowKeysMoveWithoutChoosingAndEnterChooses) {
  TElemListFrm* f = MakeForm();
  TStringList* list = MakeList();
  f->SetElemList(list, false);
  ui::testing::ShowAndActivate(*f);
  ui::TTreeNode* root = f->TreeView1->Roots(0);
  // Elsewhere the first click ends the start; this test uses only keys, so it clears the flag
  // itself.
  f->StartProcess = false;
  f->TreeView1->SetSelected(root);
  // Drops anything noted while the root was being selected, so the list below holds only what the
  // keys bring about.
  Chosen.clear();
  // Two steps down from the expanded root pass Base0 and land on B1.
  ui::testing::PressKey(*f->TreeView1, ui::VK_DOWN);
  ui::testing::PressKey(*f->TreeView1, ui::VK_DOWN);
  EXPECT_EQ(f->TreeView1->Selected(), root->Item(1));
  EXPECT_TRUE(Chosen.empty());
  ui::testing::PressKey(*f->TreeView1, ui::VK_RETURN);
  EXPECT_EQ(Chosen, (std::vector<std::string>{"B1"}));
  // Escape closes the visible window.
  ui::testing::PressKey(*f->TreeView1, ui::VK_ESCAPE);
  EXPECT_FALSE(f->Visible());
  forms::FreeElementTreeList(list);
}

TEST_F(ElemListFrmTest, WithAcceptFromChangeOnlyAClickAloneChoosesNothing) {
  TElemListFrm* f = MakeForm();
  TStringList* list = MakeList();
  f->SetElemList(list, false);
  f->AcceptFromChangeOnly = true;
  ui::testing::ShowAndActivate(*f);
  Click(f, f->TreeView1->Roots(0)->Item(1));
  EXPECT_TRUE(Chosen.empty());
  // An expansion then counts for nothing until the next click.
  f->AcceptFromChangeOnly = false;
  f->TreeView1Expanding();
  // The handlers are called directly. The click uses up the mark left by the expansion and chooses
  // nothing, even though choices by click are allowed again.
  f->TreeView1Click();
  EXPECT_TRUE(Chosen.empty());
  EXPECT_FALSE(f->ExpansionProcess);
  forms::FreeElementTreeList(list);
}

TEST_F(ElemListFrmTest, TheWindowStaysOnTheScreen) {
  TElemListFrm* f = MakeForm();
  const int sw = ui::Screen().Width(), sh = ui::Screen().Height();
  // Only 10 pixels would be left to the right of this position, so the window moves left until its
  // right edge meets the screen's, while the top stays at 20.
  f->SetPosition(sw - 10, 20);
  EXPECT_EQ(f->Left() + f->Width(), sw);
  EXPECT_EQ(f->Top(), 20);
  // Each direction is corrected by itself: the left edge comes up to 0 and the bottom edge back to
  // the screen's height.
  f->SetPosition(-50, sh + 100);
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Top() + f->Height(), sh);
  f->SetPosition(-5, -5);
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Top(), 0);
  f->SetComboOwner(nullptr);  // ignored
}

TEST_F(ElemListFrmTest, ClosingForGoodFreesTheWindowAndTellsTheCaller) {
  // Not made with MakeForm, because this window frees itself on closing and must not have a second
  // owner.
  auto* f = new TElemListFrm(nullptr);
  TElemListFrm* told = nullptr;
  f->OnListFormDestroy = [&](TObject* Sender) { told = dynamic_cast<TElemListFrm*>(Sender); };
  ui::testing::ShowAndActivate(*f);
  f->Close();
  EXPECT_EQ(told, f);
  // The window can still be read after Close(), since the freeing waits for the event loop. Once
  // Settle() has run, f must not be used any more.
  EXPECT_TRUE(f->ExtSelection);
  ui::testing::Settle();  // freed
}

}  // namespace
}  // namespace zq::testing
