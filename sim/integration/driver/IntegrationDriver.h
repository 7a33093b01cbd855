#pragma once
// The integration driver: runs a simulation of the open simulation model
// from its preparation through its output points to its end.
//
//   IntegrationBegin     prepares a run (result file, initial constraints,
//                        state at time 0, integrator restart);
//   IntegrationStepLoop  advances every tree to the next output time and
//                        completes the output point;
//   IntegrationEnd       reports the error, closes the files and brings the
//                        state from before the run back;
//   IntegrateModel       the three for a whole run (IntegrationRunLoop).
//
// The window that hosts a run takes part through IntegrationFunctions; the
// passes of the simulation model and the services of the result, variable
// and parallel parts are reached through RunModelPasses, whose empty
// entries do nothing (a host wires them to the model object). Everything
// runs on one thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/HookTable.h"
#include "platform/rtl/Object.h"
#include "sim/core/model/XvaFile.h"

namespace zq::sim {

// ---- hooks of the hosting window

using TZQBooleanFunction = std::function<bool()>;
using TZQProcedure = std::function<void()>;
using TZQIntProcedure = std::function<void(int Key)>;
// Returns true to go on; GetSymbol: a key was pressed during the step.
using TZQPause = std::function<bool(bool SingleStep, char ch, int Key, bool& GetSymbol)>;

class TIntegrationFunctions : public TObject {
  ZQ_CLASS(TIntegrationFunctions, TObject)
 public:
  TZQBooleanFunction ForcesInResultWindows;  // when the cut-force switch is set up
  TZQProcedure StoreStepResults;             // after the state at time 0 and every output point
  TZQIntProcedure PrepareForIntegration;     // start of IntegrationBegin, with the run kind
  TZQIntProcedure IntegrationDone;           // end of IntegrationEnd or a failed preparation
  TZQProcedure SetCurrSimParams;             // last thing of every output point
  TZQPause DoPause;                          // a pause of the step loop, and after an error

  // Every hook, by name (platform/rtl/HookTable.h); the table is an object,
  // so its size says nothing of its hooks.
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ForcesInResultWindows", ForcesInResultWindows);
    Visit("StoreStepResults", StoreStepResults);
    Visit("PrepareForIntegration", PrepareForIntegration);
    Visit("IntegrationDone", IntegrationDone);
    Visit("SetCurrSimParams", SetCurrSimParams);
    Visit("DoPause", DoPause);
  }
};
extern TIntegrationFunctions IntegrationFunctions;

// ---- passes of the simulation model and neighbouring services

struct TRunModelPasses {
  std::function<void(bool ForcesOnly)> RefreshExpressions;
  std::function<bool()> IsFemModel;
  std::function<void(bool Start)> SimulationStarts;
  std::function<void()> ComputeAccelerations;
  std::function<void()> ComputeAllForces;
  std::function<void()> ComputeResults;
  std::function<void()> StepEnd;
  std::function<void()> AnimStepStart;
  std::function<void()> AnimStepEnd;
  std::function<void()> ReleaseAccelerations;
  std::function<void()> SetInitialConstraints;
  std::function<void()> SetFixation;
  std::function<void()> ConstraintCalculationStart;
  std::function<void(bool Success)> ConstraintCalculationEnd;
  std::function<void(bool Value)> SetMOCutForcesCalculation;
  std::function<void(bool ShowProgress)> ComputeGlobalJacobians;
  std::function<void(bool AfterKinematics)> ComputeIdentControl;
  std::function<void()> InitialChanged;
  std::function<void()> SetInitialCompliantForces;
  // An input time table has run out (its message told): the run pauses, an
  // unattended one (no DoPause) ends.
  std::function<bool()> TFileEnd;
  std::function<void(int itree)> AddCutGearing;
  std::function<void(int itree)> RemoveCutGearing;
  // Events of the model: at every accepted tree step and at the output
  // points (fComSingleStepEnd, fComStepEnd). ComStepEnd is left empty by the
  // program: nothing assigns the model's step-end event, and the driver
  // fires it only when it is set.
  std::function<void()> ComSingleStepEnd;
  std::function<void()> ComStepEnd;  // left empty on purpose (above)
  // Model flags (false while empty).
  std::function<bool()> IsMaglev;
  std::function<bool()> UseExactJM;
  std::function<bool()> RealTimeDelay;
  // The model's evaluation at the initial constraints, per tree pass: by
  // default ComputeTreeEquations and CorrectTreeConstraints.
  std::function<void(int itree)> ComputeTreeEquations;  // a test seam: the program leaves it empty
  std::function<void(int itree, bool Apply)> CorrectTreeConstraints;  // (a test seam, as above)

