// The lowest 20 frequencies and modes of a banded model (half-bandwidth 6)
// by ArpackEigenFrequencies, the matrices in profiled storage:
//   BM_PairLanczos/<n>       beside ARPACK driven directly, the shifted
//                            matrix factorised by LAPACK dpbtrf and solved
//                            by dpbtrs, the mass product by BLAS dsbmv;
//   BM_PairLanczosDsygv/<n>  (frequencies only) beside LAPACK dsygv on the
//                            dense pair (eigenvalues only).
// Before timing, each pair's frequencies are checked against each other
// (1e-10 relative, 1e-9 beside dsygv). The counter "ratio" is ours / ref.
//   lanczos_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/PairTiming.h"
#include "linan/ArpackEigen.h"
#include "numerics/LinMatr.h"

extern "C" {
// The unnamed size_t arguments at the end are the hidden lengths that Fortran expects for
// character arguments, in the order of the char pointers. Here they belong to bmat and which, so
// the call passes 1 for "G" and 2 for "LM"; dseupd_ has one more, for howmny.
void dsaupd_(int* ido, const char* bmat, const int* n, const char* which, const int* nev, const double* tol,
             double* resid, const int* ncv, double* v, const int* ldv, int* iparam, int* ipntr, double* workd,
             double* workl, const int* lworkl, int* info, size_t, size_t);
void dseupd_(const int* rvec, const char* howmny, int* select, double* d, double* z, const int* ldz,
             const double* sigma, const char* bmat, const int* n, const char* which, const int* nev, const double* tol,
             double* resid, const int* ncv, double* v, const int* ldv, int* iparam, int* ipntr, double* workd,
             double* workl, const int* lworkl, int* info, size_t, size_t, size_t);
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info, size_t);
void dpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab, const int* ldab,
             double* b, const int* ldb, int* info, size_t);
void dsbmv_(const char* uplo, const int* n, const int* k, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, size_t);
void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* b,
            const int* ldb, double* w, double* work, const int* lwork, int* info, size_t, size_t);
}

using namespace zq::numerics;

