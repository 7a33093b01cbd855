/*
 * Gives each gear, rack or chain pair one scalar velocity equation in the rows of its cut joint.
 * CalcConstraints takes the geometry from fOwner, which SetOwner must have set to the matching
 * pair type; otherwise it returns without writing a row. The residual is body 2 minus body 1, and
 * WriteRows gives the Jacobian the same signs, so the two must change together.
 */
#include "sim/core/joints/SimCutGearing.h"

#include <algorithm>
#include <functional>

#include "base/Messages.h"
#include "sim/forcelaws/GearPairs.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;
using numerics::TVector6;

namespace {

// The key of the disabled-pair message among the element's reports.
constexpr int DisabledGearingReport = -105;

// A null body counts as the resting base, so the residuals need no separate case for it.
TVector3 PointVelocity(const TSimCustomBody* Body, const TVector3& rho) {
  TVector3 v(0.0);
  if (Body) Body->GetBodyVeloc(rho, v, 0, false);
  return v;
}

TVector3 AngularVelocity(const TSimCustomBody* Body) { return Body ? Body->GetOmi0Body() : TVector3(0.0); }

}  // namespace

TSimCutCustomGearing::TSimCutCustomGearing(model::TBasicElement* AParent) : TSimCutJoint(AParent) {
  NMaxConstraints = 1;
  NLocalEquations = 1;
  fOwnJoint = std::make_unique<TSimJoint>();
  fOwnJoint->fsNDOF = 0;
  fOwnJoint->jSubs = TSimBasicElement::isubsParent;
  SetSimJoint(fOwnJoint.get());
}

TSimCutCustomGearing::~TSimCutCustomGearing() {
  // Detaches the joint before it is freed, so the base class does not keep a pointer to it.
  SetSimJoint(nullptr);
  fOwnJoint.reset();
}

void TSimCutCustomGearing::SetOwner(TSimBiLinkElement* Value) { fOwner = Value; }

void TSimCutCustomGearing::ReportDisabled() {
  SetNoForce();
  if (std::find(fReported.begin(), fReported.end(), DisabledGearingReport) != fReported.end()) return;
  fReported.push_back(DisabledGearingReport);
  base::ShowProgramMessage("Error: Disabled gearing", base::mtError, {base::mbOK}, 0, false);
}

template <class F>
void TSimCutCustomGearing::WriteRows(F Entry1, F Entry2) {
  auto row = [&](TSimCustomBody* b, int isubs, numerics::MatrRPtr D, F& entry, double sign, bool add) {
    const TVector6* m = CutJointServices.JointMatrix ? CutJointServices.JointMatrix(isubs) : nullptr;
    if (!b || !m || !D) return;
    for (int a : b->CoordArray) {
      const double x = sign * entry(m[a - 1].t, m[a - 1].r);
      if (add)
        D[1][a] += x;
      else
        D[1][a] = x;
    }
  };
  // Body 1 must go first: it overwrites its entries, and body 2 in the same subsystem adds to
  // them. A shared coordinate with entries 0.3 and 0.5 gets -0.3 and ends at 0.2.
  if (ibody1 > 0) row(SimBody1, isubs1, LocalDeriv1, Entry1, -1, false);
  if (ibody2 > 0) {
    if (isubs1 == isubs2)
      row(SimBody2, isubs1, LocalDeriv1, Entry2, 1, true);
    else
      row(SimBody2, isubs2, LocalDeriv2, Entry2, 1, false);
  }
}

