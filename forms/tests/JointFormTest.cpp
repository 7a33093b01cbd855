// The joint form and the forms of the joint data: names from the bodies,
// the joint sequence on deletion, the kind switch with its embedded form,
// cut states, mates, rods, fictitious joints and the CAD generalized joint.

#include <cmath>
#include <filesystem>

#include "forms/joints/CadGenJointForm.h"
#include "forms/joints/JointDataForms.h"
#include "forms/joints/GeneralJointForm.h"
#include "forms/joints/JointForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ScalarForce.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"

namespace zq::testing {
namespace {

using forms::TJointForm;

// The tests act on the form through its own handlers and controls, then read the outcome from
// three places: the joint in the model, the steps recorded in Editor->Steps, and the message texts
// in Messages.Requests. Where a test changes the model directly, it calls a refresh such as
// ReplaceData or SetNDOF before it looks at the form again.
class JointFormTest : public FormsTest {
 protected:
  TJointForm* MakeForm() {
    // The do-nothing popup handler is set before the joint list goes in, so it is already in place
    // when the form first shows data.
    auto* form = new TJointForm(Editor);
    form->OnPopupMenu = [](ui::TPopupMenu*) {};
    form->ReplaceData(&Model.JointList);
    return form;
  }
  // Shows the joint at Index of the model's list.
  static void Show(TJointForm* Form, int Index) { Form->SetActiveData(Index); }
  // Queues the reply to a question, so it must be called before the click or selection that asks
  // it.
  void Answer(int Result) { Messages.Answers.push_back({Result, false}); }
  // The joint's own record as it stands.
  std::string OwnRecord() const {
    // Compares joints by their saved text, so a before and after check covers whatever Save
    // writes, not just the fields a test names.
    TStringList lines;
    Joint->Save(lines);
    return lines.Text();
  }
};

TEST_F(JointFormTest, AStandardNameBecomesTheNameOfTheTwoBodies) {
  Joint->SetName("Joint3");
  // Occupies the name "jA_B" for the second half of the test. The first half puts the bodies the
  // other way round and so finds "jB_A" free.
  Model.AddJoint("jA_B");
  TJointForm* form = MakeForm();
  ASSERT_EQ(form->cData(), Joint);
  // The second argument is the body's number in the joint, and the name follows that order: B as 1
  // and A as 2 give "jB_A".
  form->SetBody(B, 1);
  form->SetBody(A, 2);
  form->cDataModified(nullptr);
  EXPECT_EQ(Joint->Name(), "jB_A");
  EXPECT_EQ(form->edName->Text(), "jB_A");
  // The name taken already: a number follows.
  Joint->SetName("Joint3");
  // The name had to go back to "Joint3" first: "jB_A" is no longer a standard name and would stay.
  // With the bodies in this order "jA_B" is wanted, which the other joint has, so the result is
  // "jA_B_1".
  form->SetBody(A, 1);
  form->SetBody(B, 2);
  form->cDataModified(nullptr);
  EXPECT_EQ(Joint->Name(), "jA_B_1");
  // Names that are not the standard name with a number above 0 stay.
  for (const char* name : {"Joint0", "Hinge", "Joint"}) {
    // One case for each way to miss the pattern: a number that is 0, another word, and no number
    // at all.
    Joint->SetName(name);
    form->cDataModified(nullptr);
    EXPECT_EQ(Joint->Name(), name);
  }
}

TEST_F(JointFormTest, DeletingAJointRenumbersTheJointSequence) {
  Model.AddJoint("J2");
  Model.AddJoint("J3");
  // The sequence holds joint numbers counted from 1, while the list index counts from 0, so J2 at
  // index 1 is number 2. Deleting it drops the 2 and lowers the larger numbers by one: {3, 2, 5}
  // becomes {2, 4}. The 5 moves too, although the model has just three joints.
  Model.JointSequence = {3, 2, 5};
  TJointForm* form = MakeForm();
  Show(form, 1);
  ASSERT_EQ(form->cData()->Name(), "J2");
  ASSERT_TRUE(form->OnStartDeleting);
  Answer(platform::mrYes);
  form->btnDeleteClick(form->tbtnDelete);
  EXPECT_EQ(Model.JointSequence, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(Model.JointList.Count(), 2);
  // Without the number in the sequence only the later numbers move.
  Model.JointSequence = {3, 1};
  // Calls the handler directly, without the delete button. Index 1 is joint number 2, which the
  // sequence {3, 1} lacks: 3 is above it and becomes 2, 1 is below it and stays.
  form->JointStartDeleting(Model.JointList[1], true);
  EXPECT_EQ(Model.JointSequence, (std::vector<int32_t>{2, 1}));
}

TEST_F(JointFormTest, AKindChangeAnsweredNoChangesNothing) {
  TJointForm* form = MakeForm();
  ASSERT_EQ(Joint->ElementType(), 0);
  ASSERT_NE(dynamic_cast<forms::TCadGenJointForm*>(form->CurrentForm), nullptr);
  // Taken before the question, so that after No the whole record can be compared, not just the
  // kind.
  const std::string before = OwnRecord();
  Answer(platform::mrNo);
  form->cbElementTypeEx->SelectByUser(model::jtMate);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "The data of the current type will be lost. Change the type?");
  EXPECT_EQ(Joint->ElementType(), 0);
  EXPECT_EQ(OwnRecord(), before);
  // The user's pick has already moved the combo to the mate row, so No must also put it back to
  // the row of the kind the joint still has.
  EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), 0);
  EXPECT_TRUE(Editor->Steps.empty());

