#pragma once
// The cut joint of a generalized input joint (a chain of elementary
// translations and rotations, some free): six equations make the joint frame
// on body 2 coincide with the frame on body 1 carried through the joint's
// relative transform. An elimination turns the first fsNDOF rows into the
// definitions of the joint's free (auxiliary) coordinates and keeps the
// others as constraints on the tree coordinates, dropping empty and
// dependent rows. Compliant, the remaining rows drive a stiff spring-damper.

#include <array>
#include <functional>
#include <vector>

#include "sim/core/joints/SimConstraint.h"
#include "sim/core/subsystem/EquationsLibrary.h"

namespace zq::sim {

// The relative kinematics of an input joint as it computes them itself: the
// rotation A12 (whose transpose turns body-1 components into the components
// of the joint frame on body 2), r12 in the
// axes of the joint frame on body 1, the velocities and accelerations in
// body-1 axes, and per free coordinate its angular and translational
// partial velocity in body-1 axes.
struct TInputJointKinematics {
  numerics::TMatrix3 A12 = numerics::TMatrix3(1.0);
  numerics::TVector3 r12{0.0}, v12{0.0}, om12{0.0}, w12{0.0}, e12{0.0};
  std::vector<numerics::TVector3> Angular, Translational;
};

class TSimCutGeneralized : public TSimCutJoint {
  ZQ_CLASS(TSimCutGeneralized, TSimCutJoint)
 public:
  explicit TSimCutGeneralized(model::TBasicElement* AParent = nullptr);
  ~TSimCutGeneralized() override;

  void SetSimJoint(TSimJoint* Value) override;
  // Automatic detection with body 2 not the base: the point of body 2 and
  // AijAdditional from the joint's relative transform at the current state.
  void ComputeAutoDetection() override;
  void Init() override;
  void CalcConstraints(bool Prediction) override;
  // Eliminates the auxiliary coordinates from the first nequations rows and
  // sets dependent rows aside (ndepend of them, moved to the end).
  void GaussComputeConstraint(int nequations, int& ndepend);
  // The loads of the scalar joint forces on the joint's coordinates.
  void ComputeJointForces(bool ShouldAdd);

  // The relative transform as the constraint routine writes it: the
  // rotation A row by row (aij), r12, v12, om12, w12 and e12; bij and dij
  // are the routine's own.
  NormRec GenerJoint{};
  numerics::MatrRPtr AuxDerivative;  // 6 rows x fsNDOF
  bool isCompliant = false;
  bool NumericOnly = false;

  // Input-joint data that the binding sets: the relative kinematics of the
  // NumericOnly path, the joint's direction, and its scalar joint forces
  // (coordinate index from 0, the force, a stiffness flag and the Jacobian
  // factor). Without listed forces the single-joint forces registered on the
  // input joint act, with the input joint's direction.
  std::function<void(bool Prediction, TInputJointKinematics& K)> InputJointKinematics;
  // Where the input joint's model object is placed inside another one: the
  // placement matrix and base position of the object (Nested), and whether
  // body 1 or body 2 of the input joint is the global base "Base0". Taken
  // from the input joint at creation.
  bool Nested = false;
  numerics::TMatrix3 NestOrientation = numerics::TMatrix3(1.0);
  numerics::TVector3 NestPosition{0.0};
  bool InputBody1Base0 = false, InputBody2Base0 = false;
  int direction = 1;
  struct TJointForce {
    int lCoorIndex = 0;
    double ForceValue = 0;
    bool frcStiff = false;
    double JacobianFactor = 0;
  };
  std::vector<TJointForce> JointForces;

 private:
  void FreeAux();
  void SwapRows(int a, int b, int L, bool withReaction);
  int fAuxRows = 0, fAuxCols = 0;
  std::vector<char> fUsed1, fUsed2;  // used pivot columns, by IndexSet position
  TInputJointKinematics fKin;
};

}  // namespace zq::sim
