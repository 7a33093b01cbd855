#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "numerics/CholeskyLanes.h"
#include "numerics/DoHolets.h"
#include "numerics/tests/LapackRef.h"
#include "numerics/tests/SolverTestSupport.h"

using namespace zq::numerics;
using namespace zq::numerics::testing;

namespace {

std::vector<int32_t> Ends(const std::vector<int32_t>& first) {
  std::vector<int32_t> last(first.size());
  ProfileColumnEnds(int(first.size()), VectIPtr(const_cast<int32_t*>(first.data())), VectIPtr(last.data()));
  return last;
}

std::vector<double> LowerOf(const RowMatrix& a, const std::vector<int32_t>& first) {
  std::vector<double> v;
  for (int i = 1; i <= a.n; ++i)
    for (int j = first[size_t(i - 1)]; j <= i; ++j) v.push_back(a(i, j));
  return v;
}

std::vector<double> Mul(const RowMatrix& a, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) y[size_t(i - 1)] += a(i, j) * x[size_t(j - 1)];
  return y;
}

// The sequential routine's factor of a, its profile row by row.
std::vector<double> SequentialFactor(const RowMatrix& a, std::vector<int32_t>& first, std::vector<int32_t>& last) {
  RowMatrix f(a);
  int status = -1;
  ProfileCholeskyDecompose(f.M(), a.n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_EQ(status, 0);
  return LowerOf(f, first);
}

// Rows starting hb columns before their diagonal.
std::vector<int32_t> BandProfile(int n, int hb) {
  std::vector<int32_t> first(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - hb);
  return first;
}

// Sizes the program's pool for one test, allowing more workers than this
// machine has processors, and empties it afterwards.
struct PoolOf {
  int oldCount = ProcessorCount;
  explicit PoolOf(int n) {
    ProcessorCount = std::max(ProcessorCount, n);
    SetCholeskyThreadCount(n);
  }
  ~PoolOf() {
    SetCholeskyThreadCount(0);
    ProcessorCount = oldCount;
  }
};

}  // namespace

TEST(ProfileBuilders, StartsAndEnds) {
  std::vector<int32_t> first = {1, 1, 2, 3}, last(4), spread(4);
  ProfileColumnEnds(4, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_EQ(last, (std::vector<int32_t>{2, 3, 4, 4}));
  SpreadProfileStarts(4, VectIPtr(first.data()), VectIPtr(spread.data()));
  EXPECT_EQ(spread, (std::vector<int32_t>{1, 2, 3, 3}));
  RowMatrix a(4);
  a(1, 1) = a(2, 2) = a(3, 3) = a(4, 4) = 1;
  a(3, 1) = a(1, 3) = 2;
  a(4, 3) = a(3, 4) = 3;
  std::vector<int32_t> f(4), l(4);
  RowProfileStarts(a.M(), 4, VectIPtr(f.data()));
  PatternColumnEnds(a.M(), 4, VectIPtr(l.data()));
  EXPECT_EQ(f, (std::vector<int32_t>{1, 2, 1, 3}));
  EXPECT_EQ(l, (std::vector<int32_t>{3, 2, 4, 4}));
}

TEST(ProfileCholesky, FactorAgreesWithLapack) {
  for (unsigned seed : {1u, 2u}) {
    const int n = 160;
    auto first = RaggedProfile(n, 12, seed);
    auto last = Ends(first);
    RowMatrix a = RandomSpdProfile(first, seed);
    std::vector<double> dense(size_t(n) * n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) dense[size_t(i - 1) * n + size_t(j - 1)] = a(i, j);
    int info = 0;
    dpotrf_("L", &n, dense.data(), &n, &info, 1);
    ASSERT_EQ(info, 0);
    int status = -1;
    ProfileCholeskyDecompose(a.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    EXPECT_EQ(status, 0);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        const double ref = dense[size_t(j - 1) * n + size_t(i - 1)];  // column-major lower
        if (j < first[size_t(i - 1)])
          ASSERT_EQ(ref, 0.0) << "fill outside the profile at " << i << "," << j;
        else
          ASSERT_NEAR(a(i, j), ref, 1e-12 * (1 + std::fabs(ref))) << i << "," << j;
      }
  }
}

TEST(ProfileCholesky, BandedFactorAgreesWithDpbtrf) {
  const int n = 1500, hb = 40;
  std::vector<int32_t> first(n);
  for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - hb);
  auto last = Ends(first);
  RowMatrix a = RandomSpdProfile(first, 11);
  const int ldab = hb + 1;
  std::vector<double> ab(size_t(ldab) * n, 0.0);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= std::min(n, j + hb); ++i) ab[size_t(j - 1) * ldab + size_t(i - j)] = a(i, j);
  int info = 0;
  dpbtrf_("L", &n, &hb, ab.data(), &ldab, &info, 1);
  ASSERT_EQ(info, 0);
  int status = -1;
  ProfileCholeskyDecompose(a.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_EQ(status, 0);
  double worst = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= std::min(n, j + hb); ++i)
      worst = std::max(worst, std::fabs(a(i, j) - ab[size_t(j - 1) * ldab + size_t(i - j)]));
  EXPECT_LT(worst, 1e-12);
}

TEST(ProfileCholesky, SolvesAndReusesTheFactor) {
  const int n = 120;
  auto first = RaggedProfile(n, 9, 5);
  auto last = Ends(first);
  const RowMatrix orig = RandomSpdProfile(first, 5);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-2, 2);
  std::vector<double> x1(n), x2(n);
  for (auto& v : x1) v = u(rng);
  for (auto& v : x2) v = u(rng);
  for (bool kernels : {false, true}) {
    UseMatrixKernels = kernels;
    RowMatrix a(orig);
    std::vector<double> b1 = Mul(orig, x1), b2 = Mul(orig, x2);
    int status = -1;
    ProfileCholeskySolve(a.M(), VectRPtr(b1.data()), n, status, VectIPtr(first.data()), VectIPtr(last.data()), false);
    ASSERT_EQ(status, 0);
    const RowMatrix factor(a);
    ProfileCholeskySolve(a.M(), VectRPtr(b2.data()), n, status, VectIPtr(first.data()), VectIPtr(last.data()), true);
    EXPECT_EQ(a.rows, factor.rows);  // the factor is reused untouched
    EXPECT_LT(MaxRelDiff(b1, x1), 1e-12) << kernels;
    EXPECT_LT(MaxRelDiff(b2, x2), 1e-12) << kernels;
  }
  UseMatrixKernels = false;

  // Three right-hand sides at once give the three single solutions.
  RowMatrix a(orig), s(orig);
  std::vector<double> c1 = Mul(orig, x1), c2 = Mul(orig, x2), c3(size_t(n), 1.0);
  std::vector<double> d1 = c1, d2 = c2, d3 = c3;
  Vec3RPtr B{{VectRPtr(c1.data()), VectRPtr(c2.data()), VectRPtr(c3.data())}};
  std::vector<int32_t> computedLast(size_t(n), 0);
  int status = -1;
  ProfileCholeskySolveMulti(a.M(), B, n, 3, status, VectIPtr(first.data()), VectIPtr(computedLast.data()), true,
                            false);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(computedLast, last);
  for (auto* d : {&d1, &d2, &d3}) {
    RowMatrix t(orig);
    ProfileCholeskySolve(t.M(), VectRPtr(d->data()), n, status, VectIPtr(first.data()), VectIPtr(last.data()), false);
  }
  EXPECT_LT(MaxRelDiff(c1, d1), 1e-13);
  EXPECT_LT(MaxRelDiff(c2, d2), 1e-13);
  EXPECT_LT(MaxRelDiff(c3, d3), 1e-13);
  // The substitution alone, with the column ends taken from the factor.
  std::vector<double> e1 = Mul(orig, x1);
  Vec3RPtr E{{VectRPtr(e1.data()), VectRPtr(), VectRPtr()}};
  std::vector<int32_t> patternLast(size_t(n), 0);
  status = 0;
  ProfileCholeskySubstituteMulti(a.M(), E, n, 1, status, VectIPtr(first.data()), VectIPtr(patternLast.data()), true);
  EXPECT_EQ(status, 0);
  EXPECT_LT(MaxRelDiff(e1, x1), 1e-12);
}