  Answer(platform::mrYes);
  form->cbElementTypeEx->SelectByUser(model::jtMate);
  EXPECT_EQ(Joint->ElementType(), model::jtMate);
  EXPECT_NE(dynamic_cast<forms::TMateForm*>(form->CurrentForm), nullptr);
  // The embedded form must show the new data object made by the kind change, not the one it
  // replaced.
  EXPECT_EQ(form->CurrentForm->cData(), Joint->JointData());
  ASSERT_FALSE(Editor->Steps.empty());
  // The step carries the joint as it was before the change, which is what an undo needs: the
  // rotational "type=rv" is still in it although the joint is a mate by now.
  EXPECT_NE(Editor->Steps[0].Record.find("type=rv"), std::string::npos);
}

TEST_F(JointFormTest, AJointWithoutDataAsksAsWellAndAJointWithoutAKindTakesOneAtOnce) {
  // A contact joint has a kind but no data: No keeps it.
  Joint->SetElementType(model::jtContact);
  TJointForm* form = MakeForm();
  Answer(platform::mrNo);
  form->cbElementTypeEx->SelectByUser(model::jtMate);
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Joint->ElementType(), model::jtContact);
  // With no joint data there is nothing to embed, so the missing form is the expected state and
  // not a sign that the kind was lost.
  EXPECT_EQ(form->CurrentForm, nullptr);
  EXPECT_TRUE(Editor->Steps.empty());
  // A joint without a kind takes the chosen one without a question.
  Joint->SetElementType(-1);
  // The kind was cleared in the model behind the form's back; handing the list over again makes
  // the form read it.
  form->ReplaceData(&Model.JointList);
  form->cbElementTypeEx->SelectByUser(model::jtMate);
  // The count is still the 1 from the first half, so this choice brought up no question.
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Joint->ElementType(), model::jtMate);
  EXPECT_NE(dynamic_cast<forms::TMateForm*>(form->CurrentForm), nullptr);
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

