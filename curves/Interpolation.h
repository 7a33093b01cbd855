#pragma once
// Functions known at tabulated points.
//
// TCustomInterpolation is a small point table with linear or three-point
// quadratic interpolation (the colour schemes and boundary lines of the
// gradient graphs).
//
// TInterpolationFunction is a tabulated function y(x) evaluated by a Newton
// divided-difference polynomial of selectable order, with first and second
// derivatives, a scale factor, curvature, extremum and root searches, and
// loading from arrays, a text or a point file. Its sequential evaluation
// walks from the interval of the previous call and recomputes the divided
// differences only when the stencil moves, so long runs of nearby abscissas
// cost O(Order) per call. Its lock-free evaluation (InParallel) reads the
// object only, so many threads may evaluate one function at once while
// nobody changes its data or order.
//
// A function needs at least two points; with fewer points than the order
// needs, the polynomial's order is lowered to Count - 1.

#include <string>

#include "numerics/DyxOArr.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::curves {

using numerics::TDoubleArray;
using numerics::TSingleArray;

enum TInterpolationType : int { itLinear = 0, itSquare = 1 };

class TCustomInterpolation : public TObject {
  ZQ_CLASS(TCustomInterpolation, TObject)
 public:
  explicit TCustomInterpolation(TInterpolationType AInterpolationType = itLinear)
      : InterpolationType(AInterpolationType) {}

  // Appends the point; no ordering check.
  virtual void AddPoint(double aX, double aY);
  // Replaces the table by the pairs (X[j], Y[j]) (as many as both arrays
  // hold), stored ascending: a table whose last abscissa is not greater than
  // its first is stored reversed.
  void AddPoints(const TDoubleArray& X, const TDoubleArray& Y);
  void AddPoints(const TSingleArray& X, const TSingleArray& Y);
  void Assign(const TCustomInterpolation* Source);
  virtual void Clear();
  // The interpolated value at aX; the end values outside the table; 0 (and
  // Index := 0) for fewer than two points. Index is a search hint (-1 for
  // none) that is read, never written otherwise.
  virtual double GetY(double aX, int& Index);
  // Right end of the interval that holds x, searching forward from Index.
  int xIndex(double x, int Index) const;

  double GetfX(int Index) const { return fX[size_t(Index)]; }
  double GetfY(int Index) const { return fY[size_t(Index)]; }
  double X(int Index) const { return GetfX(Index); }
  double Y(int Index) const { return GetfY(Index); }
  int Count() const { return int(fX.size()); }
  double Start() const { return fX.empty() ? 0 : fX.front(); }
  double Finish() const { return fX.empty() ? 0 : fX.back(); }

  TInterpolationType InterpolationType;

 protected:
  TDoubleArray fX;
  TDoubleArray fY;
};

class TInterpolationFunction : public TObject {
  ZQ_CLASS(TInterpolationFunction, TObject)
 public:
  TInterpolationFunction();

  // Forgets the cached stencil, so the next evaluation recomputes it.
  void Init();
  // Releases the work tables (not the data); set Order again before
  // evaluating.
  void Clear();

  // Value and, for cType >= 1, the slope, for cType >= 2 the second
  // derivative at CX, all multiplied by nFactor (outputs not computed keep
  // what the caller passed, scaled as well). Not present: 0, 0, 0.
  // Outside the table the end stencil's polynomial is extrapolated.
  void Compute(double CX, double& Value, double& dValue, double& ddValue, int cType, bool InParallel = false);
  // The lock-free evaluation: reads Presented, Order, XArray, YArray and
  // nFactor only and allocates nothing for orders up to 31.
  void ComputeParallel(double CX, double& Value, double& dValue, double& ddValue, int cType) const;
  // Signed curvature of the graph y(x) at CX (sequential).
  double Curvature(double CX);