namespace {

constexpr int kBand = 6, kModes = 20;
// The shift lies below the spectrum, so the eigenvalues nearest to it are the lowest ones. It also
// makes K - kSigma * M equal to K + 100 M, which is positive definite for this model, as the
// Cholesky factorisation requires.
constexpr double kSigma = -100;

// A fixed pseudo-random value in [-1, 1] of a position.
double Noise(int i, int j) {
  // Not symmetric in i and j: K swaps the arguments, so its off-diagonal noise differs from that
  // of M at the same place.
  uint64_t x = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ (uint64_t(j) + 0x632BE59BD9B4E019ull);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  // The upper 53 bits divided by 2^52 give a value in [0, 2), moved to [-1, 1) by the subtraction.
  return double(x >> 11) / double(1ull << 52) - 1;
}

// Element (i <= j) of the model: a diagonally dominant banded mass matrix
// and a scaled Laplacian with a small banded perturbation.
struct TModel {
  int n;
  double s;
  // The scale n * n / 50 cancels the 1 / n^2 fall of the Laplacian's low eigenvalues, which stay
  // near 0.2 k^2 for the k-th one whatever n is. The product is formed in double, so it can't
  // overflow int.
  explicit TModel(int n_) : n(n_), s(double(n_) * double(n_) / 50) {}
  double M(int i, int j) const { return i == j ? 3 + 0.5 * Noise(i, i) : 0.15 * Noise(i, j); }
  // Valid for i <= j only: the Laplacian's neighbour is looked for at j == i + 1, so a caller with
  // a lower element must swap the indices.
  double K(int i, int j) const {
    const double l = i == j ? 2 * s : j == i + 1 ? -s : 0.0;
    return l + 0.01 * Noise(j, i);
  }
};

std::unique_ptr<TMatrixProfiled> Banded(int n, double (TModel::*At)(int, int) const, const TModel& m) {
  auto a = std::make_unique<TMatrixProfiled>(n, MatrRPtr(), true, 0.0, true, 2);
  for (int i = 1; i <= n; ++i) {
    // Rows and columns count from 1 and the profile is symmetric, so the same limits serve row i
    // and column i. With n = 1000, row 1 spans 1 to 7 and row 10 spans 4 to 16.
    a->IndHorL[i] = a->IndVertU[i] = std::max(1, i - kBand);
    a->IndHorR[i] = a->IndVertD[i] = std::min(n, i + kBand);
  }
  a->SetMatrix(MatrRPtr(), true, false, 2);
  // Both triangles are filled; min and max mirror a lower element onto its upper twin, which keeps
  // the matrix exactly symmetric.
  for (int i = 1; i <= n; ++i)
    for (int j = a->IndHorL[i]; j <= a->IndHorR[i]; ++j) a->Matrix[i][j] = (m.*At)(std::min(i, j), std::max(i, j));
  return a;
}

// LAPACK's upper band storage: column j holds rows j - kd .. j.
std::vector<double> BandStorage(const TModel& m, double (TModel::*At)(int, int) const) {
  const int ld = kBand + 1;
  std::vector<double> ab(size_t(ld) * size_t(m.n), 0.0);
  // The diagonal sits at offset kBand of its column: element (3, 5) goes to 4 * 7 + 4 = 32. The
  // unused leading slots of the first columns stay zero.
  for (int j = 1; j <= m.n; ++j)
    for (int i = std::max(1, j - kBand); i <= j; ++i) ab[size_t(j - 1) * ld + size_t(kBand + i - j)] = (m.*At)(i, j);
  return ab;
}

// ARPACK in shift-invert mode over the banded Cholesky factor: the same
// arguments as the driver. Frequencies in ascending order, or none.
std::vector<double> DirectArpack(const TModel& m, std::vector<double>* Modes) {
  const int n = m.n, nev = kModes, ncv = std::min(2 * nev + 1, n), ldab = kBand + 1, kd = kBand, one = 1;
  const int lworkl = ncv * (ncv + 8);
  std::vector<double> mb = BandStorage(m, &TModel::M), kb = BandStorage(m, &TModel::K);
  // Both arrays share one band layout, so the shifted matrix is formed element by element. It must
  // be done before dpbtrf_, which overwrites kb with the factor, while mb stays intact for the
  // mass products.
  for (size_t k = 0; k < kb.size(); ++k) kb[k] -= kSigma * mb[k];
  int info = 0;
  dpbtrf_("U", &n, &kd, kb.data(), &ldab, &info, 1);
  if (info != 0) return {};
  std::vector<double> resid(static_cast<size_t>(n)), v(size_t(n) * size_t(ncv)), workd(3 * size_t(n)), workl(static_cast<size_t>(lworkl));
  std::vector<int> iparam(11, 0), ipntr(14, 0), select(static_cast<size_t>(ncv));
  // Exact shifts, at most 3000 restarts, block size 1, and mode 3, which is shift-invert. The zero
  // tolerance below asks ARPACK for machine precision.
  iparam[0] = 1;
  iparam[2] = 3000;
  iparam[3] = 1;
  iparam[6] = 3;
  int ido = 0;
  const double tol = 0, alpha = 1, beta = 0;
  // The positions come from ipntr and count from 1, hence the subtraction when they index workd.
  auto mul = [&](int from, int to) {
    dsbmv_("U", &n, &kd, &alpha, mb.data(), &ldab, &workd[size_t(from - 1)], &one, &beta, &workd[size_t(to - 1)], &one,
           1);
  };
  auto solve = [&](int at) { dpbtrs_("U", &n, &kd, &one, kb.data(), &ldab, &workd[size_t(at - 1)], &n, &info, 1); };
  // ARPACK works by reverse communication: it returns with a request in ido, and the loop does the
  // product or solve in workd and calls again until ido is none of the three handled here.
  for (;;) {
    dsaupd_(&ido, "G", &n, "LM", &nev, &tol, resid.data(), &ncv, v.data(), &n, iparam.data(), ipntr.data(),
            workd.data(), workl.data(), &lworkl, &info, 1, 2);
    if (ido == -1) {
      mul(ipntr[0], ipntr[1]);
      solve(ipntr[1]);
    } else if (ido == 1) {
      // For this request ARPACK has already left M * x at ipntr[2], so it is copied and the mass
      // product is saved.
      std::copy_n(&workd[size_t(ipntr[2] - 1)], n, &workd[size_t(ipntr[1] - 1)]);
      solve(ipntr[1]);
    } else if (ido == 2) {
      mul(ipntr[0], ipntr[1]);
    } else {
      break;
    }
  }
  // Stopping at the restart limit gives a positive info, so the converged count in iparam[4] is
  // tested as well.
  if (info < 0 || iparam[4] < nev) return {};
  std::vector<double> d(static_cast<size_t>(nev)), z(size_t(n) * size_t(nev));
  const int rvec = 1;
  dseupd_(&rvec, "A", select.data(), d.data(), z.data(), &n, &kSigma, "G", &n, "LM", &nev, &tol, resid.data(), &ncv,
          v.data(), &n, iparam.data(), ipntr.data(), workd.data(), workl.data(), &lworkl, &info, 1, 1, 2);
  if (info != 0) return {};
  std::sort(d.begin(), d.end());
  // The eigenvalues are squared frequencies. A negative one keeps its sign instead of turning into
  // NaN, so -4 becomes -2, and the ascending order survives.
  for (double& l : d) l = l >= 0 ? std::sqrt(l) : -std::sqrt(-l);
  if (Modes) *Modes = std::move(z);
  return d;
}

// The frequencies of dsygv, the lowest kModes.
std::vector<double> Dsygv(const TModel& m, std::vector<double>& a, std::vector<double>& b, std::vector<double>& work) {
  const int n = m.n, itype = 1;
  // dsygv_ overwrites both matrices, so they are refilled on every call, and this filling counts
  // in the reference's time.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const bool near = std::abs(i - j) <= kBand;
      a[size_t(j - 1) * size_t(n) + size_t(i - 1)] = near ? m.K(std::min(i, j), std::max(i, j)) : 0.0;
      b[size_t(j - 1) * size_t(n) + size_t(i - 1)] = near ? m.M(std::min(i, j), std::max(i, j)) : 0.0;
    }
  std::vector<double> w(static_cast<size_t>(n));
  const int lwork = int(work.size());
  int info = 0;
  dsygv_(&itype, "N", "U", &n, a.data(), &n, b.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  if (info != 0) return {};
  // dsygv_ returns all n eigenvalues in ascending order, so cutting the vector keeps the lowest
  // ones; n must be at least kModes.
  w.resize(kModes);
  for (double& l : w) l = l >= 0 ? std::sqrt(l) : -std::sqrt(-l);
  return w;
}

bool Same(const std::vector<double>& a, const std::vector<double>& b, double Tol) {
  // The reference solvers return an empty vector on failure, so two empty results must not pass as
  // agreement.
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::fabs(a[k] - b[k]) > Tol * std::fabs(b[k])) return false;
  return true;
}

