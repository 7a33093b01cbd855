#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

VectorXd RandomVector(int n, std::mt19937& rng) { return RandomMatrix(n, 1, rng).col(0); }

// Three subsystems (4, 5 and 3 coordinates) with random masses, residuals
// and estimates; an internal block of Internal rows on subsystem 1 and an
// external block of External rows joining subsystems 2 and 3.
void RandomConstrainedTree(TEomTreeFixture& F, int Internal, int External, std::mt19937& rng) {
  for (int s = 1; s <= 3; ++s) {
    const int n = F.Sub(s).SizeCount();
    F.Mass[size_t(s - 1)] = RandomSpdMatrix(n, rng);
    F.Residual[size_t(s - 1)] = RandomVector(n, rng);
  }
  for (int m = 1; m <= 3; ++m) F.SetCorrectionEstimates(m, RandomVector(F.Size(), rng));
  F.Blocks.clear();
  F.AddRandomBlock(Internal, 0, 4, 1, rng);
  F.AddRandomBlock(External, 4, 8, 2, rng);
}

}  // namespace

// Every right-hand side equals the solve of [M G^T; G 0], with G dx = -c,
// whichever way the reduced matrix is formed; the two forms agree.
TEST(NullSpaceMethod, ConstrainedCorrectionsEqualTheSaddlePointSolve) {
  struct Case {
    int Internal, External, R;
  };
  const Case cases[] = {{2, 0, 1}, {1, 2, 2}, {3, 3, 3}, {4, 4, 3}, {0, 1, 1}};
  std::mt19937 rng(41);
  for (const Case& c : cases) {
    std::vector<VectorXd> byForm[3];
    for (TReducedMatrixForm form : {rmfAuto, rmfFromFactor, rmfFromMatrix}) {
      TEomTreeFixture F({4, 5, 3}, 1);
      std::mt19937 same(rng);
      RandomConstrainedTree(F, c.Internal, c.External, same);
      F.AllocMatrix();
      F.Tree().SetNRightEquations(c.R);
      F.Tree().Set_GAlpha(0.1);
      F.Tree().Set_GAlpha2(0.005);
      ReducedMatrixForm = form;
      SolveTreeMotionNSM(1, 0);
      ASSERT_EQ(SimulationErrorCode, 0);
      EXPECT_EQ(F.Tree().SizeGen, 12 - c.Internal - c.External);
      EXPECT_EQ(F.FreedConstraints, 1);
      const MatrixXd G = F.StackedG();
      for (int m = 1; m <= c.R; ++m) {
        const VectorXd dx = F.Corrections(m);
        EXPECT_LT(RelativeError(dx, F.Reference(m)), 1e-10) << c.Internal << c.External << " m " << m;
        EXPECT_LT((G * dx + F.StackedC(m)).norm(), 1e-10);
        byForm[form].push_back(dx);
      }
      for (int s = 1; s <= 3; ++s)
        for (int m = 1; m <= 3; ++m) EXPECT_EQ(F.Sub(s).IntegrSet.dx[m][F.Sub(s).SizeCount() + 1], 0);
    }
    rng.discard(1000);
    for (size_t m = 0; m < byForm[1].size(); ++m)
      EXPECT_LT(RelativeError(byForm[1][m], byForm[2][m]), 1e-10);
  }
}

// A duplicated constraint row is set aside as dependent: the corrections do
// not change.
TEST(NullSpaceMethod, DuplicatedConstraintRowChangesNothing) {
  std::mt19937 rng(43);
  VectorXd plain[3];
  for (bool duplicate : {false, true}) {
    TEomTreeFixture F({4, 5, 3});
    std::mt19937 same(rng);
    RandomConstrainedTree(F, 2, 2, same);
    if (duplicate) {
      TEomBlock& b = F.Blocks[1];
      b.G.conservativeResize(3, Eigen::NoChange);
      b.G.row(2) = b.G.row(0);
      b.C.conservativeResize(3, Eigen::NoChange);
      b.C.row(2) = b.C.row(0);
    }
    F.AllocMatrix();
    F.Tree().SetNRightEquations(3);
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(F.Tree().SizeGen, 8);
    for (int m = 1; m <= 3; ++m) {
      if (!duplicate)
        plain[m - 1] = F.Corrections(m);
      else
        EXPECT_LT(RelativeError(F.Corrections(m), plain[m - 1]), 1e-12);
      EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
    }
  }
}

