// The equations-of-motion solver on banded trees: the cost of a factorising
// solve against the tree size N and the half-bandwidth b of the profile
// (expected to grow as N*b^2), a solve on a kept decomposition (substitution
// only), and LAPACK's banded Cholesky factorisation and solve of the same
// matrix as the reference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeMotionSolver.h"

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info, size_t);
void dpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab, const int* ldab,
             double* b, const int* ldb, int* info, size_t);
}

using namespace zq;
using namespace zq::sim;

namespace {

// The band of a symmetric positive definite matrix: Band[i][k] is entry
// (i, i - k), k = 0..b, 1-based i.
std::vector<std::vector<double>> RandomBand(int n, int b) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<std::vector<double>> band(size_t(n) + 1, std::vector<double>(size_t(b) + 1, 0));
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= std::min(b, i - 1); ++k) band[size_t(i)][size_t(k)] = u(rng);
  for (int i = 1; i <= n; ++i) band[size_t(i)][0] = 2.0 * b + 2;
  return band;
}

// One tree of one subsystem whose matrix is the band; the services hand the
// band over at every assembly.
struct BandTree {
  std::unique_ptr<TSimSubsystem> sub;
  std::vector<std::vector<double>> band;
  std::vector<int32_t> starts;
  int n, b;

  BandTree(int N, int B, bool Keep) : band(RandomBand(N, B)), n(N), b(B) {
    InitMainObjectUnit();
    IntegrationMethod = 5;
    SimulationErrorCode = 0;
    UseJacobians = true;
    sub = std::make_unique<TSimSubsystem>();
    sub->SetTreeCounts(0, 0, n, n);
    sub->SubsInitialAllocMem();
    for (int i = 1; i <= n; ++i) sub->MassIndxHor[i] = sub->MassIndxVert[i] = i;
    SimSubsystems.assign({nullptr, sub.get()});
    auto* t = new TTreeInfo;
    TreeList->Add(t);
    t->SetSubsystems({1});
    t->SetNRightEquations(1);
    t->Set_GAlpha(1);
    t->Set_GAlpha2(1);
    t->SetCanKeepDecomposition(Keep);
    t->KeepDecompositionCount = 1 << 30;
    starts.resize(size_t(n));
    for (int i = 1; i <= n; ++i) starts[size_t(i - 1)] = std::max(1, i - b);
    t->AllocMassMatrix(true, numerics::VectIPtr(starts.data()));
    TTreeEquationServices& sv = TreeEquationServices;
    sv = TTreeEquationServices{};
    sv.AssembleTreeRightHandSides = [t, this](int) {
      for (int i = 1; i <= n; ++i) t->GBVect[1][i] = 1.0 / i;
    };
    sv.AssembleTreeMassMatrix = [t, this](int) {
      if (t->KeepDecomposition) return;
      for (int i = 1; i <= n; ++i) {
        numerics::VectRPtr row = t->GMassMatrix[i];
        const int lo = starts[size_t(i - 1)];
        t->GMassHor[i] = lo;
        for (int j = lo; j <= i; ++j) row[j] = band[size_t(i)][size_t(i - j)];
      }
    };
  }
  ~BandTree() {
    TreeEquationServices = TTreeEquationServices{};
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }
};

void SetCounters(benchmark::State& state, int n, int b) {
  state.counters["N"] = n;
  state.counters["b"] = b;
  // Seconds per N*b^2 of one solve: flat when the cost grows as N*b^2.
  state.counters["s_per_Nb2"] = benchmark::Counter(double(n) * b * b, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}

void BandArgs(benchmark::internal::Benchmark* bm) {
  for (int n : {1000, 10000})
    for (int b : {4, 16, 64}) bm->Args({n, b});
}

void BM_EomFactorisingSolve(benchmark::State& state) {
  const int n = int(state.range(0)), b = int(state.range(1));
  BandTree tree(n, b, false);
  for (auto _ : state) {
    SolveTreeMotionNSM(1, 0);
    if (SimulationErrorCode != 0) state.SkipWithError("decomposition failed");
  }
  SetCounters(state, n, b);
}
BENCHMARK(BM_EomFactorisingSolve)->Apply(BandArgs)->Unit(benchmark::kMicrosecond);

void BM_EomKeptDecompositionSolve(benchmark::State& state) {
  const int n = int(state.range(0)), b = int(state.range(1));
  BandTree tree(n, b, true);
  SolveTreeMotionNSM(1, 0);  // factorises; the calls below substitute only
  for (auto _ : state) {
    SolveTreeMotionNSM(1, 0);
    if (SimulationErrorCode != 0) state.SkipWithError("decomposition failed");
  }
  SetCounters(state, n, b);
}
BENCHMARK(BM_EomKeptDecompositionSolve)->Apply(BandArgs)->Unit(benchmark::kMicrosecond);

// The reference: LAPACK's banded Cholesky factorisation and solve.
void BM_LapackBandSolve(benchmark::State& state) {
  const int n = int(state.range(0)), b = int(state.range(1));
  const auto band = RandomBand(n, b);
  const int ldab = b + 1, nrhs = 1;
  std::vector<double> pristine(size_t(ldab) * size_t(n), 0), ab;
  std::vector<double> rhs(static_cast<size_t>(n));
  // Lower band storage: AB(1 + i - j, j) = A(i, j) for j <= i <= j + b.
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k <= std::min(b, i - 1); ++k)
      pristine[size_t(k) + size_t(ldab) * size_t(i - k - 1)] = band[size_t(i)][size_t(k)];
  for (auto _ : state) {
    ab = pristine;
    for (int i = 1; i <= n; ++i) rhs[size_t(i - 1)] = 1.0 / i;
    int info = 0;
    dpbtrf_("L", &n, &b, ab.data(), &ldab, &info, 1);
    dpbtrs_("L", &n, &b, &nrhs, ab.data(), &ldab, rhs.data(), &n, &info, 1);
    if (info != 0) state.SkipWithError("dpbtrf failed");
  }
  SetCounters(state, n, b);
}
BENCHMARK(BM_LapackBandSolve)->Apply(BandArgs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
