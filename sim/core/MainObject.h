#pragma once
// The simulation model: the single object that turns the input model into
// simulation subsystems and trees and drives every step. It opens a model
// (subsystems, equations bindings, the tree, the connection record and the
// solver memory), checks it before a run and frees it; it holds the trees,
// answers the model time and keeps the run-wide values that expression
// functions and the solvers read during a run.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/AVector.h"
#include "numerics/OOList.h"
#include "platform/rtl/HookTable.h"
#include "platform/rtl/Object.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PZQObject.h"

namespace zq::model {
class TZQCustomObject;
}

namespace zq::model {
class TZQ3DPoint;
class TZQ3dOrientedPoint;
}  // namespace zq::model

namespace zq::model {
class TZQMBSObject;
}

namespace zq::sim {

class TSimAppliedForce;
class TSimCutJoint;
class TSimAppliedForce;
class TSimForce;

// The run-wide computation type of parametric-surface contacts: point
// contacts, contact curves, contact patches (nothing computed).
enum TParContactType : int { pct0D = 0, pct1D = 1, pct2D = 2 };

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
  // ---- result file and initial constraints (sim/core/model/XvaRun.cpp,
  // sim/core/model/InitialConstraints.cpp)
  // Appends one frame of the model's current state to XvaFile in one
  // write. Raises EInOutError when no file is open or the write fails (the
  // file then keeps its whole frames only).
  void SaveObjectXVA();
  // Reads the frame at XvaFile's position into the model: 0 on success, and
  // Count grows by the records of the reactions and contacts blocks. 39 when
  // no file is open, the file holds no whole frame of the model's length
  // there (also a frame cut off at the end of the file) or the frame's time
  // exceeds 100000 in magnitude: message 388 with FName, the file closed,
  // ResultReplay cleared, and the model and Count left as they were.
  int ReadObjectXVA(int& Count, const std::string& FName);

