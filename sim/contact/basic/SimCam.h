#pragma once
// The cam and follower: a plane cam profile fixed to body 1 drives a roller,
// point or flat (plane) follower on body 2. The follower is projected onto
// the profile in the cam's own plane; the normal force is a spring-damper
// that may be unilateral, point and plane followers add friction (the
// grip-and-slip law, or a rolling-type law for plane followers).
//
// Force acts on the follower (body 2) at its contact point; body 1 takes
// its negative at the contact point on the cam.

#include <memory>

#include "curves/Continuum.h"
#include "model/forces/SpecialForce.h"
#include "sim/contact/basic/SimBasicContact.h"

namespace zq::sim {

class TSimCam : public TSimAppliedForce {
  ZQ_CLASS(TSimCam, TSimAppliedForce)
 public:
  // AParent is the cam special force. The profile comes from body 1's
  // graphic element (then the element owns the copy GetProfile makes) or
  // from the input's own profile.
  explicit TSimCam(model::TBasicElement* AParent = nullptr);
  ~TSimCam() override;

  void RefreshExpressions(bool ForcesOnly) override;
  numerics::TVector3 GetAPoint(int Index) const override {
    (void)Index;
    return rCont0;
  }
  void Compute() override;
  // Puts the stored force on the bodies again at the stored points (nothing
  // for the element-parallel solver).
  void AddForceWithoutComputing() override;
  // One result entry per call when the input element keeps results: the
  // normal force's size, then the friction force's.
  void ComputeResults() override;

  void SetInitialState();
  void RefreshContactState();

  bool Recreated = false;
  TPtSfFriction FrictionData;
  model::TCamForce* Owner = nullptr;
  double ncStiffness = 0, ncDamping = 0;
  double ffr = 0, ffr0 = 0;
  numerics::TVector3 rCont0{0.0};
  numerics::TVector3 FrictionForce{0.0}, NormalForce{0.0};
  double Radius = 0;
  OneBased<numerics::TVector3, 2> Normals{};
  numerics::TMatrix3 A01Cam = numerics::TMatrix3(1.0);
  model::TPistonType SimPistonType = model::pistonRoller;
  bool Unilateral = false;
  curves::TCustomContinuum* SimCamProfile = nullptr;
  bool RollingType = false;

 private:
  std::unique_ptr<curves::TCustomContinuum> fOwnProfile;
};

}  // namespace zq::sim
