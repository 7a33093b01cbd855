/*
 * Carries a free rigid body through the steps of the element-wise solver. ComputeKinematics turns
 * the iterate PX, PV, PA into the simulation body's state, the mass blocks M and the inertia load
 * G, all referred to the point at the global origin. AddForces then adds the forces and fills
 * either the shared Cholesky system or the element's own matrix, so it needs M and G of the same
 * iterate. DoCorrection turns the six solved increments back into coordinate increments, and
 * StepEnd hands over the accelerations. The orientation part sits behind virtual methods, through
 * which the three-angle body replaces the Euler parameters.
 */
#include "sim/parallel/PBody.h"

#include <algorithm>
#include <cmath>

#include "model/bodies/Body.h"
#include "numerics/Orientation.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PReducedBody.h"

namespace zq::sim {

using numerics::TDoubleArray;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TVector3 Part3(const TPElementArray& a, size_t from) { return TVector3(a[from], a[from + 1], a[from + 2]); }

void SetPart3(TPElementArray& a, size_t from, const TVector3& v) {
  a[from] = v[1];
  a[from + 1] = v[2];
  a[from + 2] = v[3];
}

// E(q) p for the Euler parameters q = (q0, q1, q2, q3) and a 4-vector p:
// with p = q' it is half the angular velocity in global axes.
TVector3 EMul(const double* q, const double* p) {
  return TVector3(-q[1] * p[0] + q[0] * p[1] - q[3] * p[2] + q[2] * p[3],
                  -q[2] * p[0] + q[3] * p[1] + q[0] * p[2] - q[1] * p[3],
                  -q[3] * p[0] - q[2] * p[1] + q[1] * p[2] + q[0] * p[3]);
}

// out += f E(q)^T w.
void AddETMul(const double* q, const TVector3& w, double f, double* out) {
  // With f = 0.5 and w the angular velocity this adds q'. It inverts twice EMul because E E^T is
  // the unit matrix for unit-norm q.
  const double x = w[1], y = w[2], z = w[3];
  out[0] += f * (-q[1] * x - q[2] * y - q[3] * z);
  out[1] += f * (q[0] * x + q[3] * y - q[2] * z);
  out[2] += f * (-q[3] * x + q[0] * y + q[1] * z);
  out[3] += f * (q[2] * x - q[1] * y + q[0] * z);
}

TVector3 Unit(int axis) {
  TVector3 e(0.0);
  e[axis] = 1;
  return e;
}

TMatrix3 Tilde(const TVector3& v) {
  TMatrix3 m;
  m.is_tilda(v);
  return m;
}

}  // namespace

// ------------------------------------------------------------ TPBody

TPBody::TPBody(TSimRigidBody* SimElement, TPZQObject* aOwner) : TPBody(SimElement, aOwner, 7) {}

TPBody::TPBody(TSimRigidBody* SimElement, TPZQObject* aOwner, int aCoordSize)
    : TPCustomBody(SimElement, aOwner, aCoordSize, 6) {
  // TPElement::DoPrediction runs these hooks: the choice of the dependent parameter first, the
  // unit-norm corrections later. They capture this, so a copied body would still act on the
  // original.
  DoXVCorrection = [this] { CorrectQuaternion(); };
  DoPACorrection = [this] { PACorrection(); };
  DoStartPrediction = [this] { StartPrediction(); };
}

int TPBody::DecompositionMessage() const { return 2094; }

std::string TPBody::DecompositionArgument() const {
  return SimBody && SimBody->ParentBody ? SimBody->ParentBody->Name() : std::string();
}

void TPBody::SimulationStarts() {
  TPCustomInertElement::SimulationStarts();
  SetPart3(X, 0, Body().GetRi0Body());
  SetPart3(V, 0, Body().GetVi0Body());
  GetStartAngularValues();
  R_R1 = 0;
}

