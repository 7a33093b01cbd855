// The column ends of a profile: for every column, the last row whose
// profile reaches it, against the row-by-row marking that defines them.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "numerics/DoHolets.h"

using namespace zq::numerics;

namespace {

// Each row marks the columns it reaches, later rows over earlier ones.
std::vector<int32_t> MarkedEnds(const std::vector<int32_t>& First, std::vector<int32_t> Last) {
  const int n = int(First.size()) - 1;
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(First[size_t(i)], 1); j <= i; ++j) Last[size_t(j)] = i;
  return Last;
}

std::vector<int32_t> Ends(std::vector<int32_t> First, std::vector<int32_t> Last) {
  ProfileColumnEnds(int(First.size()) - 1, VectIPtr(First.data() + 1), VectIPtr(Last.data() + 1));
  return Last;
}

}  // namespace

TEST(ProfileShapes, ColumnEndsAreTheLastRowsReachingEachColumn) {
  // Index 0 unused (the arrays count from 1); columns no row reaches keep -7.
  struct TCase {
    std::vector<int32_t> First, Expected;
  };
  const std::vector<TCase> cases = {
      {{0, 1, 1, 1, 1}, {-7, 4, 4, 4, 4}},                // full
      {{0, 1, 2, 3, 4}, {-7, 1, 2, 3, 4}},                // diagonal
      {{0, 1, 1, 2, 3, 4}, {-7, 2, 3, 4, 5, 5}},          // band of one
      {{0, 1, 2, 1, 4, 2}, {-7, 3, 5, 5, 5, 5}},          // skyline
      {{0, 0, -3, 1}, {-7, 3, 3, 3}},                     // starts below 1 count as 1
      {{0, 1, 5, 3, 9}, {-7, 1, -7, 3, -7}},              // rows starting past their diagonal reach nothing
  };
  for (const TCase& c : cases) {
    const std::vector<int32_t> start(c.First.size(), -7);
    EXPECT_EQ(Ends(c.First, start), c.Expected);
    EXPECT_EQ(MarkedEnds(c.First, start), c.Expected);
  }
  // Random profiles, some rows malformed.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 1 + int(rng() % 60);
    std::vector<int32_t> first(size_t(n) + 1, 0), last(size_t(n) + 1, -7);
    for (int i = 1; i <= n; ++i) {
      const int kind = int(rng() % 10);
      first[size_t(i)] = kind == 0 ? i + 1 + int(rng() % 3) : kind == 1 ? -int(rng() % 3) : 1 + int(rng() % unsigned(i));
    }
    ASSERT_EQ(Ends(first, last), MarkedEnds(first, last)) << "trial " << trial;
  }
}
