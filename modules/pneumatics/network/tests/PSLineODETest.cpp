// The dynamic lines inside a run: the manager's ODE system (its size, the
// lines it exports, the line nodes' algebraic states), the corrector limit
// it sets for the run, the chambers' share in the lines' rows, and the
// tree's solver of that system (assembly, profile LU, a singular matrix).

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::modules::pneumatics::testing {
namespace {

using numerics::MatrRPtr;
using numerics::VectRPtr;

constexpr double R = 287.058, T0 = 293.15, Patm = 101325;

using LineODE = PneumaticsTest;

// Chamber A - line (NA segments) - Node 1 - line (NB segments) - chamber B,
// and a third line from A to B of 0.05 mm (disabled).
struct TLineNetwork {
  TPneumaticSystem* S;
  TPSRigidChamber* A;
  TPSRigidChamber* B;
  TPSLine* L1;
  TPSLine* L2;
  TPSLine* Thin;
  TLineNetwork(int NA, int NB) {
    PSList().push_back(std::make_unique<TPneumaticSystem>(int(PSList().size())));
    S = PSList().back().get();
    S->TreeTimes = [] { return TPSStepTimes{0, 0, 0}; };
    A = AddChamber(0.001, 500000);
    B = AddChamber(0.002, 0);
    S->SetNNodes(1);
    L1 = AddLine(A, S->NodeList[0].get(), 1, 4, NA);
    L2 = AddLine(S->NodeList[0].get(), B, 1, 4, NB);
    Thin = AddLine(A, B, 1, 0.05, 5);
  }
  TPSRigidChamber* AddChamber(double V, double Gauge) {
    S->RigidChamberList.push_back(std::make_unique<TPSRigidChamber>(S));
    TPSRigidChamber* c = S->RigidChamberList.back().get();
    c->SetVolume(V);
    c->Pressure0 = Gauge;
    c->n = 1;
    return c;
  }
  TPSLine* AddLine(TPSCustomNode* From, TPSCustomNode* To, double L, double Dmm, int N) {
    S->LineList.push_back(std::make_unique<TPSLine>(S));
    TPSLine* l = S->LineList.back().get();
    l->fData = {L, Dmm, 0.01, 1, double(N)};
    l->SetNode(1, From);
    l->SetNode(2, To);
    return l;
  }
};

struct TModelCase {
  TPneumaticLineModel Model;
  int Size;  // the ODE system's size
  int Node;  // the line node's ConstraintIndex
};

// Only the dynamic model has an ODE system: the two enabled lines' states
// (2N each, both ends at nodes) and then the line node's pressure; the
// disabled line has none.
TEST_F(LineODE, OnlyTheDynamicModelHasAnODESystem) {
  const TModelCase cases[] = {
      {plmAtlas, 0, -1}, {plmFM, 0, -1}, {plmDarcyWeisbach, 0, -1}, {plmDynamic, 2 * 4 + 2 * 6 + 1, 21}};
  for (const auto& c : cases) {
    PSList().clear();
    Manager().PneumaticLineModel = c.Model;
    TLineNetwork net(4, 6);
    net.S->SimulationStart(true);
    Manager().SimulationStart(true);
    EXPECT_EQ(Manager().ODESize(), c.Size) << c.Model;
    EXPECT_EQ(Manager().UseODESolver(), c.Size > 0) << c.Model;
    EXPECT_EQ(net.S->NodeList[0]->ConstraintIndex, c.Node) << c.Model;
    EXPECT_EQ(net.A->ConstraintIndex, -1) << c.Model;
    const std::vector<TPSLine*> exported = Manager().ExportDynamicLineList(PSList());
    if (c.Model == plmDynamic) {
      ASSERT_EQ(exported.size(), 2u);
      EXPECT_EQ(exported[0], net.L1);
      EXPECT_EQ(exported[1], net.L2);
      EXPECT_EQ(Manager().DynamicLineList, exported);
      EXPECT_EQ(net.Thin->ODESize(), 0);
    } else {
      EXPECT_TRUE(exported.empty()) << c.Model;
    }
    Manager().SimulationStart(false);
    net.S->SimulationStart(false);
  }
  // A disabled system exports nothing.
  PSList().clear();
  Manager().PneumaticLineModel = plmDynamic;
  TLineNetwork net(4, 6);
  net.S->Enabled = false;
  EXPECT_TRUE(Manager().ExportDynamicLineList(PSList()).empty());
  EXPECT_EQ(net.S->ConstraintSize(), 0);
}

struct TLimitCase {
  double Setting;
  TPneumaticLineModel Model;
  int InRun;
};

// The run's corrector limit becomes "nmax_iter" (rounded, kept in 1..10)
// under the dynamic model only, and comes back at the stop.
TEST_F(LineODE, TheRunsCorrectorLimitIsTheDynamicLinesOne) {
  const int before = sim::SolverSettings.parkmaxiter;
  const TLimitCase cases[] = {
      {0, plmDynamic, 1}, {12.6, plmDynamic, 10}, {3, plmDynamic, 3}, {3, plmAtlas, 2}, {7, plmFM, 2}};
  for (const auto& c : cases) {
    sim::SolverSettings.parkmaxiter = 2;
    Manager().PneumaticLineModel = c.Model;
    Manager().SetRealValues(1, c.Setting);
    Manager().SimulationStart(true);
    EXPECT_EQ(sim::SolverSettings.parkmaxiter, c.InRun) << c.Setting << " model " << c.Model;
    EXPECT_EQ(Manager().NormalNMaxIterDynLines, 2);
    Manager().SimulationStart(false);
    EXPECT_EQ(sim::SolverSettings.parkmaxiter, 2) << c.Setting;
  }
  // A stop without a start leaves the limit alone.
  sim::SolverSettings.parkmaxiter = 4;
  Manager().SimulationStart(false);
  EXPECT_EQ(sim::SolverSettings.parkmaxiter, 4);
  sim::SolverSettings.parkmaxiter = before;
}

// The chamber at a line's end: over a step h its air changes by the end
// flow times h / 2 (trapezoidal), and its isothermal pressure p = m R T / V
// by R T / V per kg.
TEST_F(LineODE, AChamberGivesTheLineHowItsPressureFollowsTheEndFlow) {
  Manager().PneumaticLineModel = plmDynamic;
  TLineNetwork net(4, 6);
  const double h = 1e-3;
  net.S->TreeTimes = [h] { return TPSStepTimes{h, 0, h}; };
  net.S->SimulationStart(true);
  TPSLine direct(net.S);
  direct.SetNode(1, net.A);
  direct.SetNode(2, net.B);
  net.A->ComputeFlowJacobians(direct);
  net.B->ComputeFlowJacobians(direct);
  const double RT = R * (Manager().T_Envir() + 273.15);
  EXPECT_NEAR(direct.Dyn.dPStartDq, -RT / 0.001 * h / 2, 1e-9 * RT / 0.001 * h);
  EXPECT_NEAR(direct.Dyn.dPEndDq, RT / 0.002 * h / 2, 1e-9 * RT / 0.002 * h);
}

// The flow rows at the line's ends, where the end pressure is a chamber's
// that follows the end flow (P_0 by dPStartDq per unit of Q_0, P_N by
// dPEndDq per unit of Q_N): their diagonal equals the forward difference of
// the row's right-hand side with the end pressure moved along.
TEST_F(LineODE, TheEndFlowRowsFollowTheChambersPressure) {
  for (bool atlas : {false, true}) {
    TPSDynamicLine L;
    L.Setup(2, 0.004, 0.01, 1, 6, Patm);
    L.AtlasFriction = atlas;
    L.UpstreamState = [](double& p1, double& rho1) {
      p1 = 3e5;
      rho1 = p1 / (R * T0);
    };
    L.PBaundaryCondition = lbcBoth;
    L.SetIndices();
    const int N = L.NSegments();
    for (int i = 0; i <= N; ++i) {
      L.PArr[size_t(i)] = 3e5 - 2e4 * i;
      L.QArr[size_t(i)] = (2 + 0.5 * i) * 1e-3;
    }
    L.dPStartDq = -4.2e4 * 1e3;
    L.dPEndDq = 2.1e4 * 1e3;
    const int n = L.ODESize();
    const double alpha = 1e-4;
    std::vector<double> rows(size_t(n * n), 0.0), B(static_cast<size_t>(n)), B1(static_cast<size_t>(n));
    std::vector<VectRPtr> ptrs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ptrs[size_t(i)] = VectRPtr(rows.data() + size_t(i * n));
    L.ComputeEquations(alpha, MatrRPtr(ptrs.data()), VectRPtr(B.data()), VectRPtr(), true);
    for (int end : {0, N}) {
      const int k = L.QIndex[size_t(end)];
      const double dq = 1e-9;
      TPSDynamicLine Lh = L;
      Lh.QArr[size_t(end)] += dq;
      Lh.PArr[size_t(end)] += (end == 0 ? L.dPStartDq : L.dPEndDq) * dq;
      std::vector<double> dummy(size_t(n * n), 0.0);
      std::vector<VectRPtr> dptrs(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) dptrs[size_t(i)] = VectRPtr(dummy.data() + size_t(i * n));
      Lh.ComputeEquations(alpha, MatrRPtr(dptrs.data()), VectRPtr(B1.data()), VectRPtr(), false);
      const double fd = (B1[size_t(k - 1)] - B[size_t(k - 1)]) / dq;
      const double diag = rows[size_t((k - 1) * n + (k - 1))] - 1;
      EXPECT_NEAR(diag, fd, 1e-5 * std::fabs(fd)) << "end " << end << " atlas " << atlas;
    }
  }
}

// A line node no dynamic line reaches keeps its start pressure; one that
// lines reach balances their end flows.
TEST_F(LineODE, ALineNodeBalancesTheEndFlowsOfItsLines) {
  Manager().PneumaticLineModel = plmDynamic;
  TLineNetwork net(3, 3);
  net.S->SimulationStart(true);
  Manager().SimulationStart(true);
  const int size = Manager().ODESize();
  sim::TODESolver S(size);
  numerics::TMatrixProfiled profile(size, MatrRPtr(), false, 0.0, true, 2);
  profile.GetMemProfiles();
  for (int i = 1; i <= size; ++i) profile.IndHorL[i] = profile.IndVertU[i] = i;
  int index = 0;
  Manager().InitODE(S, profile, index);
  EXPECT_EQ(index, size - 1);
  TPSNode& node = *net.S->NodeList[0];
  const int c = node.ConstraintIndex;
  ASSERT_EQ(c, size);
  // The node's state is its start pressure (the mean of its chambers'),
  // outside the error norm; its row and column reach the first line state.
  EXPECT_DOUBLE_EQ(S.X[c], (601325.0 + Patm) / 2);
  EXPECT_EQ(S.Weights[c], 0);
  EXPECT_EQ(profile.IndHorL[c], 1);
  EXPECT_EQ(profile.IndVertU[c], 1);
  EXPECT_EQ(profile.IndHorR[1], c);
  // The first line's pressures start linear from chamber A to the node.
  EXPECT_DOUBLE_EQ(S.X[net.L1->Dyn.PIndex[1]], 601325 + (S.X[c] - 601325) / 3);
  net.L1->Dyn.QArr.back() = 0.004;
  net.L2->Dyn.QArr.front() = 0.001;
  std::vector<double> rows(size_t(size * size), 0.0), B(static_cast<size_t>(size), 0.0);
  std::vector<VectRPtr> ptrs(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) ptrs[size_t(i)] = VectRPtr(rows.data() + size_t(i * size));
  MatrRPtr M(ptrs.data());
  node.ComputeODEConstraint(S, M, VectRPtr(B.data()), true);
  EXPECT_DOUBLE_EQ(B[size_t(c - 1)], 0.004 - 0.001);
  EXPECT_EQ(M[c][net.L1->Dyn.QIndex.back()], 1);
  EXPECT_EQ(M[c][net.L2->Dyn.QIndex.front()], -1);
  // Without lines: the node's row holds its start pressure.
  node.LocalLineList.clear();
  std::fill(rows.begin(), rows.end(), 0.0);
  node.Pressure0 = 2e5;
  node.SetPressure(2e5 + Patm + 300);
  S.Galpha = 0.5;
  S.fCorr1[c] = 7;
  node.ComputeODEConstraint(S, M, VectRPtr(B.data()), true);
  EXPECT_DOUBLE_EQ(B[size_t(c - 1)], 7 + 300 * 0.5);
  EXPECT_EQ(M[c][c], 1);
  Manager().SimulationStart(false);
  net.S->SimulationStart(false);
}

// x = A^-1 b by dense elimination with partial pivoting (A n x n, by rows).
std::vector<double> DenseSolve(std::vector<double> a, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
    for (size_t j = 0; j < n; ++j) std::swap(a[c * n + j], a[p * n + j]);
    std::swap(b[c], b[p]);
    for (size_t r = c + 1; r < n; ++r) {
      const double f = a[r * n + c] / a[c * n + c];
      for (size_t j = c; j < n; ++j) a[r * n + j] -= f * a[c * n + j];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  for (size_t i = n; i-- > 0;) {
    double s = b[i];
    for (size_t j = i + 1; j < n; ++j) s -= a[i * n + j] * x[j];
    x[i] = s / a[i * n + i];
  }
  return x;
}

// Chamber A - K + 1 lines of N segments - chamber B, the lines meeting at
// K line nodes in a row.
struct TLineRow {
  TPneumaticSystem* S;
  std::vector<TPSLine*> Lines;
  TLineRow(int K, int N) {
    PSList().push_back(std::make_unique<TPneumaticSystem>(int(PSList().size())));
    S = PSList().back().get();
    S->TreeTimes = [] { return TPSStepTimes{1e-3, 0, 1e-3}; };
    TPSRigidChamber* ends[2];
    for (int i = 0; i < 2; ++i) {
      S->RigidChamberList.push_back(std::make_unique<TPSRigidChamber>(S));
      ends[i] = S->RigidChamberList.back().get();
      ends[i]->SetVolume(0.001 * (i + 1));
      ends[i]->Pressure0 = i == 0 ? 500000 : 0;
      ends[i]->n = 1;
    }
    S->SetNNodes(K);
    for (int j = 0; j <= K; ++j) {
      S->LineList.push_back(std::make_unique<TPSLine>(S));
      TPSLine* l = S->LineList.back().get();
      l->fData = {0.5, 4, 0.01, 1, double(N)};
      l->SetNode(1, j == 0 ? static_cast<TPSCustomNode*>(ends[0]) : S->NodeList[size_t(j - 1)].get());
      l->SetNode(2, j == K ? static_cast<TPSCustomNode*>(ends[1]) : S->NodeList[size_t(j)].get());
      Lines.push_back(l);
    }
  }
};

// A row of line nodes: each node's pressure is numbered right after the
// last of its lines, so that its row and column reach back over its own
// two lines only, whatever the length of the row. A line between two
// nodes has 2N states (its inner pressures and all its flows); line j
// follows the j - 1 lines and the j - 2 nodes before it, node k follows
// line k + 1. Every element the equations write lies in the profile, and
// the tree's profile factorisation (full rows and packed) gives minus the
// dense elimination's solution, also when the matrix is built again over
// its factors.
TEST_F(LineODE, LineNodesInARowSitBesideTheirLinesAndTheProfileSolvesTheSystem) {
  constexpr int K = 5, N = 3;
  Manager().PneumaticLineModel = plmDynamic;
  TLineRow row(K, N);
  row.S->SimulationStart(true);
  Manager().SimulationStart(true);
  const int size = Manager().ODESize();
  ASSERT_EQ(size, 2 * N * (K + 1) + K);
  for (int k = 1; k <= K; ++k) EXPECT_EQ(row.S->NodeList[size_t(k - 1)]->ConstraintIndex, 2 * N * (k + 1) + k) << k;
  auto lineStart = [](int j) { return 2 * N * (j - 1) + std::max(0, j - 2); };

  const sim::TPneumaticHooks saved = sim::PneumaticHooks;
  const int kind = sim::CalculationKind;
  sim::CalculationKind = 0;
  bool packed = false;
  sim::TPneumaticHooks& h = sim::PneumaticHooks;
  h = {};
  h.ODESize = [] { return Manager().ODESize(); };
  h.ODEErrorTolerance = [] { return 1e-4; };
  h.ProfiledMemory = [&packed] { return packed; };
  h.InitODE = [](sim::TODESolver& S, numerics::TMatrixProfiled& M) {
    int index = 0;
    Manager().InitODE(S, M, index);
  };
  h.ComputeODEEquations = [](sim::TODESolver& S, MatrRPtr M, VectRPtr B, bool ComputeMatrix) {
    Manager().ComputeEquations(S, M, B, ComputeMatrix);
  };
  for (bool p : {false, true}) {
    packed = p;
    sim::SimulationErrorCode = 0;
    sim::TTreeInfo tree;
    tree.SetODESolver();
    ASSERT_TRUE(tree.ODESolver) << p;
    numerics::TMatrixProfiled& M = *tree.ODEMatrix;
    sim::TODESolver& S = *tree.ODESolver;
    for (int j = 1; j <= K + 1; ++j) EXPECT_EQ(row.Lines[size_t(j - 1)]->Dyn.StartIndex, lineStart(j)) << j;
    for (int k = 1; k <= K; ++k) {
      const int c = row.S->NodeList[size_t(k - 1)]->ConstraintIndex;
      EXPECT_EQ(M.IndHorL[c], lineStart(k) + 1) << k;
      EXPECT_EQ(M.IndVertU[c], lineStart(k) + 1) << k;
    }
    // Flows along the row, a step's coefficient.
    S.Galpha = 2e-4;
    for (int j = 1; j <= K + 1; ++j)
      for (int i = 0; i <= N; ++i)
        if (const int q = row.Lines[size_t(j - 1)]->Dyn.QIndex[size_t(i)]) S.pred[q] = 1e-3 * (1 + 0.1 * i + 0.01 * j);
    std::vector<double> a(size_t(size * size), 0.0), b(size_t(size), 0.0);
    std::vector<VectRPtr> rows(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) rows[size_t(i)] = VectRPtr(a.data() + size_t(i * size));
    Manager().ComputeEquations(S, MatrRPtr(rows.data()), VectRPtr(b.data()), true);
    for (int i = 1; i <= size; ++i)
      for (int j = 1; j <= size; ++j) {
        if (a[size_t((i - 1) * size + j - 1)] == 0) continue;
        if (j < i) EXPECT_GE(j, M.IndHorL[i]) << "row " << i << " column " << j;
        if (j > i) EXPECT_GE(i, M.IndVertU[j]) << "row " << i << " column " << j;
      }
    const std::vector<double> x = DenseSolve(a, b);
    double largest = 0;
    for (double v : x) largest = std::max(largest, std::fabs(v));
    ASSERT_GT(largest, 0);
    for (int build = 1; build <= 2; ++build) {
      S.NIter = 1;
      S.onDoSolution(&S);
      ASSERT_EQ(sim::SimulationErrorCode, 0) << p;
      for (int i = 1; i <= size; ++i)
        EXPECT_NEAR(S.DeltaX[i], -x[size_t(i - 1)], 1e-9 * std::fabs(x[size_t(i - 1)]) + 1e-12 * largest)
            << (p ? "packed" : "full rows") << " build " << build << " row " << i;
    }
  }
  sim::PneumaticHooks = saved;
  sim::CalculationKind = kind;
  sim::SimulationErrorCode = 0;
  Manager().SimulationStart(false);
  row.S->SimulationStart(false);
}

// ---------------------------------------------------------------- the tree's solver

// The tree's solver with hooks of the test: an "arrow" system (tridiagonal,
// with a last row and column reaching every state, as a line node's
// constraint does) whose matrix and right-hand side the test chooses.
class TreeSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    fSaved = sim::PneumaticHooks;
    fKind = sim::CalculationKind;
    fIter = sim::SolverSettings.parkmaxiter;
    sim::CalculationKind = 0;
    sim::SimulationErrorCode = 0;
    (void)sim::TakeRunErrorText();
    sim::TPneumaticHooks& h = sim::PneumaticHooks;
    h = {};
    h.ODESize = [this] { return n; };
    h.ODEErrorTolerance = [] { return 2e-4; };
    h.ProfiledMemory = [this] { return Packed; };
    h.InitODE = [this](sim::TODESolver& S, numerics::TMatrixProfiled& M) {
      for (int i = 1; i <= n; ++i) {
        S.X[i] = 10.0 * i;
        M.IndHorL[i] = i == n ? 1 : std::max(1, i - 1);
        M.IndVertU[i] = i == n ? 1 : std::max(1, i - 1);
      }
    };
    h.ComputeODEEquations = [this](sim::TODESolver&, MatrRPtr M, VectRPtr B, bool ComputeMatrix) {
      MatrixCalls.push_back(ComputeMatrix);
      for (int i = 1; i <= n; ++i) B[i] = Rhs[size_t(i - 1)];
      if (!ComputeMatrix) return;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
          if (A(i, j) != 0) M[i][j] = A(i, j);
    };
  }
  void TearDown() override {
    sim::PneumaticHooks = fSaved;
    sim::CalculationKind = fKind;
    sim::SolverSettings.parkmaxiter = fIter;
    sim::SimulationErrorCode = 0;
    (void)sim::TakeRunErrorText();
  }
  // The arrow matrix's element (i, j); Singular makes row 2 a copy of row 1.
  double A(int i, int j) const {
    if (Singular && i == 2) i = 1;
    if (i == j) return 4 + i;
    if (std::abs(i - j) == 1) return -1 - 0.1 * i;
    if (i == n || j == n) return 0.5 + 0.01 * (i + j);
    return 0;
  }
  // x = A^-1 b by dense elimination with partial pivoting.
  std::vector<double> Dense(std::vector<double> b) const {
    std::vector<std::vector<double>> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a[size_t(i - 1)][size_t(j - 1)] = A(i, j);
    for (int c = 0; c < n; ++c) {
      int p = c;
      for (int r = c + 1; r < n; ++r)
        if (std::fabs(a[size_t(r)][size_t(c)]) > std::fabs(a[size_t(p)][size_t(c)])) p = r;
      std::swap(a[size_t(c)], a[size_t(p)]);
      std::swap(b[size_t(c)], b[size_t(p)]);
      for (int r = c + 1; r < n; ++r) {
        const double f = a[size_t(r)][size_t(c)] / a[size_t(c)][size_t(c)];
        for (int j = c; j < n; ++j) a[size_t(r)][size_t(j)] -= f * a[size_t(c)][size_t(j)];
        b[size_t(r)] -= f * b[size_t(c)];
      }
    }
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
      double s = b[size_t(i)];
      for (int j = i + 1; j < n; ++j) s -= a[size_t(i)][size_t(j)] * x[size_t(j)];
      x[size_t(i)] = s / a[size_t(i)][size_t(i)];
    }
    return x;
  }

  int n = 7;
  bool Packed = false;
  bool Singular = false;
  std::vector<double> Rhs{1, -2, 3, 0.5, -1, 2, 4};
  std::vector<bool> MatrixCalls;

 private:
  sim::TPneumaticHooks fSaved;
  int fKind = 0, fIter = 0;
};

