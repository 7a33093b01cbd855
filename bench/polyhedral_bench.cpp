// Building contact polyhedra from display meshes of 1 000, 10 000 and
// 100 000 faces (a triangulated sphere whose vertices are shared by six
// faces), beside a plain linear pass over as many bytes as the build makes
// (alone, and interleaved with the build to give their ratio per size) and
// the plain build that searches every vertex and every edge for each corner
// on the smaller meshes; and the clipping of the sphere mesh's edges by a
// box, which grows with the number of edges.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "graphics/GraphicElement.h"
#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/ObjectPools.h"

using namespace zq;
using namespace zq::sim::polyhedral;
using numerics::TVector3;

namespace {

// An imported mesh of a unit sphere with about Faces triangles: s stacks,
// 2s slices, fans at the poles.
struct TSphereMesh {
  graphics::TGraphicElement E;
  explicit TSphereMesh(int Faces) {
    const int s = std::max(3, int(std::lround(std::sqrt(Faces / 4.0))));
    const int n = 2 * s;
    E.SetGrElementType(graphics::TGrElementKind::ASC);
    auto& a = std::get<graphics::IASCRec>(E.inpelem);
    a.VertexArray.push_back(TVector3(0, 0, 1));
    for (int i = 1; i < s; ++i)
      for (int j = 0; j < n; ++j) {
        const double th = std::numbers::pi * i / s, ph = 2 * std::numbers::pi * j / n;
        a.VertexArray.push_back(TVector3(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)));
      }
    a.VertexArray.push_back(TVector3(0, 0, -1));
    const int south = int(a.VertexArray.size());
    auto ring = [n](int i, int j) { return 2 + (i - 1) * n + (j % n); };
    for (int j = 0; j < n; ++j) a.TriangleArray.push_back({1, ring(1, j), ring(1, j + 1)});
    for (int i = 1; i + 1 < s; ++i)
      for (int j = 0; j < n; ++j) {
        a.TriangleArray.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
        a.TriangleArray.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
      }
    for (int j = 0; j < n; ++j) a.TriangleArray.push_back({south, ring(s - 1, j + 1), ring(s - 1, j)});
    a.AscVertexCount = int32_t(a.VertexArray.size());
    a.AscFaceCount = int32_t(a.TriangleArray.size());
    a.CanComputeEdges = false;
    E.GetDataGraphElem(true);
  }
};

// One build of a polyhedron from the mesh, with its adjacency and shells,
// and its deletion.
void BuildOnce(TSphereMesh& Mesh) {
  TContactPolyhedron p(&Mesh.E);
  p.InitPosition();
  p.InitGeometry();
  p.InitGeometry2();
  p.InitShells();
  benchmark::DoNotOptimize(p.Edges.size());
}

void Build(benchmark::State& State) {
  TSphereMesh mesh(int(State.range(0)));
  // One build ahead of the timing, so that the largest mesh (timed once)
  // and the small ones (timed many times over the same topology pool)
  // are measured alike, not the pool's first growth against its reuse.
  BuildOnce(mesh);
  for (auto _ : State) BuildOnce(mesh);
  State.counters["faces"] = mesh.E.datelem->FaceCount();
  State.SetItemsProcessed(State.iterations() * mesh.E.datelem->FaceCount());
}
BENCHMARK(Build)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bytes that a build's corners, edges, faces and their lists take.
size_t BuildBytes(TSphereMesh& Mesh) {
  TContactPolyhedron p(&Mesh.E);
  p.InitPosition();
  p.InitGeometry();
  p.InitGeometry2();
  size_t bytes = p.Vertices.size() * sizeof(TCustomVertex) + p.Faces.size() * sizeof(TCustomFace) +
                 p.Edges.size() * sizeof(TCustomEdge);
  for (const TCustomFace* f : p.Faces) bytes += f->Vertices.HeapBytes() + f->Edges.HeapBytes();
  for (const TCustomEdge* e : p.Edges)
    bytes += (e->AdjacentEdges1.capacity() + e->AdjacentEdges2.capacity()) * sizeof(void*);
  return bytes;
}

// One plain linear pass that writes, then one that reads back, the words.
void PlainPassOver(std::vector<uint64_t>& Words) {
  for (size_t i = 0; i < Words.size(); ++i) Words[i] = i;
  benchmark::ClobberMemory();
  uint64_t sum = 0;
  for (const uint64_t w : Words) sum += w;
  benchmark::DoNotOptimize(sum);
}

