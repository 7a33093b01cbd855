// The tree matrix of a symmetric tree kept over its profile: the rows reach
// back to what the subsystems' mass-matrix profiles and the couplings of the
// bodies' element Jacobian blocks need, the assembly and the profile
// Cholesky solve give bit for bit what full rows give, a coupling that
// appears later widens the rows, and a kept factor is left alone.

#include <Eigen/Dense>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "numerics/DoHolets.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/ModelObjectHooks.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Three subsystems of chains of bodies (a body's coordinates: its way to the
// base) with sparse mass-matrix profiles, and the same subsystems in two
// trees: tree 1 gets its matrix from ProvideTreeMassMatrix, tree 2 in full
// rows as the reference.
struct TreeMassProfile : ::testing::Test {
  static constexpr int kSubs = 3;
  const int sizes[kSubs] = {7, 5, 8};
  const int nbodies[kSubs] = {3, 2, 4};
  std::vector<std::unique_ptr<TSimSubsystem>> subs;
  std::vector<MatrixXd> mass;  // each subsystem's mass matrix
  std::mt19937 gen{11};
  TTreeInfo* profiled = nullptr;
  TTreeInfo* full = nullptr;
  int n = 0;

  double U() { return std::uniform_real_distribution<double>(-1, 1)(gen); }
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }

  void SetUp() override {
    InitMainObjectUnit();
    UseJacobians = true;
    SimSubsystems = {nullptr};
    for (int s = 1; s <= kSubs; ++s) {
      const int N = sizes[s - 1];
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = s;
      ss->SetTreeCounts(0, nbodies[s - 1], N, N);
      ss->SubsInitialAllocMem();
      ss->sSimmetricMassMatrix = true;
      // Row j reaches back to column first[j]: L with that profile and
      // M = L L^T has it too.
      std::vector<int> first(size_t(N) + 1);
      for (int j = 1; j <= N; ++j) first[size_t(j)] = std::max(1, j - Pick(0, 2));
      MatrixXd L = MatrixXd::Zero(N, N);
      for (int j = 1; j <= N; ++j) {
        for (int l = first[size_t(j)]; l < j; ++l) L(j - 1, l - 1) = U();
        L(j - 1, j - 1) = 3 + U();
      }
      mass.push_back(L * L.transpose());
      for (int j = 1; j <= N; ++j) {
        int f = j;
        for (int l = 1; l < j; ++l)
          if (mass.back()(j - 1, l - 1) != 0) {
            f = l;
            break;
          }
        ss->MassIndxHor[j] = f;
      }
      for (int b = 0; b <= nbodies[s - 1]; ++b) {
        auto* body = new TSimRigidBody();
        body->bodyIndex = b;
        ss->ArrayOfBody.Add(body);
      }
      // Body b hangs from body b - 1 by its own block of coordinates; in
      // subsystem 1 every body hangs from the base.
      int c = 0;
      for (int b = 1; b <= nbodies[s - 1]; ++b) {
        TSimCustomBody* body = ss->ArrayOfBody.GetItem(b);
        if (b > 1 && s > 1) body->CoordArray = ss->ArrayOfBody.GetItem(b - 1)->CoordArray;
        const int own = b == nbodies[s - 1] ? N - c : Pick(1, 2);
        for (int k = 0; k < own; ++k) body->CoordArray.push_back(++c);
      }
      for (auto& col : ss->SJointMatrix) col.t = TVector3(U(), U(), U()), col.r = TVector3(U(), U(), U());
      SimSubsystems.push_back(ss.get());
      subs.push_back(std::move(ss));
    }
    profiled = new TTreeInfo;
    full = new TTreeInfo;
    TreeList->Add(profiled);
    TreeList->Add(full);
    for (TTreeInfo* t : {full, profiled}) {
      t->SetSubsystems({1, 2, 3});
      for (int s = 1; s <= kSubs; ++s)
        for (int i = 1; i <= sizes[s - 1]; ++i)
          for (int j = 1; j <= sizes[s - 1]; ++j) t->SMassMatrix[size_t(s - 1)][i][j] = mass[size_t(s - 1)](i - 1, j - 1);
    }
    n = profiled->GSize;
    full->AllocMassMatrix(true);
  }
  void TearDown() override {
    TreeList->Clear();
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }

  TSimCustomBody& Body(int s, int b) { return *subs[size_t(s - 1)]->ArrayOfBody.GetItem(b); }
  // A small coupling block between body b1 of s1 and body b2 of s2 (both
  // ways, as a two-body element gives it).
  void Couple(int s1, int b1, int s2, int b2) {
    TJacobiBlock K;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) K[i][j] = M(0.02 * Mat3::Random());
    Body(s1, b1).SetBodyJacobianBlock(b2, s2, K);
    TJacobiBlock Kt;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) Kt[i][j] = M(E(K[j][i]).transpose());
    Body(s2, b2).SetBodyJacobianBlock(b1, s1, Kt);
  }
  // The tree matrix from the subsystems' matrices and the coupling blocks,
  // computed here: lower triangle.
  MatrixXd Reference() {
    MatrixXd R = MatrixXd::Zero(n, n);
    for (int s = 1; s <= kSubs; ++s) {
      const int o = subs[size_t(s - 1)]->SizeShift;
      R.block(o, o, sizes[s - 1], sizes[s - 1]) = mass[size_t(s - 1)];
    }
    auto S = [&](int s, const TSimCustomBody& b) {
      MatrixXd m = MatrixXd::Zero(6, n);
      const TSimSubsystem& ss = *subs[size_t(s - 1)];
      for (int c : b.CoordArray) {
        m.block<3, 1>(0, c + ss.SizeShift - 1) = E(ss.SJointMatrix[size_t(c - 1)].t);
        m.block<3, 1>(3, c + ss.SizeShift - 1) = E(ss.SJointMatrix[size_t(c - 1)].r);
      }
      return m;
    };
    for (int s = 1; s <= kSubs && UseJacobians; ++s)
      for (int b = 1; b <= nbodies[s - 1]; ++b) {
        const TSimCustomBody& body = Body(s, b);
        for (int m = 0; m < body.JArrayCount; ++m)
          R += S(s, body).transpose() * Blocks(body.JArray[size_t(m)]) *
               S(body.JSubsArray[size_t(m)], Body(body.JSubsArray[size_t(m)], body.JIndexArray[size_t(m)]));
      }
    return R.triangularView<Eigen::Lower>();
  }
  // Assembles tree t and solves it for b_i = 1/i with the profile Cholesky
  // solve of the tree solver; the factor stays in the matrix.
  VectorXd AssembleAndSolve(TTreeInfo& t, int itree, MatrixXd* Assembled, std::vector<int>* Starts) {
    t.MustMMClear = true;
    AssembleTreeMassMatrix(itree);
    if (Assembled) {
      *Assembled = MatrixXd::Zero(n, n);
      for (int i = 1; i <= n; ++i)
        for (int j = t.MassRowStart(i); j <= i; ++j) (*Assembled)(i - 1, j - 1) = t.GMassMatrix[i][j];
    }
    if (Starts) Starts->assign(t.GMassHor.data(), t.GMassHor.data() + n);
    for (int i = 1; i <= n; ++i) t.GBVect[1][i] = 1.0 / i;
    int status = 0;
    numerics::ProfileColumnEnds(n, t.GMassHor, t.GMassVert);
    numerics::ProfileCholeskySolve(t.GMassMatrix, t.GBVect[1], n, status, t.GMassHor, t.GMassVert, false);
    EXPECT_EQ(status, 0);
    VectorXd x(n);
    for (int i = 1; i <= n; ++i) x(i - 1) = t.GBVect[1][i];
    return x;
  }
  // Tree 1 against tree 2 and against the reference: the same entries, row
  // starts and solution bit for bit, nothing of the reference outside the
  // stored rows.
  void ExpectSameAsFullRows() {
    MatrixXd P, F;
    std::vector<int> hp, hf;
    const VectorXd xp = AssembleAndSolve(*profiled, 1, &P, &hp);
    const VectorXd xf = AssembleAndSolve(*full, 2, &F, &hf);
    const MatrixXd R = Reference();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        EXPECT_EQ(P(i - 1, j - 1), F(i - 1, j - 1)) << i << " " << j;
        if (j < profiled->MassRowStart(i)) EXPECT_EQ(R(i - 1, j - 1), 0.0) << i << " " << j;
      }
    EXPECT_LT((F - R).cwiseAbs().maxCoeff(), 1e-13 * (1 + R.norm()));
    EXPECT_EQ(hp, hf);
    for (int i = 0; i < n; ++i) EXPECT_EQ(xp(i), xf(i)) << i;
    const MatrixXd Rs = R.selfadjointView<Eigen::Lower>();
    VectorXd b(n);
    for (int i = 1; i <= n; ++i) b(i - 1) = 1.0 / i;
    EXPECT_LT((Rs * xp - b).norm(), 1e-12);
  }
};

