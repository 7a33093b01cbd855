#pragma once
// Contacts of points against planes in the element-wise solver. The spatial
// element passes on the loads and the stiffness block of a points-plane
// contact that computes all its points itself; it reaches the contact
// through a narrow interface, which the simulation contact and the tests'
// scripted contacts implement. The planar element is a complete contact of
// one point of a planar body against a line of another: a normal
// spring-damper that only pushes, one-dimensional dry friction, and a 3 x 3
// stiffness block that sticks both ways or slides along the normal only.

#include <memory>

#include "numerics/VecMat3D.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/parallel/PForce.h"

namespace zq::sim {

class TSimContPlanePoint;

// What the spatial element needs of a points-plane contact: its evaluation,
// the loads on its two bodies (torques about the bodies' positions), its
// stiffness block and its step ends.
class IPointPlaneContact {
 public:
  virtual ~IPointPlaneContact() = default;
  virtual void Compute() = 0;
  // The last evaluation gave loads.
  virtual bool ForceComputed() const = 0;
  // Side 1 or 2.
  virtual numerics::TVector3 Force(int Side) const = 0;
  virtual numerics::TVector3 Torque(int Side) const = 0;
  virtual TJacobiBlock& J11() = 0;
  virtual void StepEnd() = 0;
  virtual void SingleStepEnd() = 0;
};

// The interface over a simulation points-plane contact.
std::unique_ptr<IPointPlaneContact> PointPlaneContactOf(TSimContPlanePoint& Contact);

class TP3DPointPlaneContact : public TPForce {
  ZQ_CLASS(TP3DPointPlaneContact, TPForce)
 public:
  // Over a simulation contact (its loads and bodies).
  TP3DPointPlaneContact(TSimContPlanePoint* SimElement, TPZQObject* aOwner);
  // Over any contact of the interface, between Body1 and Body2 (either may
  // be null, the ground).
  TP3DPointPlaneContact(std::unique_ptr<IPointPlaneContact> aContact, TSimCustomBody* Body1, TSimCustomBody* Body2,
                        TPZQObject* aOwner);

  // Wraps SimElement from now on (its loads, bodies and stiffness), or
  // nothing for null; an element taken from a pool keeps its interface
  // object, so that reusing it allocates nothing.
  void Attach(TSimContPlanePoint* SimElement);

  void ComputeForces() override;
  // The block with its coupling terms made symmetric, when the contact
  // computed loads.
  void AddJacobian(TJacobiBlock& AJ, TPCustomBody& Body) override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  void SingleStepEnd() override;
  void StepEnd() override;

  TSimContPlanePoint* SimCFrc = nullptr;
  std::unique_ptr<IPointPlaneContact> Contact;

 private:
  std::unique_ptr<IPointPlaneContact> fSpare;
};

class TP2DPointPlaneContact : public TPForce {
  ZQ_CLASS(TP2DPointPlaneContact, TPForce)
 public:
  explicit TP2DPointPlaneContact(TPZQObject* aOwner);

  // Point Index of AContactForce against its plane; false (nothing set up)
  // when the plane normal has no length.
  bool InitFrom3DContact(TSimContPlanePoint* AContactForce, int Index);
  // Takes the contact's data when it has one, makes the normal a unit
  // vector and sets up the friction law. False, with the element left
  // unusable, for a normal of zero length.
  bool Init2D();
  void Init() override { Init2D(); }
  bool Valid() const { return fValid; }
  void SimulationStarts() override;
  void ComputeForces() override;
  void AddJacobian(TPlanarBlock& AJ, TPCustomBody& Body) override;
  bool MultByJacobian(TPCustomInertElement& Body, double* Direction, bool Transpose) override;
  void SingleStepEnd() override;

  double hx = 0, hy = 0;
  double nx0 = 0, ny0 = 0;
  double cx0 = 0, cy0 = 0;
  double r_x_n = 0, r_x_h = 0;
  T1DFrictionForce FrictionForce;
  TSimContPlanePoint* ContactForce = nullptr;
  numerics::TMatrix3 LJ = numerics::TMatrix3(0.0);  // rows and columns y, z, rotation about x
  int cIndex = 0;
  double bx = 0, by = 0;
  double nx = 0, ny = 1;
  double tx = 1, ty = 0;
  double cx = 0, cy = 0;
  double cStiff = 0, cDiss = 0;
  double f = 0, f0 = 0;
  double rx0 = 0, ry0 = 0;
  bool ContactExists = false;
  bool Sticking = false;

 private:
  bool fValid = false;
};

}  // namespace zq::sim
