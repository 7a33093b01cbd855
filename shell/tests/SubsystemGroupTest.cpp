// The editor's "Subsystems" group over a model with a bearing: the tree
// lists the model's subsystem elements and a click on one shows its page.
#include <gtest/gtest.h>

#include <fstream>

#include "forms/subsystems/BearingSSForm.h"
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

}  // namespace
