// The static modes of a tire's reduced region (NAlpha 60, NS 12: 132
// interface coordinates, a block of 3366 coordinates) computed with one
// factorisation of the held block ("ours") beside one factorisation per
// mode ("ref"). The target: "ours" at least 5 times faster (ratio <= 0.2).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "bench/TireLikeStiffness.h"
#include "modules/ancf/tire/TireModelReducer.h"

namespace {

using namespace zq;
using namespace zq::modules::ancf;

constexpr int NAlpha = 60, NS = 12;

void BM_TireStaticModes(benchmark::State& state) {
  const int n = 6 * NAlpha * (NS - 1);
  const std::vector<double> K = bench::TireLikeStiffness(NAlpha, NS);
  TTireModelReducer r(nullptr);
  r.OwnNAlpha = NAlpha;
  r.OwnNS = NS;
  r.NodeCoordIndex = [](int node) {
    const int k = node / (NS + 1), j = node % (NS + 1);
    return j == 0 || j == NS ? -1 : 6 * (k * (NS - 1) + j - 1);
  };
  r.SetCurrentAlphaR(0.0);
  r.GlobalCoorStart = r.NodeCoordIndex(r.Regions.rNodes.front()) + 1;
  r.GlobalCoorEnd = r.NodeCoordIndex(r.Regions.rNodes.back()) + 6;
  const auto access = [&K, n](int i, int j) { return K[size_t(i - 1) * n + size_t(j - 1)]; };
  std::vector<double> once, each;
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        r.GetTireStaticModes(access, once, {}, true);
      },
      [&](bench::TLap& lap) {
        lap.Start();
        r.GetTireStaticModes(access, each, {}, false);
      },
      1e3);
  double diff = 0, scale = 0;
  for (size_t i = 0; i < once.size(); ++i) {
    diff = std::max(diff, std::fabs(once[i] - each[i]));
    scale = std::max(scale, std::fabs(each[i]));
  }
  state.counters["modes"] = r.StaticModeCount();
  state.counters["block"] = r.ModeLength();
  state.counters["maxdiff"] = scale > 0 ? diff / scale : diff;
  std::printf("static modes: %d modes of a %d-coordinate block; one factorisation %s 5 times faster\n",
              r.StaticModeCount(), r.ModeLength(), state.counters["ratio"] <= 0.2 ? "is at least" : "is NOT");
}

BENCHMARK(BM_TireStaticModes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
