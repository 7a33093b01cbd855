// The general joint form: tabs by short name, the kind selector with its
// confirmation, one editor bound to the current ET, insert, add, delete and
// the enable switch.

#include "forms/joints/ETForms.h"
#include "forms/joints/TimeForm.h"
#include "model/elements/TimeFunctions.h"
#include "forms/tests/JointFormsTestSupport.h"

namespace zq::testing {
namespace {

using numerics::TVector3;

// The tests act on the form as a user would and then compare four things that must agree: the
// joint's ET list, the tab labels, the editor shown for the current ET, and the recorded undo
// steps.
class GeneralJointFormTest : public JointFormsTest {
 protected:
  // Queues the reply to a coming message. It has to be called before the action that asks, because
  // the question is put and answered inside that call.
  void Answer(int Result) { Messages.Answers.push_back({Result, false}); }
};

TEST_F(GeneralJointFormTest, ANewJointShowsOneTabPerETAndNoEditorWithoutKind) {
  AddET(model::etTC);
  AddET(model::etRV, TVector3(0, 0, 1));
  model::TET* none = AddET(model::etNone);
  forms::TGeneralJointForm* form = MakeJointForm();
  // A label is the short name of the kind, with the axis letter where one applies: RV along (0, 0,
  // 1) becomes "RVz".
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"TC", "RVz", "Not defined"}));
  EXPECT_TRUE(form->ETForm()->Is<forms::TETTcForm>());
  EXPECT_EQ(form->SelectorText(), "Constant translation");
  EXPECT_FALSE(form->edName->Visible());
  EXPECT_EQ(form->cbETTypeEx->Items().Count(), 6);
  // The pictures run from 107 for the first kind to 112 for the sixth. The tree gets a number from
  // the same range for an ET with a kind, and 0 for one without.
  EXPECT_EQ(form->cbETTypeEx->ItemImageIndex(0), 107);
  EXPECT_EQ(form->cbETTypeEx->ItemImageIndex(5), 112);
  EXPECT_EQ(form->GetChildType(1), 110);
  EXPECT_EQ(form->GetChildType(2), 0);

  form->tcDataList->SelectTabByUser(2);
  EXPECT_EQ(form->CurrentET(), none);
  EXPECT_EQ(form->ETForm(), nullptr);
  EXPECT_EQ(form->SelectorText(), "Not defined");
  EXPECT_TRUE(form->cbETTypeEx->Visible());
  // Opening the form and changing tabs only looks at the data, so no step is recorded.
  EXPECT_EQ(Steps(), 0u);
}

TEST_F(GeneralJointFormTest, AKindChosenForAnETWithoutKindNeedsNoConfirmation) {
  // An ET without kind has no data that could be lost, which is why no question is asked.
  model::TET* et = AddET(model::etNone);
  forms::TGeneralJointForm* form = MakeJointForm();
  form->cbETTypeEx->SelectByUser(model::etRT);
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(et->ETType(), model::etRT);
  ASSERT_NE(form->ETForm(), nullptr);
  EXPECT_TRUE(form->ETForm()->Is<forms::TETTtRtForm>());
  // The editor must point at the data made for the new kind, or its edits would go elsewhere.
  EXPECT_EQ(form->ETForm()->cData(), et->Data());
  EXPECT_EQ(form->ETForm()->ETType(), model::etRT);
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"RT"}));
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "cbETTypeEx");
}

