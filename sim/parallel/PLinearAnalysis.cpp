// The services of the element-wise model for linear analysis: the mass
// matrix, the linearised velocity and coordinate matrices by forward
// differences of the global right-hand side, the state of a vibration, the
// positions of a mode, the generalised force of a unit excitation, and
// storing and restoring the coordinates.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/LocalisedStrings.h"
#include "base/ProcessIndicator.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PZQObject.h"

namespace zq::sim {

using numerics::MatrRPtr;
using numerics::TMatrixProfiled;
using numerics::TVector3;

namespace {

// The settings a service changes, taken when it starts and put back when it
// ends, also when an element raises an exception on the way.
class TServiceSettings {
 public:
  explicit TServiceSettings(TPZQObject& Model)
      : fModel(Model),
        fMethod(PSolutionMethod),
        fUseJacobians(UseJacobians),
        fMode(LinearizationMode),
        fPredictor(MainObject ? MainObject->GetMOPredictorMode() : false) {
    // The step weights belong to the tree info; without one nothing is saved here and Restore
    // skips them as well.
    if (TTreeInfo* T = Model.pTreeInfo) {
      fGAlpha = T->_GAlpha();
      fGAlpha2 = T->_GAlpha2();
    }
  }
  // Mode: the LinearizationMode the service leaves behind.
  void Restore(uint8_t Mode) {
    LinearizationMode = Mode;
    FreeSystemMatrix();
    PSolutionMethod = fMethod;
    UseJacobians = fUseJacobians;
    fModel.Linearization = false;
    fModel.KeepDecomposition = false;
    if (TTreeInfo* T = fModel.pTreeInfo) {
      T->KeepDecomposition = false;
      T->Set_GAlpha(fGAlpha);
      T->Set_GAlpha2(fGAlpha2);
    }
    if (MainObject) MainObject->SetMOPredictorMode(fPredictor);
  }
  uint8_t SavedMode() const { return fMode; }

 private:
  TPZQObject& fModel;
  TPSolutionMethod fMethod;
  bool fUseJacobians;
  uint8_t fMode;
  bool fPredictor;
  double fGAlpha = 0, fGAlpha2 = 0;
};

// The simulation model in predictor mode for the length of a pass.
class TPredictorPass {
 public:
  TPredictorPass() {
    if (MainObject) MainObject->SetMOPredictorMode(true);
  }
  ~TPredictorPass() {
    // The destructor sets the mode to false, not to what it was before the pass. The caller's own
    // mode comes back only through TServiceSettings::Restore.
    if (MainObject) MainObject->SetMOPredictorMode(false);
  }
};

// The size is MSize as it stands at the call, so LinearizeEquations calls this only after
// MassPass.
std::unique_ptr<TMatrixProfiled> NewMatrix(bool Symmetric) {
  return std::make_unique<TMatrixProfiled>(MSize, MatrRPtr(), Symmetric, 0.0, false, 0);
}

}  // namespace

void TPZQObject::X2PXAll() {
  for (TPElement* e : PCoorElemList) e->X2PX();
}

// The state taken here is the base point of the differences: LinearizeColumns disturbs one
// unknown, evaluates, and comes back to it through ReStoreX.
void TPZQObject::DoStoreX() {
  for (TPElement* e : PCoorElemList) e->DoStoreX();
}

void TPZQObject::ReStoreX() {
  for (TPElement* e : PCoorElemList) e->RestoreX();
}

// Packs the positions in PBodyList order without gaps, a negative CoordSize counting as 0: sizes
// 6, 0, 6 start at 0, 6, 6. A grows when it is too short but is not shrunk, so a longer vector
// keeps its old tail.
void TPZQObject::StorePositions(std::vector<double>& A) const {
  size_t at = 0;
  for (const TPCustomInertElement* e : PBodyList) {
    const size_t n = size_t(std::max(e->CoordSize, 0));
    if (A.size() < at + n) A.resize(at + n);
    std::copy_n(e->X.begin(), n, A.begin() + long(at));
    at += n;
  }
}

void TPZQObject::ReStorePositions(const std::vector<double>& A) {
  // A vector that is too short leaves the positions as they are. The loop advances by the
  // CoordSize of the bodies, so their sum must not exceed TotalCoordSize.
  if (A.size() < size_t(TotalCoordSize())) return;
  size_t at = 0;
  for (TPCustomInertElement* e : PBodyList) {
    const size_t n = size_t(std::max(e->CoordSize, 0));
    std::copy_n(A.begin() + long(at), n, e->X.begin());
    at += n;
  }
}

void TPZQObject::PrepareForLinearAnalysis() {
  SimulationStarts();
  // The velocities are zeroed before DoStoreX, so that the stored state is already the one the
  // equations are linearised about.
  if (LAZeroVelocities)
    for (TPElement* e : PCoorElemList) std::fill(e->V.begin(), e->V.end(), 0.0);
  DoStoreX();
  for (TPCustomInertElement* e : PBodyList) e->PrepareForLA();
}

void TPZQObject::FinishAnalysis() { SimulationEnd(); }

namespace {

// The preparation shared by the mass-matrix and linearisation services:
// the global system of the Cholesky method, no Jacobians, zero step weights,
// the pseudo-run and a kinematics and load pass that leave the elements'
// mass blocks in the global system.
void PrepareService(TPZQObject& m) {
  PSolutionMethod = psmCholesky;
  if (!PSystemMatrix) m.CreateSystemMatrix();
  m.Linearization = true;
  m.ClearMatrix();
  UseJacobians = false;
  if (TTreeInfo* T = m.pTreeInfo) {
    // A Park step sets these weights to 0.6 h and its square. At zero, the stiffness and damping
    // terms they multiply drop out of the element blocks, which leaves the mass alone.
    T->Set_GAlpha2(0);
    T->Set_GAlpha(0);
    T->KeepDecomposition = false;
  }
}

void MassPass(TPZQObject& m) {
  m.PrepareForLinearAnalysis();
  m.X2PXAll();
  // SimulationStarts has chosen the solution method again.
  PSolutionMethod = psmCholesky;
  // The pseudo-run may have changed the global system, so its presence is checked again, and it is
  // cleared so that only the blocks of this pass remain in it.
  if (!PSystemMatrix) m.CreateSystemMatrix();
  m.ClearMatrix();
  TPredictorPass predictor;
  for (TPCustomInertElement* e : m.PBodyList) e->ComputeKinematics();
  // The bodies write their blocks when they add their loads; the loads of
  // this pass are not used.
  for (TPCustomInertElement* e : m.PBodyList) e->AddForces();
}

}  // namespace

void TPZQObject::GetMassMatrix(MatrRPtr M) {
  TServiceSettings saved(*this);
  try {
    PrepareService(*this);
    LinearizationMode = 2;
    MassPass(*this);
    // Only the lower triangle inside the profile is written, with indices from 1. The other
    // entries of M keep what the caller put there, so M should arrive zeroed.
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemBlockStart[i]; j <= i; ++j) M[i][j] = PSystemMatrix[i][j];
    FinishAnalysis();
  } catch (...) {
    ReStoreX();
    saved.Restore(saved.SavedMode());
    throw;
  }
  // On success the mode ends at 0 whatever it was before; only the exception path returns to the
  // saved one.
  saved.Restore(0);
}