// One constraint x_a - x_b = 0 on diag(m_a, m_b): x_a is the pivot, the
// reduced matrix is m_a + m_b (formed from the matrix itself, which stays
// unfactorised), and both coordinates get the same correction.
TEST(NullSpaceMethod, SingleRowReducesToTheSumOfTheMasses) {
  const double ma = 2, mb = 3, ra = 1.5, rb = -4;
  TEomTreeFixture F({2});
  F.Mass[0] = (MatrixXd(2, 2) << ma, 0, 0, mb).finished();
  F.Residual[0] << ra, rb;
  TEomBlock b;
  b.G = (MatrixXd(1, 2) << 1, -1).finished();
  b.C = MatrixXd::Zero(1, 3);
  F.Blocks = {b};
  F.AllocMatrix();
  F.Tree().SetNRightEquations(3);
  SolveTreeMotionNSM(1, 0);
  const double expected = -(ra + rb) / (ma + mb);
  EXPECT_NEAR(F.Sub(1).IntegrSet.dx[3][1], expected, 1e-14);
  EXPECT_NEAR(F.Sub(1).IntegrSet.dx[3][2], expected, 1e-14);
  EXPECT_EQ(F.Tree().SizeGen, 1);
  EXPECT_EQ(F.Tree().GMassMatrix[1][1], ma);
  EXPECT_EQ(F.Tree().GMassMatrix[2][2], mb);
}

// Constraints that fix every coordinate: dx[m] = -c.
TEST(NullSpaceMethod, EveryCoordinateDependent) {
  TEomTreeFixture F({3});
  F.Mass[0] = MatrixXd::Identity(3, 3) * 4;
  F.Residual[0] << 1, 2, 3;
  TEomBlock b;
  b.G = MatrixXd::Identity(3, 3) * 2;
  b.C = (MatrixXd(3, 3) << 1, 2, 3, 4, 5, 6, 7, 8, 9).finished();
  F.Blocks = {b};
  F.AllocMatrix();
  F.Tree().SetNRightEquations(3);
  SolveTreeMotionNSM(1, 0);
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(F.Tree().SizeGen, 0);
  // The pivots are normalised to 1, so the right-hand sides are halved.
  for (int m = 1; m <= 3; ++m)
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(F.Sub(1).IntegrSet.dx[m][i], -b.C(i - 1, m - 1) / 2);
}

// The four-bar: the corrections satisfy the closure rows, equal the dense
// reference, and the cut joint's reactions formed from the multipliers
// handed over equal those formed from the reference's multipliers.
TEST(NullSpaceMethod, FourBarReactionsMatchTheDenseReference) {
  struct Case {
    int R;
    double Alpha, Alpha2;
  };
  const Case cases[] = {{1, 0.01, 0.0001 / 2}, {2, 0.02, 0.0004}, {3, 1, 1}};
  for (const Case& c : cases) {
    for (TReducedMatrixForm form : {rmfFromFactor, rmfFromMatrix}) {
      TEomTreeFixture F({3});
      TFourBar fb;
      fb.Assemble(0.6);
      fb.td << 1.2, -0.4, 0.9;
      fb.Attach(F);
      F.AllocMatrix();
      ASSERT_LT((VectorXd(2) << fb.a * std::cos(fb.t[0]) + fb.b * std::cos(fb.t[1]) - fb.c * std::cos(fb.t[2]) - fb.d,
                 fb.a * std::sin(fb.t[0]) + fb.b * std::sin(fb.t[1]) - fb.c * std::sin(fb.t[2]))
                    .finished()
                    .norm(),
                1e-12);
      F.Tree().SetCutForcesCalculation(true);
      F.Tree().SetNRightEquations(c.R);
      F.Tree().Set_GAlpha(c.Alpha);
      F.Tree().Set_GAlpha2(c.Alpha2);
      ReducedMatrixForm = form;
      SolveTreeMotionNSM(1, 0);
      ASSERT_EQ(SimulationErrorCode, 0);
      ASSERT_EQ(F.CutForceCalls, 1);
      ASSERT_EQ(F.Lambda.size(), 2u);
      VectorXd mu;
      const VectorXd ref = F.Reference(c.R, &mu);
      EXPECT_LT(RelativeError(F.Corrections(c.R), ref), 1e-10);
      // The reaction of the cut joint along x and y: the multiplier scaled
      // back by the weight of the right-hand side solved last.
      const double w = c.R == 1 ? c.Alpha2 : c.R == 2 ? c.Alpha : 1;
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(F.Lambda[size_t(k)] / w, -mu[k] / w, 1e-8 * (1 + std::abs(mu[k] / w)));
      if (c.R == 3) {
        // The physical check: the accelerations satisfy the closure rows
        // twice differentiated.
        const VectorXd acc = fb.acc + F.Corrections(3);
        EXPECT_LT((fb.ClosureRows() * acc + fb.Gamma()).norm(), 1e-10);
      }
    }
  }
}

