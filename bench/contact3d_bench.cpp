// N boxes of edge 0.2 resting apart on a floor box, N = 100, 1 000 and
// 10 000: the far phase per evaluation with the grid broad phase (near
// linear: at most 12x per decade), the same with the boxes drifting, and
// with the all-pairs scan beside it (to 3 000 boxes: it grows 100x per
// decade), and one whole pass (far, near, forces, step end) per touching
// pair. The counter "settings" is the number of pair settings made: only
// the pairs that came near each other; "builds" the times the candidate
// pairs of sets were found anew; "allocations" those of one far phase once
// warm (none).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/CountedAllocations.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/tests/PolyhedralBoxes.h"

using namespace zq;
using namespace zq::sim::polyhedral;
using numerics::TVector3;

namespace {

// The floor and a square grid of N boxes 0.5 apart, sunk 1 mm into it.
struct TScene {
  std::unique_ptr<T3DClippingForces> Engine = std::make_unique<T3DClippingForces>();
  explicit TScene(int N) {
    Engine->ModelTime = [] { return 1.0; };
    const int side = int(std::ceil(std::sqrt(double(N))));
    const double size = side * 0.5 + 1;
    Engine->AddPrimitiveSet(BoxSet(size / 2 - 0.75, size / 2 - 0.75, -0.1, size, size, 0.2));
    for (int i = 0; i < N; ++i) Engine->AddPrimitiveSet(BoxSet(0.5 * (i % side), 0.5 * (i / side), 0.099, 0.2, 0.2, 0.2));
  }
};

struct TUnit {
  TUnit() { Init3DContactUnit(); }
};

void FarPhase(benchmark::State& State) {
  static TUnit unit;
  TScene scene(int(State.range(0)));
  // The first pass makes the settings of the pairs that meet: not timed.
  scene.Engine->DoFarContact();
  for (auto _ : State) {
    scene.Engine->DoFarContact();
    benchmark::DoNotOptimize(scene.Engine->FarContactHeap().Length());
  }
  State.counters["pairs"] = scene.Engine->FarContactHeap().Length();
  State.counters["settings"] = scene.Engine->MadeSettingCount();
  State.counters["builds"] = scene.Engine->FarCandidateBuilds();
  State.counters["allocations"] = double(AllocationsOf([&] { scene.Engine->DoFarContact(); }));
}

// The same with every box drifting 0.2 mm per evaluation, each on its own
// heading, as bodies settling in a run do: the candidate pairs of sets are
// found anew every few dozen evaluations (counter "builds", per 1 000).
void FarPhaseDrifting(benchmark::State& State) {
  static TUnit unit;
  const int n = int(State.range(0));
  TScene scene(n);
  scene.Engine->DoFarContact();
  std::vector<TVector3> step;
  for (int i = 1; i <= n; ++i) step.push_back(TVector3(std::cos(0.7 * i), std::sin(0.7 * i), 0) * 2e-4);
  int64_t passes = 0, flip = 0;
  const int builds = scene.Engine->FarCandidateBuilds();
  for (auto _ : State) {
    // Back and forth over 100 evaluations, so that the boxes stay apart.
    const double sign = (flip++ / 100) % 2 ? -1 : 1;
    for (int i = 1; i <= n; ++i) scene.Engine->GetPrimitive(i)->BodyPosition->Shift += step[size_t(i - 1)] * sign;
    scene.Engine->DoFarContact();
    benchmark::DoNotOptimize(scene.Engine->FarContactHeap().Length());
    ++passes;
  }
  State.counters["pairs"] = scene.Engine->FarContactHeap().Length();
  State.counters["builds"] = 1000.0 * (scene.Engine->FarCandidateBuilds() - builds) / double(std::max<int64_t>(passes, 1));
}

void FarPhaseAllPairs(benchmark::State& State) {
  static TUnit unit;
  TScene scene(int(State.range(0)));
  scene.Engine->DoFarContactAllPairs();
  for (auto _ : State) {
    scene.Engine->DoFarContactAllPairs();
    benchmark::DoNotOptimize(scene.Engine->FarContactHeap().Length());
  }
}

// One evaluation and its step end; items: the touching pairs.
void WholePass(benchmark::State& State) {
  static TUnit unit;
  const int n = int(State.range(0));
  TScene scene(n);
  for (int k = 0; k < 3; ++k) {
    scene.Engine->Compute();
    scene.Engine->DoSingleStepEnd();
  }
  for (auto _ : State) {
    scene.Engine->Compute();
    scene.Engine->DoSingleStepEnd();
  }
  State.SetItemsProcessed(State.iterations() * n);
  State.counters["records"] = scene.Engine->PrevStepRecordCount();
  scene.Engine->DoSimulationStops();
}

}  // namespace

BENCHMARK(FarPhase)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FarPhaseDrifting)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FarPhaseAllPairs)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholePass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
