// The tree equation helpers: the weighted right-hand sides against a dense
// product, the row profile, the user routines of a tree with a failing
// subsystem, and the projection of a perturbed four-bar onto its loop.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/core/tree/SimBody.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

// Symmetric positive definite with a staggered lower profile.
MatrixXd ProfileSpd(int n, std::mt19937& rng) {
  MatrixXd M = RandomSpdMatrix(n, rng);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i - 1; ++j)
      if ((i + j) % 2 == 0) M(i, j) = M(j, i) = 0;
  return M;
}

struct THelpersTree {
  THelpersTree() : F({4, 3}) {
    std::mt19937 rng(7);
    F.Mass = {ProfileSpd(4, rng), ProfileSpd(3, rng)};
    F.Residual = {RandomMatrix(4, 1, rng), RandomMatrix(3, 1, rng)};
    for (int m = 1; m <= 3; ++m) F.SetCorrectionEstimates(m, RandomMatrix(F.Size(), 1, rng));
    F.Tree().Set_GAlpha(0.3);
    F.Tree().Set_GAlpha2(0.09);
  }
  // The services' evaluation stores the subsystem matrices, profiles and
  // residuals (B2) in the tree.
  void Evaluate() { TreeEquationServices.EvaluateTreeEquations(1); }
  VectorXd B(int s, int k) {
    VectorXd b(F.Sub(s).SizeCount());
    for (int i = 0; i < b.size(); ++i) b[i] = F.Tree().SBVect[size_t(s - 1)][k][i + 1];
    return b;
  }
  TEomTreeFixture F;
};

TEST(TreeEquationHelpers, RightHandSidesEqualTheDenseProduct) {
  for (int R = 1; R <= 3; ++R) {
    SCOPED_TRACE(R);
    THelpersTree H;
    H.F.Tree().SetNRightEquations(R);
    H.Evaluate();
    const VectorXd b3Before = H.B(1, 3);
    FillTreeRightHandSides(1);
    const double w[] = {0, 0.09, 0.3, 1};
    for (int k = 1; k <= R; ++k) {
      const VectorXd ref = H.F.RightHandSide(k);
      for (int i = 1; i <= H.F.Size(); ++i) EXPECT_NEAR(H.F.Tree().GBVect[k][i], ref[i - 1], 1e-12) << k << " " << i;
    }
    for (int s = 1; s <= 2; ++s) {
      const VectorXd r = H.F.Residual[size_t(s - 1)];
      EXPECT_TRUE(H.B(s, 1).isApprox(-w[1] * r));
      if (R > 1) EXPECT_TRUE(H.B(s, 2).isApprox(-w[2] * r));
      if (R == 1) EXPECT_EQ(H.B(s, 2), r);  // kept as it was
      if (R == 3) EXPECT_TRUE(H.B(s, 3).isApprox(-r));
    }
    if (R < 3) EXPECT_EQ(H.B(1, 3), b3Before);
  }
}

TEST(TreeEquationHelpers, ProfileOfTheTreeRows) {
  THelpersTree H;
  H.Evaluate();
  CopySubsystemMassProfiles(1);
  int off = 0;
  for (const MatrixXd& M : H.F.Mass) {
    for (int i = 0; i < M.rows(); ++i) {
      int j = 0;
      while (M(i, j) == 0) ++j;
      EXPECT_EQ(H.F.Tree().GMassHor[off + i + 1], off + j + 1) << off + i + 1;
    }
    off += int(M.rows());
  }
}

// The lower rows of a symmetric tree equal the dense block diagonal, over
// stale entries; a kept decomposition leaves the matrix alone.
TEST(TreeEquationHelpers, SymmetricAssemblyEqualsTheDenseMatrix) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    THelpersTree H;
    TTreeInfo& t = H.F.Tree();
    UseJacobians = false;
    H.Evaluate();
    H.F.AllocMatrix();
    const int n = H.F.Size();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) t.GMassMatrix[i][j] = 7;
    t.MustMMClear = true;
    t.KeepDecomposition = keep;
    AssembleTreeMassMatrix(1);
    const MatrixXd K = H.F.TreeMatrix();
    for (int i = 1; i <= n; ++i) {
      int first = 1;
      while (K(i - 1, first - 1) == 0) ++first;
      if (!keep) EXPECT_EQ(t.GMassHor[i], first) << i;
      for (int j = 1; j <= i; ++j) EXPECT_EQ(t.GMassMatrix[i][j], keep ? 7.0 : K(i - 1, j - 1)) << i << " " << j;
    }
    UseJacobians = true;
  }
}

