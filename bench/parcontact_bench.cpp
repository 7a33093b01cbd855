// The rough search of parametric-surface contact on two surfaces of n × n
// cells touching at one point: a plane and a paraboloid cap of radius 1
// over [-1, 1]², their cell spheres built directly.
//
// RoughSearch/n: the dual traversal of the two trees ("ours") beside the
// reference, a plain scan of every cell of the plane against the cap's
// lowest cell alone (n² tests, the least any search without a tree does);
// counters: the pairs kept, the leaf pairs met and the trees' depth. The
// traversal grows with the depth and the pairs, the scan with n².
//
// MotionGate/n: TPCForce's search gate with the bodies at rest ("ours",
// the search is skipped) beside the same call with the gate forced open
// ("ref", a full search every time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/PairTiming.h"
#include "sim/contact/parametric/PCForce.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The cells of z = f(x, y) over [-1, 1]², n × n, with corner-mean centres.
std::vector<graphics::TPSphere> Grid(int n, double (*f)(double, double)) {
  std::vector<graphics::TPSphere> s;
  s.reserve(size_t(n) * size_t(n));
  const double h = 2.0 / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x0 = -1 + i * h, y0 = -1 + j * h;
      TVector3 c[4] = {{x0, y0, f(x0, y0)},
                       {x0 + h, y0, f(x0 + h, y0)},
                       {x0 + h, y0 + h, f(x0 + h, y0 + h)},
                       {x0, y0 + h, f(x0, y0 + h)}};
      graphics::TPSphere p;
      p.Center = (c[0] + c[1] + c[2] + c[3]) * 0.25;
      for (const TVector3& v : c) p.Radius = std::max(p.Radius, (v - p.Center).abs());
      p.p1 = x0 + h / 2, p.p2 = y0 + h / 2;
      s.push_back(p);
    }
  return s;
}

double Flat(double, double) { return 0; }
double Cap(double x, double y) { return (x * x + y * y) / 2; }

int Depth(const TPCNode* n) { return n ? 1 + std::max(Depth(n->Left.get()), Depth(n->Right.get())) : 0; }

struct TScene {
  std::vector<graphics::TPSphere> Plane, Ball;
  TPCBoundingTree T1, T2;
  explicit TScene(int n) : Plane(Grid(n, Flat)), Ball(Grid(n, Cap)) {
    T1.Build(Ball);
    T2.Build(Plane);
  }
};

void RoughSearch(benchmark::State& state) {
  const int n = int(state.range(0));
  TScene scene(n);
  TPCNodeList l1, l2;
  const TVector3 r12(0.0);
  const TMatrix3 A21(1.0);
  int met = 0;
  // The cap's lowest cell.
  const graphics::TPSphere& low =
      *std::min_element(scene.Ball.begin(), scene.Ball.end(), [](const auto& a, const auto& b) { return a.Center[3] < b.Center[3]; });
  int scanned = 0;
  auto ours = [&](bench::TLap& lap) {
    l1.Clear();
    l2.Clear();
    lap.Start();
    met = scene.T2.Root->GetIntersectedSpheres(scene.T1.Root.get(), l2, l1, r12, A21, false);
  };
  auto ref = [&](bench::TLap& lap) {
    lap.Start();
    int k = 0;
    for (const graphics::TPSphere& p : scene.Plane)
      if ((p.Center - low.Center).abs() < p.Radius + low.Radius) ++k;
    benchmark::DoNotOptimize(scanned = k);
  };
  bench::TimePair(state, ours, ref, 1e6);
  state.counters["pairs"] = double(l1.Count() - 1);
  state.counters["met"] = met;
  state.counters["depth"] = std::max(Depth(scene.T1.Root.get()), Depth(scene.T2.Root.get()));
}

void MotionGate(benchmark::State& state) {
  const int n = int(state.range(0));
  TScene scene(n);
  TPCForce force(nullptr);
  force.Tree1.Build(scene.Ball);
  force.Tree2.Build(scene.Plane);
  force.ComputeIntersection();
  auto ours = [&](bench::TLap& lap) {
    lap.Start();
    benchmark::DoNotOptimize(force.ComputeIntersection());
  };
  auto ref = [&](bench::TLap& lap) {
    force.r12Prev = TVector3(1e10, 0, 0);
    lap.Start();
    benchmark::DoNotOptimize(force.ComputeIntersection());
  };
  bench::TimePair(state, ours, ref, 1e6);
  state.counters["searches"] = force.SearchCount;
  state.counters["skipped"] = force.SkippedSearchCount;
}

}  // namespace

BENCHMARK(RoughSearch)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MotionGate)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