void TSimCutGearing::CalcConstraints(bool Prediction) {
  auto* pair = dynamic_cast<TSimGearing*>(fOwner);
  if (!pair) return;
  if (!pair->Enabled()) return ReportDisabled();
  TSimCutJoint::CalcConstraints(Prediction);
  if (!LocalConstraints[1]) return;
  pair->CalcInitialValues();
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  // The contact points are in body axes, as PointVelocity takes them; the Jacobian needs them as
  // global positions, p1 and p2.
  const TVector3 k1 = pair->LocalPoints[1].add(pair->ro1c.mul(pair->rad1));
  const TVector3 k2 = pair->LocalPoints[2].add(pair->ro2c.mul(pair->rad2));
  const TVector3 o1 = A1.T_mul(k1), o2 = A2.T_mul(k2);
  const TVector3 n = pair->Normal;
  LocalConstraints[1][1] = 0;
  if (beNRight() > 1 && LocalConstraints[2])
    LocalConstraints[2][1] = PointVelocity(SimBody2, k2).sub(PointVelocity(SimBody1, k1)) * n;
  const TVector3 p1 = (SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0)).add(o1);
  const TVector3 p2 = (SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0)).add(o2);
  using E = std::function<double(const TVector3&, const TVector3&)>;
  // The columns hold the translation t at the global origin and the rotation w, so t - p x w is
  // the velocity at p: t = 0, w = (0, 0, 1) and p = (2, 0, 0) give (0, 2, 0). E gives both lambdas
  // the single type F that WriteRows needs.
  WriteRows(E([&](const TVector3& t, const TVector3& w) { return n * t.sub(p1.x(w)); }),
            E([&](const TVector3& t, const TVector3& w) { return n * t.sub(p2.x(w)); }));
}

void TSimCutRack::CalcConstraints(bool Prediction) {
  auto* pair = dynamic_cast<TSimRack*>(fOwner);
  if (!pair) return;
  if (!pair->Enabled()) {
    ReportDisabled();
    // ReportDisabled clears the force of the cut joint; the pair is a separate element with its
    // own force.
    pair->SetNoForce();
    return;
  }
  TSimCutJoint::CalcConstraints(Prediction);
  if (!LocalConstraints[1]) return;
  pair->CalcInitialValues();
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  const TVector3 r1 = SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0);
  const TVector3 r2 = SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0);
  const TVector3 u = A2.T_mul(pair->e2).Normalized();
  const TVector3 q2 = pair->LocalPoints[2].add(pair->e2.mul(pair->x0));
  const TVector3 P = r2.add(A2.T_mul(q2));
  // The same global point P in body 1 axes. Both velocities are compared at one place, so one
  // entry function serves both bodies.
  const TVector3 q1 = A1.mul(P.sub(r1));
  LocalConstraints[1][1] = 0;
  if (beNRight() > 1 && LocalConstraints[2])
    LocalConstraints[2][1] = PointVelocity(SimBody2, q2).sub(PointVelocity(SimBody1, q1)) * u;
  using E = std::function<double(const TVector3&, const TVector3&)>;
  const E entry([&](const TVector3& t, const TVector3& w) { return u * t.sub(P.x(w)); });
  WriteRows(entry, entry);
}

void TSimCutChainGear::CalcConstraints(bool Prediction) {
  auto* pair = dynamic_cast<TSimChainGear*>(fOwner);
  if (!pair) return;
  TSimCutJoint::CalcConstraints(Prediction);
  if (!LocalConstraints[1]) return;
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  // The ratio is folded into s1. With ratio 2, rates 3 on body 1 and 6 on body 2 leave 6 - 2 * 3 =
  // 0.
  const TVector3 s1 = A1.T_mul(pair->e1).Normalized().mul(pair->nGearRatio);
  const TVector3 s2 = A2.T_mul(pair->e2).Normalized();
  LocalConstraints[1][1] = 0;
  if (beNRight() > 1 && LocalConstraints[2])
    LocalConstraints[2][1] = AngularVelocity(SimBody2) * s2 - AngularVelocity(SimBody1) * s1;
  using E = std::function<double(const TVector3&, const TVector3&)>;
  WriteRows(E([&](const TVector3&, const TVector3& w) { return s1 * w; }),
            E([&](const TVector3&, const TVector3& w) { return s2 * w; }));
}

TSimCutJoint* GearCutJointOf(TObject& Element) {
  auto* pair = dynamic_cast<TSimCustomGearing*>(&Element);
  TSimCutJoint* cut = pair ? pair->jGearing.get() : nullptr;
  if (cut && !cut->LocalDeriv1) cut->Init();
  return cut;
}

}  // namespace zq::sim
