#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/ProcessIndicator.h"
#include "numerics/Gauss.h"
#include "numerics/ProfileMatrixSolver.h"
#include "numerics/RowMatrices.h"
#include "numerics/tests/DenseMatrix.h"
#include "numerics/tests/LapackRef.h"

using namespace zq::numerics;

namespace {
using zq::numerics::testing::TDense;

// A random system, well-conditioned or with its last row nearly a copy of
// the one before (condition about 1e9).
std::vector<double> RandomMatrix(std::mt19937& gen, int n, bool nearlySingular) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> A(static_cast<size_t>(n * n));
  for (auto& v : A) v = u(gen);
  for (int i = 0; i < n; ++i) A[size_t(i * n + i)] += nearlySingular ? 0 : 2;
  if (nearlySingular && n > 1)
    for (int j = 0; j < n; ++j) A[size_t((n - 1) * n + j)] = A[size_t((n - 2) * n + j)] + 1e-9 * u(gen);
  return A;
}

double RelativeError(const std::vector<double>& x, const std::vector<double>& ref) {
  double d = 0, r = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    d += (x[i] - ref[i]) * (x[i] - ref[i]);
    r += ref[i] * ref[i];
  }
  return std::sqrt(d / r);
}

class TCountingProgress : public zq::base::TProcessIndicator {
 public:
  std::vector<int> Positions;
  void SetPBPosition(int Value) override {
    Positions.push_back(Value);
    TProcessIndicator::SetPBPosition(Value);
  }
};
}  // namespace

TEST(Gauss, SolversAgreeWithLapack) {
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> u(-1, 1);
  for (bool nearlySingular : {false, true}) {
    for (int n : {1, 3, 10, 30}) {
      if (nearlySingular && n == 1) continue;
      const double tol = nearlySingular ? 1e-4 : 1e-12;
      std::vector<double> A = RandomMatrix(gen, n, nearlySingular), b(static_cast<size_t>(n));
      for (auto& v : b) v = u(gen);
      std::vector<double> ref = b;
      ASSERT_TRUE(zq_test::LapackSolve(n, A, ref));

      {  // GaussCalc with two right-hand sides: b and 2b
        TDense a(n, n, A), B(n, 2);
        for (int i = 1; i <= n; ++i) B.M[i][1] = b[size_t(i - 1)], B.M[i][2] = 2 * b[size_t(i - 1)];
        int ok = 0;
        GaussCalc(a.M, B.M, n, 2, ok, 1e-14);
        ASSERT_EQ(ok, 1);
        std::vector<double> x(static_cast<size_t>(n)), x2(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) x[size_t(i - 1)] = B.M[i][1], x2[size_t(i - 1)] = B.M[i][2] / 2;
        EXPECT_LT(RelativeError(x, ref), tol) << n << nearlySingular;
        EXPECT_LT(RelativeError(x2, ref), tol);
      }
      for (int variant = 0; variant < 3; ++variant) {  // Gauss-Jordan, its twin, the general solve
        TDense a(n, n, A);
        std::vector<double> x = b;
        int ok = 0;
        if (variant == 0) GaussJordanSolve(a.M, VectRPtr(x.data()), n, ok, 1e-14);
        if (variant == 1) GaussJordanSolveReg(a.M, VectRPtr(x.data()), n, ok, 1e-14, false);
        if (variant == 2) ok = ProfileMatrixSolver(n, a.M, VectRPtr(x.data()), 1e-14, {}, {}, pmsRowPivot);
        ASSERT_EQ(ok, 1) << variant;
        EXPECT_LT(RelativeError(x, ref), tol) << n << " " << nearlySingular << " " << variant;
      }
      {  // the validated store with a progress window
        PMCMatrix a = nullptr, B = nullptr;
        CreateMatrix(a, n, n);
        CreateMatrix(B, n, 1);
        MatrRPtr ta = MatrixRowTable(a), tb = MatrixRowTable(B);
        for (int i = 1; i <= n; ++i) {
          for (int j = 1; j <= n; ++j) ta[i][j] = A[size_t((i - 1) * n + j - 1)];
          tb[i][1] = b[size_t(i - 1)];
        }
        TCountingProgress progress;
        ASSERT_TRUE(GaussSolveMulti(a, B, &progress));
        EXPECT_EQ(progress.Positions.size(), size_t(n));
        tb = MatrixRowTable(B);
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) x[size_t(i - 1)] = tb[i][1];
        EXPECT_LT(RelativeError(x, ref), tol);
        DeleteMatrix(a);
        DeleteMatrix(B);
      }
    }
  }
}

