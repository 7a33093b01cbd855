// N boxes of edge 0.2 resting apart on a floor box, N = 100, 1 000 and
// 10 000: the far phase per evaluation with the grid broad phase (near
// linear: at most 12x per decade) and with the all-pairs scan beside it (to
// 3 000 boxes: it grows 100x per decade), and one whole pass (far, near,
// forces, step end) per touching pair. The counter "settings" is the number
// of pair settings made: only the pairs that came near each other;
// "allocations" those of one far phase once warm (none).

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
  State.counters["allocations"] = double(AllocationsOf([&] { scene.Engine->DoFarContact(); }));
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
BENCHMARK(FarPhaseAllPairs)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholePass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
