// What the editor window does to the model's elements from its tree: undo
// steps of the pages' edits, deleting one or several elements, copying,
// renaming through the page, reordering and adding from menus, and nodes
// for elements appended behind the window's back.
#include <QCursor>

#include <gtest/gtest.h>

#include "forms/DataForm.h"
#include "model/bodies/Body.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceElements.h"
#include "model/joints/Joint.h"
#include "platform/Dialogs.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/ListForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

// A body list page that remembers the element type chosen for a new body.
class TBodyListPage : public forms::TDataListForm {
 public:
  explicit TBodyListPage(ui::TComponent* Owner) : forms::TDataListForm(Owner) {
    DataClass = model::TBody::StaticClass();
    StdName = "Body";
  }
  // The base method is not called: the index is just kept for the test to read, and -1 stands for
  // no choice made.
  void SetElementTypeByIndex(int Index) override { ChosenType = Index; }
  void RefreshData() override {
    // The base refresh runs first, so the page behaves as usual and the count is the sole
    // addition.
    forms::TDataListForm::RefreshData();
    ++Refreshes;
  }
  int ChosenType = -1;
  int Refreshes = 0;
};

// A graphic object that includes the objects at the indices Refs.
class TIncludingGO : public model::TModelGraphicObject {
 public:
  TIncludingGO(TObject* Owner, std::vector<int32_t> R) : model::TModelGraphicObject(Owner), Refs(std::move(R)) {}
  int32_t GECount() const override { return int32_t(Refs.size()); }
  bool GetIncludedGO(int32_t e, int32_t& Index) const override {
    // An index out of range gives false and leaves the caller's Index untouched.
    if (e < 0 || e >= GECount()) return false;
    Index = Refs[size_t(e)];
    return true;
  }
  void SetIncludedGO(int32_t e, int32_t Index) override {
    // Out of range, the write is dropped silently, matching the check in GetIncludedGO.
    if (e >= 0 && e < GECount()) Refs[size_t(e)] = Index;
  }
  std::vector<int32_t> Refs;
};

// Gives each test a main form, one model and that model's editor window. Tests act through the
// window and then compare three views of the same elements: the model's list, the tree's nodes and
// the page.
class ElementOperations : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Registered before the window is made, so that the window builds its bodies page from this
    // class; Page() depends on it and gives null for a page of another class.
    forms::EditorFormClasses()[zkBodies] = [](ui::TComponent* Owner) { return new TBodyListPage(Owner); };
    Main = std::make_unique<TMainForm>(nullptr);
    Model = Main->NewSimple();
    W = dynamic_cast<TZQWizardForm*>(model::WizardFormList.Get(0));
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks its
    // pointers.
    ASSERT_NE(W, nullptr);
  }
  void TearDown() override {
    if (Model) Model->SetModified(false);
    if (Main) Main->CloseAllModels();
    // The form goes before the page class is taken out of the registry. The registry outlives the
    // test, so an entry left behind would reach the tests that follow.
    Main.reset();
    forms::EditorFormClasses().erase(zkBodies);
    ShellTest::TearDown();
  }
  // Bodies B0 ... B(N-1), their nodes, and the bodies page open on the first.
  void AddBodies(int N) {
    // The new model's ground goes: the bodies are the test's alone.
    while (Model->BodyList.Count() > 0) delete Model->BodyList.Extract(Model->BodyList[0]);
    for (int i = 0; i < N; ++i) Model->AddBody("B" + std::to_string(i));
    // Filling the list is not a user's edit. With the flag cleared, a later check that the model
    // is modified speaks for the tested action alone.
    Model->SetModified(false);
    // The bodies went straight into the model, so the tree has to be rebuilt before a node can be
    // chosen. N must be at least 1 for the first node to exist.
    W->ReplaceAllData();
    W->ObjectView->SetSelected(Bodies()->Item(0));
  }
  ui::TTreeNode* Bodies() const { return W->GroupNode(zkBodies); }
  TBodyListPage* Page() const { return dynamic_cast<TBodyListPage*>(W->DataFormSet[zkBodies]); }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> r;
    for (int i = 0; i < Model->BodyList.Count(); ++i) r.push_back(Model->BodyList[i]->Name());
    return r;
  }
  // Read from the tree itself, so comparing with ListNames() shows whether tree and list have
  // drifted apart in names or order.
  std::vector<std::string> NodeNames() const {
    std::vector<std::string> r;
    for (int i = 0; i < Bodies()->Count(); ++i) r.push_back(Bodies()->Item(i)->Text());
    return r;
  }
  // Chooses the nodes with Shift held, as a person does in the tree.
  void ShiftSelect(std::initializer_list<int> Indices) {
    ui::testing::FocusControl(*W->ObjectView);
    uint16_t key = ui::VK_SHIFT;
    // While Shift is down, choosing a node switches its membership in the selection: a new one
    // joins, one already in it leaves. The node chosen before the key went down belongs to the
    // selection as well.
    W->FormKeyDown(key, {ui::ssShift});
    for (int i : Indices) W->ObjectView->SetSelected(Bodies()->Item(i));
    W->FormKeyUp(key, {});
  }
  int UndoCount() const { return Model->UndoList->Count(); }
  // Needs at least one recorded step; with none the index would be -1.
  model::TModifyItem* LastStep() const { return Model->UndoList->GetItem(UndoCount() - 1); }

  std::unique_ptr<TMainForm> Main;
  // Plain pointers to objects that go away when the models are closed, so they must not be used
  // after CloseAllModels().
  model::TZQMBSObject* Model = nullptr;
  TZQWizardForm* W = nullptr;
};

