/*
 * Shows the generalized coordinates and velocities of the simulation subsystems as a table of text
 * cells, and writes typed, stepped or solved values back into them. The numbers stay in the
 * subsystems' xss arrays and the fixation marks in IndxG; the cells are text copies that must be
 * refreshed after the model changes. Binding an object builds fRows, and fCells holds one entry
 * more for the heading, so table row r belongs to fRows[r - 1]. Typed and stepped values pass
 * through SetCoordinate and, in constraints mode, through CloseChains, which iterates tree by tree
 * on the constraint residual. Stepping and the equilibrium solve first take a snapshot, which is
 * put back when they fail.
 */
#include "linan/CoordinateEditor.h"

#include <cmath>
#include <exception>
#include <unordered_map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/JointCoordinateTypes.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::linan {

namespace {

// Hooks and events may be left unset, and calling an empty std::function would throw, so optional
// calls go through here.
void Call(const std::function<void()>& f) {
  if (f) f();
}

// Trees are numbered from 1 to this count; without a tree list the count is 0 and the loops over
// trees do not run.
int Trees() { return sim::TreeList ? sim::TreeList->Count() : 0; }

// Without a main object the time counts as 0, so the code that requires time 0 still fills and
// steps the table.
double ModelTimeNow() { return sim::MainObject ? sim::MainObject->GetMOTime() : 0.0; }

std::string Text(int N) { return base::LocalisedStrings(N); }

void ShowError(int N) { base::ShowProgramMessage(Text(N), base::mtError, {base::mbOK}, 0, false); }

// The coordinates and velocities of a tree's subsystems, kept to be put
// back exactly.
struct TTreeState {
  // X[0] and V[0] hold the values of xss[1][1] and xss[2][1]. The subsystem pointer is not owned,
  // so a snapshot must not outlive the subsystems it was taken from.
  struct TPart {
    sim::TSimSubsystem* Subsystem;
    std::vector<double> X, V;
  };
  std::vector<TPart> Parts;
};

void ForTreeSubsystems(int itree, const std::function<void(sim::TSimSubsystem&)>& f) {
  sim::TTreeInfo* t = sim::GetTreeInfo(itree);
  if (!t) return;
  for (int s = 1; s <= t->NSubsTree; ++s)
    if (sim::TSimSubsystem* ss = t->Subsystem(s)) f(*ss);
}

// A vector that is not there is saved as zeros, which keeps X and V both VarCount long;
// RestoreState skips such a vector again.
void SaveSubsystem(sim::TSimSubsystem& ss, TTreeState& State) {
  TTreeState::TPart p{&ss, {}, {}};
  for (int j = 1; j <= ss.VarCount(); ++j) {
    p.X.push_back(ss.xss[1] ? ss.xss[1][j] : 0.0);
    p.V.push_back(ss.xss[2] ? ss.xss[2][j] : 0.0);
  }
  State.Parts.push_back(std::move(p));
}

TTreeState SaveTreeState(int itree) {
  TTreeState s;
  ForTreeSubsystems(itree, [&](sim::TSimSubsystem& ss) { SaveSubsystem(ss, s); });
  return s;
}

TTreeState SaveModelState() {
  TTreeState s;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(i)) SaveSubsystem(*ss, s);
  return s;
}

// Puts back positions and velocities only. Markers, modes and anything computed from the
// coordinates are left to the caller.
void RestoreState(const TTreeState& State) {
  for (const auto& p : State.Parts) {
    // The smaller of the two sizes keeps both the saved vectors and the subsystem's arrays within
    // bounds if VarCount differs from the time of saving.
    const int n = std::min<int>(p.Subsystem->VarCount(), int(p.X.size()));
    for (int j = 1; j <= n; ++j) {
      if (p.Subsystem->xss[1]) p.Subsystem->xss[1][j] = p.X[size_t(j - 1)];
      if (p.Subsystem->xss[2]) p.Subsystem->xss[2][j] = p.V[size_t(j - 1)];
    }
  }
}

// A pass installed in RunModelPasses takes the place of the direct call; it does not run in
// addition to it.
void TreeEquationsOf(int itree) {
  if (sim::RunModelPasses.ComputeTreeEquations)
    sim::RunModelPasses.ComputeTreeEquations(itree);
  else
    sim::ComputeTreeEquations(false, itree);
}