void TPBody::GetStartAngularValues() {
  // Ai0 takes global components to body axes, the transpose of the matrix the parameters are
  // defined by, hence A.T() here and the T variant in ComputeAngularKinematics.
  const TMatrix3 A = Body().GetAi0Body();
  numerics::MatrixToEulerParams(A.T(), X[3], X[4], X[5], X[6]);
  // AddETMul adds to its target, so the rates must be zero first.
  std::fill(V.begin() + 3, V.end(), 0.0);
  AddETMul(&X[3], Body().GetOmi0Body(), 0.5, &V[3]);
}

void TPBody::VAFromVel(const TVector3&, double& r1, double& r2, double& r3) { r1 = r2 = r3 = 0; }

void TPBody::StartPrediction() {
  // The largest of four unit-norm parameters is at least 0.5 in magnitude, which keeps the later
  // divisions by the dependent one well conditioned. Four values of 0.5 leave index 3 chosen.
  iqMax = 3;
  for (int i = 4; i <= 6; ++i)
    if (std::fabs(X[size_t(i)]) > std::fabs(X[size_t(iqMax)])) iqMax = i;
}

void TPBody::CorrectQuaternion() {
  const size_t k = size_t(iqMax);
  if (InIntegrationStart()) {
    // The Euler start predicts x0 + hE u0 and u0 without acceleration: on
    // unit-norm parameters that leaves the sphere by hE^2/2 |u0|^2 and the
    // tangent plane by hE |u0|^2, which the dependent parameter and its
    // rate alone would take up. That turns the body: its angular velocity
    // jumps by about hE |u0|^2 |q| at every sub-step, and the start ends
    // with an error that no step size removes. The centripetal
    // acceleration of unit-norm motion, -|u0|^2 q along the predicted q
    // (so that it turns nothing), keeps the prediction on the sphere.
    const double hE = ParkSubStep;
    double u2 = 0;
    // The sum has to be complete before the next loop changes PV.
    for (size_t i = 3; i <= 6; ++i) u2 += PV[i] * PV[i];
    for (size_t i = 3; i <= 6; ++i) {
      PA[i] = -u2 * PX[i];
      // With q = (1, 0, 0, 0), rates (0, 0.1, 0, 0) and hE = 0.1, the prediction (1, 0.01, 0, 0)
      // has squared norm 1.0001. The factor 1 - 0.005 * 0.01 = 0.99995 brings it back to 1 within
      // about 1e-8.
      PX[i] += hE * hE / 2 * PA[i];
      PV[i] += hE * PA[i];
    }
  }
  double s = 0;
  for (size_t i = 3; i <= 6; ++i)
    if (i != k) s += PX[i] * PX[i];
  // The other three parameters fix the magnitude of the dependent one: a sum of 0.75 gives 0.5.
  // From a sum of 1 on there is no positive root left, and all four are scaled instead.
  if (s < 1) {
    PX[k] = std::sqrt(1 - s);
  } else {
    SimulationErrorCode = 53;
    double n = 0;
    for (size_t i = 3; i <= 6; ++i) n += PX[i] * PX[i];
    n = std::sqrt(n);
    for (size_t i = 3; i <= 6; ++i) PX[i] /= n;
  }
  // The dependent parameter keeps the sign it has in the accepted state.
  PX[k] = X[k] < 0 ? -std::fabs(PX[k]) : std::fabs(PX[k]);
  // Differentiating the unit norm gives a zero sum of PX[i] * PV[i], which is solved for the
  // dependent rate. PX[k] must already have its final value and sign.
  double d = 0;
  for (size_t i = 3; i <= 6; ++i)
    if (i != k) d += PX[i] * PV[i];
  PV[k] = -d / PX[k];
}

void TPBody::PACorrection() {
  const size_t k = size_t(iqMax);
  // The second derivative of the unit norm makes the sum of PX * PA + PV * PV zero. It uses the
  // dependent parameter and rate, so CorrectQuaternion has to come first, as it does in
  // DoPrediction.
  double d = 0;
  for (size_t i = 3; i <= 6; ++i)
    if (i != k) d += PX[i] * PA[i] + PV[i] * PV[i];
  PA[k] = -(d + PV[k] * PV[k]) / PX[k];
}

