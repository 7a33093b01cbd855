#include "sim/integration/driver/IntegrationDriver.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/elements/BasicElement.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/ClusterReports.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/model/ModelFreeing.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/Profiler.h"
#include "sim/integration/driver/StepMessages.h"
#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeQuaternions.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/integration/integrators/TreeSteps.h"

namespace zq::sim {

TIntegrationFunctions IntegrationFunctions;
TRunModelPasses RunModelPasses;
std::vector<TTreeRunInfo> TreeRunInfo;

double Tout = 1;
double ConstantStep = 0.001;
double OutputTime = 0;
bool BreakIntegration = false, PauseRequested = false, IntegrationRunning = false, InitialComputationRunning = false,
     ComputeCutForces = false, EquilibriumByIntegration = false;
bool UseNullSpaceMethod = false, UseThreads = false;
int NThreads = 1;
bool SaveXVA = false, DoubleXVA = false, UseAutoVars = false;
bool FinishConditionsMet = false;
std::string XVAName;
std::string ModelFolder;
std::string ModelName;
TXvaFile XVAFile;
double ComStepEndTime = 0, StepCPUTime = 0, RunStartTime = 0, RunElapsedTime = 0;
int SimulationProgress = 0;
int UserCalcStatus = 0;
TCurrSimParams CurrSimParams;
bool KeyPending = false;
std::vector<double> DiagnosticValues(DiagnosticValueCount, 0.0);

namespace {

// The snapshot table: rows from 1, each every subsystem's coordinates and
// then its velocities, all VarCount of each, subsystems in order.
std::vector<std::vector<double>> Snapshots(1);

size_t SnapshotLength() {
  size_t n = 0;
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (const TSimSubsystem* ss = GetSimSubsystem(i)) n += 2 * size_t(ss->VarCount());
  return n;
}

int OpenTreeCount() { return TreeList ? TreeList->Count() : 0; }

double CounterSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double TickSecondsNow() { return base::GetTickSeconds(); }

template <class F>
void Call(const F& f) {
  if (f) f();
}

bool Flag(const std::function<bool()>& f) { return f ? f() : false; }

// 1 when tree 1 runs the articulated equations (numeric equations of a
// subsystem generated for them keep the mass-matrix solvers).
int ArticulatedMethod() { return ModelUsesArticulatedBodies() ? 1 : 0; }

void SetNRightEquationsOfAll(int n) {
  for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->SetNRightEquations(n);
}

void SetPredictorModeOfAll(bool v) {
  for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->PredictorMode = v;
}

void SetModelTime(double t) {
  if (MainObject)
    MainObject->SetMOTime(t);
  else
    for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->SetTime(t);
}

double ModelTimeNow() { return MainObject ? MainObject->GetMOTime() : (OpenTreeCount() ? GetTreeInfo(1)->Time() : 0); }

int FunctionEvaluations() {
  int n = 0;
  for (int i = 1; i <= OpenTreeCount(); ++i) n += GetTreeInfo(i)->NumberFunctionEvaluation;
  return n;
}

void TreeEquations(int itree) {
  if (RunModelPasses.ComputeTreeEquations)
    RunModelPasses.ComputeTreeEquations(itree);
  else
    ComputeTreeEquations(false, itree);
}

void SetKinemCalculation(TTreeInfo& t, int v) {
  if (t.DataSource) t.DataSource->KinemCalculation = v;
}

// A message of the program that never raises: the run goes on after it.
void Warn(const std::string& Text) { base::ShowProgramMessage(Text, base::mtWarning, {base::mbOK}, 0, false); }

void ReportError(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false);
}

void DropResultFile(const std::string& Why) {
  Warn(Why);
  XVAFile.Close();
  if (XvaFile == &XVAFile) XvaFile = nullptr;
  SaveXVA = false;
}

void CallIntegrationDone(int Kind) {
  if (IntegrationFunctions.IntegrationDone) IntegrationFunctions.IntegrationDone(Kind);
}

// The state has reached a moment of results: the hooks, then a frame of the
// result file.
void StoreStepResults() {
  Call(IntegrationFunctions.StoreStepResults);
  if (!SaveXVA || !XVAFile.IsOpen() || !RunModelPasses.SaveObjectXVA) return;
  try {
    RunModelPasses.SaveObjectXVA(XVAFile);
  } catch (const std::exception& e) {
    DropResultFile("The result file " + XVAFile.FileName() + " cannot be written (" + e.what() +
                   "); the run goes on without it.");
  }
}

// True when the coordinates, velocities and accelerations of every
// subsystem of tree t are finite numbers.
bool TreeStateFinite(TTreeInfo& t) {
  for (int s = 1; s <= t.NSubsTree; ++s) {
    TSimSubsystem* ss = t.Subsystem(s);
    if (!ss) continue;
    const int n = ss->VarCount();
    if (!AllFinite(ss->xss[1].data(), n) || !AllFinite(ss->xss[2].data(), n) ||
        !AllFinite(ss->IntegrSet.dx[3].data(), n))
      return false;
  }
  return true;
}

// After a step or the state at time 0: a value that is no finite number
// ends the run before its frame is written.
bool StopOnNonFiniteValues(TTreeInfo& t) {
  if (!TreeStateFinite(t)) NoteNonFiniteValue(t.Time());
  if (!NonFiniteValueMet) return false;
  SimulationErrorCode = NonFiniteValueError;
  return true;
}

// The steps look for a waiting key at most this often.
constexpr double KeyLookSeconds = 0.02;

// A closed loop at a singular position (a four-bar stretched flat, a
// slider-crank at a dead centre reached with its rod in line): one of its
// constraint rows falls to zero there, and the corrections of a step grow
// as that row's inverse, the velocities' as the inverse of the row times
// the step. A variable step then shrinks without end and the step fails
// (error 18), or gets through with its loop torn open (errors 53, 54). The
// range-space solves of the failed step keep their weakest pivot; below
// this share of the largest one (a row 1e-4 of its size: a four-bar 1e-4
// rad from flat), the failure is told with the cut joint that closes the
// loop, before the failure's own message.
constexpr double SingularLoopPivot = 1e-8;

// Before that, a small tolerance meets the loop's round-off: a solve
// resolves the velocities along the weak row only to eps |v| over the
// pivot's share, however short the step, and the error test sees that
// round-off (a few times over: the solve's own growth, the test's factors)
// as the step's error. A four-bar at tolerance 1e-9, 5e-3 rad from flat at
// 8 rad/s, has corrections of 3e-10 that no step makes smaller. A failure
// where this round-off, times this margin, reaches the tolerance is the
// loop's as well.
constexpr double SingularLoopRoundOffMargin = 100;

// The largest velocity of the tree's subsystems, at least 1.
double LargestVelocity(TTreeInfo& t) {
  double v = 1;
  for (int s = 1; s <= t.NSubsTree; ++s) {
    TSimSubsystem* ss = t.Subsystem(s);
    if (!ss) continue;
    const int n = ss->VarCount();
    for (int i = 1; i <= n; ++i)
      if (std::isfinite(ss->xss[2][i])) v = std::max(v, std::fabs(ss->xss[2][i]));
  }
  return v;
}

void TellSingularLoop(TTreeInfo& Tree) {
  if (SimulationErrorCode != 18 && SimulationErrorCode != 53 && SimulationErrorCode != 54) return;
  const TRangeSpaceArrays& w = Tree.RangeSpace;
  if (w.WeakestRow < 1) return;
  const double roundOff = SingularLoopRoundOffMargin * std::numeric_limits<double>::epsilon() *
                          LargestVelocity(Tree) / std::max(ErrorTolerance, 1e-300);
  // A row of a thirtieth of its size or more is no singular position at any
  // tolerance.
  const double below = std::max(SingularLoopPivot, std::min(roundOff, 1e-3));
  if (!(w.WeakestPivot < below)) return;
  const TSimCutJoint* joint = w.WeakestJoint;
  const std::string name = joint && joint->Parent ? joint->Parent->Name() : std::string();
  if (name.empty()) return;
  try {
    base::ShowProgramMessage(Format(base::LocalisedStrings(374), {"\"" + name + "\""}), base::mtError,
                             {base::mbOK}, 0, true);
  } catch (const base::EZQExceptionWithMessage&) {
  }
}

bool PauseHook(char ch, int Kind) {
  if (!IntegrationFunctions.DoPause) return true;
  // The pause takes the user's input as it comes.
  platform::TReleasedInputScope typing;
  return IntegrationFunctions.DoPause(true, ch, Kind, KeyPending);
}

}  // namespace