TEST_F(ElementOperations, APageEditRecordsOneUndoStepInTheModelAndForgetsTheStepsToRedo) {
  AddBodies(2);
  ASSERT_NE(Page(), nullptr);
  ASSERT_EQ(Page()->cData(), Model->BodyList[0]);
  // Setting up the bodies leaves no undo steps, so the counts below start from zero.
  ASSERT_EQ(UndoCount(), 0);
  Page()->edName->SetText("Arm");
  // Changing the text does not commit it; leaving the field does. The exit handler is called
  // directly in place of a focus change.
  Page()->edNameExit(Page()->edName);
  EXPECT_EQ(Model->BodyList[0]->Name(), "Arm");
  EXPECT_EQ(Bodies()->Item(0)->Text(), "Arm");
  ASSERT_EQ(UndoCount(), 1);
  model::TModifyItem* step = LastStep();
  EXPECT_EQ(step->ModifyEvent, model::meElement);
  ASSERT_NE(step->OldElement, nullptr);
  EXPECT_EQ(step->OldElement->Name(), "B0") << "the step keeps the element as it was";
  EXPECT_TRUE(Model->Modified());
  EXPECT_TRUE(Main->tbtnSave->Enabled());

  // A new step after an undo position cuts off the steps from there on.
  Page()->edName->SetText("Crank");
  Page()->edNameExit(Page()->edName);
  ASSERT_EQ(UndoCount(), 2);
  // The undo position is set on the second step, index 1. The new step drops that one and takes
  // its place: 2 - 1 + 1 = 2 steps, the last now holding B1.
  Model->SetUnDoPtr(Model->UndoList->GetItem(1));
  W->AddModifyEvent(model::meElement, Model->BodyList[1], nullptr);
  ASSERT_EQ(UndoCount(), 2);
  EXPECT_EQ(LastStep()->OldElement->Name(), "B1");
  // Recording a step also clears the undo position, since there is nothing left to redo.
  EXPECT_EQ(Model->fUnDoPtr, nullptr);
  // Nothing while the model replays its steps, nothing for no element.
  Model->UnDoProcess = true;
  W->AddModifyEvent(model::meElement, Model->BodyList[1], nullptr);
  Model->UnDoProcess = false;
  W->AddModifyEvent(model::meElement, nullptr, nullptr);
  // Neither call recorded anything, so the count is still the two steps from before.
  EXPECT_EQ(UndoCount(), 2);
}