// Evaluates the global right-hand side at the current state. The forces need the kinematics of
// both their bodies, and AddForces gathers what the forces left, so the three groups of loops must
// keep this order. PSystemRHS counts from 1, r from 0.
void TPZQObject::ComputeLinearizationResidual(std::vector<double>& r) {
  {
    TPredictorPass predictor;
    for (TPCustomInertElement* e : PBodyList) e->ComputeKinematics();
    for (TPForce* f : PForceList) f->ComputeForces();
    for (TPForce* f : P3DContactListToCompute) f->ComputeForces();
    for (TPForce* f : P2DContactListToCompute) f->ComputeForces();
    for (TPCustomInertElement* e : PBodyList) e->AddForces();
  }
  r.assign(size_t(std::max(MSize, 0)), 0.0);
  if (PSystemRHS && MSize > 0) std::memcpy(r.data(), &PSystemRHS[1], size_t(MSize) * sizeof(double));
}

// Fills Target column by column, at the cost of one full force evaluation for each unknown. The
// sign turns because the forces stand on the right-hand side and the matrix on the left: for a
// spring of 1000 N/m and a step of 1e-6 m, the residual falls from 0 to -0.001 and the entry
// becomes +1000.
void TPZQObject::LinearizeColumns(MatrRPtr Target, bool Coordinate, const std::vector<double>& r0,
                                  base::TProcessIndicator* Progress) {
  std::vector<double> r1;
  // The same step divides velocity and coordinate columns, so CorrectSigleXV has to shift either
  // kind of unknown by exactly this amount.
  const double step = LACoordinateStep;
  for (int i = 1; i <= MSize; ++i) {
    if (PSystemRHS) std::fill_n(&PSystemRHS[1], size_t(MSize), 0.0);
    if (Progress) Progress->SetPBPosition(int(std::lround(100.0 * i / MSize)));
    // The bodies are asked in turn until one reports that unknown i is its own and has been
    // shifted.
    for (TPCustomInertElement* e : PBodyList)
      if (e->CorrectSigleXV(i, Coordinate)) break;
    X2PXAll();
    ComputeLinearizationResidual(r1);
    for (int j = 1; j <= MSize; ++j) Target[j][i] = -(r1[size_t(j - 1)] - r0[size_t(j - 1)]) / step;
    ReStoreX();
    // The restored state needs its kinematics computed again, otherwise the bodies would still
    // carry those of the shifted unknown.
    TPredictorPass predictor;
    for (TPCustomInertElement* e : PBodyList) e->ComputeKinematics();
  }
}