void CorrectConstraintsOf(int itree) {
  if (sim::RunModelPasses.CorrectTreeConstraints)
    sim::RunModelPasses.CorrectTreeConstraints(itree, true);
  else
    sim::CorrectTreeConstraints(itree, true);
}

// Unlike the two passes above there is no fallback here: without the installed pass, cut gearing
// is neither added nor removed.
void AddCutGearing(int itree) {
  if (sim::RunModelPasses.AddCutGearing) sim::RunModelPasses.AddCutGearing(itree);
}

void RemoveCutGearing(int itree) {
  if (sim::RunModelPasses.RemoveCutGearing) sim::RunModelPasses.RemoveCutGearing(itree);
}

// The simulation subsystem that stands for the object (whose input model it
// is), else the one of the object's global index, else the first.
int SubsystemOf(model::TZQMBSObject* Object) {
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (sim::GetSimSubsystem(i)->Owner == Object) return i;
  if (Object->SimGlobalIndex() > 0 && sim::GetSimSubsystem(Object->SimGlobalIndex()))
    return Object->SimGlobalIndex();
  return sim::SimSubsystemCount() >= 1 ? 1 : 0;
}

// The simulation joint of every input joint of a subsystem, looked up once
// per table.
std::unordered_map<const model::TJoint*, sim::TSimJoint*> SimJointsOf(sim::TSimSubsystem& ss) {
  // Keyed by the address of the input joint. Should two simulation joints share one, emplace keeps
  // the first.
  std::unordered_map<const model::TJoint*, sim::TSimJoint*> m;
  m.reserve(size_t(ss.SimJointList.Count()));
  for (int k = 0; k < ss.SimJointList.Count(); ++k)
    if (sim::TSimJoint* sj = ss.SimJointList[k]; sj && sj->jdata) m.emplace(sj->jdata, sj);
  return m;
}

}  // namespace

TCoordinateEditorServices& CoordinateEditorServices() {
  // Built on the first call and shared by all editors, so a hook set here acts on each of them.
  static TCoordinateEditorServices Services;
  return Services;
}

std::string CoordinateText(double Value) { return FloatToStrGeneral(Value, 12); }

// The heading row exists from the start, so an unbound editor has a RowCount of 1 and no data
// rows.
TCoordinateEditor::TCoordinateEditor() { fCells.push_back({}); }

TCoordinateEditor::~TCoordinateEditor() = default;

// ------------------------------------------------------------ coordinates

double TCoordinateEditor::GetCoordinate(int ISubs, int cType, int iCoor) {
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(ISubs);
  // cType is also the index into xss, and the coordinates count from 1 there, so iCoor is used
  // without a shift.
  if (!ss || (cType != 1 && cType != 2) || iCoor < 1 || iCoor > ss->VarCount() || !ss->xss[cType]) return 0;
  return ss->xss[cType][iCoor];
}

void TCoordinateEditor::SetCoordinate(int ISubs, int cType, int iCoor, double Value) {
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(ISubs);
  if (!ss || (cType != 1 && cType != 2) || iCoor < 1 || iCoor > ss->VarCount() || !ss->xss[cType]) return;
  ss->xss[cType][iCoor] = Value;
}

int TCoordinateEditor::Marker(int Row) const {
  if (!IsDataRow(Row)) return -1;
  const TCoordinateRow& r = this->Row(Row);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(r.Subsystem);
  // IndxG is indexed by the coordinate's number within its subsystem, not by the table row. An
  // answer of 0 or more therefore also tells the caller that the subsystem and its IndxG exist.
  if (!ss || r.Index < 1 || r.Index > ss->SizeCount() || !ss->IndxG) return -1;
  return ss->IndxG[r.Index];
}

const std::string& TCoordinateEditor::Cell(int Col, int Row) const {
  // The result is a reference, so the empty answer needs storage that outlives the call.
  static const std::string Empty;
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= CoordColumnCount) return Empty;
  return fCells[size_t(Row)][size_t(Col)];
}

void TCoordinateEditor::SetCell(int Col, int Row, const std::string& Text) {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= CoordColumnCount) return;
  fCells[size_t(Row)][size_t(Col)] = Text;
}

