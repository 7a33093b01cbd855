#pragma once
// A subsystem tree: subsystems integrated together as one system of
// equations. So far it holds the time, the flags and weights of a step, the
// storage of its equations (the tree matrix with its profile, the
// subsystems' matrices and right-hand sides, the tree right-hand sides), the
// constraint blocks of its cut joints and the kept-decomposition state of
// the equations-of-motion solver.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/LinAlgSLAE.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/ConstraintBlockTable.h"
#include "sim/core/tree/RangeSpaceArrays.h"

namespace zq::numerics {
class TMatrixProfiled;
}

namespace zq::sim {

class TSimSubsystem;
class TODESolver;
class TTreeInfo;

// The tree hands the acceleration predictor of a subsystem to its
// equations: a fictitious joint's entries sCoorIndex+1..sCoorIndex+NDOF
// are packed towards sCoorIndex, leaving out its dependent entry
// (Dependent, counted from 1 within the joint); the entry after the packed
// ones keeps its old value.
void PackFictitiousEntries(numerics::VectRPtr v, int sCoorIndex, int NDOF, int Dependent);

// The evaluation work that other parts of the simulation supply to the
// tree; an empty entry does nothing.
struct TTreePassHooks {
  // The time functions of the tree's subsystems at time t.
  std::function<void(TTreeInfo& Tree, double t)> TimeFunctions;
  // The articulated-body accelerations after a subsystem of equation
  // method 1 computed its kinematics.
  std::function<void(TTreeInfo& Tree, TSimSubsystem& Subsystem)> ArticulatedAccelerations;
  // The acceleration predictor of a subsystem (accVec already holds dx[3]):
  // the packing of its fictitious joints.
  std::function<void(TSimSubsystem& Subsystem)> PackPredictor;
  // Corrects the joint matrices of a subsystem with numeric equations.
  std::function<void(TSimSubsystem& Subsystem)> CorrectSMatrix;
  // ---- force pass
  // Before the forces of a tree are computed (a tire test rig moves its
  // ground body).
  std::function<void()> StartComputeForces;
  // Refreshes a subsystem's positions and parameters.
  std::function<void(TSimSubsystem& Subsystem)> RefreshSubsystem;
  // Some force on subsystem Isubs depends on global coordinate Index; empty:
  // every force may (a test seam: the program leaves it empty).
  std::function<bool(int Isubs, int Index)> ForceDependsOnCoordinate;
  // The subsystem's second-stage variables.
  std::function<void(TSimSubsystem& Subsystem)> ComputeSecond;
  // The identifier controls of the force stage.
  std::function<void()> IdentifierControls;
  // The external libraries of the model (first tree only).
  std::function<void()> ExternalLibraries;
  // The polyhedral 3D contacts (first tree only, after the external
  // libraries) and their end of an accepted step.
  std::function<void()> Contacts3D;
  std::function<void()> Contacts3DStepEnd;
  // The forces of every subsystem are computed by the element-parallel
  // solver instead; empty: never.
  std::function<bool()> ParallelForcesOnly;
  std::function<void()> ParallelForces;
  // The element-parallel model's end of an accepted step, when it computes
  // forces (first tree only).
  std::function<void()> ParallelStepEnd;
  // The forces of a subsystem's elements (aIndex -1: all of them).
  std::function<void(TSimSubsystem& Subsystem, int aItree, int aIndex)> SubsystemForces;
  // The applied forces and moments of a subsystem's bodies 1 .. BodyCount
  // that have them, added to the body load tables (AddForceToBody in global
  // axes, AddMomentToBody in body axes), body by body.
  std::function<void(TSimSubsystem& Subsystem)> AppliedLoads;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("TimeFunctions", TimeFunctions);
    Visit("ArticulatedAccelerations", ArticulatedAccelerations);
    Visit("PackPredictor", PackPredictor);
    Visit("CorrectSMatrix", CorrectSMatrix);
    Visit("StartComputeForces", StartComputeForces);
    Visit("RefreshSubsystem", RefreshSubsystem);
    Visit("ForceDependsOnCoordinate", ForceDependsOnCoordinate);
    Visit("ComputeSecond", ComputeSecond);
    Visit("IdentifierControls", IdentifierControls);
    Visit("ExternalLibraries", ExternalLibraries);
    Visit("Contacts3D", Contacts3D);
    Visit("Contacts3DStepEnd", Contacts3DStepEnd);
    Visit("ParallelForcesOnly", ParallelForcesOnly);
    Visit("ParallelForces", ParallelForces);
    Visit("ParallelStepEnd", ParallelStepEnd);
    Visit("SubsystemForces", SubsystemForces);
    Visit("AppliedLoads", AppliedLoads);
  }
};
extern TTreePassHooks TreePassHooks;

