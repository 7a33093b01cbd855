// One evaluation of a point-table scalar law at arguments spread over the
// table, for tables of 10 to 100 000 points, beside a reference in the same
// run: the same table read by a linear scan from its first point. The
// complexity fits show the law's cost growing as log n and the scan's as n.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "curves/CurveKinds.h"
#include "model/forces/PointLaws.h"
#include "sim/forcelaws/TableScalarLaws.h"

using namespace zq;
using namespace zq::sim;

namespace {

// A table of n points of a smooth force over [0, 1].
struct TTable {
  model::TBFrcPoints Record{nullptr};
  std::unique_ptr<TPointsNumericScalarFrc> Law;
  explicit TTable(int n) {
    for (int i = 0; i < n; ++i) {
      const double x = double(i) / double(n - 1);
      Record.Curve->Add(new curves::TLine(x, -1000 * x - 200 * std::sin(7 * x)));
    }
    Law = std::make_unique<TPointsNumericScalarFrc>(&Record);
    Law->RefreshExpressions(false);
  }
};

// 64 arguments spread over the table, visited in a scattered order.
std::vector<double> Arguments() {
  std::vector<double> a(64);
  for (size_t i = 0; i < a.size(); ++i) a[i] = std::fmod(0.618033988749895 * double(i + 1), 1.0);
  return a;
}

void BM_PointTableLaw(benchmark::State& state) {
  TTable table(int(state.range(0)));
  const std::vector<double> args = Arguments();
  double F = 0, dx = 0, dv = 0, sum = 0;
  size_t k = 0;
  for (auto _ : state) {
    table.Law->compute(args[k++ & 63], 0, 0, F, dx, dv);
    sum += F;
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PointTableLaw)->RangeMultiplier(10)->Range(10, 100000)->Complexity(benchmark::oLogN);

// The reference: the segment found by scanning from the first point.
void BM_LinearScanReference(benchmark::State& state) {
  TTable table(int(state.range(0)));
  const std::vector<double>& X = table.Law->PointsX;
  const std::vector<double>& Y = table.Law->PointsY;
  const std::vector<double> args = Arguments();
  double sum = 0;
  size_t k = 0;
  for (auto _ : state) {
    const double a = args[k++ & 63];
    size_t i = 0;
    while (i < X.size() && X[i] < a) ++i;
    if (i == X.size()) i = X.size() - 1;
    if (i == 0) i = 1;
    sum += Y[i - 1] + (Y[i] - Y[i - 1]) * (a - X[i - 1]) / (X[i] - X[i - 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LinearScanReference)->RangeMultiplier(10)->Range(10, 100000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