  // Result file: the frame of the model's current state (SaveObjectXVA)
  // into the open result file XVAFile, and the identifier values beside it.
  std::function<void(TXvaFile& File)> SaveObjectXVA;
  std::function<void(const std::string& FileName)> SaveParFile;
  // Fixation file, read when it is given.
  std::function<bool(const std::string& FileName)> ReadFixationFile;
  // Variable files: opened at the start (false: refused), closed at the end.
  std::function<bool(bool Query)> RewriteVariableFiles;
  std::function<void()> CloseVariableFiles;
  // Finish conditions: the fraction of the run done, 0..1; empty: none.
  std::function<double()> FinishRatio;
  // Finish conditions: whether they hold (BeforeStart: whether the first
  // one holds already, and the run does not start). Installed together with
  // FinishRatio, which makes the run go on past the end time until they
  // hold.
  std::function<bool(bool BeforeStart)> FinishConditionsHold;
  // The equilibrium solver asks to stop (ShouldTerminate).
  std::function<bool()> LinearAnalysisStopRequested;
  // The element-parallel Park step (method 9); empty: method 9 is refused.
  std::function<void()> ParallelParkStep;
  // Before the first step: the element-wise model takes the run's thread
  // count and switches its workers on or off.
  std::function<void(int Threads)> StartParallelWorkers;
  // The time of the input model's last change of windows moved or sized.
  std::function<double()> FormMoveTime;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("RefreshExpressions", RefreshExpressions);
    Visit("IsFemModel", IsFemModel);
    Visit("SimulationStarts", SimulationStarts);
    Visit("ComputeAccelerations", ComputeAccelerations);
    Visit("ComputeAllForces", ComputeAllForces);
    Visit("ComputeResults", ComputeResults);
    Visit("StepEnd", StepEnd);
    Visit("AnimStepStart", AnimStepStart);
    Visit("AnimStepEnd", AnimStepEnd);
    Visit("ReleaseAccelerations", ReleaseAccelerations);
    Visit("SetInitialConstraints", SetInitialConstraints);
    Visit("SetFixation", SetFixation);
    Visit("ConstraintCalculationStart", ConstraintCalculationStart);
    Visit("ConstraintCalculationEnd", ConstraintCalculationEnd);
    Visit("SetMOCutForcesCalculation", SetMOCutForcesCalculation);
    Visit("ComputeGlobalJacobians", ComputeGlobalJacobians);
    Visit("ComputeIdentControl", ComputeIdentControl);
    Visit("InitialChanged", InitialChanged);
    Visit("SetInitialCompliantForces", SetInitialCompliantForces);
    Visit("TFileEnd", TFileEnd);
    Visit("AddCutGearing", AddCutGearing);
    Visit("RemoveCutGearing", RemoveCutGearing);
    Visit("ComSingleStepEnd", ComSingleStepEnd);
    Visit("ComStepEnd", ComStepEnd);
    Visit("IsMaglev", IsMaglev);
    Visit("UseExactJM", UseExactJM);
    Visit("RealTimeDelay", RealTimeDelay);
    Visit("ComputeTreeEquations", ComputeTreeEquations);
    Visit("CorrectTreeConstraints", CorrectTreeConstraints);
    Visit("SaveObjectXVA", SaveObjectXVA);
    Visit("SaveParFile", SaveParFile);
    Visit("ReadFixationFile", ReadFixationFile);
    Visit("RewriteVariableFiles", RewriteVariableFiles);
    Visit("CloseVariableFiles", CloseVariableFiles);
    Visit("FinishRatio", FinishRatio);
    Visit("FinishConditionsHold", FinishConditionsHold);
    Visit("LinearAnalysisStopRequested", LinearAnalysisStopRequested);
    Visit("ParallelParkStep", ParallelParkStep);
    Visit("StartParallelWorkers", StartParallelWorkers);
    Visit("FormMoveTime", FormMoveTime);
  }
};
extern TRunModelPasses RunModelPasses;

// ---- run variables

enum TSimulationMode : int { smNone = 0, smComputations = 1, smResults = 2 };

// What the driver keeps per tree (tree itree at entry itree - 1).
struct TTreeRunInfo {
  double t_loc = 0;  // the time the tree has reached within the output interval
  TSimulationMode SimulationMode = smNone;
  double itRealTime = 0, itRealTimeRatio = 0, itTAnimationStep = 0, itTSingleStep = 0, itStepSize = 0;
  int itNFEOnAnimationStep = 0, itNFE = 0;
  double itKinematicComputeStep = 0, itJacobianComputeStep = 0;
};
extern std::vector<TTreeRunInfo> TreeRunInfo;
// The entry of tree itree (from 1), created as needed.
TTreeRunInfo& TreeRun(int itree);

