/*
 * Shrinks an interval by golden sections, keeping the side of the better inner point, with one new
 * function call per pass. Init sets the whole state and Compute moves the interval bounds as it
 * goes, so a fresh search needs Init first. The result is meaningful for a function with a single
 * best point in the interval.
 */
#include "numerics/OptimizationLib.h"

#include <cmath>

namespace zq::numerics {

namespace {
constexpr double Phi = 1.618;
}

TGoldenRatioMethod::TGoldenRatioMethod(double aA, double aB, TOptimizationGoal aOptimizationGoal,
                                       TFunction aFunction, double aErrorTolerance) {
  Init(aA, aB, aOptimizationGoal, std::move(aFunction), aErrorTolerance);
}

void TGoldenRatioMethod::Init(double aA, double aB, TOptimizationGoal aOptimizationGoal, TFunction aFunction,
                              double aErrorTolerance) {
  fA = aA;
  fB = aB;
  fOptimizationGoal = aOptimizationGoal;
  fFunction = std::move(aFunction);
  fErrorTolerance = aErrorTolerance;
}

bool TGoldenRatioMethod::Better(double u, double v) const {
  switch (fOptimizationGoal) {
    case ogMinimum:
      return u < v;
    case ogMaximum:
      return u > v;
    case ogRoot:
      // Compares distances from zero, so the search needs no change of sign.
      return std::fabs(u) < std::fabs(v);
    default:
      return false;
  }
}

void TGoldenRatioMethod::Compute(double& aOptimum, double& aFOptimum) {
  if (!fFunction) throw EOptimizationError("Golden-section search: no function to search");
  // Written as a negation so that a NaN tolerance is refused too.
  if (!(fErrorTolerance > 0))
    throw EOptimizationError("Golden-section search: the tolerance must be positive");
  double x1 = fB - (fB - fA) / Phi, x2 = fA + (fB - fA) / Phi;
  double f1 = fFunction(x1), f2 = fFunction(x2);
  double width = std::fabs(fB - fA);
  for (;;) {
    if (Better(f1, f2)) {
      // On [0, 1] the inner points are about 0.382 and 0.618. If the first is better, B becomes
      // 0.618, 0.382 serves as the new x2 and x1 moves to 0.236.
      fB = x2;
      x2 = x1;
      f2 = f1;
      x1 = fB - (fB - fA) / Phi;
      f1 = fFunction(x1);
    } else {
      fA = x1;
      x1 = x2;
      f1 = f2;
      x2 = fA + (fB - fA) / Phi;
      f2 = fFunction(x2);
    }
    const double w = std::fabs(fB - fA);
    // Ends when short enough, or when rounding stops the interval shrinking.
    if (!(w >= fErrorTolerance) || !(w < width)) break;
    width = w;
  }
  if (Better(f1, f2)) {
    aOptimum = x1;
    aFOptimum = f1;
  } else {
    aOptimum = x2;
    aFOptimum = f2;
  }
}

TGoldenRatioMethod& SharedGoldenRatioMethod() {
  static TGoldenRatioMethod shared(0, 1, ogMinimum, nullptr, 0.001);
  return shared;
}

}  // namespace zq::numerics
