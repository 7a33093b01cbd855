#pragma once
// The cut joint of a rod: a massless rod of prescribed, possibly varying,
// length between a point of body 1 and a point of body 2. One equation, the
// distance between the points minus the length; rigid, or with
// CompliantOnly a spring-damper along the rod.

#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/EquationsLibrary.h"

namespace zq::sim {

class TSimCutRod : public TSimCutJoint {
  ZQ_CLASS(TSimCutRod, TSimCutJoint)
 public:
  // For an input rod: its attachment-point texts go from the rod data onto
  // the joint, and the data asks this element for its points.
  explicit TSimCutRod(model::TBasicElement* AParent = nullptr);
  ~TSimCutRod() override;
  // The cut-joint refresh, then the numeric values of the length's time
  // function.
  void RefreshExpressions(bool ForcesOnly) override;
  void CalcConstraints(bool Prediction) override;

  // Filled by the subsystem's constraint routine (a library's or the
  // numeric one): the rod's length, its rate and its second derivative.
  BeamRec BeamJoint{};
};

}  // namespace zq::sim
