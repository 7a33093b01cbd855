// The global force Jacobians of the model object: JMq/JMv of two free
// bodies joined by a linear force against J^T K J and J^T D J, their
// evaluation count, thresholds, the state and right-hand sides they leave,
// their addition to an iteration matrix against the element Jacobians, the
// element Jacobians of random trees against a dense sum, the force lists
// per coordinate, the cut-joint notifications and the coordinate markers.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "model/forces/LinearForce.h"
#include "numerics/RowMatrices.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/tests/EomFixtures.h"
#include "sim/tests/ForceElementFixtures.h"

#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

Mat6 RandomSpd(std::mt19937& gen, double scale) {
  std::uniform_real_distribution<double> u(-1, 1);
  Mat6 A;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) A(i, j) = u(gen);
  return scale * (A * A.transpose() + 6 * Mat6::Identity());
}

using Mat612 = Eigen::Matrix<double, 6, 12>;

// Subsystem 1 holds bodies 1 and 2, each on a six-freedom joint: its
// coordinates 6(b-1)+1..6b are q_ref + (displacement of the body origin,
// rotation vector), its velocities the origin's velocity and the angular
// velocity (global axes). A linear force joins the two bodies; the
// generalized (residual) forces are minus the loads on the bodies.
struct GlobalJacobiansTest : TForceBodiesFixture {
  std::unique_ptr<model::TLFrc> lf;
  TSimLFrc* el = nullptr;  // owned by the subsystem's list
  TTreeInfo* t = nullptr;
  Vec3 r0[3];
  Mat3 R0[3];
  double qref[13] = {};
  Mat6 C, D;
  std::mt19937 gen{5};

  void SetUp() override {
    TForceBodiesFixture::SetUp();
    InitMainObjectUnit();
    SimSubsystems = {nullptr, ss.get()};
    ss->SetTreeCounts(0, 2, 12, 12);
    ss->SubsInitialAllocMem();
    t = new TTreeInfo;
    TreeList->Add(t);
    t->SetSubsystems({1});
    t->AllocMassMatrix(true);
    for (int b = 1; b <= 2; ++b)
      for (int k = 1; k <= 6; ++k) sb[b]->CoordArray.push_back(6 * (b - 1) + k);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 1; i <= 12; ++i) qref[i] = 0.3 + 0.1 * u(gen);
    lf = std::make_unique<model::TLFrc>(&input);
    lf->SetBody1(b1);
    lf->SetBody2(b2);
    C = RandomSpd(gen, 2e4);
    D = RandomSpd(gen, 500);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) {
        lf->ElementMatrix[i][j] = Num(C(i - 1, j - 1));
        lf->DissMatrix[i][j] = Num(D(i - 1, j - 1));
      }
    for (int k = 1; k <= 3; ++k) {
      lf->SetAttachmentPoint(1, k, Num(0.2 * u(gen)));
      lf->SetAttachmentPoint21(k, Num(0.5 * u(gen)));
    }
    lf->Orientation[1] = M(Rot(0.5, {1, -1, 2}));
    r0[1] = Vec3(0.3, -0.2, 0.1), R0[1] = Rot(0.7, {1, 2, 3});
    r0[2] = Vec3(-0.4, 0.5, 0.6), R0[2] = Rot(-0.4, {2, 0, 1});
    for (int b = 1; b <= 2; ++b) Place(b, r0[b], R0[b]);
    el = new TSimLFrc(lf.get());
    ss->LinearFrcList.Add(el);
    el->RefreshExpressions(false);
    el->AutoComputeGeometry();
    el->RefreshExpressions(false);
    for (int i = 1; i <= 12; ++i) {
      ss->xss[1][i] = ss->IntegrSet.pred_[1][i] = qref[i];
      ss->xss[2][i] = ss->IntegrSet.pred_[2][i] = 0;
    }
    SimBodyLoads.SetBodyJacobianBlock = [](TSimCustomBody& b, int index, int isubs, const TJacobiBlock& block) {
      b.SetBodyJacobianBlock(index, isubs, block);
    };
    MainObject->GeneralizedForcesFunction = [this](std::vector<std::vector<double>>& F) { Forces(F); };
  }
  void TearDown() override {
    ss->LinearFrcList.Clear();  // before the input element goes
    FreeMainObjectUnit();
    TForceBodiesFixture::TearDown();
  }
  // The test's model of the generalized forces: bodies from xss, the
  // element's loads, their negatives about each body's origin.
  void Forces(std::vector<std::vector<double>>& F) {
    for (int b = 1; b <= 2; ++b) {
      Vec3 d, phi, v, w;
      for (int k = 0; k < 3; ++k) {
        d(k) = ss->xss[1][6 * (b - 1) + 1 + k] - qref[6 * (b - 1) + 1 + k];
        phi(k) = ss->xss[1][6 * (b - 1) + 4 + k] - qref[6 * (b - 1) + 4 + k];
        v(k) = ss->xss[2][6 * (b - 1) + 1 + k];
        w(k) = ss->xss[2][6 * (b - 1) + 4 + k];
      }
      Place(b, r0[b] + d, ExpRot(phi) * R0[b]);
      sb[b]->Vi0 = V(v);
      sb[b]->Omi0 = V(w);
    }
    const bool saved = UseJacobians;
    UseJacobians = false;
    loads.clear();
    el->Compute();
    UseJacobians = saved;
    F.assign(1, std::vector<double>(12, 0.0));
    for (int b = 1; b <= 2; ++b) {
      const Vec3 f = loads[sb[b]].F, m = E(sb[b]->Ai0).transpose() * loads[sb[b]].M;
      for (int k = 0; k < 3; ++k) {
        F[0][size_t(6 * (b - 1) + k)] = -f(k);
        F[0][size_t(6 * (b - 1) + 3 + k)] = -m(k);
      }
    }
    // Like the real pass, the evaluation writes the tree's right-hand side.
    for (int j = 1; j <= 12; ++j) t->SBVect[0][2][j] = F[0][size_t(j - 1)];
  }
  // The element's matrices in body-1 axes.
  Mat6 InBodyOne(const Mat6& K) const {
    Mat6 T = Mat6::Zero();
    T.block<3, 3>(0, 0) = T.block<3, 3>(3, 3) = E(lf->Orientation[1]);
    return T * K * T.transpose();
  }
  static Eigen::MatrixXd Dense(numerics::MatrRPtr A, int n) {
    Eigen::MatrixXd r(n, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) r(i - 1, j - 1) = A[i][j];
    return r;
  }
};