// With CutForcesCalculation off no multipliers are formed and no reaction
// is computed; with ABM and two right-hand sides the flag is off for the
// call and restored afterwards.
TEST(NullSpaceMethod, NoReactionsWithoutCutForces) {
  for (int variant = 0; variant < 2; ++variant) {
    TEomTreeFixture F({3});
    TFourBar fb;
    fb.Assemble(1.1);
    fb.Attach(F);
    F.AllocMatrix();
    F.Tree().SetNRightEquations(2);
    if (variant == 0) {
      F.Tree().SetCutForcesCalculation(false);
    } else {
      F.Tree().SetCutForcesCalculation(true);
      IntegrationMethod = 1;
    }
    SolveTreeMotionNSM(1, 0.01);
    ASSERT_EQ(SimulationErrorCode, 0);
    EXPECT_EQ(F.CutForceCalls, 0);
    EXPECT_EQ(F.Tree().CutForcesCalculation(), variant == 1);
    for (int m = 1; m <= 2; ++m) EXPECT_LT(RelativeError(F.Corrections(m), F.Reference(m)), 1e-10);
  }
}

// Solving one constrained state twice gives the same corrections, whatever
// the tree matrix held from the first solve.
TEST(NullSpaceMethod, SolvingOneStateTwiceGivesTheSameCorrections) {
  std::mt19937 rng(47);
  for (TReducedMatrixForm form : {rmfFromFactor, rmfFromMatrix}) {
    TEomTreeFixture F({4, 5, 3});
    RandomConstrainedTree(F, 3, 2, rng);
    F.AllocMatrix();
    F.Tree().MustMMClear = false;  // as after an unconstrained solve
    F.Tree().SetNRightEquations(3);
    ReducedMatrixForm = form;
    SolveTreeMotionNSM(1, 0);
    const VectorXd first = F.Corrections(3);
    SolveTreeMotionNSM(1, 0);
    EXPECT_LT(RelativeError(F.Corrections(3), first), 1e-13);
    EXPECT_LT(RelativeError(F.Corrections(3), F.Reference(3)), 1e-10);
  }
}

// An indefinite tree matrix fails the factorisation of the dense form with
// 58, and the first report stays; the call completes.
TEST(NullSpaceMethod, IndefiniteMatrixReportsFiftyEight) {
  {
  TEomTreeFixture F({4});
  F.Mass[0] = (MatrixXd(4, 4) << 1, 3, 0, 0, 3, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2).finished();
  F.Residual[0] = VectorXd::Ones(4);
  TEomBlock b;
  b.G = (MatrixXd(3, 4) << 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0).finished();
  b.C = MatrixXd::Zero(3, 3);
  F.Blocks = {b};
  F.AllocMatrix();
  F.Tree().SetNRightEquations(1);
  ReducedMatrixForm = rmfFromFactor;
  EXPECT_NO_THROW(SolveTreeMotionNSM(1, 0));
  EXPECT_EQ(SimulationErrorCode, 58);
  EXPECT_TRUE(DecompositionFailed);
  EXPECT_EQ(F.FreedConstraints, 1);
  EXPECT_EQ(F.Expansions, 1);
  }
  // A singular reduced matrix fails the reduced solve as well.
  TEomTreeFixture G({2});
  G.Mass[0] = (MatrixXd(2, 2) << 1, 0, 0, -1).finished();
  TEomBlock one;
  one.G = (MatrixXd(1, 2) << 1, -1).finished();
  one.C = MatrixXd::Zero(1, 3);
  G.Blocks = {one};
  G.AllocMatrix();
  EXPECT_NO_THROW(SolveTreeMotionNSM(1, 0));
  EXPECT_EQ(SimulationErrorCode, 58);
  EXPECT_TRUE(DecompositionFailed);
}

