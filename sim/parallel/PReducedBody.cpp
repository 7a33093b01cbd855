/*
 * Gives bodies with few or no freedoms of their own a place in the element-wise solver: planar,
 * one-dimensional, mass point and fixed. For the moving ones, ComputeKinematics writes the
 * predicted state into the simulation body and prepares inertia load and mass, AddForces adds the
 * loads and stiffness of the forces, and AssembleBlock hands the result to the solver.
 * DoCorrection then turns the solution into coordinate changes, and StepEnd stores accelerations
 * and, for some bodies, joint coordinates. A fixed body has no equations and follows its parent,
 * whose state must be up to date first.
 */
#include "sim/parallel/PReducedBody.h"

#include <algorithm>
#include <cmath>

#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimBushing.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double Gravity = 9.81;

// Falls back to subsystem 1 when the body's own is not found, and to zero gravity when that is
// missing too.
TVector3 GravityOf(const TSimCustomBody& b) {
  const TSimSubsystem* ss = GetSimSubsystem(b.subsIndex);
  if (!ss) ss = GetSimSubsystem(1);
  return ss ? ss->IGravitation.mul_r(Gravity) : TVector3(0.0);
}

void SetPresented(TSimRigidBody& b) { b.Ai0Presented = b.Ri0Presented = b.Omi0Presented = b.Vi0Presented = true; }

// The entry Index (1-based) of vector Array (0 coordinates, 1 velocities, 2
// accelerations) of subsystem s; null outside.
double* SubsystemEntry(int s, int Array, int Index) {
  TSimSubsystem* ss = GetSimSubsystem(s);
  if (!ss || Index < 1 || Index > ss->VarCount()) return nullptr;
  numerics::VectRPtr v = Array == 0 ? ss->xss[1] : Array == 1 ? ss->xss[2] : ss->IntegrSet.dx[3];
  return v ? &v[Index] : nullptr;
}

void Put(double* Entry, double Value) {
  if (Entry) *Entry = Value;
}


// The loads of F on the body whose simulation body is Body.
const TVector3& ForceOn(const TPForce& F, const TSimCustomBody* Body) { return Body == F.SimBody1 ? F.Force1 : F.Force2; }
// A body that is not SimBody1 is taken as the second, so F has to come from that body's own list.
const TVector3& MomentOn(const TPForce& F, const TSimCustomBody* Body) {
  return Body == F.SimBody1 ? F.Moment1 : F.Moment2;
}

// The stiffness of F enters the block: stiff, the run's Jacobians on and no
// linearisation or kept factorisation (the force itself knows whether it has
// a block to give).
bool TakesJacobian(const TPForce& F, const TPElement& e) {
  if (!F.Stiff || !UseJacobians) return false;
  return !(e.Owner && (e.Owner->Linearization || e.Owner->KeepDecomposition));
}

}  // namespace

void AssembleBlock(TPCustomInertElement& e, const double* Block, const double* b) {
  const int n = e.KinemSize;
  const bool keep = e.Owner && e.Owner->KeepDecomposition, linear = e.Owner && e.Owner->Linearization;
  if (PSolutionMethod == psmCholesky) {
    // The system's arrays count from 1 and the start index from 0: with a start of 3, b[0] goes to
    // PSystemRHS[4]. With a kept factorisation the right-hand side alone is renewed.
    const int c = e.CoordStartIndex;
    if (PSystemRHS)
      for (int i = 0; i < n; ++i) PSystemRHS[c + i + 1] = b[i];
    if (keep || !PSystemMatrix) return;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) PSystemMatrix[c + i + 1][c + j + 1] = Block[i * n + j];
    if (linear) return;
    // The second body writes the coupling, so that a force between two bodies enters once. The
    // diagonal block is overwritten but these entries are subtracted from what is there, so they
    // have to be zeroed before each new assembly.
    for (TPForce* F : e.ForceList) {
      if (!F || F->JacobianSecondBody != &e || !F->JacobianFirstBody || F->LJF12.empty()) continue;
      const int c1 = F->JacobianFirstBody->CoordStartIndex, k = F->JacobianFirstBody->KinemSize;
      for (int i = 0; i < n && size_t(i) < F->LJF12.size(); ++i)
        for (int j = 0; j < k && size_t(j) < F->LJF12[size_t(i)].size(); ++j)
          PSystemMatrix[c + i + 1][c1 + j + 1] -= F->LJF12[size_t(i)][size_t(j)];
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    e.BVect[size_t(i)] = b[i];
    for (int j = 0; j < n; ++j) e.AMatrAt(i, j) = Block[i * n + j];
  }
  if (!linear) e.DoDecomposition();
}

