#pragma once
// TZQCurve: a named space curve r(P) of a model object ("with curve;"
// records), P running from PMin to PMax. The geometry comes from a curve-data
// object of one of six kinds (CurveData.h); the element adds a placement in
// the model object, an arc-length table, the nearest-point search that point
// contacts and cut joints use, curvature sampling, two pictures (a line and a
// tube of rings) and the export of its points to a text file.
//
// The pictures are graphic objects, which live above this library: the
// graphics unit installs CurvePictures, and without it no picture is built.
//
// Evaluation (points, the length table once built, the nearest-point search)
// keeps its state in its arguments, so contact computations may run it on
// several threads; building the data, the table and the pictures happens on
// the main thread before a run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "curves/Interpolation.h"
#include "model/elements/BasicElement.h"
#include "model/elements/CurveData.h"
#include "model/elements/SymbolicPosition.h"
#include "numerics/VecMat3D.h"

namespace zq::model {

class TModelGraphicObject;
class TZQCustomObject;

// One ring of a tube picture: its centre, its frame (third axis along the
// curve) and its radius.
struct TCurveRing {
  numerics::TVector3 Position{0.0};
  numerics::TMatrix3 Orientation = numerics::TMatrix3(1.0);
  double Radius = 0;
};

// What the graphics unit installs to draw curves.
struct TCurvePictureBuilder {
  // A new empty graphic object of the model, left out of the scene's full
  // view.
  std::function<TModelGraphicObject*(TZQCustomObject* Owner)> Create;
  // Empties the object, gives it one wired red polygon through Points (line
  // width 2) and refreshes it.
  std::function<void(TModelGraphicObject& GO, const std::vector<numerics::TVector3>& Points)> SetLine;
  // Empties the object, gives it one unfilled wired ellipse of 20 segments
  // per ring (line width 1, both semi-axes the radius) and refreshes it.
  std::function<void(TModelGraphicObject& GO, const std::vector<TCurveRing>& Rings)> SetRings;
};
extern TCurvePictureBuilder CurvePictures;

class TZQCurve : public TBasicElement {
  ZQ_RW_CLASS(TZQCurve, TBasicElement)
 public:
  // Owner: the model object. Kind ctExpression, 500 picture points, both
  // ends locked, no table, no pictures.
  explicit TZQCurve(TObject* Owner);
  // Lets the owning multibody object forget the curve first.
  ~TZQCurve() override;

  // ---- properties
  TCurveType CurveType() const { return fCurveType; }
  // Nothing when the kind is unchanged and data exist; otherwise new data of
  // the kind, with the old data's content copied in.
  void SetCurveType(TCurveType Value);
  int32_t NPointsGO() const { return fNPointsGO; }
  void SetNPointsGO(int32_t Value);
  double CylinderRadius() const { return fCylinderRadius; }
  // Stores and refreshes when it differs by more than 1e-5.
  void SetCylinderRadius(double x);
  TZQCurve* CylinderRadiiCurve() const { return fCylinderRadiiCurve; }
  void SetCylinderRadiiCurve(TZQCurve* Value);
  bool VariableRadii() const { return fVariableRadii; }
  void SetVariableRadii(bool Value);

  double PMin() const;
  double PMax() const;
  // Point kinds: the data's own flag; expression and plane curves: the
  // points and first derivatives at both ends agree within 1e-5.
  bool Periodic() const;
  // The data points at both ends are closer than 1e-8.
  bool Closed() const;
  numerics::TVector3 StartPoint() const;
  numerics::TVector3 EndPoint() const;

  // ---- evaluation (placed in the model object)
  // r := the point at P; left as passed without data.
  void GetCurvePoint(double P, numerics::TVector3& r) const;
  numerics::TVector3 GetCurvePoint(double P) const;
  // The point and, as asked, its first and second derivatives by P.
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                               numerics::TVector3& ddr) const;
  // The sum of ACount chords between evenly spaced parameters; 0 when
  // ACount is negative.
  double ApproximateLength(int32_t ACount) const;

  // ---- arc length
  // Builds the table s(P) with as many segments as Accuracy (relative, in
  // percent) asks, 500 to 4000.
  void SpecifyHoleLength(double Accuracy);
  // Builds the table (Accuracy 1e-5) when there is none. Any thread may
  // call it: one builds, the others wait for the table.
  void EnsureLengthTable();
  // s(P); builds the table first when there is none (EnsureLengthTable).
  double GetLength(double P);
  double TotalLength();
  // The parameter at arc length ALength: PMin at or below 0, PMax at or
  // beyond the total length, linear between the table's rows otherwise.
  double PByLength(double ALength);
  void FreeLengthFunction();