TEST_F(GeneralJointFormTest, KindChangesKeepOneEditorBoundToTheET) {
  // Has to come before the form is made, as the step of the axis editor's spin edits is derived
  // from it: a tenth of 10 is 1.
  Model.SetObjectSize(10);
  model::TET* et = AddET(model::etTV, TVector3(1, 0, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  forms::TETForm* tv = form->ETForm();
  ASSERT_TRUE(tv->Is<forms::TTvRvForm>());
  // The cast relies on the class check just above.
  EXPECT_DOUBLE_EQ(static_cast<forms::TTvRvForm*>(tv)->seX0->Increment(), 1);

  // TV to RV: the same group, the data kept.
  model::TBasicElement* data = et->Data();
  Answer(platform::mrYes);
  form->cbETTypeEx->SelectByUser(model::etRV);
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "The data of the current type will be lost. Change the type?");
  EXPECT_EQ(et->ETType(), model::etRV);
  // TV and RV share one kind of data, so the object itself survives the change and only the kind
  // differs.
  EXPECT_EQ(et->Data(), data);
  auto* rv = dynamic_cast<forms::TTvRvForm*>(form->ETForm());
  ASSERT_NE(rv, nullptr);
  EXPECT_EQ(rv->cData(), et->Data());
  EXPECT_EQ(rv->ETType(), model::etRV);
  EXPECT_DOUBLE_EQ(rv->seX0->Increment(), 1);
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"RVx"}));
  EXPECT_EQ(form->GetControls(forms::TTvRvForm::StaticClass()).size(), 1u) << "no second editor is left behind";

  // RV to TV: the step is a tenth of the model's size.
  Answer(platform::mrYes);
  form->cbETTypeEx->SelectByUser(model::etTV);
  // Within the group the same editor is kept and bound again, not rebuilt.
  EXPECT_EQ(form->ETForm(), rv);
  EXPECT_DOUBLE_EQ(rv->seX0->Increment(), 1);

  // TV to RC: another group, another editor on the new data.
  Answer(platform::mrYes);
  form->cbETTypeEx->SelectByUser(model::etRC);
  auto* rc = dynamic_cast<forms::TETRcForm*>(form->ETForm());
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->cData(), et->Data());
  // RC needs other data than TV, so the old object is replaced. The editor of the old group has to
  // go with it, since it would still refer to that data.
  EXPECT_NE(et->Data(), data);
  EXPECT_EQ(rc->ETType(), model::etRC);
  EXPECT_EQ(form->GetControls(forms::TTvRvForm::StaticClass()).size(), 0u);
  EXPECT_EQ(form->GetControls(forms::TETRcForm::StaticClass()).size(), 1u);
  EXPECT_EQ(Steps(), 3u);
}

TEST_F(GeneralJointFormTest, NoToTheConfirmationChangesNothing) {
  model::TET* et = AddET(model::etTV, TVector3(0, 1, 0));
  // Gives the record a value that would be lost if the data were made anew.
  et->SetCoord(0.25);
  forms::TGeneralJointForm* form = MakeJointForm();
  forms::TETForm* editor = form->ETForm();
  model::TBasicElement* data = et->Data();
  const std::string before = et->SaveAsString();
  Answer(platform::mrNo);
  form->cbETTypeEx->SelectByUser(model::etTC);
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_EQ(et->ETType(), model::etTV);
  EXPECT_EQ(et->Data(), data);
  EXPECT_EQ(et->SaveAsString(), before);
  // The user's choice has already moved the selector to the new kind, so after a No the form has
  // to set it back to match the ET.
  EXPECT_EQ(form->cbETTypeEx->ItemIndex(), model::etTV);
  EXPECT_EQ(form->ETForm(), editor);
  EXPECT_EQ(Steps(), 0u);
}

// Follows one list through all the buttons. After each action the new ET must become the current
// one, and tabs and editor must follow it.
TEST_F(GeneralJointFormTest, InsertAddAndDelete) {
  forms::TGeneralJointForm* form = MakeJointForm();
  EXPECT_FALSE(form->cbETTypeEx->Visible());
  // Insert on an empty list adds like the add button.
  form->tbtnInsert->Click();
  ASSERT_EQ(Gen->ETList.Count(), 1);
  EXPECT_EQ(Gen->ETList[0]->ETType(), model::etNone);
  EXPECT_EQ(form->CurrentET(), Gen->ETList[0]);
  EXPECT_TRUE(form->cbETTypeEx->Visible());
  EXPECT_TRUE(form->lbETType->Visible());
  // The added ET has no kind yet, so choosing one asks nothing and no answer is queued in this
  // test.
  form->cbETTypeEx->SelectByUser(model::etRC);
  form->tbtnAdd->Click();
  ASSERT_EQ(Gen->ETList.Count(), 2);
  form->cbETTypeEx->SelectByUser(model::etTC);
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"RC", "TC"}));
  // Insert before the current ET: a new ET without kind in its place.
  form->tcDataList->SelectTabByUser(0);
  form->tbtnInsert->Click();
  ASSERT_EQ(Gen->ETList.Count(), 3);
  EXPECT_EQ(Gen->ETList[0]->ETType(), model::etNone);
  // An inserted ET must get the same owner as its neighbours.
  EXPECT_EQ(Gen->ETList[0]->GetBasicOwner(), Gen->ETList[1]->GetBasicOwner());
  EXPECT_EQ(form->CurrentET(), Gen->ETList[0]);
  EXPECT_EQ(form->ETForm(), nullptr);
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"Not defined", "RC", "TC"}));
  EXPECT_EQ(Gen->ETList[1]->ETType(), model::etRC);

  // A copy of the current ET follows the list.
  form->tcDataList->SelectTabByUser(1);
  // A value that a fresh ET would not have, so the copy can be told from a new one.
  Gen->ETList[1]->SetCoord(12.5);
  form->tbtnCopy->Click();
  ASSERT_EQ(Gen->ETList.Count(), 4);
  // The copy goes to the end of the list, index 3, and not next to its source at index 1.
  EXPECT_EQ(Gen->ETList[3]->ETType(), model::etRC);
  EXPECT_EQ(Gen->ETList[3]->Coord(), 12.5);
  EXPECT_EQ(form->CurrentET(), Gen->ETList[3]);
  // The editor has to move to the copy's data; still bound to the source, it would change the
  // wrong ET.
  EXPECT_EQ(form->ETForm()->cData(), Gen->ETList[3]->Data());
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"Not defined", "RC", "TC", "RC"}));

  // Deleting the last ET hides the selector and its label.
  while (Gen->ETList.Count() > 0) form->btnDeleteClick(nullptr);
  // The loop above ends only because each delete takes one ET out of the list and makes another
  // one current.
  EXPECT_FALSE(form->cbETTypeEx->Visible());
  EXPECT_FALSE(form->lbETType->Visible());
  EXPECT_EQ(form->ETForm(), nullptr);
  EXPECT_TRUE(Tabs(form).empty());
}

