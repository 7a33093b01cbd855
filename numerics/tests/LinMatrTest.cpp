/*
 * Checks profiled matrices, real and complex, which store for each row and column the range where
 * nonzeros lie. Small matrices with known answers go in through RowMatrix, and the tests read back
 * profiles, factors, products, renumbered elements and saved files. With full storage the
 * constructor finds the profile from the values; with packed storage the caller must write the row
 * ranges first and only then let the object allocate. Indices count from 1 except in the standard
 * vectors that hold test data.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "numerics/RowMatrices.h"
#include "numerics/tests/SolverTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::numerics;
using namespace zq::numerics::testing;

namespace {

// Copies elements 1 to n of an index vector into a standard vector, so that a whole profile can be
// compared in one check.
std::vector<int32_t> Prof(VectIPtr p, int n) {
  std::vector<int32_t> v;
  for (int i = 1; i <= n; ++i) v.push_back(p[i]);
  return v;
}

// The process number in the name keeps test processes running at the same time from overwriting
// each other's files.
std::string TempName(const std::string& s) { return TempDirectory() + "zq_linmatr_" + std::to_string(::getpid()) + s; }

struct Messages {
  std::vector<std::string> Texts;
  platform::TMessageHandler Old;
  Messages() {
    // The handler refers to this object by address, so it must stay in place until the destructor
    // puts the old handler back.
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  ~Messages() { platform::SetMessageHandler(Old); }
};

// With 4 on the diagonal and -1 beside it the matrix is symmetric and positive definite, so its
// Cholesky factor exists for any n.
RowMatrix Tridiagonal(int n) {
  RowMatrix a(n);
  for (int i = 1; i <= n; ++i) {
    a(i, i) = 4;
    if (i > 1) a(i, i - 1) = a(i - 1, i) = -1;
  }
  return a;
}

}  // namespace

TEST(MatrixProfiled, ProfilesOfSymmetricAndUnsymmetricMatrices) {
  RowMatrix t = Tridiagonal(3);
  TMatrixProfiled m(3, t.M(), true, 0, false, 2);
  EXPECT_EQ(Prof(m.IndHorL, 3), (std::vector<int32_t>{1, 1, 2}));
  // By symmetry the first row of a column equals the first column of the row with the same number.
  EXPECT_EQ(Prof(m.IndVertU, 3), Prof(m.IndHorL, 3));
  EXPECT_EQ(Prof(m.IndHorR, 3), (std::vector<int32_t>{2, 3, 3}));

  // Relative threshold: an element below 1e-6 of its row's largest is out.
  RowMatrix u(4);
  u(1, 1) = 1;
  u(2, 1) = 1e-9;
  u(2, 2) = 2;
  u(3, 1) = 0.5;
  u(3, 3) = 1;
  u(4, 4) = 1;
  u(2, 4) = 3;
  TMatrixProfiled p(4, u.M(), false, 1e-6, false, 2);
  // Row 2 has 3 as its largest element, so its limit is 3e-6 and the 1e-9 at (2, 1) is ignored:
  // the row starts at 2. Row 3 starts at 1 because of its 0.5.
  EXPECT_EQ(Prof(p.IndHorL, 4), (std::vector<int32_t>{1, 2, 1, 4}));
  EXPECT_EQ(Prof(p.IndHorR, 4), (std::vector<int32_t>{1, 4, 3, 4}));
  // Column 4 starts at row 2 because of the 3 there, while column 1 ends at row 3 because of the
  // 0.5.
  EXPECT_EQ(Prof(p.IndVertU, 4), (std::vector<int32_t>{1, 2, 3, 2}));
  EXPECT_EQ(Prof(p.IndVertD, 4), (std::vector<int32_t>{3, 2, 3, 4}));

  // Symmetrisation ways.
  RowMatrix s(2);
  s(1, 1) = 5;
  s(1, 2) = 1;
  s(2, 1) = 3;
  s(2, 2) = 6;
  TMatrixProfiled w1(2, s.M(), true, 0, false, 1), w2(2, s.M(), true, 0, false, 2), w3(2, s.M(), true, 0, false, 3),
      w9(2, s.M(), true, 0, false, 9);
  // The last constructor argument selects how (1, 2) = 1 and (2, 1) = 3 become equal: way 1 takes
  // the mean 2, way 2 copies the lower element, way 3 the upper one.
  EXPECT_EQ(w1.Matrix[1][2], 2);
  EXPECT_EQ(w1.Matrix[2][1], 2);
  EXPECT_EQ(w2.Matrix[1][2], 3);
  EXPECT_EQ(w3.Matrix[2][1], 1);
  EXPECT_EQ(w9.Matrix[1][1], 0);  // nothing copied

  // A zero matrix keeps the full range everywhere.
  m.Is_0();
  EXPECT_EQ(Prof(m.IndHorL, 3), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(Prof(m.IndHorR, 3), (std::vector<int32_t>{3, 3, 3}));
}

TEST(MatrixProfiled, ProfiledMemoryLayoutAndFactorisation) {
  // No matrix is given, so nothing can be derived yet; the row ranges are written by hand before
  // SetMatrix allocates the block.
  TMatrixProfiled m(3, MatrRPtr(), false, 0, true, 2);
  const int32_t lo[3] = {1, 1, 2}, hi[3] = {2, 3, 3};
  for (int i = 1; i <= 3; ++i) {
    m.IndHorL[i] = lo[i - 1];
    m.IndHorR[i] = hi[i - 1];
  }
  m.SetMatrix(MatrRPtr(), false, false, 2);
  // The rows hold 2, 3 and 2 elements. Element (3, 2) therefore comes after 2 + 3 = 5 others,
  // although it is still addressed by its true column.
  EXPECT_EQ(m.TotalSize, 7);
  EXPECT_EQ(&m.Matrix[3][2] - &m.Matrix[1][1], 5);  // the sixth double of the block

  // A symmetric banded system in packed rows factorises like full rows.
  const int n = 60, hb = 6;
  std::vector<int32_t> first(n);
  for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - hb);
  RowMatrix a = RandomSpdProfile(first, 4);
  TMatrixProfiled full(n, a.M(), true, 0, false, 2);
  TMatrixProfiled packed(n, MatrRPtr(), true, 0, true, 2);
  // The ranges must be in place before SetMatrix, because they decide the size of the block and
  // where each row begins.
  for (int i = 1; i <= n; ++i) {
    packed.IndHorL[i] = full.IndHorL[i];
    packed.IndHorR[i] = full.IndHorR[i];
  }
  packed.SetMatrix(a.M(), true, false, 2);
  EXPECT_LT(packed.TotalSize, n * n);
  // With false the factor replaces the matrix itself, which is why the loop below compares Matrix
  // and not DecMatrix.
  EXPECT_EQ(full.DoDecomposition(false, nullptr), 0);
  EXPECT_EQ(packed.DoDecomposition(false, nullptr), 0);
  // Exact equality is intended: both storage forms must go through the same arithmetic. Only the
  // lower profile is compared.
  for (int i = 1; i <= n; ++i)
    for (int j = packed.IndHorL[i]; j <= i; ++j) ASSERT_EQ(packed.Matrix[i][j], full.Matrix[i][j]);
  // A copy cannot be made of packed rows.
  Messages msgs;
  EXPECT_EQ(packed.DoDecomposition(true, nullptr), -1);
  ASSERT_EQ(msgs.Texts.size(), 1u);
  EXPECT_EQ(msgs.Texts[0], "Не прописано для профильно матрицы, LinMatr");
}

TEST(MatrixProfiled, DecompositionKeepsItsStatus) {
  RowMatrix a = Tridiagonal(5);
  TMatrixProfiled m(5, a.M(), true, 0, false, 2);
  // A null result tells the caller that no factor exists yet.
  EXPECT_EQ(m.DecomposedMatrix(), MatrRPtr());
  EXPECT_EQ(m.DoDecomposition(true, nullptr), 0);
  EXPECT_TRUE(m.Decomposed);
  // With true the factor goes to DecMatrix, and Matrix keeps the original values.
  EXPECT_EQ(m.DecomposedMatrix(), m.DecMatrix);
  EXPECT_EQ(m.Matrix[2][2], 4);  // kept
  EXPECT_DOUBLE_EQ(m.DecMatrix[1][1], 2);
  // Solving with the kept factor.
  std::vector<double> x = {1, 2, 3, 4, 5}, b(5, 0.0);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) b[size_t(i - 1)] += a(i, j) * x[size_t(j - 1)];
  int status = -1;
  // The last argument true says that the matrix passed is already a factor, so only the two
  // triangular solves remain.
  ProfileCholeskySolve(m.DecMatrix, VectRPtr(b.data()), 5, status, m.IndHorL, m.IndHorR, true);
  EXPECT_LT(MaxRelDiff(b, x), 1e-14);

  RowMatrix bad = Tridiagonal(4);
  // The pivots run 4, then 4 - 1/4 = 3.75, then -2 - 1/3.75, which is negative, so Cholesky stops
  // with status 1.
  bad(3, 3) = -2;
  TMatrixProfiled f(4, bad.M(), true, 0, false, 2);
  EXPECT_EQ(f.DoDecomposition(false, nullptr), 1);
  EXPECT_FALSE(f.Decomposed);
  EXPECT_EQ(f.DecompositionStatus, 1);
  EXPECT_EQ(f.DecomposedMatrix(), MatrRPtr());
  RowMatrix un(2);
  TMatrixProfiled g(2, un.M(), false, 0, false, 2);
  EXPECT_EQ(g.DoDecomposition(false, nullptr), -1);  // only symmetric matrices
}

TEST(MatrixProfiled, ProductsAndSparseLists) {
  const int n = 6;
  RowMatrix a(n);
  // A fixed seed gives the same numbers on each run.
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1, 1);
  // The condition leaves zeros at (1, 1), (1, 5), (3, 3), (5, 1) and (5, 5). Some lie at the edge
  // of a profile and some inside, which gives the sparse lists something to skip.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if ((i * j) % 4 != 1) a(i, j) = u(rng);
  TMatrixProfiled m(n, a.M(), false, 0, false, 2);
  std::vector<double> x(n), y(n);
  for (auto& v : x) v = u(rng);
  for (auto& v : y) v = u(rng);
  // Both handles start null and receive their vectors from the products; the test frees them
  // afterwards.
  VectRPtr b, bt;
  m.Mul_V(VectRPtr(x.data()), b);
  m.Mul_VT(VectRPtr(x.data()), bt);
  double vmv = 0;
  for (int i = 1; i <= n; ++i) {
    double s = 0, st = 0;
    for (int j = 1; j <= n; ++j) {
      s += a(i, j) * x[size_t(j - 1)];
      st += a(j, i) * x[size_t(j - 1)];
      vmv += y[size_t(i - 1)] * a(i, j) * x[size_t(j - 1)];
    }
    EXPECT_NEAR(b[i], s, 1e-14);
    EXPECT_NEAR(bt[i], st, 1e-14);
  }
  EXPECT_NEAR(m.V_Matr_V(VectRPtr(y.data()), VectRPtr(x.data())), vmv, 1e-13);
  // The sign is dropped: the threshold is kept as a modulus.
  m.SetZeroValue(-1e-300);
  EXPECT_EQ(m.ZeroValue, 1e-300);
  // From here the products may use the index lists. Their results must agree with the sums found
  // before.
  m.SetSparseIndexing(true);
  m.SetSparseIndexingCol(true);
  EXPECT_NEAR(m.V_Matr_V(VectRPtr(y.data()), VectRPtr(x.data())), vmv, 1e-13);
  m.Mul_VT(VectRPtr(x.data()), bt);
  EXPECT_NEAR(bt[3], [&] {
    double s = 0;
    for (int j = 1; j <= n; ++j) s += a(j, 3) * x[size_t(j - 1)];
    return s;
  }(), 1e-14);
  // The outer list counts rows from 0, but the stored column numbers count from 1. Row 1 gives 2,
  // 3, 4 and 6.
  for (int k : m.SparseIndices[0]) EXPECT_NE(a(1, k), 0);
  EXPECT_EQ(m.SparseIndices[0].size(), size_t(std::count_if(a.rows[0].begin(), a.rows[0].end(), [](double v) { return v != 0; })));
  FreeVec(b);
  FreeVec(bt);

  TMatrixProfiled m2(n, a.M(), false, 0, false, 2);
  std::unique_ptr<TMatrixProfiled> c;
  TMatrixProfiled::SubAB(&m, &m2, c);
  ASSERT_TRUE(c);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_EQ(c->Matrix[i][j], 0);
  RowMatrix neg = Tridiagonal(3);
  TMatrixProfiled pos(3, neg.M(), true, 0, false, 2);
  EXPECT_FALSE(pos.HasNegativeDiagonalElements());
  neg(2, 2) = -1;
  TMatrixProfiled hasNeg(3, neg.M(), true, 0, false, 2);
  EXPECT_TRUE(hasNeg.HasNegativeDiagonalElements());
  VectRPtr col = m.GetCol(2);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(col[i], a(i, 2));
}

TEST(MatrixProfiled, RenumberingReversesOrder) {
  RowMatrix a(3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = 10 * i + j;
  TMatrixProfiled m(3, a.M(), false, 0, false, 2);
  m.SetReverseIndexing();
  EXPECT_TRUE(m.UseIndexChange());
  // Outer index i becomes inner 4 - i, so the two index tables are each other's inverse.
  EXPECT_EQ(m.IndOut2Inn[1], 3);
  EXPECT_EQ(m.IndInn2Out[3], 1);
  // Inner (3, 3) is outer (1, 1), and inner (1, 2) is outer (3, 2). The 10 * i + j filling makes
  // the origin readable from the value.
  EXPECT_EQ(m.Matrix[3][3], 11);
  EXPECT_EQ(m.Matrix[1][2], 32);
  std::vector<double> v = {1, 2, 3};
  m.Vector2Inn(VectRPtr(v.data()));
  EXPECT_EQ(v, (std::vector<double>{3, 2, 1}));
  m.Vector2Out(VectRPtr(v.data()));
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
  m.SetMatrixInd(1, 2, 99);  // outer (1, 2) is inner (3, 2)
  EXPECT_EQ(m.Matrix[3][2], 99);
  m.SetUseIndexChange(false);
  EXPECT_FALSE(m.IndOut2Inn);
}

TEST(MatrixProfiled, BinaryAndTextFiles) {
  RowMatrix a(2);
  a(1, 1) = 1.5;
  a(2, 1) = -2;
  a(2, 2) = 4;
  a(1, 2) = -2;
  TMatrixProfiled m(2, a.M(), true, 0, false, 2);
  const std::string bin = TempName("m.bin");
  std::string serr;
  m.Save(bin, serr);
  EXPECT_TRUE(serr.empty());
  std::string expect;
  // Writes the bytes lowest first by shifting, so the expected text does not depend on the byte
  // order of the machine.
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) expect.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
  };
  auto f64 = [&](double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int k = 0; k < 8; ++k) expect.push_back(char((u >> (8 * k)) & 0xFF));
  };
  // Twelve integers of 4 bytes make a 48-byte header, followed by the four elements row by row.
  for (int32_t v : {0, 2, 0, 1, 1, 1, 1, 1, 2, 2, 1, 1}) i32(v);
  for (double v : {1.5, -2.0, -2.0, 4.0}) f64(v);
  EXPECT_EQ(ReadFileBytes(bin), expect);
  m.SaveToBinaryFile(bin);
  // The plain binary file has no header, only the 32 bytes of elements.
  EXPECT_EQ(ReadFileBytes(bin), expect.substr(48));
  m.Save(TempDirectory() + "no_such_folder_zq/x.bin", serr);
  EXPECT_FALSE(serr.empty());
  DeleteFile(bin);

  const std::string txt = TempName("m.txt");
  // Fields are 6 characters wide, left-aligned and padded with blanks, and lines end in CR LF.
  m.SaveToTextFile(txt, 0, ffGeneral, 15, 0, 6);
  EXPECT_EQ(ReadFileBytes(txt), "      1     2     \r\n1     1.5   -2    \r\n2     -2    4     \r\n");
  // Rows 0 to 7 are cut to the existing 1 and 2, and only column 2 is written. The -2 is printed
  // as 0 because its modulus is below the threshold 3.
  m.SaveBlockToTextFile(txt, 0, 7, 2, 2, 3, ffFixed, 15, 1, 5);
  EXPECT_EQ(ReadFileBytes(txt), "     2    \r\n1    0    \r\n2    4.0  \r\n");
  m.SaveToTextFile2(txt);
  EXPECT_EQ(ReadFileBytes(txt),
            "Matrix[1,1] = 1.5\r\nMatrix[1,2] = -2\r\nMatrix[2,1] = -2\r\nMatrix[2,2] = 4\r\n1,1\r\n2,2\r\n");
  DeleteFile(txt);
}

// Non-symmetric: a row starts at its first entry whose modulus exceeds the
// zero value times the row's largest modulus, a column at its first such row
// relative to the column's largest; an all-zero row or column starts at 1.
TEST(MatrixProfiledComplex, RelativeProfilesOfRowsAndColumns) {
  RowMatrix re(4), im(4);
  re(1, 2) = 1e-3;  // below 1e-2 of row 1's largest (1) and of column 2's (1)
  re(1, 3) = 1;
  im(2, 1) = 2;
  re(2, 2) = 1;
  re(3, 2) = 5e-4;  // below column 2's threshold (1e-2 of 1) and row 3's (1e-2 of 4)
  re(3, 3) = 4;
  // Row 4 and column 4 are zero.
  TMatrixProfiledComplex c(4, re.M(), im.M(), false, 1e-2, false);
  // Row 1 has the limit 0.01, so 1e-3 is skipped and the row starts at 3. Row 2 starts at 1
  // through a purely imaginary element, so the modulus counts and not the real part.
  EXPECT_EQ(Prof(c.IndHorL, 4), (std::vector<int32_t>{3, 1, 3, 1}));
  EXPECT_EQ(Prof(c.IndVertU, 4), (std::vector<int32_t>{2, 2, 1, 1}));
}

TEST(MatrixProfiledComplex, ProfilesAndDiagonal) {
  RowMatrix re(3), im(3);
  re(1, 1) = 1;
  im(2, 2) = -3;
  re(3, 2) = 2;
  re(3, 3) = 0.5;
  im(3, 3) = 0.5;
  TMatrixProfiledComplex c(3, re.M(), im.M(), true, 0, false);
  EXPECT_EQ(c.Matrix[2][3], 2);  // mirrored
  EXPECT_EQ(Prof(c.IndHorL, 3), (std::vector<int32_t>{1, 2, 2}));
  EXPECT_EQ(Prof(c.IndVertU, 3), (std::vector<int32_t>{1, 2, 2}));
  // The result is the squared modulus: |-3i| squared is 9, against 4 for the mirrored element.
  EXPECT_EQ(c.GetMaxInRow(2), 9);
  int imin = -1;
  // The diagonal moduli are 1, 3 and sqrt(0.5), so row 3 wins.
  EXPECT_DOUBLE_EQ(c.MinDiagAbs(imin, {}), std::sqrt(0.5));
  EXPECT_EQ(imin, 3);
  imin = 7;
  // The list names rows to leave out. With all three excluded the result stays at 1e100 and imin
  // keeps its old value, so a caller must test the result before using imin.
  EXPECT_EQ(c.MinDiagAbs(imin, {1, 2, 3}), 1e100);
  EXPECT_EQ(imin, 7);
  c.Is_0p();
  EXPECT_EQ(c.MatrixImg[2][2], 0);
  c.SetReverseIndexing();
  TMatrixProfiledComplex p(3, MatrRPtr(), MatrRPtr(), false, 0, true);
  // Upper-triangle ranges of 3, 2 and 1 elements, which must be set before GetMemProfiled sizes
  // the block as 6.
  for (int i = 1; i <= 3; ++i) {
    p.IndHorL[i] = i;
    p.IndHorR[i] = 3;
  }
  p.GetMemProfiled();
  EXPECT_EQ(p.TotalSize, 6);
  p.MatrixImg[2][3] = 1;
  p.Is_0();
  EXPECT_EQ(p.MatrixImg[2][3], 0);
}
