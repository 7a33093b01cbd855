// A regular step of Park's method on 10^6 decoupled equations y' = -y with
// a diagonal Newton correction, against a reference of the same memory
// traffic: one implicit Euler step written as plain loops over the state.
// The program counts the calls of the global allocation function; a step
// that allocates is reported as an error.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/integrators/ODESolver.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The replaced pair allocates with malloc and frees with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace zq::sim;

namespace {

constexpr int kEquations = 1000000;

void BM_ParkStep(benchmark::State& state) {
  const int n = int(state.range(0));
  SimulationErrorCode = 0;
  SolverSettings.parkminstepconst = 1e9;
  TODESolver s(n);
  s.SolverStart();
  s.SolverError = 10;
  s.h = 1e-3;
  s.MaxStep = 1e-3;
  s.NIterMax = 1;
  s.onDoSolution = [](TODESolver* S) {
    const double g = S->Galpha;
    for (int i = 1; i <= S->NEquations; ++i) S->DeltaX[i] = (-g * S->pred[i] - S->fCorr1[i]) / (1 + g);
  };
  for (int i = 1; i <= n; ++i) s.X[i] = 1 + 1e-6 * i;
  s.DoStep();  // the start phase
  const long before = gAllocations.load();
  for (auto _ : state) {
    s.DoStep();
    benchmark::DoNotOptimize(s.X[1]);
  }
  const long allocations = gAllocations.load() - before;
  state.counters["allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("a step allocated memory");
  if (SimulationErrorCode != 0) state.SkipWithError("the step failed");
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReferenceImplicitEulerStep(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<double> y(n), yNew(n);
  for (size_t i = 0; i < n; ++i) y[i] = 1 + 1e-6 * double(i);
  const double h = 1e-3;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) yNew[i] = y[i] / (1 + h);
    y.swap(yNew);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

BENCHMARK(BM_ParkStep)->Arg(kEquations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceImplicitEulerStep)->Arg(kEquations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
