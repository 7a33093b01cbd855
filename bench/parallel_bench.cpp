// The element-wise solver on its workers: chains of N bodies on spherical
// joints (bench/ChainModels.h) released 30 degrees off the vertical, run
// with a fixed step and one Newton iteration per step. The output step is
// the whole run: the results of the bodies, which the calling thread
// computes alone between steps, are computed once at the run's end, after
// the timed steps, so that a step's time is the solver's on its workers
// (the same for every worker count):
//
//   BM_ParallelStep/N/workers/method
//                       milliseconds per Park step over the same steps of
//                       the run for every chain (the ten after the start
//                       phase: the conjugate gradients need more
//                       iterations as the chain swings out, so fewer steps
//                       of the long chain would compare an easier phase)
//                       under the conjugate gradients (method 1) or
//                       the Cholesky solution (2), on 1, 2, 4 and 8
//                       workers; beside it, in the same run, the chain on
//                       one worker: "speedup" is the median over the
//                       iterations of its time over this one's, both over
//                       the first 40 steps, the steps in which the pool
//                       times its counts included ("last_workers": the
//                       workers it used at the end; "probes": the probes
//                       of its counts it began by then, the first included);
//                       under the machine's
//                       own load, whatever it is;
//                       "cg_iterations" per step and "ms_per_cg_iteration",
//                       the step's time over them;
//   BM_ParallelStepLoaded/N/workers
//                       the same under the conjugate gradients with four
//                       busy processes beside it, started for each
//                       iteration and ended after it: "speedup" is again the
//                       median of the paired ratios to one worker, which
//                       runs under the same load;
//   BM_EmptyStage/events
//                       one round trip of a stage without work on 8
//                       workers, spinning (0) or sleeping on events (1).
//
// At the end the program prints the processor count and checks the
// targets: the 10 000-body chain under the conjugate gradients at least 3
// times faster on 8 workers than on 1 (only with 8 or more processors; on
// a quiet machine), at least as fast on 2, 4 and 8 workers as on 1 beside
// the four busy processes and under the machine's own load, and a step of the 10 000-body chain on one worker at
// most 12 times one of the 1 000-body chain, for both methods: the median of
// every one-worker timing of each chain and method, from all the worker
// counts' iterations (with both chains' conjugate-gradient iterations per
// step beside it).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ChainModels.h"
#include "bench/SourceStrings.h"
#include "sim/parallel/WorkerGain.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"

using namespace zq;
using namespace zq::sim;

namespace {

using Clock = std::chrono::steady_clock;

// The Park steps timed in every run, after the start phase: the same steps
// of the run for both chains (the one-worker figures of the scaling check).
constexpr int TimedSteps = 10;
// The steps a worker count is compared with one worker over: the pool
// chooses its count by timing its first steps (a probe of its counts, from
// all down as long as fewer go faster), and those steps count too.
constexpr int GainSteps = 40;

struct TStepFigures {
  double MsPerStep = 0;  // over the first TimedSteps steps
  double CGPerStep = 0;
  double MsPerGainStep = 0;  // over every step (GainSteps when asked for)
  int LastWorkers = 0;       // the workers of the last step
  int Probes = 0;            // the probes of the worker counts the pool began by then
  bool Ok = false;
};

// The chain of N bodies, opened while it is the current one.
class TChainRun {
 public:
  static TChainRun& Of(int N) {
    static std::unique_ptr<TChainRun> current;
    if (!current || current->fN != N) {
      current.reset();
      current.reset(new TChainRun(N));
    }
    return *current;
  }
  // Steps + 1 Park steps (the first, the start phase, not timed).
  TStepFigures Run(int Workers, TPSolutionMethod Method, int Steps, int AllSteps = 0) {
    AllSteps = std::max(Steps, AllSteps);
    TStepFigures f;
    if (!fModel.Opened) return f;
    PSolutionMethod = Method;
    PUseThreads = true;
    sim::NThreads = Workers;
    UseWaitHandler = false;
    IntegrationMethod = 9;
    ErrorTolerance = 1e-2;
    SolverSettings.parkvarstep = false;
    SolverSettings.parkmaxiter = 1;
    const double h = SolverSettings.parkmaxstep;
    Tout = h * (AllSteps + 3);
    OutputStep = Tout;
    SaveXVA = false;
    int calls = 0;
    Clock::time_point start;
    long long cg0 = 0;
    const auto step = RunModelPasses.ParallelParkStep;
    RunModelPasses.ParallelParkStep = [&] {
      step();
      TPZQObject* m = MainObject->ParallelModel();
      if (++calls == 1) {
        start = Clock::now();
        cg0 = m ? m->CGIterationCount : 0;
      } else {
        if (calls == Steps + 1) {
          f.MsPerStep = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / Steps;
          f.CGPerStep = m ? double(m->CGIterationCount - cg0) / Steps : 0;
        }
        if (calls == AllSteps + 1) {
          f.MsPerGainStep = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / AllSteps;
          f.LastWorkers = m ? int(m->Threads.size()) : 0;
          const TWorkerGain* gain = m ? WorkerGainOf(*m) : nullptr;
          f.Probes = gain ? gain->Probes() : 0;
          f.Ok = true;
        }
      }
    };
    try {
      const TRunOutcome out = RunSimulation(0);
      f.Ok = f.Ok && out.ErrorCode == 0 && out.BeginResult == 0;
    } catch (const std::exception&) {
      f.Ok = false;
    }
    RunModelPasses.ParallelParkStep = step;
    return f;
  }
  bool Open() const { return fModel.Opened; }
  const std::string& Error() const { return fModel.Error; }

