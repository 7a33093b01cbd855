#pragma once
// The cut joints of the gear pairs: while the run makes the initial
// position and velocities consistent, a gear pair stands in the cut-joint
// list as one velocity-level equation (no relative motion along the tooth
// normal of a gear pair or along a rack, equal rim speeds of a chain
// drive). The position residual is 0; only the velocity residual and the
// Jacobian row are formed. Each owns a simulation joint without freedoms.

#include <memory>

#include "sim/core/joints/SimConstraint.h"

namespace zq::sim {

class TSimGearing;
class TSimRack;
class TSimChainGear;

class TSimCutCustomGearing : public TSimCutJoint {
  ZQ_CLASS(TSimCutCustomGearing, TSimCutJoint)
 public:
  explicit TSimCutCustomGearing(model::TBasicElement* AParent = nullptr);
  ~TSimCutCustomGearing() override;

  TSimBiLinkElement* Owner() const { return fOwner; }
  void SetOwner(TSimBiLinkElement* Value);

 protected:
  // Writes x(c) for every coordinate c of the body into row 1 (body 1 set
  // negated, body 2 added into LocalDeriv1 in the same subsystem, else set
  // into LocalDeriv2); Entry gets the coordinate's (t, w) of the joint
  // matrix.
  template <class F>
  void WriteRows(F Entry1, F Entry2);
  // A disabled pair: no force, a zero row, and the message once per run.
  void ReportDisabled();

  TSimBiLinkElement* fOwner = nullptr;
  std::unique_ptr<TSimJoint> fOwnJoint;
};

class TSimCutGearing : public TSimCutCustomGearing {
  ZQ_CLASS(TSimCutGearing, TSimCutCustomGearing)
 public:
  using TSimCutCustomGearing::TSimCutCustomGearing;
  void CalcConstraints(bool Prediction) override;
};

class TSimCutRack : public TSimCutCustomGearing {
  ZQ_CLASS(TSimCutRack, TSimCutCustomGearing)
 public:
  using TSimCutCustomGearing::TSimCutCustomGearing;
  void CalcConstraints(bool Prediction) override;
};

class TSimCutChainGear : public TSimCutCustomGearing {
  ZQ_CLASS(TSimCutChainGear, TSimCutCustomGearing)
 public:
  using TSimCutCustomGearing::TSimCutCustomGearing;
  void CalcConstraints(bool Prediction) override;
};

// The cut joint a gear pair owns (null for any other element), for the
// factory's GearCutJoint slot; it is prepared (Init) on first use.
TSimCutJoint* GearCutJointOf(TObject& Element);

}  // namespace zq::sim
