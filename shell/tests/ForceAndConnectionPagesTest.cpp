// The editor's pages of linear and special forces and of the connections:
// a force added through the add command shows its form, and a connection
// removed on the connection page comes back with the undo step.
#include <gtest/gtest.h>

#include <fstream>

#include "forms/ConnectionForm.h"
#include "forms/forces/LFrcForm.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/object/Connections.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ToolWindows.h"
#include "shell/tests/UndoTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

std::string SampleText(const std::string& Name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/samples/" + Name + "/input.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ForceAndConnectionPages : public UndoEditorTest {};

TEST_F(ForceAndConnectionPages, AnAddedSpecialForceShowsTheFormOfItsKind) {
  Open(SampleText("PendulumModel"));
  const int tab = W->getIndexToTab(zkSpecialForces);
  W->AddElementFromMenu(tab * 1000 + 4);  // a spring
  ASSERT_EQ(Model()->SFrcList.Count(), 1);
  EXPECT_EQ(Model()->SFrcList[0]->SFrcType(), model::sfrcSpring);
  auto* page = dynamic_cast<forms::TsFrcForm*>(W->GroupForm(tab));
  ASSERT_NE(page, nullptr);
  EXPECT_NE(dynamic_cast<forms::TSpringForm*>(page->CurrentForm), nullptr);
  EXPECT_EQ(W->GroupNode(tab)->Count(), 1);

  const int linear = W->getIndexToTab(zkLinearForces);
  W->AddElementFromMenu(linear * 1000 + 1);  // a dissipative element
  ASSERT_EQ(Model()->LFrcList.Count(), 1);
  EXPECT_EQ(Model()->LFrcList[0]->ElementType(), 1);
  auto* lpage = dynamic_cast<forms::TLFrcForm*>(W->GroupForm(linear));
  ASSERT_NE(lpage, nullptr);
  EXPECT_EQ(lpage->cData(), Model()->LFrcList[0]);
  EXPECT_FALSE(lpage->gbStatFrc->Visible());
}

// The first element of an empty group is bound while its page is hidden;
// the inspector's range takes the page as it shows afterwards, so the rows
// at its bottom (an applied force's moment and plot rows, a scalar torque's
// shift after rotation) can be scrolled to.
TEST_F(ForceAndConnectionPages, TheFirstElementAddedToAGroupGetsTheInspectorsWholeRange) {
  Open(SampleText("PendulumModel"));
  W->SetBounds(0, 0, 1000, 560);
  W->Show();
  for (TZQElementKind kind : {zkAppliedForces, zkScalarTorques}) {
    const int tab = W->getIndexToTab(kind);
    ASSERT_EQ(W->GroupNode(tab)->Count(), 0);
    // The page's own add button, with the page shown.
    W->SetWActiveTab(tab);
    ui::testing::Settle();
    auto* page = dynamic_cast<forms::TDataListForm*>(W->GroupForm(tab));
    ASSERT_NE(page, nullptr);
    page->btnAddClick(page->tbtnAdd);
    ui::testing::Settle();
    ASSERT_EQ(W->GroupNode(tab)->Count(), 1);
    TInspectorForm* inspector = W->InspectorForm;
    EXPECT_GT(inspector->NeededHeight(), 400) << kind;
    EXPECT_GE(inspector->PanelForData->Height(), inspector->NeededHeight()) << kind;
  }
  W->Hide();
}

TEST_F(ForceAndConnectionPages, UndoingARemovalBringsTheConnectionBack) {
  Open(SampleText("PendulumPairModel"));
  ASSERT_EQ(Model()->ConnList.Count(), 2);
  const std::string before = Text();
  const int tab = W->getIndexToTab(zkConnections);
  W->SetWActiveTab(tab);
  auto* page = dynamic_cast<forms::TConnectionForm*>(W->GroupForm(tab));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->ExtList.size(), 2u);
  EXPECT_TRUE(page->ExtElementList->Checked(0));
  const int steps = Steps();
  page->ExtElementList->SetChecked(0, false);
  page->ExtElementList->OnClickCheck(page->ExtElementList);
  EXPECT_EQ(Model()->ConnList.Count(), 1);
  EXPECT_EQ(page->ExtList[0]->ExtConnectionPoint(), nullptr);
  ASSERT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Model()->UndoList->GetItem(Steps() - 1)->ModifyEvent, model::meDelete);
  W->MakeUnDo(true, 1);
  ASSERT_EQ(Model()->ConnList.Count(), 2);
  auto* c = dynamic_cast<model::TConnection*>(Model()->ConnList[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Point()->GetPoint(1), "-halfspan");
  EXPECT_EQ(c->Element()->ExtConnectionPoint(), c->Point());
  EXPECT_EQ(Text(), before);
  EXPECT_TRUE(page->ExtElementList->Checked(0)) << "the page follows the undo";
  // Redoing the removal leaves the pivot unconnected again.
  W->MakeUnDo(false, 1);
  EXPECT_EQ(Model()->ConnList.Count(), 1);
  EXPECT_EQ(page->ExtList[0]->ExtConnectionPoint(), nullptr);
}

}  // namespace