// Full rows or packed profiles: the solver starts from the hooks' state with
// the run's settings, and its correction is minus the solution of the
// assembled system, as a dense elimination gives it.
TEST_F(TreeSolver, TheCorrectionIsMinusTheSolutionOfTheAssembledSystem) {
  for (bool packed : {false, true}) {
    Packed = packed;
    sim::SolverSettings.parkmaxiter = 6;
    sim::TTreeInfo tree;
    tree.SetODESolver();
    ASSERT_TRUE(tree.ODESolver) << packed;
    sim::TODESolver& S = *tree.ODESolver;
    EXPECT_EQ(S.NEquations, n);
    EXPECT_EQ(tree.ODEMatrix->ProfiledMemory, packed);
    EXPECT_TRUE(tree.PSKeepDecomposition);
    EXPECT_DOUBLE_EQ(S.SolverError, 2e-4);
    EXPECT_EQ(S.NIterMax, 6);
    EXPECT_DOUBLE_EQ(S.MaxStep, 0.01);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(S.X[i], 10.0 * i);
      EXPECT_EQ(S.pred[i], 10.0 * i);
    }
    S.NIter = 1;
    S.onDoSolution(&S);
    ASSERT_EQ(sim::SimulationErrorCode, 0);
    const std::vector<double> x = Dense(Rhs);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(S.DeltaX[i], -x[size_t(i - 1)], 1e-12) << packed << " row " << i;
    // A later iteration keeps the decomposition: a new right-hand side only.
    Rhs[2] = -7;
    S.NIter = 2;
    S.onDoSolution(&S);
    const std::vector<double> x2 = Dense(Rhs);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(S.DeltaX[i], -x2[size_t(i - 1)], 1e-12) << packed << " row " << i;
    Rhs[2] = 3;
    tree.FreeODESolver();
    EXPECT_FALSE(tree.ODESolver);
    EXPECT_FALSE(tree.ODEMatrix);
  }
  EXPECT_EQ(MatrixCalls, (std::vector<bool>{true, false, true, false}));
}

