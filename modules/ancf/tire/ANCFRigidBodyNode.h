#pragma once
// The rim of an ANCF tire: a rigid node with six coordinates, the last six
// of the tire's coordinate block (three translations, then three angles of
// the tire's six-degree-of-freedom joint). It carries the rim's mass and
// inertia, the shell nodes attached to the rim (the bead nodes), the loads
// of the force elements that join the tire to the vehicle and the pressure
// load on the rim.
//
// Notation: A is the rim body's orientation matrix (global = A^T*local), R,
// V, Om its global position, velocity and angular velocity, W and Eps its
// acceleration and angular acceleration, J the inertia tensor in rim axes,
// m the mass, rc0 = A^T*rc the centre-of-mass offset in global axes.
//
// The rim's entries of the generalised force vector hold inertia minus
// external loads: rQ is the rim's inertia force minus its weight, GetGForces
// subtracts pressure and applied loads and adds the forces of the elements
// at the attached nodes.
//
// Vectors and matrices handed in are the tire's part of the subsystem's,
// 1-based: the rim's entries are CoorIndex + 1 .. CoorIndex + 6.

#include <cstdint>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/VecMat6.h"

namespace zq::sim {
class TSimRigidBody;
class TSimJoint;
}  // namespace zq::sim

namespace zq::modules::ancf {

using numerics::TMatrix3;
using numerics::TMatrix6x6;
using numerics::TVector3;
using numerics::TVector6;

class TCustomANCFBody;
class TCustomANCFElement;
struct TANCFNode;

// The simulation mode of an ANCF tire.
enum TTireModelMode : uint8_t { tmmFullSimulation = 0, tmmReductionProcess = 1, tmmReducedSimulation = 2 };

class TANCFRigidBodyNode {
 public:
  explicit TANCFRigidBodyNode(TCustomANCFBody* AParent);

  TCustomANCFBody* ParentANCFBody = nullptr;
  // The rigid body whose motion is the rim's (set by the tire).
  sim::TSimRigidBody* ParentRigidBody = nullptr;
  // The rim-attached shell nodes, and the elements holding at least one of
  // them (each once).
  std::vector<TANCFNode*> FixedNodeList;
  std::vector<TCustomANCFElement*> FixedElementList;
  TMatrix6x6 rM, rJK, rJB, RigidM;
  // Row k: the relative angular velocity of the joint's angle rate k.
  TMatrix3 rB_T = TMatrix3(1.0);
  sim::TSimJoint* SimJoint = nullptr;
  int CoorIndex = 0;
  double Mass = 0;
  TMatrix3 InertiaTensor = TMatrix3(0.0);
  // Applied loads since the last kinematics: force in global axes, moment
  // in rim axes.
  TVector3 aForce{0.0}, aMoment{0.0};
  TVector6 rQ{0.0}, rPressure{0.0};
  TVector6 rQStored{0.0}, rPressureStored{0.0};
  TVector6 QFixed{0.0}, QFixedStored{0.0};
  bool Enabled = true;
  // The tire's simulation mode, kept by the tire.
  TTireModelMode TireModelMode = tmmFullSimulation;

  // The rim-coordinate blocks of the attached node pairs and the rigid mass
  // matrix; CoorIndex from the tire's coordinate count.
  void Init();
  // The joint's relative kinematics and the rim body's (a node without its
  // joint keeps the rim body's state); with Prediction the
  // subsystem's predicted accelerations of the rim's coordinates are added
  // to its accelerations (AddPredictedAccelerations).
  void ComputeKinematics(bool Prediction);
  // W += (a1, a2, a3), Eps += rB_T^T*(a4, a5, a6) of a[1..6].
  void AddPredictedAccelerations(const double* a);
  // rQ: inertia force minus weight (zero when disabled).
  void ComputeInternalForces();
  void GetGForces(numerics::VectRPtr aBVect);
  // The rim's block (lower triangle) and the coupling blocks of the free
  // nodes of the elements at the attached nodes.
  void GetMassMatrix(numerics::MatrRPtr aMM);
  // (m |V + Om x rc0|^2 + (A Om)^T J (A Om)) / 2.
  double KineticEnergy() const;
  // The rim's momentum, global axes: P = m v_c, H = (R + rc0) x P +
  // A^T J A Om about the global origin (v_c the centre's velocity).
  void Momentum(TVector3& P, TVector3& H) const;
  // The potential of the rim's weight in gravity G (units of g; none when
  // the tire carries no weight), its mass at its centre of mass.
  double GravityEnergy(const TVector3& G) const;
  void StoreLAState();
  void RestoreLAState();

 private:
  // The rim body's state (rest at the origin without a body).
  TMatrix3 A() const;
  TVector3 R() const;
  TVector3 rc0() const;
  bool HasOffset() const;
};

}  // namespace zq::modules::ancf
