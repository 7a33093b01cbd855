/*
 * Finds where a sphere, circle or point on body 1 touches a plane or sphere on body 2, and how
 * hard. The Compute methods share one path: clear old results, refresh the body matrices, build
 * the normal n0 and the penetration, take a spring force, add damping from the relative velocity
 * v21, and hand the scalar force to AddForces. That call needs n0, v21 and the arms r1cont and
 * r2cont set beforehand. ForceComputed becomes true only after it, so an early return means no
 * load. The sphere pair also remembers in ContactExists whether it was touching, which its
 * adhesion depends on.
 */
#include "sim/contact/basic/SimPlaneContacts.h"

#include <cmath>

#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

// ---------------------------------------------------------------- plane

TSimPlaneContact::TSimPlaneContact(model::TBasicElement* AParent) : TSimBasicContact(AParent) {
  if (auto* p = dynamic_cast<model::TPlaneContact*>(Owner)) {
    const TVector3 n = p->PlaneNormal();
    // The unit normal is written back to the input data too. A zero normal is left as it is, and
    // RefreshExpressions rereads the plane's point but not its normal.
    if (n.abs() > 0) p->SetPlaneNormal(n.mul(1.0 / n.abs()));
    pNormal = p->PlaneNormal();
  }
}

void TSimPlaneContact::RefreshExpressions(bool ForcesOnly) {
  TSimBasicContact::RefreshExpressions(ForcesOnly);
  auto* p = dynamic_cast<model::TPlaneContact*>(Owner);
  if (!p) return;
  for (int k = 1; k <= 3; ++k) pPoint._[k] = ExpressionValue(p->GetPlanePoint(k));
  nminX = ExpressionValue(p->minX);
  nmaxX = ExpressionValue(p->maxX);
  // Equal or reversed limits, such as 0 and 0, mean a plane without limits.
  LimitedX = nmaxX > nminX;
}

// Needs A20 up to date, so UpdateMatrices must run first. For a base body 2 the plane's data are
// already global.
void TSimPlaneContact::GlobalPlane(TVector3& P, TVector3& n) const {
  if (ibody2 < 1 || !SimBody2) {
    P = pPoint;
    n = pNormal;
  } else {
    P = BodyPoint(2, pPoint);
    n = A20.T_mul(pNormal);
  }
}

// ---------------------------------------------------------------- sphere-plane

TSimSpherePlaneContact::TSimSpherePlaneContact(model::TBasicElement* AParent) : TSimPlaneContact(AParent) {
  ParentContact = dynamic_cast<model::TContPlaneSphere*>(Owner);
}

void TSimSpherePlaneContact::RefreshExpressions(bool ForcesOnly) {
  TSimPlaneContact::RefreshExpressions(ForcesOnly);
  if (!ParentContact) return;
  radius = ExpressionValue(ParentContact->Radius());
  cRolling = radius * 0.001;
  SetOmStarFromRadius(radius);
  for (int k = 1; k <= 3; ++k) roc._[k] = ExpressionValue(ParentContact->GetCenterPoint(k));
  omRolling = TVector3(0.0);
}

// Results are cleared before the Enabled test, so a disabled contact does not keep those of its
// last evaluation.
bool TSimSpherePlaneContact::StartCompute() {
  ForceComputed = false;
  Delta = 0;
  Moment = TVector3(0.0);
  ClearContactResults();
  if (!Enabled()) return false;
  UpdateMatrices();
  return true;
}