TStepMessagePump& StepMessagePump() {
  static TStepMessagePump pump;
  return pump;
}

TTreeRunInfo& TreeRun(int itree) {
  if (itree < 1) itree = 1;
  if (TreeRunInfo.size() < size_t(itree)) TreeRunInfo.resize(size_t(itree));
  return TreeRunInfo[size_t(itree - 1)];
}

void StoreStateSnapshot(int Row) {
  if (Row < 1) return;
  if (Snapshots.size() < size_t(Row)) Snapshots.resize(size_t(Row));
  std::vector<double>& row = Snapshots[size_t(Row - 1)];
  row.clear();
  row.reserve(SnapshotLength());
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    const TSimSubsystem* ss = GetSimSubsystem(i);
    if (!ss) continue;
    for (int v = 1; v <= 2; ++v)
      for (int j = 1; j <= ss->VarCount(); ++j) row.push_back(ss->xss[v] ? ss->xss[v][j] : 0.0);
  }
}

void ClearRunControlLists() {
  TreeRunInfo.clear();
  Snapshots.assign(1, {});
}

void RestoreStateSnapshot(int Row, bool AlsoPredictors) {
  // A row that is not there, or one of a model whose sizes changed since,
  // is not restored.
  if (Row < 1 || Snapshots.size() < size_t(Row)) return;
  const std::vector<double>& row = Snapshots[size_t(Row - 1)];
  if (row.size() != SnapshotLength()) return;
  size_t at = 0;
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = GetSimSubsystem(i);
    if (!ss) continue;
    for (int v = 1; v <= 2; ++v)
      for (int j = 1; j <= ss->VarCount(); ++j) {
        const double x = row[at++];
        if (ss->xss[v]) ss->xss[v][j] = x;
        if (AlsoPredictors && ss->IntegrSet.pred_[v]) ss->IntegrSet.pred_[v][j] = x;
      }
  }
}

bool IntegrationMethodHasStep(int Method) {
  switch (Method) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 8:
      return true;
    case 9:
      return bool(RunModelPasses.ParallelParkStep);
    default:
      return false;
  }
}

