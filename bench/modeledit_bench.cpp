// The editing services of the multibody model object on models of growing
// size: verification, the body name list, the model tree, and removing
// half of the elements by their text attribute. Each is measured per
// element beside a reference, one walk over the same elements that reads
// each name, and should grow with the model as that walk does.
//
// Argument: the number of elements (bodies and joints, half each).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/Joint.h"
#include "bench/BenchGlobalBodies.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

namespace {

using zq::bench::Globals;

// N / 2 bodies in a chain of N / 2 joints from the base body; every other
// body and joint carries the text attribute "odd".
std::unique_ptr<TZQMBSObject> ChainModel(int N) {
  Globals();
  auto model = std::make_unique<TZQMBSObject>();
  model->SetName("chain");
  TBody* prev = Base0Body;
  for (int i = 0; i < N / 2; ++i) {
    TBody* b = model->AddBody("b" + std::to_string(i));
    TJoint* j = model->AddJoint("j" + std::to_string(i));
    j->SetElementType(jtGeneral);
    j->SetBody1(prev);
    j->SetBody2(b);
    if (i % 2) b->TAttribute = j->TAttribute = "odd";
    prev = b;
  }
  return model;
}

void Reference(benchmark::State& state) {
  auto model = ChainModel(int(state.range(0)));
  for (auto _ : state) {
    size_t n = 0;
    for (TBody* b : model->BodyList) n += b->Name().size();
    for (TJoint* j : model->JointList) n += j->Name().size();
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Verify(benchmark::State& state) {
  auto model = ChainModel(int(state.range(0)));
  for (auto _ : state) {
    TStringList lines;
    model->Verify(lines, "chain", model.get());
    benchmark::DoNotOptimize(lines.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BodyNameList(benchmark::State& state) {
  auto model = ChainModel(int(state.range(0)));
  for (auto _ : state) {
    auto list = model->GetElementNameList(numerics::etBody, false, false, true);
    benchmark::DoNotOptimize(list->Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Tree(benchmark::State& state) {
  auto model = ChainModel(int(state.range(0)));
  for (auto _ : state) {
    auto tree = model->GetTree(true, true);
    benchmark::DoNotOptimize(tree->Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ClearHalfByAttribute(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto model = ChainModel(int(state.range(0)));
    state.ResumeTiming();
    model->ClearByAttribute("odd");
    benchmark::DoNotOptimize(model->BodyList.Count());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(Reference)->Arg(1000)->Arg(10000)->Arg(40000);
BENCHMARK(Verify)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(40000);
BENCHMARK(BodyNameList)->Arg(1000)->Arg(10000)->Arg(40000);
BENCHMARK(Tree)->Arg(1000)->Arg(10000)->Arg(40000);
BENCHMARK(ClearHalfByAttribute)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
