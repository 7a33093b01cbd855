#pragma once
// The coordinate editor's work on the simulation model, without windows:
// the table of one model object's generalized coordinates and velocities
// (one row per coordinate: its subsystem, index, type and comment, and the
// six cell texts the window shows), typed values, fixation and stepping
// marks, stepping of the marked coordinates, closing of the cut chains
// after each change, the static equilibrium, and the editor's file and
// state commands (fixation files, ".xv" files, zeroing, the Euler-parameter
// hand-off to the orientation calculator, the user message).
//
// Cells: column 0 "subsystem.index", 1 the fixation toggle (a blank when
// set), 2 the stepping mark (a blank when set), 3 the position, 4 the
// velocity, 5 the comment. Row 0 is the heading; data rows count from 1.
// Markers are the subsystems' IndxG: 0 free, 1 fixed, 2 the dependent Euler
// parameter of its set; only the first SizeCount coordinates of a
// subsystem carry one.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/joints/JointCoordinateTypes.h"

namespace zq::model {
class TZQMBSObject;
class TJoint;
}  // namespace zq::model

namespace zq::linan {

// Coordinate types of a row (the joints' own).
using model::TCoordinateType;
using model::ctTranslation;
using model::ctRotation;
using model::ctQ0;
using model::ctQ1;
using model::ctQ2;
using model::ctQ3;

// Columns of the table.
inline constexpr int colIndex = 0, colFix = 1, colStep = 2, colValue = 3, colVelocity = 4, colComment = 5;
inline constexpr int CoordColumnCount = 6;

// Stepping commands of ComputePosition.
inline constexpr int meNone = 0, mePlus = 1, meTake = 2, meMinus = 3;

struct TCoordinateRow {
  int Type = ctTranslation;
  int Index = 0;      // 1-based within its simulation subsystem
  int Subsystem = 0;  // global number of that subsystem
  std::string Comment;
};

// Work of the shell that the editor calls: empty entries do nothing. The
// window layer fills them at start-up (linan/ui).
struct TCoordinateEditorServices {
  // After a change of coordinates: recompute the trees and draw.
  std::function<void()> RecomputeAndRedraw;
  std::function<void()> RepaintAnimationWindows;
  // The orientation calculator, shown with the set of four Euler parameters
  // and their rates; it answers through Accept (the editor's
  // AcceptDataFromCalculator) when the user takes its values. Empty: the
  // command does nothing.
  std::function<void(const std::array<double, 8>& Quaternion,
                     std::function<void(const std::array<double, 8>& Quaternion)> Accept)>
      ShowOrientationCalculator;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("RecomputeAndRedraw", RecomputeAndRedraw);
    Visit("RepaintAnimationWindows", RepaintAnimationWindows);
    Visit("ShowOrientationCalculator", ShowOrientationCalculator);
  }
};
TCoordinateEditorServices& CoordinateEditorServices();

// Value texts of the table: general format, 12 significant digits.
std::string CoordinateText(double Value);

class TCoordinateEditor {
 public:
  TCoordinateEditor();
  ~TCoordinateEditor();
  TCoordinateEditor(const TCoordinateEditor&) = delete;
  TCoordinateEditor& operator=(const TCoordinateEditor&) = delete;

  // ---- coordinates of the simulation model
  // Position (cType 1) or velocity (2) iCoor (from 1) of subsystem ISubs;
  // 0 outside the subsystem's vectors.
  static double GetCoordinate(int ISubs, int cType, int iCoor);
  static void SetCoordinate(int ISubs, int cType, int iCoor, double Value);
  // The marker of a row: IndxG, or -1 for a row beyond its subsystem's
  // SizeCount (neither fixed nor stepped).
  int Marker(int Row) const;

  // ---- binding
  model::TZQMBSObject* ZQProblem() const { return fZQProblem; }
  model::TZQMBSObject* ZQObject() const { return fZQObject; }
  // The model served: dx a tenth of its size, the dependent Euler
  // parameters marked, the subsystem names, the table of the model itself,
  // then its fixation file read when there is one (10281 when it does not
  // fit).
  void SetZQProblem(model::TZQMBSObject* Value);
  // The table of one object's coordinates.
  void SetZQObject(model::TZQMBSObject* Value);
  // The caption of the subsystem picker: the object's full name.
  std::string SubsystemCaption;
  // The model has subsystems the picker can offer.
  bool HasSubsystems = false;
  bool FirstLoad = true;
  // The steady button may run: no Euler-parameter sets in the model and a
  // first subsystem not on articulated equations.
  bool SteadyVisible = false;
  bool SteadyEnabled = false;

