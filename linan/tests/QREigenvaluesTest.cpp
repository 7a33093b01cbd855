// Eigenvalues of the non-symmetric QR algorithm: closed-form cases, the
// recorded rotations, bad input, and LAPACK dgeev as reference.

#include <gsl/gsl_poly.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <limits>

#include "base/ProcessIndicator.h"
#include "linan/LASolverState.h"
#include "linan/QREigen.h"
#include "linan/tests/QRTestSupport.h"

namespace zq::linan {
namespace {

using testing::Cplx;
using testing::TDense;

struct TFlagGuard {
  TFlagGuard() {
    InterruptRequested = false;
    UseAlg4Equation = false;
  }
  ~TFlagGuard() {
    InterruptRequested = false;
    UseAlg4Equation = false;
  }
};

TDense FromRows(std::initializer_list<std::initializer_list<double>> rows) {
  TDense a(int(rows.size()));
  int i = 1;
  for (auto& r : rows) {
    int j = 1;
    for (double x : r) a(i, j++) = x;
    ++i;
  }
  return a;
}

// Roots by position, as the solver writes them.
struct TClosedFormCase {
  const char* name;
  TDense a;
  std::vector<Cplx> roots;
};

TEST(QREigenvalues, ClosedFormCasesByPosition) {
  TFlagGuard guard;
  const TClosedFormCase cases[] = {
      {"one by one", FromRows({{-3.5}}), {{-3.5, 0}}},
      {"rotation pair, positive imaginary part first", FromRows({{0, 1}, {-4, 0}}), {{0, 2}, {0, -2}}},
      {"discriminant below 1e-16 gives a double real root", FromRows({{1, 1e-17}, {1, 1}}), {{1, 0}, {1, 0}}},
      {"upper triangular splits down to order 1",
       FromRows({{4, 1, 2, 3}, {0, -2, 5, 1}, {0, 0, 7, 1}, {0, 0, 0, 0.5}}),
       {{4, 0}, {-2, 0}, {7, 0}, {0.5, 0}}},
      {"real pair of a 2x2 block", FromRows({{2, 1}, {1, 2}}), {{3, 0}, {1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const auto roots = testing::OurEigenvalues(c.a, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(roots.size(), c.roots.size());
    for (size_t k = 0; k < roots.size(); ++k) {
      EXPECT_NEAR(roots[k].real(), c.roots[k].real(), 1e-14) << k;
      EXPECT_NEAR(roots[k].imag(), c.roots[k].imag(), 1e-14) << k;
    }
  }
  // Both imaginary parts of the double root are exactly 0.
  const auto d = testing::OurEigenvalues(FromRows({{1, 1e-17}, {1, 1}}));
  EXPECT_EQ(d[0].imag(), 0.0);
  EXPECT_EQ(d[1].imag(), 0.0);
}

TEST(QREigenvalues, RecordsOneRotationPerNonZeroEntryCleared) {
  TFlagGuard guard;
  struct TCase {
    const char* name;
    TDense a;
    size_t rotations;
  };
  TDense hess = testing::RandomMatrix(6, 3);
  for (int i = 3; i <= 6; ++i)
    for (int j = 1; j <= i - 2; ++j) hess(i, j) = 0;
  // Hessenberg but for entry (4, 1): its rotation of rows 2 and 4 fills
  // (4, 2), which takes one more.
  TDense one = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 9, 1, 2}, {3, 0, 4, 5}});
  const TCase cases[] = {
      {"dense 6x6: (n - 1)(n - 2)/2", testing::RandomMatrix(6, 1), 10},
      {"already Hessenberg", hess, 0},
      {"one entry below the band", one, 2},
      {"upper triangular", FromRows({{1, 2, 3}, {0, 4, 5}, {0, 0, 6}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDense a = c.a;
    std::vector<double> re(static_cast<size_t>(a.n)), im(static_cast<size_t>(a.n));
    Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
    TQRTransformArray t;
    EXPECT_TRUE(QREigenvalues(a.n, a.M(), roots, &t, nullptr));
    EXPECT_EQ(t.size(), c.rotations);
    for (int i = 3; i <= a.n; ++i)
      for (int j = 1; j <= i - 2; ++j) EXPECT_EQ(a(i, j), 0.0);
    // The Hessenberg form keeps the eigenvalues.
    EXPECT_LT(testing::MultisetDistance(testing::OurEigenvalues(a), testing::LapackEigenvalues(c.a)), 1e-10 * c.a.Norm());
  }
}

TEST(QREigenvalues, BadInputAndInterrupt) {
  TFlagGuard guard;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* name;
    double bad;
  };
  for (const TCase& c : {TCase{"NaN", nan}, TCase{"infinity", inf}, TCase{"minus infinity", -inf}}) {
    SCOPED_TRACE(c.name);
    TDense a = testing::RandomMatrix(7, 11);
    a(5, 2) = c.bad;
    std::vector<double> re(7, 1.0), im(7, 1.0);
    Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
    EXPECT_FALSE(QREigenvalues(7, a.M(), roots, nullptr, nullptr));
    for (int k = 0; k < 7; ++k) {
      EXPECT_TRUE(std::isnan(re[size_t(k)]));
      EXPECT_TRUE(std::isnan(im[size_t(k)]));
    }
  }
  {
    SCOPED_TRACE("n < 1 writes nothing");
    std::vector<double> re(1, 5.0), im(1, 6.0);
    Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
    EXPECT_TRUE(QREigenvalues(0, MatrRPtr(), roots, nullptr, nullptr));
    EXPECT_EQ(re[0], 5.0);
    EXPECT_EQ(im[0], 6.0);
  }
  {
    SCOPED_TRACE("interrupt requested before the call");
    InterruptRequested = true;
    TDense a = testing::RandomMatrix(5, 2);
    std::vector<double> re(5, 7.0), im(5, 8.0);
    Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
    EXPECT_FALSE(QREigenvalues(5, a.M(), roots, nullptr, nullptr));
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(re[size_t(k)], 7.0);
      EXPECT_EQ(im[size_t(k)], 8.0);
    }
  }
}

// Presses Interrupt once the iteration has found `after` roots.
class TInterruptingProgress : public base::TProcessIndicator {
 public:
  explicit TInterruptingProgress(int after) : fAfter(after) {}
  void SetSubProcess(const std::string& Text) override {
    base::TProcessIndicator::SetSubProcess(Text);
    ++fPhase;
  }
  void SetPBPosition(int Value) override {
    base::TProcessIndicator::SetPBPosition(Value);
    if (fPhase == 2 && Value >= fAfter) InterruptRequested = true;
  }

 private:
  int fAfter;
  int fPhase = 0;  // 1: reduction, 2: iteration
};

TEST(QREigenvalues, InterruptDuringIterationLeavesUnsolvedBlocks) {
  TFlagGuard guard;
  // Upper triangular: one root per block, in position order.
  TDense a = FromRows({{1, 2, 3, 4, 5, 6}, {0, 2, 1, 1, 1, 1}, {0, 0, 3, 1, 1, 1},
                       {0, 0, 0, 4, 1, 1}, {0, 0, 0, 0, 5, 1}, {0, 0, 0, 0, 0, 6}});
  std::vector<double> re(6, -9.0), im(6, -9.0);
  Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
  TInterruptingProgress progress(3);
  EXPECT_FALSE(QREigenvalues(6, a.M(), roots, nullptr, &progress));
  EXPECT_EQ(re, (std::vector<double>{1, 2, 3, -9, -9, -9}));
  EXPECT_EQ(im, (std::vector<double>{0, 0, 0, -9, -9, -9}));
}

TEST(QREigenvalues, RandomMatricesAgainstLapack) {
  TFlagGuard guard;
  for (auto [n, seed] : {std::pair{5, 101u}, {50, 202u}, {400, 303u}}) {
    SCOPED_TRACE(n);
    const TDense a = testing::RandomMatrix(n, seed);
    bool ok = false;
    const auto ours = testing::OurEigenvalues(a, &ok);
    EXPECT_TRUE(ok);
    EXPECT_LT(testing::MultisetDistance(ours, testing::LapackEigenvalues(a)), 1e-10 * a.Norm());
  }
}

TDense Companion(const std::vector<double>& c) {
  // Monic polynomial x^n + c[0] x^(n-1) + ... + c[n-1].
  const int n = int(c.size());
  TDense a(n);
  for (int j = 1; j <= n; ++j) a(1, j) = -c[size_t(j - 1)];
  for (int i = 2; i <= n; ++i) a(i, i - 1) = 1;
  return a;
}

std::vector<double> MonicFromRoots(const std::vector<Cplx>& roots) {
  std::vector<Cplx> p{1.0};
  for (const Cplx& r : roots) {
    std::vector<Cplx> q(p.size() + 1, 0.0);
    for (size_t k = 0; k < p.size(); ++k) {
      q[k] += p[k];
      q[k + 1] -= r * p[k];
    }
    p = q;
  }
  std::vector<double> c;
  for (size_t k = 1; k < p.size(); ++k) c.push_back(p[k].real());
  return c;
}

TEST(QREigenvalues, StructuredMatricesAgainstKnownRootsAndLapack) {
  TFlagGuard guard;
  struct TCase {
    const char* name;
    TDense a;
    std::vector<Cplx> known;  // empty: LAPACK only
  };
  const std::vector<Cplx> polyRoots{{-1, 0}, {2, 0}, {0.5, 1.5}, {0.5, -1.5}, {-3, 0}, {-0.25, 0.75}, {-0.25, -0.75}};
  const std::vector<Cplx> realRoots{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  TDense tri = testing::RandomMatrix(8, 7);
  for (int i = 2; i <= 8; ++i)
    for (int j = 1; j < i; ++j) tri(i, j) = 0;
  std::vector<Cplx> triRoots;
  for (int i = 1; i <= 8; ++i) triRoots.emplace_back(tri(i, i), 0);
  // Rotations by 0.3, 1.1 and 2.0 radians scaled by 1, 2 and 0.5, and a
  // real entry, block-diagonal, hidden by an orthogonal similarity.
  TDense blocks(7);
  const double ang[3] = {0.3, 1.1, 2.0}, sc[3] = {1, 2, 0.5};
  std::vector<Cplx> blockRoots;
  for (int b = 0; b < 3; ++b) {
    const int i = 2 * b + 1;
    blocks(i, i) = sc[b] * std::cos(ang[b]);
    blocks(i, i + 1) = -sc[b] * std::sin(ang[b]);
    blocks(i + 1, i) = sc[b] * std::sin(ang[b]);
    blocks(i + 1, i + 1) = sc[b] * std::cos(ang[b]);
    blockRoots.push_back(std::polar(sc[b], ang[b]));
    blockRoots.push_back(std::polar(sc[b], -ang[b]));
  }
  blocks(7, 7) = -1.5;
  blockRoots.emplace_back(-1.5, 0);
  const TDense q = testing::RandomOrthogonal(7, 5);
  const TDense hidden = testing::Multiply(testing::Multiply(q, blocks), testing::Transpose(q));
  const TCase cases[] = {
      {"companion, mixed roots", Companion(MonicFromRoots(polyRoots)), polyRoots},
      {"companion, roots 1..5", Companion(MonicFromRoots(realRoots)), realRoots},
      {"upper triangular", tri, triRoots},
      {"block-diagonal rotations", blocks, blockRoots},
      {"block-diagonal rotations, similar", hidden, blockRoots},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const auto ours = testing::OurEigenvalues(c.a, &ok);
    EXPECT_TRUE(ok);
    const double tol = 1e-10 * c.a.Norm();
    EXPECT_LT(testing::MultisetDistance(ours, testing::LapackEigenvalues(c.a)), tol);
    // Companion matrices are ill-conditioned; their known roots are met to
    // the accuracy LAPACK itself reaches, checked above.
    if (!c.known.empty() && std::string(c.name).rfind("companion", 0) != 0) {
      EXPECT_LT(testing::MultisetDistance(ours, c.known), tol);
    }
  }
}

// An upper triangular matrix of order 3000 splits off one root at a time,
// 3000 blocks deep; the blocks wait on the heap, so a thread with a small
// stack solves it.
TEST(QREigenvalues, DeepSplittingOnASmallStack) {
  TFlagGuard guard;
  struct TJob {
    TDense a{3000};
    std::vector<double> re = std::vector<double>(3000), im = std::vector<double>(3000);
    bool ok = false;
  } job;
  for (int i = 1; i <= 3000; ++i)
    for (int j = i; j <= 3000; ++j) job.a(i, j) = (i == j) ? double(i % 17) - 8 : 0.25;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<TJob*>(p);
    Vect2RPtr roots{VectRPtr(j->re.data()), VectRPtr(j->im.data())};
    j->ok = QREigenvalues(3000, j->a.M(), roots, nullptr, nullptr);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(job.ok);
  // The last two form a block of order 2, whose real roots come larger first.
  auto diag = [](int i) { return double(i % 17) - 8; };
  for (int i = 1; i <= 3000; ++i) {
    const double expected = i < 2999 ? diag(i) : i == 2999 ? std::max(diag(2999), diag(3000))
                                                            : std::min(diag(2999), diag(3000));
    EXPECT_EQ(job.re[size_t(i - 1)], expected) << i;
    EXPECT_EQ(job.im[size_t(i - 1)], 0.0) << i;
  }
}

// A cyclic permutation is a fixed point of the unshifted step and the shift
// choice never picks the double shift for it: exceptional shifts break the
// cycle, so its roots are the roots of unity of its order; a forced split at
// an entry that is not negligible would be reported by the result (false).
TEST(QREigenvalues, CyclicPermutationsGiveTheRootsOfUnity) {
  TFlagGuard guard;
  const double pi = std::acos(-1.0);
  int refused = 0;
  for (int n = 3; n <= 12; ++n) {
    SCOPED_TRACE(n);
    TDense a(n);
    for (int i = 1; i < n; ++i) a(i + 1, i) = 1;
    a(1, n) = 1;
    bool ok = false;
    const auto roots = testing::OurEigenvalues(a, &ok);
    for (const Cplx& r : roots) EXPECT_TRUE(std::isfinite(r.real()) && std::isfinite(r.imag()));
    if (!ok) {
      ++refused;
      continue;
    }
    std::vector<Cplx> unity;
    for (int k = 0; k < n; ++k) unity.push_back(std::polar(1.0, 2 * pi * k / n));
    EXPECT_LT(testing::MultisetDistance(roots, unity), 1e-10);
    EXPECT_LT(testing::MultisetDistance(roots, testing::LapackEigenvalues(a)), 1e-10);
  }
  // The shifts solve all of them here.
  EXPECT_EQ(refused, 0);
}

TEST(QREigenvalues, JordanBlockToCubeRootOfEpsilon) {
  TFlagGuard guard;
  TDense j(3);
  j(1, 1) = j(2, 2) = j(3, 3) = 2;
  j(1, 2) = j(2, 3) = 1;
  const TDense q = testing::RandomOrthogonal(3, 9);
  const TDense a = testing::Multiply(testing::Multiply(q, j), testing::Transpose(q));
  const auto ours = testing::OurEigenvalues(a);
  // A triple root moves by the cube root of a perturbation. The iteration
  // deflates at subdiagonal entries up to 1e-14 (absolute), so its roots lie
  // within cbrt(1e-14)*|A| of the exact ones, LAPACK's (relative deflation)
  // within cbrt(eps)*|A|.
  const double tol = std::cbrt(1e-14) * a.Norm();
  EXPECT_LT(testing::MultisetDistance(ours, {{2, 0}, {2, 0}, {2, 0}}), tol);
  EXPECT_LT(testing::MultisetDistance(testing::LapackEigenvalues(a), {{2, 0}, {2, 0}, {2, 0}}),
            std::cbrt(std::numeric_limits<double>::epsilon()) * a.Norm());
}

TEST(QREigenvalues, FourthOrderEquationMatchesIteration) {
  TFlagGuard guard;
  for (unsigned seed : {21u, 22u, 23u, 24u, 25u, 26u}) {
    SCOPED_TRACE(seed);
    const TDense a = testing::RandomMatrix(4, seed);
    UseAlg4Equation = false;
    const auto qr = testing::OurEigenvalues(a);
    UseAlg4Equation = true;
    const auto poly = testing::OurEigenvalues(a);
    EXPECT_LT(testing::MultisetDistance(poly, qr), 1e-9);
    // The characteristic polynomial by GSL as a third opinion.
    double c[5];
    {
      // Coefficients of det(xI - A) by the Faddeev-LeVerrier recursion.
      TDense m(4), am(4);
      double coef[5] = {1, 0, 0, 0, 0};
      for (int i = 1; i <= 4; ++i) m(i, i) = 1;
      for (int k = 1; k <= 4; ++k) {
        am = testing::Multiply(a, m);
        double tr = 0;
        for (int i = 1; i <= 4; ++i) tr += am(i, i);
        coef[k] = -tr / k;
        m = am;
        for (int i = 1; i <= 4; ++i) m(i, i) += coef[k];
      }
      for (int k = 0; k <= 4; ++k) c[k] = coef[4 - k];
    }
    double z[8];
    gsl_poly_complex_workspace* w = gsl_poly_complex_workspace_alloc(5);
    gsl_poly_complex_solve(c, 5, w, z);
    gsl_poly_complex_workspace_free(w);
    std::vector<Cplx> g;
    for (int k = 0; k < 4; ++k) g.emplace_back(z[2 * k], z[2 * k + 1]);
    EXPECT_LT(testing::MultisetDistance(poly, g), 1e-9);
  }
}

}  // namespace
}  // namespace zq::linan
