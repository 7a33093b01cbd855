// The special force form and the forms of its kinds: the kind list and its
// confirmation, the embedded form per kind, the gear axes, the spring's
// placement, stiffnesses and graph, and the air spring's models.

#include <cmath>
#include <filesystem>

#include "curves/Curve.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/JointFormServices.h"
#include "forms/tests/FormsTestSupport.h"
#include "forms/tests/StaticPlotShots.h"
#include "model/elements/ParameterLists.h"
#include "model/forces/AirSpring.h"
#include "model/forces/SpecialForce.h"
#include "model/forces/SpringForce.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/EditToolTip.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::testing {
namespace {

using forms::TsFrcForm;
using numerics::TMatrix3;
using numerics::TVector3;

// A rotation by Degrees about axis 1, 2 or 3, written out (columns: the
// turned axes in the unturned ones).
TMatrix3 Turn(int Axis, double Degrees) {
  // The angle is taken in degrees and turned into radians here, since std::cos and std::sin expect
  // radians.
  const double a = Degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  TMatrix3 m(1.0);
  // The other two axes follow Axis in cyclic order, which gives the sine its sign. Axis 3 gives i
  // = 1 and j = 2, so Turn(3, 30) puts 0.866 in [1][1] and [2][2], -0.5 in [1][2] and 0.5 in
  // [2][1]. Axis 2 gives i = 3 and j = 1. The row and column of Axis itself stay as the
  // constructor filled them.
  const int i = Axis % 3 + 1, j = (Axis + 1) % 3 + 1;
  m[i][i] = c;
  m[i][j] = -s;
  m[j][i] = s;
  m[j][j] = c;
  return m;
}

// Fixture for a single force in the model's list, between A and B. A test picks the kind, builds
// the form with MakeForm, plays the user by setting controls and calling their handlers, and then
// compares the data, the controls and the undo steps in Editor. The derived fixtures below add a
// kind in SetUp and typed access to its form and data.
class SFrcFormTest : public FormsTest {
 protected:
  // The force enters the list without a kind. A test or a derived SetUp has to set one before
  // MakeForm when it needs an embedded form from the start.
  void SetUp() override {
    FormsTest::SetUp();
    Force = new model::TSpecialFrc(&Model);
    Force->SetName("sFrc1");
    Force->SetBody1(A);
    Force->SetBody2(B);
    Model.SFrcList.Add(Force);
  }
  // Builds the form and binds it to the list holding Force. The caller deletes it. A popup menu
  // request ends in a handler that does nothing, and the tests call the item handlers directly
  // instead.
  TsFrcForm* MakeForm() {
    auto* form = new TsFrcForm(Editor);
    form->SetBounds(0, 0, 420, 700);
    form->OnPopupMenu = [](ui::TPopupMenu*) {};
    form->ReplaceData(&Model.SFrcList);
    return form;
  }
  // The user picks list position Index.
  static void Choose(TsFrcForm* Form, int Index) {
    // The position is set first because the handler reads the chosen kind from the control. The
    // handler runs even when the position is the old one, which is how a repeated choice is
    // tested.
    Form->cbElementTypeEx->SetItemIndex(Index);
    Form->cbElementTypeEx->OnChange(Form->cbElementTypeEx);
  }
  // Plays a whole visit to the field. The order matters: the form takes or refuses the text on
  // leaving, so a test that only sets the text would not reach that check.
  static void Type(base::TZqEdit* Edit, const std::string& Text) {
    Edit->OnEnter(Edit);
    Edit->SetText(Text);
    Edit->OnExit(Edit);
  }
  static bool HasExternal(TsFrcForm* Form) {
    // The list is rebuilt first, so that the answer fits the present kind and not the one the form
    // was opened with. A list that does not exist counts as having no External entry.
    Form->BuildBodyLists();
    return Form->BodyNameList2 && Form->BodyNameList2->IndexOf("External#") >= 0;
  }
  // Answers are queued ahead, so this call has to come before the action that raises the question.
  void AnswerYes() { Messages.Answers.push_back({platform::mrYes, false}); }
  void AnswerNo() { Messages.Answers.push_back({platform::mrNo, false}); }
  // Counts over the requests gathered since the test began, so the number grows from step to step.
  // Matching the text keeps other messages out of the count.
  int Asked720() const {
    int n = 0;
    for (const auto& r : Messages.Requests) n += r.Text == base::LocalisedStrings(720);
    return n;
  }

  model::TSpecialFrc* Force = nullptr;
};

TEST_F(SFrcFormTest, ANewForceTakesItsFirstKindWithoutAQuestion) {
  TsFrcForm* form = MakeForm();
  // With no kind there is nothing to embed: the list shows text 723 in place of a kind, and the
  // bodies cannot be picked until a kind is chosen.
  EXPECT_EQ(form->LSfrcType(), model::sfrcNone);
  EXPECT_EQ(forms::ComboShownText(form->cbElementTypeEx), base::LocalisedStrings(723));
  EXPECT_FALSE(form->ceBody1->Enabled());
  EXPECT_FALSE(form->ceBody2->Enabled());
  EXPECT_EQ(form->CurrentForm, nullptr);
  // List positions start at 0 while the kinds start at 1, so position 0 is the gear pair.
  Choose(form, 0);
  EXPECT_EQ(Asked720(), 0);
  EXPECT_EQ(Force->SFrcType(), model::sfrcGearing);
  auto* gear = dynamic_cast<forms::TGearForm*>(form->CurrentForm);
  ASSERT_NE(gear, nullptr);
  // These compare addresses: the embedded form edits the very data object the force holds, so its
  // edits need no copying back.
  EXPECT_EQ(gear->cData(), Force->SFrcData());
  EXPECT_EQ(gear->OwnerForm, form);
  EXPECT_EQ(gear->PanelData->Parent(), form->PanelForData);
  EXPECT_TRUE(form->ceBody1->Enabled());
  // The gear's body labels name the bodies, without a colon.
  EXPECT_EQ(gear->lbBody1->Caption(), Model.GetBodyName(A));
  // The same kind again asks nothing and keeps the form.
  Choose(form, 0);
  EXPECT_EQ(Asked720(), 0);
  // The same address shows that the embedded form was not thrown away and built again.
  EXPECT_EQ(form->CurrentForm, gear);
  delete form;
}

TEST_F(SFrcFormTest, AGearPairBecomesASpringOnlyAfterQuestion720) {
  Force->SetElementType(model::sfrcGearing);
  TsFrcForm* form = MakeForm();
  ASSERT_NE(dynamic_cast<forms::TGearForm*>(form->CurrentForm), nullptr);
  EXPECT_FALSE(HasExternal(form)) << "a gear pair meshes with no External body";
  EXPECT_FALSE(form->PanelForGO->Visible());

  // A refusal has to undo the user's pick as well: the kind stays, the list goes back to position
  // 0, and no undo step is left behind.
  AnswerNo();
  Choose(form, 4);
  EXPECT_EQ(Asked720(), 1);
  EXPECT_EQ(Force->SFrcType(), model::sfrcGearing);
  EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), 0);
  EXPECT_TRUE(Editor->Steps.empty());

  AnswerYes();
  Choose(form, 4);
  EXPECT_EQ(Asked720(), 2);
  EXPECT_EQ(Force->SFrcType(), model::sfrcSpring);
  auto* spring = dynamic_cast<forms::TSpringForm*>(form->CurrentForm);
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->cData(), Force->SFrcData());
  // The new spring's starting values, as the form shows them. The stiffness test further down
  // works with the same numbers: a radius of 0.15 gives the coil diameter 0.3 used there.
  EXPECT_EQ(spring->edHeight->Text(), "1");
  EXPECT_EQ(spring->edE->Text(), "2e+11");
  EXPECT_EQ(spring->edMu->Text(), "0.3");
  EXPECT_EQ(spring->edR->Text(), "0.15");
  EXPECT_EQ(spring->edD->Text(), "0.05");
  EXPECT_EQ(spring->edN->Text(), "10");
  EXPECT_EQ(spring->RadioGroup1->ItemIndex(), 4);
  EXPECT_TRUE(form->PanelForGO->Visible());
  EXPECT_TRUE(form->cbElementGO->Enabled());
  EXPECT_TRUE(HasExternal(form));
  // There were two choices but one step, since the refused one recorded nothing. The record
  // describes the state before the change, hence the gear pair in it.
  ASSERT_EQ(Editor->Steps.size(), 1u);
  EXPECT_NE(Editor->Steps[0].Record.find("type=gear"), std::string::npos) << "the step keeps the gear pair";
  delete form;
}

