// What a simulation joint reads back from its bodies: the two bodies, their
// extreme masses and inertias with the penalty parameters they give, the
// joint point, and the coordinates and velocities of a six-degree-of-freedom
// joint or a free joint from the bodies' motion.

#include <algorithm>
#include <cmath>

#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/SymbolicPosition.h"
#include "model/joints/FictJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DyxSt.h"
#include "numerics/Orientation.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/SimJointCoordinates.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The axes (1..3) of the rotation sequences: R = R_a(phi1) R_b(phi2) R_c(phi3).
constexpr int SequenceAxes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                                     {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
// The sequence of the same axes in the opposite order.
constexpr int ReversedSequence[12] = {0, 3, 6, 1, 5, 4, 2, 7, 8, 9, 10, 11};

TVector3 Unit(int k) {
  TVector3 e(0.0);
  e[k] = 1;
  return e;
}

}  // namespace

TVector3 SequenceAngleRates(int Seq, const TMatrix3& R, double Phi1, const TVector3& Om) {
  const int a = SequenceAxes[Seq][0], b = SequenceAxes[Seq][1], c = SequenceAxes[Seq][2];
  const TVector3 eb = TMatrix3::rot(Unit(a), Phi1).mul(Unit(b));
  const TVector3 n = Unit(a).x(eb);
  const TVector3 cv(R._[1][c], R._[2][c], R._[3][c]);
  TVector3 rates(0.0);
  rates[2] = eb.mul(Om);
  // At the singular orientation d vanishes up to round-off.
  const double d = n.mul(cv);
  rates[3] = std::fabs(d) > 1e-12 ? n.mul(Om) / d : 0.0;
  rates[1] = Om[a] - cv[a] * rates[3];
  return rates;
}

const model::TZQMBSObject* TSimJoint::JointModel() const {
  if (fModelOf != jdata) {
    fModelOf = jdata;
    fModel = jdata ? model::ElementModelObject(jdata) : nullptr;
  }
  return fModel;
}

TSimRigidBody* TSimJoint::GetsBody(int index) const {
  int body = 0, subs = 0;
  if (index == 1) {
    body = jBody1;
    subs = Subs1();
  } else if (index == 2) {
    body = jBody2;
    subs = Subs2();
  } else {
    return nullptr;
  }
  if (body <= 0) return nullptr;
  const TSimSubsystem* s = GetSimSubsystem(subs);
  TSimRigidBody* found = s ? dynamic_cast<TSimRigidBody*>(s->ArrayOfBody.GetItem(body)) : nullptr;
  // A body rigidly fixed to another (not the base) hands over to the body
  // that carries it: its simulation body, else the subsystem's body made
  // for it. At most one step per body of the subsystem.
  for (int steps = 0; found && found->ParentBody && steps < s->ArrayOfBody.Count(); ++steps) {
    model::TBody* carrier = found->ParentBody->IsFixedTo();
    if (!carrier || carrier == model::Base0Body || carrier == found->ParentBody) break;
    auto* next = dynamic_cast<TSimRigidBody*>(carrier->SimulationElement);
    if (!next) next = dynamic_cast<TSimRigidBody*>(s->ArrayOfBody.GetItem(s->SimBodyIndex(carrier)));
    if (!next || next == found) break;
    found = next;
  }
  return found;
}

namespace {

double Trace(const TMatrix3& m) { return m._[1][1] + m._[2][2] + m._[3][3]; }

double Larger(double a, double b) {
  const double r = std::max(a, b);
  return r == 0 ? 1.0 : r;
}

double Smaller(double a, double b) {
  double r = std::min(a, b);
  if (r == 0) r = a > 0 ? a : b;
  return r == 0 ? 1.0 : r;
}

}  // namespace

double TSimJoint::MaxBodyMass() const {
  const TSimRigidBody *a = GetsBody(1), *b = GetsBody(2);
  return Larger(a ? a->FMass : 0.0, b ? b->FMass : 0.0);
}

double TSimJoint::MinBodyMass() const {
  const TSimRigidBody *a = GetsBody(1), *b = GetsBody(2);
  return Smaller(a ? a->FMass : 0.0, b ? b->FMass : 0.0);
}

double TSimJoint::MaxBodyInertia() const {
  const TSimRigidBody *a = GetsBody(1), *b = GetsBody(2);
  return Larger(a ? Trace(a->FInertiaTensor) : 0.0, b ? Trace(b->FInertiaTensor) : 0.0);
}

