/*
 * Turns the motion of a tire's rim into its six entries of the tire's force vector and its rows of
 * the mass matrix. Init places those entries and sums constant matrices over the attached node
 * pairs. In each evaluation ComputeKinematics comes first, since it refreshes the body state and
 * rB_T that the later methods read; ComputeInternalForces then leaves inertia minus weight in rQ,
 * and GetGForces adds loads and element forces to it. GetMassMatrix combines the elements' current
 * blocks with the rim's own mass. Moments and inertias are formed about the rim's origin and reach
 * the angle coordinates through rB_T.
 */
#include "modules/ancf/tire/ANCFRigidBodyNode.h"

#include "model/joints/Joint.h"
#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/ANCFSimBody.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"

namespace zq::modules::ancf {

namespace {

TVector3 Gravitation() { return ModelGravitation(); }

TMatrix6x6 Zero6() {
  TMatrix6x6 M;
  M._0();
  return M;
}

// A block of an element matrix in element-node axes turned into the axes
// of nodes p and r: Bp*M*Br^T for each 3x3 part (Bp, Br the nodes'
// reference orientations relative to their axes), so that the pair (r, p)
// gives the transpose of the pair (p, r) of a symmetric matrix.
TMatrix6x6 ToNodeAxes(const TMatrix6x6& M, const TMatrix3& Bp, const TMatrix3& Br) {
  TMatrix6x6 R;
  R.m11 = Bp * M.m11.mul_T(Br);
  R.m12 = Bp * M.m12.mul_T(Br);
  R.m21 = Bp * M.m21.mul_T(Br);
  R.m22 = Bp * M.m22.mul_T(Br);
  return R;
}

// The position of node p in element q, or -1.
int PositionIn(const TCustomANCFElement& q, const TANCFNode* p) {
  for (int i = 0; i < q.NNodes(); ++i)
    if (q.ENodes[size_t(i)] == p) return i;
  return -1;
}

}  // namespace

TANCFRigidBodyNode::TANCFRigidBodyNode(TCustomANCFBody* AParent) : ParentANCFBody(AParent) {
  rM = rJK = rJB = RigidM = Zero6();
}

// Without a body the identity and zero vectors stand in, so global and rim axes coincide and the
// formulas below need no separate case.
TMatrix3 TANCFRigidBodyNode::A() const { return ParentRigidBody ? ParentRigidBody->GetAi0Body() : TMatrix3(1.0); }
TVector3 TANCFRigidBodyNode::R() const { return ParentRigidBody ? ParentRigidBody->GetRi0Body() : TVector3(0.0); }
bool TANCFRigidBodyNode::HasOffset() const { return ParentRigidBody && ParentRigidBody->rcPresented; }
TVector3 TANCFRigidBodyNode::rc0() const { return HasOffset() ? A().T_mul(ParentRigidBody->rc) : TVector3(0.0); }

void TANCFRigidBodyNode::Init() {
  rM = rJK = rJB = RigidM = Zero6();
  RigidM.m11 = TMatrix3(1.0) * Mass;
  RigidM.m22 = InertiaTensor;
  // The rim owns the last six coordinates, so bX must already have its final size here. With 606
  // coordinates CoorIndex is 600 and the 1-based entries are 601 to 606.
  CoorIndex = ParentANCFBody ? int(ParentANCFBody->bX.size()) - 6 : 0;
  for (const TANCFNode* p : FixedNodeList) {
    if (!p->Elements) continue;
    for (const TCustomANCFElement* q : *p->Elements) {
      if (!q->Enabled() || !q->ETemplate()) continue;
      const int ip = PositionIn(*q, p);
      if (ip < 0) continue;
      const TANCFElementTemplate& T = *q->ETemplate();
      for (int ir = 0; ir < q->NNodes(); ++ir) {
        const TANCFNode* r = q->ENodes[size_t(ir)];
        // Only pairs attached to the same body contribute. Both (p, r) and (r, p) are met as the
        // loops run, so the sums are full blocks, not triangles.
        if (!r || !p->RigidBody || r->RigidBody != p->RigidBody) continue;
        const TMatrix3& Bp = q->AifNodes[size_t(ip)];
        const TMatrix3& Br = q->AifNodes[size_t(ir)];
        const std::pair<const TBlockMatrix6x6*, TMatrix6x6*> parts[] = {
            {&T.MassMatrixLocalFa, &rM}, {&T.JBMatrix, &rJB}, {&T.JKMatrix, &rJK}};
        for (const auto& [src, dst] : parts) {
          // A template matrix may be empty or smaller than the node count; its missing blocks
          // count as zero.
          if (size_t(ip) >= src->size() || size_t(ir) >= (*src)[size_t(ip)].size()) continue;
          const TMatrix6x6 b = ToNodeAxes((*src)[size_t(ip)][size_t(ir)], Bp, Br);
          // Moves the block from the two nodes to the rim's origin using their local positions, so
          // that blocks of different pairs can be summed in one set of six coordinates.
          dst->is_self_add(b.CT_Self_C(p->LocalPosition, r->LocalPosition));
        }
      }
    }
  }
}

void TANCFRigidBodyNode::ComputeKinematics(bool Prediction) {
  if (!Enabled) return;
  // The joint moves the rim; without one the rim body keeps the state it
  // has.
  if (SimJoint && SimJoint->jdata) {
    model::TJoint& j = *SimJoint->jdata;
    // The joint's relative motion has to be current before ComputeBodyKinematics builds the rim's
    // state from it.
    j.CalcRelativeKinematics(Prediction, true);
    // Rows: the angle coordinates' relative angular velocities.
    if (j.SLocalJointMatrix.size() >= 6)
      for (int k = 1; k <= 3; ++k)
        for (int c = 1; c <= 3; ++c) rB_T._[k][c] = j.SLocalJointMatrix[size_t(2 + k)].r._[c];
    if (ParentRigidBody) ParentRigidBody->ComputeBodyKinematics();
  }
  if (!Prediction || !ParentANCFBody || !ParentANCFBody->Owner || !ParentANCFBody->Owner->Subsystem) return;
  const numerics::VectRPtr acc = ParentANCFBody->Owner->Subsystem->IntegrSet.accPred;
  if (!acc.data()) return;
  double a[7] = {0, 0, 0, 0, 0, 0, 0};
  // Both arrays are read from index 1, so a[0] stays unused.
  for (int i = 1; i <= 6; ++i) a[i] = acc[CoorIndex + i];
  AddPredictedAccelerations(a);
}

void TANCFRigidBodyNode::AddPredictedAccelerations(const double* a) {
  if (!ParentRigidBody) return;
  sim::TSimRigidBody& b = *ParentRigidBody;
  b.Acc0 = b.GetAcc0Body() + TVector3(a[1], a[2], a[3]);
  // The transpose turns angle accelerations into a global vector: each a[3 + k] scales row k of
  // rB_T, and the three are summed.
  b.Eps0 = b.GetEps0Body() + rB_T.T_mul(TVector3(a[4], a[5], a[6]));
  b.Wi0Presented = b.Ei0Presented = true;
}

void TANCFRigidBodyNode::ComputeInternalForces() {
  if (!Enabled) {
    rQ = TVector6(0.0);
    return;
  }
  const TMatrix3 a = A();
  const TVector3 Om = ParentRigidBody ? ParentRigidBody->GetOmi0Body() : TVector3(0.0);
  const TVector3 W = ParentRigidBody ? ParentRigidBody->GetAcc0Body() : TVector3(0.0);
  const TVector3 Eps = ParentRigidBody ? ParentRigidBody->GetEps0Body() : TVector3(0.0);
  const TVector3 G = ParentANCFBody && ParentANCFBody->UseGravity ? Gravitation() * (9.81 * Mass) : TVector3(0.0);
  // The inertia tensor is constant in rim axes, so the angular velocity and acceleration are
  // turned there before the gyroscopic and inertia moments are formed.
  const TVector3 w = a * Om, e = a * Eps;
  TVector3 M = w.x(InertiaTensor * w) + InertiaTensor * e;
  rQ.t = W * Mass - G;
  if (HasOffset()) {
    const TVector3 r = rc0();
    rQ.t += Om.x(Om.x(r * Mass));
    // The weight's moment about the rim's origin, in rim axes as M.
    M -= a * r.x(G);
  }
  // The moment goes back to global axes and is projected on each angle's axis. If row 1 of rB_T is
  // (0, 0, 1), the first entry is the global z moment.
  rQ.r = rB_T * a.T_mul(M);
}

// Needs rQ from ComputeInternalForces and the elements' QNodes and PressureForce to be up to date.
// A disabled rim leaves aBVect untouched.
void TANCFRigidBodyNode::GetGForces(numerics::VectRPtr aBVect) {
  if (!Enabled) return;
  const TMatrix3 a = A();
  // F global, T rim axes.
  TVector3 F(0.0), T(0.0);
  TCustomANCFBody* tire = ParentANCFBody;
  if (tire && tire->SimANCFParameters() && tire->SimANCFParameters()->Pressure() != 0 &&
      (tire->PressureModelType() == pmtFloatingFrame || tire->PressureModelType() == pmtBase)) {
    rPressure = TVector6(0.0);
    const TVector3 r0 = R();
    for (const auto& e : tire->Elements) {
      if (!e->Enabled()) continue;
      rPressure.t += e->PressureForce.t;
      // Each element's force acts at Rf, so its lever arm from the rim's origin is added to its
      // own moment.
      rPressure.r += e->PressureForce.r + (e->Rf - r0).x(e->PressureForce.t);
    }
    F -= rPressure.t;
    T -= a * rPressure.r;
  }
  // In the reduction process the applied loads are left out, while pressure and element forces
  // still enter.
  if (TireModelMode != tmmReductionProcess) {
    F -= aForce;
    T -= aMoment;
  }
  if (HasOffset()) T += a * rc0().x(F);
  TVector6 Q(rQ.t + F, rQ.r + rB_T * a.T_mul(T));
  QFixed = TVector6(0.0);
  for (const TANCFNode* p : FixedNodeList) {
    if (!p->Elements || !p->IndexInElement) continue;
    for (size_t k = 0; k < p->Elements->size(); ++k) {
      const TCustomANCFElement* q = (*p->Elements)[k];
      if (!q->Enabled()) continue;
      // Elements and IndexInElement run in parallel: entry k names an element and this node's
      // position in it. An element with two attached nodes is therefore visited twice, each time
      // for a different node's force.
      const TVector6& f = q->QNodes[size_t((*p->IndexInElement)[k])];
      QFixed.t += f.t;
      QFixed.r += f.r;
    }
  }
  // The elements' moments at the attached nodes (about the rim's origin,
  // global axes) act on the rim's angles through their rates.
  Q.t += QFixed.t;
  Q.r += rB_T * QFixed.r;
  for (int i = 1; i <= 3; ++i) {
    // Adds to the vector, so contributions already there are kept.
    aBVect[CoorIndex + i] += Q.t._[i];
    aBVect[CoorIndex + 3 + i] += Q.r._[i];
  }
}

void TANCFRigidBodyNode::GetMassMatrix(numerics::MatrRPtr aMM) {
  if (!Enabled) return;
  // Rebuilt from nothing on each call, which replaces the sum Init left in rM.
  rM = Zero6();
  for (const TANCFNode* p : FixedNodeList) {
    if (!p->Elements || !p->IndexInElement) continue;
    for (size_t k = 0; k < p->Elements->size(); ++k) {
      const TCustomANCFElement* q = (*p->Elements)[k];
      if (!q->Enabled()) continue;
      const size_t ip = size_t((*p->IndexInElement)[k]);
      if (ip >= q->M0.size()) continue;
      for (int ir = 0; ir < q->NNodes(); ++ir) {
        const TANCFNode* r = q->ENodes[size_t(ir)];
        if (!r || size_t(ir) >= q->M0[ip].size()) continue;
        // The element's blocks of attached nodes are in the rim's motion
        // (translation and global rotation about the rim's origin); the
        // rim's rows and columns of rotation are its angle rates.
        TMatrix6x6 b = q->M0[ip][size_t(ir)];
        // Only the rotation rows are projected here, as p is always a rim node. The columns are
        // projected below only when r is on the rim too, because a free node keeps its own
        // coordinates.
        b.m21 = rB_T * b.m21;
        b.m22 = rB_T * b.m22;
        if (!r->RigidBody && r->CoordIndex >= 0) {
          // The rim's coordinates come last in the tire's block, so rim rows against a free node's
          // columns lie below the diagonal.
          b.AddToMatrix(aMM, CoorIndex, r->CoordIndex, false);
        } else if (p->RigidBody && r->RigidBody == p->RigidBody) {
          b.m12 = b.m12.mul_T(rB_T);
          b.m22 = b.m22.mul_T(rB_T);
          rM.is_self_add(b);
        }
      }
    }
  }
  const TMatrix3 a = A();
  rM.m11 = rM.m11 + TMatrix3(1.0) * Mass;
  // The inertia tensor is turned to global axes as A^T*J*A, then projected on the angle rates from
  // both sides, which keeps it symmetric.
  rM.m22 = rM.m22 + rB_T * a.T_mul(InertiaTensor * a).mul_T(rB_T);
  rM.AddToMatrix(aMM, CoorIndex, CoorIndex, true);
}

double TANCFRigidBodyNode::KineticEnergy() const {
  const TVector3 V = ParentRigidBody ? ParentRigidBody->GetVi0Body() : TVector3(0.0);
  const TVector3 Om = ParentRigidBody ? ParentRigidBody->GetOmi0Body() : TVector3(0.0);
  const TVector3 v = V + Om.x(rc0());
  const TVector3 w = A() * Om;
  return 0.5 * (Mass * v.abs2() + w * (InertiaTensor * w));
}

void TANCFRigidBodyNode::Momentum(TVector3& P, TVector3& H) const {
  const TVector3 V = ParentRigidBody ? ParentRigidBody->GetVi0Body() : TVector3(0.0);
  const TVector3 Om = ParentRigidBody ? ParentRigidBody->GetOmi0Body() : TVector3(0.0);
  const TMatrix3 a = A();
  P = (V + Om.x(rc0())) * Mass;
  H = (R() + rc0()).x(P) + a.T_mul(InertiaTensor * (a * Om));
}

double TANCFRigidBodyNode::GravityEnergy(const TVector3& G) const {
  if (!ParentANCFBody || !ParentANCFBody->UseGravity) return 0;
  // With Mass 10, G = (0, 0, -1) and the centre of mass at height 0.5 the result is 49.05, so the
  // energy grows with height.
  return -9.81 * Mass * G.mul(R() + rc0());
}

// Keeps just the three computed load vectors; the body's motion, rB_T and the applied loads are
// not part of the saved state. One set is held, so a second call overwrites the first.
void TANCFRigidBodyNode::StoreLAState() {
  rQStored = rQ;
  rPressureStored = rPressure;
  QFixedStored = QFixed;
}

void TANCFRigidBodyNode::RestoreLAState() {
  rQ = rQStored;
  rPressure = rPressureStored;
  QFixed = QFixedStored;
}

}  // namespace zq::modules::ancf
