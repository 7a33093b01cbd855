/*
 * Keeps the storage and runs the step work of a group of subsystems solved as one system.
 * SetSubsystems or NewSizes settles GSize and each SizeShift, then AllocateStorage builds the
 * subsystem matrices, right-hand sides and profile arrays; AllocMassMatrix relies on both being in
 * place. In a step, SetTime and TreeComputeForces drive the evaluation through TreePassHooks and
 * PneumaticHooks, ClearForceArray re-arms ComputeAccelerations, and SingleStepEnd closes the step.
 * Contacts, external libraries in the force pass and pneumatics are tied to the first tree, so
 * several trees do not repeat them. Row starts of profile-held subsystem matrices sit in a
 * mutex-guarded table shared by the trees.
 */
#include "sim/core/tree/TreeInfo.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::sim {

using namespace numerics;

TTreeInfo::TTreeInfo() : SSTreeI(std::make_unique<TSubsTree>()) {}

// Rows and blocks are released by explicit delete[] and Free calls, so destruction has to pass
// through TreeFreeMem.
TTreeInfo::~TTreeInfo() { TreeFreeMem(); }

// The solver has its own copy of the flag, so both are written together; a solver made later picks
// up the current value in SetODESolver.
void TTreeInfo::SetIntegrBegin(bool v) {
  fIntegrBegin = v;
  if (ODESolver) ODESolver->IntegrBegin = v;
}

TTreePassHooks TreePassHooks;

// "PS Sim: System matrix of pneumatic system is singular. Interruption"
constexpr int TextPSMatrixSingular = 92645;

void TTreeInfo::FreeODESolver() {
  ODESolver.reset();
  ODEMatrix.reset();
  ODEVector.clear();
}

// An earlier solver is dropped before the checks, so a tree that fails one of them ends with a
// null ODESolver, which SetIntegrBegin tests for.
void TTreeInfo::SetODESolver() {
  FreeODESolver();
  PSKeepDecomposition = true;
  const TPneumaticHooks& h = PneumaticHooks;
  // One set of pneumatic systems: the first tree integrates its lines.
  if (TTreeInfo* first = GetTreeInfo(1); first && first != this) return;
  // ComputeODEEquations is checked here because DoPSSolution calls it without a test of its own.
  if (CalculationKind != 0 || !h.ODESize || !h.InitODE || !h.ComputeODEEquations) return;
  const int n = h.ODESize();
  if (n <= 0) return;
  const bool packed = h.ProfiledMemory && h.ProfiledMemory();
  ODEMatrix = std::make_unique<TMatrixProfiled>(n, MatrRPtr(), false, 0.0, packed, 2);
  ODEMatrix->GetMemProfiles();
  // The profile starts as the bare diagonal. InitODE is handed the matrix next, and the row ends
  // are then derived from the IndVertU it leaves.
  for (int i = 1; i <= n; ++i)
    ODEMatrix->IndHorL[i] = ODEMatrix->IndVertU[i] = ODEMatrix->IndHorR[i] = ODEMatrix->IndVertD[i] = i;
  // The profiles are the equations' own, never taken from the values.
  ODEMatrix->KeepProfile = true;
  ODEVector.assign(size_t(n), 0.0);
  ODESolver = std::make_unique<TODESolver>(n);
  TODESolver& S = *ODESolver;
  // An example for the loop that follows: with IndVertU[4] = 2, column 4 starts at row 2, so
  // IndHorR of rows 2, 3 and 4 becomes at least 4.
  h.InitODE(S, *ODEMatrix);
  // Every row reaches the last column whose range starts at or above it.
  for (int j = 1; j <= n; ++j)
    for (int r = std::max(ODEMatrix->IndVertU[j], 1); r <= j; ++r)
      ODEMatrix->IndHorR[r] = std::max(ODEMatrix->IndHorR[r], j);
  ODEMatrix->SetMatrix(MatrRPtr(), false, false, 2);
  S.SolverStart();
  // Force evaluations before the first step read the start state.
  for (int i = 1; i <= n; ++i) S.pred[i] = S.X[i];
  S.Time = Time();
  S.IntegrBegin = IntegrBegin();
  // Without the tolerance hook the solver keeps the value it was constructed with.
  S.SolverError = h.ODEErrorTolerance ? h.ODEErrorTolerance() : S.SolverError;
  S.NIterMax = SolverSettings.parkmaxiter;
  S.NIterMin = SolverSettings.parkminiter;
  S.NConstStepMin = SolverSettings.parkmaxiterconst;
  S.MaxStep = 0.01;
  // The callback holds a raw this. The tree owns the solver and cannot be copied, so the pointer
  // stays valid as long as the solver lives here.
  S.onDoSolution = [this](TODESolver* Sender) { DoPSSolution(*Sender); };
}