TEST_F(SFrcFormTest, TheKindDecidesPointsAutoDetectionAndGraphicObject) {
  struct TCase {
    model::TSpecialForceType Type;
    bool Points, AutoDetection, GO;
  };
  // The bushing is the one kind here that hides the points panel. Combined friction and the
  // bushing can detect automatically, and friction and the two springs show the graphic object.
  const TCase cases[] = {{model::sfrcGearing, true, false, false},   {model::sfrcChainGear, true, false, false},
                         {model::sfrcComboFriction, true, true, true}, {model::sfrcSpring, true, false, true},
                         {model::sfrcRack, true, false, false},      {model::sfrcBushing, false, true, false},
                         {model::sfrcAirSpring, true, false, true}};
  for (const TCase& c : cases) {
    // The kind is set in the data before a fresh form is built, so this checks what binding alone
    // decides, without any switching from an earlier kind.
    Force->SetElementType(c.Type);
    TsFrcForm* form = MakeForm();
    SCOPED_TRACE(int(c.Type));
    EXPECT_EQ(form->PanelForPoints->Visible(), c.Points);
    EXPECT_EQ(Force->CanAutoDetection(), c.AutoDetection);
    EXPECT_EQ(form->PanelForGO->Visible(), c.GO);
    // The list position is the kind's value minus one, so the spring, at position 4, has the value
    // 5. A kind put in the middle of the enumeration, or a list in another order, breaks this
    // mapping.
    EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), int(c.Type) - 1);
    EXPECT_EQ(HasExternal(form), c.Type != model::sfrcGearing);
    delete form;
  }
}

TEST_F(SFrcFormTest, SetBody2PositionWritesTwelveDigitTexts) {
  Force->SetElementType(model::sfrcSpring);
  TsFrcForm* form = MakeForm();
  // One call has to fill both the edits and the force's own texts. The value 0.1 must come out as
  // "0.1", without the digits of its binary rounding.
  form->SetBody2Position(TVector3(0.1, 0, 2.5));
  EXPECT_EQ(form->edX2->Text(), "0.1");
  EXPECT_EQ(form->edY2->Text(), "0");
  EXPECT_EQ(form->edZ2->Text(), "2.5");
  EXPECT_EQ(Force->GetAttachmentPoint(2, 1), "0.1");
  EXPECT_EQ(Force->GetAttachmentPoint(2, 3), "2.5");
  EXPECT_FALSE(Editor->Steps.empty());
  // Values without a finite decimal form are cut to twelve significant digits with rounding, so
  // -2/3 ends in 7.
  form->SetBody2Position(TVector3(1.0 / 3, -2.0 / 3, 0));
  EXPECT_EQ(form->edX2->Text(), "0.333333333333");
  EXPECT_EQ(form->edY2->Text(), "-0.666666666667");
  // In a narrow inspector the fields cut such values: each shows its whole
  // value in its tool tip, above its hint; a field that shows its value
  // whole keeps its hint.
  form->SetBounds(0, 0, 260, 700);
  // Whether a text is cut depends on the width the field really gets, so the form is shown and
  // left to settle before the fields are asked.
  form->Show();
  ui::testing::Settle();
  // Makes sure that at least one field is cut. Otherwise the loop below could take its second
  // branch for all three fields and pass without checking a long tip.
  ASSERT_TRUE(ui::EditCutsItsText(*form->edY2)) << form->edY2->Width();
  for (base::TZqEdit* e : {form->edX2, form->edY2, form->edZ2}) {
    const std::string tip = ui::EditToolTip(*e);
    if (ui::EditCutsItsText(*e))
      EXPECT_EQ(tip, e->Text() + (e->Hint().empty() ? "" : "\n" + e->Hint())) << e->Name();
    else
      EXPECT_EQ(tip, e->Hint()) << e->Name();
  }
  delete form;
}

// ---------------------------------------------------------------- gear forms

class GearFormTest : public SFrcFormTest {
 protected:
  // Gives null when the embedded form is of another kind, so a test can assert on it before use.
  forms::TGearForm* Gear(TsFrcForm* Form) { return dynamic_cast<forms::TGearForm*>(Form->CurrentForm); }
  // Reads the data from the force on each call instead of keeping a pointer, so it follows a
  // change of kind.
  model::TGearingFRC* Data() const { return dynamic_cast<model::TGearingFRC*>(Force->SFrcData()); }
};

TEST_F(GearFormTest, AnAxisChosenFromTheListSetsTheVector) {
  Force->SetElementType(model::sfrcGearing);
  TsFrcForm* form = MakeForm();
  forms::TGearForm* gear = Gear(form);
  ASSERT_NE(gear, nullptr);
  // Entry 0 stands for an axis that is no coordinate axis, and entries 1 to 3 for x, y and z. Axis
  // 1 starts along x.
  EXPECT_EQ(gear->cbVector1->ItemIndex(), 1);
  // Entry 2 must give the vector (0, 1, 0) for axis 2. The first index of Vectors is the body, the
  // second the component, both counted from 1.
  gear->cbVector2->SetItemIndex(2);
  gear->cbVector2->OnChange(gear->cbVector2);
  EXPECT_EQ(Data()->Vectors[2][1], 0);
  EXPECT_EQ(Data()->Vectors[2][2], 1);
  EXPECT_EQ(Data()->Vectors[2][3], 0);
  EXPECT_EQ(gear->edEX2->Text(), "0");
  EXPECT_EQ(gear->edEY2->Text(), "1");
  EXPECT_EQ(gear->edEZ2->Text(), "0");
  // Three components were written, yet the choice is a single step to undo.
  EXPECT_EQ(Editor->Steps.size(), 1u);
  delete form;
}

TEST_F(GearFormTest, TypedAxesAreClassifiedAtTheNextBinding) {
  Force->SetElementType(model::sfrcGearing);
  TsFrcForm* form = MakeForm();
  forms::TGearForm* gear = Gear(form);
  struct TCase {
    const char *x, *y, *z;
    int Entry;
  };
  // Only the direction's line counts: (0, 0, -2) is still the z entry although it is neither of
  // unit length nor positive. Two components other than 0, or none, give entry 0.
  const TCase cases[] = {{"0.6", "0.8", "0", 0}, {"0", "0", "1", 3}, {"0", "0", "-2", 3}, {"0", "0", "0", 0}};
  for (const TCase& c : cases) {
    Type(gear->edEX1, c.x);
    Type(gear->edEY1, c.y);
    Type(gear->edEZ1, c.z);
    // Binding the same data again makes the form compare the typed vector with the coordinate axes
    // and set the list.
    gear->ReplaceCurrentData(Data());
    EXPECT_EQ(gear->cbVector1->ItemIndex(), c.Entry) << c.x << " " << c.y << " " << c.z;
  }
  // The last case left the vector at zero, which the checks below start from.
  EXPECT_EQ(Data()->Vectors[1][3], 0);
  // Retyping the same value marks nothing.
  const size_t steps = Editor->Steps.size();
  // The text "0.0" differs from the "0" in the edit, but the number is the same, so no undo step
  // may appear.
  Type(gear->edEX1, "0.0");
  EXPECT_EQ(Editor->Steps.size(), steps);
  // A comma is no decimal separator: refused, the component stays.
  Type(gear->edEY1, "0,5");
  // The outcome of the last expression check is kept in this shared result, so it has to be read
  // before another text is checked. A code other than 0 means refused.
  EXPECT_NE(expr::IdentifierCheckResult.Code, 0);
  EXPECT_EQ(Data()->Vectors[1][2], 0);
  EXPECT_EQ(Editor->Steps.size(), steps);
  delete form;
}

