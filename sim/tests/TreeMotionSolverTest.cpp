#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "numerics/DoHolets.h"
#include "numerics/DyxSt.h"
#include "numerics/LinAlgSLAE.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// A symmetric, diagonally dominant (so positive definite) matrix whose row
// i starts somewhere within Band columns left of the diagonal.
MatrixXd RandomProfileSpd(int n, int Band, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> reach(0, Band);
  MatrixXd K = MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i) {
    const int lo = std::max(0, i - reach(rng));
    for (int j = lo; j < i; ++j) K(i, j) = K(j, i) = u(rng);
  }
  for (int i = 0; i < n; ++i) K(i, i) = K.row(i).cwiseAbs().sum() + 1 + std::abs(u(rng));
  return K;
}

VectorXd RandomVector(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-2, 2);
  VectorXd v(n);
  for (int i = 0; i < n; ++i) v[i] = u(rng);
  return v;
}

// Random masses, residuals and correction estimates for every subsystem and
// a symmetric coupling Jacobian over the whole tree.
void RandomModel(TEomTreeFixture& F, int Band, std::mt19937& rng, bool Coupling = true) {
  for (int s = 1; s <= F.Tree().NSubsTree; ++s) {
    const int n = F.Sub(s).SizeCount();
    F.Mass[size_t(s - 1)] = RandomProfileSpd(n, Band, rng);
    F.Residual[size_t(s - 1)] = RandomVector(n, rng);
  }
  for (int m = 1; m <= 3; ++m) F.SetCorrectionEstimates(m, RandomVector(F.Size(), rng));
  if (Coupling) F.Jacobian = RandomProfileSpd(F.Size(), Band, rng) * 0.1;
}


void SetWeights(TTreeInfo& t, double a, double a2) {
  t.Set_GAlpha(a);
  t.Set_GAlpha2(a2);
}

bool MumpsPresent() {
  numerics::TSTRUC_SLAU probe;
  int32_t err = 0;
  numerics::MumpsDriver(numerics::mjLoad, numerics::MatrRPtr(), numerics::VectRPtr(), 0, numerics::VectIPtr(), probe,
                        err);
  return err == 0;
}

}  // namespace

// dx[m] = K^-1 (M f_corr[m] - w_m r) for 1 to 3 right-hand sides on random
// profile matrices, through the profile Cholesky solvers.
TEST(TreeMotionSolver, TreeWideCholeskyMatchesDenseReference) {
  struct Case {
    int R;
    int Band;
    bool ProfileOnly;
  };
  const Case cases[] = {{1, 2, false}, {2, 4, false}, {3, 7, false}, {1, 5, true}, {3, 3, true}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    TEomTreeFixture F({6, 9, 5});
    RandomModel(F, c.Band, rng);
    F.AllocMatrix(c.ProfileOnly);
    F.Tree().SetNRightEquations(c.R);
    SetWeights(F.Tree(), 0.3, 0.045);
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    for (int m = 1; m <= c.R; ++m)
      EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-12) << "R " << c.R << " m " << m;
    EXPECT_EQ(F.Expansions, 1);
    EXPECT_EQ(F.Tree().NumberFunctionEvaluation, 1);
  }
}

// Without Jacobians and constraints dx[3] = -M^-1 r exactly.
TEST(TreeMotionSolver, WithoutCorrectionsDxThreeIsMinusInverseMassTimesResidual) {
  std::mt19937 rng(11);
  TEomTreeFixture F({8});
  RandomModel(F, 8, rng, false);
  for (int m = 1; m <= 3; ++m) F.SetCorrectionEstimates(m, VectorXd::Zero(8));
  F.AllocMatrix();
  F.Tree().SetNRightEquations(3);
  SolveTreeMotionNSM(1, 0);
  const VectorXd ref = -F.Mass[0].llt().solve(F.Residual[0]);
  EXPECT_LT(RelativeError(F.Corrections(3), ref), 1e-13);
}

