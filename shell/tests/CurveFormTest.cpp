// The curves page of the object page: a person adds a space curve, chooses
// its type, its locked ends and the number of points of its picture, and
// types its coordinate expressions.
#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/JointFormServices.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "shell/editor/CurveForm.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

class CurvesPage : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Model.SetName("Track");
    Editor = std::make_unique<TZQWizardForm>(nullptr);
    Editor->SetBounds(0, 0, 900, 640);
    Editor->DockPanelR->SetWidth(360);
    Editor->SetWizardProject(&Model);
    Editor->SetWActiveTab(0);
    Page = dynamic_cast<TMBSObjParamForm*>(Editor->DataFormSet[0]);
    ASSERT_NE(Page, nullptr);
    ASSERT_NE(Page->CurveForm, nullptr);
    Curves = Page->CurveForm;
    Page->PageControl1->SetActivePage(Page->tsCurves);
    Page->PageControl1Change(Page->PageControl1);
    Model.SetModified(false);
  }
  void TearDown() override {
    Editor->SetWizardProject(nullptr);
    Editor.reset();
    ShellTest::TearDown();
  }
  model::TZQCurve* AddCurve() {
    Curves->btnAddClick(Curves->tbtnAdd);
    return Curves->CurrentCurve();
  }
  void TypeNPoints(const std::string& Text) {
    Curves->edNPoints->SetText(Text);
    Curves->edNPointsExit(Curves->edNPoints);
  }
  void ChooseType(int Index) {
    Curves->cbCurveType->SetItemIndex(Index);
    Curves->cbCurveTypeClick(Curves->cbCurveType);
  }
  // Types Text into an expression edit of the embedded form as a person
  // would: entering, the text, leaving.
  void TypeExpression(TCurveExpressionForm* Form, base::TZqEdit* Edit, const std::string& Text) {
    Form->edExprEnter(Edit);
    Edit->SetText(Text);
    Form->edConstExprExit(Edit);
  }
  TCurveExpressionForm* ExpressionForm() const { return dynamic_cast<TCurveExpressionForm*>(Curves->CurrentForm); }
  // The circle of radius 2 round the origin, once round: a closed curve.
  void MakeCircle(model::TZQCurve* c) {
    auto* d = dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get());
    ASSERT_NE(d, nullptr);
    d->X = "2*cos(p)";
    d->Y = "2*sin(p)";
    d->Z = "0";
    d->SetPMin("0");
    d->SetPMax("2*pi");
    c->Refresh();
  }
  model::TZQMBSObject Model;
  std::unique_ptr<TZQWizardForm> Editor;
  TMBSObjParamForm* Page = nullptr;
  TCurveForm* Curves = nullptr;
};

TEST_F(CurvesPage, TheCurvesPageIsShownAndANewCurveIsAnExpressionWith500PointsAndBothEndsLocked) {
  EXPECT_TRUE(Page->tsCurves->TabVisible());
  EXPECT_EQ(Page->tsCurves->Caption(), "Кривые");
  EXPECT_FALSE(Curves->PanelForType->Visible());
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList[0], c);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  EXPECT_TRUE(Curves->PanelForType->Visible());
  EXPECT_EQ(Curves->cbCurveType->Text(), "Выражение");
  EXPECT_EQ(Curves->edNPoints->Text(), "500");
  EXPECT_TRUE(Curves->chkLockedLeft->Checked());
  EXPECT_TRUE(Curves->chkLockedRight->Checked());
  EXPECT_NE(ExpressionForm(), nullptr);
  EXPECT_EQ(Curves->PageControl1->ActivePage(), Curves->tsData);
  EXPECT_EQ(Curves->tsPosition->Caption(), "Положение");
  EXPECT_EQ(Curves->tsData->Caption(), "Описание");
  EXPECT_EQ(Curves->PositionForm->Position(), c->sPosition.get());
}