TEST(Gauss, SingularAndInconsistentSystems) {
  {  // GaussCalc reports a singular matrix; NRhs = 0 only reduces A.
    TDense a(2, 2, {1, 2, 2, 4});
    int ok = 1;
    GaussCalc(a.M, MatrRPtr(), 2, 0, ok, 1e-12);
    EXPECT_EQ(ok, 0);
    TDense c(2, 2, {2, 0, 0, 4});
    GaussCalc(c.M, MatrRPtr(), 2, 0, ok, 1e-12);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(c.M[2][2], 1);
  }
  {  // a dependent equation with a consistent right-hand side is tolerated
    TDense a(2, 2, {1, 2, 2, 4});
    std::vector<double> b{3, 6};
    int ok = 0;
    GaussJordanSolve(a.M, VectRPtr(b.data()), 2, ok, 1e-12);
    EXPECT_EQ(ok, 1);
    EXPECT_DOUBLE_EQ(b[0], 3);  // x1 + 2 x2 = 3 with x2 left at what b held (0)
  }
  {  // an inconsistent system fails, whatever the sign of the residual
    for (double b2 : {7.0, 5.0}) {
      TDense a(2, 2, {1, 2, 2, 4});
      std::vector<double> b{3, b2};
      int ok = 1;
      GaussJordanSolve(a.M, VectRPtr(b.data()), 2, ok, 1e-12);
      EXPECT_EQ(ok, 0) << b2;
      TDense s(2, 2, {1, 2, 2, 4});
      std::vector<double> bs{3, b2};
      GaussJordanSolveReg(s.M, VectRPtr(bs.data()), 2, ok, 1e-12, true);
      EXPECT_EQ(ok, 0) << b2;
    }
  }
  {  // the regularising form goes on with 100*b as the pivot
    TDense a(2, 2, {1, 2, 2, 4});
    std::vector<double> b{3, 7};
    int ok = 0;
    GaussJordanSolveReg(a.M, VectRPtr(b.data()), 2, ok, 1e-12, false);
    EXPECT_EQ(ok, 1);
    // After the first step row 2 is (0, 0 | -0.5); its pivot becomes -50.
    EXPECT_DOUBLE_EQ(b[1], 0.01);
    EXPECT_TRUE(std::isfinite(b[0]));
  }
  {  // GaussSolveMulti: singular A, wrong B, non-square A
    PMCMatrix a = nullptr, B = nullptr;
    CreateMatrix(a, 2, 2);
    CreateMatrix(B, 2, 2);
    DoEmatrix(B);
    EXPECT_FALSE(GaussSolveMulti(a, B));
    LetMatrixBeThis(B, 3, 2);
    DoEmatrix(a);
    EXPECT_FALSE(GaussSolveMulti(a, B));
    LetMatrixBeThis(a, 2, 3);
    EXPECT_THROW(GaussSolveMulti(a, B), zq::EFatalError);
    DeleteMatrix(a);
    DeleteMatrix(B);
  }
}

TEST(Gauss, InverseThroughTheValidatedStore) {
  PMCMatrix a = nullptr, B = nullptr;
  CreateMatrix(a, 3, 3);
  CreateMatrix(B, 3, 3);
  const double values[3][3] = {{4, 7, 2}, {3, 6, 1}, {2, 5, 3}};
  MatrRPtr t = MatrixRowTable(a);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t[i][j] = values[i - 1][j - 1];
  DoEmatrix(B);
  ASSERT_TRUE(GaussSolveMulti(a, B));
  MatrRPtr inv = MatrixRowTable(B);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += values[i - 1][k - 1] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-14);
    }
  DeleteMatrix(a);
  DeleteMatrix(B);
}