// One Newton iteration: the hook writes the residual into B and, on a rebuild, the matrix; the LU
// solve replaces B by its solution, and the negative of that becomes DeltaX.
void TTreeInfo::DoPSSolution(TODESolver& S) {
  const int n = S.NEquations;
  if (!ODEMatrix || n <= 0) return;
  // With PSKeepDecomposition set, iterations after the first reuse the factors left in ODEMatrix,
  // so nothing may write to that matrix between the iterations of a step.
  const bool rebuild = !PSKeepDecomposition || S.NIter == 1;
  if (rebuild) {
    // The equations write and the factorisation reads each row's range
    // only: in full rows, clearing the ranges clears the matrix, without
    // touching the n^2 elements outside them at every build.
    TMatrixProfiled& A = *ODEMatrix;
    if (A.ProfiledMemory)
      A.Is_0();
    else
      for (int i = 1; i <= n; ++i) std::fill(&A.Matrix[i][A.IndHorL[i]], &A.Matrix[i][A.IndHorR[i]] + 1, 0.0);
  }
  // B still holds the solution of the last call, so it is cleared each time, even when the factors
  // are kept.
  std::fill(ODEVector.begin(), ODEVector.end(), 0.0);
  const VectRPtr B(ODEVector.data());
  PneumaticHooks.ComputeODEEquations(S, ODEMatrix->Matrix, B, rebuild);
  Vec3RPtr b3{};
  b3[1] = B;
  int status = 0;
  // The same rebuild flag goes to the equations and to the solve, so that matrix values and
  // factors stay in step.
  ProfileLUSolve(ODEMatrix->Matrix, b3, n, 1, status, ODEMatrix->IndHorL, ODEMatrix->IndVertU, ODEMatrix->IndHorR,
                 false, rebuild);
  if (status != 0) {
    // The state stays as it was: no correction is taken.
    for (int k = 1; k <= n; ++k) S.DeltaX[k] = 0;
    // DeltaX is zeroed before the error is raised, so the state is left alone whether or not
    // RaiseRunError returns.
    RaiseRunError(1000, TextPSMatrixSingular);
    return;
  }
  for (int k = 1; k <= n; ++k) S.DeltaX[k] = -B[k];
}

// Works in place because the write index w never passes the read index e. With sCoorIndex = 3,
// NDOF = 4 and Dependent = 2, entry 4 stays, entry 5 is skipped, 6 moves to 5 and 7 to 6, while
// entry 7 keeps its old value. A Dependent outside 1..NDOF changes nothing.
void PackFictitiousEntries(VectRPtr v, int sCoorIndex, int NDOF, int Dependent) {
  int w = sCoorIndex;
  for (int e = sCoorIndex + 1; e <= sCoorIndex + NDOF; ++e)
    if (e - sCoorIndex != Dependent) v[++w] = v[e];
}

// The subsystem times and the model time are set before ComputeTFunction, so the time functions
// find the new time wherever they read it.
void TTreeInfo::SetTime(double t) {
  fTime = t;
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) ss->sTime = t;
  if (TreeList && (TreeList->Count() == 1 || (TreeList->Count() > 0 && TreeList->Get(0) == this))) ModelTime = t;
  ComputeTFunction(t);
}

void TTreeInfo::ComputeTFunction(double t) {
  if (TreePassHooks.TimeFunctions) TreePassHooks.TimeFunctions(*this, t);
}

void TTreeInfo::SetMMCompute(bool v) {
  fMMCompute = v;
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) ss->ssMMCompute = v;
}

void TTreeInfo::ClearForceArray() {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) ss->ClearForceArray();
  AccelerationsComputed = false;
}