TEST_F(CurvesPage, ThePointCountTakesItsMagnitudeAtLeastTwoAndAWordGivesTheMessageAndChangesNothing) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* Typed;
    int Points;
    const char* Shown;
  };
  const Case cases[] = {{"0", 2, "2"}, {"1", 2, "2"}, {"-1", 2, "2"}, {"-5", 5, "-5"}, {"40", 40, "40"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Typed);
    TypeNPoints(k.Typed);
    EXPECT_EQ(c->NPointsGO(), k.Points);
    EXPECT_EQ(Curves->edNPoints->Text(), k.Shown);
  }
  EXPECT_TRUE(Messages.Requests.empty());
  Model.SetModified(false);
  for (const char* word : {"many", "12.5", ""}) {
    SCOPED_TRACE(word);
    Messages.Requests.clear();
    TypeNPoints(word);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(682));
    EXPECT_EQ(c->NPointsGO(), 40);
    EXPECT_EQ(Curves->edNPoints->Text(), word);
  }
  EXPECT_FALSE(Model.Modified());
}

TEST_F(CurvesPage, ATypeChoiceChangesTheCurvesDataOnlyWhileTheCurvesPageIsActive) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  Model.SetModified(false);
  Curves->CanOperate = false;
  ChooseType(3);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  EXPECT_EQ(Curves->cbCurveType->ItemIndex(), 0);
  EXPECT_FALSE(Model.Modified());

  Curves->CanOperate = true;
  ChooseType(3);
  EXPECT_EQ(c->CurveType(), model::ct3DSpline);
  EXPECT_NE(dynamic_cast<model::TZQCurve3DSpline*>(c->CurveData.get()), nullptr);
  EXPECT_EQ(Curves->LCurveType(), model::ct3DSpline);
  EXPECT_EQ(ExpressionForm(), nullptr);
  EXPECT_TRUE(Model.Modified());
  // Back to an expression: the expression form is embedded again.
  ChooseType(0);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  EXPECT_NE(ExpressionForm(), nullptr);
  // No selection returns the box to the shown type.
  ChooseType(-1);
  EXPECT_EQ(Curves->cbCurveType->ItemIndex(), 0);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  // Leaving the page stops type choices again.
  bool allow = true;
  Page->PageControl1Changing(Page->PageControl1, allow);
  EXPECT_FALSE(Curves->CanOperate);
}

TEST_F(CurvesPage, ShowingACurveOfTheSameTypeKeepsTheEmbeddedFormAndMarksNothing) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second && first != second);
  second->LockedLeft = false;
  Model.SetModified(false);
  forms::TDataForm* embedded = Curves->CurrentForm;
  Curves->SetLDataIndex(0);
  EXPECT_EQ(Curves->CurrentCurve(), first);
  EXPECT_EQ(Curves->CurrentForm, embedded);
  EXPECT_TRUE(Curves->chkLockedLeft->Checked());
  Curves->SetLDataIndex(1);
  EXPECT_EQ(Curves->CurrentCurve(), second);
  EXPECT_EQ(Curves->CurrentForm, embedded);
  EXPECT_EQ(Curves->CurrentForm->cData(), second->CurveData.get());
  EXPECT_FALSE(Curves->chkLockedLeft->Checked());
  EXPECT_FALSE(Model.Modified());
  EXPECT_EQ(Model.CurveList.Tag, 1);
}

TEST_F(CurvesPage, TheLockedEndsFollowTheBoxesAndAreHiddenForAClosedCurve) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  Model.SetModified(false);
  Curves->chkLockedRight->SetChecked(false);
  Curves->chkLockedClick(Curves->chkLockedRight);
  EXPECT_FALSE(c->LockedRight);
  EXPECT_TRUE(c->LockedLeft);
  EXPECT_TRUE(Model.Modified());
  // A box that already agrees with the curve changes nothing.
  Model.SetModified(false);
  Curves->chkLockedClick(Curves->chkLockedLeft);
  EXPECT_FALSE(Model.Modified());

  // A half circle is open, the full circle closed.
  MakeCircle(c);
  dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get())->SetPMax("pi");
  c->Refresh();
  Curves->SetDataModification(true);
  ASSERT_FALSE(c->Closed());
  EXPECT_TRUE(Curves->PanelForLockedEnds->Visible());
  MakeCircle(c);
  ASSERT_TRUE(c->Closed());
  Curves->SetDataModification(true);
  EXPECT_FALSE(Curves->PanelForLockedEnds->Visible());
}

