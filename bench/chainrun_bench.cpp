// Runs of planar N-link pendulum chains (bench/ChainModels.h) opened from
// model texts that this program writes, N = 10, 100, 1000:
//
//   BM_RungeKuttaEvaluation  the cost of one right-hand-side evaluation under
//                            the fixed-step fourth-order Runge-Kutta method,
//                            side by side with the peer library on the same
//                            chain with the same method and step (four
//                            evaluations per step in both); "ours" and "ref"
//                            are microseconds per evaluation, "ratio" their
//                            median ratio over interleaved repetitions, and
//                            "angle_difference" the largest difference of
//                            the joint angles the two reach (checks that
//                            both integrate the same chain);
//                            "allocations_per_evaluation" the heap
//                            allocations of ours per evaluation after the
//                            first: a run of twice the steps less the run,
//                            over the evaluations it adds (the start and the
//                            end of a run, which set the model up and write
//                            its results, allocate alike in both);
//                            "run_allocations" those of one whole run;
//   BM_RungeKuttaEvaluationWorkers
//                            the same with the Cholesky workers beside the
//                            run without them, N = 300 and 1000;
//   BM_MethodRun             one run of 0.1 s under each integration method
//                            and tolerance: evaluations, accepted and
//                            rejected steps, and the wall time per simulated
//                            second, and the fastest joint rate at the end;
//                            the Runge-Kutta rows time the peer's run of the
//                            same steps beside it.
//
// The peer is found at configure time; without it the program says so and
// times its own side only.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "bench/BatchRunUnit.h"
#include "bench/ChainModels.h"
#include "bench/CountedAllocations.h"
#include "bench/PairTiming.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxSt.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"

#ifdef ZQ_HAVE_PEER
#include <mujoco/mujoco.h>
#endif

using namespace zq;
using namespace zq::sim;
using zq::bench::TChain;

