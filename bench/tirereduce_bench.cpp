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
#include "modules/ancf/tire/TireModelReducer.h"

namespace {

using namespace zq;
using namespace zq::modules::ancf;

constexpr int NAlpha = 60, NS = 12;

// A symmetric positive definite stiffness coupling each free node (section
// k, profile node j = 1..NS-1) with its neighbours in sections k +- 1 and
// nodes j +- 1, six coordinates a node in section order.
std::vector<double> TireLikeStiffness(int& n) {
  const int nodes = NAlpha * (NS - 1);
  n = 6 * nodes;
  std::vector<double> K(size_t(n) * size_t(n), 0.0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const auto id = [](int k, int j) { return ((k + NAlpha) % NAlpha) * (NS - 1) + (j - 1); };
  for (int k = 0; k < NAlpha; ++k)
    for (int j = 1; j < NS; ++j)
      for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj) {
          if (j + dj < 1 || j + dj > NS - 1) continue;
          const int a = id(k, j), b = id(k + dk, j + dj);
          if (b > a) continue;
          for (int p = 0; p < 6; ++p)
            for (int q = 0; q < 6; ++q) {
              const int r = 6 * a + p, c = 6 * b + q;
              if (c > r) continue;
              K[size_t(r) * n + c] = 1e4 * u(rng);
              K[size_t(c) * n + r] = K[size_t(r) * n + c];
            }
        }
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = std::max(0, r - 6 * NS * 2); c < std::min(n, r + 6 * NS * 2); ++c) s += std::fabs(K[size_t(r) * n + c]);
    K[size_t(r) * n + r] = s + 1e4;
  }
  return K;
}

void BM_TireStaticModes(benchmark::State& state) {
  int n = 0;
  const std::vector<double> K = TireLikeStiffness(n);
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