// Needs the body's accelerations in place. The moment J e + w x J w is formed in body axes, where
// the inertia tensor is given, then turned back to global axes and negated.
void SetRigidInertiaLoads(TSimRigidBody& b) {
  TVector3 ac;
  b.GetBodyAccel(b.rc, ac, false);
  b.IForce = ac.mul_r(-b.FMass);
  const TMatrix3 A = b.GetAi0Body();
  const TVector3 e = A.mul_v(b.GetEps0Body()), w = A.mul_v(b.GetOmi0Body());
  const TMatrix3& J = b.FInertiaTensor;
  b.IMoment = A.T_mul(J.mul_v(e).add(w.x(J.mul_v(w)))).mul_r(-1);
}

TSimJoint* SimJointOf(const model::TBasicElement* Joint) {
  if (!Joint || !MainObject) return nullptr;
  for (int j = 0; j < MainObject->JointCount(); ++j)
    if (TSimJoint* sj = MainObject->GetSimJoint(j); sj && sj->jdata == Joint) return sj;
  return nullptr;
}

// ------------------------------------------------------------ TP2DBody

TP2DBody::TP2DBody(TSimRigidBody* SimElement, TPZQObject* aOwner) : TPCustomBody(SimElement, aOwner, 3, 3) {}

void TP2DBody::Init() {
  Ix = SimBody ? SimBody->FInertiaTensor._[1][1] : 0;
  TPCustomBody::Init();
  const model::TBody* input = SimBody ? SimBody->ParentBody : nullptr;
  if (!Owner || !input) return;
  if (TSimJoint* sj = SimJointOf(input->AdjustedJoint)) {
    isubs = sj->jSubs;
    FirstCoordIndex = sj->sCoorIndex + 1;
  }
}

void TP2DBody::SimulationStarts() {
  TPCustomInertElement::SimulationStarts();
  const TVector3 r = Body().GetRi0Body(), v = Body().GetVi0Body();
  const TMatrix3 A = Body().GetAi0Body();
  X[0] = r[2];
  X[1] = r[3];
  // Reads the angle back from the matrix as ComputeKinematics builds it, with the sine in [2][3]
  // and the cosine in [3][3]. Full turns are lost: a start at 270 degrees gives -90.
  X[2] = std::atan2(A._[2][3], A._[3][3]);
  V[0] = v[2];
  V[1] = v[3];
  V[2] = Body().GetOmi0Body()[1];
  R_R1 = 0;
}

void TP2DBody::ComputeKinematics() {
  TSimRigidBody& b = Body();
  const double phi = PX[2], om = PV[2], m = b.FMass;
  const double c = std::cos(phi), s = std::sin(phi);
  b.Ri0 = TVector3(ROcz, PX[0], PX[1]);
  TMatrix3 A(1.0);
  A._[2][2] = c;
  A._[2][3] = s;
  A._[3][2] = -s;
  A._[3][3] = c;
  b.Ai0 = A;
  b.Vi0 = TVector3(0, PV[0], PV[1]);
  b.Omi0 = TVector3(om, 0, 0);
  SetPresented(b);
  const TVector3 g = GravityOf(b);
  // Gravity enters as an opposite acceleration: at rest with g = (0, 0, -9.81), PW[1] is 9.81 and
  // G[1] becomes -9.81 m, the weight.
  PW[0] = PA[0] - g[2];
  PW[1] = PA[1] - g[3];
  PW[2] = PA[2];
  G[2] = -Ix * PW[2];
  ROcx = b.Ri0[2];
  ROcy = b.Ri0[3];
  if (PrcPresented) {
    const TVector3 cg = A.T_mul(b.rc);
    b.rc0 = cg;
    ROcx += cg[2];
    ROcy += cg[3];
    // Moves the acceleration from the body's position to its centre of mass. With om = 2, no
    // angular acceleration and cg[2] = 0.5, PW[0] falls by 4 * 0.5 = 2.
    PW[0] = PW[0] - om * om * cg[2] - PW[2] * cg[3];
    PW[1] = PW[1] - om * om * cg[3] + PW[2] * cg[2];
  }
  MROcx = m * ROcx;
  MROcy = m * ROcy;
  G[0] = -m * PW[0];
  G[1] = -m * PW[1];
  G[2] += ROcx * G[1] - ROcy * G[0];
  // Mass matrix about the global origin, where the moments of the forces are taken too. With m =
  // 2, Ix = 1 and the centre at (3, 0), the last row is (0, 6, 19), from 1 + 2 * 9.
  const double rows[3][3] = {{m, 0, -MROcy}, {0, m, MROcx}, {-MROcy, MROcx, Ix + m * (ROcx * ROcx + ROcy * ROcy)}};
  std::copy(&rows[0][0], &rows[0][0] + 9, &M[0][0]);
}