void TCoordinateEditor::Changed() { Call(OnTableChanged); }

void TCoordinateEditor::StopTimer() { Call(OnStopTimer); }

void TCoordinateEditor::MarkModified() {
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject)) m->SetModified(true);
}

// ---------------------------------------------------------------- binding

void TCoordinateEditor::SetZQProblem(model::TZQMBSObject* Value) {
  fZQProblem = Value;
  SteadyVisible = sim::MainObject && sim::MainObject->CanSteady();
  if (Value) {
    // A model of size 20 gets a translation step of 2.
    dxValue = Value->ObjectSize() * 0.1;
    for (int t = 1; t <= Trees(); ++t) {
      // This comes before SetZQObject because the table reads the markers while it is built: a row
      // with marker 2 loses its stepping mark there.
      sim::PrepareTreeQuaternions(t, false);
      sim::MarkDependentQuaternionComponents(t);
    }
    HasSubsystems = Value->ElementCount(numerics::etSubsystem, true, true) > 0;
  }
  SetZQObject(Value);
  if (Value && FileExists(FixationFileName())) (void)ReadFixation(FixationFileName());
}

// Start counts from 0 in fRows. Types beyond the end of the table are dropped, and a row that gets
// none keeps the ctTranslation it was created with.
void TCoordinateEditor::FillJointCoordinateTypes(model::TJoint* Joint, size_t Start) {
  size_t at = Start;
  for (int Type : model::JointCoordinateTypes(Joint))
    if (at < fRows.size()) fRows[at++].Type = Type;
}

void TCoordinateEditor::FillRows(model::TZQMBSObject* Value) {
  fRows.clear();
  const int S = SubsystemOf(Value);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(S);
  if (!ss) return;
  // An object that owns its subsystem gets a row for each of the VarCount variables, row r being
  // coordinate r. Any other object gets just the coordinates of its own joints, appended joint by
  // joint, so there the row number and Index can differ.
  const bool own = ss->Owner == Value || (S == 1 && !ss->Owner);
  std::vector<bool> filled;
  if (own) {
    fRows.resize(size_t(ss->VarCount()));
    filled.assign(fRows.size(), false);
    for (size_t r = 0; r < fRows.size(); ++r) fRows[r] = {ctTranslation, int(r + 1), S, {}};
  }
  const auto simJoints = SimJointsOf(*ss);
  for (int k = 0; k < Value->JointList.Count(); ++k) {
    model::TJoint* joint = Value->JointList[k];
    if (!joint || joint->CanRemoveJoint()) continue;
    const auto found = simJoints.find(joint);
    // A joint without a simulation counterpart has no coordinates to show.
    if (found == simJoints.end()) continue;
    sim::TSimJoint* sj = found->second;
    const int n = sj->fsNDOF;
    size_t first = fRows.size();
    if (own) {
      // sCoorIndex is the number of coordinates before the joint's first. With sCoorIndex 6 and
      // three degrees of freedom the joint takes fRows[6] to fRows[8], whose Index values are 7 to
      // 9.
      first = size_t(std::max(sj->sCoorIndex, 0));
      if (first + size_t(n) > fRows.size()) continue;
    } else {
      fRows.resize(fRows.size() + size_t(n));
    }
    for (int j = 1; j <= n; ++j) fRows[first + size_t(j - 1)] = {ctTranslation, sj->sCoorIndex + j, S, {}};
    // The types must be in place before the labels are made, since JointCoordinateLabel takes
    // row.Type.
    FillJointCoordinateTypes(joint, first);
    const std::string name = Value->GetElementFullName(joint, false);
    for (int j = 1; j <= n; ++j) {
      TCoordinateRow& row = fRows[first + size_t(j - 1)];
      row.Comment = model::JointCoordinateLabel(name, j, row.Type, joint->CutJoint());
      if (own) filled[first + size_t(j - 1)] = true;
    }
  }
  if (!own) return;
  const int N = ss->NAuxVar(), C = ss->SizeCount();
  // Overwrites the row of one auxiliary variable and marks it as filled; an index outside the
  // table is ignored.
  auto aux = [&](int Index, const std::string& Comment) {
    if (Index < 1 || Index > int(fRows.size())) return;
    fRows[size_t(Index - 1)] = {ctTranslation, Index, S, Comment};
    filled[size_t(Index - 1)] = true;
  };
  auto auxText = [](int Kind) {
    std::string t = Text(828);
    // A text whose placeholders do not fit the argument can make Format throw; the unformatted
    // text then serves as the comment.
    try {
      return Format(t, {IntToStr(Kind)});
    } catch (const std::exception&) {
      return t;
    }
  };
  // The three groups of auxiliary variables follow one another, starting after coordinate C - N.
  // With C = 10, N = 4 and groups of 2, 1 and 1, they take the indices 7 and 8, then 9, then 10.
  for (int r = 1; r <= ss->NAuxVariables(); ++r)
    aux(C - N + r, auxText(1) + IntToStr(r) + " " + ss->GetDiffVarName(r));
  for (int r = 1; r <= ss->NAuxVariables1(); ++r) aux(C + ss->NAuxVariables() - N + r, auxText(1) + IntToStr(r));
  for (int r = 1; r <= ss->NAuxVariables2(); ++r)
    aux(C + ss->NAuxVariables() + ss->NAuxVariables1() - N + r, auxText(2) + IntToStr(r));
  // Coordinates claimed by neither a joint nor an auxiliary variable stay in the table, marked
  // "?", so that row and index keep matching.
  for (size_t r = 0; r < fRows.size(); ++r)
    if (!filled[r]) fRows[r] = {ctTranslation, int(r + 1), S, "?"};
}