TEST_F(GearFormTest, LeavingOneValueWritesAllTexts) {
  Force->SetElementType(model::sfrcGearing);
  TsFrcForm* form = MakeForm();
  forms::TGearForm* gear = Gear(form);
  // Whoever changes the data while the form is open has to bind it again. Otherwise the old texts
  // in the edits overwrite the change as soon as the user leaves any such field, as happens here
  // to the "2".
  Data()->GearRatio = "2";  // changed behind the form: the edit still shows "1"
  Type(gear->Edit("edCStiff"), "5e6");
  EXPECT_EQ(Data()->cStiffness, "5e6");
  EXPECT_EQ(Data()->GearRatio, "1") << "every edit is written back";
  // The number kept beside the text has to follow it.
  EXPECT_EQ(Data()->nGearRatio, 1);
  EXPECT_EQ(Data()->Clearance, "0");
  EXPECT_EQ(Data()->GearAngle, "22.767");
  EXPECT_EQ(Data()->FrictionAngle, "3");
  // A refused text writes nothing.
  Type(gear->Edit("edCDiss"), "2*(");
  EXPECT_EQ(Data()->cDamping, "1.0e4");
  delete form;
}

TEST_F(GearFormTest, APickedFrameGivesItsThirdAxisAndAnythingElseNothing) {
  Force->SetElementType(model::sfrcGearing);
  TsFrcForm* form = MakeForm();
  // Turned by 90 degrees about its first axis, the frame has its third axis along (0, -1, 0), the
  // third column of Turn(1, 90). The cosine is not exactly 0, hence the tolerance. The orientation
  // has to be calculated after the axis and angle are set.
  model::TZQ3dOrientedPoint frame;
  frame.SetAxis(1, 1);
  frame.SetAngle(1, 90);
  frame.CalcOrientation();
  ASSERT_TRUE(form->onSelectPointEx);
  form->onSelectPointEx(&frame, 1);
  EXPECT_NEAR(Data()->Vectors[1][1], 0, 1e-15);
  EXPECT_NEAR(Data()->Vectors[1][2], -1, 1e-15);
  EXPECT_NEAR(Data()->Vectors[1][3], 0, 1e-15);
  // A plain point has no direction to give, so axis 2 keeps its starting value along x.
  model::TZQ3DPoint plain;
  form->onSelectPointEx(&plain, 2);
  EXPECT_EQ(Data()->Vectors[2][1], 1);
  model::TZQ3dVector vector;
  vector.Vector = TVector3(0, 0, 3);
  // The refused mode is tried first, while the z component is still 0. After the accepted pick
  // this check could no longer tell the two apart.
  form->onSelectPointEx(&vector, 3);
  EXPECT_EQ(Data()->Vectors[2][3], 0) << "only modes 1 and 2 take a vector";
  form->onSelectPointEx(&vector, 2);
  // The vector is stored with its length of 3 and is not scaled to 1.
  EXPECT_EQ(Data()->Vectors[2][3], 3);
  delete form;
}

TEST_F(GearFormTest, AFramePickedForBody1GivesTheAxisAndThePoint) {
  Force->SetElementType(model::sfrcGearing);
  TsFrcForm* form = MakeForm();
  auto* frame = new model::TZQ3dOrientedPoint(&Model);
  frame->SetParent(A);
  frame->SetPoint(1, "0.4");
  frame->SetPoint(2, "0");
  frame->SetPoint(3, "0.1");
  frame->SetAxis(1, 2);
  frame->SetAngle(1, -90);
  frame->CalcOrientation();  // third axis along -x
  // Mode 0 directs the next pick to body 1. SelectPoint then goes through the owner form, which
  // has to set the attachment point while the gear form sets the axis.
  form->SetFromImageMode(0);
  form->SelectPoint(frame);
  EXPECT_NEAR(Data()->Vectors[1][1], -1, 1e-15);
  EXPECT_NEAR(Data()->Vectors[1][3], 0, 1e-15);
  // The frame's coordinates arrive as the texts they were given, and the body stays the frame's
  // parent.
  EXPECT_EQ(Force->GetAttachmentPoint(1, 1), "0.4");
  EXPECT_EQ(Force->GetAttachmentPoint(1, 3), "0.1");
  EXPECT_EQ(Force->Body1(), A);
  // The edits show the new axis after the owner's binding.
  EXPECT_EQ(Gear(form)->edEX1->Text(), "-1");
  // cos(90 degrees) is not exactly 0: the axis is no coordinate axis.
  EXPECT_EQ(Gear(form)->cbVector1->ItemIndex(), 0);
  EXPECT_FALSE(Editor->Steps.empty());
  delete form;
  // The frame is deleted after the form it was picked in, so it outlives any use the form makes of
  // it.
  delete frame;
}

TEST_F(GearFormTest, ChainGearAndRackShowTheirOwnFields) {
  Force->SetElementType(model::sfrcChainGear);
  TsFrcForm* form = MakeForm();
  auto* chain = dynamic_cast<forms::TChainGearForm*>(form->CurrentForm);
  ASSERT_NE(chain, nullptr);
  // The chain gear uses the gear pair's fields for other quantities, so the captions change while
  // the component names stay. The names are looked up as strings and must be spelled exactly as
  // here.
  EXPECT_EQ(chain->Label("LabeledI")->Caption(), "R1");
  EXPECT_EQ(chain->Label("LabeledClearence")->Caption(), "R2");
  EXPECT_EQ(chain->Edit("edI")->Text(), "0.2");
  EXPECT_EQ(chain->Edit("edClearence")->Text(), "0.1");
  EXPECT_FALSE(chain->Edit("edGearAngle")->Visible());
  EXPECT_FALSE(chain->Edit("edFrictionAngle")->Visible());
  EXPECT_TRUE(chain->chkVisible->Checked());
  // Setting a check box is enough to reach the data. Combo boxes and radio groups have their
  // handlers called by hand in these tests.
  chain->chkVisible->SetChecked(false);
  EXPECT_FALSE(dynamic_cast<model::TChainGearFrc*>(Force->SFrcData())->Visible);
  delete form;

  Force->SetElementType(model::sfrcRack);
  // The first form is deleted before the kind changes, so the rack gets a form of its own instead
  // of a switched one.
  form = MakeForm();
  auto* rack = dynamic_cast<forms::TsfrcRackForm*>(form->CurrentForm);
  ASSERT_NE(rack, nullptr);
  auto* data = dynamic_cast<model::TRackPinionForce*>(Force->SFrcData());
  EXPECT_EQ(rack->Edit("edPinionRadius")->Text(), "0.1");
  EXPECT_FALSE(rack->Edit("edSectorAlpha1")->Visible());
  // Changed behind the form, as in the gear test: leaving the stiffness field puts back the "0"
  // the form was bound with.
  data->SectorAngle2 = "9";
  Type(rack->Edit("edCStiff"), "2e6");
  EXPECT_EQ(data->cStiffness, "2e6");
  EXPECT_EQ(data->SectorAngle2, "0") << "all eight texts are written back";
  // Unlike the gear pair, the rack keeps its fixed caption with the colon and does not show the
  // body's name here.
  EXPECT_EQ(rack->lbBody1->Caption(), "Тело1:");
  delete form;
}

