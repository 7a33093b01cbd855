#pragma once
// The P-force as the inertial elements see it: the loads it puts on its two
// bodies (moments about the global origin), its stiffness block on a body's
// diagonal block, its coupling products for the conjugate gradients and its
// coupling block for the global Cholesky system.

#include <vector>

#include "numerics/VecMat3D.h"
#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PElement.h"

namespace zq::sim {

class TSimAppliedForce;
class TPCustomBody;
class TPCustomInertElement;

class TPForce : public TPElement {
  ZQ_CLASS(TPForce, TPElement)
 public:
  // A P-force wrapping SimElement (may be null); it has no coordinates.
  TPForce(TSimAppliedForce* SimElement, TPZQObject* aOwner);

  void StepEnd() override {}
  // Joints (TPJoint) take no part in the forces-only pass.
  virtual bool IsJoint() const { return false; }
  // Adds the step-weighted stiffness block J11 of the simulation force to
  // the 6 x 6 block AJ of a rigid body when the element is stiff and its
  // simulation force is enabled and has computed its force.
  virtual void AddJacobian(TJacobiBlock& AJ, TPCustomBody& Body);
  // Subtracts the coupling with the other body's LTD from Direction (the
  // KinemSize entries of Body); true when there is a coupling.
  virtual bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) { return false; }

  // The simulation force counts in this iteration: none, or one that is
  // enabled and has computed its force.
  bool SimForceActive() const;

  TSimAppliedForce* SimForce = nullptr;
  TSimCustomBody* SimBody1 = nullptr;
  TSimCustomBody* SimBody2 = nullptr;
  TPCustomBody* PBody1 = nullptr;
  TPCustomBody* PBody2 = nullptr;
  // The two bodies by their first equation, smaller first.
  TPCustomBody* JacobianFirstBody = nullptr;
  TPCustomBody* JacobianSecondBody = nullptr;
  numerics::TVector3 Force1{0.0}, Force2{0.0}, Moment1{0.0}, Moment2{0.0};
  bool Stiff = false;
  // Coupling block of the global Cholesky system: a row per increment of
  // JacobianSecondBody, a column per increment of JacobianFirstBody.
  std::vector<std::vector<double>> LJF12;
};

}  // namespace zq::sim