  // The initial constraints in file order (owning, TInitialConstraint).
  numerics::TOOList InitialConstraints;
  // The point-set-on-cylinder contacts of every subsystem, filled by the
  // subsystems' element factory (not owned; a subsystem takes its own out
  // when its elements go).
  std::vector<TObject*> PointsCylinderList;
  // Fired (nil sender) after SetInitialConstraints; nothing follows it: left empty on purpose.
  numerics::TNotifyEvent onSetInitialConstraints;
  // Reads the ".ict" file FullPath (the user picks one in the model's folder
  // when FullPath is empty; false when the choice is cancelled). ClearIList
  // empties the list first. With LocalList the constraints read leave
  // InitialConstraints and go, in file order, to LocalList's front (the
  // caller owns them then); otherwise, when ClearIList is false and ISubsNew
  // > 1, they are moved to subsystem ISubsNew. A "coordcount" that differs
  // from the coordinate count of subsystem ISubsNew (the whole model when
  // ISubsNew is 0) is reported with message 1814 and the read goes on.
  bool ReadInitialConstraints(const std::string& FullPath, bool ClearIList, int ISubsNew,
                              std::vector<TObject*>* LocalList);
  // Writes the ".ict" file of the model (in its folder, named after it); with
  // FileRequest the user picks the file, and cancelling writes nothing. A
  // name whose extension is not exactly ".ict" gets ".ict" appended. False
  // when nothing was written.
  bool WriteInitialConstraints(bool FileRequest);
  // SetValue of every constraint in list order, then onSetInitialConstraints.
  void SetInitialConstraints();
  // ---- end of result file and initial constraints
  // ---- global force Jacobians (GlobalJacobians.cpp)
  // JMq[r][c] = dF_c/dq_r and JMv[r][c] = dF_c/dv_r (1-based, r the
  // perturbed coordinate, c the generalized force, both global indices: the
  // index within the subsystem plus the size counts of the lower-numbered
  // subsystems). F are the generalized (residual) forces of the first tree.
  numerics::MatrRPtr JMq, JMv;
  int GlobalVarSize = 0;  // 0 while JMq and JMv are not allocated
  bool CompareJacobians = false;
  // The implicit steps take the force Jacobians from JMq/JMv (AddExactJM)
  // instead of the elements' own; the subsystems' mass matrices then count
  // as not symmetric, so that the whole of the non-symmetric JMq/JMv goes
  // into the iteration matrix.
  bool UseExactJM = false;
  // How parametric-surface contacts are computed in the runs.
  TParContactType fParContactType = pct0D;
  // Timing statistics of the run; entry 1 the time of the last contact
  // computation of parametric contacts (ms), entry 51 the Newton iterations
  // of their contact curves.
  std::array<double, 64> RunTimings{};
  // Per global coordinate i (entry i, entry 0 unused): the enabled applied
  // forces whose bodies depend on it; and per coordinate (entry i - 1) the
  // band of coordinates coupled to it through a force element.
  std::vector<std::vector<TSimAppliedForce*>> ForceforIndex;
  std::vector<int> UpperCoordArray, LowerCoordArray;
  // Per subsystem (global number s at entry s) and body (entry b, 0 the
  // base): mass, centre of mass and inertia tensor handed to the equations
  // libraries; per fictitious joint that is not cut, its quaternion blocks.
  std::vector<std::vector<double>> GlobalMass;
  std::vector<std::vector<numerics::TVector3>> GlobalRCenter;
  std::vector<std::vector<numerics::TMatrix3>> GlobalInertia;
  std::vector<std::vector<numerics::TVector3>> GlobalEQuaternion;
  std::vector<std::vector<numerics::TMatrix3>> GlobalBQuaternion;
  // The user-variable block handed to the equations libraries: one
  // pointer-sized entry, then 2001 values (numbered from 0) that force and
  // contact elements write by index.
  struct TUserVariables {
    void* Head = nullptr;
    double Values[2001] = {};
  } UserVariables;
  // The vectors user code publishes for drawing (AddUserVector), with their
  // 1-based index in this list; emptied with the model.
  numerics::TOOListOf<graphics::TAVector> UserVectors;
  // Every point and every oriented point of the input model, in the order
  // of the model's running index (not owned).
  std::vector<model::TZQ3DPoint*> PointList;
  std::vector<model::TZQ3dOrientedPoint*> OPointList;
  // The generalized forces of the first tree at its current predicted
  // state, one vector (SizeCount entries, 0-based) per subsystem 1 ..
  // SimSubsystemCount. Empty: FirstTreeGeneralizedForces. Every call is
  // counted in GeneralizedForceEvaluations. A test seam (left empty).
  std::function<void(std::vector<std::vector<double>>& F)> GeneralizedForcesFunction;
  int GeneralizedForceEvaluations = 0;
  // In place of the process window of ComputeGlobalJacobians(true) (a test seam).
  std::function<void(int Position, int Max)> GlobalJacobianProgress;

