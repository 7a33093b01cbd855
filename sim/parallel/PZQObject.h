#pragma once
// The element-parallel model of a simulation run: every simulation body,
// joint and force of the run as a P-element, kept in lists by kind, with
// the numbering of the global system, the pools of contact elements, the
// run lifecycle and the element-wise Park step with its solution of the
// global system. A pass is a loop on the calling thread or, with workers,
// a stage on them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "sim/parallel/PThreads.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::model {
class TBody;
class TJoint;
}
namespace zq::base {
class TProcessIndicator;
}
namespace zq::numerics {
class TMatrixProfiled;
}

namespace zq::sim {

class TTreeInfo;
class TSimJoint;
class TSimCustomBody;
class TPElement;
class TPForce;
class TPCustomInertElement;
class TPCustomBody;
class TSimRigidBody;
class TSimContPlanePoint;

class TPZQObject;
// The kind table of the joint elements: the element for a simulation joint
// of the run (null when the joint has no element class). Empty until the
// joint elements exist.
using TPJointMaker = std::function<TPForce*(TSimJoint& Joint, TPZQObject& Owner)>;
extern TPJointMaker PJointMaker;
// The joints through which a rigid body of the simulation model is fixed to
// its neighbour: one pass over the bodies, for callers that ask about every
// joint of a large model.
std::unordered_set<const model::TJoint*> PFixingJoints();
// The joint needs an element in the element-wise model: it does not fix a
// body to another (Fixing: PFixingJoints() of the current model) and is not
// a free joint without joint forces.
bool PJointNeedsElement(TSimJoint& Joint, bool Model3D, const std::unordered_set<const model::TJoint*>& Fixing);

class TPZQObject : public TObject {
  ZQ_CLASS(TPZQObject, TObject)
 public:
  // An empty model (aModel3D is false for ballast models); Create builds
  // one from the current simulation model.
  explicit TPZQObject(bool aModel3D);
  ~TPZQObject() override;
  TPZQObject(const TPZQObject&) = delete;
  TPZQObject& operator=(const TPZQObject&) = delete;

  // Builds the whole element model from the current simulation model. A
  // body whose element cannot be made is skipped with a warning naming it.
  static std::unique_ptr<TPZQObject> Create(bool aModel3D);

  void Refresh();
  void SimulationStarts();
  void StepEnd();
  void SingleStepEnd();
  void SimulationEnd();
  // Zeroes the global system unless it is absent.
  void ClearMatrix();
  // The global system is to start the next assembly from zero: each
  // element's rows are zeroed by the pass that assembles them, just before
  // the element writes them (only an element writes its rows: its block and
  // its couplings to the bodies numbered before it), on the worker that
  // assembles it; a solution before any assembly clears the whole system.
  // The same system as ClearMatrix gives, without a pass of the calling
  // thread over the whole of it.
  void ClearMatrixAtAssembly();
  // The element's loads and block: its rows zeroed first when
  // ClearMatrixAtAssembly asked for it, then its AddForces.
  void AssembleElement(TPCustomInertElement& e) const;
  // Numbers the equations element by element and, for the Cholesky
  // method, builds the global system in profile form over them.
  void CreateSystemMatrix();
  // Solves the assembled global system (factorising it first unless the
  // factorisation is kept) and hands every element its part of the
  // solution; a failed factorisation sets the run's error code 58.
  void DoCholesky();
  // The elements reuse the factorisation: the tree keeps it, the method is
  // Cholesky and no linear analysis is running.
  bool KeepDecompositionNow() const;
  void SetCoordStartIndex();
  // The joints take their start coordinates from the simulation subsystems.
  void SetInitialCoordinates();
  // The reversed general joints write the input joint's coordinates into
  // their subsystems.
  void CoordTransformBack();
  int TotalCoordSize() const;
  TPCustomBody* GetPBodyByTBody(const model::TBody* aBody) const;
  bool DoCGM() const { return PSolutionMethod == psmCGM; }

