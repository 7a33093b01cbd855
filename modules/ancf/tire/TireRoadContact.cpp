/*
 * Ties the contact points of the tread to the tire that owns them. Questions about a point's place
 * and speed go to the tire with the point's code, the road's motion on a test rig comes from a
 * handler set in the constructor, and the reaction is loaded onto body 2 alone.
 */
#include "modules/ancf/tire/TireRoadContact.h"

#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/params/TireTestRig.h"
#include "sim/core/tree/SimBody.h"

namespace zq::modules::ancf {

using numerics::TVector3;

bool DecodeContactIndexPoint(int Index, int& m, int& p) {
  if (Index > -ContactCodeBase) return false;
  // Widened first because the smallest int has no positive counterpart. Index -3000017 gives c =
  // 3000017, so m = 2 and p = 17.
  const long long c = -static_cast<long long>(Index);
  m = int(c / ContactCodeBase) - 1;
  p = int(c % ContactCodeBase);
  return true;
}

TTireContZPoint::TTireContZPoint(model::TBasicElement* AParent, TANCFTire* ATire)
    : sim::TSimContZPoint(AParent), Tire(ATire) {
  // Runs once Tire is set, since it copies Tire into SimBody1; the base constructor could not have
  // reached this override.
  TTireContZPoint::SetIndices();
  // On the test rig the road is the rig's ground moving at (-V0, 0, 0): the
  // points take the rig's speed itself, not the ground body's velocity,
  // which the rig sets only within a force pass.
  SetOnGetPlanePointsKinematics([this](sim::TSinglePointContact&, TVector3&, TVector3& v, numerics::TMatrix3& A) {
    // Returning false leaves v and A untouched, which covers everything but contact with the rig's
    // own ground.
    if (!Tire || !Tire->TestRigMode || !Tire->TireTestRigParameters || !SimBody2 ||
        SimBody2 != Tire->TireTestRigParameters->SimGroundBody)
      return false;
    v = TVector3(-Tire->TireTestRigParameters->V0(), 0, 0);
    A = SimBody2->GetAi0Body();
    return true;
  });
}

void TTireContZPoint::SetIndices() {
  // The base goes first so that its choice of body 1 is replaced by the tire.
  sim::TSimContZPoint::SetIndices();
  SimBody1 = Tire;
  ibody1 = 1;
}

TVector3 TTireContZPoint::Body1PointPosition(const sim::TSinglePointContact& P) const {
  TVector3 r(0.0);
  int index = P.LocalIndexPoint;
  if (Tire) Tire->GetBodyPoint(P.ContactPoint, r, index, false);
  return r;
}

TVector3 TTireContZPoint::Body1PointVelocity(const sim::TSinglePointContact& P) const {
  TVector3 v(0.0);
  int index = P.LocalIndexPoint;
  if (Tire) Tire->GetBodyVeloc(TVector3(0.0), v, index, false);
  return v;
}

void TTireContZPoint::AddForceWithoutComputing() {
  if (!ForceComputed || !sim::SimBodyLoads.AddLoad || ibody2 <= 0 || !SimBody2) return;
  // With SkipJacobian2 only the force is passed on; otherwise the torque goes with it, turned by
  // BodyMatrix(2).
  if (SkipJacobian2)
    sim::SimBodyLoads.AddLoad(*SimBody2, frc2, TVector3(0.0), true, false);
  else
    sim::SimBodyLoads.AddLoad(*SimBody2, frc2, BodyMatrix(2).mul(trq2), true, true);
}

}  // namespace zq::modules::ancf