std::string IntegrationMethodName(int Method) {
  switch (Method) {
    case 0:
      return "BDF";
    case 1:
      return "ABM";
    case 2:
      return "Runge-Kutta";
    case 5:
      return "Park";
    case 7:
      return "Newmark";
    case 8:
      return "Gear 2";
    case 9:
      return "Park Parallel";
    default:
      return "method " + std::to_string(Method);
  }
}

namespace {

void RefuseMethod(int Kind) {
  CallIntegrationDone(Kind);
  ReportError("The integration method " + std::to_string(IntegrationMethod) + " (" +
              IntegrationMethodName(IntegrationMethod) +
              ") has no integration step here; choose BDF, ABM, Runge-Kutta, Park or Gear 2.");
}

}  // namespace

std::string ResultFilePath() {
  std::filesystem::path p(XVAName + ".xva");
  if (!ModelFolder.empty() && p.is_relative()) p = std::filesystem::path(ModelFolder) / p;
  return p.string();
}

void NotifySubsystems(int Code) {
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = GetSimSubsystem(i);
    if (!ss) continue;
    SubsUserCalc(ss->xss[1], ss->xss[2], numerics::VectRPtr(), i, Code, UserCalcStatus);
  }
}

bool LinearAnalysisStopRequested() { return Flag(RunModelPasses.LinearAnalysisStopRequested); }

void SetupCutForcesCalculation() {
  ComputeCutForces = true;
  if (RunModelPasses.SetMOCutForcesCalculation)
    RunModelPasses.SetMOCutForcesCalculation(true);
  else if (MainObject)
    MainObject->SetMOCutForcesCalculation(true);
  if (IntegrationFunctions.ForcesInResultWindows) (void)IntegrationFunctions.ForcesInResultWindows();
}

void ComputeInitialConstraints(const std::string& FixationFile) {
  if (!FixationFile.empty() && RunModelPasses.ReadFixationFile)
    (void)RunModelPasses.ReadFixationFile(FixationFile);
  Call(RunModelPasses.SetFixation);
  double norm = 1;
  const int trees = (MainObject && MainObject->SimpleEvolutionProcess) ? std::min(1, OpenTreeCount()) : OpenTreeCount();
  for (int r = 1; r <= trees; ++r) {
    TTreeInfo& t = *GetTreeInfo(r);
    int passes = 1;
    norm = 1;
    if (RunModelPasses.AddCutGearing) RunModelPasses.AddCutGearing(r);
    Call(RunModelPasses.ConstraintCalculationStart);
    Call(RunModelPasses.SetInitialConstraints);
    while (passes <= 20 && norm > 1e-7) {
      for (int s = 1; s <= t.NSubsTree; ++s)
        if (TSimSubsystem* ss = t.Subsystem(s)) ss->ConstraintCount = 0;
      if (t.DataSource) {
        t.DataSource->KinemCalculation = 1;
        t.DataSource->ForcesCalculation = 0;
      }
      PrepareTreeQuaternions(r, false);
      TreeEquations(r);
      if (RunModelPasses.CorrectTreeConstraints)
        RunModelPasses.CorrectTreeConstraints(r, true);
      else
        CorrectTreeConstraints(r, true);
      if (SimulationErrorCode != 0) break;
      norm = t.NRightEquations() < 2 ? std::fabs(t.GetConstraintNorm(1))
                                     : std::fabs(t.GetConstraintNorm(1)) + std::fabs(t.GetConstraintNorm(2));
      ++passes;
    }
    if (norm > 1e-7 && SimulationErrorCode == 0) SimulationErrorCode = 55;
    if (SimulationErrorCode != 0) break;
    Call(RunModelPasses.SetInitialConstraints);
  }
  NotifySubsystems(ucInitialConstraints);
  if (RunModelPasses.ConstraintCalculationEnd) RunModelPasses.ConstraintCalculationEnd(norm < 1e-7);
  for (int r = 1; r <= OpenTreeCount(); ++r) {
    GetTreeInfo(r)->ClearCoordIndices(0);
    if (RunModelPasses.RemoveCutGearing) RunModelPasses.RemoveCutGearing(r);
  }
}

void InitialComputation(int Kind) {
  (void)Kind;
  InitialComputationRunning = true;
  if (RunModelPasses.SimulationStarts) RunModelPasses.SimulationStarts(true);
  if (SimulationErrorCode != 0) {
    InitialComputationRunning = false;
    return;
  }
  const int savedMethod = IntegrationMethod;
  const bool savedParallel = ParallelForces;
  ParallelForces = false;
  if (IntegrationMethod == 9 && !Flag(RunModelPasses.IsMaglev)) IntegrationMethod = 5;
  const bool full = !((MainObject && MainObject->PParkOnly) && !Flag(RunModelPasses.IsMaglev));
  if (full) ComputeInitialAccelerations();
  for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->SetIntegrBegin(true);
  StoreStateSnapshot(2);
  if (full) {
    Call(RunModelPasses.ComputeAccelerations);
    for (int i = 1; i <= OpenTreeCount(); ++i)
      if (StopOnNonFiniteValues(*GetTreeInfo(i))) break;
    if (SimulationErrorCode > 0) {
      IntegrationMethod = savedMethod;
      ParallelForces = savedParallel;
      InitialComputationRunning = false;
      return;
    }
    NotifySubsystems(ucOutputPoint);
    Call(RunModelPasses.StepEnd);
    if (ComputeCutForces) {
      Call(RunModelPasses.ComputeAllForces);
      Call(RunModelPasses.ComputeResults);
    }
    if (MainObject && MainObject->GlobalCompliant) Call(RunModelPasses.SetInitialCompliantForces);
    Call(RunModelPasses.ReleaseAccelerations);
    StoreStepResults();
    RestoreStateSnapshot(2, false);
    for (int i = 1; i <= OpenTreeCount(); ++i) {
      SetKinemCalculation(*GetTreeInfo(i), 1);
      TreeEquations(i);
    }
  }
  SetModelTime(0);
  IntegrationMethod = savedMethod;
  ParallelForces = savedParallel;
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = GetSimSubsystem(i)) ss->SetNumericEquations(ss->NumericEquations());
  InitialComputationRunning = false;
}

