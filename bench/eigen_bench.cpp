// The QR eigen solver beside LAPACK dsyev and Eigen's SelfAdjointEigenSolver
// on the same random symmetric matrices. Names: <kernel>/<n>; the ratio of
// interest is QREigen over Dsyev (or Eigen) at the same n and mode.
// Run interleaved with repetitions, e.g.
//   taskset -c 2 eigen_bench --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <Eigen/Eigenvalues>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "numerics/DyxLin.h"
#include "numerics/RowMatrices.h"

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
                       double* work, const int* lwork, int* info, size_t, size_t);

using namespace zq::numerics;

namespace {

std::vector<double> RandomSymmetric(int n) {
  std::vector<double> a(static_cast<size_t>(n) * n);
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) a[size_t(i) * n + j] = a[size_t(j) * n + i] = u(rng);
  return a;
}

// One solve: range(0) = n, range(1) = 1 with vectors, range(2) = workers.
void BM_QREigen(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool vectors = state.range(1) != 0;
  const int workers = int(state.range(2));
  const auto src = RandomSymmetric(n);
  MatrRPtr a, ev;
  AllocSquareMatrix(a, n);
  std::vector<VectRPtr> rows(static_cast<size_t>(n));
  std::vector<double> w(static_cast<size_t>(n));
  const int oldCount = ProcessorCount;
  ProcessorCount = std::max(ProcessorCount, 2 * workers);
  LAUseThreads = workers > 0;
  LAThreadCount = std::max(workers, 1);
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a[i][j] = src[size_t(i - 1) * n + size_t(j - 1)];
    int nv = -1;
    double maxFreq = -1;
    QREigenSolve(n, VectRPtr(w.data()), a, MatrRPtr(rows.data()), vectors, &nv, &maxFreq, false, nullptr, nullptr);
    benchmark::DoNotOptimize(w.data());
  }
  LAUseThreads = false;
  LAThreads().clear();
  ProcessorCount = oldCount;
  for (auto& r : rows) FreeVec(r);
  FreeSquareMatrix(a, n);
}

