#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "sim/core/tree/SimCutJoint.h"
#include "sim/integration/eom/CutJointReactions.h"
#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Vector3d;

namespace {

Vector3d E(const numerics::TVector3& v) { return Vector3d(v[1], v[2], v[3]); }
numerics::TVector3 Z(const Vector3d& v) { return numerics::TVector3(v[0], v[1], v[2]); }

// Cut joints on the subsystems of a fixture tree, with their bodies and
// joints, and the subsystem hierarchy.
struct TCutTree {
  explicit TCutTree(int n, int Size = 2) : F(std::vector<int>(size_t(n), Size)) {
    F.Tree().SSTreeI = std::make_unique<TSubsTree>();
    F.Tree().SSTreeI->CurrSS = &F.Sub(1);
  }
  TSubsTree* Child(TSubsTree* parent, int s) {
    auto* node = new TSubsTree;
    node->CurrSS = &F.Sub(s);
    parent->SSConn.Add(node);
    return node;
  }
  TSimCutJoint* Cut(int s, bool External, int Equations, TCutJointData Kind, std::mt19937& rng, int Ndof = 1) {
    std::uniform_real_distribution<double> u(-1, 1);
    auto* j = new TSimCutJoint;
    Joints.push_back(std::make_unique<TSimJoint>());
    Joints.back()->fsNDOF = Ndof;
    j->fSimJoint = Joints.back().get();
    j->JointData = Kind;
    j->NLocalEquations = Equations;
    j->ReactionGeometry.resize(size_t(Ndof + Equations));
    for (auto& row : j->ReactionGeometry)
      for (double& v : row) v = u(rng);
    for (int b = 0; b < 2; ++b) {
      Bodies.push_back(std::make_unique<TSimRigidBody>());
      Bodies.back()->Ri0 = numerics::TVector3(u(rng), u(rng), u(rng));
    }
    j->SimBody1 = Bodies[Bodies.size() - 2].get();
    j->SimBody2 = Bodies.back().get();
    j->Force = numerics::TVector3(7.0);  // a value no walk writes
    TSimSubsystem& ss = F.Sub(s);
    (External ? ss.ExternalCutIndex : ss.InternalCutIndex).push_back(ss.CutJointList.Count());
    ss.CutJointList.Add(j);
    return j;
  }
  // Subsystem 1 with internal constraints in one block of ncons rows
  // holding the equations frcindx names.
  void OneBlock(int ncons, const std::vector<int32_t>& frcindx) {
    F.Sub(1).ConstraintCount = ncons;
    F.Tree().GijInfo.assign(1, GijInfRec{});
    F.Tree().GijInfo[0].ncons = ncons;
    F.Tree().GijInfo[0].frcindx = frcindx;
  }
  TEomTreeFixture F;
  std::vector<std::unique_ptr<TSimJoint>> Joints;
  std::vector<std::unique_ptr<TSimRigidBody>> Bodies;
};

// The reaction of one joint from the multipliers x of its local equations,
// as the joint's geometry and the two moment rules define it.
struct TReaction {
  Vector3d Force, M1, M2;
};
TReaction Expected(const TSimCutJoint& j, const std::vector<double>& x) {
  TReaction r{Vector3d::Zero(), Vector3d::Zero(), Vector3d::Zero()};
  for (int t = 1; t <= j.NLocalEquations; ++t) {
    const auto& g = j.ReactionGeometry[size_t(j.fSimJoint->fsNDOF + t - 1)];
    r.Force += Vector3d(g[0], g[1], g[2]) * x[size_t(t - 1)];
    r.M2 += Vector3d(g[3], g[4], g[5]) * x[size_t(t - 1)];
  }
  const Vector3d r1 = E(j.SimBody1->GetRi0Body()), r2 = E(j.SimBody2->GetRi0Body());
  if (j.JointData == TCutJointData::Other) {
    r.M1 = r.Force.cross(r2 - r1) - r.M2;
  } else {
    r.M1 = r1.cross(r.Force) - r.M2;
    r.M2 = r.M2 + r.Force.cross(r2);
  }
  return r;
}

void ExpectReaction(const TSimCutJoint& j, const TReaction& r, const char* what) {
  EXPECT_LT((E(j.Force) - r.Force).norm(), 1e-12) << what;
  EXPECT_LT((E(j.Moments[1]) - r.M1).norm(), 1e-12) << what;
  EXPECT_LT((E(j.Moments[2]) - r.M2).norm(), 1e-12) << what;
}

}  // namespace

