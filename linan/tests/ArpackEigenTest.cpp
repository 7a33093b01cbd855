#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "linan/ArpackEigen.h"
#include "linan/tests/PencilSupport.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::linan;
using namespace zq::linan::testing;

namespace {

class Lanczos : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTexts();
    if (!LanczosLibrariesPresent()) GTEST_SKIP() << "ARPACK, BLAS or MUMPS is not installed";
  }
  TLibraryPaths paths;
  TMessages messages;
};

double SignedRoot(double l) { return l >= 0 ? std::sqrt(l) : -std::sqrt(-l); }

std::vector<double> Column(const std::vector<double>& v, int n, int k) {
  return {v.begin() + std::ptrdiff_t(k) * n, v.begin() + std::ptrdiff_t(k + 1) * n};
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
  return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

}  // namespace

// The lowest frequencies and modes of random banded pairs with negative
// eigenvalues against LAPACK's dense generalised solver. An "arrow" pair
// couples the last coordinate to every other one: its band is the whole
// matrix, so the shifted matrix goes to the sparse solver rather than the
// banded one.
TEST_F(Lanczos, AgreesWithDenseGeneralisedSolver) {
  struct Case {
    int n, band, nev;
    double shift;
    unsigned seed;
    bool arrow;
  } cases[] = {{50, 2, 6, 2.0, 1, false},  {120, 4, 10, 5.0, 2, false}, {300, 6, 12, 9.0, 3, false},
               {500, 3, 20, 4.0, 4, false}, {60, 2, 6, 2.0, 5, true},    {300, 3, 12, 5.0, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + (c.arrow ? ", arrow" : ""));
    TRandomPair p(c.n, c.band, c.shift, c.seed);
    if (c.arrow)
      for (int i = 1; i < c.n - c.band; ++i) p.K.Set(i, c.n, 0.05 * std::sin(double(i)));
    const TReference ref = Dsygv(p.K, p.M);
    ASSERT_EQ(ref.Lambda.size(), size_t(c.n));
    ASSERT_LT(ref.Lambda[0], 0) << "the pair should have negative eigenvalues";
    ASSERT_GT(ref.Lambda[0], -100) << "the lowest eigenvalues should be those nearest the shift";
    for (int k = 0; k <= c.nev; ++k) ASSERT_GT(std::fabs(ref.Lambda[size_t(k)]), 1e-3);

    auto m = FullRows(p.M);
    auto kk = FullRows(p.K);
    std::vector<double> f;
    std::vector<std::vector<double>> modes;
    ASSERT_TRUE(ArpackEigenFrequencies(m.get(), kk.get(), c.n, c.nev, f, modes, true, true, 0)) << messages.All();
    ASSERT_EQ(f.size(), size_t(c.nev));
    ASSERT_EQ(modes.size(), size_t(c.nev));
    for (int k = 0; k < c.nev; ++k) {
      const double expected = SignedRoot(ref.Lambda[size_t(k)]);
      EXPECT_NEAR(f[size_t(k)], expected, 1e-9 * std::fabs(expected)) << "k = " << k;
      const std::vector<double>& x = modes[size_t(k)];
      const double lambda = ref.Lambda[size_t(k)];
      const auto kx = p.K.Mul(x), mx = p.M.Mul(x);
      double r = 0;
      for (int i = 0; i < c.n; ++i) r += std::pow(kx[size_t(i)] - lambda * mx[size_t(i)], 2);
      EXPECT_LE(std::sqrt(r), 1e-8 * std::sqrt(Dot(kx, kx))) << "k = " << k;
      for (int l = 0; l < k; ++l) {
        const std::vector<double>& y = modes[size_t(l)];
        EXPECT_LE(std::fabs(Dot(y, mx)), 1e-8 * std::sqrt(Dot(x, mx) * Dot(y, p.M.Mul(y)))) << k << ", " << l;
      }
      // Largest component of magnitude 1; the vector is dsygv's up to its
      // sign.
      double largest = 0;
      for (double v : x) largest = std::max(largest, std::fabs(v));
      EXPECT_DOUBLE_EQ(largest, 1.0);
      const auto want = ScaledToLargest(Column(ref.Vectors, c.n, k));
      const double sign = Dot(want, x) < 0 ? -1 : 1;
      double diff = 0;
      for (int i = 0; i < c.n; ++i) diff = std::max(diff, std::fabs(sign * x[size_t(i)] - want[size_t(i)]));
      EXPECT_LT(diff, 1e-7) << "k = " << k;
    }
  }
  EXPECT_TRUE(messages.Texts.empty()) << messages.All();
}

