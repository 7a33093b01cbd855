// One force evaluation over many scalar-law elements and dry-friction
// models: 10,000 bipolar spring-dampers between bodies, 10,000 linear
// spring-damper laws, 10,000 friction laws with their
// step-end commits, and 10,000 one- and three-dimensional friction models,
// beside a reference, the same spring-dampers written as a plain loop. The
// argument is the number of elements; the complexity fit shows the time
// growing linearly with it. The program counts the calls of the global
// allocation function; an evaluation that allocates is reported as an error.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "model/forces/ForceLaws.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace {
// Times force elements and friction models on inputs computed from the element index, so repeated
// runs see the same numbers. The objects are built first; then, in all but the plain reference
// loop, this counter is read, the timed loop runs and CheckAllocations compares the counter with
// that reading. Anything that allocates during set-up therefore has to stay above the reading. The
// timed loops add their results into a sum given to DoNotOptimize, which keeps the compiler from
// dropping the work. The friction benchmarks also commit contact state after each evaluation, so a
// pass depends on those before it.
std::atomic<long> gAllocations{0};
}

// The replaced pair allocates with malloc and frees with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  // Relaxed order is enough, as the counter only has to be exact and publishes no other data. The
  // default array form of new forwards here and is counted too; direct calls of malloc are not.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for exhausted memory, so a request of zero
  // bytes asks for one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace zq;
using namespace zq::sim;
using numerics::TVector3;

namespace {

// Runs from -0.05 to 0.05 in steps of 0.001. The periods 101 here and 37 in Rate have no common
// factor, so a pair of coordinate and rate first repeats after 3737 elements.
double Coordinate(int i) { return 0.001 * (i % 101) - 0.05; }
// Runs from -0.18 to 0.18: i = 0 gives -0.18, i = 18 about zero, i = 36 gives 0.18, and i = 37
// starts again.
double Rate(int i) { return 0.01 * (i % 37) - 0.18; }

void CheckAllocations(benchmark::State& state, long before) {
  // The difference is taken before the counters entry is made, since inserting that entry may
  // itself allocate. It covers the whole timed loop, not one pass.
  const long allocations = gAllocations.load() - before;
  state.counters["allocations"] = double(allocations);
  // SkipWithError marks the run as failed but does not leave the function, so the caller's
  // remaining lines still run.
  if (allocations != 0) state.SkipWithError("an evaluation allocated memory");
}

// Elements owning linear laws read from their records.
struct TLinearElements {
  // Declared before elements and so destroyed after them: the elements hold raw pointers to these
  // records.
  std::vector<std::unique_ptr<model::TBFrcLinear>> records;
  std::vector<std::unique_ptr<TSimCustomScalarFrc>> elements;
  explicit TLinearElements(int n) {
    for (int i = 0; i < n; ++i) {
      auto rec = std::make_unique<model::TBFrcLinear>(nullptr);
      // Gives each element its own stiffness, from "100" for i = 0 up to "10099" for i = 9999.
      rec->cStiff = std::to_string(100 + i);
      rec->cDiss = "0.5";
      rec->Q0 = "1";
      rec->Omega = "3";
      auto e = std::make_unique<TSimCustomScalarFrc>();
      e->ShouldAddToForceList = false;
      // The raw pointer stays valid when rec is moved into the vector below, because moving a
      // unique_ptr leaves the object where it is.
      e->FrcParent = rec.get();
      e->SetForceType(model::sftLinear);
      e->RefreshExpressions(false);
      records.push_back(std::move(rec));
      elements.push_back(std::move(e));
    }
  }
};

void BM_LinearLawElements(benchmark::State& state) {
  const int n = int(state.range(0));
  TLinearElements L(n);
  double t = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      TSimCustomScalarFrc& e = *L.elements[size_t(i)];
      e.x_ = Coordinate(i) + t;
      e.v_ = Rate(i);
      e.Compute();
      sum += e.Value;
    }
    // Shifts the coordinates slightly so that successive passes do not get identical input; a
    // million passes add 0.001, one step of Coordinate.
    t += 1e-9;
    benchmark::DoNotOptimize(sum);
  }
  CheckAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// Bipolar spring-dampers, each between the base and a body of its own.
