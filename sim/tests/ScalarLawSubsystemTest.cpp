// Scalar-law elements inside their subsystem: the force pass computes a
// bipolar force and puts its loads on the bodies; a joint force carries the
// transformation a numeric subsystem hands it and a name that counts its
// freedom, adds the joint diagonal terms of the Jacobian, and keeps the
// coordinate of a cut joint behind the subsystem's auxiliary variables.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ScalarForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::sim::testing {
namespace {

using numerics::TVector3;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A model of three bodies and its elements, built into a subsystem by the
// element factory.
class ScalarLawsInSubsystem : public fixtures::ThreeBodySubsystem {
 protected:
  TSimSubsystem& Build(bool Numeric) {
    TSimSubsystem& ss = NewSubsystem();
    ss.SetNumericEquations(Numeric);
    ss.Init();
    return ss;
  }
};

// A spring between bodies A and B, stretched from its rest length 1 to 3
// along y: the subsystem's force pass pulls B back by 50 * 2 and A the
// other way; nothing else loads the bodies.
TEST_F(ScalarLawsInSubsystem, TheForcePassComputesABipolarForce) {
  auto* spring = new model::TBFrc(&Model);
  spring->SetName("spring");
  spring->SetBody1(Bodies[0]);
  spring->SetBody2(Bodies[1]);
  Model.BFrcList.Add(spring);
  spring->BipolarForce->SetForceType(model::sftLinear);
  auto* rec = dynamic_cast<model::TBFrcLinear*>(spring->BFrcData());
  ASSERT_NE(rec, nullptr);
  rec->cStiff = "50";
  rec->x0 = "1";
  Model.AutoGravity = false;
  TSimSubsystem& ss = Build(true);
  ASSERT_EQ(ss.BipolarFrcList.Count(), 1);
  auto* e = dynamic_cast<TSimBipolarFrc*>(ss.BipolarFrcList.Get(0));
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->Enabled());
  e->RefreshExpressions(false);
  auto* A = dynamic_cast<TSimRigidBody*>(ss.ArrayOfBody.Get(1));
  auto* B = dynamic_cast<TSimRigidBody*>(ss.ArrayOfBody.Get(2));
  ASSERT_TRUE(A && B);
  A->Ri0 = TVector3(0, 0, 0);
  B->Ri0 = TVector3(0, 3, 0);
  const TSimBodyLoads saved = SimBodyLoads;
  std::map<const TSimCustomBody*, TVector3> forces;
  SimBodyLoads.AddLoad = [&](TSimCustomBody& Body, const TVector3& F, const TVector3&, bool, bool) {
    forces[&Body] = forces.count(&Body) ? forces[&Body] + F : F;
  };
  ss.ComputeForces(0, -1);
  SimBodyLoads = saved;
  ASSERT_EQ(forces.size(), 2u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(forces[B][i], i == 2 ? -100 : 0, 1e-12) << i;
    EXPECT_NEAR(forces[A][i], i == 2 ? 100 : 0, 1e-12) << i;
  }
}

// With numeric equations the force carries the transformation of its
// freedom and its name ends in that freedom's number among the joint's
// enabled freedoms; symbolic equations give no transformation and 0.
TEST_F(ScalarLawsInSubsystem, TheNameCountsTheFreedomOfTheTransformation) {
  model::TJoint* j = AddGeneralizedJoint("hinge", {model::etRV, model::etTC, model::etTV});
  std::vector<model::TETtvrv*> dofs;
  for (int position : {0, 2}) {
    model::TETtvrv* dof = j->GeneralizedData()->ETList.Get(position)->TvRv();
    ASSERT_NE(dof, nullptr);
    dof->jointForce->SetForceType(model::sftLinear);
    dofs.push_back(dof);
  }
  for (bool numeric : {true, false}) {
    TSimSubsystem& ss = Build(numeric);
    ASSERT_EQ(ss.JointFrcList.Count(), 2) << numeric;
    for (int i = 0; i < 2; ++i) {
      auto* f = dynamic_cast<TSimJointFrc*>(ss.JointFrcList.Get(i));
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->ET, numeric ? dofs[size_t(i)] : nullptr) << i << numeric;
      const int freedom = numeric ? i + 1 : 0;
      EXPECT_EQ(f->LocalCoorIndex(), freedom);
      const std::string name = f->ForceName();
      EXPECT_TRUE(EndsWith(name, " coordinate=" + std::to_string(freedom))) << name;
      EXPECT_NE(name.find("hinge"), std::string::npos) << name;
    }
  }
}

