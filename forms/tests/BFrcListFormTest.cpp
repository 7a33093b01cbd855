// The force-list law form: the members as tabs, each member's law in a
// nested chooser that never offers the force list, carries the torque flag
// and the outer exclusions, and the icons of the members' nodes.

#include "forms/forces/ScalarForceForm.h"
#include "forms/tests/ScalarForceFormFixture.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ScalarForce.h"

namespace zq::testing {
namespace {

class BFrcListFormTest : public ScalarForceFormTest {
 protected:
  forms::TBFrcListForm* OpenList(bool Torque = false) {
    Holder->SetForceType(model::sftLinear);
    static_cast<model::TBFrcLinear*>(Holder->Force())->cStiff = "777";
    MakeForm(Torque);
    Bind(Holder.get());
    Choose(model::sftForceList);
    return dynamic_cast<forms::TBFrcListForm*>(Form->CurrentForm);
  }
  model::TBFrcList* List() const { return dynamic_cast<model::TBFrcList*>(Holder->Force()); }
};

TEST_F(BFrcListFormTest, TheMembersLawIsEditedInANestedChooserWithoutTheForceList) {
  forms::TBFrcListForm* f = OpenList();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(List(), nullptr);
  forms::TScalarForceForm* nested = f->ScalarForceForm;
  EXPECT_EQ(nested->cbForceType->Items().Count(), 17);
  EXPECT_EQ(nested->RealIndex(model::sftForceList), -1);
  for (int t = 0; t < 17; ++t) EXPECT_EQ(nested->RealType(t), TScalarForceType(t));
  EXPECT_EQ(f->tcDataList->Tabs().Count(), 1);
  EXPECT_EQ(f->tcDataList->Tabs()[0], "sbFrc1");
  model::TBFrcSingle* first = List()->DataList[0];
  EXPECT_EQ(nested->Force(), first->SingleForce);
  auto* lin = dynamic_cast<forms::TBFrcLinForm*>(nested->CurrentForm);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->Edit("edC")->Text(), "777");
  // An edit of the member's law is one step of the outer element.
  const size_t steps = Editor->Steps.size();
  Type(lin, lin->Edit("edC"), "900");
  EXPECT_EQ(static_cast<model::TBFrcLinear*>(first->SingleForce->Force())->cStiff, "900");
  EXPECT_EQ(Editor->Steps.size(), steps + 1);
  // The record of the list reads back whole.
  const std::string text = Form->ResultAsString();
  TScalarForce fresh(&Model);
  EXPECT_TRUE(fresh.ReadFromString(text)) << text;
  EXPECT_EQ(fresh.SaveAsString(), Holder->SaveAsString());
}

TEST_F(BFrcListFormTest, NewMembersAreNamedSbFrcAndTheirNodesShowTheLawsImage) {
  forms::TBFrcListForm* f = OpenList();
  ASSERT_NE(f, nullptr);
  f->tbtnAdd->Click();
  ASSERT_EQ(List()->DataList.Count(), 2);
  model::TBFrcSingle* second = List()->DataList[1];
  EXPECT_EQ(second->Name().rfind("sbFrc", 0), 0u) << second->Name();
  EXPECT_EQ(f->ScalarForceForm->Force(), second->SingleForce);
  EXPECT_EQ(f->GetChildType(0), 64) << "linear";
  EXPECT_EQ(f->GetChildType(1), 203) << "none";
  f->ScalarForceForm->cbForceType->SelectByUser(model::sftImpact);
  EXPECT_EQ(second->SingleForce->ForceType(), model::sftImpact);
  EXPECT_EQ(f->GetChildType(1), 154);
  EXPECT_EQ(f->GetChildType(17), 0) << "beyond the offered kinds";
  // The members' nodes follow a change of a member's law.
  EXPECT_TRUE(bool(f->ScalarForceForm->ONTypeChanged));
}

TEST_F(BFrcListFormTest, TheNestedChooserCarriesTheTorqueFlagAndTheOuterExclusions) {
  Holder->SetForceType(model::sftForceList);
  MakeForm(true);
  Form->ExcludeType(model::sftPoints);
  Bind(Holder.get());
  auto* f = dynamic_cast<forms::TBFrcListForm*>(Form->CurrentForm);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->ScalarForceForm->TorqueType);
  EXPECT_EQ(f->ScalarForceForm->cbForceType->Items().Count(), 16);
  EXPECT_EQ(f->ScalarForceForm->RealIndex(model::sftPoints), -1);
  ASSERT_EQ(List()->DataList.Count(), 0);
  f->tbtnAdd->Click();
  f->ScalarForceForm->cbForceType->SelectByUser(model::sftLinear);
  auto* lin = dynamic_cast<forms::TBFrcLinForm*>(f->ScalarForceForm->CurrentForm);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->Formula[0]->Caption(), "T=");
}

}  // namespace
}  // namespace zq::testing