TEST(TreeMotionSolver, UnsymmetricTreeGoesThroughProfileLU) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int R = 1; R <= 3; ++R) {
    TEomTreeFixture F({5, 7});
    RandomModel(F, 3, rng, false);
    // An unsymmetric mass matrix in the second subsystem, diagonally dominant.
    MatrixXd& m2 = F.Mass[1];
    for (int i = 0; i < 7; ++i)
      for (int j = std::max(0, i - 2); j < std::min(7, i + 3); ++j)
        if (i != j) m2(i, j) = u(rng);
    for (int i = 0; i < 7; ++i) m2(i, i) = m2.row(i).cwiseAbs().sum() + 1;
    F.Sub(2).sSimmetricMassMatrix = false;
    F.AllocMatrix();
    F.Tree().SetNRightEquations(R);
    SetWeights(F.Tree(), 0.5, 0.125);
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    for (int m = 1; m <= R; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-12) << R;
  }
}

// The single pendulum: theta'' = -(g/l) sin theta; the double pendulum
// against its textbook equations in absolute angles.
TEST(TreeMotionSolver, PendulumChainAccelerationsMatchClosedForms) {
  {
    TEomTreeFixture F({1});
    TPendulumChain p{{2.0}, {0.7}, VectorXd::Constant(1, 0.4), VectorXd::Constant(1, 1.3), VectorXd::Zero(1)};
    p.Attach(F);
    F.AllocMatrix();
    F.Tree().SetNRightEquations(3);
    SolveTreeMotionNSM(1, 0);
    EXPECT_NEAR(F.Corrections(3)[0], -Gravity / 0.7 * std::sin(0.4), 1e-12);
  }
  const double m1 = 1.5, m2 = 0.8, l1 = 1.1, l2 = 0.6;
  TEomTreeFixture F({2});
  TPendulumChain p{{m1, m2}, {l1, l2}, VectorXd(2), VectorXd(2), VectorXd::Zero(2)};
  p.q << 0.3, -0.9;
  p.qd << 0.7, 1.9;
  p.Attach(F);
  F.AllocMatrix();
  F.Tree().SetNRightEquations(3);
  SolveTreeMotionNSM(1, 0);
  const double f1 = p.q[0], f2 = p.q[0] + p.q[1], w1 = p.qd[0], w2 = p.qd[0] + p.qd[1];
  const double den = 2 * m1 + m2 - m2 * std::cos(2 * f1 - 2 * f2);
  const double a1 = (-Gravity * (2 * m1 + m2) * std::sin(f1) - m2 * Gravity * std::sin(f1 - 2 * f2) -
                     2 * std::sin(f1 - f2) * m2 * (w2 * w2 * l2 + w1 * w1 * l1 * std::cos(f1 - f2))) /
                    (l1 * den);
  const double a2 = 2 * std::sin(f1 - f2) *
                    (w1 * w1 * l1 * (m1 + m2) + Gravity * (m1 + m2) * std::cos(f1) +
                     w2 * w2 * l2 * m2 * std::cos(f1 - f2)) /
                    (l2 * den);
  const VectorXd dx = F.Corrections(3);
  EXPECT_NEAR(dx[0], a1, 1e-11);
  EXPECT_NEAR(dx[1], a2 - a1, 1e-11);
}