void TCoordinateEditor::SetZQObject(model::TZQMBSObject* Value) {
  // Has to be read before fZQObject is replaced: it is true only when no object was bound until
  // now.
  FirstLoad = fZQObject == nullptr;
  fZQObject = Value;
  fRows.clear();
  fCells.assign(1, {});
  if (Value) {
    sim::TSimSubsystem* first = sim::GetSimSubsystem(1);
    SteadyEnabled = !(first && first->lGenerationMethod == 1);
    SubsystemCaption = Value->GetObjectFullName(true);
    FillRows(Value);
    fCells.resize(fRows.size() + 1);
    // At any other model time the index, value and comment cells stay blank here; a later
    // RefreshCoordinates fills the two value columns only.
    if (ModelTimeNow() == 0) {
      for (size_t r = 0; r < fRows.size(); ++r) {
        const TCoordinateRow& row = fRows[r];
        auto& cells = fCells[r + 1];
        cells[colIndex] = IntToStr(row.Subsystem) + "." + IntToStr(row.Index);
        cells[colValue] = CoordinateText(GetCoordinate(row.Subsystem, 1, row.Index));
        cells[colVelocity] = CoordinateText(GetCoordinate(row.Subsystem, 2, row.Index));
        if (!row.Comment.empty()) cells[colComment] = row.Comment;
      }
    }
    // Outside the time test, so the fixation marks appear at any model time.
    SyncFixationCells();
  }
  Changed();
}

void TCoordinateEditor::SyncFixationCells() {
  // The fixation toggle follows the markers, so that a click on a fixed row
  // frees it, however it was fixed (file, model, earlier click).
  for (int r = 1; r < RowCount(); ++r) {
    const int m = Marker(r);
    // A set mark is one blank, not an empty string, because ToggleCell and StepCoordinates test
    // the cell for being empty.
    SetCell(colFix, r, m == 1 ? " " : "");
    if (m < 0 || m == 2) SetCell(colStep, r, "");
  }
}

// ------------------------------------------------------------------- table

void TCoordinateEditor::RefreshCoordinates() {
  // Typed text that has not been applied yet is overwritten; marks, index and comment cells are
  // left alone.
  for (int r = 1; r < RowCount(); ++r) {
    const TCoordinateRow& row = Row(r);
    SetCell(colValue, r, CoordinateText(GetCoordinate(row.Subsystem, 1, row.Index)));
    SetCell(colVelocity, r, CoordinateText(GetCoordinate(row.Subsystem, 2, row.Index)));
  }
}

// The cells are built anew, so stepping marks are lost, while fixation marks come back from IndxG.
void TCoordinateEditor::RefreshNumberChanged() { SetZQObject(fZQObject); }

// ----------------------------------------------------------------- editing

