// The articulated-body solve against a dense solve of the mass-matrix
// equations built from the body Jacobians (Eigen), the weighted form with
// corrections, a free body against the Newton-Euler equations, the body
// accelerations against J qdd + bias, the profile Cholesky factor and the
// substitutions against Eigen, zero pivots, and the refusals of the set-up.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/tests/EomFixtures.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/tests/ArticulatedFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using numerics::VectRPtr;

namespace {

// The error relative to the reference b, but absolute once the norm of b is below 1, so that a
// reference near zero does not blow it up.
double RelErr(const Eigen::VectorXd& a, const Eigen::VectorXd& b) { return (a - b).norm() / std::max(1.0, b.norm()); }

// Sets up a fresh system for the tree and returns what the solve writes: Alpha2 times the joint
// accelerations plus the corrections. Without fcorr the corrections are zeros.
Eigen::VectorXd Solve(const TArtTree& t, double Alpha2 = 1, const Eigen::VectorXd* fcorr = nullptr) {
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, static_cast<int>(t.B.size()), t.NCoord, t.Joints());
  // Filled with a value no solution is near, so that a coordinate the solve leaves unwritten shows
  // up in the comparison.
  Eigen::VectorXd out = Eigen::VectorXd::Constant(t.NCoord, 12345.0);
  Eigen::VectorXd fc = fcorr ? *fcorr : Eigen::VectorXd::Zero(t.NCoord);
  ArticulatedBodiesSolve(sys, t.Routines(), nullptr, nullptr, numerics::VectRPtr(fc.data()), Alpha2,
                         numerics::VectRPtr(out.data()));
  return out;
}

// One tree for the parameterised test. Kinds may be shorter than N: the ten bodies of
// RevoluteChain10 come from the single entry 1.
struct TChainCase {
  const char* Name;
  int N;
  std::vector<int> Kinds;
  bool Offsets, Spin, Branching;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& o, const TChainCase& c) { return o << c.Name; }

class ArticulatedChains : public ::testing::TestWithParam<TChainCase> {};

// Checks the solve three ways: against the dense solve of the mass matrix, with another weight and
// corrections added, and against the null-space solver given the same matrix and right-hand side.
TEST_P(ArticulatedChains, AccelerationsEqualDenseMassMatrixSolve) {
  const TChainCase& c = GetParam();
  // A seed fixed by the number of bodies gives the same tree in every run.
  std::mt19937 rng(1000 + c.N);
  // The parent of body i is drawn from 1 to i - 1 (for body 4: 1, 2 or 3), and body 1 hangs on the
  // base, 0. A parent thus has a lower number than its child and no loop can arise.
  const TArtTree t = c.Branching
                         ? TArtTree::Make(c.N, c.Kinds, [&](int i) { return i == 1 ? 0 : int(rng() % (i - 1)) + 1; },
                                          rng, c.Offsets, c.Spin)
                         : TArtTree::Chain(c.N, c.Kinds, rng, c.Offsets, c.Spin);
  const Eigen::VectorXd ref = t.DenseAccelerations();
  const Eigen::VectorXd x = Solve(t);
  EXPECT_LT(RelErr(x, ref), 1e-10) << "x=" << x.transpose() << "\nref=" << ref.transpose();

  // Other weights and corrections: x = Alpha2 * qdd + fcorr.
  Eigen::VectorXd fc = Eigen::VectorXd::LinSpaced(t.NCoord, -0.7, 1.3);
  const Eigen::VectorXd xw = Solve(t, 0.37, &fc);
  EXPECT_LT(RelErr(xw, 0.37 * ref + fc), 1e-10);

  // The same corrections from the null-space solve of the chain's tree
  // equations: mass matrix M, residual -M qdd, estimates fcorr, weight 0.37.
  Eigen::MatrixXd M;
  // Called again for the mass matrix it hands out through the pointer; the accelerations it
  // returns are already in ref.
  t.DenseAccelerations(&M);
  TEomTreeFixture F({t.NCoord});
  // The mean with the transpose removes the round-off difference between the two triangles, so the
  // matrix is symmetric to the bit.
  F.Mass[0] = 0.5 * (M + M.transpose());
  // Built from the symmetrised matrix, so that ref solves exactly the system the null-space solver
  // is given, up to round-off.
  F.Residual[0] = -(F.Mass[0] * ref);
  F.SetCorrectionEstimates(1, fc);
  F.Tree().Set_GAlpha2(0.37);
  F.AllocMatrix();
  SolveTreeMotionNSM(1, 0);
  // Stops here when the solver reports an error, since the corrections would then mean nothing.
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_LT(RelErr(xw, F.Corrections(1)), 1e-10);
}