void TSimSpherePlaneContact::Compute() {
  if (!StartCompute()) return;
  r1 = BodyPoint(1, roc);
  TVector3 P(0.0);
  GlobalPlane(P, n0);
  // Height of the sphere's centre over the plane. With radius 0.1, h 0.098 and ncStiffness 1e6 the
  // spring gives 2000; approach at 0.1 with ncDamping 1000 raises it to 2100.
  const double h = r1.sub(P).mul(n0);
  if (h > radius) return;
  double f = (radius - h) * ncStiffness;
  // The arm of the contact point from body 1's origin and from body 2's.
  r1cont = A10.T_mul(roc).sub(n0.mul(radius));
  const TVector3 rc = BodyOrigin(1).add(r1cont);
  if (ibody2 > 0) r2cont = rc.sub(BodyOrigin(2));
  if (ncDamping > 0 || ffr0 > 0) {
    // Body 2 moves with the contact point: on a turning plane the ball is
    // carried along.
    v21 = BodyVeloc(1, roc).add(BodyOmega(1).x(n0.mul(-radius)));
    if (ibody2 > 0) {
      TVector3 v2(0.0);
      SimBody2->GetBodyVeloc(r2cont, v2, 0, true);
      v21 = v21.sub(v2);
    }
    f -= ncDamping * v21.mul(n0);
  } else {
    v21 = TVector3(0.0);
  }
  // Damping may cancel the spring force on a fast rebound but must not make the plane pull.
  if (f < 0) return;
  Delta = radius - h;
  AddForces(f);
  ForceComputed = true;
}

// ---------------------------------------------------------------- circle-plane

TSimCirclePlaneContact::TSimCirclePlaneContact(model::TBasicElement* AParent) : TSimSpherePlaneContact(AParent) {
  if (auto* c = dynamic_cast<model::TContPlaneCircle*>(Owner)) {
    const TVector3 n = c->CircleNormal();
    if (n.abs() > 0)
      CircleNormal = n.mul(1.0 / n.abs());
    else
      CircleNormal = TVector3(0.0);
  }
  // Without an axis the circle's lowest point is undefined, so the contact is switched off.
  if (CircleNormal.abs() == 0) SetEnabled(false);
}

void TSimCirclePlaneContact::Init() {
  TSimSpherePlaneContact::Init();
  NormalsCoinsides = false;
}

void TSimCirclePlaneContact::Compute() {
  StickingForce = TVector3(0.0);
  J11[1][1] = J11[1][2] = J11[2][1] = J11[2][2] = TMatrix3(0.0);
  if (!StartCompute() || CircleNormal.abs() == 0) return;
  const TContactRunFlags flags = ContactRunFlags();
  const int mode = flags.LinearAnalysisMode;
  r1 = BodyPoint(1, roc);
  const TVector3 c = A10.T_mul(CircleNormal);
  TVector3 P(0.0);
  GlobalPlane(P, n0);
  // The arm from the centre to the circle's lowest point.
  TVector3 u = c.x(c.x(n0));
  const double lu = u.abs();
  if (lu == 0) {
    // Axis along the normal: the centre touches.
  } else if (lu < 0.001) {
    NormalsCoinsides = true;
    // Close to parallel the arm shrinks in proportion instead of being normalised, so the contact
    // point slides to the centre without a jump. A length of 0.0005 gives half the radius, and
    // 0.001 meets the full radius of the branch below.
    u = u.mul(1000.0);
  } else {
    NormalsCoinsides = false;
    u = u.mul(1.0 / lu);
  }
  u = u.mul(radius);
  const TVector3 L = r1.add(u);
  const TVector3 d = L.sub(P);
  if (LimitedX) {
    // The limits are measured from the plane's point along body 2's first axis.
    const double x = A20.mul(d)._[1];
    if (x > nmaxX || x < nminX) return;
  }
  const double h = d.mul(n0);
  // Linear-analysis passes go on with an open gap and so with a negative spring force, unless
  // equilibrium is found by integration.
  if (h > 0 && (mode == 0 || flags.EquilibriumByIntegration)) {
    NoContact = true;
    return;
  }
  double f = -h * ncStiffness;
  r1cont = A10.T_mul(roc).add(u);
  // d starts at the plane's point, so adding that point's own arm gives the arm from body 2's
  // origin.
  if (ibody2 > 0) r2cont = d.add(A20.T_mul(pPoint));
  if (ncDamping > 0 || ffr0 > 0 || cRolling > 0) {
    const TVector3 vc = BodyVeloc(1, roc).add(BodyOmega(1).x(u));
    omRolling = BodyOmega(1);
    v21 = vc;
    if (ibody2 > 0) {
      TVector3 v2(0.0);
      SimBody2->GetBodyVeloc(r2cont, v2, 0, true);
      omRolling = omRolling.sub(BodyOmega(2));
      v21 = v21.sub(v2);
    }
    f -= ncDamping * v21.mul(n0);
  }
  // This pass only records the contact point in each body's axes (global for a base body 2) and
  // whether the contact is open. It returns before any load is applied.
  if (flags.FixingContactPoints) {
    RoFixedCountact1 = A10.mul(u).add(roc);
    RoFixedCountact2 = ibody2 < 1 ? L : A20.mul(L.sub(BodyOrigin(2)));
    NoContact = f < 0;
    return;
  }
  if (f < 0 && (mode == 0 || flags.EquilibriumByIntegration)) return;
  // Here NoContact carries over what an earlier evaluation found.
  if (flags.FrictionFrozen() && NoContact) return;
  Delta = h;
  if (flags.FrictionFrozen() && SteadySticking()) {
    // The recorded points move with their bodies, and the offset between them is what stretches
    // the sticking spring.
    const TVector3 C = BodyPoint(1, RoFixedCountact1);
    const TVector3 A = ibody2 < 1 ? RoFixedCountact2 : BodyPoint(2, RoFixedCountact2);
    StickingForce = A.sub(C).extract(n0).mul(ncStiffness);
  }
  AddForces(f);
  ForceComputed = true;
}