  // Sizes the body tables for the current subsystems and fills PointList
  // and OPointList from the input model (SimulationModelObject);
  // FreeGlobalMatrices empties them and also frees JMq and JMv
  // (GlobalVarSize 0), so that the next start allocates them for the sizes
  // then current.
  void GetGlobalMatrices();
  void FreeGlobalMatrices();
  // JMq and JMv by forward differences (step 1e-5) of the generalized
  // forces: 2 GlobalVarSize + 1 evaluations. Off-diagonal entries below 100
  // (JMq) or 10 (JMv) in absolute value become 0. Allocates the matrices
  // when missing; the state and the tree's right-hand sides are left
  // exactly as they were.
  void ComputeGlobalJacobians(bool ShowProcess);
  void FirstTreeGeneralizedForces(std::vector<std::vector<double>>& F);
  // Dest[r][c] += dF_r/dq_c _GAlpha2 + dF_r/dv_c _GAlpha (first tree), that
  // is JMq[c][r] and JMv[c][r]: row r of the iteration matrix is force r;
  // only c <= r when subsystem 1 has a symmetric mass matrix. Recomputes the
  // Jacobians first when ShouldRefreshJacobian is set.
  void AddExactJM(numerics::MatrRPtr Dest);
  // The element Jacobians of tree itree into its GMassMatrix: per
  // subsystem its local force Jacobian and, for every coupling block K of
  // its bodies, S1^T K S2 over the bodies' coordinates (S the joint
  // columns); lower triangle only for a symmetric tree matrix.
  void AddToJacobian(int itree);
  void ConstraintCalculationStart();
  void ConstraintCalculationEnd(bool Success);
  // Copies every subsystem's coordinate markers IndxG[1..SizeCount] into
  // block s - 1 of GCI; an empty GCI is sized first. False (GCI unchanged)
  // for a table of other sizes.
  bool CopyGCIndices(std::vector<std::vector<int32_t>>& GCI) const;
  // Builds the per-coordinate force lists once, then the band arrays.
  void GetForcesForIndex();
  void FreeForcesForIndex();
  void ClearForcesForIndex() { FreeForcesForIndex(); }
  void GetUpAndDownCoordArrays();
  // Some force of the list of coordinate coordindex joins a body of
  // subsystem Isubs; false outside the lists.
  bool SSForceCoordinatePresented(int Isubs, int coordindex) const;
  // Frees JMq and JMv with the model object.
  struct TGlobalMatrixGuard {
    TMainObject* Owner;
    ~TGlobalMatrixGuard();
  } fGlobalMatrixGuard{this};
  // ---- end of global force Jacobians
  // ---- run passes, force passes, model queries and the parallel check
 public:
  ~TMainObject() override;

  // -- run passes (sim/core/model/RunPasses.cpp)
  // Before a run (true) and after it (false); every step acts only on the
  // objects that exist.
  void SimulationStarts(bool Start);
  void StartNewStep();
  void StepEnd();
  double StepSize() const;
  void CorrectStep();
  void AnimStepStart();
  void AnimStepEnd();
  // After an accepted step: every body of a subsystem whose equations come
  // from a library forgets its accelerations. Nothing when subsystem 1 runs
  // on articulated equations.
  void ReleaseAccelerations();
  // After identifiers change; an exception is reported once (460) and the
  // time reset still runs.
  void RefreshExpressions(bool ForcesOnly);
  void SetRapidRefresh();
  // A new list (owned by the caller) of the elements depending on any
  // identifier of IdentList.
  std::vector<TSimBasicElement*> GetRefreshElements(const std::vector<model::TIdentifier*>& IdentList,
                                                    bool AddToGlobalList, bool IncludeExpressions);
  void RefreshElementsFromList();
  std::vector<TSimBasicElement*> ElementRefreshList;
  void StoreCoordinates();
  void ReStoreCoordinates();
  void StoreVelocity();
  void ReStoreVelocity();
  void StoreForceResults();
  // Index -1 or beyond the global coordinates does nothing.
  void ReStoreForceResults(int Index);
  // The coordinates of every subsystem one after another into Buffer of
  // Length doubles; false (nothing written) when Length is short.
  bool StorePostionsInArray(double* Buffer, int Length) const;
  void SetZeroCoordinates();
  void SetZeroVelocities();
  void SetZeroSpeed();
  // After the model's structure changed while it is open: the trees' and
  // the body tables' memory made again for the sizes now, the connection
  // record filled again, the elements' parameters evaluated again.
  void ReInitData();
  // Every subsystem's solver memory made again (GetMemForSolver).
  void ReInitMemory();
  void OnReadInitials();
  void MakeInitialsFine();
  void FormEnterSizeMove();
  void FormExitSizeMove();
  uint32_t MWCTime = 0;
  double FormMoveTime = 0;  // seconds spent moving or sizing windows in a run
  bool NeedRefresh = false;
  // True (after message 1442 once per subsystem) when a time function that
  // a subsystem read from a file (its tFileFuncList) has run out: the model
  // time is past its last abscissa.
  bool TFileEnd();
  // FileName without extension: ".icf", ".par", ".xv", and ".sim", ".blt",
  // ".fin" as FullCfgWriters offer them.
  static void PureSaveFullCfg(const std::string& FileName);
  TFixedVectorList FixedVectors;
  numerics::TOOListOf<TIdentifierControl> IdentControlList;
  bool SymbolicPresented = false;
  bool IsMaglev = false;
  double JMRadius = 0;