// The finite-element Laplacian on (0, 1) with linear elements, in profiled
// storage: lambda_k = 6 (1 - cos k pi h) / (h^2 (2 + cos k pi h)).
TEST_F(Lanczos, FiniteElementLaplacianMatchesClosedForm) {
  const int n = 1000, nev = 10;
  const double h = 1.0 / (n + 1);
  auto k = Banded(n, 1, [&](int i, int j) { return (i == j ? 2.0 : -1.0) / h; });
  auto m = Banded(n, 1, [&](int i, int j) { return h * (i == j ? 4.0 : 1.0) / 6; });
  std::vector<double> f;
  std::vector<std::vector<double>> modes;
  ASSERT_TRUE(ArpackEigenFrequencies(m.get(), k.get(), n, nev, f, modes, false, true, 0)) << messages.All();
  ASSERT_EQ(f.size(), size_t(nev));
  EXPECT_TRUE(modes.empty());
  const double pi = std::acos(-1.0);
  for (int j = 1; j <= nev; ++j) {
    const double c = std::cos(j * pi * h);
    const double lambda = 6 * (1 - c) / (h * h * (2 + c));
    EXPECT_NEAR(f[size_t(j - 1)] * f[size_t(j - 1)], lambda, 1e-10 * lambda) << "k = " << j;
  }
}