double TSimJoint::MinBodyInertia() const {
  const TSimRigidBody *a = GetsBody(1), *b = GetsBody(2);
  return Smaller(a ? Trace(a->FInertiaTensor) : 0.0, b ? Trace(b->FInertiaTensor) : 0.0);
}

void TSimJoint::UpdatePPStiffness(int StiffnessType, double Frequency, double DampingRatio) {
  constexpr double FourPi2 = 39.47841760435743;
  constexpr double TwoPi = 6.283185307179586;
  if (StiffnessType != 2) {
    const double m = StiffnessType == 1 ? MinBodyMass() : MaxBodyMass();
    ppStiffness = Frequency * FourPi2 * Frequency * m;
    ppDamping = 2 * DampingRatio * std::sqrt(ppStiffness * m);
    const double J = StiffnessType == 1 ? MinBodyInertia() : MaxBodyInertia();
    ppAStiffness = Frequency * FourPi2 * Frequency * J;
    ppADamping = 2 * DampingRatio * std::sqrt(ppAStiffness * J);
  }
  // The frequencies are those the smaller body sees, whatever the type.
  if (ppStiffness > 0) {
    ppFreqL = std::sqrt(std::fabs(ppStiffness / MinBodyMass())) / TwoPi;
    ppBetaL = ppDamping / 2 / std::sqrt(ppStiffness * MinBodyMass());
  } else {
    ppFreqL = ppBetaL = 0;
  }
  if (ppAStiffness > 0) {
    ppFreqA = std::sqrt(std::fabs(ppAStiffness / MinBodyInertia())) / TwoPi;
    ppBetaA = ppADamping / 2 / std::sqrt(ppAStiffness * MinBodyInertia());
  } else {
    ppFreqA = ppBetaA = 0;
  }
}

TVector3 TSimJoint::GetJointPoint(int ActsOnBody) const {
  if (!jdata) return TVector3(0.0);
  int body = jBody1, subs = Subs1();
  TVector3 P(0.0);
  if (sJointType == model::jtRod || sJointType == model::jtMate) {
    P = jdata->GetPoints(ActsOnBody == 2 ? 2 : 1);
    if (ActsOnBody == 2) {
      body = jBody2;
      subs = Subs2();
    }
  } else {
    // The joint's frame point on body 1 as the joint's chain places it.
    P = jdata->JointPoint();
  }
  if (body > 0) return GetPoint(body, subs, P);
  const TSimSubsystem* s = GetSimSubsystem(subs);
  return s ? s->ssOrientation.mul(P).add(s->ssPosition) : P;
}