void TCoordinateEditor::ToggleCell(int Col, int Row, bool FromKey) {
  if (ReadOnly || !IsDataRow(Row) || (Col != colFix && Col != colStep)) return;
  const int m = Marker(Row);
  // Rows beyond the markable coordinates, and the dependent Euler parameter
  // of a set, are neither fixed nor stepped.
  if (m < 0) {
    SetCell(colStep, Row, "");
    if (FromKey) SetCell(colFix, Row, "");
    Changed();
    return;
  }
  if (m == 2) {
    SetCell(colStep, Row, "");
    Changed();
    return;
  }
  // No null test is needed: a marker of 0 or 1 means that Marker found both the subsystem and its
  // IndxG.
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(this->Row(Row).Subsystem);
  const int index = this->Row(Row).Index;
  // Fixation is stored in the model's IndxG as well as in the cell, whereas a stepping mark exists
  // only as cell text. The two are independent, so a row can carry both.
  if (!Cell(Col, Row).empty()) {
    SetCell(Col, Row, "");
    if (Col == colFix) ss->IndxG[index] = 0;
  } else {
    SetCell(Col, Row, " ");
    if (Col == colFix) ss->IndxG[index] = 1;
  }
  Changed();
}

bool TCoordinateEditor::ApplyCellValue(int Col, int Row) {
  if (!IsDataRow(Row) || (Col != colValue && Col != colVelocity)) return true;
  // Columns 3 and 4 become the kinds 1 (position) and 2 (velocity) that GetCoordinate expects.
  const int kind = Col - 2;
  const TCoordinateRow row = this->Row(Row);
  const std::string text = Trim(Cell(Col, Row));
  double value = 0;
  // Empty text skips the parsing and leaves value at 0. On a parse error the cell keeps the typed
  // text and the model is not touched.
  if (!text.empty() && !TryTextToFloat(text, value)) {
    ShowError(411);
    return false;
  }
  const double old = GetCoordinate(row.Subsystem, kind, row.Index);
  // The texts are compared too because a cell holds only 12 digits. A coordinate of 1/3 is shown
  // as 0.333333333333; confirming that text unchanged must not replace the more exact number in
  // the model.
  if (old != value && CoordinateText(old) != CoordinateText(value)) {
    SetCoordinate(row.Subsystem, kind, row.Index, value);
    // The typed value is already in the model when CloseChains takes its snapshot, so a restore in
    // there goes back to the typed value and not to the old one.
    if (fConstraintsMode) CloseChains();
    RefreshCoordinates();
    Changed();
    // Going from 0.5 to 0.500001 is written to the model but does not raise the event, the change
    // being below 1e-5.
    if (Col == colValue && OnCoordinateChanged && std::fabs(old - value) > 1e-5) OnCoordinateChanged();
    MarkModified();
  } else {
    // Brings the text back to the standard form, for example "1.50" to "1.5".
    SetCell(Col, Row, CoordinateText(old));
  }
  if (Col == colValue) Call(CoordinateEditorServices().RecomputeAndRedraw);
  return true;
}

// ------------------------------------------------------ stepping, closing

void TCoordinateEditor::SetConstraintsMode(bool Value) {
  fConstraintsMode = Value;
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject)) m->ComputeConstraintsByDrag = Value;
}

// Only the sign of d counts: the step length comes from dxValue or daValue by row type, and 0
// takes over the cell texts without stepping. Nothing happens unless the model time is 0.
void TCoordinateEditor::StepCoordinates(double d) {
  if (ModelTimeNow() != 0) return;
  // Every row's new value first, so that a text that is no number leaves
  // the model as it was.
  struct TWrite {
    int Subsystem, Kind, Index;
    double Value;
    int Row;
  };
  std::vector<TWrite> writes;
  for (int r = 1; r < RowCount(); ++r) {
    const TCoordinateRow& row = Row(r);
    double x = 0;
    // A text that is no number is replaced by the model's present value, so such a row can still
    // be stepped.
    if (!TryTextToFloat(Trim(Cell(colValue, r)), x)) x = GetCoordinate(row.Subsystem, 1, row.Index);
    const int m = Marker(r);
    // Marker 1 is let through: a fixed coordinate that carries a stepping mark is still moved.
    if (!Cell(colStep, r).empty() && d != 0 && m >= 0 && m != 2) {
      double s = row.Type == ctTranslation ? dxValue : row.Type == ctRotation ? daValue : dxValue;
      // Types from ctQ0 on are limited to 0.1 whatever the model's size; with dxValue 2 a
      // translation moves by 2 and an Euler parameter by 0.1.
      if (row.Type >= ctQ0 && std::fabs(s) > 0.1) s = 0.1;
      if (d < 0) s = -s;
      x += s;
    }
    writes.push_back({row.Subsystem, 1, row.Index, x, r});
    double v = 0;
    // Velocities are taken from the cells in this program mode only. Row -1 tells the loop below
    // that there is no position cell to rewrite.
    if (base::ProgramMode == 2 && TryTextToFloat(Trim(Cell(colVelocity, r)), v))
      writes.push_back({row.Subsystem, 2, row.Index, v, -1});
  }
  for (const TWrite& w : writes) {
    SetCoordinate(w.Subsystem, w.Kind, w.Index, w.Value);
    if (w.Row > 0) SetCell(colValue, w.Row, CoordinateText(w.Value));
  }
}