// After the kinds come the flags Offsets, Spin and Branching, in that order. The closing lambda
// makes the case name part of the test name, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Trees, ArticulatedChains,
    ::testing::Values(TChainCase{"OneRevolute", 1, {1}, true, true, false},
                      TChainCase{"OneFree", 1, {6}, true, true, false},
                      TChainCase{"OneSpherical", 1, {3}, true, true, false},
                      TChainCase{"RevoluteChain10", 10, {1}, true, true, false},
                      TChainCase{"RevoluteChainNoOffsetsNoSpin", 10, {1}, false, false, false},
                      TChainCase{"MixedChain20", 20, {6, 1, 3, 2, 1}, true, true, false},
                      TChainCase{"RevoluteChain50", 50, {1}, true, true, false},
                      TChainCase{"SphericalChain50", 50, {3}, true, true, false},
                      TChainCase{"BranchingTree30", 30, {1, 3, 2, 6}, true, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Solves a single body with six freedoms and puts the result back into the equations of motion,
// with no dense reference solve in between.
TEST(ArticulatedBodies, FreeBodyMeetsNewtonEuler) {
  std::mt19937 rng(3);
  TArtTree t = TArtTree::Chain(1, {6}, rng);
  TArtBody& b = t.B[0];
  b.W.setZero();  // a free body in global velocities has no bias terms
  b.ro.setZero();
  const Eigen::VectorXd x = Solve(t);
  // The first three coordinates are the linear acceleration of the reference point, the last three
  // the angular acceleration.
  const Eigen::Vector3d a = x.head<3>(), eps = x.tail<3>();
  // Newton at the centre of mass, Euler about it (moment shifted from the
  // reference point).
  const Eigen::Vector3d ac = a + eps.cross(b.c) + b.omega.cross(b.omega.cross(b.c));
  const Eigen::Vector3d Tc = b.T - b.c.cross(b.F);
  // The bound scales with the force, so the check does not depend on the size of the random loads.
  EXPECT_LT((b.m * ac - b.F).norm(), 1e-12 * b.F.norm());
  // Inertia times angular acceleration plus the gyroscopic term must equal the moment about the
  // centre of mass. The 1 in the bound keeps it above zero when that moment is small.
  EXPECT_LT((b.Jc * eps + b.omega.cross(b.Jc * b.omega) - Tc).norm(), 1e-12 * (1 + Tc.norm()));
}

// Tests the acceleration pass on its own: the joint accelerations are prescribed, and the body
// accelerations handed to the callback are compared with those from the Jacobians.
TEST(ArticulatedBodies, BodyAccelerationsEqualJacobianTimesJointAccelerationsPlusBias) {
  std::mt19937 rng(11);
  const TArtTree t = TArtTree::Chain(12, {1, 3, 6, 2}, rng);
  std::vector<Eigen::MatrixXd> J;
  std::vector<Eigen::Matrix<double, 6, 1>> bias;
  t.Kinematics(J, bias);
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, 12, t.NCoord, t.Joints());
  // An arbitrary ramp from 2 to -1, not a solution of the equations: the relation is kinematic and
  // must hold for whatever values are put in.
  Eigen::VectorXd qdd = Eigen::VectorXd::LinSpaced(t.NCoord, 2.0, -1.0);
  std::vector<int> seen(12, 0);
  ComputeArticulatedAccelerations(sys, t.Routines(), nullptr, nullptr, numerics::VectRPtr(qdd.data()),
                                  [&](int n, const numerics::TVector3& acc, const numerics::TVector3& eps) {
                                    // The body number n counts from 1, the vectors J, bias and
                                    // seen from 0.
                                    ++seen[n - 1];
                                    const Eigen::Matrix<double, 6, 1> ref = J[n - 1] * qdd + bias[n - 1];
                                    for (int k = 1; k <= 3; ++k) {
                                      // For k = 1 this compares with row 0 of ref and the next
                                      // line with row 3: linear acceleration fills rows 0 to 2,
                                      // angular rows 3 to 5.
                                      EXPECT_NEAR(acc._[k], ref(k - 1), 1e-12 * (1 + ref.norm())) << n;
                                      EXPECT_NEAR(eps._[k], ref(k + 2), 1e-12 * (1 + ref.norm())) << n;
                                    }
                                  });
  // One call per body: a body skipped or visited twice fails here, where the checks inside the
  // callback could not notice a skipped one.
  EXPECT_EQ(seen, std::vector<int>(12, 1));
}

TEST(ArticulatedBodies, BodyWithoutCentreOffsetHasNoCouplingBlockBeforeChildren) {
  std::mt19937 rng(5);
  const TArtTree t = TArtTree::Chain(2, {1}, rng, /*Offsets=*/false);
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, 2, t.NCoord, t.Joints());
  Eigen::VectorXd out(t.NCoord);
  // The corrections are passed as null and must act as zeros, since the result is compared below
  // with the plain accelerations.
  ArticulatedBodiesSolve(sys, t.Routines(), nullptr, nullptr, nullptr, 1, numerics::VectRPtr(out.data()));
  // The tip body has no children: its coupling block stays zero.
  const TArticulatedBody& tip = *sys.Bodies[1];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(tip.M12._[i][j], 0.0);
  EXPECT_LT(RelErr(out, t.DenseAccelerations()), 1e-10);
}

