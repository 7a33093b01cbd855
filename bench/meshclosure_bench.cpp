// Whether a mesh is closed, asked of closed unit spheres of about 2 n^2
// triangles from the parametric builder (n = 32, 100, 316: 2k, 20k and 200k
// triangles). The polyhedral contact check asks it of every contact mesh.
// The references, at the same sizes: the earlier pairing (vertices numbered
// through a table of their rounded keys, edges bucketed by a counting sort
// and sorted within each bucket), sorting the mesh's vertices by their
// coordinates (n log n in the vertex count), and one walk over the faces'
// corners (linear, but its memory no longer fits the caches at 200k).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "base/SmallArray.h"
#include "bench/SphereMesh.h"
#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

// The earlier pairing, kept to time the current one against.
namespace reference {

using numerics::TVector3;

void EdgeVertices(const DsplRec& M, const DpolyRec& F, std::vector<std::pair<size_t, size_t>>& r) {
  r.clear();
  TSmallArray<size_t, 8> V;
  auto loop = [&r, &V] {
    const size_t n = V.size();
    if (n <= 2) return;
    for (size_t k = 0; k < n; ++k) r.emplace_back(V[k], V[(k + 1) % n]);
  };
  if (!F.PolyOptions.Contains(poTesselator)) {
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k)
      if (const TVector3* v = M.EntryVertex(F.d_apntp[size_t(k)])) V.push_back(size_t(v - M.apnt.data()));
    loop();
    return;
  }
  const int pieces = std::min(F.d_npntp, int(F.d_apntp.size() / 2));
  for (int j = 0; j < pieces; ++j) {
    const int64_t start = F.d_apntp[size_t(2 * j)], count = F.d_apntp[size_t(2 * j + 1)];
    const int64_t n = std::llabs(count);
    if (start < 0 || start + n > M.VertexCount()) continue;
    V.clear();
    for (int64_t k = 0; k < n; ++k) V.push_back(size_t(count < 0 ? start + n - 1 - k : start + k));
    loop();
  }
}

// Dense numbers for keys of N integers, given in the order the keys first
// come: an open-addressing table of a fixed size (a power of two at least
// twice the most keys it may get), so that no key is allocated on its own.
template <size_t N>
class TKeyNumbers {
 public:
  using TKey = std::array<int64_t, N>;
  explicit TKeyNumbers(size_t MostKeys) {
    size_t size = 16;
    while (size < 2 * MostKeys) size <<= 1;
    fTable.assign(size, -1);
    fMask = size - 1;
    fKeys.reserve(MostKeys);
  }
  // The key's number; Added tells whether it is new.
  int Number(const TKey& Key, bool& Added) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int64_t v : Key) {
      h = (h ^ uint64_t(v)) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    }
    h *= 0x94D049BB133111EBull;
    h ^= h >> 32;
    for (size_t i = size_t(h) & fMask;; i = (i + 1) & fMask) {
      const int n = fTable[i];
      if (n < 0) {
        fTable[i] = int(fKeys.size());
        fKeys.push_back(Key);
        Added = true;
        return fTable[i];
      }
      if (fKeys[size_t(n)] == Key) {
        Added = false;
        return n;
      }
    }
  }

 private:
  std::vector<int> fTable;
  std::vector<TKey> fKeys;
  size_t fMask = 0;
};

using TRoundedPoint = std::array<int64_t, 3>;

// The point rounded to 1e-7; false for a point too far out for that.
bool Rounded(const TVector3& V, TRoundedPoint& R) {
  for (int k = 0; k < 3; ++k) {
    const double x = V[k + 1] * 1e7;
    if (!(std::fabs(x) < 9e18)) return false;
    R[size_t(k)] = std::llround(x);
  }
  return true;
}

