// The editors of the ETs' kind data inside the general joint form: axis
// presets, axis components, the initial coordinate, the angle, the shift
// expressions and the embedded force and time forms.

#include "forms/joints/ETForms.h"
#include "forms/joints/TimeForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "forms/forces/ScalarForceForm.h"
#include "model/forces/ScalarForce.h"

namespace zq::testing {
namespace {

using numerics::TVector3;

// Adds two helpers to JointFormsTest. Tests usually add their ETs first and then build the joint
// form, which shows the first one until SetActiveData picks another.
class ETFormsTest : public JointFormsTest {
 protected:
  template <class T>
  T* EditorOf(forms::TGeneralJointForm* Form) {
    // ETForm() is the editor of the active ET, so ask again after SetActiveData. A wrong type is
    // reported by EXPECT and yields null, because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    auto* editor = dynamic_cast<T*>(Form->ETForm());
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  static std::vector<std::string> Components(forms::TETForm* Form) {
    return {Form->edEX->Text(), Form->edEY->Text(), Form->edEZ->Text()};
  }
};

TEST_F(ETFormsTest, AxesAreClassifiedExactly) {
  // Items 1 to 3 stand for X, Y and Z, and 0 for the user's own axis. A preset needs exactly one
  // component other than zero, of either sign and any size: 1e-300 along Z still gives 3, while
  // 1e-12 beside a 1 gives 0, so no tolerance is applied.
  struct Case {
    TVector3 axis;
    int item;
  } cases[] = {{TVector3(1, 0, 0), 1},     {TVector3(-3, 0, 0), 1},   {TVector3(0, 2.5, 0), 2},
               {TVector3(0, 0, 1e-300), 3}, {TVector3(0, 0, 0), 0},    {TVector3(1, 1, 0), 0},
               {TVector3(1e-12, 0, 1), 0},  {TVector3(0, -1, 1e-9), 0}};
  for (const Case& c : cases) EXPECT_EQ(forms::ClassifyETAxis(c.axis), c.item) << c.axis[1] << " " << c.axis[2];

  AddET(model::etRV, TVector3(0, 2.5, 0));
  AddET(model::etRC, TVector3(0, 0, 0));
  AddET(model::etTT, TVector3(1, 1, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* rv = EditorOf<forms::TTvRvForm>(form);
  // The caption names the preset with its unit vector, while the component edits keep the stored
  // length of 2.5.
  EXPECT_EQ(rv->cbVector->Caption(), "ось Y : (0,1,0)");
  EXPECT_EQ(Components(rv), (std::vector<std::string>{"0", "2.5", "0"}));
  form->SetActiveData(1);
  EXPECT_EQ(EditorOf<forms::TETRcForm>(form)->cbVector->Caption(), "Пользователь");
  form->SetActiveData(2);
  EXPECT_EQ(EditorOf<forms::TETTtRtForm>(form)->cbVector->Caption(), "Пользователь");
  // Showing the three ETs in turn fills their editors but must not count as a change.
  EXPECT_EQ(Steps(), 0u);
}

TEST_F(ETFormsTest, APresetSetsTheUnitAxisAndTheUserItemChangesNothing) {
  model::TET* et = AddET(model::etRV, TVector3(0, 2.5, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* rv = EditorOf<forms::TTvRvForm>(form);
  int repaints = 0;
  // The hook lives outside the fixture and the lambda refers to a local counter, so it is cleared
  // right after the selection, before the counter goes out of scope.
  forms::RepaintAllAnimationWindowsHook = [&] { ++repaints; };
  rv->cbVector->SelectByUser(3);
  forms::RepaintAllAnimationWindowsHook = nullptr;
  EXPECT_EQ(et->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(Components(rv), (std::vector<std::string>{"0", "0", "1"}));
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "cbVector");
  // The record still has the old 2.5, so the step was taken from the state before the preset.
  EXPECT_NE(Editor->Steps[0].Record.find("ey= 2.5;"), std::string::npos) << Editor->Steps[0].Record;
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(form->tcDataList->Tabs()[0], "RVz") << "the tab follows the new axis";

  // Item 0 has no vector of its own to apply, so the axis stays (0,0,1) and no step is added.
  rv->cbVector->SelectByUser(0);
  EXPECT_EQ(et->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ETFormsTest, AxisComponentsTakeOnlyAcceptedNumbers) {
  model::TET* et = AddET(model::etTV, TVector3(1, 0, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* tv = EditorOf<forms::TTvRvForm>(form);
  Type(tv, tv->edEY, "0.5");
  // Only the edited component changes; the preset's X of 1 stays, so the axis no longer lies along
  // a coordinate axis.
  EXPECT_EQ(et->Axis(), TVector3(1, 0.5, 0));
  EXPECT_EQ(Steps(), 1u);
  // Refused texts, a leading number among them, are never read in.
  for (const char* bad : {"2x", "a", "1..5"}) {
    Type(tv, tv->edEZ, bad);
    EXPECT_EQ(et->Axis(), TVector3(1, 0.5, 0)) << bad;
  }
  // One message for each refused text.
  EXPECT_EQ(MessagesShown(), 3);
  // The same value in other words is no change.
  Type(tv, tv->edEX, "1.0");
  // "1.0" reads as 1, which X already holds. The comparison is by value and not by text, so the
  // count stays at the one step of "0.5".
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ETFormsTest, TheInitialCoordinateIsAppliedOnlyWhenCommitted) {
  Model.SetObjectSize(4);
  model::TET* rvEt = AddET(model::etRV, TVector3(0, 0, 1));
  model::TET* tvEt = AddET(model::etTV, TVector3(1, 0, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* rv = EditorOf<forms::TTvRvForm>(form);
  EXPECT_DOUBLE_EQ(rv->seX0->Increment(), 1);
  // Typed: nothing yet.
  rv->seX0->SetValue(90);
  rv->SpinEditChanged(rv->seX0);
  EXPECT_EQ(rvEt->Coord(), 0);
  EXPECT_EQ(Steps(), 0u);
  // Leaving the edit applies it.
  rv->SpinEditExit(rv->seX0);
  EXPECT_EQ(rvEt->Coord(), 90);
  EXPECT_EQ(Steps(), 1u);
  // Enter applies too.
  rv->seX0->SetValue(45);
  // The key handler takes the key by reference, so it needs a variable and not the constant.
  uint16_t enter = ui::VK_RETURN;
  rv->SpinEditKeyDown(rv->seX0, enter, {});
  EXPECT_EQ(rvEt->Coord(), 45);
  EXPECT_EQ(Steps(), 2u);

  form->SetActiveData(1);
  auto* tv = EditorOf<forms::TTvRvForm>(form);
  EXPECT_EQ(tv, rv) << "one editor serves both kinds of its group";
  EXPECT_DOUBLE_EQ(tv->seX0->Increment(), 0.4) << "a tenth of the model's size";
  // The editor is the same object that showed 45 for the rotation a moment ago, so 0 proves that
  // it was filled again from the second ET.
  EXPECT_EQ(tv->seX0->Value(), 0);
  // The refill must not write back either: the 45 left from the rotation has not reached the
  // translation.
  EXPECT_EQ(tvEt->Coord(), 0);
}

TEST_F(ETFormsTest, TheForceFormShowsTheLawAsTorqueOrForce) {
  model::TET* rvEt = AddET(model::etRV);
  AddET(model::etTV);
  // The law is chosen before the form is built, so the chooser opens with the linear form as its
  // current one.
  rvEt->TvRv()->jointForce->SetStrForceType("linear");
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* rv = EditorOf<forms::TTvRvForm>(form);
  ASSERT_NE(rv->ScalarForceForm, nullptr);
  EXPECT_EQ(rv->ScalarForceForm->cData(), rvEt->TvRv()->jointForce);
  EXPECT_EQ(rv->ScalarForceForm->PanelData->Parent(), rv->PanelForForce);
  auto* chooser = dynamic_cast<forms::TScalarForceForm*>(rv->ScalarForceForm);
  ASSERT_NE(chooser, nullptr);
  auto* law = dynamic_cast<forms::TBFrcLinForm*>(chooser->CurrentForm);
  ASSERT_NE(law, nullptr);
  EXPECT_EQ(law->Formula[0]->Caption(), "T=");
  form->SetActiveData(1);
  // The chooser is fetched anew after the switch, as the one found for the rotation need not be
  // the one shown now.
  auto* tvChooser = dynamic_cast<forms::TScalarForceForm*>(EditorOf<forms::TTvRvForm>(form)->ScalarForceForm);
  ASSERT_NE(tvChooser, nullptr);
  EXPECT_FALSE(tvChooser->TorqueType);
  EXPECT_FALSE(rv->chkFixation->Visible());
  EXPECT_FALSE(rv->Panel1->Visible());
}

TEST_F(ETFormsTest, AZeroAxisOfAConstantRotationIsStoredUnmarked) {
  model::TET* et = AddET(model::etRC, TVector3(0, 0, 1));
  et->SetCoord(30);
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* rc = EditorOf<forms::TETRcForm>(form);
  EXPECT_EQ(rc->seAngle->Value(), 30);
  // Turning the axis from Z to X one component at a time passes through (0,0,0). That halfway
  // state is stored, but neither recorded nor marked; the step comes when X makes the axis usable
  // again.
  Type(rc, rc->edEZ, "0");
  EXPECT_EQ(et->Axis(), TVector3(0, 0, 0));
  EXPECT_EQ(Steps(), 0u);
  EXPECT_FALSE(Model.Modified());
  Type(rc, rc->edEX, "1");
  EXPECT_EQ(et->Axis(), TVector3(1, 0, 0));
  // Both edits together leave one step.
  EXPECT_EQ(Steps(), 1u);
  rc->seAngle->SetValue(-15);
  rc->SpinEditExit(rc->seAngle);
  EXPECT_EQ(et->Coord(), -15);
  EXPECT_EQ(Steps(), 2u);
}

TEST_F(ETFormsTest, AShiftTakesExpressionsOfIdentifiersWithTheirValueHint) {
  // The identifier is worth 1.5, so "a*2" below evaluates to 3, the number expected in both
  // NumVector and the hint.
  Model.IdentifierList->AddIdentifier("a", 1.5, true, model::posLast, "");
  model::TET* et = AddET(model::etTC);
  et->Tc()->SetEVector(1, "0.25");
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* tc = EditorOf<forms::TETTcForm>(form);
  EXPECT_FALSE(tc->cbVector->Visible());
  EXPECT_EQ(tc->GroupBox2->Caption(), "Вектор сдвига");
  EXPECT_EQ(tc->edEX->Text(), "0.25");
  EXPECT_EQ(tc->edEX->Hint(), "Shift X\n\rValues = 0.25");
  Type(tc, tc->edEY, "a*2");
  // The vector is counted from 1, so index 2 is the Y edit. The expression is kept as text, with
  // its number beside it in NumVector.
  EXPECT_EQ(et->Tc()->GetEVector(2), "a*2");
  EXPECT_EQ(et->Tc()->NumVector[2], 3);
  EXPECT_EQ(tc->edEY->Hint(), "Shift Y\n\rValues = 3");
  EXPECT_EQ(Steps(), 1u);
  // An unfinished expression is refused as a whole: the Z component stays empty and no step is
  // added.
  Type(tc, tc->edEZ, "a*(");
  EXPECT_EQ(et->Tc()->GetEVector(3), "");
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ETFormsTest, TheTimeFormOfADrivenETMarksTheJointsIcon) {
  model::TET* et = AddET(model::etRT, TVector3(0, 1, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  auto* rt = EditorOf<forms::TETTtRtForm>(form);
  EXPECT_EQ(Components(rt), (std::vector<std::string>{"0", "1", "0"}));
  ASSERT_NE(rt->TimeForm, nullptr);
  // The time form works on the ET's own function object and not on a copy, so its edits show up in
  // the ET directly.
  EXPECT_EQ(rt->TimeForm->lTimeFunction(), et->TtRt()->TimeFunction.get());
  EXPECT_EQ(rt->TimeForm->PanelData->Parent(), rt->TabSheet1);
  EXPECT_TRUE(rt->TimeForm->PanelData->Visible());
  // Clears whatever mark the setup may have left, so that Modified() below can only come from the
  // edit of the time function.
  Model.SetModified(false);
  Type(rt->TimeForm, rt->TimeForm->edTimeFunction, "sin(t)");
  EXPECT_EQ(et->TtRt()->TimeFunction->sExpression, "sin(t)");
  EXPECT_TRUE(Model.Modified());
  EXPECT_EQ(Steps(), 1u);
}

TEST_F(ETFormsTest, PicturesOfEachForm) {
  AddET(model::etTC);
  AddET(model::etTV, TVector3(1, 0, 0));
  AddET(model::etTT, TVector3(0, 1, 0));
  AddET(model::etRC, TVector3(0, 0, 1));
  forms::TGeneralJointForm* form = MakeJointForm();
  form->SetCaption("Generalized joint");
  // The names follow the order of the AddET calls above, since the index serves both for the name
  // and for SetActiveData.
  const char* names[4] = {"tc", "tvrv", "ttrt", "rc"};
  for (int i = 0; i < 4; ++i) {
    form->SetActiveData(i);
    const std::string path = ui::testing::RenderToPng(*form, std::string("forms_et_") + names[i]);
    ASSERT_FALSE(path.empty());
    // A size above 1000 bytes shows only that something was drawn; the picture itself is not
    // compared.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
}

}  // namespace
}  // namespace zq::testing