void TP2DBody::AddForces() {
  MAdded = true;
  double block[3][3];
  // Works on a copy, so that the stiffness of the forces does not pile up in M.
  std::copy(&M[0][0], &M[0][0] + 9, &block[0][0]);
  double b[3] = {G[0], G[1], G[2]};
  for (TPForce* F : ForceList) {
    if (!F || !F->SimForceActive()) continue;
    if (TakesJacobian(*F, *this)) F->AddJacobian(block, *this);
    const TVector3& f = ForceOn(*F, SimBody);
    b[0] += f[2];
    b[1] += f[3];
    b[2] += MomentOn(*F, SimBody)[1];
  }
  AssembleBlock(*this, &block[0][0], b);
}

double TP2DBody::DoCorrection(bool Euler) {
  const TVector3 r = Body().Ri0;
  // The solution refers to the global origin and is moved here to the body's position: at (2, 3),
  // (1, 1, 0.1) becomes (0.7, 1.2, 0.1). XVect changes in place, so this may run just once per
  // solution.
  XVect[0] -= r[3] * XVect[2];
  XVect[1] += r[2] * XVect[2];
  const double g2 = G2();
  for (int i = 0; i < 3; ++i) DX[size_t(i)] = XVect[size_t(i)] * g2;
  dR = TVector3(0, DX[0], DX[1]);
  dPi = TVector3(DX[2], 0, 0);
  return TPElement::DoCorrection(Euler);
}

void TP2DBody::StepEnd() {
  TSimRigidBody& b = Body();
  b.Acc0 = TVector3(0, PA[0], PA[1]);
  b.Eps0 = TVector3(PA[2], 0, 0);
  b.Ei0Presented = b.Wi0Presented = true;
}

// ------------------------------------------------------------ TP2DRailBody

TP2DRailBody::TP2DRailBody(TSimRigidBody* SimElement, TPZQObject* aOwner) : TP2DBody(SimElement, aOwner) {}

void TP2DRailBody::SimulationStarts() {
  TP2DBody::SimulationStarts();
  for (TPForce* F : ForceList) {
    auto* bushing = F ? dynamic_cast<TSimBushingFrc*>(F->SimForce) : nullptr;
    if (!bushing) continue;
    BushingForce = bushing;
    if (bushing->A1P._[1][1] < 0 || bushing->A2P._[1][1] < 0) {
      Reverse = true;
      Corrected = false;
    }
  }
}

void TP2DRailBody::ComputeKinematics() {
  TP2DBody::ComputeKinematics();
  // Runs once after a SimulationStarts that found a negative matrix entry, and after the base has
  // written the body's new position.
  if (Reverse && !Corrected && BushingForce) {
    BushingForce->ComputeAutoDetectionEx();
    ++DetectionCount;
    Corrected = true;
  }
}

void TP2DRailBody::StepEnd() {
  TP2DBody::StepEnd();
  const model::TBody* input = SimBody ? SimBody->ParentBody : nullptr;
  auto* joint = input ? dynamic_cast<model::TJoint*>(input->AdjustedJoint) : nullptr;
  if (!joint) return;
  const TVector3 r0 = Body().Ri0Body0;
  const double values[3][2] = {{X[0] - r0[2], V[0]}, {X[1] - r0[3], V[1]}, {X[2], V[2]}};
  // Enabled coordinates are stored without gaps: starting at 7, with the first and third enabled,
  // they go to 7 and 8.
  int at = FirstCoordIndex;
  for (int k = 1; k <= 3; ++k) {
    if (!joint->GetCoordinateEnabled(k)) continue;
    Put(SubsystemEntry(isubs, 0, at), values[k - 1][0]);
    Put(SubsystemEntry(isubs, 1, at), values[k - 1][1]);
    ++at;
  }
}

// ------------------------------------------------------------ TP1DBody

TP1DBody::TP1DBody(TSimRigidBody* SimElement, TPZQObject* aOwner) : TPCustomBody(SimElement, aOwner, 1, 1) {}

