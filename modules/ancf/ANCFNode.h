#pragma once
// The node of a flexible ANCF body. A free node has six coordinates in the
// body's arrays: its absolute position x, y, z and three rotation angles
// a1, a2, a3 of its own sequence (orientation R_I1(a1)*R_I2(a2)*R_I3(a3));
// a node attached to a rigid body has none and follows that body.

#include <functional>
#include <vector>

#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"

namespace zq::sim {
class TSimRigidBody;
}

namespace zq::modules::ancf {

using numerics::TMatrix3;
using numerics::TVector3;

class TCustomANCFElement;

struct TANCFNode {
  // Rotation sequence of the angle coordinates (1 = 1-2-3, 2 = 1-3-2,
  // 3 = 3-2-1, 4 = 3-1-2, 5 = 2-1-3, 6 = 2-3-1).
  int AnglesType = 5;
  // The rotation axes: e_I1; R_I1(a1)*e_I2; Orientation*e_I3; Axis1 x Axis2.
  TVector3 Axis1{0.0}, Axis2{0.0}, Axis3{0.0}, Axis12{0.0};
  // Angular velocity of the first two rotations.
  TVector3 Omega12{0.0};
  int I1 = 2, I2 = 1, I3 = 3;
  // Rows Axis1, Axis2, Axis3: omega = B^T*(a1', a2', a3').
  TMatrix3 B = TMatrix3(1.0);
  // The owning subsystem's mass matrix, set at the start of a run.
  void* MassMatrix = nullptr;
  bool Active = true;
  // Called at the end of the node's kinematics when set.
  std::function<void(TANCFNode* Sender)> OnAdditionalKinematics;
  // The elements that hold the node and its position in each one's ENodes.
  std::vector<TCustomANCFElement*>* Elements = nullptr;
  numerics::TIntArray* IndexInElement = nullptr;
  int Index = 0;
  // 0-based offset of the six coordinates in the body's arrays; -1 for an
  // attached node.
  int CoordIndex = -1;
  // The node's six entries in the body's coordinates, velocities and
  // accelerations (null for an attached node).
  double* X = nullptr;
  double* V = nullptr;
  double* A = nullptr;
  TVector3 Position{0.0}, Velocity{0.0}, AngularVelocity{0.0}, Acceleration{0.0}, AngularAcceleration{0.0};
  // Position in the body frame (reference geometry), and Orientation times it.
  TVector3 LocalPosition{0.0}, RotatedLocalPosition{0.0};
  // Node axes in global components (columns).
  TMatrix3 Orientation = TMatrix3(1.0);
  sim::TSimRigidBody* RigidBody = nullptr;
  TVector3 Force{0.0}, Torque{0.0};

  // A sequence outside 1..6 becomes 5 (2-1-3).
  void SetAnglesType(int Value);
  // False for a free node disables every element of the node.
  void SetActive(bool Value);
  // Position, orientation, velocities and accelerations from the node's
  // coordinates (free node) or from its rigid body (attached node).
  void ComputeKinematics();
  // The angle rates of the angular velocity w (the inverse of B^T).
  void GetAngleRates(const TVector3& w, double& da1, double& da2, double& da3) const;
  // A free node's three angles cannot follow a turn through their middle
  // angle's right angle (the first and third axes meet there). Once the
  // middle angle has come within RebaseMargin of it, the node takes the
  // sequence among the six whose middle angle is smallest for its present
  // orientation (at most 45 degrees), or Sequence when that is 1..6: its
  // angles, angle rates and angle accelerations in X, V and A become those
  // of the same orientation, angular velocity and angular acceleration.
  // True when the sequence changed. Nothing for an attached or inactive
  // node.
  static constexpr double RebaseMargin = 0.5235987755982988;  // 30 degrees
  bool RebaseAngles(int Sequence = 0);
  // Adds to the 1-based generalised-force vector BVect (the body's part, the
  // node's coordinates at CoordIndex + 1..6) the nodal forces of the node's
  // enabled elements minus the external load: Force on the translations,
  // B*Torque on the angles. Nothing for an inactive or attached node.
  void AddGForces(numerics::VectRPtr BVect) const;
  // Adds the node's columns of the iteration matrix M (1-based row
  // pointers, lower triangle only): for every enabled element of the node
  // the blocks M0[q][node] of the element's free nodes q whose coordinates
  // do not come before the node's own.
  void AddMassMatrix(numerics::MatrRPtr M) const;
  // Adds the same blocks as the AddMassMatrix of every node of the body,
  // those that fall in this node's own rows: M0[node][p] of every enabled
  // element of the node, for its free nodes p whose coordinates do not come
  // after the node's own and that AddMassMatrix would add from (active, with
  // coordinates). Called for every free node it gives the same matrix bit
  // for bit: an entry gathers the same blocks in the same order (the
  // elements common to two nodes, in the body's element order). Threads that
  // run different nodes write different rows, each a run of memory of its
  // own, where adding by columns has them write beside each other in every
  // row.
  void AddMassMatrixRow(numerics::MatrRPtr M) const;
};

}  // namespace zq::modules::ancf
