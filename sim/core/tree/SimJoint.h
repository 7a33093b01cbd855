#pragma once
// The joints of the simulation: one per joint of a subsystem's body tree.

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::model {
class TJoint;
}

namespace zq::sim {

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
  // The reaction force and moment of the joint at its point, global axes
  // (written by the model's reaction pass).
  numerics::TVector3 jForce{0.0}, jMoment{0.0};
};

// The joints of a subsystem, joint i at position i - 1 (owning).
class TSimJointList : public numerics::TOOListOf<TSimJoint> {};

}  // namespace zq::sim