// A spring-damper on a joint coordinate: the joint's diagonal Jacobian term
// falls by GAlpha*dF/dv + GAlpha2*dF/dx and the transformation receives the
// opposite as its weight; the element-parallel solver, a cut joint and a
// force that is not stiff leave the diagonal alone.
TEST(JointForceJacobian, TheJointDiagonalTakesTheLawsDerivatives) {
  const bool savedJac = UseJacobians;
  const int savedMode = SolverMode;
  const auto savedSubs = SimSubsystems;
  UseJacobians = true;
  SolverMode = 0;
  const double k = 300, c = 7, g1 = 0.25, g2 = 4;
  model::TBFrcLinear rec(nullptr);
  rec.cStiff = "300";
  rec.cDiss = "7";
  rec.x0 = "0";
  model::TBody b1(nullptr), b2(nullptr);
  model::TJoint joint(nullptr);
  joint.SetBody1(&b1);
  joint.SetBody2(&b2);
  TTreeInfo tree;
  tree.Set_GAlpha(g1);
  tree.Set_GAlpha2(g2);
  TSimSubsystem S;
  S.SetTreeCounts(1, 1, 1, 1);
  S.AllocMemoryForSolver();
  S.ssTreeInfo = &tree;
  S.JointJacobiVector.assign(1, 0.0);
  SimSubsystems = {nullptr, &S};
  TSimRigidBody body;
  model::TETtvrv ET(nullptr);
  TSimJointFrc e(&joint);
  e.SimBody2 = &body;
  e.ibody2 = 1;
  e.isubs2 = 1;
  e.ET = &ET;
  e.FrcParent = &rec;
  e.SetForceType(model::sftLinear);
  e.RefreshExpressions(false);
  e.CoordinateIndex = 1;
  ASSERT_TRUE(e.Enabled());
  S.IntegrSet.pred_[1][1] = 0.1;
  S.IntegrSet.pred_[2][1] = -0.3;
  e.Compute();
  EXPECT_NEAR(e.Value, -k * 0.1 + c * 0.3, 1e-12);
  const double weight = g1 * c + g2 * k;
  EXPECT_NEAR(S.JointJacobiVector[0], weight, 1e-9);
  EXPECT_NEAR(ET.JacobianFactor, weight, 1e-9);
  EXPECT_TRUE(ET.Stiff);
  e.Compute();  // the terms of one pass add up; the pass clears them first
  EXPECT_NEAR(S.JointJacobiVector[0], 2 * weight, 1e-9);

  struct Case {
    const char* Name;
    int Mode;
    bool Cut, Stiff;
    double Factor;
  };
  const Case cases[] = {{"element-parallel", ElementParallelSolverMode, false, true, weight},
                        {"cut joint", 0, true, true, weight},
                        {"not stiff", 0, false, false, 0}};
  for (const Case& cs : cases) {
    SolverMode = cs.Mode;
    joint.SetCutJoint(cs.Cut);
    e.SetStiff(cs.Stiff);
    S.JointJacobiVector[0] = 0;
    e.Compute();
    EXPECT_EQ(S.JointJacobiVector[0], 0) << cs.Name;
    EXPECT_NEAR(ET.JacobianFactor, cs.Factor, 1e-9) << cs.Name;
    EXPECT_EQ(ET.Stiff, cs.Stiff) << cs.Name;
  }
  UseJacobians = savedJac;
  SolverMode = savedMode;
  SimSubsystems = savedSubs;
}

// The coordinate of a force on a cut joint moves behind the subsystem's
// auxiliary variables whenever the subsystem's sizes change, by their
// present count however often that happens; other joints keep theirs.
TEST(JointForceSizes, ACutJointsCoordinateFollowsTheAuxiliaryCount) {
  const auto savedSubs = SimSubsystems;
  model::TJoint cut(nullptr), plain(nullptr);
  cut.SetCutJoint(true);
  TSimSubsystem S;
  SimSubsystems = {nullptr, &S};
  auto* onCut = new TSimJointFrc(&cut);
  auto* onPlain = new TSimJointFrc(&plain);
  onCut->CoordinateIndex = 3;
  onPlain->CoordinateIndex = 2;
  S.JointFrcList.Add(onCut);
  S.JointFrcList.Add(onPlain);
  S.SetNAuxVariables(2);
  S.NewSizes();
  EXPECT_EQ(onCut->CoordinateIndex, 5);
  S.NewSizes();
  EXPECT_EQ(onCut->CoordinateIndex, 5);
  S.SetNAuxVariables(4);
  S.NewSizes();
  EXPECT_EQ(onCut->CoordinateIndex, 7);
  EXPECT_EQ(onPlain->CoordinateIndex, 2);
  SimSubsystems = savedSubs;
}

}  // namespace
}  // namespace zq::sim::testing