TEST_F(JointFormTest, EachKindShowsItsDataFormAndTheRestAnEmptyPanel) {
  TJointForm* form = MakeForm();
  struct TCase {
    int Kind;
    const TClass* Form;  // null: no form
  } cases[] = {{0, forms::TCadGenJointForm::StaticClass()}, {2, forms::TCadGenJointForm::StaticClass()},
               {3, forms::TGeneralJointForm::StaticClass()}, {4, forms::TFictJointForm::StaticClass()},
               {5, forms::TRodForm::StaticClass()},         {6, forms::TMateForm::StaticClass()},
               {7, nullptr},                                {9, nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    // Sets the kind without the question that a pick in the combo asks. The joint is not reset
    // between passes, so each pass also checks that the form of the previous kind is replaced.
    form->SetElementTypeByIndex(c.Kind);
    EXPECT_EQ(Joint->ElementType(), c.Kind);
    if (!c.Form) {
      // Kind 7 comes right after the mate, so a null here shows that the mate's form was taken
      // away and not merely that none was created.
      EXPECT_EQ(form->CurrentForm, nullptr);
      continue;
    }
    ASSERT_NE(form->CurrentForm, nullptr);
    EXPECT_TRUE(form->CurrentForm->InheritsFrom(c.Form));
    // The list form of kind 3 holds the joint's transformations instead.
    if (c.Kind != 3) EXPECT_EQ(form->CurrentForm->cData(), Joint->JointData());
    EXPECT_EQ(form->CurrentForm->OwnerForm, form);
    // The embedded form is shown through its PanelData, which is moved into the joint form's
    // panel, so the parent of that panel is checked and not that of the form.
    EXPECT_EQ(form->CurrentForm->PanelData->Parent(), form->PanelForData);
    // Only the rod has a graphic object.
    EXPECT_EQ(form->PanelForGO->Visible(), c.Kind == 5);
  }
}

// A list form that tells which lists it was given.
struct TListProbe : forms::TDataListForm {
  // Given is kept by reference, so the vector must outlive the probe's last ReplaceData call. The
  // test below closes the probe before its vector goes out of scope.
  TListProbe(ui::TComponent* Owner, std::vector<numerics::TOOList*>& Given)
      : forms::TDataListForm(Owner), Lists(Given) {}
  void ReplaceData(numerics::TOOList* NewDataList) override {
    // Noted before the base class runs, so the entries stand in the order of the calls, null lists
    // included.
    Lists.push_back(NewDataList);
    forms::TDataListForm::ReplaceData(NewDataList);
  }
  std::vector<numerics::TOOList*>& Lists;
};

TEST_F(JointFormTest, AnInstalledListFormOfKind3GetsTheJointsTransformations) {
  std::vector<numerics::TOOList*> given;
  // The factory is shared by the tests of the process, so a copy is kept to put back.
  const forms::TDataFormFactory installed = forms::GeneralJointFormFactory();
  forms::GeneralJointFormFactory() = [&given](ui::TComponent* Owner) -> forms::TDataForm* {
    return new TListProbe(Owner, given);
  };
  TJointForm* form = MakeForm();
  // Put back before kind 3 is chosen, yet the probe still appears below: the joint form takes the
  // factory when it is made. Exchanging it after MakeForm would have no effect on that form.
  forms::GeneralJointFormFactory() = installed;
  form->SetElementTypeByIndex(3);
  ASSERT_NE(dynamic_cast<TListProbe*>(form->CurrentForm), nullptr);
  ASSERT_EQ(given.size(), 1u);
  // The address is compared, so the list form must work on the joint's own list and not on a copy.
  EXPECT_EQ(given[0], &Joint->GeneralizedData()->ETList);
  // Kinds 0 to 2 keep the CAD form.
  form->SetElementTypeByIndex(1);
  EXPECT_NE(dynamic_cast<forms::TCadGenJointForm*>(form->CurrentForm), nullptr);
  // No joint shown: the list lets go of its data before it is closed.
  form->SetElementTypeByIndex(3);
  // Forgets the hand-overs so far, so that given[0] is the first list passed once the joint is
  // taken away.
  given.clear();
  form->SetCurrentData(nullptr);
  ASSERT_FALSE(given.empty());
  EXPECT_EQ(given[0], nullptr);
  EXPECT_EQ(form->CurrentForm, nullptr);
}

TEST_F(JointFormTest, TheCutStateAndTheDegreesOfFreedom) {
  TJointForm* form = MakeForm();
  EXPECT_EQ(form->lbNDOF->Caption(), "NDOF = 1;");
  EXPECT_EQ(form->lbCut->Caption(), "In the tree");
  Joint->direction = -1;
  // The direction is a plain field that tells the form nothing, so the captions have to be
  // refreshed by hand here and after each change below.
  form->SetNDOF();
  EXPECT_EQ(form->lbCut->Caption(), "In the tree[-1]");
  Joint->SetBody2(&External);
  form->SetNDOF();
  EXPECT_EQ(form->lbCut->Caption(), "Connected to the External body");
  Joint->SetBody2(nullptr);
  form->SetNDOF();
  EXPECT_EQ(form->lbCut->Caption(), "");
  // Body 2 has to be back before the joint is cut, because without a second body the caption is
  // empty.
  Joint->SetBody2(A);
  Joint->SetCutJoint(true);
  form->SetNDOF();
  // The wording depends on whether the joint can be removed, so the expected text is chosen by
  // asking the joint itself.
  EXPECT_EQ(form->lbCut->Caption(), Joint->CanRemoveJoint() ? "Cut joint, left out of the tree" : "Cut joint");
}

TEST_F(JointFormTest, TheWeightIsTakenOnEnterAndMoreShowsItsPanel) {
  TJointForm* form = MakeForm();
  EXPECT_FALSE(form->PanelForWeight->Visible());
  form->btnMoreClick(form->tbtnMoreLess);
  EXPECT_TRUE(form->More());
  EXPECT_TRUE(form->PanelForWeight->Visible());
  EXPECT_TRUE(form->PanelForComments->Visible());
  // Typing alone reports nothing; Enter commits.
  form->seJointWeight->SetValue(7.5);
  // A change in the edit is reported here and the joint must still hold 0, since the commit
  // belongs to the key handler.
  form->SpinEditChanged(form->seJointWeight);
  EXPECT_EQ(Joint->UserWeight, 0);
  uint16_t key = ui::VK_RETURN;
  form->SpinEditKeyDown(form->seJointWeight, key, {});
  EXPECT_EQ(Joint->UserWeight, 7.5);
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "seJointWeight");
  // The state survives another joint.
  Model.AddJoint("J2");
  // The joint was added after the form got its list, so the list is handed over again before index
  // 1 is shown.
  form->ReplaceData(&Model.JointList);
  Show(form, 1);
  EXPECT_TRUE(form->More());
  form->btnMoreClick(form->tbtnMoreLess);
  EXPECT_FALSE(form->PanelForWeight->Visible());
}

