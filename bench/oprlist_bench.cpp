// A computed variable of 50 rows (time, then a chain of sums, products,
// sines, differences, square roots, quotients and cosines of the row before
// and a typed number) evaluated 1 000 000 times, beside the same chain
// written directly in C++ over the same times. Counters: "ours" and "ref"
// in nanoseconds per row, "ratio" their median ratio (at most 10).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/PairTiming.h"
#include "results/OprList.h"

using namespace zq;
using namespace zq::results;

namespace {

constexpr int Rows = 50;
constexpr int Calls = 1000000;

// The operation of row i >= 1 and its typed number.
struct TStep {
  int Code;
  const char* Number;
  double Value;
};
constexpr TStep Steps[] = {{opAdd, "0.5", 0.5}, {opMul, "0.9", 0.9},   {opSin, nullptr, 0}, {opSub, "0.25", 0.25},
                           {opSqrt, nullptr, 0}, {opDiv, "1.5", 1.5}, {opCos, nullptr, 0}};
constexpr int StepCount = int(sizeof Steps / sizeof Steps[0]);

std::unique_ptr<TOprList> MakeList() {
  auto l = std::make_unique<TOprList>();
  std::unique_ptr<TOperation> first = TOperation::Create(opAssign);
  first->oVarName = "x0";
  first->CanEdit(1);
  first->AddFromEdit(1, "t");
  l->Add(first.release());
  for (int i = 1; i < Rows; ++i) {
    const TStep& s = Steps[(i - 1) % StepCount];
    std::unique_ptr<TOperation> r = TOperation::Create(s.Code);
    r->oVarName = "x" + std::to_string(i);
    TOperation* previous = l->Item(i - 1);
    r->AddOpdFromDrop(previous, r->DropColumnOf(0));
    if (s.Number) {
      r->CanEdit(3);
      r->AddFromEdit(3, s.Number);
    }
    l->Add(r.release());
  }
  l->SetRefOperations();
  return l;
}

double Direct(double t) {
  double x = t;
  for (int i = 1; i < Rows; ++i) {
    const TStep& s = Steps[(i - 1) % StepCount];
    switch (s.Code) {
      case opAdd: x = x + s.Value; break;
      case opMul: x = x * s.Value; break;
      case opSin: x = std::sin(x); break;
      case opSub: x = x - s.Value; break;
      case opSqrt: x = std::sqrt(std::fabs(x)); break;
      case opDiv: x = s.Value == 0 ? 0 : x / s.Value; break;
      default: x = std::cos(x); break;
    }
  }
  return x;
}

void BM_FiftyRows(benchmark::State& state) {
  std::unique_ptr<TOprList> list = MakeList();
  // Both give the same numbers.
  double s = 0;
  Coordin v;
  list->GetResult(s, v, 0.75, 0, -1);
  if (s != Direct(0.75)) state.SkipWithError("the list and the direct chain differ");
  double sink = 0;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        double acc = 0;
        for (int k = 0; k < Calls; ++k) {
          list->GetResult(s, v, 1e-6 * (k + 1), 0, -1);
          acc += s;
        }
        sink += acc;
      },
      [&](zq::bench::TLap& Lap) {
        Lap.Start();
        double acc = 0;
        for (int k = 0; k < Calls; ++k) acc += Direct(1e-6 * (k + 1));
        sink += acc;
      },
      1e9, double(Calls) * Rows);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_FiftyRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
