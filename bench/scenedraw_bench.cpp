// Frames of the 3D view drawn and finished: a graphic object of one
// triangle mesh of 10k, 100k and 1M triangles (the time should grow near
// linearly), and a scene of 10 000 faces marked non-convex, drawn on the
// first frame through the tessellator into one display list each, beside
// the frames that replay those lists. Needs a display with OpenGL (run
// under xvfb-run); without one every benchmark reports an error.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"
#include "bench/MeshScene.h"

using namespace zq;
using namespace zq::views;

namespace {

using bench::TMeshScene;
using TBenchWindow = bench::TMeshWindow;

// The window of the scene, or the benchmark skipped with the reason.
std::unique_ptr<TBenchWindow> WindowOrSkip(graphics::TGraphicObject& GO, benchmark::State& State) {
  return bench::MeshWindowOrSkip(GO, State);
}

void Frame(TBenchWindow& W) {
  W.FormPaint();
  glFinish();
}

void MeshFrame(benchmark::State& State) {
  TMeshScene scene(int(State.range(0)));
  auto w = WindowOrSkip(scene.GO, State);
  if (!w) return;
  Frame(*w);
  for (auto _ : State) Frame(*w);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(MeshFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The faces of the mesh marked non-convex: each becomes a display list.
void MarkNonConvex(graphics::TGraphicElement& E) {
  for (auto& f : E.datelem->apoly) f.PolyOptions.Include(graphics::poNonConvex);
}

// The first frame: every face tessellated and compiled (the lists of the
// frame before are marked for deletion, as a rebuilt mesh leaves them).
void TessellatedFirstFrame(benchmark::State& State) {
  TMeshScene scene(int(State.range(0)));
  MarkNonConvex(*scene.E);
  auto w = WindowOrSkip(scene.GO, State);
  if (!w) return;
  Frame(*w);
  for (auto _ : State) {
    State.PauseTiming();
    for (auto& f : scene.E->datelem->apoly)
      if (f.EdgeCallList != 0) f.EdgeCallList += 1000000000u;
    State.ResumeTiming();
    Frame(*w);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(TessellatedFirstFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// The frames after: the lists replayed.
void TessellatedReplayFrame(benchmark::State& State) {
  TMeshScene scene(int(State.range(0)));
  MarkNonConvex(*scene.E);
  auto w = WindowOrSkip(scene.GO, State);
  if (!w) return;
  Frame(*w);
  for (auto _ : State) Frame(*w);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(TessellatedReplayFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunGLBenchmarks(argc, argv); }
