// Evaluation of compiled expression force laws: one step evaluates 10,000
// laws, each an expression of x, v and t with its own stiffness, damping,
// amplitude and frequency, at its own coordinate and rate. Measured beside
// the reference, the same laws written as C++ lambdas.
//
// Argument: the number of laws evaluated per step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ForceLaws.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;

namespace {

struct TLawParameters {
  double c, d, q, w;
};

TLawParameters ParametersOf(int i) { return {100.0 + i, 0.5 + 0.001 * i, 1.0 + (i % 7), 0.1 * (1 + i % 13)}; }

double Coordinate(int i) { return 0.001 * (i % 101) - 0.05; }
double Rate(int i) { return 0.01 * (i % 37) - 0.18; }

double StepTime = 0;

void BM_CompiledExpressionLaws(benchmark::State &state) {
  expr::InitZQFunctions();
  expr::CreateGlobalParser();
  double* savedTime = ForceLawTimeAddress;
  ForceLawTimeAddress = &StepTime;
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<TBFrcExpression>> laws;
  laws.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    TLawParameters p = ParametersOf(i);
    auto law = std::make_unique<TBFrcExpression>(nullptr);
    law->Expression = "-" + FloatToStrGeneral(p.c, 15) + "*x - " + FloatToStrGeneral(p.d, 15) + "*v + " +
                      FloatToStrGeneral(p.q, 15) + "*sin(" + FloatToStrGeneral(p.w, 15) + "*t)";
    law->InitRapidParser();
    laws.push_back(std::move(law));
  }
  double sum = 0;
  for (auto _ : state) {
    StepTime += 1e-3;
    for (int i = 0; i < n; ++i) sum += laws[size_t(i)]->Value(Coordinate(i), Rate(i));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
  ForceLawTimeAddress = savedTime;
}

void BM_LambdaLaws(benchmark::State &state) {
  const int n = int(state.range(0));
  std::vector<std::function<double(double, double, double)>> laws;
  laws.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    TLawParameters p = ParametersOf(i);
    laws.emplace_back([p](double x, double v, double t) { return -p.c * x - p.d * v + p.q * std::sin(p.w * t); });
  }
  double sum = 0;
  for (auto _ : state) {
    StepTime += 1e-3;
    for (int i = 0; i < n; ++i) sum += laws[size_t(i)](Coordinate(i), Rate(i), StepTime);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_CompiledExpressionLaws)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LambdaLaws)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
