/*
 * Pins down how an open array's length and capacity move, and what the free functions on dynamic
 * arrays return for ordinary and borderline input. The recording subclass sees storage changes
 * through the virtual ResizeStorage, and so shows when memory is reallocated and when it is
 * reused.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "numerics/DyxOArr.h"

using namespace zq::numerics;

namespace {
// Records every storage change so that the growth policy can be observed.
class TRecordingArray : public TOpenArrayOf<int> {
 public:
  // While the base constructor runs, virtual calls reach the base version, so storage made for
  // aCapacity is not recorded.
  explicit TRecordingArray(int aCapacity = 0) : TOpenArrayOf<int>(aCapacity) {}
  std::vector<int> Resizes;

 protected:
  void ResizeStorage(int NewCapacity) override {
    Resizes.push_back(NewCapacity);
    TOpenArrayOf<int>::ResizeStorage(NewCapacity);
  }
};
}  // namespace

TEST(OpenArray, GrowthShrinkAndClear) {
  TRecordingArray a;
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.High(), -1);
  a.SetLength(5);
  EXPECT_EQ(a.Capacity(), 5);  // a jump beyond twice the capacity takes the length
  // One more than 5 doubles the capacity to 10, since twice the old capacity covers the new
  // length.
  a.SetLength(6);
  EXPECT_EQ(a.Capacity(), 10);
  a.SetLength(3);
  EXPECT_EQ(a.Capacity(), 10);
  EXPECT_EQ(a.High(), 2);
  a.SetCapacity(2);  // below the length: ignored
  a.SetCapacity(-1);
  a.SetLength(-4);
  EXPECT_EQ(a.Capacity(), 10);
  EXPECT_EQ(a.Length(), 3);
  a.Resizes.clear();
  a.Clear();
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Resizes, std::vector<int>{0});
  a.DecLength(1);
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.High(), -1);
}

TEST(OpenArray, SingleStepsDoubleTheCapacity) {
  TRecordingArray a;
  for (int i = 0; i < 9; ++i) {
    a.IncLength(1);
    a[a.High()] = i;
  }
  // The first step from 0 takes the length, 1; after that the capacity doubles whenever it is
  // full, so nine steps cost five changes.
  EXPECT_EQ(a.Resizes, (std::vector<int>{1, 2, 4, 8, 16}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], i);
  // Lengths going down and up again reuse the storage.
  a.Resizes.clear();
  // 9 - 5 + 10 = 14 elements still fit in the capacity of 16.
  for (int k = 0; k < 5; ++k) a.DecLength(1);
  for (int k = 0; k < 10; ++k) a.IncLength(1);
  EXPECT_TRUE(a.Resizes.empty());
  TRecordingArray b(3);
  EXPECT_EQ(b.Capacity(), 3);
  EXPECT_EQ(b.Length(), 0);
}

TEST(DynamicArrays, CopyScaleAppendDelete) {
  TSingleArray s{1.5f, 2.f, -3.f};
  TSingleArray s2{9.f};
  CopySingleArray(s, s2);
  EXPECT_EQ(s2, s);
  TDoubleArray d;
  SingleToDoubleArray(s, d);
  EXPECT_EQ(d, (TDoubleArray{1.5, 2, -3}));
  TDoubleArray d2;
  ScaleDoubleArray(d, d2, 2);
  EXPECT_EQ(d2, (TDoubleArray{3, 4, -6}));
  ScaleSingleArrayFrom(s, 10, 1);
  EXPECT_EQ(s, (TSingleArray{1.5f, 20.f, -30.f}));

  TIntArray ia{1, 2, 3, 4};
  DeleteFromIntArray(ia, 1);
  EXPECT_EQ(ia, (TIntArray{1, 3, 4}));
  DeleteFromIntArray(ia, 7);  // beyond the length: the last goes
  EXPECT_EQ(ia, (TIntArray{1, 3}));
  TIntArray empty;
  DeleteFromIntArray(empty, 0);
  EXPECT_TRUE(IsEmptyArray(empty));
  EXPECT_TRUE(IsEmptyArray(static_cast<TIntArray*>(nullptr)));
  AppendToIntArray(ia, 8);
  EXPECT_EQ(ia, (TIntArray{1, 3, 8}));
  TLargeIntegerArray la;
  AppendToLargeIntArray(la, int64_t(1) << 40);
  EXPECT_EQ(la.back(), int64_t(1) << 40);

  EXPECT_TRUE(IntInOpenArray({4, 5, 6}, 5));
  EXPECT_FALSE(IntInOpenArray({4, 5, 6}, 7));
  EXPECT_TRUE(SameIntArrays({1, 2}, {1, 2}));
  EXPECT_FALSE(SameIntArrays({1, 2}, {1}));
  // The values are compared as numbers, not bits: NaN differs from itself, and the two zeros are
  // equal.
  EXPECT_FALSE(SameDoubleArrays({NAN}, {NAN}));
  EXPECT_TRUE(SameDoubleArrays({0.0}, {-0.0}));
  TBooleanArray b(3);
  FillBooleanArray(b, true);
  EXPECT_EQ(b, TBooleanArray(3, true));
}

TEST(DynamicArrays, ExtremesAndSelection) {
  float mn = 0, mx = 0;
  // With no input the start values come back, the minimum above the maximum.
  SingleArrayMinMax({}, mn, mx);
  EXPECT_EQ(mn, 1e10f);
  EXPECT_EQ(mx, -1e10f);
  SingleArrayMinMax({3, -1, 7}, mn, mx);
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 7);

  TSingleArray ox{9}, oy;
  // Both limits are included; oy takes the values at the places where x passed, and the old
  // content of ox goes.
  SelectSinglesInRange({0, 1, 2, 3}, {10, 11, 12, 13}, ox, oy, 1, 2);
  EXPECT_EQ(ox, (TSingleArray{1, 2}));
  EXPECT_EQ(oy, (TSingleArray{11, 12}));

  EXPECT_EQ(MaxOfDoubleArray({}), -DBL_MAX);
  EXPECT_EQ(MinOfDoubleArray({}), DBL_MAX);
  EXPECT_EQ(MaxOfDoubleArray({1, 4, 2}), 4);
  EXPECT_EQ(MinOfDoubleArray({1, 4, -2}), -2);

  TDoubleMatrix m{{0, 3}, {1, 5, 9}, {2, 5}};
  int row = 0;
  // Column 1 holds 3, 5, 5, and the first of the equal maxima gives the row. The rows may differ
  // in length.
  EXPECT_EQ(MaxInMatrixColumn(m, 1, row), 5);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(MinInMatrixColumn(m, 0, row), 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(MaxInMatrixColumn({}, 0, row), -DBL_MAX);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(MinInMatrixColumn({}, 0, row), DBL_MAX);
}

TEST(DynamicArrays, Texts) {
  EXPECT_EQ(SingleArrayToString({1.5f, 2.f}, ";"), "1.5;2");
  EXPECT_EQ(SingleArrayToString({}, ";"), "");
  // The float nearest to 0.1, widened to double and written with 15 significant digits.
  EXPECT_EQ(SingleArrayToString({0.1f}, ","), "0.100000001490116");

  struct Case {
    const char* text;
    TIntArray expected;
  } cases[] = {{"[1,2,3]", {1, 2, 3}}, {"[]", {}}, {" [ -4 , 17 ] ", {-4, 17}}, {"1,2", {1, 2}}};
  for (const auto& c : cases) {
    // The 99 shows that parsed values are appended and the old ones kept.
    TIntArray a{99};
    IntArrayFromString(a, c.text, ',');
    TIntArray expected{99};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(a, expected) << c.text;
  }
  TIntArray a;
  // The 1 is stored before the wrong separator is met, so a failed parse leaves the values read so
  // far.
  EXPECT_THROW(IntArrayFromString(a, "[1;2]", ','), EParserError);
  EXPECT_EQ(a, TIntArray{1});
  for (const char* bad : {"(1)", "[1.5]", "[99999999999]", "x"}) {
    TIntArray b;
    EXPECT_THROW(IntArrayFromString(b, bad, ','), EParserError) << bad;
  }
  TIntArray c;
  IntArrayFromString(c, "[5;6]", ';');
  EXPECT_EQ(c, (TIntArray{5, 6}));
}