// Compares the first two joints of a three-body chain with a chain that ends at body 2, because a
// tip without mass or load must not act on its parent.
TEST(ArticulatedBodies, ZeroJointSpaceInertiaGivesZeroAccelerationWithoutError) {
  // A massless, inertia-free tip on a revolute joint: its joint-space inertia
  // is 0, its acceleration 0; the rest of the chain is unaffected.
  std::mt19937 rng(8);
  TArtTree t = TArtTree::Chain(3, {1}, rng);
  TArtBody& tip = t.B[2];
  tip.m = 0;
  tip.Jc.setZero();
  // The loads go as well as the mass: a force left on the tip would pass down to body 2 and the
  // shorter reference chain would no longer match.
  tip.F.setZero();
  tip.T.setZero();
  const Eigen::VectorXd x = Solve(t);
  EXPECT_EQ(x(2), 0.0);
  // The reference cannot come from the full chain, whose mass matrix has a zero row and column for
  // joint 3. Dropping the body does not lower the coordinate count, so NCoord is set by hand.
  TArtTree two = t;
  two.B.pop_back();
  two.NCoord = 2;
  const Eigen::VectorXd ref = two.DenseAccelerations();
  EXPECT_LT(RelErr(x.head(2), ref), 1e-10);
}

// Solves twice with routines taken away: first those for loads, bias and inertia tensors, then the
// joint columns alone.
TEST(ArticulatedBodies, MissingRoutinesAreSkipped) {
  // Without forces, bias terms, inertia tensors and spin a body at rest
  // stays at rest; without the joint columns nothing moves.
  std::mt19937 rng(9);
  TArtTree t = TArtTree::Chain(4, {1, 3}, rng, true, false);
  TArticulatedRoutines R = t.Routines();
  R.Frc = nullptr;
  R.Acc = nullptr;
  R.AccA = nullptr;
  R.InertiaTensor = nullptr;
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, 4, t.NCoord, t.Joints());
  Eigen::VectorXd out = Eigen::VectorXd::Constant(t.NCoord, 7.0);
  ArticulatedBodiesSolve(sys, R, nullptr, nullptr, nullptr, 1, numerics::VectRPtr(out.data()));
  EXPECT_LT(out.norm(), 1e-13);
  // Starts from the full set again, so that forces are present and the missing columns alone
  // account for the zero result.
  R = t.Routines();
  R.Sij = nullptr;
  // Refilled so that the zeros expected below must have been written by the solve and are not left
  // over from the first one.
  out.setConstant(7.0);
  ArticulatedBodiesSolve(sys, R, nullptr, nullptr, nullptr, 1, numerics::VectRPtr(out.data()));
  EXPECT_EQ(out, Eigen::VectorXd::Zero(t.NCoord));
}

