// Filling the identifier list window's grid with a list of n identifiers
// (half numbers, half expressions over the one before): the texts of every
// row, their values and the grid cells. Measured beside the reference, the
// same number of texts put into a bare string grid, so that the grid's own
// cost per cell is seen next to the window's. Both grow linearly in n.
//
// Argument: the number of identifiers.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "platform/ui/Grids.h"

using namespace zq;
using namespace zq::model;

namespace {

void FillList(TIdentifierList& List, int Count) {
  for (int i = 0; i < Count; ++i) {
    std::string name = "p" + std::to_string(i);
    if (i % 2 == 0)
      List.AddIdentifier(name, 1.25 * i, true, posLast, "number");
    else
      List.AddIdentifierExpression(name, "p" + std::to_string(i - 1) + "*2", "", false);
  }
  List.RefreshNumeric();
}

void BM_FillIdentifierGrid(benchmark::State& State) {
  const int n = int(State.range(0));
  TZQMBSObject model;
  FillList(*model.IdentifierList, n);
  TIdentifierForm window(nullptr);
  window.SetIdentifierList(model.IdentifierList.get());
  for (auto _ : State) window.FillOutPage(0);
  if (window.StringGrid->RowCount() != n + 1) State.SkipWithError("rows missing");
  State.SetComplexityN(n);
}

void BM_FillBareGridReference(benchmark::State& State) {
  const int n = int(State.range(0));
  ui::TStringGrid grid(nullptr);
  grid.SetColCount(4);
  const std::string texts[4] = {"p12345", "p12344*2", "30861.25", "number"};
  for (auto _ : State) {
    grid.SetRowCount(n + 1);
    for (int r = 1; r <= n; ++r)
      for (int c = 0; c < 4; ++c) grid.SetCells(c, r, texts[c]);
  }
  State.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_FillIdentifierGrid)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FillBareGridReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::InitWindowingLayer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
