// Opening a model into the simulation model and freeing it again, for a
// main model with M external sub-models of 100 bodies each (N = 100 M
// bodies, two coordinates per body; expected to grow linearly in N), and
// as the reference the bare work every open must do: creating the same
// subsystems with their vectors and one tree over them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::sim;

namespace {

constexpr int BodiesPerSubModel = 100;

// Two coordinates per body of the input model, one hinge joint per body.
class TBenchSubsystem : public TSimSubsystem {
 public:
  explicit TBenchSubsystem(model::TZQMBSObject* Input) : TSimSubsystem(Input) {
    const int n = Input ? Input->BodyList.Count() : 0;
    SetTreeCounts(n, n, 2 * n, 2 * n);
    InputModel();
  }
};

struct TModel {
  explicit TModel(int SubModels) : Main(std::make_unique<model::TZQMBSObject>()) {
    Main->SetName("bench");
    for (int k = 1; k <= SubModels; ++k) {
      auto sub = std::make_unique<model::TMBSSubsystem>();
      sub->SetName("s" + std::to_string(k));
      for (int b = 1; b <= BodiesPerSubModel; ++b) sub->AddBody("b" + std::to_string(b));
      Main->AddSubsystem(sub->Name(), sub.get(), model::ssMBSExternal);
      Subs.push_back(std::move(sub));
    }
  }
  // The sub-models go before the main model that refers to them.
  ~TModel() {
    Subs.clear();
    Main.reset();
  }
  std::unique_ptr<model::TZQMBSObject> Main;
  std::vector<std::unique_ptr<model::TMBSSubsystem>> Subs;
};

struct TUnit {
  TUnit() {
    InitMainObjectUnit();
    for (int k = 1; k <= 4; ++k) SimSubsystemClasses[k] = [](model::TZQMBSObject* m) { return new TBenchSubsystem(m); };
    MainObjectHooks.ComputeTreeEquations = [](bool, int) {};
    MainObjectHooks.ParCalcAllSubsystems = [] {};
    MainObjectHooks.UserCalcAllSubsystems = [](bool, int) {};
  }
  ~TUnit() {
    FreeMainObjectUnit();
    MainObjectHooks = {};
  }
};

void OpenAndFree(benchmark::State& state) {
  TUnit unit;
  TModel model(int(state.range(0)) / BodiesPerSubModel);
  for (auto _ : state) {
    OwnsInputObject = false;
    if (!MainObject->OpenObject(model.Main.get(), "", false)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(TreeList->First());
    MainObject->FreeObject();
  }
  state.SetComplexityN(state.range(0));
}

void SubsystemsAndTree(benchmark::State& state) {
  TUnit unit;
  TModel model(int(state.range(0)) / BodiesPerSubModel);
  for (auto _ : state) {
    std::vector<std::unique_ptr<TBenchSubsystem>> subs;
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    subs.push_back(std::make_unique<TBenchSubsystem>(model.Main.get()));
    for (auto& s : model.Subs) subs.push_back(std::make_unique<TBenchSubsystem>(s.get()));
    for (auto& s : subs) {
      s->ssIndex = int(SimSubsystems.size());
      SimSubsystems.push_back(s.get());
      numbers.push_back(s->ssIndex);
      s->CreateBodies(rbtRigidBody);
      s->SubsInitialAllocMem();
    }
    {
      TTreeInfo tree;
      tree.SetSubsystems(numbers);
      benchmark::DoNotOptimize(tree.GSize);
    }
    SimSubsystems.clear();
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(OpenAndFree)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(SubsystemsAndTree)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
