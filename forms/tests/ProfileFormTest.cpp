// The profiled body sub-form: the clamps of counts and scales, the axis
// count of a straight axis, the descriptions of profile and axis, the
// model's curve list and the formula edits.

#include <memory>
#include <variant>

#include "base/LocalisedStrings.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "expr/IdentifierNames.h"
#include "forms/graphics/ProfileForm.h"
#include "forms/tests/GraphicFormsTestSupport.h"

namespace zq::testing {
namespace {

using graphics::IprfRec;
using graphics::TGrElementKind;

// Edits a profiled body through its sub-form and compares the element's record with what the
// controls show. Two directions are covered: edits made in the controls must reach the record, and
// values written straight into the record appear once SetCurrentData is called again. Counts and
// scales are clamped on the way in, and the kinds of profile and axis decide which groups,
// captions and descriptions are shown. The curve editors are replaced by local functions to check
// that they get copies and that a refusal leaves the element alone.
class ProfileFormTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    AddGO("Picture");
    Form = MakeGOForm();
    Form->SetElementTypeByIndex(TGrElementKind::PROFILED);
    Prf = SubForm<forms::TProfileForm>(Form->GrEForm);
  }
  // Valid only while the element is of the PROFILED kind, set in SetUp; std::get throws for
  // another one.
  IprfRec& Rec() const { return std::get<IprfRec>(Form->GrEForm->GE()->inpelem); }
  // A value given to a spin edit as a person does: typed, then left.
  void SetSpin(base::TZqRXSpinEdit* Spin, double Value) {
    // Setting the value alone stands for typing; the exit handler is what stores it.
    Spin->SetValue(Value);
    Prf->SpinEditExit(Spin);
  }
  void Choose(ui::TComboBox* Combo, int Item) { Combo->SelectByUser(Item); }
  forms::TGOForm* Form = nullptr;
  forms::TProfileForm* Prf = nullptr;
};

TEST_F(ProfileFormTest, CountsAboveTheLimitAndScalesOfZeroAreClamped) {
  SetSpin(Prf->seProfDiscret, 1000);
  EXPECT_EQ(Rec().ProfileDiscret, 800);
  // The clamped number goes back into the edit, so the user sees 800 and not the typed 1000.
  EXPECT_EQ(Prf->seProfDiscret->Value(), 800);
  SetSpin(Prf->seProfScaleX, 0);
  // Zero becomes a tiny positive scale, so the section never shrinks to exactly nothing.
  EXPECT_EQ(Rec().ProfileScaleX, 1e-10);
  SetSpin(Prf->seAxisScaleX, 0);
  EXPECT_EQ(Rec().AxisScaleX, 1e-10);
  EXPECT_NE(Form->GrEForm->GE()->datelem, nullptr);
  // Looks for NaN or infinity in the mesh after both clamps. Vertices count from 0 here, their
  // coordinates from 1.
  for (int i = 0; i < Form->GrEForm->GE()->datelem->VertexCount(); ++i)
    for (int k = 1; k <= 3; ++k) ASSERT_TRUE(std::isfinite(Form->GrEForm->GE()->datelem->apnt[size_t(i)][k]));
}

TEST_F(ProfileFormTest, AStraightAxisTakesTwoPointsUnlessTheProfileIsA3DSpline) {
  // The rule under test depends on both kinds, so the defaults are checked before relying on them.
  ASSERT_EQ(Rec().AxisType, graphics::atLine);
  ASSERT_EQ(Rec().ProfileType, graphics::ptTube);
  SetSpin(Prf->seAxisDiscret, 30);
  // Two points are enough for a straight axis, so the typed 30 is not stored for now.
  EXPECT_EQ(Rec().AxisDiscret, 2);
  Prf->rgProfType->SetItemIndex(graphics::ptUser3D);
  // The handler is called by hand with the radio group as sender, to store the new kind.
  Prf->SpinEditChanged(Prf->rgProfType);
  EXPECT_EQ(Rec().ProfileType, graphics::ptUser3D);
  // The typed 30 comes back although the record held 2, so it must survive outside that field
  // while the axis is straight.
  EXPECT_EQ(Rec().AxisDiscret, 30);
  Choose(Prf->cbAxisType, graphics::atCircle);
  EXPECT_EQ(Rec().AxisType, graphics::atCircle);
  // A circle shows the second scale and gives the first another caption; going back to the line
  // undoes both.
  EXPECT_TRUE(Prf->seAxisScaleY->Visible());
  EXPECT_EQ(Prf->lbAxisScaleX->Caption(), base::LocalisedStrings(587));
  Choose(Prf->cbAxisType, graphics::atLine);
  EXPECT_FALSE(Prf->seAxisScaleY->Visible());
  EXPECT_EQ(Prf->lbAxisScaleX->Caption(), base::LocalisedStrings(586));
}