// ---------------------------------------------------------------- spring

class SpringFormTest : public SFrcFormTest {
 protected:
  // Point 1 gets three different coordinates, so that a swapped component shows in the results.
  // The base SetUp has to run first, since it creates Force.
  void SetUp() override {
    SFrcFormTest::SetUp();
    Force->SetAttachmentPoint(1, 1, "0.2");
    Force->SetAttachmentPoint(1, 2, "0.1");
    Force->SetAttachmentPoint(1, 3, "0.3");
    Force->SetElementType(model::sfrcSpring);
  }
  forms::TSpringForm* Spring(TsFrcForm* Form) { return dynamic_cast<forms::TSpringForm*>(Form->CurrentForm); }
  model::TSpringFrc* Data() const { return dynamic_cast<model::TSpringFrc*>(Force->SFrcData()); }
  // Reads point 2 back as numbers. This works for plain numbers in the texts, which is what the
  // form writes there.
  static TVector3 Texts(const model::TSpecialFrc* F) {
    return TVector3(StrToFloat(F->GetAttachmentPoint(2, 1)), StrToFloat(F->GetAttachmentPoint(2, 2)),
                    StrToFloat(F->GetAttachmentPoint(2, 3)));
  }
};

TEST_F(SpringFormTest, ComputeForTheSecondBodyTakesThePointIntoBody2) {
  // Both bodies are moved and turned about two axes each, so that a transposed matrix, a wrong
  // order of turns or a forgotten shift changes the result.
  A->Position = TVector3(0.4, -0.3, 0.2);
  A->Orientation = Turn(3, 30) * Turn(1, 20);
  B->Position = TVector3(0.5, 0.2, 1.1);
  B->Orientation = Turn(2, -35) * Turn(3, 50);
  TsFrcForm* form = MakeForm();
  forms::TSpringForm* spring = Spring(form);
  ASSERT_NE(spring, nullptr);
  // Point B1: point 1 moved by the height along +z of body 1.
  const TVector3 q(0.2, 0.1, 1.3);
  const TMatrix3 A1 = Turn(3, 30) * Turn(1, 20), A2 = Turn(2, -35) * Turn(3, 50);
  // First step, from body 1 to the base frame: the position of body 1 plus its matrix times the
  // point. Without the turns this would be (0.6, -0.2, 1.5).
  TVector3 p(0.4, -0.3, 0.2);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) p[i] += A1[i][k] * q[k];
  // Second step, from the base frame into body 2. The swapped indices of A2 make the transposed
  // matrix, which is the inverse of a rotation. Without the turns the result would be (0.1, -0.4,
  // 0.4).
  TVector3 expected(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) expected[i] += A2[k][i] * (p[k] - TVector3(0.5, 0.2, 1.1)[k]);
  // The same through the bodies' own transforms.
  const TVector3 viaBodies = B->PointToSC1(A->PointToSC0(q));
  spring->btnCompute2Body->Click();
  const TVector3 got = Texts(Force);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(got[i], viaBodies[i], 1e-12) << i;
  EXPECT_FALSE(Editor->Steps.empty());

  // With the External body as body 2 the point stays as it is.
  Force->SetBody2(&External);
  form->ReplaceData(&Model.SFrcList);
  Spring(form)->btnCompute2Body->Click();
  const TVector3 same = Texts(Force);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(same[i], q[i], 1e-12) << i;
  delete form;
}

// In the program's graph window: the stiffness graph stays open beside the
// form (not modal), owned by it; a second click brings the same window to
// the front.
TEST_F(SpringFormTest, TheStiffnessGraphStaysOpenInTheGraphWindowOfTheForm) {
  // While this object lives, the graph goes to a real window and not to the list of recorded
  // plots. It is declared before the form, so it is destroyed after the form is deleted.
  TStaticPlotShots shots;
  TsFrcForm* form = MakeForm();
  forms::TSpringForm* spring = Spring(form);
  spring->btnVisualize->Click();
  EXPECT_TRUE(shots.Shown.empty()) << "not modal";
  auto* w = dynamic_cast<graphs::TZQVarGraphs*>(spring->FindComponent(shell::StaticPlotWindowName));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  const TShownPlot plot = ReadShownPlot(*w);
  EXPECT_EQ(plot.Caption, base::LocalisedStrings(652));
  EXPECT_TRUE(plot.Static);
  EXPECT_EQ(plot.GraphsWidth, 2);
  EXPECT_EQ(plot.SelectedWidth, 4);
  ASSERT_EQ(plot.Curves.size(), 2u);
  EXPECT_EQ(plot.Curves[0].Caption, "Cs");
  EXPECT_EQ(plot.Curves[1].Caption, "CPhi");
  model::TSpringFrc* data = Data();
  const double H0 = data->sHeight0;
  // With 51 points numbered from 0, point 25 is the middle one: -H0/2 + 25 * H0/50 = 0.
  ASSERT_EQ(plot.Curves[0].X.size(), 51u);
  EXPECT_FLOAT_EQ(plot.Curves[0].X.front(), float(-H0 / 2));
  // At the middle of the stroke the spring stands at its free height.
  data->ComputeByEquivalentBeam(H0);
  EXPECT_FLOAT_EQ(plot.Curves[0].Y[25], float(data->SCs));
  EXPECT_FLOAT_EQ(plot.Curves[1].Y[25], float(data->SCPhi));
  EXPECT_FALSE(ui::testing::RenderToPng(*w, "forms_spring_stiffness_plot").empty());
  spring->btnVisualize->Click();
  // Counts the graph windows among the components the spring form owns, since a second window
  // would not show in a search by name.
  int windows = 0;
  for (int i = 0; i < spring->ComponentCount(); ++i)
    windows += dynamic_cast<graphs::TZQVarGraphs*>(spring->Components(i)) ? 1 : 0;
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(forms::RecordedStaticPlots().empty());
  delete form;
}

TEST_F(SpringFormTest, TheStiffnessGraphHas51PointsOverTheStroke) {
  // The recorded plots are shared between tests, so leftovers are removed before the count below.
  forms::RecordedStaticPlots().clear();
  TsFrcForm* form = MakeForm();
  forms::TSpringForm* spring = Spring(form);
  spring->btnVisualize->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  // Taken by value, so the curves stay as they are whatever is recorded later.
  const forms::TStaticPlot plot = forms::RecordedStaticPlots().back();
  ASSERT_EQ(plot.Curves.size(), 2u);
  EXPECT_EQ(plot.Curves[0].Caption, "Cs");
  EXPECT_EQ(plot.Curves[1].Caption, "CPhi");
  model::TSpringFrc* data = Data();
  const double H0 = data->sHeight0;
  EXPECT_GT(H0, 0);
  for (const forms::TPlotCurve& c : plot.Curves) {
    ASSERT_EQ(c.X.size(), 51u);
    EXPECT_FLOAT_EQ(c.X.front(), float(-H0 / 2));
    EXPECT_FLOAT_EQ(c.X.back(), float(H0 / 2));
    for (size_t j = 0; j < 51; ++j) {
      // Fifty steps of H0/50 cover the stroke, and a positive x shortens the spring. With H0 = 1,
      // point 0 has x = -0.5 and height 1.5, and point 50 has x = 0.5 and height 0.5.
      const double x = -H0 / 2 + double(j) * H0 / 50;
      data->ComputeByEquivalentBeam(H0 - x);
      // The address of c tells which curve is being checked, so the loop has to take the curves by
      // reference. The exact comparison holds because the expected value goes through float as the
      // plotted one did.
      EXPECT_EQ(c.Y[j], double(float(&c == &plot.Curves[0] ? data->SCs : data->SCPhi))) << j;
    }
  }
  delete form;
}

