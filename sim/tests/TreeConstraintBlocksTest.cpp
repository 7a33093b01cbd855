#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// A cut joint whose constraint pass writes recognisable values: row i,
// column j of LocalDeriv1 is 1000*Id + 10*i + j (LocalDeriv2: its negative),
// right-hand side r entry i is r*100000 + 1000*Id + i.
class TProbeCut : public TSimCutJoint {
 public:
  TProbeCut(int Id, int Rows, int Equations, int Subs1, int Subs2, int Body1 = 1, int Body2 = 2)
      : fId(Id), fEquations(Equations) {
    isubs1 = Subs1;
    isubs2 = Subs2;
    ibody1 = Body1;
    ibody2 = Body2;
    NMaxConstraints = Rows;
    Init();
  }
  void CalcConstraints(bool Prediction) override {
    TSimCutJoint::CalcConstraints(Prediction);
    ++Calls;
    NLocalEquations = fEquations;
    for (int i = 1; i <= NMaxConstraints; ++i) {
      for (int j = 1; j <= SizeCount(isubs1); ++j) LocalDeriv1[i][j] = 1000.0 * fId + 10 * i + j;
      if (LocalDeriv2)
        for (int j = 1; j <= SizeCount(isubs2); ++j) LocalDeriv2[i][j] = -(1000.0 * fId + 10 * i + j);
      for (int r = 1; r <= 3; ++r) LocalConstraints[r][i] = r * 100000.0 + 1000.0 * fId + i;
    }
  }
  int Calls = 0;

 private:
  int fId;
  int fEquations;
};

// A tree of subsystems of the given sizes; subsystem 1 is the root node and
// every other one hangs below the node given in Parent (0: the root).
struct TBlockTree {
  explicit TBlockTree(const std::vector<int>& Sizes, const std::vector<int>& Parent = {}) : F(Sizes) {
    std::vector<TSubsTree*> nodes(Sizes.size() + 1, nullptr);
    TSubsTree* root = F.Tree().SSTreeI.get();
    root->CurrSS = &F.Sub(1);
    nodes[1] = root;
    for (size_t s = 2; s <= Sizes.size(); ++s) {
      auto* node = new TSubsTree;
      node->CurrSS = &F.Sub(int(s));
      const int parent = s - 2 < Parent.size() ? Parent[s - 2] : 1;
      nodes[size_t(parent)]->SSConn.Add(node);
      nodes[s] = node;
    }
  }
  ~TBlockTree() {
    F.Tree().FreeMemConstraints();
    for (int s = 1; s <= F.Tree().NSubsTree; ++s) F.Sub(s).CutJointList.Clear();
  }
  // Adds a cut joint to the list of subsystem Owner as internal or external.
  TProbeCut& Add(int Owner, bool External, std::unique_ptr<TProbeCut> c) {
    TSimSubsystem& ss = F.Sub(Owner);
    (External ? ss.ExternalCutIndex : ss.InternalCutIndex).push_back(ss.CutJointList.Count());
    TProbeCut& ref = *c;
    ss.CutJointList.Add(c.release());
    return ref;
  }
  TTreeInfo& T() { return F.Tree(); }
  TEomTreeFixture F;
};

std::vector<int> IndSubs(const GijInfRec& g) { return std::vector<int>(g.IndSubs.begin(), g.IndSubs.end()); }

}  // namespace

