#pragma once
// The exact curves of CAD edges: a family of parameter objects, each one list
// of reals, able to give the point at a normalised parameter t in [0, 1] and
// a chain of drawing points.
//
//   T3DData           the list of reals and its binary form
//   T3DCurveParam     range, drawing points, mirror axis
//     TPlacementData  origin R and axes A01 (placed = A01 * local + R)
//       TCircleParam, TEllipseParam, TArcParam
//     TLineParam      r0 to r1
//     TPointSetParam  a polyline walked by arc length
//       TCSplineParam     a cubic spline through the points
//         TProeSplineParam  a cubic Hermite spline through points and tangents
//     TNurbsParam     (NurbsParam.h)
//
// Evaluation (GetPoint, ComputePoints) never reads outside the lists: a
// curve whose lists do not fit has no points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Stream.h"

namespace zq::curves {

// The k-th derivative of sin x and of cos x (k >= 0).
double SinDerivative(double x, int k);
double CosDerivative(double x, int k);

// The list values of a placement: R (0-2), then A row by row (3-11); an
// index beyond reads 0 and writes nothing.
double PlacementValue(const numerics::TVector3& R, const numerics::TMatrix3& A, int32_t Index);
void SetPlacementValue(numerics::TVector3& R, numerics::TMatrix3& A, int32_t Index, double Value);

// An object whose parameters form one list of reals.
class T3DData : public TObject {
 public:
  explicit T3DData(TObject* aParent = nullptr) : Parent(aParent) {}
  ~T3DData() override = default;

  virtual int32_t GetDataCount() const = 0;
  virtual double GetDataValue(int32_t Index) const = 0;
  virtual void SetDataCount(int32_t /*Count*/) {}
  virtual void SetDataValue(int32_t Index, double Value) = 0;
  // 4 + 8 * count: an int32 count, then the values as doubles.
  virtual int32_t GetSizeOfBinaryData() const;
  // Reads the count (bounded by the bytes left, else EReadError), sets it
  // and then every value.
  virtual void LoadFromBinaryFile(TStream& Stream);
  virtual void SaveToBinaryFile(TStream& Stream) const;
  virtual void Init() {}

  // The whole list, and the list set from values (count first).
  std::vector<double> DataList() const;
  void SetDataList(const std::vector<double>& Values);

  TObject* Parent = nullptr;
  std::string ShortName = "Unknown";
};

// The parameters of one curve.
class T3DCurveParam : public T3DData {
 public:
  explicit T3DCurveParam(TObject* aParent = nullptr) : T3DData(aParent) {}

  numerics::TVector3 GetStartPoint() const { return GetPoint(0); }
  numerics::TVector3 GetEndPoint() const { return GetPoint(1); }
  virtual int32_t GetNDrawPoints() const { return fNDrawPoints; }
  // The point at normalised parameter t in [0, 1]; the base has none (zero).
  virtual numerics::TVector3 GetPoint(double t) const;
  // dPoints := GetNDrawPoints points GetPoint(a_i) / Size, a_0 = 0, steps of
  // 1 / (n - 1) added up, a value above 1 taken as 1.
  virtual void ComputePoints(double Size);
  // Copies TMin, TMax (and, in the kinds, their own fields).
  virtual void Assign(const T3DCurveParam& Source);
  // Mirror := -1 when it equals the axis, else the axis.
  virtual void MirrorReflect(int32_t Axis);
  // Negates coordinate Axis (1 to 3) of the curve's geometry.
  virtual void Reflect(int32_t /*Axis*/) {}
  // TMin and TMax from the parent edge, when it tells them (SetRange).
  void Init() override {}

  // The base binary form, then Mirror as int32.
  int32_t GetSizeOfBinaryData() const override { return T3DData::GetSizeOfBinaryData() + 4; }
  void LoadFromBinaryFile(TStream& Stream) override;
  void SaveToBinaryFile(TStream& Stream) const override;

  int32_t fNDrawPoints = 0;
  std::vector<numerics::TVector3> dPoints;
  double TMin = 0, TMax = 0;
  // -1 or the coordinate (1, 2, 3) whose sign every computed point flips.
  int32_t Mirror = -1;