void TCoordinateEditor::ComputePosition(int mEvent) {
  // Covers all subsystems and not just those in the table, because closing the chains works on
  // every tree.
  const TTreeState before = SaveModelState();
  try {
    switch (mEvent) {
      case mePlus: StepCoordinates(dxValue); break;
      case meTake: StepCoordinates(0); break;
      case meMinus: StepCoordinates(-dxValue); break;
      default: break;
    }
    // A false answer is not an exception: the stepped values are then not rolled back by the
    // handler below.
    if (fConstraintsMode) CloseChains();
    RefreshCoordinates();
    Changed();
    Call(OnCoordinateChanged);
    Call(CoordinateEditorServices().RecomputeAndRedraw);
  } catch (...) {
    // The tick that failed is taken back: the model keeps the last complete
    // step.
    CalculationProcess = false;
    // The exception ends here. Callers learn of the failure through the stopped timer and the
    // restored table.
    RestoreState(before);
    RefreshCoordinates();
    StopTimer();
    Changed();
  }
}

bool TCoordinateEditor::CloseChains() {
  if (!sim::MainObject) return false;
  sim::MainObject->SetInitialConstraints();
  sim::MainObject->SetMOPredictorMode(false);
  CalculationProcess = true;
  // With no tree at all the residual keeps this 1 and the answer is false.
  double b = -1, residual = 1;
  // Used on the paths that leave in the middle of a tree; it returns false so that they can return
  // its result directly.
  auto earlyEnd = [&](int itree) {
    CalculationProcess = false;
    RemoveCutGearing(itree);
    return false;
  };
  for (int itree = 1; itree <= Trees(); ++itree) {
    sim::TTreeInfo& t = *sim::GetTreeInfo(itree);
    // Taken once, outside the attempt loop: another attempt goes on from where the last one ended,
    // while giving up goes back to the state before the first.
    const TTreeState saved = SaveTreeState(itree);
    // One turn is one attempt of at most 20 passes. The answer to error 20 decides whether another
    // follows.
    for (;;) {
      int j = 1, k = 0;
      // Set above the limit so that the tree gets at least one pass, even when the tree before it
      // closed.
      residual = 1;
      sim::SimulationErrorCode = 0;
      bool retry = false;
      AddCutGearing(itree);
      sim::MainObject->ConstraintCalculationStart();
      while (j <= 20 && residual > 1e-9) {
        ForTreeSubsystems(itree, [&](sim::TSimSubsystem& ss) {
          // The correction changes the coordinates, so the quaternions are normalised and the
          // subsystem refreshed before the equations are computed from them.
          sim::NormalizeTreeQuaternions(itree);
          ss.Refresh();
        });
        if (t.DataSource) t.DataSource->KinemCalculation = 1;
        sim::PrepareTreeQuaternions(itree, false);
        TreeEquationsOf(itree);
        CorrectConstraintsOf(itree);
        ++j;
        if (sim::SimulationErrorCode != 0) {
          base::ShowSimulationError(sim::SimulationErrorCode, "", 1);
          sim::SimulationErrorCode = 0;
          StopTimer();
          return earlyEnd(itree);
        }
        // Both norms are added as absolute values, so neither can hide the other and both must be
        // small to end the loop.
        residual = std::fabs(t.GetConstraintNorm(1)) + std::fabs(t.GetConstraintNorm(2));
        if (j > 2) {
          // k is not set back when the residual falls, so the counted rises need not follow one
          // another; the fourth ends the attempt.
          if (residual > b) ++k;
          if (k > 3) {
            if (base::ShowSimulationError(20, "", 3)) {
              retry = true;
              break;
            }
            RestoreState(saved);
            Call(CoordinateEditorServices().RecomputeAndRedraw);
            StopTimer();
            return earlyEnd(itree);
          }
          b = residual;
        }
        // Redrawing after each pass shows the chains closing. The hook can itself leave an error
        // code, hence the second test below.
        Call(CoordinateEditorServices().RecomputeAndRedraw);
        if (sim::SimulationErrorCode != 0) {
          base::ShowSimulationError(sim::SimulationErrorCode, "", 1);
          sim::SimulationErrorCode = 0;
          RestoreState(saved);
          return earlyEnd(itree);
        }
      }
      // The inner loop is also left when it converges or runs out of passes, so the flag is what
      // tells a requested retry from those.
      if (retry) continue;
      // The passes are used up without convergence. If the user declines another attempt, this
      // tree gets its saved state back and the outer loop moves on.
      if (residual > 1e-9) {
        if (base::ShowSimulationError(20, "", 3)) continue;
        RestoreState(saved);
        Call(CoordinateEditorServices().RecomputeAndRedraw);
        StopTimer();
      }
      break;
    }
  }
  CalculationProcess = false;
  sim::MainObject->ConstraintCalculationEnd(residual < 1e-9);
  int sizeGen = 0;
  for (int itree = 1; itree <= Trees(); ++itree) {
    RemoveCutGearing(itree);
    // The status text shows the sum over all trees: sizes of 5 and 3 give 8.
    sizeGen += sim::GetTreeInfo(itree)->SizeGen;
  }
  StatusText = Text(100) + " = " + IntToStr(sizeGen);
  return residual < 1e-9;
}