// One node of a tree's subsystem hierarchy: a subsystem and the nodes of the
// subsystems connected below it (owned).
class TSubsTree : public TObject {
  ZQ_CLASS(TSubsTree, TObject)
 public:
  TSimSubsystem* CurrSS = nullptr;  // not owned
  numerics::TOOList SSConn;
};

// A pair of integers (tree-local subsystem x, local coordinate y).
struct TIntPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// What the tree shares with the equations libraries of its subsystems. The
// libraries are compiled against this layout (48 bytes, natural alignment).
struct CommonDataRec {
  numerics::MatrRPtr MMatrixPtr;       // the mass matrix handed between the model and the libraries
  numerics::VectRPtr APredVector;      // the acceleration predictor of the subsystem evaluated
  int32_t EqMethod = 0;
  void* ListOfVectors = nullptr;
  int32_t KinemCalculation = 0;        // 1: positions and velocities only; the parameter routines run first
  int32_t ForcesCalculation = 0;
  int32_t MassMatrixCalculation = 0;
};
static_assert(sizeof(CommonDataRec) == 48 && offsetof(CommonDataRec, APredVector) == 8 &&
              offsetof(CommonDataRec, EqMethod) == 16 && offsetof(CommonDataRec, ListOfVectors) == 24 &&
              offsetof(CommonDataRec, KinemCalculation) == 32 && offsetof(CommonDataRec, ForcesCalculation) == 36 &&
              offsetof(CommonDataRec, MassMatrixCalculation) == 40);

// The descriptor of one constraint block. Arrays are 0-based: equation k is
// entry k - 1.
struct GijInfRec {
  int lisubs1 = 0;   // tree position of the block's first subsystem
  int lisubs2 = 0;   // of its second subsystem (external block), else 0
  int ncons = 0;     // equations kept
  int nmaxcons = 0;  // rows the block may hold
  int idepend = 0;   // dependent equations set aside by the elimination
  TSearchOrder IndSubs;  // the NSubsTree tree positions in search order
  std::vector<TIntPoint> index;  // pivot of each equation
  std::vector<int32_t> frcindx;  // equation as first built that stands in each row
};

// The largest order of a dense mass matrix; larger subsystems get none, and
// a larger tree can only run with the element-parallel Park method.
constexpr int MaxDenseOrder = 10000;

class TTreeInfo : public TObject {
  ZQ_CLASS(TTreeInfo, TObject)
 public:
  TTreeInfo();
  ~TTreeInfo() override;
  TTreeInfo(const TTreeInfo&) = delete;
  TTreeInfo& operator=(const TTreeInfo&) = delete;

