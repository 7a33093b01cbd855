// Profile Cholesky (sequential and with its workers) against LAPACK's banded
// Cholesky, the QR eigen solver against dsyev, and the MUMPS solve against
// the profile Cholesky on 3D Laplacians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxLin.h"
#include "numerics/LinAlgSLAE.h"
#include "numerics/RowMatrices.h"
#include "platform/rtl/Files.h"

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info, size_t);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, size_t, size_t);
}

using namespace zq;
using namespace zq::numerics;

namespace {

// A symmetric positive definite matrix in profile rows (row i holds columns
// First[i]..i) with a pristine copy for each run.
struct ProfileSystem {
  int n = 0;
  VectIPtr first;
  MatrRPtr a;
  std::vector<int32_t> last;
  std::vector<std::vector<double>> pristine;  // row blocks

  ProfileSystem(int N, const std::vector<int32_t>& First) : n(N) {
    AllocIntVec(first, n);
    for (int i = 1; i <= n; ++i) first[i] = First[size_t(i - 1)];
    AllocProfileMatrix(a, n, n, -1, first, first);
    last.resize(size_t(n));
    ProfileColumnEnds(n, first, VectIPtr(last.data()));
  }
  ~ProfileSystem() { FreeProfileMatrix(a, n, first, first, false); }
  void Keep() {
    pristine.resize(size_t(n));
    for (int i = 1; i <= n; ++i) pristine[size_t(i - 1)].assign(&a[i][first[i]], &a[i][first[i]] + (i - first[i] + 1));
  }
  void Restore() {
    for (int i = 1; i <= n; ++i) std::memcpy(&a[i][first[i]], pristine[size_t(i - 1)].data(), pristine[size_t(i - 1)].size() * 8);
  }
};

ProfileSystem* Banded(int n, int hb) {
  std::vector<int32_t> first(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - hb);
  auto* s = new ProfileSystem(n, first);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 1; i <= n; ++i) {
    for (int j = s->first[i]; j < i; ++j) s->a[i][j] = u(rng) / hb;
    s->a[i][i] = 4;
  }
  s->Keep();
  return s;
}

// n = 20000 with half-band 200, or with the half-band asked for.
ProfileSystem& BandedSystem(int hb = 200) {
  static ProfileSystem* s200 = Banded(20000, 200);
  if (hb == 200) return *s200;
  static ProfileSystem* s50 = Banded(20000, 50);
  return *s50;
}

// range(0) workers (0: the sequential routine), range(1) the half-band.
void BM_ProfileCholesky(benchmark::State& state) {
  const int workers = int(state.range(0));
  ProfileSystem& s = BandedSystem(int(state.range(1)));
  const int oldCount = ProcessorCount;
  ProcessorCount = std::max(ProcessorCount, workers);
  SetCholeskyThreadCount(workers);
  for (auto _ : state) {
    state.PauseTiming();
    s.Restore();
    state.ResumeTiming();
    int status = 0;
    if (workers == 0)
      ProfileCholeskyDecompose(s.a, s.n, status, s.first, VectIPtr(s.last.data()));
    else
      ProfileCholeskyDecomposeParallel(s.a, s.n, status, s.first, VectIPtr(s.last.data()));
    if (status != 0) state.SkipWithError("factorisation failed");
  }
  SetCholeskyThreadCount(0);
  ProcessorCount = oldCount;
}
BENCHMARK(BM_ProfileCholesky)
    ->ArgsProduct({{0, 1, 2, 4}, {50, 200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LapackDpbtrf(benchmark::State& state) {
  ProfileSystem& s = BandedSystem();
  const int n = s.n, kd = 200, ldab = kd + 1;
  std::vector<double> band(size_t(ldab) * n, 0.0), ab;
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= std::min(n, j + kd); ++i)
      band[size_t(j - 1) * ldab + size_t(i - j)] = s.pristine[size_t(i - 1)][size_t(j - s.first[i])];
  for (auto _ : state) {
    state.PauseTiming();
    ab = band;
    state.ResumeTiming();
    int info = 0;
    dpbtrf_("L", &n, &kd, ab.data(), &ldab, &info, 1);
    if (info != 0) state.SkipWithError("dpbtrf failed");
  }
}
BENCHMARK(BM_LapackDpbtrf)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- pairs: ours and the reference timed alternately in one benchmark; the
// counter "ratio" is ours / reference (see PairTiming.h).

// Banded systems of any order and half-band, made once.
ProfileSystem& BandedOf(int n, int hb) {
  static std::map<std::pair<int, int>, std::unique_ptr<ProfileSystem>> systems;
  auto& s = systems[{n, hb}];
  if (!s) s.reset(Banded(n, hb));
  return *s;
}

// Two factorisations of s timed side by side (TimePair), each of the matrix
// as it was made.
template <class Ours, class Ref>
void TimeFactorisations(benchmark::State& state, ProfileSystem& s, Ours&& ours, Ref&& ref) {
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        s.Restore();
        lap.Start();
        ours();
      },
      [&](zq::bench::TLap& lap) {
        s.Restore();
        lap.Start();
        ref();
      });
}