// The deflection (e, theta) of the element, in body-1 axes, over the twelve
// coordinates at the rest state: point 2's rest position moves with body 1,
// point 2 with body 2.
Mat612 DeflectionMap(const TSimLFrc& e, const Vec3 r[3], const Mat3 R[3]) {
  const Mat3 A1 = R[1].transpose();
  const Vec3 G2 = E(e.GlobalPoints[2]);
  Mat612 J = Mat612::Zero();
  J.block<3, 3>(0, 0) = A1;
  J.block<3, 3>(0, 3) = -A1 * Tilde(G2 - r[1]);
  J.block<3, 3>(0, 6) = -A1;
  J.block<3, 3>(0, 9) = A1 * Tilde(G2 - r[2]);
  J.block<3, 3>(3, 3) = A1;
  J.block<3, 3>(3, 9) = -A1;
  return J;
}

// J^T K J with the off-diagonal entries below the threshold set to 0.
Eigen::MatrixXd Expected(const Mat612& J, const Mat6& K, double Threshold) {
  Eigen::MatrixXd X = J.transpose() * K * J;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      if (i != j && std::fabs(X(i, j)) < Threshold) X(i, j) = 0;
  return X;
}

// Entries away from the threshold agree to forward-difference accuracy;
// entries within 1% of it may fall either way.
void ExpectNear(const Eigen::MatrixXd& Got, const Eigen::MatrixXd& Want, double Threshold, double Tol,
                const char* What) {
  Eigen::MatrixXd Raw = Want;
  for (int i = 0; i < Got.rows(); ++i)
    for (int j = 0; j < Got.cols(); ++j) {
      if (std::fabs(std::fabs(Want(i, j)) - Threshold) < 0.01 * Threshold) continue;
      EXPECT_NEAR(Got(i, j), Want(i, j), Tol) << What << " (" << i + 1 << ", " << j + 1 << ")";
    }
}