// A hierarchy 1 -> (2, 3): subsystem 1 has an internal block for a compliant
// joint (no equations while predicting) and two joints of 2 and 1 equations,
// one equation set aside as dependent; subsystem 2 has no internal
// constraints (its internal joint takes no block) and one external joint;
// subsystem 3 has an internal block and an external joint. Both walks give
// each joint the reaction of its own multipliers, the null-space one through
// frcindx, the range-space one by position with the opposite sign.
TEST(CutJointReactions, BothWalksAgreeInTheirOwnLayouts) {
  std::mt19937 rng(7);
  TCutTree C(3);
  TTreeInfo& t = C.F.Tree();
  C.Child(t.SSTreeI.get(), 2);
  C.Child(t.SSTreeI.get(), 3);
  C.F.Sub(1).ConstraintCount = 3;
  C.F.Sub(3).SetNUserConstr(2);
  TSimCutJoint* compliant = C.Cut(1, false, 2, TCutJointData::Rod, rng);
  compliant->Compliant = true;
  TSimCutJoint* a = C.Cut(1, false, 2, TCutJointData::Mate, rng, 2);
  TSimCutJoint* b = C.Cut(1, false, 1, TCutJointData::Other, rng);
  TSimCutJoint* unused = C.Cut(2, false, 1, TCutJointData::Other, rng);
  TSimCutJoint* e2 = C.Cut(2, true, 2, TCutJointData::Other, rng);
  TSimCutJoint* i3 = C.Cut(3, false, 2, TCutJointData::None, rng, 0);
  TSimCutJoint* e3 = C.Cut(3, true, 3, TCutJointData::Generalized, rng);
  // Blocks in build order: 1 (subsystem 1), 2 (external of 2), 3 (internal
  // of 3), 4 (external of 3); multipliers per equation as built.
  const std::vector<std::vector<double>> mult = {{0.5, -1.5, 2.0}, {1.25, -0.75}, {3.0, 0.25}, {-2.0, 1.0, 0.5}};
  t.GijInfo.assign(4, GijInfRec{});
  for (int bi = 0; bi < 4; ++bi) {
    t.GijInfo[size_t(bi)].ncons = int(mult[size_t(bi)].size());
    for (int k = 1; k <= t.GijInfo[size_t(bi)].ncons; ++k) t.GijInfo[size_t(bi)].frcindx.push_back(k);
  }
  t.SetNRightEquations(3);
  // Range-space layout: every equation in place, multipliers negated.
  numerics::VectRPtr gc;
  numerics::AllocVec(gc, 10);
  int offset = 0;
  for (const auto& m : mult)
    for (double v : m) gc[++offset] = -v;
  t.GCVect[3] = gc;
  ComputeCutForcesRSM(1);
  const TReaction ra = Expected(*a, {0.5, -1.5}), rb = Expected(*b, {2.0}), re2 = Expected(*e2, mult[1]),
                  ri3 = Expected(*i3, mult[2]), re3 = Expected(*e3, mult[3]);
  ExpectReaction(*a, ra, "rsm a");
  ExpectReaction(*b, rb, "rsm b");
  ExpectReaction(*e2, re2, "rsm e2");
  ExpectReaction(*i3, ri3, "rsm i3");
  ExpectReaction(*e3, re3, "rsm e3");
  EXPECT_EQ(E(compliant->Force), Vector3d(7, 7, 7));
  EXPECT_EQ(E(unused->Force), Vector3d(7, 7, 7));

  // Null-space layout: block 1 eliminated to rows (3, 1) with equation 2
  // dependent, block 4 to rows (2, 3, 1); multipliers by row.
  t.GijInfo[0].ncons = 2;
  t.GijInfo[0].idepend = 1;
  t.GijInfo[0].frcindx = {3, 1, 2};
  t.GijInfo[3].frcindx = {2, 3, 1};
  const std::vector<double> lambda = {2.0, 0.5, /*block 2*/ 1.25, -0.75, /*3*/ 3.0, 0.25, /*4*/ 1.0, 0.5, -2.0};
  numerics::VectRPtr l;
  numerics::AllocVec(l, 9);
  for (int k = 1; k <= 9; ++k) l[k] = lambda[size_t(k - 1)];
  for (TSimCutJoint* j : {a, b, e2, i3, e3}) j->Force = numerics::TVector3(7.0);
  ComputeCutForcesNSM(TCutForcesContext{1, l, 9, numerics::MatrRPtr()});
  ExpectReaction(*a, Expected(*a, {0.5, 0.0}), "nsm a");  // its second equation was set aside
  ExpectReaction(*b, rb, "nsm b");
  ExpectReaction(*e2, re2, "nsm e2");
  ExpectReaction(*i3, ri3, "nsm i3");
  ExpectReaction(*e3, re3, "nsm e3");
  EXPECT_EQ(E(compliant->Force), Vector3d(7, 7, 7));
  t.GCVect[3] = numerics::VectRPtr();
  numerics::FreeVec(gc);
  numerics::FreeVec(l);
}

