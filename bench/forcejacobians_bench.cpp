// AddToJacobian on a chain of N bodies (one coordinate each, a coupling
// block between each body and the next, a banded tree matrix): expected to
// grow linearly in N, beside a reference that forms the same products
// S1^T K S2 from plain arrays. ComputeGlobalJacobians on n coordinates with
// a generalized-force function of cost O(n), beside the reference of the
// 2n + 1 evaluations alone: both grow as n evaluations do.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TJacobiBlock Block(double v) {
  TJacobiBlock K;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) K[i][j] = TMatrix3(v * (i + 2 * j));
  return K;
}

struct TChain {
  std::unique_ptr<TSimSubsystem> ss;
  TTreeInfo* tree = nullptr;
  numerics::VectIPtr First;
  int n;
  explicit TChain(int N) : n(N) {
    InitMainObjectUnit();
    ss = std::make_unique<TSimSubsystem>(nullptr);
    ss->ssIndex = 1;
    ss->SetTreeCounts(0, N, N, N);
    ss->SJointMatrix.assign(size_t(N), numerics::TVector6(0.0));
    for (int c = 0; c < N; ++c) {
      ss->SJointMatrix[size_t(c)].t = TVector3(1, 0.5, 0.25);
      ss->SJointMatrix[size_t(c)].r = TVector3(0.1, 0.2, 0.3);
    }
    for (int i = 0; i <= N; ++i) {
      auto* b = new TSimRigidBody();
      b->bodyIndex = i;
      if (i > 0) b->CoordArray.push_back(i);
      ss->ArrayOfBody.Add(b);
    }
    for (int i = 1; i <= N; ++i) {
      TSimCustomBody* b = ss->ArrayOfBody.GetItem(i);
      b->SetBodyJacobianBlock(i, 1, Block(2.0));
      if (i > 1) b->SetBodyJacobianBlock(i - 1, 1, Block(-1.0));
      if (i < N) b->SetBodyJacobianBlock(i + 1, 1, Block(-1.0));
    }
    SimSubsystems = {nullptr, ss.get()};
    tree = new TTreeInfo;
    TreeList->Add(tree);
    tree->NSubsTree = 1;
    tree->ISubsTree = {1};
    tree->GSize = N;
    numerics::AllocProfileMatrix(tree->GMassMatrix, N, N, 2, First, First);
  }
  ~TChain() {
    numerics::FreeProfileMatrix(tree->GMassMatrix, n, First, First, false);
    tree->GMassMatrix = numerics::MatrRPtr();
    FreeMainObjectUnit();
  }
};

void BM_AddToJacobian(benchmark::State& state) {
  TChain chain(int(state.range(0)));
  for (auto _ : state) {
    MainObject->AddToJacobian(1);
    benchmark::DoNotOptimize(chain.tree->GMassMatrix[1][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddToJacobian)->RangeMultiplier(2)->Range(1250, 10000)->Complexity(benchmark::oN);

// The same products from plain arrays: per body and coupling block,
// a = K11^T t1 + K21^T r1, d = K12^T t1 + K22^T r1, G += a.t2 + d.r2.
void BM_ReferenceBlockProducts(benchmark::State& state) {
  const int N = int(state.range(0));
  std::vector<double> S(size_t(6 * N), 0.3), K(size_t(36 * 3 * N), 0.7), G(size_t(3 * N), 0.0);
  for (auto _ : state) {
    for (int i = 0; i < N; ++i)
      for (int m = 0; m < 3; ++m) {
        const double* k = &K[size_t(36 * (3 * i + m))];
        const double* s1 = &S[size_t(6 * i)];
        double a[6] = {};
        for (int r = 0; r < 6; ++r)
          for (int c = 0; c < 6; ++c) a[r] += k[6 * c + r] * s1[c];
        const int j = std::min(N - 1, std::max(0, i + m - 1));
        const double* s2 = &S[size_t(6 * j)];
        double v = 0;
        for (int r = 0; r < 6; ++r) v += a[r] * s2[r];
        G[size_t(3 * i + m)] += v;
      }
    benchmark::DoNotOptimize(G.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReferenceBlockProducts)->RangeMultiplier(2)->Range(1250, 10000)->Complexity(benchmark::oN);

// A chain of springs: F_i = k (2 q_i - q_{i-1} - q_{i+1}) + c (2 v_i - ...).
void ChainForces(const TSimSubsystem& ss, std::vector<std::vector<double>>& F) {
  const int n = ss.SizeCount();
  F.resize(1);
  F[0].assign(size_t(n), 0.0);
  for (int i = 1; i <= n; ++i) {
    const double ql = i > 1 ? ss.xss[1][i - 1] : 0, qr = i < n ? ss.xss[1][i + 1] : 0;
    const double vl = i > 1 ? ss.xss[2][i - 1] : 0, vr = i < n ? ss.xss[2][i + 1] : 0;
    F[0][size_t(i - 1)] = 1e4 * (2 * ss.xss[1][i] - ql - qr) + 50 * (2 * ss.xss[2][i] - vl - vr);
  }
}

struct TSprings {
  std::unique_ptr<TSimSubsystem> ss;
  explicit TSprings(int n) {
    InitMainObjectUnit();
    ss = std::make_unique<TSimSubsystem>(nullptr);
    ss->ssIndex = 1;
    ss->SetTreeCounts(0, 0, n, n);
    ss->SubsInitialAllocMem();
    SimSubsystems = {nullptr, ss.get()};
    MainObject->GeneralizedForcesFunction = [this](std::vector<std::vector<double>>& F) { ChainForces(*ss, F); };
  }
  ~TSprings() { FreeMainObjectUnit(); }
};

void BM_ComputeGlobalJacobians(benchmark::State& state) {
  TSprings m(int(state.range(0)));
  for (auto _ : state) {
    MainObject->ComputeGlobalJacobians(false);
    benchmark::DoNotOptimize(MainObject->JMq[1][1]);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ComputeGlobalJacobians)->RangeMultiplier(2)->Range(50, 400)->Complexity(benchmark::oNSquared);

// The reference: the 2n + 1 evaluations alone.
void BM_ReferenceEvaluations(benchmark::State& state) {
  TSprings m(int(state.range(0)));
  std::vector<std::vector<double>> F;
  for (auto _ : state) {
    for (int k = 0; k < 2 * int(state.range(0)) + 1; ++k) ChainForces(*m.ss, F);
    benchmark::DoNotOptimize(F.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReferenceEvaluations)->RangeMultiplier(2)->Range(50, 400)->Complexity(benchmark::oNSquared);

}  // namespace

BENCHMARK_MAIN();