TEST_F(GlobalJacobiansTest, JMqAndJMvAreJTKJAndJTDJInTwoPlusOneEvaluationsPerCoordinate) {
  const int before = MainObject->GeneralizedForceEvaluations;
  MainObject->ComputeGlobalJacobians(false);
  EXPECT_EQ(MainObject->GeneralizedForceEvaluations - before, 2 * 12 + 1);
  ASSERT_EQ(MainObject->GlobalVarSize, 12);
  const Mat612 J = DeflectionMap(*el, r0, R0);
  const Eigen::MatrixXd Kq = Expected(J, InBodyOne(C), 100), Kv = Expected(J, InBodyOne(D), 10);
  ASSERT_GT(Kq.cwiseAbs().maxCoeff(), 1e4);
  ExpectNear(Dense(MainObject->JMq, 12), Kq, 100, 1e-5 * Kq.norm(), "JMq");
  ExpectNear(Dense(MainObject->JMv, 12), Kv, 10, 1e-6 * Kv.norm(), "JMv");
  EXPECT_FALSE(MainObject->ShouldRefreshJacobian);
}

// The caller's right-hand sides and the state come back bit for bit,
// although a step of 1e-5 added and subtracted again need not.
TEST_F(GlobalJacobiansTest, TheStateAndTheCallersRightHandSidesStayExactly) {
  for (int i = 1; i <= 12; ++i) ss->xss[2][i] = ss->IntegrSet.pred_[2][i] = 1e-7 / 3 * i;
  int inexact = 0;
  for (int i = 1; i <= 12; ++i) inexact += (ss->xss[2][i] + 1e-5) - 1e-5 != ss->xss[2][i];
  ASSERT_GT(inexact, 0);
  for (int r = 1; r <= 3; ++r)
    for (int j = 1; j <= 12; ++j) t->SBVect[0][r][j] = 1000 * r + j + 0.125;
  double x[3][13], p[3][13];
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 12; ++i) x[m][i] = ss->xss[m][i], p[m][i] = ss->IntegrSet.pred_[m][i];
  MainObject->ComputeGlobalJacobians(false);
  for (int m = 1; m <= 2; ++m)
    for (int i = 1; i <= 12; ++i) {
      EXPECT_EQ(ss->xss[m][i], x[m][i]) << m << " " << i;
      EXPECT_EQ(ss->IntegrSet.pred_[m][i], p[m][i]) << m << " " << i;
    }
  for (int r = 1; r <= 3; ++r)
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(t->SBVect[0][r][j], 1000 * r + j + 0.125) << r << " " << j;
}

