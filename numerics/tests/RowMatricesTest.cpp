#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "numerics/RowMatrices.h"
#include "platform/rtl/Files.h"

using namespace zq::numerics;

namespace {
// A dense copy of a row-pointer matrix, read through ElementRef.
std::vector<std::vector<double>> Dense(MatrRPtr M, int Rows, int Cols, VectIPtr First, VectIPtr Last) {
  std::vector<std::vector<double>> d(size_t(Rows), std::vector<double>(size_t(std::abs(Cols))));
  for (int i = 1; i <= Rows; ++i)
    for (int j = 1; j <= std::abs(Cols); ++j) d[size_t(i - 1)][size_t(j - 1)] = ElementRef(M, i, j, Cols, First, Last);
  return d;
}
}  // namespace

TEST(RowMatrices, VectorsAndPermutations) {
  VectRPtr a, b;
  AllocVec(a, 0);
  EXPECT_FALSE(a);
  AllocVec(a, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(a[i], 0);
  a[1] = 1, a[2] = -2, a[3] = 3;
  AllocVecCopy(b, 3, a);
  EXPECT_EQ(b[2], -2);
  EXPECT_EQ(DotProduct(a, b, 3), 14);
  EXPECT_EQ(SumOfSquares(a, 3), 14);
  EXPECT_EQ(SumOfAbs(a, 3), 6);
  ClearVec(b, 2);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 3);
  MoveVec(a, b, 3);
  EXPECT_EQ(b[1], 1);
  FreeVec(a);
  FreeVec(b);
  EXPECT_FALSE(a);

  VectIPtr p;
  NewIdentityPermutation(p, 0);
  EXPECT_FALSE(p);
  NewIdentityPermutation(p, 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p[i], i);
  FreeIntVec(p);
  FillIdentityPermutation(VectIPtr(), 3);  // nothing for null
  EXPECT_FALSE(MatrixKernelsAvailable());
}

TEST(RowMatrices, RectangularTriangleAndDiagonal) {
  MatrRPtr m;
  AllocRealMatrix(m, 3, -1);  // lower triangle
  SetDiagonalMatrix(m, 3, -1, 5);
  auto d = Dense(m, 3, -3, VectIPtr(), VectIPtr());
  EXPECT_EQ(d, (std::vector<std::vector<double>>{{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}));
  FreeRealMatrix(m, 3, -1);
  EXPECT_FALSE(m);

  AllocRealMatrix(m, 2, 3);
  m[1][3] = 7;
  SetDiagonalMatrix(m, 2, 3, 1);
  EXPECT_EQ(Dense(m, 2, 3, VectIPtr(), VectIPtr()), (std::vector<std::vector<double>>{{1, 0, 0}, {0, 1, 0}}));
  FreeRealMatrix(m, 2);

  AllocSquareMatrix(m, 3);
  m[3][1] = 9;
  SetDiagonalMatrix(m, 3, MaxInt, 2);
  EXPECT_EQ(m[3][1], 0);
  EXPECT_EQ(m[3][3], 2);
  SwapMatrixRows(m, 1, 3, VectIPtr(), VectIPtr());
  EXPECT_EQ(m[1][3], 2);
  SwapMatrixRows(m, 0, 3, VectIPtr(), VectIPtr());  // ignored
  EXPECT_EQ(m[1][3], 2);
  FreeSquareMatrix(m, 3);
  FreeSquareMatrix(m, 3);  // nothing for null
}

TEST(RowMatrices, ProductsAgreeWithDenseProducts) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 5, cols = 4;
  MatrRPtr A, B, C, C2;
  AllocRealMatrix(A, n, cols);
  AllocRealMatrix(B, cols, -1);  // symmetric, lower triangle
  AllocSquareMatrix(C, n);
  AllocSquareMatrix(C2, n);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= cols; ++k) A[i][k] = (i + k) % 3 == 0 ? 0 : u(gen);
  for (int k = 1; k <= cols; ++k)
    for (int l = 1; l <= k; ++l) B[k][l] = u(gen);
  auto b = [&](int k, int l) { return k >= l ? B[k][l] : B[l][k]; };

  SymTripleProduct(A, B, C, n, cols, VectIPtr(), VectIPtr(), false, true);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= cols; ++k)
        for (int l = 1; l <= cols; ++l) s += A[i][k] * b(k, l) * A[j][l];
      EXPECT_NEAR(C[i][j], s, 1e-14) << i << "," << j;
    }
  // Add doubles the lower triangle; the profiled form over the full range
  // gives the same result.
  VectIPtr first, last;
  AllocIntVec(first, n);
  AllocIntVec(last, n);
  for (int i = 1; i <= n; ++i) first[i] = 1, last[i] = cols;
  SymTripleProduct(A, B, C, n, MaxInt, first, last, true, false);
  EXPECT_NEAR(C[4][2], 2 * C[2][4], 1e-14);

  MulABt(A, 2, A, C2, n, cols, MaxInt, false, true);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= cols; ++k) s += A[i][k] * A[j][k];
      EXPECT_NEAR(C2[i][j], 2 * s, 1e-14);
      EXPECT_EQ(C2[i][j], C2[j][i]);
    }

  std::vector<double> a{1, 2, 3, 4, 5, 6}, x{1, 0, -1}, y{10, 10};
  MulMatVecOpen(a, x, y, false);
  EXPECT_EQ(y, (std::vector<double>{-2, -2}));
  MulMatVecOpen(a, x, y, true);
  EXPECT_EQ(y, (std::vector<double>{-4, -4}));

  FreeIntVec(first);
  FreeIntVec(last);
  FreeRealMatrix(A, n);
  FreeRealMatrix(B, cols);
  FreeSquareMatrix(C, n);
  FreeSquareMatrix(C2, n);
}

