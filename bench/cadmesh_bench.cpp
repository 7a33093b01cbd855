// The mesh of a part as the exporter merges it: a grid sheet cut into faces
// of 1 000 triangles (the faces share their border vertices) at 10k, 100k
// and 1M triangles; and the edge curves of 100 000 edges of which nine in
// ten repeat an earlier one. Beside them, on the smallest size, the plain
// merge that compares each vertex with every earlier one and the plain
// curve search over the whole list, which the hashed forms replace.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "cad/host/CadExport.h"

using namespace zq;
using namespace zq::cad;
using numerics::TVector3;

namespace {

struct TFaceArrays {
  std::vector<TVector3> V;
  std::vector<std::array<int, 3>> T;
};

// Faces of strips of a side x side grid, each face 1 000 triangles.
std::vector<TFaceArrays> SheetFaces(int Triangles) {
  const int side = int(std::ceil(std::sqrt(Triangles / 2.0)));
  std::vector<TFaceArrays> faces;
  TFaceArrays f;
  auto flush = [&] {
    if (!f.T.empty()) faces.push_back(f);
    f = TFaceArrays();
  };
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const int base = int(f.V.size());
      f.V.push_back(TVector3(i * 1e-3, j * 1e-3, 0));
      f.V.push_back(TVector3((i + 1) * 1e-3, j * 1e-3, 0));
      f.V.push_back(TVector3((i + 1) * 1e-3, (j + 1) * 1e-3, 0));
      f.V.push_back(TVector3(i * 1e-3, (j + 1) * 1e-3, 0));
      f.T.push_back({base, base + 1, base + 2});
      f.T.push_back({base, base + 2, base + 3});
      if (f.T.size() >= 1000) flush();
    }
  flush();
  return faces;
}

void BM_MergeFaceMeshes(benchmark::State& state) {
  const std::vector<TFaceArrays> faces = SheetFaces(int(state.range(0)));
  size_t vertices = 0;
  for (auto _ : state) {
    CadMergedMesh.Clear();
    for (const TFaceArrays& f : faces) {
      CadMergedMesh.FaceVertices = f.V;
      CadMergedMesh.FaceTriangles = f.T;
      MergeFaceMesh();
    }
    vertices = CadMergedMesh.Vertices.size();
  }
  state.counters["vertices"] = double(vertices);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  CadMergedMesh.Clear();
}
BENCHMARK(BM_MergeFaceMeshes)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reference: every face vertex against every earlier vertex.
void BM_PlainMerge(benchmark::State& state) {
  const std::vector<TFaceArrays> faces = SheetFaces(int(state.range(0)));
  for (auto _ : state) {
    std::vector<TVector3> V;
    for (const TFaceArrays& f : faces) {
      const size_t v0 = V.size();
      for (const TVector3& p : f.V) {
        bool found = false;
        for (size_t i = 0; i < v0 && !found; ++i)
          found = std::fabs(V[i][1] - p[1]) + std::fabs(V[i][2] - p[2]) + std::fabs(V[i][3] - p[3]) < 1e-6;
        if (!found) V.push_back(p);
      }
    }
    benchmark::DoNotOptimize(V.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainMerge)->Arg(10000)->Unit(benchmark::kMillisecond);

graphics::T3DCurve* Line(int i) {
  auto* c = new graphics::T3DCurve(nullptr);
  c->SetCurveType(0);
  const double x = (i % (1 + i / 10)) * 1e-3;  // nine in ten repeat
  c->Curve.Data = {x, 0, 0, x, 1, 0};
  c->Curve.TMax = 1;
  return c;
}

void BM_UniqueCurves(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    CadMergedMesh.Clear();
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(AddUniqueCurve(Line(i)));
  }
  state.counters["curves"] = double(CadMergedMesh.Curves.Count());
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  CadMergedMesh.Clear();
}
BENCHMARK(BM_UniqueCurves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: each curve compared with the whole list.
void BM_PlainCurveSearch(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<graphics::T3DCurve>> list;
    for (int i = 0; i < n; ++i) {
      std::unique_ptr<graphics::T3DCurve> c(Line(i));
      bool found = false;
      for (const auto& e : list)
        if (e->EqualTo(*c)) {
          found = true;
          break;
        }
      if (!found) list.push_back(std::move(c));
    }
    benchmark::DoNotOptimize(list.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_PlainCurveSearch)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
