// The editor's undo steps one by one: pastes (with and without new
// identifiers), drops named from their bodies, the renumbering of graphic
// objects after a redo, the position rules of the history and the main
// window's undo and redo commands with their lists.
#include <gtest/gtest.h>

#include <fstream>

#include "base/ReadUtil.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ContactForce.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/UndoTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

std::string Sample(const std::string& Name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/samples/" + Name + "/input.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class UndoSteps : public UndoEditorTest {
 protected:
  void Paste(const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    W->PasteElement(reader.get(), "from the library");
  }
  model::TModifyItem* Step(int I) const { return Model()->UndoList->GetItem(I); }
};

TEST_F(UndoSteps, APasteIsOneStepThatUndoAndRedoTakeOutAndPutBack) {
  Open(Sample("PendulumModel"));
  const std::string before = Text();
  Paste(FragmentOfKnownNames());
  EXPECT_EQ(SymbolWindows, 0) << "every identifier is known: no window";
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Step(0)->ModifyEvent, model::meList);
  EXPECT_EQ(Step(0)->OperationName, "Paste");
  EXPECT_EQ(Step(0)->cHint, "from the library");
  EXPECT_EQ(Step(0)->GetComments(), "Paste: " + Model()->Name() + " (from the library)");
  ASSERT_EQ(Model()->BodyList.Count(), 2);
  EXPECT_EQ(Model()->BodyList[1]->Name(), "Bob");
  EXPECT_EQ(Model()->JointList[1]->Body2(), Model()->BodyList[1]);
  EXPECT_EQ(W->GroupNode(zkBodies)->Item(1)->Text(), "Bob");
  const std::string after = Text();
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(W->GroupNode(zkBodies)->Count(), 1);
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Text(), after);
  EXPECT_EQ(W->GroupNode(zkBodies)->Count(), 2);
}

TEST_F(UndoSteps, NewIdentifiersOfAPasteAreListedAndARenameReachesThePastedTexts) {
  Open(Sample("PendulumModel"));
  const std::string before = Text();
  std::vector<std::string> listed;
  OnNewSymbols = [&](model::TNewSymbolsFrm& Window) {
    for (int r = 1; r < Window.StringGrid->RowCount(); ++r) listed.push_back(Window.StringGrid->Cells(0, r));
    ASSERT_EQ(NewSymbolsWindow, &Window);
    Window.StringGrid->SetCells(0, 1, "width");
  };
  Paste(FragmentWithNewIdentifier());
  EXPECT_EQ(SymbolWindows, 1);
  EXPECT_EQ(listed, std::vector<std::string>{"kp"});
  EXPECT_EQ(NewSymbolsWindow, nullptr);
  model::TIdentifierList& idents = *Model()->IdentifierList;
  EXPECT_EQ(idents.FindByName("kp"), nullptr);
  ASSERT_NE(idents.FindByName("width"), nullptr);
  const std::string after = Text();
  EXPECT_NE(after.find("m=width*2;"), std::string::npos) << after << "\n----\n" << before;
  EXPECT_NE(after.find("box=width,"), std::string::npos) << after;
  EXPECT_EQ(after.find("kp"), std::string::npos);
  // Undo takes the added identifier away with the elements.
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(idents.FindByName("width"), nullptr);
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Text(), after);
}

TEST_F(UndoSteps, RedoingAPasteOfGraphicObjectsNumbersThemAsUndoDoes) {
  Open(Sample("PendulumPictureModel"));
  ASSERT_EQ(Model()->GOList.Count(), 2);
  Paste(FragmentWithNewIdentifier());
  ASSERT_EQ(Model()->GOList.Count(), 4);
  ExpectGraphicObjectsNumbered();
  // The pasted holder includes the pasted cap, not the model's first object.
  int32_t included = -1;
  ASSERT_TRUE(Model()->GOList[3]->GetIncludedGO(0, included));
  EXPECT_EQ(included, 2);
  W->MakeUnDo(true, 1);
  ASSERT_EQ(Model()->GOList.Count(), 2);
  ExpectGraphicObjectsNumbered();
  W->MakeUnDo(false, 1);
  ASSERT_EQ(Model()->GOList.Count(), 4);
  // Later updates of included references go by these numbers.
  ExpectGraphicObjectsNumbered();
  ASSERT_TRUE(Model()->GOList[3]->GetIncludedGO(0, included));
  EXPECT_EQ(included, 2);
}

