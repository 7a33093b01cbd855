// The input model's coordinate editor without its window: rows, types and
// labels of a four-bar with a floating body, stepping the marked crank with
// the loop kept closed (checked by Freudenstein's equation), the marks, the
// value cells, zeroing, and a loop that cannot close.

#include "cad/object/InpCoordinateEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/joints/Joint.h"
#include "model/tests/FourBarFixture.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::cad;
using modeltests::kDeg;

namespace {

using InpCoordinateEditor = modeltests::TFourBarFixture;

// A floating body on a fictitious joint with y held: x and z, then q0..q3.
const char* kFloating =
    "with body4; name=\"Float\"; ppjoint=0;\n  m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
    "with joint5; name=\"Hover\"; type=fict; bd1=\"Base0\"; bd2=\"Float\";\n  with fict; fixed=y;\n";

TEST_F(InpCoordinateEditor, RowsNumberTheKeptJointsCoordinatesWithTypesAndLabels) {
  ASSERT_TRUE(Open(40 * kDeg, kFloating));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  const struct {
    const char* Label;
    int Type;
  } rows[] = {
      {"CrankPivot 1a", model::ctRotation},  {"CouplerPin 1a", model::ctRotation},
      {"RockerPivot 1a", model::ctRotation}, {"RockerPin 1a(cut)", model::ctRotation},
      {"Hover 1c", model::ctTranslation},    {"Hover 2c", model::ctTranslation},
      {"Hover q0", model::ctQ0},             {"Hover q1", model::ctQ1},
      {"Hover q2", model::ctQ2},             {"Hover q3", model::ctQ3},
  };
  ASSERT_EQ(e.DataRowCount(), int(std::size(rows)));
  EXPECT_EQ(e.Cell(icValue, 0), Text(406));
  EXPECT_EQ(e.Cell(icLabel, 0), Text(408));
  for (int r = 1; r <= e.DataRowCount(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(e.Cell(icNumber, r), std::to_string(r));
    EXPECT_EQ(e.Cell(icLabel, r), rows[r - 1].Label);
    EXPECT_EQ(e.CoordinateType(r), rows[r - 1].Type);
  }
  // Values in general format with 12 digits: the crank's 40 degrees.
  EXPECT_EQ(e.Cell(icValue, 1), "0.698131700798");
  // The unit quaternion of the floating body.
  EXPECT_EQ(e.Cell(icValue, 7), "1");
  // dx is a tenth of the model's size (1).
  EXPECT_DOUBLE_EQ(e.dxValue(), 0.1);
  // A right click on q2 names the set's first coordinate (row 7).
  e.RightClick(9);
  EXPECT_TRUE(e.QuaternionPopUp);
  EXPECT_EQ(e.jCalcFirstCoor, 7);
}

TEST_F(InpCoordinateEditor, SteppingTheFixedCrankKeepsTheLoopClosed) {
  ASSERT_TRUE(Open(40 * kDeg));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  ASSERT_TRUE(e.ConstraintsMode());
  int views = 0;
  e.OnRefreshView = [&] { ++views; };
  e.ClickMark(icFix, 1);
  e.ClickMark(icStep, 1);
  EXPECT_EQ(e.FixValue(1), 1);
  e.ComputePosition(cpCompute);
  EXPECT_NEAR(Loop(), 0, 1e-9);
  EXPECT_EQ(e.StatusText, Text(100) + " = 1");
  for (int k = 1; k <= 3; ++k) {
    e.ComputePosition(cpStepUp);
    EXPECT_NEAR(Joint("CrankPivot")->GetCoordinate(0), 40 * kDeg + k * 0.1, 1e-11) << k;
    EXPECT_NEAR(Loop(), 0, 1e-9) << k;
    EXPECT_EQ(e.Cell(icValue, 1), FloatToStrGeneral(Joint("CrankPivot")->GetCoordinate(0), 12));
  }
  e.ComputePosition(cpStepDown);
  EXPECT_NEAR(Joint("CrankPivot")->GetCoordinate(0), 40 * kDeg + 0.2, 1e-11);
  EXPECT_NEAR(Loop(), 0, 1e-9);
  EXPECT_EQ(views, 5);
  EXPECT_TRUE(Shown.empty()) << AllShown();
  // Unmarked rows other than those the loop moves keep their values; with
  // the model time past 0 a step changes nothing.
  e.ModelTime = [] { return 0.5; };
  const double before = Joint("CrankPivot")->GetCoordinate(0);
  e.ComputePosition(cpStepUp);
  EXPECT_NEAR(Joint("CrankPivot")->GetCoordinate(0), before, 1e-12);
}

TEST_F(InpCoordinateEditor, StepsByTypeAndQuaternionStepsNeverExceedATenth) {
  ASSERT_TRUE(Open(40 * kDeg, kFloating));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  e.SetConstraintsMode(false);
  EXPECT_FALSE(Model.ComputeConstraintsByDrag);
  e.SetdxValue(0.5);
  e.SetdaValue(0.02);
  for (int r : {2, 5, 8}) e.ClickMark(icStep, r);
  std::vector<double> before;
  for (int r = 1; r <= e.DataRowCount(); ++r) before.push_back(e.Coordinate(r));
  e.ComputePosition(cpStepUp);
  for (int r = 1; r <= e.DataRowCount(); ++r) {
    const double step = r == 2 ? 0.02 : r == 5 ? 0.5 : r == 8 ? 0.1 : 0.0;
    EXPECT_NEAR(e.Coordinate(r), before[size_t(r - 1)] + step, 1e-11) << r;
  }
}

TEST_F(InpCoordinateEditor, MarksFollowClicksKeysAndFixValues) {
  ASSERT_TRUE(Open(40 * kDeg));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  // Clicks toggle with two blanks; the fix column sets the fix value.
  e.ClickMark(icFix, 2);
  EXPECT_EQ(e.Cell(icFix, 2), "  ");
  EXPECT_EQ(e.FixValue(2), 1);
  EXPECT_EQ(e.DrawnMark(icFix, 2), imFixed);
  e.ClickMark(icFix, 2);
  EXPECT_EQ(e.Cell(icFix, 2), "");
  EXPECT_EQ(e.FixValue(2), 0);
  EXPECT_EQ(e.DrawnMark(icFix, 2), imNone);
  // Enter toggles with one blank.
  e.EnterMark(icStep, 3);
  EXPECT_EQ(e.Cell(icStep, 3), " ");
  EXPECT_EQ(e.DrawnMark(icStep, 3), imStep);
  e.EnterMark(icStep, 3);
  EXPECT_EQ(e.DrawnMark(icStep, 3), imNone);
  // The header rows show both images.
  EXPECT_EQ(e.DrawnMark(icFix, 0), imFixed);
  EXPECT_EQ(e.DrawnMark(icStep, 0), imStep);
  // A row with fix value 2 never keeps a step mark.
  e.SetFixValue(4, 2);
  e.ClickMark(icStep, 4);
  EXPECT_EQ(e.Cell(icStep, 4), "  ");
  EXPECT_EQ(e.DrawnMark(icFix, 4), imNotStepped);
  EXPECT_EQ(e.Cell(icStep, 4), "");
  e.ClickMark(icStep, 4);
  e.ClickMark(icFix, 4);
  EXPECT_EQ(e.Cell(icStep, 4), "");
  EXPECT_EQ(e.Cell(icFix, 4), "");
  EXPECT_EQ(e.FixValue(4), 2);
}

TEST_F(InpCoordinateEditor, ValueCellsEmptyBadAndChanged) {
  ASSERT_TRUE(Open(40 * kDeg));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  int views = 0;
  e.OnRefreshView = [&] { ++views; };
  // An emptied cell sets the coordinate to 0 without a recomputation.
  e.SetCell(icValue, 2, "");
  EXPECT_TRUE(e.CommitCoordinateCell(2));
  EXPECT_EQ(e.Coordinate(2), 0);
  EXPECT_EQ(views, 0);
  // A text that is no number: 411, refused, nothing changed.
  const double crank = e.Coordinate(1);
  e.SetCell(icValue, 1, "1,5x");
  EXPECT_FALSE(e.CommitCoordinateCell(1));
  ASSERT_EQ(Shown.size(), 1u) << AllShown();
  EXPECT_EQ(Shown[0], Text(411));
  EXPECT_EQ(e.Coordinate(1), crank);
  EXPECT_EQ(views, 0);
  // A new crank angle with the crank fixed: stored, the loop closed, the
  // model modified.
  e.ClickMark(icFix, 1);
  Model.SetModified(false);
  e.SetCell(icValue, 1, " 1.2 ");
  EXPECT_TRUE(e.CommitCoordinateCell(1));
  EXPECT_EQ(views, 1);
  EXPECT_NEAR(Joint("CrankPivot")->GetCoordinate(0), 1.2, 1e-12);
  EXPECT_NEAR(Loop(), 0, 1e-9);
  EXPECT_TRUE(Model.Modified());
}

TEST_F(InpCoordinateEditor, ZeroingAsksFirst) {
  ASSERT_TRUE(Open(40 * kDeg));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  e.SetConstraintsMode(false);
  Answer = platform::mrNo;
  e.ZeroCoordinates();
  ASSERT_EQ(Shown.size(), 1u) << AllShown();
  EXPECT_EQ(Shown[0], Text(409));
  EXPECT_NEAR(Joint("CrankPivot")->GetCoordinate(0), 40 * kDeg, 1e-12);
  Answer = platform::mrYes;
  e.ZeroCoordinates();
  for (const char* name : {"CrankPivot", "CouplerPin", "RockerPivot"})
    EXPECT_EQ(Joint(name)->GetCoordinate(0), 0) << name;
  for (int r = 1; r <= e.DataRowCount(); ++r) EXPECT_EQ(e.Cell(icValue, r), "0") << r;
}

TEST_F(InpCoordinateEditor, ALoopThatCannotCloseShows977AndPutsTheCoordinatesBack) {
  ASSERT_TRUE(Open(40 * kDeg));
  TInpCoordinateEditor e;
  e.SetZQObject(&Model);
  e.ComputePosition(cpCompute);
  ASSERT_NEAR(Loop(), 0, 1e-9);
  std::vector<double> closed;
  for (int r = 1; r <= e.DataRowCount(); ++r) closed.push_back(e.Coordinate(r));
  // Crank and rocker both held: turning the crank leaves the loop no way to
  // close.
  int stops = 0;
  e.OnStopTimer = [&] { ++stops; };
  e.ClickMark(icFix, 1);
  e.ClickMark(icFix, 3);
  e.ClickMark(icStep, 1);
  e.SetdaValue(0.3);
  e.ComputePosition(cpStepUp);
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(Shown.back(), Text(977));
  EXPECT_EQ(stops, 1);
  for (int r = 1; r <= e.DataRowCount(); ++r) {
    EXPECT_EQ(e.Coordinate(r), closed[size_t(r - 1)]) << r;
    EXPECT_EQ(e.Cell(icValue, r), FloatToStrGeneral(closed[size_t(r - 1)], 12)) << r;
  }
  EXPECT_NEAR(Joint("CrankPivot")->GetCoordinate(0), closed[0], 1e-15);
}

}  // namespace