// K + 100 M indefinite: eigenvalues below the shift -100 are expected, and
// the shifted matrix must be factorised with pivoting. The pair is built
// from chosen eigenvalues, K = S Q diag(lambda) Q^T S with M = S^2, so the
// three nearest -100 are known.
TEST_F(Lanczos, StiffnessBelowTheShiftGivesNegativeFrequencies) {
  const std::vector<double> lambda = {-300, -150, -20, 1, 5, 30, 200, 1000};
  const int n = int(lambda.size());
  std::mt19937 gen(11);
  std::normal_distribution<double> g;
  // A random orthogonal Q by Gram-Schmidt.
  std::vector<std::vector<double>> q(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
  for (int j = 0; j < n; ++j) {
    for (double& x : q[size_t(j)]) x = g(gen);
    for (int l = 0; l < j; ++l) {
      const double d = Dot(q[size_t(j)], q[size_t(l)]);
      for (int i = 0; i < n; ++i) q[size_t(j)][size_t(i)] -= d * q[size_t(l)][size_t(i)];
    }
    const double norm = std::sqrt(Dot(q[size_t(j)], q[size_t(j)]));
    for (double& x : q[size_t(j)]) x /= norm;
  }
  TSym K(n), M(n);
  std::vector<double> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = 1 + 0.25 * i;
  for (int i = 1; i <= n; ++i) {
    M(i, i) = s[size_t(i - 1)] * s[size_t(i - 1)];
    for (int j = 1; j <= n; ++j) {
      double v = 0;
      for (int l = 0; l < n; ++l) v += q[size_t(l)][size_t(i - 1)] * lambda[size_t(l)] * q[size_t(l)][size_t(j - 1)];
      K(i, j) = s[size_t(i - 1)] * v * s[size_t(j - 1)];
    }
  }
  auto m = FullRows(M);
  auto k = FullRows(K);
  std::vector<double> f;
  std::vector<std::vector<double>> modes;
  ASSERT_TRUE(ArpackEigenFrequencies(m.get(), k.get(), n, 3, f, modes, true, true, 0)) << messages.All();
  ASSERT_EQ(f.size(), 3u);
  const double want[] = {-std::sqrt(150.0), -std::sqrt(20.0), 1};
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(f[size_t(j)], want[j], 1e-9 * std::fabs(want[j]));
  EXPECT_LT(f[0], 0);
}

// nev = n - 1 runs on the whole space (ncv = n); nev = n and nev = 0 are
// refused with text 3021.
TEST_F(Lanczos, EigenvalueCountLimits) {
  const int n = 7;
  TRandomPair p(n, 2, 1.0, 5);
  const TReference ref = Dsygv(p.K, p.M);
  {
    auto m = FullRows(p.M);
    auto k = FullRows(p.K);
    std::vector<double> f;
    std::vector<std::vector<double>> modes;
    ASSERT_TRUE(ArpackEigenFrequencies(m.get(), k.get(), n, n - 1, f, modes, true, true, 0)) << messages.All();
    ASSERT_EQ(f.size(), size_t(n - 1));
    for (int j = 0; j < n - 1; ++j) {
      const double e = SignedRoot(ref.Lambda[size_t(j)]);
      EXPECT_NEAR(f[size_t(j)], e, 1e-9 * std::fabs(e));
    }
  }
  for (int nev : {n, 0, -1, n + 5}) {
    SCOPED_TRACE(nev);
    messages.Texts.clear();
    auto m = FullRows(p.M);
    auto k = FullRows(p.K);
    std::vector<double> f = {1, 2, 3};
    std::vector<std::vector<double>> modes(2, std::vector<double>(3, 4.0));
    EXPECT_FALSE(ArpackEigenFrequencies(m.get(), k.get(), n, nev, f, modes, true, true, 0));
    EXPECT_TRUE(f.empty());
    EXPECT_TRUE(modes.empty());
    ASSERT_EQ(messages.Texts.size(), 1u) << messages.All();
    EXPECT_EQ(messages.Texts[0], base::LocalisedStrings(3021) + " 7!");
  }
}

// A run that stops before all eigenvalues converged is a failure, not a
// source of unconverged values.
TEST_F(Lanczos, UnconvergedRunIsAFailure) {
  const int n = 400, nev = 12;
  TRandomPair p(n, 5, 3.0, 9);
  auto m = FullRows(p.M);
  auto k = FullRows(p.K);
  const int old = ArpackMaxIterations;
  ArpackMaxIterations = 1;
  std::vector<double> f;
  std::vector<std::vector<double>> modes;
  const bool ok = ArpackEigenFrequencies(m.get(), k.get(), n, nev, f, modes, true, true, 0);
  ArpackMaxIterations = old;
  EXPECT_FALSE(ok);
  EXPECT_TRUE(f.empty());
  EXPECT_TRUE(modes.empty());
  ASSERT_EQ(messages.Texts.size(), 1u) << messages.All();
  EXPECT_EQ(messages.Texts[0], base::LocalisedStrings(3013) + " dsaupd info = 1");
}

// A shifted matrix K - sigma M that is singular cannot be factorised.
TEST_F(Lanczos, SingularShiftedMatrixFails) {
  const int n = 6;
  TSym M(n), K(n);
  for (int i = 1; i <= n; ++i) {
    M(i, i) = 2;
    K(i, i) = -10;  // K = -5 M, the shift used as it is
  }
  auto m = FullRows(M);
  auto k = FullRows(K);
  std::vector<double> f;
  std::vector<std::vector<double>> modes;
  EXPECT_FALSE(ArpackEigenFrequencies(m.get(), k.get(), n, 2, f, modes, true, true, -5));
  EXPECT_TRUE(f.empty());
  ASSERT_FALSE(messages.Texts.empty());
  EXPECT_EQ(messages.Texts.back(), base::LocalisedStrings(3012));
}

// Missing or unusable libraries: the message, false, zeroed outputs, the
// current folder unchanged.
TEST_F(Lanczos, UnusableLibrariesAreReported) {
  const std::string nowhere = TempDirectory() + "no_such_library.so.2";
  const std::string text = std::string(ZQ_SOURCE_DIR) + "/linan/tests/ArpackEigenTest.cpp";
  const std::string libm =
#if defined(__x86_64__)
      "/lib/x86_64-linux-gnu/libm.so.6";
#else
      "";
#endif
  const std::string arpack = ArpackLibraryPath, blas = BlasLibraryPath;
  struct Case {
    std::string arpack, blas, want;
  } cases[] = {
      {nowhere, blas, base::LocalisedStrings(3006) + " " + nowhere + " " + base::LocalisedStrings(3007)},
      // Both files are checked before anything is loaded.
      {text, nowhere, base::LocalisedStrings(3006) + " " + nowhere + " " + base::LocalisedStrings(3007)},
      {text, blas, text + " " + base::LocalisedStrings(3008)},
      {arpack, text, text + " " + base::LocalisedStrings(3008)},
      {libm, blas, base::LocalisedStrings(3009) + " dsaupd " + base::LocalisedStrings(3010) + " libm.so.6"},
      {arpack, libm, base::LocalisedStrings(3009) + " dcopy " + base::LocalisedStrings(3010) + " libm.so.6"},
  };
  TRandomPair p(20, 2, 1.0, 3);
  const std::string cwd = GetCurrentDir();
  for (const Case& c : cases) {
    if (c.arpack.empty() || c.blas.empty()) continue;
    SCOPED_TRACE(c.want);
    ArpackLibraryPath = c.arpack;
    BlasLibraryPath = c.blas;
    messages.Texts.clear();
    auto m = FullRows(p.M);
    auto k = FullRows(p.K);
    std::vector<double> f = {9};
    std::vector<std::vector<double>> modes(1);
    EXPECT_FALSE(ArpackEigenFrequencies(m.get(), k.get(), 20, 4, f, modes, true, true, 0));
    EXPECT_TRUE(f.empty());
    EXPECT_TRUE(modes.empty());
    ASSERT_EQ(messages.Texts.size(), 1u) << messages.All();
    EXPECT_EQ(messages.Texts[0], c.want);
    EXPECT_EQ(GetCurrentDir(), cwd);
    EXPECT_FALSE(LanczosLibrariesPresent());
  }
  // The driver zeroes the caller's arrays rather than leaving them stale.
  ArpackLibraryPath = nowhere;
  std::vector<int32_t> rows = {1, 2, 3}, cols = {1, 2, 3};
  std::vector<double> s = {1, 2, 3}, mass = {1, 1, 1};
  std::vector<double> values(2, 7.0), vectors(6, 7.0);
  EXPECT_FALSE(ArpackDriver(3, 3, rows, cols, s, mass, -100, 2, values, vectors));
  EXPECT_EQ(values, std::vector<double>(2, 0.0));
  EXPECT_EQ(vectors, std::vector<double>(6, 0.0));
}

TEST(LanczosLibraries, MissingMumpsMeansNotPresent) {
  TLibraryPaths paths;
  numerics::MumpsLibraryPath = TempDirectory() + "no_such_mumps.so";
  EXPECT_FALSE(LanczosLibrariesPresent());
}

// The coordinate form of a pair: upper triangles on shared positions,
// a value of one matrix paired with 0 where the other has none.
TEST(LanczosCoordinates, PairIsMergedOnTheUpperTriangle) {
  // K: tridiagonal with a far entry (1, 4); M: diagonal with an entry (2, 3)
  // where K is exactly 0, and a profile that ends before K's in row 1.
  TSym K(4), M(4);
  K(1, 1) = 4;
  K.Set(1, 2, -1);
  K.Set(1, 4, 0.5);
  K(2, 2) = 4;
  K(3, 3) = 4;
  K.Set(3, 4, -1);
  K(4, 4) = 4;
  for (int i = 1; i <= 4; ++i) M(i, i) = i;
  M.Set(2, 3, 0.25);
  auto k = FullRows(K);
  auto m = FullRows(M);
  int nz = -1;
  std::vector<int32_t> rows, cols;
  std::vector<double> s, b;
  ASSERT_TRUE(ProfilesToCoordinates(k.get(), m.get(), 4, nz, rows, cols, s, b));
  EXPECT_EQ(nz, 8);
  EXPECT_EQ(rows, (std::vector<int32_t>{1, 1, 1, 2, 2, 3, 3, 4}));
  EXPECT_EQ(cols, (std::vector<int32_t>{1, 2, 4, 2, 3, 3, 4, 4}));
  EXPECT_EQ(s, (std::vector<double>{4, -1, 0.5, 4, 0, 4, -1, 4}));
  EXPECT_EQ(b, (std::vector<double>{1, 0, 0, 2, 0.25, 3, 0, 4}));

  // The symmetric product over those triples, between offsets of one work
  // array, equals the dense product.
  std::vector<double> work(12, 99.0);
  const std::vector<double> x = {1, -2, 3, 0.5};
  std::copy(x.begin(), x.end(), work.begin() + 1);
  CoordinateMulVector(4, nz, rows.data(), cols.data(), s.data(), work.data(), 1, 6);
  const auto want = K.Mul(x);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(work[size_t(6 + i)], want[size_t(i)]);
  EXPECT_EQ(work[0], 99.0);
  EXPECT_EQ(work[10], 99.0);
}

// The arrays grow by 100 entries at a time.
TEST(LanczosCoordinates, ArraysGrowInStepsOfAHundred) {
  std::vector<int32_t> r, c;
  std::vector<double> s, m;
  ASSERT_TRUE(GrowCoordinateArrays(0, r, c, s, m));
  EXPECT_EQ(r.size(), 100u);
  EXPECT_EQ(m.size(), 100u);
  ASSERT_TRUE(GrowCoordinateArrays(57, r, c, s, m));
  EXPECT_EQ(s.size(), 100u);
  ASSERT_TRUE(GrowCoordinateArrays(100, r, c, s, m));
  EXPECT_EQ(c.size(), 200u);
}

// Symmetrisation takes the mean of each off-diagonal pair; a stiffness that
// is not symmetric gives the frequencies of its symmetric part.
TEST_F(Lanczos, SymmetrisationUsesTheMeanOfEachPair) {
  const int n = 30;
  TRandomPair p(n, 3, 1.0, 21);
  auto m = FullRows(p.M);
  auto k = FullRows(p.K);
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= std::min(n, i + 3); ++j) {
      k->Matrix[i][j] += 0.125;
      k->Matrix[j][i] -= 0.125;
    }
  std::vector<double> f;
  std::vector<std::vector<double>> modes;
  ASSERT_TRUE(ArpackEigenFrequencies(m.get(), k.get(), n, 4, f, modes, false, true, 0)) << messages.All();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_DOUBLE_EQ(k->Matrix[i][j], p.K(i, j)) << i << ", " << j;
  const TReference ref = Dsygv(p.K, p.M);
  for (int j = 0; j < 4; ++j) {
    const double e = SignedRoot(ref.Lambda[size_t(j)]);
    EXPECT_NEAR(f[size_t(j)], e, 1e-9 * std::fabs(e));
  }
}