// Without kept decomposition every iteration builds the matrix anew.
TEST_F(TreeSolver, WithoutKeptDecompositionEveryIterationBuilds) {
  sim::TTreeInfo tree;
  tree.SetODESolver();
  ASSERT_TRUE(tree.ODESolver);
  tree.PSKeepDecomposition = false;
  sim::TODESolver& S = *tree.ODESolver;
  for (int it = 1; it <= 3; ++it) {
    S.NIter = it;
    S.onDoSolution(&S);
  }
  EXPECT_EQ(MatrixCalls, (std::vector<bool>{true, true, true}));
}

// A singular matrix stops the run with error 1000 and its own message; the
// solver takes no correction, so no state becomes no number.
TEST_F(TreeSolver, ASingularMatrixStopsTheRunWithoutACorrection) {
  Singular = true;
  sim::TTreeInfo tree;
  tree.SetODESolver();
  ASSERT_TRUE(tree.ODESolver);
  sim::TODESolver& S = *tree.ODESolver;
  for (int i = 1; i <= n; ++i) S.DeltaX[i] = 99;
  S.NIter = 1;
  S.onDoSolution(&S);
  EXPECT_EQ(sim::SimulationErrorCode, 1000);
  EXPECT_EQ(sim::TakeRunErrorText(), 92645);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(S.DeltaX[i], 0) << i;
  // The solver's own iteration leaves the state as it was.
  sim::SimulationErrorCode = 0;
  S.NIter = 0;
  for (int i = 1; i <= n; ++i) S.pred[i] = S.X[i];
  EXPECT_TRUE(S.DoSingleIter());
  EXPECT_EQ(sim::SimulationErrorCode, 1000);
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(std::isfinite(S.pred[i]) && S.pred[i] == 10.0 * i) << i;
}

// No solver outside a time integration, without pneumatic equations, or for
// a tree other than the first.
TEST_F(TreeSolver, NoSolverWithoutPneumaticEquationsOrOutsideATimeIntegration) {
  sim::TTreeInfo tree;
  sim::CalculationKind = 3;
  tree.SetODESolver();
  EXPECT_FALSE(tree.ODESolver);
  sim::CalculationKind = 0;
  n = 0;
  tree.SetODESolver();
  EXPECT_FALSE(tree.ODESolver);
  sim::PneumaticHooks.ODESize = nullptr;
  tree.SetODESolver();
  EXPECT_FALSE(tree.ODESolver);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