TEST_F(ElementOperations, AStepNamesItsControlAndDescribesWhatItShows) {
  AddBodies(1);
  model::TBody* body = Model->BodyList[0];
  auto* tabs = new ui::TTabControl(W);
  tabs->SetParent(W->PanelForData);
  tabs->Tabs().Add("One");
  tabs->Tabs().Add("Two");
  // The second tab is chosen so that the recorded value, 1, differs from the index of a first tab.
  tabs->SetTabIndex(1);
  auto* page = new ui::TPanel(W);
  page->SetName("PageMass");
  page->SetParent(tabs);
  auto* edit = new ui::TEdit(W);
  edit->SetName("edMass");
  edit->SetParent(page);
  // The line break in the hint has to come out as one space in the step's description.
  edit->SetHint("Mass\r\nof the body");
  edit->SetText("12.5");
  auto* check = new ui::TCheckBox(W);
  check->SetName("cbFixed");
  check->SetParent(W->PanelForData);
  check->SetHint("Fixed");
  auto* radio = new ui::TRadioGroup(W);
  radio->SetName("rgKind");
  radio->SetParent(W->PanelForData);
  radio->SetCaption("Kind");
  radio->Items().Add("rigid");
  radio->Items().Add("elastic");
  radio->SetItemIndex(1);

  // The control is passed along so that the step can say where the edit happened: the control's
  // name, its parent's name and the tab it lies on.
  W->AddModifyEvent(model::meElement, body, edit);
  model::TModifyItem* step = LastStep();
  EXPECT_EQ(step->ControlName, "edMass");
  EXPECT_EQ(step->ControlParentName, "PageMass");
  EXPECT_EQ(step->cHint, "Mass of the body \"12.5\"");
  EXPECT_EQ(step->DataArray, (std::vector<int64_t>{1})) << "the tab of the control's page";
  W->AddModifyEvent(model::meElement, body, check);
  // A check box is described by its state, minus when clear and plus when ticked, where the edit
  // field showed its text.
  EXPECT_EQ(LastStep()->cHint, "Fixed \"-\"");
  // The check box sits on the plain panel, not on a tab, so there is no tab index to store.
  EXPECT_TRUE(LastStep()->DataArray.empty());
  check->SetChecked(true);
  W->AddModifyEvent(model::meElement, body, check);
  EXPECT_EQ(LastStep()->cHint, "Fixed \"+\"");
  W->AddModifyEvent(model::meElement, body, radio);
  // The radio group has no hint; its caption and the text of the chosen item make the description.
  EXPECT_EQ(LastStep()->cHint, "Kind = \"elastic\"");
  EXPECT_EQ(UndoCount(), 4);
}

TEST_F(ElementOperations, SeveralSelectedElementsGoInOneStepLargestIndexFirst) {
  AddBodies(7);
  // The nodes are chosen out of order on purpose, so that the order of deletion cannot come from
  // the order of choosing.
  ShiftSelect({2, 5, 3});
  ASSERT_EQ(W->SelList().size(), 4u) << "the first chosen node and the three";
  // Node 0 was chosen first: Shift and node 0 again leave exactly 2, 5, 3.
  ShiftSelect({0});
  ASSERT_EQ(W->SelList().size(), 3u);
  EXPECT_FALSE(W->ShiftState());
  // No: nothing happens.
  Messages.Answers.assign(1, {platform::mrNo, false});
  uint16_t key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  EXPECT_EQ(Model->BodyList.Count(), 7);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Delete the selected elements?");

  Messages.Answers.assign(1, {platform::mrYes, false});
  key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B1", "B4", "B6"}));
  EXPECT_EQ(NodeNames(), ListNames());
  EXPECT_TRUE(W->SelList().empty());
  // Three deletions make one step in the model's list; the single records sit in that step's own
  // MList, so one undo covers them all.
  ASSERT_EQ(UndoCount(), 1);
  model::TModifyItem* step = LastStep();
  EXPECT_EQ(step->ModifyEvent, model::meList);
  EXPECT_EQ(step->cHint, "Deleting of several elements");
  ASSERT_NE(step->MList, nullptr);
  ASSERT_EQ(step->MList->Count(), 3);
  // Going from the largest index down keeps the smaller ones valid: with 5 gone, 3 and 2 still
  // mean the same bodies. So each OldIndex is a position in the original list, and putting the
  // bodies back in reverse order, 2, 3, 5, fits again.
  const char* order[] = {"B5", "B3", "B2"};
  const int index[] = {5, 3, 2};
  for (int i = 0; i < 3; ++i) {
    model::TModifyItem* d = step->MList->GetItem(i);
    EXPECT_EQ(d->ModifyEvent, model::meDelete);
    ASSERT_NE(d->OldElement, nullptr);
    EXPECT_EQ(d->OldElement->Name(), order[i]) << "the deleted element lives on in its record";
    EXPECT_EQ(d->OldIndex, index[i]);
  }
  EXPECT_TRUE(Model->Modified());
  // The page still shows its element B0, which stayed.
  EXPECT_EQ(Page()->cData(), Model->BodyList[0]);
  // Tag follows the index of the element the page shows, here B0 at 0.
  EXPECT_EQ(Model->BodyList.Tag, 0);
  // While the model replays its steps nothing is recorded; the deleted
  // elements, the page's own among them, are freed after the page let go.
  Model->UnDoProcess = true;
  W->ObjectView->SetSelected(Bodies()->Item(0));
  // Node 0 was chosen without Shift and node 1 joins it, so B0 and B1 are the ones to go.
  ShiftSelect({1});
  ASSERT_EQ(W->SelList().size(), 2u);
  Messages.Answers.assign(1, {platform::mrYes, false});
  key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  // Reset at once, so that the flag does not suppress recording later on.
  Model->UnDoProcess = false;
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B4", "B6"}));
  EXPECT_EQ(NodeNames(), ListNames());
  // Still the one step from the first deletion, although two more bodies are gone.
  EXPECT_EQ(UndoCount(), 1);
  // The page showed B1: its index, limited to the list, chooses the new one.
  EXPECT_EQ(Page()->cData(), Model->BodyList[1]);
}

