// Height queries on a polyhedral Z-surface (a wavy terrain of n x n grid
// cells, two triangles each): through the cell tree of the graphic object,
// and, as the reference, by asking every face of the mesh in turn. Both
// answer the same heights (checked once before timing). The tree's build
// and its side-file round trip are timed as well.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphics/NonRegularZSurface.h"
#include "bench/TerrainMesh.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TVector3;
using zq::bench::Height;
using zq::bench::Terrain;

namespace {

std::vector<TVector3> Points(int Count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.001, 9.999);
  std::vector<TVector3> p;
  for (int i = 0; i < Count; ++i) p.emplace_back(u(rng), u(rng), 0.0);
  return p;
}

// The highest face above (x, y) over all faces of the mesh.
double BruteForceZ(const TGraphicElement& E, const TVector3& P) {
  double best = 0, z = 0;
  bool found = false;
  for (int f = 1; f <= E.datelem->FaceCount(); ++f)
    if (E.GetZByFace(P, f, z) && (!found || z > best)) {
      best = z;
      found = true;
    }
  return found ? best : 0;
}

void CheckSame(const TGraphicObject& GO, const std::vector<TVector3>& P) {
  for (const TVector3& p : P)
    if (std::fabs(GO.ContNonRegularZSurfaceData()->GetZByXY(p) - BruteForceZ(*GO.GEList[0], p)) > 1e-12) std::abort();
}

void TreeHeights(benchmark::State& State) {
  auto GO = Terrain(int(State.range(0)));
  GO->CalculateRegularZSurfaceData();
  const std::vector<TVector3> P = Points(1000);
  CheckSame(*GO, P);
  const TContNonRegularZSurfaceData& D = *GO->ContNonRegularZSurfaceData();
  for (auto _ : State)
    for (const TVector3& p : P) benchmark::DoNotOptimize(D.GetZByXY(p));
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(P.size()));
  State.counters["faces"] = double(2 * State.range(0) * State.range(0));
}

void BruteForceHeights(benchmark::State& State) {
  auto GO = Terrain(int(State.range(0)));
  GO->InitNRZSData();
  const std::vector<TVector3> P = Points(1000);
  const TGraphicElement& E = *GO->GEList[0];
  for (auto _ : State)
    for (const TVector3& p : P) benchmark::DoNotOptimize(BruteForceZ(E, p));
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(P.size()));
  State.counters["faces"] = double(2 * State.range(0) * State.range(0));
}

void TreePenetration(benchmark::State& State) {
  auto GO = Terrain(int(State.range(0)));
  GO->CalculateRegularZSurfaceData();
  std::vector<TVector3> P = Points(1000);
  for (TVector3& p : P) p[3] = bench::TerrainHeight(p[1], p[2]) - 0.01;
  const TContNonRegularZSurfaceData& D = *GO->ContNonRegularZSurfaceData();
  double pen;
  TVector3 n;
  std::string m;
  for (auto _ : State)
    for (const TVector3& p : P) benchmark::DoNotOptimize(D.GetPenetration(p, pen, n, false, m, 0));
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(P.size()));
}

// The part of a build that is the elements' own preparation.
void PrepareMeshOnly(benchmark::State& State) {
  auto GO = Terrain(int(State.range(0)));
  for (auto _ : State) GO->InitNRZSData();
}

void BuildTree(benchmark::State& State) {
  auto GO = Terrain(int(State.range(0)));
  for (auto _ : State) GO->CalculateRegularZSurfaceData();
}

void SaveAndLoadTree(benchmark::State& State) {
  auto GO = Terrain(int(State.range(0)));
  GO->CalculateRegularZSurfaceData();
  for (auto _ : State) {
    TStringStream s;
    GO->SaveRegularZSurfaceToFile(s);
    s.Seek(0, soBeginning);
    if (!GO->ReadRegularZSurfaceFromFile(s)) std::abort();
  }
}

}  // namespace

// The mesh preparation that every build and load runs first (the faces'
// orientation) is part of every tree build and load; the sizes stay
// moderate so that a run stays short.
BENCHMARK(TreeHeights)->Arg(10)->Arg(30)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BruteForceHeights)->Arg(10)->Arg(30)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreePenetration)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrepareMeshOnly)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildTree)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAndLoadTree)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
