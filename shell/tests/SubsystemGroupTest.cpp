// The editor's "Subsystems" group over models with a sub-model (a bearing,
// a rail wheelset): the tree lists the model's subsystem elements and a
// click on one shows its page.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "forms/subsystems/BearingSSForm.h"
#include "forms/subsystems/RailWheelSSForm.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "shell/tests/UndoTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

std::string SampleText(const std::string& Name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/samples/" + Name + "/input.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SubsystemGroup : public UndoEditorTest {};

TEST_F(SubsystemGroup, TheTreeListsTheBearingAndItsNodeShowsTheBearingPage) {
  Open(SampleText("BearingModel"));
  ASSERT_EQ(Model()->SubsList.Count(), 1);
  const int tab = W->getIndexToTab(zkSubsystems);
  ui::TTreeNode* group = W->GroupNode(tab);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 1);
  EXPECT_EQ(group->Item(0)->Text(), Model()->SubsList[0]->Name());
  W->ObjectView->SetSelected(group->Item(0));
  EXPECT_EQ(W->WActiveTab(), tab);
  auto* page = dynamic_cast<forms::TSubsystemsForm*>(W->GroupForm(tab));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->CurrentSubsystem(), Model()->SubsList[0]);
  EXPECT_NE(dynamic_cast<forms::TBearingSSForm*>(page->SubsForm()), nullptr);
}

// The rail vehicle sample in the model editor: its wheelset "WS1" is the
// group's one sub-model, and its node shows the wheelset page with the five
// kinds and the sample's dimensions (wheel radius 0.525, semi-base 0.79).
TEST_F(SubsystemGroup, TheRailVehiclesWheelsetIsInTheGroupAndItsNodeShowsTheWheelsetPage) {
  Open(SampleText("RailVehicleModel"));
  ASSERT_EQ(Model()->SubsList.Count(), 1);
  const int tab = W->getIndexToTab(zkSubsystems);
  ui::TTreeNode* group = W->GroupNode(tab);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 1);
  EXPECT_EQ(group->Item(0)->Text(), "WS1");
  W->ObjectView->SetSelected(group->Item(0));
  EXPECT_EQ(W->WActiveTab(), tab);
  auto* page = dynamic_cast<forms::TSubsystemsForm*>(W->GroupForm(tab));
  ASSERT_NE(page, nullptr);
  auto* wheelset = dynamic_cast<forms::TRailWheelSSForm*>(page->SubsForm());
  ASSERT_NE(wheelset, nullptr);
  ASSERT_NE(wheelset->Wheelset(), nullptr);
  const std::vector<std::string> kinds = {"Стандартная", "Независимые колёса", "Одно левое колесо",
                                          "Одно правое колесо", "Гибкая"};
  ASSERT_EQ(wheelset->cbWheelKind->Items().Count(), int(kinds.size()));
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(wheelset->cbWheelKind->Items()[int(i)], kinds[i]);
  EXPECT_EQ(wheelset->edDimension[forms::TRailWheelSSForm::dRadius]->Text(), "0.525");
  EXPECT_EQ(wheelset->edDimension[forms::TRailWheelSSForm::dSemiBase]->Text(), "0.79");
}

}  // namespace