struct TCurrSimParams {
  double ModelTime = 0, RealTime = 0, TimePerEvaluation = 0, StepSize = 0;
  int Progress = 0;
  double PauseTime = 0;
};

extern double Tout;          // end time
extern double ConstantStep;  // Runge-Kutta step
extern double OutputTime;    // time of the next output point
extern bool BreakIntegration, PauseRequested, IntegrationRunning, InitialComputationRunning, ComputeCutForces,
    EquilibriumByIntegration;
extern bool UseNullSpaceMethod, UseThreads;
extern int NThreads;
extern bool SaveXVA, DoubleXVA, UseAutoVars;
// The finish conditions held at the last output point: the run ends.
extern bool FinishConditionsMet;
extern std::string XVAName;
// The folder of the model: the result file and the fixation file go there.
extern std::string ModelFolder;
// The model's name (the fixation file is <name>.fix); empty: none.
extern std::string ModelName;
extern TXvaFile XVAFile;
extern double ComStepEndTime, StepCPUTime, RunStartTime, RunElapsedTime;
extern int SimulationProgress;
// Status word handed to every user routine; 1100 asks the run to stop.
extern int UserCalcStatus;
extern TCurrSimParams CurrSimParams;
extern bool KeyPending;
// Counters of solvers and force elements: one 8-byte word and 10,001
// doubles, zero-filled at every IntegrationBegin.
extern std::vector<double> DiagnosticValues;
inline constexpr size_t DiagnosticValueCount = 10002;

// Message codes of NotifySubsystems.
inline constexpr int ucRunStart1 = 30, ucRunStart2 = 31, ucInitialConstraints = 250, ucOutputPoint = 50,
                     ucTreeStep = 140, ucRunEnd = 40;
inline constexpr int UserStopStatus = 1100;

// ---- snapshots of the state

// Copies the coordinates and velocities of every subsystem into row Row /
// back (and into the predicted copies when asked) when the sizes match.
void StoreStateSnapshot(int Row);
void RestoreStateSnapshot(int Row, bool AlsoPredictors);
// The run control's lists of the model's trees and states (the tree run
// records and the state snapshots) emptied: the model they were made for is
// freed.
void ClearRunControlLists();

// ---- operations

// The method has a step of its own: 0, 1, 2, 5, 8, and 9 with the parallel
// step wired.
bool IntegrationMethodHasStep(int Method);
// Its name in messages.
std::string IntegrationMethodName(int Method);

// 0 ready, 1 preparation failed, 2 nothing to integrate.
int IntegrationBegin(int Kind);
// 0 go on, 1 stop. Tick: seconds spent since the last step began.
int IntegrationStepLoop(int Kind, double Target, double& Tick);
// Returns the run's error code (0 when none) and clears it.
int IntegrationEnd(int Kind, bool WriteResults);
// A whole run; the result of IntegrationBegin.
int IntegrateModel(int Kind);
void IntegrationRunLoop(int Kind);
void InitialComputation(int Kind);
void ComputeInitialConstraints(const std::string& FixationFile);
void SetupCutForcesCalculation();
// Every subsystem's user routine with the code and UserCalcStatus.
void NotifySubsystems(int Code);
bool LinearAnalysisStopRequested();

// A run driven as the hosting window drives it, for unattended runs:
// IntegrationBegin, then IntegrationStepLoop for each output time (the
// previous target plus OutputStep) while the target is below Tout and no
// error is set, then IntegrationEnd, also after a failed begin (results
// written unless the begin had nothing to integrate). AtEnd sees the final
// state before IntegrationEnd brings back the state from before the run.
struct TRunOutcome {
  int BeginResult = 0;
  int StepResult = 0;        // 1: the pause hook stopped the run
  int ErrorCode = 0;         // the run's error, as IntegrationEnd returns it
  double FinalTime = 0;      // the model time reached
  long long Accepted = 0, Rejected = 0;
  int OutputPoints = 0;
};
TRunOutcome RunSimulation(int Kind, const std::function<void()>& AtEnd = nullptr);

// The result file's path for the current settings.
std::string ResultFilePath();

// Sets every run variable of this unit back to its start value.
void ResetIntegrationDriver();

}  // namespace zq::sim