  double Time() const { return fTime; }
  // The tree's time, every subsystem's sTime and, for the only or the first
  // tree of TreeList, the model time; then ComputeTFunction(t).
  void SetTime(double t);
  // Brings the time functions of the subsystems up to time t (through
  // TreeTimeFunctionsHook; nothing without one).
  void ComputeTFunction(double t);
  // Whether the tree's integrator is predicting the step (not correcting):
  // elements then read the predicted state.
  bool PredictorMode = false;
  double TimePrevious = 0;  // time of the previous accepted step
  int Method() const { return fMethod; }
  void SetMethod(int v) { fMethod = v; }
  int NRightEquations() const { return fNRightEquations; }
  void SetNRightEquations(int v) { fNRightEquations = v; }
  bool CutForcesCalculation() const { return fCutForcesCalculation; }
  void SetCutForcesCalculation(bool v) { fCutForcesCalculation = v; }
  bool CanKeepDecomposition() const { return fCanKeepDecomposition; }
  void SetCanKeepDecomposition(bool v) { fCanKeepDecomposition = v; }
  double _GAlpha() const { return fGAlpha; }
  // Keeps the old value in GAlphaPrev.
  void Set_GAlpha(double v) {
    GAlphaPrev = fGAlpha;
    fGAlpha = v;
  }
  double _GAlpha2() const { return fGAlpha2; }
  void Set_GAlpha2(double v) { fGAlpha2 = v; }

  // The subsystem at tree position s (1..NSubsTree).
  TSimSubsystem* Subsystem(int s) const;
  // End of an accepted step: the mass matrix is marked for recomputation
  // every MassMatrixPeriod steps (AlphaCount counts them), then every
  // subsystem's SingleStepEnd.
  void SingleStepEnd();
  // Also commits the contact state of every dry-friction object.
  static constexpr int MassMatrixPeriod = 1;
  // Restart of an integration: the start phase is due again and every
  // dry-friction object goes back to its initial state.
  void ReInit();
  // Every subsystem has a symmetric mass matrix (also for none).
  bool SimmetricMassMatrix() const;
  bool ConstrainedObject() const { return ANExtern + ANIntern > 0; }
  // The number of constraint blocks: ANIntern + ANExtern, plus (not for an
  // integration) every subsystem's constraint force elements, plus one per
  // subsystem with user constraints (or, not for an integration, with
  // internal constraint force elements) while the input model's body tree
  // reports no constraints of its own.
  int NTreeConstraintBlocks(bool Integration) const;
  // Every subsystem's ClearForceArray; re-arms the acceleration pass.
  void ClearForceArray();
  // The accelerations of the current state through the subsystems'
  // equations routines (predictor mode off), at most once until
  // ClearForceArray; nothing for the element-parallel solver or before a
  // model is open.
  void ComputeAccelerations();
  // The mass matrix is to be recomputed; copied into every subsystem.
  bool MMCompute() const { return fMMCompute; }
  void SetMMCompute(bool v);
  // Steps since the mass matrix was last marked for recomputation.
  int AlphaCount = 0;
  // The sum and the largest of the subsystems' SizeCount (0 for none).
  int FullSize() const;
  int MaxSizeSS() const;
  // Some subsystem has a fictitious joint.
  bool QuaternPresented() const;
  // pred_[1] := xss[1] (and pred_[2] := xss[2]) of every subsystem.
  void Xss2Pred(bool AndVel);
  // xss[1] += dx[1] over SizeCount entries of every subsystem.
  void X_Plus_Dx();
  // dx[Index] := 0 over VarCount entries of every subsystem.
  void DxTo0(int Index);
  // IndxG[1..SizeCount] := Value of every subsystem that has IndxG.
  void ClearCoordIndices(int Value);
  // Every cut joint computes its auxiliary variables / corrects their
  // velocities.
  void ComputeAuxiliary();
  void CorrectAuxiliaryVelocities();
  // The position (from 1) of global subsystem Isubs in the tree; a number
  // that is not in the tree is an internal error (EFatalError).
  int ssTreeLocalIndex(int Isubs) const;
  // The same, -1 for a subsystem outside the tree.
  int TreePosition(int Isubs) const;
  // Constraint norm i (1..3).
  double GetConstraintNorm(int i) const;
  void SetConstraintNorm(int i, double Value);