// SubsAllCalc is steered by the flags and pointers in CommonDataRec. Through DataSource that
// record is shared with other code, so KinemCalculation, ForcesCalculation and APredVector are set
// just before a call and reset after it. Which calls a subsystem gets depends on its
// lGenerationMethod and on NumericEquations.
void TTreeInfo::ComputeAccelerations() {
  if (AccelerationsComputed || SolverMode == ElementParallelSolverMode || !SimulationModelObject) return;
  PredictorMode = false;
  CommonDataRec scratch;
  // Without a DataSource the flags go to a local record, which spares the code below any null
  // tests.
  CommonDataRec& d = DataSource ? *DataSource : scratch;
  for (int s = 1; s <= NSubsTree; ++s) {
    TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    auto equations = [ss] {
      int isubs = ss->ssIndex;
      SubsAllCalc(ss->xss[1], ss->xss[2], isubs, 0, 0);
    };
    // The predicted accelerations are copied first, so the packing of fictitious joints works on
    // accVec while dx[3] keeps its unpacked layout.
    auto predictor = [ss] {
      VectRPtr acc = ss->IntegrSet.accVec, dx3 = ss->IntegrSet.dx[3];
      if (acc && dx3) std::copy_n(dx3.data(), ss->SizeCount(), acc.data());
      if (TreePassHooks.PackPredictor) TreePassHooks.PackPredictor(*ss);
    };
    const int method = ss->lGenerationMethod;
    // This route needs no predictor: the equations give the kinematics only, and the hook computes
    // the accelerations from them.
    if (method == 1 && !ss->NumericEquations()) {
      d.KinemCalculation = 1;
      d.ForcesCalculation = 0;
      equations();
      d.KinemCalculation = 0;
      if (TreePassHooks.ArticulatedAccelerations) TreePassHooks.ArticulatedAccelerations(*this, *ss);
    } else if (method == 0 || ss->NumericEquations()) {
      predictor();
      // The predictor is attached just for this call; left in place, it would still point to this
      // subsystem's vector when the next one is evaluated.
      d.APredVector = ss->IntegrSet.accVec;
      d.KinemCalculation = 1;
      equations();
      d.KinemCalculation = 0;
      d.APredVector = VectRPtr();
    } else {
      // The remaining methods first run the kinematics without a predictor. Methods 2 and 3 then
      // make a second call for the forces, with the predictor attached and the mass matrix
      // switched off.
      d.KinemCalculation = 1;
      equations();
      d.KinemCalculation = 0;
      if (method == 2 || method == 3) {
        d.ForcesCalculation = 1;
        d.MassMatrixCalculation = 0;
        predictor();
        d.APredVector = ss->IntegrSet.accVec;
        d.KinemCalculation = 0;
        equations();
        d.APredVector = VectRPtr();
        d.ForcesCalculation = 0;
      }
    }
  }
  // A separate loop, so that the corrections start once all subsystems have been evaluated.
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s); ss && ss->NumericEquations() && TreePassHooks.CorrectSMatrix)
      TreePassHooks.CorrectSMatrix(*ss);
  AccelerationsComputed = true;
}

void TTreeInfo::SingleStepEnd() {
  ++AlphaCount;
  // With a period of 1, AlphaCount reaches 1 at each step, the mass matrix is marked and the count
  // returns to 0. A period of 3 would give two unmarked steps and then a marked one. The mark is
  // set before the subsystems end their step, so they already see it there.
  SetMMCompute(AlphaCount == MassMatrixPeriod);
  if (fMMCompute) AlphaCount = 0;
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) ss->SingleStepEnd();
  for (TCustomFrictionForce* f : FrictionForceList) f->RefreshContactState();
  if (SimulExternalLibraries) SimulExternalLibraries->StepConfirmed();
  // The 3D contacts are computed with the first tree: they end their step
  // with it.
  if (TreePassHooks.Contacts3DStepEnd && GetTreeInfo(1) == this) TreePassHooks.Contacts3DStepEnd();
  // The element-parallel model, which computes forces of the whole model,
  // ends its step with the first tree too.
  if (TreePassHooks.ParallelStepEnd && GetTreeInfo(1) == this) TreePassHooks.ParallelStepEnd();
  // The pneumatic systems integrate their air over the first tree's steps.
  if (PneumaticHooks.StepEnd && GetTreeInfo(1) == this) PneumaticHooks.StepEnd();
}

void TTreeInfo::ReInit() {
  // Uses the setter, not the field, so that the tree's ODESolver restarts too.
  SetIntegrBegin(true);
  BdfRestartStep = -1;
  for (TCustomFrictionForce* f : FrictionForceList) f->SetInitialState();
}

int TTreeInfo::FullSize() const {
  int n = 0;
  for (int s = 1; s <= NSubsTree; ++s)
    if (const TSimSubsystem* ss = Subsystem(s)) n += ss->SizeCount();
  return n;
}

int TTreeInfo::MaxSizeSS() const {
  int n = 0;
  for (int s = 1; s <= NSubsTree; ++s)
    if (const TSimSubsystem* ss = Subsystem(s)) n = std::max(n, ss->SizeCount());
  return n;
}

