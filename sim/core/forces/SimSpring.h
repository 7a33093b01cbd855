#pragma once
// The simulation form of the coil spring of a special force: a six-
// component force and torque from the relative displacement and rotation of
// the two attachment points, with stiffnesses that follow the spring's
// current height (from the coil's equivalent beam or from measured
// stiffness curves). Descendants (the air spring) supply their own force
// through ComputeSpringForce and never run the built-in law. The spring
// adds no Jacobian blocks.

#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"

namespace zq::model {
class TSpringFrc;
}

namespace zq::sim {

class TSimSpring : public TSimAppliedForce {
  ZQ_CLASS(TSimSpring, TSimAppliedForce)
 public:
  // AParent is the special force; the spring data is its data object.
  explicit TSimSpring(model::TBasicElement* AParent = nullptr);

  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;
  // Fills Force and Moments[2] (body-1 axes, the torque on body 2) for a
  // descendant; empty here.
  virtual void ComputeSpringForce() {}

  // The stiffnesses at the compression sz (height sHeight0 - sz): from the
  // equivalent beam, or from each stiffness curve with at least two points
  // (the others keep their values); then cyfi.
  void ComputeStiffness(double sz);
  // Puts attachment point 2 (of the spring data and of the special force)
  // and frame 2 where the spring is at rest in the current position.
  void AutoComputeGeometry();

  model::TSpringFrc* Owner = nullptr;  // the spring data, not owned
  numerics::TVector3 Position12{0.0};
  double cyfi = 0;
  double z = 0, y = 0, x = 0;
  double fix = 0, fiy = 0, fiz = 0;
  numerics::TVector3 sForce0{0.0};
  bool AutoDetection = false;
};

}  // namespace zq::sim
