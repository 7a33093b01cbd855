/*
 * Checks the generator against values worked out by hand; the draws go through the global
 * RandSeed, so setting it fixes what follows.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Random.h"

using namespace zq;

// The sequence is RandSeed := RandSeed * 134775813 + 1 (mod 2^32), each
// draw RandSeed / 2^32.
TEST(Random, SequenceFollowsTheCongruence) {
  RandSeed = 0;
  EXPECT_DOUBLE_EQ(Random(), 1.0 / 4294967296.0);
  EXPECT_EQ(RandSeed, 1u);
  // The state was 1, so the next is 1 * 134775813 + 1 = 134775814.
  EXPECT_DOUBLE_EQ(Random(), 134775814.0 / 4294967296.0);
  RandSeed = 0xFFFFFFFFu;
  // (2^32 - 1) * 134775813 + 1 = -134775813 + 1 (mod 2^32)
  const uint32_t expected = uint32_t(0u - 134775813u + 1u);
  EXPECT_DOUBLE_EQ(Random(), double(expected) / 4294967296.0);
}

TEST(Random, WholeNumbersStayInRangeAndRepeatFromASeed) {
  RandSeed = 12345;
  std::vector<int> first;
  int counts[7] = {};
  for (int i = 0; i < 70000; ++i) {
    const int r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    ++counts[r];
    if (i < 10) first.push_back(r);
  }
  // 70000 draws over 7 values average 10000 each; the fixed seed makes the counts repeatable.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  RandSeed = 12345;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Random(7), first[size_t(i)]);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-3), 0);
}
