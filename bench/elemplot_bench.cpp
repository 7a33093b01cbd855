// The refresh of the CAD wizard's element page after an output step: the
// newest point of every curve of the shown group and the current values.
// It touches the newest values only, so its cost must not grow with the
// number of points stored. "ours" refreshes a page whose element holds
// 100 000 output points, "ref" one holding 100 (each on its own body and
// time array, swapped in before its lap); "ratio" stays near 1 (the check
// asks for at most 1.2). Arguments: the points of the long run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "cad/windows/ElemPlotForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/ComCtrls.h"
#include "sim/core/MainObject.h"

namespace zq::bench {
namespace {

struct TPage {
  model::TZQMBSObject Model;
  model::TBody* Body = nullptr;
  std::vector<float> Times;
  std::unique_ptr<cad::TElemPlotForm> Form;
};

// A body with Points output points of every result, shown on a page with
// the current values on view.
std::unique_ptr<TPage> PageOf(int Points) {
  auto p = std::make_unique<TPage>();
  p->Body = p->Model.AddBody("B");
  std::unique_ptr<TStringList> groups(p->Body->ResultVariableList());
  int rows = 0;
  for (int g = 0; g < groups->Count(); ++g) {
    rows += static_cast<TStringList*>(groups->Objects(g))->Count();
    delete groups->Objects(g);
  }
  p->Body->SetNResults(rows);
  p->Body->Results.assign(size_t(rows), {});
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < Points; ++j) p->Body->Results[size_t(r)].push_back(float(std::sin(0.001 * j + r)));
  for (int j = 0; j < Points; ++j) p->Times.push_back(float(0.01 * j));
  std::swap(sim::MainObject->TimeArray, p->Times);
  p->Form = std::make_unique<cad::TElemPlotForm>(nullptr);
  p->Form->SetBounds(0, 0, 500, 400);
  p->Form->SetCurrentData(p->Body);
  p->Form->PageControl->SelectByUser(1);
  std::swap(sim::MainObject->TimeArray, p->Times);
  return p;
}

// One output step: a new value of every result, then the refresh.
void Step(TPage& P, TLap& Lap) {
  std::swap(sim::MainObject->TimeArray, P.Times);
  sim::MainObject->TimeArray.push_back(sim::MainObject->TimeArray.back() + 0.01f);
  for (auto& r : P.Body->Results) r.push_back(r.back());
  Lap.Start();
  P.Form->Refresh();
  std::swap(sim::MainObject->TimeArray, P.Times);
}

void BM_ElementPageRefresh(benchmark::State& state) {
  if (!sim::MainObject) sim::InitMainObjectUnit();
  std::unique_ptr<TPage> late = PageOf(int(state.range(0)));
  std::unique_ptr<TPage> early = PageOf(100);
  TimePair(state, [&](TLap& lap) { Step(*late, lap); }, [&](TLap& lap) { Step(*early, lap); }, 1e6, 1);
}

BENCHMARK(BM_ElementPageRefresh)->Arg(100000)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
