#pragma once
// TArrayFunction: a tabulated function x(t) evaluated by a Newton
// divided-difference polynomial of selectable order (tabulated force
// characteristics). The argument range maps onto a relative position 0..1,
// and the function can be resampled at equal steps. Evaluation walks from
// the interval of the previous call and keeps the divided differences of the
// stencil in use, so one object serves one thread at a time.
//
// A function needs at least two points; with fewer points than the order
// needs, the polynomial's order is lowered to Count - 1.

#include <string>

#include "numerics/DyxOArr.h"
#include "platform/rtl/Object.h"

namespace zq::curves {

using numerics::TDoubleArray;

class TArrayFunction : public TObject {
  ZQ_CLASS(TArrayFunction, TObject)
 public:
  TArrayFunction() = default;

  // Forgets the cached stencil.
  void Init();
  // Releases the work tables (not the data).
  void Clear();
  // Mask bits: 1 the value, 2 the slope, 4 the second derivative (0 for
  // order 1). Outputs whose bit is absent keep what the caller passed. Not
  // present: 0, 0, 0.
  void Compute(double t, double& Value, double& dValue, double& ddValue, int Mask);
  // Resamples at NPoints equal steps of the argument into arrx, arry.
  void ComputeArray(TDoubleArray& arrx, TDoubleArray& arry, int NPoints);
  // Takes the arguments and values; fewer than two points or fewer values
  // than arguments leave the function not present.
  void SetDataFromArrays(const TDoubleArray& arrx, const TDoubleArray& arry);
  // Locates ht (moves the cached stencil) and returns its interval.
  int CIndex(double ht);
  // The argument at relative position s and its value.
  void GetXYByS(double s, double& X, double& Y);
  // The relative position of argument x.
  double GetS(double x) const;

  // Loads a point file of "t x" lines (see the .cpp); Order becomes 5.
  void SetFileName(const std::string& Path);
  int Order() const { return fOrder; }
  void SetOrder(int Value);
  int Index0() const { return fIndex0; }
  void SetIndex0(int Value);
  // First and last argument and first and last value (0 without points).
  double MinT() const { return TArray.empty() ? 0 : TArray.front(); }
  double MaxT() const { return TArray.empty() ? 0 : TArray.back(); }
  double MinX() const { return XArray.empty() ? 0 : XArray.front(); }
  double MaxX() const { return XArray.empty() ? 0 : XArray.back(); }

  bool Presented = false;
  TDoubleArray TArray;
  TDoubleArray XArray;

 private:
  int PointCount() const;
  int EffectiveOrder(int Points) const;

  int fcIndex = -1;
  int fIndex0 = -1;
  int fOrder = 0;
  // Newton coefficients of the cached stencil (see TInterpolationFunction).
  TDoubleArray dy;
  int fStencilOrder = -1;
};

}  // namespace zq::curves
