// Reading a CSV file of 1 000 000 rows of 4 columns into the curves of a
// graph window, beside reading its bytes and converting its numbers with
// std::from_chars (the pair's ratio: the reader may cost at most three
// times the reference).

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "bench/PairTiming.h"
#include "results/ValuesImport.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

constexpr int Rows = 1000000;

class TDiscard : public results::TValuesSink {
 public:
  void AddVariable(results::TStaticGraphVar V) override { Points += V.Y.size(); }
  size_t Points = 0;
};

void BM_ReadCSV(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("zq-csv-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "table.csv").string();
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("X t - time; a - first; b - second; c - third;\n", f);
    for (int r = 0; r < Rows; ++r)
      std::fprintf(f, "%.6g;%.7g;%.7g;%.7g\n", r * 1e-3, 0.5 * r, -1.25e-3 * r, 3.0 + r % 97);
    std::fclose(f);
  }
  double sum = 0;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        TDiscard sink;
        if (!results::DoReadMultiColumnCSVFile(sink, file, 3) || sink.Points != 3u * Rows)
          state.SkipWithError("the reading failed");
      },
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))) + 1;  // the header
        while (p < end) {
          double v = 0;
          auto r = std::from_chars(p, end, v);
          sum += v;
          p = r.ptr + 1;  // past ';' or '\n'
        }
      });
  benchmark::DoNotOptimize(sum);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_ReadCSV)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