struct TOurs {
  std::unique_ptr<TMatrixProfiled> m, k;
  std::vector<double> f;
  std::vector<std::vector<double>> modes;
  int n;
  // Members are initialised in order of declaration and n comes last, so the matrices take their
  // size from model.n. They are built once here, outside the timed laps.
  explicit TOurs(const TModel& model)
      : m(Banded(model.n, &TModel::M, model)), k(Banded(model.n, &TModel::K, model)), n(model.n) {}
  bool Run(bool Vectors) { return zq::linan::ArpackEigenFrequencies(m.get(), k.get(), n, kModes, f, modes, Vectors, true, 0); }
};

void BM_PairLanczos(benchmark::State& state) {
  const TModel model(int(state.range(0)));
  TOurs ours(model);
  if (!ours.Run(true)) return state.SkipWithError("ArpackEigenFrequencies failed");
  const auto ref = DirectArpack(model, nullptr);
  if (!Same(ours.f, ref, 1e-10)) return state.SkipWithError("the frequencies differ");
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        lap.Start();
        ours.Run(true);
        benchmark::DoNotOptimize(ours.f.data());
      },
      [&](zq::bench::TLap& lap) {
        std::vector<double> z;
        lap.Start();
        // This lap covers building the band arrays and factorising as well as the iteration; the
        // modes are computed on both sides but not compared.
        auto d = DirectArpack(model, &z);
        benchmark::DoNotOptimize(d.data());
      });
}

void BM_PairLanczosDsygv(benchmark::State& state) {
  const TModel model(int(state.range(0)));
  const size_t nn = size_t(model.n) * size_t(model.n);
  // Allocated once and reused by all rounds; 64 n doubles are well above the 3 n - 1 that dsygv_
  // needs at least, which leaves room for its blocked code.
  std::vector<double> a(nn), b(nn), work(size_t(64) * size_t(model.n));
  TOurs ours(model);
  if (!ours.Run(false)) return state.SkipWithError("ArpackEigenFrequencies failed");
  if (!Same(ours.f, Dsygv(model, a, b, work), 1e-9)) return state.SkipWithError("the frequencies differ");
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap& lap) {
        lap.Start();
        ours.Run(false);
        benchmark::DoNotOptimize(ours.f.data());
      },
      [&](zq::bench::TLap& lap) {
        lap.Start();
        auto w = Dsygv(model, a, b, work);
        benchmark::DoNotOptimize(w.data());
      });
}

}  // namespace

BENCHMARK(BM_PairLanczos)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
// The dense pair grows as n^2: 8 MB per matrix at 1000, but 800 MB at the 10000 used above.
BENCHMARK(BM_PairLanczosDsygv)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