  // The block arrays for NTreeConstraintBlocks(Integration) blocks: every
  // block empty (ncons = idepend = 0, IndSubs of NSubsTree entries, no
  // rows). True when there is at least one block.
  bool GetMemConstraints(bool Integration);
  // Every cut joint computes its constraints (compliant ones are skipped
  // while predicting) and the blocks are filled depth first over SSTreeI: a
  // subsystem's internal block, then its children's blocks, then one block
  // per external cut joint. The rows are the cut joints' own Jacobian rows
  // (referenced, not copied); the right-hand sides are copies. Answers the
  // number of blocks formed; more blocks than counted or a cut joint whose
  // second subsystem lies outside the tree is an internal error
  // (EFatalError).
  int ComputeConstraints(bool Prediction);
  // Frees the rows and right-hand sides of the blocks: of the rows only
  // those the integrators made (ConstraintRows); the cut joints' rows are
  // only dropped. With Global also the block arrays.
  void FreeMemConstraints(bool Global, bool Integration);

  // Sets the subsystems (global numbers, ascending), gives each its
  // SizeShift and the tree its GSize, and allocates the subsystems' matrices
  // and right-hand sides and the tree's right-hand sides and profile arrays.
  // Every subsystem's SizeCount must be set.
  void SetSubsystems(const std::vector<int>& GlobalNumbers);
  // The tree matrix: full rows (row i columns 1..i when Symmetric, else
  // 1..GSize) or, with RowStarts given (symmetric only), each row only over
  // RowStarts[i]..i. Frees an earlier one.
  void AllocMassMatrix(bool Symmetric, numerics::VectIPtr RowStarts = numerics::VectIPtr());
  void FreeMassMatrix();
  // The rows of the tree matrix hold only their profile.
  bool MassRowsProfileOnly() const { return fMassRowsProfileOnly; }
  // The first column stored in row i of the tree matrix (1 for full rows).
  int MassRowStart(int i) const {
    return fMassRowsProfileOnly && i >= 1 && size_t(i) <= fMassRowStarts.size() ? fMassRowStarts[size_t(i - 1)] : 1;
  }
  // The first column each row of a symmetric tree matrix needs (row i at
  // entry i - 1): the subsystems' row profiles, widened by every coupling
  // the element Jacobian blocks of the bodies make (each coordinate of a
  // body with each coordinate of the body its block couples it to).
  std::vector<int32_t> NeededMassRowStarts() const;
  // The stored rows reach every start of Starts.
  bool MassRowsHold(const std::vector<int32_t>& Starts) const;
  // Doubles stored in the tree matrix (0 without one).
  size_t MassMatrixEntries() const;
  // GMassHor[i] := the first nonzero column of row i within its stored part
  // (i for none): what a scan of full rows gives.
  void AssembledRowStarts();
  bool MassMatrixSymmetric() const { return fMassSymmetric; }  // of the allocated GMassMatrix
  void TreeFreeMem();
  // ---- sizes and storage
  // After the subsystems' counts changed: the size tables of the model,
  // GSize, the SizeShift of every subsystem after the first (running sums),
  // every subsystem's NewSizes and NAuxVar, then Init.
  void NewSizes();
  // The storage of the tree for its subsystems' current sizes: the global
  // constraint matrices forgotten, the tree's right-hand sides and profile
  // arrays, each subsystem's mass matrix (none above MaxDenseOrder) and
  // right-hand sides, handed to the subsystem with the tree itself.
  // PParkOnly of the model object: the tree is larger than MaxDenseOrder.
  // The tree matrix itself is made by the solver that uses it
  // (AllocMassMatrix).
  void Init();
  // ---- force pass
  // One force evaluation of the tree (aItree its number from 1; aIndex a
  // global coordinate whose forces are wanted, -1 for all): predictor mode
  // on, the subsystems refreshed (only those whose forces can depend on
  // aIndex) and their second-stage variables, the identifier controls, the
  // external libraries (first tree), the forces of every subsystem or of
  // the element-parallel solver, then the bodies' applied loads.
  void TreeComputeForces(int aItree, int aIndex);