TEST(Gauss, RectangularReductions) {
  {  // two equal equations: the second is dependent, moved to the end and counted
    TDense a(3, 3, {1, 1, 0, 1, 1, 0, 0, 1, 1});
    std::vector<double> b{2, 2, 3};
    const VectRPtr third = a.M[3];
    std::vector<int32_t> colRow(3);
    int dependent = -1;
    GaussJordanColumnPivot(a.M, VectRPtr(b.data()), VectIPtr(), VectIPtr(colRow.data()), 3, 3, dependent);
    EXPECT_EQ(dependent, 1);
    EXPECT_EQ(a.M[2], third);  // the third equation moved up
    EXPECT_EQ(std::count(colRow.begin(), colRow.end(), 0), 1);
    // Every chosen column is a unit column over the two active rows.
    for (int c = 1; c <= 3; ++c) {
      if (!colRow[size_t(c - 1)]) continue;
      for (int r = 1; r <= 2; ++r) EXPECT_NEAR(a.M[r][c], r == colRow[size_t(c - 1)] ? 1 : 0, 1e-15);
    }
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(a.M[3][c], 0);  // the dependent row was reduced to nothing
    EXPECT_EQ(b[2], 0);
    // The solution with the free unknown at 0 satisfies the equations.
    std::vector<double> x(3, 0.0);
    for (int c = 1; c <= 3; ++c)
      if (colRow[size_t(c - 1)]) x[size_t(c - 1)] = b[size_t(colRow[size_t(c - 1)] - 1)];
    EXPECT_NEAR(x[0] + x[1], 2, 1e-15);
    EXPECT_NEAR(x[1] + x[2], 3, 1e-15);
  }
  {  // exclusions and weights steer the choice
    TDense a(1, 3, {1, 2, 3});
    std::vector<double> b{6};
    std::vector<int32_t> excluded{0, 0, 1}, colRow(3);
    int dependent = 0;
    GaussJordanColumnPivot(a.M, VectRPtr(b.data()), VectIPtr(excluded.data()), VectIPtr(colRow.data()), 1, 3,
                           dependent);
    EXPECT_EQ(colRow, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(b[0], 3);
    TDense w(1, 3, {1, 2, 3});
    std::vector<double> weights{10, 1, 1}, bw{6};
    GaussJordanColumnPivot(w.M, VectRPtr(bw.data()), VectIPtr(), VectIPtr(colRow.data()), 1, 3, dependent,
                           VectRPtr(weights.data()));
    EXPECT_EQ(colRow, (std::vector<int32_t>{1, 0, 0}));
  }
  {  // full pivoting picks the largest element first and stops at 1e-4
    TDense a(2, 2, {1, 2, 3, 6.00001});
    std::vector<double> b{1, 1};
    std::vector<int32_t> colRow(2), rowUsed(2, 0);
    int count = 7;
    GaussJordanFullPivot(a.M, VectRPtr(b.data()), VectIPtr(), VectIPtr(colRow.data()), VectIPtr(rowUsed.data()), 2,
                         2, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(colRow[1], 2);  // 6.00001 in row 2, column 2
    EXPECT_EQ(colRow[0], 0);  // the rest is below 1e-4
    EXPECT_EQ(rowUsed, (std::vector<int32_t>{0, 1}));
  }
}

namespace {
// Gauss-Jordan elimination as written out for GaussCalc: pivot, exchange,
// divide the pivot row, clear the column above and below.
int PlainGaussJordan(std::vector<std::vector<double>>& a, std::vector<std::vector<double>>& b, double eps) {
  const size_t n = a.size();
  for (size_t i = 0; i < n; ++i) {
    size_t c = i;
    for (size_t r = i + 1; r < n; ++r)
      if (std::fabs(a[r][i]) > std::fabs(a[c][i])) c = r;
    if (std::fabs(a[c][i]) <= eps) return 0;
    std::swap(a[c], a[i]);
    std::swap(b[c], b[i]);
    const double d = a[i][i];
    for (size_t k = i; k < n; ++k) a[i][k] /= d;
    for (auto& v : b[i]) v /= d;
    for (size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double e = a[j][i];
      for (size_t k = i; k < n; ++k) a[j][k] -= a[i][k] * e;
      for (size_t k = 0; k < b[j].size(); ++k) b[j][k] -= b[i][k] * e;
    }
  }
  return 1;
}
}  // namespace

TEST(Gauss, GaussCalcMatchesPlainGaussJordan) {
  // Sizes on both sides of the panel width, three right-hand sides; a row
  // that depends on two others must fail the same way.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n : {4, 63, 150, 230}) {
    for (bool dependent : {false, true}) {
      std::vector<double> A = RandomMatrix(gen, n, false);
      if (dependent && n > 3)
        for (int j = 0; j < n; ++j)
          A[size_t(n - 1) * n + j] = A[size_t(1) * n + j] - 0.5 * A[size_t(2) * n + j];
      std::vector<std::vector<double>> pa(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
      std::vector<std::vector<double>> pb(static_cast<size_t>(n), std::vector<double>(3));
      TDense a(n, n, A), B(n, 3);
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) pa[size_t(i - 1)][size_t(j - 1)] = A[size_t(i - 1) * n + size_t(j - 1)];
        for (int k = 1; k <= 3; ++k) B.M[i][k] = pb[size_t(i - 1)][size_t(k - 1)] = u(gen);
      }
      const int plainOk = PlainGaussJordan(pa, pb, 1e-10);
      int ok = -1;
      GaussCalc(a.M, B.M, n, 3, ok, 1e-10);
      ASSERT_EQ(ok, plainOk) << n << " " << dependent;
      ASSERT_EQ(ok, dependent ? 0 : 1);
      if (!ok) continue;
      double worst = 0, scale = 0;
      bool identity = true;
      for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= 3; ++k) {
          worst = std::max(worst, std::fabs(B.M[i][k] - pb[size_t(i - 1)][size_t(k - 1)]));
          scale = std::max(scale, std::fabs(pb[size_t(i - 1)][size_t(k - 1)]));
        }
        for (int j = 1; j <= n; ++j) identity = identity && a.M[i][j] == (i == j ? 1.0 : 0.0);
      }
      EXPECT_LT(worst, 1e-11 * scale) << n;
      EXPECT_TRUE(identity) << n;
    }
  }
}