void TPBody::CopyKinematicsToSimBody() {
  TSimRigidBody& b = Body();
  b.Ri0 = pR0;
  b.Vi0 = pV0;
  b.Omi0 = pOm0;
  b.Ai0 = pAi0;
}

void TPBody::ComputeAngularKinematics() {
  pAi0 = numerics::EulerParamsToMatrixT(PX[3], PX[4], PX[5], PX[6]);
  pOm0 = EMul(&PX[3], &PV[3]).mul_r(2);
  // No velocity term is needed: the derivative of E(q) q' also contains E(q') q', which is zero
  // for any q'.
  PW.r = EMul(&PX[3], &PA[3]).mul_r(2);
}

void TPBody::ComputeKinematics() {
  TSimRigidBody& b = Body();
  pR0 = Part3(PX, 0);
  pV0 = Part3(PV, 0);
  PW.t = Part3(PA, 0);
  ComputeAngularKinematics();
  CopyKinematicsToSimBody();
  b.Ai0Presented = b.Ri0Presented = b.Omi0Presented = b.Vi0Presented = true;
  // While a decomposition is kept, ROldPosition stays at the position the matrix was built for.
  // AddForces and DoCorrection both refer to it.
  if (!Owner || !Owner->KeepDecomposition) ROldPosition = pR0;
  for (TPCustomBody* f : FixedBodyList) f->ComputeKinematics();
  // Gravity is subtracted from the acceleration, so G.t includes the weight. A resting body of
  // mass 2 with gravity direction (0, 0, -1) gets G.t = (0, 0, -19.62).
  if (const TSimSubsystem* first = GetSimSubsystem(1))
    PW.t.is_self_sub(first->IGravitation.mul_r(GravityAcceleration));
  const TMatrix3& A = b.Ai0;
  // The inertia matrix is given in body axes; this turns it into global axes for the current
  // orientation.
  const TMatrix3 I = A.T_mul(PBodyInertiaMatrix).mul(A);
  b.InertiaComposite = I;
  const TVector3 eps = PW.r, om = b.Omi0;
  // Inertia moment about the centre of mass, gyroscopic part included, with the sign of a load on
  // the right-hand side.
  G.r = I.mul_v(eps).add(om.x(I.mul_v(om))).mul_r(-1);
  const TVector3 r = b.Ri0;
  if (PrcPresented) {
    // With an offset centre of mass, PW.t becomes the acceleration of that centre. From here on it
    // is no longer the acceleration of the body's origin.
    const TVector3 c = A.T_mul(PBodyRc);
    b.rc0 = c;
    ROc = c.add(r);
    PW.t.is_self_add(om.x(om.x(c)).add(eps.x(c)));
  } else {
    ROc = r;
  }
  const double m = PBodyMass;
  MROc = ROc.mul_r(m);
  G.t = PW.t.mul_r(-m);
  TMatrix3 parallel;
  parallel.is_v_vT(ROc, ROc);
  // Parallel-axis term that moves the inertia from the centre of mass to the global origin. Mass 2
  // at (3, 0, 0) adds 0, 18 and 18 on the diagonal.
  parallel = TMatrix3(ROc.abs2()).sub(parallel).mul_r(m);
  b.InertiaTensor0 = I.add(parallel);
  // G.r was taken about the centre of mass; adding the moment of G.t refers it to the global
  // origin like the force moments.
  G.r.is_self_add(ROc.x(G.t));
  M[1][1] = TMatrix3(m);
  M[2][1] = Tilde(MROc);
  M[1][2] = M[2][1].T();
  M[2][2] = b.InertiaTensor0;
}

