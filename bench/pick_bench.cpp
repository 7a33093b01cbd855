// A pick of the 3D view beside a frame of the same scene: a body carrying
// one triangle mesh of 10k, 100k and 1M triangles facing the viewer, picked
// at the view's centre. Frame draws and finishes a frame; Pick picks once
// (the buffer size found by the first pick kept); its counter PerFrame is
// the time of the picks over that of a frame drawn beside each of them,
// outside the timing (a pick should cost at most 3 frames). Needs a display with OpenGL (run
// under xvfb-run); without one every benchmark reports an error.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"
#include "views/Picking.h"
#include "bench/MeshScene.h"

using namespace zq;
using namespace zq::views;

namespace {

using TBenchWindow = bench::TMeshWindow;

// The benchmarks' mesh and the body that carries it.
struct TPickScene : bench::TMeshScene {
  using bench::TMeshScene::TMeshScene;
  model::TBody Body;
};

// The window of the scene with picking on, or the benchmark skipped.
std::unique_ptr<TBenchWindow> WindowOrSkip(TPickScene& Scene, benchmark::State& State) {
  auto w = bench::MeshWindowOrSkip(Scene.GO, State);
  if (!w) return w;
  w->PickObject = &Scene.Body;
  w->SetMousePickMode(true);
  w->SetAutoMouseDetection(true);
  return w;
}

double Frame(TBenchWindow& W) {
  const auto start = std::chrono::steady_clock::now();
  W.FormPaint();
  glFinish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Frame(benchmark::State& State) {
  TPickScene scene(int(State.range(0)));
  auto w = WindowOrSkip(scene, State);
  if (!w) return;
  Frame(*w);
  for (auto _ : State) Frame(*w);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(Frame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void Pick(benchmark::State& State) {
  TPickScene scene(int(State.range(0)));
  auto w = WindowOrSkip(scene, State);
  if (!w) return;
  Frame(*w);
  const int x = w->GLView->vpWidth / 2 + 3, y = w->GLView->vpHeight / 2 + 2;
  TVector3 P, N;
  if (w->GetNearestObject(x, y, P, N, nullptr, false) != &scene.Body) {
    State.SkipWithError("the pick missed the mesh");
    return;
  }
  // A frame of the same scene beside each pick, outside the timing, so
  // that both see the same load.
  double picks = 0, frames = 0;
  for (auto _ : State) {
    State.PauseTiming();
    frames += Frame(*w);
    State.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(w->GetNearestObject(x, y, P, N, nullptr, false));
    picks += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  State.counters["PerFrame"] = picks / frames;
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(Pick)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunGLBenchmarks(argc, argv); }