TEST_F(JointFormTest, ConvertingToGeneralizedKeepsTheChain) {
  TJointForm* form = MakeForm();
  // Counted before the conversion and compared after it: the joint has to keep its number of
  // variables when its kind becomes 3.
  const int variables = Joint->GeneralizedData()->ETVariableCount();
  EXPECT_TRUE(form->btnConvertToGeneralized->Enabled());
  form->btnConvertToGeneralizedClick(form->btnConvertToGeneralized);
  EXPECT_EQ(Joint->ElementType(), 3);
  EXPECT_EQ(Joint->GeneralizedData()->ETVariableCount(), variables);
  // The joint is generalized by now, so there is nothing left to convert.
  EXPECT_FALSE(form->btnConvertToGeneralized->Enabled());
  ASSERT_NE(form->CurrentForm, nullptr);
  EXPECT_TRUE(form->CurrentForm->InheritsFrom(forms::TGeneralJointForm::StaticClass()));
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

TEST_F(JointFormTest, LosingAutomaticDetectionIsSaidAndSwitchesItOff) {
  // Switched on while the joint still has data with points, which the check below confirms;
  // otherwise the later loss would not be the contact joint's doing.
  Joint->SetAutoDetection(true);
  TJointForm* form = MakeForm();
  ASSERT_TRUE(Joint->CanAutoDetection());
  // A contact joint has no data, so no points to detect.
  form->SetElementTypeByIndex(model::jtContact);
  EXPECT_EQ(Joint->ElementType(), model::jtContact);
  // The combo shows this text although the joint does have a kind, so the text must not be read as
  // kind -1.
  EXPECT_EQ(forms::ComboShownText(form->cbElementTypeEx), "No type");
  form->SetDataModification(true);
  EXPECT_FALSE(Joint->AutoDetection());
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text,
            "The points of the joint can no longer be detected automatically; the automatic detection is switched off.");
  EXPECT_EQ(form->CurrentForm, nullptr);
}

// ---------------------------------------------------------------- joint data forms

TEST_F(JointFormTest, EditingAJointPointChangesTheJointAndItsData) {
  TJointForm* form = MakeForm();
  form->SetElementTypeByIndex(model::jtRod);
  auto* rod = dynamic_cast<forms::TRodForm*>(form->CurrentForm);
  ASSERT_NE(rod, nullptr);
  // Drops the steps of the preparation, so that the count below covers the edit alone.
  Editor->Steps.clear();
  // Edits go through enter, text and exit, as with a user; the exit commits the value.
  rod->edExprEnter(rod->edZ2);
  rod->edZ2->SetText("0.4");
  rod->edConstExprExit(rod->edZ2);
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 3), "0.4");
  // The point is kept in the joint and in its data. One edit must write both and still make a
  // single step.
  EXPECT_EQ(Joint->JointData()->GetAttachmentPoint(2, 3), "0.4");
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Editor->Steps[0].ControlName, "edZ2");
  // The rod's length: from Base0's origin to A's point (0, 0, 0.4).
  EXPECT_EQ(rod->lbLength->Caption(), "0.4");
  // Without body 2 there is no length.
  Joint->SetBody2(nullptr);
  // Body 2 was removed in the model directly, so the length has to be computed again by hand.
  rod->SetLength();
  EXPECT_EQ(rod->lbLength->Caption(), "no length");
  // The time form stands in as the record of the rod's time function.
  ASSERT_NE(rod->TimeForm, nullptr);
  EXPECT_TRUE(rod->TimeForm->PanelData->Visible());
}

TEST_F(JointFormTest, PickingAJointPointMakesItsBodyTheJointsBody) {
  TJointForm* form = MakeForm();
  form->SetElementTypeByIndex(model::jtRod);
  auto* rod = dynamic_cast<forms::TRodForm*>(form->CurrentForm);
  ASSERT_NE(rod, nullptr);
  auto* p = new model::TZQ3DPoint(&Model);
  p->SetParent(B);
  p->SetPoint(1, "0.3");
  p->SetPoint(2, "0");
  p->SetPoint(3, "-0.1");
  B->Points.Add(p);
  // Mode 1 aims at the second side of the joint: the point picked next goes to attachment point 2,
  // and its parent becomes body 2.
  rod->SetFromImageMode(1);
  rod->SelectPoint(p);
  EXPECT_EQ(Joint->Body2(), B);
  EXPECT_EQ(form->ceBody2->Text(), "B");
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 1), "0.3");
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 3), "-0.1");
  // One pick ends the mode; -1 means that no point is awaited.
  EXPECT_EQ(rod->FromImageMode(), -1);
}