void TPBody::AddForces() {
  MAdded = true;
  TotalForce = TVector3(0.0);
  // G is copied, so the forces summed here do not change the inertia load left by the kinematics.
  numerics::TVector6 S = G;
  const bool forcesOnly = MainObject && MainObject->ParallelForcesOnly();
  for (TPForce* F : ForceList) {
    if (!F || !F->SimForceActive()) continue;
    const bool first = F->PBody1 == this;
    const TVector3& f = first ? F->Force1 : F->Force2;
    const TVector3& mO = first ? F->Moment1 : F->Moment2;
    if (forcesOnly) {
      // In the forces-only mode joints are left out, and the loads go to the simulation bodies
      // instead of the solver's system.
      if (F->IsJoint()) continue;
      TSimCustomBody* B = first ? F->SimBody1 : F->SimBody2;
      if (!B) continue;
      B->applForce.is_self_add(f);
      B->afrcPresented = true;
      // The moment about the global origin is moved to the body's origin and then into body axes,
      // while the force stays in global axes. A force (0, 0, 10) acting at origin (1, 0, 0) has mO
      // = (0, -10, 0), and the moment left is zero.
      B->applMoment.is_self_add(B->GetAi0Body().mul_v(mO.sub(B->GetRi0Body().x(f))));
      B->atrqPresented = true;
      TSimAppliedForce* sf = F->SimForce;
      if (sf && sf->Stiff() && UseJacobians) {
        const int own = first ? sf->ibody1 : sf->ibody2, ownSubs = first ? sf->isubs1 : sf->isubs2;
        const int other = first ? sf->ibody2 : sf->ibody1, otherSubs = first ? sf->isubs2 : sf->isubs1;
        B->SetBodyJacobianBlock(own, ownSubs, sf->J11);
        // The block for the other body is the negated own block. It is set only if the product of
        // the body numbers is positive and the Jacobian is not limited to diagonal blocks.
        if (sf->ibody1 * sf->ibody2 > 0 && !SimBodyLoads.BlockDiagonalJacobian) {
          TJacobiBlock minus;
          for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 2; ++j) minus[i][j] = sf->J11[i][j].mul_r(-1);
          B->SetBodyJacobianBlock(other, otherSubs, minus);
        }
      }
      continue;
    }
    const bool keep = Owner && Owner->KeepDecomposition, linear = Owner && Owner->Linearization;
    // A kept matrix must not collect Jacobians again, and a linearization leaves them out here
    // too.
    if (!linear && !keep) {
      F->AddJacobian(*PM, *this);
      // The coupling block is entered from the force's second body only, so it is subtracted once
      // although both bodies list the force. The system's indices count from 1, those of LJF12
      // from 0.
      if (PSolutionMethod == psmCholesky && F->JacobianSecondBody == this && F->JacobianFirstBody &&
          !F->LJF12.empty() && PSystemMatrix) {
        const int c1 = F->JacobianFirstBody->CoordStartIndex, k = F->JacobianFirstBody->KinemSize;
        for (int i = 0; i < 6 && size_t(i) < F->LJF12.size(); ++i)
          for (int j = 0; j < k && size_t(j) < F->LJF12[size_t(i)].size(); ++j)
            PSystemMatrix[CoordStartIndex + i + 1][c1 + j + 1] -= F->LJF12[size_t(i)][size_t(j)];
      }
    }
    TotalForce.is_self_add(f);
    S.r.is_self_add(mO);
  }
  if (forcesOnly) return;
  S.t.is_self_add(TotalForce);
  if (PSolutionMethod == psmCholesky) {
    const bool keep = Owner && Owner->KeepDecomposition;
    // The kept matrix belongs to ROldPosition. Taking moments about the point R - ROldPosition
    // gives the body the same relative position as when that matrix was built.
    if (keep) S.r.is_self_sub(Body().GetRi0Body().sub(ROldPosition).x(S.t));
    const int c = CoordStartIndex;
    if (PSystemRHS)
      for (int i = 1; i <= 6; ++i) PSystemRHS[c + i] = S[i];
    if (!keep && PSystemMatrix)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          // Only the lower triangle is written: the coupling block in full, the two diagonal
          // blocks for j <= i.
          PSystemMatrix[c + 3 + i][c + j] = M[2][1]._[i][j];
          if (j <= i) {
            PSystemMatrix[c + i][c + j] = M[1][1]._[i][j];
            PSystemMatrix[c + 3 + i][c + 3 + j] = M[2][2]._[i][j];
          }
        }
    return;
  }
  for (int i = 0; i < 6; ++i) BVect[size_t(i)] = S[i + 1];
  // Maps the 1-based blocks to the 0-based 6 x 6 matrix: bi = 2, bj = 1, i = 1, j = 3 goes to row
  // 3, column 2.
  for (int bi = 1; bi <= 2; ++bi)
    for (int bj = 1; bj <= 2; ++bj)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) AMatrAt(3 * (bi - 1) + i - 1, 3 * (bj - 1) + j - 1) = M[bi][bj]._[i][j];
  if (!Owner || !Owner->Linearization) DoDecomposition();
}