TEST(TreeConstraintBlocks, InternalBlockReferencesTheCutJointsRowsPastTheirAuxiliaryRows) {
  TBlockTree W({2, 3, 1});
  W.T().SetNRightEquations(2);
  W.T().ANIntern = 1;
  // Two cut joints inside subsystem 2 with 3 and 2 equations; the second has
  // one auxiliary row in front of its equations.
  auto& a = W.Add(2, false, std::make_unique<TProbeCut>(1, 3, 3, 2, 2));
  auto& b = W.Add(2, false, std::make_unique<TProbeCut>(2, 3, 2, 2, 2));
  b.NAuxiliary = 1;
  ASSERT_TRUE(W.T().GetMemConstraints(true));
  ASSERT_EQ(W.T().ComputeConstraints(false), 1);
  EXPECT_EQ(W.F.Sub(2).ConstraintCount, 5);
  const GijInfRec& g = W.T().GijInfo[0];
  EXPECT_EQ(g.ncons, 5);
  EXPECT_EQ(g.nmaxcons, 5);
  EXPECT_EQ(g.idepend, 0);
  EXPECT_EQ(g.lisubs1, 2);
  EXPECT_EQ(g.lisubs2, 0);
  EXPECT_EQ(IndSubs(g), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(g.frcindx, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(g.index.size(), 5u);
  // The rows are the cut joints' own rows, not copies.
  numerics::MatrRPtr rows = W.T().GMatr[0][1];
  ASSERT_TRUE(rows);
  EXPECT_FALSE(W.T().GMatr[0][0]);
  EXPECT_FALSE(W.T().GMatr[0][2]);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(rows[k].data(), a.LocalDeriv1[k].data()) << k;
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(rows[3 + k].data(), b.LocalDeriv1[k + 1].data()) << k;
  // Right-hand sides: 1 and 2 copied past the auxiliary row, 3 not made.
  auto& c = W.T().CVect[0];
  ASSERT_TRUE(c[1] && c[2]);
  EXPECT_FALSE(c[3]);
  EXPECT_EQ(c[1][2], 100000.0 + 1000 + 2);
  EXPECT_EQ(c[2][4], 200000.0 + 2000 + 2);  // equation 1 of the second joint is its row 2
  EXPECT_EQ(c[1][5], 100000.0 + 2000 + 3);
}

TEST(TreeConstraintBlocks, PredictionSkipsCompliantCutJointsInCountingAndFilling) {
  TBlockTree W({2, 3});
  W.T().ANIntern = 1;
  auto& stiff = W.Add(2, false, std::make_unique<TProbeCut>(1, 3, 3, 2, 2));
  auto& soft = W.Add(2, false, std::make_unique<TProbeCut>(2, 2, 2, 2, 2));
  soft.Compliant = true;
  ASSERT_TRUE(W.T().GetMemConstraints(true));
  ASSERT_EQ(W.T().ComputeConstraints(true), 1);
  EXPECT_EQ(soft.Calls, 0);
  EXPECT_EQ(stiff.Calls, 1);
  EXPECT_EQ(W.F.Sub(2).ConstraintCount, 3);
  EXPECT_EQ(W.T().GijInfo[0].ncons, 3);
  EXPECT_EQ(W.T().GijInfo[0].nmaxcons, 3);
  // Without prediction the compliant joint takes part again.
  ASSERT_EQ(W.T().ComputeConstraints(false), 1);
  EXPECT_EQ(soft.Calls, 1);
  EXPECT_EQ(W.T().GijInfo[0].ncons, 5);
  EXPECT_EQ(W.T().GMatr[0][1][4].data(), soft.LocalDeriv1[1].data());
}

TEST(TreeConstraintBlocks, ExternalBlocksFollowTheDescendantsAndSkipTheJointsOwnRows) {
  // Subsystem 1 is the root with children 2 and 3; subsystem 3 has child 4.
  TBlockTree W({2, 2, 3, 1}, {1, 1, 3});
  // Internal constraints in 1, 4 and (through its cut joint within itself) 3.
  W.T().ANIntern = 3;
  W.T().ANExtern = 2;
  W.T().SetNRightEquations(1);
  auto& in1 = W.Add(1, false, std::make_unique<TProbeCut>(1, 1, 1, 1, 1));
  auto& in4 = W.Add(4, false, std::make_unique<TProbeCut>(4, 2, 2, 4, 4));
  // Between subsystems 1 and 3; its joint has 2 degrees of freedom whose
  // rows come first.
  TSimJoint joint;
  joint.fsNDOF = 2;
  auto& ext = W.Add(1, true, std::make_unique<TProbeCut>(5, 5, 3, 1, 3));
  ext.fSimJoint = &joint;
  ASSERT_TRUE(ext.LocalDeriv2);
  // External within subsystem 3 (second body is the base: one Jacobian).
  auto& self = W.Add(3, true, std::make_unique<TProbeCut>(6, 1, 1, 3, 3, 1, 0));
  ASSERT_TRUE(W.T().GetMemConstraints(true));
  ASSERT_EQ(W.T().ComputeConstraints(false), 5);
  EXPECT_EQ(W.F.Sub(3).ConstraintCount, 1);
  const auto& G = W.T().GijInfo;
  // Depth first: internal 1; below it 2 (none) and 3: the internal block of
  // 3, below 3 the internal block of 4, the external block of 3; last the
  // external block of the root.
  EXPECT_EQ(G[0].lisubs1, 1);
  EXPECT_EQ(G[1].lisubs1, 3);
  EXPECT_EQ(G[2].lisubs1, 4);
  EXPECT_EQ(G[3].lisubs1, 3);
  EXPECT_EQ(G[4].lisubs1, 1);
  EXPECT_EQ(G[4].lisubs2, 3);
  EXPECT_EQ(W.T().GMatr[0][0][1].data(), in1.LocalDeriv1[1].data());
  EXPECT_EQ(W.T().GMatr[2][3][2].data(), in4.LocalDeriv1[2].data());
  // The internal block of 3 is left for the rows the integrators add.
  EXPECT_EQ(G[1].ncons, 0);
  EXPECT_EQ(G[1].nmaxcons, 1);
  // A cut joint inside one subsystem lists that position once.
  EXPECT_EQ(IndSubs(G[3]), (std::vector<int>{3, 1, 2, 4}));
  EXPECT_EQ(G[3].lisubs2, 3);
  EXPECT_EQ(W.T().GMatr[3][2][1].data(), self.LocalDeriv1[1].data());
  // Between two subsystems: both positions first, the rows past the
  // joint's two own rows, both sides.
  EXPECT_EQ(IndSubs(G[4]), (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(G[4].ncons, 3);
  EXPECT_EQ(G[4].nmaxcons, 3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(W.T().GMatr[4][0][j].data(), ext.LocalDeriv1[j + 2].data());
    EXPECT_EQ(W.T().GMatr[4][2][j].data(), ext.LocalDeriv2[j + 2].data());
    EXPECT_EQ(W.T().CVect[4][1][j], 100000.0 + 5000 + j + 2);
  }
  EXPECT_FALSE(W.T().GMatr[4][1]);
}

TEST(TreeConstraintBlocks, FreeingReleasesOnlyTheRowsTheIntegratorsMade) {
  TBlockTree W({2, 2});
  W.T().ANIntern = 1;
  auto& c = W.Add(1, false, std::make_unique<TProbeCut>(1, 2, 2, 1, 1));
  ASSERT_TRUE(W.T().GetMemConstraints(true));
  ASSERT_EQ(W.T().ComputeConstraints(false), 1);
  // The integrators add rows over the other subsystem.
  numerics::MatrRPtr made = W.T().ConstraintRows(1, 2);
  ASSERT_TRUE(made);
  made[1][2] = 7;
  W.T().FreeMemConstraints(false, true);
  EXPECT_FALSE(W.T().GMatr[0][0]);
  EXPECT_FALSE(W.T().GMatr[0][1]);
  EXPECT_FALSE(W.T().CVect[0][1]);
  ASSERT_EQ(W.T().GijInfo.size(), 1u);  // the block arrays stay
  // The cut joint's rows are still its own (the sanitizers see a double
  // free or a use after free here).
  c.LocalDeriv1[2][2] = 3;
  EXPECT_EQ(c.LocalDeriv1[2][2], 3);
  // Refilling after the local free, then the global free.
  ASSERT_EQ(W.T().ComputeConstraints(false), 1);
  EXPECT_EQ(W.T().GMatr[0][0][2].data(), c.LocalDeriv1[2].data());
  W.T().FreeMemConstraints(true, true);
  EXPECT_TRUE(W.T().GijInfo.empty());
  EXPECT_TRUE(W.T().GMatr.empty());
  EXPECT_EQ(c.LocalDeriv1[1][1], 1000.0 + 10 + 1);
}

TEST(TreeConstraintBlocks, InconsistentBlocksEndTheRunWithAnInternalError) {
  {
    // A subsystem with an internal cut joint that the tree did not count.
    TBlockTree W({2, 2});
    W.Add(1, false, std::make_unique<TProbeCut>(1, 2, 2, 1, 1));
    EXPECT_FALSE(W.T().GetMemConstraints(true));
    EXPECT_THROW(W.T().ComputeConstraints(false), EFatalError);
  }
  {
    // A cut joint to a subsystem outside the tree.
    TBlockTree W({2, 2});
    auto& c = W.Add(1, true, std::make_unique<TProbeCut>(1, 1, 1, 1, 2));
    ASSERT_TRUE(c.LocalDeriv2);
    W.T().ISubsTree[1] = 9;  // subsystem 2 is no longer a member
    W.T().ANExtern = 1;
    ASSERT_TRUE(W.T().GetMemConstraints(true));
    EXPECT_THROW(W.T().ComputeConstraints(false), EFatalError);
    W.T().ISubsTree[1] = 2;
  }
}

TEST(TreeConstraintBlocks, CountingByIntegrationAndUserConstraints) {
  struct TCase {
    int NUser, IntForce, ExtForce;
    bool Integration;
    int Expected;  // with ANIntern = 1, ANExtern = 2 on one of two subsystems
  };
  const TCase cases[] = {
      {0, 0, 0, true, 3},  {0, 0, 0, false, 3},  {2, 0, 0, true, 4}, {2, 3, 0, false, 4},
      {0, 3, 0, true, 3},  {0, 3, 0, false, 4},  {0, 0, 2, true, 3}, {0, 0, 2, false, 5},
      {1, 1, 1, false, 5},
  };
  for (const TCase& k : cases) {
    TBlockTree W({2, 2});
    W.T().ANIntern = 1;
    W.T().ANExtern = 2;
    W.F.Sub(2).SetNUserConstr(k.NUser);
    W.F.Sub(2).IntForceConstraintCount = k.IntForce;
    W.F.Sub(2).ExtForceConstraintCount = k.ExtForce;
    EXPECT_EQ(W.T().NTreeConstraintBlocks(k.Integration), k.Expected)
        << k.NUser << " " << k.IntForce << " " << k.ExtForce << " " << k.Integration;
  }
}

TEST(TreeConstraintBlocks, LocalIndexAndNorms) {
  TBlockTree W({1, 1, 1});
  W.T().ISubsTree = {2, 5, 7};
  EXPECT_EQ(W.T().ssTreeLocalIndex(5), 2);
  EXPECT_EQ(W.T().ssTreeLocalIndex(7), 3);
  EXPECT_THROW(W.T().ssTreeLocalIndex(3), EFatalError);
  EXPECT_EQ(W.T().TreePosition(3), -1);
  W.T().ISubsTree = {1, 2, 3};
  for (int i = 1; i <= 3; ++i) W.T().SetConstraintNorm(i, 0.5 * i);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(W.T().GetConstraintNorm(i), 0.5 * i);
  EXPECT_THROW(W.T().GetConstraintNorm(4), ERangeError);
  EXPECT_THROW(W.T().SetConstraintNorm(0, 1), ERangeError);
  EXPECT_FALSE(W.T().ConstrainedObject());
  W.T().ANExtern = 1;
  EXPECT_TRUE(W.T().ConstrainedObject());
}

namespace {

// A probe that also reports its residuals of levels 1 and 2 to the tree's
// norms, as the cut joints do.
class TNormedProbe : public TProbeCut {
 public:
  using TProbeCut::TProbeCut;
  void CalcConstraints(bool Prediction) override {
    TProbeCut::CalcConstraints(Prediction);
    for (int level = 1; level <= 2; ++level)
      for (int i = NAuxiliary + 1; i <= NAuxiliary + NLocalEquations; ++i) AddNorm(level, LocalConstraints[level][i]);
  }
};

// The residual r of equation i of probe Id (see TProbeCut).
double ProbeResidual(int r, int Id, int i) { return r * 100000.0 + 1000.0 * Id + i; }

}  // namespace

// The norms are the roots of the residual sums of the blocks formed; the
// answer is norm 1 for one right-hand side, norm 2 for two or more; stale
// norms and blocks of an earlier pass do not survive.
TEST(TreeConstraintNorms, RootsOfTheResidualSumsOverTheBlocks) {
  for (int nright : {1, 2, 3}) {
    SCOPED_TRACE(nright);
    TBlockTree W({2, 3, 1});
    W.T().ANIntern = 1;
    W.T().ANExtern = 1;
    W.T().SetNRightEquations(nright);
    W.Add(2, false, std::make_unique<TNormedProbe>(1, 3, 2, 2, 2));
    W.Add(1, true, std::make_unique<TNormedProbe>(2, 2, 2, 1, 3));
    double sum1 = 0, sum2 = 0;
    for (int i = 1; i <= 2; ++i)
      for (int id : {1, 2}) {
        sum1 += ProbeResidual(1, id, i) * ProbeResidual(1, id, i);
        sum2 += ProbeResidual(2, id, i) * ProbeResidual(2, id, i);
      }
    for (int i = 1; i <= 3; ++i) W.T().SetConstraintNorm(i, 7);
    int count = -1;
    const double norm = ComputeTreeConstraintNorms(count, 1, false, true);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(W.T().ConstraintBlockCount(), 2);
    EXPECT_DOUBLE_EQ(W.T().GetConstraintNorm(1), std::sqrt(sum1));
    EXPECT_EQ(W.T().GetConstraintNorm(3), 0);
    EXPECT_DOUBLE_EQ(norm, nright < 2 ? std::sqrt(sum1) : std::sqrt(sum2));
    // With two or more right-hand sides norm 2 is a root too; with one it
    // keeps the plain sum the cut joints gathered.
    EXPECT_DOUBLE_EQ(W.T().GetConstraintNorm(2), nright < 2 ? sum2 : std::sqrt(sum2));
    // The blocks hold this pass's rows: equation 2 of the external block.
    EXPECT_EQ(W.T().CVect[1][1][2], ProbeResidual(1, 2, 2));
  }
}

// Without constraint blocks: 0 and count 0, the old norms cleared; the
// services table built for the run answers the same.
TEST(TreeConstraintNorms, TreeWithoutBlocksGivesZero) {
  TBlockTree W({2, 3});
  W.T().SetNRightEquations(2);
  for (int i = 1; i <= 3; ++i) W.T().SetConstraintNorm(i, 5);
  int count = -1;
  EXPECT_EQ(ComputeTreeConstraintNorms(count, 1, true, true), 0);
  EXPECT_EQ(count, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(W.T().GetConstraintNorm(i), 0) << i;
  EXPECT_EQ(W.T().ConstraintBlockCount(), 0);

  const TTreeEquationServices built = BuiltTreeEquationServices();
  ASSERT_TRUE(built.ComputeTreeConstraintNorms);
  W.T().SetConstraintNorm(1, 5);
  count = -1;
  EXPECT_EQ(built.ComputeTreeConstraintNorms(count, 1, true, true), 0);
  EXPECT_EQ(count, 0);
  // An unknown tree gives no blocks either.
  count = -1;
  EXPECT_EQ(ComputeTreeConstraintNorms(count, 99, true, true), 0);
  EXPECT_EQ(count, 0);
}

// Prediction reaches the cut joints: a compliant one is left out of the
// blocks and of the norms while predicting.
TEST(TreeConstraintNorms, PredictionLeavesCompliantCutJointsOut) {
  TBlockTree W({2, 3});
  W.T().ANIntern = 1;
  W.T().SetNRightEquations(1);
  W.Add(2, false, std::make_unique<TNormedProbe>(1, 2, 2, 2, 2));
  auto& soft = W.Add(2, false, std::make_unique<TNormedProbe>(2, 1, 1, 2, 2));
  soft.Compliant = true;
  const double stiff = std::hypot(ProbeResidual(1, 1, 1), ProbeResidual(1, 1, 2));
  int count = 0;
  EXPECT_DOUBLE_EQ(ComputeTreeConstraintNorms(count, 1, true, true), stiff);
  EXPECT_EQ(soft.Calls, 0);
  EXPECT_EQ(W.T().GijInfo[0].ncons, 2);
  EXPECT_DOUBLE_EQ(ComputeTreeConstraintNorms(count, 1, false, true), std::hypot(stiff, ProbeResidual(1, 2, 1)));
  EXPECT_EQ(W.T().GijInfo[0].ncons, 3);
}

namespace {

// The search order of the Part as a list: Lead, then every other position
// 1..Width ascending.
std::vector<int> LeadThenAscending(int Width, const std::vector<int>& Lead) {
  std::vector<int> order = Lead;
  for (int s = 1; s <= Width; ++s)
    if (std::find(Lead.begin(), Lead.end(), s) == Lead.end()) order.push_back(s);
  return order;
}

// Every way of reading a search order gives the list Expected.
void ExpectOrder(const TSearchOrder& Order, const std::vector<int>& Expected) {
  ASSERT_EQ(Order.size(), Expected.size());
  EXPECT_EQ(Order.empty(), Expected.empty());
  EXPECT_EQ(std::vector<int>(Order.begin(), Order.end()), Expected);
  for (size_t k = 0; k < Expected.size(); ++k) {
    EXPECT_EQ(Order[k], Expected[k]) << k;
    EXPECT_EQ(Order.Place(Expected[k]), k) << Expected[k];
  }
  if (!Expected.empty()) EXPECT_EQ(Order.back(), Expected.back());
  const int width = int(Expected.size());
  for (int s : {0, -1, width + 1, width + 7})
    if (std::find(Expected.begin(), Expected.end(), s) == Expected.end()) EXPECT_EQ(Order.Place(s), Order.size()) << s;
}

}  // namespace

// A block's search order kept as its lead reads as the whole order: the
// lead, then every other position ascending; an order given in full reads as
// given; appending to a kept order appends to the whole order.
TEST(BlockSearchOrder, LeadFormReadsAsTheWholeOrder) {
  struct TCase {
    int Width;
    std::vector<int> Lead;
  };
  const TCase cases[] = {{0, {}}, {1, {1}}, {3, {}}, {3, {2}}, {5, {5}}, {5, {1}}, {6, {4, 2}}, {6, {2, 4}},
                         {6, {6, 1}}, {7, {3, 4}}, {2, {2, 1}}, {9, {7, 1, 8}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Lead) + " of " + std::to_string(c.Width));
    TSearchOrder order;
    order.Assign(c.Width, c.Lead);
    EXPECT_TRUE(order.AscendingTail());
    EXPECT_EQ(order.Lead(), std::vector<int32_t>(c.Lead.begin(), c.Lead.end()));
    const std::vector<int> whole = LeadThenAscending(c.Width, c.Lead);
    ExpectOrder(order, whole);
    // The same order given in full.
    TSearchOrder full;
    full = std::vector<int32_t>(whole.begin(), whole.end());
    EXPECT_FALSE(full.AscendingTail());
    ExpectOrder(full, whole);
    // Appending turns the kept order into the whole order plus the entry.
    order.push_back(c.Width + 1);
    std::vector<int> longer = whole;
    longer.push_back(c.Width + 1);
    ExpectOrder(order, longer);
  }
  // An order given in full need not hold every position.
  TSearchOrder part;
  part = std::vector<int32_t>{3, 1};
  ExpectOrder(part, {3, 1});
  EXPECT_EQ(part.Place(2), 2u);
  part.clear();
  EXPECT_TRUE(part.empty());
  // A lead outside the positions or repeating one is refused.
  TSearchOrder bad;
  EXPECT_THROW(bad.Assign(3, {4}), ERangeError);
  EXPECT_THROW(bad.Assign(3, {0}), ERangeError);
  EXPECT_THROW(bad.Assign(3, {2, 2}), ERangeError);
}

// The rows of a block by position: reading any position gives its rows or
// nil, setting nil removes it, and the positions with rows stay ascending.
TEST(BlockRows, PositionsWithRowsStayAscending) {
  std::vector<numerics::VectRPtr> slots(8);
  auto rows = [&](int i) { return numerics::MatrRPtr(&slots[size_t(i)]); };
  TBlockRows block(6);
  EXPECT_EQ(block.size(), 6u);
  block.Set(4, rows(0));
  block.Set(2, rows(1));
  block.Set(6, rows(2));
  block.Set(4, rows(3));  // replaces
  block.Set(5, numerics::MatrRPtr());  // nothing to remove
  std::vector<int> positions;
  for (const TBlockRows::TEntry& e : block) positions.push_back(e.s);
  EXPECT_EQ(positions, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(block[3], rows(3));
  EXPECT_EQ(block.Get(2), rows(1));
  for (int s : {1, 3, 5, 0, 7}) EXPECT_FALSE(block.Get(s)) << s;
  block.Set(2, numerics::MatrRPtr());
  EXPECT_FALSE(block[1]);
  EXPECT_EQ(block.Touched().size(), 2u);
  EXPECT_THROW(block.Set(7, rows(4)), ERangeError);
  EXPECT_THROW(block.Set(0, rows(4)), ERangeError);
}

// Over random trees of subsystems with internal cut joints, cut joints
// between subsystems, within one subsystem and to the base: the positions
// each block records are exactly those over which it has rows (every tree
// position read in turn), and those are the subsystems of the cut joints'
// Jacobians: an internal block its own subsystem, a cut joint the
// subsystems of its two bodies (body 2's rows taking the place of body 1's
// within one subsystem). Each block's search order reads as its own
// positions, then every other position ascending. Freeing the blocks empties
// the records; rows the integrators add are recorded.
TEST(TreeConstraintBlocks, RecordedPositionsAreThoseWithRows) {
  std::mt19937 rng(41);
  std::uniform_int_distribution<int> pick(0, 999);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 2 + pick(rng) % 6;
    std::vector<int> sizes, parent;
    for (int s = 1; s <= n; ++s) sizes.push_back(1 + pick(rng) % 3);
    for (int s = 2; s <= n; ++s) parent.push_back(1 + pick(rng) % (s - 1));
    TBlockTree W(sizes, parent);
    W.T().SetNRightEquations(1);
    std::map<int, TProbeCut*> joints;  // by id
    std::vector<bool> internal(size_t(n) + 1, false);
    int id = 0, externals = 0;
    for (int s = 1; s <= n; ++s) {
      for (int k = pick(rng) % 3; k > 0; --k) {
        ++id;
        joints[id] = &W.Add(s, false, std::make_unique<TProbeCut>(id, 2, 1 + pick(rng) % 2, s, s));
        internal[size_t(s)] = true;
      }
      for (int k = pick(rng) % 3; k > 0; --k) {
        ++id;
        ++externals;
        const int kind = pick(rng) % 3;
        const int other = kind == 0 ? 1 + pick(rng) % n : s;
        // Kinds: between two subsystems (possibly the same one), within one
        // subsystem, to the base (one Jacobian).
        joints[id] = &W.Add(s, true, std::make_unique<TProbeCut>(id, 2, 1 + pick(rng) % 2, s, other, 1, kind == 2 ? 0 : 2));
        if (other == s) internal[size_t(s)] = true;
      }
    }
    W.T().ANIntern = int(std::count(internal.begin(), internal.end(), true));
    W.T().ANExtern = externals;
    if (W.T().ANIntern + W.T().ANExtern == 0) continue;
    ASSERT_TRUE(W.T().GetMemConstraints(true));
    const int nb = W.T().ComputeConstraints(false);
    ASSERT_EQ(nb, W.T().ANIntern + W.T().ANExtern);
    for (int b = 1; b <= nb; ++b) {
      SCOPED_TRACE(b);
      const GijInfRec& g = W.T().GijInfo[size_t(b - 1)];
      const TBlockRows& blk = W.T().GMatr[size_t(b - 1)];
      std::vector<int> recorded, scanned;
      for (const TBlockRows::TEntry& e : blk) {
        recorded.push_back(e.s);
        EXPECT_EQ(e.Rows, blk[size_t(e.s - 1)]);
      }
      for (int s = 1; s <= n; ++s)
        if (blk[size_t(s - 1)]) scanned.push_back(s);
      EXPECT_EQ(recorded, scanned);
      // From the cut joints: the block's own subsystem, or the joint named by
      // its first right-hand side (see TProbeCut).
      std::set<int> expected;
      std::vector<int> lead;
      if (g.lisubs2 == 0) {
        expected = {g.lisubs1};
        lead = {g.lisubs1};
      } else {
        const int jid = int((W.T().CVect[size_t(b - 1)][1][1] - 100000.0) / 1000.0);
        ASSERT_TRUE(joints.count(jid)) << jid;
        const TProbeCut& c = *joints[jid];
        const int p1 = W.T().TreePosition(c.isubs1), p2 = W.T().TreePosition(c.isubs2);
        if (!(c.LocalDeriv2 && p2 == p1)) expected.insert(p1);
        if (c.LocalDeriv2) expected.insert(p2);
        lead = {p1};
        if (c.isubs2 != c.isubs1) lead.push_back(p2);
        // The rows are the joint's own.
        if (c.LocalDeriv2) EXPECT_EQ(blk.Get(p2)[1].data(), c.LocalDeriv2[1].data());
      }
      EXPECT_EQ(recorded, std::vector<int>(expected.begin(), expected.end()));
      ExpectOrder(g.IndSubs, LeadThenAscending(n, lead));
    }
    // Rows the integrators add are recorded; freeing empties every record.
    const int b = 1 + pick(rng) % nb, s = 1 + pick(rng) % n;
    const numerics::MatrRPtr made = W.T().ConstraintRows(b, s);
    EXPECT_EQ(W.T().GMatr[size_t(b - 1)].Get(s), made);
    W.T().FreeMemConstraints(false, true);
    for (int q = 1; q <= nb; ++q) EXPECT_TRUE(W.T().GMatr[size_t(q - 1)].Touched().empty()) << q;
  }
}