void TSimJoint::ComputeJointCoordinates(bool CorrectAngles, int NDOFMax) {
  if (sNDOF() < NDOFMax || !jdata) return;
  const TSimSubsystem* s1 = GetSimSubsystem(Subs1());
  const TSimSubsystem* s2 = GetSimSubsystem(Subs2());
  const TSimCustomBody* P = s1 ? s1->ArrayOfBody.GetItem(jBody1) : nullptr;
  const TSimCustomBody* C = s2 ? s2->ArrayOfBody.GetItem(jBody2) : nullptr;
  if (!C) return;
  // The parent frame: the base placement of the joint's model object on
  // the base, else the parent body's.
  TVector3 RP(0.0);
  TMatrix3 MP(1.0);
  if (jBody1 == 0) {
    if (const model::TZQMBSObject* owner = model::ElementModelObject(jdata)) {
      RP = owner->basePosition;
      MP = owner->baseOrientation.T();
    }
  } else if (P) {
    RP = P->GetRi0Body();
    MP = P->GetAi0Body();
  }
  const TVector3 r = MP.mul(C->GetRi0Body().sub(RP));
  const TMatrix3 A = MP.mul(C->GetAi0Body().T());
  if (jdata->ElementType() == model::jtFictitious) {
    FreeJointCoordinates(r, A, MP, P, C, CorrectAngles);
    return;
  }
  if (jdata->ElementType() != model::jtSixDof) return;
  auto* six = dynamic_cast<model::T6DofJoint*>(jdata->GeneralizedData());
  double* coords = jdata->SLocalCoordArray;
  double* veloc = jdata->SLocalVelocArray;
  if (!six || !coords || !veloc) return;
  const int seq = std::clamp(six->AnglesTypeIndex(), 0, 11);
  const TVector3 p1 = six->Position(1)->Position(), p2 = six->Position(2)->Position();
  const TMatrix3 F1 = six->Position(1)->Orientation(), F2 = six->Position(2)->Orientation();
  const TVector3 POm = P ? P->GetOmi0Body() : TVector3(0.0);
  const TVector3 PV = P ? P->GetVi0Body() : TVector3(0.0);
  // Relative angular velocity and parent-frame velocity, in parent axes.
  // Both directions use the parent frame MP, so a joint on a turned base
  // gets its rates in the base's axes.
  const TVector3 Om = MP.mul(C->GetOmi0Body().sub(POm));
  const TVector3 Vrel = MP.mul(C->GetVi0Body().sub(PV));
  const TVector3 OmP = MP.mul(POm);

  if (jDirection > 0) {
    const TVector3 u = Om.x(A.mul(p2)).add(Vrel).sub(OmP.x(r));
    const TVector3 x = F1.T_mul(r.sub(p1).add(A.mul(p2)));
    const TVector3 v = F1.T_mul(u);
    const TVector3 OmJ = F1.T_mul(Om);
    const TMatrix3 R = F1.T().mul(A).mul(F2);
    TVector3 phi;
    R.GetAngles(seq, phi._[1], phi._[2], phi._[3]);
    const TVector3 rates = SequenceAngleRates(seq, R, phi[1], OmJ);
    int k = 0;
    for (int i = 1; i <= 6; ++i) {
      const model::TET* et = six->GetETDOF(i - 1);  // counted from 0
      if (!et || !et->Enabled()) continue;
      if (i <= 3) {
        coords[k] = x[i];
        veloc[k] = v[i];
      } else {
        coords[k] = CorrectAngles ? numerics::AngleNearReference(phi[i - 3], coords[k]) : phi[i - 3];
        veloc[k] = rates[i - 3];
      }
      ++k;
    }
    return;
  }
  // Reversed: frame 1 on the child, frame 2 on the parent.
  const TVector3 u = Om.x(A.mul(p1)).add(Vrel).sub(OmP.x(r));
  TVector3 x = F2.T_mul(r.sub(p2).add(A.mul(p1)));
  TVector3 v = F2.T_mul(u);
  const TVector3 OmJ = F2.T_mul(Om);
  const TMatrix3 R = F2.T().mul(A).mul(F1);
  v = v.sub(OmJ.x(x));
  x = R.T_mul(x);
  v = R.T_mul(v);
  const int rseq = ReversedSequence[seq];
  TVector3 phi;
  R.GetAngles(rseq, phi._[1], phi._[2], phi._[3]);
  const TVector3 rates = SequenceAngleRates(rseq, R, phi[1], OmJ);
  for (int i = 1; i <= 3; ++i) {
    coords[i - 1] = CorrectAngles ? numerics::AngleNearReference(phi[i], coords[i - 1]) : phi[i];
    veloc[i - 1] = rates[i];
    coords[i + 2] = x[4 - i];
    veloc[i + 2] = v[4 - i];
  }
}

void TSimJoint::FreeJointCoordinates(const TVector3& r, const TMatrix3& A, const TMatrix3& MP, const TSimCustomBody* P,
                                     const TSimCustomBody* C, bool KeepSign) {
  // A free joint always runs from body 1 to body 2; a cut one has no
  // coordinates.
  auto* f = dynamic_cast<model::TFictJoint*>(jdata->JointData());
  double* coords = jdata->SLocalCoordArray;
  double* veloc = jdata->SLocalVelocArray;
  if (!f || f->CutJoint() || jDirection <= 0 || !coords || !veloc) return;
  // The joint's own kinematics: r = p1 + c - A p2 with A the rotation of the
  // Euler parameters e, v = c' + om x (-A p2) and om = 2 E(e) e', all in
  // body 1's axes. Read backwards from the bodies' motion.
  const TVector3 p1 = f->nAttachmentPoints[0], p2 = f->nAttachmentPoints[1];
  const TVector3 Ap2 = A.mul(p2);
  const TVector3 POm = P ? P->GetOmi0Body() : TVector3(0.0);
  const TVector3 PV = P ? P->GetVi0Body() : TVector3(0.0);
  const TVector3 Om = MP.mul(C->GetOmi0Body().sub(POm));
  const TVector3 Vrel = MP.mul(C->GetVi0Body().sub(PV));
  const TVector3 OmP = MP.mul(POm);
  const TVector3 c = r.sub(p1).add(Ap2);
  const TVector3 cd = Om.x(Ap2).add(Vrel).sub(OmP.x(r));
  int k = 0;
  for (int comp = 1; comp <= 3; ++comp) {
    if (!f->TranslationsEnabled[size_t(comp - 1)]) continue;
    coords[k] = c[comp];
    veloc[k] = cd[comp];
    ++k;
  }
  double e[4];
  numerics::MatrixToEulerParams(A, e[0], e[1], e[2], e[3]);
  // e and -e are one orientation: keep the sign the parameters had, so
  // that they run on continuously.
  if (KeepSign && e[0] * coords[k] + e[1] * coords[k + 1] + e[2] * coords[k + 2] + e[3] * coords[k + 3] < 0)
    for (double& x : e) x = -x;
  // e' = E(e)^T om / 2, the inverse of om = 2 E(e) e' for unit e.
  const double ed[4] = {(-e[1] * Om[1] - e[2] * Om[2] - e[3] * Om[3]) / 2,
                        (e[0] * Om[1] + e[3] * Om[2] - e[2] * Om[3]) / 2,
                        (-e[3] * Om[1] + e[0] * Om[2] + e[1] * Om[3]) / 2,
                        (e[2] * Om[1] - e[1] * Om[2] + e[0] * Om[3]) / 2};
  for (int i = 0; i < 4; ++i) {
    coords[k + i] = e[i];
    veloc[k + i] = ed[i];
  }
}