TEST_F(UndoSteps, ADroppedJointOrContactIsNamedFromItsBodiesUniquely) {
  Open(Sample("PendulumModel"));
  model::TBody* link = Model()->BodyList[0];
  auto drop = [&](model::TBiLinkElement* E) {
    std::unique_ptr<model::TBiLinkElement> value(E);
    value->SetBody1(model::Base0Body);
    value->SetBody2(link);
    const int before = Steps();
    W->SetBilinkFromDrop(value.get());
    EXPECT_EQ(Steps(), before + 1);
  };
  drop(new model::TJoint(nullptr));
  drop(new model::TJoint(nullptr));
  drop(new model::TContFrc(nullptr));
  ASSERT_EQ(Model()->JointList.Count(), 3);
  EXPECT_EQ(Model()->JointList[1]->Name(), "jBase0_Link");
  EXPECT_EQ(Model()->JointList[2]->Name(), "jBase0_Link1");
  EXPECT_EQ(Model()->JointList[2]->Body2(), link);
  ASSERT_EQ(Model()->CFrcList.Count(), 1);
  EXPECT_EQ(Model()->CFrcList[0]->Name(), "cBase0_Link");
  EXPECT_EQ(W->GroupNode(zkJoints)->Item(2)->Text(), "jBase0_Link1");
  EXPECT_EQ(W->DragEvent(), deDrop);
  // Without a 3D view nothing is dropped.
  W->AllAnimationWindow = nullptr;
  model::TJoint lost(nullptr);
  W->SetBilinkFromDrop(&lost);
  EXPECT_EQ(Model()->JointList.Count(), 3);
}

// The position rules: undo then redo of an addition puts the element back
// at the end of its list; an edit swaps with its kept copy both ways; a new
// step after two undos forgets the two; past the end nothing happens.
TEST_F(UndoSteps, TheHistoryPositionFollowsUndoRedoAndNewSteps) {
  Open(Sample("CrankSliderModel"));
  const int bodies = Model()->BodyList.Count();
  ASSERT_GE(bodies, 2);
  W->SetWActiveTab(zkBodies);
  forms::TDataListForm* page = W->ActiveListForm();
  ASSERT_NE(page, nullptr);
  page->btnAddClick(nullptr);
  model::TBasicElement* added = Model()->BodyList[bodies];
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Model()->BodyList.IndexOf(added), -1);
  EXPECT_EQ(W->GroupNode(zkBodies)->Count(), bodies);
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Model()->BodyList.IndexOf(added), bodies);
  EXPECT_EQ(W->GroupNode(zkBodies)->Item(bodies)->Text(), added->Name());

  // An edit: undo gives the old name, redo the new one.
  W->TreeSelectNode(zkBodies, 0);
  const std::string old = Model()->BodyList[0]->Name();
  page->edName->SetText("Renamed");
  page->edNameExit(page->edName);
  ASSERT_EQ(Steps(), 2);
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Model()->BodyList[0]->Name(), old);
  EXPECT_EQ(W->GroupNode(zkBodies)->Item(0)->Text(), old);
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Model()->BodyList[0]->Name(), "Renamed");
  EXPECT_EQ(Step(1)->OldElement->Name(), old) << "the kept copy holds the other state";

  // Two undos, then a new step: the two steps to redo are gone.
  W->MakeUnDo(true, 2);
  EXPECT_EQ(Model()->fUnDoPtr, Step(0));
  EXPECT_FALSE(Model()->UnDoExists());
  EXPECT_TRUE(Model()->ReDoExists());
  W->TreeSelectNode(zkBodies, 0);
  page->edName->SetText("Third");
  page->edNameExit(page->edName);
  ASSERT_EQ(Steps(), 1) << LastSteps(2);
  EXPECT_EQ(Step(0)->ModifyEvent, model::meElement);
  EXPECT_EQ(Step(0)->OldElement->Name(), old);
  EXPECT_EQ(Model()->fUnDoPtr, nullptr);
  EXPECT_FALSE(Model()->ReDoExists());

  // Redo past the end stops at once and clears the position.
  const std::string text = Text();
  Model()->SetUnDoPtr(Step(0));
  Model()->PreviousUnDoOperation = 1;
  W->MakeUnDo(false, 3);
  EXPECT_EQ(Model()->fUnDoPtr, nullptr);
  EXPECT_EQ(Text(), text);
}