  // Constraint blocks: nb blocks with nmaxcons[b - 1] rows each, all
  // GMatr entries nil, right-hand sides 1..3 of nmaxcons zeros, IndSubs in
  // ascending order and frcindx 1, 2, 3, ...
  void GetMemConstraints(const std::vector<int>& MaxCons);
  // The rows of block b for the subsystem at tree position s, created with
  // nmaxcons rows of its SizeCount zeros when nil; owned by the tree.
  numerics::MatrRPtr ConstraintRows(int b, int s);
  void FreeMemConstraints();
  int ConstraintBlockCount() const { return int(GijInfo.size()); }

  // The sparse solver's record of this tree (created on first use).
  numerics::TSTRUC_SLAU& SparseSolver();
  bool HasSparseSolver() const { return bool(StrucSLAU); }

  int NSubsTree = 0;
  std::vector<int32_t> ISubsTree;  // global numbers; position s is entry s - 1
  int ANExtern = 0;
  int ANIntern = 0;
  std::unique_ptr<TSubsTree> SSTreeI;
  int GSize = 0;
  int SizeGen = 0;
  // The orders of the linear-analysis matrices formed for this tree
  // (stiffness or Jacobian, damping, mass); 0 while there are none.
  int SizeBMatr = 0, SizeDMatr = 0, SizeMMatr = 0;
  numerics::MatrRPtr GMassMatrix;
  std::unique_ptr<numerics::TSTRUC_SLAU> StrucSLAU;
  bool UseStructSLAE = false;
  // Per tree position s (entry s - 1): the subsystem's mass matrix (lower
  // rows, SizeCount full columns) and its three right-hand sides.
  std::vector<numerics::MatrRPtr> SMassMatrix;
  std::vector<numerics::Vec3RPtr> SBVect;
  numerics::Vec3RPtr GBVect{};
  numerics::VectIPtr GMassHor, GMassHorRight, GMassVert;
  bool AccelerationsComputed = false;
  // Constraint blocks, block b at entry b - 1: GMatr[b - 1][s - 1] the rows of
  // block b over the subsystem at tree position s (nil when it takes no part);
  // each block keeps only the positions it has rows over (Touched), which the
  // builder records as it fills the block and fill-in as it adds rows.
  std::vector<TBlockRows> GMatr;
  std::vector<numerics::Vec3RPtr> CVect;
  std::vector<GijInfRec> GijInfo;
  // The multipliers of the range-space solve per right-hand side, over the
  // kept equations block by block (not owned here).
  numerics::Vec3RPtr GCVect{};
  CommonDataRec* DataSource = nullptr;  // the model object's record, not owned
  double GAlphaPrev = 0;
  bool KeepDecomposition = false;
  int DecompositionCount = 0;
  int KeepDecompositionCount = 100;
  bool MustMMClear = true;
  double itTEquationSolver = 0;
  // The time of the last computation of the 3D contacts (ms).
  double it3DContactForcesComputeStep = 0;
  // The element-wise Park step's passes of its last iteration (ms): the
  // prediction with the kinematics, the mass matrices (none: 0), the
  // forces, the adding of the forces to the bodies, the correction; and the
  // conjugate gradients' stages of the last solution (start and finish
  // once, the others summed over the iterations).
  double itKinematicComputeStep = 0, itMassMatrComputeStep = 0, itForcesComputeStep = 0, itForcesAddStep = 0,
         itPPCorrection = 0;
  double itPPCGMStart = 0, itPPCGMDirection = 0, itPPCGMHead = 0, itPPCGMTail = 0, itPPCGMFinish = 0;
  int NumberFunctionEvaluation = 0;
  // The sparse solver holds a factorisation of this tree's matrix of the
  // given order, made for a kept decomposition.
  bool SparseFactorised = false;
  int SparseFactorSize = 0;
  // Work arrays of the range-space solve.
  TRangeSpaceArrays RangeSpace;
  // The step control of the multistep integrators: the step history (index
  // 0..13; h_[q+1] the trial step of order q), the order or step has just
  // changed (the coming step skips the error test), the error test allows
  // doubling, the start phase has stored its first step.
  double h_[14] = {};
  bool ord_indx = false;
  bool step_incr = false;
  // The accepted-step count of the run when BDF last started again from a
  // state after a step it could not make small enough (-1: not in this run).
  long long BdfRestartStep = -1;
  bool bdf_init = false;
  double CurrentIntegrationStep = 0;
  // The constraint norms of the last constraint pass: ConstraintNorm[1] the
  // sum of the squared position residuals of every constraint element,
  // ConstraintNorm[2] of the velocity residuals (entry 0 unused); 1e20 marks
  // an inconsistent constraint; ConstraintNorm[3] is kept for the
  // integrators.
  std::array<double, 4> ConstraintNorm{};
  bool NullSpaceMeth = true;
  // The step control of the Park step: the step being taken and the last
  // one taken, the iterations of the step, the steps since the step last
  // changed and the consecutive steps with an error above the tolerance.
  double ParkStep = 0;
  double ParkStepPrev = 0;
  int NIter = 0;
  int StepsCount = 0;
  int ErrorStepCount = 0;
  // The start phase is due; the flag is passed on to the tree's ODESolver.
  bool IntegrBegin() const { return fIntegrBegin; }
  void SetIntegrBegin(bool v);
  // The solver of the tree's first-order equations, integrated in
  // lock-step with the tree (null when the tree has none).
  std::unique_ptr<TODESolver> ODESolver;
  // The pneumatic equations' matrix and right-hand side (with ODESolver).
  std::unique_ptr<numerics::TMatrixProfiled> ODEMatrix;
  std::vector<double> ODEVector;
  // The pneumatic matrix is built and decomposed only in the first
  // iteration of a step (set at the run start).
  bool PSKeepDecomposition = true;
  // At the run start: the first tree makes the solver of the dynamic
  // pneumatic lines when the run is a time integration and the pneumatics
  // have such equations; every other tree has none.
  void SetODESolver();
  void FreeODESolver();
  // The solver's Newton step: assembles the pneumatic equations, solves
  // them by profile LU and hands the correction -B to the solver; a
  // singular matrix stops the run (error 1000).
  void DoPSSolution(TODESolver& Solver);
  // The subsystems' mass matrices are computed with the equations.
  bool fMMCompute = true;