TEST_F(GeneralJointFormTest, UntickingEnabledSwitchesTheETOff) {
  model::TET* et = AddET(model::etRV, TVector3(1, 0, 0));
  forms::TGeneralJointForm* form = MakeJointForm();
  EXPECT_TRUE(form->chkEnabled->Checked());
  // Cleared first, so that the flag checked below can only come from the click.
  Model.SetModified(false);
  form->chkEnabled->Click();
  EXPECT_FALSE(et->Enabled());
  // The ET stays in the list and keeps its tab; "(-)" marks it as switched off.
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"RVx(-)"}));
  EXPECT_TRUE(Model.Modified());
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "chkEnabled");
}

TEST_F(GeneralJointFormTest, TabsFollowTheListWhenItIsReplaced) {
  AddET(model::etTT, TVector3(0, 0, 2));
  AddET(model::etRC, TVector3(1, 1, 0));
  // Opens the form on the second ET, so its RC editor is the one shown.
  forms::TGeneralJointForm* form = MakeJointForm(1);
  EXPECT_TRUE(form->ETForm()->Is<forms::TETRcForm>());
  model::TETList other;
  auto* et = new model::TET(&Model);
  et->SetETType(model::etTV);
  // Only the direction counts for the label: an axis of length 3 along y still reads "TVy".
  et->SetAxis(TVector3(0, 3, 0));
  other.Add(et);
  form->ReplaceData(&other);
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"TVy"}));
  EXPECT_TRUE(form->ETForm()->Is<forms::TTvRvForm>());
  EXPECT_EQ(form->ETForm()->cData(), et->Data());
  // The form goes back to the joint's list while the local one still exists, so it is not left
  // with a list that is gone.
  form->ReplaceData(&Gen->ETList);
  EXPECT_EQ(Tabs(form), (std::vector<std::string>{"TTz", "RC"}));
  // Showing another list is not a change to the model.
  EXPECT_EQ(Steps(), 0u);
  // Deleted here and not left to the editor, because the local list ends with this test, before
  // TearDown.
  delete form;
}

