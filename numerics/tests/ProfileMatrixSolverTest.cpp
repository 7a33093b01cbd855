/*
 * Checks ProfileMatrixSolver, which factorises a matrix in place and replaces the right-hand side
 * by the solution, for full, banded, irregular and symmetric storage. Small systems are worked by
 * hand, and larger random ones are compared with a dense LAPACK solve of the same numbers. First
 * and last give the column range of each row; empty ones mean a full matrix. The flags choose row
 * and column pivoting, symmetric treatment or reuse of an earlier factorisation, which needs the
 * permutations that the first call stored. Since matrix and right-hand side are both consumed,
 * each comparison starts from fresh copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/ProfileMatrixSolver.h"
#include "numerics/RowMatrices.h"
#include "numerics/tests/DenseMatrix.h"
#include "numerics/tests/LapackRef.h"

using namespace zq::numerics;

namespace {
using zq::numerics::testing::TDense;
struct TVec {
  std::vector<double> v;
  explicit TVec(std::vector<double> x) : v(std::move(x)) {}
  // The pointer refers to v's own storage and is indexed from 1, so v must not be resized while it
  // is in use.
  VectRPtr P() { return VectRPtr(v.data()); }
};
}  // namespace

TEST(ProfileMatrixSolver, SmallSystems) {
  {
    TDense a(2, 2, {2, 1, 1, 3});
    TVec b({3, 4});
    EXPECT_TRUE(ProfileMatrixSolver(2, a.M, b.P(), 0, {}, {}, pmsRowPivot));
    EXPECT_NEAR(b.v[0], 1, 1e-15);
    EXPECT_NEAR(b.v[1], 1, 1e-15);
  }
  {
    TDense a(2, 2, {2, 1, 1, 3});
    TVec b({3, 4});
    // The matrix is replaced by its Cholesky factor: l11 = sqrt(2), l21 = 1 / sqrt(2), l22 =
    // sqrt(3 - 1/2) = sqrt(2.5).
    EXPECT_TRUE(ProfileMatrixSolver(2, a.M, b.P(), 0, {}, {}, pmsSymmetric));
    EXPECT_NEAR(a.M[1][1], std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(a.M[2][2], std::sqrt(2.5), 1e-15);
    EXPECT_NEAR(b.v[0], 1, 1e-15);
    EXPECT_NEAR(b.v[1], 1, 1e-15);
  }
  {
    TDense a(2, 2, {1, 2, 2, 1});
    // The second pivot is 1 - 2 * 2 = -3. It is stored as -sqrt(3): the root of its size, with the
    // sign of the pivot kept on the diagonal.
    EXPECT_EQ(SignedCholeskyDecompose(2, a.M, {}), -1);
    EXPECT_EQ(a.M[1][1], 1);
    EXPECT_NEAR(a.M[2][2], -std::sqrt(3.0), 1e-15);
    TVec b({3, 3});
    // False runs the forward pass and true the backward pass, in this order. By hand: 3 - 2 * 3 =
    // -3, divided by the pivot -3 gives x2 = 1, then x1 = 3 - 2 * 1 = 1.
    SignedCholeskySubstitute(2, a.M, false, b.P(), {});
    SignedCholeskySubstitute(2, a.M, true, b.P(), {});
    EXPECT_NEAR(b.v[0], 1, 1e-15);
    EXPECT_NEAR(b.v[1], 1, 1e-15);
    TDense a2(2, 2, {1, 2, 2, 1});
    TVec b2({3, 3});
    EXPECT_TRUE(ProfileMatrixSolver(2, a2.M, b2.P(), 0, {}, {}, pmsSymmetric));
    EXPECT_NEAR(b2.v[1], 1, 1e-15);
  }
  {
    TDense a(2, 2, {1, 0, 2, 0});  // zero column
    TVec b({1, 2});
    // Column 2 offers no pivot in any row, so row exchanges cannot help.
    EXPECT_FALSE(ProfileMatrixSolver(2, a.M, b.P(), 0, {}, {}, pmsRowPivot));
  }
  {
    TDense a(2, 2, {1, 0, 0, 1e-9});
    TVec b({1, 1});
    // The second pivot 1e-9 is not zero, but it lies below the tolerance 1e-8 and is refused.
    EXPECT_FALSE(ProfileMatrixSolver(2, a.M, b.P(), 1e-8, {}, {}, pmsRowPivot));
  }
  {
    // Symmetric with a zero pivot: false, and the void unknown comes back 0.
    TDense a(2, 2, {1, 0, 0, 0});
    TVec b({2, 5});
    EXPECT_FALSE(ProfileMatrixSolver(2, a.M, b.P(), 0, {}, {}, pmsSymmetric));
    EXPECT_EQ(b.v[0], 2);
    EXPECT_EQ(b.v[1], 0);
  }
  EXPECT_FALSE(ProfileMatrixSolver(2, MatrRPtr(), VectRPtr(), 0, {}, {}, pmsRowPivot));
}

TEST(ProfileMatrixSolver, UnderdeterminedWithColumnPivoting) {
  // x1 + 2 x2 + 10 x3 = 13, x2 + x3 = 2: three unknowns, two equations.
  for (bool withColPerm : {true, false}) {
    TDense a(2, 3, {1, 2, 10, 0, 1, 1});
    // The vector needs room for three unknowns although there are only two equations; the 99 is
    // filler that the solution replaces.
    TVec b({13, 2, 99});
    // Without colPerm the solver still has to return the unknowns in their original order, which
    // the equations below confirm.
    std::vector<int32_t> rowPerm(2), colPerm(3);
    EXPECT_TRUE(ProfileMatrixSolver(2, a.M, b.P(), 0, {}, {}, pmsRowPivot | pmsColumnPivot, VectIPtr(rowPerm.data()),
                                    withColPerm ? VectIPtr(colPerm.data()) : VectIPtr(), 3));
    // The solution satisfies the equations and one unknown is 0.
    EXPECT_NEAR(b.v[0] + 2 * b.v[1] + 10 * b.v[2], 13, 1e-12);
    EXPECT_NEAR(b.v[1] + b.v[2], 2, 1e-12);
    // Eliminating x3 with the pivot 10 leaves -0.1 x1 + 0.8 x2 = 0.7. The larger coefficient makes
    // x2 the next pivot, the free x1 is set to 0, and x2 = 0.875, x3 = 1.125 follow.
    EXPECT_EQ(std::count(b.v.begin(), b.v.end(), 0.0), 1);
    if (withColPerm) {
      EXPECT_EQ(colPerm[0], 3);  // the largest element of row 1 went first
    }
  }
}

TEST(ProfileMatrixSolver, AgreesWithLapack) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n : {1, 2, 5, 17, 40}) {
    for (int flags : {int(pmsRowPivot), pmsRowPivot | pmsColumnPivot}) {
      std::vector<double> A(static_cast<size_t>(n * n)), b(static_cast<size_t>(n)), c(static_cast<size_t>(n * 3));
      for (auto& v : A) v = u(gen);
      for (int i = 0; i < n; ++i) A[size_t(i * n + i)] += 0.5;
      for (auto& v : b) v = u(gen);
      for (auto& v : c) v = u(gen);
      std::vector<double> ref = b;
      // The reference has to exist before anything can be compared, hence an assertion that stops
      // the test.
      ASSERT_TRUE(zq_test::LapackSolve(n, A, ref));
      TDense a(n, n, A);
      TVec x(b);
      std::vector<int32_t> rowPerm(static_cast<size_t>(n));
      ASSERT_TRUE(ProfileMatrixSolver(n, a.M, x.P(), 1e-14, {}, {}, flags, VectIPtr(rowPerm.data())));
      for (int i = 0; i < n; ++i) EXPECT_NEAR(x.v[size_t(i)], ref[size_t(i)], 1e-10 * (1 + std::fabs(ref[size_t(i)])));

      // Three right-hand sides as matrix columns.
      std::vector<double> refC = c;  // column-major for LAPACK
      ASSERT_TRUE(zq_test::LapackSolve(n, A, refC, 3));
      TDense a2(n, n, A);
      TDense B(n, 3);
      // The matrix form keeps right-hand side k in column k of B, whereas c stores the three one
      // after another, n values each.
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) B.M[i][k] = c[size_t((k - 1) * n + i - 1)];
      ASSERT_TRUE(ProfileMatrixSolver(n, a2.M, B.M, 3, 1e-14, {}, {}, flags));
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(B.M[i][k], refC[size_t((k - 1) * n + i - 1)], 1e-9);
    }
  }
}

TEST(ProfileMatrixSolver, ReplayOfAFactorisation) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 8;
  std::vector<double> A(n * n), b1(n), b2(n);
  for (auto& v : A) v = u(gen);
  for (auto& v : b1) v = u(gen);
  for (auto& v : b2) v = u(gen);
  std::vector<double> ref = b2;
  ASSERT_TRUE(zq_test::LapackSolve(n, A, ref));
  TDense a(n, n, A);
  std::vector<int32_t> rowPerm(n), colPerm(n);
  TVec x1(b1), x2(b2);
  const int flags = pmsRowPivot | pmsColumnPivot;
  ASSERT_TRUE(ProfileMatrixSolver(n, a.M, x1.P(), 0, {}, {}, flags, VectIPtr(rowPerm.data()), VectIPtr(colPerm.data())));
  // The second call finds the factors in a.M and repeats the recorded row and column exchanges on
  // x2 only, so matrix and permutations must be left as the first call made them.
  ASSERT_TRUE(ProfileMatrixSolver(n, a.M, x2.P(), 0, {}, {}, flags | pmsFactorised, VectIPtr(rowPerm.data()),
                                  VectIPtr(colPerm.data())));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x2.v[size_t(i)], ref[size_t(i)], 1e-10);
}

TEST(ProfileMatrixSolver, BandedProfileWithFill) {
  // A banded unsymmetric system on a row profile, solved with row pivoting
  // (rows widen as fill arises), against the dense solve.
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 30;
  MatrRPtr M;
  VectIPtr first, last;
  // The ranges in first and last are set up along with the rows, and the loops below write only
  // inside them; dense keeps zeros elsewhere.
  AllocProfileMatrix(M, n, n, 4, first, last);
  std::vector<double> dense(n * n, 0.0), b(n);
  for (int i = 1; i <= n; ++i)
    for (int j = first[i]; j <= last[i]; ++j) {
      double v = u(gen) + (i == j ? 0.1 : 0);
      M[i][j] = v;
      dense[size_t((i - 1) * n + j - 1)] = v;
    }
  for (auto& v : b) v = u(gen);
  std::vector<double> ref = b;
  ASSERT_TRUE(zq_test::LapackSolve(n, dense, ref));
  TVec x(b);
  ASSERT_TRUE(ProfileMatrixSolver(n, M, x.P(), 1e-14, first, last, pmsRowPivot));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x.v[size_t(i)], ref[size_t(i)], 1e-9 * (1 + std::fabs(ref[size_t(i)])));
  FreeProfileMatrix(M, n, first, last, false);
}

TEST(ProfileMatrixSolver, SymmetricProfileAndIndefinite) {
  // A symmetric indefinite banded matrix on a symmetric profile.
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 25;
  MatrRPtr M;
  VectIPtr first;
  // Passing the same vector for first and last asks for a symmetric profile, in which each row is
  // stored from first[i] up to the diagonal.
  AllocProfileMatrix(M, n, n, 6, first, first);
  std::vector<double> dense(n * n, 0.0), b(n);
  for (int i = 1; i <= n; ++i)
    for (int j = first[i]; j <= i; ++j) {
      // The diagonal alternates between values near 4 and -4, which makes the matrix indefinite,
      // so an ordinary Cholesky factorisation would meet the root of a negative number.
      double v = u(gen) + (i == j ? (i % 2 ? 4 : -4) : 0);
      M[i][j] = v;
      // M holds only the lower triangle, while the dense reference needs both halves.
      dense[size_t((i - 1) * n + j - 1)] = dense[size_t((j - 1) * n + i - 1)] = v;
    }
  for (auto& v : b) v = u(gen);
  std::vector<double> ref = b;
  ASSERT_TRUE(zq_test::LapackSolve(n, dense, ref));
  TVec x(b);
  // A first without a last marks the profile as symmetric even with flags 0.
  ASSERT_TRUE(ProfileMatrixSolver(n, M, x.P(), 0, first, VectIPtr(), 0));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x.v[size_t(i)], ref[size_t(i)], 1e-9);
  // The factor is kept: flag 4 solves another right-hand side.
  TVec y(b);
  ASSERT_TRUE(ProfileMatrixSolver(n, M, y.P(), 0, first, first, pmsFactorised));
  // Both solutions come from the same factor by the same operations, so they must be equal to the
  // last bit.
  EXPECT_EQ(x.v, y.v);
  // A symmetric profile cannot serve a rectangular solve.
  EXPECT_FALSE(ProfileMatrixSolver(n, M, y.P(), 0, first, VectIPtr(), pmsRowPivot, {}, {}, n + 1));
  FreeProfileMatrix(M, n, first, first, false);
}

TEST(ProfileMatrixSolver, IrregularProfileWithPivoting) {
  // Rows of random ranges around the diagonal, small diagonals so that rows
  // are exchanged, against the dense solve.
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> reach(0, 6);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 120;
    VectIPtr first, last;
    AllocIntVec(first, n);
    AllocIntVec(last, n);
    for (int i = 1; i <= n; ++i) {
      // Each row reaches 0 to 6 columns to either side, clipped to the matrix, so the diagonal is
      // always inside its range.
      first[i] = std::max(1, i - reach(gen));
      last[i] = std::min(n, i + reach(gen));
    }
    MatrRPtr M;
    // With -1 as the width the ranges already in first and last are used.
    AllocProfileMatrix(M, n, n, -1, first, last);
    std::vector<double> dense(n * n, 0.0), b(n);
    for (int i = 1; i <= n; ++i)
      for (int j = first[i]; j <= last[i]; ++j) {
        double v = u(gen) * (i == j ? 0.05 : 1);
        M[i][j] = v;
        dense[size_t((i - 1) * n + j - 1)] = v;
      }
    for (auto& v : b) v = u(gen);
    std::vector<double> ref = b;
    // A matrix that LAPACK finds singular gives no reference, so the trial is skipped.
    if (!zq_test::LapackSolve(n, dense, ref)) continue;
    TVec x(b);
    std::vector<int32_t> rowPerm(n);
    ASSERT_TRUE(ProfileMatrixSolver(n, M, x.P(), 1e-15, first, last, pmsRowPivot, VectIPtr(rowPerm.data())));
    double err = 0, scale = 0;
    for (int i = 0; i < n; ++i) {
      err = std::max(err, std::fabs(x.v[size_t(i)] - ref[size_t(i)]));
      scale = std::max(scale, std::fabs(ref[size_t(i)]));
    }
    EXPECT_LT(err, 1e-8 * (1 + scale)) << trial;
    // A sorted permutation would mean that pivoting never took place and the trial had missed its
    // purpose.
    EXPECT_FALSE(std::is_sorted(rowPerm.begin(), rowPerm.end())) << "no rows were exchanged";
    FreeProfileMatrix(M, n, first, last, false);
  }
}

TEST(ProfileMatrixSolver, LargeDenseSystemsMatchTheStepByStepElimination) {
  // Large full systems are eliminated in panels; the same system given with
  // a full-width row profile goes step by step. Factors, row order and
  // solution must be the same numbers, and agree with LAPACK.
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1, 1);
  struct Case {
    int n, m;
    double zeros;  // share of entries set to zero
  };
  // The cases are a full square system, one with about 60 percent zeros, one with more rows than
  // columns, and a smaller square one.
  for (const Case& t : {Case{150, 150, 0.0}, Case{131, 131, 0.6}, Case{140, 120, 0.0}, Case{97, 97, 0.0}}) {
    const int n = t.n, m = t.m;
    // The vector carries n right-hand side values in and m unknowns out, so it needs the larger of
    // the two lengths.
    std::vector<double> A(size_t(n) * size_t(m)), b(static_cast<size_t>(std::max(n, m))), c(size_t(n) * 3);
    // The first draw, mapped to 0..1, decides whether the entry is zero; a share of 0.0 keeps
    // every entry.
    for (auto& v : A) v = (u(gen) + 1) / 2 < t.zeros ? 0.0 : u(gen);
    for (auto& v : b) v = u(gen);
    for (auto& v : c) v = u(gen);
    std::vector<int32_t> first(static_cast<size_t>(n), 1), last(static_cast<size_t>(n), m);
    for (int nrhs : {0, 3}) {
      TDense blocked(n, m, A), stepwise(n, m, A);
      TDense Bb(std::max(n, m), 3), Bs(std::max(n, m), 3);
      std::vector<double> xb = b, xs = b;
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) Bb.M[i][k] = Bs.M[i][k] = c[size_t((i - 1) * 3 + k - 1)];
      std::vector<int32_t> permB(static_cast<size_t>(n)), permS(static_cast<size_t>(n));
      // Copies let each pass start from the untouched full-width profile, whatever the solver does
      // to the ranges.
      std::vector<int32_t> f = first, l = last;
      bool okB, okS;
      if (nrhs == 0) {
        okB = ProfileMatrixSolver(n, blocked.M, VectRPtr(xb.data()), 1e-14, {}, {}, pmsRowPivot,
                                  VectIPtr(permB.data()), {}, m);
        okS = ProfileMatrixSolver(n, stepwise.M, VectRPtr(xs.data()), 1e-14, VectIPtr(f.data()), VectIPtr(l.data()),
                                  pmsRowPivot, VectIPtr(permS.data()), {}, m);
      } else {
        okB = ProfileMatrixSolver(n, blocked.M, Bb.M, 3, 1e-14, {}, {}, pmsRowPivot, VectIPtr(permB.data()), {}, m);
        okS = ProfileMatrixSolver(n, stepwise.M, Bs.M, 3, 1e-14, VectIPtr(f.data()), VectIPtr(l.data()), pmsRowPivot,
                                  VectIPtr(permS.data()), {}, m);
      }
      ASSERT_TRUE(okB && okS) << n << " " << nrhs;
      EXPECT_EQ(permB, permS) << n;
      // One flag stands for up to 150 * 150 = 22500 elements, so a mismatch gives a single message
      // and ends the loops.
      bool same = true;
      for (int i = 1; i <= n && same; ++i)
        for (int j = 1; j <= m && same; ++j) same = blocked.M[i][j] == stepwise.M[i][j];
      EXPECT_TRUE(same) << "factors " << n << " " << nrhs;
      if (nrhs == 0) {
        EXPECT_EQ(xb, xs) << n;
      } else {
        for (int i = 1; i <= m; ++i)
          for (int k = 1; k <= 3; ++k) EXPECT_EQ(Bb.M[i][k], Bs.M[i][k]) << i << "," << k;
      }
      // The LAPACK reference is a square solve, so the rectangular case is checked only by
      // comparing the two ways with each other.
      if (n == m && nrhs == 0) {
        std::vector<double> ref(b.begin(), b.begin() + n);
        ASSERT_TRUE(zq_test::LapackSolve(n, A, ref));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(xb[size_t(i)], ref[size_t(i)], 1e-8 * (1 + std::fabs(ref[size_t(i)])));
      }
    }
  }
  // A dependent row: both ways fail, at the same step.
  const int n = 100;
  std::vector<double> A(size_t(n) * n);
  for (auto& v : A) v = u(gen);
  // Row 70, counted from 0, is twice row 5. Elimination reduces it to rounding noise, and the
  // pivot left at the end falls below 1e-10.
  for (int j = 0; j < n; ++j) A[size_t(70) * n + j] = 2 * A[size_t(5) * n + j];
  std::vector<int32_t> first(static_cast<size_t>(n), 1), last(static_cast<size_t>(n), n);
  TDense blocked(n, n, A), stepwise(n, n, A);
  std::vector<double> xb(static_cast<size_t>(n), 1.0), xs = xb;
  EXPECT_FALSE(ProfileMatrixSolver(n, blocked.M, VectRPtr(xb.data()), 1e-10, {}, {}, pmsRowPivot));
  EXPECT_FALSE(ProfileMatrixSolver(n, stepwise.M, VectRPtr(xs.data()), 1e-10, VectIPtr(first.data()),
                                   VectIPtr(last.data()), pmsRowPivot));
  EXPECT_EQ(xb, xs);

  // A NaN in a pivot row reaches every row with a nonzero multiplier and
  // later the pivots: both ways fail at the same step, with the right-hand
  // side transformed alike (the rest of A is partly transformed, differently
  // by design). A NaN in the right-hand side alone leaves the factors alone.
  auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
  // The value -1 puts the NaN into the right-hand side; 0 and 40 put it into column 60 of that row
  // of the matrix.
  for (int nanRow : {-1, 0, 40}) {
    std::vector<double> C(size_t(n) * n);
    for (auto& v : C) v = u(gen);
    for (int i = 0; i < n; ++i) C[size_t(i) * n + i] += 4;  // the diagonal pivots
    // As 0 * NaN is NaN, the two ways agree here only if they treat rows with a zero multiplier
    // alike.
    for (int i = 1; i < n; i += 3) C[size_t(i) * n] = 0;      // zero multipliers of step 1
    if (nanRow >= 0) C[size_t(nanRow) * n + 60] = std::nan("");
    TDense cb(n, n, C), cs(n, n, C);
    std::vector<double> yb(static_cast<size_t>(n), 1.0);
    if (nanRow < 0) yb[7] = std::nan("");
    std::vector<double> ys = yb;
    const bool okB = ProfileMatrixSolver(n, cb.M, VectRPtr(yb.data()), 1e-10, {}, {}, pmsRowPivot);
    const bool okS = ProfileMatrixSolver(n, cs.M, VectRPtr(ys.data()), 1e-10, VectIPtr(first.data()),
                                         VectIPtr(last.data()), pmsRowPivot);
    EXPECT_EQ(okB, nanRow < 0) << nanRow;
    EXPECT_EQ(okS, nanRow < 0) << nanRow;
    bool equal = true;
    for (int i = 1; i <= n; ++i) {
      equal = equal && same(yb[size_t(i - 1)], ys[size_t(i - 1)]);
      if (okB)
        for (int j = 1; j <= n; ++j) equal = equal && same(cb.M[i][j], cs.M[i][j]);
    }
    EXPECT_TRUE(equal) << nanRow;
  }
}
