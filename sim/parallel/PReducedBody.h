#pragma once
// The smaller P-bodies of the element-wise solver: a planar body in the
// global y-z plane turning about x (TP2DBody) and its form carried by a
// bushing on a track (TP2DRailBody), a body sliding along global x
// (TP1DBody), a point mass (TPMassPoint), and a body rigidly fixed to
// another one, without coordinates of its own (TPFixedBody). The first four
// are inertial elements with their own 3 x 3 or 1 x 1 block; a fixed body
// follows the body it is fixed to.

#include "numerics/VecMat3D.h"
#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PInertElement.h"

namespace zq::sim {

class TSimBushingFrc;
class TSimJoint;

// The inertia loads of a rigid body from its state and accelerations: the
// force of its mass centre's acceleration and the moment of its rotation.
void SetRigidInertiaLoads(TSimRigidBody& b);

// The simulation joint of an input joint (null when the run has none).
TSimJoint* SimJointOf(const model::TBasicElement* Joint);

class TP2DBody : public TPCustomBody {
  ZQ_CLASS(TP2DBody, TPCustomBody)
 public:
  // X = (y, z, phi): the reference point's y and z and the angle about x.
  TP2DBody(TSimRigidBody* SimElement, TPZQObject* aOwner);

  void Init() override;
  void SimulationStarts() override;
  void StepEnd() override;
  double DoCorrection(bool Euler) override;
  void ComputeKinematics() override;
  void AddForces() override;

  int isubs = 0;
  int FirstCoordIndex = 0;
  double PW[3] = {0, 0, 0};
  double G[3] = {0, 0, 0};
  double ROcx = 0, ROcy = 0, ROcz = 0;
  double MROcx = 0, MROcy = 0;
  double M[3][3] = {};
  double Ix = 0;

 protected:
  TSimRigidBody& Body() const { return *SimBody; }
};

class TP2DRailBody : public TP2DBody {
  ZQ_CLASS(TP2DRailBody, TP2DBody)
 public:
  TP2DRailBody(TSimRigidBody* SimElement, TPZQObject* aOwner);

  void SimulationStarts() override;
  void StepEnd() override;
  void ComputeKinematics() override;

  TSimBushingFrc* BushingForce = nullptr;
  bool Reverse = false;
  bool Corrected = false;
  // Runs of the bushing's detection (the tests read it).
  int DetectionCount = 0;
};

class TP1DBody : public TPCustomBody {
  ZQ_CLASS(TP1DBody, TPCustomBody)
 public:
  // X = (x).
  TP1DBody(TSimRigidBody* SimElement, TPZQObject* aOwner);

  void Init() override;
  void SimulationStarts() override;
  void StepEnd() override;
  double DoCorrection(bool Euler) override;
  void ComputeKinematics() override;
  void AddForces() override;

  TP1DBody* AdjustedPBody = nullptr;
  bool ReverseJoint = false;
  int CoordIndex = -1;
  int isubs = 0;
  double M = 0;
  double G = 0;

 protected:
  TSimRigidBody& Body() const { return *SimBody; }
};

class TPMassPoint : public TPCustomBody {
  ZQ_CLASS(TPMassPoint, TPCustomBody)
 public:
  // X = r.
  TPMassPoint(TSimRigidBody* SimElement, TPZQObject* aOwner);

  void Init() override;
  void SimulationStarts() override;
  void StepEnd() override;
  double DoCorrection(bool Euler) override;
  void ComputeKinematics() override;
  void AddForces() override;

  numerics::TVector3 G{0.0};
  numerics::TVector3 PW{0.0};
  numerics::TMatrix3 M = numerics::TMatrix3(0.0);

 protected:
  TSimRigidBody& Body() const { return *SimBody; }
};

class TPFixedBody : public TPCustomBody {
  ZQ_CLASS(TPFixedBody, TPCustomBody)
 public:
  // The body fixed to Parent (the simulation body of the input body it is
  // fixed to; may be null).
  TPFixedBody(TSimRigidBody* SimElement, TSimRigidBody* Parent, TPZQObject* aOwner);

  void Init() override;
  // Follows the parent's state; then the bodies fixed to this one.
  void ComputeKinematics() override;
  void AddForces() override {}
  // The model object never asks a fixed body for the end of a step.
  void StepEnd() override {}
  // The body that carries this one: the first P-body up the chain of
  // parents that is not a fixed body.
  TPCustomBody* GetMainParent() override;
  // The parent's accelerations carried to this body, and the body's
  // inertia loads.
  void ComputeAccelerations() override;

  numerics::TVector3 r12{0.0};
  numerics::TVector3 r120{0.0};
  numerics::TMatrix3 A12 = numerics::TMatrix3(1.0);
  TSimRigidBody* ParentSBody = nullptr;
  TPCustomBody* ParentPBody = nullptr;
};

}  // namespace zq::sim
