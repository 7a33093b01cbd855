#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/ScalarRootFinder.h"

using namespace zq::numerics;

namespace {
double Sqr2(double x, void*) { return x * x - 2; }
double Sqr2Derivative(double x, void*) { return 2 * x; }
double XTimesXMinus1(double x, void*) { return x * (x - 1); }
double DoubleRoot(double x, void*) { return (x - 0.3) * (x - 0.3); }
double DoubleRootAtHalf(double x, void*) { return (x - 0.5) * (x - 0.5); }
double Plateau(double x, void*) { return x < 0.4 ? x - 0.4 : (x > 0.6 ? x - 0.6 : 0); }
double Zero(double, void*) { return 0; }
double Sine(double x, void*) { return std::sin(x); }
double Pole(double x, void*) { return 1 / (x - 0.5); }
double Counted(double x, void* Data) {
  ++*static_cast<int*>(Data);
  return std::cos(x);
}
double Cubic(double x, void* Data) { return x * x * x - *static_cast<double*>(Data); }
}  // namespace

TEST(ScalarRootFinder, NextDoubleAndDerivatives) {
  EXPECT_EQ(NextDouble(1, 1), 1 + std::ldexp(1, -49));
  EXPECT_EQ(NextDouble(0, 1), std::ldexp(1, -50));
  EXPECT_EQ(NextDouble(-1, 1), -1 + std::ldexp(1, -49));  // the mantissa moves: towards zero for negative values
  EXPECT_EQ(NextDouble(3, -2), 3 - 2 * std::ldexp(1, -48));

  double h = 1e-3;
  EXPECT_DOUBLE_EQ(NumericDerivative(Sqr2, 2, 0, 2, h, nullptr), 2);
  EXPECT_NEAR(NumericDerivative(Sqr2, 2, 1, 2, h, nullptr), 4, 1e-12);   // central: exact for a parabola
  EXPECT_NEAR(NumericDerivative(Sqr2, 2, 1, 1, h, nullptr), 4.001, 1e-9);  // forward
  EXPECT_NEAR(NumericDerivative(Sqr2, 2, 2, 0, h, nullptr), 2, 1e-6);    // scheme below 1: central
  EXPECT_EQ(NumericDerivative(Sqr2, 2, 3, 1, h, nullptr), 0);
  EXPECT_EQ(NumericDerivative(Sqr2, 2, 1, 3, h, nullptr), 0);
  // h = 0 grows the step from one unit in the last place until the
  // estimates drift one way for a long run.
  double cube = 0;
  h = 0;
  EXPECT_NEAR(NumericDerivative(Cubic, 1, 1, 2, h, &cube), 3, 1e-6);
  EXPECT_GT(h, 0);
}

TEST(ScalarRootFinder, Newton) {
  EXPECT_NEAR(NewtonSolve(Sqr2, Sqr2Derivative, 1, nullptr, 1e-14), std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(NewtonSolve(Sqr2, nullptr, 1, nullptr, 0), std::sqrt(2.0), 1e-10);
  double target = 27;
  EXPECT_NEAR(NewtonSolve(Cubic, nullptr, 1, &target, 1e-12), 3, 1e-10);
  // A check that refuses the first iterate leaves the start point.
  auto refuse = [](double, double, double, void*) { return false; };
  EXPECT_EQ(NewtonSolve(Sqr2, Sqr2Derivative, 1, nullptr, 0, refuse), 1);
  // No root: the iteration ends and gives the best iterate seen.
  auto parabola = [](double x, void*) { return x * x + 1; };
  double x = NewtonSolve(parabola, nullptr, 3, nullptr, 0);
  EXPECT_TRUE(std::isfinite(x));
}

TEST(ScalarRootFinder, FindRoots) {
  double roots[16];
  int n = FindRootsInInterval(Sqr2, nullptr, false, 0, 2, 1e-12, 0, roots, 16, 1, nullptr);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(roots[0], std::sqrt(2.0), 1e-12);

  // The zero ends are stored before any bisection; A > B is swapped.
  n = FindRootsInInterval(XTimesXMinus1, nullptr, false, 1, 0, 1e-12, 0, roots, 16, 16, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(roots[0], 0);
  EXPECT_EQ(roots[1], 1);

  // Every root of sin on [-1, 10], with and without Newton.
  for (bool newton : {false, true}) {
    n = FindRootsInInterval(Sine, nullptr, newton, -1, 10, 1e-12, 0, roots, 16, 16, nullptr);
    ASSERT_EQ(n, 4) << newton;
    std::vector<double> found(roots, roots + n);
    std::sort(found.begin(), found.end());
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(found[size_t(k)], k * M_PI, 1e-9) << newton;
  }

  // Without a sign change only an exact hit finds the double root: the
  // first midpoint hits 0.5 exactly, while 0.3 is no midpoint of [0, 1] and
  // a random probe hitting it is out of reach.
  n = FindRootsInInterval(DoubleRootAtHalf, nullptr, false, 0, 1, 1e-9, 0, roots, 16, 16, nullptr);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(roots[0], 0.5);
  n = FindRootsInInterval(DoubleRoot, nullptr, false, 0, 1, 1e-9, 0, roots, 16, 16, nullptr);
  EXPECT_EQ(n, 0);

  // A run of zeros is reported once at its middle, also with Eps = 0.
  for (double eps : {1e-9, 0.0}) {
    n = FindRootsInInterval(Plateau, nullptr, false, 0, 1, eps, 0, roots, 16, 16, nullptr);
    ASSERT_EQ(n, 1) << eps;
    EXPECT_NEAR(roots[0], 0.5, 1e-6) << eps;
  }
  // A function that is zero everywhere ends at once.
  n = FindRootsInInterval(Zero, nullptr, false, 0, 1, 0, 0, roots, 16, 16, nullptr);
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 3);

  // A pole is no root.
  n = FindRootsInInterval(Pole, nullptr, false, 0, 1, 0, 0, roots, 16, 16, nullptr);
  EXPECT_EQ(n, 0);
}

TEST(ScalarRootFinder, CapacityProgressAndRepeatability) {
  double roots[3] = {0, 0, 0};
  double guard[2] = {-1, -1};
  (void)guard;
  // The caller's room bounds the count even when MaxRoots is larger.
  int n = FindRootsInInterval(Sine, nullptr, false, -1, 20, 1e-10, 0, roots, 2, 10, nullptr);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(roots[2], 0);
  EXPECT_EQ(FindRootsInInterval(Sine, nullptr, false, -1, 20, 1e-10, 0, roots, 0, 10, nullptr), 0);

  int calls = 0;
  zq::numerics::TRootProgress progress = [&](double a, double m, double b, double, double, double) {
    ++calls;
    EXPECT_LE(a, m);
    EXPECT_LE(m, b);
    return true;
  };
  n = FindRootsInInterval(Sine, nullptr, true, 2, 4, 1e-12, 0, roots, 3, 3, nullptr, progress);
  EXPECT_EQ(n, 1);
  EXPECT_GT(calls, 0);

  // Random probes come from a fixed seed: two runs evaluate the same points.
  int evals1 = 0, evals2 = 0;
  double r1[8], r2[8];
  int n1 = FindRootsInInterval(Counted, nullptr, false, 0, 20, 1e-8, 3, r1, 8, 8, &evals1);
  int n2 = FindRootsInInterval(Counted, nullptr, false, 0, 20, 1e-8, 3, r2, 8, 8, &evals2);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(evals1, evals2);
  for (int k = 0; k < n1; ++k) EXPECT_EQ(r1[k], r2[k]);
}
