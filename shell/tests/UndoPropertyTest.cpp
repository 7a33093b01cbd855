// Undo as a property of the model editor: random sequences of what a person
// does to a model (adds, single and multiple deletions, edits through the
// pages, identifier renames and deletions, pastes, drops and reorders),
// from the shipped samples and a model whose graphic objects include
// others. Undoing every step gives back each earlier model text byte for
// byte, redoing every step the later ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "base/ReadUtil.h"
#include "forms/DataForm.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/IdentifierWindowLogic.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ForceElements.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/NewSymbols.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/UndoTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

class UndoProperty : public UndoEditorTest, public ::testing::WithParamInterface<std::tuple<std::string, int>> {
 protected:
  std::string ModelText() const {
    const std::string& source = std::get<0>(GetParam());
    if (source == "including") return IncludingModel();
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/samples/" + source + "/input.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // ---- what a person does; each returns whether it was done
  bool AddThroughPage() {
    const int kinds[] = {zkBodies, zkJoints, zkBipolarForces, zkGraphicObjects};
    W->SetWActiveTab(kinds[Pick(4)]);
    forms::TDataListForm* page = W->ActiveListForm();
    if (!page) return false;
    page->btnAddClick(nullptr);
    return true;
  }
  bool DeleteOne() {
    const int tab = NonEmptyTab(true);
    if (tab < 0) return false;
    W->SetWActiveTab(tab);
    W->TreeSelectNode(tab, Pick(W->GroupNode(tab)->Count()));
    uint16_t key = ui::VK_DELETE;
    W->ObjectViewKeyDown(key, {});
    return true;
  }
  bool DeleteSeveral() {
    const int tab = NonEmptyTab(true);
    if (tab < 0 || W->GroupNode(tab)->Count() < 2) return false;
    W->SetWActiveTab(tab);
    ui::TTreeNode* group = W->GroupNode(tab);
    ui::testing::FocusControl(*W->ObjectView);
    W->ObjectView->SetSelected(group->Item(Pick(group->Count())));
    uint16_t shift = ui::VK_SHIFT;
    W->FormKeyDown(shift, {ui::ssShift});
    for (int k = 0; k < 2; ++k) W->ObjectView->SetSelected(group->Item(Pick(group->Count())));
    W->FormKeyUp(shift, {});
    if (W->SelList().size() < 2) return false;
    uint16_t key = ui::VK_DELETE;
    W->ObjectViewKeyDown(key, {});
    return true;
  }
  bool EditThroughPage() {
    const int tab = NonEmptyTab();
    if (tab < 0) return false;
    W->SetWActiveTab(tab);
    W->TreeSelectNode(tab, Pick(W->GroupNode(tab)->Count()));
    forms::TDataListForm* page = W->ActiveListForm();
    if (!page || !page->cData()) return false;
    page->edName->SetText("E" + std::to_string(++Counter));
    page->edNameExit(page->edName);
    return true;
  }
  bool RenameIdentifier() {
    model::TIdentifierList& list = *Model()->IdentifierList;
    if (list.Count() == 0) return false;
    model::TIdentifier* id = list.GetIdentifier(Pick(list.Count()));
    id->ChangeName("k" + std::to_string(++Counter));
    return true;
  }
  bool DeleteIdentifier() {
    model::TIdentifierList& list = *Model()->IdentifierList;
    if (list.Count() == 0) return false;
    // As the identifier window deletes: asked, its uses become its value.
    return model::DeleteIdentifierAsked(list, list.GetIdentifier(Pick(list.Count())), nullptr);
  }
  bool Paste() {
    auto reader = base::TReadUtil::CreateFromString(Pick(2) ? FragmentWithNewIdentifier() : FragmentOfKnownNames());
    W->PasteElement(reader.get(), "component " + std::to_string(++Counter));
    return true;
  }
  bool Drop() {
    model::TZQMBSObject* m = Model();
    if (m->BodyList.Count() == 0) return false;
    std::unique_ptr<model::TBiLinkElement> dropped;
    if (Pick(2))
      dropped = std::make_unique<model::TJoint>(nullptr);
    else
      dropped = std::make_unique<model::TContFrc>(nullptr);
    dropped->SetBody1(model::Base0Body);
    dropped->SetBody2(m->BodyList[Pick(m->BodyList.Count())]);
    W->SetBilinkFromDrop(dropped.get());
    return true;
  }
  bool Reorder() {
    const int tab = NonEmptyTab();
    if (tab < 0 || W->GroupNode(tab)->Count() < 2) return false;
    W->SetWActiveTab(tab);
    const int n = W->GroupNode(tab)->Count();
    const int from = Pick(n), to = Pick(n);
    if (from == to || !W->ExplorerAcceptDrop(from, to)) return false;
    return W->ExplorerChangeElementPosition(from, to);
  }

  int Pick(int N) { return N <= 1 ? 0 : std::uniform_int_distribution<int>(0, N - 1)(Random); }
  // A tab with elements to edit or move; to delete from (Deleting), the
  // bodies tab keeps a body: the model's tree, and so its joints' cut
  // flags, is only computed over at least one body (without bodies the
  // flags stay as they were, whatever the history).
  int NonEmptyTab(bool Deleting = false) {
    std::vector<int> tabs;
    for (int kind : {zkBodies, zkJoints, zkBipolarForces, zkGraphicObjects})
      if (W->GroupNode(kind)->Count() > (Deleting && kind == zkBodies ? 3 : 0)) tabs.push_back(kind);
    return tabs.empty() ? -1 : tabs[size_t(Pick(int(tabs.size())))];
  }

  std::mt19937 Random;
  int Counter = 0;
};

TEST_P(UndoProperty, UndoingEveryStepGivesEachEarlierTextAndRedoingEveryStepEachLaterOne) {
  Random.seed(uint32_t(std::get<1>(GetParam())));
  Open(ModelText());
  // The model text after each number of steps.
  std::map<int, std::string> texts{{Steps(), Text()}};
  const int operations = 60;
  for (int k = 0; k < operations; ++k) {
    const int before = Steps();
    const int operation = Pick(10);
    switch (operation) {
      case 0: AddThroughPage(); break;
      case 1: DeleteOne(); break;
      case 2: DeleteSeveral(); break;
      case 3: EditThroughPage(); break;
      case 4: RenameIdentifier(); break;
      case 5: DeleteIdentifier(); break;
      case 6: Paste(); break;
      case 7: Drop(); break;
      case 8: Reorder(); break;
      default: EditThroughPage(); break;
    }
    ASSERT_LE(Steps() - before, 1) << "one step per operation, operation " << k << " of kind " << operation << ": " << LastSteps(2);
    ASSERT_EQ(Model()->fUnDoPtr, nullptr);
    texts[Steps()] = Text();
  }
  const int total = Steps();
  ASSERT_GE(total, operations / 4);
  // Undo one step at a time through the main window, then redo.
  for (int n = total - 1; n >= 0; --n) {
    ASSERT_TRUE(Model()->UnDoExists()) << n;
    Main->tbtnUnDoClick(Main->tbtnUnDo);
    ASSERT_EQ(Text(), texts[n]) << "after undoing to step " << n << ": "
                                << Model()->UndoList->GetItem(n)->GetComments() << " kind "
                                << int(Model()->UndoList->GetItem(n)->ModifyEvent);
    ExpectTreeFollowsLists();
  }
  EXPECT_FALSE(Model()->UnDoExists());
  EXPECT_FALSE(Main->tbtnUnDo->Enabled());
  for (int n = 1; n <= total; ++n) {
    ASSERT_TRUE(Model()->ReDoExists()) << n;
    Main->tbtnReDoClick(Main->tbtnReDo);
    ASSERT_EQ(Text(), texts[n]) << "after redoing to step " << n;
  }
  EXPECT_FALSE(Model()->ReDoExists());
  ExpectGraphicObjectsNumbered();
  // All at once, both ways.
  W->MakeUnDo(true, total);
  EXPECT_EQ(Text(), texts[0]);
  W->MakeUnDo(false, total);
  EXPECT_EQ(Text(), texts[total]);
  ExpectTreeFollowsLists();
  ExpectGraphicObjectsNumbered();
}

INSTANTIATE_TEST_SUITE_P(SamplesAndSeeds, UndoProperty,
                         ::testing::Combine(::testing::Values("PendulumModel", "PendulumPictureModel",
                                                              "CrankSliderModel", "including"),
                                            ::testing::Values(1, 2, 3)));

}  // namespace