int IntegrationBegin(int Kind) {
  // 1. Run start.
  if (RunModelPasses.RefreshExpressions) RunModelPasses.RefreshExpressions(false);
  ComStepEndTime = 0;
  MainProfiler().SetActive(true);
  // The time windows were moved or sized is counted from the run's start.
  if (MainObject) MainObject->FormMoveTime = 0;
  SolverSettings.parkpredict = 1;
  // 2. A FEM model integrates with a Park-type method.
  if (Flag(RunModelPasses.IsFemModel) && IntegrationMethod != 5 && IntegrationMethod != 8 && IntegrationMethod != 9)
    IntegrationMethod = 8;
  // 3.
  int result = 0;
  BreakIntegration = false;
  DiagnosticValues.assign(DiagnosticValueCount, 0.0);
  // The run's timing statistics start from zero.
  if (MainObject) MainObject->RunTimings.fill(0);
  if (IntegrationFunctions.PrepareForIntegration) IntegrationFunctions.PrepareForIntegration(Kind);
  SimulationErrorCode = 0;
  // A text raised with an error before this run is not this run's.
  (void)TakeRunErrorText();
  ClearNonFiniteValue();
  CurrSimParams.PauseTime = 0;
  DecompositionFailed = false;
  // 4. The state before the run is kept.
  StoreStateSnapshot(1);
  RestoreStateSnapshot(1, true);
  SimulationProgress = 0;
  AcceptedStepCount = RejectedStepCount = 0;
  OutputTime = OutputStep;
  SetModelTime(0);
  TreeRunInfo.assign(size_t(OpenTreeCount()), TTreeRunInfo{});
  for (int i = 1; i <= OpenTreeCount(); ++i) {
    TreeRun(i).t_loc = 0;
    GetTreeInfo(i)->SetMethod(1);
  }
  // A method without a step would never reach the end of an output interval.
  if (!IntegrationMethodHasStep(IntegrationMethod)) {
    RefuseMethod(Kind);
    return 1;
  }
  // 5. Start notifications.
  try {
    NotifySubsystems(ucRunStart1);
    NotifySubsystems(ucRunStart2);
  } catch (const std::exception&) {
    CallIntegrationDone(Kind);
    base::ShowProgramMessage("Error in control file, INTEGRBEGIN_MESSAGE", base::mtError, {base::mbOK});
    return 1;
  }
  try {
    // 6.
    IntegrationRunning = true;
    bool stop = false;
    FinishConditionsMet = false;
    // A run whose first finish condition holds already does not start.
    if (RunModelPasses.FinishConditionsHold && RunModelPasses.FinishConditionsHold(true)) {
      std::string text = base::LocalisedStrings(2993);
      if (text.empty()) text = "The first finish condition holds already: the run does not start.";
      base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
      result = 2;
      stop = true;
    }
    if (!stop && UseAutoVars && RunModelPasses.RewriteVariableFiles && !RunModelPasses.RewriteVariableFiles(true)) {
      result = 2;
      stop = true;
    }
    if (!stop) {
      // 7. The result file. It is written under a name of its own until the
      // run has passed its start: a run refused before that leaves the
      // result files of an earlier run as they were.
      if (SaveXVA) {
        const std::string path = ResultFilePath();
        if (!XVAFile.CreatePending(path, DoubleXVA))
          DropResultFile("The result file " + path + " cannot be created; the run goes on without it.");
        else
          XvaFile = &XVAFile;
      }
      // 8.
      StepCPUTime = 0;
      SetupCutForcesCalculation();
      // 9.
      SetNRightEquationsOfAll(2);
      if (IntegrationMethod != 5 && IntegrationMethod != 8 && IntegrationMethod != 9) UseJacobians = false;
      if (IntegrationMethod == 0)
        for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->bdf_init = false;
      if (ArticulatedMethod() == 1) SetNRightEquationsOfAll(1);
      // 10.
      for (int i = 1; i <= OpenTreeCount(); ++i) {
        TTreeInfo& t = *GetTreeInfo(i);
        t.ClearCoordIndices(0);
        t.NullSpaceMeth = UseNullSpaceMethod || (t.ANIntern <= 0 && t.ANExtern <= 0);
      }
      // 11.
      ComputeInitialConstraints(RunFixationFileName());
      if (SimulationErrorCode != 0) {
        result = 2;
        stop = true;
      }
    }
    if (!stop) {
      // 12.
      Call(RunModelPasses.SetInitialConstraints);
      if (ArticulatedMethod() == 1 && IntegrationMethod != 0 && IntegrationMethod != 2 && IntegrationMethod != 5 &&
          IntegrationMethod != 8 && IntegrationMethod != 9)
        IntegrationMethod = 0;
      if (MainObject && MainObject->PParkOnly) IntegrationMethod = 9;
      if (!IntegrationMethodHasStep(IntegrationMethod)) {
        RefuseMethod(Kind);
        result = 1;
        stop = true;
      }
    }
    if (!stop && ModelTimeNow() == 0 && !EquilibriumByIntegration) {
      // 13. The state at time 0.
      if (!(MainObject && MainObject->SimpleEvolutionProcess)) InitialComputation(Kind);
      // The run's start ends with its initial state: from here on the
      // flexible bodies' iteration matrices hold stiffness and damping
      // again (while the flag stays set they are mass only, and an implicit
      // step becomes an explicit one for their elastic forces).
      SimulationStarting = false;
      for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->NumberFunctionEvaluation = 0;
      if (SimulationErrorCode != 0) {
        result = 1;
        stop = true;
      }
    }
    if (!stop) {
      // 14.
      for (int i = 1; i <= OpenTreeCount(); ++i) {
        TTreeInfo& t = *GetTreeInfo(i);
        t.h_[2] = OutputStep;
        t.ReInit();
        t.SetIntegrBegin(true);
      }
      // 15.
      if (Flag(RunModelPasses.UseExactJM) && RunModelPasses.ComputeGlobalJacobians)
        RunModelPasses.ComputeGlobalJacobians(true);
      if (RunModelPasses.StartParallelWorkers) RunModelPasses.StartParallelWorkers(NThreads);
      // The flexible bodies' worker threads take their items for the run.
      if ((Kind == 0 || Kind == 1) && IntegrationMethod != 9 && ANCFThreadManager) ANCFThreadManager->ThreadInit();
    }
  } catch (const base::EZQExceptionWithMessage&) {
    result = 1;
  } catch (const std::exception& e) {
    result = 1;
    std::string text = base::LocalisedStrings(1755);
    if (text.empty()) text = "The simulation cannot be prepared";
    ReportError(text + ": " + e.what());
  }
  // The run has passed its start: its result file takes the place of the
  // earlier one, and the identifier values go beside it. A refused start
  // drops it.
  if (XVAFile.IsPending()) {
    if (result != 0) {
      XVAFile.Close();
      if (XvaFile == &XVAFile) XvaFile = nullptr;
    } else if (!XVAFile.Commit()) {
      DropResultFile("The result file " + ResultFilePath() + " cannot be written; the run goes on without it.");
    } else if (RunModelPasses.SaveParFile) {
      RunModelPasses.SaveParFile(std::filesystem::path(XVAFile.FileName()).replace_extension(".xvp").string());
    }
  }
  // 16.
  if (OpenTreeCount() > 0) {
    TreeRun(1).itKinematicComputeStep = 0;
    TreeRun(1).itJacobianComputeStep = 0;
  }
  return result;
}

