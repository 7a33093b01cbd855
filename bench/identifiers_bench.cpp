// Rapid refresh of model identifiers: after one identifier changes, only
// what depends on it is recomputed. The list holds chains of expression
// identifiers (each member names the one before it); the change is made to
// the root of one chain. Measured beside the reference, a recomputation of
// the whole list in order.
//
// Arguments: the number of identifiers in the list, the chain length (the
// number of dependents of a root is the chain length).

#include <benchmark/benchmark.h>

#include <string>

#include "model/elements/Identifiers.h"

using namespace zq;
using namespace zq::model;

namespace {

// Count identifiers in chains of ChainLength: a root "r<c>" and members
// "c<c>_<k>" = the previous one + 1.
void FillChains(TIdentifierList& List, int Count, int ChainLength) {
  for (int c = 0, made = 0; made < Count; ++c) {
    std::string previous = "r" + std::to_string(c);
    List.AddIdentifier(previous, 1, true, posLast, "");
    ++made;
    for (int k = 1; k < ChainLength && made < Count; ++k, ++made) {
      std::string name = "c" + std::to_string(c) + "_" + std::to_string(k);
      List.AddIdentifierExpression(name, previous + "+1", "", true);
      previous = name;
    }
  }
  List.SetRapidRefresh(true);
  List.GetDependentList(List.GetIdentifier(0));  // builds the index once
}

// Changes the root of the first chain at every iteration and runs Refresh;
// the value at the end of the chain is checked afterwards.
template <class TRefresh>
void ChangeAndRefresh(benchmark::State& State, TRefresh Refresh) {
  TIdentifierList list;
  FillChains(list, int(State.range(0)), int(State.range(1)));
  TIdentifier* root = list.FindByName("r0");
  double v = 1;
  for (auto _ : State) {
    root->SetValue(v += 1);
    Refresh(list, root);
  }
  double last = 0;
  list.GetValueByName("c0_" + std::to_string(State.range(1) - 1), last);
  if (last != v + double(State.range(1) - 1)) State.SkipWithError("wrong value at the end of the chain");
  State.counters["dependents"] = double(State.range(1) - 1);
}

void BM_RefreshAfterOneChange(benchmark::State& State) {
  ChangeAndRefresh(State, [](TIdentifierList& List, TIdentifier* Root) { List.RefreshDependents(Root); });
}

void BM_RefreshWholeList(benchmark::State& State) {
  ChangeAndRefresh(State, [](TIdentifierList& List, TIdentifier*) {
    for (TIdentifier* id : List.Identifiers) id->Value();
  });
}

}  // namespace

BENCHMARK(BM_RefreshAfterOneChange)
    ->ArgNames({"list", "chain"})
    ->Args({10000, 10})
    ->Args({10000, 100})
    ->Args({10000, 1000})
    ->Args({1000, 10});
BENCHMARK(BM_RefreshWholeList)->ArgNames({"list", "chain"})->Args({10000, 10})->Args({10000, 1000});

BENCHMARK_MAIN();