void BM_Dsyev(benchmark::State& state) {
  const int n = int(state.range(0));
  const char* job = state.range(1) ? "V" : "N";
  const auto src = RandomSymmetric(n);
  std::vector<double> m(src.size()), w(static_cast<size_t>(n));
  int lwork = -1, info = 0;
  double q = 0;
  dsyev_(job, "L", &n, m.data(), &n, w.data(), &q, &lwork, &info, 1, 1);
  lwork = int(q);
  std::vector<double> work(static_cast<size_t>(lwork));
  for (auto _ : state) {
    m = src;
    dsyev_(job, "L", &n, m.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    benchmark::DoNotOptimize(w.data());
  }
}

void BM_Eigen(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto src = RandomSymmetric(n);
  const Eigen::MatrixXd m = Eigen::Map<const Eigen::MatrixXd>(src.data(), n, n);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(n);
  for (auto _ : state) {
    solver.compute(m, state.range(1) ? Eigen::ComputeEigenvectors : Eigen::EigenvaluesOnly);
    benchmark::DoNotOptimize(solver.eigenvalues().data());
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {200, 400, 800, 1000})
    for (int v : {0, 1}) b->Args({n, v, 0});
  b->Unit(benchmark::kMillisecond);
}
void SizesRef(benchmark::internal::Benchmark* b) {
  for (int n : {200, 400, 800, 1000})
    for (int v : {0, 1}) b->Args({n, v});
  b->Unit(benchmark::kMillisecond);
}
// The worker pool: eigenvalues of n = 400 and 1000, vectors of n = 800, on 1, 2, 4 workers.
void Pool(benchmark::internal::Benchmark* b) {
  for (int t : {1, 2, 4}) {
    b->Args({400, 0, t});
    b->Args({1000, 0, t});
    b->Args({800, 1, t});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// --- pairs: ours and the reference timed alternately in one benchmark; the
// counter "ratio" is ours / reference (see PairTiming.h), "ns_n3" the time
// of ours over n^3, flat when the solve grows as n^3.

// The QR eigen solve of one matrix, workers on (Workers > 0) or off.
struct TQRCase {
  int n;
  bool vectors;
  std::vector<double> src, w;
  MatrRPtr a;
  std::vector<VectRPtr> rows;
  TQRCase(int N, bool Vectors) : n(N), vectors(Vectors), src(RandomSymmetric(N)), w(size_t(N)), rows(size_t(N)) {
    AllocSquareMatrix(a, n);
  }
  ~TQRCase() {
    for (auto& r : rows) FreeVec(r);
    FreeSquareMatrix(a, n);
  }
  void Solve(zq::bench::TLap& lap, int Workers) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a[i][j] = src[size_t(i - 1) * n + size_t(j - 1)];
    LAUseThreads = Workers > 0;
    LAThreadCount = std::max(Workers, 1);
    lap.Start();
    int nv = -1;
    double maxFreq = -1;
    QREigenSolve(n, VectRPtr(w.data()), a, MatrRPtr(rows.data()), vectors, &nv, &maxFreq, false, nullptr, nullptr);
    benchmark::DoNotOptimize(w.data());
    LAUseThreads = false;
  }
};

// range(0) = n, range(1) = 1 with vectors: QREigenSolve (no workers) and dsyev.
void BM_PairQREigenDsyev(benchmark::State& state) {
  const int n = int(state.range(0));
  TQRCase ours(n, state.range(1) != 0);
  const char* job = ours.vectors ? "V" : "N";
  std::vector<double> m(ours.src.size()), w(static_cast<size_t>(n));
  int lwork = -1, info = 0;
  double q = 0;
  dsyev_(job, "L", &n, m.data(), &n, w.data(), &q, &lwork, &info, 1, 1);
  lwork = int(q);
  std::vector<double> work(static_cast<size_t>(lwork));
  zq::bench::TimePair(
      state, [&](zq::bench::TLap& lap) { ours.Solve(lap, 0); },
      [&](zq::bench::TLap& lap) {
        m = ours.src;
        lap.Start();
        dsyev_(job, "L", &n, m.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(w.data());
      });
  state.counters["ns_n3"] = state.counters["ours"] * 1e6 / (double(n) * n * n);
}

// The same against Eigen's SelfAdjointEigenSolver.
void BM_PairQREigenEigen(benchmark::State& state) {
  const int n = int(state.range(0));
  TQRCase ours(n, state.range(1) != 0);
  const Eigen::MatrixXd m = Eigen::Map<const Eigen::MatrixXd>(ours.src.data(), n, n);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(n);
  const auto options = ours.vectors ? Eigen::ComputeEigenvectors : Eigen::EigenvaluesOnly;
  zq::bench::TimePair(
      state, [&](zq::bench::TLap& lap) { ours.Solve(lap, 0); },
      [&](zq::bench::TLap&) {
        solver.compute(m, options);
        benchmark::DoNotOptimize(solver.eigenvalues().data());
      });
}

// The worker pool: range(2) workers against the same solve without them.
void BM_PairQRPool(benchmark::State& state) {
  const int n = int(state.range(0)), workers = int(state.range(2));
  TQRCase pool(n, state.range(1) != 0);
  const int oldCount = ProcessorCount;
  ProcessorCount = std::max(ProcessorCount, 2 * workers);
  zq::bench::TimePair(
      state, [&](zq::bench::TLap& lap) { pool.Solve(lap, workers); },
      [&](zq::bench::TLap& lap) { pool.Solve(lap, 0); });
  LAThreads().clear();
  ProcessorCount = oldCount;
}

}  // namespace

// Iterations per size so that the whole pair set stays short.
BENCHMARK(BM_PairQREigenDsyev)->Args({200, 1})->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PairQREigenDsyev)->Args({400, 1})->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PairQREigenDsyev)
    ->Args({600, 1})->Args({800, 1})->Args({1000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PairQREigenEigen)
    ->Args({400, 1})->Args({800, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PairQRPool)
    ->Args({400, 0, 1})->Args({400, 0, 2})->Args({400, 0, 4})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PairQRPool)
    ->Args({1000, 0, 2})->Args({1000, 0, 4})
    ->Args({800, 1, 2})->Args({800, 1, 4})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_QREigen)->Apply(Sizes);
BENCHMARK(BM_QREigen)->Name("BM_QREigenPool")->Apply(Pool);
BENCHMARK(BM_Dsyev)->Apply(SizesRef);
BENCHMARK(BM_Eigen)->Apply(SizesRef);

BENCHMARK_MAIN();