// An unsymmetric tree of two subsystems whose second subsystem's body is
// coupled with a body of the first: full rows with every subsystem block
// mirrored from its lower part, the row starts of the result, and the
// column ends of the profile widened by the coupling.
TEST(TreeEquationHelpers, UnsymmetricAssemblyWithCoupledBodies) {
  TEomTreeFixture F({3, 4});
  std::mt19937 rng(3);
  F.Mass = {ProfileSpd(3, rng), ProfileSpd(4, rng) + MatrixXd::Identity(4, 4)};
  F.Mass[1](0, 3) += 0.5;  // unsymmetric
  F.Mass[1](3, 0) = 0;
  F.Mass[1](2, 0) = F.Mass[1](0, 2) = 0;
  // Bodies: subsystem 1 has body 1 on coordinate 1 and body 2 on 2, 3;
  // body 1 of subsystem 2 (coordinates 3, 4) is coupled with body 2 of
  // subsystem 1.
  auto addBodies = [](TSimSubsystem& ss, const std::vector<std::vector<int>>& coords) {
    ss.ArrayOfBody.Add(new TSimRigidBody);
    for (const auto& c : coords) {
      auto* b = new TSimRigidBody;
      b->CoordArray = c;
      ss.ArrayOfBody.Add(b);
    }
    ss.SetTreeCounts(0, int(coords.size()), ss.SizeCount(), ss.VarCount());
  };
  addBodies(F.Sub(1), {{1}, {2, 3}});
  addBodies(F.Sub(2), {{3, 4}});
  F.Sub(2).ArrayOfBody.GetItem(1)->JIndexArray = {2};
  F.Sub(2).ArrayOfBody.GetItem(1)->JSubsArray = {1};
  UseJacobians = false;
  TreeEquationServices.EvaluateTreeEquations(1);
  TTreeInfo& t = F.Tree();
  ASSERT_FALSE(t.SimmetricMassMatrix());
  F.AllocMatrix();
  const int n = F.Size();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) t.GMassMatrix[i][j] = 7;
  AssembleTreeMassMatrix(1);
  MatrixXd K = MatrixXd::Zero(n, n);
  std::vector<int> first(size_t(n + 1));
  int off = 0;
  for (const MatrixXd& M : F.Mass) {
    const int m = int(M.rows());
    MatrixXd L = M.triangularView<Eigen::Lower>();
    K.block(off, off, m, m) = L + L.transpose() - MatrixXd(L.diagonal().asDiagonal());
    for (int i = 0; i < m; ++i) {
      int j = 0;
      while (M(i, j) == 0) ++j;
      first[size_t(off + i + 1)] = off + j + 1;
    }
    off += m;
  }
  first[6] = std::min(first[6], 2);
  first[7] = std::min(first[7], 2);
  for (int i = 1; i <= n; ++i) {
    int start = 1;
    while (start < i && K(i - 1, start - 1) == 0) ++start;
    EXPECT_EQ(t.GMassHor[i], start) << i;
    EXPECT_EQ(t.GMassVert[i], start) << i;
    int last = i;
    for (int r = i + 1; r <= n; ++r)
      if (first[size_t(r)] <= i) last = r;
    EXPECT_EQ(t.GMassHorRight[i], last) << i;
    for (int j = 1; j <= n; ++j) EXPECT_EQ(t.GMassMatrix[i][j], K(i - 1, j - 1)) << i << " " << j;
  }
  UseJacobians = true;
}

// What a library call saw of the data source.
struct TLibraryCall {
  std::string routine;
  int s = 0, code = 0;
  int kinem = 0, forces = 0, mass = 0;
  const void* matrix = nullptr;  // MMatrixPtr
  const void* apred = nullptr;   // APredVector
  bool predictor = false;
  bool operator==(const TLibraryCall&) const = default;
};