void TPBody::ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const {
  TPCustomBody::ReadPlaces(Step, Places);
  if (Step != ppsKinematics && Step != ppsAddForces && Step != ppsCorrection) return;
  auto own = [&] {
    // The range runs from iqMax to the end of TotalForce and so depends on the declaration order
    // in the class. A field declared outside that stretch is not covered.
    Places.AddRange(&iqMax, size_t(reinterpret_cast<const char*>(&TotalForce + 1) - reinterpret_cast<const char*>(&iqMax)));
  };
  if (Step == ppsCorrection) {
    own();
    Places.AddArray(XVect);
    return;
  }
  if (Step == ppsAddForces) own();
  // The kinematics read the iterate, the composite mass and the simulation
  // body before they write the body's own fields: those places first, as
  // only the first of an element's places are fetched.
  for (const TPElementArray* a : {&PX, &PV, &PA}) Places.AddArray(*a);
  // Counts on the mass, the inertia matrix and the centre of mass being declared next to each
  // other in this order.
  Places.AddRange(&PBodyMass, sizeof(PBodyMass) + sizeof(PBodyInertiaMatrix) + sizeof(PBodyRc));
  Places.Add(&FixedBodyList);
  if (const TSimRigidBody* b = SimBody) {
    Places.Add(&b->Ri0);
    Places.AddRange(&b->Ai0, sizeof(b->Ai0));
    Places.Add(&b->Vi0);
    Places.Add(&b->Omi0);
    Places.Add(&b->Ai0Presented);
    Places.AddRange(&b->InertiaComposite, sizeof(b->InertiaComposite) + sizeof(b->InertiaTensor0));
    Places.Add(&b->rc0);
  }
  if (Step == ppsKinematics) own();
}

void TPBody::AddRotation(TPElementArray& T, const double* Q, const TVector3& dphi) {
  // The increment is perpendicular to the parameters at Q, so a small rotation changes their norm
  // only to second order.
  AddETMul(Q + 3, dphi, 0.5, &T[3]);
}

double TPBody::DoCorrection(bool Euler) {
  // The solution holds acceleration increments; g2 scales them to position increments, and the
  // base method divides by it again for PA.
  const double g2 = G2();
  dR = Part3(XVect, 0).mul_r(g2);
  dPi = Part3(XVect, 3).mul_r(g2);
  // The translation solved for is that of the point at the global origin. At R = (1, 0, 0) a
  // rotation (0, 0, 0.01) alone moves the body's origin by (0, 0.01, 0).
  SetPart3(DX, 0, dR.sub(ROldPosition.x(dPi)));
  std::fill(DX.begin() + 3, DX.end(), 0.0);
  AddRotation(DX, PX.data(), dPi);
  return TPElement::DoCorrection(Euler);
}

void TPBody::ComputeAngularAcceleration() { Body().Eps0 = EMul(&X[3], &PA[3]).mul_r(2); }

void TPBody::StepEnd() {
  TSimRigidBody& b = Body();
  // Taken from PA because PW.t has gravity removed and may refer to the centre of mass. The
  // inertia loads follow once both accelerations are set.
  b.Acc0 = Part3(PA, 0);
  ComputeAngularAcceleration();
  b.Ei0Presented = b.Wi0Presented = true;
  SetRigidInertiaLoads(b);
  for (TPCustomBody* f : FixedBodyList) f->ComputeAccelerations();
}

