#pragma once
// The joints of the element-wise solver. A joint is no constraint here: it
// is a stiff spring-damper between the two joint points (a P-force), whose
// stiffness comes from a penalty frequency, with penalty torques that hold
// the axes the joint keeps and leave its own motion free. The joints with
// coordinates measure them from the bodies' motion, apply the model's
// joint forces along them and write them back into the simulation
// subsystem, so that variables, animation and result files see the joint
// as in a tree model. The general joint hands its reactions to a compliant
// cut constraint of the simulation model.
//
// The model object makes the joints through the kind table (MakePJoint);
// PJointRefusal names the joints the solver cannot represent.

#include <memory>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/parallel/PForce.h"

namespace zq::model {
class TJoint;
class TET;
}  // namespace zq::model

namespace zq::sim {

class TSimJoint;
class TSimConVel;
class TSimCutJoint;

// The joint element for a simulation joint by the rules of the kind table
// (null when the joint needs no element or cannot be represented).
TPForce* MakePJoint(TSimJoint& Joint, TPZQObject& Owner);
// The number of the text that says why the element-wise solver cannot
// represent the joint; 0 when it can.
int PJointRefusal(TSimJoint& Joint, bool Model3D);
// The simulation joint force of the joint's subsystem bound to the
// elementary transformation (null when none is).
TSimJointFrc* FindPJointForce(const TSimJoint& Joint, model::TET* Et);

class TPJoint : public TPForce {
  ZQ_CLASS(TPJoint, TPForce)
 public:
  // aSimForce: the cut constraint of a general joint; null makes the plain
  // applied force that carries the joint's block. The bodies of a reversed
  // joint are swapped unless KeepBodyOrder.
  TPJoint(TSimJoint* aSimJoint, TPZQObject* aOwner, int aCoordSize, TSimAppliedForce* aSimForce = nullptr,
          bool KeepBodyOrder = false);
  ~TPJoint() override;

  bool IsJoint() const override { return true; }
  std::string GetPParentName() const override;
  // Penalty coefficients, joint points, orientations at the points.
  void Init() override;
  void SimulationStarts() override;
  // The accelerations, then the joint's force and its moment about the
  // first joint point into the simulation joint.
  void StepEnd() override;
  virtual void SetInitialCoordinates() {}
  virtual void ComputeAccelerations();
  virtual void ComputePrediction() {}
  virtual void ComputeAtJointPoints();
  // The joint's coordinates and velocities from the bodies' current state
  // (nothing for a joint without coordinates of its own).
  virtual void MeasureCoordinates() {}
  // The forces read both bodies' state, the joint's fields and its block.
  void ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const override;

  // An entry of the joint's subsystem for coordinate k of the joint (from
  // 0): 0 coordinates, 1 velocities, 2 predicted coordinates, 3 predicted
  // velocities, 4 accelerations. Null outside the subsystem's vectors.
  double* SubsystemEntry(int Array, int k) const;
  // The subsystem counts a reversed joint's coordinate the other way from
  // the bodies' motion the joint measures: -1 for a reversed joint, else 1.
  double CoordinateSign() const;

  numerics::TVector3 ro1{0.0}, ro2{0.0};
  numerics::TMatrix3 A10 = numerics::TMatrix3(1.0), A20 = numerics::TMatrix3(1.0);
  numerics::TVector3 om1{0.0}, om2{0.0}, v1{0.0}, v2{0.0}, r1{0.0}, r2{0.0};
  double Freq = 0, Beta = 0;
  double cStiffL = 0, cDissL = 0, cStiffA = 0, cDissA = 0;
  model::TJoint* InpJoint = nullptr;
  TSimJoint* SimJoint = nullptr;
  int isubs = 1;

 protected:
  // J11 := the point spring's block at r with the step-weighted stiffness k.
  void SetPointBlock(const numerics::TVector3& r, double k);
  double GAlpha() const { return G1(); }
  double GAlpha2() const { return G2(); }
  std::unique_ptr<TSimAppliedForce> fOwnForce;
};

class TPSphericalJoint : public TPJoint {
  ZQ_CLASS(TPSphericalJoint, TPJoint)
 public:
  TPSphericalJoint(TSimJoint* aSimJoint, TPZQObject* aOwner, int aCoordSize = 0);
  void ComputeForces() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  const void* CouplingPlace() const override { return &r1; }
};

class TP1DOFJoint : public TPSphericalJoint {
  ZQ_CLASS(TP1DOFJoint, TPSphericalJoint)
 public:
  TP1DOFJoint(TSimJoint* aSimJoint, TPZQObject* aOwner);
  void Init() override;
  void ComputeAtJointPoints() override;
  void SetInitialCoordinates() override;
  void SingleStepEnd() override;
  void StepEnd() override;
  void ComputeAccelerations() override;

  double LocalX0 = 0, LocalX = 0, LocalV = 0;
  numerics::TVector3 e1{0.0}, e2{0.0}, e10{0.0}, e20{0.0};
  TSimJointFrc* JointForce = nullptr;
  double JacobianFactor = 0;

 protected:
  // The joint force at LocalX, LocalV: its value (0 when it is missing or
  // disabled) and JacobianFactor (0 then).
  double ApplyJointForce();
};

class TPRotationalJoint : public TP1DOFJoint {
  ZQ_CLASS(TPRotationalJoint, TP1DOFJoint)
 public:
  using TP1DOFJoint::TP1DOFJoint;
  void Init() override;
  void ComputeAtJointPoints() override;
  void ComputeForces() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  void ComputePrediction() override;
  void MeasureCoordinates() override;