  // -- force passes (sim/core/model/RunPasses.cpp)
  // The reaction pass: applied, inertial and reaction loads of every body,
  // the reactions of every tree joint and cut joint.
  void ComputeAllForces();
  void ComputeAllForcesSubs(int isubs);
  // Zero-configuration placement of the bodies and automatic geometry;
  // coordinates and velocities are left exactly as found.
  void ComputeCloseContact(int itree, bool Recalc);
  // Some subsystem has a spring, air spring or linear force element that
  // finds its attachment itself (points-plane contacts have no such switch
  // in this program).
  bool CloseContactPresented() const;
  // Every joint of every subsystem computes its joint coordinates from its
  // bodies' placements (six-freedom joints and more).
  void ComputeJointCoordinates(bool CorrectAngles);
  void ComputeAccelerations();
  void ComputeIdentControl(bool AfterKinematics);
  // Computes every identifier control of the list Sender (a TList): the
  // hook of driven coordinates and rod lengths that use controlled
  // identifiers.
  void ComputeIdentControlList(TObject* Sender);
  // At a run's start (Attach) gives those coordinates and lengths their
  // controls; at its end takes them away again.
  void AttachIdentControls(bool Attach);
  void ComputeResults();
  void DoLAEvent(TLAEvent ALAEvent);
  void ClearJointForces();
  std::vector<float> TimeArray;

  // -- model queries (sim/core/model/SimModelQueries.cpp); element indices
  // count from 0 across the subsystems, nil outside the total.
  int BodyCount() const;
  TSimCustomBody* GetSimBody(int index) const;
  int JointCount() const;
  TSimJoint* GetSimJoint(int index) const;
  int CJointCount() const;
  TObject* GetCJoint(int index) const;
  int ForceCount() const;
  TSimAppliedForce* GetSimForce(int index) const;
  // The full name of the input element of cut joint index; empty for nil.
  std::string GetCJointName(int index) const;
  int BushingCount() const;
  TSimBasicElement* GetBushing(int index) const;
  std::string GetBushingName(int index) const;
  TSimBasicElement* GetBushingByName(const std::string& aName) const;
  int PointCurveContactCount() const;
  TSimBasicElement* GetPointCurveContact(int index) const;
  int TotalZeroEVAuxVarCount() const { return TotalAuxVarCount(); }
  int GetMONRightEquations() const;
  void SetMONRightEquations(int v);
  // The cut-joint reactions computed with the equations of every tree (and
  // MOCutForcesCalculation) from now on, or not.
  void SetMOCutForcesCalculation(bool v);
  // Some pneumatic system of the model is enabled (the pneumatics' unit
  // answers through PneumaticHooks.Presented; false without it).
  bool PSPresented() const;
  // A ground body and exactly one flexible tire in the run (the flexible
  // bodies' unit answers through MainObjectHooks.CanTireTestRig).
  bool CanTireTestRig() const;
  // No flexible tire tree or compliant switch in this program.
  bool CanCompliant() const { return false; }
  TObject* GetANCFTireTree() const { return nullptr; }
  TObject* GetPSConnectionTree() const { return nullptr; }
  int VarCount() const;
  int NumberOfCoordinates() const { return VarCount(); }
  int TotalSizeCount() const;
  int TotalAuxVarCount() const;
  TSimSubsystem* GetSimSubsystem(int index) const;
  TSimSubsystem* GetSubsByParent(const TObject* p) const;
  bool NumericEquationsOnly() const;
  double TotalMass() const;
  double KineticEnergy() const;
  numerics::TVector3 CenterOFMass() const;
  numerics::TVector3 MomentsOFInerta() const;
  // The reverse of StorePostionsInArray; false (nothing read) when Length
  // is short.
  bool GetPostionsFromArray(const double* a, int Length);
  double GetMOTPrevious() const;
  void SetMOTPrevious(double t);
  bool GetMOPredictorMode() const;
  void SetMOPredictorMode(bool v);
  int GetMONumberFunctionEvaluation() const;
  void SetMONumberFunctionEvaluation(int v);
  double GetMOConstraintNorm(int index) const;
  void SetMOConstraintNorm(int index, double Value);
  // Lists for callers and switches over the force elements (the TSimForce
  // elements of every subsystem's force lists). ZQObject null, or the main
  // input model object, means every model object; names compare trimmed
  // and in any case.
  void SetAllEnabled(int Mode, const TObject* ZQObject);
  void SetUnEnabledFrc(const std::string& Name, int Mode, const TObject* ZQObject);
  void AllForcesStiff(bool Value);
  void GetForceList(std::vector<std::pair<std::string, TSimForce*>>& ForceList, bool FrictionOnly) const;
  // Null when every force is enabled.
  std::unique_ptr<std::vector<std::string>> DisabledForceList() const;
  TSimForce* FindForceByParentFullName(const std::string& aName) const;
  std::vector<TSimBasicElement*> ForceListForBody(const model::TBody* Body) const;
  void JointListForBody(int iBody, int Isubs, std::vector<TSimJoint*>& List) const;
  void SetInitialCompliantForces();
  TIdentifierControl* GetIdentifierControlByIndent(const model::TIdentifier* Ident) const;
  // Identifier values of every subsystem (SubsIdentifierValues): running
  // index k (from 1) at entry k - 1, the identifiers of a model object
  // followed by those of its included sub-models, each identifier pointed
  // at its entry.
  void GetIdentifierValues();
  void GetIdentValues(model::TZQCustomObject* ZQObject, int& index, int Isubs);
  // The main input model object's identifier aName, added (value 0, not
  // deletable) when missing; null without a main model object.
  model::TIdentifier* AddIdentifier(const std::string& aName, const std::string& aComment, int idPosition);
  void SetFixation();
  void RefreshPositions();
  void RefreshPosition(bool RecalcKinematics);

