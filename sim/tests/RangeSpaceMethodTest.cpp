#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/integration/eom/RangeSpaceMethod.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

std::vector<int> Sizes{4, 5, 3};

// Well conditioned: symmetric positive definite, or (Symmetric false) the
// same plus an unsymmetric part.
MatrixXd RandomMass(int n, bool Symmetric, std::mt19937& rng) {
  MatrixXd M = RandomSpdMatrix(n, rng);
  if (!Symmetric) M += 0.5 * RandomMatrix(n, n, rng);
  return M;
}

// Three subsystems (4, 5, 3) with random masses, residuals and estimates;
// blocks of local rows: Internal rows on subsystem 1, External rows over
// subsystems 2 and 3, Third rows on subsystem 3 alone.
// Estimates false: f_corr = 0.
void RandomTree(TEomTreeFixture& F, bool Symmetric, int Internal, int External, int Third, std::mt19937& rng,
                bool Estimates = true) {
  for (int s = 1; s <= 3; ++s) {
    const int n = F.Sub(s).SizeCount();
    F.Mass[size_t(s - 1)] = RandomMass(n, Symmetric, rng);
    F.Residual[size_t(s - 1)] = RandomMatrix(n, 1, rng).col(0);
    F.Sub(s).sSimmetricMassMatrix = Symmetric;
  }
  for (int m = 1; m <= 3; ++m) {
    const VectorXd f = RandomMatrix(F.Size(), 1, rng).col(0);
    F.SetCorrectionEstimates(m, Estimates ? f : VectorXd::Zero(F.Size()));
  }
  F.Blocks.clear();
  F.AddRandomBlock(Internal, 0, 4, 1, rng);
  F.AddRandomBlock(External, 4, 8, 2, rng);
  F.AddRandomBlock(Third, 9, 3, 3, rng);
}

// The multipliers that the cut joints receive, as the reactions read them
// (the negated solution of the last right-hand side).
struct TRsmReactions {
  int Calls = 0;
  std::vector<double> Lambda;
  explicit TRsmReactions(TEomTreeFixture& F) {
    TreeEquationServices.ComputeCutForcesRSM = [this, &F](int itree) {
      EXPECT_EQ(itree, 1);
      ++Calls;
      const TRangeSpaceArrays& w = F.Tree().RangeSpace;
      Lambda.clear();
      for (int i = 1; i <= w.GNCons; ++i) Lambda.push_back(-w.Lambda(F.Tree().NRightEquations(), i));
    };
  }
};

void SolveRSM(TEomTreeFixture& F, double h = 0) {
  F.Tree().ANIntern = int(F.Blocks.size());
  SolveTreeMotionRSM(1, h);
}

std::vector<VectorXd> AllCorrections(TEomTreeFixture& F, int R) {
  std::vector<VectorXd> v;
  for (int m = 1; m <= R; ++m) v.push_back(F.Corrections(m));
  return v;
}

void SetWeights(TEomTreeFixture& F, int R) {
  F.Tree().SetNRightEquations(R);
  F.Tree().Set_GAlpha(0.1);
  F.Tree().Set_GAlpha2(0.005);
}

}  // namespace