// A joint is given as its number, its two bodies, its freedoms, its coordinate offset and the cut
// flag. So {3, 1, 3, 2, 4, false} is joint 3 from body 1 to body 3 with two freedoms from offset
// 4, as the checks on Bodies[2] read back.
TEST(ArticulatedBodies, SetUpBuildsTreeAndRefusesBadJoints) {
  TArticulatedSystem sys;
  // Base - 1 - 2, 1 - 3, base - 4; joint 5 is a cut joint.
  ArticulatedBodiesInit(sys, 4, 12,
                        {{1, 0, 1, 3, 0, false},
                         {2, 1, 2, 1, 3, false},
                         {3, 1, 3, 2, 4, false},
                         {4, 0, 4, 6, 6, false},
                         {5, 2, 3, 7, 0, true}});
  // Two of the joints start at the base, so two bodies are roots, in the order of their joints.
  ASSERT_EQ(sys.Roots.size(), 2u);
  EXPECT_EQ(sys.Roots[0]->iBody, 1);
  EXPECT_EQ(sys.Roots[1]->iBody, 4);
  ASSERT_EQ(sys.Bodies[0]->Next.size(), 2u);
  EXPECT_EQ(sys.Bodies[0]->Next[1]->iBody, 3);
  EXPECT_EQ(sys.Bodies[2]->coor_offs, 4);
  EXPECT_EQ(sys.Bodies[2]->d_o_f, 2);
  EXPECT_EQ(sys.Bodies[2]->iJoint, 3);
  // Four entries for five joints: the cut joint is left out. Its seven freedoms are not refused
  // either, though the same number on a tree joint is, as the first bad case shows.
  ASSERT_EQ(sys.Joints.size(), 4u);
  EXPECT_EQ(sys.Joints[0]->L_offset, 0);
  EXPECT_EQ(sys.Joints[1]->L_offset, 3);
  EXPECT_EQ(sys.Joints[2]->L_offset, 8);
  EXPECT_EQ(sys.Joints[3]->L_offset, 12);

  struct TBad {
    TArticulatedJointInput J;
    const char* Fragment;
  };
  // In order: seven freedoms; three coordinates from offset 10, which end at 13 of 12; body 5 of
  // 4; a negative number of freedoms; a second joint carrying body 1. The second case reuses body
  // 1 too but expects the coordinate message, so that check must come before the one for a second
  // carrier.
  for (const TBad& bad : {TBad{{3, 0, 1, 7, 0, false}, "Joint 3"}, TBad{{2, 0, 1, 3, 10, false}, "coordinates"},
                          TBad{{4, 0, 5, 1, 0, false}, "bodies"}, TBad{{6, 0, 1, -1, 0, false}, "Joint 6"},
                          TBad{{7, 2, 1, 1, 0, false}, "Joint 7 joins body 1, already carried by joint 1"}}) {
    TArticulatedSystem s;
    try {
      // Two good joints come first, so the refusal happens with part of the list already read; the
      // system must still end up empty.
      ArticulatedBodiesInit(s, 4, 12, {{1, 0, 1, 1, 1, false}, {2, 1, 2, 1, 2, false}, bad.J});
      ADD_FAILURE() << bad.Fragment;
    } catch (const ERangeError& e) {
      EXPECT_NE(std::string(e.what()).find(bad.Fragment), std::string::npos) << e.what();
    }
    EXPECT_TRUE(s.Bodies.empty());
  }
  ArticulatedBodiesFree(sys);
  EXPECT_TRUE(sys.Bodies.empty() && sys.Joints.empty() && sys.Roots.empty());
}