  // Contact pools: an element taken out of the active list goes back to its
  // pool and is handed out again.
  TPForce* Get2DContact();
  void Add2DContact(TPForce* Contact);
  void Extract2DContact(TPForce* Contact);
  // The spatial element of a points-plane contact that joins the run
  // while it goes (the polyhedral contact's point forces): the element
  // last given back, or a new one, wraps SimContact (stored in its
  // PElement) and acts on the P-bodies of its two bodies until
  // Extract3DContact gives it back. Null for a null contact.
  TPForce* Add3DContact(TSimContPlanePoint* SimContact);
  // Nothing for an element that is not being computed.
  void Extract3DContact(TPForce* Contact);
  // A contact element that joins the model while the run goes: its start,
  // as the run's start gave the others theirs, and under the Cholesky
  // method its coupling block, the global system made again over a wider
  // profile when the block lies outside it.
  void StartAddedElement(TPForce& Element);
  // Makes a new planar contact element when the pool is empty (a test seam).
  std::function<TPForce*()> New2DContact;
  // The P-body that takes the loads of simulation body aBody: the body's
  // own element, or the one that carries it when it is fixed to another;
  // null for a body without element (the ground).
  TPCustomBody* CarrierOf(const TSimCustomBody* aBody) const;

  // Symbolic subsystems: one element per branch of a subsystem whose
  // equations library answers GetParallel (every joint from the base, not a
  // cut joint, with everything below it).
  void CreateSymbolicSubsystems(int isubs);
  bool BodyInSymbolicSubsystem(const TSimCustomBody* aBody) const;
  bool JointInSymbolicSubsystem(const TSimJoint* aJoint) const;
  bool JointForceInSymbolicSubsystem(const TPForce* aForce) const;
  // At the start of every iteration: the libraries' force tables cleared,
  // their parameters and time functions at the iterate (a failed time
  // function sets the run's error 1000).
  void DoStartStepSymbolic();
  // After the force pass: the libraries' joint forces.
  void DoStartGetForcesSymbolic();
  // The right-hand sides of the first-order equations (before the
  // correction of an iteration).
  void ComputeDiffEquations();
  std::vector<TPCustomInertElement*> PSymbolicSubsystem;

  // One step of Park's method over the elements, or the Euler start that
  // covers two steps; on return the model has advanced or the run's error
  // code is set.
  void DoParkStep();
  // The forces of the current state, for the tree solvers (methods 5 and 8
  // under the parallel-forces switch): the elements' forces, the subsystems'
  // cut-joint and library forces, then every body hands its share to its
  // simulation body.
  void DoComputeParallelForces();
  void VerifySymmetry();
  void SetSymmetric(bool Value);
  // The conjugate gradients over PBodyList; false when the iteration limit
  // was passed or a direction gave no curvature.
  // Whether the conjugate gradients' last change of the solution, LastChange
  // (the largest over the elements), is small enough for the step's
  // tolerance.
  bool SolutionSettled(double LastChange) const;
  // The verdict on an iteration of the Park step that solved the elements'
  // own blocks only (psmBlockDiagonal), from the largest coordinate change
  // of this iteration and the last (Iteration counts from 1).
  enum TIterationVerdict { ivContinue, ivSettled, ivHalve };
  static TIterationVerdict BlockIterationVerdict(double Change, double LastChange, int Iteration);
  static constexpr int BlockIterationLimit = 20;
  bool ComputeCG();
  bool ParallelForcesOnly() const;

  // ---- linear analysis. Every service runs on the calling thread; the
  // vectors are indexed by equation from 0 (equation e of an element is
  // entry CoordStartIndex + e). A service that fails restores the solution
  // method, the Jacobian switch, LinearizationMode, the tree's weights and
  // flags and the model's coordinates before it passes the exception on.

