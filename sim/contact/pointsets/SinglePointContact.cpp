/*
 * Keeps one contact point's force results and soil memory, and asks its owner for the linear
 * ground law.
 */
#include "sim/contact/pointsets/SinglePointContact.h"

namespace zq::sim {

using numerics::TVector3;

TSinglePointContact::TSinglePointContact(TObject* AOwner) : fOwner(AOwner) {}

double TSinglePointContact::ComputeNormalForceLocal(double Delta, double DeltaRate) {
  // With stiffness 1e6, damping 1000, Delta 0.001 and rate 0.01 the force is 1000 + 10 = 1010.
  if (auto* g = dynamic_cast<IPointSetGround*>(fOwner))
    return g->GroundStiffness() * Delta + g->GroundDamping() * DeltaRate;
  return 0;
}

void TSinglePointContact::InitialState() {
  PointContactState = PrevPointContactState = gcsLoading;
  ZFree = PrevZFree = PrevZ = CurrZ = 0;
}

void TSinglePointContact::UpDateState() {
  if (PointContactType != gctSoil && PointContactType != gctRock) return;
  PrevPointContactState = PointContactState;
  PrevZFree = ZFree;
  PrevZ = CurrZ;
}

void TSinglePointContact::Zero() {
  NormalForceValue = 0;
  // Only the contact flag is cleared; soil memory stays.
  FrictionData.fContact = false;
  NormalForce = FrictionForce = Force1 = Force2 = Torque1 = Torque2 = TVector3(0.0);
}

}  // namespace zq::sim
