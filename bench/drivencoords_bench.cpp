// Driven coordinates of elementary transformations: one step sets the model
// time and asks 1,000 driven ETs, each q*sin(w*t) with its own amplitude and
// frequency, for coordinate, velocity and acceleration (compiled formulas
// with symbolic derivatives), then asks them again at the same time (the
// cached triple). Measured beside the reference, the same functions and
// their derivatives written as C++ lambdas.
//
// Argument: the number of driven ETs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/ModelVariables.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;

namespace {

double Amplitude(int i) { return 1.0 + (i % 7); }
double Frequency(int i) { return 0.1 * (1 + i % 13); }

double StepTime = 0;

void BM_DrivenETs(benchmark::State& state) {
  expr::InitZQFunctions();
  expr::CreateGlobalParser();
  double* savedTime = ModelTimeCell;
  ModelTimeCell = &StepTime;
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<TET>> ets;
  for (int i = 0; i < n; ++i) {
    auto et = std::make_unique<TET>(nullptr);
    et->SetETType(etTT);
    et->TtRt()->TimeFunction->sExpression =
        FloatToStrGeneral(Amplitude(i), 15) + "*sin(" + FloatToStrGeneral(Frequency(i), 15) + "*t)";
    ets.push_back(std::move(et));
  }
  double sum = 0, x, v, a;
  for (auto _ : state) {
    StepTime += 1e-3;
    for (auto& et : ets) {
      et->TtRt()->ValueForSolver(StepTime, x, v, a);
      sum += x + v + a;
    }
    for (auto& et : ets) {
      et->TtRt()->ValueForSolver(StepTime, x, v, a);
      sum += x;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
  ModelTimeCell = savedTime;
}

void BM_LambdaCoordinates(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::function<void(double, double&, double&, double&)>> fs;
  for (int i = 0; i < n; ++i) {
    const double q = Amplitude(i), w = Frequency(i);
    fs.emplace_back([q, w](double t, double& x, double& v, double& a) {
      x = q * std::sin(w * t);
      v = q * w * std::cos(w * t);
      a = -q * w * w * std::sin(w * t);
    });
  }
  double sum = 0, x, v, a;
  for (auto _ : state) {
    StepTime += 1e-3;
    for (auto& f : fs) {
      f(StepTime, x, v, a);
      sum += x + v + a;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_DrivenETs)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LambdaCoordinates)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