  // The block-diagonal mass matrix into M, a matrix of the global system's
  // order and profile (1-based rows; row i holds the columns of its
  // element's block up to i).
  void GetMassMatrix(numerics::MatrRPtr M);
  // The mass matrix into M (symmetric) and, as asked, the derivatives of the
  // residual by the velocities into D and by the coordinates into C, and by
  // the coordinates in LinearizationMode 1 into Cc; a null matrix is made
  // (order MSize). Progress (may be null) shows the columns. True.
  bool LinearizeEquations(std::unique_ptr<numerics::TMatrixProfiled>& M, std::unique_ptr<numerics::TMatrixProfiled>& D,
                          std::unique_ptr<numerics::TMatrixProfiled>& C, std::unique_ptr<numerics::TMatrixProfiled>& Cc,
                          base::TProcessIndicator* Progress, bool DCalc, bool CCalc, bool CcCalc);
  // A pseudo-run about the accepted state: the run starts, the velocities
  // are zeroed when LAZeroVelocities asks for it, the state is stored and
  // the bodies take it as their iterate.
  void PrepareForLinearAnalysis();
  void FinishAnalysis();
  void X2PXAll();
  void DoStoreX();
  void ReStoreX();
  // The coordinates of the inertial elements, in list order, CoordSize each
  // (A grows as needed); restoring from a short A changes nothing.
  void StorePositions(std::vector<double>& A) const;
  void ReStorePositions(const std::vector<double>& A);
  // The state displaced by vX, vV, vA (each may be null), its forces and
  // the end of a step.
  void ComputeForVibration(const double* vX, const double* vV, const double* vA);
  // The bodies placed at the mode (ReEV, ImEV) of phase phi scaled by
  // Factor.
  void ComputePositionForAnimation(const double* ReEV, const double* ImEV, double phi, double Factor);
  // The generalised force of a unit force (or torque) along e at the
  // excitation's point of its simulation body into Q; an excitation is any
  // record with Point, IndexPoint, fSimBody and IsForce. Only a rigid
  // P-body's six entries are written.
  template <class TExcitation>
  void GetExcitationVector(TExcitation& Excitation, const numerics::TVector3& e, double* Q) {
    Excitation.IndexPoint = -1;
    ExcitationVector(Excitation.fSimBody, Excitation.Point, Excitation.IndexPoint, Excitation.IsForce, e, Q);
  }
  void ExcitationVector(TSimCustomBody* Body, const numerics::TVector3& Point, int IndexPoint, bool IsForce,
                        const numerics::TVector3& e, double* Q);
  // The residual of the current state (the global right-hand side after a
  // kinematics, force and load pass) into r (MSize entries).
  void ComputeLinearizationResidual(std::vector<double>& r);
  // Target[j][i] = -(r1[j] - r0[j]) / LACoordinateStep for every equation i,
  // r1 the residual with coordinate (Coordinate) or velocity i perturbed.
  void LinearizeColumns(numerics::MatrRPtr Target, bool Coordinate, const std::vector<double>& r0,
                        base::TProcessIndicator* Progress);

  // ---- workers
  bool UseThreads() const;
  // Value true: makes NThreads workers (dealing each list to them in
  // contiguous shares, or by the measured costs when the balanced assignment is chosen); false
  // ends them. The passes run as stages on them while it is set.
  void SetUseThreads(bool Value);
  // Runs one stage on every worker, worker 0's share on the calling thread,
  // and returns when every worker is back at pssWait (a shared stage: when
  // every chunk is done); a failure of a worker's stage is raised here
  // after the others finished.
  void RunStage(TPSolverStage Stage);
  // A stage whose elements the workers share out in chunks (see
  // TCombiThread): those that walk one list, with no dealt part besides.
  bool StageShared(TPSolverStage Stage) const;
  // The chunks of the shared stage running now.
  TStageChunks Chunks;
  // Workers 1.. sleep on their events (true) or spin (false) between stages.
  void SetWorkersWaiting(bool Waiting);
  // Deals the active contacts to the workers again when a contact list
  // changed.
  void RefreshContacts();
  std::vector<std::unique_ptr<TCombiThread>> Threads;
  // The conjugate-gradient sums of the inertial elements as the workers
  // leave them: one record per element, the records of a worker's own
  // elements side by side (so that no two workers write one cache line but
  // at the ends of their runs), and for element i of PBodyList the place of
  // its record. The calling thread adds them up in list order from here
  // instead of from the elements, which lie apart and were written by other
  // processors.
  struct TCGSums {
    double D_R = 0, D_C = 0, R_R = 0, R_R1 = 0, X_X1 = 0;
  };
  std::vector<TCGSums> CGSums;
  std::vector<int> CGSumPlace;
  long long stCount = 0;
  bool OptimalThreading = false;

  // ---- CPU accounting (milliseconds summed over the run; categories
  // 1..11 as the stages record them, 20 the whole step, 21 the conjugate
  // gradients)
  double GetCPUExpenses(int aWhat) const;
  int GetPElementCount(int aWhat) const;
  // The elements of a category (empty for others).
  std::vector<TPElement*> GetPElementList(int aWhat) const;
  double GetThreadCPU(int Index1, int Index2) const;
  double GetThreadCPUTotal(int Index1, int Index2) const;
  // Deals the elements of category aWhat to the workers by their measured
  // costs, greatest first, each to the least loaded worker.
  void SetOptimalThreading(int aWhat);
  // The CPU report of the run: per element and per step.
  std::vector<std::string> CPUReport() const;

