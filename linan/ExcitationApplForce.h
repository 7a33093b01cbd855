#pragma once
// The simulation side of an excitation: an applied force that, whenever it
// is computed, puts the excitation's instantaneous value as a force or a
// torque at the excitation point of its body (body 2; body 1 the external
// body takes the reaction).

#include "sim/core/model/SimElements.h"

namespace zq::linan {

class TExcitationForce;

class TExcitationApplForce : public sim::TSimAppliedForce {
  ZQ_CLASS(TExcitationApplForce, sim::TSimAppliedForce)
 public:
  // Enabled, not stiff.
  explicit TExcitationApplForce(model::TBasicElement* AParent = nullptr);

  // Without body 2 nothing changes. The value (body axes of body 2) as the
  // force turned into global axes, or as the torque on body 2 (and turned
  // into body 1's axes on body 1); put on the bodies unless the
  // element-parallel method runs.
  void Compute() override;
  // Does nothing here.
  virtual void AfterCompute() {}
  // The point of the excitation as the second point, its cached index made
  // current.
  virtual void SimulationStart();
  // The force and torques straight into the subsystems' body loads (exact
  // rigid bodies only).
  void DirectAddToBodies();

  TExcitationForce* EForce() const { return fEForce; }
  void SetEForce(TExcitationForce* Value) { fEForce = Value; }
  double FrequencyFactor() const;

 private:
  TExcitationForce* fEForce = nullptr;
};

}  // namespace zq::linan