// The reference of the memory alone: as many bytes as the build's objects
// take, written and read back with no computing at all. Its growth from one
// mesh size to the next is the machine's own price of leaving the caches,
// which the build pays too.
void PlainPass(benchmark::State& State) {
  TSphereMesh mesh(int(State.range(0)));
  const size_t bytes = BuildBytes(mesh);
  std::vector<uint64_t> words(bytes / sizeof(uint64_t));
  for (auto _ : State) PlainPassOver(words);
  State.counters["bytes"] = double(bytes);
  State.SetItemsProcessed(State.iterations() * mesh.E.datelem->FaceCount());
}
BENCHMARK(PlainPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The build beside the plain pass over its bytes, one after the other in
// every iteration, so that both meet the same load of the machine. The time
// is the build's; "build/plain" is the build's time over the pass's. It
// stays flat from one size to the next where the build grows as the bytes
// it touches do, and grows where the build does more than that per face.
void BuildOverPlainPass(benchmark::State& State) {
  using TClock = std::chrono::steady_clock;
  TSphereMesh mesh(int(State.range(0)));
  std::vector<uint64_t> words(BuildBytes(mesh) / sizeof(uint64_t));
  BuildOnce(mesh);
  PlainPassOver(words);
  double build = 0, plain = 0;
  for (auto _ : State) {
    const auto t0 = TClock::now();
    BuildOnce(mesh);
    const auto t1 = TClock::now();
    PlainPassOver(words);
    const auto t2 = TClock::now();
    const double b = std::chrono::duration<double>(t1 - t0).count();
    build += b;
    plain += std::chrono::duration<double>(t2 - t1).count();
    State.SetIterationTime(b);
  }
  State.counters["plain_ms"] = benchmark::Counter(1e3 * plain / double(State.iterations()));
  State.counters["build/plain"] = plain > 0 ? build / plain : 0;
}
BENCHMARK(BuildOverPlainPass)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: every corner searches the vertices made so far, every
// face side the edges made so far, and every edge every other edge for its
// neighbours.
void SearchingBuild(benchmark::State& State) {
  TSphereMesh mesh(int(State.range(0)));
  const graphics::DsplRec& m = *mesh.E.datelem;
  for (auto _ : State) {
    std::vector<TVector3> verts;
    std::vector<std::pair<int, int>> edges;
    for (int f = 0; f < m.FaceCount(); ++f) {
      const graphics::DpolyRec& F = m.apoly[size_t(f)];
      std::vector<int> ids;
      for (int k = 0; k < F.d_npntp; ++k) {
        const TVector3& p = m.apnt[size_t(std::abs(F.d_apntp[size_t(k)]) - 1)];
        int found = -1;
        for (size_t j = 0; j < verts.size() && found < 0; ++j)
          if ((verts[j] - p).abs() < 1e-8) found = int(j);
        if (found < 0) {
          found = int(verts.size());
          verts.push_back(p);
        }
        ids.push_back(found);
      }
      for (size_t k = 0; k < ids.size(); ++k) {
        const int a = ids[k], b = ids[(k + 1) % ids.size()];
        bool found = false;
        for (size_t j = 0; j < edges.size() && !found; ++j)
          found = (edges[j].first == a && edges[j].second == b) || (edges[j].first == b && edges[j].second == a);
        if (!found) edges.emplace_back(a, b);
      }
    }
    size_t adjacent = 0;
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t j = 0; j < edges.size(); ++j)
        if (i != j && (edges[i].first == edges[j].first || edges[i].first == edges[j].second)) ++adjacent;
    benchmark::DoNotOptimize(adjacent);
  }
  State.SetItemsProcessed(State.iterations() * m.FaceCount());
}
BENCHMARK(SearchingBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The edges of a sphere mesh of F faces clipped by a box through its
// centre: about a quarter of them lie inside.
void ClipSphereByBox(benchmark::State& State) {
  TSphereMesh mesh(int(State.range(0)));
  TContactPolyhedron sphere(&mesh.E);
  sphere.InitGeometry();
  sphere.InitGeometry2();
  sphere.InitShells();
  sphere.UpdateNowForNearContact();
  graphics::TGraphicElement bar;
  bar.SetGrElementType(graphics::TGrElementKind::BAR);
  std::get<graphics::IBarRec>(bar.inpelem).box = {"1.2", "1.2", "1.2"};
  TContactBox box(&bar);
  box.InitPosition();
  box.InitGeometry();
  box.InitGeometry2();
  box.InitShells();
  box.UpdateNowForNearContact();
  TEdges clipped;
  for (auto _ : State) {
    box.ClipEdges(sphere.Edges, clipped, false);
    benchmark::DoNotOptimize(clipped.size());
    for (TCustomEdge* c : clipped) EdgePool->ReleaseItem(c);
    clipped.clear();
  }
  State.counters["edges"] = double(sphere.Edges.size());
  State.SetItemsProcessed(State.iterations() * int64_t(sphere.Edges.size()));
}
BENCHMARK(ClipSphereByBox)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