TEST(ArticulatedBodies, DeepChainSolvesWithoutRecursionLimit) {
  // 20 000 bodies in a row: the passes must not nest one call per body.
  std::mt19937 rng(4);
  const TArtTree t = TArtTree::Chain(20000, {1}, rng);
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, 20000, t.NCoord, t.Joints());
  // NaN marks the coordinates: one left unwritten fails allFinite. There is no dense reference, as
  // a 20 000 by 20 000 matrix of doubles would take 3.2 GB.
  Eigen::VectorXd out = Eigen::VectorXd::Constant(t.NCoord, std::nan(""));
  ArticulatedBodiesSolve(sys, t.Routines(), nullptr, nullptr, nullptr, 1, numerics::VectRPtr(out.data()));
  EXPECT_TRUE(out.allFinite());
  int seen = 0;
  ComputeArticulatedAccelerations(sys, t.Routines(), nullptr, nullptr, numerics::VectRPtr(out.data()),
                                  [&](int, const numerics::TVector3&, const numerics::TVector3&) { ++seen; });
  EXPECT_EQ(seen, 20000);
}

// Subsystem 1 of a tree carrying a chain, the library stood in for by the
// chain's routines.
struct TModelChain {
  explicit TModelChain(const TArtTree& Chain) : T(Chain), F({Chain.NCoord}) {
    TSimSubsystem& ss = F.Sub(1);
    ss.ArrayOfBody.Add(new TSimRigidBody);  // the base
    for (const TArticulatedJointInput& j : T.Joints()) {
      ss.ArrayOfBody.Add(new TSimRigidBody);
      auto* sj = new TSimJoint;
      sj->JointIndex = j.Joint;
      sj->jBody1 = j.Body1;
      sj->jBody2 = j.Body2;
      sj->fsNDOF = j.NDOF;
      sj->sCoorIndex = j.CoorOffset;
      ss.SimJointList.Add(sj);
    }
    ArticulatedRoutinesStandIn = [this](int) { return T.Routines(); };
  }
  ~TModelChain() {
    ArticulatedRoutinesStandIn = nullptr;
    ArticulatedBodiesFree();
    IntegrationMethod = 0;
  }
  TArtTree T;
  TEomTreeFixture F;
};

// Runs the model-level solve for two integration methods. Method 0 leaves weighted accelerations
// plus estimates in dx[1]; method 2 leaves the plain accelerations in dx[3].
TEST(ArticulatedModel, SolveOfSubsystemOneLandsInTheMethodsCorrections) {
  std::mt19937 rng(31);
  TModelChain m(TArtTree::Chain(6, {1, 3, 6}, rng));
  ArticulatedBodiesInit();
  ASSERT_EQ(ModelArticulatedBodies.Bodies.size(), 6u);
  const Eigen::VectorXd ref = m.T.DenseAccelerations();
  IntegrRec& in = m.F.Sub(1).IntegrSet;
  TTreeInfo& t = m.F.Tree();
  t.NullSpaceMeth = false;
  const int n = m.T.NCoord;
  for (int method : {0, 2}) {
    IntegrationMethod = method;
    t.Set_GAlpha2(method == 2 ? 1.0 : 0.25);
    for (int i = 1; i <= n; ++i) {
      // For method 0 the third coordinate has the estimate 0.3, so 0.25 times its acceleration
      // plus 0.3 is expected.
      in.f_corr[1][i] = method == 2 ? 0.0 : 0.1 * i;
      // Both targets are marked with -1, so that a write to the one the method does not use is
      // caught below.
      in.dx[1][i] = in.dx[3][i] = -1;
    }
    const int evals = t.NumberFunctionEvaluation;
    ArticulatedBodiesSolve();
    // A solve counts as one function evaluation of the tree.
    EXPECT_EQ(t.NumberFunctionEvaluation, evals + 1);
    const VectRPtr got = method == 2 ? in.dx[3] : in.dx[1], other = method == 2 ? in.dx[1] : in.dx[3];
    for (int i = 1; i <= n; ++i) {
      const double expect = method == 2 ? ref(i - 1) : 0.25 * ref(i - 1) + 0.1 * i;
      EXPECT_NEAR(got[i], expect, 1e-10 * (1 + ref.norm())) << method << " " << i;
      EXPECT_EQ(other[i], -1) << method << " " << i;
    }
  }
  EXPECT_FALSE(t.NullSpaceMeth);  // the solver choice is left alone

  // The body accelerations from dx[3].
  std::vector<Eigen::MatrixXd> J;
  std::vector<Eigen::Matrix<double, 6, 1>> bias;
  m.T.Kinematics(J, bias);
  // Relies on method 2 having run last in the loop: dx[3] then holds the accelerations, while
  // after method 0 it would still hold the marks.
  ComputeArticulatedAccelerations();
  for (int b = 1; b <= 6; ++b) {
    const auto* body = dynamic_cast<const TSimRigidBody*>(m.F.Sub(1).ArrayOfBody.GetItem(b));
    // The expected value uses the dense reference and not dx[3], so the error of the solve enters
    // too; hence the bound of 1e-9 against 1e-10 above.
    const Eigen::Matrix<double, 6, 1> a = J[size_t(b - 1)] * ref + bias[size_t(b - 1)];
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(body->Acc0._[k], a(k - 1), 1e-9 * (1 + a.norm())) << b;
      EXPECT_NEAR(body->Eps0._[k], a(k + 2), 1e-9 * (1 + a.norm())) << b;
    }
  }
}

