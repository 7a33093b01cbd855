// GetForcesForIndex on a chain of N bodies with one applied force between
// each body and its parent (each body's coordinates are those of the joints
// on its way to the base, capped at 6 so the work per force stays bounded):
// expected to grow linearly in N. The reference in the same run is one pass
// that only reads every force's coordinate arrays.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::sim;

namespace {

class TBenchForce : public TSimAppliedForce {
  ZQ_CLASS(TBenchForce, TSimAppliedForce)
 public:
  void Compute() override {}
};

struct TModel {
  std::unique_ptr<TSimSubsystem> ss = std::make_unique<TSimSubsystem>(nullptr);
  explicit TModel(int n) {
    for (int i = 0; i <= n; ++i) {
      auto* b = new TSimRigidBody();
      b->bodyIndex = i;
      for (int c = std::max(1, i - 5); c <= i; ++c) b->CoordArray.push_back(c);
      ss->ArrayOfBody.Add(b);
    }
    for (int i = 1; i <= n; ++i) {
      auto* f = new TBenchForce();
      f->SimBody1 = ss->ArrayOfBody.GetItem(i - 1);
      f->ibody1 = i - 1;
      f->SimBody2 = ss->ArrayOfBody.GetItem(i);
      f->ibody2 = i;
      f->SetEnabled(true);
      ss->BipolarFrcList.Add(f);
    }
  }
};

void BM_GetForcesForIndex(benchmark::State& state) {
  TModel m(int(state.range(0)));
  for (auto _ : state) {
    std::vector<std::vector<TSimAppliedForce*>> index;
    m.ss->GetForcesForIndex(index);
    benchmark::DoNotOptimize(index.data());
  }
  state.SetComplexityN(state.range(0));
}

// The same into a table kept between passes (its entries emptied): the
// allocation of the entries taken out.
void BM_GetForcesForIndexKeptTable(benchmark::State& state) {
  TModel m(int(state.range(0)));
  std::vector<std::vector<TSimAppliedForce*>> index;
  for (auto _ : state) {
    for (auto& e : index) e.clear();
    m.ss->GetForcesForIndex(index);
    benchmark::DoNotOptimize(index.data());
  }
  state.SetComplexityN(state.range(0));
}

void BM_ReadCoordinates(benchmark::State& state) {
  TModel m(int(state.range(0)));
  for (auto _ : state) {
    long sum = 0;
    for (int i = 0; i < m.ss->BipolarFrcList.Count(); ++i) {
      auto* f = static_cast<TSimAppliedForce*>(m.ss->BipolarFrcList.Get(i));
      for (int c : f->SimBody1->CoordArray) sum += c;
      for (int c : f->SimBody2->CoordArray) sum += c;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_GetForcesForIndex)->RangeMultiplier(10)->Range(100, 10000)->Complexity();
BENCHMARK(BM_GetForcesForIndexKeptTable)->RangeMultiplier(10)->Range(100, 10000)->Complexity();
BENCHMARK(BM_ReadCoordinates)->RangeMultiplier(10)->Range(100, 10000)->Complexity();
BENCHMARK_MAIN();
