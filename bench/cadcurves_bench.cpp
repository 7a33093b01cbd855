// Drawing points of a long B-spline edge: ComputePoints draws one point per
// control point and keeps the knot span from point to point, so its time
// grows linearly with the number of control points. The reference evaluates
// the same points one by one with GetPoint, whose span search starts at the
// first span every time (quadratic in the number of control points).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "curves/NurbsParam.h"

using namespace zq;
using namespace zq::curves;
using numerics::TVector3;

namespace {

TNurbsParam Curve(int n) {
  std::vector<double> list;
  for (int i = 0; i < n; ++i) list.insert(list.end(), {double(i), std::sin(0.01 * i), std::cos(0.013 * i), 1.0 + 0.1 * (i % 3)});
  TNurbsParam c;
  c.SetDataList(list);
  c.SetDegree(4);
  c.KnotVector.assign(4, 0.0);
  for (int i = 1; i <= n - 4; ++i) c.KnotVector.push_back(i);
  c.KnotVector.insert(c.KnotVector.end(), 4, double(n - 3));
  c.TMin = 0;
  c.TMax = n - 3;
  c.Init();
  return c;
}

void BM_ComputePoints(benchmark::State& state) {
  TNurbsParam c = Curve(int(state.range(0)));
  for (auto _ : state) {
    c.ComputePoints(1);
    benchmark::DoNotOptimize(c.dPoints.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ComputePoints)->RangeMultiplier(2)->Range(1250, 10000)->Complexity(benchmark::oN);

void BM_PointByPointReference(benchmark::State& state) {
  const TNurbsParam c = Curve(int(state.range(0)));
  const int n = c.GetNDrawPoints();
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(c.GetPoint(double(i) / (n - 1)));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PointByPointReference)->RangeMultiplier(2)->Range(1250, 10000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
