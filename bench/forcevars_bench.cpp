// One output step evaluating 10 000 force variables (bipolar and linear
// force elements, components x, y, z and magnitude) of a subsystem whose
// model holds Elements force elements.
//
// BM_OutputStep times the step, the variables visiting the elements in a
// scattered order, beside reading the same components straight from the
// simulation elements (the pair's ratio: it stays the same from 10 to
// 10 000 elements, where both pay for memory the caches no longer hold);
// the counter "allocs_per_step" counts the allocations of one step once the
// run's look-up tables stand: it must be 0.
// BM_ElementCount times the step over a model of 10 000 elements beside the
// same step over a model of 10, the variables in the model's order: the
// look-ups go by index, so "ratio" (the cost per variable of the large model
// over the small one) stays within 2 beyond what reading the forces of the
// larger model costs anyway (BM_ElementCountDirect, the same pair read
// straight from the simulation elements).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/PairTiming.h"
#include "model/forces/LinearForce.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "results/FrcTrqVarInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t Size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

using namespace zq;

namespace {

constexpr int Variables = 10000;

// A model of Elements bipolar and as many linear force elements between two
// bodies, its subsystem with their simulation elements, and the variables.
class TForceScene {
 public:
  // Scattered: the variables visit the elements in a scattered order, else
  // in the model's order (a variable list of the elements one after the
  // other).
  TForceScene(int Elements, bool Scattered) {
    model::TBody* a = Model.AddBody("A");
    model::TBody* b = Model.AddBody("B");
    Model.SetSimGlobalIndex(1);
    Subsystem = std::make_unique<sim::TSimSubsystem>(&Model);
    Subsystem->ssIndex = 1;
    for (int i = 0; i < Elements; ++i) {
      auto* bf = new model::TBFrc(&Model);
      bf->SetName("b" + std::to_string(i));
      bf->SetBody1(a);
      bf->SetBody2(b);
      Model.BFrcList.Add(bf);
      auto* sb = new sim::TSimBipolarFrc(bf);
      sb->Force = numerics::TVector3(i, 1, 2);
      sb->SetEnabled(true);
      Subsystem->BipolarFrcList.Add(sb);
      auto* lf = new model::TLFrc(&Model);
      lf->SetName("l" + std::to_string(i));
      lf->SetBody1(a);
      lf->SetBody2(b);
      Model.LFrcList.Add(lf);
      auto* sl = new sim::TSimLFrc(lf);
      sl->Force = numerics::TVector3(1, i, 2);
      Subsystem->LinearFrcList.Add(sl);
    }
    for (int v = 0; v < Variables; ++v) {
      std::unique_ptr<results::TFrcTrqVarInfo> var;
      if (v % 2 == 0)
        var = std::make_unique<results::TBFrcVarInfo>(nullptr);
      else
        var = std::make_unique<results::TLFrcVarInfo>(nullptr);
      var->v_isubs = 1;
      var->v_nr = Scattered ? 1 + int((long(v) * 7919) % Elements) : 1 + int(long(v) * Elements / Variables);
      var->v_component = v % 4;
      var->v_ActsOnBody = 1 + v % 2;
      Vars.push_back(std::move(var));
    }
  }
  void Activate() { sim::SimSubsystems = {nullptr, Subsystem.get()}; }
  double Step() {
    double sum = 0;
    results::Coordin vector, point;
    for (auto& v : Vars) sum += v->GetVarValue(vector, point);
    return sum;
  }
  // The same components read straight from the simulation elements.
  double Direct() {
    double sum = 0;
    for (size_t i = 0; i < Vars.size(); ++i) {
      const auto& v = Vars[i];
      const numerics::TOOList& list = i % 2 == 0 ? Subsystem->BipolarFrcList : Subsystem->LinearFrcList;
      const auto* f = static_cast<const sim::TSimForce*>(list.Get(v->v_nr - 1));
      const numerics::TVector3 force = v->v_ActsOnBody == 1 ? -f->Force : f->Force;
      sum += v->v_component == 3 ? force.abs() : force[v->v_component + 1];
    }
    return sum;
  }

  model::TZQMBSObject Model;
  std::unique_ptr<sim::TSimSubsystem> Subsystem;
  std::vector<std::unique_ptr<results::TFrcTrqVarInfo>> Vars;
};

void BM_OutputStep(benchmark::State& state) {
  TForceScene scene(int(state.range(0)), true);
  scene.Activate();
  double sink = scene.Step();  // the run's tables are built here
  const long before = gAllocations.load();
  sink += scene.Step();
  const long allocations = gAllocations.load() - before;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        sink += scene.Step();
      },
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        sink += scene.Direct();
      },
      1e9, Variables);
  benchmark::DoNotOptimize(sink);
  state.counters["allocs_per_step"] = double(allocations);
  sim::SimSubsystems.clear();
}
BENCHMARK(BM_OutputStep)->Arg(10)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ElementCount(benchmark::State& state) {
  TForceScene large(10000, false), small(10, false);
  double sink = 0;
  large.Activate();
  sink += large.Step();
  small.Activate();
  sink += small.Step();
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& Lap) {
        large.Activate();
        Lap.Start();
        sink += large.Step();
      },
      [&](zq::bench::TLap& Lap) {
        small.Activate();
        Lap.Start();
        sink += small.Step();
      },
      1e9, Variables);
  benchmark::DoNotOptimize(sink);
  sim::SimSubsystems.clear();
}
BENCHMARK(BM_ElementCount)->UseManualTime()->Unit(benchmark::kMillisecond);

// The memory part of that ratio: the same components read straight from the
// simulation elements of the two models.
void BM_ElementCountDirect(benchmark::State& state) {
  TForceScene large(10000, false), small(10, false);
  double sink = 0;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        sink += large.Direct();
      },
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        sink += small.Direct();
      },
      1e9, Variables);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ElementCountDirect)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
