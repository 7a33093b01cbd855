// Lookups of the localised string file: every caption of every window takes
// one, so a lookup is a few range tests and one index.

#include <benchmark/benchmark.h>

#include "base/LocalisedStrings.h"

static void BM_LocalisedStrings(benchmark::State& state) {
  zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  const int numbers[] = {1, 272, 871, 1142, 2300, 110317, 130001, 203001, 250001, 0};
  size_t i = 0;
  for (auto _ : state) {
    std::string text = zq::base::LocalisedStrings(numbers[i]);
    benchmark::DoNotOptimize(text);
    i = (i + 1) % std::size(numbers);
  }
}
BENCHMARK(BM_LocalisedStrings);

BENCHMARK_MAIN();