// AddExactJM adds alpha2 JMq + alpha JMv; the element Jacobians assembled
// by AddToJacobian give the same to forward-difference accuracy, in full or
// (symmetric mass matrix of subsystem 1) in the lower triangle only.
TEST_F(GlobalJacobiansTest, AddExactJMAddsWhatAddToJacobianAdds) {
  // Joint columns of the coordinates: translation of the body origin and
  // rotation about it, as twists about the global origin.
  for (int b = 1; b <= 2; ++b)
    for (int k = 0; k < 3; ++k) {
      Vec3 ek = Vec3::Zero();
      ek(k) = 1;
      numerics::TVector6& tr = ss->SJointMatrix[size_t(6 * (b - 1) + k)];
      tr.t = V(ek), tr.r = TVector3(0.0);
      numerics::TVector6& ro = ss->SJointMatrix[size_t(6 * (b - 1) + 3 + k)];
      ro.t = V(r0[b].cross(ek)), ro.r = V(ek);
    }
  t->Set_GAlpha(0.7);
  t->Set_GAlpha2(1.9);
  UseJacobians = true;
  for (bool symmetric : {false, true}) {
    ss->sSimmetricMassMatrix = symmetric;
    t->AllocMassMatrix(symmetric);
    const int n = 12;
    auto clear = [&] {
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= (symmetric ? i : n); ++j) t->GMassMatrix[i][j] = 0;
    };
    auto read = [&] {
      Eigen::MatrixXd r = Eigen::MatrixXd::Zero(n, n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= (symmetric ? i : n); ++j) r(i - 1, j - 1) = t->GMassMatrix[i][j];
      return r;
    };
    clear();
    MainObject->ShouldRefreshJacobian = true;
    MainObject->AddExactJM(t->GMassMatrix);
    const Eigen::MatrixXd exact = read();
    for (int b = 1; b <= 2; ++b) sb[b]->JArray.clear(), sb[b]->JIndexArray.clear(), sb[b]->JSubsArray.clear(),
                                 sb[b]->JArrayCount = 0;
    for (int b = 1; b <= 2; ++b) Place(b, r0[b], R0[b]);
    el->Compute();
    clear();
    MainObject->AddToJacobian(1);
    const Eigen::MatrixXd assembled = read();
    // Entries that the thresholds cut from JMq/JMv are small: compare with
    // the scale of the cut.
    const double tol = 1e-5 * assembled.norm() + 1.9 * 100 + 0.7 * 10;
    EXPECT_LT((exact - assembled).cwiseAbs().maxCoeff(), tol) << symmetric;
    EXPECT_GT(assembled.norm(), 1e4);
    if (symmetric) {
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) EXPECT_EQ(exact(i, j), 0);
    } else {
      // Without the cut the two agree far closer: only the entries the
      // thresholds removed differ.
      int differing = 0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) differing += std::fabs(exact(i, j) - assembled(i, j)) > 1e-5 * assembled.norm();
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          if (std::fabs(exact(i, j) - assembled(i, j)) > 1e-5 * assembled.norm()) {
            EXPECT_EQ(exact(i, j), 0) << i << " " << j;
            EXPECT_NE(i, j);
          }
      (void)differing;
    }
  }
}

// FreeGlobalMatrices frees JMq and JMv with the tables; an AddExactJM after
// that (UseExactJM switched on after the start) computes them afresh.
TEST_F(GlobalJacobiansTest, FreedMatricesAreMadeAgainWhenNeeded) {
  MainObject->GetGlobalMatrices();
  MainObject->ComputeGlobalJacobians(false);
  ASSERT_TRUE(bool(MainObject->JMq));
  MainObject->FreeGlobalMatrices();
  EXPECT_FALSE(bool(MainObject->JMq));
  EXPECT_FALSE(bool(MainObject->JMv));
  EXPECT_EQ(MainObject->GlobalVarSize, 0);
  const int before = MainObject->GeneralizedForceEvaluations;
  numerics::MatrRPtr G;
  numerics::AllocSquareMatrix(G, 12);
  MainObject->AddExactJM(G);
  EXPECT_EQ(MainObject->GeneralizedForceEvaluations - before, 25);
  EXPECT_EQ(MainObject->GlobalVarSize, 12);
  // Up to date now: no second computation.
  MainObject->AddExactJM(G);
  EXPECT_EQ(MainObject->GeneralizedForceEvaluations - before, 25);
  numerics::FreeSquareMatrix(G, 12);
}

// The point lists follow the model's running index over its bodies; the
// free empties them.
TEST_F(GlobalJacobiansTest, PointListsFollowTheRunningIndex) {
  auto* p1 = new model::TZQ3DPoint(&input);
  auto* o1 = new model::TZQ3dOrientedPoint(&input);
  auto* p2 = new model::TZQ3DPoint(&input);
  b1->Points.Add(p1);
  b1->OrientedPoints.Add(o1);
  b2->Points.Add(p2);
  SimulationModelObject = &input;
  MainObject->GetGlobalMatrices();
  SimulationModelObject = nullptr;
  // The bodies' own frames come with them; ours keep the order of their
  // bodies and, within a body, points before oriented points.
  const auto& P = MainObject->PointList;
  auto at = [&](model::TZQ3DPoint* q) { return std::find(P.begin(), P.end(), q) - P.begin(); };
  EXPECT_EQ(int(P.size()), input.GetNZQPoints());
  EXPECT_LT(at(p1), at(o1));
  EXPECT_LT(at(o1), at(p2));
  EXPECT_LT(at(p2), std::ptrdiff_t(P.size()));
  const auto& O = MainObject->OPointList;
  EXPECT_EQ(int(O.size()), input.GetNOrientedPoints());
  EXPECT_NE(std::find(O.begin(), O.end(), o1), O.end());
  for (auto* q : O) EXPECT_NE(std::find(P.begin(), P.end(), q), P.end());
  ASSERT_EQ(MainObject->GlobalMass.size(), 2u);
  EXPECT_EQ(MainObject->GlobalMass[1].size(), 3u);
  MainObject->FreeGlobalMatrices();
  EXPECT_TRUE(MainObject->PointList.empty());
  EXPECT_TRUE(MainObject->OPointList.empty());
  EXPECT_TRUE(MainObject->GlobalMass.empty());
}

