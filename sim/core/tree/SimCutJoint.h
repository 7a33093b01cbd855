#pragma once
// The cut joints of the simulation: joints that close a kinematic loop or
// join two subsystems and are therefore treated as constraint equations.
// So far they hold what the reactions need: the local equations' force and
// moment directions, the joint and its two bodies, and the reactions.

#include <array>
#include <vector>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"

namespace zq::sim {

// The kind of the input joint's data, which decides where the reaction
// moments are taken: about the two bodies' origins (none, rod, generalized
// and mate joints) or as the couple of the force between them.
enum class TCutJointData { None, Rod, Generalized, Mate, Other };

class TSimCutJoint : public TSimBasicElement {
  ZQ_CLASS(TSimCutJoint, TSimBasicElement)
 public:
  int NLocalEquations = 0;
  // Row r at entry r - 1: columns 1..3 (entries 0..2) the force direction,
  // 4..6 the moment direction; row fsNDOF + t belongs to local equation t.
  std::vector<std::array<double, 6>> ReactionGeometry;
  TSimJoint* fSimJoint = nullptr;  // not owned
  TCutJointData JointData = TCutJointData::None;
  TSimCustomBody* SimBody1 = nullptr;  // not owned
  TSimCustomBody* SimBody2 = nullptr;
  // Modelled as a compliant joint: the tree gives it no equations while
  // predicting a step.
  bool Compliant = false;

  numerics::TVector3 Force{0.0};
  std::array<numerics::TVector3, 2> Moments{numerics::TVector3(0.0), numerics::TVector3(0.0)};  // [1], [2] at 0, 1
};

}  // namespace zq::sim
