// The model editor's element operations on large models, beside the
// reference of reading the same model text in the same run:
// - deleting every second body of a chain of N bodies (and N joints) by a
//   multiple selection in the tree and the Delete key: one undo step that
//   keeps N / 2 bodies;
// - giving N bodies appended to the body list behind the editor's back
//   their standard names and tree nodes (RefreshElementTree).
// All three should grow linearly with N (1 000, 10 000, 100 000).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlobalBodies.h"
#include "bench/BodyChainText.h"
#include "bench/OffscreenBenchMain.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "shell/editor/ZQWizardForm.h"

using namespace zq;

namespace {

// An editor on a chain model of N bodies.
struct TEditedChain {
  explicit TEditedChain(int N) {
    bench::Globals();
    Model.ReadFromString(bench::BodyChainModelText(N));
    Editor = std::make_unique<shell::TZQWizardForm>(nullptr);
    Editor->SetWizardProject(&Model);
    Editor->ReplaceAllData();
  }
  ~TEditedChain() {
    Editor->SetWizardProject(nullptr);
    Editor.reset();
  }
  model::TZQMBSObject Model;
  std::unique_ptr<shell::TZQWizardForm> Editor;
};

// Reference: the chain's text read into a model.
void BM_ReadChain(benchmark::State& State) {
  bench::Globals();
  const std::string text = bench::BodyChainModelText(int(State.range(0)));
  for (auto _ : State) {
    model::TZQMBSObject m;
    benchmark::DoNotOptimize(m.ReadFromString(text));
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// Every second body chosen in the tree and deleted with the Delete key.
void BM_DeleteHalfOfTheBodies(benchmark::State& State) {
  const int n = int(State.range(0));
  auto previous = platform::SetMessageHandler(
      [](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrYes, false}; });
  for (auto _ : State) {
    State.PauseTiming();
    auto e = std::make_unique<TEditedChain>(n);
    const int tab = e->Editor->getIndexToTab(shell::zkBodies);
    ui::TTreeNode* group = e->Editor->GroupNode(tab);
    std::vector<ui::TTreeNode*> chosen;
    for (int i = 0; i < group->Count(); i += 2) chosen.push_back(group->Item(i));
    e->Editor->SetSelList(std::move(chosen));
    State.ResumeTiming();
    uint16_t key = ui::VK_DELETE;
    e->Editor->ObjectViewKeyDown(key, {});
    State.PauseTiming();
    if (e->Model.BodyList.Count() != n / 2) State.SkipWithError("the bodies did not go");
    e.reset();
    State.ResumeTiming();
  }
  platform::SetMessageHandler(previous);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// N bodies appended to the list get their names and nodes.
void BM_RefreshElementTree(benchmark::State& State) {
  const int n = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto e = std::make_unique<TEditedChain>(1);
    for (int i = 0; i < n; ++i) {
      auto* b = new model::TBody(&e->Model);
      b->SetName("B1");
      e->Model.BodyList.Add(b);
    }
    State.ResumeTiming();
    e->Editor->RefreshElementTree();
    State.PauseTiming();
    if (e->Editor->GroupNode(e->Editor->getIndexToTab(shell::zkBodies))->Count() != n + 1)
      State.SkipWithError("the bodies got no nodes");
    e.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

}  // namespace

BENCHMARK(BM_ReadChain)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteHalfOfTheBodies)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshElementTree)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