TEST_F(ElementOperations, AMultipleDeletionKeepsToTheFirstGroupAndThePageConsistent) {
  AddBodies(4);
  // The page shows the last element; the selection deletes it and the one before.
  W->ObjectView->SetSelected(Bodies()->Item(3));
  // The selection is now nodes 3 and 2, both at the end of the list. Either index lies beyond the
  // two bodies that remain, so limiting it gives 1, the new last element.
  ShiftSelect({2});
  ASSERT_EQ(W->SelList().size(), 2u);
  Messages.Answers.assign(1, {platform::mrYes, false});
  uint16_t key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B1"}));
  EXPECT_EQ(Page()->cData(), Model->BodyList[1]) << "the new last element";
  // All: the page shows none.
  W->ObjectView->SetSelected(Bodies()->Item(0));
  ShiftSelect({1});
  Messages.Answers.assign(1, {platform::mrYes, false});
  key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  EXPECT_EQ(Model->BodyList.Count(), 0);
  EXPECT_EQ(Bodies()->Count(), 0);
  // With the list empty there is no index to limit to, and the page must not keep a pointer to a
  // deleted body.
  EXPECT_EQ(Page()->cData(), nullptr);
  // One step for each of the two multiple deletions, however many bodies each took.
  EXPECT_EQ(UndoCount(), 2);
}

TEST_F(ElementOperations, TheDeleteKeyWithoutSelectionDeletesThePagesElementAndCopyCopiesIt) {
  AddBodies(3);
  W->ObjectView->SetSelected(Bodies()->Item(1));
  // With no multiple selection, the element the page shows is the one to copy.
  EXPECT_EQ(W->ElementToCopy(), Model->BodyList[1]);
  W->ExplorerCopyNode();
  EXPECT_EQ(Model->BodyList.Count(), 4);
  // The copy has to get its node as well, under the same name and at the same place as in the
  // list.
  EXPECT_EQ(NodeNames(), ListNames());
  EXPECT_EQ(LastStep()->ModifyEvent, model::meAdd);

  W->ObjectView->SetSelected(Bodies()->Item(1));
  Messages.Answers.assign(1, {platform::mrYes, false});
  W->ExplorerDeleteNode();
  // The copy's name is read from the list instead of being spelled out, so this checks the bodies
  // before it and the length, not how a copy is named.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B2", ListNames().back()}));
  EXPECT_EQ(NodeNames(), ListNames());
  EXPECT_EQ(LastStep()->ModifyEvent, model::meDelete);
  EXPECT_EQ(LastStep()->OldElement->Name(), "B1");
  // The page's mark for a deletion in progress has to be down again afterwards.
  EXPECT_FALSE(Page()->ElementDeleting);
  // Node indices outside the tree are ignored.
  const std::vector<std::string> nodes = NodeNames();
  W->TreeRemoveNode(zkBodies, 99);
  W->TreeRemoveNode(zkBodies, -1);
  W->TreeRemoveNode(99, 0);
  // Three bodies remain, at 0 to 2, so 3 is the first index past the end.
  W->TreeSetNodeName(zkBodies, 3, "x");
  W->TreeAddNode(-1, "x");
  EXPECT_FALSE(W->TreeModifyIcon(99, -1));
  EXPECT_FALSE(W->TreeModifyIcon(0, 5));
  EXPECT_EQ(NodeNames(), nodes);
  // An element that may not be deleted stays.
  W->ObjectView->SetSelected(Bodies()->Item(0));
  // The body itself forbids its deletion; both the list and the undo steps have to stay as they
  // were.
  Model->BodyList[0]->CanDelete = false;
  const int steps = UndoCount();
  W->ExplorerDeleteNode();
  EXPECT_EQ(Model->BodyList.Count(), 3);
  EXPECT_EQ(UndoCount(), steps);
}

