// The model editor's undo history. A paste of a component of N bodies and
// their N joints (2 N elements) is undone and redone, beside the reference of
// reading that component's text into a model of its own in the same run:
// undo and redo should cost about what the read costs per element.
// Then a history of N single steps (renames of one body) is stepped through
// backwards and forwards one step at a time: the time per step should stay
// flat as the history grows from 1 000 to 10 000 steps.
//
// Arguments: N bodies of the pasted component (500: 1 000 elements), N steps.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/ReadUtil.h"
#include "bench/BenchGlobalBodies.h"
#include "bench/BodyChainText.h"
#include "bench/OffscreenBenchMain.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "shell/editor/ZQWizardForm.h"

using namespace zq;

namespace {

// An editor on a model of one body.
struct TEditedModel {
  TEditedModel() {
    bench::Globals();
    Model.ReadFromString(bench::BodyChainModelText(1));
    Editor = std::make_unique<shell::TZQWizardForm>(nullptr);
    Editor->SetWizardProject(&Model);
  }
  ~TEditedModel() {
    Editor->SetWizardProject(nullptr);
    Editor.reset();
  }
  model::TZQMBSObject Model;
  std::unique_ptr<shell::TZQWizardForm> Editor;
};

// Reference: the component's text read into a model of its own.
void BM_ReadComponent(benchmark::State& State) {
  bench::Globals();
  const std::string text = bench::BodyChainModelText(int(State.range(0)));
  for (auto _ : State) {
    model::TZQMBSObject m;
    benchmark::DoNotOptimize(m.ReadFromString(text));
  }
  State.SetItemsProcessed(State.iterations() * 2 * State.range(0));
}

// One undo and one redo of the paste.
void BM_UndoRedoPaste(benchmark::State& State) {
  TEditedModel e;
  auto reader = base::TReadUtil::CreateFromString(bench::BodyChainModelText(int(State.range(0))));
  e.Editor->PasteElement(reader.get(), "component");
  for (auto _ : State) {
    e.Editor->MakeUnDo(true, 1);
    e.Editor->MakeUnDo(false, 1);
  }
  if (e.Model.BodyList.Count() != 1 + State.range(0)) State.SkipWithError("the paste did not come back");
  State.SetItemsProcessed(State.iterations() * 2 * State.range(0));
}

// Every step of the history undone and redone, one at a time.
void BM_StepThroughHistory(benchmark::State& State) {
  TEditedModel e;
  const int steps = int(State.range(0));
  model::TBody* body = e.Model.BodyList[0];
  for (int i = 0; i < steps; ++i) {
    e.Editor->AddModifyEvent(model::meElement, body, nullptr);
    body->SetName("B" + std::to_string(i));
  }
  for (auto _ : State) {
    for (int i = 0; i < steps; ++i) e.Editor->MakeUnDo(true, 1);
    for (int i = 0; i < steps; ++i) e.Editor->MakeUnDo(false, 1);
  }
  if (body->Name() != "B" + std::to_string(steps - 1)) State.SkipWithError("the history did not come back");
  State.SetItemsProcessed(State.iterations() * 2 * steps);
}

}  // namespace

BENCHMARK(BM_ReadComponent)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoPaste)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepThroughHistory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