// The worker pool of range(0) workers against the sequential routine, on
// order range(2) (20000 when not given) with half-band range(1) (a full
// matrix when it is the order): "ratio" below 1 is the pool's gain. The full
// orders 300 and 1000 are the matrices of pendulum chains of that many
// links: long full tails, which the pool leaves to the caller's kernel for
// them (ratio 1, "shared" 0).
void PairCholeskyPool(benchmark::State& state, bool Guard) {
  const int workers = int(state.range(0));
  ProfileSystem& s = BandedOf(state.range(2) > 0 ? int(state.range(2)) : 20000, int(state.range(1)));
  const int oldCount = ProcessorCount;
  ProcessorCount = std::max(ProcessorCount, workers);
  SetCholeskyThreadCount(workers);
  CholeskyThreads().SetPaceGuard(Guard);
  int status = 0;
  TimeFactorisations(
      state, s, [&] { ProfileCholeskyDecomposeParallel(s.a, s.n, status, s.first, VectIPtr(s.last.data())); },
      [&] { ProfileCholeskyDecompose(s.a, s.n, status, s.first, VectIPtr(s.last.data())); });
  if (status != 0) state.SkipWithError("factorisation failed");
  // Runs the workers shared (the others went to the caller alone).
  state.counters["shared"] = double(CholeskyThreads().SharedRuns());
  SetCholeskyThreadCount(0);
  ProcessorCount = oldCount;
}
void BM_PairCholeskyPool(benchmark::State& state) { PairCholeskyPool(state, true); }
// The same with every run shared, however the workers keep pace: their own
// pace, apart from the guard that leaves runs to the caller on a busy
// machine.
void BM_PairCholeskyPoolUnguarded(benchmark::State& state) { PairCholeskyPool(state, false); }
BENCHMARK(BM_PairCholeskyPoolUnguarded)
    ->ArgsProduct({{2, 4}, {50, 100, 200}, {20000}})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PairCholeskyPool)
    ->ArgsProduct({{1, 2, 4}, {50, 100, 200}, {20000}})
    ->ArgsProduct({{2, 4}, {1000}, {1000}})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PairCholeskyPool)
    ->ArgsProduct({{2, 4}, {300}, {300}})
    ->Iterations(101)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The sequential routine against LAPACK's banded dpbtrf at order range(0),
// half-band range(1); "us_row" (ours per row) stays flat when the cost is
// linear in n.
void BM_PairCholeskyDpbtrf(benchmark::State& state) {
  const int n = int(state.range(0)), kd = int(state.range(1)), ldab = kd + 1;
  ProfileSystem& s = BandedOf(n, kd);
  std::vector<double> band(size_t(ldab) * n, 0.0), ab;
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= std::min(n, j + kd); ++i)
      band[size_t(j - 1) * ldab + size_t(i - j)] = s.pristine[size_t(i - 1)][size_t(j - s.first[i])];
  int status = 0, info = 0;
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        s.Restore();
        lap.Start();
        ProfileCholeskyDecompose(s.a, s.n, status, s.first, VectIPtr(s.last.data()));
      },
      [&](zq::bench::TLap& lap) {
        ab = band;
        lap.Start();
        dpbtrf_("L", &n, &kd, ab.data(), &ldab, &info, 1);
      });
  if (status != 0 || info != 0) state.SkipWithError("factorisation failed");
  state.counters["us_row"] = state.counters["ours"] * 1e3 / n;
}
BENCHMARK(BM_PairCholeskyDpbtrf)
    ->ArgsProduct({{5000, 10000, 20000, 40000}, {50, 200}})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// Full matrices (the half-band one less than the order): the mass matrices
// of pendulum chains of 100, 300 and 1000 links, where the rows below each
// panel are long.
BENCHMARK(BM_PairCholeskyDpbtrf)
    ->Args({100, 99})
    ->Args({300, 299})
    ->Args({1000, 999})
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The sequential routine on a full matrix of order range(0), where its
// rows all start at one column (the kernel for long full tails from order
// 256), against the column routine (the order the worker pool keeps).
// "gmadd_ours" and "gmadd_ref": billions of multiply-adds (n^3 / 6) a
// second.
void BM_PairCholeskyFullColumns(benchmark::State& state) {
  const int n = int(state.range(0));
  ProfileSystem& s = BandedOf(n, n - 1);
  int status = 0, columnStatus = 0;
  TimeFactorisations(
      state, s, [&] { ProfileCholeskyDecompose(s.a, s.n, status, s.first, VectIPtr(s.last.data())); },
      [&] { ProfileCholeskyColumns(s.a, s.n, columnStatus, s.first, VectIPtr(s.last.data()), nullptr, false); });
  if (status != 0 || columnStatus != 0) state.SkipWithError("factorisation failed");
  const double madds = double(n) * n * n / 6;
  state.counters["gmadd_ours"] = madds / (state.counters["ours"] * 1e6);
  state.counters["gmadd_ref"] = madds / (state.counters["ref"] * 1e6);
}
BENCHMARK(BM_PairCholeskyFullColumns)
    ->Arg(256)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