bool TTreeInfo::QuaternPresented() const {
  for (int s = 1; s <= NSubsTree; ++s)
    if (const TSimSubsystem* ss = Subsystem(s); ss && ss->FictCount() > 0) return true;
  return false;
}

// Copies VarCount entries, whereas X_Plus_Dx adds over SizeCount; a subsystem lacking either array
// is passed over.
void TTreeInfo::Xss2Pred(bool AndVel) {
  for (int s = 1; s <= NSubsTree; ++s) {
    TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    for (int k = 1; k <= (AndVel ? 2 : 1); ++k)
      if (ss->xss[k] && ss->IntegrSet.pred_[k])
        std::copy_n(ss->xss[k].data(), ss->VarCount(), ss->IntegrSet.pred_[k].data());
  }
}

void TTreeInfo::X_Plus_Dx() {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s); ss && ss->xss[1] && ss->IntegrSet.dx[1])
      for (int j = 1; j <= ss->SizeCount(); ++j) ss->xss[1][j] += ss->IntegrSet.dx[1][j];
}

void TTreeInfo::DxTo0(int Index) {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s); ss && ss->IntegrSet.dx[Index])
      std::fill_n(ss->IntegrSet.dx[Index].data(), ss->VarCount(), 0.0);
}

void TTreeInfo::ClearCoordIndices(int Value) {
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s); ss && ss->IndxG)
      std::fill_n(ss->IndxG.data(), ss->SizeCount(), Value);
}

bool TTreeInfo::SimmetricMassMatrix() const {
  for (int s = 1; s <= NSubsTree; ++s)
    if (const TSimSubsystem* ss = Subsystem(s); ss && !ss->sSimmetricMassMatrix) return false;
  return true;
}

// SizeShift is the number of coordinates before a subsystem in the tree: sizes 6, 4 and 3 give
// shifts 0, 6 and 10 and GSize 13. The storage is made without linking, so the subsystems get
// their matrix and right-hand side pointers only at a later Init.
void TTreeInfo::SetSubsystems(const std::vector<int>& GlobalNumbers) {
  FreeSubsystemMemory();
  ISubsTree.assign(GlobalNumbers.begin(), GlobalNumbers.end());
  NSubsTree = int(ISubsTree.size());
  GSize = 0;
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) {
      ss->SizeShift = GSize;
      GSize += ss->SizeCount();
    }
  AllocateStorage(false);
}

void TTreeInfo::NewSizes() {
  // Has to come before GSize changes, because FreeMassMatrix passes GSize to FreeRealMatrix as the
  // order of the matrix being freed.
  if (!SMassMatrix.empty()) TreeFreeMem();
  // The model's size tables are indexed by global subsystem number, not by tree position; a number
  // outside a table gives null and the entry is skipped.
  auto entry = [](std::vector<int32_t>& table, const TSimSubsystem& ss) -> int32_t* {
    const int k = ss.ssIndex - 1;
    return k >= 0 && k < int(table.size()) ? &table[size_t(k)] : nullptr;
  };
  GSize = 0;
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) {
      if (int32_t* e = entry(SubsSizeCounts, *ss)) *e = ss->SizeCount();
      if (int32_t* e = entry(SubsVarCounts, *ss)) *e = ss->VarCount();
      GSize += ss->SizeCount();
    }
  // The first subsystem keeps the SizeShift the tree was formed with.
  TSimSubsystem* previous = nullptr;
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) {
      if (previous) ss->SizeShift = previous->SizeShift + previous->SizeCount();
      previous = ss;
    }
  // Runs after the shifts are final, so a subsystem resizing itself can rely on its new place in
  // the tree.
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s)) ss->NewSizes();
  // NAuxVar is read in a pass of its own, after every subsystem has been through NewSizes.
  for (int s = 1; s <= NSubsTree; ++s)
    if (TSimSubsystem* ss = Subsystem(s))
      if (int32_t* e = entry(SubsAuxVarCounts, *ss)) *e = ss->NAuxVar();
  Init();
}

// Fills the vector with the first stored column of each of the n rows, counted from 1 within the
// subsystem. Answering false, or giving a vector of another length, selects dense rows.
std::function<bool(const TSimSubsystem&, int, std::vector<int32_t>&)> SubsystemMassRowStarts;
// Reports coupled pairs in tree numbering, since no SizeShift is added to them; the order within a
// pair does not matter.
std::function<void(const TSimSubsystem&, const std::function<void(int, int)>&)> SubsystemJacobianCouplings;