TEST(ProfileCholesky, EdgeCases) {
  int status = -1;
  ProfileCholeskyDecompose(MatrRPtr(), 0, status, VectIPtr(), VectIPtr());
  EXPECT_EQ(status, 0);
  status = -1;
  ProfileCholeskyDecomposeParallel(MatrRPtr(), -3, status, VectIPtr(), VectIPtr());
  EXPECT_EQ(status, 0);

  // Diagonal: square roots, and each column ends at its own row.
  RowMatrix d(4);
  for (int i = 1; i <= 4; ++i) d(i, i) = i * i;
  std::vector<int32_t> f = {1, 2, 3, 4};
  auto l = Ends(f);
  EXPECT_EQ(l, f);
  ProfileCholeskyDecompose(d.M(), 4, status, VectIPtr(f.data()), VectIPtr(l.data()));
  EXPECT_EQ(status, 0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(d(i, i), i);

  // A third pivot of 1e-18: status 1, column 3 cleared, later rows still
  // factorised.
  const int n = 6;
  RowMatrix a(n);
  for (int i = 1; i <= n; ++i) a(i, i) = 4;
  a(3, 3) = 1e-18;
  for (int k = 4; k <= n; ++k) a(k, 3) = a(3, k) = 0.5;
  a(5, 4) = a(4, 5) = 1;
  std::vector<int32_t> first = {1, 2, 3, 3, 3, 3};
  auto last = Ends(first);
  ProfileCholeskyDecompose(a.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(a(3, 3), 0);
  for (int k = 4; k <= n; ++k) EXPECT_EQ(a(k, 3), 0);
  EXPECT_DOUBLE_EQ(a(4, 4), 2);
  EXPECT_DOUBLE_EQ(a(5, 4), 0.5);
  EXPECT_DOUBLE_EQ(a(5, 5), std::sqrt(4 - 0.25));
  // The one-vector solve stops with the status and leaves b alone.
  RowMatrix again(n);
  for (int i = 1; i <= n; ++i) again(i, i) = i == 3 ? -1 : 1;
  std::vector<double> b(size_t(n), 1.0);
  std::vector<int32_t> f6 = {1, 2, 3, 4, 5, 6};
  ProfileCholeskySolve(again.M(), VectRPtr(b.data()), n, status, VectIPtr(f6.data()), VectIPtr(f6.data()), false);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(b, std::vector<double>(size_t(n), 1.0));
  // Multi-vector substitution with a zero diagonal: status 2.
  RowMatrix z(2);
  z(1, 1) = 1;
  std::vector<double> y = {1, 1};
  Vec3RPtr Y{{VectRPtr(y.data()), VectRPtr(), VectRPtr()}};
  std::vector<int32_t> f2 = {1, 2}, l2 = {1, 2};
  status = 0;
  ProfileCholeskySubstituteMulti(z.M(), Y, 2, 1, status, VectIPtr(f2.data()), VectIPtr(l2.data()), false);
  EXPECT_EQ(status, 2);
}

// The column routine one entry at a time, each entry's inner product taken
// by ProfileDot alone: what the factorisation gave before rows were swept
// for several columns at once, and must still give to the bit.
int EntryByEntry(RowMatrix& a, const std::vector<int32_t>& first, const std::vector<int32_t>& last, bool stop) {
  const int n = a.n;
  int status = 0;
  auto F = [&](int i) { return first[size_t(i - 1)]; };
  auto dot = [&](int r, int s, int lo, int hi) { return hi > lo ? ProfileDot(&a(r, lo), &a(s, lo), hi - lo) : 0.0; };
  for (int i = 1; i <= n; ++i) {
    const double d = a(i, i) - dot(i, i, F(i), i);
    if (d <= 1e-17) {
      status = 1;
      if (stop) return status;
      a(i, i) = 0;
      for (int k = i + 1; k <= last[size_t(i - 1)]; ++k)
        if (F(k) <= i) a(k, i) = 0;
      continue;
    }
    a(i, i) = std::sqrt(d);
    for (int k = i + 1; k <= last[size_t(i - 1)]; ++k)
      if (F(k) <= i) a(k, i) = (a(k, i) - dot(i, k, std::max(F(i), F(k)), i)) / a(i, i);
  }
  return status;
}

// The lower triangle of a matrix held as a solver holds it: row i only from
// its first column First[i] to the diagonal, in storage of its own, so that
// a read before a row's start leaves the row's block.
struct TProfileRows {
  std::vector<std::vector<double>> Rows;
  std::vector<VectRPtr> Ptrs;
  TProfileRows(const RowMatrix& A, const std::vector<int32_t>& First) {
    for (int i = 1; i <= A.n; ++i) {
      const int f = First[size_t(i - 1)];
      std::vector<double> row;
      for (int j = f; j <= i; ++j) row.push_back(A(i, j));
      Rows.push_back(std::move(row));
    }
    for (int i = 1; i <= A.n; ++i)
      Ptrs.push_back(VectRPtr(Rows[size_t(i - 1)].data()).Shifted(-(First[size_t(i - 1)] - 1)));
  }
  MatrRPtr M() { return MatrRPtr(Ptrs.data()); }
  // Back into A's lower triangle over the profile.
  void CopyTo(RowMatrix& A, const std::vector<int32_t>& First) const {
    for (int i = 1; i <= A.n; ++i)
      for (int j = First[size_t(i - 1)]; j <= i; ++j) A(i, j) = Rows[size_t(i - 1)][size_t(j - First[size_t(i - 1)])];
  }
};

// ProfileCholeskyColumns on Good with the profile First (the rows held over
// their profile only), with each of Bad's pivots (0: none) set to Pivot,
// stopping at the failure or going on: the entry-by-entry factor and
// status, to the bit.
void ExpectColumnsGiveTheEntryByEntryFactor(const RowMatrix& Good, const std::vector<int32_t>& First,
                                            std::initializer_list<int> Bad, double Pivot) {
  const int n = Good.n;
  const auto last = Ends(First);
  for (int bad : Bad) {
    for (bool stop : {false, true}) {
      RowMatrix ref(Good), ours(Good);
      if (bad) ref(bad, bad) = ours(bad, bad) = Pivot;
      const int expected = EntryByEntry(ref, First, last, stop);
      int status = -1;
      TProfileRows held(ours, First);
      ProfileCholeskyColumns(held.M(), n, status, VectIPtr(const_cast<int32_t*>(First.data())),
                             VectIPtr(const_cast<int32_t*>(last.data())), nullptr, stop);
      held.CopyTo(ours, First);
      EXPECT_EQ(status, expected) << bad << " " << stop;
      int differ = 0;
      for (int k = 1; k <= n; ++k)
        for (int j = 1; j <= k; ++j) differ += std::memcmp(&ours(k, j), &ref(k, j), sizeof(double)) != 0;
      EXPECT_EQ(differ, 0) << bad << " " << stop;
    }
  }
}

TEST(ProfileCholesky, ColumnPanelsGiveTheEntryByEntryFactorBitForBit) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;
  };
  std::vector<TCase> cases;
  const int n = 331;  // not a multiple of the panel: a tail of single columns
  cases.push_back({"full", std::vector<int32_t>(size_t(n), 1)});
  cases.push_back({"ragged", RaggedProfile(n, 70, 5)});
  {
    std::vector<int32_t> banded(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) banded[size_t(i - 1)] = std::max(1, i - 45);
    cases.push_back({"band", banded});
  }
  {
    // Full rows with a few that start inside a panel or late, so that rows
    // below meet panel columns of different starts.
    std::vector<int32_t> mixed(size_t(n), 1);
    for (int i : {40, 41, 77, 150, 151, 152, 200, 290}) mixed[size_t(i - 1)] = i - 30;
    cases.push_back({"mixed", mixed});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const RowMatrix good = RandomSpdProfile(c.First, 23);
    // No bad pivot, then one early, in panels, near the end.
    ExpectColumnsGiveTheEntryByEntryFactor(good, c.First, {0, 3, 52, 120, 329}, -2);
  }
}