// ---------------------------------------------------------------- sphere-sphere

TSimSphereSphereContact::TSimSphereSphereContact(model::TBasicElement* AParent) : TSimBasicContact(AParent) {}

void TSimSphereSphereContact::RefreshExpressions(bool ForcesOnly) {
  TSimBasicContact::RefreshExpressions(ForcesOnly);
  auto* s = dynamic_cast<model::TContSphereSphere*>(Owner);
  if (!s) return;
  radius1 = ExpressionValue(s->Radius1());
  SetOmStarFromRadius(radius1);
  radius2 = ExpressionValue(s->Radius2());
  for (int k = 1; k <= 3; ++k) {
    roc1._[k] = ExpressionValue(s->GetCenterPoint1(k));
    roc2._[k] = ExpressionValue(s->GetCenterPoint2(k));
  }
  Internal = s->InternalContact;
}

void TSimSphereSphereContact::Compute() {
  ForceComputed = false;
  Delta = 0;
  Moment = TVector3(0.0);
  ClearContactResults();
  if (!Enabled()) {
    ContactExists = false;
    return;
  }
  UpdateMatrices();
  // The distance beyond touching at which the adhesive pull reaches AdhesionForce: 10 / 1e6 =
  // 1e-5.
  const double g = AdhesionStiffness != 0 ? AdhesionForce / AdhesionStiffness : 0;
  r1 = BodyPoint(1, roc1);
  const TVector3 c2 = BodyPoint(2, roc2);
  const TVector3 d = r1.sub(c2);
  const double a = d.abs();
  // Centres this close give no usable direction for the normal.
  if (a < CoincidentCentresDistance) return;
  n0 = d.mul(1.0 / a);
  double f = 0;
  if (Internal) {
    // Inside a hollow sphere contact begins once the centres are further apart than the difference
    // of the radii. Radii 0.05 and 0.06 with a = 0.012 give a penetration of 0.002, and the normal
    // is reversed because the wall pushes inwards.
    const double gap = std::fabs(radius1 - radius2);
    if (a < gap) return;
    n0 = n0.mul(-1.0);
    f = (a - gap) * ncStiffness;
  } else {
    double k = ncStiffness;
    const double sum = radius1 + radius2;
    // A new contact needs overlap, but an existing one holds on up to sum + g, pulling with
    // AdhesionStiffness. With g = 1e-5 and stiffness 1e6, a separation of 5e-6 gives f = -5.
    if (ContactExists) {
      if (a < sum) {
        Delta = sum - a;
      } else if (a < sum + g) {
        Delta = a - sum;
        k = AdhesionStiffness;
      } else {
        ContactExists = false;
        return;
      }
    } else if (!(a < sum)) {
      ContactExists = false;
      return;
    }
    ContactExists = true;
    f = (sum - a) * k;
  }
  const bool big1 = Internal && radius1 > radius2;
  const bool big2 = Internal && radius2 > radius1;
  if (ncDamping > 0 || ffr0 > 0) {
    // The signs place the contact point on the right side of each centre: n0 points from body 2 to
    // body 1 for outer contact and is reversed for inner contact.
    const double s1 = big1 ? 1.0 : -1.0;
    const double s2 = big2 ? -1.0 : 1.0;
    v21 = BodyVeloc(1, roc1).add(BodyOmega(1).x(n0.mul(s1 * radius1)));
    if (ibody2 > 0) v21 = v21.sub(BodyVeloc(2, roc2).add(BodyOmega(2).x(n0.mul(s2 * radius2))));
    f -= ncDamping * v21.mul(n0);
  } else {
    v21 = TVector3(0.0);
  }
  // Damping counts towards this limit as well. Clearing ContactExists means that an outer contact
  // has to overlap again before it can pull.
  if (f < -AdhesionForce) {
    ContactExists = false;
    return;
  }
  if (big1) {
    r1cont = A10.T_mul(roc1).add(n0.mul(radius1));
    r2cont = A20.T_mul(roc2).add(n0.mul(radius2));
  } else if (Internal) {
    r1cont = A10.T_mul(roc1).sub(n0.mul(radius1));
    r2cont = A20.T_mul(roc2).sub(n0.mul(radius2));
  } else {
    r1cont = A10.T_mul(roc1).sub(n0.mul(radius1));
    if (ibody2 > 0) r2cont = A20.T_mul(roc2).add(n0.mul(radius2));
  }
  AddForces(f);
  ForceComputed = true;
}