namespace {

// The starts of every profile-held subsystem matrix, by its row array.
std::mutex HeldStartsLock;
// The key is an address, so an entry must not outlive its row array: a later matrix allocated at
// the same address would be taken for a profile one.
std::unordered_map<const void*, std::vector<int32_t>> HeldStarts;

}  // namespace

// Row i has its start at entry i - 1; null means a null matrix or one without a profile. The
// pointer is used after the lock is released and stays valid until the tree frees that matrix,
// which erases the entry.
const int32_t* HeldMassRowStarts(MatrRPtr M) {
  if (!M) return nullptr;
  std::lock_guard<std::mutex> lock(HeldStartsLock);
  const auto it = HeldStarts.find(M.data());
  return it == HeldStarts.end() ? nullptr : it->second.data();
}

namespace {

// The subsystem's rows over the starts its hook gives, zeroed, in one block
// (row i at columns Starts[i]..i); false, with M untouched, for dense rows.
bool AllocSubsystemProfile(MatrRPtr& M, const TSimSubsystem& ss) {
  const int n = ss.SizeCount();
  static thread_local std::vector<int32_t> starts;
  // The buffer is reused between calls, so it is emptied to keep old starts from passing the
  // length check.
  starts.clear();
  if (!SubsystemMassRowStarts || !SubsystemMassRowStarts(ss, n, starts) || int(starts.size()) != n) return false;
  size_t total = 0;
  for (int i = 1; i <= n; ++i) {
    int32_t& lo = starts[size_t(i - 1)];
    // A start below 1 becomes a full row and one beyond the diagonal becomes the diagonal alone:
    // in row 5, 0 turns into 1 and 9 into 5. Row 1 thus always begins at column 1, which
    // FreeSubsystemMemory needs to find the block again.
    if (lo < 1 || lo > i) lo = i == 1 ? 1 : lo < 1 ? 1 : i;
    total += size_t(i - lo + 1);
  }
  double* block = new double[total]();
  M = MatrRPtr(new VectRPtr[size_t(n)]());
  size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    const int lo = starts[size_t(i - 1)];
    // The row pointer is displaced so that M[i][lo] is the row's first double. Starts 1, 1, 3 give
    // lengths 1, 2, 1, so the rows begin at offsets 0, 1 and 3 of a block of 4. Columns below lo
    // belong to other rows or lie outside the block and must not be touched.
    M[i] = DisplacedRow(block + at, lo);
    at += size_t(i - lo + 1);
  }
  std::lock_guard<std::mutex> lock(HeldStartsLock);
  HeldStarts[M.data()] = starts;
  return true;
}

}  // namespace

void TTreeInfo::Init() { AllocateStorage(true); }

void TTreeInfo::AllocateStorage(bool LinkSubsystems) {
  FreeSubsystemMemory();
  GCVect = Vec3RPtr{};
  SMassMatrix.assign(size_t(NSubsTree), MatrRPtr());
  // An order of 0 stands for no matrix: an empty subsystem, or one above MaxDenseOrder.
  fSMassOrders.assign(size_t(NSubsTree), 0);
  SBVect.assign(size_t(NSubsTree), Vec3RPtr{});
  for (int s = 1; s <= NSubsTree; ++s) {
    TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    ss->ssTreeInfo = this;
    if (ss->SizeCount() > 0 && ss->SizeCount() <= MaxDenseOrder) {
      if (!AllocSubsystemProfile(SMassMatrix[size_t(s - 1)], *ss)) {
        AllocSquareMatrix(SMassMatrix[size_t(s - 1)], ss->SizeCount());
        fSMassOrders[size_t(s - 1)] = ss->SizeCount();
      } else {
        // A negative order marks the one block of profile rows.
        fSMassOrders[size_t(s - 1)] = -ss->SizeCount();
      }
    }
    // Right-hand sides are made even for a subsystem that gets no matrix.
    for (int m = 1; m <= 3; ++m) AllocVec(SBVect[size_t(s - 1)][m], ss->SizeCount());
    if (LinkSubsystems) {
      ss->ssMassMatrix = SMassMatrix[size_t(s - 1)];
      // Points at an element of SBVect, so that vector must not be resized while subsystems are
      // linked; its length is fixed above, before the loop.
      ss->ssBVect = &SBVect[size_t(s - 1)];
    }
  }
  // A subsystem above the dense order makes the tree larger than it too.
  if (MainObject) MainObject->PParkOnly = GSize > MaxDenseOrder;
  for (int m = 1; m <= 3; ++m) AllocVec(GBVect[m], GSize);
  AllocIntVec(GMassHor, GSize);
  AllocIntVec(GMassHorRight, GSize);
  AllocIntVec(GMassVert, GSize);
  // The profile begins as the diagonal; AllocMassMatrix with RowStarts and AssembledRowStarts
  // later write the real starts into GMassHor.
  for (int i = 1; i <= GSize; ++i) {
    GMassHor[i] = i;
    GMassHorRight[i] = i;
    GMassVert[i] = i;
  }
}

