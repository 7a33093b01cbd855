#pragma once
// A simulation body of the contact benchmarks with a given state, and the
// load table that sums what the contacts put on such bodies.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "bench/BenchContactBody.h"

namespace zq::bench {

using TContactBenchBody = TBenchBody;

// The loads of the contacts go into the bodies' F and M.
inline void SumLoadsIntoBenchBodies() { InstallBenchLoads(); }

// One scene per argument, built on first use and kept for every benchmark
// of the program that asks for it.
template <class TScene>
TScene& CachedScene(int Argument) {
  static std::map<int, std::unique_ptr<TScene>> scenes;
  auto& s = scenes[Argument];
  if (!s) s = std::make_unique<TScene>(Argument);
  return *s;
}

// Moves Body through Places, one place an iteration, and computes Contact.
template <class TContact>
void ContactAlongPlaces(benchmark::State& State, TContactBenchBody& Body, const std::vector<numerics::TVector3>& Places,
                        TContact& Contact) {
  size_t k = 0;
  for (auto _ : State) {
    Body.R = Places[k++ % Places.size()];
    Contact.Compute();
    benchmark::DoNotOptimize(Body.F);
  }
}

}  // namespace zq::bench
