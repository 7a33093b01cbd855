// Look-ups of the multibody model object on models of growing size: by
// full name, by handle, by pick name, and the walk by running index (bodies
// and the externally linked elements). Each is measured per call beside a
// reference, a plain hash-map find of the same key, and should cost the
// same per call whatever the model's size. Naming bodies one after another
// (standard and unique names) and reading the body names of force records
// are measured per element on models that grow while they are built.
//
// Argument: the number of bodies (1 000, 10 000, 100 000).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceElements.h"
#include "bench/BenchGlobalBodies.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

namespace {

using zq::bench::Globals;

// N bodies "b<i>" and N / 2 bipolar forces, every other one linked to the
// external body.
struct TBigModel {
  explicit TBigModel(int N) {
    Globals();
    for (int i = 0; i < N; ++i) Bodies.push_back(Model.AddBody("b" + std::to_string(i)));
    for (int i = 0; i < N / 2; ++i) {
      auto* f = new TBFrc(&Model);
      f->SetName("f" + std::to_string(i));
      f->SetBody1(Bodies[size_t(i)]);
      f->SetBody2(i % 2 ? ExternalBody : Bodies[size_t(i + 1)]);
      Model.BFrcList.Add(f);
    }
  }
  TZQMBSObject Model;
  std::vector<TBody*> Bodies;
};

// A fixed pseudo-random order of the bodies asked for.
std::vector<int> Order(int N) {
  std::vector<int> order(static_cast<size_t>(N));
  uint32_t x = 12345;
  for (int& o : order) {
    x = x * 1664525u + 1013904223u;
    o = int(x % uint32_t(N));
  }
  return order;
}

void BM_ByName(benchmark::State& state) {
  const int n = int(state.range(0));
  TBigModel m(n);
  std::vector<std::string> names;
  for (int i : Order(n)) names.push_back("b" + std::to_string(i));
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Model.GetElementByFullName(numerics::etBody, names[k]));
    if (++k == names.size()) k = 0;
  }
}

void BM_ByNameReference(benchmark::State& state) {
  const int n = int(state.range(0));
  std::unordered_map<std::string, int> map;
  for (int i = 0; i < n; ++i) map.emplace("b" + std::to_string(i), i);
  std::vector<std::string> names;
  for (int i : Order(n)) names.push_back("b" + std::to_string(i));
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(names[k]));
    if (++k == names.size()) k = 0;
  }
}

void BM_ByBodyName(benchmark::State& state) {
  const int n = int(state.range(0));
  TBigModel m(n);
  std::vector<std::string> names;
  for (int i : Order(n)) names.push_back("b" + std::to_string(i));
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Model.GetBodyByName(names[k]));
    if (++k == names.size()) k = 0;
  }
}

void BM_ByHandle(benchmark::State& state) {
  const int n = int(state.range(0));
  TBigModel m(n);
  std::vector<int32_t> handles;
  for (int i : Order(n)) handles.push_back(m.Bodies[size_t(i)]->Handle());
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Model.GetElementByHandle(numerics::etBody, handles[k]));
    if (++k == handles.size()) k = 0;
  }
}

void BM_ByPickName(benchmark::State& state) {
  const int n = int(state.range(0));
  TBigModel m(n);
  std::vector<int64_t> picks;
  for (int i : Order(n)) picks.push_back(m.Bodies[size_t(i)]->GLHandle());
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Model.GetElementByGLHandle(picks[k]));
    if (++k == picks.size()) k = 0;
  }
}

void BM_HandleReference(benchmark::State& state) {
  const int n = int(state.range(0));
  std::unordered_map<int32_t, int> map;
  for (int i = 0; i < n; ++i) map.emplace(i * 3, i);
  std::vector<int32_t> keys;
  for (int i : Order(n)) keys.push_back(i * 3);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(keys[k]));
    if (++k == keys.size()) k = 0;
  }
}

// GetElement for every running index in turn, as callers iterate.
void Walk(benchmark::State& state, numerics::TElementType T) {
  const int n = int(state.range(0));
  TBigModel m(n);
  const int32_t count = m.Model.ElementCount(T, true, true);
  int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Model.GetElement(i, T, true));
    if (++i == count) i = 0;
  }
  state.counters["elements"] = double(count);
}
void BM_WalkBodies(benchmark::State& state) { Walk(state, numerics::etBody); }
void BM_WalkExternal(benchmark::State& state) { Walk(state, numerics::etExternal); }

// Bodies named one after another while the model grows: the standard name
// and the unique name asked, the body added; time per body.
void BM_NamingInARow(benchmark::State& state) {
  const int n = int(state.range(0));
  Globals();
  for (auto _ : state) {
    TZQMBSObject model;
    for (int i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(model.GetElementUniqueName(numerics::etBody, "bdy"));
      model.AddBody(model.GetStdName(numerics::etBody, "bdy", -1));
    }
    state.PauseTiming();
    model.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Force records read into a model of n bodies: each names its first body
// ("bd1=") and joins the model; time per record.
void BM_ReadBodyNames(benchmark::State& state) {
  const int n = int(state.range(0));
  TBigModel m(n);
  std::vector<std::string> names;
  for (int i : Order(n)) names.push_back("\"b" + std::to_string(i) + "\"");
  for (auto _ : state) {
    for (const std::string& name : names) {
      auto* f = new TBFrc(&m.Model);
      int32_t err = 0;
      f->ReadParameter("bd1", name, err);
      m.Model.BFrcList.Add(f);
    }
    state.PauseTiming();
    while (m.Model.BFrcList.Count() > n / 2) m.Model.BFrcList.Delete(m.Model.BFrcList.Count() - 1);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ByName)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ByNameReference)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ByBodyName)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ByHandle)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ByPickName)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_HandleReference)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_WalkBodies)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_WalkExternal)->Arg(1000)->Arg(10000)->Arg(100000);
// Building a model touches fresh memory: the first rounds are left out.
BENCHMARK(BM_NamingInARow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(1);
BENCHMARK(BM_ReadBodyNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(1);


BENCHMARK_MAIN();