TEST_F(CurvesPage, TheExpressionFormStoresCheckedCoordinatesAndKeepsAnInvalidOneOut) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  TCurveExpressionForm* form = ExpressionForm();
  ASSERT_NE(form, nullptr);
  TypeExpression(form, form->edX, "3*cos(p)");
  TypeExpression(form, form->edY, "3*sin(p)");
  TypeExpression(form, form->edZ, "0.5*p");
  TypeExpression(form, form->edPMax, "pi");
  auto* d = dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->X, "3*cos(p)");
  EXPECT_EQ(d->Z, "0.5*p");
  EXPECT_EQ(d->PMax(), "pi");
  // The helix (3 cos p, 3 sin p, p/2) at p = pi/2.
  const numerics::TVector3 r = c->GetCurvePoint(M_PI / 2);
  EXPECT_NEAR(r[1], 0.0, 1e-9);
  EXPECT_NEAR(r[2], 3.0, 1e-9);
  EXPECT_NEAR(r[3], M_PI / 4, 1e-9);
  EXPECT_TRUE(Model.Modified());

  Model.SetModified(false);
  TypeExpression(form, form->edY, "3*sin(p");
  EXPECT_EQ(d->Y, "3*sin(p)");
  EXPECT_FALSE(Model.Modified());
}

TEST_F(CurvesPage, DeletingACurveTakesItOutOfTheModel) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second);
  Curves->btnDeleteClick(nullptr);
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList[0], first);
  EXPECT_EQ(Curves->CurrentCurve(), first);
}

TEST_F(CurvesPage, TheTreeImageOfACurveFollowsItsType) {
  const std::pair<int, int> table[] = {{model::ctExpression, 206}, {model::ct2DPoints, 207},
                                       {model::ct3DPoints, 161},   {model::ct3DSpline, 161},
                                       {model::ct3DArcInt, 161},   {model::ct3DMinCrv, 161},
                                       {6, -1},                    {255, -1}};
  for (auto [type, image] : table) EXPECT_EQ(TCurveForm::TypeImageIndex(type), image) << type;
}

// The curvature of a circle of radius R is 1/R and that of the helix
// (R cos p, R sin p, c p) is R / (R^2 + c^2) at every point; the arc length
// runs from 0 to R |dp| resp. sqrt(R^2 + c^2) |dp|.
TEST_F(CurvesPage, TheCurvaturePlotOfACircleAndAHelixMatchesTheClosedFormsAtEveryPoint) {
  struct Case {
    const char *X, *Y, *Z, *PMax;
    double Curvature, Length;
    int Points;
  };
  const double R = 2, c = 0.5;
  const Case cases[] = {
      {"2*cos(p)", "2*sin(p)", "0", "2*pi", 1 / R, 2 * M_PI * R, 500},
      {"2*cos(p)", "2*sin(p)", "0.5*p", "3*pi", R / (R * R + c * c), 3 * M_PI * std::sqrt(R * R + c * c), 120},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Z);
    model::TZQCurve* curve = AddCurve();
    ASSERT_NE(curve, nullptr);
    TCurveExpressionForm* form = ExpressionForm();
    ASSERT_NE(form, nullptr);
    TypeExpression(form, form->edX, k.X);
    TypeExpression(form, form->edY, k.Y);
    TypeExpression(form, form->edZ, k.Z);
    TypeExpression(form, form->edPMax, k.PMax);
    TypeNPoints(std::to_string(k.Points));
    forms::RecordedStaticPlots().clear();
    Curves->btnCurvature->Click();
    ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
    const forms::TStaticPlot& plot = forms::RecordedStaticPlots()[0];
    EXPECT_TRUE(plot.Modal);
    EXPECT_EQ(plot.Caption, base::LocalisedStrings(1761));
    ASSERT_EQ(plot.Curves.size(), 1u);
    const forms::TPlotCurve& kappa = plot.Curves[0];
    EXPECT_EQ(kappa.Caption, base::LocalisedStrings(745));
    ASSERT_EQ(kappa.X.size(), size_t(k.Points) + 1);
    ASSERT_EQ(kappa.Y.size(), size_t(k.Points) + 1);
    EXPECT_NEAR(kappa.X.front(), 0.0, 1e-9);
    EXPECT_NEAR(kappa.X.back(), k.Length, 1e-4 * k.Length);
    for (size_t i = 0; i < kappa.Y.size(); ++i) ASSERT_NEAR(kappa.Y[i], k.Curvature, 1e-4 * k.Curvature) << i;
  }
}

}  // namespace