// Subsystem by subsystem: dx[1] = f_corr[1] - alpha2 M_s^-1 r_s, the
// entries beyond the subsystem's equations zeroed, an empty subsystem left
// alone; Runge-Kutta writes only dx[3].
TEST(TreeMotionSolver, WithoutJacobiansEachSubsystemIsSolvedAlone) {
  std::mt19937 rng(3);
  for (int R = 1; R <= 3; ++R) {
    TEomTreeFixture F({4, 0, 6}, 2);
    RandomModel(F, 3, rng, false);
    UseJacobians = false;
    F.Tree().SetNRightEquations(R);
    SetWeights(F.Tree(), 0.2, 0.02);
    for (int s : {1, 3})
      for (int m = 1; m <= 3; ++m) F.Sub(s).IntegrSet.dx[m][F.Sub(s).SizeCount() + 1] = 99;
    F.Sub(2).IntegrSet.dx[1][1] = 42;
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(F.Tree().NRightEquations(), R);
    for (int s : {1, 3}) {
      const int n = F.Sub(s).SizeCount();
      const VectorXd x = F.Mass[size_t(s - 1)].llt().solve(F.Residual[size_t(s - 1)]);
      const double w[] = {0.02, 0.2};
      for (int m = 1; m <= std::min(R, 2); ++m) {
        for (int i = 1; i <= n; ++i) {
          EXPECT_NEAR(F.Sub(s).IntegrSet.dx[m][i], F.Sub(s).IntegrSet.f_corr[m][i] - w[m - 1] * x[i - 1], 1e-12);
        }
      }
      if (R == 3) {
        for (int i = 1; i <= n; ++i) EXPECT_NEAR(F.Sub(s).IntegrSet.dx[3][i], -x[i - 1], 1e-12);
      }
      for (int m = 1; m <= 3; ++m) EXPECT_EQ(F.Sub(s).IntegrSet.dx[m][n + 1], 0);
    }
    EXPECT_EQ(F.Sub(2).IntegrSet.dx[1][1], 42);
  }
  // Runge-Kutta.
  TEomTreeFixture F({5});
  RandomModel(F, 2, rng, false);
  UseJacobians = false;
  IntegrationMethod = 2;
  F.Tree().SetNRightEquations(1);
  F.Sub(1).IntegrSet.dx[1][1] = 7;
  SolveTreeMotionNSM(1, 1);
  const VectorXd x = F.Mass[0].llt().solve(F.Residual[0]);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(F.Sub(1).IntegrSet.dx[3][i], -x[i - 1], 1e-12);
  EXPECT_EQ(F.Sub(1).IntegrSet.dx[1][1], 7);
}

// BDF of order 1: alpha2 = h^2/2; BDF of order 2 and ABM: h^2; alpha = h.
// Other methods keep the caller's weights.
TEST(TreeMotionSolver, StepWeightsOfTheMultistepMethods) {
  struct Case {
    int Method, Order;
    double Alpha2;
  };
  const double h = 0.01;
  const Case cases[] = {{0, 1, h * h / 2}, {0, 2, h * h}, {1, 1, h * h}, {5, 1, 0.7}};
  for (const Case& c : cases) {
    TEomTreeFixture F({2});
    F.AllocMatrix();
    IntegrationMethod = c.Method;
    F.Tree().SetMethod(c.Order);
    SetWeights(F.Tree(), 0.3, 0.7);
    SolveTreeMotionNSM(1, h);
    EXPECT_DOUBLE_EQ(F.Tree()._GAlpha2(), c.Alpha2);
    EXPECT_DOUBLE_EQ(F.Tree()._GAlpha(), c.Method <= 1 ? h : 0.3);
  }
}

// With KeepDecompositionCount 5 the matrix is factorised on calls 1, 5, 10,
// 15, ... and only substituted on the others; a count below 1 factorises at
// every call. Kept factors give the results of fresh ones.
TEST(TreeMotionSolver, KeptDecompositionRefreshSchedule) {
  struct Case {
    int KeepCount;
    std::vector<int> Factorising;
  };
  const Case cases[] = {{5, {1, 5, 10, 15}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
                        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    TEomTreeFixture F({7, 6});
    RandomModel(F, 4, rng);
    F.AllocMatrix();
    F.Tree().SetCanKeepDecomposition(true);
    F.Tree().KeepDecompositionCount = c.KeepCount;
    F.Tree().SetNRightEquations(2);
    std::vector<int> factorising;
    for (int call = 1; call <= 16; ++call) {
      // A new state: only the right-hand sides change.
      for (auto& r : F.Residual) r = RandomVector(int(r.size()), rng);
      const int before = F.Assemblies;
      SolveTreeMotionNSM(1, 0);
      ASSERT_EQ(SimulationErrorCode, 0);
      if (F.Assemblies > before) factorising.push_back(call);
      for (int m = 1; m <= 2; ++m)
        EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-12) << "call " << call;
    }
    EXPECT_EQ(factorising, c.Factorising) << "count " << c.KeepCount;
  }
}