// A derivative of exactly 100 (10 for velocities) stays, one below it off
// the diagonal becomes 0, the diagonal always stays.
TEST_F(GlobalJacobiansTest, ThresholdsKeepTheBoundaryAndTheDiagonal) {
  const double h = 1e-5;
  struct Entry {
    int c, r;     // force c over coordinate r (1-based)
    double dq, dv;  // derivatives
  } entries[] = {{2, 1, 100, 10}, {3, 1, 99.9, 9.99}, {1, 1, 0.5, 0.5}, {4, 5, -100, -10}, {6, 5, -99, -9}};
  // The boundary values come out of the difference quotient exactly.
  for (double v : {100.0, -100.0, 10.0, -10.0}) ASSERT_EQ(v * h / h, v);
  for (int i = 1; i <= 12; ++i) ss->xss[1][i] = ss->xss[2][i] = 0;
  MainObject->GeneralizedForcesFunction = [&](std::vector<std::vector<double>>& F) {
    F.assign(1, std::vector<double>(12, 0.0));
    for (const Entry& en : entries)
      F[0][size_t(en.c - 1)] += en.dq * ss->xss[1][en.r] + en.dv * ss->xss[2][en.r];
  };
  MainObject->ComputeGlobalJacobians(false);
  EXPECT_EQ(MainObject->JMq[1][2], 100);
  EXPECT_EQ(MainObject->JMv[1][2], 10);
  EXPECT_EQ(MainObject->JMq[1][3], 0);
  EXPECT_EQ(MainObject->JMv[1][3], 0);
  EXPECT_EQ(MainObject->JMq[1][1], 0.5);
  EXPECT_EQ(MainObject->JMv[1][1], 0.5);
  EXPECT_EQ(MainObject->JMq[5][4], -100);
  EXPECT_EQ(MainObject->JMv[5][4], -10);
  EXPECT_EQ(MainObject->JMq[5][6], 0);
  EXPECT_EQ(MainObject->JMv[5][6], 0);
}

// The per-coordinate lists hold the element under each coordinate of its
// bodies; a second build keeps the first lists; the bands span both
// bodies; coordinates outside the lists answer false.
TEST_F(GlobalJacobiansTest, ForceListsPerCoordinateAndTheirBands) {
  MainObject->GetForcesForIndex();
  ASSERT_GE(MainObject->ForceforIndex.size(), 13u);
  for (int c = 1; c <= 12; ++c) {
    ASSERT_EQ(MainObject->ForceforIndex[size_t(c)].size(), 1u) << c;
    EXPECT_EQ(MainObject->ForceforIndex[size_t(c)][0], el);
    EXPECT_TRUE(MainObject->SSForceCoordinatePresented(1, c));
    EXPECT_FALSE(MainObject->SSForceCoordinatePresented(2, c));
    EXPECT_EQ(MainObject->UpperCoordArray[size_t(c - 1)], 1) << c;
    EXPECT_EQ(MainObject->LowerCoordArray[size_t(c - 1)], 12) << c;
  }
  for (int c : {0, -1, 13, 1000}) EXPECT_FALSE(MainObject->SSForceCoordinatePresented(1, c)) << c;
  const auto* first = MainObject->ForceforIndex.data();
  sb[2]->CoordArray.clear();
  MainObject->GetForcesForIndex();
  EXPECT_EQ(MainObject->ForceforIndex.data(), first);
  EXPECT_EQ(MainObject->ForceforIndex[7].size(), 1u);
  MainObject->ClearForcesForIndex();
  EXPECT_TRUE(MainObject->ForceforIndex.empty());
  // Rebuilt without body 2's coordinates: only body 1's lists, bands of
  // body 1 alone; coordinates past the lists have no forces.
  MainObject->GetForcesForIndex();
  EXPECT_TRUE(MainObject->ForceforIndex[7].empty());
  EXPECT_EQ(MainObject->LowerCoordArray[0], 6);
  EXPECT_EQ(MainObject->UpperCoordArray[8], 9);
  EXPECT_EQ(MainObject->LowerCoordArray[8], 9);
}

