#pragma once
// The combined-friction element: a contact between a point of body 1 and a
// point of body 2 in a frame fixed to one of the bodies. A scalar force law
// gives the normal force from the penetration along the frame's normal; a
// dry-friction model gives the friction in the tangent plane, or along one
// sliding direction for a flat contact. Both reach the bodies as one force
// through AddForceToBodyAtPoint. The friction power of the last evaluation
// (LocalPower) is accumulated at every accepted step (LocalWork).

#include <memory>

#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::model {
class TComboFriction;
class TSpecialFrc;
}

namespace zq::sim {

class TCustomFrictionForce;

class TSimComboFriction : public TSimCustomScalarFrc {
  ZQ_CLASS(TSimComboFriction, TSimCustomScalarFrc)
 public:
  // AParent is the special force; its data is a TComboFriction.
  explicit TSimComboFriction(model::TBasicElement* AParent = nullptr);
  ~TSimComboFriction() override;

  void SetForceType(model::TScalarForceType Value) override;
  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;
  // Puts the stored total force on the bodies again after a parallel pass.
  void AddForceWithoutComputing() override;
  // The step end: commits the friction state and adds the step's work.
  void RefreshContactState();
  // The run start: the friction model and the work start anew.
  void ReInitFriction();

  double f = 0, f0 = 0, cDiss = 0, cStiff = 0;
  OneBased<numerics::TVector3, 2> Normal{};
  bool Unilateral = false, Point2Body = true;
  numerics::TVector3 NForce{0.0}, fForce{0.0};
  std::unique_ptr<TCustomFrictionForce> FrictionData;
  bool FictBody = false, Flat = false, FirstBodySC = true;
  model::TComboFriction* cFriction = nullptr;  // not owned
  numerics::TVector3 Position{0.0};
  double LocalPower = 0, LocalWork = 0;

 private:
  // The point of application in body 2's axes of the last force.
  numerics::TVector3 fPoint{0.0};
  bool fApplied = false;
  TZQSimpleEvent fLawStepEnd, fLawStart;
  void Apply();
};

// The constructor of the factory's combined-friction slot: the element with
// its law's force type; null for a special force of another kind.
TSimBasicElement* NewSimComboFriction(model::TSpecialFrc& Element);

}  // namespace zq::sim
