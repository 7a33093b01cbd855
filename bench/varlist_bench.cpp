// Turning a record file of 200 variables and 100 000 records (80 MB) into
// its column file, beside copying the same file (the pair's ratio: the
// conversion may cost at most three copies). The counter "rss_growth_mb" is
// the growth of the program's peak memory over the conversions: the
// conversion holds a block of records and a buffer per column, not the file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/PairTiming.h"
#include "results/CoordVarInfo.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

constexpr int Variables = 200;
constexpr size_t Records = 100000;

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void BM_ConvertIgrToSgr(benchmark::State& state) {
  results::InitVariableInfoUnit();
  const fs::path dir = fs::temp_directory_path() / ("zq-varlist-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string base = (dir / "run").string();
  {
    results::TVariableList list;
    for (int i = 1; i <= Variables; ++i) {
      auto v = std::make_unique<results::TCoordVarInfo>(nullptr);
      v->v_ident = "q" + std::to_string(i);
      v->v_nr = i;
      list.Pages[0]->AddVariable(std::move(v));
    }
    list.SaveToFile(base + ".tgr");
    std::ofstream f(base + ".keep", std::ios::binary);
    std::vector<float> record(Variables + 1);
    for (size_t r = 0; r < Records; ++r) {
      for (int c = 0; c <= Variables; ++c) record[size_t(c)] = float(r) + 0.001f * float(c);
      f.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size() * 4));
    }
  }
  const double before = PeakMegabytes();
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& Lap) {
        fs::copy_file(base + ".keep", base + ".igr", fs::copy_options::overwrite_existing);
        Lap.Start();
        if (!results::ConvertIgrToSgr(base + ".var")) state.SkipWithError("the conversion failed");
      },
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        fs::copy_file(base + ".keep", base + ".copy", fs::copy_options::overwrite_existing);
      });
  state.counters["rss_growth_mb"] = PeakMegabytes() - before;
  std::error_code ec;
  fs::remove_all(dir, ec);
  results::FreeVariableInfoUnit();
}
BENCHMARK(BM_ConvertIgrToSgr)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
