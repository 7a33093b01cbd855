// Curve windows and graph variables on the main road of a run.
//
// BM_PairFullPass: one pass of the graph field (DrawGraphs, direct) over one
// curve of 10 000 000 noisy points at 1920 x 1080; ours draws it reduced per
// pixel column, ref every segment. Expected: ours at most 250 ms, ratio at
// most 0.1.
// BM_PairLastSegment: AddPoints2Curves after one new point; ours on a curve
// of 10 000 000 points, ref on one of 1 000. Expected: ratio about 1.
// BM_PairFeeding: one step of 100 graph variables (RaiseAddPoint and the
// window's last segments); ours the last thousand steps of 100 000, ref the
// first thousand. Expected: ratio at most 1.5.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "results/VariableInfo.h"

using namespace zq;
using namespace zq::graphs;
using zq::bench::TimePair;
using zq::bench::TLap;

namespace {

std::unique_ptr<TZQCurvesGraphs> Window(int W, int H) {
  auto w = std::make_unique<TZQCurvesGraphs>(nullptr);
  w->AutoSizeOffsets = false;
  w->SetClientSize(W, H + w->StatusBar->Height() + w->PanelSencetive->Height());
  return w;
}

void NoisySine(TGraphCurve& C, size_t N) {
  std::mt19937 rng(11);
  std::normal_distribution<float> g(0, 0.3f);
  C.XArray.resize(N);
  C.YArray.resize(N);
  for (size_t i = 0; i < N; ++i) {
    const double t = double(i) / double(N) * 100;
    C.XArray[i] = float(t);
    C.YArray[i] = float(std::sin(t)) + g(rng);
  }
}

void BM_PairFullPass(benchmark::State& state) {
  constexpr int W = 1920, H = 1080;
  auto w = Window(W, H);
  auto* c = new TGraphCurve;
  NoisySine(*c, 10000000);
  w->AddCurve(c);
  w->SetFullView(false);
  ui::TBitmap bmp(W, H);
  auto pass = [&](bool Reduce) {
    return [&, Reduce](TLap& Lap) {
      w->ReduceLongCurves = Reduce;
      Lap.Start();
      w->DrawGraphs(&bmp.Canvas(), H, W, true);
      bmp.Canvas().Flush();
    };
  };
  TimePair(state, pass(true), pass(false), 1e3, 1);
}
BENCHMARK(BM_PairFullPass)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PairLastSegment(benchmark::State& state) {
  constexpr int W = 1280, H = 720, Steps = 1000;
  struct Setup {
    std::unique_ptr<TZQCurvesGraphs> Win;
    TGraphCurve* Curve;
  };
  auto make = [&](size_t N) {
    Setup s{Window(W, H), new TGraphCurve};
    s.Curve->OnGetStyle = [](TGraphCurve*, TCurveStyle& S) { S = csDynamic; };
    NoisySine(*s.Curve, N);
    s.Win->AddCurve(s.Curve);
    s.Win->XAxis->SetRanges(0, 200, true);
    s.Win->YAxis->SetRanges(-3, 3, true);
    s.Win->RefreshGraphs();
    return s;
  };
  Setup longCurve = make(10000000), shortCurve = make(1000);
  auto steps = [&](Setup& S) {
    return [&S](TLap& Lap) {
      Lap.Start();
      for (int k = 0; k < Steps; ++k) {
        S.Curve->AddPoint(100 + k * 0.01, std::sin(k * 0.1));
        S.Win->AddPoints2Curves();
      }
      S.Win->GetDrawCanvas()->Flush();
    };
  };
  TimePair(state, steps(longCurve), steps(shortCurve), 1e9, Steps);
}
BENCHMARK(BM_PairLastSegment)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 variables fed once per step, their curves in one window whose x range
// holds the whole run.
struct TFeeding {
  static constexpr int Vars = 100;
  std::unique_ptr<TZQCurvesGraphs> Win = Window(1280, 720);
  std::vector<std::unique_ptr<TCustomGraphVar>> V;
  int Step = 0;
  TFeeding() {
    Win->XAxis->SetRanges(0, 100000, true);
    Win->YAxis->SetRanges(-2, 2, true);
    Win->SetFixedVisibleRegion(true);
    Win->RefreshGraphs();
    for (int i = 0; i < Vars; ++i) {
      auto v = std::make_unique<TCustomGraphVar>();
      v->SetData(std::make_unique<results::TVariableInfo>(nullptr));
      v->fOnAddXY = [this, i](TObject*, double& X, double& Y) {
        X = Step;
        Y = std::sin(Step * 0.001 + i);
      };
      Win->AddCurve(v->Curve());
      V.push_back(std::move(v));
    }
  }
  ~TFeeding() {
    for (auto& v : V) Win->RemoveCurve(v->Curve());
  }
  void Run(int Steps) {
    for (int k = 0; k < Steps; ++k, ++Step) {
      for (auto& v : V) v->RaiseAddPoint();
      Win->AddPoints2Curves();
    }
  }
};

void BM_PairFeeding(benchmark::State& state) {
  auto late = [](TLap& Lap) {
    TFeeding f;
    f.Run(99000);
    Lap.Start();
    f.Run(1000);
  };
  auto early = [](TLap& Lap) {
    TFeeding f;
    Lap.Start();
    f.Run(1000);
  };
  TimePair(state, late, early, 1e3, 1000);
}
BENCHMARK(BM_PairFeeding)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