  // ---- curvature
  double CurvatureByP(double P) const;
  // N + 1 samples (N at least 2) evenly spaced in arc length: X the arc
  // length, Y the curvature.
  void Curvature(TSingleArray& X, TSingleArray& Y, int32_t N);

  // ---- nearest point
  // The point of the curve nearest to aPoint. A CurrentP not above 1e100 is
  // tried first as a Newton start; otherwise, or when that fails, a search
  // over 1000 steps. CurrentP becomes the parameter found; Smooth tells
  // whether the point was found by Newton inside the curve. Always true.
  bool GetNearestPoint(const numerics::TVector3& aPoint, numerics::TVector3& nearestPoint,
                       numerics::TVector3& nTangent, bool& Smooth, double& CurrentP) const;
  // Newton's method on (r(P) - aPoint).r'(P) = 0 from P with the derivative
  // estimate df (recomputed as r'.r' when below 1e-9 or after large steps).
  bool CalcNearestPointSmooth(double& P, double& df, const numerics::TVector3& aPoint, numerics::TVector3& cPoint,
                              numerics::TVector3& cTangent) const;
  // Bisection of (r(P) - aPoint).r'(P) between a and c.
  bool CalcNearestPointNonSmooth(double a, double fa, double c, double fc, double& P,
                                 const numerics::TVector3& aPoint, numerics::TVector3& cPoint) const;

  // ---- pictures (null without the graphics unit or with NPointsGO <= 1)
  TModelGraphicObject* CreateGO(bool DoInit);
  TModelGraphicObject* CreateCylinderGO(double Radius, bool DoInit, TZQCurve* RadiiCurve);
  // With CylinderRadius and, when VariableRadii, CylinderRadiiCurve.
  TModelGraphicObject* CreateCylinderGO();
  TModelGraphicObject* CurveGO() const { return fCurveGO.get(); }
  TModelGraphicObject* CylinderGO() const { return fCylinderGO.get(); }

  // ---- export
  // Asks for a "*.txt" file and writes NPointsGO lines of three coordinates.
  void SaveAsText();
  // The lines SaveAsText writes.
  void GetTextLines(TStringList& Lines) const;

  // ---- element
  // Builds the curve from its data's input.
  void Init();
  // The placement, the data's numbers, then every picture that exists.
  void Refresh();
  void RefreshNumeric() override;
  void SetElOwner(TZQCustomObject* Value) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // Kind, data, placement and the locked ends; then Init.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The curve itself (its placement), then its data.
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void GetSimulationRefreshList(TStringList& List) override;

  // ---- fields
  std::unique_ptr<curves::TInterpolationFunction> LengthFunction;
  std::unique_ptr<TZQCurveData> CurveData;
  std::unique_ptr<TSymbolicPosition> sPosition;
  bool LockedLeft = true;
  bool LockedRight = true;
  bool MessageOnIterations = false;

 private:
  // Placement of a data point or direction.
  void Place(numerics::TVector3& r) const;
  void Turn(numerics::TVector3& v) const;
  // (r(P) - aPoint).r'(P) with the point and tangent at P.
  double DistanceSlope(double P, const numerics::TVector3& aPoint, numerics::TVector3& c,
                       numerics::TVector3& t) const;
  void AddRings(std::vector<TCurveRing>& Rings, double Pa, double Pb, int32_t n, double Radius) const;

  // Builds the table without the lock.
  void BuildLengthTable(double Accuracy);
  // The table is built; set with the lock held, read without it.
  std::atomic<bool> fLengthReady{false};
  std::mutex fLengthLock;

  TCurveType fCurveType = ctExpression;
  int32_t fNPointsGO = 500;
  double fCylinderRadius = 0;
  TZQCurve* fCylinderRadiiCurve = nullptr;
  bool fVariableRadii = false;
  std::unique_ptr<TModelGraphicObject> fCurveGO;
  std::unique_ptr<TModelGraphicObject> fCylinderGO;
};

// Builds the arc-length table of every curve of the model, so that the
// simulation's contact computations, which may run on several threads, find
// them ready (the model opens for a simulation).
void BuildCurveLengthTables(TZQCustomObject& Model);

}  // namespace zq::model
