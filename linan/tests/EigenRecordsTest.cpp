// Eigenvalue records: ordering, grouping of equal roots, the root arrays and
// storage rows written back by FillFromRoots, and the list queries.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "linan/EigenRecords.h"

namespace zq::linan {
namespace {

struct TRootsAndRows {
  int n;
  std::vector<double> re, im;
  std::vector<std::vector<double>> rowData;
  std::vector<VectRPtr> rows;
  Vect2RPtr roots;
  TRootsAndRows(std::vector<double> r, std::vector<double> i) : n(int(r.size())), re(std::move(r)), im(std::move(i)) {
    rowData.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
      // Row k holds the value k + 1 in every entry, so moved rows are known.
      rowData[size_t(k)].assign(size_t(n), double(k + 1));
      rows.push_back(VectRPtr(rowData[size_t(k)].data()));
    }
    roots = {VectRPtr(re.data()), VectRPtr(im.data())};
  }
  MatrRPtr Vectors() { return MatrRPtr(rows.data()); }
  double RowTag(int k) { return rows[size_t(k - 1)][1]; }
};

TEST(TEVDataList, FillFromRootsOrdersRootsAndRows) {
  struct TCase {
    const char* name;
    ToevType order;
    std::vector<double> listRe, listIm;  // the records in list order
    std::vector<double> re, im;          // the written-back roots
    std::vector<double> rowTags;         // the rows' original positions
  };
  const TCase cases[] = {
      {"frequency", oevFrequency, {-1, -0.5, -2}, {3, 0, 0}, {-1, -1, -0.5, -2}, {3, -3, 0, 0}, {1, 2, 4, 3}},
      {"modulus", oevModule, {-0.5, -2, -1}, {0, 0, 3}, {-0.5, -2, -1, -1}, {0, 0, 3, -3}, {4, 3, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRootsAndRows d({-1, -1, -2, -0.5}, {3, -3, 0, 0});
    TEVDataList list;
    list.FillFromRoots(4, d.roots, d.Vectors(), c.order);
    ASSERT_EQ(list.Count(), int(c.listRe.size()));
    for (int k = 0; k < list.Count(); ++k) {
      EXPECT_EQ(list.Items(k)->ReLocal, c.listRe[size_t(k)]);
      EXPECT_EQ(list.Items(k)->ImLocal, c.listIm[size_t(k)]);
      EXPECT_TRUE(list.Items(k)->RootToCompute);
    }
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(d.re[size_t(k - 1)], c.re[size_t(k - 1)]) << k;
      EXPECT_EQ(d.im[size_t(k - 1)], c.im[size_t(k - 1)]) << k;
      EXPECT_EQ(d.RowTag(k), c.rowTags[size_t(k - 1)]) << k;
    }
  }
}

TEST(TEVDataList, GroupingOfEqualRoots) {
  struct TCase {
    const char* name;
    std::vector<double> re, im;
    std::vector<int> multiple;  // MultipleCount per record in list order, 0 for a grouped root
  };
  const TCase cases[] = {
      {"three within 4e-8", {2, 2 + 2e-8, 2 + 4e-8}, {0, 0, 0}, {3, 0, 0}},
      {"chain: the third is 6e-8 from the main root", {1, 1 + 3e-8, 1 + 6e-8}, {0, 0, 0}, {2, 0, 1}},
      {"distinct", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEVDataList list;
    for (size_t k = 0; k < c.re.size(); ++k)
      list.Add(std::make_unique<TEVData>(2, c.re[k], c.im[k], VectRPtr(), VectRPtr()));
    // Descending real parts keep the list order of these real roots reversed;
    // the modulus order keeps it.
    SortEVDataList(oevModule, list);
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < list.Count(); ++k) {
        TEVData* r = list.Items(k);
        if (c.multiple[size_t(k)] == 0) {
          EXPECT_FALSE(r->RootToCompute) << k;
          EXPECT_EQ(r->MainRoot, list.Items(0)) << k;
        } else {
          EXPECT_TRUE(r->RootToCompute) << k;
          EXPECT_EQ(r->MultipleCount(), c.multiple[size_t(k)]) << k;
          EXPECT_EQ(r->MultipleData(r->MultipleCount()), nullptr);
        }
      }
      // Sorting anew changes no group.
      SortEVDataList(oevModule, list);
    }
  }
}

TEST(TEVDataList, QueriesAndNormalization) {
  {
    TEVDataList real;
    real.Add(std::make_unique<TEVData>(2, -3, 0, VectRPtr(), VectRPtr()));
    real.Add(std::make_unique<TEVData>(2, 4, 0, VectRPtr(), VectRPtr()));
    EXPECT_EQ(real.MaxIm(), 0.0);
    EXPECT_EQ(real.MaxImRadius(), 0.0);
    EXPECT_EQ(real.MinReIm(), 0.0);
  }
  {
    TEVDataList l;
    l.Add(std::make_unique<TEVData>(2, 3, 4, VectRPtr(), VectRPtr()));
    l.Add(std::make_unique<TEVData>(2, 1, 2, VectRPtr(), VectRPtr()));
    l.Add(std::make_unique<TEVData>(2, -9, 0, VectRPtr(), VectRPtr()));
    EXPECT_EQ(l.MaxIm(), 4.0);
    EXPECT_EQ(l.MaxImRadius(), 5.0);
    EXPECT_EQ(l.MinReIm(), 0.0);  // complex roots with positive real parts only
    l.Add(std::make_unique<TEVData>(2, -2, 1, VectRPtr(), VectRPtr()));
    EXPECT_EQ(l.MinReIm(), -2.0);
  }
  {
    std::vector<double> v{0.5, -2, 7, 9};
    TEVData r(4, -1, 0, VectRPtr(v.data()), VectRPtr());
    r.NormalizeCoordinate();
    EXPECT_EQ(v, (std::vector<double>{-0.25, 1, -3.5, -4.5}));
  }
  {
    // Complex: the largest modulus of the first half becomes 1 + 0i.
    std::vector<double> vr{1, 0, 2, 0}, vi{1, 2, 0, 4};
    TEVData r(4, 0, 1, VectRPtr(vr.data()), VectRPtr(vi.data()));
    r.NormalizeCoordinate();
    // Divided by 2i: (1 + i)/2i = 0.5 - 0.5i, 2i/2i = 1, 2/2i = -i, 4i/2i = 2.
    EXPECT_EQ(vr, (std::vector<double>{0.5, 1, 0, 2}));
    EXPECT_EQ(vi, (std::vector<double>{-0.5, 0, -1, 0}));
  }
  {
    std::vector<double> v{0, 0, 7, 9};
    TEVData r(4, -1, 0, VectRPtr(v.data()), VectRPtr());
    r.NormalizeCoordinate();
    EXPECT_EQ(v, (std::vector<double>{0, 0, 7, 9}));
  }
}

TEST(SortRoots, FrequencyPutsNegativeImaginaryPartsFirst) {
  std::vector<double> re{-2, -1, -1, 3, -0.5}, im{0, 3, -3, 0, 0};
  Vect2RPtr roots{VectRPtr(re.data()), VectRPtr(im.data())};
  SortRoots(oevFrequency, roots, 5);
  EXPECT_EQ(re, (std::vector<double>{-1, -1, 3, -0.5, -2}));
  EXPECT_EQ(im, (std::vector<double>{-3, 3, 0, 0, 0}));
  SortRoots(oevModule, roots, 5);
  EXPECT_EQ(re, (std::vector<double>{-0.5, -2, 3, -1, -1}));
  EXPECT_EQ(im, (std::vector<double>{0, 0, 0, -3, 3}));
}

// A complex root without its conjugate (a 4x4 block's polynomial roots, or
// roots left by an interrupt) takes storage only while rows remain; nothing
// is written beyond position n. The buffers have exactly n entries so that
// an address sanitizer sees any write past them.
TEST(TEVDataList, UnpairedRootsStayWithinN) {
  struct TCase {
    const char* name;
    std::vector<double> re, im;
    std::vector<bool> stored;  // per record in list order
  };
  const TCase cases[] = {
      {"two unpaired complex roots and a real one", {1, 2, 3}, {1, 1, 0}, {true, false, true}},
      {"one unpaired complex root at the end", {5, 7}, {0, 2}, {false, true}},
      {"conjugate within 5e-8 pairs", {1, 1 + 2e-8, 4}, {2, -2 + 2e-8, 0}, {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.re.size());
    auto re = std::make_unique<double[]>(size_t(n));
    auto im = std::make_unique<double[]>(size_t(n));
    std::copy(c.re.begin(), c.re.end(), re.get());
    std::copy(c.im.begin(), c.im.end(), im.get());
    std::vector<std::unique_ptr<double[]>> data;
    auto rowPtrs = std::make_unique<VectRPtr[]>(size_t(n));
    for (int k = 0; k < n; ++k) {
      data.push_back(std::make_unique<double[]>(size_t(n)));
      rowPtrs[size_t(k)] = VectRPtr(data.back().get());
    }
    Vect2RPtr roots{VectRPtr(re.get()), VectRPtr(im.get())};
    TEVDataList list;
    list.FillFromRoots(n, roots, MatrRPtr(rowPtrs.get()), oevFrequency);
    ASSERT_EQ(list.Count(), int(c.stored.size()));
    for (int k = 0; k < list.Count(); ++k) {
      EXPECT_EQ(bool(list.Items(k)->EVReLocal), bool(c.stored[size_t(k)])) << k;
      EXPECT_EQ(list.Items(k)->RootToCompute, bool(c.stored[size_t(k)])) << k;
    }
    // Every row stays in the matrix, once.
    std::vector<double*> seen;
    for (int k = 0; k < n; ++k) seen.push_back(rowPtrs[size_t(k)].data());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    for (auto& p : data) EXPECT_NE(std::find(seen.begin(), seen.end(), p.get()), seen.end());
  }
}

}  // namespace
}  // namespace zq::linan