void BM_BipolarForces(benchmark::State& state) {
  const int n = int(state.range(0));
  // Built with no elements, it serves here only as the owner of the records that the forces point
  // to.
  TLinearElements L(0);
  std::vector<std::unique_ptr<TSimRigidBody>> bodies;
  std::vector<std::unique_ptr<TSimBipolarFrc>> forces;
  TSimRigidBody base;
  for (int i = 0; i < n; ++i) {
    auto rec = std::make_unique<model::TBFrcLinear>(nullptr);
    rec->cStiff = std::to_string(100 + i);
    rec->cDiss = "0.5";
    rec->x0 = "1";
    auto body = std::make_unique<TSimRigidBody>();
    body->Ri0 = numerics::TVector3(1 + Coordinate(i), 0.1, 0);
    body->Vi0 = numerics::TVector3(Rate(i), 0, 0);
    auto f = std::make_unique<TSimBipolarFrc>();
    f->ShouldAddToForceList = false;
    f->FrcParent = rec.get();
    f->SimBody1 = &base;
    f->SimBody2 = body.get();
    f->SetForceType(model::sftLinear);
    f->RefreshExpressions(false);
    L.records.push_back(std::move(rec));
    bodies.push_back(std::move(body));
    forces.push_back(std::move(f));
  }
  double sum = 0;
  // The loads reach the bodies' accumulators the way a run puts them there.
  for (auto& f : forces) f->ibody2 = 1;
  // SimBodyLoads is shared beyond this function, so it is saved here and put back after the loop.
  const TSimBodyLoads savedLoads = SimBodyLoads;
  // The hook holds a reference to the local sum, so sum is declared outside the loop and the hook
  // must be replaced before this function returns. It is installed before the counter is read,
  // which keeps any allocation by the assignment out of the count.
  SimBodyLoads.AddLoad = [&sum](TSimCustomBody&, const numerics::TVector3& F, const numerics::TVector3&, bool, bool) {
    sum += F[1];
  };
  const long before = gAllocations.load();
  for (auto _ : state) {
    sum = 0;
    for (auto& f : forces) f->Compute();
    benchmark::DoNotOptimize(sum);
  }
  CheckAllocations(state, before);
  SimBodyLoads = savedLoads;
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_ReferenceSpringDampers(benchmark::State& state) {
  const int n = int(state.range(0));
  const size_t N = size_t(n);
  std::vector<double> c(N), x(N), v(N);
  // The stiffness is stored negated so the loop below can add the spring term directly.
  for (int i = 0; i < n; ++i) c[size_t(i)] = -(100.0 + i), v[size_t(i)] = Rate(i);
  double t = 0;
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      x[size_t(i)] = Coordinate(i) + t;
      // For i = 0 on the first pass this adds -100 * -0.05 + 0.5 * 0.18 + sin(0) = 5.09.
      sum += c[size_t(i)] * x[size_t(i)] - 0.5 * v[size_t(i)] + std::sin(3 * t);
    }
    t += 1e-9;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_FrictionLawElements(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<model::TBFrcFriction>> records;
  std::vector<std::unique_ptr<TSimCustomScalarFrc>> elements;
  for (int i = 0; i < n; ++i) {
    auto rec = std::make_unique<model::TBFrcFriction>(nullptr);
    rec->NForce = "10";
    auto e = std::make_unique<TSimCustomScalarFrc>();
    e->ShouldAddToForceList = false;
    e->FrcParent = rec.get();
    e->SetForceType(model::sftFriction);
    e->RefreshExpressions(false);
    // Called once per element before the first Compute and before the counter is read, so its
    // allocations are not charged to the evaluations.
    e->OnSimulationStarts();
    records.push_back(std::move(rec));
    elements.push_back(std::move(e));
  }
  int step = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    double sum = 0;
    // Passes 0 to 99 use the rates as they are, passes 100 to 199 use them negated, and so on, so
    // the sliding direction reverses every 100 passes while the coordinates stay fixed.
    const double phase = (step++ % 200) < 100 ? 1 : -1;
    for (int i = 0; i < n; ++i) {
      TSimCustomScalarFrc& e = *elements[size_t(i)];
      e.x_ = Coordinate(i);
      e.v_ = phase * Rate(i);
      e.Compute();
      // The commit follows Compute for the same element, and Value is read only after both.
      e.OnSingleStepEnd();
      sum += e.Value;
    }
    benchmark::DoNotOptimize(sum);
  }
  CheckAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_LineFrictionModels(benchmark::State& state) {
  const int n = int(state.range(0));
  // The models lie side by side in one array, unlike the separately allocated objects of the other
  // friction benchmarks.
  std::vector<T1DFrictionForce> models(static_cast<size_t>(n));
  for (auto& m : models) m.Init(1e5, 100, 0.3, 0.4);
  int step = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    double sum = 0;
    const double phase = (step++ % 200) < 100 ? 1 : -1;
    for (int i = 0; i < n; ++i) {
      sum += models[size_t(i)].Compute(10, Coordinate(i), phase * Rate(i), 1e-3);
      models[size_t(i)].RefreshContactState();
    }
    benchmark::DoNotOptimize(sum);
  }
  CheckAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void BM_SpaceComboFrictionModels(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<T3DComboFrictionForce>> models;
  for (int i = 0; i < n; ++i) {
    models.push_back(std::make_unique<T3DComboFrictionForce>());
    models.back()->Init(1e5, 100, 0.3, 0.4);
  }
  int step = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    double sum = 0;
    const double phase = (step++ % 200) < 100 ? 1 : -1;
    for (int i = 0; i < n; ++i) {
      TVector3 F(0.0);
      bool grip = false;
      // Only the first component changes sign with phase, so a reversal turns the velocity instead
      // of just flipping it: for i = 0 it goes from (-0.18, -0.09, 0) to (0.18, -0.09, 0).
      const TVector3 v(phase * Rate(i), 0.5 * Rate(i), 0);
      models[size_t(i)]->Compute(0, 0, 10, v, TVector3(Coordinate(i), 0, 0), F, grip, 1e-3);
      models[size_t(i)]->RefreshContactState();
      sum += F[1];
    }
    benchmark::DoNotOptimize(sum);
  }
  CheckAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

// The linear fit rests on the two sizes given here, matched to their times through SetComplexityN.
BENCHMARK(BM_LinearLawElements)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_BipolarForces)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_ReferenceSpringDampers)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_FrictionLawElements)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_LineFrictionModels)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_SpaceComboFrictionModels)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
