// The road of a change through the base editor form: one undo step per
// accepted change recorded by the outermost form with the element as it was
// before, the model marked modified, the view repainted once.

#include <QDoubleSpinBox>
#include <memory>

#include "forms/tests/FormsTestSupport.h"
#include "platform/ui/ComCtrls.h"

namespace zq::testing {
namespace {

using forms::TDataForm;

// Adds nothing of its own: Editor, Joint, Model and Messages come from FormsTest, and gtest builds
// a new fixture for each test, so steps and notices are counted from a fresh start.
// DataModificationDepth() is a free function rather than a fixture member, which is why several
// tests check that it is back at 0.
class DataFormTest : public FormsTest {};

TEST_F(DataFormTest, AnAcceptedEditRecordsOneStepWithTheElementBeforeTheChange) {
  auto* form = new TJointPointForm(Editor);
  form->ReplaceCurrentData(Joint);
  // The copy has to be in place before the edit, because a change made without one records no step
  // and only takes a copy.
  form->SetUnDoCopy(Joint);
  const std::string before = JointRecord();

  base::TZqEdit* x = form->Edits[0];
  // Enter, new text and exit are played by calling the handlers directly, so the test needs no
  // visible or focused window. The text reaches the joint as part of this sequence, which ends
  // with the exit handler.
  form->edExprEnter(x);
  x->SetText("0.25");
  form->edConstExprExit(x);

  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "0.25");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_EQ(Editor->Steps[0].Record, before);
  // Guards the line before it: if the edit had left the record as it was, comparing with the
  // earlier text would prove nothing.
  EXPECT_NE(Editor->Steps[0].Record, JointRecord());
  EXPECT_EQ(Editor->Steps[0].ControlName, "edX");
  EXPECT_TRUE(Model.Modified());
  EXPECT_EQ(Editor->Notices, std::vector<bool>{true});
  EXPECT_EQ(Editor->Repaints, 1);
  EXPECT_TRUE(form->DataModified());
  EXPECT_EQ(forms::DataModificationDepth(), 0);
  // The next change's copy is the state after this one.
  EXPECT_EQ(form->UnDoCopy()->SaveAsString(), JointRecord());

