// The choice of a pool's worker count from the times of its own work: the
// times here are given, never measured, so that each case shows one rule.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "sim/parallel/WorkerGain.h"

using zq::sim::TWorkerGain;

namespace {

// Runs the probe that Start begins, the time of a piece on n workers being
// Time(n); returns the counts the probe tried, in order.
std::vector<int> Probe(TWorkerGain& G, const std::function<double(int)>& Time) {
  std::vector<int> tried;
  while (G.Probing()) {
    if (tried.empty() || tried.back() != G.Count()) tried.push_back(G.Count());
    G.Record(Time(G.Count()));
  }
  return tried;
}

TEST(WorkerGain, TheProbeAddsWorkersOnlyWhileTheyPayByMoreThanTheMargin) {
  struct TCase {
    const char* Name;
    int Most;
    std::function<double(int)> Time;
    std::vector<int> Tried;
    int Chosen;
  };
  const std::vector<TCase> cases = {
      // Every doubling pays: up to all eight.
      {"scales", 8, [](int n) { return 8.0 / n; }, {1, 2, 4, 8}, 8},
      // A busy machine: two are slower than one, and the probe stops there.
      {"busy", 8, [](int n) { return 1.0 + 0.2 * n; }, {1, 2}, 1},
      // Two are fastest; four are slower than two.
      {"two", 8, [](int n) { return n == 1 ? 2.0 : n == 2 ? 1.0 : n == 4 ? 1.2 : 1.5; }, {1, 2, 4}, 2},
      // Eight are 3 % faster than four: within the margin, so four.
      {"margin", 8, [](int n) { return n == 8 ? 1.0 : n == 4 ? 1.03 : n == 2 ? 1.1 : 2.0; }, {1, 2, 4, 8}, 4},
      // Six workers: 1, 2, 4, then all six.
      {"six", 6, [](int n) { return 6.0 / n; }, {1, 2, 4, 6}, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkerGain g;
    g.Start(c.Most);
    EXPECT_EQ(g.Count(), 1);
    EXPECT_EQ(Probe(g, c.Time), c.Tried);
    EXPECT_EQ(g.Count(), c.Chosen);
    EXPECT_EQ(g.Probes(), 1);
  }
}

TEST(WorkerGain, OneWorkerNeverProbesAndOddTimesAreIgnored) {
  TWorkerGain g;
  g.Start(1);
  EXPECT_FALSE(g.Probing());
  for (int k = 0; k < 2000; ++k) EXPECT_FALSE(g.Record(k % 2 ? 1.0 : 100.0));
  EXPECT_EQ(g.Count(), 1);
  EXPECT_EQ(g.Probes(), 0);
  g.Start(4);
  // A time that is not a number or negative is no sample.
  for (double t : {std::nan(""), -1.0, HUGE_VAL}) EXPECT_FALSE(g.Record(t));
  EXPECT_TRUE(g.Probing());
  EXPECT_EQ(g.Count(), 1);
}

// A change of load shows in the time of the chosen count and starts a new
// probe; a count below the most is tried again after its retry span,
// which doubles while the same count wins.
TEST(WorkerGain, AChangeOfLoadOrTheRetrySpanProbesAgain) {
  double load = 1;  // the busy machine's slowdown of many workers
  auto time = [&load](int n) { return load > 1 ? 1.0 + 0.2 * n : 8.0 / n; };
  TWorkerGain g;
  g.Start(8);
  Probe(g, time);
  ASSERT_EQ(g.Count(), 8);
  // Steady: no probe for as long as the time stays.
  for (int k = 0; k < 3000; ++k) ASSERT_FALSE(g.Record(time(g.Count())));
  EXPECT_EQ(g.Probes(), 1);
  // The machine gets busy: the time of eight changes from 1 to 2.6.
  load = 2;
  int pieces = 0;
  while (!g.Probing()) {
    g.Record(time(g.Count()));
    ASSERT_LT(++pieces, 2 * TWorkerGain::DriftWindow + 1);
  }
  Probe(g, time);
  EXPECT_EQ(g.Probes(), 2);
  EXPECT_EQ(g.Count(), 1);
  // On one worker the larger counts are tried after 32 pieces, then after
  // 64, 128, ... up to 1024 while one keeps winning.
  std::vector<int> spans;
  for (int round = 0; round < 7; ++round) {
    int n = 0;
    while (!g.Probing()) {
      g.Record(time(g.Count()));
      ++n;
    }
    spans.push_back(n);
    Probe(g, time);
    ASSERT_EQ(g.Count(), 1);
  }
  EXPECT_EQ(spans, (std::vector<int>{32, 64, 128, 256, 512, 1024, 1024}));
  // The load goes: the next retry finds eight workers pay again.
  load = 1;
  while (!g.Probing()) g.Record(time(g.Count()));
  Probe(g, time);
  EXPECT_EQ(g.Count(), 8);
}

}  // namespace
