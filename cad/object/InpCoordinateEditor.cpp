/*
 * Keeps a grid of text cells in step with the coordinate and fix arrays of a bound model. Binding
 * builds the rows and hooks the model's drag event, so changes can come from the grid or from a
 * drag. Typed values go from the cells to iXArray, the kinematics or the loop closure runs on the
 * model, and WriteValues brings the array back as text. Code that changes iXArray directly must
 * rewrite the value column before ComputePosition(cpTakeGrid), or the old texts win.
 */
#include "cad/object/InpCoordinateEditor.h"

#include <cmath>
#include <exception>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

namespace {

std::string Text(int N) { return base::LocalisedStrings(N); }

void ShowError(int N) { base::ShowProgramMessage(Text(N), base::mtError, {base::mbOK}, 0, false); }

std::string ValueText(double Value) { return FloatToStrGeneral(Value, 12); }

// Calling an empty std::function throws, so a hook that is not set is skipped.
template <class F>
void Call(const F& f) {
  if (f) f();
}

}  // namespace

TInpCoordinateEditor::TInpCoordinateEditor() { fCells.push_back({}); }

// The drag hook captures this editor, so it must be cleared before the editor goes; the model has
// to outlive the editor or be unbound first.
TInpCoordinateEditor::~TInpCoordinateEditor() {
  if (fZQObject) fZQObject->OnDragCoordinatesCompute = nullptr;
}

// ---------------------------------------------------------------- binding

void TInpCoordinateEditor::SetZQObject(model::TZQMBSObject* Value) {
  if (fZQObject && fZQObject != Value) fZQObject->OnDragCoordinatesCompute = nullptr;
  fZQObject = Value;
  fTypes.clear();
  fCells.assign(1, {});
  fCells[0][icValue] = Text(406);
  fCells[0][icLabel] = Text(408);
  if (!Value) {
    Changed();
    return;
  }
  model::TZQMBSObject& M = *Value;
  fDXValue = 0.1 * M.ObjectSize();
  // The row loop below reads iXArray up to n without a range check, so the array must hold n
  // entries by then.
  const int32_t n = M.GetNCoordinates();
  M.SetNCoordinates(n);
  // A coordinate that no kept joint claims stays a translation with an empty label.
  fTypes.assign(size_t(std::max(n, 0)), model::ctTranslation);
  std::vector<std::string> labels(fTypes.size());
  // The kept joints in element order, each with its coordinates from its
  // number on.
  const int32_t nj = M.ElementCount(numerics::etJoint, true, true);
  for (int32_t i = 0; i < nj; ++i) {
    auto* joint = dynamic_cast<model::TJoint*>(M.GetElement(i, numerics::etJoint, true));
    if (!joint || joint->CanRemoveJoint()) continue;
    const int32_t nd = std::max(joint->NDOF(), 0);
    const std::vector<int> types = model::JointCoordinateTypes(joint);
    const std::string name = M.GetElementFullName(joint, false);
    for (int32_t j = 1; j <= nd; ++j) {
      // inpCoorIndex counts from 0 like iXArray, while j counts from 1: index 3 with j = 2 gives
      // at = 4, which is shown in row 5.
      const int32_t at = joint->inpCoorIndex + j - 1;
      if (at < 0 || at >= n) continue;
      const int type = size_t(j - 1) < types.size() ? types[size_t(j - 1)] : int(model::ctTranslation);
      fTypes[size_t(at)] = type;
      labels[size_t(at)] = model::JointCoordinateLabel(name, j, type, joint->CutJoint());
    }
  }
  fCells.resize(fTypes.size() + 1);
  for (size_t r = 1; r < fCells.size(); ++r) {
    fCells[r] = {};
    fCells[r][icNumber] = IntToStr(int(r));
    fCells[r][icValue] = ValueText(M.iXArray[r - 1]);
    fCells[r][icLabel] = labels[r - 1];
  }
  fConstraintsMode = M.ComputeConstraintsByDrag;
  // While a body is dragged in a view the grid follows.
  M.OnDragCoordinatesCompute = [this](TObject*) {
    RefreshCoordinates();
    Changed();
  };
  Changed();
}

// ---------------------------------------------------------------- table

const std::string& TInpCoordinateEditor::Cell(int Col, int Row) const {
  static const std::string empty;
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= InpCoordColumnCount) return empty;
  return fCells[size_t(Row)][size_t(Col)];
}

void TInpCoordinateEditor::SetCell(int Col, int Row, const std::string& Text) {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= InpCoordColumnCount) return;
  fCells[size_t(Row)][size_t(Col)] = Text;
}

