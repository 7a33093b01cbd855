// The grouped Jacobian's pieces: the pattern of coupled coordinates, the
// columns' colours and the profile solve.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "linan/GroupedJacobian.h"

using namespace zq;
using namespace zq::linan;

namespace {

// The groups of a ring of m nodes of d coordinates each, every pair of
// neighbouring nodes (the last with the first) one group: an element chain
// closed on itself.
std::vector<std::vector<int>> RingGroups(int m, int d) {
  std::vector<std::vector<int>> groups;
  for (int a = 0; a < m; ++a) {
    const int b = (a + 1) % m;
    std::vector<int> g;
    for (int k = 1; k <= d; ++k) g.push_back(a * d + k);
    for (int k = 1; k <= d; ++k) g.push_back(b * d + k);
    groups.push_back(g);
  }
  return groups;
}

// No two columns of a colour share a row; every column in one colour.
void ExpectProperColours(const TJacobianPattern& P, const std::vector<std::vector<int>>& Colours) {
  std::vector<int> seen(size_t(P.n) + 1, 0);
  for (const std::vector<int>& colour : Colours) {
    std::set<int> rows;
    for (int p : colour) {
      ++seen[size_t(p)];
      for (int i : P.Rows[size_t(p - 1)]) EXPECT_TRUE(rows.insert(i).second) << "column " << p << " row " << i;
    }
  }
  for (int p = 1; p <= P.n; ++p) EXPECT_EQ(seen[size_t(p)], 1) << p;
}

}  // namespace

// A chain of single coordinates (groups {p, p + 1}) is tridiagonal: column p
// reaches rows p - 1..p + 1, so columns two apart share a row and three
// colours are the fewest; the greedy colouring takes every third column. A
// ring of m nodes of d coordinates reaches from each node its two
// neighbours: columns of nodes up to two apart conflict, so at least 3 d
// colours are needed whatever m (all m d when m <= 5), and the greedy one
// takes at most 3 d + d (the closing node next to both ends' colours).
TEST(GroupedJacobian, ColoursOfChainsAndRings) {
  std::vector<std::vector<int>> chain;
  for (int p = 1; p < 10; ++p) chain.push_back({p, p + 1});
  const TJacobianPattern P = PatternOfGroups(10, chain);
  EXPECT_EQ(P.Rows[0], (std::vector<int>{1, 2}));
  EXPECT_EQ(P.Rows[4], (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(P.Rows[9], (std::vector<int>{9, 10}));
  const auto colours = ColumnColours(P);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], (std::vector<int>{1, 4, 7, 10}));
  EXPECT_EQ(colours[1], (std::vector<int>{2, 5, 8}));
  EXPECT_EQ(colours[2], (std::vector<int>{3, 6, 9}));
  ExpectProperColours(P, colours);

  for (int m : {5, 12, 40, 301}) {
    SCOPED_TRACE(m);
    const int d = 6;
    const TJacobianPattern R = PatternOfGroups(m * d, RingGroups(m, d));
    // Node a's coordinates reach nodes a - 1, a, a + 1 (m > 2), d each.
    for (int p = 1; p <= m * d; ++p) EXPECT_EQ(R.Rows[size_t(p - 1)].size(), size_t(3 * d)) << p;
    const auto c = ColumnColours(R);
    ExpectProperColours(R, c);
    if (m <= 5) {
      // Every two nodes lie at most two apart: no two columns share a colour.
      EXPECT_EQ(int(c.size()), m * d);
    } else {
      EXPECT_GE(int(c.size()), 3 * d);
      EXPECT_LE(int(c.size()), 4 * d);
    }
  }
  // Positions outside 1..n are left out; every diagonal entry is in.
  const TJacobianPattern Q = PatternOfGroups(3, {{0, 2, 7}});
  EXPECT_EQ(Q.Rows[0], (std::vector<int>{1}));
  EXPECT_EQ(Q.Rows[1], (std::vector<int>{2}));
  EXPECT_EQ(Q.Rows[2], (std::vector<int>{3}));
}

// The profile of a ring's pattern holds every entry of the pattern (the
// closing rows reach back to the first node, the first rows forward to the
// last), and its LU solve gives the solution a matrix was made from:
// A x* = b with A unsymmetric, diagonally dominant, on the ring's pattern.
// A vanishing pivot is reported, not divided by.
TEST(GroupedJacobian, TheProfileSolveOfAClosedRing) {
  const int m = 9, d = 2, n = m * d;
  const TJacobianPattern P = PatternOfGroups(n, RingGroups(m, d));
  TProfileJacobian A(P);
  std::vector<std::vector<double>> dense(size_t(n), std::vector<double>(size_t(n), 0.0));
  for (int p = 1; p <= n; ++p)
    for (int i : P.Rows[size_t(p - 1)]) {
      const double v = i == p ? 20.0 + p : std::sin(1.0 + i + 3.0 * p);
      A.At(i, p) = v;
      dense[size_t(i - 1)][size_t(p - 1)] = v;
    }
  // Read back: the entries, 0 outside the pattern.
  std::vector<double> square(static_cast<size_t>(n * n));
  std::vector<numerics::VectRPtr> rows(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) rows[size_t(i - 1)] = numerics::VectRPtr(square.data() + size_t(i - 1) * size_t(n));
  A.CopyTo(numerics::MatrRPtr(rows.data()));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_EQ(rows[size_t(i - 1)][j], dense[size_t(i - 1)][size_t(j - 1)]) << i << "," << j;
  EXPECT_EQ(dense[size_t(n - 1)][0] != 0, true);  // the ring closes
  std::vector<double> xs(static_cast<size_t>(n)), x(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) xs[size_t(i)] = std::cos(0.7 * i) + 0.1 * i;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) x[size_t(i)] += dense[size_t(i)][size_t(j)] * xs[size_t(j)];
  ASSERT_TRUE(A.Solve(x));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[size_t(i)], xs[size_t(i)], 1e-13) << i;

  TProfileJacobian Z(P);
  for (int p = 1; p <= n; ++p)
    for (int i : P.Rows[size_t(p - 1)]) Z.At(i, p) = i == p ? (p == 5 ? 0.0 : 1.0) : 0.0;
  std::vector<double> b(size_t(n), 1.0);
  EXPECT_FALSE(Z.Solve(b));
}
