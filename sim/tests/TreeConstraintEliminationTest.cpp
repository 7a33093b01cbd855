#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// Random constraint blocks over a tree of subsystems: each block touches its
// own subsystem and perhaps one or two others; some rows repeat an earlier
// row (of any block), some combine two earlier rows, some are zero. The
// right-hand sides are consistent: G x0 + c = 0 for every m.
struct TRandomBlocks {
  MatrixXd X0;  // one column per right-hand side
};

TRandomBlocks FillRandomBlocks(TEomTreeFixture& F, int nsubs, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> pick(0, 99);
  const int n = F.Size();
  TRandomBlocks r;
  r.X0 = MatrixXd(n, 3);
  for (int i = 0; i < n; ++i)
    for (int m = 0; m < 3; ++m) r.X0(i, m) = u(rng);
  std::vector<VectorXd> earlier;
  const int nb = 2 + pick(rng) % 4;
  F.Blocks.clear();
  for (int b = 0; b < nb; ++b) {
    TEomBlock blk;
    blk.Own = 1 + pick(rng) % nsubs;
    std::vector<bool> touched(size_t(nsubs) + 1, false);
    touched[size_t(blk.Own)] = true;
    for (int extra = pick(rng) % 3; extra > 0; --extra) touched[size_t(1 + pick(rng) % nsubs)] = true;
    const int rows = 1 + pick(rng) % 4;
    blk.G = MatrixXd::Zero(rows, n);
    for (int k = 0; k < rows; ++k) {
      const int kind = pick(rng);
      VectorXd row = VectorXd::Zero(n);
      if (kind < 15 && !earlier.empty()) {
        row = earlier[size_t(pick(rng)) % earlier.size()];
      } else if (kind < 25 && earlier.size() >= 2) {
        row = 0.5 * earlier[size_t(pick(rng)) % earlier.size()] - 2.0 * earlier[size_t(pick(rng)) % earlier.size()];
      } else if (kind < 32) {
        // zero row
      } else {
        for (int s = 1; s <= nsubs; ++s)
          if (touched[size_t(s)])
            for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) row[F.Sub(s).SizeShift + j - 1] = u(rng);
      }
      blk.G.row(k) = row.transpose();
      earlier.push_back(row);
    }
    blk.C = -blk.G * r.X0;
    F.Blocks.push_back(blk);
  }
  return r;
}

int Rank(const MatrixXd& A) {
  if (A.rows() == 0) return 0;
  Eigen::ColPivHouseholderQR<MatrixXd> qr(A);
  qr.setThreshold(1e-9);
  return int(qr.rank());
}

// The kept rows after elimination, stacked over the tree coordinates, with
// their right-hand sides and the tree positions of their pivots.
struct TKept {
  MatrixXd G;
  MatrixXd C;
  std::vector<int> Pivot;
  std::vector<int> Block;
};

TKept KeptRows(TEomTreeFixture& F, int nb) {
  TTreeInfo& t = F.Tree();
  int kept = 0;
  for (int b = 1; b <= nb; ++b) kept += t.GijInfo[size_t(b - 1)].ncons;
  TKept k;
  k.G = MatrixXd::Zero(kept, F.Size());
  k.C = MatrixXd::Zero(kept, 3);
  int row = 0;
  for (int b = 1; b <= nb; ++b) {
    const GijInfRec& info = t.GijInfo[size_t(b - 1)];
    for (int e = 1; e <= info.ncons; ++e, ++row) {
      for (int s = 1; s <= t.NSubsTree; ++s)
        if (numerics::MatrRPtr g = t.GMatr[size_t(b - 1)][size_t(s - 1)])
          for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) k.G(row, F.Sub(s).SizeShift + j - 1) = g[e][j];
      for (int m = 1; m <= 3; ++m) k.C(row, m - 1) = t.CVect[size_t(b - 1)][m][e];
      const TIntPoint p = info.index[size_t(e - 1)];
      k.Pivot.push_back(F.Sub(p.x).SizeShift + p.y - 1);
      k.Block.push_back(b);
    }
  }
  return k;
}

MatrixXd StackedC(const TEomTreeFixture& F) {
  MatrixXd C(F.StackedG().rows(), 3);
  for (int m = 1; m <= 3; ++m) C.col(m - 1) = F.StackedC(m);
  return C;
}

}  // namespace