TEST_F(SpringFormTest, ABeamSpringShowsComputedStiffnessesAndAMeasuredOneItsTexts) {
  TsFrcForm* form = MakeForm();
  forms::TSpringForm* spring = Spring(form);
  model::TSpringFrc* data = Data();
  // In the first type the stiffnesses follow from the coil's dimensions, so the dimensions are
  // shown and the stiffness fields cannot be typed in.
  EXPECT_EQ(spring->rgSpringType->ItemIndex(), 0);
  EXPECT_TRUE(spring->PanelForBar->Visible());
  EXPECT_FALSE(spring->edCX->Enabled());
  // Axial stiffness of the coil, G d^4 / (8 D^3 n) with G = E / (2 (1 + mu)).
  const double G = 2e11 / 2.6, D = 0.3;
  const double cl = G * std::pow(0.05, 4) / (8 * D * D * D * 10);
  EXPECT_EQ(spring->edCZ->Text(), FloatToStrGeneral(cl, 5));
  EXPECT_EQ(spring->edCX->Text(), FloatToStrGeneral(data->SCs, 5));

  spring->rgSpringType->SetItemIndex(1);
  spring->rgSpringType->OnClick(spring->rgSpringType);
  EXPECT_EQ(data->SpringType(), model::smtExperiment);
  EXPECT_FALSE(spring->PanelForBar->Visible());
  EXPECT_TRUE(spring->edCX->Enabled());
  // The stiffness texts are shown (the beam's last values, which the spring
  // kept as its texts).
  EXPECT_EQ(spring->edCX->Text(), data->Cs);
  EXPECT_EQ(spring->edCZ->Text(), data->Cl);
  Type(spring->edCX, "1200");
  EXPECT_EQ(data->Cs, "1200");

  // A curve of three points: the edit shows it and ignores typing.
  forms::KindCurveEditor() = [](forms::TDataForm*, const forms::TKindCurveRequest& R, curves::TCustomContinuum& C) {
    EXPECT_TRUE(R.FunctionOnly);
    for (int i = 0; i < 3; ++i) C.Add(new curves::TCurve(i, i * i));
    return true;
  };
  spring->edCZ->ButtonClick();
  // The editor hook is global and would otherwise stay in force for later tests.
  forms::KindCurveEditor() = nullptr;
  EXPECT_EQ(spring->edCZ->Text(), "Curve of 3 points");
  // Once a curve is set, the text in the field merely describes it. Taking typed text then would
  // set a number beside a curve that still exists.
  const std::string clText = data->Cl;
  Type(spring->edCZ, "77");
  EXPECT_EQ(data->Cl, clText);
  EXPECT_EQ(data->StiffnessCurves[0]->Count(), 3);
  delete form;
}

TEST_F(SpringFormTest, ABodyChangeIsOneUndoStep) {
  TsFrcForm* form = MakeForm();
  model::TBody* c = Model.AddBody("C");
  auto* item = new ui::TMenuItem(form);
  // The menu item carries the body as its index in the model's body list, so the handler can be
  // called without opening a menu. The form owns the item.
  item->Tag = Model.BodyList.IndexOf(c);
  form->Body2ItemClick(item);
  EXPECT_EQ(Force->Body2(), c);
  // The force and its spring data both hold the second body, and the two must change together.
  EXPECT_EQ(Data()->Body2(), c) << "the spring takes the new body";
  ASSERT_EQ(Editor->Steps.size(), 1u);
  // The record holds the state before the change, so undoing brings back "B".
  EXPECT_NE(Editor->Steps[0].Record.find("bd2=\"B\""), std::string::npos) << Editor->Steps[0].Record;
  EXPECT_EQ(Spring(form)->gbOrientation->Caption(), expr::LocalisedText(795, "C"));
  delete form;
}

TEST_F(SpringFormTest, TheDirectionMarksAChangeOnlyWhenItChanges) {
  TsFrcForm* form = MakeForm();
  forms::TSpringForm* spring = Spring(form);
  spring->RadioGroup1->SetItemIndex(3);
  spring->RadioGroup1->OnClick(spring->RadioGroup1);
  EXPECT_EQ(Data()->ElementAxis(), 3);
  const size_t steps = Editor->Steps.size();
  EXPECT_GE(steps, 1u);
  // The click comes again with the position unchanged. The handler has to compare with the data
  // before it records a step.
  spring->RadioGroup1->OnClick(spring->RadioGroup1);
  EXPECT_EQ(Editor->Steps.size(), steps);
  // An angle typed without Enter or the spin buttons is not taken.
  spring->seAngle[0]->SetValue(30);
  spring->seAngle[0]->ButtonUsed = false;
  spring->seAngle[0]->OnChange(spring->seAngle[0]);
  EXPECT_EQ(Data()->GetAngle(2, 1), 0);
  // The value is still 30. The flag alone makes the difference, so the handler decides by it and
  // not by the number.
  spring->seAngle[0]->ButtonUsed = true;
  spring->seAngle[0]->OnChange(spring->seAngle[0]);
  EXPECT_EQ(Data()->GetAngle(2, 1), 30);
  delete form;
}