// On random trees with local constraint rows, symmetric and unsymmetric,
// for one to three right-hand sides, the range-space solve equals the
// null-space solve of the same tree and satisfies the constraint rows.
// Unsymmetric trees start from zero estimates: the null-space method forms
// M f_corr from the lower triangle only.
TEST(RangeSpaceMethod, EqualsTheNullSpaceSolve) {
  struct Case {
    bool Symmetric;
    int Internal, External, Third, R;
  };
  const Case cases[] = {{true, 2, 0, 0, 1},  {true, 1, 2, 1, 2}, {true, 3, 3, 2, 3}, {true, 4, 3, 1, 3},
                        {true, 0, 1, 0, 1},  {false, 2, 0, 0, 1}, {false, 1, 2, 1, 2}, {false, 3, 3, 2, 3},
                        {false, 4, 3, 1, 3}, {false, 0, 1, 0, 2}};
  std::mt19937 rng(4106);
  for (const Case& c : cases)
    for (int seed = 0; seed < 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << "sym " << c.Symmetric << " rows " << c.Internal << c.External << c.Third
                                      << " R " << c.R << " seed " << seed);
      std::vector<VectorXd> nsm;
      std::mt19937 start(rng);
      for (bool range : {false, true}) {
        TEomTreeFixture F(Sizes, 1);
        std::mt19937 same(start);
        RandomTree(F, c.Symmetric, c.Internal, c.External, c.Third, same, c.Symmetric);
        F.AllocMatrix();
        SetWeights(F, c.R);
        if (!range) {
          SolveTreeMotionNSM(1, 0);
          ASSERT_EQ(SimulationErrorCode, 0);
          nsm = AllCorrections(F, c.R);
          continue;
        }
        SolveRSM(F);
        ASSERT_EQ(SimulationErrorCode, 0);
        EXPECT_FALSE(ConstraintsSingular);
        EXPECT_EQ(F.FreedConstraints, 1);
        EXPECT_EQ(F.Expansions, 1);
        EXPECT_EQ(F.Tree().RangeSpace.GNCons, c.Internal + c.External + c.Third);
        const MatrixXd G = F.StackedG();
        for (int m = 1; m <= c.R; ++m) {
          const VectorXd dx = F.Corrections(m);
          EXPECT_LT(RelativeError(dx, nsm[size_t(m - 1)]), 1e-10) << "m " << m;
          EXPECT_LT(RelativeError(dx, F.Reference(m)), 1e-10) << "m " << m;
          EXPECT_LT((G * dx + F.StackedC(m)).norm(), 1e-10);
        }
        for (int s = 1; s <= 3; ++s)
          for (int m = 1; m <= 3; ++m) EXPECT_EQ(F.Sub(s).IntegrSet.dx[m][F.Sub(s).SizeCount() + 1], 0);
      }
      rng.discard(1000);
    }
}

// A tree matrix coupled across subsystems (element Jacobians), held by its
// profile only or in full rows, and constraint rows reaching over every
// subsystem: the corrections and multipliers equal the dense saddle-point
// solve [K G^T; G 0].
TEST(RangeSpaceMethod, CoupledTreeEqualsTheSaddlePointSolve) {
  std::mt19937 rng(17);
  for (bool symmetric : {true, false})
    for (bool profileOnly : {false, true}) {
      if (profileOnly && !symmetric) continue;
      TEomTreeFixture F(Sizes);
      RandomTree(F, symmetric, 2, 2, 1, rng);
      MatrixXd J = MatrixXd::Zero(12, 12);
      J(5, 1) = J(1, 5) = 0.3;  // couples subsystems 1 and 2
      J(10, 6) = 0.2;
      J(6, 10) = symmetric ? 0.2 : -0.4;  // couples 2 and 3
      F.Jacobian = J;
      TEomBlock wide;
      wide.G = RandomMatrix(2, 12, rng);
      wide.C = RandomMatrix(2, 3, rng);
      F.Blocks.push_back(wide);
      F.AllocMatrix(profileOnly);
      SetWeights(F, 3);
      TRsmReactions reactions(F);
      SolveRSM(F);
      ASSERT_EQ(SimulationErrorCode, 0);
      for (int m = 1; m <= 3; ++m) {
        VectorXd mu;
        EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m, &mu)), 1e-10) << symmetric << profileOnly << m;
        for (int i = 1; i <= int(mu.size()); ++i)
          EXPECT_NEAR(F.Tree().RangeSpace.Lambda(m, i), mu[i - 1], 1e-10 * (1 + std::abs(mu[i - 1])));
      }
    }
}