  bool Model3D = true;
  // The passes the run control made, in order (the run tests read it).
  std::vector<std::string> Calls;

  TTreeInfo* pTreeInfo = nullptr;
  bool KeepDecomposition = false;
  bool Linearization = false;
  bool Symmetric = true;
  bool StepIncr = false;
  bool ShouldExtraPrediciton = false;
  double t0 = 0;
  double alpha = 0;
  double ErrorOld = 0;
  int pDecompositionCount = 0;
  int NThreads = 3;
  TPSolutionMethod hPSolutionMethod = psmCGM;
  // The conjugate gradients' step values, set between their stages.
  double CGAlpha = 0;
  double CGBeta = 0;
  int CGIteration = 0;
  // Conjugate-gradient iterations since the run started.
  long long CGIterationCount = 0;
  double LACoordinateStep = 1e-9;
  bool LAZeroVelocities = false;
  // Factorisations of the global system since the model was made.
  long long FactorisationCount = 0;

  // Owning lists hold their elements in Owned; the others only point.
  std::vector<TPCustomInertElement*> PBodyList;
  std::vector<TPElement*> PCoorElemList;
  std::vector<TPCustomBody*> PFullBodyList;
  std::vector<TPForce*> PJointList;
  std::vector<TPForce*> PRotationalJointList;
  std::vector<TPForce*> GJReverseList;
  std::vector<TPCustomBody*> PFixedBodyList;
  std::vector<TPForce*> PForceList;
  std::vector<TPForce*> PJointFrcList;
  std::vector<TPElement*> PDiffList;
  std::vector<TPForce*> P2DContactList, P2DContactListToCompute;
  std::vector<TPForce*> P3DContactListCollection, P3DContactListToCompute;
  bool P2DContactListToComputeModified = false;
  bool P3DContactListToComputeModified = false;

 private:
  template <class T>
  T* Own(T* e) {
    fOwned.emplace_back(e);
    return e;
  }
  void Link();
  // Sets the P-bodies of a force from its simulation bodies; false (both
  // cleared) when they are one body.
  bool LinkBodies(TPForce& e) const;
  // The same with the carriers found by Carrier (as CarrierOf finds them).
  bool LinkBodies(TPForce& e, const std::function<TPCustomBody*(const TSimCustomBody*)>& Carrier) const;
  // The passes of one Newton iteration and the parts of the step.
  double Time() const;
  void SetTime(double t);
  // One Newton iteration up to the solution; false when the run's error
  // code is set or (CGOk false) the conjugate gradients failed. Timed: the
  // passes go to the tree's timing fields and the run's timing record.
  void IterationPasses(bool First, bool Timed, bool& CGOk);
  // The per-worker entries Entry of the run's timing record take the
  // workers' last stage times Source.
  void RecordWorkerTimes(double TCombiThread::*Source, double TParallelRunTiming::TWorker::*Entry);
  double CorrectionPass(bool Euler);
  // The 3D contacts of the model, timed into the tree when Timed.
  void Compute3DContacts(bool Timed);
  // The user's external libraries (with the first tree).
  void RunExternalLibraries();
  // The start phase and the Park step: true when the step restarts.
  bool StartPhase();
  bool ParkPhase();
  // A rejected Park step: back to t0 with half the step and the history
  // interpolated; false (error 18 set) when the half step is below the
  // smallest step.
  bool RejectPark(bool ClearErrorSteps);
  void StopWorkers();
  // At the end of SetUseThreads(true): the balanced assignment when costs
  // of an earlier run are there and it is asked for.
  void ChooseBalancedAssignment();
  // A pass over PBodyList as a stage, or a loop on this thread.
  void BodyPass(TPSolverStage Stage, void (TPCustomInertElement::*Op)());
  std::vector<std::unique_ptr<TObject>> fOwned;
  bool fUseThreads = false;
  // The generation of the last stage given to the workers.
  uint64_t fStageGeneration = 0;
  // Set by ClearMatrixAtAssembly until the assembly pass (or a clearing of
  // the whole system) has done it.
  bool fClearRowsAtAssembly = false;
  // The value every element of PBodyList was last given by SetSymmetric,
  // and for how many elements (none yet: SIZE_MAX).
  size_t fSymmetricCount = SIZE_MAX;
  // Between SimulationStarts and SimulationEnd.
  bool fRunStarted = false;
  // The start of the current attempt of a step (restarts included).
  std::chrono::steady_clock::time_point fAttemptStart{};
};

}  // namespace zq::sim
