/*
 * Turns a node's coordinates, or the motion of the body it is attached to, into position, axes,
 * velocities and accelerations, and adds element results to the system's force vector and matrix.
 * ComputeKinematics has to run before the force assembly: it clears the external load, refreshes
 * the axes and B, and ends with a hook that can set a load. RebaseAngles rewrites a free node's
 * angles in another sequence while keeping its motion. The assembly methods read nodal forces and
 * M0 blocks that the enabled elements already hold.
 */
#include "modules/ancf/ANCFNode.h"

#include <cmath>

#include "modules/ancf/ANCFElement.h"
#include "sim/core/tree/SimBody.h"

namespace zq::modules::ancf {

namespace {

TVector3 Unit(int Axis) {
  TVector3 e;
  e.is_unit(Axis);
  return e;
}

TVector3 Column(const TMatrix3& M, int j) { return TVector3(M._[1][j], M._[2][j], M._[3][j]); }

void SetRow(TMatrix3& M, int i, const TVector3& v) {
  for (int j = 1; j <= 3; ++j) M._[i][j] = v._[j];
}

}  // namespace

void TANCFNode::SetAnglesType(int Value) {
  AnglesType = Value >= 1 && Value <= 6 ? Value : 5;
  I1 = numerics::RotationSequenceAxes[AnglesType][0];
  I2 = numerics::RotationSequenceAxes[AnglesType][1];
  I3 = numerics::RotationSequenceAxes[AnglesType][2];
  Axis1 = Unit(I1);
  // The first axis is fixed in space, so its row is written here once; for a free node
  // ComputeKinematics refreshes only rows 2 and 3.
  SetRow(B, 1, Axis1);
}

void TANCFNode::SetActive(bool Value) {
  Active = Value;
  // Setting Active back to true does not enable the elements again.
  if (Value || RigidBody || !Elements) return;
  for (TCustomANCFElement* e : *Elements) e->SetEnabled(false);
}

void TANCFNode::ComputeKinematics() {
  Force = Torque = TVector3(0.0);
  if (!Active) return;
  if (RigidBody) {
    // An attached node turns with its body: its rotations are the body's,
    // in global axes (the axes of angle coordinates it does not have would
    // take some rotations twice and lose others).
    B = TMatrix3(1.0);
    Orientation = RigidBody->GetAi0Body().T();
    AngularVelocity = RigidBody->GetOmi0Body();
    RotatedLocalPosition = Orientation * LocalPosition;
    Position = RigidBody->GetRi0Body() + RotatedLocalPosition;
    Velocity = RigidBody->GetVi0Body() + AngularVelocity.x(RotatedLocalPosition);
    AngularAcceleration = RigidBody->GetEps0Body();
    Acceleration = RigidBody->GetAcc0Body() + AngularVelocity.x(AngularVelocity.x(RotatedLocalPosition)) +
                   AngularAcceleration.x(RotatedLocalPosition);
  } else if (X && V && A) {
    Position = TVector3(X[0], X[1], X[2]);
    Velocity = TVector3(V[0], V[1], V[2]);
    Acceleration = TVector3(A[0], A[1], A[2]);
    Orientation.is_rot3(AnglesType, X[3], X[4], X[5]);
    Axis2 = Column(TMatrix3::rot(I1, X[3]), I2);
    Axis3 = Column(Orientation, I3);
    SetRow(B, 2, Axis2);
    SetRow(B, 3, Axis3);
    Axis12 = Axis1.x(Axis2);
    Omega12 = Axis2 * V[4];
    // Axis2 is perpendicular to axis I1, so Axis2 * V[4] has no component there and the first rate
    // can be assigned instead of added.
    Omega12._[I1] = V[3];
    AngularVelocity = Omega12 + Axis3 * V[5];
    TVector3 e = Axis2 * A[4];
    e._[I1] = A[3];
    // The Axis12 term comes from Axis2 being turned by the first rotation, the last cross product
    // from Axis3 being turned by the first two.
    AngularAcceleration = e + Axis3 * A[5] + Axis12 * (V[3] * V[4]) + Omega12.x(Axis3 * V[5]);
    RotatedLocalPosition = Orientation * LocalPosition;
  }
  if (OnAdditionalKinematics) OnAdditionalKinematics(this);
}

void TANCFNode::GetAngleRates(const TVector3& w, double& da1, double& da2, double& da3) const {
  // Solves w = Axis1*da1 + Axis2*da2 + Axis3*da3. Axis2 is perpendicular to the other two axes,
  // which isolates da2; Axis12 is perpendicular to Axis1 and Axis2, which isolates da3.
  // Axis12.mul(Axis3) is the cosine of the middle angle up to sign, so the division fails at a
  // right angle.
  da2 = Axis2.mul(w);
  da3 = Axis12.mul(w) / Axis12.mul(Axis3);
  da1 = w._[I1] - da3 * Axis3._[I1];
}

bool TANCFNode::RebaseAngles(int Sequence) {
  if (!Active || RigidBody || !X || !V || !A) return false;
  if (Sequence < 1 || Sequence > 6) {
    // With a margin of 30 degrees the sine is 0.5, so a middle angle of 50 degrees (cosine 0.64)
    // changes nothing and one of 70 (0.34) goes on.
    if (std::fabs(std::cos(X[4])) > std::sin(RebaseMargin)) return false;
    ComputeKinematics();
    double best = -1;
    for (int s = 1; s <= 6; ++s) {
      const double c = std::cos(Orientation.GetAnglesVector(s)._[2]);
      // The tolerance keeps the lower sequence number on a tie, so rounding does not decide.
      if (c > best + 1e-12) best = c, Sequence = s;
    }
  } else {
    ComputeKinematics();
  }
  if (Sequence == AnglesType) return false;
  // Copies are needed because the ComputeKinematics calls below overwrite these fields. Each call
  // also clears Force and Torque before the hook runs, so loads added there do not pile up.
  const TMatrix3 R = Orientation;
  const TVector3 w = AngularVelocity, eps = AngularAcceleration;
  const TVector3 a = R.GetAnglesVector(Sequence);
  SetAnglesType(Sequence);
  for (int k = 0; k < 3; ++k) X[3 + k] = a._[k + 1], V[3 + k] = 0, A[3 + k] = 0;
  // GetAngleRates needs the axes of the new sequence, which this pass provides.
  ComputeKinematics();
  GetAngleRates(w, V[3], V[4], V[5]);
  // The angular acceleration at zero angle accelerations is the rates'
  // quadratic term; the angle accelerations make up the rest.
  ComputeKinematics();
  GetAngleRates(eps - AngularAcceleration, A[3], A[4], A[5]);
  ComputeKinematics();
  return true;
}

void TANCFNode::AddGForces(numerics::VectRPtr BVect) const {
  if (!Active || CoordIndex < 0 || !Elements || !IndexInElement) return;
  const int c = CoordIndex;
  for (size_t k = 0; k < Elements->size(); ++k) {
    const TCustomANCFElement* e = (*Elements)[k];
    if (!e->Enabled()) continue;
    const numerics::TVector6& q = e->QNodes[size_t((*IndexInElement)[k])];
    for (int i = 1; i <= 3; ++i) {
      BVect[c + i] += q.t._[i];
      BVect[c + 3 + i] += q.r._[i];
    }
  }
  // The rows of B are the rotation axes, so this projects the torque onto each angle's axis.
  const TVector3 m = B * Torque;
  for (int i = 1; i <= 3; ++i) {
    BVect[c + i] -= Force._[i];
    BVect[c + 3 + i] -= m._[i];
  }
}

void TANCFNode::AddMassMatrix(numerics::MatrRPtr M) const {
  if (!Active || CoordIndex < 0 || !Elements || !IndexInElement) return;
  const int a = CoordIndex;
  for (size_t k = 0; k < Elements->size(); ++k) {
    const TCustomANCFElement* e = (*Elements)[k];
    if (!e->Enabled()) continue;
    const size_t b = size_t((*IndexInElement)[k]);
    for (size_t p = 0; p < e->ENodes.size(); ++p) {
      const TANCFNode* q = e->ENodes[p];
      // Skipping nodes with a smaller offset keeps the entries in the lower triangle.
      if (!q || q->RigidBody || q->CoordIndex < a) continue;
      e->M0[p][b].AddToMatrix(M, q->CoordIndex, a, q == this);
    }
  }
}

void TANCFNode::AddMassMatrixRow(numerics::MatrRPtr M) const {
  // Active is not tested for this node because AddMassMatrix does not test it for its row nodes
  // either.
  if (RigidBody || CoordIndex < 0 || !Elements || !IndexInElement) return;
  const int r = CoordIndex;
  for (size_t k = 0; k < Elements->size(); ++k) {
    const TCustomANCFElement* e = (*Elements)[k];
    if (!e->Enabled()) continue;
    const size_t b = size_t((*IndexInElement)[k]);
    for (size_t p = 0; p < e->ENodes.size(); ++p) {
      const TANCFNode* q = e->ENodes[p];
      // The column node as AddMassMatrix takes it: active, with
      // coordinates, not attached, not after this node.
      if (!q || q->RigidBody || !q->Active || q->CoordIndex < 0 || q->CoordIndex > r || !q->Elements ||
          !q->IndexInElement)
        continue;
      e->M0[b][p].AddToMatrix(M, r, q->CoordIndex, q == this);
    }
  }
}

}  // namespace zq::modules::ancf