// Long rows below many panels are taken a few at a time through a stretch
// of panels: the factor is still the entry-by-entry one to the bit, with
// rows that start after the pivot rows, rows that end a stretch's reach
// early, and a failed pivot in the first, a middle and the last panel of a
// stretch (stopping there, or clearing the column and going on).
TEST(ProfileCholesky, StretchesOfPanelsGiveTheEntryByEntryFactorBitForBit) {
  const int n = 613;
  std::vector<int32_t> full(size_t(n), 1), late(size_t(n), 1), ragged = RaggedProfile(n, 260, 8);
  // Rows starting after the first columns, inside and after a stretch's
  // first panel, some of them before every pivot row of a later stretch.
  for (int i = 60; i <= n; i += 37) late[size_t(i - 1)] = std::min(i, 20 + i % 90);
  struct TCase {
    const char* Name;
    const std::vector<int32_t>& First;
  };
  const TCase cases[] = {{"full", full}, {"late starts", late}, {"ragged", ragged}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectColumnsGiveTheEntryByEntryFactor(RandomSpdProfile(c.First, 31), c.First, {0, 70, 100, 128, 299, 420}, -1);
  }
}

namespace {

// The profile of a closed ring of Sections sections of Nodes nodes each,
// six coordinates a node, section after section, and a rim's six at the
// end. Node j of a section couples with nodes j - 1 .. j + 1 of its own
// section and of the sections on either side; the rim with the first and
// last node of every section. A row starts at its node's first coupled node
// in the order: the section before (j - 1 there), the first section's for
// the last section (the ring closes), column RimFirst for the rim.
std::vector<int32_t> RingProfile(int Sections, int Nodes, int RimFirst) {
  const int n = 6 * Sections * Nodes + 6;
  std::vector<int32_t> first(size_t(n), 1);
  for (int s = 0; s < Sections; ++s)
    for (int j = 0; j < Nodes; ++j) {
      // The section it reaches back to: its own for the first, the first
      // for the last, else the one before.
      const int back = s == 0 || s == Sections - 1 ? 0 : s - 1;
      const int from = back * Nodes + std::max(j - 1, 0);
      for (int a = 0; a < 6; ++a) first[size_t(6 * (s * Nodes + j) + a)] = 6 * from + 1;
    }
  for (int a = 0; a < 6; ++a) first[size_t(n - 6 + a)] = RimFirst;
  return first;
}

}  // namespace

// A closed ring (a tire's sections, its rim last): the last section's rows
// and the rim's reach back to the first section, so below every panel they
// start before its pivot rows, which start at two different columns (a
// panel spans two nodes). Their entries go column run by column run, a few
// rows side by side: the factor is still the entry-by-entry one to the bit,
// with the rim starting at the first column or inside a node, long enough
// rings for stretches of panels, and a failed pivot in the band, in the
// last section and in the rim.
TEST(ProfileCholesky, RowsReachingBackAcrossTheRingGiveTheEntryByEntryFactorBitForBit) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;
    std::initializer_list<int> Bad;
  };
  const TCase cases[] = {
      {"short ring", RingProfile(6, 5, 1), {0, 61, 160, 185}},
      {"rim from inside a node", RingProfile(9, 7, 45), {0, 200, 340}},
      {"tire", RingProfile(24, 7, 1), {0, 505, 980, 1011}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectColumnsGiveTheEntryByEntryFactor(RandomSpdProfile(c.First, 41), c.First, c.Bad, -1);
  }
}

namespace {

// ||L L^T - A||_F / ||A||_F over the profile, the products summed in long
// double: the backward error of the factor f of a.
double BackwardError(const RowMatrix& a, const RowMatrix& f, const std::vector<int32_t>& first) {
  long double err = 0, norm = 0;
  auto F = [&](int i) { return first[size_t(i - 1)]; };
  for (int i = 1; i <= a.n; ++i)
    for (int j = F(i); j <= i; ++j) {
      long double s = 0;
      for (int m = std::max(F(i), F(j)); m <= j; ++m) s += (long double)f.rows[size_t(i - 1)][size_t(m - 1)] * f.rows[size_t(j - 1)][size_t(m - 1)];
      const long double d = s - a.rows[size_t(i - 1)][size_t(j - 1)];
      const int twice = i == j ? 1 : 2;  // the entry and its mirror image
      err += twice * d * d;
      norm += twice * (long double)a.rows[size_t(i - 1)][size_t(j - 1)] * a.rows[size_t(i - 1)][size_t(j - 1)];
    }
  return double(std::sqrt(err / norm));
}

// A random positive definite matrix on the profile First with its rows and
// columns scaled over 2^-6 .. 2^6, so that the entries span many orders.
RowMatrix ScaledSpdProfile(const std::vector<int32_t>& First, unsigned Seed) {
  RowMatrix a = RandomSpdProfile(First, Seed);
  std::mt19937 rng(Seed + 7);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<double> scale(size_t(a.n));
  for (double& s : scale) s = std::ldexp(1.0, e(rng));
  for (int i = 1; i <= a.n; ++i)
    for (int j = 1; j <= a.n; ++j) a(i, j) *= scale[size_t(i - 1)] * scale[size_t(j - 1)];
  return a;
}

// Rows 1 .. Head - 1 ragged, the rows from Head on all starting at Lo.
std::vector<int32_t> FullTail(int n, int Head, int Lo) {
  std::vector<int32_t> first = RaggedProfile(n, 40, 9);
  for (int i = Head; i <= n; ++i) first[size_t(i - 1)] = Lo;
  return first;
}

}  // namespace