namespace {

constexpr double Gravity = 9.81;
constexpr double RungeKuttaStep = 1e-4;

const std::filesystem::path& Root() { return zq::bench::ScratchRoot("chainrun"); }

// The program's strings, an unattended message sink and the run passes.
void PrepareUnit() { zq::bench::PrepareBatchRunUnit(); }

struct TRunFigures {
  long long Evaluations = 0, Accepted = 0, Rejected = 0;
  double Seconds = 0;
  std::vector<double> Angles;  // the joint coordinates at the end
  double FastestRate = 0;      // the largest joint rate at the end (rad/s)
  bool Ok = false;
};

// A chain opened into the simulation model for as long as it lives.
class TOurChain {
 public:
  explicit TOurChain(const TChain& c) {
    PrepareUnit();
    const std::filesystem::path dir = bench::WriteChainModel(c, Root());
    std::string error;
    Open = BatchRunHooks.OpenModel && BatchRunHooks.OpenModel(dir.string(), error);
    ModelFolder = dir.string();
    ModelName = XVAName = dir.filename().string();
  }
  ~TOurChain() {
    if (Open && BatchRunHooks.FreeModel) BatchRunHooks.FreeModel();
  }
  // One run from the initial state to EndTime (one output point at the end);
  // the driver brings the initial state back afterwards.
  TRunFigures Run(int Method, double Tolerance, double EndTime, double Step = RungeKuttaStep) {
    TRunFigures f;
    if (!Open) return f;
    IntegrationMethod = Method;
    ErrorTolerance = Tolerance;
    Tout = EndTime;
    OutputStep = EndTime;
    ConstantStep = Step;
    SaveXVA = false;
    TTreeInfo* tree = TreeList->First();
    const long long e0 = tree->NumberFunctionEvaluation;
    const auto begin = std::chrono::steady_clock::now();
    TRunOutcome out;
    try {
      out = RunSimulation(0, [&] {
        f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        f.Evaluations = tree->NumberFunctionEvaluation - e0;
        TSimSubsystem* ss = GetSimSubsystem(1);
        for (int i = 1; ss && i <= ss->SizeCount(); ++i) {
          f.Angles.push_back(ss->xss[1][i]);
          f.FastestRate = std::max(f.FastestRate, std::fabs(ss->xss[2][i]));
        }
      });
    } catch (const std::exception&) {
      return f;
    }
    f.Accepted = out.Accepted;
    f.Rejected = out.Rejected;
    f.Ok = out.BeginResult == 0 && out.ErrorCode == 0 && out.StepResult == 0;
    return f;
  }
  bool Open = false;
};

#ifdef ZQ_HAVE_PEER
class TPeerChain {
 public:
  TPeerChain(const TChain& c, double h) {
    const std::filesystem::path file = bench::WriteChainPeerModel(c, h, Gravity, Root() / "peer");
    char error[1000] = "";
    Model = mj_loadXML(file.string().c_str(), nullptr, error, sizeof error);
    if (Model) Data = mj_makeData(Model);
    else Error = error;
  }
  ~TPeerChain() {
    if (Data) mj_deleteData(Data);
    if (Model) mj_deleteModel(Model);
  }
  void Run(long Steps) {
    mj_resetData(Model, Data);
    for (long k = 0; k < Steps; ++k) mj_step(Model, Data);
  }
  mjModel* Model = nullptr;
  mjData* Data = nullptr;
  std::string Error;
};
#endif

#ifndef ZQ_HAVE_PEER
void NoPeer(benchmark::State& state) {
  static bool said = false;
  if (!said) std::fprintf(stderr, "the peer library was not found when this program was built: its side is left out\n");
  said = true;
  state.SetLabel("no peer");
}
#endif

long StepsFor(int N) { return N >= 1000 ? 10 : N >= 100 ? 40 : 200; }

// The first Runge-Kutta run of an opened chain, over the steps StepsFor
// gives it (End its end time); false, with the benchmark skipped, when the
// chain did not open or the run failed.
bool FirstRungeKuttaRun(benchmark::State& state, TOurChain& Chain, int N, double& End, TRunFigures& First) {
  if (!Chain.Open) {
    state.SkipWithError("the chain model did not open");
    return false;
  }
  End = double(StepsFor(N)) * RungeKuttaStep;
  First = Chain.Run(2, 1e-6, End);
  if (!First.Ok) state.SkipWithError("the run failed");
  return First.Ok;
}

void BM_RungeKuttaEvaluation(benchmark::State& state) {
  TChain c;
  c.N = int(state.range(0));
  TOurChain ours(c);
  const long steps = StepsFor(c.N);
  double end = 0;
  // Evaluations per run beyond the four per step: the run's start.
  TRunFigures first;
  if (!FirstRungeKuttaRun(state, ours, c.N, end, first)) return;
  const double items = double(first.Evaluations);
  // Heap allocations of one whole run of ours, and per evaluation those that
  // a run of twice the steps adds.
  const long allocations = AllocationsOf([&] { ours.Run(2, 1e-6, end); });
  // The longer run adds four evaluations for each of its added steps.
  const long twiceAllocations = AllocationsOf([&] { ours.Run(2, 1e-6, 2 * end); });
  const double addedEvaluations = 4.0 * double(steps);
  auto oursSide = [&](bench::TLap& lap) {
    lap.Start();
    ours.Run(2, 1e-6, end);
  };
#ifdef ZQ_HAVE_PEER
  TPeerChain peer(c, RungeKuttaStep);
  if (!peer.Model) {
    state.SkipWithError(("the peer did not load the chain: " + peer.Error).c_str());
    return;
  }
  peer.Run(steps);
  double diff = 0;
  for (int i = 0; i < c.N && size_t(i) < first.Angles.size(); ++i)
    diff = std::max(diff, std::fabs(first.Angles[size_t(i)] - peer.Data->qpos[i]));
  // The peer's evaluations per run: four per step, timed per evaluation of
  // its own; ours per evaluation of ours, so that the ratio compares the
  // cost of one evaluation each.
  const double peerItems = 4.0 * double(steps);
  auto refSide = [&](bench::TLap& lap) {
    lap.Start();
    peer.Run(steps);
  };
  std::vector<double> to, tr, q;
  bool oursFirst = true;
  for (auto _ : state) {
    double a, b;
    if (oursFirst) {
      a = bench::LapSeconds(oursSide);
      b = bench::LapSeconds(refSide);
    } else {
      b = bench::LapSeconds(refSide);
      a = bench::LapSeconds(oursSide);
    }
    oursFirst = !oursFirst;
    to.push_back(a / items);
    tr.push_back(b / peerItems);
    q.push_back(to.back() / tr.back());
    state.SetIterationTime(a + b);
  }
  state.counters["ours"] = bench::Median(to) * 1e6;
  state.counters["ref"] = bench::Median(tr) * 1e6;
  state.counters["ratio"] = bench::Median(q);
  state.counters["angle_difference"] = diff;
#else
  NoPeer(state);
  std::vector<double> to;
  for (auto _ : state) {
    const double a = bench::LapSeconds(oursSide);
    to.push_back(a / items);
    state.SetIterationTime(a);
  }
  state.counters["ours"] = bench::Median(to) * 1e6;
#endif
  state.counters["evaluations_per_run"] = items;
  state.counters["run_allocations"] = double(allocations);
  state.counters["allocations_per_evaluation"] = double(twiceAllocations - allocations) / addedEvaluations;
}
BENCHMARK(BM_RungeKuttaEvaluation)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RungeKuttaEvaluation)->Arg(1000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Cholesky workers in the run of the N = range(0) chain, range(1) of
// them against none, interleaved: "ours" the run's microseconds per
// evaluation with the workers, "ref" without; "ratio" below 1 is the gain.
// The chain's mass matrix is full, so its factorisation is shared out from
// a few hundred links on.
void BM_RungeKuttaEvaluationWorkers(benchmark::State& state) {
  TChain c;
  c.N = int(state.range(0));
  const int workers = int(state.range(1));
  TOurChain ours(c);
  double end = 0;
  TRunFigures first;
  if (!FirstRungeKuttaRun(state, ours, c.N, end, first)) return;
  const int oldCount = numerics::ProcessorCount;
  numerics::ProcessorCount = std::max(numerics::ProcessorCount, workers);
  auto side = [&](int w) {
    return [&, w](bench::TLap& lap) {
      numerics::SetCholeskyThreadCount(w);
      lap.Start();
      ours.Run(2, 1e-6, end);
    };
  };
  bench::TimePair(state, side(workers), side(0), 1e6, double(first.Evaluations));
  numerics::SetCholeskyThreadCount(0);
  numerics::ProcessorCount = oldCount;
}
BENCHMARK(BM_RungeKuttaEvaluationWorkers)
    ->ArgsProduct({{300, 1000}, {2, 4}})
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: method code (0 BDF, 1 ABM, 2 Runge-Kutta, 5 Park), N, the
// tolerance as its negative decimal exponent, and the chain: 0 for bars of
// 0.1 m and 0.1 kg each, 1 for a chain of 1 m and 1 kg cut into N bars.
void BM_MethodRun(benchmark::State& state) {
  const int method = int(state.range(0));
  TChain c;
  c.N = int(state.range(1));
  if (state.range(3) == 1) {
    c.Length = 1.0 / c.N;
    c.Mass = 1.0 / c.N;
    c.Radius = 0.02 / c.N;
  }
  const double tolerance = std::pow(10.0, -double(state.range(2)));
  constexpr double End = 0.1;
  TOurChain ours(c);
  if (!ours.Open) {
    state.SkipWithError("the chain model did not open");
    return;
  }
  TRunFigures f;
  for (auto _ : state) {
    f = ours.Run(method, tolerance, End);
    state.SetIterationTime(f.Seconds);
  }
  if (!f.Ok) state.SkipWithError("the run failed");
  state.counters["evaluations"] = double(f.Evaluations);
  state.counters["accepted"] = double(f.Accepted);
  state.counters["rejected"] = double(f.Rejected);
  state.counters["wall_per_sim_s"] = f.Seconds / End;
  // The step tests weigh every rate's error absolutely: the fastest joint
  // rate at the end shows how the finer chains whip.
  state.counters["fastest_rate"] = f.FastestRate;
#ifdef ZQ_HAVE_PEER
  if (method == 2) {
    TPeerChain peer(c, RungeKuttaStep);
    if (peer.Model) {
      const long steps = std::lround(End / RungeKuttaStep);
      const auto begin = std::chrono::steady_clock::now();
      peer.Run(steps);
      state.counters["ref_wall_per_sim_s"] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / End;
    }
  }
#endif
}
BENCHMARK(BM_MethodRun)
    ->ArgsProduct({{0, 1}, {10, 100}, {6, 7}, {0, 1}})
    ->ArgsProduct({{5}, {10, 100}, {6}, {0}})
    ->ArgsProduct({{2}, {10, 100}, {6}, {0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunBenchmarksInScratch(argc, argv, Root()); }
