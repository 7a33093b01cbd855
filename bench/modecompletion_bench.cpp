// Completing 100 QR mode vectors of order 5000 (3n stored rotations, a
// Cholesky factor with a band of 200): two workers in disjoint blocks beside
// one worker. The counter "ratio" is two / one; the window expects at most
// 0.7 on a machine with two free cores.
//   modecompletion_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "bench/PairTiming.h"
#include "linan/ui/ModeCompletion.h"

using namespace zq::numerics;

namespace {

struct TCase {
  int n, m, band;
  std::vector<double> l, y, ev;
  std::vector<VectRPtr> lRows, evRows;
  std::vector<int32_t> ends;
  TQRTransformArray rotations;
  TIntArray computed;
  TCase(int n_, int m_, int band_) : n(n_), m(m_), band(band_) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    // Row k holds columns max(1, k - band) .. k of the factor.
    l.resize(size_t(n) * size_t(band + 1));
    for (int k = 1; k <= n; ++k) {
      const int lo = std::max(1, k - band);
      double* row = l.data() + size_t(k - 1) * size_t(band + 1);
      lRows.push_back(VectRPtr(row - (lo - 1)));
      for (int i = lo; i < k; ++i) row[i - lo] = 0.2 * u(rng);
      row[k - lo] = 2 + 0.5 * u(rng);
    }
    for (int i = 1; i <= n; ++i) ends.push_back(std::min(n, i + band));
    y.resize(size_t(m) * size_t(n));
    for (double& x : y) x = u(rng);
    ev = y;
    for (int j = 0; j < m; ++j) evRows.push_back(VectRPtr(ev.data() + size_t(j) * size_t(n)));
    for (int r = 0; r < 3 * n; ++r) {
      const int i = 1 + int(rng() % unsigned(n - 1));
      const double a = u(rng) * M_PI;
      rotations.push_back({i, i + 1, std::sin(a), std::cos(a)});
    }
  }
  void Run(zq::bench::TLap& Lap, int Threads) {
    std::copy(y.begin(), y.end(), ev.begin());
    computed.assign(size_t(m), 0);
    Lap.Start();
    zq::linan::CompleteModes(n, MatrRPtr(evRows.data()), MatrRPtr(lRows.data()), VectIPtr(ends.data()), &rotations,
                             computed, m, Threads, nullptr);
    benchmark::DoNotOptimize(ev.data());
  }
};

void BM_PairModeCompletionTwoWorkersOneWorker(benchmark::State& state) {
  ProcessorCount = std::max(4, int(std::thread::hardware_concurrency()));
  TCase c(int(state.range(0)), 100, 200);
  zq::bench::TimePair(
      state, [&](zq::bench::TLap& lap) { c.Run(lap, 2); }, [&](zq::bench::TLap& lap) { c.Run(lap, 0); });
}

}  // namespace

BENCHMARK(BM_PairModeCompletionTwoWorkersOneWorker)
    ->Arg(5000)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
