// The evaluation of a 50 x 50 table parameter beside a plain bilinear
// evaluation of the same grid (the pair's ratio; the table may cost at most
// twice the reference), counting the calls of the global allocation
// function: an evaluation that allocates is reported as an error. Then the
// fast write of an identifier item whose identifier has 100, 1000 and 10000
// dependent identifiers; the complexity fit shows the time growing linearly.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench/PairTiming.h"
#include "model/data/DataItems.h"
#include "model/data/TableData.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The replaced pair allocates with malloc and frees with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace zq;
using namespace zq::model;

namespace {

constexpr int GridSize = 50;
constexpr int Queries = 1000;

// The reference: the interval of each argument by binary search (the first
// or last interval outside the range), then the bilinear formula.
double Bilinear(const std::vector<double>& Rows, const std::vector<double>& Cols,
                const std::vector<std::vector<double>>& Data, double r, double c) {
  auto interval = [](const std::vector<double>& Args, double v) {
    const size_t i = size_t(std::upper_bound(Args.begin(), Args.end(), v) - Args.begin());
    return std::clamp<size_t>(i, 1, Args.size() - 1);
  };
  const size_t i = interval(Rows, r), j = interval(Cols, c);
  const double tr = (r - Rows[i - 1]) / (Rows[i] - Rows[i - 1]);
  const double tc = (c - Cols[j - 1]) / (Cols[j] - Cols[j - 1]);
  const double low = Data[i - 1][j - 1] + tc * (Data[i - 1][j] - Data[i - 1][j - 1]);
  const double high = Data[i][j - 1] + tc * (Data[i][j] - Data[i][j - 1]);
  return low + tr * (high - low);
}

void BM_PairTableValue(benchmark::State& state) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> rows(GridSize), cols(GridSize);
  for (int i = 0; i < GridSize; ++i) {
    rows[size_t(i)] = i + 0.5 * u(rng);
    cols[size_t(i)] = 2.0 * i + u(rng);
  }
  std::vector<std::vector<double>> data(GridSize, std::vector<double>(GridSize));
  for (auto& row : data)
    for (double& v : row) v = 100 * u(rng);
  TTableData table;
  table.Table.assign(GridSize + 1, std::vector<double>(GridSize + 1, 0.0));
  for (int j = 0; j < GridSize; ++j) table.Table[0][size_t(j) + 1] = cols[size_t(j)];
  for (int i = 0; i < GridSize; ++i) {
    table.Table[size_t(i) + 1][0] = rows[size_t(i)];
    for (int j = 0; j < GridSize; ++j) table.Table[size_t(i) + 1][size_t(j) + 1] = data[size_t(i)][size_t(j)];
  }
  std::vector<double> qr(Queries), qc(Queries);
  for (int k = 0; k < Queries; ++k) {
    qr[size_t(k)] = -2 + (GridSize + 4) * u(rng);
    qc[size_t(k)] = -4 + (2 * GridSize + 8) * u(rng);
  }
  double sink = 0;
  long allocations = 0;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        lap.Start();
        const long before = gAllocations.load();
        for (int k = 0; k < Queries; ++k) sink += table.Value(qr[size_t(k)], qc[size_t(k)]);
        allocations += gAllocations.load() - before;
      },
      [&](zq::bench::TLap& lap) {
        lap.Start();
        for (int k = 0; k < Queries; ++k) sink += Bilinear(rows, cols, data, qr[size_t(k)], qc[size_t(k)]);
      },
      1e9, Queries);
  benchmark::DoNotOptimize(sink);
  state.counters["allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("a table evaluation allocated memory");
}
BENCHMARK(BM_PairTableValue)->UseManualTime();

// m and N identifiers d_i = m*i + 1 that depend on it.
void BM_SetIdentifierValue(benchmark::State& state) {
  const int n = int(state.range(0));
  TZQMBSObject model;
  TIdentifier* m = model.IdentifierList->AddIdentifier("m", 1, true, posLast, "");
  for (int i = 1; i <= n; ++i)
    model.IdentifierList->AddIdentifier("d" + std::to_string(i), 0, true, posLast, "")
        ->SetExpression("m*" + std::to_string(i) + "+1");
  TIdentifierData item(nullptr);
  item.SetIdentifier(m);
  if (int(item.DependentIdentList.size()) != n) state.SkipWithError("the dependents were not found");
  double x = 0;
  for (auto _ : state) {
    item.SetIdentifierValue(x);
    x += 1;
  }
  benchmark::DoNotOptimize(model.IdentifierList->GetIdentifier(n)->StoredResult());
  state.SetComplexityN(n);
}
BENCHMARK(BM_SetIdentifierValue)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
