#pragma once
// The P-force: one interaction of the simulation model (a force, a contact
// or a joint) as the inertial elements see it: the loads it puts on its two
// bodies (moments about the global origin), its stiffness block on a body's
// diagonal block, its coupling products for the conjugate gradients and its
// coupling block for the global Cholesky system. The plain force elements
// follow the base: they wrap the force elements of the simulation model.

#include <vector>

#include "numerics/VecMat3D.h"
#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PElement.h"

namespace zq::sim {

class TSimAppliedForce;
class TSimBasicElement;
class TSimBipolarFrc;
class TSimJointFrc;
class TPCustomBody;
class TPCustomInertElement;

// The planar 3 x 3 part of a 6 x 6 block, rows and columns in the order
// (y, z, rotation about x), row-major.
using TPlanarBlock = double[3][3];
void PlanarPart(const TJacobiBlock& J, TPlanarBlock& P);
// The entry of a 6 x 6 block (block row or column 1..2, component 1..3)
// that increment Increment (from 0) of a body with KinemSize increments
// reads: all six of a rigid body, y, z and the rotation about x of a planar
// body, x of a one-dimensional body. False for other sizes.
bool J11Increment(int KinemSize, int Increment, int& Block, int& Component);

class TPForce : public TPElement {
  ZQ_CLASS(TPForce, TPElement)
 public:
  // A P-force wrapping SimElement (may be null); it has no coordinates.
  // An applied force given in components (TSimAFrc) is never stiff.
  TPForce(TSimBasicElement* SimElement, TPZQObject* aOwner);

  std::string GetPParentName() const override;
  void SimulationStarts() override;
  void StepEnd() override {}
  // Joints (TPJoint) take no part in the forces-only pass.
  virtual bool IsJoint() const { return false; }
  // The loads of the current iteration; the base refreshes the coupling
  // block (the descendants compute their loads first and end with it).
  virtual void ComputeForces();
  // Adds the step-weighted stiffness block J11 of the simulation force to
  // the diagonal block of Body when the element is stiff and its simulation
  // force is enabled and has computed its force: a rigid body's 6 x 6 block,
  // a planar body's 3 x 3 block (row-major), a one-dimensional body's scalar.
  virtual void AddJacobian(TJacobiBlock& AJ, TPCustomBody& Body);
  virtual void AddJacobian(TPlanarBlock& AJ, TPCustomBody& Body);
  virtual void AddJacobian(double& AJ, TPCustomBody& Body);
  // Subtracts the coupling with the other body's vector (LTD, or LU_TR with
  // Transpose) from Direction (the KinemSize entries of Body); true when
  // there is such a coupling.
  virtual bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose);
  // Refreshes the coupling block LJF12 of the Cholesky system.
  virtual void ComputeJacobians();
  // The place of the data of the element's own that MultByJacobian reads
  // besides the base's (null: none).
  virtual const void* CouplingPlace() const { return nullptr; }

  // The translational and rotational halves of the other body's vector.
  bool GetD(const TPCustomInertElement& Body, numerics::TVector3& D1, numerics::TVector3& D2, bool Transpose) const;
  // The other body's three entries (planar bodies and mass points); the
  // vector is taken as it is.
  bool Get2DD(const TPCustomInertElement& Body, numerics::TVector3& D, bool Transpose) const;
  // The first entry of the other body's LTD.
  bool Get1DD(const TPCustomInertElement& Body, double& D) const;
  const TPCustomInertElement* AnotherPBody(const TPCustomInertElement* Body) const;
  void StoreForces();
  void ReStoreForces();
  void ClearForces();

  // The simulation force counts in this iteration: none, or one that is
  // enabled and has computed its force.
  bool SimForceActive() const;

  // What the couplings' products of the conjugate gradients read on every
  // iteration, side by side: the flag, the bodies and the factor.
  bool Stiff = false;
  TPCustomBody* PBody1 = nullptr;
  TPCustomBody* PBody2 = nullptr;
  double JacobianFactorL = 0, JacobianFactorA = 0;
  TSimAppliedForce* SimForce = nullptr;
  int Size1 = 0, Size2 = 0, Size12 = 0;
  numerics::TVector3 stForce1{0.0}, stForce2{0.0}, stMoment1{0.0}, stMoment2{0.0}, stGP1{0.0}, stGP2{0.0};
  TSimCustomBody* SimBody1 = nullptr;
  TSimCustomBody* SimBody2 = nullptr;
  // The symbolic subsystems (branches) that hold the two bodies, or null.
  TPCustomInertElement* PSubs1 = nullptr;
  TPCustomInertElement* PSubs2 = nullptr;
  // The two bodies by their first equation, smaller first.
  TPCustomBody* JacobianFirstBody = nullptr;
  TPCustomBody* JacobianSecondBody = nullptr;
  numerics::TVector3 Force1{0.0}, Force2{0.0}, Moment1{0.0}, Moment2{0.0};
  // Coupling block of the global Cholesky system: a row per increment of
  // JacobianSecondBody, a column per increment of JacobianFirstBody.
  std::vector<std::vector<double>> LJF12;

 protected:
  // Subtracts the coupling of block J with the other body's vector from
  // Direction, read as the body's size reads a 6 x 6 block.
  bool MultByBlock(const TJacobiBlock& J, TPCustomInertElement& Body, double* Direction, bool Transpose);
  // Force1, Moment1 := -Force2, -Moment2 when the first body takes loads
  // (an element body, or a body of a symbolic branch).
  void NegateForBody1();
  bool SimForceEnabled() const;
};

// A bipolar force: the force along the line of its two points; its
// coupling is the rank-one product of the line.
class TPBFrc : public TPForce {
  ZQ_CLASS(TPBFrc, TPForce)
 public:
  TPBFrc(TSimBipolarFrc* SimElement, TPZQObject* aOwner);
  void SimulationStarts() override;
  void ComputeForces() override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  TSimBipolarFrc* SimBFrc = nullptr;
};

// A force element given by its force on the second body and the second
// body's own torque (linear forces, bushings, applied forces, springs, air
// springs, gear pairs, cams).
class TPLFrc : public TPForce {
  ZQ_CLASS(TPLFrc, TPForce)
 public:
  using TPForce::TPForce;
  void ComputeForces() override;
};

// A scalar torque: moments only.
class TPSTrq : public TPForce {
  ZQ_CLASS(TPSTrq, TPForce)
 public:
  using TPForce::TPForce;
  void ComputeForces() override;
  void AddJacobian(TJacobiBlock& AJ, TPCustomBody& Body) override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
};

// A contact of the sphere-plane and point-curve lists: the negated contact
// force at the contact point of the second body; a circle on a polyhedral
// Z-surface in its multi-point mode gives the sums of its enabled contact
// points' loads, each at its own point.
class TPContFrc : public TPForce {
  ZQ_CLASS(TPContFrc, TPForce)
 public:
  using TPForce::TPForce;
  void ComputeForces() override;
};

// A joint force: computes the law of the joint's degree of freedom; the
// result stays in the simulation joint force.
class TPJointFrc : public TPForce {
  ZQ_CLASS(TPJointFrc, TPForce)
 public:
  TPJointFrc(TSimJointFrc* SimElement, TPZQObject* aOwner);
  void ComputeForces() override;
  TSimJointFrc* JointForce = nullptr;
};

}  // namespace zq::sim