  // A second change records the state after the first.
  const std::string afterFirst = JointRecord();
  // The same sequence again, without a new SetUnDoCopy call. The second step can only hold the
  // state after "0.25" if the form renewed its copy itself during the first change.
  form->edExprEnter(x);
  x->SetText("0.5");
  form->edConstExprExit(x);
  ASSERT_EQ(Editor->Steps.size(), 2u);
  EXPECT_EQ(Editor->Steps[1].Record, afterFirst);
}

TEST_F(DataFormTest, NoChangeIsReportedWhileFillingClosingOrWithoutModel) {
  auto* form = new TJointPointForm(Editor);
  form->ReplaceCurrentData(Joint);
  form->SetUnDoCopy(Joint);

  // NewDataInit stands for the time when the form fills its own controls. A change reported then
  // is the form's doing, not the user's, so it must not mark the data.
  form->NewDataInit = true;
  form->SetDataModification(true);
  form->NewDataInit = false;
  EXPECT_FALSE(form->DataModified());

  ui::TCloseAction action = ui::caHide;
  // OnClose answers through its reference argument, turning caHide into caFree. The form is used
  // again below, so the test relies on the object outliving this call, with Destroying() alone
  // holding back the change.
  form->OnClose(form, action);
  EXPECT_EQ(action, ui::caFree);
  EXPECT_TRUE(form->Destroying());
  form->SetDataModification(true);
  EXPECT_FALSE(form->DataModified());

  // A form without an editor has no model: nothing happens either.
  TJointPointForm alone(nullptr);
  alone.ReplaceCurrentData(Joint);
  alone.SetDataModification(true);
  EXPECT_FALSE(alone.DataModified());

  // These checks cover all three attempts together: filling, closing and the form without a model.
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_TRUE(Editor->Notices.empty());
  EXPECT_FALSE(Model.Modified());
}

// Three forms, each owned by the one before; the innermost changes.
TEST_F(DataFormTest, ANestedChangeIsRecordedOnceByTheOutermostForm) {
  // The constructor argument is the owner, which gives the chain Editor, outer, middle, inner. The
  // inner form finds its outermost form, its editor and its model by way of these owners.
  auto* outer = new TDataForm(Editor);
  auto* middle = new TDataForm(outer);
  auto* inner = new TJointPointForm(middle);
  EXPECT_EQ(inner->OwnerForm, middle);
  EXPECT_EQ(inner->MainOwnerForm(), outer);
  EXPECT_EQ(inner->WizardForm(), Editor);
  EXPECT_EQ(inner->DataOwner(), &Model);
  outer->ReplaceCurrentData(Joint);
  // Only the outer form gets a copy. The change is made in the inner form, so a recorded step must
  // have climbed to the outer one.
  outer->SetUnDoCopy(Joint);
  middle->ReplaceCurrentData(Joint);
  inner->ReplaceCurrentData(Joint);
  const std::string before = JointRecord();

  base::TZqEdit* y = inner->Edits[1];
  inner->edExprEnter(y);
  y->SetText("-1.5");
  inner->edConstExprExit(y);

  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  EXPECT_EQ(Editor->Steps[0].Record, before);
  // The step belongs to the outer form, yet it names the control of the inner form where the edit
  // took place.
  EXPECT_EQ(Editor->Steps[0].ControlName, "edY");
  // Three forms take part in the change, but the view is repainted once, not once per form.
  EXPECT_EQ(Editor->Repaints, 1);
  // The inner form's data parent is the outer form's copy, not the live joint. That copy already
  // holds the state after the change, as the next check shows.
  EXPECT_EQ(inner->DataParent(), outer->UnDoCopy());
  EXPECT_EQ(outer->UnDoCopy()->SaveAsString(), JointRecord());
  EXPECT_EQ(inner->UnDoCopy(), nullptr);
  EXPECT_EQ(forms::DataModificationDepth(), 0);
}

TEST_F(DataFormTest, TheDepthIsRestoredWhenTheEditorThrows) {
  auto* outer = new TDataForm(Editor);
  auto* inner = new TJointPointForm(outer);
  outer->ReplaceCurrentData(Joint);
  outer->SetUnDoCopy(Joint);
  inner->ReplaceCurrentData(Joint);
  Editor->ThrowOnStep = true;

  // Called directly, the exception reaches the caller. The depth must still be counted back while
  // the stack unwinds, though the failure happens below a nested form.
  EXPECT_THROW(inner->SetDataModification(true), std::runtime_error);
  EXPECT_EQ(forms::DataModificationDepth(), 0);

  // Through the wired exit handler the failure is shown and goes no further.
  base::TZqEdit* z = inner->Edits[2];
  // OnEnter and OnExit are the handlers wired to the control, unlike the direct edExprEnter and
  // edConstExprExit calls of other tests. Only this way is the conversion of the exception into a
  // message exercised.
  z->OnEnter(z);
  z->SetText("2");
  EXPECT_NO_THROW(z->OnExit(z));
  EXPECT_EQ(forms::DataModificationDepth(), 0);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_NE(Messages.Requests[0].Text.find("the undo list is full"), std::string::npos);

  // The road works again afterwards, with a repaint.
  Editor->ThrowOnStep = false;
  // The failed attempts may have counted repaints too; starting from 0 makes the count below
  // belong to this change alone.
  Editor->Repaints = 0;
  inner->SetDataModification(true);
  // One step in all: neither of the two failed attempts left an entry behind.
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Repaints, 1);
}

