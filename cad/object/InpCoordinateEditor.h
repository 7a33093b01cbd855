#pragma once
// The coordinate editor of the input model, without windows: one row per
// generalized coordinate of the model's kept joints (the numbering of the
// loop closure: row r is coordinate r of the model's iXArray), its type and
// label, typed values, fixing and step marks, stepping of the marked
// coordinates, zeroing, and the recomputation of the configuration after
// every change, with the cut loops closed when the constraints mode is on.
//
// Cells: column 0 the coordinate number, 1 the fix mark, 2 the step mark
// (a non-empty cell: the row is stepped), 3 the value (general format, 12
// digits), 4 the label. Row 0 is the heading; data rows count from 1. The
// fix values are the model's iFixArray: 0 free, 1 fixed by the user, 2 not
// stepped.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/joints/JointCoordinateTypes.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::cad {

// Columns of the table.
inline constexpr int icNumber = 0, icFix = 1, icStep = 2, icValue = 3, icLabel = 4;
inline constexpr int InpCoordColumnCount = 5;

// Events of ComputePosition.
inline constexpr int cpCompute = 0, cpStepUp = 1, cpTakeGrid = 2, cpStepDown = 3;

// The mark a cell of column 1 or 2 shows (the window draws the images).
enum TInpCoordMark : int { imNone = -1, imStep = 0, imFixed = 1, imNotStepped = 2 };

class TInpCoordinateEditor {
 public:
  TInpCoordinateEditor();
  // Unbinds the model's drag event.
  ~TInpCoordinateEditor();
  TInpCoordinateEditor(const TInpCoordinateEditor&) = delete;
  TInpCoordinateEditor& operator=(const TInpCoordinateEditor&) = delete;

  // ---- binding
  model::TZQMBSObject* ZQObject() const { return fZQObject; }
  // Binds the model and builds the table: dx a tenth of the model's size,
  // the coordinates counted and numbered, a row per coordinate with its
  // type and label, the constraints mode from the model's
  // ComputeConstraintsByDrag. Null unbinds.
  void SetZQObject(model::TZQMBSObject* Value);
  // The table built again for the same model (the number of coordinates
  // changed).
  void RefreshNumberChanged() { SetZQObject(fZQObject); }

  // ---- table
  int RowCount() const { return int(fCells.size()); }  // heading included
  int DataRowCount() const { return RowCount() - 1; }
  bool IsDataRow(int Row) const { return Row >= 1 && Row < RowCount(); }
  const std::string& Cell(int Col, int Row) const;
  void SetCell(int Col, int Row, const std::string& Text);
  // The coordinate type of a data row (model::TCoordinateType).
  int CoordinateType(int Row) const;
  // Column 3 of every row from the model's coordinates.
  void RefreshCoordinates();

  // ---- the model's coordinates (coordinate n of row n)
  int CoordinateCount() const;
  double Coordinate(int Row) const;
  void SetCoordinate(int Row, double Value);
  int FixValue(int Row) const;
  void SetFixValue(int Row, int Value);

  // ---- steps and mode
  double dxValue() const { return fDXValue; }
  void SetdxValue(double Value) { fDXValue = Value; }
  double daValue() const { return fDAValue; }
  void SetdaValue(double Value) { fDAValue = Value; }
  bool ConstraintsMode() const { return fConstraintsMode; }
  // Stored here and in the model's ComputeConstraintsByDrag.
  void SetConstraintsMode(bool Value);

  // ---- computing
  // 0 compute, 1 step up, 2 take the grid, 3 step down: the grid values
  // taken (events 1-3), then the joints' kinematics and body poses, or the
  // loops closed in the constraints mode (a failure shows 977, stops the
  // timer and puts the coordinates back); the status text, the grid, the
  // view refreshed. An error stops the timer.
  void ComputePosition(int Event);
  // Every row's value from column 3, plus the step of the marked rows for
  // a nonzero Sign; nothing unless the model time is 0.
  void TakeGridValues(int Sign);
  // The value cell of Row: empty sets the coordinate to 0 without a
  // recomputation; a text that is no number shows 411 and answers false;
  // a changed value is stored, the grid taken and the model marked
  // modified.
  bool CommitCoordinateCell(int Row);
  // Asks 409; on Yes every coordinate is zeroed and the grid taken.
  void ZeroCoordinates();
  bool CalculationProcess = false;
  std::string StatusText;

  // ---- marks
  // A left click on column 1 or 2 of a data row.
  void ClickMark(int Col, int Row);
  // Enter on column 1 or 2 of a data row.
  void EnterMark(int Col, int Row);
  // The mark drawn in column 1 or 2 of Row (the header shows the column's
  // image); drawing clears the step mark of a row beyond the coordinates or
  // with fix value 2.
  TInpCoordMark DrawnMark(int Col, int Row);
  // A right click on a data row: on a quaternion row the number of the
  // quaternion's first coordinate goes to jCalcFirstCoor.
  void RightClick(int Row);
  int jCalcFirstCoor = -1;
  bool QuaternionPopUp = false;

  // ---- hooks (empty: nothing)
  // The global model time (0 when empty).
  std::function<double()> ModelTime;
  // After every computation: the views repaint.
  std::function<void()> OnRefreshView;
  // The step timer stops.
  std::function<void()> OnStopTimer;
  // The table's content changed.
  std::function<void()> OnTableChanged;
  // The model was changed by an edit. The program leaves it empty: the
  // model's own modified event already tells its editor.
  std::function<void()> OnModified;

 private:
  void StopTimer();
  void Changed();
  void WriteValues();
  double StepOf(int Row) const;
  model::TZQMBSObject* fZQObject = nullptr;
  double fDXValue = 0.1, fDAValue = 0.1;
  bool fConstraintsMode = true;
  std::vector<int> fTypes;  // per data row
  std::vector<std::array<std::string, InpCoordColumnCount>> fCells;
};

}  // namespace zq::cad
