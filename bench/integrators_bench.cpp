// The overhead of the multistep integrators (BDF, ABM and the Park tree
// step) per accepted step, without the
// cost of the equations: one tree of one subsystem of N coordinates, a solver
// stand-in in O(N) (the Park step: the corrections of free flight; BDF and
// ABM: x'' = -x in every coordinate, so that their order rises to the
// maximum q, reported as the mean order of the timed steps). The work per
// step is expected to grow linearly with N and with q. The reference is one
// pass of y += a*x over the same number of values as the state (2N), the
// floor of any step.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/integration/integrators/TreeSteps.h"

using namespace zq;
using namespace zq::sim;

namespace {

struct FlightTree {
  std::unique_ptr<TSimSubsystem> sub;
  TTreeInfo* tree = nullptr;

  explicit FlightTree(int n) {
    InitMainObjectUnit();
    SimulationErrorCode = 0;
    sub = std::make_unique<TSimSubsystem>();
    sub->ssIndex = 1;
    sub->SetTreeCounts(0, 0, n, n);
    sub->SubsInitialAllocMem();
    SimSubsystems.assign(1, nullptr);
    SimSubsystems.push_back(sub.get());
    tree = new TTreeInfo;
    TreeList->Add(tree);
    // The tree's own matrices are not needed by the stand-in solver.
    tree->NSubsTree = 1;
    tree->ISubsTree = {1};
    tree->SetNRightEquations(2);
    for (int i = 1; i <= n; ++i) {
      sub->xss[1][i] = 0;
      sub->xss[2][i] = 1;
    }
    TreeStepSolver = [this](int, double) {
      IntegrRec& r = sub->IntegrSet;
      const int m = sub->SizeCount();
      for (int i = 1; i <= m; ++i) {
        r.dx[1][i] = r.f_corr[1][i];
        r.dx[2][i] = r.f_corr[2][i];
        r.dx[3][i] = 0;
      }
    };
  }
  // The stand-in solves x'' = -x in every coordinate instead (unit mass,
  // the matrix 1 + GAlpha2 per coordinate, still O(N)): a smooth motion whose
  // error test lets the order rise to its maximum.
  void Oscillate() {
    for (int i = 1; i <= sub->SizeCount(); ++i) {
      sub->xss[1][i] = 1;
      sub->xss[2][i] = 0;
    }
    TreeStepSolver = [this](int, double) {
      IntegrRec& r = sub->IntegrSet;
      const int m = sub->SizeCount();
      const double g2 = tree->_GAlpha2(), g1 = tree->_GAlpha();
      const double k = 1 / (1 + g2), w[4] = {0, g2, g1, 1};
      for (int i = 1; i <= m; ++i) {
        const double a = -r.pred_[1][i];
        for (int e = 1; e <= tree->NRightEquations(); ++e) r.dx[e][i] = (r.f_corr[e][i] + w[e] * a) * k;
      }
    };
  }
  ~FlightTree() {
    ResetTreeStepSolver();
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
};

void BM_BdfStep(benchmark::State& state) {
  const int n = int(state.range(0));
  const int q = int(state.range(1));
  FlightTree t(n);
  t.Oscillate();
  ErrorTolerance = 1e-10;
  OutputStep = 0.1;
  SolverSettings.bdfmaxorder = q;
  RestartTreeIntegration(1);
  // Reach the maximum order before timing.
  for (int k = 0; k < 300 && t.tree->Method() < q; ++k) {
    BDFTreeStep(1);
    if (t.tree->Method() == 1) BDFStartShift(1);
  }
  double orders = 0;
  for (auto _ : state) {
    BDFTreeStep(1);
    if (t.tree->Method() == 1) BDFStartShift(1);
    orders += t.tree->Method();
    benchmark::DoNotOptimize(t.sub->xss[1][1]);
  }
  state.counters["order"] = orders / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AbmStep(benchmark::State& state) {
  const int n = int(state.range(0));
  const int q = int(state.range(1));
  FlightTree t(n);
  t.Oscillate();
  ErrorTolerance = 1e-10;
  OutputStep = 0.1;
  SolverSettings.abmmaxorder = q;
  RestartTreeIntegration(1);
  for (int k = 0; k < 300 && t.tree->Method() < q; ++k) {
    ABMTreeStep(1);
    if (t.tree->Method() < 3) ABMStartShift(1);
  }
  double orders = 0;
  for (auto _ : state) {
    ABMTreeStep(1);
    if (t.tree->Method() < 3) ABMStartShift(1);
    orders += t.tree->Method();
    benchmark::DoNotOptimize(t.sub->xss[1][1]);
  }
  state.counters["order"] = orders / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
}

// One regular Park step (one iteration) at constant step.
void BM_ParkTreeStep(benchmark::State& state) {
  const int n = int(state.range(0));
  FlightTree t(n);
  t.tree->SetNRightEquations(1);
  ErrorTolerance = 1e-6;
  OutputStep = 1e-3;
  SolverSettings.n_step_min_const = 1 << 30;
  t.tree->h_[2] = 1e-4;
  t.tree->SetIntegrBegin(true);
  ParkTreeStep(1, 5);
  for (auto _ : state) {
    ParkTreeStep(1, 5);
    benchmark::DoNotOptimize(t.sub->xss[1][1]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AxpyReference(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<double> x(size_t(2 * n), 1.0), y(size_t(2 * n), 0.0);
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); ++i) y[i] += 1e-3 * x[i];
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_BdfStep)->ArgsProduct({{1000, 10000, 100000, 1000000}, {2, 3, 5}});
BENCHMARK(BM_AbmStep)->ArgsProduct({{1000, 10000, 100000, 1000000}, {3, 6, 11}});
BENCHMARK(BM_ParkTreeStep)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_AxpyReference)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK_MAIN();
