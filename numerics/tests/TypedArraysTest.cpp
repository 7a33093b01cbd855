/*
 * Checks the growable one- and two-dimensional arrays of reals, integers and complex numbers. The
 * tests move the count within a capacity that only shrinks on Pack, and expect elements that come
 * back into range to read as zero. Compare is tried against differing values, capacities and
 * classes, and the two-dimensional tests also use rows of unequal length.
 */
#include <gtest/gtest.h>

#include "numerics/TypedArrays.h"

using namespace zq::numerics;

TEST(TypedArrays, OneDimensional) {
  TRealBaseArray a(0);
  EXPECT_EQ(a.FCapacity, 0);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_FALSE(a.Arr);
  a.Add(5);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.FCapacity, 1);
  a.Add(6);  // exact growth
  EXPECT_EQ(a.FCapacity, 2);
  EXPECT_EQ(a.Get(1), 6);

  TRealBaseArray b;
  b.ChangeCount(3);
  EXPECT_EQ(b.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i], 0);

  // The values 1 to 5 are cut to two and regrown to five: the tail must read 0 and not the old 3,
  // 4, 5, although the storage is the same.
  TRealBaseArray c(5);
  for (int i = 0; i < 5; ++i) c.Put(i, i + 1);
  const double* storage = c.Arr.get();
  c.ChangeCount(2);
  c.ChangeCount(5);
  EXPECT_EQ(c.Arr.get(), storage);  // no reallocation
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[1], 2);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(c[i], 0);

  TIntBaseArray d;
  for (int64_t v : {10, 20, 30}) d.Add(v);
  d.AtDelete(1, 1);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d[1], 30);
  EXPECT_EQ(d.FCapacity, 3);
  d.AtDelete(2, 1);  // nothing
  EXPECT_EQ(d.Count(), 2);
  d.Pack();
  EXPECT_EQ(d.FCapacity, 2);
  // A start of -5 with a length of 100 is clipped to the elements there are, so both go.
  d.AtDelete(-5, 100);
  EXPECT_EQ(d.Count(), 0);
  d.Pack();
  EXPECT_EQ(d.FCapacity, 0);
  EXPECT_FALSE(d.Arr);

  int64_t value = 42;
  TIntBaseArray e(3);
  e.TryGet(5, value);
  EXPECT_EQ(value, 42);
  e.TryGet(1, value);
  EXPECT_EQ(value, 0);
  e.FillArray(7);
  EXPECT_EQ(e.GetFullDimention(), 3);
  EXPECT_EQ(e[2], 7);
}

TEST(TypedArrays, CompareBytes) {
  TRealBaseArray a(2), b(2);
  b.ChangeCount(5);
  b.ChangeCount(2);  // a larger capacity
  EXPECT_TRUE(a.Compare(&b));
  b.Put(0, -0.0);
  EXPECT_FALSE(a.Compare(&b));  // 0.0 and -0.0 differ byte by byte
  TIntBaseArray c(2);
  EXPECT_FALSE(a.Compare(&c));  // another class
  TCplxBaseArray x(1), y(1);
  EXPECT_TRUE(x.Compare(&y));
  y.Put(0, TComplex{0, 1});
  EXPECT_FALSE(x.Compare(&y));
}

TEST(TypedArrays, TwoDimensional) {
  TRealBaseArray2 m(1, 1);
  m.z(0, 0, 9);
  m.ChangeCount(2, 3);
  EXPECT_EQ(m.CountX(), 2);
  EXPECT_EQ(m.CountY(), 3);
  EXPECT_EQ(m.val(0, 0), 9);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      if (i || j) {
        EXPECT_EQ(m.val(i, j), 0);
      }

  // The new row has 4 elements beside two rows of 3, so the full count is 3 + 3 + 4 = 10, while
  // CountY still gives 3.
  m.Add(4);
  EXPECT_EQ(m.GetMaxCountY(), 4);
  EXPECT_EQ(m.GetFullDimention(), 10);
  EXPECT_EQ(m.CountY(), 3);
  EXPECT_EQ(m.GetRowDimention(-1), 0);
  EXPECT_EQ(m.GetRowDimention(2), 4);
  double v = -1;
  m.TryVal(2, 4, v);
  EXPECT_EQ(v, -1);
  m.TryVal(2, 3, v);
  EXPECT_EQ(v, 0);

  // With no rows yet, the width 2 must be remembered for the rows added later.
  TRealBaseArray2 n(0, 2);
  n.ChangeCountX(2);
  EXPECT_EQ(n.CountX(), 2);
  EXPECT_EQ(n.GetRowDimention(1), 2);
  n.z(1, 1, 5);
  n.ChangeCountX(4);
  EXPECT_EQ(n.val(1, 1), 5);
  EXPECT_EQ(n.GetRowDimention(3), 2);
  n.ChangeCountX(1);
  EXPECT_EQ(n.FCapacityX, 4);
  n.Pack();
  EXPECT_EQ(n.FCapacityX, 1);

  TRealBaseArray2 e1, e2;
  EXPECT_TRUE(e1.Compare(&e2));
  TRealBaseArray2 p(2, 2), q(2, 2);
  EXPECT_TRUE(p.Compare(&q));
  q.z(1, 1, 1);
  EXPECT_FALSE(p.Compare(&q));
  EXPECT_FALSE(p.Compare(&e1));

  TCplxBaseArray2 c(1, 1);
  c.z(0, 0, TComplex{1, 2});
  EXPECT_EQ(c.Ptr(0)->Get(0).Im, 2);
}