int TInpCoordinateEditor::CoordinateType(int Row) const {
  return Row >= 1 && size_t(Row) <= fTypes.size() ? fTypes[size_t(Row - 1)] : int(model::ctTranslation);
}

void TInpCoordinateEditor::WriteValues() {
  for (int r = 1; r < RowCount(); ++r)
    if (r <= CoordinateCount()) fCells[size_t(r)][icValue] = ValueText(Coordinate(r));
}

void TInpCoordinateEditor::RefreshCoordinates() {
  WriteValues();
  Changed();
}

void TInpCoordinateEditor::Changed() { Call(OnTableChanged); }

void TInpCoordinateEditor::StopTimer() { Call(OnStopTimer); }

// ---------------------------------------------------------------- coordinates

int TInpCoordinateEditor::CoordinateCount() const { return fZQObject ? int(fZQObject->iXArray.size()) : 0; }

double TInpCoordinateEditor::Coordinate(int Row) const {
  return Row >= 1 && Row <= CoordinateCount() ? fZQObject->iXArray[size_t(Row - 1)] : 0.0;
}

void TInpCoordinateEditor::SetCoordinate(int Row, double Value) {
  if (Row >= 1 && Row <= CoordinateCount()) fZQObject->iXArray[size_t(Row - 1)] = Value;
}

int TInpCoordinateEditor::FixValue(int Row) const {
  return fZQObject && Row >= 1 && size_t(Row) <= fZQObject->iFixArray.size() ? fZQObject->iFixArray[size_t(Row - 1)]
                                                                              : 0;
}

void TInpCoordinateEditor::SetFixValue(int Row, int Value) {
  if (fZQObject && Row >= 1 && size_t(Row) <= fZQObject->iFixArray.size())
    fZQObject->iFixArray[size_t(Row - 1)] = Value;
}

void TInpCoordinateEditor::SetConstraintsMode(bool Value) {
  fConstraintsMode = Value;
  if (fZQObject) fZQObject->ComputeConstraintsByDrag = Value;
}

// ---------------------------------------------------------------- computing

double TInpCoordinateEditor::StepOf(int Row) const {
  // With dx 0.25 a translation row moves by 0.25 and an Euler parameter by 0.1; with dx 0.04 both
  // move by 0.04.
  const int type = CoordinateType(Row);
  if (type == model::ctTranslation) return fDXValue;
  if (type == model::ctRotation) return fDAValue;
  // An Euler parameter moves by dx, never by more than 0.1.
  return std::fabs(fDXValue) > 0.1 ? 0.1 : fDXValue;
}

// The value is taken first and the step added on top: with Sign -1 and dx 0.1, a marked
// translation row showing 2 becomes 1.9, and its cell is rewritten so that the next take starts
// from 1.9. An empty text counts as 0; a text that is no number leaves the coordinate as it was,
// though a marked row is still stepped from there.
void TInpCoordinateEditor::TakeGridValues(int Sign) {
  if (ModelTime && ModelTime() != 0) return;
  for (int r = 1; r < RowCount() && r <= CoordinateCount(); ++r) {
    double value = 0;
    const std::string text = Trim(Cell(icValue, r));
    if (text.empty() || TryTextToFloat(text, value)) SetCoordinate(r, value);
    if (!Cell(icStep, r).empty() && Sign != 0) {
      SetCoordinate(r, Coordinate(r) + (Sign < 0 ? -StepOf(r) : StepOf(r)));
      fCells[size_t(r)][icValue] = ValueText(Coordinate(r));
    }
  }
}

void TInpCoordinateEditor::ComputePosition(int Event) {
  if (!fZQObject) return;
  model::TZQMBSObject& M = *fZQObject;
  // Copied before the grid is taken, so putting it back undoes typed values and steps alike.
  const std::vector<double> saved = M.iXArray;
  CalculationProcess = true;
  try {
    M.PrepareForConstraintComputations();
    if (Event == cpStepUp || Event == cpTakeGrid || Event == cpStepDown)
      TakeGridValues(Event == cpStepUp ? 1 : Event == cpStepDown ? -1 : 0);
    if (M.fNConstraints < 1 || !fConstraintsMode) {
      M.InpComputeLocalKinematics();
      M.ReleaseConstraintComputations(true);
    } else {
      if (!M.ComputeConstraints(false)) {
        // The loops did not close: the coordinates from before the change.
        StopTimer();
        base::ShowProgramMessage(Text(977), base::mtInformation, {base::mbOK}, 0, false);
        M.iXArray = saved;
        M.PrepareForConstraintComputations();
        M.ReleaseConstraintComputations(false);
      }
      StatusText = Text(100) + " = " + IntToStr(M.ObjectNDOF);
      // Closing the loops may move coordinates the user did not touch, and after a failure the
      // cells still hold the rejected texts, so the value column is rewritten in both cases.
      RefreshCoordinates();
    }
    Call(OnRefreshView);
  } catch (const std::exception&) {
    StopTimer();
  }
  // Reached after a caught exception too, so the flag does not stay set.
  CalculationProcess = false;
}