TEST_F(GlobalJacobiansTest, CoordinateMarkersAreCopiedIntoATableOfTheRightSizes) {
  for (int j = 1; j <= 12; ++j) ss->IndxG[j] = j % 3;
  std::vector<std::vector<int32_t>> gci;
  ASSERT_TRUE(MainObject->CopyGCIndices(gci));
  ASSERT_EQ(gci.size(), 1u);
  ASSERT_EQ(gci[0].size(), 12u);
  for (int j = 1; j <= 12; ++j) EXPECT_EQ(gci[0][size_t(j - 1)], j % 3);
  ss->IndxG[4] = 7;
  ASSERT_TRUE(MainObject->CopyGCIndices(gci));
  EXPECT_EQ(gci[0][3], 7);
  std::vector<std::vector<int32_t>> wrong{std::vector<int32_t>(11, -5)};
  EXPECT_FALSE(MainObject->CopyGCIndices(wrong));
  EXPECT_EQ(wrong[0], std::vector<int32_t>(11, -5));
  std::vector<std::vector<int32_t>> two{std::vector<int32_t>(12, -5), std::vector<int32_t>(12, -5)};
  EXPECT_FALSE(MainObject->CopyGCIndices(two));
  EXPECT_EQ(two[0][0], -5);
}

// Every cut joint with a handler hears of both ends of a constraint
// calculation, the first of each list included.
TEST_F(GlobalJacobiansTest, ConstraintCalculationReachesEveryCutJoint) {
  std::vector<std::string> heard;
  for (int i = 0; i < 3; ++i) {
    auto* c = new TSimCutJoint();
    if (i != 1) {
      c->fOnCalculationStart = [&heard, i] { heard.push_back("start" + std::to_string(i)); };
      c->fOnCalculationEnd = [&heard, i](bool ok) { heard.push_back("end" + std::to_string(i) + (ok ? "+" : "-")); };
    }
    ss->CutJointList.Add(c);
  }
  MainObject->ConstraintCalculationStart();
  MainObject->ConstraintCalculationEnd(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"start0", "start2", "end0-", "end2-"}));
  ss->CutJointList.Clear();
}

// ---------------------------------------------------------------- random trees

