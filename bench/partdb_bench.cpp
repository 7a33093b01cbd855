// Loading a folder of part databases: N databases of 100 parts each
// (N = 100 and 1000). LoadFromDir reads every file into the element tree
// and builds its categories and parts; the reference in the same run only
// parses the same files into the element tree. Both should grow linearly
// with N: the databases per second ("items_per_second") of the larger
// folder stay near the smaller one's (the time ratio of 1000 to 100 at
// most 12), and the load stays a steady multiple of the parse.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <string>

#include "modules/drillstring/partdb/PartDatabaseFolder.h"

using namespace zq::modules::drillstring;
namespace fs = std::filesystem;

namespace {

constexpr int PartsPerDatabase = 100;

// Named after this process (not the writing child).
const fs::path& BenchRoot() {
  static const fs::path root = fs::temp_directory_path() / ("zq_partdb_bench_" + std::to_string(getpid()));
  return root;
}

// The folder of N databases. They are written by a child process (see
// WriteFolders), so that the parts and texts of writing them leave nothing
// in this process's heap that the measured loads would run into.
fs::path Folder(int N) { return BenchRoot() / std::to_string(N); }

void WriteFolder(int N) {
  const fs::path dir = Folder(N);
  fs::create_directories(dir);
  TDSPartDatabase db;
  for (int k = 0; k < PartsPerDatabase; ++k) {
    TDSPart* p = db.NewPart();
    TDSPipeSection* s = p->Shaft()->NewSection();
    s->OD = 0.127;
    s->ID = 0.1086104;
    s->Length = 9.45;
  }
  for (int i = 0; i < N; ++i) db.SaveToFile((dir / ("db" + std::to_string(i) + ".pdb")).string());
}

// Writes both folders in a forked child and waits for it; false when the
// child failed.
bool WriteFolders() {
  BenchRoot();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    WriteFolder(100);
    WriteFolder(1000);
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_LoadFolder(benchmark::State& state) {
  const int N = int(state.range(0));
  const std::string dir = Folder(N).string();
  for (auto _ : state) {
    TDSPartDatabaseFolder tree;
    tree.LoadFromDir(dir);
    benchmark::DoNotOptimize(tree.TotalDatabaseCount());
  }
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_ParseFolder(benchmark::State& state) {
  const int N = int(state.range(0));
  const fs::path dir = Folder(N);
  for (auto _ : state) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      TXMLDocument doc;
      n += doc.LoadFromFile(e.path().string()) ? 1 : 0;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * N);
}

}  // namespace

BENCHMARK(BM_LoadFolder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseFolder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!WriteFolders()) {
    std::fprintf(stderr, "the databases could not be written\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchRoot(), ec);
  return 0;
}