  // ---- table
  int RowCount() const { return int(fCells.size()); }  // heading included
  int DataRowCount() const { return RowCount() - 1; }
  const TCoordinateRow& Row(int r) const { return fRows.at(size_t(r - 1)); }
  const std::string& Cell(int Col, int Row) const;
  void SetCell(int Col, int Row, const std::string& Text);
  bool IsDataRow(int Row) const { return Row >= 1 && Row < RowCount(); }
  // Columns 3 and 4 of every row from the model.
  void RefreshCoordinates();
  // The table built again for the same object.
  void RefreshNumberChanged();

  // ---- editing
  bool ReadOnly = false;
  // A click (FromKey false) or Enter on column 1 or 2 of a data row.
  void ToggleCell(int Col, int Row, bool FromKey);
  // Takes the text of a value cell (3 position, 4 velocity): an empty cell
  // is 0; a text that is no number shows 411 and answers false.
  bool ApplyCellValue(int Col, int Row);

  // ---- stepping and closing
  double dxValue = 0.1, daValue = 0.1;
  bool ConstraintsMode() const { return fConstraintsMode; }
  void SetConstraintsMode(bool Value);
  // 1 step up, 3 down, 2 take the grid values, 0 nothing to take; then the
  // chains closed (ConstraintsMode) and the table refreshed. An exception
  // stops the timer (OnStopTimer) and puts back the state from before the
  // call.
  void ComputePosition(int mEvent);
  void StepCoordinates(double d);
  // Closes the cut chains of every tree: true when they closed.
  bool CloseChains();
  bool CalculationProcess = false;
  std::string StatusText;
  // The static equilibrium of tree 1 through SolveStaticEquilibrium.
  bool SteadyPosition();

  // ---- files and commands
  // Asks 409 (Tag 1, coordinates) or 410 (2, velocities); zeroes on Yes;
  // in every case the Euler parameters normalised and the table rebuilt.
  void ZeroCoordinates(int Tag);
  std::string FixationFileName() const;
  // Model folder of the served model.
  std::string ModelFolder() const;
  // 0 or an input/output error code.
  int SaveFixation(const std::string& FileName);
  // False (10281 shown, markers unchanged) when the file does not fit.
  bool ReadFixation(const std::string& FileName);
  bool ReadFixationFromSubsystem();
  bool HasFixedCoordinate() const;
  bool CanReadFixationFromSubsystem() const;
  // ".xv" commands.
  int LoadXv(bool Dialog);
  void ReadXVFile(const std::string& FullName);
  int SaveXv(bool Dialog);
  void BackToInputCoordinates();
  // A right click on an Euler-parameter row: the set of that row.
  bool PickQuaternion(int Row);
  bool QuaternionPopUp = false;
  std::array<double, 8> cQuaternion{1, 0, 0, 0, 0, 0, 0, 0};
  int jCalcFirstCoor = -1, jCalcSubsystem = -1;
  // The orientation calculator with cQuaternion.
  void ShowCalculator();
  // The calculator's answer: four Euler parameters (normalised here) and
  // their four rates into the picked set.
  void AcceptDataFromCalculator(const std::array<double, 8>& Q);
  // The equations libraries' user message (code 100).
  void UserMessage();

  // ---- events (empty: nothing)
  std::function<void()> OnCoordinateChanged;
  std::function<void()> OnStartEquilibrium;
  std::function<void()> OnEndEquilibrium;
  std::function<void()> OnStopTimer;
  // The table's content changed (the window repaints and resizes).
  std::function<void()> OnTableChanged;

 private:
  void Changed();
  void StopTimer();
  void MarkModified();
  void FillRows(model::TZQMBSObject* Value);
  void FillJointCoordinateTypes(model::TJoint* Joint, size_t Start);
  void SyncFixationCells();
  model::TZQMBSObject* fZQProblem = nullptr;
  model::TZQMBSObject* fZQObject = nullptr;
  bool fConstraintsMode = true;
  std::vector<TCoordinateRow> fRows;
  std::vector<std::array<std::string, CoordColumnCount>> fCells;
};

}  // namespace zq::linan
