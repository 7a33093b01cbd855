#pragma once
// The geometry of a space curve: one data class per kind of input. Every
// kind answers the parameter range [PMinValue, PMaxValue], the point r(P)
// and the point with its first and second derivatives with respect to P.
//
//   TZQCurveData                       the base (no kind: CurveType 255)
//   +- TZQCurveExpression              x(p), y(p), z(p) as expressions
//   +- TZQCurve2DPoints                a plane curve (z = 0) by arc coordinate
//   +- TZQCurve3DPoints                points joined by a B-spline, P in [0, 1]
//      +- TZQCurve3DSpline             points joined by a cubic spline
//      +- TZQCurveArcIntegration       survey stations (arc length,
//         |                            inclination, azimuth) joined by
//         |                            linearly varying angles
//         +- TZQCurveMinimalCurvatureMethod
//                                      stations joined by circular arcs
//
// The data are nested records of the curve element ("with curveexpression;",
// "with curve2dpoints;", "with curve3dpoints;", "with curve3dspline;",
// "with curve3darcintegration;", "with curve3dminimalcurvaturemethod;");
// the name is never written. The station kinds keep their stations in the
// point list of TZQCurve3DPoints (coordinates: arc length s, inclination I
// and azimuth A in degrees); their geometry is in CurveStations.cpp.
//
// Threads: a built point or station curve may be evaluated by several
// threads once InitCurve has run; an expression curve evaluates through its
// field LocalP and the cubic spline remembers its piece, so each of those is
// evaluated by one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elements/BasicElement.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"

namespace zq::expr {
class TEvaluatorList;
}
namespace zq::curves {
class TCustomContinuum;
class TNurbsParam;
class TCubicSpline3D;
}  // namespace zq::curves

namespace zq::model {

class TZQ3DPoint;

// The kind of curve data; the value is the kind's position in the curve
// element's table of nested records. (Plane-curve segment kinds are
// zq::curves::TCurveType.)
enum TCurveType : int {
  ctExpression = 0,
  ct2DPoints = 1,
  ct3DPoints = 2,
  ct3DSpline = 3,
  ct3DArcInt = 4,
  ct3DMinCrv = 5
};
// The kind of the base class: none.
constexpr TCurveType ctNoCurveType = TCurveType(255);

// The nested record tag of a kind; empty for any other value.
std::string CurveDataTag(TCurveType Kind);

class TZQCurveData : public TBasicElement {
  ZQ_RW_CLASS(TZQCurveData, TBasicElement)
 public:
  explicit TZQCurveData(TObject* Owner);
  ~TZQCurveData() override;

  TCurveType CurveType() const { return fCurveType; }
  double PMinValue() { return GetPMinValue(); }
  double PMaxValue() { return GetPMaxValue(); }

  virtual double GetPMinValue() = 0;
  virtual double GetPMaxValue() = 0;
  // Builds the evaluable curve from the input; nothing in the base.
  virtual void InitCurve();
  virtual numerics::TVector3 GetCurvePoint(double P) = 0;
  // r and, as asked, dr/dP (First) and d2r/dP2 (Second); outputs not asked
  // for may be left as they were (some kinds always compute all three).
  virtual void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r,
                                       numerics::TVector3& dr, numerics::TVector3& ddr) = 0;

  // The curve element that owns the data (not owned).
  TBasicElement* Parent = nullptr;

 protected:
  TCurveType fCurveType = ctNoCurveType;
};

// ---------------------------------------------------------------- expression

class TZQCurveExpression : public TZQCurveData {
  ZQ_RW_CLASS(TZQCurveExpression, TZQCurveData)
 public:
  explicit TZQCurveExpression(TObject* Owner);
  ~TZQCurveExpression() override;

  // The bound texts; the setters store the text and its value (nPMin,
  // nPMax) over the identifiers of the data's model object.
  const std::string& PMin() const { return fPMin; }
  const std::string& PMax() const { return fPMax; }
  void SetPMin(const std::string& Value);
  void SetPMax(const std::string& Value);

  double GetPMinValue() override { return nPMin; }
  double GetPMaxValue() override { return nPMax; }
  // Compiles X, Y and Z as functions of "p" with the model's identifiers and
  // variables (the program-wide parser). A formula that does not compile
  // keeps an empty slot, which evaluates to 0.
  void InitCurve() override;
  void InitParser() { InitCurve(); }
  // (0, 0, 0) before InitCurve.
  numerics::TVector3 GetCurvePoint(double P) override;
  // Derivatives by central differences with the step 1e-5.
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                               numerics::TVector3& ddr) override;

  void RefreshNumeric() override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // "x", "y", "z" (checked as curve expressions), "pmin", "pmax".
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  double LocalP = 0;
  double nPMin = 0;
  double nPMax = 1;
  std::string X, Y, Z;

 private:
  std::string fPMin;
  std::string fPMax = "1";
  std::unique_ptr<expr::TEvaluatorList> EvaluatorList;
};

// ---------------------------------------------------------------- plane curve

class TZQCurve2DPoints : public TZQCurveData {
  ZQ_RW_CLASS(TZQCurve2DPoints, TZQCurveData)
 public:
  explicit TZQCurve2DPoints(TObject* Owner);
  ~TZQCurve2DPoints() override;

  // The arc coordinate of the first segment's start and of the last
  // segment's end; 0 without nodes.
  double GetPMinValue() override;
  double GetPMaxValue() override;
  // (x, y, 0) at arc coordinate P; zeros without nodes.
  numerics::TVector3 GetCurvePoint(double P) override;
  // Always all three, z parts 0.
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                               numerics::TVector3& ddr) override;

  void RefreshNumeric() override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The common keys, then "curve" (read error 13 when the text cannot be
  // read; the curve then stays as it was).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  // The plane curve (owned); its node texts may be expressions.
  std::unique_ptr<curves::TCustomContinuum> Curve;
};

