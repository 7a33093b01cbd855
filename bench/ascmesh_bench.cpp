// An imported triangle mesh: its side-file record read, its equal vertices
// merged and its mesh built (smoothed normals, feature edges) and placed, at
// 10k, 100k and 1M triangles. Every triangle
// of the grid mesh below carries its own three vertices, so two out of
// three vertices on average merge with an earlier one. The plain pairwise
// search that the merge replaces runs beside it on the smaller sizes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TVector3;

namespace {

// A square grid of cells of two triangles each, written as a side-file
// record with unshared vertices.
std::string GridRecord(int Triangles) {
  const int cells = Triangles / 2;
  const int side = int(std::ceil(std::sqrt(double(cells))));
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ASC);
  auto& a = std::get<IASCRec>(E.inpelem);
  for (int c = 0; c < cells; ++c) {
    const double x = 0.01 * (c % side), y = 0.01 * (c / side);
    const TVector3 p[4] = {TVector3(x, y, 0), TVector3(x + 0.01, y, 0), TVector3(x + 0.01, y + 0.01, 0),
                           TVector3(x, y + 0.01, 0.001)};
    for (int t = 0; t < 2; ++t) {
      const int n = int(a.VertexArray.size());
      a.VertexArray.push_back(p[0]);
      a.VertexArray.push_back(p[t + 1]);
      a.VertexArray.push_back(p[t + 2]);
      a.TriangleArray.push_back({n + 1, n + 2, n + 3});
    }
  }
  a.AscVertexCount = int32_t(a.VertexArray.size());
  a.AscFaceCount = int32_t(a.TriangleArray.size());
  TStringStream out;
  E.SaveGEofASCTypeToBinaryFile(out);
  return out.DataString();
}

void LoadMergeBuild(benchmark::State& State) {
  const std::string record = GridRecord(int(State.range(0)));
  for (auto _ : State) {
    // The record is read and built at once; the merged mesh is built again
    // with its smoothed normals and feature edges.
    TGraphicElement E;
    E.SetGrElementType(TGrElementKind::ASC);
    TStringStream in(record);
    E.LoadGEofASCTypeFromBinaryFile(in);
    E.ASCRemoveEqualPoints();
    E.SetModified(true);
    E.GetDataGraphElem(true);
    benchmark::DoNotOptimize(E.datelem->npnt);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(LoadMergeBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void Merge(benchmark::State& State) {
  const std::string record = GridRecord(int(State.range(0)));
  TGraphicElement Source;
  Source.SetGrElementType(TGrElementKind::ASC);
  TStringStream in(record);
  Source.LoadGEofASCTypeFromBinaryFile(in);
  for (auto _ : State) {
    State.PauseTiming();
    // The arrays alone: no mesh is built, so none is freed in the timing.
    TGraphicElement E;
    E.SetGrElementType(TGrElementKind::ASC);
    std::get<IASCRec>(E.inpelem) = std::get<IASCRec>(Source.inpelem);
    State.ResumeTiming();
    benchmark::DoNotOptimize(E.ASCRemoveEqualPoints());
    State.counters["vertices"] = std::get<IASCRec>(E.inpelem).AscVertexCount;
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(Merge)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reference: each vertex compared with every vertex kept before it.
void PairwiseMerge(benchmark::State& State) {
  const std::string record = GridRecord(int(State.range(0)));
  TGraphicElement Source;
  Source.SetGrElementType(TGrElementKind::ASC);
  TStringStream in(record);
  Source.LoadGEofASCTypeFromBinaryFile(in);
  const auto& v = std::get<IASCRec>(Source.inpelem).VertexArray;
  for (auto _ : State) {
    std::vector<TVector3> unique;
    for (const TVector3& p : v) {
      bool found = false;
      for (const TVector3& u : unique)
        if ((u - p).abs() < 1e-6) {
          found = true;
          break;
        }
      if (!found) unique.push_back(p);
    }
    benchmark::DoNotOptimize(unique.size());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(PairwiseMerge)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