TEST_F(SpringFormTest, AFramePickedForBody2TurnsTheSpringsFrameOnIt) {
  TsFrcForm* form = MakeForm();
  model::TZQ3dOrientedPoint frame;
  // A turn of 30 degrees about the first axis gives the second column (0, 0.866, 0.5). The checks
  // below read that column in Orientation, whose first index is the body.
  frame.SetAxis(1, 1);
  frame.SetAngle(1, 30);
  frame.CalcOrientation();
  form->onSelectPointEx(&frame, 1);
  // The frame on body 2 is still unturned here, so its diagonal element is exactly 1.
  EXPECT_EQ(Data()->Orientation[2][2][2], 1) << "a pick for body 1 leaves the frame on body 2";
  form->onSelectPointEx(&frame, 2);
  EXPECT_NEAR(Data()->Orientation[2][2][2], std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(Data()->Orientation[2][3][2], std::sin(M_PI / 6), 1e-12);
  delete form;
}

TEST_F(SpringFormTest, AnAirSpringSwitchesItsModelAndParameters) {
  // Replaces the spring from SetUp before the form is built, so the form opens with the air spring
  // at once.
  Force->SetElementType(model::sfrcAirSpring);
  TsFrcForm* form = MakeForm();
  auto* air = dynamic_cast<forms::TAirSpringForm*>(form->CurrentForm);
  ASSERT_NE(air, nullptr);
  EXPECT_FALSE(air->gbOrientation->Visible());
  EXPECT_FALSE(air->rgPipeModel->Visible());
  // The grid has a heading row, so it has one row more than the model has parameters.
  EXPECT_EQ(air->ParamListForm->sgParameters->RowCount(), 4 + 1);
  struct TCase {
    int Model;
    int Count;
    bool Pipe;
  };
  // Starts with model 3, so that the first pass is a real change, and ends with model 0 to check
  // the way back to the short list. The pipe choice belongs to model 3 alone.
  for (const TCase& c : {TCase{3, 15, true}, TCase{1, 11, false}, TCase{2, 12, false}, TCase{0, 4, false}}) {
    air->rgAirSpringModel->SetItemIndex(c.Model);
    air->rgAirSpringModel->OnClick(air->rgAirSpringModel);
    auto* data = dynamic_cast<model::TAirSpringFrc*>(Force->SFrcData());
    EXPECT_EQ(int(data->AirSpringModel()), c.Model);
    EXPECT_EQ(air->rgPipeModel->Visible(), c.Pipe);
    EXPECT_EQ(air->ParamListForm->sgParameters->RowCount(), c.Count + 1) << c.Model;
    // The count alone would not show stale texts. The first parameter, in row 1 below the heading,
    // has to come from the list of the newly chosen model.
    EXPECT_EQ(air->ParamListForm->sgParameters->Cells(1, 1), data->AirSpringData->ParameterList->GetParameter(0));
  }
  delete form;
}

// ---------------------------------------------------------------- combined friction

class FrictionFormTest : public SFrcFormTest {
 protected:
  void SetUp() override {
    SFrcFormTest::SetUp();
    // This coordinate gives the distance of 2.5 between the points that the length test expects.
    Force->SetAttachmentPoint(2, 3, "2.5");
    Force->SetElementType(model::sfrcComboFriction);
  }
  forms::TComboFrictionForm* Friction(TsFrcForm* Form) {
    return dynamic_cast<forms::TComboFrictionForm*>(Form->CurrentForm);
  }
  model::TComboFriction* Data() const { return dynamic_cast<model::TComboFriction*>(Force->SFrcData()); }
};

TEST_F(FrictionFormTest, TheOptionsDecideWhatShows) {
  TsFrcForm* form = MakeForm();
  forms::TComboFrictionForm* f = Friction(form);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cbVector1->ItemIndex(), 3);
  EXPECT_FALSE(f->gbFrictionAxis->Visible());
  EXPECT_TRUE(f->gbClearanceY->Visible());
  EXPECT_FALSE(f->tsClearance->TabVisible());
  EXPECT_TRUE(f->chkContactPointSecondBody->Checked());
  // The clearance can be chosen only for a planar force with a fictitious body. At the start
  // neither condition is met.
  EXPECT_FALSE(f->chkClearance->Enabled());
  EXPECT_EQ(f->ScalarForceForm->cData(), Data()->ScalarForce);
  EXPECT_EQ(f->ScalarForceForm->OwnerForm, form);

  f->chk3D->SetChecked(false);  // planar
  EXPECT_TRUE(Data()->Flat);
  EXPECT_TRUE(f->gbFrictionAxis->Visible());
  EXPECT_FALSE(f->gbClearanceY->Visible());
  // Planar alone is not enough. The box is enabled after the next option is ticked.
  EXPECT_FALSE(f->chkClearance->Enabled());
  f->chkFictBody->SetChecked(true);
  EXPECT_TRUE(f->chkClearance->Enabled());
  f->chkClearance->SetChecked(true);
  EXPECT_TRUE(Data()->ClearancePresented);
  EXPECT_TRUE(f->tsClearance->TabVisible());

  // Without the fictitious body the clearance goes.
  f->chkFictBody->SetChecked(false);
  EXPECT_FALSE(f->chkClearance->Enabled());
  EXPECT_FALSE(Data()->ClearancePresented);
  EXPECT_FALSE(f->tsClearance->TabVisible());

  // The clearance is set up again to try the other way of losing it. Going back to three
  // dimensions must clear the flag in the data as well as hide the page, or the hidden clearance
  // would stay in the model.
  f->chkFictBody->SetChecked(true);
  f->chkClearance->SetChecked(true);
  ASSERT_TRUE(f->tsClearance->TabVisible());
  f->chk3D->SetChecked(true);
  EXPECT_FALSE(Data()->Flat);
  EXPECT_FALSE(Data()->ClearancePresented);
  EXPECT_FALSE(f->tsClearance->TabVisible());
  delete form;
}

TEST_F(FrictionFormTest, TheStickingTextsHideForAFictitiousBodyOnBody2) {
  TsFrcForm* form = MakeForm();
  forms::TComboFrictionForm* f = Friction(form);
  f->chkFictBody->SetChecked(true);
  EXPECT_TRUE(f->gbLateralSpring->Visible());
  // Type 0 puts the fictitious body on body 2, and the sticking fields stay hidden until type 1 is
  // chosen.
  EXPECT_EQ(f->rgClearanceType->ItemIndex(), 0);
  EXPECT_FALSE(f->edC->Visible());
  EXPECT_FALSE(f->LabeledD->Visible());
  f->rgClearanceType->SetItemIndex(1);
  f->rgClearanceType->OnClick(f->rgClearanceType);
  EXPECT_TRUE(Data()->ClearanceForFictBody);
  EXPECT_TRUE(f->edC->Visible());
  EXPECT_TRUE(f->edD->Visible());
  delete form;
}

TEST_F(FrictionFormTest, AOneSidedForceFillsAnEmptyLengthFromTheBodies) {
  // The text is emptied before the form is built, so that ticking the one-sided option has
  // something to fill.
  Data()->SetLMax("");
  TsFrcForm* form = MakeForm();
  forms::TComboFrictionForm* f = Friction(form);
  EXPECT_EQ(f->lbLength->Caption(), "2.5");
  EXPECT_FALSE(f->PanelForLMax->Visible());
  f->chkUnilateral->SetChecked(true);
  EXPECT_TRUE(f->PanelForLMax->Visible());
  // The empty text takes the present length, the same 2.5 the label shows, and both the data and
  // the edit have to receive it.
  EXPECT_EQ(Data()->LMax(), "2.5");
  EXPECT_EQ(f->edLMax->Text(), "2.5");
  Type(f->edF, "0.4");
  EXPECT_EQ(Data()->f, "0.4");
  Type(f->edLMax, "3");
  EXPECT_EQ(Data()->nLMax, 3);
  delete form;
  // Without a second body there is no length.
  Force->SetBody2(nullptr);
  form = MakeForm();
  EXPECT_EQ(Friction(form)->lbLength->Caption(), base::LocalisedStrings(728));
  delete form;
}

// ---------------------------------------------------------------- cam

class CamFormTest : public SFrcFormTest {
 protected:
  void SetUp() override {
    SFrcFormTest::SetUp();
    Force->SetElementType(model::sfrcCam);
  }
  // The hooks are global and some hold references to local variables of a test. They are cleared
  // here so that no later test calls into variables that no longer exist.
  void TearDown() override {
    model::CamPictureServices = {};
    forms::KindCurveEditor() = nullptr;
    forms::NormalPicking() = {};
    SFrcFormTest::TearDown();
  }
  forms::TCamForm* Cam(TsFrcForm* Form) { return dynamic_cast<forms::TCamForm*>(Form->CurrentForm); }
  model::TCamForce* Data() const { return dynamic_cast<model::TCamForce*>(Force->SFrcData()); }
};

TEST_F(CamFormTest, ThePistonKindDecidesNormalRollerAndFriction) {
  TsFrcForm* form = MakeForm();
  forms::TCamForm* cam = Cam(form);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->cbElementType->ItemIndex(), 2);
  EXPECT_TRUE(cam->PanelForNormal->Visible());
  EXPECT_EQ(cam->edV[3]->Text(), "0");
  EXPECT_EQ(cam->edV[5]->Text(), "1");
  EXPECT_FALSE(cam->PanelForRoller->Visible());
  EXPECT_TRUE(cam->edF->Enabled());
  // Position 0 is the roller. It needs a radius instead of a normal, and both friction fields are
  // disabled for it.
  cam->cbElementType->SetItemIndex(0);
  cam->cbElementType->OnChange(cam->cbElementType);
  EXPECT_EQ(Data()->PistonType(), model::pistonRoller);
  EXPECT_TRUE(cam->PanelForRoller->Visible());
  EXPECT_EQ(cam->edRRoller->Text(), "0.05");
  EXPECT_FALSE(cam->PanelForNormal->Visible());
  EXPECT_FALSE(cam->edF->Enabled());
  EXPECT_FALSE(cam->edF0->Enabled());
  EXPECT_EQ(Editor->Steps.size(), 1u);
  delete form;
}