int IntegrationStepLoop(int Kind, double Target, double& Tick) {
  int result = 0;
  // 1.
  const double t0 = ModelTimeNow();
  const int e0 = FunctionEvaluations();
  if (MainObject) MainObject->ShouldRefreshJacobian = true;
  const double intervalStart = CounterSeconds();
  double pauseSeconds = 0;
  // The window's messages between steps (the time they take is no step's).
  double lastPump = intervalStart;
  // A key pressed in the windows pauses the run: the steps look for one,
  // the first step of the interval and then every KeyLookSeconds (a look
  // takes the window system's input, which costs more than a small step).
  platform::THeldInputScope keys;
  double lastKeyLook = -1;
  Call(RunModelPasses.AnimStepStart);
  // 2. Passes over the trees until one steps none.
  bool stepped = true;
  while (stepped) {
    stepped = false;
    for (int j = 1; j <= OpenTreeCount(); ++j) {
      TTreeInfo& t = *GetTreeInfo(j);
      TTreeRunInfo& run = TreeRun(j);
      if (std::fabs(run.t_loc - Target) < OutputStep * 1e-5 || run.t_loc > Target) continue;
      stepped = true;
      // 2.1
      run.SimulationMode = smComputations;
      t.SetTime(run.t_loc);
      ModelTime = t.Time();
      t.TimePrevious = t.Time();
      // 2.2 A tree at order 1 begins the interval with the output step.
      if (t.Method() == 1 && IntegrationMethod != 5 && IntegrationMethod != 7 && IntegrationMethod != 8 &&
          IntegrationMethod != 9) {
        t.h_[2] = OutputStep;
        t.ord_indx = true;
      }
      // 2.3 A key that waits is read, not taken (the pause takes it). Only a
      // run whose window shows a pause looks for keys.
      bool keyWaiting = false;
      char key = '\0';
      if (IntegrationFunctions.DoPause &&
          (lastKeyLook < 0 || CounterSeconds() - lastKeyLook >= KeyLookSeconds)) {
        lastKeyLook = CounterSeconds();
        keyWaiting = platform::PeekKeyPressed();
        if (keyWaiting && Kind == 0) {
          key = char(platform::PeekKeyCode(false));
          KeyPending = true;
        }
      }
      // 2.4
      t.PredictorMode = true;
      t.SetConstraintNorm(1, 0);
      t.SetConstraintNorm(2, 0);
      t.RangeSpace.ClearWeakestConstraint();
      if (BreakIntegration) return result;
      // 2.5
      Tick = TickSecondsNow();
      const double stepStart = CounterSeconds();
      MainProfiler().BeginTest(SingleStepTimeSegment);
      try {
        switch (IntegrationMethod) {
          case 0:
            t.SetNRightEquations(ArticulatedMethod() == 1 ? 1 : 2);
            BDFTreeStep(j);
            if (SimulationErrorCode != 0) break;
            if (t.Method() == 1) BDFStartShift(j);
            if (std::fabs(t.GetConstraintNorm(1)) + std::fabs(t.GetConstraintNorm(2)) > 10) SimulationErrorCode = 54;
            break;
          case 1:
            t.SetNRightEquations(3);
            ABMTreeStep(j);
            if (SimulationErrorCode != 0) break;
            if (t.Method() < 3) ABMStartShift(j);
            if (std::fabs(t.GetConstraintNorm(1)) + std::fabs(t.GetConstraintNorm(2)) > 1) SimulationErrorCode = 54;
            break;
          case 2:
            t.SetNRightEquations(1);
            RungeKuttaStep(t.Time(), t.Time() + ConstantStep, ConstantStep);
            break;
          case 5:
          case 8:
            t.SetNRightEquations(1);
            ParkTreeStep(j, IntegrationMethod);
            break;
          case 9:
            Call(RunModelPasses.ParallelParkStep);
            break;
          default:
            break;
        }
      } catch (const std::exception&) {
        SimulationErrorCode = 10000000;
      } catch (...) {
        SimulationErrorCode = 10000000;
      }
      MainProfiler().EndTest(SingleStepTimeSegment);
      if (IntegrationMethod != 9) TellSingularLoop(t);
      // 2.6
      StepCPUTime += CounterSeconds() - stepStart;
      (void)StopOnNonFiniteValues(t);
      if (SimulationErrorCode != 0) BreakIntegration = true;
      if (BreakIntegration) return result;
      // 2.7
      run.SimulationMode = smResults;
      t.SingleStepEnd();
      Call(RunModelPasses.ComSingleStepEnd);
      NotifySubsystems(ucTreeStep);
      if (UserCalcStatus == UserStopStatus) {
        SimulationErrorCode = 1000;
        UserCalcStatus = 0;
      }
      if (const TStepMessagePump& pump = StepMessagePump();
          pump.ProcessMessages && CounterSeconds() - lastPump >= pump.IntervalSeconds) {
        const double pumpStart = CounterSeconds();
        pump.ProcessMessages();
        lastPump = CounterSeconds();
        pauseSeconds += lastPump - pumpStart;
      }
      // 2.8 An input time table has run out (told by its message): the run
      // pauses there. An unattended run, with no pause to wait in and no
      // one to go on from it, ends.
      if (Flag(RunModelPasses.TFileEnd)) {
        if (!IntegrationFunctions.DoPause) return 1;
        PauseRequested = true;
      }
      // 2.9 Pause point: a key waits or a pause was asked for.
      if (keyWaiting || PauseRequested) {
        const double pauseStart = CounterSeconds();
        Call(RunModelPasses.ComputeAccelerations);
        Call(RunModelPasses.ComputeAllForces);
        if (!PauseHook(key, Kind)) return 1;
        Tick = TickSecondsNow();
        pauseSeconds += CounterSeconds() - pauseStart;
      }
      // 2.10
      t.PredictorMode = false;
      run.t_loc = t.Time();
    }
  }
  // 3. Statistics of tree 1.
  const double interval = CounterSeconds() - intervalStart - pauseSeconds;
  const int evaluations = FunctionEvaluations();
  if (OpenTreeCount() > 0) {
    TTreeRunInfo& r1 = TreeRun(1);
    const double moved = ModelTimeNow() - t0;
    if (moved != 0) r1.itRealTimeRatio = interval / moved;
    r1.itNFEOnAnimationStep = evaluations - e0;
    r1.itNFE = evaluations;
    r1.itTAnimationStep = interval * 1000;
    if (evaluations - e0 > 0) r1.itTSingleStep = interval * 1000 / (evaluations - e0);
  }
  // 4. The output point.
  Call(RunModelPasses.AnimStepEnd);
  Call(RunModelPasses.StepEnd);
  if (ComputeCutForces) Call(RunModelPasses.ComputeAllForces);
  Call(RunModelPasses.ComputeResults);
  NotifySubsystems(ucOutputPoint);
  Tick = TickSecondsNow() - Tick;
  StepCPUTime += Tick;
  OutputTime += OutputStep;
  if (RunModelPasses.ComStepEnd && ModelTimeNow() >= ComStepEndTime + OutputStep - 1e-10) {
    ComStepEndTime = ModelTimeNow();
    RunModelPasses.ComStepEnd();
  }
  Call(RunModelPasses.ReleaseAccelerations);
  StoreStepResults();
  // 5.
  CurrSimParams.ModelTime = OutputTime - OutputStep;
  const double formMove = RunModelPasses.FormMoveTime ? RunModelPasses.FormMoveTime() : 0;
  CurrSimParams.RealTime = TickSecondsNow() - RunStartTime - CurrSimParams.PauseTime - formMove;
  if (OpenTreeCount() > 0) TreeRun(1).itRealTime = CurrSimParams.RealTime;
  CurrSimParams.TimePerEvaluation = evaluations > 0 ? StepCPUTime / evaluations : 0;
  if (IntegrationMethod == 5 || IntegrationMethod == 6 || IntegrationMethod == 8 || IntegrationMethod == 9) {
    CurrSimParams.StepSize = OpenTreeCount() > 0 ? GetTreeInfo(1)->ParkStep : 1000000;
  } else {
    double h = 1000000;
    for (int i = 1; i <= OpenTreeCount(); ++i) {
      TTreeInfo& t = *GetTreeInfo(i);
      const int k = t.Method() + 1;
      if (k >= 0 && k < 14 && t.h_[k] < h) h = t.h_[k];
    }
    CurrSimParams.StepSize = h;
  }
  if (OpenTreeCount() > 0) TreeRun(1).itStepSize = CurrSimParams.StepSize * 1000;
  // 6.
  // The share of the run done at this output point: the model time reached
  // (OutputTime already points at the next output point), never past 100.
  if (RunModelPasses.FinishRatio)
    CurrSimParams.Progress = int(std::lround(100 * RunModelPasses.FinishRatio()));
  else
    CurrSimParams.Progress = Tout != 0 ? int(std::lround(100 * CurrSimParams.ModelTime / Tout)) : 100;
  CurrSimParams.Progress = std::clamp(CurrSimParams.Progress, 0, 100);
  if (!(base::BatchMode && MainObject && MainObject->SimpleEvolutionProcess))
    SimulationProgress = CurrSimParams.Progress;
  // 7. Held to real time.
  if (Flag(RunModelPasses.RealTimeDelay))
    while (CurrSimParams.ModelTime > CurrSimParams.RealTime)
      CurrSimParams.RealTime = TickSecondsNow() - RunStartTime - CurrSimParams.PauseTime -
                               (RunModelPasses.FormMoveTime ? RunModelPasses.FormMoveTime() : 0);
  // 8.
  Call(IntegrationFunctions.SetCurrSimParams);
  // The finish conditions are tested at every output point.
  if (RunModelPasses.FinishConditionsHold && RunModelPasses.FinishConditionsHold(false)) FinishConditionsMet = true;
  return result;
}

