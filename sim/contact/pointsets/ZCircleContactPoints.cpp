/*
 * Computes the force at one contact point between a circle and a surface, puts it on the two
 * bodies, and offers switches for a whole list of points. CalculateAndAddForces starts from the
 * geometry stored in the point and works in order: normal direction, relative velocity, normal
 * force, friction, then rolling and spin resistance, since the later parts scale with the normal
 * load. The elastic friction keeps its memory in FrictionData, while the reversal watch uses
 * PreviousV, DivergeIndex and SafeMode. The owner supplies the coefficients and receives the
 * Jacobian blocks.
 */
#include "sim/contact/pointsets/ZCircleContactPoints.h"

#include <cmath>

#include "model/forces/ContactZSurface.h"
#include "sim/contact/basic/ContactVectors.h"
#include "sim/contact/basic/SimZContacts.h"
#include "sim/core/model/SimElements.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

TContactPoint::TContactPoint(TSimZCircleContact* aOwner) : fContactMaterial1("сталь"), fOwner(aOwner) {}

void TContactPoint::SetEnabled(bool Value) {
  fEnabled = Value;
  // A point enabled again later must not be pulled back towards the place where it gripped before.
  if (!Value) SetInitialState();
}

void TContactPoint::SetInitialState() {
  TPtSfFriction& d = FrictionData;
  d.fContact = d.fGrip = d.PrevGripState = d.PrevContactState = d.SafeMode = false;
  d.CurtV = d.CurtR = d.GripR = d.FrictionFrc = d.StartFrc = d.PrevFrc = d.PrevV = d.PrevR = TVector3(0.0);
  d.GripCount = d.SlipCount = d.DivergeIndex = 0;
}