TEST_F(JointFormTest, ThePointItemOfThePickMenuAsksForCoordinatesThatAreNoConstants) {
  // Makes "h" a known identifier with the value 0.3, so that a coordinate "h" counts as a constant
  // while "sin(t)" does not.
  Model.IdentifierList->AddIdentifier("h", 0.3, true, model::posLast, "");
  TJointForm* form = MakeForm();
  form->SetElementTypeByIndex(model::jtRod);
  auto* p = new model::TZQ3DPoint(&Model);
  p->SetParent(A);
  p->SetPoint(1, "h");
  p->SetPoint(2, "sin(t)");
  p->SetPoint(3, "0.5");
  A->Points.Add(p);
  form->OnSelectPoint(p);
  ASSERT_TRUE(form->miPoint->Visible());
  // "sin(t)" is no constant: asked, No takes nothing.
  Answer(platform::mrNo);
  form->miPoint->Click();
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_NE(Messages.Requests[0].Text.find("sin(t)"), std::string::npos);
  // One coordinate that is no constant holds back the whole point: x was the constant "h", and No
  // leaves it untaken as well.
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 1), "");
  EXPECT_TRUE(Editor->Steps.empty());
  // Yes takes the present values as numbers.
  Answer(platform::mrYes);
  form->miPoint->Click();
  // After Yes the text "h" is replaced by its value 0.3, so the joint no longer follows the
  // identifier. The constant case below keeps "h".
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 1), "0.3");
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 3), "0.5");
  EXPECT_EQ(Joint->JointData()->GetAttachmentPoint(2, 1), "0.3");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // Constants are copied as they stand, without a question.
  p->SetPoint(2, "0.2");
  form->miPoint->Click();
  EXPECT_EQ(MessagesShown(), 2);
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 1), "h");
  EXPECT_EQ(Joint->GetAttachmentPoint(2, 2), "0.2");
}

TEST_F(JointFormTest, VectorCombosShowTheAxisOfAVector) {
  // The row is the number of the single component that is not zero, whatever its sign or length:
  // {0, -1, 0} gives 2. With several such components or none it is 0.
  EXPECT_EQ(forms::AxisRowOfVector({2, 0, 0}), 1);
  EXPECT_EQ(forms::AxisRowOfVector({0, -1, 0}), 2);
  EXPECT_EQ(forms::AxisRowOfVector({0, 0, 0.5}), 3);
  EXPECT_EQ(forms::AxisRowOfVector({1, 1, 0}), 0);
  EXPECT_EQ(forms::AxisRowOfVector({0, 0, 0}), 0);

  TJointForm* form = MakeForm();
  form->SetElementTypeByIndex(model::jtMate);
  auto* mate = dynamic_cast<forms::TMateForm*>(form->CurrentForm);
  ASSERT_NE(mate, nullptr);
  auto* data = dynamic_cast<model::TMateJoint*>(Joint->JointData());
  data->JointVectors = {numerics::TVector3(2, 0, 0), numerics::TVector3(1, 1, 0)};
  mate->ReplaceCurrentData(data);
  EXPECT_EQ(mate->cbVector1->ItemIndex(), 1);
  EXPECT_EQ(mate->cbVector2->ItemIndex(), 0);
  EXPECT_EQ(mate->cbVector2->Items()[0], "Пользователь");
  // The edit shows the component as stored, 2, although the combo treats the vector simply as the
  // x axis.
  EXPECT_EQ(mate->edEX1->Text(), "2");
  // "Пользователь" changes nothing; an axis row sets the vector.
  Editor->Steps.clear();
  mate->cbVector2->SelectByUser(0);
  EXPECT_TRUE(Editor->Steps.empty());
  mate->cbVector2->SelectByUser(3);
  // Row 3 replaces the whole vector instead of adding to it: {1, 1, 0} loses its x part and gets 1
  // in z. Components count from 1.
  EXPECT_EQ(data->JointVectors[1][3], 1);
  EXPECT_EQ(data->JointVectors[1][1], 0);
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

TEST_F(JointFormTest, MateRowsAndTypes) {
  // The mate type for each combo row. Types 2 and 4 are missing, so a row must never be used as a
  // type directly; both conversions give -1 when there is no match.
  const int types[5] = {0, 1, 3, 5, 6};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(forms::MateTypeOfRow(row), types[row]);
    EXPECT_EQ(forms::MateRowOfType(types[row]), row);
  }
  EXPECT_EQ(forms::MateTypeOfRow(5), -1);
  EXPECT_EQ(forms::MateRowOfType(2), -1);

  TJointForm* form = MakeForm();
  form->SetElementTypeByIndex(model::jtMate);
  auto* mate = dynamic_cast<forms::TMateForm*>(form->CurrentForm);
  auto* data = dynamic_cast<model::TMateJoint*>(Joint->JointData());
  ASSERT_TRUE(mate && data);
  // Makes both sides planes, which the parallel and the distance mate accept and the concentric
  // one does not.
  data->SetManifoldType(1, 3);
  data->SetManifoldType(2, 3);
  mate->ReplaceCurrentData(data);
  Editor->Steps.clear();
  // Parallel planes: type 3, no parameter panel.
  mate->cbMateType->SelectByUser(2);
  EXPECT_EQ(data->MateType(), model::mtParallel);
  EXPECT_FALSE(mate->PanelMateParam->Visible());
  // Distance: the panel with text 1283.
  mate->cbMateType->SelectByUser(3);
  EXPECT_EQ(data->MateType(), model::mtDistance);
  EXPECT_TRUE(mate->PanelMateParam->Visible());
  EXPECT_EQ(mate->lbMateParam->Caption(), "Distance");
  EXPECT_EQ(Editor->Steps.size(), 2u);
  // A baseline for the message counts below, so they do not depend on what was shown before.
  const int shown = MessagesShown();
  // Concentric planes do not fit: stored all the same, and said.
  mate->cbMateType->SelectByUser(1);
  EXPECT_EQ(data->MateType(), model::mtConcentric);
  ASSERT_EQ(MessagesShown(), shown + 1);
  EXPECT_EQ(Messages.Requests.back().Text, "The mate type does not fit the entities of the mate.");
  // A side's kind that does not fit is stored and said too; one that fits
  // is stored silently.
  mate->cbManifold1->SelectByUser(1);  // "Линия": an axis fits a concentric mate
  EXPECT_EQ(data->GetManifoldType(1), model::mkAxis);
  EXPECT_EQ(MessagesShown(), shown + 1);
  mate->cbManifold2->SelectByUser(0);  // "Точка": a point does not
  EXPECT_EQ(data->GetManifoldType(2), model::mkPoint);
  EXPECT_EQ(MessagesShown(), shown + 2);
  // A type without a row shows text 722.
  data->SetMateType(model::mtTangent);
  mate->ReplaceCurrentData(data);
  EXPECT_EQ(forms::ComboShownText(mate->cbMateType), "Not defined");
  // The parameter of a distance mate.
  data->SetMateType(model::mtDistance);
  mate->ReplaceCurrentData(data);
  mate->edExprEnter(mate->edMateParam);
  mate->edMateParam->SetText("0.02");
  mate->edConstExprExit(mate->edMateParam);
  EXPECT_EQ(data->MateParam(), "0.02");
}

