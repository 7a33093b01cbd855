/*
 * Ties a subsystem's library-computed branch and its first-order variables into the element-wise
 * solver. Both elements copy their predicted state into the subsystem's integration vectors,
 * because the library and the laws are handed the subsystem's data, not the elements'. For a
 * branch, kinematics and mass matrix must be computed before the forces, whose right-hand side
 * multiplies that matrix by the predicted accelerations. The assembled block's solution comes back
 * as the correction. The first-order variables need no block: each gets its correction directly
 * from its own rate. At the end of a step both write their state back to the subsystem.
 */
#include "sim/parallel/PSymbolic.h"

#include <algorithm>
#include <cmath>

#include "model/elements/BasicElement.h"
#include "numerics/DoHolets.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimDiff.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/forcelaws/DiffScalarLaws.h"
#include "sim/parallel/PForce.h"

namespace zq::sim {

using numerics::TVector3;

TExternalLibraryDerivatives ExternalLibraryDerivatives;

// ------------------------------------------------------------ TPSymbolicSubsystem

TPSymbolicSubsystem::TPSymbolicSubsystem(TPZQObject* aOwner) : TPCustomInertElement(aOwner, 0, 0) {}

std::string TPSymbolicSubsystem::GetPParentName() const {
  if (SimSubsystem && SimSubsystem->Parent) return SimSubsystem->Parent->GetFullName();
  return ClassName();
}

// The profiles are used from entry 1, one per equation, so they hold one entry more than there are
// coordinates and entry 0 stays spare.
void TPSymbolicSubsystem::CreateArrays() {
  TPCustomInertElement::CreateArrays();
  HorProfile.assign(size_t(CoordSize + 1), 1);
  VertProfile.assign(size_t(CoordSize + 1), 1);
}

void TPSymbolicSubsystem::AddJoint(int ijoint) {
  Joints.insert(std::upper_bound(Joints.begin(), Joints.end(), ijoint), ijoint);
}

bool TPSymbolicSubsystem::CoordinateIn(int Index) const {
  return std::find(Coordinates.begin(), Coordinates.end(), Index) != Coordinates.end();
}

bool TPSymbolicSubsystem::HasBody(const TSimCustomBody* Body) const {
  return Body && std::find(LocalBodies.begin(), LocalBodies.end(), Body) != LocalBodies.end();
}

// A force with both bodies in this branch is listed once but has both of its branch pointers set,
// so AddForces applies both of its sides.
void TPSymbolicSubsystem::CreateForceList(const std::vector<TPForce*>& List) {
  for (TPForce* F : List) {
    if (!F) continue;
    bool added = false;
    if (HasBody(F->SimBody1)) {
      ForceList.push_back(F);
      F->PSubs1 = this;
      added = true;
    }
    if (HasBody(F->SimBody2)) {
      if (!added) ForceList.push_back(F);
      F->PSubs2 = this;
    }
  }
}

// Runs once: with coordinates already present it returns. A joint with sCoorIndex 4 and two
// degrees of freedom contributes coordinates 5 and 6. The sizes, zero since construction, must be
// set before CreateArrays uses them.
void TPSymbolicSubsystem::Init() {
  if (!Coordinates.empty() || !SimSubsystem) return;
  for (int j : Joints) {
    const TSimJoint* sj = SimSubsystem->SimJointList.Get(j);
    if (!sj) continue;
    for (int k = 1; k <= sj->fsNDOF; ++k) Coordinates.push_back(sj->sCoorIndex + k);
  }
  if (Coordinates.empty()) return;
  CoordSize = KinemSize = CoordCount();
  CreateArrays();
}

void TPSymbolicSubsystem::SimulationStarts() {
  TPCustomInertElement::SimulationStarts();
  if (!SimSubsystem) return;
  for (int i = 0; i < CoordSize; ++i) {
    const int c = Coordinates[size_t(i)];
    X[size_t(i)] = SimSubsystem->xss[1][c];
    V[size_t(i)] = SimSubsystem->xss[2][c];
  }
}

// The library is called with the pred_ vectors, so the element's prediction has to be there before
// ComputeKinematics; the bodies are refreshed only after that copy.
void TPSymbolicSubsystem::DoPrediction(bool First) {
  TPElement::DoPrediction(First);
  if (!SimSubsystem) return;
  IntegrRec& I = SimSubsystem->IntegrSet;
  for (int i = 0; i < CoordSize; ++i) {
    const int c = Coordinates[size_t(i)];
    if (I.pred_[1]) I.pred_[1][c] = PX[size_t(i)];
    if (I.pred_[2]) I.pred_[2][c] = PV[size_t(i)];
  }
  for (TSimRigidBody* b : LocalBodies)
    if (b) b->Refresh();
}

// Mode 0 is called with neither output, mode 1 with the mass matrix and mode 2 with the force
// vector. Without the library entry nothing is written, so the outputs keep the zeros their
// callers put there.
bool TPSymbolicSubsystem::CallLibrary(int Mode, numerics::VectRPtr f, numerics::MatrRPtr M) {
  if (!SimSubsystem || !SimSubsystem->ssAllProc.GetParallel) return false;
  IntegrRec& I = SimSubsystem->IntegrSet;
  SimSubsystem->ssAllProc.GetParallel(I.pred_[1], I.pred_[2], f, M, SelfIndex, Mode, SubsIndex);
  return true;
}

void TPSymbolicSubsystem::ComputeKinematics() {
  CallLibrary(0, numerics::VectRPtr(), numerics::MatrRPtr());
  for (TSimRigidBody* b : LocalBodies) {
    if (!b) continue;
    b->GetRi0Body();
    b->GetAi0Body();
    b->GetVi0Body();
    b->GetOmi0Body();
  }
  // Only the lower triangle is cleared and read after the library call; AddForces mirrors it into
  // the upper one.
  for (int i = 0; i < KinemSize; ++i)
    for (int j = 0; j <= i; ++j) AMatrAt(i, j) = 0;
  if (KinemSize > 0) CallLibrary(1, numerics::VectRPtr(), AMatr());
  for (TSimRigidBody* b : LocalBodies)
    if (b) b->AddGravity();
}

void TPSymbolicSubsystem::AddForces() {
  MAdded = true;
  // The loads of the P-forces on the branch's bodies enter the library's
  // body tables (forces global, moments in body axes about the body's
  // position); several forces on one body add up.
  auto put = [&](TSimCustomBody* body, const TVector3& f, const TVector3& m) {
    if (!body || SubsIndex < 0 || size_t(SubsIndex) >= bForce.size()) return;
    const int b = body->bodyIndex;
    if (b < 0 || size_t(b) >= bForce[size_t(SubsIndex)].size()) return;
    const TVector3 r = body->GetRi0Body();
    bForce[size_t(SubsIndex)][size_t(b)].is_self_add(f);
    // Subtracting r x f moves the moment from the global origin to the body's position: with r =
    // (2, 0, 0), f = (0, 3, 0) and m = (0, 0, 10) it leaves (0, 0, 4), which is then turned into
    // body axes.
    bMoment[size_t(SubsIndex)][size_t(b)].is_self_add(body->GetAi0Body().mul_v(m.sub(r.x(f))));
  };
  for (TPForce* F : ForceList) {
    if (!F || !F->SimForceActive()) continue;
    // Each side is tested by itself, since the other body may belong to another branch, which then
    // adds that load to its own tables.
    if (F->PSubs1 == this) put(F->SimBody1, F->Force1, F->Moment1);
    if (F->PSubs2 == this) put(F->SimBody2, F->Force2, F->Moment2);
  }
  // In this mode the body loads are all that is wanted, so no equations are built.
  if (MainObject && MainObject->ParallelForcesOnly()) return;
  const int n = KinemSize;
  if (n <= 0 || !SimSubsystem) return;
  std::fill(BVect.begin(), BVect.end(), 0.0);
  CallLibrary(2, numerics::VectRPtr(BVect.data()), numerics::MatrRPtr());
  const std::vector<double>& Q = SimSubsystem->CoordForceArray;
  for (int i = 0; i < n; ++i) {
    // Coordinates count from 1 and CoordForceArray from 0. The force is subtracted because the
    // whole sum changes sign below.
    const size_t c = size_t(Coordinates[size_t(i)] - 1);
    if (c < Q.size()) BVect[size_t(i)] -= Q[c];
  }
  const double g2 = G2();
  // The right-hand side is minus the residual M PA + f - Q, scaled by g2. With M = 2, PA = 3, f =
  // 1 and Q = 4 the residual is 3 and the entry -3 g2. The upper triangle is not filled yet, so
  // its terms are read from the lower one.
  for (int i = 0; i < n; ++i) {
    double b = BVect[size_t(i)];
    for (int j = 0; j < n; ++j) b += (j <= i ? AMatrAt(i, j) : AMatrAt(j, i)) * PA[size_t(j)];
    BVect[size_t(i)] = -b * g2;
  }
  // The symmetric block from its lower triangle, factorised here or, with
  // the Cholesky method, written into the branch's rows of the global system.
  std::vector<double> block(size_t(n) * size_t(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) block[size_t(i * n + j)] = j <= i ? AMatrAt(i, j) : AMatrAt(j, i);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) AMatrAt(i, j) = AMatrAt(j, i);
  // The row starts come first, as the column ends are derived from them.
  numerics::RowProfileStarts(AMatr(), n, numerics::VectIPtr(HorProfile.data() + 1));
  numerics::ProfileColumnEnds(n, numerics::VectIPtr(HorProfile.data() + 1), numerics::VectIPtr(VertProfile.data() + 1));
  const std::vector<double> rhs(BVect.begin(), BVect.begin() + n);
  AssembleBlock(*this, block.data(), rhs.data());
}

// The solution of the linear system becomes the correction, cut or zero-padded to the number of
// coordinates before the base class applies it.
double TPSymbolicSubsystem::DoCorrection(bool Euler) {
  DX = XVect;
  DX.resize(size_t(std::max(CoordSize, 0)));
  return TPElement::DoCorrection(Euler);
}

void TPSymbolicSubsystem::SingleStepEnd() {
  if (!SimSubsystem) return;
  IntegrRec& I = SimSubsystem->IntegrSet;
  for (int i = 0; i < CoordSize; ++i) {
    const int c = Coordinates[size_t(i)];
    if (SimSubsystem->xss[1]) SimSubsystem->xss[1][c] = X[size_t(i)];
    if (SimSubsystem->xss[2]) SimSubsystem->xss[2][c] = V[size_t(i)];
    if (I.dx[3]) I.dx[3][c] = PA[size_t(i)];
  }
}

// ------------------------------------------------------------ TPDiffEquations

namespace {
int AuxCount(const TSimSubsystem* s) { return s ? s->NAuxVariables() : 0; }
}  // namespace

// The variables take the last CoordSize places of the subsystem's numbering: SizeCount 10 with
// three variables gives StartIndex 8. A null subsystem gives no variables, and the loops over them
// do nothing.
TPDiffEquations::TPDiffEquations(TSimSubsystem* ASimElement, TPZQObject* aOwner)
    : TPElement(aOwner, AuxCount(ASimElement), 0), Subsystem(ASimElement) {
  StartIndex = Subsystem ? Subsystem->SizeCount() - CoordSize + 1 : 1;
  B.assign(size_t(std::max(CoordSize, 0)), 0.0);
}

// Null also when the subsystem has not set up the vector, so callers test the pointer before using
// it.
double* TPDiffEquations::Entry(int Array, int i) const {
  if (!Subsystem) return nullptr;
  const int k = StartIndex + i;
  if (k < 1 || k > Subsystem->VarCount()) return nullptr;
  numerics::VectRPtr v = Array == 1   ? Subsystem->xss[1]
                         : Array == 2 ? Subsystem->xss[2]
                         : Array == 3 ? Subsystem->IntegrSet.pred_[1]
                                      : Subsystem->IntegrSet.pred_[2];
  return v ? &v[k] : nullptr;
}

// A variable's value is kept as V and its rate as the acceleration; X is merely the integral of
// the value and can start from zero.
void TPDiffEquations::SimulationStarts() {
  TPElement::SimulationStarts();
  for (int i = 0; i < CoordSize; ++i) {
    X[size_t(i)] = 0;
    const double* v = Entry(2, i);
    V[size_t(i)] = v ? *v : 0.0;
  }
}

void TPDiffEquations::DoPrediction(bool First) {
  TPElement::DoPrediction(First);
  for (int i = 0; i < CoordSize; ++i) {
    if (double* x = Entry(3, i)) *x = PX[size_t(i)];
    if (double* v = Entry(4, i)) *v = PV[size_t(i)];
  }
}

// Sources are applied in order, later ones overwriting earlier ones: the laws' rates, then the
// library states at the front, then the differential variables.
void TPDiffEquations::ComputeEquations() {
  std::fill(B.begin(), B.end(), 0.0);
  if (Subsystem && CoordSize > 0) {
    // The laws write their rates at their own entries of the subsystem's
    // numbering; the differential variables at the entry of their value.
    std::vector<double> rates(size_t(std::max(Subsystem->VarCount(), StartIndex + CoordSize)), 0.0);
    DiffLawRightHandSides(*Subsystem, numerics::VectRPtr(rates.data()));
    // The states of the user external libraries come first: their
    // derivatives are the list's, when it is active and has them.
    int a = 0;
    const int n = std::min(Subsystem->NSimulinkVariables(), CoordSize);
    const TExternalLibraryDerivatives& libs = ExternalLibraryDerivatives;
    // The functions are tested before they are called, since an empty std::function throws. If the
    // derivatives are not available, a stays 0 and these entries take the laws' rates.
    if (n > 0 && libs.GetActive && libs.GetFirstDerivPointer && libs.GetActive())
      if (const double* d = libs.GetFirstDerivPointer()) {
        std::copy(d, d + n, B.begin());
        a = n;
      }
    for (int i = a; i < CoordSize; ++i) B[size_t(i)] = rates[size_t(StartIndex + i - 1)];
    for (int k = 0; k < Subsystem->DiffVarList.Count(); ++k) {
      auto* d = dynamic_cast<TSimDiff*>(Subsystem->DiffVarList.Get(k));
      // With StartIndex 8, a variable at CoorIndex 9 sets B[1]; a failed cast gives -1 and is
      // skipped.
      const int i = d ? d->CoorIndex - StartIndex : -1;
      if (i >= 0 && i < CoordSize) B[size_t(i)] = d->RightHandSide();
    }
  }
  const double g2 = G2();
  // The correction vanishes once the predicted rate equals the right-hand side: B = 5 and PA = 3
  // give 2 g2.
  for (int i = 0; i < CoordSize; ++i) DX[size_t(i)] = (B[size_t(i)] - PA[size_t(i)]) * g2;
}

// The corrected values go back to the predicted vectors, so that the next ComputeEquations
// evaluates the laws at the new iterate.
double TPDiffEquations::DoCorrection(bool Euler) {
  const double r = TPElement::DoCorrection(Euler);
  for (int i = 0; i < CoordSize; ++i) {
    if (double* x = Entry(3, i)) *x = PX[size_t(i)];
    if (double* v = Entry(4, i)) *v = PV[size_t(i)];
  }
  return r;
}

void TPDiffEquations::SingleStepEnd() {
  for (int i = 0; i < CoordSize; ++i) {
    if (double* x = Entry(1, i)) *x = X[size_t(i)];
    if (double* v = Entry(2, i)) *v = V[size_t(i)];
  }
}

}  // namespace zq::sim