// Switches the generation method of one subsystem and checks which solver the tree step takes,
// told by whether the per-body routines were asked for.
TEST(ArticulatedModel, TreeOneStepSolverTakesArticulatedEquationsOnlyWhenGenerated) {
  std::mt19937 rng(41);
  TModelChain m(TArtTree::Chain(4, {3, 1}, rng));
  ArticulatedBodiesInit();
  TSimSubsystem& ss = m.F.Sub(1);
  const Eigen::VectorXd ref = m.T.DenseAccelerations();
  IntegrationMethod = 0;
  ResetTreeStepSolver();
  int standInCalls = 0;
  ArticulatedRoutinesStandIn = [&](int) {
    ++standInCalls;
    return m.T.Routines();
  };
  for (int gen : {0, 1}) {
    ss.lGenerationMethod = gen;
    EXPECT_EQ(ArticulatedEquations(1), gen == 1);
    // Overwrites the result of the previous pass, so that the values checked must come from this
    // solve.
    for (int i = 1; i <= m.T.NCoord; ++i) ss.IntegrSet.dx[1][i] = 99;
    standInCalls = 0;
    TreeStepSolver(1, 1.0);
    EXPECT_EQ(standInCalls > 0, gen == 1);
    if (gen == 1)
      for (int i = 1; i <= m.T.NCoord; ++i)
        EXPECT_NEAR(ss.IntegrSet.dx[1][i], ref(i - 1), 1e-10 * (1 + ref.norm())) << i;
  }
  // The subsystem still has generation method 1 from the last pass, yet number 2 must be answered
  // with false.
  EXPECT_FALSE(ArticulatedEquations(2));
  // Numeric equations have no per-body routines: the mass-matrix solvers
  // keep the tree even when the equations were generated for the method.
  ss.lGenerationMethod = 1;
  ss.SetNumericEquations(true);
  EXPECT_FALSE(ModelUsesArticulatedBodies());
  EXPECT_FALSE(ArticulatedEquations(1));
  // The generation method was not touched in between, so taking the flag back must be enough to
  // restore the articulated equations.
  ss.SetNumericEquations(false);
  EXPECT_TRUE(ArticulatedEquations(1));
}

TEST(ArticulatedModel, SetUpRefusesMissingSubsystemAndOversizedJoint) {
  {
    std::mt19937 rng(2);
    TModelChain m(TArtTree::Chain(2, {1}, rng));
    // The list counts from 0, so this is the second joint. The first one is valid, and the refusal
    // must still leave no bodies behind.
    m.F.Sub(1).SimJointList.Get(1)->fsNDOF = 7;
    EXPECT_THROW(ArticulatedBodiesInit(), ERangeError);
    EXPECT_TRUE(ModelArticulatedBodies.Bodies.empty());
  }
  // The block above has ended, so the chain has cleaned up after itself before the subsystems go.
  // Without subsystem 1 the set-up must throw.
  SimSubsystems.clear();
  EXPECT_THROW(ArticulatedBodiesInit(), ERangeError);
}