 private:
  explicit TChainRun(int N) : fN(N), fModel((bench::PrepareUnattendedRuns(), "zq-parallel"), bench::SphericalChainModelText(N, 30)) {}
  int fN = 0;
  bench::TBenchModel fModel;
};

// Every one-worker timing of a chain and method (each iteration of every
// BM_ParallelStep of that chain and method runs the chain on one worker),
// its conjugate-gradient iterations per step, and the 8-worker speed-up
// (the median of the paired per-iteration ratios), for the targets.
using TChainKey = std::pair<int, int>;
std::map<TChainKey, std::vector<double>>& OneWorker() {
  static std::map<TChainKey, std::vector<double>> m;
  return m;
}
std::map<TChainKey, std::vector<double>>& OneWorkerCG() {
  static std::map<TChainKey, std::vector<double>> m;
  return m;
}
std::map<TChainKey, double>& EightWorkerSpeedup() {
  static std::map<TChainKey, double> m;
  return m;
}

// The median of the samples (the mean of the middle two for an even
// count); 0 for none.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// The 10 000-body chain's speed-ups under the machine's own load.
std::map<int, double>& MachineLoadSpeedup() {
  static std::map<int, double> m;
  return m;
}

void BM_ParallelStep(benchmark::State& state) {
  const int N = int(state.range(0)), workers = int(state.range(1));
  const auto method = TPSolutionMethod(state.range(2));
  const int steps = TimedSteps;
  TChainRun& chain = TChainRun::Of(N);
  if (!chain.Open()) {
    state.SkipWithError(("the chain model did not open: " + chain.Error()).c_str());
    return;
  }
  std::vector<double> ratios;
  TStepFigures last, single;
  for (auto _ : state) {
    single = chain.Run(1, method, steps, GainSteps);
    last = workers == 1 ? single : chain.Run(workers, method, steps, GainSteps);
    if (!last.Ok || !single.Ok) {
      state.SkipWithError("the run failed");
      return;
    }
    state.SetIterationTime(last.MsPerGainStep / 1000);
    ratios.push_back(single.MsPerGainStep / last.MsPerGainStep);
    OneWorker()[{N, int(method)}].push_back(single.MsPerStep);
    OneWorkerCG()[{N, int(method)}].push_back(single.CGPerStep);
  }
  const double speedup = Median(ratios);
  state.counters["ms_per_step"] = last.MsPerGainStep;
  state.counters["one_worker_ms"] = single.MsPerGainStep;
  state.counters["last_workers"] = last.LastWorkers;
  state.counters["probes"] = last.Probes;
  if (N == 10000 && method == psmCGM) MachineLoadSpeedup()[workers] = speedup;
  state.counters["speedup"] = speedup;
  state.counters["cg_iterations"] = last.CGPerStep;
  state.counters["ms_per_cg_iteration"] = last.CGPerStep > 0 ? last.MsPerStep / last.CGPerStep : 0;
  if (workers == 8) EightWorkerSpeedup()[{N, int(method)}] = speedup;
}
BENCHMARK(BM_ParallelStep)
    ->ArgsProduct({{1000}, {1, 2, 4, 8}, {1, 2}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParallelStep)
    ->ArgsProduct({{10000}, {1, 2, 4, 8}, {1, 2}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Processes that keep a processor busy each while the object lives.
class TBusyProcesses {
 public:
  explicit TBusyProcesses(int Count) {
    for (int k = 0; k < Count; ++k) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long x = 0;
        for (;;) x = x + 1;
      }
      if (pid > 0) fPids.push_back(pid);
    }
  }
  ~TBusyProcesses() {
    for (pid_t pid : fPids) kill(pid, SIGKILL);
    for (pid_t pid : fPids) waitpid(pid, nullptr, 0);
  }
  size_t Count() const { return fPids.size(); }

 private:
  std::vector<pid_t> fPids;
};

constexpr int BusyProcesses = 4;

std::map<int, double>& LoadedSpeedup() {
  static std::map<int, double> m;
  return m;
}

void BM_ParallelStepLoaded(benchmark::State& state) {
  const int N = int(state.range(0)), workers = int(state.range(1));
  TChainRun& chain = TChainRun::Of(N);
  if (!chain.Open()) {
    state.SkipWithError(("the chain model did not open: " + chain.Error()).c_str());
    return;
  }
  std::vector<double> ratios;
  TStepFigures last, single;
  for (auto _ : state) {
    TBusyProcesses busy(BusyProcesses);
    if (busy.Count() != size_t(BusyProcesses)) {
      state.SkipWithError("the busy processes did not start");
      return;
    }
    single = chain.Run(1, psmCGM, TimedSteps, GainSteps);
    last = workers == 1 ? single : chain.Run(workers, psmCGM, TimedSteps, GainSteps);
    if (!last.Ok || !single.Ok) {
      state.SkipWithError("the run failed");
      return;
    }
    state.SetIterationTime(last.MsPerGainStep / 1000);
    ratios.push_back(single.MsPerGainStep / last.MsPerGainStep);
  }
  const double speedup = Median(ratios);
  state.counters["ms_per_step"] = last.MsPerGainStep;
  state.counters["one_worker_ms"] = single.MsPerGainStep;
  state.counters["last_workers"] = last.LastWorkers;
  state.counters["probes"] = last.Probes;
  state.counters["speedup"] = speedup;
  LoadedSpeedup()[workers] = speedup;
}
BENCHMARK(BM_ParallelStepLoaded)
    ->ArgsProduct({{10000}, {2, 4, 8}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_EmptyStage(benchmark::State& state) {
  const bool saved = UseWaitHandler;
  UseWaitHandler = state.range(0) != 0;
  TPZQObject model(true);
  model.NThreads = 8;
  model.SetUseThreads(true);
  for (auto _ : state) model.RunStage(pssQuit);
  model.SetUseThreads(false);
  UseWaitHandler = saved;
}
BENCHMARK(BM_EmptyStage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void CheckTargets() {
  const unsigned processors = std::thread::hardware_concurrency();
  std::printf("processors: %u\n", processors);
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  auto samples = [](int N, int method) {
    const auto it = OneWorker().find({N, method});
    return it == OneWorker().end() ? std::vector<double>() : it->second;
  };
  auto cg = [](int N) {
    const auto it = OneWorkerCG().find({N, 1});
    return it == OneWorkerCG().end() ? 0.0 : Median(it->second);
  };
  const auto eight = EightWorkerSpeedup().find({10000, 1});
  if (processors < 8) {
    std::printf("speed-up check skipped: fewer than 8 processors\n");
  } else if (eight != EightWorkerSpeedup().end() && eight->second > 0) {
    std::printf("10000 bodies, conjugate gradients, 8 workers: %.2fx faster than 1 (median of the paired runs; target 3): %s\n",
                eight->second, eight->second >= 3 ? "met" : "MISSED");
  }
  for (const auto& [workers, speedup] : MachineLoadSpeedup())
    if (workers > 1)
      std::printf("10000 bodies, conjugate gradients, %d workers under the machine's own load: %.2fx the speed of 1 (target 1): %s\n",
                  workers, speedup, speedup >= 1 ? "met" : "MISSED");
  for (const auto& [workers, speedup] : LoadedSpeedup())
    std::printf("10000 bodies, conjugate gradients, %d workers beside %d busy processes: %.2fx the speed of 1 (target 1): %s\n",
                workers, BusyProcesses, speedup, speedup >= 1 ? "met" : "MISSED");
  for (int method : {1, 2}) {
    const std::vector<double> small = samples(1000, method), large = samples(10000, method);
    const double s = Median(small), l = Median(large);
    if (s <= 0 || l <= 0) continue;
    std::printf("%s, one worker: a step of 10000 bodies costs %.2f steps of 1000 (medians of %zu and %zu runs: %.3f and %.3f ms; target at most 12): %s\n",
                method == 1 ? "conjugate gradients" : "Cholesky", l / s, large.size(), small.size(), l, s,
                l / s <= 12 ? "met" : "MISSED");
    if (method == 1)
      std::printf("  conjugate-gradient iterations per step: %.2f with 1000 bodies, %.2f with 10000\n", cg(1000), cg(10000));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CheckTargets();
  return 0;
}
