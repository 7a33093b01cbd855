// The non-symmetric QR eigen solver beside LAPACK dgeev (eigenvalues only)
// on the same random matrices, and one eigenvector by inverse iteration
// beside one complex profile LU decomposition and solve of the shifted
// Hessenberg matrix. Names: <pair>/<n>; the counter "ratio" is ours / ref.
//   qreigen_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "linan/QREigen.h"
#include "numerics/DoHolets.h"

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr,
                       double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr, double* work,
                       const int* lwork, int* info);

using namespace zq::numerics;
using namespace zq::linan;

namespace {

std::vector<double> RandomMatrix(int n) {
  std::vector<double> a(static_cast<size_t>(n) * size_t(n));
  std::mt19937 rng(static_cast<unsigned>(n) + 7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (double& x : a) x = u(rng);
  return a;
}

// Row-major storage with 1-based row pointers.
struct TRows {
  int n;
  std::vector<double> v;
  std::vector<VectRPtr> rows;
  explicit TRows(int n_) : n(n_), v(size_t(n_) * size_t(n_)), rows(static_cast<size_t>(n_)) {
    for (int i = 0; i < n; ++i) rows[size_t(i)] = VectRPtr(v.data() + size_t(i) * size_t(n));
  }
  MatrRPtr M() { return MatrRPtr(rows.data()); }
};

// range(0) = n.
void BM_PairQREigenvaluesDgeev(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto src = RandomMatrix(n);
  TRows a(n);
  std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
  Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
  std::vector<double> col(src.size()), wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
  int lwork = -1, info = 0, one = 1;
  double q = 0, dummy = 0;
  dgeev_("N", "N", &n, col.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, &q, &lwork, &info);
  lwork = int(q);
  std::vector<double> work(static_cast<size_t>(lwork));
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        a.v = src;
        lap.Start();
        QREigenvalues(n, a.M(), roots, nullptr, nullptr);
        benchmark::DoNotOptimize(re.data());
      },
      [&](zq::bench::TLap& lap) {
        col = src;  // the transpose has the same eigenvalues
        lap.Start();
        dgeev_("N", "N", &n, col.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
               &info);
        benchmark::DoNotOptimize(wr.data());
      });
}

// The shifted Hessenberg matrix of the first (complex) root of a random
// matrix, and its eigenvalue record.
struct TVectorCase {
  int n;
  TRows h, vectors;
  std::vector<double> re, im;
  Vect2RPtr roots;
  TQRTransformArray transforms;
  TEVDataList list;
  TRows lr, li;
  std::vector<int32_t> rs, cs;
  std::vector<double> br, bi;
  explicit TVectorCase(int n_)
      : n(n_), h(n_), vectors(n_), re(static_cast<size_t>(n_)), im(static_cast<size_t>(n_)), lr(n_), li(n_),
        rs(static_cast<size_t>(n_)), cs(static_cast<size_t>(n_)), br(static_cast<size_t>(n_)),
        bi(static_cast<size_t>(n_)) {
    const auto src = RandomMatrix(n);
    std::copy(src.begin(), src.end(), h.v.begin());  // the rows point into v
    roots = {VectRPtr(re.data()), VectRPtr(im.data())};
    QREigenvalues(n, h.M(), roots, &transforms, nullptr);
    list.FillFromRoots(n, roots, vectors.M(), oevFrequency);
  }
  TEVData* Root() { return list.Items(0); }  // a complex root comes first
  // ComplexProfileSolve with profiles and decomposition of the shifted
  // matrix, one right-hand side; the copy is not timed.
  void ProfileLU(zq::bench::TLap& lap) {
    lr.v = h.v;
    std::fill(li.v.begin(), li.v.end(), 0.0);
    for (int i = 1; i <= n; ++i) {
      lr.rows[size_t(i - 1)][i] -= Root()->ReLocal;
      li.rows[size_t(i - 1)][i] = -Root()->ImLocal;
    }
    std::fill(br.begin(), br.end(), 1.0);
    std::fill(bi.begin(), bi.end(), 0.0);
    Vec3RPtr b1, b2;
    b1[1] = VectRPtr(br.data());
    b2[1] = VectRPtr(bi.data());
    int status = 0;
    lap.Start();
    ComplexProfileSolve(lr.M(), li.M(), b1, b2, n, 1, status, VectIPtr(rs.data()), VectIPtr(cs.data()), VectIPtr(),
                        true, true, false, false);
    benchmark::DoNotOptimize(br.data());
  }
};

// One ComputeEigenvector (its complex work matrix allocated by the call)
// against one complex profile LU.
void BM_PairEigenvectorProfileLU(benchmark::State& state) {
  TVectorCase c(int(state.range(0)));
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        lap.Start();
        ComputeEigenvector(c.h.M(), c.n, c.Root(), &c.transforms);
        benchmark::DoNotOptimize(c.Root()->EVReLocal.data());
      },
      [&](zq::bench::TLap& lap) { c.ProfileLU(lap); });
}

// One root group as ComputeEigenvectors computes it, the work matrix kept
// from the group before, against one complex profile LU.
void BM_PairEigenvectorGroupProfileLU(benchmark::State& state) {
  TVectorCase c(int(state.range(0)));
  TEigenvectorSolver solver(c.n);
  solver.Compute(c.h.M(), c.Root(), &c.transforms);
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        lap.Start();
        solver.Compute(c.h.M(), c.Root(), &c.transforms);
        benchmark::DoNotOptimize(c.Root()->EVReLocal.data());
      },
      [&](zq::bench::TLap& lap) { c.ProfileLU(lap); });
}

}  // namespace

BENCHMARK(BM_PairQREigenvaluesDgeev)->Arg(200)->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PairQREigenvaluesDgeev)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PairEigenvectorProfileLU)->Arg(1000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PairEigenvectorGroupProfileLU)->Arg(1000)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
