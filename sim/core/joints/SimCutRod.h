#pragma once
// The cut joint of a rod: a massless rod of prescribed, possibly varying,
// length between a point of body 1 and a point of body 2. One equation, the
// distance between the points minus the length; rigid, or with
// CompliantOnly a spring-damper along the rod.

#include <array>

#include "sim/core/joints/SimConstraint.h"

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

  // Filled by the subsystem's constraint routine: entries 6, 7 and 8 the
  // rod's length, its rate and its second derivative.
  std::array<double, 9> BeamJoint{};
};

}  // namespace zq::sim
