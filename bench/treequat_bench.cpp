// Euler-parameter sets and constraint elimination of trees: preparation and
// expansion of many sets in one subsystem, beside a plain normalisation of
// the same sets as the floor; forward elimination with back substitution of
// a chain of loop blocks (block k joins subsystems k and k + 1), beside the
// back substitution alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeQuaternions.h"

using namespace zq;
using namespace zq::sim;

namespace {

struct Subsystems {
  std::vector<std::unique_ptr<TSimSubsystem>> subs;
  TTreeInfo* tree = nullptr;
  Subsystems(int Count, int Size) {
    InitMainObjectUnit();
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (int s = 1; s <= Count; ++s) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = s;
      ss->SetTreeCounts(0, 0, Size, Size);
      ss->SubsInitialAllocMem();
      SimSubsystems.push_back(ss.get());
      numbers.push_back(s);
      subs.push_back(std::move(ss));
    }
    tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->SetSubsystems(numbers);
    tree->SetNRightEquations(3);
  }
  ~Subsystems() {
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
};

void BM_PrepareAndExpandSets(benchmark::State& state) {
  const int n = int(state.range(0));
  Subsystems S(1, 4 * n);
  TSimSubsystem& ss = *S.subs[0];
  std::mt19937 rng(3);
  std::normal_distribution<double> nd(0, 1);
  for (int j = 0; j < n; ++j) {
    auto* q = new TSimQuaternion;
    q->iquater = 4 * j;
    ss.QuaternionList.Add(q);
  }
  for (int i = 1; i <= 4 * n; ++i) {
    ss.IntegrSet.pred_[1][i] = nd(rng);
    ss.IntegrSet.pred_[2][i] = nd(rng);
  }
  for (auto _ : state) {
    PrepareTreeQuaternions(1, true);
    ExpandTreeQuaternions(1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PrepareAndExpandSets)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_NormaliseSetsReference(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<double> q(size_t(4 * n));
  std::mt19937 rng(3);
  std::normal_distribution<double> nd(0, 1);
  for (double& x : q) x = nd(rng);
  for (auto _ : state) {
    for (int j = 0; j < n; ++j) {
      double* p = &q[size_t(4 * j)];
      const double r = 1 / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3]);
      for (int c = 0; c < 4; ++c) p[c] *= r;
    }
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NormaliseSetsReference)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A chain of nb loop blocks of two rows over nb + 1 subsystems of three
// coordinates.
void FillChain(TTreeInfo& t, int nb, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  t.GetMemConstraints(std::vector<int>(size_t(nb), 2));
  for (int b = 1; b <= nb; ++b) {
    GijInfRec& info = t.GijInfo[size_t(b - 1)];
    info.ncons = 2;
    info.IndSubs.clear();
    info.IndSubs.push_back(b);
    info.IndSubs.push_back(b + 1);
    for (int s = 1; s <= t.NSubsTree; ++s)
      if (s != b && s != b + 1) info.IndSubs.push_back(s);
    for (int s : {b, b + 1}) {
      numerics::MatrRPtr rows = t.ConstraintRows(b, s);
      for (int k = 1; k <= 2; ++k)
        for (int c = 1; c <= 3; ++c) rows[k][c] = u(rng);
    }
    for (int m = 1; m <= 3; ++m)
      for (int k = 1; k <= 2; ++k) t.CVect[size_t(b - 1)][m][k] = u(rng);
  }
}

void BM_ChainEliminationForCorrection(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    FillChain(*S.tree, nb, rng);
    state.ResumeTiming();
    EliminateTreeConstraintsForCorrection(*S.tree, nb);
    BackSubstituteDependentCorrections(*S.tree, nb);
    state.PauseTiming();
    S.tree->FreeMemConstraints();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_ChainEliminationForCorrection)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_ChainBackSubstitutionOnly(benchmark::State& state) {
  const int nb = int(state.range(0));
  Subsystems S(nb + 1, 3);
  std::mt19937 rng(5);
  FillChain(*S.tree, nb, rng);
  EliminateTreeConstraintsForCorrection(*S.tree, nb);
  for (auto _ : state) BackSubstituteDependentCorrections(*S.tree, nb);
  state.SetItemsProcessed(state.iterations() * nb);
  S.tree->FreeMemConstraints();
}
BENCHMARK(BM_ChainBackSubstitutionOnly)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