// Changing the tick is enough to store the flag, and the host's solid set follows it from 3 to 2.
TEST_F(ProfileFormTest, LidsSetTheSolidTypes) {
  EXPECT_TRUE(Rec().Lids);
  EXPECT_EQ(Form->GrEForm->SolidSet(), 3);
  Prf->chkLids->SetChecked(false);
  EXPECT_FALSE(Rec().Lids);
  EXPECT_EQ(Form->GrEForm->SolidSet(), 2);
}

TEST_F(ProfileFormTest, DescriptionsCountTheCurvesOrTellTheFormulas) {
  IprfRec& r = Rec();
  r.ProfileType = graphics::ptUser2D;
  for (int i = 0; i < 3; ++i) r.Plot->AddNew();
  r.AxisType = graphics::atUser;
  // The record was changed behind the form's back, so the form has to be given the element again
  // to show it.
  Prf->SetCurrentData(Form->GrEForm->GE());
  EXPECT_TRUE(Prf->ceDataEdit->Visible());
  EXPECT_FALSE(Prf->gbExpression->Visible());
  EXPECT_EQ(Prf->ceDataEdit->Text(), base::LocalisedStrings(747) + "3");
  EXPECT_EQ(Prf->ceAxisEdit->Text(), base::LocalisedStrings(722)) << "no axis segments";

  r.ProfileType = graphics::ptParametric;
  r.AxisType = graphics::atParametric;
  Prf->SetCurrentData(Form->GrEForm->GE());
  EXPECT_TRUE(Prf->gbExpression->Visible());
  EXPECT_TRUE(Prf->gbParamAxis->Visible());
  EXPECT_FALSE(Prf->gbCurve3D->Visible());
  EXPECT_EQ(Prf->ceDataEdit->Text(), base::LocalisedStrings(722));
  // Enter and exit are called in pairs around the new text, as when the focus moves into the edit
  // and out again.
  Prf->edExprEnter(Prf->edXp);
  Prf->edXp->SetText("0.1*cos(p)");
  Prf->edCurveExprExit(Prf->edXp);
  EXPECT_EQ(r.ParamProfile[0], "0.1*cos(p)");
  // One formula of the profile is enough to change its description.
  EXPECT_EQ(Prf->ceDataEdit->Text(), base::LocalisedStrings(130));
  // A refused formula stores nothing.
  Prf->edExprEnter(Prf->edAZp);
  Prf->edAZp->SetText("p*(");
  Prf->edCurveExprExit(Prf->edAZp);
  // The outcome of the last check is kept in a shared variable, so it has to be read before
  // another expression is checked.
  EXPECT_EQ(expr::IdentifierCheckResult.Code, 1);
  EXPECT_EQ(r.ParamAxis[2], "");
  EXPECT_EQ(Prf->ceAxisEdit->Text(), base::LocalisedStrings(722));
}

TEST_F(ProfileFormTest, TheCurveListFollowsTheModelsCurves) {
  auto* c1 = new model::TZQCurve(&Model);
  c1->SetName("path1");
  Model.CurveList.Add(c1);
  auto* c2 = new model::TZQCurve(&Model);
  c2->SetName("path2");
  Model.CurveList.Add(c2);
  IprfRec& r = Rec();
  r.AxisType = graphics::atCurve3D;
  // The combo is filled here, after both curves have joined the model's list.
  Prf->SetCurrentData(Form->GrEForm->GE());
  EXPECT_TRUE(Prf->gbCurve3D->Visible());
  ASSERT_EQ(Prf->cbCurveList->Items().Count(), 2);
  EXPECT_EQ(Prf->cbCurveList->Caption(), base::LocalisedStrings(722));
  Choose(Prf->cbCurveList, 1);
  // Items stand in the order of the model's list, so item 1 is the second curve.
  EXPECT_EQ(r.Curve, c2);
  // A curve that left the model's list shows as not set.
  model::TZQCurve gone(&Model);
  r.Curve = &gone;
  Prf->SetCurrentData(Form->GrEForm->GE());
  EXPECT_EQ(Prf->cbCurveList->ItemIndex(), -1);
  EXPECT_EQ(Prf->cbCurveList->Caption(), base::LocalisedStrings(722));
  // The local curve dies at the end of this test, before the fixture is torn down, so the record
  // must let go of it.
  r.Curve = nullptr;
}