// Eliminating each pivot from every block: the kept rows have unit pivots
// and zeros in every other kept row, as many as the rank of the rows as
// built; the consistent system keeps its solutions, and T maps the rows and
// right-hand sides as built onto the eliminated ones.
TEST(TreeConstraintElimination, AllBlocksAgainstDenseReference) {
  std::mt19937 rng(101);
  for (int trial = 0; trial < 40; ++trial) {
    TEomTreeFixture F({3, 4, 2, 3});
    const TRandomBlocks r = FillRandomBlocks(F, 4, rng);
    TTreeInfo& t = F.Tree();
    t.SetCutForcesCalculation(true);
    t.SetNRightEquations(3);
    int nb = 0;
    TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
    const MatrixXd G0 = F.StackedG();
    const MatrixXd C0 = StackedC(F);
    const int nt = int(G0.rows());
    numerics::MatrRPtr T;
    numerics::AllocRealMatrix(T, nt, nt);
    for (int i = 1; i <= nt; ++i) T[i][i] = 1;
    EliminateTreeConstraints(t, T, nb, nt, true);
    const TKept k = KeptRows(F, nb);
    const int kept = int(k.G.rows());
    EXPECT_EQ(kept, Rank(G0)) << trial;
    for (int a = 0; a < kept; ++a)
      for (int e = 0; e < kept; ++e) EXPECT_NEAR(k.G(e, k.Pivot[size_t(a)]), a == e ? 1.0 : 0.0, 1e-12) << trial;
    // Same solutions: x0 still solves them and they span no more than the
    // rows as built.
    EXPECT_LT((k.G * r.X0 + k.C).norm(), 1e-10) << trial;
    MatrixXd both(nt + kept, F.Size());
    both << G0, k.G;
    EXPECT_EQ(Rank(both), Rank(G0)) << trial;
    MatrixXd Tm(nt, nt);
    for (int i = 0; i < nt; ++i)
      for (int j = 0; j < nt; ++j) Tm(i, j) = T[i + 1][j + 1];
    // T's rows and columns follow the result: the kept equations block by
    // block, then the dependent ones, each standing for the equation as
    // built that frcindx names.
    std::vector<int> order, base(size_t(nb) + 1, 0);
    for (int b = 2; b <= nb; ++b) base[size_t(b)] = base[size_t(b - 1)] + int(F.Blocks[size_t(b - 2)].G.rows());
    for (bool keptPart : {true, false})
      for (int b = 1; b <= nb; ++b) {
        const GijInfRec& info = t.GijInfo[size_t(b - 1)];
        const int from = keptPart ? 1 : info.ncons + 1, to = keptPart ? info.ncons : info.ncons + info.idepend;
        for (int e = from; e <= to; ++e) order.push_back(base[size_t(b)] + info.frcindx[size_t(e - 1)] - 1);
      }
    ASSERT_EQ(int(order.size()), nt);
    MatrixXd G0r(nt, F.Size()), C0r(nt, 3);
    for (int i = 0; i < nt; ++i) {
      G0r.row(i) = G0.row(order[size_t(i)]);
      C0r.row(i) = C0.row(order[size_t(i)]);
    }
    EXPECT_LT((Tm.topRows(kept) * G0r - k.G).norm(), 1e-10) << trial;
    EXPECT_LT((Tm.topRows(kept) * C0r - k.C).norm(), 1e-10) << trial;
    numerics::FreeRealMatrix(T, nt);
    TreeEquationServices.FreeTreeConstraints(1, nb);
  }
}

