#pragma once
// The simulation side of an excitation: an applied force that, whenever it
// is computed, puts the excitation's instantaneous value as a force or a
// torque at the excitation point of its body (body 2; body 1 the external
// body takes the reaction).
//
// The force stands on an input element of its own, a two-body element from
// the global "External" body to the excitation's body, and joins the run's
// force passes in the excitation list of that body's subsystem
// (TSimSubsystem::ExcitationFrcList), from which it takes itself out again.
// It loads time runs only: while a linear analysis computes (the
// linearisation mode not 0) it puts nothing on the bodies, so that the
// equilibrium, the matrices and the responses stay those of the model
// without its excitations.

#include <memory>

#include "sim/core/model/SimElements.h"

namespace zq::model {
class TBiLinkElement;
}
namespace zq::numerics {
class TOOList;
}

namespace zq::linan {

class TExcitationForce;

class TExcitationApplForce : public sim::TSimAppliedForce {
  ZQ_CLASS(TExcitationApplForce, sim::TSimAppliedForce)
 public:
  // Enabled, not stiff. Without an input element given, the force makes its
  // own, from "External" to no body yet.
  explicit TExcitationApplForce(model::TBasicElement* AParent = nullptr);
  // Out of the run's list first.
  ~TExcitationApplForce() override;

  // Without body 2, or while disabled or a linear analysis computes,
  // nothing changes. The value (global axes) as the force turned into body
  // 2's axes, or as the torque on body 2 (and turned into body 1's axes on
  // body 1); put on the bodies unless the element-parallel method runs.
  void Compute() override;
  // The loads of the last computation put on the bodies again (a force
  // pass for one coordinate that does not depend on this force).
  void AddForceWithoutComputing() override;
  // Keeps the excitation's point (the input element has none of its own).
  void RefreshExpressions(bool ForcesOnly) override;
  // Does nothing here.
  virtual void AfterCompute() {}
  // The point of the excitation as the second point, its cached index made
  // current.
  virtual void SimulationStart();
  // The force and torques straight into the subsystems' body loads (exact
  // rigid bodies only).
  void DirectAddToBodies();

  // The body the excitation acts on: body 2 of the force and of its input
  // element, with its indices; the force moves into the excitation list of
  // that body's subsystem. Null takes it out of the run.
  void SetBody(sim::TSimCustomBody* Body);
  // The run's list the force is in; null when none.
  numerics::TOOList* RunList() const;
  model::TBiLinkElement* InputElement() const { return fInputElement.get(); }

  TExcitationForce* EForce() const { return fEForce; }
  void SetEForce(TExcitationForce* Value) { fEForce = Value; }
  double FrequencyFactor() const;

 private:
  // Whether the force loads the bodies now.
  bool Acting() const;
  void LeaveRun();
  TExcitationForce* fEForce = nullptr;
  std::unique_ptr<model::TBiLinkElement> fInputElement;
  // The global number of the subsystem whose list holds the force, 0 when
  // none (looked up again, never kept as a pointer: the run's subsystems
  // may have been made anew).
  int fRunSubsystem = 0;
};

}  // namespace zq::linan
