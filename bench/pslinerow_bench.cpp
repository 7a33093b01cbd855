// A row of K line nodes joined by K + 1 dynamic lines (1 m, 4 mm, two
// segments each) between two rigid chambers, the network that
// modules/pneumatics/network/tests/scripts/line_chain_model.sh writes for
// a run.
//
// BM_LineRowIteration/K: one Newton iteration of the lines' ODE system as
// a run makes it: the equations assembled into the matrix of the first
// tree's line solver (sim::TTreeInfo, full rows as a run's default) and
// solved by its profile LU. Each node's pressure is numbered right after
// its lines: the matrix is banded and the iteration grows as K.
//
// BM_LineRowFactor/K/former: the profile LU of that same matrix alone,
// its profile taken from its nonzeros, in the program's order (former=0)
// and in the former order (former=1): every line's states first, all the
// nodes' rows after them, so that every node's row and column reach back
// to its lines and the profile between them fills: that factorisation
// grows as K^3 (27 times per three times the nodes).
//
// Reference: BM_TridiagonalReference/K, a tridiagonal (Thomas) solve of as
// many unknowns as the row's system, linear in K.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/integrators/ODESolver.h"

using namespace zq::modules::pneumatics;
using zq::numerics::MatrRPtr;
using zq::numerics::VectIPtr;
using zq::numerics::VectRPtr;

namespace {

constexpr int kSegments = 2;

// The states of a row of K nodes: 2 x segments per line, one per node.
int RowSize(int K) { return 2 * kSegments * (K + 1) + K; }

struct TLineRow {
  TPneumaticSystem* S = nullptr;
  std::vector<TPSLine*> Lines;
  explicit TLineRow(int K) {
    if (!PSManager) PSManager = new TPSManager(nullptr);
    PSList().clear();
    Manager().PneumaticLineModel = plmDynamic;
    PSList().push_back(std::make_unique<TPneumaticSystem>(0));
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
      l->fData = {1, 4, 0.01, 1, double(kSegments)};
      l->SetNode(1, j == 0 ? static_cast<TPSCustomNode*>(ends[0]) : S->NodeList[size_t(j - 1)].get());
      l->SetNode(2, j == K ? static_cast<TPSCustomNode*>(ends[1]) : S->NodeList[size_t(j)].get());
      Lines.push_back(l);
    }
    S->SimulationStart(true);
    Manager().SimulationStart(true);
  }
  ~TLineRow() {
    Manager().SimulationStart(false);
    S->SimulationStart(false);
    PSList().clear();
  }
  // Flows along the row and a step's coefficient, in the solver's state.
  void SetFlows(zq::sim::TODESolver& Solver) const {
    Solver.Galpha = 2e-4;
    for (size_t j = 0; j < Lines.size(); ++j)
      for (int i = 0; i <= kSegments; ++i)
        if (const int q = Lines[j]->Dyn.QIndex[size_t(i)]) Solver.pred[q] = 1e-3 * (1 + 0.1 * i + 0.001 * double(j));
  }
};

// The manager's equations in the first tree's line solver, as the
// pneumatics' start-up installs them.
void InstallLineHooks() {
  zq::sim::TPneumaticHooks& h = zq::sim::PneumaticHooks;
  h = {};
  h.ODESize = [] { return Manager().ODESize(); };
  h.ODEErrorTolerance = [] { return 1e-4; };
  h.ProfiledMemory = [] { return Manager().ProfiledMemory; };
  h.InitODE = [](zq::sim::TODESolver& S, zq::numerics::TMatrixProfiled& M) {
    int index = 0;
    Manager().InitODE(S, M, index);
  };
  h.ComputeODEEquations = [](zq::sim::TODESolver& S, MatrRPtr M, VectRPtr B, bool ComputeMatrix) {
    Manager().ComputeEquations(S, M, B, ComputeMatrix);
  };
  zq::sim::CalculationKind = 0;
}

void BM_LineRowIteration(benchmark::State& State) {
  const int K = int(State.range(0));
  TLineRow row(K);
  InstallLineHooks();
  zq::sim::TTreeInfo tree;
  tree.SetODESolver();
  if (!tree.ODESolver) return State.SkipWithError("no line solver");
  zq::sim::TODESolver& S = *tree.ODESolver;
  row.SetFlows(S);
  zq::sim::SimulationErrorCode = 0;
  for (auto _ : State) {
    S.NIter = 1;
    S.onDoSolution(&S);
    benchmark::DoNotOptimize(S.DeltaX[1]);
  }
  if (zq::sim::SimulationErrorCode != 0) State.SkipWithError("singular");
  State.counters["unknowns"] = S.NEquations;
  State.SetComplexityN(K);
  zq::sim::PneumaticHooks = {};
}
BENCHMARK(BM_LineRowIteration)->Arg(100)->Arg(300)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