TEST(ArticulatedModel, LibraryRoutinesWithoutLibraryReadOnlyTheBodies) {
  // No subsystem 7: no library entries; the body data come from the
  // simulation bodies, the centre of mass turned from body to global axes.
  TSimBodyList bodies;
  bodies.Add(new TSimRigidBody);  // the base
  auto* b = new TSimRigidBody;
  b->FMass = 2.5;
  b->rc = numerics::TVector3(0.1, -0.2, 0.3);
  // The axis (1, 2, 2) has length 3 and no zero component, so all entries of the matrix take part
  // in the rotation.
  const Eigen::Matrix3d A = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 2).normalized()).toRotationMatrix();
  b->Ai0 = TArtTree::M3(A);
  b->Omi0 = numerics::TVector3(1, -2, 3);
  bodies.Add(b);
  const TArticulatedRoutines R = ArticulatedLibraryRoutines(7, bodies);
  EXPECT_FALSE(R.Sij || R.Rij || R.Acc || R.AccA || R.InertiaTensor || R.Frc);
  ASSERT_TRUE(R.BodyState);
  double m = 0;
  numerics::TVector3 c(0.0), omega(0.0);
  numerics::TMatrix3 Ab(0.0);
  // Both state vectors are null, so the mass, centre, spin and orientation can come only from the
  // simulation body.
  R.BodyState(1, numerics::VectRPtr(), numerics::VectRPtr(), m, c, omega, Ab);
  EXPECT_EQ(m, 2.5);
  // The transpose turns body axes into global ones, so Ai0 itself takes global components to body
  // components.
  const Eigen::Vector3d cg = A.transpose() * Eigen::Vector3d(0.1, -0.2, 0.3);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(c._[k], cg(k - 1), 1e-15);
  EXPECT_EQ(omega._[3], 3.0);
  // An entry off the diagonal tells the matrix from its transpose, which a diagonal entry could
  // not.
  EXPECT_EQ(Ab._[1][2], A(0, 1));
}

// Rows of an Eigen matrix as 1-based row references.
struct TRows {
  // The references point into the matrix, so it must outlive this object and keep its size.
  // Row-major storage is needed for the elements of a row to lie next to each other.
  explicit TRows(Eigen::Matrix<double, -1, -1, Eigen::RowMajor>& M) {
    for (int i = 0; i < M.rows(); ++i) P.push_back(numerics::VectRPtr(M.row(i).data()));
  }
  numerics::MatrRPtr Ptr() { return numerics::MatrRPtr(P.data()); }
  std::vector<numerics::VectRPtr> P;
};
using RowMat = Eigen::Matrix<double, -1, -1, Eigen::RowMajor>;