std::vector<double> RandomSymmetric(int n) {
  std::vector<double> m(size_t(n) * n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) m[size_t(i) * n + size_t(j)] = m[size_t(j) * n + size_t(i)] = u(rng);
  return m;
}

void BM_QREigen(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool vectors = state.range(1) != 0;
  const int workers = int(state.range(2));
  const int oldCount = ProcessorCount;
  ProcessorCount = std::max(ProcessorCount, 2 * workers);
  LAUseThreads = workers > 1;
  LAThreadCount = std::max(workers, 1);
  const auto m = RandomSymmetric(n);
  MatrRPtr a;
  AllocSquareMatrix(a, n);
  std::vector<double> ev(static_cast<size_t>(n));
  std::vector<VectRPtr> rows(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 1; i <= n; ++i) std::memcpy(&a[i][1], &m[size_t(i - 1) * n], size_t(n) * 8);
    state.ResumeTiming();
    int nv = -1;
    double mf = -1;
    if (!QREigenSolve(n, VectRPtr(ev.data()), a, MatrRPtr(rows.data()), vectors, &nv, &mf, false, nullptr, nullptr))
      state.SkipWithError("QR failed");
  }
  for (auto& r : rows) FreeVec(r);
  FreeSquareMatrix(a, n);
  LAUseThreads = false;
  ProcessorCount = oldCount;
}
// n, vectors, workers.
BENCHMARK(BM_QREigen)
    ->Args({400, 0, 1})
    ->Args({400, 1, 1})
    ->Args({400, 0, 2})
    ->Args({400, 0, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LapackDsyev(benchmark::State& state) {
  const int n = int(state.range(0));
  const char* job = state.range(1) ? "V" : "N";
  const auto m = RandomSymmetric(n);
  std::vector<double> w(static_cast<size_t>(n)), work, a;
  int lwork = -1, info = 0;
  double q = 0;
  a = m;
  dsyev_(job, "L", &n, a.data(), &n, w.data(), &q, &lwork, &info, 1, 1);
  lwork = int(q);
  work.resize(size_t(lwork));
  for (auto _ : state) {
    state.PauseTiming();
    a = m;
    state.ResumeTiming();
    dsyev_(job, "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  }
}
BENCHMARK(BM_LapackDsyev)->Args({400, 0})->Args({400, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The 7-point Laplacian of an nx x ny x nz grid in natural order.
ProfileSystem* Laplacian(int nx, int ny, int nz) {
  const int n = nx * ny * nz;
  std::vector<int32_t> first(static_cast<size_t>(n));
  auto index = [&](int x, int y, int z) { return 1 + x + nx * (y + ny * z); };
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const int i = index(x, y, z);
        first[size_t(i - 1)] = z > 0 ? i - nx * ny : y > 0 ? i - nx : x > 0 ? i - 1 : i;
      }
  auto* s = new ProfileSystem(n, first);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const int i = index(x, y, z);
        s->a[i][i] = 6;
        if (x > 0) s->a[i][i - 1] = -1;
        if (y > 0) s->a[i][i - nx] = -1;
        if (z > 0) s->a[i][i - nx * ny] = -1;
      }
  s->Keep();
  return s;
}

ProfileSystem& LaplacianSystem(int shape) {
  static ProfileSystem* bar = Laplacian(10, 10, 1000);
  static ProfileSystem* cube = Laplacian(20, 20, 20);
  return shape == 0 ? *bar : *cube;
}

void BM_LaplacianCholesky(benchmark::State& state) {
  ProfileSystem& s = LaplacianSystem(int(state.range(0)));
  std::vector<double> b(static_cast<size_t>(s.n), 1.0);
  for (auto _ : state) {
    state.PauseTiming();
    s.Restore();
    std::fill(b.begin(), b.end(), 1.0);
    state.ResumeTiming();
    int status = 0;
    ProfileCholeskySolve(s.a, VectRPtr(b.data()), s.n, status, s.first, VectIPtr(s.last.data()), false);
  }
  state.SetLabel(state.range(0) == 0 ? "10x10x1000" : "20x20x20");
}
BENCHMARK(BM_LaplacianCholesky)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LaplacianMumps(benchmark::State& state) {
  if (!FileExists(MumpsLibraryPath)) {
    state.SkipWithError("MUMPS is not installed");
    return;
  }
  ProfileSystem& s = LaplacianSystem(int(state.range(0)));
  s.Restore();
  std::vector<double> b(static_cast<size_t>(s.n), 1.0);
  for (auto _ : state) {
    std::fill(b.begin(), b.end(), 1.0);
    TSTRUC_SLAU slau;
    int32_t err = 0;
    MumpsDriver(mjFullSolution, s.a, VectRPtr(b.data()), s.n, s.first, slau, err);
    if (err != 0) state.SkipWithError("MUMPS failed");
  }
  state.SetLabel(state.range(0) == 0 ? "10x10x1000" : "20x20x20");
}
BENCHMARK(BM_LaplacianMumps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