int IntegrationEnd(int Kind, bool WriteResults) {
  // 1. The pneumatics may keep the reached state before it is undone.
  if (PneumaticHooks.EarlyFinish) PneumaticHooks.EarlyFinish();
  // 2.
  OutputTime = 0;
  SetModelTime(0);
  SimulationProgress = 0;
  // 3.
  if (UseAutoVars && WriteResults) Call(RunModelPasses.CloseVariableFiles);
  IntegrationRunning = false;
  SetPredictorModeOfAll(false);
  // 4. The error is reported once; an unattended run logs it and ends the
  // run all the same.
  // An error raised with a text of its own (RaiseRunError, from element
  // work that may run on worker threads) shows that text in place of the
  // code's.
  const int raisedText = TakeRunErrorText();
  if (SimulationErrorCode != 0) {
    try {
      const bool nonFinite = SimulationErrorCode == NonFiniteValueError;
      if (raisedText == RunErrorReportedText) {
        // Told where it was raised.
      } else if (raisedText > 0)
        base::ShowProgramMessage(base::LocalisedStrings(raisedText), base::mtError, {base::mbOK}, 0, true);
      else
        base::ShowSimulationError(SimulationErrorCode, nonFinite ? FloatToStrGeneral(NonFiniteValueTime, 10) : "", 1);
    } catch (const base::EZQExceptionWithMessage&) {
    }
    (void)PauseHook('\0', Kind);
    if (ConstraintsSingular)
      for (int i = 1; i <= OpenTreeCount(); ++i) GetTreeInfo(i)->NullSpaceMeth = true;
  }
  // 5. The state before the run comes back.
  if (!EquilibriumByIntegration) {
    RestoreStateSnapshot(1, true);
    Call(RunModelPasses.InitialChanged);
  }
  // 6.
  const int result = SimulationErrorCode;
  SimulationErrorCode = 0;
  // 7. The result file is always closed (closing flushes it).
  if (XVAFile.IsOpen()) XVAFile.Close();
  if (XvaFile == &XVAFile) XvaFile = nullptr;
  // 8.
  if (RunModelPasses.ComputeIdentControl) {
    RunModelPasses.ComputeIdentControl(true);
    RunModelPasses.ComputeIdentControl(false);
  }
  SetModelTime(0);
  NotifySubsystems(ucRunEnd);
  // 9. The model evaluated at the restored state.
  auto evaluateAll = [] {
    for (int i = 1; i <= OpenTreeCount(); ++i) {
      TTreeInfo& t = *GetTreeInfo(i);
      SetKinemCalculation(t, 1);
      TreeEquations(i);
      SetKinemCalculation(t, 0);
      TreeEquations(i);
    }
  };
  evaluateAll();
  if (WriteResults && RunModelPasses.SimulationStarts) RunModelPasses.SimulationStarts(false);
  evaluateAll();
  // 10.
  CallIntegrationDone(Kind);
  Call(RunModelPasses.AnimStepEnd);
  PauseRequested = false;
  MainProfiler().SetActive(false);
  return result;
}