std::ostream& operator<<(std::ostream& o, const TLibraryCall& c) {
  return o << c.routine << " s" << c.s << " code " << c.code << " k" << c.kinem << " f" << c.forces << " m" << c.mass
           << (c.matrix ? " M" : "") << (c.apred ? " A" : "");
}

// Two subsystems behind a recording library: the passes in their order
// with the data-source flags of every call, the generalized forces taken
// off B2, the mass matrices cleared within their profile first, and the
// flags cleared on return; a NaN body force gives 1000000 and the message.
TEST(TreeEquationHelpers, EvaluationPassesAndTheirFlags) {
  for (bool nan : {false, true}) {
    SCOPED_TRACE(nan);
    TEomTreeFixture F({2, 3});
    TTreeInfo& t = F.Tree();
    CommonDataRec data;
    t.DataSource = &data;
    t.SetTime(0.25);
    for (int s = 1; s <= 2; ++s) {
      F.Sub(s).CoordForceArray.assign(size_t(F.Sub(s).SizeCount()), 0.5);
      F.Sub(s).SetTreeCounts(0, 2, F.Sub(s).SizeCount(), F.Sub(s).VarCount());
      for (int i = 1; i <= F.Sub(s).VarCount(); ++i) F.Sub(s).IntegrSet.accVec[i] = 9;
    }
    std::vector<TLibraryCall> calls;
    auto record = [&](const std::string& routine, int s, int code) {
      calls.push_back({routine, s, code, data.KinemCalculation, data.ForcesCalculation, data.MassMatrixCalculation,
                       data.MMatrixPtr.data(), data.APredVector.data(), t.PredictorMode});
    };
    for (int s = 1; s <= 2; ++s) {
      numerics::MatrRPtr M = t.SMassMatrix[size_t(s - 1)];
      for (int i = 1; i <= F.Sub(s).SizeCount(); ++i)
        for (int j = 1; j <= F.Sub(s).SizeCount(); ++j) M[i][j] = 3;
    }
    SubsLibraryRoutines.ParCalc = [&](double Time, int S, const std::vector<double>&) {
      EXPECT_EQ(Time, 0.25);
      record("ParCalc", S, 0);
    };
    SubsLibraryRoutines.AllCalc = [&](numerics::VectRPtr X, numerics::VectRPtr, int S, double, double) {
      EXPECT_EQ(X.data(), F.Sub(S).IntegrSet.pred_[1].data());
      if (data.APredVector) EXPECT_EQ(data.APredVector[1], 0);  // cleared before the call
      if (data.MassMatrixCalculation) {
        // The profile was cleared; the library writes the diagonal.
        EXPECT_EQ(data.MMatrixPtr[1][1], 0);
        for (int i = 1; i <= F.Sub(S).SizeCount(); ++i) data.MMatrixPtr[i][i] = 2;
      }
      record("AllCalc", S, 0);
      return S;
    };
    SubsLibraryRoutines.UserCalc = [&](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int S, int Code) {
      record("UserCalc", S, Code);
      return 0;
    };
    TreeEvaluationHooks.ComputeFirst = [&](TSimSubsystem& ss) { record("ComputeFirst", ss.ssIndex, 0); };
    TreeEvaluationHooks.TreeComputeForces = [&](int) { record("TreeComputeForces", 0, 0); };
    TreeEvaluationHooks.SubsEqCalc = [&](numerics::MatrRPtr, numerics::VectRPtr, numerics::VectRPtr,
                                         numerics::VectRPtr B, int S) {
      for (int i = 1; i <= F.Sub(S).SizeCount(); ++i) B[i] = 10 * S + i;
      record("SubsEqCalc", S, 0);
    };
    TreeEvaluationHooks.BodyForceIsNaN = [&](TSimSubsystem& ss, int b) { return nan && ss.ssIndex == 2 && b == 2; };
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::vector<std::string> messages;
    auto previous = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
      messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    SimulationErrorCode = 0;

    EvaluateTreeEquations(1);

    platform::SetMessageHandler(previous);
    const void* M1 = t.SMassMatrix[0].data();
    const void* M2 = t.SMassMatrix[1].data();
    const void* A1 = F.Sub(1).IntegrSet.accVec.data();
    const void* A2 = F.Sub(2).IntegrSet.accVec.data();
    const std::vector<TLibraryCall> expected = {
        {"ParCalc", 1, 0, 1, 0, 0, nullptr, nullptr, true},
        {"ComputeFirst", 1, 0, 1, 0, 0, nullptr, nullptr, true},
        {"AllCalc", 1, 0, 1, 0, 0, nullptr, A1, true},
        {"ParCalc", 2, 0, 1, 0, 0, nullptr, nullptr, true},
        {"ComputeFirst", 2, 0, 1, 0, 0, nullptr, nullptr, true},
        {"AllCalc", 2, 0, 1, 0, 0, nullptr, A2, true},
        {"UserCalc", 1, 190, 0, 0, 0, nullptr, nullptr, true},
        {"UserCalc", 2, 190, 0, 0, 0, nullptr, nullptr, true},
        {"TreeComputeForces", 0, 0, 0, 0, 0, nullptr, nullptr, true},
        {"UserCalc", 1, 191, 0, 1, 0, nullptr, A1, true},
        {"AllCalc", 1, 0, 0, 1, 0, nullptr, A1, true},
        {"UserCalc", 2, 191, 0, 1, 0, nullptr, A2, true},
        {"AllCalc", 2, 0, 0, 1, 0, nullptr, A2, true},
        {"AllCalc", 1, 0, 0, 0, 1, M1, A1, true},
        {"SubsEqCalc", 1, 0, 0, 1, 1, M1, nullptr, true},
        {"AllCalc", 2, 0, 0, 0, 1, M2, A2, true},
        {"SubsEqCalc", 2, 0, 0, 1, 1, M2, nullptr, true},
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k], expected[k]) << k;
    // Flags cleared, predictor mode left on.
    EXPECT_EQ(data.KinemCalculation, 0);
    EXPECT_EQ(data.ForcesCalculation, 0);
    EXPECT_EQ(data.MassMatrixCalculation, 0);
    EXPECT_FALSE(data.MMatrixPtr);
    EXPECT_FALSE(data.APredVector);
    EXPECT_TRUE(t.PredictorMode);
    // Generalized forces less the coordinate forces; the mass matrix within
    // its profile as the library wrote it.
    for (int s = 1; s <= 2; ++s)
      for (int i = 1; i <= F.Sub(s).SizeCount(); ++i) {
        EXPECT_EQ(t.SBVect[size_t(s - 1)][2][i], 10 * s + i - 0.5);
        EXPECT_EQ(t.SMassMatrix[size_t(s - 1)][i][i], 2);
      }
    EXPECT_EQ(SimulationErrorCode, nan ? 1000000 : 0);
    EXPECT_EQ(messages, nan ? std::vector<std::string>{"NAN detected in Forces"} : std::vector<std::string>{});
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    TreeEvaluationHooks = TTreeEvaluationHooks{};
    base::FreeLocalisedStrings();
    SimulationErrorCode = 0;
  }
}

