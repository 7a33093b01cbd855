#pragma once
// The joints of the simulation: one per joint of a subsystem's body tree.

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::model {
class TJoint;
class TZQMBSObject;
}

namespace zq::sim {

class TSimCustomBody;
class TSimRigidBody;
class TSimCutJoint;
class TSimQuaternion;

// Its degrees of freedom are coordinates sCoorIndex + 1 .. sCoorIndex +
// fsNDOF of subsystem jSubs, in joint order when jDirection > 0, reversed
// otherwise. It joins body jBody1 (the parent, 0 the base) to jBody2.
class TSimJoint : public TSimBasicElement {
  ZQ_CLASS(TSimJoint, TSimBasicElement)
 public:
  int JointIndex = 0;  // number of the joint in its subsystem, from 1
  int fsNDOF = 0;
  int sCoorIndex = 0;
  int jSubs = 1;
  int jDirection = 1;
  int jBody1 = 0;
  int jBody2 = 0;
  bool sJointCut = false;
  // Added to the joint's number where the equations library numbers joints.
  int OfsetIndex = 0;
  // The input joint: its relative kinematics (r12, A12, v12, om12, w12,
  // e12) and joint matrix feed the numeric equations (not owned).
  model::TJoint* jdata = nullptr;
  int sJointType = 0;
  int sCoorIndex0 = 0;  // a cut joint's first coordinate before auxiliaries
  bool sExtJoint = false;
  int sNDOF() const { return fsNDOF; }
  // The model object that holds the input joint (its base placement places
  // the tree's base), looked up once per input joint and kept.
  const model::TZQMBSObject* JointModel() const;
  // The reaction force and moment of the joint at its point, global axes
  // (written by the model's reaction pass).
  numerics::TVector3 jForce{0.0}, jMoment{0.0};

  // Subsystems of jBody1 and jBody2; 0 stands for jSubs.
  int jSubs1 = 0;
  int jSubs2 = 0;
  int Subs1() const { return jSubs1 > 0 ? jSubs1 : jSubs; }
  int Subs2() const { return jSubs2 > 0 ? jSubs2 : jSubs; }
  // Set by the subsystem's element factory (not owned; the subsystem's
  // lists own them): the cut joint that stands for this joint when it is
  // cut out of the tree, and the Euler-parameter set of a free tree joint.
  TSimCutJoint* SimCutJoint = nullptr;
  TSimQuaternion* Quaternion = nullptr;
  // A free joint's first translation slot [1] and the slot before its four
  // Euler parameters [2] (coordinates counted from 0 in the subsystem).
  OneBased<int, 2> p_ind{};

 private:
  mutable const model::TJoint* fModelOf = nullptr;
  mutable const model::TZQMBSObject* fModel = nullptr;

 public:
  // Penalty stiffness and damping of a point-to-point model of the joint,
  // translational and rotational, and the natural frequencies (Hz) and
  // damping ratios they give with the smaller body.
  double ppStiffness = 0, ppDamping = 0, ppAStiffness = 0, ppADamping = 0;
  double ppFreqL = 0, ppBetaL = 0, ppFreqA = 0, ppBetaA = 0;

  // ---- bodies (SimJointCoordinates.cpp)
  // Body 1 (the tree parent) or 2 (the child) of the joint; a body rigidly
  // fixed to another input body hands over to the body that carries it.
  // Null for another index, a body number below 1 or a failing look-up.
  TSimRigidBody* GetsBody(int index) const;
  // The larger and smaller mass (trace of the inertia tensor) of the two
  // bodies; a missing body counts 0, the smaller one takes the other when it
  // is 0, and 0 falls back to 1.0.
  double MaxBodyMass() const;
  double MinBodyMass() const;
  double MaxBodyInertia() const;
  double MinBodyInertia() const;
  // Penalty values from a stiffness type (0 the larger body, 1 the smaller,
  // 2 keep the values), a frequency in Hz and a damping ratio.
  void UpdatePPStiffness(int StiffnessType, double Frequency, double DampingRatio);
  // A six-degree-of-freedom joint's or a free joint's coordinates and
  // velocities from the bodies' motion, written to the input joint's
  // coordinate arrays; angles are kept within half a turn of the stored
  // ones, and Euler parameters keep their sign, with CorrectAngles.
  // Nothing for fewer than NDOFMax coordinates or another joint kind.
  void ComputeJointCoordinates(bool CorrectAngles, int NDOFMax);
  // The joint point in global coordinates: the input joint's attachment
  // point on body ActsOnBody (1 or 2) for rod and mate joints, the joint
  // point of the joint's frame on body 1 otherwise.
  numerics::TVector3 GetJointPoint(int ActsOnBody) const;
  // Joint velocities so that the child moves with the global velocity V.
  // A generalized joint with six freedoms on the base, or whose body 2 is
  // the base, takes the first three enabled variable transformations that
  // are translations (from the last one when reversed): their directions
  // (the subsystem's joint columns) must be independent; the velocities w
  // with sum w_k t_k = V go into the subsystem's velocities and V := w, true.
  // A free joint (seven coordinates) on the base, or whose body 2 is the
  // base, takes V.x as its first velocity (the result stays false). False
  // and nothing changed otherwise.
  bool SetDesiredVelocity(numerics::TVector3& V);
  // One row of the input joint's results (when it keeps any): coordinates,
  // velocities and accelerations of the joint's subsystem, with fewer than
  // six freedoms the joint force and moment with their lengths, then the
  // joint's own forces.
  void ComputeResults() override;

 private:
  // The free joint's part of ComputeJointCoordinates: r and A are body 2's
  // place and orientation relative to body 1 (P, base when null) in body
  // 1's axes MP.
  void FreeJointCoordinates(const numerics::TVector3& r, const numerics::TMatrix3& A, const numerics::TMatrix3& MP,
                            const TSimCustomBody* P, const TSimCustomBody* C, bool KeepSign);
};

// The joints of a subsystem, joint i at position i - 1 (owning).
class TSimJointList : public numerics::TOOListOf<TSimJoint> {};

}  // namespace zq::sim
