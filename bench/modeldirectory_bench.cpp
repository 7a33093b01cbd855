// Reading and saving model texts of growing size: N bodies in a chain, each
// tied to the one before by a joint whose record names both bodies
// ("bd1="/"bd2="). Measured per element beside a reference that splits the
// same text into its statements, so the cost per element should stay near
// the reference's as N grows ten times.
//
// Argument: the number of bodies (1 000, 10 000); there are as many joints.

#include <benchmark/benchmark.h>

#include <string>

#include "base/ReadUtil.h"
#include "bench/BodyChainText.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

namespace {

struct TGlobalBodies {
  TGlobalBodies() {
    Base.SetName("Base0");
    Base0Body = &Base;
  }
  TBody Base{nullptr};
};

std::string ModelText(int N) {
  static TGlobalBodies globals;
  return bench::BodyChainModelText(N);
}

void BM_ReadModelText(benchmark::State& State) {
  const int n = int(State.range(0));
  const std::string text = ModelText(n);
  for (auto _ : State) {
    TZQMBSObject model;
    benchmark::DoNotOptimize(model.ReadFromString(text));
  }
  State.SetItemsProcessed(State.iterations() * 2 * n);
}

void BM_SaveModelText(benchmark::State& State) {
  const int n = int(State.range(0));
  TZQMBSObject model;
  model.ReadFromString(ModelText(n));
  for (auto _ : State) benchmark::DoNotOptimize(model.SaveToString());
  State.SetItemsProcessed(State.iterations() * 2 * n);
}

// Reference: the statements of the same text, split and dropped.
void BM_SplitStatementsReference(benchmark::State& State) {
  const int n = int(State.range(0));
  const std::string text = ModelText(n);
  for (auto _ : State) {
    auto reader = base::TReadUtil::CreateFromString(text);
    std::string s;
    // The text ends with its closing record.
    for (;;) {
      reader->ReadNextStatement(s);
      benchmark::DoNotOptimize(s);
      if (reader->FlagEnd || s.rfind("with end", 0) == 0) break;
    }
  }
  State.SetItemsProcessed(State.iterations() * 2 * n);
}

}  // namespace

BENCHMARK(BM_ReadModelText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveModelText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitStatementsReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