TEST_F(GeneralJointFormTest, InsideTheJointsListFormAChangeIsOneStepOfTheJoint) {
  AddET(model::etTV, TVector3(1, 0, 0));
  auto* joints = new forms::TDataListForm(Editor);
  // The list form has to know the class of its elements before it is given the list.
  joints->DataClass = model::TJoint::StaticClass();
  joints->ReplaceData(&Model.JointList);
  ASSERT_EQ(joints->cData(), Joint);
  // The list form is passed as owner and becomes OwnerForm. Through it a change to an ET is
  // recorded as a change to the joint that holds it.
  auto* form = new forms::TGeneralJointForm(joints);
  EXPECT_EQ(form->OwnerForm, joints);
  form->PanelData->SetParent(joints->PanelForData);
  form->ReplaceData(&Gen->ETList);

  Answer(platform::mrYes);
  form->cbETTypeEx->SelectByUser(model::etRV);
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_NE(Editor->Steps[0].Record.find("name=\"J1\""), std::string::npos) << Editor->Steps[0].Record;
  // The step holds the state from before the change, which is what an undo needs: the record still
  // says tv although the ET is already rv.
  EXPECT_NE(Editor->Steps[0].Record.find("type=tv"), std::string::npos) << "the joint as it was";
  EXPECT_EQ(Editor->Steps[0].ControlName, "cbETTypeEx");

  // A value edited in the ET's editor is one more step of the joint.
  auto* rv = dynamic_cast<forms::TTvRvForm*>(form->ETForm());
  ASSERT_NE(rv, nullptr);
  Type(rv, rv->edEY, "2");
  ASSERT_EQ(Steps(), 2u);
  // The same rule for the second step: its record shows the rv that the first change made.
  EXPECT_NE(Editor->Steps[1].Record.find("type=rv"), std::string::npos);
  EXPECT_NE(Editor->Steps[1].Record.find("name=\"J1\""), std::string::npos);

  // A new ET belongs to the joint.
  form->tbtnAdd->Click();
  ASSERT_EQ(Gen->ETList.Count(), 2);
  EXPECT_EQ(Gen->ETList[1]->GetBasicOwner(), Joint);
}

TEST_F(GeneralJointFormTest, RefusedTextsKeepTheFocusAndStoreNothing) {
  model::TET* tv = AddET(model::etTV, TVector3(1, 0, 0));
  model::TET* tt = AddET(model::etTT, TVector3(0, 1, 0));
  // Focus works only in a window that is shown and active, so the editor is brought up before the
  // form's panel is placed in it.
  ui::testing::ShowAndActivate(*Editor);
  forms::TGeneralJointForm* form = MakeJointForm();
  form->PanelData->SetParent(Editor);
  form->PanelData->SetAlign(ui::alClient);
  ui::testing::Settle();
  // Leaves the edit with Text as a person does and tells whether the focus
  // stayed on it.
  auto refused = [&](forms::TDataForm* Owner, ui::TEdit* Edit, const std::string& Text) {
    ui::testing::FocusControl(*Edit);
    Owner->edExprEnter(Edit);
    Edit->SetText(Text);
    Edit->OnExit(Edit);
    ui::testing::Settle();
    // A refused edit takes the focus back, so true means the text was refused.
    return Edit->Focused();
  };
  auto* axis = dynamic_cast<forms::TTvRvForm*>(form->ETForm());
  ASSERT_NE(axis, nullptr);
  EXPECT_TRUE(refused(axis, axis->edEZ, "1x"));
  // "1x" is no valid value, so the axis in the model stays as it was.
  EXPECT_EQ(tv->Axis(), TVector3(1, 0, 0));

  form->tcDataList->SelectTabByUser(1);
  auto* driven = dynamic_cast<forms::TETTtRtForm*>(form->ETForm());
  ASSERT_NE(driven, nullptr);
  forms::TTimeForm* time = driven->TimeForm;
  EXPECT_TRUE(refused(time, time->edTimeFunction, "sin(t"));
  EXPECT_EQ(tt->TtRt()->TimeFunction->sExpression, "");
  // The count runs on through the test: one message for each refused text so far.
  EXPECT_EQ(MessagesShown(), 2);
  // The text put right before the person goes on.
  time->edTimeFunction->SetText("");
  time->rgTFunctionType->Buttons(model::tfExternal)->Click();
  // Taken after the switch to an external function, which may record a step of its own.
  const size_t before = Steps();
  // A function name must not start with a digit.
  EXPECT_TRUE(refused(time, time->edFunctionName, "9lift"));
  EXPECT_EQ(tt->TtRt()->TimeFunction->sExternal, "");
  EXPECT_EQ(Steps(), before);
  EXPECT_EQ(MessagesShown(), 3);
}

TEST_F(GeneralJointFormTest, PictureOfTheForm) {
  AddET(model::etTC);
  AddET(model::etRV, TVector3(0, 0, 1));
  // The second ET is chosen so that the picture shows an axis editor.
  forms::TGeneralJointForm* form = MakeJointForm(1);
  form->SetCaption("Generalized joint");
  const std::string path = ui::testing::RenderToPng(*form, "forms_general_joint");
  ASSERT_FALSE(path.empty());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace zq::testing