// A caller forces a refresh by setting DecompositionCount to
// KeepDecompositionCount.
TEST(TreeMotionSolver, ForcedRefreshFactorisesAtTheNextCall) {
  std::mt19937 rng(23);
  TEomTreeFixture F({5});
  RandomModel(F, 3, rng);
  F.AllocMatrix();
  F.Tree().SetCanKeepDecomposition(true);
  F.Tree().KeepDecompositionCount = 100;
  SolveTreeMotionNSM(1, 0);
  SolveTreeMotionNSM(1, 0);
  EXPECT_EQ(F.Assemblies, 1);
  // The matrix changes (a rejected step): the caller forces a refresh.
  F.Mass[0] = RandomProfileSpd(5, 3, rng);
  F.Tree().DecompositionCount = F.Tree().KeepDecompositionCount;
  SolveTreeMotionNSM(1, 0);
  EXPECT_EQ(F.Assemblies, 2);
  EXPECT_LT(RelativeError(F.Corrections(1), F.Reference(1)), 1e-12);
}

// Solving one state twice in a row gives the same corrections: nothing of
// the first solve is left in the tree matrix.
TEST(TreeMotionSolver, SolvingOneStateTwiceGivesTheSameCorrections) {
  struct Case {
    const char* Name;
    int R;
    bool Jacobians, Unsymmetric, Keep;
  };
  const Case cases[] = {{"profile", 1, true, false, false},
                        {"profile multi", 3, true, false, false},
                        {"profile kept", 2, true, false, true},
                        {"lu", 2, true, true, false},
                        {"subsystems", 3, false, false, false}};
  std::mt19937 rng(29);
  for (const Case& c : cases) {
    TEomTreeFixture F({4, 5});
    RandomModel(F, 3, rng, c.Jacobians);
    if (c.Unsymmetric) {
      F.Mass[0](0, 1) += 0.25;
      F.Sub(1).sSimmetricMassMatrix = false;
    }
    UseJacobians = c.Jacobians;
    F.AllocMatrix();
    F.Tree().SetCanKeepDecomposition(c.Keep);
    F.Tree().SetNRightEquations(c.R);
    F.Tree().MustMMClear = false;  // as after an earlier solve that cleared the matrix
    SolveTreeMotionNSM(1, 0);
    std::vector<VectorXd> first;
    for (int m = 1; m <= c.R; ++m) first.push_back(F.Corrections(m));
    SolveTreeMotionNSM(1, 0);
    for (int m = 1; m <= c.R; ++m) {
      EXPECT_LT(RelativeError(F.Corrections(m), first[size_t(m - 1)]), 1e-14) << c.Name;
      if (c.Jacobians) {
        EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-12) << c.Name;
      }
    }
    EXPECT_EQ(SimulationErrorCode, 0) << c.Name;
  }
}