// The pendulum chain of four links with its tip held on a vertical line
// (one row over the joint angles): both methods give the same corrections
// for every right-hand side.
TEST(RangeSpaceMethod, PendulumChainWithTipConstraint) {
  std::vector<VectorXd> results[2];
  for (bool range : {false, true}) {
    TEomTreeFixture F({4});
    TPendulumChain chain;
    chain.m = {1, 2, 0.5, 1.5};
    chain.l = {1, 0.7, 1.2, 0.4};
    chain.q = (VectorXd(4) << 0.3, -0.2, 0.5, 0.1).finished();
    chain.qd = (VectorXd(4) << 0.4, 1.0, -0.3, 0.2).finished();
    chain.a = VectorXd::Zero(4);
    chain.Attach(F);
    // The closed form is symmetric up to rounding; the tree takes it as such.
    const std::function<void()> exact = F.Evaluate;
    F.Evaluate = [&F, exact] {
      exact();
      F.Mass[0] = 0.5 * (F.Mass[0] + F.Mass[0].transpose()).eval();
    };
    // The tip's horizontal position x = sum_i l_i sin(phi_i) held fixed:
    // its derivative with respect to q_k is sum_{i >= k} l_i cos(phi_i).
    const VectorXd phi = chain.S() * chain.q;
    TEomBlock tip;
    tip.G = MatrixXd::Zero(1, 4);
    for (int k = 0; k < 4; ++k)
      for (int i = k; i < 4; ++i) tip.G(0, k) += chain.l[size_t(i)] * std::cos(phi[i]);
    tip.C = (MatrixXd(1, 3) << 0.01, -0.2, 0.3).finished();
    F.Blocks = {tip};
    F.Evaluate();
    F.AllocMatrix();
    SetWeights(F, 3);
    for (int m = 1; m <= 3; ++m) F.SetCorrectionEstimates(m, VectorXd::Constant(4, 0.1 * m));
    if (range)
      SolveRSM(F, 0);
    else
      SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    results[range] = AllCorrections(F, 3);
    for (int m = 1; m <= 3; ++m) EXPECT_LT(RelativeError(results[range][size_t(m - 1)], F.Reference(m)), 1e-10);
  }
  for (int m = 0; m < 3; ++m) EXPECT_LT(RelativeError(results[1][size_t(m)], results[0][size_t(m)]), 1e-10);
}

// The four-bar: the multipliers the cut joint receives are those of the
// null-space solve, for every number of right-hand sides, and the reactions
// are formed even with CutForcesCalculation off.
TEST(RangeSpaceMethod, FourBarMultipliersEqualTheNullSpaceOnes) {
  for (int R = 1; R <= 3; ++R) {
    std::vector<double> lambda[2];
    std::vector<VectorXd> dx[2];
    for (bool range : {false, true}) {
      TEomTreeFixture F({3});
      TFourBar fb;
      fb.Assemble(0.6);
      fb.td << 1.2, -0.4, 0.9;
      fb.Attach(F);
      F.Evaluate();
      F.AllocMatrix();
      F.Tree().SetCutForcesCalculation(!range);
      SetWeights(F, R);
      TRsmReactions reactions(F);
      if (range)
        SolveRSM(F);
      else
        SolveTreeMotionNSM(1, 0);
      ASSERT_EQ(SimulationErrorCode, 0);
      dx[range] = AllCorrections(F, R);
      if (range) {
        EXPECT_EQ(reactions.Calls, 1);
        lambda[1] = reactions.Lambda;
      } else {
        lambda[0] = F.Lambda;
      }
      if (R == 3) {
        const VectorXd acc = fb.acc + F.Corrections(3);
        EXPECT_LT((fb.ClosureRows() * acc + fb.Gamma()).norm(), 1e-10);
      }
    }
    ASSERT_EQ(lambda[0].size(), 2u);
    ASSERT_EQ(lambda[1].size(), 2u);
    for (int k = 0; k < 2; ++k)
      EXPECT_NEAR(lambda[1][size_t(k)], lambda[0][size_t(k)], 1e-10 * (1 + std::abs(lambda[0][size_t(k)])));
    for (int m = 0; m < R; ++m) EXPECT_LT(RelativeError(dx[1][size_t(m)], dx[0][size_t(m)]), 1e-10);
  }
}