TEST_F(JointFormTest, FictitiousJointSpinEditsAndTheAxisCombo) {
  TJointForm* form = MakeForm();
  form->SetElementTypeByIndex(model::jtFictitious);
  auto* fict = dynamic_cast<forms::TFictJointForm*>(form->CurrentForm);
  auto* data = dynamic_cast<model::TFictJoint*>(Joint->JointData());
  ASSERT_TRUE(fict && data);
  Editor->Steps.clear();
  fict->seAngle->SetValue(30);
  uint16_t key = ui::VK_RETURN;
  fict->SpinEditKeyDown(fict->seAngle, key, {});
  EXPECT_EQ(data->angle, 30);
  fict->seY->SetValue(0.5);
  // Set again before the second press, so that it does not depend on what the first call left in
  // the variable.
  key = ui::VK_RETURN;
  fict->SpinEditKeyDown(fict->seY, key, {});
  EXPECT_EQ(data->Coordinates[2], 0.5);
  EXPECT_EQ(Editor->Steps.size(), 2u);
  // "Пользователь" still marks the data modified; an axis row sets it.
  fict->cbVector1->SelectByUser(0);
  // Unlike the vector combos of the mate form, where row 0 records no step, this one adds a step
  // even for row 0.
  EXPECT_EQ(Editor->Steps.size(), 3u);
  fict->cbVector1->SelectByUser(2);
  EXPECT_EQ(data->SimEVector[2], 1);
  EXPECT_EQ(fict->seEy->Value(), 1);
  fict->chkX->SetChecked(false);
  EXPECT_EQ(data->TranslationsEnabled, (std::array<bool, 3>{false, false, false}));
}

// ---------------------------------------------------------------- CAD generalized joint