// The description buttons of plane-curve sections and a plane-curve axis
// hand a copy to the curve editor with the form; accepted, the copy
// becomes the element's, refused, nothing changes.
TEST_F(ProfileFormTest, TheDescriptionButtonsEditCopiesOfTheSectionsAndTheAxis) {
  IprfRec& r = Rec();
  r.ProfileType = graphics::ptUser2D;
  r.AxisType = graphics::atUser;
  curves::TCustomContinuum* first = r.Plot->AddNew();
  first->Add(new curves::TLine(0.0, 0.0));
  first->Add(new curves::TLine(1.0, 0.0));
  Prf->SetCurrentData(Form->GrEForm->GE());
  forms::TDataForm* seenForm = nullptr;
  // Captured by reference, so the same two editors refuse at first and accept after the flag is
  // turned.
  bool accept = false;
  // The editor is a replaceable function shared by all profile forms. This one holds references to
  // locals, so it has to be cleared before the test ends.
  forms::ProfileSectionsEditor() = [&](forms::TDataForm* F, curves::TContinuumList& Sections) {
    seenForm = F;
    EXPECT_NE(&Sections, r.Plot.get());
    EXPECT_EQ(Sections.Count(), 1);
    curves::TCustomContinuum* second = Sections.AddNew();
    second->Add(new curves::TLine(0.0, 1.0));
    second->Add(new curves::TLine(2.0, 1.0));
    return accept;
  };
  forms::ProfileAxisEditor() = [&](forms::TDataForm*, curves::TCustomContinuum& Axis) {
    EXPECT_NE(&Axis, r.AxisPlot.get());
    Axis.Add(new curves::TLine(0.0, 0.0));
    Axis.Add(new curves::TLine(0.0, 3.0));
    return accept;
  };
  Prf->ceDataEdit->OnButtonClick(Prf->ceDataEdit);
  EXPECT_EQ(seenForm, Prf);
  // The editor did add a second section, but to the copy; refused, the element keeps its one.
  EXPECT_EQ(r.Plot->Count(), 1);
  Prf->ceAxisEdit->OnButtonClick(Prf->ceAxisEdit);
  EXPECT_EQ(r.AxisPlot->Count(), 0);
  accept = true;
  Prf->ceDataEdit->OnButtonClick(Prf->ceDataEdit);
  ASSERT_EQ(r.Plot->Count(), 2);
  // Second point of the second section, which shows that the contents came over and not just the
  // count.
  EXPECT_EQ(r.Plot->GetItem(1)->GetItem(1)->X(), 2.0);
  EXPECT_EQ(Prf->ceDataEdit->Text(), base::LocalisedStrings(747) + "2");
  Prf->ceAxisEdit->OnButtonClick(Prf->ceAxisEdit);
  ASSERT_EQ(r.AxisPlot->Count(), 2);
  EXPECT_EQ(r.AxisPlot->GetItem(1)->Y(), 3.0);
  // Other kinds do not open the editor.
  int calls = 0;
  forms::ProfileSectionsEditor() = [&](forms::TDataForm*, curves::TContinuumList&) { return ++calls > 0; };
  r.ProfileType = graphics::ptTube;
  Prf->SetCurrentData(Form->GrEForm->GE());
  // A tube has no sections to edit, so the handler returns without calling the editor, whatever
  // the sender.
  Prf->ceDataEditButtonClick(nullptr);
  EXPECT_EQ(calls, 0);
  forms::ProfileSectionsEditor() = nullptr;
  forms::ProfileAxisEditor() = nullptr;
}

TEST_F(ProfileFormTest, SwitchesStoreTheirFlags) {
  Prf->chkReverse->SetChecked(true);
  EXPECT_TRUE(Rec().Reverse);
  Prf->chkDoNotRatateAboutTangent->SetChecked(true);
  EXPECT_TRUE(Rec().DoNotRotateAboutTangent);
}

TEST_F(ProfileFormTest, Pictures) {
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_profile").empty());
  Rec().AxisType = graphics::atParametric;
  // A helix round the Z axis with radius 1, rising 0.1 for each unit of p.
  Rec().ParamAxis = {"cos(p)", "sin(p)", "0.1*p"};
  Prf->SetCurrentData(Form->GrEForm->GE());
  // The axis controls are on the second page, which must be active to get into the picture.
  Prf->PageControl1->SetActivePageIndex(1);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_profile_axis").empty());
}

}  // namespace
}  // namespace zq::testing