  // -- parallel check (sim/core/model/ParallelCheck.cpp)
  // True when the model suits the element-parallel solver; with CreateFile
  // the reasons go to "PPark.txt" in ModelPath (deleted when there are none).
  bool CanParallel(bool CreateFile);
  bool CanSteady() const;
  void CreateParallelModel();
  void CreatePPJointList();
  void UpdatePPStiffness();
  bool DoParallelForce() const;
  bool ParallelForcesOnly() const;
  bool CanWriteGlobal() const { return !DoParallelForce(); }
  bool BodyIsRWTrackBody(const TSimCustomBody* aBody) const;
  bool BodyIsFW(const TSimCustomBody*) const { return false; }
  bool BodyIsTire(const TSimCustomBody*) const { return false; }
  TPZQObject* ParallelModel() const { return fParallelModel.get(); }
  // The model folder ("PPark.txt" lives there).
  std::string ModelPath;
  bool BallastPresent = false;
  std::vector<TSimJoint*> PPJointList;
  // By section number: the section takes part in the element-parallel
  // optimisation (configuration key "ppopt_sections").
  std::vector<bool> PPOpimizationSections;
  // The run waits to keep pace with real time.
  bool RealTimeDelay = false;

 private:
  void JointReaction(TSimJoint& Joint, int q, int s1, int s2, int n, int b1, int b2, const numerics::TVector3& F,
                     const numerics::TVector3& M);
  void CutJointLoads(TSimSubsystem& S);
  void BodyReactions(TSimSubsystem& S, int Method);
  std::unique_ptr<TPZQObject> fParallelModel;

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