TEST_F(DataFormTest, CancelModifyMarksTheModelWithoutAStep) {
  auto* form = new TJointPointForm(Editor);
  form->ReplaceCurrentData(Joint);
  form->SetUnDoCopy(Joint);
  // Changes the joint behind the form's back, so the copy taken above is out of date until the
  // form handles a modification.
  Joint->SetAttachmentPoint(1, 1, "3");

  form->SetCancelModify(true);
  form->SetDataModification(true);
  form->SetCancelModify(false);

  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_TRUE(Model.Modified());
  ASSERT_NE(form->UnDoCopy(), nullptr);
  // The copy is renewed even though no step was recorded. Otherwise the next step would reach back
  // past the cancelled change to the value before "3".
  EXPECT_EQ(dynamic_cast<model::TJoint*>(form->UnDoCopy())->GetAttachmentPoint(1, 1), "3");
}

TEST_F(DataFormTest, TheFirstChangeWithoutCopyRecordsNothingButTakesOne) {
  auto* form = new TJointPointForm(Editor);
  form->ReplaceCurrentData(Joint);
  form->SetDataModification(true);
  EXPECT_TRUE(Editor->Steps.empty());
  ASSERT_NE(form->UnDoCopy(), nullptr);
  // The copy keeps the handle of the live joint, so it can be matched with the element it was
  // taken from.
  EXPECT_EQ(form->UnDoCopy()->Handle(), Joint->Handle());
  // Now there is a copy from the first call, so the same call records its step.
  form->SetDataModification(true);
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

TEST_F(DataFormTest, AFormOfTheModelObjectItselfKeepsNoCopy) {
  auto* form = new TDataForm(Editor);
  form->ReplaceCurrentData(&Model);
  form->SetDataModification(true);
  // The second call matters: the first change of a form without a copy records nothing in any
  // case. Only a repeat shows that no copy was taken of the model.
  form->SetDataModification(true);
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_EQ(form->UnDoCopy(), nullptr);
  EXPECT_TRUE(Model.Modified());
}

TEST_F(DataFormTest, TheCopyOfASubsystemNeverOwnsTheSubModel) {
  auto* sub = new model::TSubsystem(&Model);
  sub->SetName("S1");
  sub->SetSubsType(model::ssMBSIncluded);
  Model.SubsList.Add(sub);
  model::TZQCustomObject* subModel = sub->SubSystem();
  ASSERT_NE(subModel, nullptr);
  subModel->SetName("S1");
  {
    // The inner block destroys the form, and its copy with it, before the live subsystem is
    // checked. A copy that owned the sub-model would take it down here.
    std::unique_ptr<TDataForm> form(new TDataForm(Editor));
    form->ReplaceCurrentData(sub);
    form->SetUnDoCopy(sub);
    auto* copy = dynamic_cast<model::TSubsystem*>(form->UnDoCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->SubSystem(), subModel);
    EXPECT_EQ(copy->Name(), "S1");
    // A change also renews the copy, so the replaced copy has to leave the sub-model alone as
    // well.
    form->SetDataModification(true);
    ASSERT_EQ(Editor->Steps.size(), 1u);
  }
  // The live element still holds its sub-model, which still knows it.
  EXPECT_EQ(sub->SubSystem(), subModel);
  EXPECT_EQ(dynamic_cast<model::TZQMBSObject*>(subModel)->fOwnerSubsystem, sub);
}

TEST_F(DataFormTest, AFormMadeOutsideAnEditorWarnsOnce) {
  TDataForm orphanOwner(nullptr);
  EXPECT_EQ(MessagesShown(), 0);
  // The owner chain ends at a form without an editor, which brings the message; a form with no
  // owner at all stays silent. Being declared later, nested is destroyed before its owner.
  TDataForm nested(&orphanOwner);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "Hi! Form TDataForm should be excluded from AutoCreate");
  EXPECT_EQ(nested.OwnerForm, &orphanOwner);
  EXPECT_EQ(nested.WizardForm(), nullptr);
}

