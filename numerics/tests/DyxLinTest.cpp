/*
 * Checks a symmetric eigensolver and its worker threads against closed forms, LAPACK and a plain
 * Givens reduction. The helpers copy the matrix, hand the solver an eigenvalue array and a table
 * of null rows for the vectors, and keep what the tests compare. Elements behind the row pointers
 * count from 1 and std::vector counts from 0, hence the many k - 1. The worker tests change
 * process-wide settings, so they save the old values first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "base/ProcessIndicator.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxLin.h"
#include "numerics/RowMatrices.h"
#include "numerics/tests/SolverTestSupport.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::numerics;
using namespace zq::numerics::testing;

namespace {

// The eigenvector table of a solve: n null rows, freed afterwards.
struct Vectors {
  int n;
  std::vector<VectRPtr> rows;
  explicit Vectors(int N) : n(N), rows(size_t(N)) {}
  ~Vectors() {
    for (auto& r : rows) FreeVec(r);
  }
  MatrRPtr M() { return MatrRPtr(rows.data()); }
  // k counts modes from 1 and its row must have been allocated; element 1 is the first value, so
  // the n values start at its address.
  std::vector<double> Get(int k) const { return std::vector<double>(&rows[size_t(k - 1)][1], &rows[size_t(k - 1)][1] + n); }
};

RowMatrix RandomSymmetric(int n, unsigned seed) {
  RowMatrix a(n);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) a(i, j) = a(j, i) = u(rng);
  return a;
}

std::vector<double> Dsyev(const RowMatrix& a) {
  const int n = a.n;
  std::vector<double> m(size_t(n) * n), w(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[size_t(j - 1) * n + size_t(i - 1)] = a(i, j);
  // With lwork = -1 the first call only returns the best workspace size in q; the second call does
  // the work. The trailing 1, 1 are the lengths of the two character arguments, which Fortran
  // passes hidden.
  int lwork = -1, info = 0;
  double q = 0;
  dsyev_("N", "L", &n, m.data(), &n, w.data(), &q, &lwork, &info, 1, 1);
  lwork = int(q);
  std::vector<double> work(static_cast<size_t>(lwork));
  dsyev_("N", "L", &n, m.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  return w;
}

// max |A v - lambda v| / (|lambda| + 1) over the modes, v scaled to max 1.
double WorstResidual(const RowMatrix& a, const std::vector<double>& ev, const Vectors& v, int count) {
  double worst = 0;
  for (int k = 1; k <= count; ++k) {
    auto x = v.Get(k);
    for (int i = 1; i <= a.n; ++i) {
      double s = 0;
      for (int j = 1; j <= a.n; ++j) s += a(i, j) * x[size_t(j - 1)];
      worst = std::max(worst, std::fabs(s - ev[size_t(k - 1)] * x[size_t(i - 1)]) / (std::fabs(ev[size_t(k - 1)]) + 1));
    }
  }
  return worst;
}

// Runs QREigenSolve on a copy of A; all vectors.
struct Solve {
  std::vector<double> ev;
  Vectors vec;
  // Goes in as -1 to ask for every vector and comes back as the number delivered, 0 after a
  // failure.
  int nv = -1;
  bool ok = false;
  // With rotations given, the vectors come back still in the basis of the reduced matrix, and the
  // caller has to apply the rotations to get those of a. With null the solver has done that
  // itself.
  Solve(const RowMatrix& a, bool vectors = true, TQRTransformPtr rotations = nullptr) : ev(size_t(a.n)), vec(a.n) {
    RowMatrix work(a);
    double maxFreq = -1;
    ok = QREigenSolve(a.n, VectRPtr(ev.data()), work.M(), vec.M(), vectors, &nv, &maxFreq, false, nullptr,
                      rotations);
  }
};

// Givens tridiagonalisation done the plain way on the full symmetric matrix:
// each rotation turns both whole rows and both whole columns. Gives the
// rotations in the order they are made.
TQRTransformArray PlainGivensRotations(RowMatrix a) {
  // Column by column, each entry below the subdiagonal is rotated to zero against a(i + 1, i).
  // With v = 3 and w = 4: r = 5, c = 0.6, s = -0.8, so the pair becomes c * v - s * w = 5 and s *
  // v + c * w = 0.
  const int n = a.n;
  TQRTransformArray out;
  for (int i = 1; i <= n - 2; ++i)
    for (int k = i + 2; k <= n; ++k) {
      const double v = a(i + 1, i), w = a(k, i);
      // An entry that is already zero makes no rotation and leaves no record, so the list can be
      // shorter than (n - 1)(n - 2) / 2. Written as a negation, the test also skips a NaN.
      if (!(std::fabs(w) > 1e-19)) continue;
      const double r = std::hypot(v, w), c = v / r, s = -w / r;
      out.push_back({k, i + 1, s, c});
      for (int j = 1; j <= n; ++j) {
        const double p = a(i + 1, j), q = a(k, j);
        a(i + 1, j) = c * p - s * q;
        a(k, j) = s * p + c * q;
      }
      // The same rotation from the other side keeps the matrix symmetric and its eigenvalues
      // unchanged; the next v and w are read from this updated matrix.
      for (int j = 1; j <= n; ++j) {
        const double p = a(j, i + 1), q = a(j, k);
        a(j, i + 1) = c * p - s * q;
        a(j, k) = s * p + c * q;
      }
    }
  return out;
}

// A solve that keeps its rotations; one vector.
struct KeptRotations {
  TQRTransformArray rot;
  std::vector<double> ev;
  bool ok = false;
  explicit KeptRotations(const RowMatrix& a) : ev(size_t(a.n)) {
    RowMatrix work(a);
    Vectors vec(a.n);
    int nv = 1;
    double maxFreq = -1;
    ok = QREigenSolve(a.n, VectRPtr(ev.data()), work.M(), vec.M(), true, &nv, &maxFreq, false, nullptr, &rot);
  }
};

// Sets the worker globals for one scope and puts them back at its end. The member initialisers
// save the old values before the constructor body overwrites them. Any n above 0 turns threads on,
// even 1.
struct LAWorkers {
  int oldCount = ProcessorCount, oldThreads = LAThreadCount;
  bool oldUse = LAUseThreads;
  explicit LAWorkers(int n) {
    ProcessorCount = std::max(ProcessorCount, 2 * n);
    LAUseThreads = n > 0;
    LAThreadCount = std::max(n, 1);
  }
  ~LAWorkers() {
    LAThreads().clear();
    LAUseThreads = oldUse;
    LAThreadCount = oldThreads;
    ProcessorCount = oldCount;
  }
};

}  // namespace

TEST(QREigen, ToeplitzClosedForm) {
  for (int n : {3, 50, 151}) {
    RowMatrix a(n);
    for (int i = 1; i <= n; ++i) {
      // This matrix has the eigenvalues 2 - 2 cos(k pi / (n + 1)), rising with k; for n = 3 they
      // are about 0.586, 2 and 3.414.
      a(i, i) = 2;
      if (i > 1) a(i, i - 1) = a(i - 1, i) = -1;
    }
    Solve s(a);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.nv, n);
    for (int k = 1; k <= n; ++k)
      EXPECT_NEAR(s.ev[size_t(k - 1)], 2 - 2 * std::cos(k * M_PI / (n + 1)), 1e-11) << n << " mode " << k;
    EXPECT_LT(WorstResidual(a, s.ev, s.vec, n), 1e-9) << n;
  }
}

TEST(QREigen, RandomSymmetricAgreesWithDsyev) {
  for (unsigned seed : {1u, 2u}) {
    const int n = 90;
    RowMatrix a = RandomSymmetric(n, seed);
    auto ref = Dsyev(a);
    Solve s(a);
    ASSERT_TRUE(s.ok);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(s.ev[size_t(k)], ref[size_t(k)], 1e-11) << k;
    EXPECT_EQ(s.nv, n);
    EXPECT_LT(WorstResidual(a, s.ev, s.vec, n), 1e-8);
    // Distinct modes are orthogonal.
    auto v1 = s.vec.Get(1), v2 = s.vec.Get(2);
    double dot = 0, n1 = 0, n2 = 0;
    for (int i = 0; i < n; ++i) {
      dot += v1[size_t(i)] * v2[size_t(i)];
      n1 += v1[size_t(i)] * v1[size_t(i)];
      n2 += v2[size_t(i)] * v2[size_t(i)];
    }
    EXPECT_LT(std::fabs(dot) / std::sqrt(n1 * n2), 1e-8);
  }
}

TEST(QREigen, SmallAndDiagonalCases) {
  RowMatrix one(1);
  one(1, 1) = 7;
  Solve s1(one);
  EXPECT_EQ(s1.ev[0], 7);
  EXPECT_EQ(s1.vec.Get(1), std::vector<double>{1});
  RowMatrix two(2);
  two(1, 1) = two(2, 2) = 2;
  two(1, 2) = two(2, 1) = 1;
  Solve s2(two);
  EXPECT_NEAR(s2.ev[0], 1, 1e-15);
  EXPECT_NEAR(s2.ev[1], 3, 1e-15);
  RowMatrix d(4);
  const double diag[4] = {3, -1, 10, 0.5};
  for (int i = 1; i <= 4; ++i) d(i, i) = diag[i - 1];
  Solve s3(d);
  // A diagonal matrix has nothing to rotate away, so its entries must come back exactly, only
  // sorted.
  EXPECT_EQ(s3.ev, (std::vector<double>{-1, 0.5, 3, 10}));
  EXPECT_LT(WorstResidual(d, s3.ev, s3.vec, 4), 1e-12);
}

TEST(QREigen, RepeatedEigenvaluesGetIndependentVectors) {
  // The tolerance is neither purely absolute nor purely relative: a gap of 1e-5 passes at 1000
  // while 1e-7 fails at 1, yet near zero two values that differ by a factor of two count as equal.
  EXPECT_TRUE(QREigenvaluesEqual(1e-6, 2e-6));
  EXPECT_TRUE(QREigenvaluesEqual(1000, 1000.00001));
  EXPECT_FALSE(QREigenvaluesEqual(1, 1.0000001));
  EXPECT_FALSE(QREigenvaluesEqual(2, 2.001));
  // Q diag(1, 4, 4, 4, 9) Q^T with a random orthogonal Q.
  const int n = 5;
  RowMatrix r = RandomSymmetric(n, 9);
  std::vector<double> w(n);
  Vectors q(n);
  {
    RowMatrix work(r);
    int nv = -1;
    double mf = -1;
    ASSERT_TRUE(QREigenSolve(n, VectRPtr(w.data()), work.M(), q.M(), true, &nv, &mf, false, nullptr, nullptr));
  }
  const double lam[n] = {1, 4, 4, 4, 9};
  RowMatrix a(n);
  std::vector<std::vector<double>> qn;
  for (int k = 1; k <= n; ++k) {
    auto v = q.Get(k);
    double s = 0;
    for (double x : v) s += x * x;
    for (double& x : v) x /= std::sqrt(s);
    qn.push_back(v);
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 0; k < n; ++k) a(i, j) += qn[size_t(k)][size_t(i - 1)] * lam[k] * qn[size_t(k)][size_t(j - 1)];
  Solve s(a);
  ASSERT_TRUE(s.ok);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(s.ev[size_t(k)], lam[k], 1e-12);
  EXPECT_EQ(s.nv, n);
  EXPECT_LT(WorstResidual(a, s.ev, s.vec, n), 1e-8);
  // The three vectors of the eigenvalue 4 span three dimensions.
  RowMatrix g(3);
  // g holds the dot products of modes 2 to 4. Its determinant divided by the product of its
  // diagonal is 1 for orthogonal vectors and 0 for dependent ones, whatever their lengths.
  for (int p = 0; p < 3; ++p)
    for (int q2 = 0; q2 < 3; ++q2) {
      auto u = s.vec.Get(2 + p), v = s.vec.Get(2 + q2);
      for (int i = 0; i < n; ++i) g(p + 1, q2 + 1) += u[size_t(i)] * v[size_t(i)];
    }
  const double det = g(1, 1) * (g(2, 2) * g(3, 3) - g(2, 3) * g(3, 2)) - g(1, 2) * (g(2, 1) * g(3, 3) - g(2, 3) * g(3, 1)) +
                     g(1, 3) * (g(2, 1) * g(3, 2) - g(2, 2) * g(3, 1));
  EXPECT_GT(det, 1e-3 * g(1, 1) * g(2, 2) * g(3, 3));
}

TEST(QREigen, MaxFrequencyChoosesTheNumberOfVectors) {
  const double w2 = std::pow(2 * M_PI * 10, 2);
  RowMatrix a(8);
  // An eigenvalue w2 * x is the frequency 10 * sqrt(x). The first five lie below the limit of 10,
  // the highest at 10 * sqrt(5 / 6) = 9.13, and the sixth is at 26.5. So nv must rise from the 2
  // requested to 5.
  for (int i = 1; i <= 8; ++i) a(i, i) = i <= 5 ? w2 * i / 6 : w2 * (i + 1);
  {
    Vectors v(8);
    std::vector<double> ev(8);
    RowMatrix work(a);
    int nv = 2;
    double mf = 10;
    ASSERT_TRUE(QREigenSolve(8, VectRPtr(ev.data()), work.M(), v.M(), true, &nv, &mf, false, nullptr, nullptr));
    EXPECT_EQ(nv, 5);
    EXPECT_EQ(mf, 10);
  }
  // Now only the first mode is below the limit. The 2 vectors requested still stand, and mf rises
  // to the frequency of the second one, 10 * sqrt(3) = 17.3.
  for (int i = 2; i <= 8; ++i) a(i, i) = w2 * (i + 1);
  {
    Vectors v(8);
    std::vector<double> ev(8);
    RowMatrix work(a);
    int nv = 2;
    double mf = 10;
    ASSERT_TRUE(QREigenSolve(8, VectRPtr(ev.data()), work.M(), v.M(), true, &nv, &mf, false, nullptr, nullptr));
    EXPECT_EQ(nv, 2);
    EXPECT_DOUBLE_EQ(mf, std::sqrt(ev[1]) / (2 * M_PI));
    EXPECT_EQ(v.rows[2], VectRPtr());  // no third vector
  }
}

TEST(QREigen, NotANumberFailsInsteadOfHanging) {
  for (double bad : {std::nan(""), double(INFINITY)}) {
    RowMatrix a = RandomSymmetric(12, 4);
    a(5, 5) = bad;
    // The solve gets a thread of its own so that the wait below can be limited. The result is
    // declared after a, so its destructor, which waits for the task, runs while a still exists.
    auto result = std::async(std::launch::async, [&] {
      Solve s(a);
      return std::make_pair(s.ok, s.nv);
    });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto [ok, nv] = result.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(nv, 0);  // no vector claimed
  }
}

TEST(QREigen, RotationsLeftToTheCallerAndGeneralisedModes) {
  // K phi = lambda M phi with M = L L^T, L lower bidiagonal (a profile
  // factor): the standard matrix is L^-1 K L^-T.
  const int n = 30;
  RowMatrix k = RandomSymmetric(n, 6);
  for (int i = 1; i <= n; ++i) k(i, i) += n;
  RowMatrix l(n);
  for (int i = 1; i <= n; ++i) {
    l(i, i) = 1 + 0.1 * i;
    if (i > 1) l(i, i - 1) = 0.3;
  }
  // S = L^-1 K L^-T, column by column.
  RowMatrix s(n);
  std::vector<double> col(n);
  RowMatrix t(n);  // T = L^-1 K
  std::vector<int32_t> first(n), last(n);
  for (int i = 1; i <= n; ++i) {
    // Row i of L starts at column i - 1 and column i ends at row i + 1, both cut off at the edges.
    // The forward substitution takes the first limit, the back solve the second.
    first[size_t(i - 1)] = std::max(1, i - 1);
    last[size_t(i - 1)] = std::min(n, i + 1);
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) col[size_t(i - 1)] = k(i, j);
    ForwardSubstitution(l.M(), VectRPtr(col.data()), n, VectIPtr(first.data()));
    for (int i = 1; i <= n; ++i) t(i, j) = col[size_t(i - 1)];
  }
  // S = T L^-T is the same as L S^T = T^T, so each row of T is solved as if it were a column.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) col[size_t(j - 1)] = t(i, j);
    ForwardSubstitution(l.M(), VectRPtr(col.data()), n, VectIPtr(first.data()));
    for (int j = 1; j <= n; ++j) s(i, j) = col[size_t(j - 1)];
  }
  // The two substitutions leave rounding differences across the diagonal; averaging makes s
  // exactly symmetric.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j < i; ++j) s(i, j) = s(j, i) = (s(i, j) + s(j, i)) / 2;
  TQRTransformArray rotations;
  Solve kept(s, true, &rotations);
  ASSERT_TRUE(kept.ok);
  EXPECT_FALSE(rotations.empty());
  Solve internal(s);
  // Applying the kept rotations gives the solver's own vectors.
  auto x = kept.vec.Get(3);
  ApplyQRTransforms(VectRPtr(x.data()), &rotations);
  // An eigenvector is fixed only up to a factor. Dividing both by their largest component settles
  // scale and sign.
  NormalizeByMaxComponent(n, VectRPtr(x.data()));
  auto y = internal.vec.Get(3);
  NormalizeByMaxComponent(n, VectRPtr(y.data()));
  EXPECT_LT(MaxRelDiff(x, y), 1e-9);
  // The mode vectors satisfy the generalised problem.
  for (int mode : {1, 7, n}) {
    auto phi = kept.vec.Get(mode);
    // Applies the rotations, then solves L^T phi = x, which takes the vector from S back to K and
    // M, and scales it so that its largest component is 1.
    EigenvectorBackSolve(n, VectRPtr(phi.data()), l.M(), VectIPtr(last.data()), &rotations);
    double big = 0;
    for (double v : phi) big = std::max(big, std::fabs(v));
    EXPECT_DOUBLE_EQ(big, 1.0);
    const double lambda = kept.ev[size_t(mode - 1)];
    double worst = 0;
    for (int i = 1; i <= n; ++i) {
      double kp = 0, mp = 0;
      for (int j = 1; j <= n; ++j) {
        kp += k(i, j) * phi[size_t(j - 1)];
        double m = 0;
        for (int q = 1; q <= n; ++q) m += l(i, q) * l(j, q);
        mp += m * phi[size_t(j - 1)];
      }
      worst = std::max(worst, std::fabs(kp - lambda * mp));
    }
    EXPECT_LT(worst, 1e-8 * (1 + std::fabs(lambda))) << mode;
  }
  std::vector<double> zero(3, 0.0);
  EXPECT_EQ(NormalizeByMaxComponent(3, VectRPtr(zero.data())), 0);
  std::vector<double> tie = {1, -3, 3};
  // -3 and 3 tie in size and the first one wins, so place 2 is returned and everything is divided
  // by -3, sign included.
  EXPECT_EQ(NormalizeByMaxComponent(3, VectRPtr(tie.data())), 2);
  EXPECT_EQ(tie, (std::vector<double>{-1.0 / 3, 1, -1}));
  EigenvectorBackSolve(3, VectRPtr(), l.M(), VectIPtr(last.data()), nullptr);  // no vector: nothing
}

TEST(QRWorkers, ResultsEqualTheSequentialPath) {
  const int n = 150;
  RowMatrix a = RandomSymmetric(n, 12);
  Solve ref(a);
  ASSERT_TRUE(ref.ok);
  for (int workers : {1, 2, 4}) {
    LAWorkers use(workers);
    Solve s(a);
    ASSERT_TRUE(s.ok) << workers;
    EXPECT_LE(MaxRelDiff(s.ev, ref.ev), 1e-12) << workers;
    for (int k : {1, 75, n}) EXPECT_LE(MaxRelDiff(s.vec.Get(k), ref.vec.Get(k)), 1e-12) << workers << " mode " << k;
    // The workers' threads end with the reduction.
    for (auto& w : LAThreads()) EXPECT_FALSE(w->Running());
  }
}

TEST(QRWorkers, BackTransformStageAndOneProcessor) {
  // The caller drives stage 3 over 120 modes: the workers transform their
  // ranges like EigenvectorBackSolve does on its own.
  const int n = 120;
  RowMatrix l(n);
  std::vector<int32_t> last(n);
  for (int i = 1; i <= n; ++i) {
    l(i, i) = 2;
    if (i > 1) l(i, i - 1) = 0.5;
    last[size_t(i - 1)] = std::min(n, i + 1);
  }
  TQRTransformArray rot = {{3, 2, 0.6, 0.8}, {7, 5, -0.28, 0.96}};
  Vectors ev(n), ref(n);
  for (int k = 1; k <= n; ++k) {
    AllocVec(ev.rows[size_t(k - 1)], n);
    AllocVec(ref.rows[size_t(k - 1)], n);
    for (int i = 1; i <= n; ++i) ev.rows[size_t(k - 1)][i] = ref.rows[size_t(k - 1)][i] = std::sin(k * i * 0.01);
    EigenvectorBackSolve(n, ref.rows[size_t(k - 1)], l.M(), VectIPtr(last.data()), &rot);
  }
  TIntArray done(n, 0);
  done[4] = 1;  // mode 5 counts as transformed already
  base::TProcessIndicator bar;
  {
    LAWorkers use(3);
    CreateLAThreads(3);
    // Each worker needs its inputs before the stage is dispatched. They are borrowed pointers to
    // locals declared outside this block, which therefore outlive the workers.
    for (auto& w : LAThreads()) {
      w->A = l.M();
      w->EV = ev.M();
      w->IndHorR = VectIPtr(last.data());
      w->AQRTransformPtr = &rot;
      w->Size = n;
      w->ComputedModes = &done;
      w->Process = &bar;
    }
    DispatchQRStage(1, n, qrssTransfomModes);
    for (int k = 1; k <= n; ++k)
      if (k != 5) {
        EXPECT_EQ(ev.Get(k), ref.Get(k)) << k;
        EXPECT_EQ(done[size_t(k - 1)], 1);
      }
    // ref had mode 5 transformed, while the stage must have left it alone because of done[4].
    EXPECT_NE(ev.Get(5), ref.Get(5));
    EXPECT_GT(bar.Position(), 0);
    // Idle workers sleep instead of spinning.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A worker goes to sleep some time after its stage is over, so the state is polled with a
    // deadline rather than read once.
    bool parked = false;
    while (!parked && std::chrono::steady_clock::now() < deadline) {
      parked = LAThreads()[1]->Parked() && LAThreads()[2]->Parked();
      if (!parked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(parked);
  }
  // One processor: at least the caller, and dispatching divides by nothing.
  const int oldCount = ProcessorCount;
  ProcessorCount = 1;
  CreateLAThreads(1);
  EXPECT_EQ(LAThreadCount, 1);
  EXPECT_EQ(LAThreads().size(), 1u);
  CreateLAThreads(0);
  EXPECT_EQ(LAThreadCount, 1);
  std::vector<double> row(301, 0.0);
  RowMatrix m(301);
  for (auto& w : LAThreads()) {
    w->A = m.M();
    w->ai = VectRPtr(row.data());
    // C = 0 and S = 1 make the rotation an exchange with one sign change, so the result is exact:
    // 5 from m(300, 1) lands in element 300 of ai, which is row[299].
    w->C = 0;
    w->S = 1;
    w->jp1 = 1;
  }
  m(300, 1) = 5;
  DispatchQRStage(2, 301, qrssHerrenberg1);
  EXPECT_EQ(row[299], 5);  // (a, b) -> (-b, a): the value moved over
  ProcessorCount = oldCount;
  LAThreads().clear();
  InitDyxLin();
  EXPECT_GE(LAThreadCount, 1);
  EXPECT_FALSE(LAUseThreads);
}

TEST(QREigen, ReductionMakesThePlainGivensRotations) {
  // Dense, block-diagonal (whole columns need no rotation) and banded
  // (rotations skipped inside a column) matrices.
  const int n = 70;
  RowMatrix dense = RandomSymmetric(n, 21), blocks = RandomSymmetric(n, 22), band = RandomSymmetric(n, 23);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if ((i <= 30) != (j <= 30)) blocks(i, j) = 0;
      if (std::abs(i - j) > 3) band(i, j) = 0;
    }
  for (const RowMatrix* a : {&dense, &blocks, &band}) {
    const auto plain = PlainGivensRotations(*a);
    KeptRotations kept(*a);
    ASSERT_TRUE(kept.ok);
    ASSERT_EQ(kept.rot.size(), plain.size());
    for (size_t q = 0; q < plain.size(); ++q) {
      ASSERT_EQ(kept.rot[q]._i, plain[q]._i) << q;
      ASSERT_EQ(kept.rot[q]._j, plain[q]._j) << q;
      EXPECT_NEAR(kept.rot[q]._s, plain[q]._s, 1e-10) << q;
      EXPECT_NEAR(kept.rot[q]._c, plain[q]._c, 1e-10) << q;
    }
    const auto ref = Dsyev(*a);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(kept.ev[size_t(k)], ref[size_t(k)], 1e-11) << k;
  }
}

TEST(QREigen, VectorsTransformedTogetherEqualOneByOne) {
  // The solver back-transforms its vectors in panels; the rotations kept and
  // applied to each vector alone give the same numbers.
  const int n = 75;
  RowMatrix a = RandomSymmetric(n, 31);
  Solve whole(a);
  TQRTransformArray rot;
  Solve kept(a, true, &rot);
  ASSERT_TRUE(whole.ok && kept.ok);
  ASSERT_EQ(kept.nv, n);
  for (int k = 1; k <= n; ++k) {
    // The vectors are transformed in place and compared exactly, so a change in the order of
    // operations on either path can break this test.
    ApplyQRTransforms(kept.vec.rows[size_t(k - 1)], &rot);
    EXPECT_EQ(kept.vec.Get(k), whole.vec.Get(k)) << k;
  }
}

TEST(QRWorkers, SharedReductionEqualsTheCallerAlone) {
  // With little work asked of a part, the first columns are shared among
  // four workers and the last ones (fewer than 100 lines a part) are left to
  // the caller.
  const int n = 430;
  RowMatrix a = RandomSymmetric(n, 41);
  KeptRotations alone(a);
  ASSERT_TRUE(alone.ok);
  const int64_t oldLeast = LASharedWorkPerPart;
  // LAWorkers does not cover this global, so the test saves and restores it itself.
  LASharedWorkPerPart = 1000;
  for (int workers : {2, 4}) {
    LAWorkers use(workers);
    KeptRotations shared(a);
    ASSERT_TRUE(shared.ok);
    ASSERT_EQ(shared.rot.size(), alone.rot.size());
    bool same = true;
    // There can be 428 * 429 / 2 = 91806 rotations, so one flag stops at the first difference
    // instead of reporting each.
    for (size_t q = 0; q < alone.rot.size() && same; ++q)
      same = shared.rot[q]._i == alone.rot[q]._i && shared.rot[q]._j == alone.rot[q]._j &&
             shared.rot[q]._s == alone.rot[q]._s && shared.rot[q]._c == alone.rot[q]._c;
    EXPECT_TRUE(same) << workers;
    EXPECT_EQ(shared.ev, alone.ev) << workers;
    for (auto& w : LAThreads()) EXPECT_FALSE(w->Running());
  }
  LASharedWorkPerPart = oldLeast;
}