  numerics::TVector3 t11{0.0}, t12{0.0}, t21{0.0}, t22{0.0};
  numerics::TVector3 t110{0.0}, t120{0.0}, t210{0.0}, t220{0.0};

 private:
  // LocalX, LocalV from the current axes and frames.
  void MeasureAngle(const numerics::TVector3& om);
};

class TPTranslationalJoint : public TP1DOFJoint {
  ZQ_CLASS(TPTranslationalJoint, TP1DOFJoint)
 public:
  using TP1DOFJoint::TP1DOFJoint;
  void Init() override;
  void ComputeForces() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  void MeasureCoordinates() override;

  numerics::TMatrix3 A120 = numerics::TMatrix3(1.0);
};

class TPCylindricJoint : public TPJoint {
  ZQ_CLASS(TPCylindricJoint, TPJoint)
 public:
  TPCylindricJoint(TSimJoint* aSimJoint, TPZQObject* aOwner);
  void Init() override;
  void SetInitialCoordinates() override;
  void StepEnd() override;
  void ComputeAccelerations() override;
  void ComputeForces() override;
  void CalcJacobian();
  void MeasureCoordinates() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;

  // Index 1 the translation along the axis, 2 the rotation about it.
  double LocalX0[3]{}, LocalX[3]{}, LocalV[3]{};
  numerics::TVector3 e1{0.0}, e2{0.0}, e10{0.0}, e20{0.0};
  TSimJointFrc* JointForce[3]{};
  double JacobianFactor[3]{};
  numerics::TVector3 t11{0.0}, t12{0.0}, t21{0.0}, t22{0.0};
  numerics::TVector3 t110{0.0}, t120{0.0}, t210{0.0}, t220{0.0};
  bool TranslationalFirst = true;

 private:
  // The subsystem offset (0 or 1) of index i.
  int Offset(int i) const { return (i == 1) == TranslationalFirst ? 0 : 1; }
};

class TPCardanJoint : public TPSphericalJoint {
  ZQ_CLASS(TPCardanJoint, TPSphericalJoint)
 public:
  TPCardanJoint(TSimJoint* aSimJoint, TPZQObject* aOwner);
  void Init() override;
  void ComputeForces() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  void ComputeAccelerations() override;
  void SetInitialCoordinates() override;
  void StepEnd() override;
  void MeasureCoordinates() override;

  double LocalX0[3]{}, LocalX[3]{}, LocalV[3]{};
  numerics::TVector3 e1{0.0}, e2{0.0}, e10{0.0}, e20{0.0}, n{0.0};
  double sin_alpha0 = 0, cos_alpha0 = 1, gamma10 = 0, gamma20 = 0;
  TSimJointFrc* JointForce[3]{};
  double JacobianFactor[3]{};
  numerics::TVector3 t11{0.0}, t12{0.0}, t21{0.0}, t22{0.0};
  numerics::TVector3 t110{0.0}, t120{0.0}, t210{0.0}, t220{0.0};
  numerics::TVector3 tau1{0.0}, tau2{0.0};
  bool Orthogonal = true;

 private:
  // The axes, frames and measuring directions from the bodies' current
  // orientations, then the angles and their rates (p the first body's
  // angular velocity less the second's).
  void Measure(const numerics::TVector3& p);
};

class TPConVelJoint : public TPSphericalJoint {
  ZQ_CLASS(TPConVelJoint, TPSphericalJoint)
 public:
  TPConVelJoint(TSimJoint* aSimJoint, TPZQObject* aOwner);
  void SimulationStarts() override;
  void ComputeForces() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;

  TSimConVel* SimConVel = nullptr;
};

// The generalized cut constraint in its purely numeric form.
class TPSimCutGeneralized : public TSimCutGeneralized {
  ZQ_CLASS(TPSimCutGeneralized, TSimCutGeneralized)
 public:
  explicit TPSimCutGeneralized(model::TBasicElement* AParent);
  // For a reversed input joint: the bodies in the order the tree passes the
  // joint, as its kinematics have them.
  void TakeTreeOrder();
};

class TPGeneralJoint : public TPJoint {
  ZQ_CLASS(TPGeneralJoint, TPJoint)
 public:
  // aCut: the joint's cut constraint (MakeCut), owned from here on.
  TPGeneralJoint(TSimJoint* aSimJoint, TPZQObject* aOwner, TSimCutJoint* aCut);
  // The compliant cut constraint of the input joint: generalized for the
  // kinds 0 to 3, a rod for kind 5; null for the other kinds.
  static TSimCutJoint* MakeCut(TSimJoint& Joint);
  ~TPGeneralJoint() override;
  void Init() override;
  void SimulationStarts() override;
  void SimulationEnd() override {}
  void DoPrediction(bool First) override;
  double DoCorrection(bool Euler) override;
  void ComputeForces() override;
  void StepEnd() override;
  void SetPredToGlobal();
  void CoordTransformBack();
  void CorrectJointCoordinates();

  // The joint keeps its coordinates reversed and negated.
  bool Reversed() const;
  // The subsystem offset of element coordinate k.
  int SubsystemOffset(int k) const { return Reversed() ? CoordSize - 1 - k : k; }

  std::unique_ptr<TSimCutJoint> CutSimJoint;
  std::vector<TSimJointFrc*> JForceList;
  // The shared value that a reversed joint's joint force reads (the
  // velocity of its coordinate), one copy per computing thread.
  static thread_local double SharedCoordinateVelocity;
};

}  // namespace zq::sim