TEST_F(DataFormTest, LabelsFocusTheControlTheyName) {
  ui::testing::ShowAndActivate(*Editor);
  auto* form = new TJointPointForm(Editor);
  form->PanelData->SetParent(Editor);
  auto* multiplier = new base::TZqEdit(form);
  multiplier->SetName("edMultiplier");
  multiplier->SetParent(form->PanelData);
  auto* label = new ui::TLabel(form);
  // Without "Label" the name reads "EdMultiplier", while the control is called "edMultiplier". The
  // link therefore has to bridge the case of the first letter, although GetControlByName tells
  // case apart.
  label->SetName("LabelEdMultiplier");
  label->SetParent(form->PanelData);
  auto* shortLabel = new ui::TLabel(form);
  // Nothing is left of this name after "Label", so it points at no control and a click must leave
  // the focus where it is.
  shortLabel->SetName("Label");
  shortLabel->SetParent(form->PanelData);
  form->WireLabel(label);
  form->WireLabel(shortLabel);
  ui::testing::Settle();

  form->Edits[0]->SetFocus();
  ui::testing::Settle();
  shortLabel->OnClick(shortLabel);
  ui::testing::Settle();
  EXPECT_TRUE(form->Edits[0]->Focused());

  label->OnClick(label);
  ui::testing::Settle();
  EXPECT_TRUE(multiplier->Focused());
  EXPECT_EQ(form->DataActiveControl(), multiplier);
}

TEST_F(DataFormTest, LookUpAndFocusReachControlsOnHiddenPages) {
  ui::testing::ShowAndActivate(*Editor);
  auto* form = new TDataForm(Editor);
  form->PanelData->SetParent(Editor);
  form->PanelData->SetAlign(ui::alClient);
  auto* pages = new ui::TPageControl(form);
  pages->SetName("Pages");
  pages->SetParent(form->PanelData);
  pages->SetAlign(ui::alClient);
  auto* first = new ui::TTabSheet(form);
  first->SetName("tsFirst");
  first->SetPageControl(pages);
  auto* second = new ui::TTabSheet(form);
  second->SetName("tsSecond");
  second->SetPageControl(pages);
  auto* edA = new base::TZqEdit(form);
  edA->SetName("edValue");
  edA->SetParent(first);
  auto* edB = new base::TZqEdit(form);
  // Both edits share one name on purpose; the second argument of GetControlByName, the name of the
  // parent, tells them apart. "Pages" finds neither, since it is only their grandparent.
  edB->SetName("edValue");
  edB->SetParent(second);
  edB->SetText("k");
  pages->SetActivePage(first);
  ui::testing::Settle();

  EXPECT_EQ(form->GetControlByName("edValue", "tsSecond"), edB);
  EXPECT_EQ(form->GetControlByName("edValue", "Pages"), nullptr);
  EXPECT_EQ(form->GetControlByName("edvalue", "tsSecond"), nullptr);
  EXPECT_EQ(form->GetDataRootControl(), form->PanelData);

  // A control on a hidden page can't take the focus, so its page has to be brought to the front
  // first.
  form->SetDataActiveControl(edB);
  ui::testing::Settle();
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_TRUE(edB->Focused());
  EXPECT_EQ(form->DataActiveControl(), edB);

  std::vector<ui::TComponent*> edits = form->GetControls(base::TZqEdit::StaticClass());
  EXPECT_EQ(edits.size(), 2u);
  // The host gives the panel back before the form goes.
  form->PanelData->SetParent(form);
}

TEST_F(DataFormTest, ComboBoxesTakeNoTypedCharactersButTheirKeys) {
  ui::testing::ShowAndActivate(*Editor);
  auto* form = new TDataForm(Editor);
  form->PanelData->SetParent(Editor);
  auto* combo = new ui::TComboBox(form);
  combo->SetParent(form->PanelData);
  combo->SetStyle(ui::csDropDownList);
  for (const char* s : {"one", "two", "three"}) combo->Items().Add(s);
  combo->SetItemIndex(0);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  form->WireComboBox(combo);

  char32_t typed = U'x';
  combo->OnKeyPress(combo, typed);
  EXPECT_EQ(typed, 0u);

  uint16_t key = ui::VK_DOWN;
  combo->OnKeyDown(combo, key, {});  // opens the list
  EXPECT_EQ(key, 0);
  // The handler takes the key by reference and sets it to 0 once used, so the variable must be
  // filled again before each call.
  key = ui::VK_DOWN;
  combo->OnKeyDown(combo, key, {});
  EXPECT_EQ(combo->ItemIndex(), 1);
  key = ui::VK_RETURN;
  combo->OnKeyDown(combo, key, {});
  // Opening the list, moving to "two" and accepting it add up to one OnChange.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->ItemIndex(), 1);
}