// Where many rows at the end start at one column, the factorisation sums
// their products in its own order: the factor is no longer the column
// routine's to the bit, but its backward error is of the same size, and
// its entries agree with the column routine's to rounding. Profiles with
// fewer such rows, and bands, keep the column routine's factor to the bit.
// Full orders just past the switch and well past it (micro-panels and
// blocks of columns cut short at the end), and a full tail after ragged
// rows, starting at a later column than the first.
TEST(ProfileCholesky, LongFullTailsKeepTheColumnRoutinesBackwardError) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;
    bool ColumnOrder;  // too few rows of one start: the column routine's bits
  };
  const std::vector<TCase> cases = {
      {"full 255", std::vector<int32_t>(255, 1), true},
      {"full 256", std::vector<int32_t>(256, 1), false},
      {"full 601", std::vector<int32_t>(601, 1), false},
      {"ragged head, full tail", FullTail(470, 150, 37), false},
      {"ragged head, short full tail", FullTail(400, 146, 37), true},
      {"band", BandProfile(900, 300), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int n = int(c.First.size());
    std::vector<int32_t> first = c.First;
    auto last = Ends(first);
    const RowMatrix a = ScaledSpdProfile(first, 5);
    RowMatrix ours(a), columns(a);
    int status = -1, columnStatus = -1;
    ProfileCholeskyDecompose(ours.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ProfileCholeskyColumns(columns.M(), n, columnStatus, VectIPtr(first.data()), VectIPtr(last.data()), nullptr, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(columnStatus, 0);
    if (c.ColumnOrder) {
      EXPECT_TRUE(LowerOf(ours, first) == LowerOf(columns, first));
      continue;
    }
    const double ourError = BackwardError(a, ours, first), columnError = BackwardError(a, columns, first);
    EXPECT_LT(ourError, 2 * columnError + 1e-16) << ourError << " against " << columnError;
    EXPECT_LT(ourError, 1e-15);
    // Entry by entry, relative to the row's largest entry (the rows' scales
    // differ by 2^12).
    double worst = 0;
    for (int i = 1; i <= n; ++i) {
      double scale = 0, diff = 0;
      for (int j = first[size_t(i - 1)]; j <= i; ++j) {
        scale = std::max(scale, std::fabs(columns(i, j)));
        diff = std::max(diff, std::fabs(ours(i, j) - columns(i, j)));
      }
      worst = std::max(worst, diff / scale);
    }
    EXPECT_LT(worst, 1e-13);
  }
}

// A pivot at or below 1e-17 in the long full tail: the status of the column
// routine, the pivot's column cleared, the columns before it factorised
// as the column routine factorises them (to rounding) and the rest of the
// matrix factorised on: a failure in the first columns, inside a
// micro-panel of the second block of columns, in the last full micro-panel
// and in the last column, a micro-panel of its own.
TEST(ProfileCholesky, ABadPivotInALongFullTailClearsItsColumnAndGoesOn) {
  const int n = 601;
  std::vector<int32_t> first(size_t(n), 1);
  auto last = Ends(first);
  const RowMatrix good = RandomSpdProfile(first, 13);
  for (int bad : {1, 30, 131, 599, 601}) {
    SCOPED_TRACE(bad);
    RowMatrix a(good);
    a(bad, bad) = -1;
    RowMatrix ours(a), columns(a);
    int status = -1, columnStatus = -1;
    ProfileCholeskyDecompose(ours.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ProfileCholeskyColumns(columns.M(), n, columnStatus, VectIPtr(first.data()), VectIPtr(last.data()), nullptr, false);
    EXPECT_EQ(columnStatus, 1);
    EXPECT_EQ(status, 1);
    int cleared = 0;
    for (int k = bad; k <= n; ++k) cleared += ours(k, bad) == 0.0;
    EXPECT_EQ(cleared, n - bad + 1);
    double worst = 0;
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= k; ++j) worst = std::max(worst, std::fabs(ours(k, j) - columns(k, j)));
    EXPECT_LT(worst, 1e-13);
  }
}

// The rows below a panel get the same entries to the bit however they are
// handed out (alone, in short or odd runs, all at once): each row's entries
// are those of the column routine one entry at a time, whichever rows share
// its sweep. The first panel, panels that start on a block of eight and
// inside one; rows of one first column and of several.
TEST(ProfileCholesky, RowsBelowAPanelGiveTheSameEntriesHoweverTheyAreSplit) {
  const int n = 203;
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;
    int Panel;
  };
  const std::vector<TCase> cases = {{"full, first panel", std::vector<int32_t>(size_t(n), 1), 1},
                                    {"full, panel on a block", std::vector<int32_t>(size_t(n), 1), 41},
                                    {"full, panel inside a block", std::vector<int32_t>(size_t(n), 1), 100},
                                    {"ragged", RaggedProfile(n, 90, 3), 120}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto last = Ends(c.First);
    auto F = [&](int i) { return c.First[size_t(i - 1)]; };
    const RowMatrix a = RandomSpdProfile(c.First, 17);
    RowMatrix ref(a);
    ASSERT_EQ(EntryByEntry(ref, c.First, last, false), 0);
    // The factor as it stands before the rows below the panel get the
    // panel's columns: those rows still hold the matrix from column p on.
    const int p = c.Panel, end = p + kCholeskyPanel;
    int below = end - 1;
    for (int j = p; j < end; ++j) below = std::max(below, int(last[size_t(j - 1)]));
    ASSERT_GT(below - end, 40);
    RowMatrix start(ref);
    for (int k = end; k <= n; ++k)
      for (int j = std::max(p, F(k)); j <= k; ++j) start(k, j) = a(k, j);
    for (int split : {1, 2, 3, 4, 5, 7, 13, n}) {
      SCOPED_TRACE(split);
      RowMatrix ours(start);
      for (int from = end; from <= below; from += split)
        PanelRowsBelow(ours.M(), VectIPtr(const_cast<int32_t*>(c.First.data())),
                       VectIPtr(const_cast<int32_t*>(last.data())), p, from, std::min(below, from + split - 1));
      int differ = 0;
      for (int k = end; k <= n; ++k)
        for (int j = p; j < end; ++j) differ += std::memcmp(&ours(k, j), &ref(k, j), sizeof(double)) != 0;
      EXPECT_EQ(differ, 0);
    }
  }
}

// The substitution with the factor f in the column order, on y in place:
// forward as the factorisation sums (ProfileDot alone), back column by
// column. Returns the row whose diagonal entry is below 1e-20 in size, where
// the forward part stops as the routine does (that row's entry reduced, not
// divided), or 0.
int ColumnOrderSubstitution(RowMatrix& f, const std::vector<int32_t>& first, const std::vector<int32_t>& last,
                            std::vector<double>& y) {
  const int n = f.n;
  for (int i = 1; i <= n; ++i) {
    const int fi = first[size_t(i - 1)];
    if (i > fi) y[size_t(i - 1)] -= ProfileDot(&f(i, fi), &y[size_t(fi - 1)], i - fi);
    if (std::fabs(f(i, i)) < 1e-20) return i;
    y[size_t(i - 1)] /= f(i, i);
  }
  for (int i = n; i >= 1; --i) {
    double xi = y[size_t(i - 1)];
    for (int k = last[size_t(i - 1)]; k > i; --k)
      if (first[size_t(k - 1)] <= i) xi -= f(k, i) * y[size_t(k - 1)];
    y[size_t(i - 1)] = xi / f(i, i);
  }
  return 0;
}

// The substitution with a factor goes back along its rows; every entry still
// gets the subtractions of the column order (each column's rows from its end
// up, then the division) to the bit, with one right-hand side or three, and
// where the column ends come from the factor's pattern and stop short of
// the profile.
TEST(ProfileCholesky, SubstitutionGivesTheColumnOrderBitForBit) {
  const int n = 157;
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;
    bool ShortEnds;  // the last entry of some columns zero, the ends taken from the pattern
  };
  const std::vector<TCase> cases = {{"full", std::vector<int32_t>(size_t(n), 1), false},
                                    {"ragged", RaggedProfile(n, 40, 9), false},
                                    {"ragged, short column ends", RaggedProfile(n, 40, 9), true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int32_t> first = c.First, last = Ends(first);
    RowMatrix f = RandomSpdProfile(first, 29);
    int status = -1;
    ProfileCholeskyDecompose(f.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ASSERT_EQ(status, 0);
    if (c.ShortEnds) {
      for (int i = 3; i < n; i += 5)
        if (last[size_t(i - 1)] > i) f(last[size_t(i - 1)], i) = 0;
      PatternColumnEnds(f.M(), n, VectIPtr(last.data()));
    }
    for (int rhs : {1, 3}) {
      SCOPED_TRACE(rhs);
      std::mt19937 rng{unsigned(rhs)};
      std::uniform_real_distribution<double> u(-1, 1);
      std::vector<std::vector<double>> ref(3, std::vector<double>(size_t(n)));
      for (auto& v : ref)
        for (double& e : v) e = u(rng);
      auto ours = ref;
      for (int r = 0; r < rhs; ++r) EXPECT_EQ(ColumnOrderSubstitution(f, first, last, ref[size_t(r)]), 0);
      Vec3RPtr B{{VectRPtr(ours[0].data()), VectRPtr(ours[1].data()), VectRPtr(ours[2].data())}};
      std::vector<int32_t> ends(size_t(n), 0);
      ProfileCholeskySubstituteMulti(f.M(), B, n, rhs, status, VectIPtr(first.data()),
                                     VectIPtr(c.ShortEnds ? ends.data() : last.data()), c.ShortEnds);
      EXPECT_EQ(status, 0);
      for (int r = 0; r < rhs; ++r)
        EXPECT_EQ(std::memcmp(ours[size_t(r)].data(), ref[size_t(r)].data(), size_t(n) * sizeof(double)), 0) << r;
    }
  }
}

// Small matrices (the mass matrices of short chains) go through routines
// of their own with the inner products written in place: factor, status and
// solutions are still those of the column routine with ProfileDot called
// for every entry, to the bit. Every order up to past the switch, full,
// ragged and banded profiles with rows of widely different scales, pivots
// failing at several places with and without stopping, one and three
// right-hand sides, and a factor with a vanishing diagonal entry.
TEST(ProfileCholesky, SmallMatricesGiveTheEntryByEntryResultsBitForBit) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(-1, 1);
  int checked = 0;
  for (int n = 1; n <= 40; ++n) {
    std::vector<std::vector<int32_t>> profiles = {std::vector<int32_t>(size_t(n), 1), RaggedProfile(n, 4, unsigned(n)),
                                                  RaggedProfile(n, 9, unsigned(n + 100))};
    for (const auto& first : profiles) {
      const auto last = Ends(first);
      for (unsigned seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed << " first row starts " << first.back());
        RowMatrix good = RandomSpdProfile(first, seed + 1000 * unsigned(n));
        // D A D with D spread over several binary orders keeps it positive
        // definite and varies the exponents the sums meet.
        std::vector<double> scale(static_cast<size_t>(n));
        for (double& d : scale) d = std::ldexp(1 + 0.5 * u(rng), int(rng() % 13) - 6);
        for (int i = 1; i <= n; ++i)
          for (int j = 1; j <= n; ++j) good(i, j) *= scale[size_t(i - 1)] * scale[size_t(j - 1)];
        const int bad = seed < 2 ? 0 : 1 + int(rng() % unsigned(n));
        ExpectColumnsGiveTheEntryByEntryFactor(good, first, {bad}, -1);
        checked += 2;  // stopping at the failure and going on
        if (bad) continue;
        // The solve of the factor, now and with a diagonal entry of the
        // factor made too small.
        RowMatrix f(good);
        ASSERT_EQ(EntryByEntry(f, first, last, false), 0);
        for (int tiny : {0, 1 + int(rng() % unsigned(n))}) {
          if (tiny) f(tiny, tiny) = 1e-21;
          for (int rhs : {1, 3}) {
            std::vector<std::vector<double>> ref(3, std::vector<double>(size_t(n)));
            for (auto& v : ref)
              for (double& e : v) e = std::ldexp(u(rng), int(rng() % 9) - 4);
            auto ours = ref;
            int expected = 0;
            for (int r = 0; r < rhs; ++r) expected = ColumnOrderSubstitution(f, first, last, ref[size_t(r)]);
            Vec3RPtr B{{VectRPtr(ours[0].data()), VectRPtr(ours[1].data()), VectRPtr(ours[2].data())}};
            int status = 0;
            std::vector<int32_t> ends(last);
            ProfileCholeskySubstituteMulti(f.M(), B, n, rhs, status, VectIPtr(const_cast<int32_t*>(first.data())),
                                           VectIPtr(ends.data()), false);
            EXPECT_EQ(status, expected ? 2 : 0) << tiny << " " << rhs;
            // On a vanishing entry both stop in the forward part, that row
            // reduced and not divided, the rows after it untouched.
            for (int r = 0; r < rhs; ++r)
              EXPECT_EQ(std::memcmp(ours[size_t(r)].data(), ref[size_t(r)].data(), size_t(n) * sizeof(double)), 0)
                  << tiny << " " << rhs << " " << r;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 2000);
}

TEST(DenseCholesky, KernelsAgree) {
  const int n = 40;
  std::vector<int32_t> first(n);
  for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - 5);
  const RowMatrix orig = RandomSpdProfile(first, 21);
  RowMatrix skip(orig), dense(orig);
  int s1 = -1, s2 = -1;
  CholeskyDecompose(skip.M(), n, s1, 0.0);
  DenseCholeskyDecompose(dense.M(), n, s2);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) EXPECT_NEAR(skip(i, j), dense(i, j), 1e-14);
  std::vector<double> x(n, 0.0);
  for (int i = 0; i < n; ++i) x[size_t(i)] = std::sin(i + 1.0);
  std::vector<double> b = Mul(orig, x), bp = b;
  RowMatrix c(orig);
  DenseCholeskySolve(c.M(), VectRPtr(b.data()), n, s1, false);
  EXPECT_LT(MaxRelDiff(b, x), 1e-13);
  // Profile-aware substitutions give the same.
  auto last = Ends(first);
  ForwardSubstitution(c.M(), VectRPtr(bp.data()), n, VectIPtr(first.data()));
  BackSubstitution(c.M(), VectRPtr(bp.data()), n, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_LT(MaxRelDiff(bp, x), 1e-13);
  // A negative pivot: status 1, column cleared, rest finite.
  RowMatrix bad(orig);
  bad(2, 2) = -1;
  DenseCholeskyDecompose(bad.M(), n, s2);
  EXPECT_EQ(s2, 1);
  EXPECT_EQ(bad(2, 2), 0);
  EXPECT_EQ(bad(3, 2), 0);
  EXPECT_TRUE(std::isfinite(bad(n, n)));
  int s3 = 0;
  CholeskyDecompose(MatrRPtr(), 0, s3, 0);
  EXPECT_EQ(s3, 0);
}

TEST(DenseLU, SolvesAndTransposedSolves) {
  const int n = 30;
  RowMatrix a(n);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = u(rng) + (i == j ? n : 0);
  const RowMatrix orig(a);
  std::vector<double> x(n);
  for (auto& v : x) v = u(rng);
  std::vector<double> b = Mul(orig, x), bt(n, 0.0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) bt[size_t(i - 1)] += orig(j, i) * x[size_t(j - 1)];
  int status = -1;
  DenseLUSolve(a.M(), VectRPtr(b.data()), n, status);
  ASSERT_EQ(status, 0);
  EXPECT_LT(MaxRelDiff(b, x), 1e-13);
  DenseLUTransposedSubstitute(a.M(), VectRPtr(bt.data()), n);
  EXPECT_LT(MaxRelDiff(bt, x), 1e-13);
  RowMatrix z(3);
  z(1, 1) = 1;
  z(2, 2) = 0;
  z(3, 3) = 5;
  DenseLUDecompose(z.M(), 3, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(z(3, 3), 5);  // rows after the zero pivot untouched
}

TEST(CholeskyWorkers, ParallelFactorEqualsSequential) {
  const int n = 700;
  auto first = RaggedProfile(n, 60, 17);
  auto last = Ends(first);
  const RowMatrix orig = RandomSpdProfile(first, 17);
  const auto ref = SequentialFactor(orig, first, last);
  int status = -1;
  for (int workers : {1, 2, 4}) {
    PoolOf pool(workers);
    ASSERT_EQ(CholeskyThreads().Count(), workers);
    for (int round = 0; round < 2; ++round) {  // the pool serves one factorisation after another
      RowMatrix par(orig);
      ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
      ASSERT_EQ(status, 0);
      EXPECT_LE(MaxRelDiff(LowerOf(par, first), ref), 1e-12) << workers << " workers";
    }
    // The one-vector solve goes through the pool while it holds workers.
    RowMatrix s(orig);
    std::vector<double> x(size_t(n), 1.0), b = Mul(orig, x);
    ProfileCholeskySolve(s.M(), VectRPtr(b.data()), n, status, VectIPtr(first.data()), VectIPtr(last.data()), false);
    ASSERT_EQ(status, 0);
    EXPECT_LT(MaxRelDiff(b, x), 1e-12);
  }
}

TEST(CholeskyWorkers, PoolSizeAndIdleParking) {
  const int oldCount = ProcessorCount;
  ProcessorCount = 4;
  SetCholeskyThreadCount(8);
  EXPECT_EQ(CholeskyThreads().Count(), 4);
  EXPECT_FALSE(CholeskyThreads().Worker(0).Running());  // worker 0 is the caller
  EXPECT_TRUE(CholeskyThreads().Worker(0).ShouldTerminate());
  for (int k = 1; k < 4; ++k) {
    EXPECT_TRUE(CholeskyThreads().Worker(k).Running());
    EXPECT_EQ(CholeskyThreads().Worker(k).ThreadIndex, k);
  }
  // Between factorisations the workers sleep instead of spinning.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool parked = false;
  while (!parked && std::chrono::steady_clock::now() < deadline) {
    parked = true;
    for (int k = 1; k < 4; ++k) parked = parked && CholeskyThreads().Worker(k).Parked();
    if (!parked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(parked);
  SetCholeskyThreadCount(0);
  EXPECT_EQ(CholeskyThreads().Count(), 0);
  ProcessorCount = 1;  // one processor: the caller alone, no thread
  SetCholeskyThreadCount(3);
  EXPECT_EQ(CholeskyThreads().Count(), 1);
  EXPECT_FALSE(CholeskyThreads().Worker(0).Running());
  const int n = 50;
  auto first = RaggedProfile(n, 20, 3);
  auto last = Ends(first);
  RowMatrix a = RandomSpdProfile(first, 3), b(a);
  int s1 = -1, s2 = -1;
  ProfileCholeskyDecomposeParallel(a.M(), n, s1, VectIPtr(first.data()), VectIPtr(last.data()));
  ProfileCholeskyDecompose(b.M(), n, s2, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(LowerOf(a, first), LowerOf(b, first));
  SetCholeskyThreadCount(0);
  ProcessorCount = oldCount;
}

TEST(CholeskyWorkers, BadPivotStopsAndThePoolRecovers) {
  PoolOf pool(3);
  CholeskyThreads().SetPaceGuard(false);  // every run shared
  const int n = 200;
  std::vector<int32_t> first(n);
  // A band wide enough for the three workers to take lanes.
  for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - 130);
  auto last = Ends(first);
  const RowMatrix good = RandomSpdProfile(first, 8);
  RowMatrix seq(good);
  int status = -1;
  ProfileCholeskyDecompose(seq.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  ASSERT_EQ(status, 0);
  // A non-positive pivot early, and one inside a later block of columns.
  for (int badColumn : {3, 37}) {
    RowMatrix bad(good);
    bad(badColumn, badColumn) = -1;
    ProfileCholeskyDecomposeParallel(bad.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    EXPECT_EQ(status, 1);
    // The columns before it are factorised as the sequential routine does;
    // from it on nothing is touched.
    for (int k = 1; k <= n; ++k)
      for (int j = first[size_t(k - 1)]; j <= k; ++j) {
        if (j < badColumn) {
          ASSERT_EQ(bad(k, j), seq(k, j)) << badColumn << ": " << k << "," << j;
        } else if (j >= badColumn) {
          ASSERT_EQ(bad(k, j), k == badColumn && j == badColumn ? -1 : good(k, j)) << badColumn << ": " << k << "," << j;
        }
      }
    for (int k = 1; k < 3; ++k) EXPECT_EQ(CholeskyThreads().Worker(k).SimCholeskyStage(), scsWait);
  }
  RowMatrix ok(good);
  ProfileCholeskyDecomposeParallel(ok.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(LowerOf(ok, first), LowerOf(seq, first));
}

TEST(CholeskyWorkers, TwoCallersShareOnePoolSafely) {
  PoolOf pool(4);
  const int n = 400;
  auto first = RaggedProfile(n, 120, 12);  // wide enough for lanes
  auto last = Ends(first);
  const RowMatrix orig = RandomSpdProfile(first, 12);
  RowMatrix ref(orig);
  int status = -1;
  ProfileCholeskyDecompose(ref.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  const auto expected = LowerOf(ref, first);
  {
    // The first matrix of its size goes to the caller alone; the ones after
    // it are shared.
    RowMatrix warm(orig);
    ProfileCholeskyDecomposeParallel(warm.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
  }
  std::vector<RowMatrix> mats(4, orig);
  std::vector<int> statuses(4, -1);
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&, t] {
      ProfileCholeskyDecomposeParallel(mats[size_t(t)].M(), n, statuses[size_t(t)], VectIPtr(first.data()),
                                       VectIPtr(last.data()));
    });
  for (auto& c : callers) c.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(statuses[size_t(t)], 0);
    EXPECT_LE(MaxRelDiff(LowerOf(mats[size_t(t)], first), expected), 1e-12);
  }
}

TEST(CholeskyWorkers, NarrowAndWideBandsGiveTheSequentialFactor) {
  // A narrow band runs on the caller, a wide one flows through the workers;
  // both give the sequential routine's numbers, and a bad pivot stops both
  // at its column.
  const int n = 520;
  for (int hb : {8, 130}) {
    std::vector<int32_t> first(n);
    for (int i = 1; i <= n; ++i) first[size_t(i - 1)] = std::max(1, i - hb);
    auto last = Ends(first);
    const RowMatrix good = RandomSpdProfile(first, 40 + unsigned(hb));
    RowMatrix seq(good);
    int status = -1;
    ProfileCholeskyDecompose(seq.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ASSERT_EQ(status, 0);
    for (int workers : {1, 2, 4}) {
      PoolOf pool(workers);
      RowMatrix par(good);
      ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
      EXPECT_EQ(status, 0);
      EXPECT_EQ(LowerOf(par, first), LowerOf(seq, first)) << hb << " " << workers;
      const int badColumn = 301;
      RowMatrix bad(good);
      bad(badColumn, badColumn) = 0;
      ProfileCholeskyDecomposeParallel(bad.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
      EXPECT_EQ(status, 1);
      bool same = true;
      for (int k = 1; k <= n && same; ++k)
        for (int j = first[size_t(k - 1)]; j <= k && same; ++j)
          same = bad(k, j) == (j < badColumn ? seq(k, j) : good(k, j) * (k == badColumn && j == badColumn ? 0 : 1));
      EXPECT_TRUE(same) << hb << " " << workers;
    }
  }
}

namespace {

// A skyline whose rows reach back 0..hb columns at random, with stretches of
// rows holding hardly more than their diagonal (the panels break off there)
// and some rows reaching twice as far.
std::vector<int32_t> SkylineWithShortStretches(int n, int hb, unsigned seed) {
  std::vector<int32_t> first = RaggedProfile(n, hb, seed);
  std::mt19937 rng(seed + 1);
  for (int i = 1; i <= n; ++i)
    if (i % 300 >= 260) first[size_t(i - 1)] = std::max(1, i - int(rng() % 6u));
  return first;
}

}  // namespace

TEST(CholeskyWorkers, LanesGiveTheSequentialFactorBitForBitWithAnyWorkerCount) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> First;
    int BadColumn;  // a pivot made negative for the second part
  };
  // Orders that are no multiple of the blocks of rows; profiles wide enough
  // that every worker count up to eight gets lanes of its own.
  const std::vector<TCase> cases = {
      {"band 150", BandProfile(1003, 150), 517},
      {"band 100", BandProfile(777, 100), 9},
      {"skyline", SkylineWithShortStretches(1201, 120, 21), 700},
      {"full, short of a long full tail", BandProfile(255, 255), 103},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int n = int(c.First.size());
    std::vector<int32_t> first = c.First;
    auto last = Ends(first);
    const RowMatrix orig = RandomSpdProfile(first, 31);
    const auto ref = SequentialFactor(orig, first, last);
    // With the bad pivot: the sequential order stopping at its column.
    RowMatrix bad(orig);
    bad(c.BadColumn, c.BadColumn) = -1;
    RowMatrix stopped(bad);
    int status = -1;
    ProfileCholeskyColumns(stopped.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()), nullptr, true);
    ASSERT_EQ(status, 1);
    const auto refStopped = LowerOf(stopped, first);
    for (int workers : {1, 2, 3, 4, 8}) {
      SCOPED_TRACE(workers);
      PoolOf pool(workers);
      CholeskyThreads().SetPaceGuard(false);
      // Runs until the workers' threads have done row blocks of their own
      // (the steps of workers that come late are taken by the others), at most a
      // bounded number of times; every run must give the same factor.
      for (int run = 0; run < 40; ++run) {
        RowMatrix par(orig);
        ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(LowerOf(par, first) == ref) << "run " << run;
        if (run >= 2 && (workers == 1 || CholeskyThreads().WorkerParts() > 0)) break;
      }
      if (workers > 1) {
        EXPECT_GT(CholeskyThreads().SharedRuns(), 0);
        EXPECT_GT(CholeskyThreads().WorkerParts(), 0);
      }
      const int64_t parts = CholeskyThreads().WorkerParts();
      for (int run = 0; run < 40; ++run) {
        RowMatrix par(bad);
        ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
        ASSERT_EQ(status, 1);
        ASSERT_TRUE(LowerOf(par, first) == refStopped) << "bad pivot, run " << run;
        if (workers == 1 || CholeskyThreads().WorkerParts() > parts) break;
      }
    }
  }
}

// A long full tail goes to the caller alone with any number of workers: the
// factor of the sequential routine to the bit, no run shared; a bad pivot
// stops it at its column, the columns before it factorised (to rounding as
// the column routine factorises them), it and the later ones untouched.
TEST(CholeskyWorkers, LongFullTailsGoToTheCallerWithTheSequentialFactor) {
  const int n = 601, badColumn = 303;
  std::vector<int32_t> first(size_t(n), 1);
  auto last = Ends(first);
  if (!ProfileHasLongFullTail(n, VectIPtr(first.data()), VectIPtr(last.data())))
    GTEST_SKIP() << "no kernel for long full tails on this processor";
  const RowMatrix orig = RandomSpdProfile(first, 31);
  const auto ref = SequentialFactor(orig, first, last);
  RowMatrix bad(orig);
  bad(badColumn, badColumn) = -1;
  RowMatrix columns(bad);
  int status = -1;
  ProfileCholeskyColumns(columns.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()), nullptr, true);
  ASSERT_EQ(status, 1);
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    PoolOf pool(workers);
    CholeskyThreads().SetPaceGuard(false);
    RowMatrix par(orig);
    ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(LowerOf(par, first) == ref);
    EXPECT_EQ(CholeskyThreads().SharedRuns(), 0);
    RowMatrix stopped(bad);
    ProfileCholeskyDecomposeParallel(stopped.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    EXPECT_EQ(status, 1);
    int untouched = 0, entries = 0;
    double worst = 0;
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= k; ++j) {
        if (j >= badColumn) {
          ++entries;
          untouched += std::memcmp(&stopped(k, j), &bad(k, j), sizeof(double)) == 0;
        } else {
          worst = std::max(worst, std::fabs(stopped(k, j) - columns(k, j)));
        }
      }
    EXPECT_EQ(untouched, entries);
    EXPECT_LT(worst, 1e-13);
  }
}

TEST(CholeskyWorkers, StepsOfAWorkerThatStallsAreTakenByTheOthersToTheSameFactor) {
  // A worker taken off its processor before its first step, early or late in
  // the run: the other threads take its lane's steps while it is away, and
  // it goes on where they left off when it comes back. Every factor, also
  // one stopped at a bad pivot, is the sequential one to the bit.
  struct TStall {
    int Worker, AfterSteps, Micros;
  };
  const TStall stalls[] = {{1, 0, 30000}, {3, 0, 300}, {2, 25, 5000}, {1, 100, 2000}, {3, 60, 20}};
  std::vector<int32_t> first = BandProfile(1003, 150);
  const int n = int(first.size());
  auto last = Ends(first);
  const RowMatrix orig = RandomSpdProfile(first, 44);
  const auto ref = SequentialFactor(orig, first, last);
  RowMatrix bad(orig);
  bad(611, 611) = -1;
  RowMatrix stopped(bad);
  int status = -1;
  ProfileCholeskyColumns(stopped.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()), nullptr, true);
  ASSERT_EQ(status, 1);
  const auto refStopped = LowerOf(stopped, first);
  PoolOf pool(4);
  CholeskyThreads().SetPaceGuard(false);
  for (const TStall& st : stalls) {
    SCOPED_TRACE(::testing::Message() << "worker " << st.Worker << " after " << st.AfterSteps);
    CholeskyThreads().SetWorkerStall(st.Worker, st.AfterSteps, st.Micros);
    const int64_t taken = CholeskyThreads().TakenSteps();
    RowMatrix par(orig);
    ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(LowerOf(par, first) == ref);
    // A stall longer than the run leaves steps to the others (whether the
    // worker came late or went away in the middle).
    if (st.Micros >= 2000) {
      EXPECT_GT(CholeskyThreads().TakenSteps(), taken);
    }
    RowMatrix parBad(bad);
    ProfileCholeskyDecomposeParallel(parBad.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(LowerOf(parBad, first) == refStopped);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(CholeskyThreads().Worker(k).SimCholeskyStage(), scsWait);
  }
}

TEST(CholeskyWorkers, PaceGuardTriesTheWorkersOnThreeRunsAndGoesAloneLongerAfterEachLoss) {
  // Every shared run made slow (the caller off its processor at its start
  // for far longer than it takes alone; the workers do the steps): the first
  // matrix of a size goes to the caller alone, then the workers get a trial
  // of three runs, and after each lost trial the caller goes alone for 8,
  // then 16 runs. Every factor is the sequential one.
  std::vector<int32_t> first = BandProfile(520, 130);
  const int n = int(first.size());
  auto last = Ends(first);
  const RowMatrix orig = RandomSpdProfile(first, 5);
  const auto ref = SequentialFactor(orig, first, last);
  // The stall is measured against the caller's slowest time alone on this
  // machine (many times longer under the thread sanitizer or beside busy
  // programs): a fixed one let a single alone run that other programs cut
  // into look slower than the stalled shared runs, and the workers "won".
  double slowest = 0;
  for (int k = 0; k < 5; ++k) {
    RowMatrix a(orig);
    int status = -1;
    const auto t0 = std::chrono::steady_clock::now();
    ProfileCholeskyDecompose(a.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    ASSERT_EQ(status, 0);
  }
  PoolOf pool(3);
  CholeskyThreads().SetWorkerStall(0, 0, int(std::clamp(40 * slowest, 60000.0, 3e6)));
  std::vector<int64_t> shared;
  for (int run = 0; run < 1 + 3 + 8 + 3 + 16 + 1; ++run) {
    RowMatrix par(orig);
    int status = -1;
    ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(LowerOf(par, first) == ref) << run;
    shared.push_back(CholeskyThreads().SharedRuns());
  }
  std::vector<int64_t> expected = {0, 1, 2, 3};
  expected.insert(expected.end(), 8, 3);
  expected.insert(expected.end(), {4, 5, 6});
  expected.insert(expected.end(), 16, 6);
  expected.push_back(7);
  EXPECT_EQ(shared, expected);
  // A matrix of another size starts afresh: timed alone first.
  std::vector<int32_t> other = BandProfile(600, 130);
  auto otherLast = Ends(other);
  RowMatrix o = RandomSpdProfile(other, 6);
  int status = -1;
  ProfileCholeskyDecomposeParallel(o.M(), 600, status, VectIPtr(other.data()), VectIPtr(otherLast.data()));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CholeskyThreads().SharedRuns(), 7);
}

TEST(CholeskyWorkers, ALostTrialOfFourLanesIsFollowedByOneOfTwoBeforeTheCallerGoesAlone) {
  // As above, every shared run made slow, now on four workers: the caller
  // alone first, then three runs on four lanes, three on two, then 8 alone,
  // and again four lanes. Every factor is the sequential one.
  std::vector<int32_t> first = BandProfile(520, 130);
  const int n = int(first.size());
  auto last = Ends(first);
  const RowMatrix orig = RandomSpdProfile(first, 7);
  const auto ref = SequentialFactor(orig, first, last);
  double slowest = 0;
  for (int k = 0; k < 5; ++k) {
    RowMatrix a(orig);
    int status = -1;
    const auto t0 = std::chrono::steady_clock::now();
    ProfileCholeskyDecompose(a.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    ASSERT_EQ(status, 0);
  }
  PoolOf pool(4);
  ASSERT_EQ(CholeskyThreads().Count(), 4);
  CholeskyThreads().SetWorkerStall(0, 0, int(std::clamp(40 * slowest, 60000.0, 3e6)));
  std::vector<int> lanes;  // per run: the lanes of a shared run, 0 alone
  for (int run = 0; run < 1 + 3 + 3 + 8 + 1; ++run) {
    RowMatrix par(orig);
    int status = -1;
    const int64_t before = CholeskyThreads().SharedRuns();
    ProfileCholeskyDecomposeParallel(par.M(), n, status, VectIPtr(first.data()), VectIPtr(last.data()));
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(LowerOf(par, first) == ref) << run;
    lanes.push_back(CholeskyThreads().SharedRuns() > before ? CholeskyLastLanes(CholeskyThreads()) : 0);
  }
  std::vector<int> expected = {0, 4, 4, 4, 2, 2, 2};
  expected.insert(expected.end(), 8, 0);
  expected.push_back(4);
  EXPECT_EQ(lanes, expected);
}

TEST(CholeskyWorkers, SharedFactorSolvesLikeADenseSolver) {
  // The solve through the program's pool against LAPACK's dense LU solve of
  // the full matrix, and the residual of the result.
  for (const auto& first0 : {BandProfile(611, 90), SkylineWithShortStretches(700, 100, 5)}) {
    std::vector<int32_t> first = first0;
    const int n = int(first.size());
    auto last = Ends(first);
    const RowMatrix orig = RandomSpdProfile(first, 77);
    std::vector<double> dense(size_t(n) * size_t(n)), b(static_cast<size_t>(n));
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) dense[size_t(i - 1) * size_t(n) + size_t(j - 1)] = orig(i, j);
      b[size_t(i - 1)] = u(rng);
    }
    std::vector<double> expected = b;
    ASSERT_TRUE(zq_test::LapackSolve(n, dense, expected));
    for (int workers : {2, 4}) {
      PoolOf pool(workers);
      CholeskyThreads().SetPaceGuard(false);
      RowMatrix a(orig);
      std::vector<double> x = b;
      int status = -1;
      ProfileCholeskySolve(a.M(), VectRPtr(x.data()), n, status, VectIPtr(first.data()), VectIPtr(last.data()),
                           false);
      ASSERT_EQ(status, 0);
      EXPECT_GT(CholeskyThreads().SharedRuns(), 0);
      EXPECT_LE(MaxRelDiff(x, expected), 1e-12) << workers;
      const auto ax = Mul(orig, x);
      double r = 0, bn = 0;
      for (int i = 0; i < n; ++i) {
        r = std::max(r, std::fabs(ax[size_t(i)] - b[size_t(i)]));
        bn = std::max(bn, std::fabs(b[size_t(i)]));
      }
      EXPECT_LE(r, 1e-12 * bn) << workers;
    }
  }
}
