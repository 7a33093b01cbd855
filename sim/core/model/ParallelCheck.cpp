// Whether the simulation model suits the element-parallel solver, the
// parallel model object, and the joints whose point-point stiffness that
// solver keeps.

#include <filesystem>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

namespace {

constexpr int MateJointKind = 6;

std::string TrimLower(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  std::string r = s.substr(a, b - a);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The body a body is rigidly fixed to: the other body of its own tree joint
// when that joint leaves it no freedom ("Base0" for the base itself); null
// for a body that moves on its joint.
const model::TBody* FixedTo(const model::TBody& Body) {
  if (auto* joint = dynamic_cast<model::TJoint*>(Body.AdjustedJoint)) {
    if (!joint->IsFixedJoint()) return nullptr;
    const model::TBody* other = joint->Body1() == &Body ? joint->Body2() : joint->Body1();
    return other && other != &Body ? other : nullptr;
  }
  return &Body == model::Base0Body ? &Body : nullptr;
}

// The ground body of the body's own model object.
bool IsGroundBody(const model::TBody& Body) {
  auto* owner = dynamic_cast<model::TZQMBSObject*>(Body.ElOwner());
  return owner && owner->GroundBody() == &Body;
}

// A free body that cannot move under the element-parallel solver: no mass
// or a zero principal inertia, not carried rigidly by another body or the
// ground, and no rail-wheel kind that supplies its own.
bool MasslessFreeBody(const TSimCustomBody& b, const model::TBody* input) {
  if (input) {
    const model::TbdType t = input->BodyType();
    if (t == model::bdRWSimple || t == model::bdRWHyrostat || t == model::bdRWRight) return false;
    if (FixedTo(*input) || IsGroundBody(*input)) return false;
  }
  const numerics::TMatrix3& J = b.FInertiaTensor;
  return b.FMass <= 0 || J._[1][1] <= 0 || J._[2][2] <= 0 || J._[3][3] <= 0;
}

}  // namespace

bool TMainObject::CanParallel(bool CreateFile) {
  std::vector<std::string> lines;
  auto problem = [&](const std::string& text) {
    lines.push_back(std::to_string(lines.size() + 1) + ". " + text);
  };
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss || ss->NumericEquations() || ss->SymbolicParallel()) continue;
    if (!CreateFile) return false;
    problem(base::LocalisedStrings(1864) + " " + base::LocalisedStrings(269) + " " + std::to_string(i));
  }
  for (int k = 0; k < JointCount(); ++k) {
    const TSimJoint* j = GetSimJoint(k);
    const model::TJoint* J = j ? j->jdata : nullptr;
    if (!J || J->ElementType() != MateJointKind) continue;
    if (!CreateFile) return false;
    problem(base::LocalisedStrings(1865) + " " + base::LocalisedStrings(263) + " " + J->Name());
  }
  // A joint the element-wise model needs an element for and cannot
  // represent, with the reason.
  const auto fixing = PFixingJoints();
  for (int k = 0; k < JointCount(); ++k) {
    TSimJoint* j = GetSimJoint(k);
    if (!j || !j->jdata || j->jdata->ElementType() == MateJointKind ||
        !PJointNeedsElement(*j, !BallastPresent, fixing))
      continue;
    const int reason = PJointMaker ? PJointRefusal(*j, !BallastPresent) : 3402;
    if (reason == 0) continue;
    if (!CreateFile) return false;
    problem(base::LocalisedStrings(reason) + " " + base::LocalisedStrings(263) + " " + j->jdata->Name());
  }
  for (int k = 0; k < BodyCount(); ++k) {
    const TSimCustomBody* b = GetSimBody(k);
    if (!b) continue;
    const auto* rigid = dynamic_cast<const TSimRigidBody*>(b);
    const model::TBody* input = rigid ? rigid->ParentBody : nullptr;
    if (!MasslessFreeBody(*b, input)) continue;
    if (!CreateFile) return false;
    problem(base::LocalisedStrings(1867) + " " + base::LocalisedStrings(262) + " " +
            (input ? input->FullName() : std::to_string(k + 1)));
  }
  if (!CreateFile) return true;
  if (!ModelPath.empty()) {
    const std::filesystem::path file = std::filesystem::path(ModelPath) / "PPark.txt";
    std::error_code ec;
    if (lines.empty()) {
      std::filesystem::remove(file, ec);
    } else {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (const std::string& l : lines) out << l << "\r\n";
    }
  }
  return lines.empty();
}

bool TMainObject::CanSteady() const {
  if (!TreeList) return true;
  for (TTreeInfo* t : *TreeList)
    for (int s = 1; s <= t->NSubsTree; ++s)
      if (TSimSubsystem* ss = t->Subsystem(s); ss && ss->QuaternionList.Count() > 0) return false;
  return true;
}

void TMainObject::CreateParallelModel() {
  if (!fParallelModel) fParallelModel = TPZQObject::Create(!BallastPresent);
}

void TMainObject::CreatePPJointList() {
  PPJointList.clear();
  for (int k = 0; k < JointCount(); ++k) {
    TSimJoint* j = GetSimJoint(k);
    model::TJoint* J = j ? j->jdata : nullptr;
    if (!J) continue;
    // Two bodies rigidly fixed to one another, neither the base, move as
    // one: their joint keeps no stiffness.
    model::TBody *b1 = J->Body1(), *b2 = J->Body2();
    if (b1 && b2 && b1 != model::Base0Body && b2 != model::Base0Body && (b1->IsFixedTo() == b2 || b2->IsFixedTo() == b1))
      continue;
    const int32_t ndof = J->NDOF();
    if ((ndof != 6 && ndof != 7) || J->SingleJointForceList) PPJointList.push_back(j);
  }
}

void TMainObject::UpdatePPStiffness() {
  if (BallastPresent) CreatePPJointList();
  // The run's point-point settings: the stiffness type (the larger or the
  // smaller mass of the joint's bodies, or the user's own values), the
  // frequency and the damping ratio.
  for (TSimJoint* j : PPJointList)
    if (j) j->UpdatePPStiffness(PPStiffnessType, PPFrequency, PPDampingRatio);
}

bool TMainObject::DoParallelForce() const {
  return SolverMode == ElementParallelSolverMode || ParallelForcesOnly();
}

bool TMainObject::ParallelForcesOnly() const { return ParallelForces && (SolverMode == 5 || SolverMode == 8); }

bool TMainObject::BodyIsRWTrackBody(const TSimCustomBody* aBody) const {
  const auto* rigid = dynamic_cast<const TSimRigidBody*>(aBody);
  if (!rigid || !rigid->ParentBody) return false;
  const std::string c = TrimLower(rigid->ParentBody->Comments);
  return c.rfind("leftrail", 0) == 0 || c.rfind("rightrail", 0) == 0 || c == "rwtrackbody";
}

}  // namespace zq::sim