TEST(RowMatrices, BandedProfileAndWidening) {
  MatrRPtr M;
  VectIPtr first, last;
  AllocProfileMatrix(M, 5, 5, 2, first, last);
  const int expected[5][2] = {{1, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(first[i], expected[i - 1][0]);
    EXPECT_EQ(last[i], expected[i - 1][1]);
    for (int j = first[i]; j <= last[i]; ++j) M[i][j] = 10 * i + j;
  }
  EXPECT_EQ(ElementRef(M, 3, 5, 5, first, last), 0);  // outside the profile
  ElementRef(M, 3, 5, 5, first, last) = 99;             // writes to the zero cell
  EXPECT_EQ(ElementRef(M, 3, 5, 5, first, last), 0);
  EXPECT_EQ(ElementRef(M, 3, 4, 5, first, last), 34);

  // Row 3 spans 2..4; widening to 2..5 keeps the values, the new one is 0.
  SetRowRange(M, 3, 2, 5, first, last, false);
  EXPECT_EQ(first[3], 2);
  EXPECT_EQ(last[3], 5);
  EXPECT_EQ(M[3][2], 32);
  EXPECT_EQ(M[3][4], 34);
  EXPECT_EQ(M[3][5], 0);
  // With Union a range inside the old one keeps the old one.
  SetRowRange(M, 1, 2, 2, first, last, true);
  EXPECT_EQ(first[1], 1);
  EXPECT_EQ(last[1], 2);
  SetRowRange(M, 2, 4, 4, first, last, true);
  EXPECT_EQ(first[2], 1);
  EXPECT_EQ(last[2], 4);
  EXPECT_EQ(M[2][3], 23);
  // Narrowing without Union keeps the overlap only.
  SetRowRange(M, 4, 4, 4, first, last, false);
  EXPECT_EQ(M[4][4], 44);
  EXPECT_EQ(ElementRef(M, 4, 3, 5, first, last), 0);
  // An empty range gives a null row.
  SetRowRange(M, 5, 3, 2, first, last, false);
  EXPECT_FALSE(M[5]);
  EXPECT_EQ(ElementRef(M, 5, 5, 5, first, last), 0);
  SwapMatrixRows(M, 1, 5, first, last);
  EXPECT_FALSE(M[1]);
  EXPECT_EQ(first[5], 1);
  EXPECT_EQ(M[5][1], 11);
  FreeProfileMatrix(M, 5, first, last, false);
  EXPECT_FALSE(M);
  EXPECT_FALSE(first);
  EXPECT_FALSE(last);
}

TEST(RowMatrices, SymmetricProfile) {
  MatrRPtr M;
  VectIPtr first;
  AllocProfileMatrix(M, 4, 4, 2, first, first);
  EXPECT_EQ(first[1], 1);
  EXPECT_EQ(first[3], 2);
  for (int i = 1; i <= 4; ++i)
    for (int j = first[i]; j <= i; ++j) M[i][j] = 10 * i + j;
  EXPECT_EQ(ElementRef(M, 1, 3, 4, first, first), 0);  // (3, 1) lies left of row 3
  EXPECT_EQ(ElementRef(M, 2, 3, 4, first, first), 32);  // mirrored into the lower triangle
  EXPECT_EQ(ElementRef(M, 3, 2, 4, first, VectIPtr()), 32);
  // Widening row 3 to the first column.
  SetRowRange(M, 3, 1, 3, first, VectIPtr(), false);
  EXPECT_EQ(first[3], 1);
  EXPECT_EQ(ElementRef(M, 3, 1, 4, first, first), 0);
  EXPECT_EQ(ElementRef(M, 3, 3, 4, first, first), 33);
  // A symmetric row always ends at the diagonal, whatever the request.
  SetRowRange(M, 4, 2, 2, first, first, false);
  EXPECT_EQ(first[4], 2);
  EXPECT_EQ(M[4][4], 44);
  EXPECT_EQ(M[4][2], 0);
  std::string s;
  MatrixToText(s, "S", M, 4, -4, first, VectIPtr());
  EXPECT_EQ(s, "4 4 S\r\n11 21 0 0\r\n21 22 32 0\r\n0 32 33 43\r\n0 0 43 44\r\n");
  FreeProfileMatrix(M, 4, first, first, false);
  EXPECT_FALSE(first);

  // A caller's profile with an empty row.
  AllocIntVec(first, 3);
  first[1] = 1, first[2] = 0, first[3] = 2;
  AllocProfileMatrix(M, 3, 3, -1, first, first);
  EXPECT_FALSE(M[2]);
  EXPECT_EQ(ElementRef(M, 2, 2, 3, first, first), 0);
  M[3][2] = 1.5;
  EXPECT_EQ(ElementRef(M, 2, 3, 3, first, first), 1.5);
  FreeProfileMatrix(M, 3, first, first, true);
  EXPECT_TRUE(first);
  FreeIntVec(first);
}

TEST(RowMatrices, Texts) {
  MatrRPtr M;
  AllocSquareMatrix(M, 2);
  SetDiagonalMatrix(M, 2, 2, 1);
  std::string s;
  MatrixToText(s, "I", M, 2, 2, VectIPtr(), VectIPtr());
  EXPECT_EQ(s, "2 2 I\r\n1 0\r\n0 1\r\n");
  M[1][2] = -0.25;
  M[2][1] = 1e-20;
  MatrixToText(s, "", M, 2, 2, VectIPtr(), VectIPtr());
  EXPECT_EQ(s, "1 -0.25\r\n1E-20 1\r\n");
  const std::string file = zq::TempDirectory() + "/rowmatrices_test.txt";
  EXPECT_TRUE(MatrixToFile(file, "I", M, 2, 2, VectIPtr(), VectIPtr()));
  EXPECT_EQ(zq::ReadFileBytes(file), "2 2 I\r\n1 -0.25\r\n1E-20 1\r\n\r\n");
  zq::DeleteFile(file);
  EXPECT_THROW(MatrixToFile("/nonexistent-folder/x.txt", "", M, 2, 2, VectIPtr(), VectIPtr()), zq::EInOutError);
  FreeSquareMatrix(M, 2);
}

// The product of a symmetric matrix held by its lower triangle over a
// profile (rows held from their first column only) with a vector: the
// full matrix's product summed in long double, to rounding, for a band with
// rows reaching back to the first column (a ring closing), for full rows
// (no profile given), for rows starting anywhere up to their diagonal, and
// with an entry of a that is not finite where the
// matrix's entries that meet it are zero inside the profile (they add
// nothing: the product stays finite).
TEST(RowMatrices, SymmetricProfileProductIsTheFullMatrixsProduct) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;  // empty: full rows
    int Infinite;                // the entry of a set to infinity (0: none)
  };
  const int n = 57;
  std::vector<int32_t> ring(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) ring[size_t(i - 1)] = i > n - 6 ? 1 : std::max(1, i - 9);
  // Rows that start anywhere up to their diagonal (some at it, some
  // before the row above them, some after).
  std::vector<int32_t> ragged(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) ragged[size_t(i - 1)] = i % 5 == 0 ? i : i % 7 == 0 ? 1 : std::max(1, i - (i * 13) % 11);
  const TCase cases[] = {{"band closing a ring", ring, 0},
                         {"full rows", {}, 0},
                         {"a zero column meets infinity", ring, 20},
                         {"ragged starts", ragged, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    auto first = [&](int i) { return c.First.empty() ? 1 : c.First[size_t(i - 1)]; };
    // The rows over their profile only, in storage of their own.
    std::vector<std::vector<double>> rows(static_cast<size_t>(n));
    std::vector<VectRPtr> ptrs(static_cast<size_t>(n));
    std::vector<std::vector<double>> full(size_t(n), std::vector<double>(size_t(n), 0.0));
    for (int i = 1; i <= n; ++i) {
      for (int j = first(i); j <= i; ++j) {
        // Every third entry inside the profile zero, as an element's
        // blocks leave them; column Infinite all zero.
        const double v = (i + 2 * j) % 3 == 0 || j == c.Infinite || (i == c.Infinite && j < i) ? 0.0 : u(rng);
        rows[size_t(i - 1)].push_back(v);
        full[size_t(i - 1)][size_t(j - 1)] = full[size_t(j - 1)][size_t(i - 1)] = v;
      }
      if (i == c.Infinite) rows[size_t(i - 1)].back() = full[size_t(i - 1)][size_t(i - 1)] = 0;
      ptrs[size_t(i - 1)] = DisplacedRow(rows[size_t(i - 1)].data(), first(i));
    }
    std::vector<double> a(static_cast<size_t>(n)), out(static_cast<size_t>(n), -7.0);
    for (double& x : a) x = u(rng);
    if (c.Infinite) a[size_t(c.Infinite - 1)] = INFINITY;
    std::vector<int32_t> firstCopy = c.First;
    SymmetricProfileProduct(MatrRPtr(ptrs.data()), c.First.empty() ? VectIPtr() : VectIPtr(firstCopy.data()), n,
                            VectRPtr(a.data()), VectRPtr(out.data()));
    for (int i = 1; i <= n; ++i) {
      long double want = 0, scale = 0;
      for (int j = 1; j <= n; ++j) {
        const double m = full[size_t(i - 1)][size_t(j - 1)];
        if (m == 0) continue;
        want += (long double)m * a[size_t(j - 1)];
        scale += std::fabs((long double)m * a[size_t(j - 1)]);
      }
      ASSERT_TRUE(std::isfinite(out[size_t(i - 1)])) << i;
      EXPECT_LE(std::fabs(out[size_t(i - 1)] - want), 1e-15 * double(scale) + 1e-300) << i;
    }
  }
}