TEST_F(TreeMassProfile, RowsReachWhatTheSubsystemsAndTheElementCouplingsNeed) {
  Couple(1, 2, 3, 3);  // across subsystems
  Couple(3, 2, 3, 4);  // along one chain
  Couple(2, 2, 2, 2);  // a body with itself
  ProvideTreeMassMatrix(1);
  ASSERT_TRUE(profiled->GMassMatrix);
  EXPECT_TRUE(profiled->MassRowsProfileOnly());
  // Subsystem 3's rows of body 3 reach into subsystem 1 (body 2's first
  // coordinate), which no subsystem profile gives.
  const TSimSubsystem& s1 = *subs[0];
  const TSimSubsystem& s3 = *subs[2];
  const int firstOfBody2 = Body(1, 2).CoordArray.front() + s1.SizeShift;
  ASSERT_GT(firstOfBody2, 1);
  for (int c : Body(3, 3).CoordArray) EXPECT_EQ(profiled->MassRowStart(c + s3.SizeShift), firstOfBody2) << c;
  // Subsystem 1's rows before body 2 are not reached.
  for (int c : Body(1, 1).CoordArray) EXPECT_EQ(profiled->MassRowStart(c), s1.MassIndxHor[c]) << c;
  // Rows of subsystem 3 no body coupling reaches keep the subsystem's own.
  const int last = s3.SizeShift + sizes[2];
  ASSERT_EQ(std::count(Body(3, 3).CoordArray.begin(), Body(3, 3).CoordArray.end(), sizes[2]), 0);
  EXPECT_EQ(profiled->MassRowStart(last), std::min(s3.MassIndxHor[sizes[2]] + s3.SizeShift,
                                                    Body(3, 2).CoordArray.front() + s3.SizeShift));
  EXPECT_LT(profiled->MassMatrixEntries(), full->MassMatrixEntries());
  EXPECT_EQ(full->MassMatrixEntries(), size_t(n * (n + 1) / 2));
  ExpectSameAsFullRows();
}

