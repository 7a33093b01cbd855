// Opening a model in its editor window: the model of N bodies (each with its
// joint) is read from its text, then the editor window builds its element
// tree. Measured per body beside the model's own read in the same run: the
// tree should cost no more than the read and stay near constant per body as
// N grows ten and a hundred times.
//
// Argument: the number of bodies (1 000, 10 000, 100 000).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BodyChainText.h"
#include "bench/BenchGlobalBodies.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"
#include "shell/editor/ZQWizardForm.h"

using namespace zq;

namespace {

std::string ModelText(int N) {
  bench::Globals();
  return bench::BodyChainModelText(N);
}

const std::string& CachedText(int N) {
  static int cachedN = -1;
  static std::string text;
  if (cachedN != N) {
    text = ModelText(N);
    cachedN = N;
  }
  return text;
}

// Reference: the model's own read.
void BM_ReadModel(benchmark::State& State) {
  const int n = int(State.range(0));
  const std::string& text = CachedText(n);
  for (auto _ : State) {
    model::TZQMBSObject m;
    benchmark::DoNotOptimize(m.ReadFromString(text));
  }
  State.SetItemsProcessed(State.iterations() * n);
}

// A new editor window on the read model: its tree from the element lists.
void BM_EditorTree(benchmark::State& State) {
  const int n = int(State.range(0));
  model::TZQMBSObject m;
  m.ReadFromString(CachedText(n));
  for (auto _ : State) {
    shell::TZQWizardForm w(nullptr);
    w.SetWizardProject(&m);
    benchmark::DoNotOptimize(w.GroupNode(3)->Count());
    w.SetWizardProject(nullptr);
  }
  State.SetItemsProcessed(State.iterations() * n);
}

// The tree built again in an open window (after the model changed).
void BM_EditorTreeRebuild(benchmark::State& State) {
  const int n = int(State.range(0));
  model::TZQMBSObject m;
  m.ReadFromString(CachedText(n));
  shell::TZQWizardForm w(nullptr);
  w.SetWizardProject(&m);
  for (auto _ : State) {
    w.ReplaceAllData();
    benchmark::DoNotOptimize(w.GroupNode(4)->Count());
  }
  w.SetWizardProject(nullptr);
  State.SetItemsProcessed(State.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ReadModel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTreeRebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The windows exist without a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::InitWindowingLayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