void TSimJoint::ComputeResults() {
  if (!jdata || jdata->NResults() <= 0 || jdata->Results.empty()) return;
  const TSimSubsystem* ss = GetSimSubsystem(jSubs);
  if (!ss) return;
  jdata->AddResults();
  const size_t row = jdata->Results[0].size() - 1;
  size_t k = 0;
  auto put = [&](double v) {
    if (k < jdata->Results.size() && row < jdata->Results[k].size()) jdata->Results[k][row] = float(v);
    ++k;
  };
  const int s = sCoorIndex, n = sNDOF();
  const numerics::VectRPtr vectors[3] = {ss->xss[1], ss->xss[2], ss->IntegrSet.dx[3]};
  for (const numerics::VectRPtr& V : vectors)
    for (int i = s + 1; i <= s + n; ++i) put(V && i >= 1 && i <= ss->VarCount() ? V[i] : 0.0);
  if (n != 6) {
    for (const TVector3* v : {&jForce, &jMoment}) {
      for (int c = 1; c <= 3; ++c) put((*v)[c]);
      put(v->abs());
    }
  }
  const int nf = jdata->JointForceCount();
  for (int i = 0; i < nf && size_t(i) < jdata->LocalJointForces.size(); ++i) put(jdata->LocalJointForces[size_t(i)]);
}

bool TSimJoint::SetDesiredVelocity(TVector3& V) {
  model::TJoint* J = jdata;
  TSimSubsystem* ss = GetSimSubsystem(jSubs);
  if (!J || !ss || !ss->xss[2]) return false;
  const bool onBase1 = J->Body1() && J->Body1() == model::Base0Body;
  const bool onBase2 = J->Body2() && J->Body2() == model::Base0Body;
  const int kind = J->ElementType();
  if (((fsNDOF == 6 && onBase1) || onBase2) && kind >= 0 && kind <= 3) {
    TVector3 t[3];
    int slot[3] = {0, 0, 0};
    int k = 0;
    for (int j = 1; j <= 6; ++j) {
      model::TET* et = J->GetETEnabledVariable(jDirection < 0 ? 6 - j : j - 1);
      if (!et || et->ETType() != model::etTV) continue;
      const size_t e = size_t(sCoorIndex + j - 1);
      if (k >= 3 || e >= ss->SJointMatrix.size()) return false;
      t[k] = ss->SJointMatrix[e].t;
      slot[k++] = j;
    }
    if (k != 3) return false;
    // sum w_k t_k = V by Cramer's rule on the columns t_k.
    auto det = [](const TVector3& a, const TVector3& b, const TVector3& c) { return a.mul(b.x(c)); };
    const double d = det(t[0], t[1], t[2]);
    const double scale = std::sqrt(t[0].abs2() * t[1].abs2() * t[2].abs2());
    if (!(std::fabs(d) > 1e-12 * scale)) return false;
    const TVector3 w(det(V, t[1], t[2]) / d, det(t[0], V, t[2]) / d, det(t[0], t[1], V) / d);
    for (int i = 0; i < 3; ++i) ss->xss[2][sCoorIndex + slot[i]] = w[i + 1];
    V = w;
    return true;
  }
  if ((fsNDOF == 7 && onBase1) || (onBase2 && kind == 4)) ss->xss[2][sCoorIndex + 1] = V[1];
  return false;
}

}  // namespace zq::sim
