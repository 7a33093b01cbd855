// The harmonic sums of a default realization (FRA class 3, wavelengths 1 to
// 300 m, 3000 harmonics, 0 to 500 m in steps of 0.1 m): the rotation
// recurrence, four trigonometric evaluations per sample, beside the direct
// sum with cos and sin per term.

#include <benchmark/benchmark.h>

#include "modules/irregularities/TrackRealization.h"

using namespace zq::modules::irregularities;

namespace {

THarmonics DefaultHarmonics() {
  TDensityContext ctx;
  ctx.ClassIndex = 2;
  TPhaseRandom random(12345);
  return FRAHarmonics(ctx, DefaultWMax, DefaultWMin, 3000, random, true);
}

void BM_RealizationByRecurrence(benchmark::State& state) {
  const THarmonics h = DefaultHarmonics();
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j <= 5000; ++j) sum += h.Sum(j * 0.1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RealizationByRecurrence)->Unit(benchmark::kMillisecond);

// The synthesis as it runs: rows of abscissae side by side.
void BM_RealizationByRecurrenceRows(benchmark::State& state) {
  const THarmonics h = DefaultHarmonics();
  TSingleArray samples(5001);
  for (auto _ : state) {
    h.SumRow(0, 0.1, 0, 5001, samples.data());
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(BM_RealizationByRecurrenceRows)->Unit(benchmark::kMillisecond);

void BM_RealizationDirect(benchmark::State& state) {
  const THarmonics h = DefaultHarmonics();
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j <= 5000; ++j) sum += h.SumDirect(j * 0.1);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RealizationDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