  bool ReadyForComputations = false;  // a model is open and fully built
  // What the simulation inspector showed when it closed, so that a new one
  // on the same model opens the same way; Model is cleared when the model
  // is freed.
  struct TInspectorState {
    const TObject* Model = nullptr;
    int IntegratorPage = 0, ToolsPage = 0, IdentDataPage = 0;
    // The identifier window of the identifier page: the model object it
    // showed, its tab and its cell (no row: -1).
    const TObject* IdentSelectedSub = nullptr;
    int IdentTab = 0, IdentRow = -1, IdentCol = 0;
  } InspectorState;
  bool AutoRefresh = true;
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
// The linear-analysis mode the force and contact elements read is
// LinearizationMode (sim/forcelaws/ScalarLaws.h): 0 none, 1 stiffness for
// eigenfrequencies, 2 linearisation, 3 equilibrium, 5 forced vibration.
// Raised by the linear-analysis solver for the elements: an equilibrium or
// linearisation is being computed; its first force pass runs.
extern bool LAComputing;
extern bool LAInitialForcePass;
// Model-kind flags, set when the model is read by the modules that know
// them (false otherwise): the model holds the ballast layer; two kinds of
// drill-string models (1 and 3); tracked vehicles (2); ballistic rockets
// (4); rail vehicles (5).
extern bool BallastModel;
extern bool ModelFlag1, ModelFlag2, ModelFlag3, ModelFlag4, ModelFlag5;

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
// The value the last plotted variable with a value provider gave (a run-wide
// parameter that bound variables read back).
extern double GlobalParameterValue;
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
// The desktop size the start-up places the inspector on: the screen's, when
// the library starts with windows. Without one the desktop is 1024 x 768.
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
// The default entry: a subsystem of the (tree-computed) input model with the
// counts of its body tree and its coordinate layout and initial state.
TSimSubsystem* NewModelSubsystem(model::TZQMBSObject* Model);

// Work of other parts that opening, checking and freeing a model calls; an
// empty entry does nothing (or answers as noted).
struct TMainObjectHooks {
  // Replaces the input model's own verification (TZQMBSObject::Verify), which
  // sets its DataOK. Left empty by the program: the model's own check is the
  // one a model is opened with (a test may stand in for it).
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
  // The run-control record clears its lists (the driver's tree run records
  // and state snapshots).
  std::function<void()> ClearRunControlLists;
  // The articulated-body structures of subsystem 1 when its equations use
  // the articulated method: built at opening (an exception refuses the
  // model), freed with the model.
  std::function<void()> ArticulatedBodiesInit;
  std::function<void()> ArticulatedBodiesFree;
  // The options of static and linear analysis back to their defaults, after
  // every read of a model (the linear-analysis unit fills it).
  std::function<void()> ResetLAOptions;
  // The polyhedral 3D contact: built for the opened model, started and
  // stopped with a run (Start), closed before the model's subsystems go.
  std::function<void()> Init3DContacts;
  std::function<void(bool Start)> Contacts3DSimulationStarts;
  std::function<void()> Close3DContacts;
  // A ground body and exactly one flexible tire in the run; empty: no.
  std::function<bool()> CanTireTestRig;
  // Why the subsystems just made for the opened model cannot run together
  // (the message shown, and the model closed); empty: they can.
  std::function<std::string()> CheckSubsystems;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("VerifyModel", VerifyModel);
    Visit("CanParallel", CanParallel);
    Visit("VerifyPneumatics", VerifyPneumatics);
    Visit("RefreshExpressions", RefreshExpressions);
    Visit("SetRapidRefresh", SetRapidRefresh);
    Visit("ComputeCloseContact", ComputeCloseContact);
    Visit("GetGlobalMatrices", GetGlobalMatrices);
    Visit("FreeGlobalMatrices", FreeGlobalMatrices);
    Visit("PreparePointPointJoints", PreparePointPointJoints);
    Visit("ComputeTreeEquations", ComputeTreeEquations);
    Visit("ParCalcAllSubsystems", ParCalcAllSubsystems);
    Visit("UserCalcAllSubsystems", UserCalcAllSubsystems);
    Visit("SaveXvFile", SaveXvFile);
    Visit("ClearRunControlLists", ClearRunControlLists);
    Visit("ArticulatedBodiesInit", ArticulatedBodiesInit);
    Visit("ArticulatedBodiesFree", ArticulatedBodiesFree);
    Visit("ResetLAOptions", ResetLAOptions);
    Visit("Init3DContacts", Init3DContacts);
    Visit("Contacts3DSimulationStarts", Contacts3DSimulationStarts);
    Visit("Close3DContacts", Close3DContacts);
    Visit("CanTireTestRig", CanTireTestRig);
    Visit("CheckSubsystems", CheckSubsystems);
  }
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