bool TCoordinateEditor::SteadyPosition() {
  Call(OnStartEquilibrium);
  const TTreeState before = SaveModelState();
  // The markers of the user (fixed coordinates) come back after the solver,
  // which marks its own independent coordinates.
  std::vector<std::vector<int>> markers;
  // A subsystem without IndxG still adds an empty list, so that entry i - 1 belongs to subsystem i
  // when the markers are put back.
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    std::vector<int> m;
    for (int j = 1; ss->IndxG && j <= ss->SizeCount(); ++j) m.push_back(ss->IndxG[j]);
    markers.push_back(std::move(m));
  }
  const uint8_t mode = sim::LinearizationMode;
  // This mode and the integration method are global, so both are saved and set for this solve,
  // then put back whether it succeeds or not.
  sim::LinearizationMode = 3;
  const int method = sim::IntegrationMethod;
  sim::IntegrationMethod = 5;
  bool ok = false;
  try {
    // An exception is turned into a plain failure, so that the restoring steps below still run.
    ok = SolveStaticEquilibrium(1, false, false, false, false, {}, false, true, nullptr);
  } catch (...) {
    ok = false;
  }
  if (ok) {
    RefreshCoordinates();
    MarkModified();
    Call(CoordinateEditorServices().RepaintAnimationWindows);
  } else {
    RestoreState(before);
  }
  // The integration method is put back before the main object restarts, the linearization mode
  // only after its position has been refreshed.
  sim::IntegrationMethod = method;
  if (sim::MainObject) {
    sim::MainObject->SimulationStarts(false);
    sim::MainObject->RefreshPosition(true);
  }
  sim::LinearizationMode = mode;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    // The number of subsystems must be the same as when the markers were saved.
    const auto& m = markers[size_t(i - 1)];
    for (int j = 1; ss->IndxG && j <= int(m.size()); ++j) ss->IndxG[j] = m[size_t(j - 1)];
  }
  // Repeated for both outcomes: after a failure the table has to show the restored values.
  // OnEndEquilibrium likewise follows success and failure, so it pairs with OnStartEquilibrium.
  RefreshCoordinates();
  Changed();
  Call(OnEndEquilibrium);
  return ok;
}

}  // namespace zq::linan