// A tree without constraint blocks is solved by the null-space entry
// unchanged: the same corrections, its kept decomposition, no work arrays.
TEST(RangeSpaceMethod, TreeWithoutBlocksGoesToTheNullSpaceSolve) {
  std::mt19937 rng(3);
  std::vector<VectorXd> results[2];
  for (bool range : {false, true}) {
    TEomTreeFixture F(Sizes);
    std::mt19937 same(rng);
    RandomTree(F, true, 0, 0, 0, same);
    F.AllocMatrix();
    F.Tree().SetCanKeepDecomposition(true);
    SetWeights(F, 2);
    TRsmReactions reactions(F);
    if (range)
      SolveRSM(F);
    else
      SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    results[range] = AllCorrections(F, 2);
    EXPECT_TRUE(F.Tree().KeepDecomposition);
    EXPECT_EQ(F.Tree().RangeSpace.Builds, 0);
    EXPECT_EQ(reactions.Calls, 0);
  }
  for (int m = 0; m < 2; ++m) EXPECT_EQ(results[1][size_t(m)], results[0][size_t(m)]);
}

// A constraint row that is zero, or a block with no entry in any subsystem
// of the tree, sets 59 and ConstraintsSingular without a crash; the next
// call with sound rows clears both flags and solves.
TEST(RangeSpaceMethod, VanishingRowsReportFiftyNine) {
  struct Case {
    bool Symmetric;
    bool WholeBlock;  // the zero row is a block of its own without entries
  };
  const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  std::mt19937 rng(59);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sym " << c.Symmetric << " whole " << c.WholeBlock);
    TEomTreeFixture F(Sizes);
    RandomTree(F, c.Symmetric, 2, 2, 0, rng);
    const std::vector<TEomBlock> sound = F.Blocks;
    if (c.WholeBlock) {
      TEomBlock none;
      none.G = MatrixXd::Zero(1, 12);
      none.C = MatrixXd::Ones(1, 3);
      F.Blocks.push_back(none);
    } else {
      F.Blocks[1].G.row(1).setZero();
    }
    F.AllocMatrix();
    SetWeights(F, 2);
    TRsmReactions reactions(F);
    EXPECT_NO_THROW(SolveRSM(F));
    EXPECT_EQ(SimulationErrorCode, 59);
    EXPECT_TRUE(ConstraintsSingular);
    EXPECT_EQ(reactions.Calls, 1);
    EXPECT_EQ(F.FreedConstraints, 1);
    for (int m = 1; m <= 2; ++m) EXPECT_TRUE(F.Corrections(m).allFinite());

    F.Blocks = sound;
    SimulationErrorCode = 0;  // as the run control does before the next step
    SolveRSM(F);
    EXPECT_EQ(SimulationErrorCode, 0);
    EXPECT_FALSE(ConstraintsSingular);
    EXPECT_FALSE(DecompositionFailed);
    for (int m = 1; m <= 2; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
  }
}

// Two identical constraint rows make the constraint matrix singular: its
// solve fails with 59 (symmetric: DecompositionFailed; unsymmetric:
// ConstraintsSingular). Entries are chosen so that the singular pivot is
// exactly zero. The next sound call clears both flags.
TEST(RangeSpaceMethod, DuplicateRowsFailTheConstraintSolve) {
  for (bool symmetric : {true, false}) {
    SCOPED_TRACE(symmetric);
    TEomTreeFixture F({3});
    F.Mass[0] = symmetric ? MatrixXd(MatrixXd::Identity(3, 3) * 4)
                          : (MatrixXd(3, 3) << 2, 1, 0, 0, 1, 0, 0, 0, 4).finished();
    F.Sub(1).sSimmetricMassMatrix = symmetric;
    F.Residual[0] = VectorXd::Ones(3);
    TEomBlock twice;
    twice.G = (MatrixXd(2, 3) << 1, 0, 0, 1, 0, 0).finished();
    twice.C = MatrixXd::Ones(2, 3);
    F.Blocks = {twice};
    F.AllocMatrix();
    EXPECT_NO_THROW(SolveRSM(F));
    EXPECT_EQ(SimulationErrorCode, 59);
    EXPECT_EQ(DecompositionFailed, symmetric);
    EXPECT_EQ(ConstraintsSingular, !symmetric);

    F.Blocks[0].G(1, 0) = 0;
    F.Blocks[0].G(1, 2) = 2;
    SimulationErrorCode = 0;
    SolveRSM(F);
    EXPECT_EQ(SimulationErrorCode, 0);
    EXPECT_FALSE(DecompositionFailed);
    EXPECT_FALSE(ConstraintsSingular);
    EXPECT_LT(RelativeError(F.Corrections(1), F.Reference(1)), 1e-12);
  }
}