// Builds a matrix from a known factor, then checks the factorisation and both substitutions, first
// on full rows and then on rows that begin at their profile start.
TEST(ArticulatedBodies, CholeskyAndSubstitutionsMatchEigen) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 9;
  // A lower factor with a profile: row i starts at s_i.
  std::vector<int> starts = {1, 1, 2, 1, 4, 3, 6, 2, 8};
  Eigen::MatrixXd L0 = Eigen::MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i) {
    // The starts count from 1: the fifth row starts at 4, so its first three entries stay zero.
    for (int j = starts[i] - 1; j < i; ++j) L0(i, j) = u(rng);
    // The diagonal lies between 0.5 and 2.5. Being positive, it makes M positive definite and its
    // Cholesky factor unique.
    L0(i, i) = 1.5 + u(rng);
  }
  const Eigen::MatrixXd M = L0 * L0.transpose();
  const Eigen::MatrixXd Lref = M.llt().matrixL();

  for (bool profile : {false, true}) {
    // A new copy for each pass, since the factorisation overwrites the matrix.
    RowMat A = M;
    if (profile)  // entries before the row start are not part of the profile
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < starts[i] - 1; ++j) A(i, j) = -99;
    TRows rows(A);
    // A null pointer stands for rows that all start at column 1.
    numerics::TOneBasedPtr<int> s = profile ? numerics::TOneBasedPtr<int>(starts.data()) : nullptr;
    ArticulatedCholesky(n, rows.Ptr(), s);
    for (int i = 0; i < n; ++i)
      for (int j = profile ? starts[i] - 1 : 0; j <= i; ++j) EXPECT_NEAR(A(i, j), Lref(i, j), 1e-12) << i << "," << j;

    // Forward and backward with a vector and a 3-column matrix.
    Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(n, -1, 2);
    RowMat B(n, 3);
    for (int i = 0; i < n; ++i) B.row(i) << u(rng), u(rng), u(rng);
    const Eigen::VectorXd xf = Lref.triangularView<Eigen::Lower>().solve(b);
    const Eigen::MatrixXd Xf = Lref.triangularView<Eigen::Lower>().solve(Eigen::MatrixXd(B));
    const Eigen::VectorXd xb = Lref.transpose().triangularView<Eigen::Upper>().solve(b);
    const Eigen::MatrixXd Xb = Lref.transpose().triangularView<Eigen::Upper>().solve(Eigen::MatrixXd(B));
    // The substitutions work in place, so the forward and the backward solve get their own copies
    // of the right-hand sides.
    Eigen::VectorXd b1 = b, b2 = b;
    RowMat B1 = B, B2 = B;
    TRows r1(B1), r2(B2);
    // False solves with the factor, true with its transpose; the vector and the three columns go
    // through the same call.
    ArticulatedTriangularSolve(false, n, rows.Ptr(), s, numerics::VectRPtr(b1.data()), 3, r1.Ptr());
    ArticulatedTriangularSolve(true, n, rows.Ptr(), s, numerics::VectRPtr(b2.data()), 3, r2.Ptr());
    EXPECT_LT((b1 - xf).norm(), 1e-12 * xf.norm());
    EXPECT_LT((b2 - xb).norm(), 1e-12 * xb.norm());
    EXPECT_LT((Eigen::MatrixXd(B1) - Xf).norm(), 1e-12 * Xf.norm());
    EXPECT_LT((Eigen::MatrixXd(B2) - Xb).norm(), 1e-12 * Xb.norm());
  }
}

TEST(ArticulatedBodies, SingularPivotZeroesItsColumnAndComponent) {
  // Rank 2 of 3: the third row is the sum of the first two.
  RowMat A(3, 3);
  A << 4, 2, 6, 2, 5, 7, 6, 7, 13;
  TRows rows(A);
  // By hand: the first column is 2, 1, 3; the second pivot is the root of 5 - 1, so 2, and the
  // entry below it (7 - 3) / 2 = 2; the last pivot is 13 - 9 - 4 = 0.
  ArticulatedCholesky(3, rows.Ptr());
  EXPECT_NEAR(A(0, 0), 2, 1e-15);
  EXPECT_NEAR(A(1, 0), 1, 1e-15);
  EXPECT_NEAR(A(1, 1), 2, 1e-15);
  EXPECT_EQ(A(2, 2), 0.0);
  Eigen::VectorXd b(3);
  b << 2, 3, 100;
  RowMat B(3, 1);
  B << 1, 1, 1;
  TRows rb(B);
  ArticulatedTriangularSolve(false, 3, rows.Ptr(), nullptr, numerics::VectRPtr(b.data()), 1, rb.Ptr());
  EXPECT_TRUE(b.allFinite());
  // Before the division 100 - 3 - 2 = 95 is left over a pivot of zero; the component is set to 0
  // and does not become infinite.
  EXPECT_EQ(b(2), 0.0);
  EXPECT_EQ(B(2, 0), 0.0);
  EXPECT_NEAR(b(0), 1.0, 1e-15);
  EXPECT_NEAR(b(1), 1.0, 1e-15);  // (3 - 1*1) / 2
}

}  // namespace