void TP1DBody::Init() {
  TPCustomBody::Init();
  const model::TBody* input = SimBody ? SimBody->ParentBody : nullptr;
  if (!Owner || !input) return;
  TSimJoint* sj = SimJointOf(input->AdjustedJoint);
  if (!sj) {
    CoordIndex = -1;
    return;
  }
  isubs = sj->jSubs;
  CoordIndex = sj->sCoorIndex + 1;
  auto* joint = dynamic_cast<model::TJoint*>(input->AdjustedJoint);
  TPCustomBody* first = joint ? Owner->GetPBodyByTBody(joint->Body1()) : nullptr;
  // joint is not null inside this branch: without it first is null, which cannot equal this. A
  // neighbour that is not a TP1DBody gives null, and StepEnd then measures from Ri0Body0.
  if (first == this) {
    AdjustedPBody = dynamic_cast<TP1DBody*>(Owner->GetPBodyByTBody(joint->Body2()));
    ReverseJoint = true;
  } else {
    AdjustedPBody = dynamic_cast<TP1DBody*>(first);
    ReverseJoint = false;
  }
}

void TP1DBody::SimulationStarts() {
  X[0] = Body().GetRi0Body()[1];
  V[0] = Body().GetVi0Body()[1];
  R_R1 = 0;
  TPCustomInertElement::SimulationStarts();
}

void TP1DBody::ComputeKinematics() {
  TSimRigidBody& b = Body();
  b.Ri0 = TVector3(PX[0], 0, 0);
  b.Vi0 = TVector3(PV[0], 0, 0);
  SetPresented(b);
  G = -b.FMass * PA[0];
  M = b.FMass;
}

void TP1DBody::AddForces() {
  MAdded = true;
  double m = M, g = G;
  for (TPForce* F : ForceList) {
    if (!F || !F->SimForceActive()) continue;
    if (!(Owner && (Owner->Linearization || Owner->KeepDecomposition))) F->AddJacobian(m, *this);
    g += ForceOn(*F, SimBody)[1];
  }
  AssembleBlock(*this, &m, &g);
}

double TP1DBody::DoCorrection(bool Euler) {
  DX[0] = XVect[0] * G2();
  return TPElement::DoCorrection(Euler);
}

void TP1DBody::StepEnd() {
  TSimRigidBody& b = Body();
  b.Acc0 = TVector3(PA[0], 0, 0);
  b.Ei0Presented = b.Wi0Presented = true;
  if (CoordIndex < 1) return;
  double x = 0, v = 0, a = 0;
  if (!AdjustedPBody) {
    x = X[0] - b.Ri0Body0[1];
    v = V[0];
    a = PA[0];
  } else {
    // The neighbour's values have to belong to the same step. With this body at 5 as the joint's
    // first and the neighbour at 8, x is -3 and is turned into 3 below.
    x = X[0] - AdjustedPBody->X[0];
    v = V[0] - AdjustedPBody->V[0];
    a = PA[0] - AdjustedPBody->PA[0];
    // The joint coordinate is the second body's value minus the first's.
    if (ReverseJoint) {
      x = -x;
      v = -v;
      a = -a;
    }
  }
  Put(SubsystemEntry(isubs, 0, CoordIndex), x);
  Put(SubsystemEntry(isubs, 1, CoordIndex), v);
  Put(SubsystemEntry(isubs, 2, CoordIndex), a);
}

// ------------------------------------------------------------ TPMassPoint

TPMassPoint::TPMassPoint(TSimRigidBody* SimElement, TPZQObject* aOwner) : TPCustomBody(SimElement, aOwner, 3, 3) {}

void TPMassPoint::Init() { TPCustomBody::Init(); }

void TPMassPoint::SimulationStarts() {
  TPCustomInertElement::SimulationStarts();
  const TVector3 r = Body().GetRi0Body(), v = Body().GetVi0Body();
  for (int i = 0; i < 3; ++i) {
    X[size_t(i)] = r[i + 1];
    V[size_t(i)] = v[i + 1];
  }
  R_R1 = 0;
}

void TPMassPoint::ComputeKinematics() {
  TSimRigidBody& b = Body();
  b.Ri0 = TVector3(PX[0], PX[1], PX[2]);
  b.Vi0 = TVector3(PV[0], PV[1], PV[2]);
  SetPresented(b);
  // Gravity is taken off the acceleration, so G holds weight and inertia load together.
  PW = TVector3(PA[0], PA[1], PA[2]).sub(GravityOf(b));
  G = PW.mul_r(-PBodyMass);
  M = TMatrix3(PBodyMass);
}

