#include "base/SmallArray.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace zq {
namespace {

// The items read back in order across the change from in place to the heap,
// whichever way the array grew there.
TEST(SmallArray, KeepsItemsInOrderAcrossTheSpill) {
  for (int count : {0, 1, 3, 4, 5, 9, 40}) {
    TSmallArray<int, 4> a;
    for (int i = 0; i < count; ++i) a.push_back(10 * i);
    ASSERT_EQ(a.size(), size_t(count));
    EXPECT_EQ(a.OnHeap(), count > 4) << count;
    std::vector<int> expected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) expected[size_t(i)] = 10 * i;
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), expected) << count;
  }
}

TEST(SmallArray, ResizeValueInitialisesNewItemsAndClearReturnsInPlace) {
  TSmallArray<double, 3> a;
  a.push_back(1.5);
  a.resize(3);
  EXPECT_EQ(std::vector<double>(a.begin(), a.end()), (std::vector<double>{1.5, 0, 0}));
  a[2] = 7;
  a.resize(6);  // beyond the place: the items move, the new ones are zero
  EXPECT_TRUE(a.OnHeap());
  EXPECT_EQ(std::vector<double>(a.begin(), a.end()), (std::vector<double>{1.5, 0, 7, 0, 0, 0}));
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_FALSE(a.OnHeap());
  a.push_back(2);
  a.resize(2);
  EXPECT_EQ(std::vector<double>(a.begin(), a.end()), (std::vector<double>{2, 0}));
  // A shrink after growing and a regrowth keep the leading items.
  TSmallArray<double, 2> b{5};
  std::iota(b.begin(), b.end(), 1.0);
  b.resize(1);
  b.resize(3);
  EXPECT_EQ(std::vector<double>(b.begin(), b.end()), (std::vector<double>{1, 0, 0}));
}

}  // namespace
}  // namespace zq