TEST_F(TreeMassProfile, ACouplingThatAppearsLaterWidensTheRows) {
  Couple(2, 1, 2, 2);
  ProvideTreeMassMatrix(1);
  ExpectSameAsFullRows();
  const numerics::MatrRPtr before = profiled->GMassMatrix;
  const size_t entries = profiled->MassMatrixEntries();
  // Nothing new: the rows stay as they are.
  ProvideTreeMassMatrix(1);
  EXPECT_EQ(profiled->GMassMatrix, before);
  // A contact between the first body of subsystem 1 and the last of
  // subsystem 3: the last rows reach back to the tree's first coordinate.
  Couple(1, 1, 3, 4);
  std::vector<int32_t> old(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) old[size_t(i - 1)] = profiled->MassRowStart(i);
  // While the tree keeps its factor it is used as it is.
  profiled->KeepDecomposition = true;
  ProvideTreeMassMatrix(1);
  EXPECT_EQ(profiled->GMassMatrix, before);
  profiled->KeepDecomposition = false;
  ProvideTreeMassMatrix(1);
  EXPECT_GT(profiled->MassMatrixEntries(), entries);
  EXPECT_EQ(profiled->MassRowStart(n), 1);
  for (int i = 1; i <= n; ++i) EXPECT_LE(profiled->MassRowStart(i), old[size_t(i - 1)]) << "never narrower " << i;
  ExpectSameAsFullRows();
  // The coupling is gone in the next evaluation: the rows stay wide.
  for (int s = 1; s <= kSubs; ++s)
    for (int b = 1; b <= nbodies[s - 1]; ++b) Body(s, b).JArrayCount = 0;
  const numerics::MatrRPtr wide = profiled->GMassMatrix;
  ProvideTreeMassMatrix(1);
  EXPECT_EQ(profiled->GMassMatrix, wide);
  ExpectSameAsFullRows();
}

// Without element Jacobians the rows start at the subsystems' profiles, and
// an unsymmetric tree gets full square rows.
TEST_F(TreeMassProfile, WithoutJacobiansAndUnsymmetric) {
  Couple(1, 3, 3, 2);
  UseJacobians = false;
  ProvideTreeMassMatrix(1);
  ExpectSameAsFullRows();
  for (int s = 1; s <= kSubs; ++s) {
    const TSimSubsystem& ss = *subs[size_t(s - 1)];
    for (int j = 1; j <= sizes[s - 1]; ++j)
      EXPECT_EQ(profiled->GMassHor[j + ss.SizeShift], ss.MassIndxHor[j] + ss.SizeShift);
  }
  UseJacobians = true;
  subs[1]->sSimmetricMassMatrix = false;
  ProvideTreeMassMatrix(1);
  EXPECT_FALSE(profiled->MassRowsProfileOnly());
  EXPECT_FALSE(profiled->MassMatrixSymmetric());
  EXPECT_EQ(profiled->MassMatrixEntries(), size_t(n) * size_t(n));
  profiled->GMassMatrix[1][n] = profiled->GMassMatrix[n][1] = 1.0;  // the whole square is there
}

}  // namespace
}  // namespace zq::sim::testing