class CadGenJointFormTest : public JointFormTest {
 protected:
  // The CAD form, which kinds 0 to 2 show, here on a plain chain of kind 3
  // with the list form of kind 3 taken away.
  void SetUp() override {
    JointFormTest::SetUp();
    fInstalled = forms::GeneralJointFormFactory();
    // With no factory for kind 3 the joint form falls back to the CAD form. This has to happen
    // before MakeForm, because the form takes the factory when it is made.
    forms::GeneralJointFormFactory() = nullptr;
  }
  void TearDown() override {
    // Without this, later tests in the same process would get the CAD form for kind 3.
    forms::GeneralJointFormFactory() = fInstalled;
    JointFormTest::TearDown();
  }
  forms::TDataFormFactory fInstalled;
  // The joint as a general joint of the chain TC, RV (axis z), TV (axis x).
  forms::TCadGenJointForm* MakeChainForm() {
    Joint->SetElementType(3);
    auto* g = Joint->GeneralizedData();
    auto add = [&](int Kind, numerics::TVector3 Axis) {
      auto* et = new model::TET(&Model);
      et->SetETType(Kind);
      et->SetAxis(Axis);
      g->ETList.Add(et);
      return et;
    };
    add(model::etTC, {0, 0, 0});
    Rv = add(model::etRV, {0, 0, 1});
    Tv = add(model::etTV, {1, 0, 0});
    // Called once the chain is complete and before the form is made, so that the joint has taken
    // in the new transformations when the form reads it.
    g->JointModification();
    Form = MakeForm();
    // Null if kind 3 shows another form, so this cast relies on the factory having been removed in
    // SetUp.
    auto* cad = dynamic_cast<forms::TCadGenJointForm*>(Form->CurrentForm);
    return cad;
  }
  TJointForm* Form = nullptr;
  model::TET* Rv = nullptr;
  model::TET* Tv = nullptr;
};

TEST_F(CadGenJointFormTest, ATabPerNonConstantTransformation) {
  forms::TCadGenJointForm* cad = MakeChainForm();
  ASSERT_NE(cad, nullptr);
  // Three transformations give two tabs, since the constant TC gets none. A tab index is therefore
  // not an index into ETList: tab 0 is Rv, the second entry there.
  ASSERT_EQ(cad->TabControl->Tabs().Count(), 2);
  EXPECT_EQ(cad->TabControl->Tabs()[0], "RVz");
  EXPECT_EQ(cad->TabControl->Tabs()[1], "TVx");
  EXPECT_TRUE(cad->TabControl->Visible());
  EXPECT_EQ(cad->CurrentET(), Rv);
  EXPECT_TRUE(cad->Rotational());

  // A joint of constant transformations only: no tabs.
  Joint->GeneralizedData()->ETList.Clear();
  cad->ReplaceCurrentData(Joint->JointData());
  EXPECT_FALSE(cad->TabControl->Visible());
}

TEST_F(CadGenJointFormTest, RotationsShowDegreesAndPassRadians) {
  forms::TCadGenJointForm* cad = MakeChainForm();
  auto* g = Joint->GeneralizedData();
  // Input coordinates count the variable transformations alone: 0 is the rotation and 1 the
  // translation, while TC has none. The model holds radians, so pi/2 shows as 90, and 45 typed
  // below comes back as pi/4.
  g->SetInpCoordinate(0, M_PI / 2);
  cad->ReplaceCurrentData(g);
  EXPECT_NEAR(cad->seX0->Value(), 90, 1e-9);
  EXPECT_NEAR(cad->Coordinate(), 90, 1e-12);
  Editor->Steps.clear();
  cad->seX0->SetValue(45);
  uint16_t key = ui::VK_RETURN;
  cad->SpinEditKeyDown(cad->seX0, key, {});
  EXPECT_NEAR(g->GetInpCoordinate(0), M_PI / 4, 1e-15);
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // A translation passes as it is.
  cad->TabControl->SelectTabByUser(1);
  EXPECT_FALSE(cad->Rotational());
  cad->seX0->SetValue(0.125);
  key = ui::VK_RETURN;
  cad->SpinEditKeyDown(cad->seX0, key, {});
  // The second tab writes coordinate 1, and 0.125 arrives without the conversion to radians.
  EXPECT_EQ(g->GetInpCoordinate(1), 0.125);
}

