#pragma once
// Rigid P-bodies: one free rigid body of the simulation model in the
// element-wise solver, six increments (the point at the global origin and a
// small rotation about the global axes) and its own 6 x 6 block. TPBody
// holds the orientation as four Euler parameters (seven coordinates),
// TP6CoordBody as the three angles of a rotation sequence (six). The body
// copies its iterate into its simulation body at every kinematics and gives
// it its accelerations and inertia loads at the end of every step.

#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PInertElement.h"

namespace zq::sim {

class TPBody : public TPCustomBody {
  ZQ_CLASS(TPBody, TPCustomBody)
 public:
  // SimElement is the body's simulation body (not null).
  TPBody(TSimRigidBody* SimElement, TPZQObject* aOwner);

  void SimulationStarts() override;
  void StepEnd() override;
  double DoCorrection(bool Euler) override;
  void ComputeKinematics() override;
  // Makes the dependent Euler parameter (iqMax) and its rate consistent
  // with the unit norm; parameters beyond unit norm set error 53 and are
  // normalised.
  void CorrectQuaternion() override;
  void AddForces() override;
  // The kinematics read the body's own fields and write its simulation
  // body's state.
  void ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const override;
  bool CorrectSigleXV(int CoorIndex, bool Coordinate) override;
  void ComputePositionForAnimation(const double* ReEV, const double* ImEV, double phi, double Factor) override;
  void ComputeForVibration(const double* vX, const double* vV, const double* vA) override;

  virtual void CopyKinematicsToSimBody();
  virtual void ComputeAngularKinematics();
  virtual void ComputeAngularAcceleration();
  virtual void GetStartAngularValues();
  // The angle rates (or increments) of a TP6CoordBody for the angular
  // velocity (or small rotation) om; a body with Euler parameters has no
  // angles and answers zeros.
  virtual void VAFromVel(const numerics::TVector3& om, double& r1, double& r2, double& r3);

  // The Euler parameter of largest magnitude in X becomes the dependent one
  // (the lowest index on equal magnitudes).
  void StartPrediction();
  // The dependent parameter's acceleration from the unit norm.
  void PACorrection();

  int iqMax = 3;
  numerics::TVector3 ROldPosition{0.0};
  numerics::TVector6 PW{0.0};
  numerics::TVector3 pR0{0.0}, pV0{0.0}, pOm0{0.0};
  numerics::TMatrix3 pAi0 = numerics::TMatrix3(1.0);
  numerics::TVector6 G{0.0};
  numerics::TVector3 ROc{0.0};
  numerics::TVector3 MROc{0.0};
  TJacobiBlock M{};
  TJacobiBlock* PM = &M;
  numerics::TVector3 TotalForce{0.0};
  static constexpr double GravityAcceleration = 9.81;

 protected:
  TPBody(TSimRigidBody* SimElement, TPZQObject* aOwner, int aCoordSize);
  // Adds to the orientation coordinates of T (from entry 3) the increment
  // of a small rotation dphi about the global axes, taken at the
  // orientation coordinates of the coordinates Q (from entry 3).
  virtual void AddRotation(TPElementArray& T, const double* Q, const numerics::TVector3& dphi);
  // The animated orientation: PX from X turned by dphi, into the
  // simulation body's orientation.
  virtual void PlaceAnimatedOrientation(const numerics::TVector3& dphi);
  TSimRigidBody& Body() const { return *SimBody; }
  int DecompositionMessage() const override;
  std::string DecompositionArgument() const override;
};

class TP6CoordBody : public TPBody {
  ZQ_CLASS(TP6CoordBody, TPBody)
 public:
  TP6CoordBody(TSimRigidBody* SimElement, TPZQObject* aOwner);

  // The rotation sequence: 1 = 1-2-3, 2 = 1-3-2, 3 = 3-2-1, 4 = 3-1-2,
  // 5 = 2-1-3, 6 = 2-3-1; any other value becomes 5.
  virtual void SetAngleOrientationType(int Value);
  int AngleOrientationType() const { return fAngleOrientationType; }

  void VAFromVel(const numerics::TVector3& om, double& r1, double& r2, double& r3) override;
  void ComputeAngularKinematics() override;
  void ComputeAngularAcceleration() override;
  void GetStartAngularValues() override;

  numerics::TVector3 b1{0.0}, b2{0.0}, b3{0.0}, b12{0.0}, om12{0.0};
  int ia = 1, ja = 2, ka = 3;

 protected:
  void AddRotation(TPElementArray& T, const double* Q, const numerics::TVector3& dphi) override;
  void PlaceAnimatedOrientation(const numerics::TVector3& dphi) override;

 private:
  // b2 and b3 for the first angle phi1 and the orientation matrix A.
  void RotationAxes(double phi1, const numerics::TMatrix3& A);
  int fAngleOrientationType = 1;
};

}  // namespace zq::sim