// AddToJacobian equals the dense sum over every body and coupling block of
// S1^T K S2 (S the bodies' joint columns) plus the joints' diagonal terms
// at each subsystem's rows, on random trees of two subsystems; a symmetric
// tree matrix takes the lower triangle only.
TEST(GlobalJacobiansTrees, AddToJacobianEqualsADenseSum) {
  InitMainObjectUnit();
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int round = 0; round < 6; ++round) {
    const bool symmetric = round % 2 == 1;
    std::vector<std::unique_ptr<TSimSubsystem>> subs;
    const int sizes[2] = {5 + round, 7};
    const int nbodies[2] = {3, 4};
    SimSubsystems = {nullptr};
    for (int s = 0; s < 2; ++s) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = s + 1;
      ss->SetTreeCounts(0, nbodies[s], sizes[s], sizes[s]);
      ss->SubsInitialAllocMem();
      ss->sSimmetricMassMatrix = symmetric;
      for (int b = 0; b <= nbodies[s]; ++b) {
        auto* body = new TSimRigidBody();
        body->bodyIndex = b;
        // A chain: the coordinates of the body's way to the base.
        if (b > 0)
          for (int c = 1; c <= sizes[s]; ++c)
            if (std::uniform_int_distribution<int>(0, 2)(gen) > 0) body->CoordArray.push_back(c);
        ss->ArrayOfBody.Add(body);
      }
      for (auto& col : ss->SJointMatrix) col.t = TVector3(u(gen), u(gen), u(gen)), col.r = TVector3(u(gen), u(gen), u(gen));
      // The joints' own diagonal terms join the element blocks.
      for (double& d : ss->JointJacobiVector) d = u(gen);
      SimSubsystems.push_back(ss.get());
      subs.push_back(std::move(ss));
    }
    auto* tree = new TTreeInfo;
    TreeList->Clear();
    TreeList->Add(tree);
    tree->SetSubsystems({1, 2});
    tree->AllocMassMatrix(symmetric);
    const int n = tree->GSize;
    // Random coupling blocks between random bodies of the tree.
    for (int k = 0; k < 8; ++k) {
      const int s1 = std::uniform_int_distribution<int>(1, 2)(gen), s2 = std::uniform_int_distribution<int>(1, 2)(gen);
      const int b1 = std::uniform_int_distribution<int>(1, nbodies[s1 - 1])(gen);
      const int b2 = std::uniform_int_distribution<int>(1, nbodies[s2 - 1])(gen);
      TJacobiBlock K;
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) K[i][j] = M(Mat3::Random());
      SimSubsystems[size_t(s1)]->ArrayOfBody.GetItem(b1)->SetBodyJacobianBlock(b2, s2, K);
    }
    Eigen::MatrixXd ref = Eigen::MatrixXd::Zero(n, n);
    auto S = [&](int s, const TSimCustomBody& b) {
      Eigen::MatrixXd m = Eigen::MatrixXd::Zero(6, n);
      const TSimSubsystem& ss = *SimSubsystems[size_t(s)];
      for (int c : b.CoordArray) {
        m.block<3, 1>(0, c + ss.SizeShift - 1) = E(ss.SJointMatrix[size_t(c - 1)].t);
        m.block<3, 1>(3, c + ss.SizeShift - 1) = E(ss.SJointMatrix[size_t(c - 1)].r);
      }
      return m;
    };
    for (int s = 1; s <= 2; ++s)
      for (int b = 1; b <= nbodies[s - 1]; ++b) {
        const TSimCustomBody& body = *SimSubsystems[size_t(s)]->ArrayOfBody.GetItem(b);
        for (int m = 0; m < body.JArrayCount; ++m) {
          const TSimCustomBody& body2 =
              *SimSubsystems[size_t(body.JSubsArray[size_t(m)])]->ArrayOfBody.GetItem(body.JIndexArray[size_t(m)]);
          ref += S(s, body).transpose() * Blocks(body.JArray[size_t(m)]) * S(body.JSubsArray[size_t(m)], body2);
        }
      }
    for (int s = 1; s <= 2; ++s) {
      const TSimSubsystem& ss = *SimSubsystems[size_t(s)];
      for (int i = 1; i <= ss.SizeCount(); ++i)
        ref(ss.SizeShift + i - 1, ss.SizeShift + i - 1) += ss.JointJacobiVector[size_t(i - 1)];
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= (symmetric ? i : n); ++j) tree->GMassMatrix[i][j] = 0;
    ASSERT_TRUE(MainObject);
    MainObject->AddToJacobian(1);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= (symmetric ? i : n); ++j)
        EXPECT_NEAR(tree->GMassMatrix[i][j], ref(i - 1, j - 1), 1e-12 * (1 + ref.norm())) << round << " " << i << " " << j;
    TreeList->Clear();
  }
  SimSubsystems = {nullptr};  // the subsystems of the last round are gone
  FreeMainObjectUnit();
}

// ---------------------------------------------------------------- the first tree's pass