TEST_F(CadGenJointFormTest, SwitchingToATimeFunctionAndBackKeepsTheLaw) {
  forms::TCadGenJointForm* cad = MakeChainForm();
  auto* law = dynamic_cast<model::TBFrcLinear*>(Rv->TvRv()->jointForce->Force());
  ASSERT_NE(law, nullptr);
  law->cStiff = "1500";
  law->cDiss = "12";
  // Kept to compare the address later: the free motion must come back as the same object, not as a
  // new one with equal values.
  model::TETtvrv* free = Rv->TvRv();
  EXPECT_TRUE(cad->BFrcLinForm->PanelData->Visible());

  cad->chkTimeFunction->SetChecked(true);
  EXPECT_EQ(Rv->ETType(), model::etRT);
  EXPECT_EQ(cad->TabControl->Tabs()[0], "RTz");
  EXPECT_TRUE(cad->PanelTimeFunction->Visible());
  EXPECT_FALSE(cad->BFrcLinForm->PanelData->Visible());
  EXPECT_FALSE(cad->seX0->Visible());
  ASSERT_NE(Rv->TtRt(), nullptr);
  EXPECT_EQ(Rv->TtRt()->TimeFunctionType(), model::tfLight);
  // The rotation axis has to survive the change of type, or the function would drive another
  // direction.
  EXPECT_EQ(Rv->Axis(), numerics::TVector3(0, 0, 1));

  // The function's parameters; an emptied one is "0".
  cad->edExprEnter(cad->edW);
  cad->edW->SetText("2*pi");
  cad->edConstExprExit(cad->edW);
  // edW edits entry 4 of the function; entry 0, not touched here, stays at "0".
  EXPECT_EQ(Rv->TtRt()->TimeFunction->CadFunction[4], "2*pi");
  EXPECT_EQ(Rv->TtRt()->TimeFunction->CadFunction[0], "0");
  cad->edExprEnter(cad->edW);
  cad->edW->SetText("");
  cad->edConstExprExit(cad->edW);
  EXPECT_EQ(Rv->TtRt()->TimeFunction->CadFunction[4], "0");

  cad->chkTimeFunction->SetChecked(false);
  EXPECT_EQ(Rv->ETType(), model::etRV);
  EXPECT_EQ(cad->TabControl->Tabs()[0], "RVz");
  EXPECT_EQ(Rv->TvRv(), free);
  auto* back = dynamic_cast<model::TBFrcLinear*>(Rv->TvRv()->jointForce->Force());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->cStiff, "1500");
  EXPECT_EQ(back->cDiss, "12");
  // And the function again, as it was left.
  cad->chkTimeFunction->SetChecked(true);
  EXPECT_EQ(Rv->TtRt()->TimeFunction->CadFunction[0], "0");
  EXPECT_EQ(cad->edW->Text(), "0");
  // The record of the joint holds both kinds.
  EXPECT_NE(OwnRecord().find("hidden_etv"), std::string::npos) << OwnRecord();
}

TEST_F(CadGenJointFormTest, ADisabledDegreeOfFreedomShowsNeitherPanel) {
  forms::TCadGenJointForm* cad = MakeChainForm();
  cad->chkDofEnabled->SetChecked(false);
  EXPECT_FALSE(Rv->Enabled());
  // One undo step, holding the joint as it was.
  ASSERT_EQ(Editor->Steps.size(), 1u);
  // The record is taken before the change, so it must not contain the disabled state.
  EXPECT_EQ(Editor->Steps[0].Record.find("enabled = false"), std::string::npos);
  EXPECT_FALSE(cad->BFrcLinForm->PanelData->Visible());
  EXPECT_FALSE(cad->PanelTimeFunction->Visible());
  // The tab stays, marked with "(-)", so the degree of freedom can still be selected and enabled
  // again.
  EXPECT_EQ(cad->TabControl->Tabs()[0], "RVz(-)");
  cad->chkDofEnabled->SetChecked(true);
  EXPECT_TRUE(Rv->Enabled());
  EXPECT_TRUE(cad->BFrcLinForm->PanelData->Visible());
}

TEST_F(CadGenJointFormTest, AJointForceOfAnotherKindIsKept) {
  Joint->SetElementType(3);
  forms::TCadGenJointForm* cad = MakeChainForm();
  // The CAD form has a panel for the linear law, not for friction. Showing such a joint must hide
  // that panel and must not overwrite the law.
  Rv->TvRv()->jointForce->SetForceType(model::sftFriction);
  cad->ReplaceCurrentData(Joint->JointData());
  EXPECT_EQ(Rv->TvRv()->jointForce->ForceType(), model::sftFriction);
  EXPECT_FALSE(cad->BFrcLinForm->PanelData->Visible());
  // A joint without a law gets the linear one.
  Rv->TvRv()->jointForce->SetForceType(model::sftNone);
  cad->ReplaceCurrentData(Joint->JointData());
  // Merely showing the joint changes the model here: a force of type none becomes linear, so that
  // the panel has a law to edit.
  EXPECT_EQ(Rv->TvRv()->jointForce->ForceType(), model::sftLinear);
}

TEST_F(JointFormTest, PicturesOfTheJointPages) {
  TJointForm* form = MakeForm();
  form->SetBounds(0, 0, 420, 520);
  // Opens the weight and comment panels first, so that they are in each picture.
  form->btnMoreClick(nullptr);
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    form->SetElementTypeByIndex(kind);
    form->SetCaption("Joint kind " + std::to_string(kind));
    const std::string path = ui::testing::RenderToPng(*form, "forms_joint_kind_" + std::to_string(kind));
    ASSERT_FALSE(path.empty());
    // A coarse check that a picture of some size was written; what it shows is not compared with
    // anything.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
}

}  // namespace
}  // namespace zq::testing