// Singular and indefinite matrices give 58 and DecompositionFailed; the call
// completes, and a failed factor is not kept for the next call.
TEST(TreeMotionSolver, FailedDecompositionReportsFiftyEight) {
  struct Case {
    const char* Name;
    MatrixXd M;
    bool Jacobians;
  };
  MatrixXd singular(3, 3), indefinite(3, 3);
  singular << 1, 1, 0, 1, 1, 0, 0, 0, 2;
  indefinite << 1, 2, 0, 2, 1, 0, 0, 0, 3;
  const Case cases[] = {{"singular tree", singular, true},
                        {"indefinite tree", indefinite, true},
                        {"singular subsystem", singular, false},
                        {"indefinite subsystem", indefinite, false}};
  for (const Case& c : cases) {
    TEomTreeFixture F({3, 2});
    F.Mass[0] = c.M;
    F.Residual[0] = VectorXd::Ones(3);
    F.Residual[1] = VectorXd::Constant(2, 4.0);
    F.Mass[1] = MatrixXd::Identity(2, 2) * 2;
    UseJacobians = c.Jacobians;
    F.AllocMatrix();
    F.Tree().SetCanKeepDecomposition(true);
    F.Tree().SetNRightEquations(3);
    EXPECT_NO_THROW(SolveTreeMotionNSM(1, 0)) << c.Name;
    EXPECT_EQ(SimulationErrorCode, 58) << c.Name;
    EXPECT_TRUE(DecompositionFailed) << c.Name;
    EXPECT_EQ(F.Expansions, 1) << c.Name;
    EXPECT_FALSE(F.Tree().KeepDecomposition) << c.Name;
    if (!c.Jacobians) {
      // The other subsystem is still solved.
      EXPECT_DOUBLE_EQ(F.Sub(2).IntegrSet.dx[3][1], -2.0) << c.Name;
    }
  }
}

// A failed evaluation ends the call at once: no solve, no exit steps.
TEST(TreeMotionSolver, FailedEvaluationReturnsAtOnce) {
  TEomTreeFixture F({2});
  F.AllocMatrix();
  F.FailEvaluation = true;
  F.Tree().SetCutForcesCalculation(true);
  IntegrationMethod = 1;
  F.Tree().SetNRightEquations(2);
  F.Sub(1).IntegrSet.dx[1][1] = 5;
  SolveTreeMotionNSM(1, 0.01);
  EXPECT_EQ(SimulationErrorCode, 1000000);
  EXPECT_EQ(F.Assemblies, 0);
  EXPECT_EQ(F.Expansions, 0);
  EXPECT_EQ(F.Sub(1).IntegrSet.dx[1][1], 5);
  EXPECT_TRUE(F.Tree().CutForcesCalculation());
}

// The sparse path: one right-hand side with UseStructSLAE; a kept
// factorisation stays in the tree's own solver instance and gives the
// results of a fresh one; dropping the decomposition, the end of the run or
// freeing the tree releases it; two trees never share an instance.
TEST(TreeMotionSolver, SparseSolverKeepsOneInstancePerTree) {
  if (!MumpsPresent()) GTEST_SKIP() << "the sparse solver library is not installed";
  std::mt19937 rng(31);
  TEomTreeFixture F({12, 9});
  RandomModel(F, 4, rng);
  F.AllocMatrix();
  TTreeInfo& t = F.Tree();
  t.UseStructSLAE = true;
  t.SetCanKeepDecomposition(true);
  t.KeepDecompositionCount = 4;

  // A second tree with its own model, solved in between.
  auto* other = new TTreeInfo;
  TreeList->Add(other);
  auto sub = std::make_unique<TSimSubsystem>();
  AllocSubsystemVectors(*sub, 3, 3);
  SimSubsystems.push_back(sub.get());
  other->SetSubsystems({int(SimSubsystems.size()) - 1});
  other->AllocMassMatrix(true);
  other->UseStructSLAE = true;
  other->SetCanKeepDecomposition(true);

  std::vector<int> factorising;
  for (int call = 1; call <= 8; ++call) {
    for (auto& r : F.Residual) r = RandomVector(int(r.size()), rng);
    const int before = F.Assemblies;
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0) << call;
    if (F.Assemblies > before) factorising.push_back(call);
    EXPECT_LT(RelativeError(F.Corrections(1), F.Reference(1)), 1e-10) << call;
    EXPECT_TRUE(t.StrucSLAU->InstanceActive());
    // The other tree, solved directly with its own record (diag 1, 2, 3).
    for (int i = 1; i <= 3; ++i) {
      other->GMassMatrix[i][i] = i;
      other->GBVect[1][i] = 6;
    }
    int32_t err = 0;
    numerics::MumpsDriver(numerics::mjFullSolution, other->GMassMatrix, other->GBVect[1], 3, other->GMassHor,
                          other->SparseSolver(), err);
    EXPECT_EQ(err, 0);
    EXPECT_NEAR(other->GBVect[1][3], 2.0, 1e-12);
    EXPECT_NE(t.StrucSLAU.get(), other->StrucSLAU.get());
  }
  EXPECT_EQ(factorising, (std::vector<int>{1, 4, 8}));

  // Released with the decomposition: the next call factorises afresh.
  DropTreeDecomposition(t);
  EXPECT_FALSE(t.StrucSLAU->InstanceActive());
  EXPECT_FALSE(t.KeepDecomposition);
  SolveTreeMotionNSM(1, 0);
  EXPECT_LT(RelativeError(F.Corrections(1), F.Reference(1)), 1e-10);
  EXPECT_TRUE(t.StrucSLAU->InstanceActive());
  EndTreeDecompositions();
  EXPECT_FALSE(t.StrucSLAU->InstanceActive());

  // Without keeping, every call runs the full cycle and releases at once.
  t.SetCanKeepDecomposition(false);
  SolveTreeMotionNSM(1, 0);
  EXPECT_LT(RelativeError(F.Corrections(1), F.Reference(1)), 1e-10);
  EXPECT_FALSE(t.StrucSLAU->InstanceActive());
  TreeList->Remove(other);
}

