#pragma once
// Golden-section search on an interval: the point where a function of one
// variable is smallest, largest or closest to zero.

#include <functional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq::numerics {

enum TOptimizationGoal : int { ogMinimum = 0, ogMaximum = 1, ogRoot = 2 };

// The searched function (an object's method in the callers).
using TFunction = std::function<double(double aX)>;

// A search that cannot run: no function, or a tolerance that is not
// positive (the interval would never become short enough).
ZQ_EXCEPTION(EOptimizationError, Exception);

class TGoldenRatioMethod : public TObject {
  ZQ_CLASS(TGoldenRatioMethod, TObject)
 public:
  TGoldenRatioMethod(double aA, double aB, TOptimizationGoal aOptimizationGoal, TFunction aFunction,
                     double aErrorTolerance);
  void Init(double aA, double aB, TOptimizationGoal aOptimizationGoal, TFunction aFunction, double aErrorTolerance);
  // Narrows [A, B] in place until it is shorter than the tolerance (or can
  // shrink no further in floating point) and gives the better of the two
  // inner points. A second Compute goes on from the narrowed interval.
  void Compute(double& aOptimum, double& aFOptimum);

  double A() const { return fA; }
  double B() const { return fB; }

 private:
  bool Better(double u, double v) const;

  double fA, fB;
  TFunction fFunction;
  TOptimizationGoal fOptimizationGoal;
  double fErrorTolerance;
};

// The instance the program shares: [0, 1], ogMinimum, no function,
// tolerance 0.001 until a user calls Init.
TGoldenRatioMethod& SharedGoldenRatioMethod();

}  // namespace zq::numerics