// The multipliers come scaled by the weight of the right-hand side solved
// last: _GAlpha2 for one, _GAlpha for two, none for three.
TEST(CutJointReactions, ScalingByTheLastRightHandSide) {
  struct Case {
    int R;
    double Alpha, Alpha2, Factor;
  };
  for (const Case& c : {Case{1, 0.5, 0.01, 100.0}, Case{2, 0.5, 0.01, 2.0}, Case{3, 0.5, 0.01, 1.0}}) {
    std::mt19937 rng(11);
    TCutTree C(1);
    TTreeInfo& t = C.F.Tree();
    TSimCutJoint* j = C.Cut(1, false, 1, TCutJointData::Rod, rng);
    C.OneBlock(1, {1});
    t.SetNRightEquations(c.R);
    t.Set_GAlpha(c.Alpha);
    t.Set_GAlpha2(c.Alpha2);
    numerics::VectRPtr l;
    numerics::AllocVec(l, 1);
    l[1] = 1;
    ComputeCutForcesNSM(TCutForcesContext{1, l, 1, numerics::MatrRPtr()});
    const auto& g = j->ReactionGeometry[1];
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(j->Force[k], c.Factor * g[size_t(k - 1)], 1e-12) << c.R;
    numerics::FreeVec(l);
  }
}