 protected:
  numerics::TVector3 Mirrored(numerics::TVector3 p) const {
    if (Mirror >= 1 && Mirror <= 3) p[Mirror] = -p[Mirror];
    return p;
  }
};

// A curve placed by an origin and axes.
class TPlacementData : public T3DCurveParam {
 public:
  explicit TPlacementData(TObject* aParent = nullptr);
  // R (0-2) and A01 row by row (3-11); an index above 11 reads 0.
  int32_t GetDataCount() const override { return 12; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  void Assign(const T3DCurveParam& Source) override;
  void Reflect(int32_t Axis) override;
  numerics::TVector3 Placed(const numerics::TVector3& Local) const { return A01.mul_v(Local).add(R); }

  numerics::TVector3 R = numerics::TVector3(0.0);
  numerics::TMatrix3 A01 = numerics::TMatrix3(1.0);
};

class TCircleParam : public TPlacementData {
 public:
  explicit TCircleParam(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 13; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  void Assign(const T3DCurveParam& Source) override;
  // (Radius sin a, Radius cos a, 0) placed, a = 2 pi t.
  numerics::TVector3 GetPoint(double t) const override;
  double Radius = 0;
};

class TEllipseParam : public TCircleParam {
 public:
  explicit TEllipseParam(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 14; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  void Assign(const T3DCurveParam& Source) override;
  // (Radius cos a, Radius2 sin a, 0) placed, a = TMin + t (TMax - TMin).
  numerics::TVector3 GetPoint(double t) const override;
  double Radius2 = 0;
};

// Radius2 holds the arc's angle in degrees.
class TArcParam : public TEllipseParam {
 public:
  explicit TArcParam(TObject* aParent = nullptr);
  // (Radius cos a, Radius sin a, 0) placed, a = TMin + t (TMax - TMin).
  numerics::TVector3 GetPoint(double t) const override;
  // Drawing points: round(angle) * 51 div 360 + 1, at least 15.
  void Init() override;
  static constexpr int32_t MinDrawPoints = 15;
};

class TLineParam : public T3DCurveParam {
 public:
  explicit TLineParam(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 6; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  void Assign(const T3DCurveParam& Source) override;
  void Reflect(int32_t Axis) override;
  numerics::TVector3 GetPoint(double t) const override;
  numerics::TVector3 r0 = numerics::TVector3(0.0), r1 = numerics::TVector3(0.0);
};

// A polyline; its list holds x, y, z per point.
class TPointSetParam : public T3DCurveParam {
 public:
  explicit TPointSetParam(TObject* aParent = nullptr) : T3DCurveParam(aParent) {}
  int32_t GetDataCount() const override { return int32_t(3 * Points.size()); }
  double GetDataValue(int32_t Index) const override;
  void SetDataCount(int32_t Count) override;
  void SetDataValue(int32_t Index, double Value) override;
  void Assign(const T3DCurveParam& Source) override;
  void Reflect(int32_t Axis) override;
  int32_t GetNDrawPoints() const override { return nPoints; }
  // The point at arc length t * L along the polyline (no mirror).
  numerics::TVector3 GetPoint(double t) const override;
  // The points themselves when VerticesOnly, else the base rule.
  void ComputePoints(double Size) override;
  // nPoints from the points.
  void Init() override { nPoints = int32_t(Points.size()); }

  int32_t nPoints = 0;
  std::vector<numerics::TVector3> Points;
  bool VerticesOnly = false;
};

// A cubic spline through the points at the equally spaced parameters
// i / (n - 1); 10 drawing points per point; fewer than two points give none.
class TCSplineParam : public TPointSetParam {
 public:
  struct TCoeffs {
    double a = 0, b = 0, c = 0, d = 0;
  };
  explicit TCSplineParam(TObject* aParent = nullptr) : TPointSetParam(aParent) {}
  void Assign(const T3DCurveParam& Source) override;
  int32_t GetNDrawPoints() const override { return nPoints >= 2 ? 10 * nPoints : 0; }
  numerics::TVector3 GetPoint(double t) const override;
  void ComputePoints(double Size) override { T3DCurveParam::ComputePoints(Size); }
  void Init() override;
  virtual void ComputeCoefficients();
  std::vector<TCoeffs> x_a, y_a, z_a;
};

// A cubic Hermite spline through the points with their tangents, at the
// parameter values of its list (one per point).
class TProeSplineParam : public TCSplineParam {
 public:
  explicit TProeSplineParam(TObject* aParent = nullptr) : TCSplineParam(aParent) {}
  int32_t GetDataCount() const override { return int32_t(fParams.size()); }
  double GetDataValue(int32_t Index) const override;
  // n points, tangents and parameters.
  void SetDataCount(int32_t Count) override;
  void SetDataValue(int32_t Index, double Value) override;
  void Assign(const T3DCurveParam& Source) override;
  void Reflect(int32_t Axis) override;
  numerics::TVector3 GetPoint(double t) const override;
  void ComputeCoefficients() override {}
  // TMin, TMax := the first and last parameters.
  void Init() override;
  std::vector<double> fParams;
  std::vector<numerics::TVector3> Tangs;
};

// The parameter object of an edge kind (0 straight, 1 arc, 2 circle,
// 3 ellipse, 4 nurbs, 5 cspline, 6 pointset (VerticesOnly), 7 proespline);
// none for any other kind.
std::unique_ptr<T3DCurveParam> NewCurveParam(int32_t Kind, TObject* Parent = nullptr);

}  // namespace zq::curves
