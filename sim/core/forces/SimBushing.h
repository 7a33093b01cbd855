#pragma once
// The simulation form of a bushing special force: three forces and three
// torques between a frame on body 1 and a frame on body 2, one per
// component of the relative displacement and small rotation measured in
// frame 1. The components follow constant stiffness and damping (linear),
// stiffness curves with constant damping (curves), or a scalar force law
// each (general). Preload force and torque and deformation offsets shift
// the rest point.

#include <array>
#include <memory>

#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"

namespace zq::curves {
class TInterpolationFunction;
}
namespace zq::model {
class TBushingForce;
class TSpecialFrc;
}  // namespace zq::model

namespace zq::sim {

class TSimCustomScalarFrc;

class TSimBushingFrc : public TSimAppliedForce {
  ZQ_CLASS(TSimBushingFrc, TSimAppliedForce)
 public:
  // AParent is the special force; the bushing data is its data object.
  explicit TSimBushingFrc(model::TBasicElement* AParent = nullptr);
  ~TSimBushingFrc() override;

  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override;
  void Compute() override;
  // Frame 2 placed where frame 1 lies as the bodies stand, for a bushing
  // with automatic detection; the Ex form (the planar rail bodies') takes
  // frame 1 as it is, without refreshing it or the sub-model's placement.
  void ComputeAutoDetection() override;
  void ComputeAutoDetectionEx();
  // Puts the stored loads on the bodies after a parallel force pass.
  void AddForceWithoutComputing() override;
  // The FEM offset at close contact; nothing to do for rigid bodies.
  void ComputeFEMBodyOffset() {}
  // The start and step end of the general laws with states of their own.
  void SimulationStarts();
  void SingleStepEnd();

  model::TSpecialFrc* Owner = nullptr;  // not owned
  int BushingIndex = 0;                 // 6: no rotational Jacobian block
  numerics::TMatrix3 A1P = numerics::TMatrix3(1.0), A2P = numerics::TMatrix3(1.0);
  std::array<double, 7> BushingStiffness{};  // 1..6
  std::array<double, 7> BushingDamping{};    // 1..6
  int bshCoorIndex = 0;
  int iBushing = 0;
  int BushingType = 0;
  numerics::TVector3 nOffsetR{0.0}, nOffsetA{0.0}, eOffsetR{0.0}, eOffsetA{0.0};
  numerics::TVector3 nForce0{0.0}, nMoment0{0.0};
  model::TBushingForce* BushingForce = nullptr;  // not owned
  // 1..6; only for curves with at least two points (curves type).
  std::array<std::unique_ptr<curves::TInterpolationFunction>, 7> NonlinearStiffness;
  // 1..6; only for components with a law (general type).
  std::array<std::unique_ptr<TSimCustomScalarFrc>, 7> simGeneralForces;
  bool RefreshPosition = true;

 private:
  void LoadCurves();
  void PlaceSecondFrame(const numerics::TVector3& p, const numerics::TMatrix3& O);
};

}  // namespace zq::sim