bool TPBody::CorrectSigleXV(int CoorIndex, bool Coordinate) {
  // CoorIndex counts from 1 over the whole system. With CoordStartIndex = 6, index 10 gives k = 3,
  // the rotation about the global x axis; an index of another element is refused.
  const int k = CoorIndex - CoordStartIndex - 1;
  if (k < 0 || k > 5) return false;
  TPElementArray& T = Coordinate ? X : V;
  const double d = Owner ? Owner->LACoordinateStep : 0;
  if (k < 3) {
    T[size_t(k)] += d;
    return true;
  }
  const TVector3 dphi = Unit(k - 2).mul_r(d);
  SetPart3(T, 0, Part3(T, 0).sub(Body().GetRi0Body().x(dphi)));
  AddRotation(T, X.data(), dphi);
  return true;
}

void TPBody::ComputeForVibration(const double* vX, const double* vV, const double* vA) {
  const TVector3 R0 = Part3(X, 0);
  std::fill(V.begin(), V.end(), 0.0);
  std::fill(A.begin(), A.end(), 0.0);
  // X comes last because the rotations of A and V are taken at the unchanged X. X itself is moved,
  // so repeated calls add up unless the state is restored.
  const std::pair<TPElementArray*, const double*> targets[] = {{&A, vA}, {&V, vV}, {&X, vX}};
  for (const auto& [T, v] : targets) {
    if (!v) continue;
    const double* s = v + CoordStartIndex;
    SetPart3(*T, 0, Part3(*T, 0).add(TVector3(s[0], s[1], s[2])));
    const TVector3 dphi(s[3], s[4], s[5]);
    SetPart3(*T, 0, Part3(*T, 0).sub(R0.x(dphi)));
    // A copy is needed because T may be X, which would otherwise be read while it is being
    // changed.
    const TDoubleArray q(X.begin(), X.end());
    AddRotation(*T, q.data(), dphi);
  }
  PV = V;
  PA = A;
  PX = X;
  ComputeKinematics();
}

void TPBody::ComputePositionForAnimation(const double* ReEV, const double* ImEV, double phi, double Factor) {
  double a[6];
  for (int i = 0; i < 6; ++i) {
    const size_t k = size_t(CoordStartIndex + i);
    // Without an imaginary part the motion follows the sine, so phi = 0 shows the undisturbed
    // position; with one, phi = 0 shows the real part.
    a[i] = ImEV ? Factor * (ReEV[k] * std::cos(phi) + ImEV[k] * std::sin(phi)) : Factor * ReEV[k] * std::sin(phi);
  }
  // Every frame starts from the accepted state, so that a phase always
  // gives the same picture.
  const TVector3 r = Part3(X, 0), dphi(a[3], a[4], a[5]);
  SetPart3(PX, 0, r.add(TVector3(a[0], a[1], a[2])).sub(r.x(dphi)));
  PlaceAnimatedOrientation(dphi);
}

void TPBody::PlaceAnimatedOrientation(const TVector3& dphi) {
  std::copy(X.begin() + 3, X.end(), PX.begin() + 3);
  AddRotation(PX, X.data(), dphi);
  // The dependent parameter is chosen from X before the correction uses it to restore the unit
  // norm.
  StartPrediction();
  CorrectQuaternion();
  Body().Ri0 = Part3(PX, 0);
  Body().Ai0 = numerics::EulerParamsToMatrixT(PX[3], PX[4], PX[5], PX[6]);
}

// ------------------------------------------------------------ TP6CoordBody

TP6CoordBody::TP6CoordBody(TSimRigidBody* SimElement, TPZQObject* aOwner) : TPBody(SimElement, aOwner, 6) {
  // Three angles have no norm condition, so the hooks set by the base constructor are removed and
  // the prediction stays as it is.
  DoXVCorrection = nullptr;
  DoPACorrection = nullptr;
  DoStartPrediction = nullptr;
  SetAngleOrientationType(1);
}