TEST_F(UndoSteps, ARecordWhoseElementIsGoneIsSkipped) {
  Open(Sample("PendulumModel"));
  W->SetWActiveTab(zkBodies);
  W->TreeSelectNode(zkBodies, 0);
  forms::TDataListForm* page = W->ActiveListForm();
  page->edName->SetText("Arm");
  page->edNameExit(page->edName);
  ASSERT_EQ(Steps(), 1);
  // The kept copy names an element the model no longer has.
  model::TBody stranger(nullptr);
  ASSERT_NE(stranger.Handle(), Model()->BodyList[0]->Handle());
  Step(0)->OldElement->ElAssignHandle(&stranger);
  const std::string text = Text();
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Text(), text);
}

TEST_F(UndoSteps, AMoveInTheTreeIsAStepUndoneByMovingBack) {
  Open(IncludingModel());
  W->SetWActiveTab(zkGraphicObjects);
  const std::string before = Text();
  // An included object never moves behind the object that includes it.
  EXPECT_FALSE(W->ExplorerAcceptDrop(0, 1));
  ASSERT_TRUE(W->ExplorerAcceptDrop(3, 0));
  ASSERT_TRUE(W->ExplorerChangeElementPosition(3, 0));
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Step(0)->GetComments(), "Move: Loose");
  EXPECT_EQ(Model()->GOList[0]->Name(), "Loose");
  // The references follow the objects.
  int32_t included = -1;
  ASSERT_TRUE(Model()->GOList[2]->GetIncludedGO(0, included));
  EXPECT_EQ(included, 1);
  EXPECT_EQ(Model()->BodyList[0]->GOIndex(), 3);
  const std::string after = Text();
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(W->GroupNode(zkGraphicObjects)->Item(0)->Text(), "Plain");
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Text(), after);
  ExpectGraphicObjectsNumbered();
  ExpectTreeFollowsLists();
}

// ---------------------------------------------------------------- the main window's commands

class UndoCommands : public UndoSteps {
 protected:
  // Eleven steps: renames of the first body.
  void ElevenSteps() {
    Open(Sample("PendulumModel"));
    W->SetWActiveTab(zkBodies);
    W->TreeSelectNode(zkBodies, 0);
    forms::TDataListForm* page = W->ActiveListForm();
    for (int i = 0; i < 11; ++i) {
      page->edName->SetText("N" + std::to_string(i));
      page->edNameExit(page->edName);
    }
    ASSERT_EQ(Steps(), 11);
    Main->RefreshUnDoButtons();
  }
  std::vector<std::string> Captions(ui::TPopupMenu* P) const {
    std::vector<std::string> c;
    for (int i = 0; i < P->Items()->Count(); ++i) c.push_back(P->Items()->Items(i)->Caption());
    return c;
  }
};

