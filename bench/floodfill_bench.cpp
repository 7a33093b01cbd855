// Flood fill of image canvases.
//
// BM_PairFloodFill: filling the inside of a 1920 x 1080 picture framed by a
// one-pixel border (ours: FloodFill to the border colour from the middle)
// beside clearing the same picture with FillRect (ref). Expected: ratio at
// most 3.

#include <benchmark/benchmark.h>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "platform/ui/Graphics.h"

using namespace zq::ui;
using zq::bench::TimePair;
using zq::bench::TLap;

namespace {

void BM_PairFloodFill(benchmark::State& state) {
  const int W = 1920, H = 1080;
  TBitmap picture(W, H);
  TCanvas& c = picture.Canvas();
  TColor fill = clRed;
  auto prepare = [&] {
    c.Brush.Style = bsSolid;
    c.Brush.Color = clWhite;
    c.FillRect(Rect(0, 0, W, H));
    c.Pen.Color = clBlack;
    c.Brush.Style = bsClear;
    c.Rectangle(0, 0, W, H);
    c.Brush.Style = bsSolid;
    c.Flush();
  };
  auto ours = [&](TLap& lap) {
    prepare();
    fill = fill == clRed ? clBlue : clRed;
    c.Brush.Color = fill;
    lap.Start();
    c.FloodFill(W / 2, H / 2, clBlack, fsBorder);
  };
  auto ref = [&](TLap& lap) {
    prepare();
    c.Brush.Color = clBlue;
    lap.Start();
    c.FillRect(Rect(0, 0, W, H));
    c.Flush();
  };
  TimePair(state, ours, ref, 1e3, 1);
}
BENCHMARK(BM_PairFloodFill)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