TEST_F(CamFormTest, TheHiddenProfileSourceAndContactKindFollowTheData) {
  TsFrcForm* form = MakeForm();
  forms::TCamForm* cam = Cam(form);
  // The two groups are hidden but still bound: they show the data's state, and their handlers go
  // on changing it.
  EXPECT_FALSE(cam->rgCamProfileType->Visible());
  EXPECT_FALSE(cam->rgContactType->Visible());
  EXPECT_EQ(cam->rgCamProfileType->ItemIndex(), 0);
  EXPECT_EQ(cam->rgContactType->ItemIndex(), 0);
  cam->rgContactType->SetItemIndex(1);
  cam->rgContactType->OnClick(cam->rgContactType);
  EXPECT_TRUE(Data()->RollingType);
  cam->rgCamProfileType->SetItemIndex(1);
  cam->rgCamProfileType->OnClick(cam->rgCamProfileType);
  EXPECT_FALSE(Data()->CamProfileFromBodyGo);
  // A profile that no longer comes from the body's picture must not keep a reference to an element
  // of that picture.
  EXPECT_EQ(Data()->CamProfileRef, nullptr);
  // One step for each of the two changes.
  EXPECT_EQ(Editor->Steps.size(), 2u);
  delete form;
}

TEST_F(CamFormTest, APickForBody2ChoosesThePistonKind) {
  TsFrcForm* form = MakeForm();
  // The kind of the object picked decides the piston: a plain point gives a point, and a frame
  // gives a plane or a roller depending on how its third axis lies to the cam's normal.
  model::TZQ3DPoint plain;
  form->onSelectPointEx(&plain, 2);
  EXPECT_EQ(Data()->PistonType(), model::pistonPoint);
  EXPECT_EQ(Cam(form)->cbElementType->ItemIndex(), 1);
  model::TZQ3dOrientedPoint frame;  // third axis z, across the cam normal x
  form->onSelectPointEx(&frame, 2);
  EXPECT_EQ(Data()->PistonType(), model::pistonPlane);
  // The third column of Turn(2, 90) is (1, 0, 0), which is parallel to the cam's normal, so the
  // same frame now gives the roller.
  frame.SetAxis(1, 2);
  frame.SetAngle(1, 90);
  frame.CalcOrientation();  // third axis along x: along the cam normal
  form->onSelectPointEx(&frame, 2);
  EXPECT_EQ(Data()->PistonType(), model::pistonRoller);
  // Something that is no point changes nothing.
  model::TBody body;
  form->onSelectPointEx(&body, 2);
  EXPECT_EQ(Data()->PistonType(), model::pistonRoller);
  delete form;
}

TEST_F(CamFormTest, TheProfileCurveAndItsCancel) {
  TsFrcForm* form = MakeForm();
  forms::TCamForm* cam = Cam(form);
  EXPECT_EQ(cam->ComboEdit1->Text(), base::LocalisedStrings(722));
  // The editor below holds this variable by reference, so setting it to false later turns the
  // second call into a cancel.
  bool ok = true;
  forms::KindCurveEditor() = [&ok](forms::TDataForm*, const forms::TKindCurveRequest& R, curves::TCustomContinuum& C) {
    EXPECT_FALSE(R.FunctionOnly);
    EXPECT_TRUE(R.EqualScaling);
    for (int i = 0; i < 12; ++i) C.Add(new curves::TCurve(std::cos(i * 0.5), std::sin(i * 0.5)));
    return ok;
  };
  cam->ComboEdit1->ButtonClick();
  EXPECT_EQ(cam->ComboEdit1->Text(), "Curve of 12 points");
  EXPECT_EQ(Data()->CamProfile->Count(), 12);
  // The editor adds its twelve points before it returns false. The profile must still have twelve
  // afterwards and no step may appear, so a cancelled edit does not reach the data.
  ok = false;
  const size_t steps = Editor->Steps.size();
  cam->ComboEdit1->ButtonClick();
  EXPECT_EQ(Data()->CamProfile->Count(), 12);
  EXPECT_EQ(Editor->Steps.size(), steps);
  delete form;
}

TEST_F(CamFormTest, APictureWithoutProfileAsks733OnceAndClearsTheReference) {
  model::TBasicElement profile(&Model);
  std::vector<model::TBasicElement*> elements = {&profile};
  // The hook below captures nothing and reaches the list through this static pointer. Emptying the
  // vector later therefore changes what the next call returns.
  static std::vector<model::TBasicElement*>* shown = nullptr;
  shown = &elements;
  model::CamPictureServices.ProfileElements = [](model::TZQCustomObject*, int32_t) { return *shown; };
  // The picture count is replaced just for the call that sets the index, so that index 0 is within
  // range, and is put back at once. The assertion below confirms that the index was taken.
  const auto oldCount = model::OwnerGraphicObjectCount;
  model::OwnerGraphicObjectCount = [](model::TZQCustomObject*) { return 1; };
  A->SetGOIndex(0);
  model::OwnerGraphicObjectCount = oldCount;
  ASSERT_EQ(A->GOIndex(), 0);
  TsFrcForm* form = MakeForm();
  // Binding the form has already chosen the first element offered as the profile.
  EXPECT_EQ(Data()->CamProfileRef, &profile);
  EXPECT_EQ(Cam(form)->cbCamProfile->Items().Count(), 1);
  EXPECT_EQ(Cam(form)->cbCamProfile->Items()[0], "Profile1");
  const size_t before = Messages.Requests.size();
  // With the list empty, the next look at the cam finds no profile. It has to report this once,
  // naming the body, and drop the reference so that it does not point at an element no longer
  // offered.
  elements.clear();
  Cam(form)->SetCam();
  ASSERT_EQ(Messages.Requests.size(), before + 1);
  EXPECT_EQ(Messages.Requests.back().Text, expr::LocalisedText(733, Model.GetBodyName(A)));
  EXPECT_EQ(Data()->CamProfileRef, nullptr);
  delete form;
}

TEST_F(CamFormTest, APickedNormalOfHalfALengthIsIgnored) {
  forms::TNormalPickHandler handler;
  // These two hooks replace picking in the image: Set keeps the form's handler in a local
  // variable, and the test calls it with a normal, a point and a body.
  forms::NormalPicking().Set = [&handler](forms::TNormalPickHandler H) { handler = std::move(H); };
  forms::NormalPicking().IsSet = [&handler] { return bool(handler); };
  TsFrcForm* form = MakeForm();
  forms::TCamForm* cam = Cam(form);
  // The normal's pick button shows the pick picture of every other pick button.
  EXPECT_EQ(cam->btnCancelDrag->IconName(), "edit-select");
  cam->btnCancelDrag->Click();
  ASSERT_TRUE(handler);
  EXPECT_TRUE(cam->btnCancelDrag->Down());
  // The length is the root of 0.09 + 0.16. The whole pick is refused: neither the normal nor the
  // body changes, and no step is recorded.
  handler(TVector3(0.3, 0.4, 0), TVector3(1, 2, 3), A);  // length 0.5
  EXPECT_EQ(Data()->Normal[2][3], 1);
  EXPECT_EQ(Force->Body2(), B);
  EXPECT_TRUE(Editor->Steps.empty());
  // This normal has length 1, as 0.36 + 0.64 = 1. Normal, body and point are taken together and
  // make one step.
  handler(TVector3(0, 0.6, 0.8), TVector3(1, 2, 3.5), A);
  EXPECT_EQ(Data()->Normal[2][2], 0.6);
  EXPECT_EQ(Force->Body2(), A);
  EXPECT_EQ(Force->GetAttachmentPoint(2, 3), "3.5");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // The form is deleted while the handler variable still exists, because closing calls Set once
  // more to clear it.
  delete form;
  EXPECT_FALSE(handler) << "closing the form clears the handler";
}

