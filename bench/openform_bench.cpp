// The open-model dialog scanning a tree of 10 000 model folders (100
// groups of 100) and building its nodes, against the tree-mode search
// alone over the same folders (the least a scan costs). The dialog adds
// the pruning, the ordering, the tree's nodes and the message processing of
// its progress routine; "ratio" is to stay at most 2.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/FileDialogs.h"
#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "shell/files/OpenForm.h"

namespace zq::bench {
namespace {

namespace fs = std::filesystem;

const std::string& ModelTree() {
  static const std::string root = [] {
    const fs::path r = fs::temp_directory_path() / ("zq_openform_bench_" + std::to_string(::getpid()));
    for (int g = 0; g < 100; ++g)
      for (int m = 0; m < 100; ++m) {
        const fs::path d = r / ("group" + std::to_string(g)) / ("model" + std::to_string(m));
        fs::create_directories(d);
        std::ofstream(d / "input.dat") << "x";
      }
    return r.string();
  }();
  return root;
}

void BM_OpenFormScan(benchmark::State& state) {
  const std::string root = ModelTree();
  shell::TOpenForm form(nullptr);
  form.SearchFile = "input.dat";
  form.Show();
  TimePair(
      state,
      [&](TLap& Lap) {
        Lap.Start();
        form.SetCurrentDir(root);
        benchmark::DoNotOptimize(form.tvObjects->Roots(0)->Count());
      },
      [&](TLap& Lap) {
        Lap.Start();
        auto list = base::FindFilesToList(root + "/input.dat", base::fsoTree,
                                          [](const base::TSearchEntry&, bool& Accept, void*) {
                                            Accept = true;
                                            return true;
                                          });
        benchmark::DoNotOptimize(list->Count());
      });
}
BENCHMARK(BM_OpenFormScan)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
  const int rc = zq::bench::RunOffscreenBenchmarks(argc, argv);
  std::error_code ec;
  std::filesystem::remove_all(zq::bench::ModelTree(), ec);
  return rc;
}
