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

#include "bench/SphereMesh.h"
#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

namespace {

std::unique_ptr<TGraphicElement> Sphere(int n) {
  auto E = zq::bench::ParametricSphere(n);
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