// The correction's forward elimination: unit pivots, each pivot absent from
// the other kept rows of its own and of later blocks; the kept count is the
// rank. Back substitution then fills the pivot coordinates so that every
// equation as built holds, whatever the other coordinates are, and leaves
// those alone.
TEST(TreeConstraintElimination, CorrectionAndBackSubstitutionAgainstDenseReference) {
  std::mt19937 rng(103);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 40; ++trial) {
    TEomTreeFixture F({3, 4, 2, 3});
    FillRandomBlocks(F, 4, rng);
    TTreeInfo& t = F.Tree();
    t.SetNRightEquations(3);
    int nb = 0;
    TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
    const MatrixXd G0 = F.StackedG();
    const MatrixXd C0 = StackedC(F);
    EliminateTreeConstraintsForCorrection(t, nb);
    const TKept k = KeptRows(F, nb);
    const int kept = int(k.G.rows());
    EXPECT_EQ(kept, Rank(G0)) << trial;
    for (int a = 0; a < kept; ++a)
      for (int e = 0; e < kept; ++e)
        if (a == e || k.Block[size_t(e)] >= k.Block[size_t(a)]) {
          EXPECT_NEAR(k.G(e, k.Pivot[size_t(a)]), a == e ? 1.0 : 0.0, 1e-12) << trial;
        }
    MatrixXd before(F.Size(), 3);
    for (int m = 1; m <= 3; ++m) {
      VectorXd d(F.Size());
      for (int i = 0; i < F.Size(); ++i) d[i] = u(rng);
      for (int s = 1; s <= 4; ++s)
        for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) F.Sub(s).IntegrSet.dx[m][j] = d[F.Sub(s).SizeShift + j - 1];
      before.col(m - 1) = d;
    }
    BackSubstituteDependentCorrections(t, nb);
    for (int m = 1; m <= 3; ++m) {
      const VectorXd dx = F.Corrections(m);
      EXPECT_LT((G0 * dx + C0.col(m - 1)).norm(), 1e-9) << trial << " m " << m;
      for (int i = 0; i < F.Size(); ++i)
        if (std::find(k.Pivot.begin(), k.Pivot.end(), i) == k.Pivot.end()) {
          EXPECT_EQ(dx[i], before(i, m - 1));
        }
    }
    TreeEquationServices.FreeTreeConstraints(1, nb);
  }
}