// ---------------------------------------------------------------- bushing

class BushingFormTest : public SFrcFormTest {
 protected:
  void SetUp() override {
    SFrcFormTest::SetUp();
    Force->SetElementType(model::sfrcBushing);
  }
  forms::TBushingForm* Bushing(TsFrcForm* Form) { return dynamic_cast<forms::TBushingForm*>(Form->CurrentForm); }
  model::TBushingForce* Data() const { return dynamic_cast<model::TBushingForce*>(Force->SFrcData()); }
};

TEST_F(BushingFormTest, TheKindDecidesTheTableAndTheLaws) {
  TsFrcForm* form = MakeForm();
  forms::TBushingForm* b = Bushing(form);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(form->PanelForPoints->Visible());
  EXPECT_EQ(b->StringGrid->RowCount(), 24);
  EXPECT_FALSE(b->PanelForCurves->Visible());
  struct TCase {
    int Kind, Rows;
    bool Curves, General;
  };
  // Starts with kind 1 because the form opens with the 24 rows of kind 0, so each pass is a real
  // change and records one step. The row count given for kind 2 is not checked, since the table is
  // hidden there.
  for (const TCase& c : {TCase{1, 18, true, false}, TCase{0, 24, false, false}, TCase{2, 1, false, true}}) {
    const size_t steps = Editor->Steps.size();
    b->cbBushingType->SetItemIndex(c.Kind);
    b->cbBushingType->OnChange(b->cbBushingType);
    EXPECT_EQ(int(Data()->BushingType()), c.Kind);
    EXPECT_EQ(Editor->Steps.size(), steps + 1);
    EXPECT_EQ(b->PanelForCurves->Visible(), c.Curves);
    EXPECT_EQ(b->PanelForOldBushing->Visible(), !c.General);
    EXPECT_EQ(b->PanelForGeneralBushing->Visible(), c.General);
    if (!c.General) {
      EXPECT_EQ(b->StringGrid->RowCount(), c.Rows);
      std::string name;
      Data()->GetDataName(0, name);
      // This table has no heading row: row 0 is the first value, with its name in column 0 and its
      // text in column 1.
      EXPECT_EQ(b->StringGrid->Cells(0, 0), name);
    }
  }
  // The same kind again changes nothing.
  const size_t steps = Editor->Steps.size();
  // The position is left as it was and only the handler is called.
  b->cbBushingType->OnChange(b->cbBushingType);
  EXPECT_EQ(Editor->Steps.size(), steps);
  EXPECT_EQ(b->tsForces->Tabs().Count(), 6);
  b->tsForces->SetTabIndex(4);
  b->tsForces->OnChange(b->tsForces);
  // The tab index is used directly as the index of the law, both counted from 0. Law 4 is a
  // torque, and the shared law form has to be told so.
  EXPECT_EQ(b->ScalarForceForm->cData(), Data()->GeneralForces[4]);
  EXPECT_TRUE(b->ScalarForceForm->TorqueType);
  delete form;
}

TEST_F(BushingFormTest, TheTableAppliesOnlyChangedTexts) {
  TsFrcForm* form = MakeForm();
  forms::TBushingForm* b = Bushing(form);
  std::string first;
  Data()->GetData(0, first);
  // Spaces around an unchanged text are no change, so applying the table must not record a step.
  b->StringGrid->SetCells(1, 0, " " + first + " ");
  b->ApplyConstStringGridData();
  EXPECT_TRUE(Editor->Steps.empty());
  // Two cells are changed before applying, and together they make one step.
  b->StringGrid->SetCells(1, 1, "123");
  b->StringGrid->SetCells(1, 2, "456");
  b->ApplyConstStringGridData();
  std::string second;
  Data()->GetData(1, second);
  EXPECT_EQ(second, "123");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  bool can = true;
  // Column 0 holds the names, so selecting a cell there is refused through the last argument.
  b->ConstStringGridSelectCell(b->StringGrid, 0, 1, can);
  EXPECT_FALSE(can);
  delete form;
}

TEST_F(BushingFormTest, APickOnTheBody2PageMakesItsBodyTheSecond) {
  TsFrcForm* form = MakeForm();
  forms::TBushingForm* b = Bushing(form);
  model::TBody* c = Model.AddBody("C");
  model::TZQ3DPoint point(&Model);
  point.SetParent(c);
  // The page is made active before the pick is passed on, as it would be for a user. The page for
  // body 2 goes with PositionForm1 and the page for body 1 with PositionForm0.
  b->pcPositions->SetActivePage(b->tsBody2);
  b->PositionForm1->OnSelectionEx(&point);
  EXPECT_EQ(Force->Body2(), c);
  EXPECT_EQ(form->ceBody2->Text(), Model.GetElementFullName(c, false));
  b->pcPositions->SetActivePage(b->tsBody1);
  b->PositionForm0->OnSelectionEx(&point);
  // Both bodies are now the same one. The form accepts this and does not restore the earlier body.
  EXPECT_EQ(Force->Body1(), c);
  delete form;
}

TEST_F(SpringFormTest, TheAirSpringGridAppliesChangedParametersOnce) {
  Force->SetElementType(model::sfrcAirSpring);
  TsFrcForm* form = MakeForm();
  auto* air = dynamic_cast<forms::TAirSpringForm*>(form->CurrentForm);
  ASSERT_NE(air, nullptr);
  forms::TParamListForm* grid = air->ParamListForm;
  model::TParameterList* list = grid->ParamData();
  ASSERT_NE(list, nullptr);
  int told = 0;
  // The handler only counts its calls, so the undo step checked at the end does not depend on it.
  grid->onModified = [&told](TObject*) { ++told; };
  const std::string first = list->GetParameter(0);
  // Row 1 holds parameter 0 because of the heading row. A trailing space is no change: no call, no
  // step, and the stored text stays as it was.
  grid->sgParameters->SetCells(1, 1, first + " ");
  grid->ApplyConstStringGridData();
  EXPECT_EQ(told, 0);
  EXPECT_EQ(list->GetParameter(0), first);
  EXPECT_TRUE(Editor->Steps.empty());
  // Two parameters change in one go. They must lead to one call and one step, not to one for each
  // cell.
  grid->sgParameters->SetCells(1, 1, "2.5");
  grid->sgParameters->SetCells(1, 2, "0.75");
  grid->ApplyConstStringGridData();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(list->GetParameter(0), "2.5");
  EXPECT_EQ(list->GetParameter(1), "0.75");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  delete form;
}

TEST_F(SFrcFormTest, PicturesOfTheKindForms) {
  // Runs over the kinds by number, so they have to follow one another without a gap from the gear
  // pair to the air spring.
  for (int type = model::sfrcGearing; type <= model::sfrcAirSpring; ++type) {
    Force->SetElementType(type);
    TsFrcForm* form = MakeForm();
    form->Show();
    const std::string path = ui::testing::RenderToPng(*form, "forms_special_force_" + std::to_string(type));
    ASSERT_FALSE(path.empty());
    // A very small file would mean that nothing was drawn. What the picture shows is not compared.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    delete form;
  }
}

}  // namespace
}  // namespace zq::testing
