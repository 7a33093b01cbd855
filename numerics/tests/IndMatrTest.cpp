/*
 * Tests integer sorting and searching, then a sparse row that holds column numbers beside their
 * values, then the sparse matrix made of such rows. Positions, rows and columns count from 1, and
 * a search result of 0 means not found. A matrix with Part 1 stores the lower triangle only and
 * answers for (i, j) above the diagonal from (j, i); Part 0 stores entries where they are written.
 * The file tests save or forge a pair of files, .int for structure and .rel for values, compare
 * them with bytes built by hand, and delete them at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <random>

#include "numerics/GenUtils.h"
#include "numerics/IndMatr.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::numerics;

namespace {

// The process id keeps test runs going on at the same time from overwriting each other's files.
std::string TempBase(const std::string& Name) {
  return TempDirectory() + "zq_indmatr_" + std::to_string(::getpid()) + "_" + Name;
}

// Copies the first CurrentViSize entries only, because a row's capacity can be larger than the
// number of entries in use.
std::vector<int32_t> Columns(const TIndexMatrStr& r) {
  return std::vector<int32_t>(r.vIndex.begin(), r.vIndex.begin() + r.CurrentViSize);
}

// Emits the low byte first whatever the host's byte order. The cast to unsigned gives negative
// numbers defined bits: -4 becomes FC FF FF FF.
std::string Le32(std::initializer_list<int32_t> v) {
  std::string s;
  for (int32_t x : v)
    for (int k = 0; k < 4; ++k) s.push_back(char((uint32_t(x) >> (8 * k)) & 0xFF));
  return s;
}

// The double's bits are copied into an integer, since shifts don't work on a double, and then
// written low byte first as in Le32.
std::string Le64(std::initializer_list<double> v) {
  std::string s;
  for (double x : v) {
    uint64_t u;
    std::memcpy(&u, &x, 8);
    for (int k = 0; k < 8; ++k) s.push_back(char((u >> (8 * k)) & 0xFF));
  }
  return s;
}

}  // namespace

TEST(GenUtils, SortAndSearch) {
  std::mt19937 rng(7);
  std::vector<int32_t> keys(3001);
  std::vector<double> vals(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    keys[k] = int32_t(rng() % 100000);
    // Each value follows from its key, so a pair torn apart by the sort shows up, and equal keys
    // may end in either order.
    vals[k] = keys[k] * 0.5;
  }
  SortIndexValuePairs(VectIPtr(keys.data()), VectRPtr(vals.data()), 1, int(keys.size()));
  for (size_t k = 0; k < keys.size(); ++k) {
    EXPECT_EQ(vals[k], keys[k] * 0.5);
    if (k) {
      ASSERT_LE(keys[k - 1], keys[k]);
    }
  }
  // Long sorted arrays use the block phase, short ones bisection.
  for (int n : {1, 7, 1000, 1001, 25000}) {
    // The array holds 2, 5, 8 and so on, so 3k + 2 sits at position k + 1, while 3k + 3 falls into
    // a gap and must give 0.
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) v[size_t(k)] = 3 * k + 2;
    VectIPtr p(v.data());
    // Probes about a hundred places at most. For n = 1000 the step is 10 and the last probe is k =
    // 990, which is why the final element gets its own check after the loop.
    for (int k = 0; k < n; k += std::max(1, n / 97)) {
      ASSERT_EQ(FindInIntArray(n, p, 3 * k + 2, true), k + 1) << n;
      ASSERT_EQ(FindInIntArray(n, p, 3 * k + 3, true), 0) << n;
    }
    EXPECT_EQ(FindInIntArray(n, p, 3 * (n - 1) + 2, true), n);
    EXPECT_EQ(FindInIntArray(n, p, 1, true), 0);
    EXPECT_EQ(FindInIntArray(n, p, 3 * n + 5, true), 0);
  }
  std::vector<int32_t> u = {5, 3, 9, 3};
  // An unsorted search returns the first match: 3 stands at positions 2 and 4, and 2 is expected.
  // A zero length or a null array gives 0.
  EXPECT_EQ(FindInIntArray(4, VectIPtr(u.data()), 3, false), 2);
  EXPECT_EQ(FindInIntArray(0, VectIPtr(u.data()), 3, false), 0);
  EXPECT_EQ(FindInIntArray(4, VectIPtr(), 3, false), 0);
  SortIntArray(4, VectIPtr(u.data()));
  EXPECT_EQ(u, (std::vector<int32_t>{3, 3, 5, 9}));
}

TEST(IndexMatrStr, EntriesGrowthAndSortedMark) {
  // Room for two entries at first, growing by three at a time: the third entry takes the capacity
  // from 2 to 5.
  TIndexMatrStr r(2, 3);
  r.SetVi(5, 1.5);
  r.SetVi(7, 2.0);
  r.Sorted = true;
  r.SetVi(9, 3.0);  // above the last column: the row stays sorted, and grows by 3
  EXPECT_TRUE(r.Sorted);
  EXPECT_EQ(r.CurrentViMemSize, 5);
  r.SetVi(6, 4.0);  // not above the last column
  EXPECT_FALSE(r.Sorted);
  EXPECT_TRUE(r.boolChanged());
  // Add sums into an existing entry, 4 + 1 = 5 in column 6, and creates a missing one, as for
  // column 2. That fifth entry fills the row exactly.
  r.Add(6, 1.0);
  r.Add(2, -1.0);
  EXPECT_EQ(r.GetVi(6), 5.0);
  EXPECT_EQ(r.GetVi(2), -1.0);
  EXPECT_EQ(r.GetVi(3), 0.0);
  r.SetVi(0, 9.0);  // ignored
  EXPECT_EQ(r.CurrentViSize, 5);
  r.SortMembers();
  EXPECT_EQ(Columns(r), (std::vector<int32_t>{2, 5, 6, 7, 9}));
  // Element j of the vector holds j, so each stored value is multiplied by its own column number:
  // -2 + 7.5 + 30 + 14 + 27 = 76.5.
  double v[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_DOUBLE_EQ(r.ScalarProduct(VectRPtr(v)), -1 * 2 + 1.5 * 5 + 5 * 6 + 2 * 7 + 3 * 9);
  r.MemoryOnSize();
  EXPECT_EQ(r.CurrentViMemSize, 5);

  TIndexMatrStr fixed(1, 0);  // a full row that may not grow stores nothing new
  fixed.SetVi(1, 1.0);
  fixed.SetVi(2, 2.0);
  fixed.Add(3, 3.0);
  EXPECT_EQ(fixed.CurrentViSize, 1);
  EXPECT_EQ(fixed.GetVi(2), 0.0);

  TIndexMatrStr d(3, 1);
  d.SetVi(1, 1);
  d.SetVi(3, 3);
  d.SetVi(5, 5);
  // Deleting a column also renumbers the ones to its right: the entry of column 5 moves to column
  // 4 and keeps its value.
  d.DeleteColumn(3);
  EXPECT_EQ(Columns(d), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(d.GetVi(4), 5.0);
  d.Clear();
  EXPECT_EQ(d.CurrentViSize, 0);
}

TEST(IndexMatrix, CreateAndLowerHalfStorage) {
  TIndexMatrix none(1, 1, 0, 5, 5);
  EXPECT_EQ(none.Size, 0);
  EXPECT_THROW(none.Add(1, 1, 1.0), ERangeError);  // a clear error, not a crash
  TIndexMatrix noTable(4, 4, 0, 1, 5);
  EXPECT_EQ(noTable.Size, 4);
  EXPECT_FALSE(noTable.HasRowTable());
  noTable.Add(2, 3, 1.0);  // rows come into being when written
  EXPECT_EQ(noTable.GetMij(2, 3), 1.0);

  TIndexMatrix m(6, 6, 1, 4, 2);
  EXPECT_EQ(m.Part, 1);
  // A lower-half row i can't hold more than i entries, so its first capacity is the smaller of i
  // and the requested 4: 2 for row 2, 4 for row 5.
  EXPECT_EQ(m.Row(2)->CurrentViMemSize, 2);
  EXPECT_EQ(m.Row(5)->CurrentViMemSize, 4);
  // Lies above the diagonal, so it is stored in row 5 under column 2 and can be read with the
  // indices in either order.
  m.Add(2, 5, 1.25);
  EXPECT_EQ(m.Row(5)->GetVi(2), 1.25);
  EXPECT_EQ(m.GetMij(2, 5), 1.25);
  EXPECT_EQ(m.GetMij(5, 2), 1.25);
  // Adding zero creates no entry, so the count stays at 1, whereas SetMij below does store a zero.
  m.Add(3, 3, 0.0);
  EXPECT_EQ(m.CountElements(), 1);
  m.SetMij(3, 3, 0.0);  // an explicit zero entry
  EXPECT_EQ(m.CountElements(), 2);
  // A Part value of 7 falls back to 0, full storage.
  TIndexMatrix odd(3, 3, 7, 2, 2);
  EXPECT_EQ(odd.Part, 0);
}

TEST(IndexMatrix, ProductsMatchDense) {
  const int n = 7;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  double dense[n][n] = {};
  TIndexMatrix whole(n, n, 0, 3, 3), half(n, n, 1, 3, 3);
  for (int k = 0; k < 20; ++k) {
    int i = int(rng() % n) + 1, j = int(rng() % n) + 1;
    double v = u(rng);
    whole.Add(i, j, v);
    dense[i - 1][j - 1] += v;
    // In the lower-half matrix (i, j) and (j, i) add up in one cell, so its sums differ from dense
    // and it needs a reference of its own.
    half.Add(i, j, v);
  }
  // Symmetric reference for the lower-half matrix.
  double sym[n][n];
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) sym[i - 1][j - 1] = half.GetMij(i, j);
  double x[n];
  for (double& v : x) v = u(rng);
  std::vector<double> y, yt, ys, ys2;
  whole.MultV(VectRPtr(x), y, false);
  // The last argument selects the transposed product. For the symmetric matrix both forms must
  // give the same vector.
  whole.MultV(VectRPtr(x), yt, true);
  half.MultV(VectRPtr(x), ys, false);
  half.MultV(VectRPtr(x), ys2, true);
  for (int i = 0; i < n; ++i) {
    double a = 0, at = 0, s = 0;
    for (int j = 0; j < n; ++j) {
      a += dense[i][j] * x[j];
      at += dense[j][i] * x[j];
      s += sym[i][j] * x[j];
    }
    EXPECT_NEAR(y[size_t(i)], a, 1e-14);
    EXPECT_NEAR(yt[size_t(i)], at, 1e-14);
    EXPECT_NEAR(ys[size_t(i)], s, 1e-14);
    EXPECT_NEAR(ys2[size_t(i)], s, 1e-14);
  }
  half.MirrorToFull();
  EXPECT_EQ(half.Part, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_EQ(half.GetMij(i, j), sym[i - 1][j - 1]);
}

TEST(IndexMatrix, RemovingRowsAndColumns) {
  TIndexMatrix m(4, 4, 0, 2, 2);
  m.SetMij(1, 1, 1);
  m.SetMij(1, 4, 14);
  m.SetMij(4, 1, 41);
  m.SetMij(4, 4, 44);
  int nNull = -1;
  std::vector<int32_t> excl;
  // Rows 2 and 3 are empty and go together with their columns. Old index 4 becomes 2, so 14 moves
  // from (1, 4) to (1, 2), and excl receives the removed numbers in the old numbering.
  m.DeleteNullStr(nNull, excl);
  EXPECT_EQ(nNull, 2);
  EXPECT_EQ(excl, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(m.Size, 2);
  EXPECT_EQ(m.GetMij(1, 2), 14);
  EXPECT_EQ(m.GetMij(2, 1), 41);
  EXPECT_EQ(m.GetMij(2, 2), 44);

  TIndexMatrix d(5, 5, 0, 2, 2);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) d.SetMij(i, j, 10 * i + j);
  // Each value spells its original place, so 35 at the new (2, 3) proves that it came from row 3,
  // column 5.
  std::vector<int32_t> dofs = {2, 4};
  d.DeleteDOFs(2, VectIPtr(dofs.data()));
  EXPECT_EQ(d.Size, 3);
  EXPECT_EQ(d.Sizej, 3);
  const double expect[3][3] = {{11, 13, 15}, {31, 33, 35}, {51, 53, 55}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(d.GetMij(i, j), expect[i - 1][j - 1]);
}

TEST(IndexMatrix, ColumnsAndBlocks) {
  // Lower half of a symmetric 5x5 matrix with a(i, j) = 10 * max + min.
  TIndexMatrix h(5, 5, 1, 5, 2);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= i; ++j)
      if ((i + j) % 3 != 0) h.SetMij(i, j, 10 * i + j);
  // Expected value for either order of indices. Cells whose indices sum to a multiple of 3 were
  // never set and must read as 0, (3, 3) among them.
  auto a = [&](int i, int j) { return ((i + j) % 3 != 0) ? double(10 * std::max(i, j) + std::min(i, j)) : 0.0; };
  std::vector<int32_t> ignore = {4, 2};  // unsorted: sorted in place
  std::vector<double> col, col2;
  ASSERT_TRUE(h.GetColumn(3, col, 2, VectIPtr(ignore.data()), false));
  EXPECT_EQ(ignore, (std::vector<int32_t>{2, 4}));
  // Rows 2 and 4 are left out, which gives 31, 0, 53. The 31 belongs to (1, 3) and is found in row
  // 3 by symmetry.
  EXPECT_EQ(col, (std::vector<double>{a(1, 3), a(3, 3), a(5, 3)}));
  ASSERT_TRUE(h.GetColumn2(3, col2, 2, VectIPtr(ignore.data())));
  EXPECT_EQ(col2, col);
  EXPECT_FALSE(h.GetColumn(1, col, 5, VectIPtr(ignore.data()), true));

  std::vector<int32_t> rows = {2, 5}, cols = {1, 3, 4};
  std::unique_ptr<TIndexMatrix> b1, b2;
  // Block cell (1, 2) stands for (2, 3), above the diagonal, so its 32 has to be fetched from row
  // 3.
  ASSERT_TRUE(h.GetBlock(2, VectIPtr(rows.data()), 3, VectIPtr(cols.data()), b1));
  for (int p = 1; p <= 2; ++p)
    for (int q = 1; q <= 3; ++q) EXPECT_EQ(b1->GetMij(p, q), a(rows[p - 1], cols[q - 1])) << p << "," << q;
  ASSERT_TRUE(h.GetBlock2(2, VectIPtr(rows.data()), 3, VectIPtr(cols.data()), b2));
  EXPECT_EQ(b2->Part, 1);
  EXPECT_EQ(b2->Row(2)->GetVi(2), a(5, 3));  // stored entries only, mapped
  EXPECT_EQ(b2->Row(2)->GetVi(2), 53);
  EXPECT_FALSE(h.GetBlock(0, VectIPtr(rows.data()), 3, VectIPtr(cols.data()), b1));

  // A one-row block is a valid matrix too.
  std::vector<int32_t> one = {5};
  ASSERT_TRUE(h.GetBlock(1, VectIPtr(one.data()), 3, VectIPtr(cols.data()), b1));
  EXPECT_EQ(b1->GetMij(1, 2), 53);

  // Columns past the last stored entry of a lower-half row are still read by
  // symmetry: row 3 stores columns 1 and 2 only, yet (3, 4) is known.
  std::vector<int32_t> r3 = {3}, c34 = {3, 4};
  ASSERT_TRUE(h.GetBlock(1, VectIPtr(r3.data()), 2, VectIPtr(c34.data()), b1));
  EXPECT_EQ(b1->GetMij(1, 1), 0);
  EXPECT_EQ(b1->GetMij(1, 2), 43);
}

TEST(IndexMatrix, CompareMatrixTexts) {
  TIndexMatrix a(3, 3, 0, 2, 2), b(3, 3, 0, 2, 2);
  a.SetMij(1, 2, 1.0);
  // A difference of 1e-8 passes as equal, while 0.1 further down does not.
  b.SetMij(1, 2, 1.0 + 1e-8);
  std::string err;
  EXPECT_TRUE(a.CompareMatrix(&b, false, err));
  EXPECT_TRUE(err.empty());
  b.SetMij(1, 2, 1.1);
  EXPECT_FALSE(a.CompareMatrix(&b, false, err));
  EXPECT_EQ(err, "В строке 1 элементы 2 не равны");
  b.SetMij(1, 2, 1.0);
  b.SetMij(2, 2, 1.0);
  EXPECT_FALSE(a.CompareMatrix(&b, false, err));
  EXPECT_EQ(err, "Разное число ненулевых элементов в строке 2");
  EXPECT_FALSE(a.CompareMatrix(nullptr, true, err));
  EXPECT_EQ(err, "Нулевая матрица, переданная для сравнения (pointer=nil)");
  TIndexMatrix c(4, 3, 0, 2, 2), h(3, 3, 1, 2, 2);
  EXPECT_FALSE(a.CompareMatrix(&c, true, err));
  EXPECT_EQ(err, "матрицы имеют разный размер");
  EXPECT_FALSE(a.CompareMatrix(&h, true, err));
  // Compares the first 20 bytes only. In UTF-8 that ends in the middle of a Cyrillic letter, which
  // does no harm because both strings are cut at the same byte.
  EXPECT_EQ(err.substr(0, 20), std::string("пока допускается").substr(0, 20));
}

TEST(IndexMatrix, FilePairIsByteExactAndRoundTrips) {
  TIndexMatrix m(3, 4, 0, 2, 2);
  m.SetMij(1, 4, 2.5);
  m.SetMij(1, 2, -1.0);
  m.SetMij(3, 3, 7.0);
  const std::string base = TempBase("pair");
  ASSERT_TRUE(m.SaveMatr(base));
  // The header holds Part, Size, Sizej and the sorted mark. Each row follows as its entry count
  // and then its columns in stored order: 2 entries in columns 4 and 2, none, then 1 in column 3.
  // The .rel file lists the values in that same order.
  EXPECT_EQ(ReadFileBytes(base + ".int"), Le32({0, 3, 4, 0, 2, 4, 2, 0, 1, 3}));
  EXPECT_EQ(ReadFileBytes(base + ".rel"), Le64({2.5, -1.0, 7.0}));

  m.SortMembers();
  ASSERT_TRUE(m.SaveMatr(base));
  EXPECT_EQ(ReadFileBytes(base + ".int"), Le32({0, 3, 4, 1, 2, 2, 4, 0, 1, 3}));

  // Starts with another size, another Part and an entry of its own, so the checks show that
  // reading replaces all of them.
  TIndexMatrix r(2, 2, 1, 2, 2);
  r.SetMij(2, 2, 99);
  ASSERT_TRUE(r.ReadMatr(base));
  EXPECT_EQ(r.Part, 0);
  EXPECT_EQ(r.Size, 3);
  EXPECT_EQ(r.Sizej, 4);
  EXPECT_TRUE(r.Sorted);
  EXPECT_EQ(r.Row(2), nullptr);  // a row without entries comes back missing
  std::string err;
  // A missing row and a row without entries count as equal here.
  EXPECT_TRUE(m.CompareMatrix(&r, true, err)) << err;
  // Reading the same name again works: reading never deletes the source.
  ASSERT_TRUE(r.ReadMatr(base));
  EXPECT_TRUE(FileExists(base + ".int"));
  EXPECT_TRUE(FileExists(base + ".rel"));
  // Saving the read matrix elsewhere keeps the pair it was read from.
  ASSERT_TRUE(r.SaveMatr(base + "_copy"));
  EXPECT_TRUE(FileExists(base + ".int"));
  // A pair this matrix wrote itself is replaced when it saves under a new name.
  ASSERT_TRUE(r.SaveMatr(base + "_copy2"));
  EXPECT_FALSE(FileExists(base + "_copy.int"));
  EXPECT_FALSE(r.ReadMatr(base + "_missing"));
  // The _copy pair needs no cleaning up, as the second save has already removed it.
  for (auto s : {base, base + "_copy2"}) {
    DeleteFile(s + ".int");
    DeleteFile(s + ".rel");
  }
}

TEST(IndexMatrix, DamagedFilesFailCleanly) {
  const std::string base = TempBase("bad");
  // Each case breaks one rule of the layout. In "column too large" row 1 announces one entry and
  // puts it in column 999 of a two-column matrix; in "values short" two columns are listed but
  // only one value follows.
  struct Case {
    const char* what;
    std::string ints, rels;
  } cases[] = {
      {"short header", Le32({0, 3}), ""},
      {"odd length", Le32({0, 1, 1, 0}) + "x", ""},
      {"huge size", Le32({0, 2000000000, 3, 0, 1, 1}), Le64({1})},
      {"huge column count", Le32({0, 2, 268435456, 0, 0, 0}), ""},
      {"negative size", Le32({0, -4, 3, 0}), ""},
      {"rows missing", Le32({0, 3, 3, 0, 1, 1}), Le64({1})},
      {"negative count", Le32({0, 2, 2, 0, -1, 0}), ""},
      {"count past the end", Le32({0, 2, 2, 0, 100, 1, 0}), Le64({1})},
      {"column 0", Le32({0, 2, 2, 0, 1, 0, 0}), Le64({1})},
      {"column too large", Le32({0, 2, 2, 0, 1, 999, 0}), Le64({1})},
      {"values short", Le32({0, 2, 2, 0, 2, 1, 2, 0}), Le64({1})},
  };
  for (const auto& c : cases) {
    WriteFileBytes(base + ".int", c.ints);
    WriteFileBytes(base + ".rel", c.rels);
    // A new matrix for each case, holding a known entry: a refused read must leave both contents
    // and size as they were.
    TIndexMatrix m(2, 2, 0, 2, 2);
    m.SetMij(1, 1, 5);
    EXPECT_FALSE(m.ReadMatr(base)) << c.what;
    EXPECT_EQ(m.GetMij(1, 1), 5) << c.what;  // nothing lost
    EXPECT_EQ(m.Size, 2) << c.what;
  }
  // A fourth integer other than 1 reads back as unsorted.
  WriteFileBytes(base + ".int", Le32({1, 2, 2, 0, 1, 1, 1, 2}));
  WriteFileBytes(base + ".rel", Le64({4, 6}));
  TIndexMatrix m(2, 2, 0, 2, 2);
  ASSERT_TRUE(m.ReadMatr(base));
  EXPECT_FALSE(m.Sorted);
  EXPECT_EQ(m.Part, 1);
  // The second value in the .rel file belongs to the second entry listed in the .int file, row 2,
  // column 2.
  EXPECT_EQ(m.GetMij(2, 2), 6);
  DeleteFile(base + ".int");
  DeleteFile(base + ".rel");
}

TEST(IndexMatrix, TextDumpAndMemorySizes) {
  TIndexMatrix m(3, 3, 1, 3, 2);
  m.SetMij(3, 1, 0.5);
  m.SetMij(3, 3, 2);
  m.SetMij(1, 1, 1);
  // Counts reserved slots at 8 bytes each, used or not: the rows have room for 1, 2 and 3 entries.
  EXPECT_EQ(m.MatrMemorySize(), 8 * (1 + 2 + 3));
  // Counts the span from the first stored column to the last: 1 for row 1, nothing for empty row
  // 2, and 3 for row 3 although its column 2 isn't stored.
  EXPECT_EQ(m.MatrProfileMemorySize(), 8 * (1 + 3));
  m.MemoryOnSize();
  EXPECT_EQ(m.MatrMemorySize(), 8 * 3);
  const std::string f = TempBase("dump.txt");
  m.SaveToTextFile(f);
  // Entries come out row by row, so (1, 1) leads although it was set last. The comparison is byte
  // for byte and includes the CR LF line ends.
  EXPECT_EQ(ReadFileBytes(f),
            "Matrix[1,1] = 1\r\nMatrix[3,1] = 0.5\r\nMatrix[3,3] = 2\r\n1,0,1\r\n1,0,3\r\n");
  DeleteFile(f);
}