// The two moment rules on a reaction (0, 0, F) along z between bodies at
// r1 and r2: about the bodies' origins, or as the couple of the force.
TEST(CutJointReactions, MomentRules) {
  const double F = 3.0;
  struct Case {
    TCutJointData Kind;
    Vector3d R1, R2, M1, M2;
  };
  const Case cases[] = {
      {TCutJointData::Rod, {1, 0, 0}, {0, 0, 0}, {0, -F, 0}, {0, 0, 0}},
      {TCutJointData::None, {1, 0, 0}, {0, 1, 0}, {0, -F, 0}, {-F, 0, 0}},
      {TCutJointData::Other, {1, 0, 0}, {0, 1, 0}, {-F, -F, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(13);
    TCutTree C(1);
    TTreeInfo& t = C.F.Tree();
    TSimCutJoint* j = C.Cut(1, false, 1, c.Kind, rng, 0);
    j->ReactionGeometry[0] = {0, 0, 1, 0, 0, 0};
    C.Bodies[0]->Ri0 = Z(c.R1);
    C.Bodies[1]->Ri0 = Z(c.R2);
    C.OneBlock(1, {1});
    t.SetNRightEquations(3);
    numerics::VectRPtr gc;
    numerics::AllocVec(gc, 1);
    gc[1] = -F;
    t.GCVect[3] = gc;
    ComputeCutForcesRSM(1);
    EXPECT_LT((E(j->Force) - Vector3d(0, 0, F)).norm(), 1e-15);
    EXPECT_LT((E(j->Moments[1]) - c.M1).norm(), 1e-15) << int(c.Kind);
    EXPECT_LT((E(j->Moments[2]) - c.M2).norm(), 1e-15) << int(c.Kind);
    t.GCVect[3] = numerics::VectRPtr();
    numerics::FreeVec(gc);
  }
}

// An equation the block's map does not name contributes nothing, and a
// multiplier position beyond the handed count is never read.
TEST(CutJointReactions, EquationMissingFromTheMapContributesNothing) {
  std::mt19937 rng(29);
  TCutTree C(1);
  TTreeInfo& t = C.F.Tree();
  TSimCutJoint* j = C.Cut(1, false, 2, TCutJointData::Other, rng);
  C.OneBlock(2, {2, 3});  // equation 1 not named
  t.SetNRightEquations(3);
  numerics::VectRPtr l;
  numerics::AllocVec(l, 2);
  l[1] = 5;
  l[2] = 9;
  ComputeCutForcesNSM(TCutForcesContext{1, l, 2, numerics::MatrRPtr()});
  ExpectReaction(*j, Expected(*j, {0.0, 5.0}), "missing");
  numerics::FreeVec(l);
}

// Through the solver: the four-bar's closing joint (equations along x and
// y) receives from the null-space solve the reaction of the dense saddle
// point reference's multipliers, scaled back by the last weight.
TEST(CutJointReactions, FourBarReactionThroughTheSolver) {
  struct Case {
    int R;
    double Alpha, Alpha2;
  };
  for (const bool rangeSpace : {false, true})
  for (const Case& c : {Case{1, 0.01, 0.00005}, Case{2, 0.02, 0.0004}, Case{3, 1, 1}}) {
    std::mt19937 rng(31);
    TCutTree C(1, 3);
    TFourBar fb;
    fb.Assemble(0.6);
    fb.td << 1.2, -0.4, 0.9;
    fb.Attach(C.F);
    C.F.AllocMatrix();
    C.F.Sub(1).ConstraintCount = 2;
    TSimCutJoint* j = C.Cut(1, false, 2, TCutJointData::Rod, rng, 0);
    j->ReactionGeometry[0] = {1, 0, 0, 0, 0, 0};
    j->ReactionGeometry[1] = {0, 1, 0, 0, 0, 0};
    TTreeInfo& t = C.F.Tree();
    t.SetCutForcesCalculation(true);
    t.SetNRightEquations(c.R);
    t.Set_GAlpha(c.Alpha);
    t.Set_GAlpha2(c.Alpha2);
    TreeEquationServices.ComputeCutForcesNSM = BuiltTreeEquationServices().ComputeCutForcesNSM;
    TreeEquationServices.ComputeCutForcesRSM = BuiltTreeEquationServices().ComputeCutForcesRSM;
    if (rangeSpace) {
      // The closing joint is the tree's one constraint block.
      t.ANIntern = 1;
      SolveTreeMotionRSM(1, 0);
      ASSERT_FALSE(t.RangeSpace.GCVect[0].empty()) << "the range-space path was taken";
    } else {
      SolveTreeMotionNSM(1, 0);
    }
    ASSERT_EQ(SimulationErrorCode, 0) << rangeSpace;
    VectorXd mu;
    C.F.Reference(c.R, &mu);
    const double w = c.R == 1 ? c.Alpha2 : c.R == 2 ? c.Alpha : 1;
    const Vector3d force(-mu[0] / w, -mu[1] / w, 0);
    const Vector3d r1 = E(j->SimBody1->GetRi0Body()), r2 = E(j->SimBody2->GetRi0Body());
    const double tol = 1e-8 * (1 + force.norm());
    EXPECT_LT((E(j->Force) - force).norm(), tol) << c.R << " " << rangeSpace;
    EXPECT_LT((E(j->Moments[1]) - r1.cross(force)).norm(), tol * (1 + r1.norm())) << c.R << " " << rangeSpace;
    EXPECT_LT((E(j->Moments[2]) - force.cross(r2)).norm(), tol * (1 + r2.norm())) << c.R << " " << rangeSpace;
  }
}