namespace {

// Whether a run goes on past the last output point it reached: it goes on
// while that point lies before the end time, so it ends at the first output
// point at or past it (an end time shorter than one output step, or no whole
// number of them, is still reached). The output times are sums of steps: a
// time within OutputStep * 1e-5 of the end time has reached it (0.01 added
// ten times stays below 0.1). An end time that is no number ends the run.
bool RunGoesOnAfter(double LastOutputPoint) { return LastOutputPoint < Tout - OutputStep * 1e-5; }

}  // namespace

void IntegrationRunLoop(int Kind) {
  // A key pressed between two output intervals waits for the next one.
  platform::THeldInputScope keys;
  RunStartTime = TickSecondsNow();
  double tick = 0;
  // OutputTime is the next output point; the one before it was reached last.
  while (!LinearAnalysisStopRequested() && (RunModelPasses.FinishRatio || RunGoesOnAfter(OutputTime - OutputStep))) {
    if (SimulationErrorCode != 0) break;
    MainProfiler().BeginTest(MainStepTimeSegment);
    const int r = IntegrationStepLoop(Kind, OutputTime, tick);
    MainProfiler().EndTest(MainStepTimeSegment);
    // A stop asked for during the interval (the window's leave button) ends
    // the run: the step loop returns at once while it is set, so the output
    // time would never move on.
    if (r == 1 || FinishConditionsMet || BreakIntegration) break;
    RunElapsedTime = TickSecondsNow() - RunStartTime;
    if (SimulationErrorCode != 0) break;
  }
  RunElapsedTime = TickSecondsNow() - RunStartTime;
}

