// Preparing a closed convex mesh (a unit sphere of about 2 n^2 triangles
// from the parametric builder) for contacts: InitNRZSData orients a convex
// mesh from its box centre only when the mesh is closed, so it asks the
// convexity and the closedness of the mesh. The reference is the convexity
// test alone, which the orientation asked before.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>

#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

namespace {

std::unique_ptr<TGraphicElement> Sphere(int n) {
  auto E = std::make_unique<TGraphicElement>();
  E->SetGrElementType(TGrElementKind::PARAMETRICAL);
  auto& p = std::get<IParRec>(E->inpelem);
  p.r = {"cos(p1)*cos(p2)", "cos(p1)*sin(p2)", "sin(p1)"};
  p.p1min = -std::numbers::pi / 2;
  p.p1max = std::numbers::pi / 2;
  p.p2min = 0;
  p.p2max = 2 * std::numbers::pi;
  p.np1 = n;
  p.np2 = n;
  p.triangl = 1;
  E->GetDataGraphElem(true);
  E->InitDegenerateFaces();
  if (!E->IsConvex()) std::abort();
  return E;
}

void OrientConvexMesh(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  for (auto _ : State) E->InitNRZSData();
  State.counters["faces"] = double(E->datelem->FaceCount());
}

void ConvexityOnly(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(E->IsConvex());
  State.counters["faces"] = double(E->datelem->FaceCount());
}

}  // namespace

BENCHMARK(OrientConvexMesh)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvexityOnly)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