// Two right-hand sides go to the profile solver even with UseStructSLAE,
// and a factor the sparse solver keeps does not serve them.
TEST(TreeMotionSolver, SparseSwitchWithTwoRightHandSidesUsesProfileCholesky) {
  std::mt19937 rng(37);
  TEomTreeFixture F({6});
  RandomModel(F, 3, rng);
  F.AllocMatrix();
  F.Tree().UseStructSLAE = true;
  F.Tree().SetNRightEquations(2);
  SolveTreeMotionNSM(1, 0);
  EXPECT_FALSE(F.Tree().HasSparseSolver());
  for (int m = 1; m <= 2; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-12);
  if (!MumpsPresent()) return;
  // Switching between the paths with a kept decomposition.
  F.Tree().SetCanKeepDecomposition(true);
  for (int R : {1, 2, 1, 1, 2, 2}) {
    F.Tree().SetNRightEquations(R);
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    for (int m = 1; m <= R; ++m) {
      EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10) << R;
    }
  }
}

// A matrix the sparse solver cannot factorise gives 58; its instance is
// released and nothing is kept.
TEST(TreeMotionSolver, SparseFailureReportsFiftyEight) {
  if (!MumpsPresent()) GTEST_SKIP() << "the sparse solver library is not installed";
  TEomTreeFixture F({3});
  F.Mass[0] = MatrixXd::Zero(3, 3);
  F.Mass[0](0, 0) = 1;
  F.Residual[0] = VectorXd::Ones(3);
  F.AllocMatrix();
  F.Tree().UseStructSLAE = true;
  F.Tree().SetCanKeepDecomposition(true);
  EXPECT_NO_THROW(SolveTreeMotionNSM(1, 0));
  EXPECT_EQ(SimulationErrorCode, 58);
  EXPECT_TRUE(DecompositionFailed);
  EXPECT_FALSE(F.Tree().KeepDecomposition);
  EXPECT_FALSE(F.Tree().StrucSLAU->InstanceActive());
}

// The tree-wide factorisation spreads over the Cholesky workers when the
// pool holds some; the results stay those of the dense reference, also on a
// kept factor. The pool gets three workers whatever the processors of the
// machine (two threads beside the caller) and shares every factorisation
// worth sharing: a band of 60 over 200 rows gives each lane enough work.
TEST(TreeMotionSolver, CholeskyWorkersGiveTheSameCorrections) {
  std::mt19937 rng(61);
  const int processors = numerics::ProcessorCount;
  numerics::ProcessorCount = std::max(processors, 4);
  numerics::SetCholeskyThreadCount(3);
  ASSERT_EQ(numerics::CholeskyThreads().Count(), 3);
  numerics::CholeskyThreads().SetPaceGuard(false);
  {
    TEomTreeFixture F({120, 80});
    RandomModel(F, 60, rng);
    F.AllocMatrix();
    F.Tree().SetCanKeepDecomposition(true);
    for (int call = 1; call <= 3; ++call) {
      for (auto& r : F.Residual) r = RandomVector(int(r.size()), rng);
      SolveTreeMotionNSM(1, 0);
      ASSERT_EQ(SimulationErrorCode, 0);
      EXPECT_LT(RelativeError(F.Corrections(1), F.Reference(1)), 1e-12) << call;
    }
    EXPECT_EQ(F.Assemblies, 1);
  }
  // The factorisation went to the workers' threads.
  EXPECT_GE(numerics::CholeskyThreads().SharedRuns(), 1);
  numerics::SetCholeskyThreadCount(0);
  numerics::ProcessorCount = processors;
}

