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
// They are two-body applied forces (sim/core/model/SimElements.h): the
// bodies, attachment points, loads and Jacobian blocks are the bases'; the
// loads reach the bodies through AddForce and StdAddJM2Bodies.

#include <cstdint>
#include <functional>
#include <string>

#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"
#include "model/bodies/ElementaryTransformations.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::model {
class TJoint;
}

namespace zq::sim {

// The x and v of the scalar-law element computed last (outside the
// parallel force pass): model variables of the force-expression kind read
// them as "x" and "v".
extern double ScalarForceX;
extern double ScalarForceV;
// Forces are being computed in parallel: elements fill only their own
// fields and put nothing on the bodies or the globals above. The switch of
// the force elements that read it directly; the scalar-law elements read
// ParallelForcePass.
extern bool DoParallelForce;
// DoParallelForce above, or the model object's own DoParallelForce (the
// element-parallel solver, or parallel forces under solver modes 5 and 8).
bool ParallelForcePass();

// Supplies the coordinate, its rate and the direction instead of the
// element's own geometry.
using TGetCoordValue = std::function<void(double& x, double& v, numerics::TVector3& eVector)>;

class TSimBipolarFrc : public TSimCustomScalarFrc {
  ZQ_CLASS(TSimBipolarFrc, TSimCustomScalarFrc)
 public:
  // AParent: the input bipolar force (a model::TBFrc); its law record
  // becomes FrcParent.
  explicit TSimBipolarFrc(model::TBasicElement* AParent = nullptr);

  void SetForceType(model::TScalarForceType Value) override;
  // The applied force's Init, then the flexible-body preparation.
  void Init() override;
  // |point 2 - point 1|; eVector := point 2 - point 1 (not normalised).
  double GetcoordValue() override;
  void Compute() override;
  // The law's parameters, then the attachment points of the input element.
  void RefreshExpressions(bool ForcesOnly) override;
  // The stored loads, with torques, when enabled.
  void AddForceWithoutComputing() override;
  virtual double ComputeRelativeVelocity() { return 0; }
  // When the input element keeps results: a new row with x, v and Value.
  void ComputeResults() override;
  virtual void SingleStepEnd();
  void SimulationStarts();
  void GetClearances(double& C1, double& C2) { (void)C1, (void)C2; }
  // A linear spring without excitation holds the potential of its stiffness
  // and preload, -F0 (l - l0) - C (l - l0)^2 / 2 (C the law's non-positive
  // stiffness): the work its force does on the bodies is the loss of it.
  // Other laws, the torque and elements with a coordinate from outside hold
  // none that is counted.
  bool StoredEnergy(double& Energy) override;
  // A linear law with damping and without excitation.
  bool Dissipates() const override;

  TGetCoordValue OnGetCoordValue;  // in place of the geometry; never set: left empty on purpose
  numerics::TVector3 eVector{0.0};
  double d = 0;  // the Jacobian factor of the last Compute

 protected:
  // The law's own step-end event, run by SingleStepEnd.
  TZQSimpleEvent fLawStepEnd;
};

class TSimScalarTrq : public TSimBipolarFrc {
  ZQ_CLASS(TSimScalarTrq, TSimBipolarFrc)
 public:
  // AParent: the input scalar torque (a model::TSTrq).
  explicit TSimScalarTrq(model::TBasicElement* AParent = nullptr);

  void SetForceType(model::TScalarForceType Value) override;
  // The bipolar force's Init, then the flexible-body preparation again.
  void Init() override;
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

  // The orientations of the two bodies (global into body axes): the torque's
  // own, apart from the two-body base's fields of the same names.
  numerics::TMatrix3 A10 = numerics::TMatrix3(1.0), A20 = numerics::TMatrix3(1.0);
  numerics::TVector3 om1{0.0}, om2{0.0};
  double x_prev = 0;
  TGetCoordValue OnGetCoordValue;  // the torque's own; never set: left empty on purpose
  numerics::TMatrix3 A11l = numerics::TMatrix3(1.0), A22l = numerics::TMatrix3(1.0);

 private:
  void ReadBodyOrientations();
};

class TSimJointFrc : public TSimCustomScalarFrc {
  ZQ_CLASS(TSimJointFrc, TSimCustomScalarFrc)
 public:
  // AParent: the input joint; a joint ending at the global "External" body
  // leaves the element disabled.
  explicit TSimJointFrc(model::TBasicElement* AParent = nullptr);

  // The law, then the coordinate of the joint's degree of freedom.
  void SetForceType(model::TScalarForceType Value) override;
  double GetcoordValue() override;
  // The law's value goes to the transformation ET and the subsystem's
  // joint Jacobian terms; no load is put on bodies.
  void Compute() override;
  void AddForceWithoutComputing() override {}
  void StoreResults() override {
    if (ET) stValue = ET->ForceValue;
  }
  void ReStoreResults() override {
    if (ET) ET->ForceValue = stValue;
  }
  // The force's name followed by " coordinate=" and LocalCoorIndex.
  std::string ForceName() const override;
  // The number (from 1) of the degree of freedom whose transformation is ET
  // among the joint's enabled freedoms; 0 without ET or when none is.
  int GetLocalCoorIndex() const;
  int LocalCoorIndex() const { return GetLocalCoorIndex(); }
  // On a cut joint the coordinate lies behind the subsystem's auxiliary
  // variables; run by the subsystem whenever its sizes change.
  void NewSizes();
  void SimulationStarts() {
    if (ForceElement && ForceElement->OnSimulationStarts) ForceElement->OnSimulationStarts();
  }

  double stValue = 0;
  int CoordinateIndex = 0;  // in the subsystem's coordinates, from 1
  bool CoordFromGlobalArray = false;
  model::TETtvrv* ET = nullptr;  // not owned; null for symbolic subsystems

 private:
  // The input joint, when the element has one.
  model::TJoint* InputJoint() const;
  // CoordinateIndex before the shift behind the auxiliary variables; -1
  // until the first NewSizes.
  int fCoordinateIndex0 = -1;
};

}  // namespace zq::sim