// Without a replacement the generalized forces come from the first tree's
// own pass: two subsystems behind a scripted library and equations routine
// (B = a x + b v, plus a coupling of subsystem 2's first force to
// subsystem 1's second coordinate), less the coordinate forces. The pass
// runs with element Jacobians off and predictor mode on, and leaves both as
// they were meant to be; JMq and JMv read off the script's coefficients.
TEST(GlobalJacobiansFirstTree, TheTreePassGivesTheGeneralizedForces) {
  TEomTreeFixture F({2, 3});
  TTreeInfo& t = F.Tree();
  CommonDataRec data;
  t.DataSource = &data;
  UseJacobians = true;
  // The pass starts from cleared coordinate forces; the force elements
  // put theirs back.
  for (int s = 1; s <= 2; ++s) F.Sub(s).CoordForceArray.assign(size_t(F.Sub(s).SizeCount()), 99.0);
  TreeEvaluationHooks.TreeComputeForces = [&](int) {
    for (int s = 1; s <= 2; ++s) {
      for (double v : F.Sub(s).CoordForceArray) EXPECT_TRUE(v == 0 || v == 0.5);
      F.Sub(s).CoordForceArray.assign(size_t(F.Sub(s).SizeCount()), 0.5);
    }
  };
  int allCalls = 0, kinematicCalls = 0, eqCalls = 0;
  bool jacobiansSeen = false, predictorOff = false;
  SubsLibraryRoutines.AllCalc = [&](numerics::VectRPtr, numerics::VectRPtr, int S, double, double) {
    ++allCalls;
    kinematicCalls += data.KinemCalculation == 1;
    jacobiansSeen |= UseJacobians;
    predictorOff |= !t.PredictorMode;
    return S;
  };
  TreeEvaluationHooks.SubsEqCalc = [&](numerics::MatrRPtr, numerics::VectRPtr X, numerics::VectRPtr V,
                                       numerics::VectRPtr B, int S) {
    ++eqCalls;
    EXPECT_EQ(data.ForcesCalculation, 1);
    for (int i = 1; i <= F.Sub(S).SizeCount(); ++i) B[i] = (300.0 * S + 10 * i) * X[i] + (20.0 + i) * V[i];
    if (S == 2) B[1] += 150 * F.Sub(1).CurrentX()[2];
  };
  for (int s = 1; s <= 2; ++s)
    for (int i = 1; i <= F.Sub(s).SizeCount(); ++i) {
      F.Sub(s).xss[1][i] = F.Sub(s).IntegrSet.pred_[1][i] = 0.01 * i;
      F.Sub(s).xss[2][i] = F.Sub(s).IntegrSet.pred_[2][i] = 0.02 * i;
    }
  std::vector<std::vector<double>> G;
  MainObject->FirstTreeGeneralizedForces(G);
  ASSERT_EQ(G.size(), 2u);
  ASSERT_EQ(G[1].size(), 3u);
  EXPECT_DOUBLE_EQ(G[1][0], 610 * 0.01 + 21 * 0.02 + 150 * 0.02 - 0.5);
  EXPECT_DOUBLE_EQ(G[0][1], 320 * 0.02 + 22 * 0.04 - 0.5);
  EXPECT_EQ(allCalls, 4);
  EXPECT_EQ(kinematicCalls, 2);
  EXPECT_EQ(eqCalls, 2);
  EXPECT_FALSE(jacobiansSeen);
  EXPECT_FALSE(predictorOff);
  EXPECT_TRUE(UseJacobians);
  EXPECT_FALSE(t.PredictorMode);

  allCalls = 0;
  MainObject->ComputeGlobalJacobians(false);
  EXPECT_EQ(allCalls, 4 * (2 * 5 + 1));
  const numerics::MatrRPtr Q = MainObject->JMq, W = MainObject->JMv;
  const int globalOf[3][4] = {{}, {0, 1, 2, 0}, {0, 3, 4, 5}};
  for (int s = 1; s <= 2; ++s)
    for (int i = 1; i <= F.Sub(s).SizeCount(); ++i) {
      const int g = globalOf[s][i];
      EXPECT_NEAR(Q[g][g], 300.0 * s + 10 * i, 1e-6) << s << " " << i;
      EXPECT_NEAR(W[g][g], 20.0 + i, 1e-6) << s << " " << i;
    }
  EXPECT_NEAR(Q[2][3], 150, 1e-6);  // row: coordinate 2 of subsystem 1; column: force 1 of subsystem 2
  EXPECT_EQ(Q[3][2], 0);
  int nonzero = 0;
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) nonzero += Q[r][c] != 0;
  EXPECT_EQ(nonzero, 6);
  SubsLibraryRoutines = TSubsLibraryRoutines{};
  TreeEvaluationHooks = TTreeEvaluationHooks{};
}

}  // namespace
}  // namespace zq::sim::testing