void TTreeInfo::TreeComputeForces(int aItree, int aIndex) {
  const TTreePassHooks& h = TreePassHooks;
  PredictorMode = true;
  for (int s = 1; s <= NSubsTree; ++s) {
    TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    if (aIndex == -1 || !h.ForceDependsOnCoordinate || h.ForceDependsOnCoordinate(ss->ssIndex, aIndex))
      if (h.RefreshSubsystem) h.RefreshSubsystem(*ss);
    // Computed for each subsystem, including those whose refresh was skipped for aIndex.
    if (h.ComputeSecond) h.ComputeSecond(*ss);
  }
  // A tire test rig gives its ground body the road's speed once the bodies'
  // motion is known and before any force reads it: the bodies joined to the
  // ground keep their own motion, and the refresh above would otherwise
  // put the ground's own velocity back.
  if (h.StartComputeForces) h.StartComputeForces();
  if (h.IdentifierControls) h.IdentifierControls();
  if (aItree == 1 && h.ExternalLibraries) h.ExternalLibraries();
  if (aItree == 1 && h.Contacts3D) {
    const auto start = std::chrono::steady_clock::now();
    h.Contacts3D();
    // The timing is wall time in milliseconds, and the last value is kept while
    // SimpleEvolutionProcess is on.
    if (!MainObject || !MainObject->SimpleEvolutionProcess)
      it3DContactForcesComputeStep =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // The element-parallel solver replaces the loop over subsystems, so element forces are not added
  // twice.
  if (h.ParallelForcesOnly && h.ParallelForcesOnly()) {
    if (h.ParallelForces) h.ParallelForces();
  } else {
    for (int s = 1; s <= NSubsTree; ++s)
      if (TSimSubsystem* ss = Subsystem(s); ss && h.SubsystemForces) h.SubsystemForces(*ss, aItree, aIndex);
  }
  if (aItree == 1 && PneumaticHooks.Compute) PneumaticHooks.Compute();
  if (h.AppliedLoads)
    for (int s = 1; s <= NSubsTree; ++s)
      if (TSimSubsystem* ss = Subsystem(s)) h.AppliedLoads(*ss);
}

// Must follow AllocateStorage, as the profile branch writes its starts into GMassHor. RowStarts
// given for an unsymmetric matrix are ignored and full rows are made.
void TTreeInfo::AllocMassMatrix(bool Symmetric, VectIPtr RowStarts) {
  FreeMassMatrix();
  if (GSize <= 0) return;
  fMassSymmetric = Symmetric;
  if (!RowStarts || !Symmetric) {
    AllocRealMatrix(GMassMatrix, GSize, Symmetric ? -1 : GSize);
    fMassRowsProfileOnly = false;
    return;
  }
  GMassMatrix = MatrRPtr(new VectRPtr[size_t(GSize)]());
  fProfileBlocks.assign(size_t(GSize), nullptr);
  fMassRowStarts.assign(size_t(GSize), 1);
  for (int i = 1; i <= GSize; ++i) {
    // A start outside 1..i leaves the diagonal alone, unlike in AllocSubsystemProfile, where one
    // below 1 means a full row. For row 5, start 2 stores four doubles for columns 2..5, while 0
    // or 7 stores one.
    const int lo = RowStarts[i] >= 1 && RowStarts[i] <= i ? RowStarts[i] : i;
    double* block = new double[size_t(i - lo + 1)]();
    // The address from new[] is kept separately, because the displaced row pointer cannot be
    // passed to delete[].
    fProfileBlocks[size_t(i - 1)] = block;
    GMassMatrix[i] = DisplacedRow(block, lo);
    GMassHor[i] = lo;
    fMassRowStarts[size_t(i - 1)] = lo;
  }
  fMassRowsProfileOnly = true;
}

// Each row begins at its diagonal, and widen can only move a start to the left, so the order in
// which couplings are visited does not matter.
std::vector<int32_t> TTreeInfo::NeededMassRowStarts() const {
  std::vector<int32_t> first(size_t(std::max(GSize, 0)));
  for (int i = 1; i <= GSize; ++i) first[size_t(i - 1)] = i;
  auto widen = [&](int row, int col) {
    if (row >= 1 && row <= GSize && col >= 1 && col < first[size_t(row - 1)]) first[size_t(row - 1)] = col;
  };
  for (int s = 1; s <= NSubsTree; ++s) {
    const TSimSubsystem* ss = Subsystem(s);
    if (!ss) continue;
    const int shift = ss->SizeShift;
    // Local columns become tree columns by adding the shift: with shift 6, row 3 starting at local
    // column 2 widens tree row 9 to column 8. Without MassIndxHor the row reaches back to the
    // subsystem's first column.
    for (int j = 1; j <= ss->SizeCount(); ++j) widen(j + shift, (ss->MassIndxHor ? ss->MassIndxHor[j] : 1) + shift);
    // The element Jacobians put S1^T K S2 into rows of the body's
    // coordinates and columns of the coupled body's (lower part only): a
    // row needs the first such column at or below it.
    for (int b = 1; b <= ss->BodyCount(); ++b) {
      const TSimCustomBody* body = ss->ArrayOfBody.GetItem(b);
      if (!body || body->CoordArray.empty()) continue;
      // Takes the shortest of the count and the three arrays, so that no index runs past any of
      // them; a negative count gives no blocks.
      const size_t nm = std::min({size_t(std::max(body->JArrayCount, 0)), body->JArray.size(), body->JIndexArray.size(),
                                  body->JSubsArray.size()});
      for (size_t m = 0; m < nm; ++m) {
        const TSimSubsystem* ss2 = GetSimSubsystem(body->JSubsArray[m]);
        const TSimCustomBody* body2 = ss2 ? ss2->ArrayOfBody.GetItem(body->JIndexArray[m]) : nullptr;
        if (!body2) continue;
        // Becomes the smallest tree column among the coupled body's valid coordinates; 0 means
        // that none was found.
        int col = 0;
        for (int c2 : body2->CoordArray)
          if (c2 >= 1 && size_t(c2) <= ss2->SJointMatrix.size() && (!col || c2 + ss2->SizeShift < col))
            col = c2 + ss2->SizeShift;
        if (!col) continue;
        // Rows above col would hold the coupling in the upper part, which is not stored. With body
        // rows 7..9, col 2 widens all three, but col 8 only row 9, since row 8 already starts
        // there.
        for (int c1 : body->CoordArray)
          if (c1 >= 1 && size_t(c1) <= ss->SJointMatrix.size() && c1 + shift >= col) widen(c1 + shift, col);
      }
    }
    // What the subsystem's own Jacobian pass couples beyond its profile.
    if (SubsystemJacobianCouplings)
      SubsystemJacobianCouplings(*ss, [&](int i, int j) { widen(std::max(i, j), std::min(i, j)); });
  }
  return first;
}

// Tells whether the present matrix can take the given profile without being allocated anew. Full
// rows always can; a profile row can when its stored start is at or left of the needed one, so a
// row stored from 3 holds a need of 4 but not of 2.
bool TTreeInfo::MassRowsHold(const std::vector<int32_t>& Starts) const {
  if (!GMassMatrix) return false;
  if (!fMassRowsProfileOnly) return true;
  for (int i = 1; i <= GSize && size_t(i) <= Starts.size(); ++i)
    if (Starts[size_t(i - 1)] < fMassRowStarts[size_t(i - 1)]) return false;
  return true;
}

// For GSize 4 a symmetric matrix of full rows counts 10 and an unsymmetric one 16; profile rows
// starting at 1, 1, 3, 3 count 1 + 2 + 1 + 2 = 6.
size_t TTreeInfo::MassMatrixEntries() const {
  if (!GMassMatrix) return 0;
  const size_t n = size_t(GSize);
  if (!fMassRowsProfileOnly) return fMassSymmetric ? n * (n + 1) / 2 : n * n;
  size_t e = 0;
  for (int i = 1; i <= GSize; ++i) e += size_t(i - fMassRowStarts[size_t(i - 1)] + 1);
  return e;
}

void TTreeInfo::AssembledRowStarts() {
  if (!GMassMatrix || !GMassHor) return;
  for (int i = 1; i <= GSize; ++i) {
    const VectRPtr row = GMassMatrix[i];
    int f = i;
    // Begins at the first stored column, as there is no memory for the row before it. The scan
    // reads values, so it belongs after assembly. Only GMassHor is narrowed; fMassRowStarts keeps
    // the allocated starts, so a later scan can find a wider row again.
    for (int j = MassRowStart(i); j < i; ++j)
      if (row[j] != 0) {
        f = j;
        break;
      }
    GMassHor[i] = f;
  }
}

void TTreeInfo::FreeMassMatrix() {
  if (!GMassMatrix) return;
  if (fMassRowsProfileOnly) {
    // Frees the addresses recorded at allocation; the rows of GMassMatrix are displaced and do not
    // point to the heads of their blocks.
    for (double* b : fProfileBlocks) delete[] b;
    fProfileBlocks.clear();
    fMassRowStarts.clear();
    delete[] GMassMatrix.data();
    GMassMatrix = MatrRPtr();
  } else {
    FreeRealMatrix(GMassMatrix, GSize);
  }
  fMassRowsProfileOnly = false;
}

void TTreeInfo::FreeSubsystemMemory() {
  for (size_t s = 0; s < SMassMatrix.size(); ++s)
    if (!SMassMatrix[s]) {
    } else if (fSMassOrders[s] < 0) {
      {
        // The entry goes before the array is deleted, so another thread cannot be given the same
        // address while the old starts are still listed under it.
        std::lock_guard<std::mutex> lock(HeldStartsLock);
        HeldStarts.erase(SMassMatrix[s].data());
      }
      // Row 1 starts at column 1, at the head of the block.
      delete[] SMassMatrix[s][1].data();
      delete[] SMassMatrix[s].data();
      SMassMatrix[s] = MatrRPtr();
    } else {
      // Uses the order remembered at allocation, since the subsystem's SizeCount may have changed
      // by now.
      FreeSquareMatrix(SMassMatrix[s], fSMassOrders[s]);
    }
  SMassMatrix.clear();
  fSMassOrders.clear();
  for (auto& b : SBVect)
    for (int m = 1; m <= 3; ++m) FreeVec(b[m]);
  SBVect.clear();
  for (int m = 1; m <= 3; ++m) FreeVec(GBVect[m]);
  FreeIntVec(GMassHor);
  FreeIntVec(GMassHorRight);
  FreeIntVec(GMassVert);
}

void TTreeInfo::TreeFreeMem() {
  FreeMemConstraints();
  FreeMassMatrix();
  FreeSubsystemMemory();
  StrucSLAU.reset();
  // The factorisation lived in the record just destroyed, so the flag must not survive it.
  SparseFactorised = false;
}

void TTreeInfo::GetMemConstraints(const std::vector<int>& MaxCons) {
  FreeMemConstraints();
  const size_t nb = MaxCons.size();
  GMatr.assign(nb, TBlockRows(NSubsTree));
  CVect.assign(nb, Vec3RPtr{});
  GijInfo.assign(nb, GijInfRec{});
  for (size_t b = 0; b < nb; ++b) {
    GijInfRec& g = GijInfo[b];
    g.nmaxcons = MaxCons[b];
    g.IndSubs.Assign(NSubsTree, {});
    g.index.assign(size_t(g.nmaxcons), TIntPoint{});
    g.frcindx.resize(size_t(g.nmaxcons));
    // No rows have been exchanged yet, so equation k stands in row k.
    for (int k = 1; k <= g.nmaxcons; ++k) g.frcindx[size_t(k - 1)] = k;
    for (int m = 1; m <= 3; ++m) AllocVec(CVect[b][m], g.nmaxcons);
  }
}

MatrRPtr TTreeInfo::ConstraintRows(int b, int s) {
  TBlockRows& block = GMatr[size_t(b - 1)];
  MatrRPtr rows = block.Get(s);
  if (!rows) {
    const TSimSubsystem* ss = Subsystem(s);
    const int rowsCount = GijInfo[size_t(b - 1)].nmaxcons;
    AllocRealMatrix(rows, rowsCount, ss ? ss->SizeCount() : 0);
    // Records that the tree made these rows, which sets them apart from cut joints' rows that a
    // block merely refers to. A second call for the same b and s finds the rows in the block and
    // allocates nothing.
    fConstraintRows.push_back({rows, rowsCount, b, s});
    block.Set(s, rows);
  }
  return rows;
}

void TTreeInfo::FreeMemConstraints() {
  // Comes first, while the block arrays still lead to the storage to be released.
  FreeBlockStorage();
  GMatr.clear();
  CVect.clear();
  GijInfo.clear();
}

// TreeFreeMem destroys the record, so a reference obtained here must not be kept across it or
// across NewSizes, which may call it.
TSTRUC_SLAU& TTreeInfo::SparseSolver() {
  if (!StrucSLAU) StrucSLAU = std::make_unique<TSTRUC_SLAU>();
  return *StrucSLAU;
}

}  // namespace zq::sim
