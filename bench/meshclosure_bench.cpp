// Whether a mesh is closed, asked of closed unit spheres of about 2 n^2
// triangles from the parametric builder (n = 32, 100, 316: 2k, 20k and 200k
// triangles). The polyhedral contact check asks it of every contact mesh.
// The references, at the same sizes: sorting the mesh's vertices by their
// coordinates (n log n in the vertex count), and one walk over the faces'
// corners (linear, but its memory no longer fits the caches at 200k).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/SphereMesh.h"
#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

namespace {

std::unique_ptr<TGraphicElement> Sphere(int n) { return zq::bench::ParametricSphere(n); }

void ClosedSphereIsClosed(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  if (!E->IsClosed()) std::abort();
  for (auto _ : State) benchmark::DoNotOptimize(E->IsClosed());
  State.counters["triangles"] = double(E->datelem->FaceCount());
}

// The least any check of the edges does: one walk over the faces, reading
// each corner's vertex.
void WalkFaceCorners(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  const DsplRec& m = *E->datelem;
  for (auto _ : State) {
    double sum = 0;
    for (const DpolyRec& f : m.apoly)
      for (int k = 0; k < f.d_npntp; ++k)
        if (const auto* v = m.EntryVertex(f.d_apntp[size_t(k)])) sum += (*v)[1];
    benchmark::DoNotOptimize(sum);
  }
  State.counters["triangles"] = double(m.FaceCount());
}

void SortVertices(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  std::vector<std::array<double, 3>> v;
  for (auto _ : State) {
    v.clear();
    for (const auto& a : E->datelem->apnt) v.push_back({a[1], a[2], a[3]});
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  State.counters["triangles"] = double(E->datelem->FaceCount());
}

}  // namespace

BENCHMARK(ClosedSphereIsClosed)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK(SortVertices)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkFaceCorners)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
