// A force pass over N sphere-plane contacts (balls pressed into a plane of
// the base, sliding with friction), each contact's Compute with friction,
// rolling resistance and its loads on the body. Measured beside the
// reference, the same spring, damper and Coulomb law written out inline.
// The counter "allocations" is the number of heap allocations per pass
// (it must stay 0).
//
// Argument: the number of contacts.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/BenchContactBody.h"
#include "bench/CountedAllocations.h"
#include "sim/contact/basic/SimPlaneContacts.h"
#include "bench/ContactBenchBody.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using bench::TBenchBody;

struct TScene {
  TBenchBody Base;
  std::vector<std::unique_ptr<TBenchBody>> Balls;
  std::vector<std::unique_ptr<TSimSpherePlaneContact>> Contacts;
  explicit TScene(int N) {
    bench::InstallBenchLoads();
    for (int i = 0; i < N; ++i) {
      auto b = std::make_unique<TBenchBody>();
      b->R = TVector3(0.01 * i, 0, 0.1 - 1e-4 * (1 + i % 7));
      b->V = TVector3(0.02 * (i % 5) - 0.04, 0.001 * (i % 3), -0.01);
      b->W = TVector3(0.1, -0.2 * (i % 4), 0.05);
      Balls.push_back(std::move(b));
    }
    for (int i = 0; i < N; ++i) {
      auto c = std::make_unique<TSimSpherePlaneContact>(nullptr);
      c->SimBody1 = Balls[size_t(i)].get(), c->ibody1 = 1, c->SimBody2 = &Base, c->ibody2 = 0;
      c->SetEnabled(true);
      c->radius = 0.1, c->ncStiffness = 1e6, c->ncDamping = 100, c->ffrs = 0.3, c->ffr0 = 0.4;
      c->nvStribeck = 0.01, c->nFormFactor = 1, c->nkroll = 0.001, c->vStar = 1e-3, c->omStar = 1e-2;
      c->pNormal = TVector3(0, 0, 1);
      Contacts.push_back(std::move(c));
    }
  }
};

void BM_SpherePlaneContacts(benchmark::State& state) {
  const int N = int(state.range(0));
  TScene scene(N);
  long allocations = 0;
  for (auto _ : state) {
    allocations += AllocationsOf([&] {
      for (auto& c : scene.Contacts) c->Compute();
    });
    benchmark::DoNotOptimize(scene.Balls.front()->F);
  }
  state.counters["allocations"] = double(allocations) / double(state.iterations());
  if (allocations != 0) state.SkipWithError("a force pass allocated");
  state.SetComplexityN(N);
}

// The reference: the normal spring-damper and the saturated Coulomb law of
// each ball, written out.
void BM_InlineSpherePlaneLaw(benchmark::State& state) {
  const int N = int(state.range(0));
  TScene scene(N);
  for (auto _ : state) {
    for (auto& b : scene.Balls) {
      const double h = b->R._[3];
      if (h > 0.1) continue;
      const TVector3 arm(0, 0, -0.1);
      const TVector3 v = b->V.add(b->W.x(arm));
      const double f = (0.1 - h) * 1e6 - 100 * v._[3];
      if (f < 0) continue;
      TVector3 t(v._[1], v._[2], 0);
      const double g = t.abs();
      const double mu = 0.3 + 0.1 * std::exp(-g / 0.01);
      const double phi = g < 1e-3 ? -mu * f * g / 1e-3 : -mu * f;
      const TVector3 F = g > 0 ? TVector3(0, 0, f).add(t.mul(phi / g)) : TVector3(0, 0, f);
      b->F = b->F.add(F);
      b->M = b->M.add(arm.x(F));
    }
    benchmark::DoNotOptimize(scene.Balls.front()->F);
  }
  state.SetComplexityN(N);
}

}  // namespace

BENCHMARK(BM_SpherePlaneContacts)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_InlineSpherePlaneLaw)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