// A tree without its matrix (too large for one) is not solved: 58, no crash.
TEST(TreeMotionSolver, TreeWithoutMatrixReportsFiftyEight) {
  for (int blocks = 0; blocks <= 1; ++blocks) {
    TEomTreeFixture F({3});
    if (blocks) {
      TEomBlock b;
      b.G = (MatrixXd(1, 3) << 1, 0, 0).finished();
      b.C = MatrixXd::Zero(1, 3);
      F.Blocks = {b};
    }
    EXPECT_NO_THROW(SolveTreeMotionNSM(1, 0));
    EXPECT_EQ(SimulationErrorCode, 58);
    EXPECT_EQ(F.Expansions, 1);
  }
}

// A subsystem with numeric equations gets its row profile recomputed from
// its mass matrix before the subsystem solve; others keep theirs.
TEST(TreeMotionSolver, NumericEquationsRecomputeTheRowProfile) {
  std::mt19937 rng(71);
  for (bool numeric : {true, false}) {
    TEomTreeFixture F({6});
    RandomModel(F, 5, rng, false);
    UseJacobians = false;
    F.Tree().SetNRightEquations(3);
    F.Sub(1).SetNumericEquations(numeric);
    // The profile handed over claims a diagonal matrix.
    F.AfterEvaluate = [&F] {
      for (int i = 1; i <= 6; ++i) F.Sub(1).MassIndxHor[i] = i;
    };
    SolveTreeMotionNSM(1, 0);
    const VectorXd ref = -F.Mass[0].llt().solve(F.Residual[0]);
    if (numeric)
      EXPECT_LT(RelativeError(F.Corrections(3), ref), 1e-12);
    else
      EXPECT_GT(RelativeError(F.Corrections(3), ref), 1e-3);
  }
}

// The services in the order of a call, and the solve time unless the model
// takes no timings.
TEST(TreeMotionSolver, CallOrderAndSolveTime) {
  for (bool simple : {false, true}) {
    TEomTreeFixture F({3});
    F.AllocMatrix();
    std::vector<std::string> calls;
    TTreeEquationServices& sv = TreeEquationServices;
    auto wrap = [&calls](const char* name, std::function<void(int)>& f) {
      f = [name, &calls, inner = f](int itree) {
        calls.push_back(name);
        EXPECT_EQ(itree, 1);
        inner(itree);
      };
    };
    sv.PrepareTreeQuaternions = [&calls](int, bool Prediction) {
      calls.push_back("prepare");
      EXPECT_TRUE(Prediction);
    };
    wrap("evaluate", sv.EvaluateTreeEquations);
    wrap("rhs", sv.AssembleTreeRightHandSides);
    wrap("matrix", sv.AssembleTreeMassMatrix);
    wrap("expand", sv.ExpandTreeQuaternions);
    MainObject->SimpleEvolutionProcess = simple;
    F.Tree().itTEquationSolver = -1;
    SolveTreeMotionNSM(1, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"prepare", "evaluate", "rhs", "matrix", "expand"}));
    if (simple)
      EXPECT_EQ(F.Tree().itTEquationSolver, -1);
    else
      EXPECT_GE(F.Tree().itTEquationSolver, 0);
  }
}