void TPMassPoint::AddForces() {
  MAdded = true;
  TMatrix3 m = M;
  TVector3 g = G;
  for (TPForce* F : ForceList) {
    if (!F || !F->SimForceActive()) continue;
    // A mass point has the translations only: the force's translational
    // stiffness.
    if (TakesJacobian(*F, *this) && F->SimForce && F->SimForce->ForceComputed && F->SimForce->Enabled())
      m.is_self_add(F->SimForce->J11[1][1]);
    g.is_self_add(ForceOn(*F, SimBody));
  }
  double block[9], b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = g[i + 1];
    for (int j = 0; j < 3; ++j) block[3 * i + j] = m._[i + 1][j + 1];
  }
  AssembleBlock(*this, block, b);
}

double TPMassPoint::DoCorrection(bool Euler) {
  const double g2 = G2();
  // The unknowns are the point's own accelerations, so the shift from the global origin that the
  // planar body makes is not needed.
  for (int i = 0; i < 3; ++i) DX[size_t(i)] = XVect[size_t(i)] * g2;
  dR = TVector3(DX[0], DX[1], DX[2]);
  dPi = TVector3(0.0);
  return TPElement::DoCorrection(Euler);
}

void TPMassPoint::StepEnd() {
  TSimRigidBody& b = Body();
  b.Acc0 = TVector3(PA[0], PA[1], PA[2]);
  b.Eps0 = TVector3(0.0);
  b.Ei0Presented = b.Wi0Presented = true;
}

// ------------------------------------------------------------ TPFixedBody

TPFixedBody::TPFixedBody(TSimRigidBody* SimElement, TSimRigidBody* Parent, TPZQObject* aOwner)
    : TPCustomBody(SimElement, aOwner, 0, 0), ParentSBody(Parent) {
  LU_TR.clear();
  LTD.clear();
  // Records the pose relative to the parent at once, so both bodies must already stand in their
  // places.
  TPFixedBody::Init();
}

void TPFixedBody::Init() {
  if (ParentSBody && SimBody) {
    const TMatrix3 Ap = ParentSBody->GetAi0Body(), A = SimBody->GetAi0Body();
    // The offset is kept in parent axes, and A12 turns body axes into parent axes.
    // ComputeKinematics gets the body's matrix back as A12 transposed times Ap.
    r12 = Ap.mul_v(SimBody->GetRi0Body().sub(ParentSBody->GetRi0Body()));
    A12 = Ap.mul_T(A);
  }
  TPCustomBody::Init();
}

// Climbs through fixed parents to the first body of another kind; null if the chain ends before
// one is found.
TPCustomBody* TPFixedBody::GetMainParent() {
  TPCustomBody* p = ParentPBody;
  while (auto* f = dynamic_cast<TPFixedBody*>(p)) p = f->ParentPBody;
  return p;
}

void TPFixedBody::ComputeKinematics() {
  if (ParentSBody && SimBody) {
    TSimRigidBody& b = *SimBody;
    const TMatrix3 Ap = ParentSBody->GetAi0Body();
    const TVector3 om = ParentSBody->GetOmi0Body();
    // Kept for ComputeAccelerations, which therefore has to follow this call.
    r120 = Ap.T_mul(r12);
    b.Ri0 = ParentSBody->GetRi0Body().add(r120);
    b.Ai0 = A12.T_mul(Ap);
    b.Vi0 = ParentSBody->GetVi0Body().add(om.x(r120));
    b.Omi0 = om;
    SetPresented(b);
  }
  // Children come last, because they read the pose just written to this body.
  for (TPCustomBody* f : FixedBodyList) f->ComputeKinematics();
}

void TPFixedBody::ComputeAccelerations() {
  if (ParentSBody && SimBody) {
    TSimRigidBody& b = *SimBody;
    const TVector3 om = ParentSBody->GetOmi0Body(), eps = ParentSBody->GetEps0Body();
    b.Eps0 = eps;
    // Adds the centripetal and tangential parts of a rigid arm: with om = (2, 0, 0) and r120 = (0,
    // 0.5, 0), the centripetal part is (0, -2, 0). SetRigidInertiaLoads needs the result, so it
    // follows.
    b.Acc0 = ParentSBody->GetAcc0Body().add(om.x(om.x(r120))).add(eps.x(r120));
    b.Ei0Presented = b.Wi0Presented = true;
    SetRigidInertiaLoads(b);
  }
  for (TPCustomBody* f : FixedBodyList) f->ComputeAccelerations();
}

}  // namespace zq::sim