// Missing matrices are created, all four of them even when a flag is off. M is always filled; the
// others are computed only on request. Failures leave as exceptions, so the result is always true.
bool TPZQObject::LinearizeEquations(std::unique_ptr<TMatrixProfiled>& M, std::unique_ptr<TMatrixProfiled>& D,
                                    std::unique_ptr<TMatrixProfiled>& C, std::unique_ptr<TMatrixProfiled>& Cc,
                                    base::TProcessIndicator* Progress, bool DCalc, bool CCalc, bool CcCalc) {
  TServiceSettings saved(*this);
  try {
    PrepareService(*this);
    // A mode chosen by the caller is kept; only 0 is replaced.
    if (LinearizationMode == 0) LinearizationMode = 2;
    MassPass(*this);
    if (!M) M = NewMatrix(true);
    if (!D) D = NewMatrix(false);
    if (!C) C = NewMatrix(false);
    if (!Cc) Cc = NewMatrix(false);
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemBlockStart[i]; j <= i; ++j) {
        // Unlike GetMassMatrix, this writes both triangles.
        M->Matrix[i][j] = PSystemMatrix[i][j];
        M->Matrix[j][i] = PSystemMatrix[i][j];
      }
    M->CreateProfiles();
    if (DCalc || CCalc || CcCalc) {
      std::vector<double> r0;
      // The reference residual and the stored forces must come from the undisturbed state, before
      // the first column is shifted.
      ComputeLinearizationResidual(r0);
      for (TPForce* f : PForceList) f->StoreForces();
      if (pTreeInfo) pTreeInfo->KeepDecomposition = true;
      if (Progress) {
        Progress->SetProcessText(base::LocalisedStrings(1972));
        Progress->Show();
      }
      auto start = [&](int Text) {
        if (!Progress) return;
        Progress->SetSubProcess(base::LocalisedStrings(Text));
        Progress->SetPBPosition(0);
      };
      if (DCalc) {
        start(1974);
        LinearizeColumns(D->Matrix, false, r0, Progress);
      }
      if (CCalc) {
        start(1975);
        LinearizeColumns(C->Matrix, true, r0, Progress);
      }
      if (CcCalc) {
        // The mode changes what the evaluation yields, so the reference is taken anew: a mere 1 N
        // between the two modes, divided by a step of 1e-6, would put an error of 1e6 into the
        // column. This block stays last because the mode is not set back before Restore.
        LinearizationMode = 1;
        ComputeLinearizationResidual(r0);
        for (TPForce* f : PForceList) f->StoreForces();
        start(1974);
        LinearizeColumns(Cc->Matrix, true, r0, Progress);
        if (Progress) Progress->SetPBPosition(0);
      }
    }
    FinishAnalysis();
  } catch (...) {
    ReStoreX();
    saved.Restore(saved.SavedMode());
    throw;
  }
  saved.Restore(saved.SavedMode());
  return true;
}

// The bodies take the given state first, since the forces read it, and StepEnd then closes the
// evaluation. The contact lists are not computed here.
void TPZQObject::ComputeForVibration(const double* vX, const double* vV, const double* vA) {
  for (TPCustomInertElement* e : PBodyList)
    if (auto* b = dynamic_cast<TPCustomBody*>(e)) b->ComputeForVibration(vX, vV, vA);
  for (TPForce* f : PForceList) f->ComputeForces();
  StepEnd();
}

void TPZQObject::ComputePositionForAnimation(const double* ReEV, const double* ImEV, double phi, double Factor) {
  for (TPCustomInertElement* e : PBodyList)
    if (auto* b = dynamic_cast<TPCustomBody*>(e)) b->ComputePositionForAnimation(ReEV, ImEV, phi, Factor);
}

// Writes the load of a unit force or torque along e into the six entries of the body. The rest of
// Q is left alone, and so are the three force entries for a torque, so the caller zeroes Q
// beforehand.
void TPZQObject::ExcitationVector(TSimCustomBody* Body, const TVector3& Point, int IndexPoint, bool IsForce,
                                  const TVector3& e, double* Q) {
  if (!Body || !Q) return;
  const double n = e.abs();
  // Only the direction of e counts, not its length; a zero vector stays zero and gives a zero
  // load.
  const TVector3 u = n > 0 ? e.mul_r(1 / n) : e;
  TVector3 r(0.0);
  Body->GetBodyPoint(Point, r, IndexPoint, false);
  TPBody* p = nullptr;
  for (TPCustomInertElement* el : PBodyList)
    if (auto* b = dynamic_cast<TPBody*>(el); b && b->SimBody == Body) p = b;
  // A body without an element in this model leaves Q unchanged.
  if (!p) return;
  const int k = p->CoordStartIndex;
  // The direction is turned into the body's frame, where the moment is formed too. For an
  // unrotated body, u = (0, 0, 1) and r = (2, 0, 0) give m = (0, -2, 0), hence Q[k + 2] = 1 and
  // Q[k + 4] = -2.
  const TVector3 w = Body->GetAi0Body().T_mul(u);
  if (IsForce) {
    const TVector3 m = r.x(w);
    for (int i = 0; i < 3; ++i) {
      Q[k + i] = w[i + 1];
      Q[k + 3 + i] = m[i + 1];
    }
  } else {
    for (int i = 0; i < 3; ++i) Q[k + 3 + i] = w[i + 1];
  }
}

}  // namespace zq::sim
