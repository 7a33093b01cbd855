// Point-set contacts.
//
// PlanePointSet/N: one evaluation of a plane point set of N points of a
// body sliding on the base's plane (normal spring-damper, grip-and-slip
// friction with the Stribeck law, loads on the body), beside the reference
// InlinePlaneLaw/N, the same spring, damper and Coulomb law written out for
// N points. Both grow linearly in N; the counter "allocations" is the
// number of heap allocations per evaluation (it must stay 0).
//
// ZPointsOnTerrain/Side: one evaluation of 1000 points against a
// polyhedral terrain of 2·Side² triangles (10 000 to 1 000 000), one walk of
// the terrain's cell tree per point; the time per point ("per point") stays
// within a factor of about 2 across the sizes, and nothing is allocated.
// Beside it the reference
// TerrainPenetration/Side, the bare cell-tree query of the same points:
// the element's cost is the query's and a constant per point.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchContactBody.h"
#include "bench/CountedAllocations.h"
#include "bench/TerrainMesh.h"
#include "graphics/NonRegularZSurface.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/contact/pointsets/SimPointSetSurfaces.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using bench::TBenchBody;

// Body 1 sliding over the base with its points; Set the point set.
template <class TSet>
struct TScene {
  TBenchBody Base, Body;
  TSet Set;
  TScene(int N, const std::vector<TVector3>& Points) : Set(nullptr) {
    bench::InstallBenchLoads();
    Body.V = TVector3(0.3, 0.1, -0.01);
    Body.W = TVector3(0.01, -0.02, 0.03);
    Set.SimBody1 = &Body, Set.ibody1 = 1, Set.SimBody2 = &Base, Set.ibody2 = 0;
    Set.Points.Clear();
    for (int i = 0; i < N; ++i) {
      auto* p = new TSinglePointContact(&Set);
      p->ContactPoint = Points[size_t(i)];
      Set.Points.Add(p);
    }
    Set.SetEnabled(true);
    Set.SetContactStiffness(1e6);
    Set.SetContactDiss(100);
    Set.SetlKFriction(0.3);
    Set.SetlKFriction0(0.4);
    Set.nvStribeck = 0.01;
    Set.nFormFactor = 1;
  }
};

std::vector<TVector3> PlanePoints(int N) {
  std::vector<TVector3> p;
  for (int i = 0; i < N; ++i) p.emplace_back(0.001 * (i % 1000), 0.001 * (i / 1000), -1e-4 * (1 + i % 7));
  return p;
}

void PlanePointSet(benchmark::State& state) {
  const int N = int(state.range(0));
  TScene<TSimContPlanePoint> scene(N, PlanePoints(N));
  long allocations = 0;
  for (auto _ : state) {
    allocations += AllocationsOf([&] { scene.Set.Compute(); });
    benchmark::DoNotOptimize(scene.Body.F);
  }
  if (scene.Set.frc1.abs() == 0) state.SkipWithError("no point in contact");
  state.counters["allocations"] = double(allocations) / double(state.iterations());
  if (allocations != 0) state.SkipWithError("an evaluation allocated");
  state.SetComplexityN(N);
}

// The reference: each point's spring-damper and saturated Coulomb law with
// the Stribeck coefficient, written out.
void InlinePlaneLaw(benchmark::State& state) {
  const int N = int(state.range(0));
  const std::vector<TVector3> P = PlanePoints(N);
  TBenchBody body;
  body.V = TVector3(0.3, 0.1, -0.01);
  body.W = TVector3(0.01, -0.02, 0.03);
  for (auto _ : state) {
    TVector3 F(0.0), M(0.0);
    for (const TVector3& rho : P) {
      const TVector3 r = body.R.add(body.A.T_mul(rho));
      const double d = -r[3];
      if (d <= 0) continue;
      const TVector3 v = body.V.add(body.W.x(body.A.T_mul(rho)));
      const double n = 1e6 * d - 100 * v[3];
      if (n < 0) continue;
      const TVector3 t(v[1], v[2], 0);
      const double g = t.abs();
      const double mu = 0.3 + 0.1 * std::exp(-g / 0.01);
      const TVector3 f = g > 0 ? TVector3(0, 0, n).add(t.mul(-mu * n / g)) : TVector3(0, 0, n);
      F = F.add(f);
      M = M.add(body.A.T_mul(rho).x(f));
    }
    body.F = F;
    body.M = M;
    benchmark::DoNotOptimize(body.F);
  }
  state.SetComplexityN(N);
}

// 1000 points just below the terrain, spread over it.
std::vector<TVector3> TerrainPoints() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.001, 9.999);
  std::vector<TVector3> P;
  for (int i = 0; i < 1000; ++i) {
    const double x = u(rng), y = u(rng);
    P.emplace_back(x, y, bench::Height(x, y) - 1e-4);
  }
  return P;
}

// The reference: the bare cell-tree query of the same points.
void TerrainPenetration(benchmark::State& state) {
  const int side = int(state.range(0));
  auto terrain = bench::Terrain(side);
  terrain->CalculateRegularZSurfaceData();
  const std::vector<TVector3> P = TerrainPoints();
  const graphics::TContNonRegularZSurfaceData& D = *terrain->ContNonRegularZSurfaceData();
  double pen = 0;
  TVector3 n(0.0);
  std::string m;
  long allocations = 0;
  for (auto _ : state) {
    allocations += AllocationsOf([&] {
      for (const TVector3& p : P) benchmark::DoNotOptimize(D.GetPenetration(p, pen, n, true, m, 0));
    });
  }
  state.counters["allocations"] = double(allocations) / double(state.iterations());
  if (allocations != 0) state.SkipWithError("a query allocated");
  state.counters["triangles"] = double(2.0 * side * side);
  state.counters["per point"] = benchmark::Counter(double(state.iterations()) * double(P.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ZPointsOnTerrain(benchmark::State& state) {
  const int side = int(state.range(0));
  auto terrain = bench::Terrain(side);
  terrain->CalculateRegularZSurfaceData();
  const std::vector<TVector3> P = TerrainPoints();
  TScene<TSimContZPoint> scene(int(P.size()), P);
  scene.Set.goPolyhedron = terrain.get();
  long allocations = 0;
  for (auto _ : state) {
    allocations += AllocationsOf([&] { scene.Set.Compute(); });
    benchmark::DoNotOptimize(scene.Body.F);
  }
  if (scene.Set.frc1.abs() == 0) state.SkipWithError("no point in contact");
  state.counters["triangles"] = double(2.0 * side * side);
  state.counters["per point"] =
      benchmark::Counter(double(state.iterations()) * double(P.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Neither the element nor the cell-tree query allocates per evaluation.
  state.counters["allocations"] = double(allocations) / double(state.iterations());
  if (allocations != 0) state.SkipWithError("an evaluation allocated");
}

}  // namespace

BENCHMARK(PlanePointSet)->Arg(100)->Arg(10000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(InlinePlaneLaw)->Arg(100)->Arg(10000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
// 10 082, 100 352 and 999 698 triangles.
BENCHMARK(ZPointsOnTerrain)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMicrosecond);
BENCHMARK(TerrainPenetration)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
