#include <gtest/gtest.h>

#include <cmath>

#include "numerics/OptimizationLib.h"

using namespace zq::numerics;

TEST(GoldenRatioMethod, Goals) {
  double x = 0, f = 0;
  TGoldenRatioMethod m(0, 1, ogMinimum, [](double x) { return (x - 0.3) * (x - 0.3); }, 0.001);
  m.Compute(x, f);
  EXPECT_NEAR(x, 0.3, 0.001);
  EXPECT_EQ(f, (x - 0.3) * (x - 0.3));
  EXPECT_LT(m.B() - m.A(), 0.001);

  m.Init(0, 1, ogRoot, [](double x) { return x - 0.7; }, 1e-6);
  m.Compute(x, f);
  EXPECT_NEAR(x, 0.7, 1e-6);

  m.Init(0, 1, ogMaximum, [](double x) { return x - 0.7; }, 1e-6);
  m.Compute(x, f);
  EXPECT_NEAR(x, 1, 1e-5);

  // An unknown goal is never better: A keeps moving to the right.
  m.Init(0, 1, TOptimizationGoal(7), [](double x) { return x; }, 1e-3);
  m.Compute(x, f);
  EXPECT_NEAR(m.A(), 1, 2e-3);
}

TEST(GoldenRatioMethod, ContinuesAndCounts) {
  int evaluations = 0;
  TGoldenRatioMethod m(0, 1, ogMinimum,
                       [&](double x) {
                         ++evaluations;
                         return std::cos(x * 5);
                       },
                       0.1);
  double x1 = 0, f1 = 0, x2 = 0, f2 = 0;
  m.Compute(x1, f1);
  const int first = evaluations;
  EXPECT_EQ(first, 2 + 5);  // two start points, then one per step: 1/1.618^5 < 0.1
  m.Compute(x2, f2);  // goes on from the narrowed interval, at least one step
  EXPECT_GT(evaluations, first);
  EXPECT_LE(m.B() - m.A(), 0.1);
}

TEST(GoldenRatioMethod, RefusesSearchesThatCannotEnd) {
  double x = 0, f = 0;
  for (double tol : {0.0, -1.0, double(NAN)}) {
    TGoldenRatioMethod m(0, 1, ogMinimum, [](double x) { return x; }, tol);
    EXPECT_THROW(m.Compute(x, f), EOptimizationError) << tol;
  }
  EXPECT_THROW(SharedGoldenRatioMethod().Compute(x, f), EOptimizationError);  // no function yet
  // A tolerance below the spacing of doubles still ends.
  TGoldenRatioMethod tiny(1, 2, ogMinimum, [](double x) { return (x - 1.5) * (x - 1.5); }, 1e-300);
  tiny.Compute(x, f);
  EXPECT_NEAR(x, 1.5, 1e-7);
}