int IntegrateModel(int Kind) {
  bool writeResults = true;
  IntegrationRunning = true;
  int r = 1;
  try {
    r = IntegrationBegin(Kind);
    if (r == 0)
      IntegrationRunLoop(Kind);
    else if (r == 2)
      writeResults = false;
  } catch (...) {
    IntegrationRunning = false;
    IntegrationEnd(Kind, writeResults);
    throw;
  }
  IntegrationRunning = false;
  IntegrationEnd(Kind, writeResults);
  return r;
}

TRunOutcome RunSimulation(int Kind, const std::function<void()>& AtEnd) {
  TRunOutcome out;
  // A key pressed between two output intervals waits for the next one.
  platform::THeldInputScope keys;
  try {
    out.BeginResult = IntegrationBegin(Kind);
    if (out.BeginResult == 0) {
      RunStartTime = TickSecondsNow();
      double tick = 0;
      // Output points are counted, so a long run does not gather rounding.
      for (long k = 1;; ++k) {
        const double target = double(k) * OutputStep;
        // With finish conditions they end the run, not the end time.
        if ((!RunModelPasses.FinishConditionsHold && !RunGoesOnAfter(target - OutputStep)) || SimulationErrorCode != 0)
          break;
        MainProfiler().BeginTest(MainStepTimeSegment);
        const double outputTime = OutputTime;
        out.StepResult = IntegrationStepLoop(Kind, target, tick);
        MainProfiler().EndTest(MainStepTimeSegment);
        if (out.StepResult != 0 || SimulationErrorCode != 0) break;
        // A stop ends the run; the interval counts when it reached its output point.
        if (OutputTime > outputTime) ++out.OutputPoints;
        if (BreakIntegration) break;
        if (FinishConditionsMet) break;
        // The computing cluster no longer knows the run.
        if (ClusterEntryLost) break;
      }
      RunElapsedTime = TickSecondsNow() - RunStartTime;
    }
  } catch (...) {
    // A report raised in an unattended run, or a failing pass: the run
    // still ends and the state from before it comes back.
    IntegrationEnd(Kind, out.BeginResult != 2);
    throw;
  }
  out.FinalTime = ModelTimeNow();
  out.Accepted = AcceptedStepCount;
  out.Rejected = RejectedStepCount;
  if (AtEnd) AtEnd();
  out.ErrorCode = IntegrationEnd(Kind, out.BeginResult != 2);
  return out;
}

void ResetIntegrationDriver() {
  IntegrationFunctions.ForcesInResultWindows = nullptr;
  IntegrationFunctions.StoreStepResults = nullptr;
  IntegrationFunctions.PrepareForIntegration = nullptr;
  IntegrationFunctions.IntegrationDone = nullptr;
  IntegrationFunctions.SetCurrSimParams = nullptr;
  IntegrationFunctions.DoPause = nullptr;
  RunModelPasses = TRunModelPasses{};
  ClearRunControlLists();
  Tout = 1;
  ConstantStep = 0.001;
  OutputTime = 0;
  BreakIntegration = PauseRequested = IntegrationRunning = InitialComputationRunning = ComputeCutForces =
      EquilibriumByIntegration = false;
  UseNullSpaceMethod = UseThreads = false;
  NThreads = 1;
  SaveXVA = DoubleXVA = UseAutoVars = FinishConditionsMet = false;
  XVAName.clear();
  ModelFolder.clear();
  ModelName.clear();
  if (XVAFile.IsOpen()) XVAFile.Close();
  if (XvaFile == &XVAFile) XvaFile = nullptr;
  ComStepEndTime = StepCPUTime = RunStartTime = RunElapsedTime = 0;
  SimulationProgress = 0;
  UserCalcStatus = 0;
  CurrSimParams = TCurrSimParams{};
  KeyPending = false;
  DiagnosticValues.assign(DiagnosticValueCount, 0.0);
}

}  // namespace zq::sim