// The correction's pivot is the largest eligible entry of the row over all
// of the block's subsystems (the first one on ties), when above 1e-5.
TEST(TreeConstraintElimination, CorrectionPivotChoice) {
  struct Case {
    std::vector<double> Row;  // over subsystems 1 (2 coordinates) and 2 (2)
    bool MarkFirst;           // coordinate 1 of subsystem 1 is marked
    int PivotSubsystem, PivotCoordinate, Kept;
  };
  const Case cases[] = {
      {{1e-6, 1e-7, 0.05, 0.5}, false, 2, 2, 1}, {{0.3, 0.03, 0.05, 0.5}, false, 2, 2, 1},
      {{0.5, 0.03, 0.05, 0.5}, false, 1, 1, 1},  {{0.7, 0.03, 0.05, 0.5}, true, 2, 2, 1},
      {{0.7, 0.6, 0.05, 0.5}, true, 1, 2, 1},    {{0.7, 3e-6, 0.0, 5e-6}, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TEomTreeFixture F({2, 2});
    TEomBlock b;
    b.G = Eigen::Map<const Eigen::RowVectorXd>(c.Row.data(), 4);
    b.C = MatrixXd::Zero(1, 3);
    F.Blocks = {b};
    if (c.MarkFirst) F.Sub(1).IndxG[1] = 1;
    int nb = 0;
    TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
    EliminateTreeConstraintsForCorrection(F.Tree(), nb);
    const GijInfRec& info = F.Tree().GijInfo[0];
    EXPECT_EQ(info.ncons, c.Kept) << c.Row[0];
    EXPECT_EQ(info.idepend, 1 - c.Kept) << c.Row[0];
    if (c.Kept == 1) {
      EXPECT_EQ(info.index[0].x, c.PivotSubsystem) << c.Row[0];
      EXPECT_EQ(info.index[0].y, c.PivotCoordinate) << c.Row[0];
    }
    TreeEquationServices.FreeTreeConstraints(1, nb);
  }
}

// Fill-in: eliminating the pivot of a row over subsystems 1 and 2 from a row
// of a later block over subsystem 1 alone creates that block's rows for
// subsystem 2 (both variants).
TEST(TreeConstraintElimination, FillInCreatesTheMissingRows) {
  for (bool correction : {false, true}) {
    TEomTreeFixture F({2, 2});
    TEomBlock first, second;
    first.G = (MatrixXd(1, 4) << 1.0, 0.0, 0.5, 0.0).finished();
    first.C = MatrixXd::Zero(1, 3);
    second.G = (MatrixXd(1, 4) << 0.4, 1.0, 0.0, 0.0).finished();
    second.C = MatrixXd::Zero(1, 3);
    F.Blocks = {first, second};
    int nb = 0;
    TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
    TTreeInfo& t = F.Tree();
    ASSERT_FALSE(t.GMatr[1][1]);
    if (correction)
      EliminateTreeConstraintsForCorrection(t, nb);
    else
      EliminateTreeConstraints(t, numerics::MatrRPtr(), nb, 2, false);
    ASSERT_TRUE(t.GMatr[1][1]) << correction;
    EXPECT_DOUBLE_EQ(t.GMatr[1][1][1][1], -0.2);
    EXPECT_EQ(t.GMatr[1][1][1][2], 0.0);
    EXPECT_EQ(t.GMatr[1][0][1][1], 0.0);
    EXPECT_EQ(t.GijInfo[1].index[0].x, 1);
    EXPECT_EQ(t.GijInfo[1].index[0].y, 2);
    TreeEquationServices.FreeTreeConstraints(1, nb);
  }
}

// A subsystem that receives rows only through fill-in takes its place in
// the block's search order: the first-subsystem rule then picks the first
// subsystem of that order with an entry above the threshold, whatever the
// magnitudes further on.
TEST(TreeConstraintElimination, FilledInSubsystemKeepsItsPlaceInTheSearchOrder) {
  struct TCase {
    std::vector<int32_t> Order;  // search order of the second block
    int Pivot;                   // tree position of its pivot
  };
  const TCase cases[] = {
      {{3, 1, 2}, 3},  // own subsystem first, the others ascending
      {{1, 3, 2}, 1},  // the filled-in subsystem first
      {{2, 1, 3}, 1},  // an emptied subsystem first, then the filled-in one
      {{2, 3, 1}, 3},  // no ascending tail after the heads
      {{3, 2, 1}, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Order));
    TEomTreeFixture F({1, 1, 1});
    // Block 1 eliminates subsystem 2's coordinate (its search order puts 2
    // first); block 2 then carries -3 over subsystem 1 and 0.5 over 3.
    TEomBlock first, second;
    first.G = (MatrixXd(1, 3) << 1.0, 1.0, 0.0).finished();
    first.C = MatrixXd::Zero(1, 3);
    first.Own = 2;
    second.G = (MatrixXd(1, 3) << 0.0, 3.0, 0.5).finished();
    second.C = MatrixXd::Zero(1, 3);
    second.Own = 3;
    F.Blocks = {first, second};
    int nb = 0;
    TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
    TTreeInfo& t = F.Tree();
    t.GijInfo[1].IndSubs = c.Order;
    ASSERT_FALSE(t.GMatr[1][0]);
    EliminateTreeConstraints(t, numerics::MatrRPtr(), nb, 2, false);
    ASSERT_EQ(t.GijInfo[0].index[0].x, 2);
    ASSERT_TRUE(t.GMatr[1][0]);
    EXPECT_EQ(t.GijInfo[1].ncons, 1);
    EXPECT_EQ(t.GijInfo[1].index[0].x, c.Pivot);
    // The row -3 x1 + 0.5 x3 = 0 divided by its pivot entry.
    const double pivot = c.Pivot == 1 ? -3.0 : 0.5;
    EXPECT_DOUBLE_EQ(t.GMatr[1][0][1][1], -3.0 / pivot);
    EXPECT_DOUBLE_EQ(t.GMatr[1][2][1][1], 0.5 / pivot);
    TreeEquationServices.FreeTreeConstraints(1, nb);
  }
}