// Three subsystems; the second answers -1: message 1139 names the code,
// error 1000, and the third is still called.
TEST(TreeEquationHelpers, UserRoutinesOfATree) {
  TEomTreeFixture F({2, 2, 2});
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> messages;
  auto previous = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  struct TCall {
    double* x;
    int s, code;
  };
  std::vector<TCall> calls;
  SubsLibraryRoutines.UserCalc = [&](numerics::VectRPtr X, numerics::VectRPtr, numerics::VectRPtr, int S, int Code) {
    calls.push_back({X.data(), S, Code});
    return S == 2 ? -1 : 10 * S;
  };
  SimulationErrorCode = 0;
  EXPECT_EQ(UserCalcTree(1, 190), 30);
  ASSERT_EQ(calls.size(), 3u);
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(calls[size_t(s - 1)].s, s);
    EXPECT_EQ(calls[size_t(s - 1)].code, 190);
    EXPECT_EQ(calls[size_t(s - 1)].x, F.Sub(s).IntegrSet.pred_[1].data());
  }
  EXPECT_EQ(SimulationErrorCode, 1000);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("190"), std::string::npos) << messages[0];
  EXPECT_FALSE(base::LocalisedStrings(1139).empty());
  platform::SetMessageHandler(previous);
  SubsLibraryRoutines = TSubsLibraryRoutines{};
  base::FreeLocalisedStrings();
  SimulationErrorCode = 0;
}

