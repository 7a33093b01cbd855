// The tree matrix of a chain of N bodies in N/100 sub-models of 100 bodies
// (one coordinate each, a chain inside each sub-model, a spring between the
// last body of a sub-model and the first of the next): kept over its
// profile (rows reaching back as far as the sub-model's chain and the
// spring's coupling need) against full lower rows, the reference. The
// counter "bytes" is the memory of the matrix; each iteration assembles the
// matrix and solves with its profile Cholesky factor, as a step does. The
// per-assembly check of the couplings (ProvideTreeMassMatrix with nothing
// new) is timed on its own, beside a single read of every body.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "numerics/DoHolets.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/ModelObjectHooks.h"
#include "sim/integration/eom/TreeEquationHelpers.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr int kPerSubModel = 100;

struct TChainOfSubModels {
  std::vector<std::unique_ptr<TSimSubsystem>> subs;
  TTreeInfo* tree = nullptr;
  int n;

  TChainOfSubModels(int N, bool Profile) : n(N) {
    InitMainObjectUnit();
    UseJacobians = true;
    const int m = N / kPerSubModel;
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (int s = 1; s <= m; ++s) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = s;
      ss->SetTreeCounts(0, kPerSubModel, kPerSubModel, kPerSubModel);
      ss->SubsInitialAllocMem();
      ss->sSimmetricMassMatrix = true;
      for (int i = 1; i <= kPerSubModel; ++i) ss->MassIndxHor[i] = 1, ss->MassIndxVert[i] = kPerSubModel;
      for (int c = 0; c < kPerSubModel; ++c) {
        ss->SJointMatrix[size_t(c)].t = TVector3(1, 0.5, 0.25);
        ss->SJointMatrix[size_t(c)].r = TVector3(0.1, 0.2, 0.3);
      }
      for (int b = 0; b <= kPerSubModel; ++b) {
        auto* body = new TSimRigidBody();
        body->bodyIndex = b;
        body->subsIndex = s;
        for (int c = 1; c <= b; ++c) body->CoordArray.push_back(c);
        ss->ArrayOfBody.Add(body);
      }
      SimSubsystems.push_back(ss.get());
      numbers.push_back(s);
      subs.push_back(std::move(ss));
    }
    TJacobiBlock K;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) K[i][j] = TMatrix3(i == j ? 1e-3 : 0.0);
    for (int s = 2; s <= m; ++s) {
      subs[size_t(s - 1)]->ArrayOfBody.GetItem(1)->SetBodyJacobianBlock(kPerSubModel, s - 1, K);
      subs[size_t(s - 2)]->ArrayOfBody.GetItem(kPerSubModel)->SetBodyJacobianBlock(1, s, K);
    }
    tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->SetSubsystems(numbers);
    // A chain's mass matrix: entry (i, j) the mass beyond the later joint.
    for (int s = 1; s <= m; ++s)
      for (int i = 1; i <= kPerSubModel; ++i)
        for (int j = 1; j <= i; ++j) tree->SMassMatrix[size_t(s - 1)][i][j] = kPerSubModel + 1 - i + (i == j);
    if (Profile)
      ProvideTreeMassMatrix(1);
    else
      tree->AllocMassMatrix(true);
  }
  ~TChainOfSubModels() {
    TreeList->Clear();
    SimSubsystems.clear();
    subs.clear();
    FreeMainObjectUnit();
  }

  void AssembleAndSolve() {
    tree->MustMMClear = true;
    AssembleTreeMassMatrix(1);
    for (int i = 1; i <= n; ++i) tree->GBVect[1][i] = 1.0;
    int status = 0;
    numerics::ProfileColumnEnds(n, tree->GMassHor, tree->GMassVert);
    numerics::ProfileCholeskySolve(tree->GMassMatrix, tree->GBVect[1], n, status, tree->GMassHor, tree->GMassVert,
                                   false);
  }
};

void Run(benchmark::State& state, bool Profile) {
  const int n = int(state.range(0));
  TChainOfSubModels chain(n, Profile);
  for (auto _ : state) {
    chain.AssembleAndSolve();
    benchmark::DoNotOptimize(chain.tree->GBVect[1][n]);
  }
  state.counters["bytes"] = double(chain.tree->MassMatrixEntries() * sizeof(double));
  state.SetComplexityN(n);
}

void BM_TreeMatrixOverItsProfile(benchmark::State& state) { Run(state, true); }
void BM_TreeMatrixInFullRows(benchmark::State& state) { Run(state, false); }

// The check that the rows still hold every coupling, made before each
// assembly.
void BM_ProfileCheckPerAssembly(benchmark::State& state) {
  const int n = int(state.range(0));
  TChainOfSubModels chain(n, true);
  for (auto _ : state) {
    ProvideTreeMassMatrix(1);
    benchmark::DoNotOptimize(chain.tree->GMassMatrix);
  }
  state.SetComplexityN(n);
}

// The reference of the check: reading every body's coupling count and
// coordinate list once, which any check of the couplings must do.
void BM_ReadEveryBodyOnce(benchmark::State& state) {
  const int n = int(state.range(0));
  TChainOfSubModels chain(n, true);
  for (auto _ : state) {
    size_t sum = 0;
    for (auto& ss : chain.subs)
      for (int b = 1; b <= ss->BodyCount(); ++b) {
        const TSimCustomBody* body = ss->ArrayOfBody.GetItem(b);
        sum += size_t(body->JArrayCount) + body->CoordArray.size();
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_TreeMatrixOverItsProfile)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_TreeMatrixInFullRows)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_ProfileCheckPerAssembly)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK(BM_ReadEveryBodyOnce)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

BENCHMARK_MAIN();
