// The coordinate editor's file and state commands: zeroing, fixation
// files, ".xv" files, the orientation calculator and the user message.

#include <cmath>
#include <utility>
#include <vector>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "linan/CoordinateEditor.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::linan {

namespace {

// An empty std::function throws std::bad_function_call when called, so a service that nobody has
// installed is skipped.
void Call(const std::function<void()>& f) {
  if (f) f();
}

void ShowError(int N) {
  base::ShowProgramMessage(base::LocalisedStrings(N), base::mtError, {base::mbOK}, 0, false);
}

}  // namespace

void TCoordinateEditor::ZeroCoordinates(int Tag) {
  // Tag 2 means velocities and any other value coordinates. The same test picks the question here
  // and the action below, and the two must agree, or the user would confirm one operation and get
  // the other.
  const int text = Tag == 2 ? 410 : 409;
  if (base::ShowProgramMessage(base::LocalisedStrings(text), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                               false) == platform::mrYes &&
      sim::MainObject) {
    if (Tag == 2)
      sim::MainObject->SetZeroVelocities();
    else
      sim::MainObject->SetZeroCoordinates();
  }
  // The Euler parameters stay unit sets whatever the answer.
  if (sim::TreeList && sim::TreeList->Count() >= 1) sim::NormalizeTreeQuaternions(1);
  // The object is set again to itself after the state change and before the redraw callbacks. A
  // "No" answer passes through here too, because the quaternions may have been normalised in
  // between.
  SetZQObject(fZQObject);
  Call(CoordinateEditorServices().RecomputeAndRedraw);
  Call(CoordinateEditorServices().RepaintAnimationWindows);
}

std::string TCoordinateEditor::ModelFolder() const {
  // With no problem object the general model directory serves as the folder, so the ".xv" commands
  // still have a place to read and write.
  if (!fZQProblem) return base::GetModelDirectory();
  // A model read from a single model file lives in the file's folder.
  std::string full = fZQProblem->GetFullPath();
  if (FileExists(full)) full = ExtractFileDir(full);
  return full;
}

std::string TCoordinateEditor::FixationFileName() const {
  return fZQProblem ? fZQProblem->FixationFileName() : std::string();
}

int TCoordinateEditor::SaveFixation(const std::string& FileName) { return results::SaveFixationFile(FileName); }

bool TCoordinateEditor::ReadFixation(const std::string& FileName) {
  // The reader keeps the dependent Euler parameters (marker 2).
  const bool ok = results::ReadFixationFile(FileName);
  // A failed read is reported but does not stop the method: the cells are synchronised and the
  // change announced either way, and only the message and the result tell the caller what
  // happened.
  if (!ok) ShowError(10281);
  SyncFixationCells();
  Changed();
  return ok;
}

bool TCoordinateEditor::ReadFixationFromSubsystem() {
  auto* top = fZQObject ? dynamic_cast<model::TZQMBSObject*>(fZQObject->RootObject()) : nullptr;
  bool ok = false;
  if (top) {
    // An object without a valid global index is looked up by owner among the subsystems. The loop
    // does not stop at a hit, so the last match wins; with no match the index below 1 goes on to
    // the reader as it is.
    int index = top->SimGlobalIndex();
    if (index < 1)
      for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
        if (sim::GetSimSubsystem(i)->Owner == top) index = i;
    ok = results::ReadSubsystemFixationFile(top->FixationFileName(), index);
  }
  if (!ok) ShowError(10281);
  SyncFixationCells();
  Changed();
  return ok;
}

// Only marker 1 counts as fixed. With markers 0, 2, 2 the answer is false, with 0, 2, 1 it is
// true. A subsystem whose IndxG is null is passed over by the loop condition.
bool TCoordinateEditor::HasFixedCoordinate() const {
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    const sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    for (int j = 1; ss->IndxG && j <= ss->SizeCount(); ++j)
      if (ss->IndxG[j] == 1) return true;
  }
  return false;
}

// Stricter than the read itself: the index must be above 1, while ReadFixationFromSubsystem also
// works with index 1 or searches for one.
bool TCoordinateEditor::CanReadFixationFromSubsystem() const {
  auto* top = fZQObject ? dynamic_cast<model::TZQMBSObject*>(fZQObject->RootObject()) : nullptr;
  return top && top->SimGlobalIndex() > 1 && top->FixationExists();
}

// The code is returned without a message, unlike in SaveXv, and the refresh runs whatever the code
// is. OnReadInitials comes before the object is set again.
int TCoordinateEditor::LoadXv(bool Dialog) {
  const int code = results::LoadXvFile(ModelFolder(), "", Dialog, true);
  if (sim::MainObject) sim::MainObject->OnReadInitials();
  SetZQObject(fZQObject);
  if (sim::MainObject) {
    sim::MainObject->RefreshPosition(false);
    sim::MainObject->SetMOPredictorMode(false);
  }
  Call(CoordinateEditorServices().RecomputeAndRedraw);
  Call(CoordinateEditorServices().RepaintAnimationWindows);
  return code;
}

