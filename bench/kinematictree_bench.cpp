// The kinematic tree of a model object on models of growing size: choosing
// the tree (CalcTree), placing the bodies along it (CalcSystemPosition) and
// grouping the bodies it does not reach (TreeLists_). Two shapes: a chain
// where each body hangs on the previous one (the deepest tree, no
// recursion may follow it), and a graph where each body also has a joint to
// a body far back in the list (loops everywhere). The reference is a walk
// over the same joint list reading each joint's bodies, so the time per
// body should stay a small multiple of it as the model grows.
//
// Argument: the number of bodies (1 000, 10 000, 100 000).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "bench/BenchGlobalBodies.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

namespace {

using zq::bench::Globals;

TJoint* Link(TZQMBSObject& M, TBody* B1, TBody* B2, double Weight, bool WithChain) {
  TJoint* j = M.AddJoint("j");
  j->SetElementType(jtGeneral);
  j->SetBody1(B1);
  j->SetBody2(B2);
  j->UserWeight = Weight;
  if (WithChain) {
    TGeneralizedJoint* g = j->GeneralizedData();
    auto* tc = new TET(&M);
    tc->SetETType(etTC);
    tc->Tc()->NumVector = numerics::TVector3(1, 0, 0);
    g->ETList.Add(tc);
    auto* rv = new TET(&M);
    rv->SetETType(etRV);
    rv->SetAxis(numerics::TVector3(0, 0, 1));
    rv->SetCoord(1);
    g->ETList.Add(rv);
  }
  return j;
}

// A chain, or (Loops) a chain where every body also joins a body half-way
// back in the list and one of the bodies before it, with heavier joints.
// Every tenth body of the graph hangs on a separate group instead of the
// base, so TreeLists_ finds work.
std::unique_ptr<TZQMBSObject> Build(int N, bool Loops, bool Groups) {
  TBody& base = Globals().Base;
  auto m = std::make_unique<TZQMBSObject>();
  TBody* prev = &base;
  for (int i = 0; i < N; ++i) {
    TBody* b = m->AddBody("b" + std::to_string(i));
    if (!(Groups && i > 0 && i % 10 == 0)) Link(*m, prev, b, 1.0 + (i % 7) * 0.01, true);
    if (Loops && i > 2) {
      Link(*m, static_cast<TBody*>(m->BodyList[i / 2]), b, 3.0, false);
      Link(*m, b, static_cast<TBody*>(m->BodyList[i - 3]), 2.5, false);
    }
    prev = b;
  }
  m->FullJointList();
  return m;
}

void BM_CalcTree(benchmark::State& state, bool Loops) {
  Globals();
  auto m = Build(int(state.range(0)), Loops, false);
  for (auto _ : state) m->CalcTree(true);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CalcSystemPosition(benchmark::State& state, bool Loops) {
  Globals();
  auto m = Build(int(state.range(0)), Loops, false);
  for (auto _ : state) m->CalcSystemPosition(false, nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeLists(benchmark::State& state, bool Loops) {
  Globals();
  auto m = Build(int(state.range(0)), Loops, true);
  m->CalcTree(true);
  for (auto _ : state) benchmark::DoNotOptimize(m->TreeLists_());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reference: one pass over the joint list reading both bodies.
void BM_JointListWalk(benchmark::State& state, bool Loops) {
  Globals();
  auto m = Build(int(state.range(0)), Loops, false);
  for (auto _ : state) {
    size_t sum = 0;
    for (TObject* o : m->FullJointList()) {
      auto* j = static_cast<TJoint*>(o);
      sum += reinterpret_cast<size_t>(j->Body1()) ^ reinterpret_cast<size_t>(j->Body2());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(BM_JointListWalk, chain, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_CalcTree, chain, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_CalcSystemPosition, chain, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_TreeLists, chain, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_JointListWalk, loops, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_CalcTree, loops, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_CalcSystemPosition, loops, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(BM_TreeLists, loops, true)->RangeMultiplier(10)->Range(1000, 100000);

BENCHMARK_MAIN();