// The work arrays are allocated at the first constrained call and again
// only when the number of constraint equations changes; a solve on reused
// arrays equals one on fresh arrays.
TEST(RangeSpaceMethod, WorkArraysRebuiltOnlyWhenTheEquationCountChanges) {
  std::mt19937 rng(8);
  for (bool symmetric : {true, false}) {
    TEomTreeFixture F(Sizes);
    RandomTree(F, symmetric, 3, 2, 1, rng);
    F.AllocMatrix();
    SetWeights(F, 3);
    const TRangeSpaceArrays& w = F.Tree().RangeSpace;
    SolveRSM(F);
    ASSERT_EQ(w.Builds, 1);
    const double* storage = w.GConsLeft[0].data();
    const std::vector<TEomBlock> six = F.Blocks;
    // Other rows of the same count: arrays kept, results still exact.
    F.Blocks[0].G.middleCols(0, 4) = RandomMatrix(3, 4, rng);
    F.Blocks[2].G.setZero();
    F.Blocks[2].G.middleCols(4, 8) = RandomMatrix(1, 8, rng);
    SolveRSM(F);
    EXPECT_EQ(w.Builds, 1);
    EXPECT_EQ(w.GConsLeft[0].data(), storage);
    for (int m = 1; m <= 3; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
    // One row fewer: rebuilt once.
    F.Blocks.pop_back();
    SolveRSM(F);
    EXPECT_EQ(w.Builds, 2);
    EXPECT_EQ(w.GNCons, 5);
    SolveRSM(F);
    EXPECT_EQ(w.Builds, 2);
    for (int m = 1; m <= 3; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
    F.Blocks = six;
    SolveRSM(F);
    EXPECT_EQ(w.Builds, 3);
    EXPECT_EQ(SimulationErrorCode, 0);
  }
}

// The matrix holds its factors after a call: a following assembly must not
// add onto them, whatever MustMMClear said before the call.
TEST(RangeSpaceMethod, SolvingOneStateTwiceGivesTheSameCorrections) {
  std::mt19937 rng(12);
  for (bool symmetric : {true, false}) {
    TEomTreeFixture F(Sizes);
    RandomTree(F, symmetric, 2, 2, 1, rng);
    F.AllocMatrix();
    F.Tree().MustMMClear = false;  // as after an unconstrained solve
    SetWeights(F, 3);
    SolveRSM(F);
    const VectorXd first = F.Corrections(3);
    SolveRSM(F);
    EXPECT_LT(RelativeError(F.Corrections(3), first), 1e-13);
    EXPECT_LT(RelativeError(F.Corrections(3), F.Reference(3)), 1e-10);
  }
}

// A failed evaluation returns at once (no constraints freed, nothing
// expanded); an indefinite tree matrix reports 58 and the call completes.
TEST(RangeSpaceMethod, TreeFailuresAsInTheNullSpaceSolve) {
  {
    TEomTreeFixture F(Sizes);
    std::mt19937 rng(1);
    RandomTree(F, true, 2, 1, 0, rng);
    F.AllocMatrix();
    F.FailEvaluation = true;
    TRsmReactions reactions(F);
    SolveRSM(F);
    EXPECT_EQ(SimulationErrorCode, 1000000);
    EXPECT_EQ(F.FreedConstraints, 0);
    EXPECT_EQ(F.Expansions, 0);
    EXPECT_EQ(reactions.Calls, 0);
  }
  TEomTreeFixture F({4});
  F.Mass[0] = (MatrixXd(4, 4) << 1, 3, 0, 0, 3, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2).finished();
  F.Residual[0] = VectorXd::Ones(4);
  TEomBlock b;
  b.G = (MatrixXd(1, 4) << 0, 0, 1, 1).finished();
  b.C = MatrixXd::Zero(1, 3);
  F.Blocks = {b};
  F.AllocMatrix();
  EXPECT_NO_THROW(SolveRSM(F));
  EXPECT_EQ(SimulationErrorCode, 58);
  EXPECT_TRUE(DecompositionFailed);
  EXPECT_EQ(F.FreedConstraints, 1);
  EXPECT_EQ(F.Expansions, 1);
}

// With BDF the weights of the right-hand sides come from the step: h^2/2
// for a tree of method 1, h^2 otherwise, and h; the corrections follow them.
TEST(RangeSpaceMethod, BdfWeightsFromTheStep) {
  for (int method : {0, 1}) {
    TEomTreeFixture F(Sizes);
    std::mt19937 rng(23);
    RandomTree(F, true, 2, 2, 1, rng);
    F.AllocMatrix();
    F.Tree().SetNRightEquations(2);
    F.Tree().SetMethod(method);
    IntegrationMethod = 0;
    SolveRSM(F, 0.2);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_DOUBLE_EQ(F.Tree()._GAlpha2(), method == 1 ? 0.02 : 0.04);
    EXPECT_DOUBLE_EQ(F.Tree()._GAlpha(), 0.2);
    for (int m = 1; m <= 2; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
  }
}

// A tree that announces constraint blocks but whose constraint pass forms
// none is solved without multipliers.
TEST(RangeSpaceMethod, NoEquationsFormedSolvesUnconstrained) {
  for (bool symmetric : {true, false}) {
    TEomTreeFixture F(Sizes);
    std::mt19937 rng(31);
    RandomTree(F, symmetric, 0, 0, 0, rng);
    F.AllocMatrix();
    SetWeights(F, 3);
    F.Tree().ANIntern = 1;
    SolveTreeMotionRSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(F.Tree().RangeSpace.GNCons, 0);
    for (int m = 1; m <= 3; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
  }
}

// With as many or one fewer constraint equations than coordinates the
// range-space matrix G K^-1 G^T carries the square of the rows' condition
// number: on random rows the corrections agree with the null-space solve
// and satisfy the constraints to about 1e-16 times that square (1e-10 for
// rows conditioned like the other tests'), symmetric and unsymmetric.
TEST(RangeSpaceMethod, NearFullRankAccuracyFollowsTheConditioningOfTheRows) {
  struct Case {
    bool Symmetric;
    int Internal, External, Third;
  };
  const Case cases[] = {{true, 4, 5, 2},  {true, 3, 6, 2},  {true, 4, 7, 1},  {true, 4, 6, 2},
                        {true, 4, 5, 3},  {false, 4, 5, 2}, {false, 4, 6, 2}, {false, 4, 5, 3}};
  std::mt19937 rng(4107);
  double worst = 0;
  for (const Case& c : cases)
    for (int seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE(::testing::Message() << "sym " << c.Symmetric << " rows " << c.Internal << c.External << c.Third
                                      << " seed " << seed);
      std::vector<VectorXd> nsm;
      std::mt19937 start(rng);
      for (bool range : {false, true}) {
        TEomTreeFixture F(Sizes, 1);
        std::mt19937 same(start);
        RandomTree(F, c.Symmetric, c.Internal, c.External, c.Third, same, c.Symmetric);
        F.AllocMatrix();
        SetWeights(F, 3);
        if (!range) {
          SolveTreeMotionNSM(1, 0);
          ASSERT_EQ(SimulationErrorCode, 0);
          nsm = AllCorrections(F, 3);
          continue;
        }
        const MatrixXd G = F.StackedG();
        const Eigen::VectorXd sv = Eigen::JacobiSVD<MatrixXd>(G).singularValues();
        const double kappa = sv(0) / sv(sv.size() - 1);
        const double bound = 1e-14 * std::max(kappa * kappa, 1e4);
        SolveRSM(F);
        ASSERT_EQ(SimulationErrorCode, 0);
        for (int m = 1; m <= 3; ++m) {
          const VectorXd dx = F.Corrections(m);
          EXPECT_LT(RelativeError(dx, nsm[size_t(m - 1)]), bound) << "m " << m << " cond " << kappa;
          EXPECT_LT((G * dx + F.StackedC(m)).norm(), bound) << "m " << m << " cond " << kappa;
          if (kappa < 1e3) worst = std::max(worst, RelativeError(dx, nsm[size_t(m - 1)]));
        }
      }
      rng.discard(1000);
    }
  EXPECT_LT(worst, 1e-10);
}