// ---------------------------------------------------------------- point curves

class TZQCurve3DPoints : public TZQCurveData {
  ZQ_RW_CLASS(TZQCurve3DPoints, TZQCurveData)
 public:
  explicit TZQCurve3DPoints(TObject* Owner);
  ~TZQCurve3DPoints() override;

  int Order() const { return fOrder; }
  // Values <= 0 give 1, values above 10 give 10.
  void SetOrder(int Value);

  double GetPMinValue() override { return 0; }
  double GetPMaxValue() override { return 1; }
  // A new B-spline through the points (control points of unit weight; an
  // order above the number of points falls back to 2; periodic: closed with
  // uniform knots, else clamped uniform knots).
  void InitCurve() override;
  // InitCurve first when there is no evaluable curve.
  numerics::TVector3 GetCurvePoint(double P) override;
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                               numerics::TVector3& ddr) override;

  // Every point re-evaluates its texts (an exception of one point is
  // ignored); a B-spline is then filled again from the points.
  void RefreshNumeric() override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // From another point curve: copies of its points, Periodic and Order, then
  // InitCurve. Station curves copy as their own rules say.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // "order", "periodic", "points".
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;

  // Points from a text file: lines of three numbers (x, y, z) or two (x, y,
  // 0), separated by blanks or tabs; other lines are skipped. False, with
  // nothing changed, when the file does not exist or has no lines; else the
  // points are replaced and Periodic becomes false. The curve is not rebuilt.
  bool ReadFromTextFile(const std::string& FileName);

  // The numeric values of the points.
  std::vector<numerics::TVector3> NumericPoints() const;
  // A new point of the data's model object with the data as parent, added
  // at the end, set from the numbers.
  TZQ3DPoint* AddNumericPoint(const numerics::TVector3& V);
  // The evaluable curve as a B-spline; null when it is none (or not built).
  curves::TNurbsParam* NurbsCurve() const;

  // The nested record tag Save writes.
  std::string fActualTypeRdWr = "curve3dpoints";
  // The points (owned).
  numerics::TOOListOf<TZQ3DPoint> Points;
  // The evaluable curve (owned): a TNurbsParam, a TCubicSpline3D for the
  // cubic-spline kind; null until InitCurve.
  std::unique_ptr<TObject> PointsCurve;
  bool Periodic = false;

 protected:
  // The B-spline step: PointsCurve becomes a new B-spline through the points.
  void BuildNurbs();
  // Replaces the points by copies of Source's points (texts and values).
  void CopyPointsFrom(const TZQCurve3DPoints& Source);

 private:
  int fOrder = 4;
};

class TZQCurve3DSpline : public TZQCurve3DPoints {
  ZQ_RW_CLASS(TZQCurve3DSpline, TZQCurve3DPoints)
 public:
  explicit TZQCurve3DSpline(TObject* Owner);

  // The B-spline step, then PointsCurve := a cubic spline through the
  // points over their cumulative chord length (zero second derivative at
  // both ends).
  void InitCurve() override;
  // r at tau = P*T (T the total chord length); zeros without points.
  numerics::TVector3 GetCurvePoint(double P) override;
  // dr = spline derivative * T, ddr = second derivative * T^2.
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                               numerics::TVector3& ddr) override;
  curves::TCubicSpline3D* SplineCurve() const;
};

// ---------------------------------------------------------------- survey stations

// (s, I, A): arc length, inclination and azimuth (degrees) of a station.
using TArcIncAzi = std::array<double, 3>;

class TZQCurveArcIntegration : public TZQCurve3DPoints {
  ZQ_RW_CLASS(TZQCurveArcIntegration, TZQCurve3DPoints)
 public:
  explicit TZQCurveArcIntegration(TObject* Owner);

  // Takes the stations' numbers and integrates the station positions; the
  // station at arc length 0 becomes the origin.
  void InitCurve() override;
  // Always all three (zeros without stations).
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                               numerics::TVector3& ddr) override;
  numerics::TVector3 GetCurvePoint(double P) override;
  // The points' refresh, then InitCurve.
  void RefreshNumeric() override;
  // See CurveStations.h for the copy rules.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  // The displacement from station Index to the path point of parameter P
  // and its first and second derivatives with respect to P, inside the
  // segment from station Index to Index + 1 (angles varying linearly with
  // the arc length). Absent outputs (null) are not computed.
  virtual void GetSegmentDisplacement(int Index, double P, numerics::TVector3* D, numerics::TVector3* dD,
                                      numerics::TVector3* ddD) const;
  // The arc length at P and the survey values there (interpolated linearly
  // between stations); nothing is set without stations or length.
  void GetArcIncAziForP(double P, double& Arc, double& Inc, double& Azi) const;

  // The first station's arc length s(0) and the total S = s(n-1) - s(0).
  double StartArc() const;
  double TotalArc() const;

  std::vector<TArcIncAzi> ArcIncAzi;
  std::vector<numerics::TVector3> Stations;
};

class TZQCurveMinimalCurvatureMethod : public TZQCurveArcIntegration {
  ZQ_RW_CLASS(TZQCurveMinimalCurvatureMethod, TZQCurveArcIntegration)
 public:
  explicit TZQCurveMinimalCurvatureMethod(TObject* Owner);
  // The segment as the circular arc from station Index's direction to
  // station Index + 1's (a straight line for parallel directions).
  void GetSegmentDisplacement(int Index, double P, numerics::TVector3* D, numerics::TVector3* dD,
                              numerics::TVector3* ddD) const override;
};

}  // namespace zq::model