TEST_F(ElementOperations, ATreeRenameGoesThroughThePagesNameCheck) {
  AddBodies(2);
  W->ObjectView->SetSelected(Bodies()->Item(0));
  // Plays the tree's end of an edit. The handler gets the typed text and may replace it, so the
  // returned string is what the node would show: the new name when accepted, the old one when
  // refused.
  auto edit = [&](ui::TTreeNode* Node, std::string S) {
    W->ObjectView->OnEdited(W->ObjectView, Node, S);
    return S;
  };
  // Set directly in model and tree, past the page, so that no undo step is recorded for it.
  Model->BodyList[1]->SetName("BODY1");
  Bodies()->Item(1)->SetText("BODY1");
  // The name check ignores case and surrounding blanks, so " body1 " collides with BODY1. The
  // message still quotes the text as it was typed, blanks included.
  EXPECT_EQ(edit(Bodies()->Item(0), " body1 "), "B0");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The name  body1  is already used by another element.");
  EXPECT_EQ(Model->BodyList[0]->Name(), "B0");
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(edit(Bodies()->Item(0), "Arm"), "Arm");
  EXPECT_EQ(Model->BodyList[0]->Name(), "Arm");
  EXPECT_EQ(Page()->edName->Text(), "Arm");
  // The refused name left no step, so the accepted one is the first.
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_TRUE(Model->Modified());
}

TEST_F(ElementOperations, AReorderKeepsListTreeAndPageInOneOrder) {
  AddBodies(5);
  W->ObjectView->SetSelected(Bodies()->Item(1));
  EXPECT_TRUE(W->ExplorerCanStartDrag());
  // Asks whether the drop is allowed and moves nothing; the next call does the move.
  EXPECT_TRUE(W->ExplorerAcceptDrop(1, 3));
  ASSERT_TRUE(W->ExplorerChangeElementPosition(1, 3));
  // The target is the element's index after the move: B1 is taken out, which leaves B0, B2, B3,
  // B4, and goes back in at 3, between B3 and B4.
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B0", "B2", "B3", "B1", "B4"}));
  EXPECT_EQ(NodeNames(), ListNames());
  EXPECT_EQ(Page()->cData(), Model->BodyList[3]);
  EXPECT_EQ(Model->BodyList.Tag, 3);
  ASSERT_TRUE(W->ExplorerChangeElementPosition(4, 0));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"B4", "B0", "B2", "B3", "B1"}));
  EXPECT_EQ(NodeNames(), ListNames());
  EXPECT_EQ(Model->BodyList.Tag, 0);
  // The page showed B1 before this move and shows B4 after it: it goes to the element that was
  // moved.
  EXPECT_EQ(Page()->cData(), Model->BodyList[0]);
  EXPECT_TRUE(Model->Modified());
  // Outside the list: nothing.
  EXPECT_FALSE(W->ExplorerChangeElementPosition(0, 9));
  EXPECT_FALSE(W->ExplorerAcceptDrop(-1, 2));
  // The object page takes no drags.
  W->ObjectView->SetSelected(W->RootNode());
  EXPECT_FALSE(W->ExplorerCanStartDrag());
  EXPECT_FALSE(W->ExplorerAcceptDrop(0, 1));
}