TEST(Gauss, GaussCalcWithNonFiniteEntriesFailsOrPassesAsThePlainReduction) {
  // A NaN or an infinity spreads through the plain steps (a NaN times a zero
  // multiplier is a NaN), and a NaN pivot never counts as too small: the
  // success flag and the numbers must be those of the step-by-step form.
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct TCase {
    int n;
    std::vector<double> a;
  };
  std::vector<TCase> cases = {
      {2, {1, nan, 0, 0}},           // the plain steps pass: the NaN reaches row 2
      {2, {nan, 1, 0, 1}},           // a NaN diagonal stays the pivot
      {2, {0, 1, nan, 0}},           // a NaN below a zero diagonal is not chosen
      {3, {inf, 1, 2, 1, 3, 1, 2, 1, 4}},
      {3, {1, 2, 3, 2, 4, 6, 1, 1, -inf}},
  };
  {  // one NaN in a system wider than a panel
    std::mt19937 gen(11);
    std::vector<double> big = RandomMatrix(gen, 70, false);
    big[size_t(5) * 70 + 40] = nan;
    cases.push_back({70, big});
  }
  auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
  for (size_t t = 0; t < cases.size(); ++t) {
    const int n = cases[t].n;
    std::vector<std::vector<double>> pa(static_cast<size_t>(n)), pb(static_cast<size_t>(n));
    TDense a(n, n, cases[t].a), B(n, 1);
    for (int i = 1; i <= n; ++i) {
      pa[size_t(i - 1)].assign(cases[t].a.begin() + (i - 1) * n, cases[t].a.begin() + i * n);
      pb[size_t(i - 1)] = {double(i)};
      B.M[i][1] = double(i);
    }
    const int plainOk = PlainGaussJordan(pa, pb, 1e-12);
    int ok = -1;
    GaussCalc(a.M, B.M, n, 1, ok, 1e-12);
    EXPECT_EQ(ok, plainOk) << "case " << t;
    for (int i = 1; i <= n; ++i) EXPECT_TRUE(same(B.M[i][1], pb[size_t(i - 1)][0])) << "case " << t << " row " << i;
  }
}
