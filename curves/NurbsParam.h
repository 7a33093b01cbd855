#pragma once
// TNurbsParam: a B-spline space curve (rational with weights) over a knot
// vector, evaluated at a normalised parameter t in [0, 1] mapped onto the
// range [UMin, UMax]. Its parameter list holds x, y, z and the weight of
// every control point.
//
// The "order" is the B-spline order (polynomial degree plus one), at most 6.
// FromPointList builds a curve through given control points with unit
// weights:
//   - open: clamped uniform knots 0 (Order times), 1, 2, ..., m (Order
//     times) with m = nPoints - Order + 1, the range 0 to m;
//   - periodic: the uniform knots i - Order + 1, i = 0 .. 2 Order + nPoints
//     - 1, the control points taken cyclically, the range 0 to nPoints (the
//     curve is closed).
// An order above the number of points falls back to 2. A curve whose order
// is below 1 or above its number of control points, or whose knots or
// weights do not fit its points, has no basis: its points are the zero
// vector (with the mirror applied).
//
// The rational curve is C(u) = sum N_j w_j P_j / sum N_j w_j; rows whose
// weights are all 1 are left unweighted, so that curves of unit weights keep
// their polynomial numbers. Derivatives are those of the rational curve.
//
// Evaluation is const and keeps its basis table on the stack or in storage
// of the caller, so a built curve may be evaluated by several threads. The
// span search starts from a span the caller keeps (GetPointEx), which makes
// a sweep along the curve (ComputePoints) linear in its length.

#include <vector>

#include "curves/CurveParams.h"
#include "numerics/VecMat3D.h"

namespace zq::curves {

class TNurbsParam : public T3DCurveParam {
 public:
  static constexpr int MaxOrder = 6;
  // One row per order level 0 .. Order-1; row i holds j = Span-5 .. Span at
  // index j - Span + 5.
  using TBasisTable = double[MaxOrder][MaxOrder];

  explicit TNurbsParam(TObject* aParent = nullptr);

  // Control points of unit weight; see the header comment for the knots.
  void FromPointList(const std::vector<numerics::TVector3>& aPoints, int aOrder, bool aPeriodic);
  // fDegree := order, at most MaxOrder; Order := fDegree.
  void SetDegree(int aOrder);

  // 4 values per control point: x, y, z, weight.
  int32_t GetDataCount() const override { return int32_t(4 * Points.size()); }
  double GetDataValue(int32_t Index) const override;
  void SetDataCount(int32_t Count) override;
  void SetDataValue(int32_t Index, double Value) override;
  // Appends a copy of the first point (and weight) to a closed curve whose
  // ends lie more than 1e-6 apart.
  void CorrectClosed();
  // CorrectClosed; nPoints, Order, the range (the whole knot range with
  // SldWorksType) and the drawing points (nPoints, or 51 up to 50 points).
  void Init() override;
  void Assign(const T3DCurveParam& Source) override;
  void Reflect(int32_t Axis) override;
  // The base binary form, then Closed, Periodic, SldWorksType (one byte
  // each), the order and the knot count (int32) and the knots (doubles).
  int32_t GetSizeOfBinaryData() const override;
  void LoadFromBinaryFile(TStream& Stream) override;
  void SaveToBinaryFile(TStream& Stream) const override;

  // t clamped to [0, 1] and mapped onto [UMin, UMax] (the range becomes the
  // whole knot range when it lies outside the knots); an open curve keeps
  // 1.1e-12 away from the ends.
  numerics::TVector3 GetPoint(double t) const override;
  // As GetPoint with the caller's table and span (the search starts from
  // Span and leaves the span found there); the zero vector when the range
  // lies outside the knots.
  numerics::TVector3 GetPointEx(double t, TBasisTable& N, int& Span) const;
  void ComputePoints(double Size) override;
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
  // Fills N at knot parameter u (rational when NurbsKey), the span search
  // starting from Span. False when the curve has no basis.
  bool ComputeN(double u, TBasisTable& N, int& Span) const;
  // The polynomial (unweighted) basis of the curve's order at knot
  // parameter u and its first Count derivatives (Count at most 2) with
  // respect to u: D[k][j - Span + Order - 1] for j = Span - Order + 1 ..
  // Span (0 for j < 0); the span search starts from Span. False when the
  // curve has no basis.
  bool BasisDerivatives(double u, int& Span, int Count, double (&D)[3][MaxOrder]) const;
  // The curve has a basis: an order of 1 to 6, at least Order points, and
  // knots and weights for them all.
  bool HasBasis() const;
  // The control-point slot of basis index j (cyclic for periodic curves).
  int Slot(int j) const { return j > nPoints - 1 ? j - nPoints : j; }

  int nPoints = 0;
  int Order = 0;
  int fDegree = 0;
  double UMin = 0;
  double UMax = 0;
  std::vector<numerics::TVector3> Points;
  std::vector<double> Weights;
  std::vector<double> KnotVector;
  bool Closed = false;
  bool Periodic = false;
  // The parameter range is the whole knot range.
  bool SldWorksType = false;
  // The basis is made rational with the weights.
  bool NurbsKey = true;

 private:
  int FindSpan(double u, int From) const;
  bool ComputeN(double u, TBasisTable& N, int& Span, bool Rational) const;
  // u of t, with the range and end margin; false when the range lies
  // outside the knots (Widen: the range is then widened instead).
  bool ParameterOf(double t, bool Widen, double& u, double& a, double& b) const;
  numerics::TVector3 Sum(const TBasisTable& N, int Span) const;
};

}  // namespace zq::curves
