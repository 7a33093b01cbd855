// The evaluation of a tree's equations followed by the assembly of its
// matrix, for one subsystem of N coordinates whose mass matrix has the
// half-bandwidth b: the helpers clear, copy and profile only the entries
// from each row's first column to the diagonal, so the work is expected to
// grow linearly with the profile size N*(b+1). The stand-in library writes
// the band into the subsystem matrix; the tree keeps its rows over their
// profile only. The reference is one pass that
// writes and then copies the same number of profile entries.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeEquationHelpers.h"

using namespace zq;
using namespace zq::sim;

namespace {

constexpr int kSize = 2000;

struct BandTree {
  std::unique_ptr<TSimSubsystem> sub;
  TTreeInfo* tree = nullptr;
  CommonDataRec data;
  std::vector<int32_t> rowStarts;

  BandTree(int n, int b) {
    InitMainObjectUnit();
    SimulationErrorCode = 0;
    UseJacobians = false;
    sub = std::make_unique<TSimSubsystem>();
    sub->ssIndex = 1;
    sub->SetTreeCounts(0, 0, n, n);
    sub->SubsInitialAllocMem();
    for (int i = 1; i <= n; ++i) {
      sub->MassIndxHor[i] = std::max(1, i - b);
      sub->MassIndxVert[i] = std::min(n, i + b);
    }
    SimSubsystems.assign(1, nullptr);
    SimSubsystems.push_back(sub.get());
    tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->SetSubsystems({1});
    // Rows over their profile only, as a tree of this kind keeps them.
    rowStarts.assign(size_t(n), 0);
    for (int i = 1; i <= n; ++i) rowStarts[size_t(i - 1)] = sub->MassIndxHor[i];
    tree->AllocMassMatrix(true, numerics::VectIPtr(rowStarts.data()));
    tree->DataSource = &data;
    SubsLibraryRoutines.AllCalc = [this, n](numerics::VectRPtr, numerics::VectRPtr, int S, double, double) {
      if (data.MassMatrixCalculation)
        for (int i = 1; i <= n; ++i)
          for (int j = sub->MassIndxHor[i]; j <= i; ++j) data.MMatrixPtr[i][j] = i == j ? 4.0 : 0.01;
      return S;
    };
  }
  ~BandTree() {
    SubsLibraryRoutines = TSubsLibraryRoutines{};
    UseJacobians = true;
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
};

void BM_EvaluateAndAssemble(benchmark::State& state) {
  const int b = int(state.range(0));
  BandTree t(kSize, b);
  for (auto _ : state) {
    EvaluateTreeEquations(1);
    t.tree->MustMMClear = true;
    AssembleTreeMassMatrix(1);
    benchmark::DoNotOptimize(t.tree->GMassMatrix[kSize][kSize]);
  }
  const long long profile = (long long)kSize * (b + 1);
  state.counters["profile"] = double(profile);
  state.SetItemsProcessed(state.iterations() * profile);
}

void BM_ProfileWriteAndCopyReference(benchmark::State& state) {
  const int b = int(state.range(0));
  const size_t profile = size_t(kSize) * size_t(b + 1);
  std::vector<double> a(profile), c(profile);
  for (auto _ : state) {
    for (size_t k = 0; k < profile; ++k) a[k] = k % size_t(b + 1) == 0 ? 4.0 : 0.01;
    std::copy(a.begin(), a.end(), c.begin());
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * (long long)profile);
}

}  // namespace

BENCHMARK(BM_EvaluateAndAssemble)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_ProfileWriteAndCopyReference)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
