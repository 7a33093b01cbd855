// FilterSignal of 1 000 000 samples with each spectral filter type, beside
// one forward and one inverse transform of the same record (the work the
// filter cannot avoid). The counter "ratio" is filter / transforms; the
// filter should stay within 3.
//   filters_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/PairTiming.h"
#include "graphs/filter/Filters.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::sim;

namespace {

constexpr size_t kSamples = 1000000;
constexpr double kDt = 1e-3;

struct TRecord {
  TSingleArray X, Y;
  TRecord() : X(kSamples), Y(kSamples) {
    for (size_t i = 0; i < kSamples; ++i) {
      const double t = double(i) * kDt;
      X[i] = float(t);
      Y[i] = float(std::sin(2 * M_PI * 3 * t) + 0.2 * std::sin(2 * M_PI * 170 * t) + 0.1 * std::cos(t * t));
    }
  }
};

const TRecord& Record() {
  static const TRecord r;
  return r;
}

void BM_SpectralFilter(benchmark::State& state) {
  const TRecord& r = Record();
  const auto type = TFilterType(state.range(0));
  TSingleArray y;
  TComplexArray spectrum, signal;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        y = r.Y;
        lap.Start();
        FilterSignal(r.X, y, 1, 20, 100, AbsoluteValue, type, 0, false, false);
        benchmark::DoNotOptimize(y.data());
      },
      [&](zq::bench::TLap& lap) {
        lap.Start();
        ForwardFFT(r.Y, spectrum, false);
        InverseFFT(spectrum, signal);
        benchmark::DoNotOptimize(signal.data());
      });
}

}  // namespace

BENCHMARK(BM_SpectralFilter)
    ->Arg(Low_Pass)
    ->Arg(High_Pass)
    ->Arg(Band_Stop)
    ->Arg(Band_Pass)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