TEST_F(ElementOperations, TheModelsRuleRefusesToMoveAnIncludingPictureBeforeTheOneItIncludes) {
  forms::EditorFormClasses()[zkGraphicObjects] = [](ui::TComponent* Owner) { return new forms::TDataListForm(Owner); };
  // The window was made in SetUp, before this class was registered, so its pages have to be set up
  // again to include one for graphic objects.
  W->InitTabForms();
  for (int i = 0; i < 3; ++i) {
    // Only g2 includes anything, namely the object at index 0, which is g0.
    auto* g = new TIncludingGO(Model, i == 2 ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    g->SetName("g" + std::to_string(i));
    Model->GOList.Add(g);
    g->IndexInList = i;
  }
  // The objects were added straight to the list, so their nodes appear only after the tree is
  // rebuilt.
  W->ReplaceAllData();
  ui::TTreeNode* group = W->GroupNode(zkGraphicObjects);
  W->ObjectView->SetSelected(group->Item(2));
  // g2 includes g0: it may not go before it, nor g0 behind it.
  EXPECT_FALSE(W->ExplorerAcceptDrop(2, 0));
  EXPECT_FALSE(W->ExplorerAcceptDrop(0, 2));
  // At 1, g2 still stands behind g0, so the order the inclusion needs is kept and only g1 is
  // pushed back.
  EXPECT_TRUE(W->ExplorerAcceptDrop(2, 1));
  ASSERT_TRUE(W->ExplorerChangeElementPosition(2, 1));
  std::vector<std::string> names, nodes;
  for (int i = 0; i < Model->GOList.Count(); ++i) names.push_back(Model->GOList[i]->Name());
  for (int i = 0; i < group->Count(); ++i) nodes.push_back(group->Item(i)->Text());
  EXPECT_EQ(names, (std::vector<std::string>{"g0", "g2", "g1"}));
  EXPECT_EQ(nodes, names);
  // g0 did not move, so the reference to index 0 must survive the reorder unchanged. The cast
  // holds because g2 was made here as a TIncludingGO.
  EXPECT_EQ(static_cast<TIncludingGO*>(Model->GOList[1])->Refs, std::vector<int32_t>{0});
  EXPECT_EQ(Model->GOList.Tag, 1);
  // TearDown removes only the entry for bodies, so this one is taken out here.
  forms::EditorFormClasses().erase(zkGraphicObjects);
}

TEST_F(ElementOperations, MenusAddElementsByTabAndTypeAndAppendedElementsGetNodes) {
  AddBodies(1);
  // The number carries both a page and an element type: 3005 opens the bodies page and chooses
  // type 5 there. A bare page number, as used further down, adds an element without naming a type.
  W->AddElementFromMenu(3005);
  EXPECT_EQ(W->WActiveTab(), zkBodies);
  EXPECT_EQ(Model->BodyList.Count(), 2);
  EXPECT_EQ(Page()->ChosenType, 5);
  EXPECT_EQ(NodeNames(), ListNames());
  W->AddElementFromMenu(zkBodies);
  EXPECT_EQ(Model->BodyList.Count(), 3);
  EXPECT_EQ(NodeNames(), ListNames());
  // Changed identifier values: the page shows them again.
  const int refreshes = Page()->Refreshes;
  W->IdentifiersChanged();
  EXPECT_EQ(Page()->Refreshes, refreshes + 1);
  // Bodies appended to the list directly, one with a name already taken.
  Model->AddBody("Wheel");
  Model->AddBody("B0");
  // Gives nodes to elements that have none yet and renames the ones whose names are taken, in the
  // model as well as in the tree.
  W->RefreshElementTree();
  // One body from the start, two from the menus and two appended directly make five.
  ASSERT_EQ(Bodies()->Count(), 5);
  EXPECT_EQ(NodeNames(), ListNames());
  EXPECT_EQ(ListNames()[3], "Wheel");
  EXPECT_NE(ListNames()[4], "B0") << "a taken name gets a number";
  // rfind with position 0 tests for a prefix: the new name still begins with B0.
  EXPECT_EQ(ListNames()[4].rfind("B0", 0), 0u);
}

TEST_F(ElementOperations, AppendingTakesTextFromTheClipboardAndRefusesResultFiles) {
  int appended = 0;
  // Counts how often the window reports an append, which tells a real append from a mere reading
  // of the text.
  W->onAppendAction = [&](TObject* Sender) {
    EXPECT_EQ(Sender, W);
    ++appended;
  };
  ui::Clipboard().Clear();
  EXPECT_EQ(W->DirectComponentAppend(false, "", "", true), 0) << "no text on the clipboard";
  // A key and a value: no element record, nothing appended.
  ui::Clipboard().SetAsText("a = 1;\n");
  EXPECT_EQ(W->DirectComponentAppend(false, "", "", true), 0);
  EXPECT_EQ(appended, 0);
  // A keyword the model does not take.
  ui::Clipboard().SetAsText("with nonsense;\nlocalend;\n");
  // Text the model cannot take gives -1, unlike the 0 for text without any element.
  EXPECT_EQ(W->DirectComponentAppend(false, "", "", false), -1);
  EXPECT_EQ(appended, 0) << "without paste nothing is appended";
  EXPECT_EQ(W->DirectComponentAppend(false, "", "comment", true), -1);
  // With pasting asked for, the append is reported even though the result is -1 again.
  EXPECT_EQ(appended, 1);
  // A result file is no component.
  Messages.Requests.clear();
  // The kind of file is told by its extension, regardless of capitals and of the blank at the end.
  // It is refused with an error message and no append is reported.
  EXPECT_EQ(W->DirectComponentAppend(true, "/tmp/run/Result.ZUV ", "", true), 0);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "A file of this kind cannot be appended as a component.");
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_EQ(appended, 1);
  // A graphic object file becomes the model's new graphic object with its node.
  const int before = Model->GOList.Count();
  Model->SetModified(false);
  // The result is 0 even though an object was added, so success is read from the list, the tree
  // and the modified flag.
  EXPECT_EQ(W->DirectComponentAppend(true, "/tmp/none/Wheel.zqi", "", true), 0);
  ASSERT_EQ(Model->GOList.Count(), before + 1);
  EXPECT_EQ(W->GroupNode(zkGraphicObjects)->Count(), before + 1);
  EXPECT_TRUE(Model->Modified());
}