TEST_F(UndoCommands, TheUndoListShowsTheLastTenStepsAndItsLastEntryUndoesTen) {
  ElevenSteps();
  EXPECT_TRUE(Main->tbtnUnDo->Enabled());
  EXPECT_TRUE(Main->miUnDo->Enabled());
  EXPECT_FALSE(Main->tbtnReDo->Enabled());
  EXPECT_FALSE(Main->miReDo->Enabled());
  Main->puUnDoPopup(Main->puUnDo);
  ui::TMenuItem* items = Main->puUnDo->Items();
  ASSERT_EQ(items->Count(), 10);
  EXPECT_EQ(items->Items(0)->Caption(), "Change: N9") << "the most recent first" << LastSteps(11);
  EXPECT_EQ(items->Items(9)->Caption(), "Change: N0");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(items->Items(i)->Tag, i);
    EXPECT_EQ(items->Items(i)->ImageIndex(), 24);
  }
  SaveMenuPicture(*Main->puUnDo, "undo_list");
  items->Items(9)->Click();
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N0");
  EXPECT_TRUE(Main->tbtnUnDo->Enabled());
  EXPECT_TRUE(Main->tbtnReDo->Enabled());
  // The redo list: from the next step to the last, the history's last step
  // with picture 25. An undone step keeps the state its redo gives back.
  Main->puUnDoPopup(Main->puReDo);
  ASSERT_EQ(Main->puReDo->Items()->Count(), 10);
  EXPECT_EQ(Main->puReDo->Items()->Items(0)->Caption(), "Change: N1");
  EXPECT_EQ(Main->puReDo->Items()->Items(9)->ImageIndex(), 25);
  EXPECT_EQ(Main->puReDo->Items()->Items(8)->ImageIndex(), 24);
  Main->puReDo->Items()->Items(2)->Click();
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N3");
  // The Edit items and their keys do one step.
  EXPECT_EQ(Main->miUnDo->ShortCut(), ui::TextToShortCut("Ctrl+Z"));
  EXPECT_EQ(Main->miReDo->ShortCut(), ui::TextToShortCut("Ctrl+Shift+Z"));
  Main->miUnDo->Click();
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N2");
  Main->miReDo->Click();
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N3");
}

TEST_F(UndoCommands, TheEditorsCopyOfTheMenuAndItsToolBarButtonsUndo) {
  ElevenSteps();
  ASSERT_NE(W->MainMenu, nullptr);
  ui::TMenuItem* edit = nullptr;
  for (int i = 0; i < W->MainMenu->Items()->Count(); ++i)
    if (W->MainMenu->Items()->Items(i)->Name() == "miEdit") edit = W->MainMenu->Items()->Items(i);
  ASSERT_NE(edit, nullptr);
  ui::TMenuItem* undo = edit->Items(0);
  ASSERT_EQ(undo->Name(), "miUnDo");
  EXPECT_TRUE(undo->Enabled());
  EXPECT_FALSE(edit->Items(1)->Enabled()) << "nothing to redo yet";
  undo->Click();
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N9");
  EXPECT_TRUE(edit->Items(1)->Enabled());
  Main->tbtnReDo->Click();
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N10");
}

TEST_F(UndoCommands, CtrlZAndCtrlShiftZInTheEditorUndoAndRedo) {
  ElevenSteps();
  ui::testing::ShowAndActivate(*W);
  ui::testing::PressKey(*W->ObjectView, 'Z', {ui::ssCtrl});
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N9");
  ui::testing::PressKey(*W->ObjectView, 'Z', {ui::ssCtrl, ui::ssShift});
  EXPECT_EQ(Model()->BodyList[0]->Name(), "N10");
}

TEST_F(UndoCommands, WithoutAnActiveModelEveryControlIsDisabledAndDoesNothing) {
  ElevenSteps();
  Model()->SetModified(false);
  Main->CloseAllModels();
  W = nullptr;
  EXPECT_EQ(Main->ActiveProject(), nullptr);
  for (ui::TControl* c : {static_cast<ui::TControl*>(Main->tbtnUnDo), static_cast<ui::TControl*>(Main->tbtnReDo)})
    EXPECT_FALSE(c->Enabled());
  EXPECT_FALSE(Main->miUnDo->Enabled());
  EXPECT_FALSE(Main->miReDo->Enabled());
  Main->tbtnUnDoClick(Main->tbtnUnDo);
  Main->tbtnReDoClick(Main->tbtnReDo);
  Main->puUnDoPopup(Main->puUnDo);
  EXPECT_EQ(Main->puUnDo->Items()->Count(), 0);
}

}  // namespace

namespace {

// A deleted body comes back with what was attached to it, alone or among
// several deleted together.
TEST_F(UndoSteps, ADeletedBodyComesBackWithItsJointsAndForces) {
  Open(IncludingModel());
  const std::string before = Text();
  W->SetWActiveTab(zkBodies);
  W->TreeSelectNode(zkBodies, 1);
  uint16_t key = ui::VK_DELETE;
  W->ObjectViewKeyDown(key, {});
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Model()->JointList[1]->Body2(), nullptr);
  const std::string after = Text();
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Text(), before);
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Text(), after);
  W->MakeUnDo(true, 1);
  EXPECT_EQ(Text(), before);
}

}  // namespace
