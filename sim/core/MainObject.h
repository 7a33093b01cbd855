#pragma once
// The simulation model: the single object that turns the input model into
// simulation subsystems and trees and drives every step. It opens a model
// (subsystems, equations bindings, the tree, the connection record and the
// solver memory), checks it before a run and frees it; it holds the trees,
// answers the model time and keeps the run-wide values that expression
// functions and the solvers read during a run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::sim {

// The trees of the open model, in the order they were formed (owning).
class TTreeList : public numerics::TOOListOf<TTreeInfo> {};

class TMainObject : public TObject {
  ZQ_CLASS(TMainObject, TObject)
 public:
  // The model time: the time of the first tree, 0 when there is none.
  double GetMOTime() const;
  // Sets ModelTime and the time of every tree.
  void SetMOTime(double t);

  // Cut joints are modelled as compliant joints over the whole model.
  bool GlobalCompliant = false;
  // Solver timings are not taken.
  bool SimpleEvolutionProcess = false;
  // The equations solvers form their Jacobian afresh at the next solve.
  bool ShouldRefreshJacobian = false;
  // The cut-joint reactions are computed with the equations.
  bool MOCutForcesCalculation = false;
  // Only the element-parallel Park method can integrate the model: a tree
  // has more equations than dense matrices take (MaxDenseOrder).
  bool PParkOnly = false;

  TMainObject();
  // The data record the open model shares with its equations libraries:
  // one per model object, owned here and referenced by every tree.
  CommonDataRec* MODataSource() const { return fDataSource.get(); }
  // Replaces the record; every tree of TreeList refers to the new one.
  void SetMODataSource(std::unique_ptr<CommonDataRec> Value);
  // Adds Tree to TreeList (which owns it) referring it to the data record.
  TTreeInfo* AddTree(TTreeInfo* Tree);

 private:
  std::unique_ptr<CommonDataRec> fDataSource;

 public:
  // ---- open and free
  // Builds a run from InputModel, or (InputModel null) from the model
  // directory named by the working folder and the model name, or, for an
  // external task without InputModel, from TaskText as model text. Any
  // failure frees what was built, the simulation subsystems before the
  // input model, and leaves the loaded state; the answer is then false.
  bool OpenObject(model::TZQMBSObject* InputModel, const std::string& TaskText, bool NeedReadLastCfg);
  // Takes or reads the input model and creates the simulation subsystems
  // with their equations bindings and bodies.
  bool ReadObject(model::TZQMBSObject* InputModel);
  // Groups every subsystem into the one tree of the model.
  void TreesCount();
  // Fills the connection record handed to the equations libraries.
  void SetDllConnection();
  // Subsystem memory, tree sizes and the auxiliary-variable counts.
  void GetMemForSolver();
  // Init of every element of every force list, then of every bearing.
  void InitForceElements();
  void SetDefaultSolver();
  // The pneumatic systems pass their check (message 2284 with the list of
  // problems otherwise).
  bool VerifyPS();
  // 0: the run may go on; -1: not ready or cancelled.
  int VerifyObject(TObject* Sender);
  // Frees the open model and returns to the loaded state.
  void FreeObject();
  // The reading hook of the model text: "coordcount" compared with the
  // expected coordinate count (message 1814 when it differs). Always true.
  bool ReadParameter(const std::string& Key, const std::string& Value);
  // Reads nothing.
  bool ReadCheckedCFrc(const std::string& FileName) {
    (void)FileName;
    return false;
  }
  // The identifier values of every subsystem from its input model object.
  void GetIdentifierValues();
  // The identifiers of ZQObject and of its included sub-models, in one
  // running sequence: identifier k (from 0) goes to entry k of subsystem
  // Isubs's value array; entries past the array's end are not written.
  void GetIdentValues(model::TZQMBSObject* ZQObject, int& index, int Isubs);

  bool ReadyForComputations = false;  // a model is open and fully built
  bool AutoRefresh = true;
  bool NeedRefresh = false;
  bool IsMaglev = false;
  bool IsTrain3D = false;
  int IExtSubs = 0;  // subsystem whose initial constraints are read (0: the model)
  // The subsystems of the plain class TSimSubsystem (not owned).
  std::vector<TSimSubsystem*> MBSSubsList;
  // ---- end of open and free
};

// Run-wide values of a simulation. IntegrationMethod: 0 BDF, 1 ABM,
// 2 Runge-Kutta, 5 Park, 7 Newmark, 8 Gear 2, 9 Park Parallel.
extern int IntegrationMethod;
// The failure of the run, 0 while there is none.
extern int SimulationErrorCode;
// Element Jacobians enter the tree matrix.
extern bool UseJacobians;
// A mass-matrix decomposition of the run has failed.
extern bool DecompositionFailed;

// The single simulation model and the trees of the open model, from load to
// unload.
extern std::unique_ptr<TMainObject> MainObject;
extern std::unique_ptr<TTreeList> TreeList;
// Tree itree (from 1) of the list; null without one.
TTreeInfo* GetTreeInfo(int itree);

