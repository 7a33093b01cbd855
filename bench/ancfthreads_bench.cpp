// The flexible bodies' worker threads on a steel plate of 64 x 64 elements
// (4 225 nodes, 25 350 coordinates) under gravity, bent and moving: one
// evaluation as a Park iteration asks it, the node kinematics and the
// elements' internal forces, then the elements' mass matrices and their
// assembly into the profile of the iteration matrix:
//
//   BM_PlateStep/0/P    the body's own loops (no manager): the reference;
//   BM_PlateStep/N/P    the same through the manager's stages on N threads
//                       (1, 2, 4); "ratio" is the median over the
//                       iterations of this time over the one-thread time of
//                       the same iteration, measured beside it. P 0 is the
//                       whole evaluation, 1 the kinematics and forces
//                       alone, 2 the mass matrix alone.
//
// Every timing runs with the process held to two processors (the first two
// it may use), so that two threads have a processor each and no more
// (ZQ_BENCH_ALL_PROCESSORS=1 leaves it on all of them). At the
// end the program prints the processors and checks the target: a step on two
// threads takes at most 0.65 of the one-thread time.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/threads/ANCFThreadManager.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

template <class TSet>
void SetIdent(TSet* Set, const std::string& Key, double Value) {
  for (int i = 0; i < Set->NIdents(); ++i)
    if (Set->GetIdentifierData(i)->SaveName == Key) Set->GetIdentifierData(i)->SetValue(Value);
}

// The plate as the subsystem of an input plate, with the profile of its
// iteration matrix.
struct TPlate {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  std::unique_ptr<TSimANCFBody> Ss;
  std::vector<int32_t> First;
  std::vector<double> Storage;
  std::vector<numerics::VectRPtr> Rows;

  explicit TPlate(int N) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Plate");
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::string v[5] = {"1", "1", "0.005", std::to_string(N), std::to_string(N)};
    for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
    Ss = std::make_unique<TSimANCFBody>(Inp);
    TCustomANCFParam* r = Ss->SimANCFBody->SimANCFParameters();
    SetIdent(r->IsotropicMaterial(), "ro", 7850);
    SetIdent(r->IsotropicMaterial(), "em", 2.1e11);
    SetIdent(r->IsotropicMaterial(), "mu", 0.3);
    SetIdent(r->GeneralOptions(), "dratio", 1);
    Ss->SimANCFBody->RefreshExpressions(false);
    Ss->CalcCounts();
    Ss->SubsInitialAllocMem();
    const int n = Ss->SizeCount();
    for (int i = 1; i <= n; ++i) {
      Ss->xss[1][i] += 1e-4 * std::sin(0.37 * i);
      Ss->xss[2][i] = 0.01 * std::cos(0.91 * i);
    }
    // The profile: row i keeps the columns First[i] .. i.
    First.assign(size_t(n), 1);
    Ss->SimANCFBody->SetMassIndexHorizon(numerics::VectIPtr(First.data()));
    size_t size = 0;
    for (int i = 1; i <= n; ++i) size += size_t(i - std::max(1, First[size_t(i - 1)]) + 1);
    Storage.assign(size, 0.0);
    size_t at = 0;
    for (int i = 1; i <= n; ++i) {
      const int f = std::max(1, First[size_t(i - 1)]);
      // Column j of row i at Storage[at + j - f].
      Rows.emplace_back(Storage.data() + at - size_t(f - 1));
      at += size_t(i - f + 1);
    }
    Ss->ssMassMatrix = numerics::MatrRPtr(Rows.data());
  }
  ~TPlate() {
    Ss->ssMassMatrix = numerics::MatrRPtr();
    Ss.reset();
    delete Inp;
  }
  // One evaluation (Part 0): kinematics and forces, then the mass matrix;
  // Part 1 the kinematics and forces alone, Part 2 the mass matrix alone.
  void Step(TANCFThreadManager* M, int Part) {
    Ss->LoadBodyCoordinates();
    if (!M) {
      if (Part != 2) Ss->SimANCFBody->ComputeKinematics(false);
      if (Part != 1) Ss->SimANCFBody->GetMassMatrix(Ss->ssMassMatrix);
      return;
    }
    if (Part != 2) M->ComputeKinematics();
    if (Part != 1) M->ComputeMassMatrix();
  }
};

TPlate& Plate() {
  static TPlate* p = [] {
    sim::SimulationStarting = false;
    return new TPlate(64);
  }();
  return *p;
}

// Holds the process to its first two processors.
int HoldToTwoProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  cpu_set_t two;
  CPU_ZERO(&two);
  int n = 0;
  for (int c = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &set)) {
      CPU_SET(c, &two);
      ++n;
    }
  sched_setaffinity(0, sizeof two, &two);
  return n;
}

double Seconds(TPlate& P, TANCFThreadManager* M, int Part) {
  // The tree clears the matrix outside the bodies' work.
  std::fill(P.Storage.begin(), P.Storage.end(), 0.0);
  const auto t0 = std::chrono::steady_clock::now();
  P.Step(M, Part);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double TwoThreadRatio = 0;

void BM_PlateStep(benchmark::State& state) {
  TPlate& p = Plate();
  const int threads = int(state.range(0));
  const int part = int(state.range(1));
  TANCFThreadManager one, many;
  one.UseThreads = many.UseThreads = true;
  one.NThreads = 1;
  many.NThreads = std::max(1, threads);
  std::vector<TCustomANCFBody*> bodies{p.Ss->SimANCFBody};
  one.ThreadInit(bodies);
  many.ThreadInit(bodies);
  std::vector<double> ratios;
  for (auto _ : state) {
    const double t = Seconds(p, threads == 0 ? nullptr : &many, part);
    const double t1 = Seconds(p, &one, part);
    state.SetIterationTime(t);
    ratios.push_back(t / t1);
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.counters["ratio"] = median;
  if (threads == 2 && part == 0) TwoThreadRatio = median;
  one.SimulationEnd();
  many.SimulationEnd();
}
BENCHMARK(BM_PlateStep)
    ->ArgsProduct({{0, 1, 2, 4}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // ZQ_BENCH_ALL_PROCESSORS=1 leaves the process on every processor it may
  // use (to compare with the two held ones).
  const char* all = std::getenv("ZQ_BENCH_ALL_PROCESSORS");
  const int held = all && std::string(all) == "1" ? 0 : HoldToTwoProcessors();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("processors held: %d\n", held);
  if (TwoThreadRatio > 0)
    std::printf("two threads: %.3f of the one-thread step (target at most 0.65): %s\n", TwoThreadRatio,
                TwoThreadRatio <= 0.65 ? "met" : "NOT MET");
  return 0;
}