  // Take copies of the points; fewer than two points or arrays of unequal
  // length leave the function not present.
  void SetDataFromArrays(const TDoubleArray& X, const TDoubleArray& Y);
  // From single precision, stored reversed when the first abscissa is
  // greater than the last.
  void SetDataFromSingleArrays(const TSingleArray& X, const TSingleArray& Y);
  // From single precision as they stand.
  void SetDataFromSingleArrays(const TSingleArray* X, const TSingleArray* Y);
  // Replace one coordinate array by a copy of a source of at least 2
  // entries; nothing otherwise.
  void SetXFromArray(const TDoubleArray& X);
  void SetYFromArray(const TDoubleArray& Y);

  // The points as text: two blanks, x, a blank, y per point (15 significant
  // digits, '.'), CR LF between points. With a list the text is added to it
  // as one line and the result is empty.
  std::string Save(TStringList* List = nullptr) const;
  // Reals separated by blanks, taken in pairs (an odd last number is
  // ignored); present when more than two points were read.
  void ReadFromString(const std::string& S);

  // Point Index := (x, y), growing the table when Index is at or beyond its
  // end; Index -1 appends.
  void AddPoint(double x, double y, int Index = -1);
  // Drops the first point, moves the others forward and puts (x, y) last.
  void AddPointShift(double x, double y);
  void ReplaceLastPoint(double x, double y);

  // Extrema (abscissa, value) and roots (abscissa, slope) into
  // MinMaxX/MinMaxY; false for a constant function.
  bool ComputeMaxMin();
  bool ComputeRoots();
  // 0 for X <= the first abscissa, Count-1 for X >= the last, otherwise hi
  // with XArray[hi-1] < X <= XArray[hi].
  int FastIndex(double X) const;

  const std::string& FileName() const { return fFileName; }
  // Loads a point file: Order 5, then the lines with exactly two reals
  // (separated by blanks) become the points; the function is present when
  // the file had more than two lines and at least two points were read.
  void SetFileName(const std::string& Path);
  int Order() const { return fOrder; }
  void SetOrder(int Value);
  // Locates CurrentX (moves the cached stencil) and returns its interval.
  int CIndex();
  int Index0() const { return fIndex0; }
  void SetIndex0(int Value);
  double CurrentX() const { return fCurrentX; }
  void SetCurrentX(double Value);
  double LastAbscissa() const { return XArray.empty() ? 0 : XArray.back(); }
  double LastOrdinate() const { return YArray.empty() ? 0 : YArray.back(); }
  int Count() const { return int(XArray.size()); }
  void SetCount(int Value);
  int MinMaxCount() const { return int(xminmax.size()); }
  void SetMinMaxCount(int Value);
  const TDoubleArray& MinMaxX() const { return xminmax; }
  const TDoubleArray& MinMaxY() const { return yminmax; }
  bool IsConstant() const;
  double MaxAbs() const;

  bool Presented = false;
  TDoubleArray XArray;
  TDoubleArray YArray;
  double nFactor = 1;
  bool Periodic = false;
  double Period = 6.283185307179586;

 private:
  int PointCount() const { return int(XArray.size() < YArray.size() ? XArray.size() : YArray.size()); }
  int EffectiveOrder(int Points) const {
    int n = fOrder < 0 ? 0 : fOrder;
    return n < Points - 1 ? n : Points - 1;
  }
  void Locate(double CX);
  void Record(double x, double y);

  int fcIndex = -1;
  int fIndex0 = -1;
  int fOrder = 0;
  TDoubleArray xminmax;
  TDoubleArray yminmax;
  // Newton coefficients of the cached stencil: dy[0] = Y[fIndex0], dy[k]
  // the divided difference over points fIndex0 .. fIndex0 + k.
  TDoubleArray dy;
  int fStencilOrder = -1;  // the order dy was computed for
  double fCurrentX = 0;
  std::string fFileName;
};

// A tabulated vibration shape with its equilibrium value, scale factor and
// phase.
class TVibrationInterpolation : public TInterpolationFunction {
  ZQ_CLASS(TVibrationInterpolation, TInterpolationFunction)
 public:
  TVibrationInterpolation() = default;
  // The abscissa of the last recorded extremum or root entry whose value is
  // positive (0 when none), reduced by 2*pi when above pi.
  double Phase() const;

  double EquilibriumValue = 0;
  double ScaleFactor = 1;
};

}  // namespace zq::curves