// ---------------------------------------------------------------- point-sphere

TSimPointSphereContact::TSimPointSphereContact(model::TBasicElement* AParent) : TSimBasicContact(AParent) {}

void TSimPointSphereContact::Compute() {
  ForceComputed = false;
  Delta = 0;
  Moment = TVector3(0.0);
  ClearContactResults();
  if (!Enabled()) return;
  UpdateMatrices();
  r1 = BodyPoint(1, Point);
  const TVector3 c = BodyPoint(2, roc);
  const TVector3 d = r1.sub(c);
  const double a = d.abs();
  // Contact means that the point is inside the sphere. At its centre the normal is undefined, so
  // there is no force.
  if (a < CoincidentCentresDistance || a > radius) return;
  n0 = d.mul(1.0 / a);
  Delta = radius - a;
  double f = (radius - a) * ncStiffness;
  if (ncDamping > 0 || ffr0 > 0) {
    // The point itself is the contact point of body 1, so no rotation term is added, unlike for
    // the sphere's surface on body 2.
    v21 = BodyVeloc(1, Point);
    if (ibody2 > 0) v21 = v21.sub(BodyVeloc(2, roc).add(BodyOmega(2).x(n0.mul(radius))));
    f -= ncDamping * v21.mul(n0);
  } else {
    v21 = TVector3(0.0);
  }
  if (f < 0) return;
  r1cont = A10.T_mul(Point);
  if (ibody2 > 0) r2cont = A20.T_mul(roc).add(n0.mul(radius));
  AddForces(f);
  ForceComputed = true;
}

}  // namespace zq::sim