// Rows of n doubles over one block, 1-based.
struct TDense {
  explicit TDense(int N) : n(N), a(size_t(N) * size_t(N), 0.0), rows(size_t(N)) {
    for (int i = 0; i < N; ++i) rows[size_t(i)] = VectRPtr(a.data() + size_t(i) * size_t(N));
  }
  MatrRPtr M() { return MatrRPtr(rows.data()); }
  double& At(int i, int j) { return a[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  int n;
  std::vector<double> a;
  std::vector<VectRPtr> rows;
};

void BM_LineRowFactor(benchmark::State& State) {
  const int K = int(State.range(0));
  const bool former = State.range(1) != 0;
  TLineRow row(K);
  const int n = Manager().ODESize();
  zq::sim::TODESolver S(n);
  zq::numerics::TMatrixProfiled profile(n, MatrRPtr(), false, 0.0, true, 2);
  profile.GetMemProfiles();
  for (int i = 1; i <= n; ++i) profile.IndHorL[i] = profile.IndVertU[i] = profile.IndHorR[i] = i;
  int index = 0;
  Manager().InitODE(S, profile, index);
  for (int i = 1; i <= n; ++i) S.pred[i] = S.X[i];
  row.SetFlows(S);
  TDense A(n);
  std::vector<double> b(size_t(n), 0.0);
  Manager().ComputeEquations(S, A.M(), VectRPtr(b.data()), true);
  // The former order: the lines' states as they come, then the nodes.
  std::vector<int> to(size_t(n + 1), 0);
  std::vector<bool> isNode(size_t(n + 1), false);
  for (const auto& node : row.S->NodeList)
    if (node->ConstraintIndex > 0) isNode[size_t(node->ConstraintIndex)] = true;
  int at = 0;
  for (int i = 1; i <= n; ++i)
    if (!isNode[size_t(i)]) to[size_t(i)] = ++at;
  for (int i = 1; i <= n; ++i)
    if (isNode[size_t(i)]) to[size_t(i)] = ++at;
  TDense P(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) P.At(former ? to[size_t(i)] : i, former ? to[size_t(j)] : j) = A.At(i, j);
  // The profile from the nonzeros: each row's first column, each column's
  // first row.
  // Index 0 unused: rs[i] is row i's (the one-based pointers start at rs[1]).
  std::vector<int32_t> rs(size_t(n) + 1), cs(size_t(n) + 1);
  for (int i = 1; i <= n; ++i) {
    rs[size_t(i)] = cs[size_t(i)] = i;
    for (int j = 1; j < i; ++j)
      if (P.At(i, j) != 0) {
        rs[size_t(i)] = j;
        break;
      }
    for (int r = 1; r < i; ++r)
      if (P.At(r, i) != 0) {
        cs[size_t(i)] = r;
        break;
      }
  }
  TDense work(n);
  long envelope = 0;
  for (int i = 1; i <= n; ++i) envelope += 2 * i - rs[size_t(i)] - cs[size_t(i)] + 1;
  for (auto _ : State) {
    State.PauseTiming();
    work.a = P.a;
    State.ResumeTiming();
    int status = 0;
    zq::numerics::ProfileLUDecompose(work.M(), n, status, VectIPtr(rs.data() + 1), VectIPtr(cs.data() + 1));
    if (status != 0) State.SkipWithError("singular");
    benchmark::DoNotOptimize(work.a.data());
  }
  State.counters["unknowns"] = n;
  State.counters["envelope"] = double(envelope);
  State.SetComplexityN(K);
}
BENCHMARK(BM_LineRowFactor)
    ->ArgsProduct({{30, 100, 300}, {0, 1}})
    ->ArgNames({"nodes", "former"})
    ->Unit(benchmark::kMicrosecond);

// Reference: a tridiagonal system of as many unknowns by the Thomas
// algorithm.
void BM_TridiagonalReference(benchmark::State& State) {
  const int n = RowSize(int(State.range(0)));
  const size_t m = static_cast<size_t>(n);
  std::vector<double> a(m, -1), b(m, 4), c(m, -1), d(m, 1), cp(m), dp(m);
  for (auto _ : State) {
    cp[0] = c[0] / b[0];
    dp[0] = d[0] / b[0];
    for (int i = 1; i < n; ++i) {
      const double m = b[size_t(i)] - a[size_t(i)] * cp[size_t(i - 1)];
      cp[size_t(i)] = c[size_t(i)] / m;
      dp[size_t(i)] = (d[size_t(i)] - a[size_t(i)] * dp[size_t(i - 1)]) / m;
    }
    for (int i = n - 2; i >= 0; --i) dp[size_t(i)] -= cp[size_t(i)] * dp[size_t(i + 1)];
    benchmark::DoNotOptimize(dp.data());
  }
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_TridiagonalReference)->Arg(100)->Arg(300)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