// The loop residual of the four-bar at angles t.
VectorXd Closure(const TFourBar& B, const VectorXd& t) {
  VectorXd r(2);
  r << B.a * std::cos(t[0]) + B.b * std::cos(t[1]) - B.c * std::cos(t[2]) - B.d,
      B.a * std::sin(t[0]) + B.b * std::sin(t[1]) - B.c * std::sin(t[2]);
  return r;
}

// A four-bar perturbed by 1e-2 in its angles and rates: a few projections
// close the loop and its rates below 1e-7; without Apply the state stays.
TEST(TreeEquationHelpers, CorrectionClosesAPerturbedFourBar) {
  TEomTreeFixture F({3});
  TFourBar B;
  B.Assemble(0.8);
  // Consistent rates: the crank turns at 1.5 rad/s.
  const MatrixXd G0 = B.ClosureRows();
  VectorXd td(3);
  td[0] = 1.5;
  td.tail(2) = G0.rightCols(2).fullPivLu().solve(-G0.col(0) * td[0]);
  const VectorXd t = B.t + VectorXd::Constant(3, 1e-2);
  td += VectorXd::Constant(3, 1e-2);
  for (int i = 1; i <= 3; ++i) {
    F.Sub(1).xss[1][i] = t[i - 1];
    F.Sub(1).xss[2][i] = td[i - 1];
  }
  auto state = [&](int m) {
    VectorXd v(3);
    for (int i = 1; i <= 3; ++i) v[i - 1] = F.Sub(1).xss[m][i];
    return v;
  };
  // The constraint blocks of the current state: rows G(t), right-hand sides
  // the loop residual and the rate residual G(t) t'.
  auto blocks = TreeEquationServices.ComputeTreeConstraintNorms;
  TreeEquationServices.ComputeTreeConstraintNorms = [&](int& nb, int itree, bool Prediction, bool Integration) {
    B.t = state(1);
    TEomBlock blk;
    blk.G = B.ClosureRows();
    blk.C = MatrixXd::Zero(2, 3);
    blk.C.col(0) = Closure(B, B.t);
    blk.C.col(1) = blk.G * state(2);
    F.Blocks = {blk};
    return blocks(nb, itree, Prediction, Integration);
  };
  F.Tree().SetCutForcesCalculation(true);

  // Without Apply: the corrections solve the linearised loop, the state stays.
  CorrectTreeConstraints(1, false);
  ASSERT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(state(1), t);
  EXPECT_EQ(state(2), td);
  const MatrixXd Gp = B.ClosureRows();
  EXPECT_LT((Gp * F.Corrections(1) + Closure(B, t)).norm(), 1e-12);
  EXPECT_LT((Gp * (td + F.Corrections(2))).norm(), 1e-12);
  EXPECT_TRUE(F.Tree().CutForcesCalculation());
  EXPECT_EQ(F.Tree().NRightEquations(), 2);
  EXPECT_EQ(F.Tree().ConstraintBlockCount(), 0);
  EXPECT_EQ(F.Expansions, 1);

  int calls = 0;
  double norm = 1;
  while (norm > 1e-7 && calls < 10) {
    CorrectTreeConstraints(1, true);
    ASSERT_EQ(SimulationErrorCode, 0);
    ++calls;
    B.t = state(1);
    norm = std::max(Closure(B, B.t).norm(), (B.ClosureRows() * state(2)).norm());
  }
  EXPECT_LE(calls, 4);
  EXPECT_LT(norm, 1e-7);
  // Only the dependent coordinates moved: one angle keeps its perturbed value.
  int kept = 0;
  for (int i = 0; i < 3; ++i) kept += state(1)[i] == t[i];
  EXPECT_EQ(kept, 1);
}

}  // namespace
