// The law forms of point tables and curves: the argument panels and the
// periodic rule, the curve buttons and their editors, the symbolic point
// table with its tools and preview, the hysteresis branches with their
// checks and renumbering, the line family's identifier, and the record of
// every form read back whole.

#include <QComboBox>

#include <cmath>

#include "curves/ContinuumList.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/joints/JointFormServices.h"
#include "forms/tests/ScalarForceFormFixture.h"
#include "forms/tests/StaticPlotShots.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/PointLaws.h"
#include "platform/ui/Grids.h"

namespace zq::testing {
namespace {

// Each point is three quoted expressions, of which the first two are the abscissa and the
// ordinate. With kk = 20 from SetUp the points are (0, 0), (1, 10), (2, 15), (3, 18) and (4, 20).
// The constant ends with a semicolon, so tests can join it between other fields of a record.
const char* const FivePoints = "points={ '0' '0' '0' '1' '10' '0' '2' '15' '0' '3' '18' '0' '4' 'kk' '0' };";

// Fixture for the law forms. Open reads a record into Holder, binds Holder to a new chooser and
// returns the law form that the chooser made for the record's type. A test then works that form,
// checks the law inside Holder and counts the changes in Editor->Steps. ExpectRoundTrip closes
// most tests by sending the chooser's text through a second holder.
class PointLawFormsTest : public ScalarForceFormTest {
 protected:
  void SetUp() override {
    ScalarForceFormTest::SetUp();
    // The identifier has to exist before a test evaluates a point that uses kk, such as the last
    // one of FivePoints.
    Model.IdentifierList->AddIdentifier("kk", 20.0, true, model::posLast, "");
    // The list of recorded plots is shared by all tests, so each one starts with it empty.
    forms::RecordedStaticPlots().clear();
  }
  // The editor hooks are global and the functions that tests put there capture local variables by
  // reference. Left in place, they would refer to dead variables in the next test.
  void TearDown() override {
    forms::LawCurveEditor() = nullptr;
    forms::LawCurveListEditor() = nullptr;
    forms::RecordedStaticPlots().clear();
    ScalarForceFormTest::TearDown();
  }
  // The holder read from a record and bound to a new chooser; the law form.
  template <class F>
  F* Open(const std::string& Record, bool Torque = false) {
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. Execution
    // therefore goes on after a failure, and callers must check the result for null themselves.
    EXPECT_TRUE(Holder->ReadFromString(Record)) << Record;
    MakeForm(Torque);
    Bind(Holder.get());
    // The record's type decides which law form is current, so a type that does not match F gives
    // null here.
    auto* f = dynamic_cast<F*>(Form->CurrentForm);
    EXPECT_NE(f, nullptr) << Record;
    return f;
  }
  // The chooser's text read into a fresh holder writes the same record.
  void ExpectRoundTrip() {
    // Both strings are taken while Holder is still bound; after the switch below the chooser
    // speaks for the fresh holder.
    const std::string text = Form->ResultAsString();
    const std::string record = Holder->SaveAsString();
    TScalarForce fresh(&Model);
    Form->SetCurrentData(&fresh);
    EXPECT_TRUE(Form->GetFromString(text)) << text;
    EXPECT_EQ(fresh.SaveAsString(), record);
    // The fresh holder dies at the end of this function, so the chooser must be bound back first.
    // Binding makes a new law form, which leaves the pointer from Open unusable: call this last,
    // or fetch CurrentForm again afterwards.
    Form->SetCurrentData(Holder.get());
  }
};

TEST_F(PointLawFormsTest, TheArgumentDecidesThePanelsAndTheDelayFollowsThePeriodicRule) {
  auto* f = Open<forms::TBFrcCurveForm>("type=points; argument=t; periodic=true; delay=0.5;");
  ASSERT_NE(f, nullptr);
  // The unchecked cast relies on the type written in the record above; change both together.
  auto* law = static_cast<model::TBFrcPoints*>(Holder->Force());
  // In this group button 0 is x, 2 is time and 3 is a variable.
  EXPECT_EQ(f->rgAbscissaType->ItemIndex(), 2);
  EXPECT_TRUE(f->chkPeriodic->Checked());
  EXPECT_TRUE(f->edCycleDelay->Enabled());
  EXPECT_EQ(f->edCycleDelay->Text(), "0.5");
  EXPECT_FALSE(f->PanelPositiveType->Visible());
  EXPECT_FALSE(f->Panelfor1->Visible());
  // Over x: the delay is disabled but kept, the sign and placement show.
  f->rgAbscissaType->Buttons(0)->Click();
  EXPECT_EQ(law->ForceDescriptionType, model::bfdtX);
  EXPECT_FALSE(f->edCycleDelay->Enabled());
  // The text survives while its edit is disabled, so returning to time does not lose it.
  EXPECT_EQ(law->DelayStr, "0.5");
  EXPECT_TRUE(f->PanelPositiveType->Visible());
  EXPECT_TRUE(f->Panelfor1->Visible());
  EXPECT_FALSE(f->PanelVariable->Visible());
  // Over a variable: only the variable.
  f->rgAbscissaType->Buttons(3)->Click();
  EXPECT_FALSE(f->PanelPositiveType->Visible());
  EXPECT_FALSE(f->Panelfor1->Visible());
  EXPECT_TRUE(f->PanelVariable->Visible());
  // One step for each of the two changes of argument; the panels that follow add none.
  EXPECT_EQ(Editor->Steps.size(), 2u);
  // Back to time with periodic off: disabled.
  f->rgAbscissaType->Buttons(2)->Click();
  f->chkPeriodic->SetChecked(false);
  f->chkPeriodic->OnClick(f->chkPeriodic);
  EXPECT_FALSE(law->Periodic);
  // The delay needs both conditions, time as the argument and the periodic box. Time alone is not
  // enough.
  EXPECT_FALSE(f->edCycleDelay->Enabled());
  f->rgAdjustmentType->Buttons(1)->Click();
  EXPECT_FALSE(law->XAdjustment);
  ExpectRoundTrip();
}

TEST_F(PointLawFormsTest, AVariableArgumentIsChosenFromTheModelsVariables) {
  auto* f = Open<forms::TBFrcPointsSymbForm>("type=points_s; argument=variable; variable=A.x;");
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcPointsSymb*>(Holder->Force());
  EXPECT_TRUE(f->PanelVariable->Visible());
  EXPECT_EQ(f->cbVariable->Text(), "A.x");
  std::unique_ptr<TStringList> names = Model.GetVariableList(base::etGeneralExpression);
  // The model may return no list at all; the box must then be empty.
  EXPECT_EQ(f->cbVariable->Items().Count(), names ? names->Count() : 0);
  EXPECT_TRUE(Editor->Steps.empty()) << "binding stores nothing";
  // A name typed into the box.
  f->cbVariable->Combo()->setEditText("B.v");
  EXPECT_EQ(law->Variable, "B.v");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  ExpectRoundTrip();
}

TEST_F(PointLawFormsTest, LeavingAPlacementEditStoresThePlacementAndTheMultiplier) {
  auto* f = Open<forms::TBFrcCurveForm>("type=points; argument=x; origin_x=0.1;");
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcPoints*>(Holder->Force());
  // SetText leaves the multiplier unsaved for now. Leaving the origin edit below stores both
  // fields together, in a single step.
  f->edMultiplier->SetText("kk/2");
  Type(f, f->edOriginXValue, "0.25");
  EXPECT_EQ(law->OriginXValue, "0.25");
  EXPECT_EQ(law->Multiplier, "kk/2");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // A refused text stores nothing.
  Type(f, f->edOriginYValue, "2*(");
  EXPECT_EQ(law->OriginYValue, "");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // Leaving without a change records nothing.
  Type(f, f->edMultiplier, "kk/2");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  ExpectRoundTrip();
}

TEST_F(PointLawFormsTest, TheCurveButtonTellsTheSizeAndOpensTheEditorOfLinesAndFirstSplines) {
  auto* f = Open<forms::TBFrcCurveForm>("type=points;", true);
  ASSERT_NE(f, nullptr);
  // The text shown for a curve without points.
  EXPECT_EQ(f->ComboEdit1->Text(), base::LocalisedStrings(722));
  EXPECT_EQ(f->LabelComboEdit1->Caption(), "torque:");
  EXPECT_EQ(f->LabelEdOriginYValue->Caption(), "Point X(L)/T(L):");
  // Without an editor nothing happens.
  f->ComboEdit1->ButtonClick();
  EXPECT_TRUE(Editor->Steps.empty());
  forms::TLawCurveRequest seen;
  // Stands in for the curve editor: it fills the curve it is given, and its return value says
  // whether the user accepted. Since that value comes from ReadFromString, a text that cannot be
  // read would count as a cancel.
  forms::LawCurveEditor() = [&](forms::TDataForm* Owner, const forms::TLawCurveRequest& R,
                                curves::TCustomContinuum& Curve) {
    EXPECT_EQ(Owner, f);
    seen = R;
    Curve.Clear();
    return Curve.ReadFromString("0 0 L\n1 10 L\n2 15 L\n3 18 L\n4 20 L\n");
  };
  f->ComboEdit1->ButtonClick();
  EXPECT_EQ(seen.Caption, "Force curve");
  EXPECT_TRUE(seen.FunctionOnly);
  // Only these two kinds of segment are offered for this law; the nonlinear spring asks for a
  // different set.
  EXPECT_TRUE(seen.Types == (curves::TCurveSet{curves::ctLine, curves::ctSpline1}));
  auto* law = static_cast<model::TBFrcPoints*>(Holder->Force());
  EXPECT_EQ(law->Curve->Count(), 5);
  EXPECT_EQ(f->ComboEdit1->Text(), "Curve of 5 points");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // Cancelled: the curve stays.
  forms::LawCurveEditor() = [](forms::TDataForm*, const forms::TLawCurveRequest&, curves::TCustomContinuum& C) {
    C.Clear();
    return false;
  };
  f->ComboEdit1->ButtonClick();
  EXPECT_EQ(law->Curve->Count(), 5);
  EXPECT_EQ(Editor->Steps.size(), 1u);
  ExpectRoundTrip();
}

TEST_F(PointLawFormsTest, ThePointTableAddsCopiesDeletesAndAppliesItsCells) {
  auto* f = Open<forms::TBFrcPointsSymbForm>("type=points_s;");
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcPointsSymb*>(Holder->Force());
  EXPECT_TRUE(f->NoDataPanel->Visible());
  EXPECT_FALSE(f->tbtnVisualize->Enabled());
  // Deleting from an empty table only beeps.
  f->tbtnDeletePoint->Click();
  EXPECT_TRUE(Editor->Steps.empty());
  f->tbtnAddPoint->Click();
  EXPECT_EQ(law->PointCount(), 1);
  // Unlike the plane form's table, this grid has a heading row and a number column. Point 0 is row
  // 1, with its abscissa in column 1 and its ordinate in column 2.
  EXPECT_EQ(f->StringGrid->Row(), 1);
  EXPECT_TRUE(f->tbtnVisualize->Enabled());
  EXPECT_TRUE(f->StringGrid->Visible());
  EXPECT_EQ(law->Points[0]->Parent(), law);
  f->StringGrid->SetCells(1, 1, "1");
  f->StringGrid->SetCells(2, 1, "kk*2");
  f->ApplyConstStringGridData();
  EXPECT_EQ(law->Points[0]->GetPoint(2), "kk*2");
  // One step for adding the point and one for applying the cells; the two changed cells share a
  // step.
  EXPECT_EQ(Editor->Steps.size(), 2u);
  // Cells that differ only by blanks change nothing.
  f->StringGrid->SetCells(1, 1, " 1 ");
  f->ApplyConstStringGridData();
  EXPECT_EQ(Editor->Steps.size(), 2u);
  // Puts the cell back without the blanks, so that the copy below starts from plain text.
  f->StringGrid->SetCells(1, 1, "1");
  // A copy of the selected row.
  f->tbtnCopyPoint->Click();
  ASSERT_EQ(law->PointCount(), 2);
  EXPECT_EQ(law->Points[1]->GetPoint(2), "kk*2");
  // The number column counts points from 1, and the copy follows the row it was made from.
  EXPECT_EQ(f->StringGrid->Cells(0, 2), "2");
  EXPECT_EQ(f->StringGrid->Cells(2, 2), "kk*2");
  f->StringGrid->SetCells(1, 2, "3");
  f->ApplyConstStringGridData();
  // The preview plots the evaluated points.
  f->tbtnVisualize->Click();
  // With no TStaticPlotShots alive the plot is recorded in this list and no window is involved.
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  const forms::TStaticPlot& plot = forms::RecordedStaticPlots()[0];
  EXPECT_EQ(plot.Caption, base::LocalisedStrings(652));
  ASSERT_EQ(plot.Curves.size(), 1u);
  EXPECT_EQ(plot.Curves[0].X, (std::vector<double>{1, 3}));
  // Both rows hold kk*2, which is 40 with kk = 20; the copy kept the expression and changed only
  // its abscissa.
  EXPECT_EQ(plot.Curves[0].Y, (std::vector<double>{40, 40}));
  ExpectRoundTrip();
  // The round trip bound the chooser to another holder and back, which made
  // its law form anew.
  f = dynamic_cast<forms::TBFrcPointsSymbForm*>(Form->CurrentForm);
  ASSERT_NE(f, nullptr);
  // Ctrl with the grey minus deletes the selected row.
  f->StringGrid->SetRow(1);
  uint16_t key = 109;
  f->ConstStringGridKeyDown(f->StringGrid, key, ui::TShiftState{ui::ssCtrl});
  ASSERT_EQ(law->PointCount(), 1);
  EXPECT_EQ(law->Points[0]->GetPoint(1), "3");
  EXPECT_EQ(f->StringGrid->Cells(1, 1), "3");
  // The heading row and the one remaining point.
  EXPECT_EQ(f->StringGrid->RowCount(), 2);
}

// Points keep their order within a branch, and numbers above the deleted one drop by one. Without
// point 3, "1-5" leaves 1, 2, 4, 5, which become 1, 2, 3, 4; "5,4" becomes "4, 3"; "3" is left
// empty; "2" stays.
TEST_F(PointLawFormsTest, DeletingAPointRenumbersTheHysteresisBranches) {
  auto* f = Open<forms::TBFrcHysterForm>(std::string("type=hysteresis; ") + FivePoints +
                                          " points_1=1-5; points_2=3; points_3=5,4; points_4=2; points_6=;");
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcHysteresis*>(Holder->Force());
  // A range stays as it was written until a renumbering, which writes the list out in full.
  EXPECT_EQ(f->sgCurves->Cells(1, 1), "1-5");
  EXPECT_FALSE(f->rgAbscissaType->Visible());
  // Row 3 is the third point, because row 0 is the heading.
  f->StringGrid->SetRow(3);
  f->tbtnDeletePoint->Click();
  EXPECT_EQ(law->PointCount(), 4);
  EXPECT_EQ(law->PointsIndices[0], "1, 2, 3, 4");
  EXPECT_EQ(law->PointsIndices[1], "");
  EXPECT_EQ(law->PointsIndices[2], "4, 3");
  EXPECT_EQ(law->PointsIndices[3], "2");
  EXPECT_EQ(f->sgCurves->Cells(1, 1), "1, 2, 3, 4");
  EXPECT_EQ(f->sgCurves->Cells(1, 2), "");
  // The deleted point and all renumbered branches form one step, so undoing it restores them
  // together.
  EXPECT_EQ(Editor->Steps.size(), 1u);
  ExpectRoundTrip();
}

TEST_F(PointLawFormsTest, TheBranchTableRestoresBadOrdersAndStopsAtABadList) {
  auto* f = Open<forms::TBFrcHysterForm>(std::string("type=hysteresis; ") + FivePoints +
                                          " interpolation=1 2 1 1 1 3; points_1=1-2;");
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcHysteresis*>(Holder->Force());
  // Orders outside 1..4 and letters come back silently.
  f->sgCurves->SetCells(2, 1, "5");
  f->sgCurves->SetCells(2, 2, "a");
  f->sgCurves->SetCells(2, 3, "4");
  // The handler returns whether the table may be left. A bad order is replaced by the stored one
  // and does not hold the user back; a bad list does.
  EXPECT_TRUE(f->sgCurvesExit(f->sgCurves));
  EXPECT_EQ(f->sgCurves->Cells(2, 1), "1");
  EXPECT_EQ(f->sgCurves->Cells(2, 2), "2");
  // The valid 4 in row 3 is stored in the same pass that restores the two rows above it.
  EXPECT_EQ(law->InterpolationOrder, (std::vector<int32_t>{1, 2, 4, 1, 1, 3}));
  EXPECT_EQ(MessagesShown(), 0);
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // A number beyond the points stops at its row: the rows below are kept.
  f->sgCurves->SetCells(1, 2, "2,3");
  // The law has five points, so 7 is out of range.
  f->sgCurves->SetCells(1, 3, "1-7");
  f->sgCurves->SetCells(1, 4, "4,5");
  EXPECT_FALSE(f->sgCurvesExit(f->sgCurves));
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_NE(Messages.Requests[0].Text.find("1-7"), std::string::npos) << Messages.Requests[0].Text;
  // The grid is left on the offending row, and the message above quotes its text.
  EXPECT_EQ(f->sgCurves->Row(), 3);
  // Rows are handled from top to bottom and stored one at a time: row 2 is already in the law when
  // row 3 fails, and row 4 has not been reached.
  EXPECT_EQ(law->PointsIndices[1], "2,3");
  EXPECT_EQ(law->PointsIndices[2], "");
  EXPECT_EQ(law->PointsIndices[3], "");
  // Not a list at all.
  f->sgCurves->SetCells(1, 3, "a-b");
  EXPECT_FALSE(f->sgCurvesExit(f->sgCurves));
  EXPECT_EQ(MessagesShown(), 2);
  // An empty cell keeps the stored list.
  f->sgCurves->SetCells(1, 3, "");
  f->sgCurves->SetCells(1, 1, "");
  EXPECT_TRUE(f->sgCurvesExit(f->sgCurves));
  EXPECT_EQ(law->PointsIndices[0], "1-2");
  // This list was typed before the failed passes; it is stored only now, when a pass gets as far
  // as row 4.
  EXPECT_EQ(law->PointsIndices[3], "4,5");
  f->rgLoading->Buttons(0)->Click();
  EXPECT_EQ(law->LoadingType, model::ltStretching);
  ExpectRoundTrip();
}

// In the program's graph window: the table's points as black markers
// joined by a line; the hysteresis branches in their colours (first black,
// then red, red, grey, grey, black), a branch of one point as a marker.
TEST_F(PointLawFormsTest, TheTablePreviewOpensInTheGraphWindowWithBlackMarkers) {
  // While this object exists, previews go to the graph window and are collected in shots.Shown,
  // not in RecordedStaticPlots().
  TStaticPlotShots shots;
  auto* table = Open<forms::TBFrcPointsSymbForm>(std::string("type=points_s; ") + FivePoints);
  ASSERT_NE(table, nullptr);
  shots.ShotName = "forms_point_table_plot";
  table->tbtnVisualize->Click();
  ASSERT_EQ(shots.Shown.size(), 1u);
  {
    const TShownPlot& plot = shots.Shown[0];
    EXPECT_EQ(plot.Caption, base::LocalisedStrings(652));
    EXPECT_EQ(plot.Owner, table);
    ASSERT_EQ(plot.Curves.size(), 1u);
    const TShownCurve& c = plot.Curves[0];
    // Only the start of the caption is compared; whatever follows the localised part is left open.
    EXPECT_EQ(c.Caption.substr(0, base::LocalisedStrings(475).size()), base::LocalisedStrings(475));
    EXPECT_EQ(c.Color, ui::clBlack);
    EXPECT_EQ(c.MarkerIndex, 3);
    EXPECT_TRUE(c.MarkedLine);
    // The table's five points, the last through the identifier kk = 20.
    EXPECT_EQ(c.X, (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.Y, (std::vector<float>{0, 10, 15, 18, 20}));
  }
  EXPECT_TRUE(forms::RecordedStaticPlots().empty());
}

TEST_F(PointLawFormsTest, TheHysteresisPreviewOpensInTheGraphWindowInTheBranchColours) {
  TStaticPlotShots shots;
  auto* hyst = Open<forms::TBFrcHysterForm>(std::string("type=hysteresis; ") + FivePoints +
                                             " points_1=1-3; points_2=4; points_5=3-5;");
  ASSERT_NE(hyst, nullptr);
  shots.ShotName = "forms_hysteresis_plot";
  hyst->tbtnVisualize->Click();
  ASSERT_EQ(shots.Shown.size(), 1u);
  const TShownPlot& plot = shots.Shown[0];
  EXPECT_EQ(plot.SelectedWidth, 4);
  EXPECT_EQ(plot.GraphsWidth, 2);
  // Branches without points are left out, so the three curves are branches 1, 2 and 5, and the
  // index of a curve is not its branch number.
  ASSERT_EQ(plot.Curves.size(), 3u);
  EXPECT_EQ(plot.Curves[0].Color, ui::clBlack);
  EXPECT_EQ(plot.Curves[1].Color, ui::clRed);
  // Branch 5 keeps its own colour although it is the third curve: colours go by branch, not by
  // position in the plot.
  EXPECT_EQ(plot.Curves[2].Color, ui::clGray);
  // Index 0 goes with a branch drawn as a line, index 3 with one drawn as a marker.
  EXPECT_EQ(plot.Curves[0].MarkerIndex, 0);
  // Branch 2 is the single point (3, 18).
  EXPECT_EQ(plot.Curves[1].MarkerIndex, 3);
  EXPECT_EQ(plot.Curves[1].X, (std::vector<float>{3}));
  EXPECT_EQ(plot.Curves[1].Y, (std::vector<float>{18}));
  // Branch 1 linear through (0,0) (1,10) (2,15).
  EXPECT_NEAR(plot.Curves[0].At(0.5), 5, 1e-4);
  EXPECT_NEAR(plot.Curves[0].At(1.5), 12.5, 1e-4);
  EXPECT_TRUE(forms::RecordedStaticPlots().empty());
}

TEST_F(PointLawFormsTest, TheHysteresisPreviewResamplesEveryBranchAndVerifyReports) {
  auto* f = Open<forms::TBFrcHysterForm>(std::string("type=hysteresis; ") + FivePoints +
                                          " points_1=1-3; points_2=4; points_5=3-5;");
  ASSERT_NE(f, nullptr);
  f->tbtnVisualize->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  const forms::TStaticPlot& plot = forms::RecordedStaticPlots()[0];
  ASSERT_EQ(plot.Curves.size(), 3u);
  EXPECT_EQ(plot.Curves[0].Caption, f->sgCurves->Cells(0, 1));
  // A branch of several points is drawn as 100 samples from its first abscissa to its last, here
  // from 0 to 2.
  ASSERT_EQ(plot.Curves[0].X.size(), 100u);
  // Order 1 over (0,0) (1,10) (2,15): linear pieces.
  EXPECT_DOUBLE_EQ(plot.Curves[0].X.front(), 0);
  EXPECT_NEAR(plot.Curves[0].X.back(), 2, 1e-12);
  for (size_t i = 0; i < 100; ++i) {
    const double x = plot.Curves[0].X[i];
    // The slope is 10 up to x = 1 and 5 beyond it, which gives 15 at x = 2.
    const double expected = x <= 1 ? 10 * x : 10 + 5 * (x - 1);
    EXPECT_NEAR(plot.Curves[0].Y[i], expected, 1e-9) << x;
  }
  // A branch of one point is the point.
  EXPECT_EQ(plot.Curves[1].X, (std::vector<double>{3}));
  EXPECT_EQ(plot.Curves[1].Y, (std::vector<double>{18}));
  // The last point is kk = 20.
  EXPECT_NEAR(plot.Curves[2].Y.back(), 20, 1e-9);
  f->tbtnVerify->Click();
  // All missing branches are reported in a single message.
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_NE(Messages.Requests[0].Text, base::LocalisedStrings(553)) << "branches 3, 4 and 6 are missing";
}

TEST_F(PointLawFormsTest, TheLineIdentifierMustNameAnIdentifierOfTheModel) {
  auto* f = Open<forms::TBFrcLinesForm>(
      "type=linelist; lineidentifier=kk; lines={ 0 0 L 1 1 L continuum 0 0 L 1 2 L };");
  ASSERT_NE(f, nullptr);
  auto* law = static_cast<model::TBFrcLineList*>(Holder->Force());
  EXPECT_EQ(f->ComboEdit1->Text(), "Lines: 2");
  // The record names no argument, so this is the law's default. The buttons follow the order of
  // the enumeration, which allows the direct comparison.
  EXPECT_EQ(f->rgForceType->ItemIndex(), int(model::bfdtV));
  Model.IdentifierList->AddIdentifier("gear", 2.0, true, model::posLast, "");
  // On this form edMultiplier holds the line identifier, not a multiplier; the factor for the
  // ordinate is in edFactorY.
  Type(f, f->edMultiplier, "gear");
  EXPECT_EQ(law->LineIdentifier, "gear");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // A number is a constant but no identifier: 214, the stored name stays.
  Type(f, f->edMultiplier, "3");
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "Neither a number nor a valid name: 3");
  EXPECT_EQ(law->LineIdentifier, "gear");
  // The refused text is also taken out of the edit, so form and law agree again.
  EXPECT_EQ(f->edMultiplier->Text(), "gear");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // A new name becomes an identifier of the model through the edit's check,
  // and so selects the curve.
  Type(f, f->edMultiplier, "lane");
  EXPECT_NE(Model.IdentifierList->FindByName("lane"), nullptr);
  EXPECT_EQ(law->LineIdentifier, "lane");
  // Still the one message from the refused number: creating the new identifier raises none.
  EXPECT_EQ(MessagesShown(), 1);
  Type(f, f->edFactorY, "kk/4");
  EXPECT_EQ(law->MultiplierY, "kk/4");
  f->cbContinuousIdentifier->SetChecked(true);
  f->cbContinuousIdentifier->OnClick(f->cbContinuousIdentifier);
  EXPECT_TRUE(law->ContinuousIdentifier);
  f->rgForceType->Buttons(2)->Click();
  EXPECT_EQ(law->ForceDescriptionType, model::bfdtT);
  // The family editor takes the whole list.
  forms::LawCurveListEditor() = [](forms::TDataForm*, const std::string&, curves::TContinuumList& List) {
    List.AddNew()->ReadFromString("0 0 L\n1 3 L\n");
    return true;
  };
  f->ComboEdit1->ButtonClick();
  EXPECT_EQ(law->LineList->Count(), 3);
  EXPECT_EQ(f->ComboEdit1->Text(), "Lines: 3");
  ExpectRoundTrip();
}

TEST_F(PointLawFormsTest, TheNonlinearSpringAndDamperEditTheirCurves) {
  auto* f = Open<forms::TBFrcEPlastNonLForm>("type=eplast_nonl; spring={ -1 -10 L 0 0 L 1 10 L };");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ceSpring->Text(), "Curve of 3 points");
  // The record describes only the spring; the damper's two points come from the law itself.
  EXPECT_EQ(f->ceDamper->Text(), "Curve of 2 points") << "the default damper";
  std::vector<forms::TLawCurveRequest> seen;
  // Serves both buttons. The request is copied into the list because the reference is good only
  // during the call.
  forms::LawCurveEditor() = [&](forms::TDataForm*, const forms::TLawCurveRequest& R, curves::TCustomContinuum& C) {
    seen.push_back(R);
    C.Clear();
    return C.ReadFromString("-2 -4 L\n0 0 L\n1 1 L\n2 4 L\n");
  };
  // The damper is opened first, so seen[0] is its request and seen[1] the spring's.
  f->ceDamper->ButtonClick();
  f->ceSpring->ButtonClick();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Caption, "Damper");
  // A lower limit that is not below the upper one stands for no limits at all.
  EXPECT_GE(seen[0].XMin, seen[0].XMax) << "the damper's axis is not bounded";
  EXPECT_EQ(seen[1].Caption, "Spring");
  EXPECT_EQ(seen[1].XMin, -1000000);
  EXPECT_EQ(seen[1].XMax, 1000000);
  EXPECT_TRUE(seen[1].Symbolic);
  EXPECT_TRUE(seen[1].Types == (curves::TCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline}));
  EXPECT_EQ(f->ceSpring->Text(), "Curve of 4 points");
  EXPECT_EQ(f->ceDamper->Text(), "Curve of 4 points");
  // One step for each accepted curve.
  EXPECT_EQ(Editor->Steps.size(), 2u);
  ExpectRoundTrip();
}

}  // namespace
}  // namespace zq::testing
