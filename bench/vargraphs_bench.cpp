// The variable graph window fed during a run.
//
// BM_PairRaiseAddPoints: one step of a window of 20 scalar variables
// (RaiseAddPoints: every variable's next point, the newest segments drawn
// into the picture and onto the screen); ours the thousand steps after step
// 99 000, ref the first thousand. Expected: ratio at most 1.2.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "graphs/variables/VarGraphs.h"
#include "results/VariableInfo.h"

using namespace zq;
using namespace zq::graphs;
using zq::bench::TimePair;
using zq::bench::TLap;

namespace {

// 20 variables fed once per step in one window whose x range holds the
// whole run.
struct TFeeding {
  static constexpr int Vars = 20;
  std::unique_ptr<TZQVarGraphs> Win = std::make_unique<TZQVarGraphs>(nullptr);
  int Step = 0;
  TFeeding() {
    Win->AutoSizeOffsets = false;
    Win->SetClientSize(1280 + Win->ContainerSize() + Win->SplitterBasic->Width(),
                       720 + Win->StatusBar->Height() + Win->PanelSencetive->Height());
    Win->SetFixedVisibleRegion(true);
    Win->XAxis->SetRanges(0, 100000, true);
    Win->YAxis->SetRanges(-2, 2, true);
    for (int i = 0; i < Vars; ++i) {
      auto* v = new TCustomGraphVar;
      v->SetData(std::make_unique<results::TVariableInfo>(nullptr));
      v->SetCaption("v" + std::to_string(i));
      v->fOnAddXY = [this, i](TObject*, double& X, double& Y) {
        X = Step;
        Y = std::sin(Step * 0.001 + i);
      };
      Win->AddGraphVar(v, true);
    }
    Win->RefreshGraphs();
  }
  void Run(int Steps) {
    for (int k = 0; k < Steps; ++k, ++Step) Win->RaiseAddPoints(false);
  }
};

void BM_PairRaiseAddPoints(benchmark::State& state) {
  auto late = [](TLap& Lap) {
    TFeeding f;
    f.Run(99000);
    Lap.Start();
    f.Run(1000);
    f.Win->ScreenImage().Canvas().Flush();
  };
  auto early = [](TLap& Lap) {
    TFeeding f;
    Lap.Start();
    f.Run(1000);
    f.Win->ScreenImage().Canvas().Flush();
  };
  TimePair(state, late, early, 1e3, 1000);
}
BENCHMARK(BM_PairRaiseAddPoints)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
