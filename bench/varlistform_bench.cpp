// The variable list window showing a page of n variables (ActivatePage:
// the rows rebuilt inside one update, name and comment per row) beside the
// reference: a plain list view filled with the same texts inside one
// update. The window should cost at most ten times the reference.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "results/CoordVarInfo.h"
#include "results/ui/VarListForm.h"

namespace zq::bench {
namespace {

void BM_PairFillVarList(benchmark::State& state) {
  const int n = int(state.range(0));
  results::InitVariableInfoUnit();
  auto list = std::make_unique<results::TVariableList>();
  for (int i = 0; i < n; ++i) {
    auto v = std::make_unique<results::TCoordVarInfo>(nullptr);
    v->v_ident = "q" + std::to_string(i + 1);
    v->v_comment = "coordinate " + std::to_string(i + 1);
    v->v_isubs = 1;
    v->v_nr = i + 1;
    list->Pages[0]->AddVariable(std::move(v));
  }
  auto form = std::make_unique<results::TVarListForm>(nullptr);
  form->SetVariableList(std::move(list));
  auto ours = [&](TLap& lap) {
    lap.Start();
    form->ActivatePage(0);
    benchmark::DoNotOptimize(form->ListView->ItemCount());
  };
  ui::TForm host(nullptr);
  auto* view = new ui::TListView(&host);
  view->SetParent(&host);
  view->AddColumn("Имя", 98);
  view->AddColumn("Комментарий", 240);
  results::TVarPageInfo& page = *form->VariableList()->Pages[0];
  auto ref = [&](TLap& lap) {
    lap.Start();
    view->BeginUpdate();
    view->ClearItems();
    for (auto& v : page.VarsList) {
      ui::TListItem* it = view->AddItem(v->GetName());
      it->SubItems().Add(v->GetComment());
      it->Data = v.get();
    }
    view->EndUpdate();
    benchmark::DoNotOptimize(view->ItemCount());
  };
  TimePair(state, ours, ref, 1e3, 1);
  state.counters["rows"] = double(form->ListView->ItemCount());
}

// Counters in milliseconds per fill.
BENCHMARK(BM_PairFillVarList)->Arg(10000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