TEST_F(DataFormTest, ComboItemHelpersListBodiesAfterTheGlobalOnes) {
  auto* form = new TDataForm(Editor);
  auto* combo = new ui::TComboBox(form);
  TStringList bodies;
  bodies.Add("A");
  bodies.Add("B");
  // Puts a comma after each item, the last included, so the expected strings end with one.
  auto items = [&] {
    std::string s;
    for (int i = 0; i < combo->Items().Count(); ++i) s += combo->Items()[i] + ",";
    return s;
  };
  form->AddComboFirstBody(combo, bodies);
  EXPECT_EQ(items(), "Base0,A,B,");
  // The helpers replace the items instead of adding to them: "Base0" appears once although the
  // first call had already put it in.
  form->AddComboSecondBody(combo, bodies);
  EXPECT_EQ(items(), "External,Base0,A,B,");
  form->AddComboItems(combo, {A, B}, "none");
  EXPECT_EQ(items(), "none,A,B,");
  form->AddComboItems(combo, {B}, "");
  EXPECT_EQ(items(), "B,");
}

TEST_F(DataFormTest, SpinEditsReportOnlyCommittedChanges) {
  ui::testing::ShowAndActivate(*Editor);
  struct TSpinForm : TDataForm {
    using TDataForm::TDataForm;
    // Keeps a value only when ButtonUsed is set at the time of the call, so calls for text still
    // being typed are passed over.
    void SpinEditChanged(TObject* Sender) override {
      if (static_cast<base::TZqRXSpinEdit*>(Sender)->ButtonUsed) Committed.push_back(Spin->Value());
    }
    base::TZqRXSpinEdit* Spin = nullptr;
    std::vector<double> Committed;
  };
  auto* form = new TSpinForm(Editor);
  form->PanelData->SetParent(Editor);
  form->Spin = new base::TZqRXSpinEdit(form);
  form->Spin->SetParent(form->PanelData);
  form->Spin->SetValueType(ui::vtFloat);
  form->WireSpinEdit(form->Spin);
  auto* before = new base::TZqEdit(form);
  before->SetParent(form->PanelData);
  before->SetTop(40);
  ui::testing::Settle();
  ui::testing::FocusControl(*before);
  // The focus goes to the other edit first, so that the spin edit is really entered and its enter
  // handler runs.
  ui::testing::FocusControl(*form->Spin);
  // Entering takes the model's step.
  EXPECT_DOUBLE_EQ(form->Spin->Increment(), Model.LinearIncrement);

  // With the old text selected, the typed "2" replaces it instead of being added to it.
  form->Spin->SpinBox()->selectAll();
  ui::testing::TypeText(*form->Spin, "2");
  EXPECT_TRUE(form->Committed.empty());
  ui::testing::PressKey(*form->Spin, ui::VK_RETURN);
  ASSERT_EQ(form->Committed.size(), 1u);
  EXPECT_DOUBLE_EQ(form->Committed[0], 2.0);
  ui::testing::PressKey(*form->Spin, ui::VK_UP);
  ASSERT_EQ(form->Committed.size(), 2u);
  EXPECT_DOUBLE_EQ(form->Committed[1], 2.0 + Model.LinearIncrement);
  EXPECT_FALSE(form->Spin->ButtonUsed);

  // Leaving commits too, except while the form fills its controls.
  form->NewDataInit = true;
  form->SpinEditExit(form->Spin);
  EXPECT_EQ(form->Committed.size(), 2u);
  form->NewDataInit = false;
  form->SpinEditExit(form->Spin);
  EXPECT_EQ(form->Committed.size(), 3u);
}

}  // namespace
}  // namespace zq::testing
