// The curve editor's graph window on long curves.
//
// BM_PushUndo: one snapshot of the history (a copy of the curve list through
// its text) of a curve of N spline nodes. BM_FullRedraw: one full pass of the
// graph field (DrawGraphs, direct) over the same curve at 800 x 600. The
// reference in the same run, BM_CopyReference, copies the N node coordinates
// into a plain array. Expected: both grow near-linearly in N from 10^3 to
// 10^5 (the fitted exponent log(t(10^5) / t(10^3)) / log(100) at most 1.2).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/OffscreenBenchMain.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "platform/ui/Graphics.h"

using namespace zq;
using namespace zq::graphs;

namespace {

constexpr int W = 800, H = 600;

std::unique_ptr<TCurveEditorGraphs> Window(int N) {
  auto w = std::make_unique<TCurveEditorGraphs>(nullptr);
  w->AutoSizeOffsets = false;
  w->SetClientSize(W, H + w->StatusBar->Height() + w->PanelSencetive->Height());
  curves::TCustomContinuum* c = w->Continuums->AddNew();
  c->Add(new curves::TLine(0.0, 0.0));
  for (int i = 1; i < N; ++i) {
    const double x = 10.0 * i / N;
    c->Add(new curves::TSpline2(x, std::sin(3 * x)));
  }
  c->Refresh();
  w->SetFullView();
  return w;
}

void BM_PushUndo(benchmark::State& state) {
  auto w = Window(int(state.range(0)));
  for (auto _ : state) w->PushUndo(nullptr);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PushUndo)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FullRedraw(benchmark::State& state) {
  auto w = Window(int(state.range(0)));
  ui::TBitmap bmp(W, H);
  for (auto _ : state) {
    w->DrawGraphs(&bmp.Canvas(), H, W, true);
    bmp.Canvas().Flush();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FullRedraw)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CopyReference(benchmark::State& state) {
  auto w = Window(int(state.range(0)));
  curves::TCustomContinuum* c = w->Continuums->GetItem(0);
  std::vector<double> xy;
  for (auto _ : state) {
    xy.clear();
    for (int i = 0; i < c->Count(); ++i) {
      xy.push_back(c->GetItem(i)->X());
      xy.push_back(c->GetItem(i)->Y());
    }
    benchmark::DoNotOptimize(xy.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyReference)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
