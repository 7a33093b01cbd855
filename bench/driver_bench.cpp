// Cost per output point of the integration driver on N-link chains under
// the Park step (ten steps of fixed size per output point):
//
//   BM_OutputPointFreeFlight   the driver around a solver that solves
//                              nothing (O(N) corrections of free flight);
//   BM_ParkStepsOnly           the same ten Park steps without the driver:
//                              the reference, so the difference of the two
//                              is the driver's own share, which should stay
//                              about flat in N;
//   BM_OutputPointNullSpace    a planar pendulum chain in joint angles
//                              through the equations-of-motion solver (dense
//                              closed-form equations, so up to N = 100);
//   BM_OutputPointArticulated  a revolute chain through the articulated-body
//                              solve (O(N) per solve).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/integration/integrators/TreeIntegrators.h"
#include "sim/integration/integrators/TreeSteps.h"
#include "sim/tests/ArticulatedFixtures.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;

namespace {

constexpr double Step = 1e-3;

// The run's settings: Park with a fixed step, ten steps per output point.
void FixedParkSettings() {
  ResetIntegrationDriver();
  SolverSettings = TSolverSettings{};
  SolverSettings.parkvarstep = false;
  SolverSettings.parkmaxstep = Step;
  ErrorTolerance = 1;
  OutputStep = 10 * Step;
  Tout = 1e9;
  IntegrationMethod = 5;
  SimulationErrorCode = 0;
  SubsLibraryRoutines.AllCalc = [](numerics::VectRPtr, numerics::VectRPtr, int s, double, double) { return s; };
}

void Cleanup() {
  ResetIntegrationDriver();
  ResetTreeStepSolver();
  SubsLibraryRoutines = TSubsLibraryRoutines{};
  SolverSettings = TSolverSettings{};
}

// One subsystem of N coordinates in one tree, solved by Solve.
struct TPlainTree {
  std::unique_ptr<TSimSubsystem> sub;
  explicit TPlainTree(int n) {
    InitMainObjectUnit();
    sub = std::make_unique<TSimSubsystem>();
    sub->ssIndex = 1;
    sub->SetTreeCounts(0, 0, n, n);
    sub->SubsInitialAllocMem();
    SimSubsystems.assign(1, nullptr);
    SimSubsystems.push_back(sub.get());
    auto* tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->NSubsTree = 1;
    tree->ISubsTree = {1};
    sub->ssTreeInfo = tree;
    for (int i = 1; i <= n; ++i) {
      sub->xss[1][i] = 0;
      sub->xss[2][i] = 1;
    }
  }
  ~TPlainTree() {
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
};

// Free flight: the corrections of zero acceleration, nothing solved.
void FreeFlightSolver(TSimSubsystem& s) {
  TreeStepSolver = [&s](int, double) {
    IntegrRec& r = s.IntegrSet;
    for (int i = 1; i <= s.SizeCount(); ++i) {
      r.dx[1][i] = r.f_corr[1][i];
      r.dx[2][i] = r.f_corr[2][i];
      r.dx[3][i] = 0;
    }
  };
}

// Runs output points; the first call of the driver prepares the run.
void TimeOutputPoints(benchmark::State& state) {
  if (IntegrationBegin(0) != 0) {
    state.SkipWithError("the run cannot begin");
    return;
  }
  double tick = 0;
  for (auto _ : state) {
    IntegrationStepLoop(0, OutputTime, tick);
    if (SimulationErrorCode != 0) {
      state.SkipWithError("run error");
      break;
    }
  }
  IntegrationEnd(0, false);
  state.counters["steps_per_point"] = double(AcceptedStepCount) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_OutputPointFreeFlight(benchmark::State& state) {
  FixedParkSettings();
  TPlainTree t(int(state.range(0)));
  FreeFlightSolver(*t.sub);
  TimeOutputPoints(state);
  Cleanup();
}

void BM_ParkStepsOnly(benchmark::State& state) {
  FixedParkSettings();
  TPlainTree t(int(state.range(0)));
  FreeFlightSolver(*t.sub);
  TTreeInfo& tree = *GetTreeInfo(1);
  tree.SetNRightEquations(1);
  tree.h_[2] = Step;
  tree.SetIntegrBegin(true);
  // Past the start phase before timing.
  for (int k = 0; k < 10; ++k) ParkTreeStep(1, 5);
  const double t0 = tree.Time();
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) ParkTreeStep(1, 5);
    benchmark::DoNotOptimize(t.sub->xss[1][1]);
  }
  if (SimulationErrorCode != 0) state.SkipWithError("run error");
  state.counters["points_per_iteration"] = (tree.Time() - t0) / Step / 10 / double(std::max<int64_t>(1, state.iterations()));
  Cleanup();
}

void BM_OutputPointNullSpace(benchmark::State& state) {
  const int n = int(state.range(0));
  FixedParkSettings();
  TEomTreeFixture F({n});
  IntegrationMethod = 5;
  UseJacobians = false;
  TPendulumChain P;
  P.m.assign(size_t(n), 1.0);
  P.l.assign(size_t(n), 1.0 / n);
  P.q = Eigen::VectorXd::Zero(n);
  P.q[0] = 0.5;
  P.qd = Eigen::VectorXd::Zero(n);
  P.a = Eigen::VectorXd::Zero(n);
  // The chain's state follows the tree's predicted state.
  F.Evaluate = [&] {
    IntegrRec& r = F.Sub(1).IntegrSet;
    for (int i = 0; i < n; ++i) {
      P.q[i] = r.pred_[1][i + 1];
      P.qd[i] = r.pred_[2][i + 1];
      P.a[i] = r.accVec ? r.accVec[i + 1] : 0;
    }
    F.Mass[0] = P.MassMatrix();
    F.Residual[0] = P.ResidualAt();
  };
  for (int i = 1; i <= n; ++i) F.Sub(1).xss[1][i] = i == 1 ? 0.5 : 0;
  F.AllocMatrix();
  TimeOutputPoints(state);
  Cleanup();
}

void BM_OutputPointArticulated(benchmark::State& state) {
  const int n = int(state.range(0));
  FixedParkSettings();
  std::mt19937 rng(17);
  const TArtTree chain = TArtTree::Chain(n, {1}, rng);
  TArticulatedSystem sys;
  ArticulatedBodiesInit(sys, n, chain.NCoord, chain.Joints());
  const TArticulatedRoutines R = chain.Routines();
  TPlainTree t(chain.NCoord);
  TreeStepSolver = [&](int itree, double) {
    TTreeInfo& tree = *GetTreeInfo(itree);
    IntegrRec& r = t.sub->IntegrSet;
    ArticulatedBodiesSolve(sys, R, r.pred_[1], r.pred_[2], r.f_corr[1], tree._GAlpha2(), r.dx[1]);
  };
  TimeOutputPoints(state);
  Cleanup();
}

}  // namespace

BENCHMARK(BM_OutputPointFreeFlight)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParkStepsOnly)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputPointNullSpace)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputPointArticulated)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
