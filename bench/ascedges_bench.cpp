// Feature edges of an imported triangle mesh at 10k, 100k and 1M
// triangles. The mesh is a folded sheet: every other grid column rises, so
// each fold line is a feature edge (about a third of all edges). Beside it
// run the smoothed corner normals, one linear pass over the same mesh, and,
// on the smallest size, the edge search with the plain duplicate test
// (a linear search over the edges found so far) that the hash set replaces.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/MeshBuilders.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TVector3;

namespace {

struct TSheet {
  std::vector<TVector3> V;
  std::vector<TTriangle0> T;
};

TSheet FoldedSheet(int Triangles) {
  const int cells = Triangles / 2;
  const int side = int(std::ceil(std::sqrt(double(cells))));
  TSheet s;
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i) s.V.push_back(TVector3(i, j, (i % 2) * 1.0));
  for (int c = 0; c < cells; ++c) {
    const int i = c % side, j = c / side;
    const int a = j * (side + 1) + i, b = a + 1, d = a + side + 1, e = d + 1;
    s.T.push_back({{a, b, e}});
    s.T.push_back({{a, e, d}});
  }
  return s;
}

void BM_FeatureEdges(benchmark::State& state) {
  const TSheet s = FoldedSheet(int(state.range(0)));
  size_t chains = 0;
  for (auto _ : state) {
    auto c = ComputeASCEdgeChains(s.V, s.T, 45);
    chains = c.size();
    benchmark::DoNotOptimize(c);
  }
  state.counters["chains"] = double(chains);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FeatureEdges)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SmoothedNormals(benchmark::State& state) {
  const TSheet s = FoldedSheet(int(state.range(0)));
  std::vector<TVector3> corner;
  for (auto _ : state) {
    ComputeASCNormals(s.V, s.T, 45, corner);
    benchmark::DoNotOptimize(corner.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SmoothedNormals)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The edge search with a linear duplicate test: quadratic in the edges.
void BM_FeatureEdgesLinearDuplicateSearch(benchmark::State& state) {
  const TSheet s = FoldedSheet(int(state.range(0)));
  const double t = std::fabs(1 - std::cos(45 * 3.141592653589793 / 180));
  std::vector<TVector3> fn(s.T.size());
  for (size_t f = 0; f < s.T.size(); ++f) {
    const TVector3 &P0 = s.V[size_t(s.T[f].v[0])], &P1 = s.V[size_t(s.T[f].v[1])], &P2 = s.V[size_t(s.T[f].v[2])];
    fn[f] = ((P1 - P0) ^ (P2 - P1)).Normalized();
  }
  std::vector<std::vector<int32_t>> faces(s.V.size());
  for (size_t f = 0; f < s.T.size(); ++f)
    for (int32_t v : s.T[f].v) faces[size_t(v)].push_back(int32_t(f));
  for (auto _ : state) {
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (size_t v = 0; v < s.V.size(); ++v) {
      const auto& L = faces[v];
      if (L.size() <= 2) continue;
      for (size_t a = 0; a < L.size(); ++a)
        for (int32_t w : s.T[size_t(L[a])].v) {
          if (w == int32_t(v)) continue;
          for (size_t b = 0; b < L.size(); ++b) {
            if (b == a) continue;
            const auto& G = s.T[size_t(L[b])].v;
            if (G[0] != w && G[1] != w && G[2] != w) continue;
            if (std::fabs(std::fabs(fn[size_t(L[a])] * fn[size_t(L[b])]) - 1) > t) {
              const std::pair<int32_t, int32_t> e(std::min(int32_t(v), w), std::max(int32_t(v), w));
              if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
            }
            break;
          }
        }
    }
    benchmark::DoNotOptimize(edges.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FeatureEdgesLinearDuplicateSearch)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
