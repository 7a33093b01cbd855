#pragma once
// TNurbsParam: a B-spline space curve (rational with weights) over a knot
// vector, evaluated at a normalised parameter t in [0, 1] mapped onto the
// range [UMin, UMax].
//
// The "order" is the B-spline order (polynomial degree plus one), at most 6.
// FromPointList builds a curve through given control points with unit
// weights:
//   - open: clamped uniform knots 0 (Order times), 1, 2, ..., m (Order
//     times) with m = nPoints - Order + 1, the range 0 to m;
//   - periodic: the uniform knots i - Order + 1, i = 0 .. 2 Order + nPoints
//     - 1, the control points taken cyclically, the range 0 to nPoints (the
//     curve is closed).
// An order above the number of points falls back to 2. A curve with fewer
// control points than its order has no basis: its points are the zero
// vector.
//
// Evaluation is const and keeps its basis table on the stack, so a built
// curve may be evaluated by several threads.

#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::curves {

class TNurbsParam : public TObject {
  ZQ_CLASS(TNurbsParam, TObject)
 public:
  static constexpr int MaxOrder = 6;

  explicit TNurbsParam(TObject* Owner = nullptr);

  // Control points of unit weight; see the header comment for the knots.
  void FromPointList(const std::vector<numerics::TVector3>& aPoints, int aOrder, bool aPeriodic);
  // fDegree := order, at most MaxOrder; Order := fDegree.
  void SetDegree(int aOrder);

  // t clamped to [0, 1] and mapped onto [UMin, UMax] (the range becomes the
  // whole knot range when it lies outside the knots); an open curve keeps
  // 1.1e-12 away from the ends.
  numerics::TVector3 GetPoint(double t) const;
  // The point and, as asked, the first and second derivatives with respect
  // to t (the derivatives with respect to the knot parameter scaled by the
  // range and by its square). With neither derivative asked for (or only the
  // second and at most one control point) dr and ddr are left as they were.
  void GetPointAndDeriv(double t, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                        numerics::TVector3& ddr) const;
  // The basis values of the curve's order at knot parameter u: Basis[j] for
  // the control-point slots j = Span - Order + 1 .. Span (index j - Span +
  // Order - 1); Span is the knot span. False when there is no basis.
  bool BasisAt(double u, int& Span, std::vector<double>& Basis) const;

  TObject* Owner = nullptr;
  int nPoints = 0;
  int Order = 0;
  int fDegree = 0;
  double TMin = 0;
  double TMax = 0;
  double UMin = 0;
  double UMax = 0;
  std::vector<numerics::TVector3> Points;
  std::vector<double> Weights;
  std::vector<double> KnotVector;
  bool Closed = false;
  bool Periodic = false;
  // The basis is made rational with the weights.
  bool NurbsKey = true;

 private:
  // One row per order level 0 .. Order-1; row i holds j = Span-5 .. Span at
  // index j - Span + 5.
  using TBasisTable = double[MaxOrder][MaxOrder];
  int FindSpan(double u) const;
  bool ComputeN(double u, TBasisTable& N, int& Span) const;
  // The control-point slot of basis index j (cyclic for periodic curves).
  int Slot(int j) const { return j > nPoints - 1 ? j - nPoints : j; }
  // u of t, with the range and end margin; false when the range lies
  // outside the knots (Check: the range is then widened instead).
  bool ParameterOf(double t, bool Widen, double& u, double& a, double& b) const;
};

}  // namespace zq::curves