namespace {

// What an elimination leaves in the blocks: per block the counts, pivots,
// equation map, right-hand sides, and per position with rows the rows
// (ncons + idepend of them) entry by entry.
struct TEliminated {
  std::vector<std::vector<int>> Ints;
  std::vector<std::vector<double>> Values;
  std::vector<std::vector<int>> Positions;
  bool operator==(const TEliminated&) const = default;
};

TEliminated Snapshot(TEomTreeFixture& F, int nb) {
  TTreeInfo& t = F.Tree();
  TEliminated r;
  for (int b = 1; b <= nb; ++b) {
    const GijInfRec& g = t.GijInfo[size_t(b - 1)];
    const int rows = g.ncons + g.idepend;
    std::vector<int> ints{g.ncons, g.idepend};
    for (int k = 1; k <= g.ncons; ++k) ints.insert(ints.end(), {g.index[size_t(k - 1)].x, g.index[size_t(k - 1)].y});
    ints.insert(ints.end(), g.frcindx.begin(), g.frcindx.begin() + rows);
    std::vector<double> values;
    for (int m = 1; m <= 3; ++m)
      for (int k = 1; k <= rows; ++k) values.push_back(t.CVect[size_t(b - 1)][m][k]);
    std::vector<int> positions;
    for (int s = 1; s <= t.NSubsTree; ++s)
      if (const numerics::MatrRPtr rowsOf = t.GMatr[size_t(b - 1)][size_t(s - 1)]) {
        positions.push_back(s);
        for (int k = 1; k <= rows; ++k)
          for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) values.push_back(rowsOf[k][j]);
      }
    r.Ints.push_back(ints);
    r.Values.push_back(values);
    r.Positions.push_back(positions);
  }
  return r;
}

}  // namespace

// The same random blocks eliminated twice, once with the search orders kept
// as the blocks' own positions (as the tree builds them) and once given in
// full: the results agree to the bit. Every position at which a block has a
// nonzero entry afterwards, fill-in included, is among the positions the
// block records, and the records are exactly the positions with rows.
TEST(TreeConstraintElimination, FillInIsRecordedAndTheOrderFormDoesNotMatter) {
  std::mt19937 rng(107);
  int filled = 0;
  for (int trial = 0; trial < 30; ++trial)
    for (bool correction : {false, true}) {
      SCOPED_TRACE(::testing::Message() << trial << (correction ? " correction" : " all blocks"));
      const std::mt19937 start = rng;
      TEliminated results[2];
      for (bool given : {false, true}) {
        std::mt19937 r = start;
        TEomTreeFixture F({3, 4, 2, 3, 1});
        FillRandomBlocks(F, 5, r);
        if (given) rng = r;
        TTreeInfo& t = F.Tree();
        t.SetNRightEquations(3);
        int nb = 0;
        TreeEquationServices.ComputeTreeConstraintNorms(nb, 1, true, true);
        std::vector<size_t> before;
        for (int b = 1; b <= nb; ++b) {
          GijInfRec& g = t.GijInfo[size_t(b - 1)];
          ASSERT_TRUE(g.IndSubs.AscendingTail());
          if (given) g.IndSubs = std::vector<int32_t>(g.IndSubs.begin(), g.IndSubs.end());
          before.push_back(t.GMatr[size_t(b - 1)].Touched().size());
        }
        if (correction)
          EliminateTreeConstraintsForCorrection(t, nb);
        else
          EliminateTreeConstraints(t, numerics::MatrRPtr(), nb, 0, true);
        for (int b = 1; b <= nb; ++b) {
          const TBlockRows& blk = t.GMatr[size_t(b - 1)];
          const GijInfRec& g = t.GijInfo[size_t(b - 1)];
          filled += int(blk.Touched().size() - before[size_t(b - 1)]);
          std::vector<int> recorded, scanned, nonzero;
          for (const TBlockRows::TEntry& e : blk) recorded.push_back(e.s);
          for (int s = 1; s <= t.NSubsTree; ++s) {
            const numerics::MatrRPtr rows = blk[size_t(s - 1)];
            if (!rows) continue;
            scanned.push_back(s);
            bool any = false;
            for (int k = 1; k <= g.ncons + g.idepend; ++k)
              for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) any = any || rows[k][j] != 0;
            if (any) nonzero.push_back(s);
          }
          EXPECT_EQ(recorded, scanned) << b;
          EXPECT_TRUE(std::includes(recorded.begin(), recorded.end(), nonzero.begin(), nonzero.end())) << b;
        }
        results[given] = Snapshot(F, nb);
        TreeEquationServices.FreeTreeConstraints(1, nb);
      }
      EXPECT_TRUE(results[0] == results[1]);
    }
  // The random blocks do reach fill-in.
  EXPECT_GT(filled, 10);
}