// Goes through the mesh's edges longer than 1e-6 that share their rounded
// end points with no edge of another face, as (face, edge) numbered from 1
// as EdgesBrother numbers them, while Unpaired returns true; false when it
// returned false. Edges are paired through a hash map of their keys, so the
// cost grows with the mesh's size.
template <class F>
bool ForUnpairedEdges(const DsplRec& M, F Unpaired) {
  // The vertices numbered by their rounded position: vertices that share a
  // number lie within 2e-7 of each other, so edges between the same
  // numbers coincide. -1 for a vertex too far out to be rounded.
  const size_t nv = M.apnt.size();
  std::vector<int> number(nv, -1);
  {
    TKeyNumbers<3> points(nv);
    TRoundedPoint p;
    bool added;
    for (size_t i = 0; i < nv; ++i)
      if (Rounded(M.apnt[i], p)) number[i] = points.Number(p, added);
  }
  // The edges longer than 1e-6, bucketed by the smaller of their two
  // numbers (a counting sort: faces use nearby vertices, so the buckets
  // are reached in order more or less).
  struct TEdge {
    int Face, Index, Lo, Hi;  // Lo -1: no numbers
  };
  std::vector<TEdge> edges;
  size_t corners = 0;
  for (const DpolyRec& f : M.apoly) corners += size_t(std::max(f.d_npntp, 0));
  edges.reserve(corners);
  std::vector<std::pair<size_t, size_t>> E;
  for (int f = 1; f <= M.FaceCount(); ++f) {
    EdgeVertices(M, M.apoly[size_t(f - 1)], E);
    for (size_t e = 0; e < E.size(); ++e) {
      const auto [a, b] = E[e];
      if ((M.apnt[a] - M.apnt[b]).abs() <= 1e-6) continue;
      int lo = number[a], hi = number[b];
      if (hi < lo) std::swap(lo, hi);
      if (lo < 0) hi = -1;
      edges.push_back({f, int(e) + 1, lo, hi});
    }
  }
  std::vector<int> start(nv + 2, 0);
  for (const TEdge& e : edges) ++start[size_t(e.Lo + 2)];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<int> order(edges.size());
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t k = 0; k < edges.size(); ++k) order[size_t(fill[size_t(edges[k].Lo + 1)]++)] = int(k);
  }
  // Within a bucket, the edges with the same other number: each has an
  // edge of another face when two faces are among them.
  std::vector<char> paired(edges.size(), 0);
  const auto byHiFace = [&edges](int x, int y) {
    const TEdge &a = edges[size_t(x)], &b = edges[size_t(y)];
    return a.Hi != b.Hi ? a.Hi < b.Hi : a.Face < b.Face;
  };
  for (size_t v = 1; v + 1 < start.size(); ++v) {
    const auto from = order.begin() + start[v], to = order.begin() + start[v + 1];
    if (to - from < 2) continue;
    std::sort(from, to, byHiFace);
    for (auto g = from; g != to;) {
      auto h = g;
      while (h != to && edges[size_t(*h)].Hi == edges[size_t(*g)].Hi) ++h;
      if (edges[size_t(*g)].Face != edges[size_t(*(h - 1))].Face)
        for (auto k = g; k != h; ++k) paired[size_t(*k)] = 1;
      g = h;
    }
  }
  for (size_t k = 0; k < edges.size(); ++k)
    if (!paired[k] && !Unpaired(edges[k].Face, edges[k].Index)) return false;
  return true;
}

}  // namespace reference

namespace {

std::unique_ptr<TGraphicElement> Sphere(int n) { return zq::bench::ParametricSphere(n); }

void ClosedSphereIsClosed(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  if (!E->IsClosed()) std::abort();
  for (auto _ : State) benchmark::DoNotOptimize(E->IsClosed());
  State.counters["triangles"] = double(E->datelem->FaceCount());
}

// The earlier pairing on the same mesh (no edge is left unpaired).
void EarlierPairing(benchmark::State& State) {
  auto E = Sphere(int(State.range(0)));
  const DsplRec& m = *E->datelem;
  if (!reference::ForUnpairedEdges(m, [](int, int) { return false; })) std::abort();
  for (auto _ : State) benchmark::DoNotOptimize(reference::ForUnpairedEdges(m, [](int, int) { return false; }));
  State.counters["triangles"] = double(m.FaceCount());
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

// n = 32, 100, 316: 2k, 20k, 200k triangles; n = 71, 224, 707: 10k, 100k, 1M.
#define ZQ_MESH_SIZES Arg(32)->Arg(100)->Arg(316)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)
BENCHMARK(ClosedSphereIsClosed)->ZQ_MESH_SIZES;
BENCHMARK(EarlierPairing)->ZQ_MESH_SIZES;
BENCHMARK(SortVertices)->ZQ_MESH_SIZES;
BENCHMARK(WalkFaceCorners)->ZQ_MESH_SIZES;
BENCHMARK_MAIN();