// The state of the running simulation: the subsystems are SimSubsystems
// (empty without one).
extern TObject* SimulationModelObject;  // the input model object opened for the run
extern double ModelTime;                // the time the evaluators bind to "t"
extern int SolverMode;                  // 9: the element-parallel solver
// The model was handed over by the CAD link: its subsystems never load an
// equations library and run on numeric equations.
extern bool ExternalTask;
constexpr int ElementParallelSolverMode = 9;

// ---- open and free: unit globals
// The input model of the open model (null in the loaded state); freed with
// the model when OwnsInputObject is set.
extern model::TZQMBSObject* InputObject;
extern bool OwnsInputObject;
// The simulation subsystems in creation order (owning); SimSubsystems is
// its 1-based view.
extern numerics::TOOListOf<TSimSubsystem> SimSubsystemList;
extern int TreeCount;
// Some tree has internal or external constraints.
extern bool ConstraintsPresent;
// Per subsystem (entry s - 1): its SizeCount, VarCount and NAuxVar, written
// by the sizing of its tree; its identical-subsystem number.
extern std::vector<int32_t> SubsSizeCounts, SubsVarCounts, SubsAuxVarCounts, SubsIdenticalNumbers;
// The connection record handed to the equations libraries, and the
// per-subsystem addresses it refers to.
extern DllConnRec DllConnection;
// Element-parallel solver: error limit of its conjugate-gradient solution.
extern double ErrorCGM;
extern double ConstStep;
// Set only while the equations libraries receive their initialisation call.
extern bool AllowAdditionalVariables;
// The inspector's automatic variable list is in use.
extern bool UseAutoVars;
// The processors of the machine and the solver's worker threads (at most 4).
extern int ProcessorCount;
extern int WorkerCount;
// The solvers may use threads.
extern bool SolverUseThreads;
constexpr int MaxWorkerCount = 4;
// Takes the processor count (from 1) and sets WorkerCount and the solvers'
// use-threads switch from it.
void SetProcessorCount(int Count);

// The default placement of the simulation inspector: 302 x 503, centred on
// the desktop (integer halves).
struct TInspectorPlacement {
  int Left = 0, Top = 0, Width = 302, Height = 503;
};
extern TInspectorPlacement InspectorPlacement;
TInspectorPlacement CentredInspectorPlacement(int DesktopWidth, int DesktopHeight);
// The desktop size the start-up places the inspector on; tests and the
// window layer may replace it. Without one the desktop is 1024 x 768.
extern std::function<void(int& Width, int& Height)> DesktopSize;
// The window of the computing-cluster client found at start-up; the
// look-up finds none on this platform (0).
extern uintptr_t ClusterClientWindow;
uintptr_t FindClusterClientWindow();

// The simulation-subsystem factory per input subsystem kind (1..4:
// included, external, flexible body, ballast; the main model is made with
// entry 1). Flexible bodies and ballast are made as plain subsystems until
// their classes exist.
using TSimSubsystemClass = std::function<TSimSubsystem*(model::TZQMBSObject* Input)>;
extern TSimSubsystemClass SimSubsystemClasses[5];

// Work of other parts that opening, checking and freeing a model calls; an
// empty entry does nothing (or answers as noted).
struct TMainObjectHooks {
  // The input model's own verification, which sets its DataOK; without one
  // a model that was read counts as verified.
  std::function<void(model::TZQMBSObject& Model)> VerifyModel;
  // The model suits the element-parallel solver; empty: it does.
  std::function<bool(bool ShowReasons)> CanParallel;
  // The pneumatic systems' check into Problems; empty: no problems.
  std::function<bool(std::vector<std::string>& Problems)> VerifyPneumatics;
  std::function<void(bool ForcesOnly)> RefreshExpressions;
  std::function<void()> SetRapidRefresh;
  std::function<void(int Tree, bool Recalculate)> ComputeCloseContact;
  // The global body arrays of the connection record (allocate, free).
  std::function<void()> GetGlobalMatrices;
  std::function<void()> FreeGlobalMatrices;
  // The list of point-point joints and their stiffness.
  std::function<void()> PreparePointPointJoints;
  // The run control's equations of every tree, parameters and user calls.
  std::function<void(bool Predicted, int Tree)> ComputeTreeEquations;
  std::function<void()> ParCalcAllSubsystems;
  std::function<void(bool Predicted, int Code)> UserCalcAllSubsystems;
  // Writes the initial state to FileName without a dialog.
  std::function<void(const std::string& FileName)> SaveXvFile;
  // The run-control record clears its lists.
  std::function<void()> ClearRunControlLists;
};
extern TMainObjectHooks MainObjectHooks;

// A counter around a long update of the result windows: the windows are
// shown again when the outermost pair ends.
void BeginWindowUpdate();
void EndWindowUpdate();
int WindowUpdateCount();
// ---- end of open and free: unit globals

// Unit start-up: creates the model object and the tree list, and lets the
// program messages read the model time. Shutdown frees them.
void InitMainObjectUnit();
void FreeMainObjectUnit();

}  // namespace zq::sim