// The full name is split because the loader takes folder and file name apart. The load result is
// dropped, so a caller cannot learn of a failure from here.
void TCoordinateEditor::ReadXVFile(const std::string& FullName) {
  (void)results::LoadXvFile(ExtractFileDir(FullName), ExtractFileName(FullName), false, true);
  SetZQObject(fZQObject);
  if (sim::MainObject) sim::MainObject->RefreshPosition(false);
  Call(CoordinateEditorServices().RecomputeAndRedraw);
}

int TCoordinateEditor::SaveXv(bool Dialog) {
  const int code = results::SaveXvFile(ModelFolder(), "initial.xv", Dialog);
  // A non-zero code is shown here and also returned, so callers need not report it again.
  if (code != 0) base::ShowSimulationError(code, "", 1);
  return code;
}

void TCoordinateEditor::BackToInputCoordinates() {
  (void)results::LoadXvFile(ModelFolder(), "input.xv", false, false);
  SetZQObject(fZQObject);
  Call(CoordinateEditorServices().RecomputeAndRedraw);
}

bool TCoordinateEditor::PickQuaternion(int Row) {
  // Cleared first so that a refused row leaves it false. The other calculator fields then still
  // hold the earlier pick, and this flag alone tells that there is no new one.
  QuaternionPopUp = false;
  if (!IsDataRow(Row) || this->Row(Row).Type < ctQ0) return false;
  const TCoordinateRow& row = this->Row(Row);
  // Counts back from the picked component to the first of its set, whose type is taken as 2. A row
  // of type 4 at index 9 gives 7, and so does type 2 at index 7; coordinates 7 to 10 are then
  // read.
  jCalcFirstCoor = row.Index - row.Type + 2;
  jCalcSubsystem = row.Subsystem;
  for (int k = 0; k < 4; ++k) {
    // Elements 0 to 3 take the parameters and 4 to 7 their rates, the layout
    // AcceptDataFromCalculator expects back.
    cQuaternion[size_t(k)] = GetCoordinate(jCalcSubsystem, 1, jCalcFirstCoor + k);
    cQuaternion[size_t(k + 4)] = GetCoordinate(jCalcSubsystem, 2, jCalcFirstCoor + k);
  }
  QuaternionPopUp = true;
  return true;
}

void TCoordinateEditor::ShowCalculator() {
  auto& show = CoordinateEditorServices().ShowOrientationCalculator;
  if (!show || jCalcSubsystem < 1) return;
  // The callback captures this, so it must not be called once the editor is gone. It writes to the
  // set chosen by the last PickQuaternion, not to one remembered when the calculator opened.
  show(cQuaternion, [this](const std::array<double, 8>& Q) { AcceptDataFromCalculator(Q); });
}

void TCoordinateEditor::AcceptDataFromCalculator(const std::array<double, 8>& Q) {
  if (jCalcSubsystem < 1 || jCalcFirstCoor < 1) return;
  // The set stays a unit quaternion.
  double q[4], dq[4], n = 0;
  for (int k = 0; k < 4; ++k) {
    q[k] = Q[size_t(k)];
    dq[k] = Q[size_t(k + 4)];
    n += q[k] * q[k];
  }
  n = std::sqrt(n);
  // The negated comparison also catches NaN. A zero or non-finite set has no direction to keep and
  // becomes 1, 0, 0, 0, with n = 1 so that the division below changes nothing. Otherwise 0, 0, 0,
  // 2 is stored as 0, 0, 0, 1.
  if (!(n > 1e-12) || !std::isfinite(n)) {
    q[0] = 1, q[1] = q[2] = q[3] = 0;
    n = 1;
  }
  for (int k = 0; k < 4; ++k) q[k] /= n;
  for (int k = 0; k < 4; ++k) {
    SetCoordinate(jCalcSubsystem, 1, jCalcFirstCoor + k, q[k]);
    SetCoordinate(jCalcSubsystem, 2, jCalcFirstCoor + k, dq[k]);
  }
  SetZQObject(fZQObject);
  Call(CoordinateEditorServices().RecomputeAndRedraw);
}

void TCoordinateEditor::UserMessage() {
  // The initial constraints are set after the user calculation, and the cells are refreshed last,
  // so that they show the state both steps leave.
  sim::UserCalcAllSubsystems(false, 100);
  if (sim::MainObject) sim::MainObject->SetInitialConstraints();
  RefreshCoordinates();
  MarkModified();
  Changed();
}

}  // namespace zq::linan