bool TInpCoordinateEditor::CommitCoordinateCell(int Row) {
  if (!IsDataRow(Row) || Row > CoordinateCount()) return true;
  const std::string text = Trim(Cell(icValue, Row));
  if (text.empty()) {
    SetCoordinate(Row, 0);
    return true;
  }
  double value = 0;
  if (!TryTextToFloat(text, value)) {
    ShowError(411);
    return false;
  }
  if (value != Coordinate(Row)) {
    SetCoordinate(Row, value);
    // Every row is written from the model, so uncommitted text in other rows is dropped before
    // ComputePosition reads the grid back. At model time 0 the new value passes through its
    // 12-digit text on the way: 0.12345678901234 ends as 0.123456789012.
    RefreshCoordinates();
    ComputePosition(cpTakeGrid);
    Changed();
    if (fZQObject) fZQObject->SetModified(true);
    Call(OnModified);
  }
  return true;
}

void TInpCoordinateEditor::ZeroCoordinates() {
  if (!fZQObject) return;
  if (base::ShowProgramMessage(Text(409), base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) !=
      platform::mrYes)
    return;
  for (double& x : fZQObject->iXArray) x = 0;
  // Must come before the take: TakeGridValues would otherwise read the old texts and put the old
  // coordinates back.
  RefreshCoordinates();
  ComputePosition(cpTakeGrid);
}

// ---------------------------------------------------------------- marks

void TInpCoordinateEditor::ClickMark(int Col, int Row) {
  if (!IsDataRow(Row) || (Col != icFix && Col != icStep)) return;
  std::string& cell = fCells[size_t(Row)][size_t(Col)];
  if (Row > CoordinateCount()) {
    fCells[size_t(Row)][icStep].clear();
  } else if (!cell.empty()) {
    cell.clear();
    if (Col == icFix) SetFixValue(Row, 0);
  } else if (Col == icStep) {
    cell = "  ";
  } else if (FixValue(Row) == 2) {
    // A click cannot fix a coordinate whose fix value is 2: the value stays, and the row loses its
    // step mark instead.
    fCells[size_t(Row)][icStep].clear();
  } else {
    cell = "  ";
    SetFixValue(Row, 1);
  }
  Changed();
}

void TInpCoordinateEditor::EnterMark(int Col, int Row) {
  if (!IsDataRow(Row) || (Col != icFix && Col != icStep)) return;
  std::string& cell = fCells[size_t(Row)][size_t(Col)];
  if (Row > CoordinateCount()) {
    fCells[size_t(Row)][icStep].clear();
    fCells[size_t(Row)][icFix].clear();
  } else if (!cell.empty()) {
    cell.clear();
    if (Col == icFix) SetFixValue(Row, 0);
  } else {
    cell = " ";
    if (Col == icFix) SetFixValue(Row, 1);
  }
  Changed();
}

// The fix column goes by iFixArray, the step column by the cell text. Drawing a fix cell can clear
// the step cell of the same row, so painting column 1 before column 2 shows the step mark already
// gone.
TInpCoordMark TInpCoordinateEditor::DrawnMark(int Col, int Row) {
  if (!fZQObject || Row < 0 || Row >= RowCount()) return imNone;
  if (Col == icFix) {
    if (Row == 0) return imFixed;
    if (Row > CoordinateCount() || FixValue(Row) == 2) {
      fCells[size_t(Row)][icStep].clear();
      return imNotStepped;
    }
    return FixValue(Row) == 1 ? imFixed : imNone;
  }
  if (Col == icStep) return Row == 0 || !Cell(icStep, Row).empty() ? imStep : imNone;
  return imNone;
}

void TInpCoordinateEditor::RightClick(int Row) {
  if (!IsDataRow(Row)) return;
  const int type = CoordinateType(Row);
  if (type < model::ctQ0 || type > model::ctQ3) return;
  // Row and type rise together along one quaternion as long as its four types are numbered
  // consecutively, so the result is the same whichever of its rows was clicked.
  jCalcFirstCoor = Row - type + 2;
  QuaternionPopUp = true;
}

}  // namespace zq::cad