// The elimination leaves each pivot with coefficient 1 in its own equation
// and 0 in every other kept equation of every block; the transform maps the
// rows as first built onto the eliminated ones.
TEST(NullSpaceMethod, EliminationNormalisesPivotsAcrossBlocks) {
  std::mt19937 rng(53);
  TEomTreeFixture F({4, 5, 3});
  RandomConstrainedTree(F, 2, 3, rng);
  F.Tree().SetCutForcesCalculation(true);
  F.Tree().SetNRightEquations(1);
  int nb = 0;
  TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
  ASSERT_EQ(nb, 2);
  const MatrixXd G0 = F.StackedG();
  numerics::MatrRPtr T;
  numerics::AllocRealMatrix(T, 5, 5);
  for (int i = 1; i <= 5; ++i) T[i][i] = 1;
  EliminateTreeConstraints(F.Tree(), T, nb, 5, true);
  TTreeInfo& t = F.Tree();
  // The eliminated rows as one matrix over the tree variables.
  MatrixXd G1 = MatrixXd::Zero(5, F.Size());
  std::vector<int> pivots;
  int row = 0;
  for (int b = 1; b <= nb; ++b) {
    ASSERT_EQ(t.GijInfo[size_t(b - 1)].ncons, b == 1 ? 2 : 3);
    for (int k = 1; k <= t.GijInfo[size_t(b - 1)].ncons; ++k, ++row) {
      for (int s = 1; s <= 3; ++s)
        if (numerics::MatrRPtr g = t.GMatr[size_t(b - 1)][size_t(s - 1)])
          for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) G1(row, F.Sub(s).SizeShift + j - 1) = g[k][j];
      const TIntPoint p = t.GijInfo[size_t(b - 1)].index[size_t(k - 1)];
      pivots.push_back(F.Sub(p.x).SizeShift + p.y - 1);
    }
  }
  for (int r = 0; r < 5; ++r)
    for (int e = 0; e < 5; ++e) EXPECT_NEAR(G1(e, pivots[size_t(r)]), r == e ? 1.0 : 0.0, 1e-12);
  MatrixXd Tm(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) Tm(i, j) = T[i + 1][j + 1];
  EXPECT_LT((Tm * G0 - G1).norm(), 1e-12);
  numerics::FreeRealMatrix(T, 5);
  TreeEquationServices.FreeTreeConstraints(1, nb);
}

// Blocks whose rows all turn out dependent (no entry above 1e-5): the tree
// is solved as if unconstrained, from the matrix itself (which stays
// unfactorised).
TEST(NullSpaceMethod, AllDependentBlocksSolveAsUnconstrained) {
  std::mt19937 rng(59);
  TEomTreeFixture F({4, 5, 3});
  RandomConstrainedTree(F, 2, 1, rng);
  for (auto& b : F.Blocks) {
    b.G *= 1e-7;
    b.C.setZero();
  }
  F.AllocMatrix();
  F.Tree().SetNRightEquations(2);
  SolveTreeMotionNSM(1, 0);
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(F.Tree().SizeGen, 12);
  const MatrixXd K = F.TreeMatrix();
  for (int m = 1; m <= 2; ++m) EXPECT_LT(RelativeError(F.Corrections(m), K.llt().solve(F.RightHandSide(m))), 1e-12);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(F.Tree().GMassMatrix[i][i], K(i - 1, i - 1));
}

