// The element factory (TSimSubsystem::Init) on a chain of N bodies with one
// bipolar force (a linear law) between each body and its parent and one
// special force of a kind without a class per body: expected to grow
// linearly in N. The reference in the same run creates the same bipolar
// forces directly, with their laws and bodies, without the factory. Making
// and freeing the subsystem is not timed (manual time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarLawElements.h"

using namespace zq;
using namespace zq::sim;

namespace {

struct TInputModel {
  model::TBody Base0, External;
  model::TZQMBSObject Model;
  std::vector<model::TBFrc*> Forces;
  explicit TInputModel(int n) {
    Base0.SetName("Base0");
    External.SetName("External");
    model::Base0Body = &Base0;
    model::ExternalBody = &External;
    Model.SetSimGlobalIndex(1);
    std::vector<model::TBody*> bodies{&Base0};
    for (int i = 1; i <= n; ++i) bodies.push_back(Model.AddBody("b" + std::to_string(i)));
    for (int i = 1; i <= n; ++i) {
      auto* f = new model::TBFrc(&Model);
      f->SetName("f" + std::to_string(i));
      f->SetBody1(bodies[size_t(i - 1)]);
      f->SetBody2(bodies[size_t(i)]);
      f->BipolarForce->SetForceType(model::sftLinear);
      Model.BFrcList.Add(f);
      Forces.push_back(f);
      auto* s = new model::TSpecialFrc(&Model);
      s->SetName("s" + std::to_string(i));
      s->SetBody1(bodies[size_t(i - 1)]);
      s->SetBody2(bodies[size_t(i)]);
      s->SetElementType(model::sfrcCam);
      Model.SFrcList.Add(s);
    }
  }
  ~TInputModel() {
    SimSubsystems.clear();
    model::Base0Body = nullptr;
    model::ExternalBody = nullptr;
  }
  std::unique_ptr<TSimSubsystem> NewSubsystem(int n) {
    auto ss = std::make_unique<TSimSubsystem>(&Model);
    // The bodies alone: the joints' tables of a tree this size are not
    // the factory's concern.
    ss->SetTreeCounts(0, n, n, n);
    ss->ssIndex = 1;
    ss->CreateBodies(rbtRigidBody);
    SimSubsystems = {nullptr, ss.get()};
    return ss;
  }
};

void BM_Factory(benchmark::State& state) {
  const int n = int(state.range(0));
  TInputModel m(n);
  for (auto _ : state) {
    std::unique_ptr<TSimSubsystem> ss = m.NewSubsystem(n);
    const auto start = std::chrono::steady_clock::now();
    ss->Init();
    benchmark::DoNotOptimize(ss->BipolarFrcList.Count());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetComplexityN(n);
}

void BM_DirectCreation(benchmark::State& state) {
  const int n = int(state.range(0));
  TInputModel m(n);
  for (auto _ : state) {
    std::unique_ptr<TSimSubsystem> ss = m.NewSubsystem(n);
    const auto start = std::chrono::steady_clock::now();
    for (model::TBFrc* f : m.Forces) {
      auto* e = new TSimBipolarFrc(f);
      int s1 = 0, s2 = 0;
      e->SimBody1 = ResolveSimBody(f->Body1(), 1, e->ibody1, s1);
      e->SimBody2 = ResolveSimBody(f->Body2(), 1, e->ibody2, s2);
      ss->BipolarFrcList.Add(e);
      e->SetForceType(model::sftLinear);
    }
    benchmark::DoNotOptimize(ss->BipolarFrcList.Count());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_Factory)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_DirectCreation)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
