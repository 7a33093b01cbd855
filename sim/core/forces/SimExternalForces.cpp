/*
 * Fetches forces from a subsystem's equations library and turns them into loads on body pairs. The
 * base Compute fills Force and Moments[1] in place; the general form then brings both to global
 * axes, finds the attachment point on body 2 and applies the pair at once, while the joint form
 * passes its pair on through AddForceToPair. Moments[1] is first the receive buffer for the torque
 * and later body 1's reaction, so the order of steps in Compute matters.
 */
#include "sim/core/forces/SimExternalForces.h"

#include <cmath>

#include "model/forces/AppliedForce.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

bool ForceIsZero(const TVector3& F) {
  return std::fabs(F._[1]) < 1e-12 && std::fabs(F._[2]) < 1e-12 && std::fabs(F._[3]) < 1e-12;
}
bool IsZero(const TVector3& T) { return T._[1] == 0 && T._[2] == 0 && T._[3] == 0; }

}  // namespace

void TSimExternalFrc::Compute() {
  if (!Enabled()) return;
  TSimSubsystem* ss = GetSimSubsystem(isubsParent);
  if (!ss) return;
  SubsExtFrcCalc(Force._, Moments[1]._, ss->IntegrSet.pred_[1], ss->IntegrSet.pred_[2], ExtFrcIndex, isubsParent);
}

TSimExternalGeneralFrc::TSimExternalGeneralFrc(model::TBasicElement* AParent) : TSimExternalFrc(AParent) {
  auto* input = dynamic_cast<model::TAFrc*>(AParent);
  if (!input) return;
  input->Refresh();
  LocalPoints[1] = input->GetPoints(1);
  LocalPoints[2] = input->GetPoints(2);
  // The global base is number 0 in the element's own subsystem.
  SimBodyRef = GetSimBody(input->BodyRef(), iBodyRef, isubsRef);
}

void TSimExternalGeneralFrc::Compute() {
  ForceComputed = false;
  TSimExternalFrc::Compute();
  if (!Enabled()) return;
  TVector3 F = Force, T = Moments[1];
  // The force counts as zero below 1e-12 per component, the torque only when exactly zero, so a
  // torque of 1e-15 alone is still applied.
  if (ForceIsZero(F) && IsZero(T)) {
    Moment = TVector3(0.0);
    return;
  }
  if (iBodyRef < 1) {
    TSimSubsystem* ss = GetSimSubsystem(isubsParent);
    if (ss && ss->OrientationPresented) {
      F = ss->ssOrientation.mul_v(F);
      if (!IsZero(T)) T = ss->ssOrientation.mul_v(T);
    }
  } else if (SimBodyRef) {
    // GetAi0Body turns global vectors into body axes; the transposed product used here goes the
    // other way.
    const TMatrix3 A = SimBodyRef->GetAi0Body();
    F = A.mul_v(F, true);
    if (!IsZero(T)) T = A.mul_v(T, true);
  }
  Force = F;
  if (SimBody2) SimBody2->GetBodyPoint(LocalPoints[2], Point, IndexPoints[2], false);
  GlobalPoints[2] = Point;
  Moment = T;
  Moments[1] = Moments[2] = TVector3(0.0);
  if (!IsZero(T)) {
    if (ibody1 > 0 && SimBody1) Moments[1] = SimBody1->GetAi0Body().mul_v(T).mul(-1.0);
    if (ibody2 > 0 && SimBody2) Moments[2] = SimBody2->GetAi0Body().mul_v(T);
  }
  TVector3 p1(0.0);
  // Point is expressed in body 1's axes so that the reaction acts at the same global point as the
  // force on body 2.
  if (ibody1 > 0 && SimBody1) p1 = SimBody1->GetAi0Body().mul_v(Point.sub(SimBody1->GetRi0Body()));
  ForceComputed = true;
  AddForce(Force, Moments[1], Moments[2], p1, LocalPoints[2], true);
}

void TSimExternalJointFrc::Compute() {
  TSimExternalFrc::Compute();
  if (!Enabled() || (ForceIsZero(Force) && ForceIsZero(Moments[1]))) return;
  TVector3 F = Force;
  if (ibody1 != 0 && isubs1 != isubsParent && SimBody1) F = SimBody1->GetAi0Body().mul_v(F, true);
  AddForceToPair(ibody1, isubs1, ibody2, isubs2, F, Moments[1]);
}

TSimBasicElement* NewExternalForce(model::TBasicElement& Element, int ExtFrcIndex) {
  auto* input = dynamic_cast<model::TAFrc*>(&Element);
  if (!input) return nullptr;
  auto* f = new TSimExternalGeneralFrc(input);
  // The element is built first because its isubsParent selects the library to ask; it is deleted
  // again when there is no routine.
  const AllProcRec* entries = SubsBoundEntries(f->isubsParent);
  if (!entries || !entries->DoExtFrc) {
    delete f;
    return nullptr;
  }
  f->ExtFrcIndex = ExtFrcIndex;
  return f;
}

}  // namespace zq::sim