// The pivot of a row: the first subsystem in search order whose largest
// eligible entry exceeds every earlier one and 1e-5; a coordinate marked
// IndxG = 1 is never a pivot.
TEST(NullSpaceMethod, PivotChoice) {
  struct Case {
    double First, Second;  // largest entries in subsystems 1 and 2
    bool MarkFirst;        // the first subsystem's largest entry is marked
    int PivotSubsystem, PivotCoordinate;
  };
  const Case cases[] = {{1e-6, 0.5, false, 2, 2}, {0.3, 0.5, false, 1, 1}, {0.3, 0.5, true, 1, 2}};
  for (const Case& c : cases) {
    TEomTreeFixture F({2, 2});
    TEomBlock b;
    b.G = (MatrixXd(1, 4) << c.First, c.First / 10, 0.1 * c.Second, c.Second).finished();
    b.C = MatrixXd::Zero(1, 3);
    F.Blocks = {b};
    if (c.MarkFirst) F.Sub(1).IndxG[1] = 1;
    int nb = 0;
    TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
    EliminateTreeConstraints(F.Tree(), numerics::MatrRPtr(), nb, 1, true);
    const TIntPoint p = F.Tree().GijInfo[0].index[0];
    EXPECT_EQ(p.x, c.PivotSubsystem) << c.First << " " << c.Second;
    EXPECT_EQ(p.y, c.PivotCoordinate) << c.First << " " << c.Second;
    EXPECT_EQ(F.Tree().GijInfo[0].ncons, 1);
    TreeEquationServices.FreeTreeConstraints(1, nb);
  }
}

// The multipliers handed to the cut joints, mapped back to the equations as
// first built (block by block, position k standing for equation frcindx[k]),
// balance the equations: sum of G_e^T lambda_e = K dx - b, also
// when a block holds a dependent row.
TEST(NullSpaceMethod, MultipliersBalanceTheConstraintForces) {
  std::mt19937 rng(67);
  for (bool duplicate : {false, true}) {
    TEomTreeFixture F({4, 5, 3});
    RandomConstrainedTree(F, 3, 2, rng);
    if (duplicate) {
      TEomBlock& b = F.Blocks[0];
      b.G.conservativeResize(4, Eigen::NoChange);
      b.G.row(3) = b.G.row(0);
      b.G.row(0) = b.G.row(1);  // the first row duplicates the second now
      b.C.conservativeResize(4, Eigen::NoChange);
      b.C.row(3) = b.C.row(0);
      b.C.row(0) = b.C.row(1);
    }
    std::vector<int> frcindx[2], ncons(2);
    // Keep the block maps before the constraint arrays are released.
    TreeEquationServices.FreeTreeConstraints = [&](int, int) {
      for (int bi = 0; bi < 2; ++bi) {
        frcindx[bi] = F.Tree().GijInfo[size_t(bi)].frcindx;
        ncons[size_t(bi)] = F.Tree().GijInfo[size_t(bi)].ncons;
      }
      F.Tree().FreeMemConstraints();
    };
    F.AllocMatrix();
    F.Tree().SetCutForcesCalculation(true);
    F.Tree().SetNRightEquations(3);
    SolveTreeMotionNSM(1, 0);
    ASSERT_EQ(SimulationErrorCode, 0);
    ASSERT_EQ(F.CutForceCalls, 1);
    const VectorXd dx = F.Corrections(3);
    EXPECT_LT(RelativeError(dx, F.Reference(3)), 1e-10);
    VectorXd force = VectorXd::Zero(F.Size());
    int offset = 0;
    for (int bi = 0; bi < 2; ++bi) {
      for (int k = 1; k <= ncons[size_t(bi)]; ++k) {
        const int e = frcindx[bi][size_t(k - 1)];
        force += F.Blocks[size_t(bi)].G.row(e - 1).transpose() * F.Lambda[size_t(offset + k - 1)];
      }
      offset += ncons[size_t(bi)];
    }
    EXPECT_EQ(offset, 5);
    const VectorXd balance = F.TreeMatrix() * dx - F.RightHandSide(3);
    EXPECT_LT((force - balance).norm(), 1e-9 * (1 + balance.norm())) << (duplicate ? "duplicate" : "plain");
  }
}
