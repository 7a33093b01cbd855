#pragma once
// Forces that the external-force routine ("ExtFrcCalc") of a subsystem's
// equations library supplies:
//
// TSimExternalFrc         fetches the force and torque of its number from
//                         the routine (they keep their values when the
//                         library has no such routine);
// TSimExternalGeneralFrc  an applied force joined to the External body:
//                         the fetched force and torque, in the axes of its
//                         reference body (or of the subsystem when it is
//                         placed at an orientation), at attachment point 2
//                         of body 2, the opposite on body 1; applied at
//                         once, also while forces are computed in parallel;
// TSimExternalJointFrc    the external force of a joint, added to the
//                         joint's two bodies.
//
// The element factory makes a TSimExternalGeneralFrc for every applied
// force joined to External, numbered from 1, in a subsystem whose library
// resolved the routine; nothing otherwise.

#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"

namespace zq::model {
class TBasicElement;
}

namespace zq::sim {

class TSimCustomBody;

class TSimExternalFrc : public TSimAppliedForce {
  ZQ_CLASS(TSimExternalFrc, TSimAppliedForce)
 public:
  using TSimAppliedForce::TSimAppliedForce;
  // When enabled: Force and Moments[1] from the routine, with the
  // subsystem's predicted coordinates and velocities.
  void Compute() override;

  int ExtFrcIndex = 0;
};

class TSimExternalGeneralFrc : public TSimExternalFrc {
  ZQ_CLASS(TSimExternalGeneralFrc, TSimExternalFrc)
 public:
  // AParent: the input applied force (a model::TAFrc).
  explicit TSimExternalGeneralFrc(model::TBasicElement* AParent = nullptr);
  void Compute() override;

  int iBodyRef = 0, isubsRef = 0;
  TSimCustomBody* SimBodyRef = nullptr;
  numerics::TVector3 Point{0.0};   // global attachment point at the last calculation
  numerics::TVector3 Moment{0.0};  // global torque at the last calculation
};

class TSimExternalJointFrc : public TSimExternalFrc {
  ZQ_CLASS(TSimExternalJointFrc, TSimExternalFrc)
 public:
  using TSimExternalFrc::TSimExternalFrc;
  void Compute() override;

  int JointIndex = 0;
};

// The factory's constructor of external forces: a new element for an
// applied force joined to External when the subsystem's library has its
// external-force routine; null otherwise.
TSimBasicElement* NewExternalForce(model::TBasicElement& Element, int ExtFrcIndex);

}  // namespace zq::sim