 private:
  void FreeSubsystemMemory();
  // Init; LinkSubsystems: the subsystems also get their matrix and
  // right-hand sides.
  void AllocateStorage(bool LinkSubsystems);
  int fMethod = 0;
  int fNRightEquations = 1;
  bool fCutForcesCalculation = false;
  double fGAlpha = 0;
  double fGAlpha2 = 0;
  bool fCanKeepDecomposition = false;
  double fTime = 0;
  bool fIntegrBegin = false;
  bool fMassRowsProfileOnly = false;
  bool fMassSymmetric = true;
  std::vector<double*> fProfileBlocks;  // row blocks of a profile-only matrix
  std::vector<int32_t> fMassRowStarts;  // their first columns
  std::vector<int> fSMassOrders;        // orders of the subsystems' matrices
  struct TOwnedRows {
    numerics::MatrRPtr M;
    int Rows;
    int b, s;
  };
  std::vector<TOwnedRows> fConstraintRows;
  // Row-entry arrays of the blocks filled from the cut joints (the rows
  // themselves belong to the cut joints).
  struct TRowRefs {
    numerics::VectRPtr* Entries;
    int b, s;
  };
  std::vector<TRowRefs> fRowRefs;
  void FreeBlockStorage();
  void FillInternalBlock(TSimSubsystem& S, bool Prediction, int& b);
  void FillExternalBlocks(TSimSubsystem& S, bool Prediction, int& b);
  void VisitConstraintNode(const TSubsTree* Node, bool Prediction, int& b);
  numerics::MatrRPtr NewRowRefs(int b, int s, int n);
  void BlockOrder(GijInfRec& g, int p1, int p2);
};

// The subsystem at tree position s (every evaluation asks many times).
inline TSimSubsystem* TTreeInfo::Subsystem(int s) const { return GetSimSubsystem(ISubsTree.at(size_t(s - 1))); }

}  // namespace zq::sim