TEST_F(ElementOperations, CouplerComponentsConnectOpenJointsToTheCarBody) {
  AddBodies(2);
  model::TBody* car = Model->BodyList[1];
  // The car body is recognized by this mark in its comments, not by its name or position; the
  // blanks around it do not count.
  car->Comments = " CarBody ";
  model::TJoint* open = Model->AddJoint("open");
  // Open means that the second body is not set; the joint below has both and must be left alone.
  open->SetBody1(Model->BodyList[0]);
  model::TJoint* closed = Model->AddJoint("closed");
  closed->SetBody1(Model->BodyList[0]);
  closed->SetBody2(Model->BodyList[0]);
  W->DoFeaturesForAppend("/lib/couplers/buffer2.zqc");
  // This file name does not trigger the connection, so the joint stays open until the next call.
  EXPECT_EQ(open->Body2(), nullptr);
  W->DoFeaturesForAppend("/lib/couplers/Buffer_Extr.zqc");
  EXPECT_EQ(open->Body2(), car);
  EXPECT_EQ(closed->Body2(), Model->BodyList[0]);
}

TEST_F(ElementOperations, UnusedIdentifiersAreListedAndTheTickedOnesRemoved) {
  model::TIdentifierList& ids = *Model->IdentifierList;
  while (ids.Count() > 0) Model->DeleteIdentifier(ids.GetIdentifier(0));
  ids.AddIdentifier("v0", 1.0, true, model::posLast, "");
  ids.AddIdentifier("a", 1.0, true, model::posLast, "");
  // b is an expression over a, which makes b the dependant that keeps a from counting as unused.
  ids.AddIdentifierExpression("b", "a*2", "", false);
  ids.AddIdentifier("c", 3.0, true, model::posLast, "");
  ids.AddIdentifier("d", 4.0, true, model::posLast, "");
  ids.AddIdentifier("e", 5.0, true, model::posLast, "");
  model::TJoint* j = Model->AddJoint("J");
  // The attachment point is given as the text "c", so the joint becomes a user of that identifier.
  j->SetAttachmentPoint(1, 1, "c");
  Model->SetModified(false);
  // a has a dependant, c a user; v0 never counts.
  std::vector<std::string> names;
  for (model::TIdentifier* id : W->UnusedIdentifiers()) names.push_back(id->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "e"}));

  // The check list opens below the mouse, kept on the screen; the person
  // ticks d and e and deletes them. Cancelling removes nothing.
  struct Shown {
    std::string Caption, Accept;
    std::vector<std::string> Rows;
    std::vector<TObject*> Objects;
    ui::TRect Bounds;
  } shown;
  bool accept = false;
  // Takes the place of the person at the modal window. It captures accept by reference, so the
  // same handler cancels on the first showing and confirms on the second.
  auto old = ui::SetModalFormHandler([&](ui::TCustomForm& F) {
    auto* list = dynamic_cast<results::TListForm*>(&F);
    // A fatal assertion returns just from this handler, not from the test around it.
    ASSERT_NE(list, nullptr);
    shown = {list->Caption(), list->btnAccept->Caption(), {}, {}, {F.Left(), F.Top(), F.Left() + F.Width(), F.Top() + F.Height()}};
    for (int i = 0; i < list->CheckListBox1->Items().Count(); ++i) {
      shown.Rows.push_back(list->CheckListBox1->Items()[i]);
      shown.Objects.push_back(list->List()->Objects(i));
    }
    // Row 0 is b, so rows 1 and 2 are d and e.
    list->CheckListBox1->SetChecked(1, true);
    list->CheckListBox1->SetChecked(2, true);
    (accept ? list->btnAccept : list->btnCancel)->Click();
  });
  const int screenHeight = ui::Screen().Height();
  // 50 above the bottom edge, so a list placed 100 below the mouse would begin off the screen and
  // has to be moved up.
  QCursor::setPos(40, screenHeight - 50);
  // Read back instead of assumed, because not every platform lets a program place the pointer. The
  // position check below handles both outcomes.
  const ui::TPoint cursor = ui::Screen().CursorPos();
  W->ShowUnusedIdentifiers();
  EXPECT_NE(ids.FindByName("d"), nullptr) << "cancelled";
  EXPECT_FALSE(Model->Modified());
  accept = true;
  W->ShowUnusedIdentifiers();
  // The former handler goes back before the checks, so that later modal windows are not answered
  // by this one.
  ui::SetModalFormHandler(old);
  EXPECT_EQ(shown.Caption, "Unused identifiers");
  EXPECT_EQ(shown.Accept, "Delete");
  EXPECT_EQ(shown.Rows, names) << "no values in the rows";
  EXPECT_EQ(shown.Objects.size(), 3u);
  EXPECT_EQ(shown.Bounds.Left, cursor.X);
  if (cursor.Y + 100 + shown.Bounds.Height() > screenHeight)
    EXPECT_EQ(shown.Bounds.Bottom, screenHeight) << "moved up to the screen's bottom";
  else
    EXPECT_EQ(shown.Bounds.Top, cursor.Y + 100);
  EXPECT_EQ(ids.FindByName("d"), nullptr);
  EXPECT_EQ(ids.FindByName("e"), nullptr);
  // b was listed but not ticked, so it stays.
  EXPECT_NE(ids.FindByName("b"), nullptr);
  EXPECT_TRUE(Model->Modified());

  // Where they are used: a through b, c by the joint.
  std::vector<std::pair<std::string, model::TBasicElement*>> uses;
  W->OnShowIdentUses = [&](const auto& Entries) { uses = Entries; };
  Messages.Requests.clear();
  W->ShowIdentInfo(ids.FindByName("a"));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  // No element uses a directly, so the message says so and then names b, which is computed from
  // it. The list of uses stays empty.
  EXPECT_EQ(Messages.Requests[0].Text, "Not used.\n\r\n\rDepending on it: b");
  EXPECT_TRUE(uses.empty());
  W->ShowIdentInfo(ids.FindByName("c"));
  // The first entry is a heading with the identifier's name and no element; the users follow it,
  // each with its kind, its name and its pointer.
  EXPECT_EQ(uses, (std::vector<std::pair<std::string, model::TBasicElement*>>{{"c", nullptr}, {"Joint-->J#", j}}));
  // A scalar torque is a bipolar force too: the more special kind wins.
  model::TSTrq torque(nullptr);
  model::TBFrc force(nullptr);
  // The kinds have to be tried from the most derived to the base; tried the other way round, the
  // torque would be taken for a bipolar force.
  EXPECT_EQ(TWizardForm::IdentUserKindText(&torque), "Scalar torque");
  EXPECT_EQ(TWizardForm::IdentUserKindText(&force), "Bipolar forces");
  EXPECT_EQ(TWizardForm::IdentUserKindText(nullptr), "Unknown type");
  // Without b, a is unused too.
  Model->DeleteIdentifier(ids.FindByName("b"));
  // c is still held by the joint and v0 does not count, so a is the only one left.
  ASSERT_EQ(W->UnusedIdentifiers().size(), 1u);
  EXPECT_EQ(W->UnusedIdentifiers()[0]->Name(), "a");
  // Nothing unused: a message.
  Model->DeleteIdentifier(ids.FindByName("a"));
  Messages.Requests.clear();
  // With nothing to list, a message comes up in place of the check list.
  W->ShowUnusedIdentifiers();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Not used");
}

}  // namespace
