#pragma once
// The force elements that apply a scalar force law to one coordinate:
//
// TSimBipolarFrc  a force along the line between two attachment points, one
//                 on each body; the coordinate is their distance;
// TSimScalarTrq   a torque about an axis fixed in a frame on body 1; the
//                 coordinate is the angle of a frame on body 2 about it,
//                 counted continuously over whole turns;
// TSimJointFrc    a generalised force along one degree of freedom of a
//                 joint; the coordinate is that joint coordinate.
//
// Until the simulation's two-body force bases exist, the elements carry the
// few of their fields they need (bodies, points, loads, Jacobian blocks)
// themselves; the loads and Jacobian blocks reach the bodies through the
// hooks OnAddForce and OnAddJacobian, which the owner of the run sets.

#include <cstdint>
#include <functional>

#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::sim {

// The x and v of the scalar-law element computed last (outside the
// element-parallel force pass): model variables of the force-expression
// kind read them as "x" and "v".
extern double ScalarForceX;
extern double ScalarForceV;
// Forces are being computed in parallel: elements fill only their own
// fields and put nothing on the bodies or the globals above.
extern bool DoParallelForce;

// A Jacobian block of two bodies: [1][1] translation-translation, [1][2]
// translation-rotation, [2][1] rotation-translation, [2][2] rotation-rotation.
using TJacobiBlock = OneBased<OneBased<numerics::TMatrix3, 2>, 2>;
// Supplies the coordinate, its rate and the direction instead of the
// element's own geometry.
using TGetCoordValue = std::function<void(double& x, double& v, numerics::TVector3& eVector)>;
// Puts a force on body 2 at point 2 (global axes; body 1 receives its
// negative at point 1) and, with Torques, the two moments (body axes).
using TAddForceHook =
    std::function<void(const numerics::TVector3& Force, const numerics::TVector3& Moment1,
                       const numerics::TVector3& Moment2, const numerics::TVector3& Point1,
                       const numerics::TVector3& Point2, bool Torques)>;

class TSimBipolarFrc : public TSimCustomScalarFrc {
  ZQ_CLASS(TSimBipolarFrc, TSimCustomScalarFrc)
 public:
  // AParent: the input bipolar force (a model::TBFrc); its law record
  // becomes FrcParent.
  explicit TSimBipolarFrc(model::TBasicElement* AParent = nullptr);

  void SetForceType(model::TScalarForceType Value) override;
  // |point 2 - point 1|; eVector := point 2 - point 1 (not normalised).
  double GetcoordValue() override;
  void Compute() override;
  // The law's parameters, then the attachment points of the input element.
  void RefreshExpressions(bool ForcesOnly) override;
  // The stored loads, with torques, when enabled.
  virtual void AddForceWithoutComputing();
  virtual double ComputeRelativeVelocity() { return 0; }
  // When the input element keeps results: a new row with x, v and Value.
  void ComputeResults();
  virtual void SingleStepEnd();
  void SimulationStarts();
  void GetClearances(double& C1, double& C2) { (void)C1, (void)C2; }
  // Zero loads and Jacobian blocks.
  void SetNoForce();

  TGetCoordValue OnGetCoordValue;
  numerics::TVector3 eVector{0.0};
  double d = 0;  // the Jacobian factor of the last Compute

  // ---- two-body force fields
  TSimCustomBody* SimBody1 = nullptr;
  TSimCustomBody* SimBody2 = nullptr;
  int ibody1 = 0, ibody2 = 0;
  // The subsystems of the two bodies; 0: the element's own.
  int isubs1 = 0, isubs2 = 0;
  OneBased<numerics::TVector3, 2> LocalPoints{};   // body axes
  OneBased<numerics::TVector3, 2> GlobalPoints{};  // global axes
  numerics::TVector3 Force{0.0};                   // on body 2, global axes
  OneBased<numerics::TVector3, 2> Moments{};
  bool Stiff = true;  // supplies Jacobian blocks
  TJacobiBlock J11{}, J12{};
  TAddForceHook OnAddForce;
  std::function<void(TSimBipolarFrc&)> OnAddJacobian;

 protected:
  // The law's own step-end event, run by SingleStepEnd.
  TZQSimpleEvent fLawStepEnd;
  // The point of body b (1 or 2) in global axes and its global velocity.
  numerics::TVector3 BodyPoint(int b) const;
  numerics::TVector3 BodyPointVelocity(int b) const;
};

class TSimScalarTrq : public TSimBipolarFrc {
  ZQ_CLASS(TSimScalarTrq, TSimBipolarFrc)
 public:
  // AParent: the input scalar torque (a model::TSTrq).
  explicit TSimScalarTrq(model::TBasicElement* AParent = nullptr);

  void SetForceType(model::TScalarForceType Value) override;
  // The angle of frame 2 about the axis of frame 1, in (-pi, pi], from the
  // orientations held; eVector := the axis, global.
  double GetcoordValue() override;
  void Compute() override;
  // The frames and points of the input torque's two positions.
  void RefreshExpressions(bool ForcesOnly) override;
  void AddForceWithoutComputing() override;
  double ComputeRelativeVelocity() override;
  // The law's step end, then the turn counting's reference.
  void SingleStepEnd() override;
  // The law's start, then the reference angle from the bodies' current
  // orientations.
  void SimulationStarts();
  // Moves x by whole turns to within pi of x_prev.
  void CorrectAngle(double& x) const;
  double CurrentAngleValue();

  numerics::TMatrix3 A10 = numerics::TMatrix3(1.0), A20 = numerics::TMatrix3(1.0);
  numerics::TVector3 om1{0.0}, om2{0.0};
  double x_prev = 0;
  TGetCoordValue OnGetCoordValue;  // the torque's own
  numerics::TMatrix3 A11l = numerics::TMatrix3(1.0), A22l = numerics::TMatrix3(1.0);

 private:
  void ReadBodyOrientations();
};

// Lets the element's OnAddForce and OnAddJacobian put its loads and blocks
// on its bodies as a two-body applied force does (SimBodyLoads,
// sim/core/model/SimElements.h); a body without a subsystem of its own
// (isubs 0) counts in the element's subsystem.
void ConnectToBodyLoads(TSimBipolarFrc& Element);

// The generalised force and its weights that a joint force hands to the
// equations of a subsystem with numeric equations (the fields of the
// degree of freedom's variable transformation).
struct TJointForceTransform {
  double ForceValue = 0;
  double JacobianFactor = 0;
  bool Stiff = false;
  bool frcEnabled = false;
};

class TSimJointFrc : public TSimCustomScalarFrc {
  ZQ_CLASS(TSimJointFrc, TSimCustomScalarFrc)
 public:
  // AParent: the input joint.
  explicit TSimJointFrc(model::TBasicElement* AParent = nullptr);

  // The law, then the coordinate of the joint's degree of freedom.
  void SetForceType(model::TScalarForceType Value) override;
  double GetcoordValue() override;
  void Compute() override;
  void StoreResults() {
    if (ET) stValue = ET->ForceValue;
  }
  void ReStoreResults() {
    if (ET) ET->ForceValue = stValue;
  }
  void SimulationStarts() {
    if (ForceElement && ForceElement->OnSimulationStarts) ForceElement->OnSimulationStarts();
  }

  double stValue = 0;
  int CoordinateIndex = 0;  // in the subsystem's coordinates, from 1
  bool CoordFromGlobalArray = false;
  TJointForceTransform* ET = nullptr;  // not owned; null for symbolic subsystems
  bool Stiff = true;
  // The input joint ends at the global "External" body: no force.
  bool ExternalBody2 = false;
};

}  // namespace zq::sim