void TContactPoint::CalculateAndAddForces() {
  // Cleared ahead of the early returns, so a disabled or unloaded point shows zeros and not the
  // forces of the evaluation before.
  fContactForce = fContactMoment = fNormalForce = fFrictionForce = TVector3(0.0);
  TSimZCircleContact& o = *fOwner;
  if (!fEnabled) {
    o.NormalForce = o.FrictionForce = TVector3(0.0);
    return;
  }
  const TContactRunFlags flags = ContactRunFlags();
  const bool jacobians = flags.UseJacobians && !flags.ReplayingResults;
  const TMatrix3& A = o.A10;
  const bool body1 = o.ibody1 > 0 && o.SimBody1;
  const bool body2 = o.ibody2 > 0 && o.SimBody2;

  // The normal: from the point to the circle centre, unless that leans more
  // than about 75 degrees from the vertical; or the surface's.
  const auto* data = dynamic_cast<model::TZContact*>(o.Owner);
  const bool circleNormal = data && data->NormalDirection() == model::ndCircle;
  TVector3 n = fNormal;
  if (o.fContactPointType != cptPolylineContact && circleNormal) {
    // Roc and Ro1 are in body 1's axes; the transposed matrix turns their difference into the axes
    // fNormal uses.
    n = SafeUnit(A.T_mul(o.Roc.sub(Ro1)));
    if (n._[3] < 0.258) n = fNormal;
  }
  // Rebuilt here because n may just have been replaced, and the elastic friction is resolved along
  // both tangents.
  Tangents[2] = n.x(Tangents[1]);

  const TVector3 w1 = body1 ? ContactBodyVeloc(o.SimBody1, o.ibody1, Ro1) : TVector3(0.0);
  const TVector3 w2 = body2 ? ContactBodyVeloc(o.SimBody2, o.ibody2, Ro2) : TVector3(0.0);
  const TVector3 u = body2 ? w1.sub(w2) : w1;
  const double dd = u.mul(n);
  // dd is positive when body 1 moves away along n, so damping lowers the force on parting and
  // raises it on approach. With stiffness 1e6, damping 2000 and Z = -0.001, parting at 0.2 gives
  // 1000 - 400 = 600 and approaching at 0.2 gives 1400.
  const double N = o.ncStiffness * std::fabs(Z) - o.ncDamping * dd;
  // The surface cannot pull. The negated test also leaves on NaN, which would otherwise reach the
  // bodies.
  if (!(N > 0)) return;

  fNormalForce = n.mul(N);
  o.n0 = n;
  const double Nf = o.ConstantFriction ? o.ConstantNormal : N;
  double GAlpha = 0, GAlpha2 = 0;
  bool keep = false;
  ContactTreeWeights(o, GAlpha, GAlpha2, keep);
  const TVector3 arm = A.T_mul(Ro1);
  // Under the element-wise solver the owner's block is handed on once for
  // all its points: each point adds its share to it. Otherwise each point's
  // block goes to the bodies as it is made.

  if (o.ffr0 > 0) {
    const TVector3 ut = u.sub(n.mul(u.mul(n)));
    const double g = ut.abs();
    CurrentV = ut;
    // Sliding that turns round between evaluations against the last
    // accepted step hints at a friction limit cycle.
    if (CurrentV.abs() > o.vStar && PreviousV.abs() > o.vStar && CurrentV.mul(PreviousV) < 0) {
      // Four reversals in a row bring the count to 4 and switch safe mode on. Each evaluation
      // without one takes 1 off, so leaving takes four of them, or a speed below a fifth of vStar.
      ++DivergeIndex;
      if (DivergeIndex > 3) SafeMode = true;
    } else if (DivergeIndex > 0) {
      --DivergeIndex;
      if (DivergeIndex == 0) SafeMode = false;
    }
    if (SafeMode && CurrentV.abs() < o.vStar / 5) {
      SafeMode = false;
      DivergeIndex = 0;
    }
    if (o.ElasticTangential) {
      TPtSfFriction& d = FrictionData;
      d.CurtV = TVector3(ut.mul(Tangents[1]), ut.mul(Tangents[2]), 0.0);
      d.KFriction = o.StribeckFunction(d.CurtV.abs());
      d.KFriction0 = o.ffr0;
      d.KStiff = o.ncStiffness;
      d.KDiss = o.ncDamping;
      d.NForce = Nf;
      const double dt = o.LocalT() - o.LastStepTime;
      // The deflection is rebuilt from the stored PrevR, so repeated evaluations within one step
      // do not pile up. A point that was not gripping starts undeflected.
      d.CurtR = d.PrevGripState ? d.PrevR.add(d.CurtV.mul(dt)) : TVector3(0.0);
      d.ComputeFrictionForce();
      fFrictionForce = Tangents[1].mul(d.FrictionFrc._[1]).add(Tangents[2].mul(d.FrictionFrc._[2]));
      if (o.Stiff() && jacobians) {
        const double damp = d.fGrip ? GAlpha * (o.ncDamping + dt * o.ncStiffness * o.ncFactor + Nf * o.nDissFactor)
                                    : GAlpha * Nf * o.nDissFactor;
        o.AddJacobian(damp, arm, flags.DoParallelForce);
      }
    } else if (g > 0) {
      const TVector3 t = ut.mul(1.0 / g);
      const double mu = o.StribeckFunction(g);
      double F;
      // Both laws give -mu * Nf at g = vStar, so the force does not jump there; at a quarter of
      // vStar it is a quarter of that. Safe mode stays on the sloped line at higher speeds too,
      // which lets the force pass through zero smoothly when sliding turns round.
      if (g < o.vStar || SafeMode) {
        F = -mu * Nf * g / o.vStar;
        if (jacobians) o.AddJacobian(GAlpha * Nf * mu / o.vStar, arm, flags.DoParallelForce);
      } else {
        F = -mu * Nf;
        if (o.Stiff() && jacobians) o.AddJacobian(GAlpha * Nf * o.nDissFactor, arm, flags.DoParallelForce);
      }
      fFrictionForce = t.mul(F);
    }
  } else if (o.Stiff() && jacobians) {
    o.AddJacobian(0, arm, flags.DoParallelForce);
  }
  fContactForce = fNormalForce.add(fFrictionForce);

  // Rolling and spin resistance.
  TVector3 M(0.0);
  if (o.nkroll > 0 || o.nkspin > 0) {
    // Body 2 minus body 1, the reverse of u: a moment along w drags body 1 towards the rotation of
    // body 2 and thus resists the relative turning.
    const TVector3 w = ContactBodyOmega(o.SimBody2, o.ibody2).sub(ContactBodyOmega(o.SimBody1, o.ibody1));
    const double s = w.mul(n);
    const TVector3 wr = w.sub(n.mul(s));
    if (o.nkroll > 0) {
      const double c = wr.abs();
      M = M.add(SafeUnit(wr).mul(c > o.vStar ? o.nkroll * Nf : o.nkroll * Nf * c / o.vStar));
    }
    if (o.nkspin > 0)
      M = M.add(n.mul(std::fabs(s) > o.vStar ? o.nkspin * Nf * SignOf(s) : o.nkspin * Nf * s / o.vStar));
  }

  // Here the result is only stored, as a moment about body 1's origin in the axes of n; no load is
  // added to a body on this path.
  if (flags.DoParallelForce) {
    fContactMoment = arm.x(fContactForce).add(M);
    return;
  }
  if (body1) {
    const TVector3 m1 = A.mul(M).add(Ro1.x(A.mul(fContactForce)));
    if (SimBodyLoads.AddLoad) SimBodyLoads.AddLoad(*o.SimBody1, fContactForce, m1, true, true);
    o.NormalForce = fNormalForce;
    o.r10 = R0;
    o.FrictionForce = fFrictionForce;
  }
  if (body2) {
    // The opposite force at the same place and the opposite resistance
    // moment, in body 2's axes about its origin.
    const TMatrix3& A2 = o.A20;
    const TVector3 F2 = A2.mul(fContactForce.mul(-1.0));
    const TVector3 m2 = A2.mul(M).mul(-1.0).add(Ro2.x(F2));
    if (SimBodyLoads.AddLoad) SimBodyLoads.AddLoad(*o.SimBody2, fContactForce.mul(-1.0), m2, true, true);
  }
}

// ---------------------------------------------------------------- list

int TContactPointList::GetNumberOfEnabledPoints() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Enabled()) ++n;
  return n;
}

void TContactPointList::SetEnabledToAll(bool aEnabled) {
  for (int i = 0; i < Count(); ++i) Get(i)->SetEnabled(aEnabled);
}

void TContactPointList::SetEngagedToAll(bool aEngaged) {
  for (int i = 0; i < Count(); ++i) Get(i)->SetEngaged(aEngaged);
}

// Meant to follow a search that has set the engaged flags: the flag alone does not stop a force,
// and this call is what turns it into a disabled point with its friction memory cleared.
void TContactPointList::SetAllNotEngagedToNotEnabled() {
  for (int i = 0; i < Count(); ++i)
    if (!Get(i)->Engaged()) Get(i)->SetEnabled(false);
}

}  // namespace zq::sim
