// The element list form switching between two lists of n elements with
// ReplaceData: the tabs follow the new list (captions assigned, surplus
// deleted, missing added) and its current element is bound. The time grows
// with n (one tab per element); the reference reads the same names into a
// plain list of strings, which is the least a switch of captions costs.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGlobalBodies.h"
#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "forms/DataForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"

namespace zq::bench {
namespace {

struct TTwoLists {
  explicit TTwoLists(int N) {
    Globals();
    for (int l = 0; l < 2; ++l)
      for (int i = 0; i < N + l; ++i) {
        auto* b = new model::TBody(&Model);
        b->SetName((l ? "wheel" : "bdy") + std::to_string(i + 1));
        Lists[l].Add(b);
      }
  }
  model::TZQMBSObject Model;
  numerics::TOOList Lists[2];
};

void BM_PairReplaceData(benchmark::State& state) {
  const int n = int(state.range(0));
  TTwoLists lists(n);
  auto* form = new forms::TDataListForm(nullptr);
  std::unique_ptr<forms::TDataListForm> owner(form);
  form->ReplaceData(&lists.Lists[0]);
  int which = 1;
  auto ours = [&](TLap& lap) {
    lap.Start();
    form->ReplaceData(&lists.Lists[which]);
    which = 1 - which;
  };
  std::vector<std::string> names;
  int whichRef = 1;
  auto ref = [&](TLap& lap) {
    lap.Start();
    names.clear();
    numerics::TOOList& l = lists.Lists[whichRef];
    for (int i = 0; i < l.Count(); ++i) names.push_back(static_cast<model::TBody*>(l.Get(i))->Name());
    benchmark::DoNotOptimize(names.data());
    whichRef = 1 - whichRef;
  };
  TimePair(state, ours, ref, 1e3, 1);
  state.counters["tabs"] = double(form->tcDataList->Tabs().Count());
}

// Counters in milliseconds per switch.
BENCHMARK(BM_PairReplaceData)->Arg(1000)->Arg(10000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