void TP6CoordBody::SetAngleOrientationType(int Value) {
  static constexpr int axes[7][3] = {{0, 0, 0}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3}, {2, 3, 1}};
  // Row 0 of the table is never reached. Angles already in X are not converted when the sequence
  // changes.
  if (Value < 1 || Value > 6) Value = 5;
  fAngleOrientationType = Value;
  ia = axes[Value][0];
  ja = axes[Value][1];
  ka = axes[Value][2];
  b1 = Unit(ia);
}

void TP6CoordBody::RotationAxes(double phi1, const TMatrix3& A) {
  TMatrix3 R1;
  R1.is_rot(ia, phi1);
  // b2 is the second axis after the first rotation, b3 the third axis of the body in global
  // components, and b12 is perpendicular to b1 and b2.
  b2 = R1.mul_v(Unit(ja));
  b3 = TVector3(A._[ka][1], A._[ka][2], A._[ka][3]);
  b12 = b1.x(b2);
}

void TP6CoordBody::VAFromVel(const TVector3& om, double& r1, double& r2, double& r3) {
  // Solves om = r1 b1 + r2 b2 + r3 b3 without a matrix: b2 is perpendicular to the other two axes,
  // and b12 removes b1 and b2. The divisor tends to zero as b1 and b3 become parallel, so the
  // second angle must stay away from that position. The axes are those of the last RotationAxes
  // call.
  r2 = b2.mul(om);
  r3 = b12.mul(om) / b12.mul(b3);
  r1 = om[ia] - r3 * b3[ia];
}

void TP6CoordBody::GetStartAngularValues() {
  const TMatrix3 A = Body().GetAi0Body();
  A.T().GetAngles(fAngleOrientationType, X[3], X[4], X[5]);
  RotationAxes(X[3], A);
  VAFromVel(Body().GetOmi0Body(), V[3], V[4], V[5]);
}

void TP6CoordBody::ComputeAngularKinematics() {
  TMatrix3 R;
  R.is_rot3(fAngleOrientationType, PX[3], PX[4], PX[5]);
  pAi0 = R.T();
  RotationAxes(PX[3], pAi0);
  om12 = b1.mul_r(PV[3]).add(b2.mul_r(PV[4]));
  pOm0 = om12.add(b3.mul_r(PV[5]));
  // The last two terms come from the turning axes: b2 turns with the first rotation, b3 with the
  // first two.
  PW.r = b1.mul_r(PA[3])
             .add(b2.mul_r(PA[4]))
             .add(b3.mul_r(PA[5]))
             .add(b12.mul_r(PV[3] * PV[4]))
             .add(om12.x(b3.mul_r(PV[5])));
}

void TP6CoordBody::ComputeAngularAcceleration() {
  TVector3 eps = PW.r;
  const double g2 = G2();
  // PW.r comes from the last kinematics. The correction's change of the angle accelerations, DX /
  // g2, is added along the axes, while the velocity products stay as they were.
  if (g2 > 0) eps.is_self_add(b1.mul_r(DX[3]).add(b2.mul_r(DX[4])).add(b3.mul_r(DX[5])).mul_r(1 / g2));
  Body().Eps0 = eps;
}

void TP6CoordBody::AddRotation(TPElementArray& T, const double*, const TVector3& dphi) {
  double r1, r2, r3;
  VAFromVel(dphi, r1, r2, r3);
  T[3] += r1;
  T[4] += r2;
  T[5] += r3;
}

void TP6CoordBody::PlaceAnimatedOrientation(const TVector3& dphi) {
  std::copy(X.begin() + 3, X.end(), PX.begin() + 3);
  AddRotation(PX, X.data(), dphi);
  Body().Ri0 = Part3(PX, 0);
  TMatrix3 R;
  R.is_rot3(fAngleOrientationType, PX[3], PX[4], PX[5]);
  Body().Ai0 = R.T();
}

}  // namespace zq::sim
