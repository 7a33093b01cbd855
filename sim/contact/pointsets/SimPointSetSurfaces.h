#pragma once
// Point sets against another surface of body 2 than a plane, keeping all of
// the plane point set's per-point machinery (contact test, normal force,
// friction, Jacobian, result-file records):
//
// TSimContZPoint         the points of body 1 against a Z-surface z(x, y)
//                        of body 2: an expression of p1 = x and p2 = y
//                        (gradient by central differences of 1e-5), an
//                        external routine, the subsystem equations
//                        library's routine, or a polyhedral graphic object
//                        (one cell walk of its cell tree per point);
// TSimContPointsCylinder the points inside (or outside) a cylinder of body
//                        2 whose axis is a straight line or a space curve
//                        (TCylinderAxis), with the radius and the friction
//                        that optional curves give along the arc length.

#include <functional>

#include "sim/contact/pointsets/CylinderAxis.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"

namespace zq::graphics {
class TGraphicObject;
}
namespace zq::model {
class TContPointsCylinder;
class TContZPoints;
class TModelGraphicObject;
}  // namespace zq::model

namespace zq::sim {

class TSimCustomBody;

// z(x, y) with its gradient, of subsystem _isubs.
using TExternalZContact =
    std::function<void(int _isubs, double _x, double _y, double& _z, double& _dzx, double& _dzy)>;
// A per-element routine z(p1, p2) with its gradient; for a polyhedral
// surface its z is a height offset of the surface.
using TZFuncCalcObject = std::function<void(TSimCustomBody* SimBody1, int _index, int _isubs, double _p1, double _p2,
                                            double& _z, double& _dzx, double& _dzy)>;

class TSimContZPoint : public TSimContPlanePoint {
  ZQ_CLASS(TSimContZPoint, TSimContPlanePoint)
 public:
  // SurfaceIndex: the number of the surface among the subsystem's surface
  // functions (passed to the routines). An expression surface is compiled
  // here; an external one is looked up in the subsystem's equations
  // library by its function text.
  explicit TSimContZPoint(model::TBasicElement* AParent = nullptr, int SurfaceIndex = 0);

  const TExternalZContact& ExternalZContact() const { return fExternalZContact; }
  void SetExternalZContact(TExternalZContact Value) { fExternalZContact = std::move(Value); }
  const TZFuncCalcObject& ZFuncCalcObject() const { return fZFuncCalcObject; }
  void SetZFuncCalcObject(TZFuncCalcObject Value) { fZFuncCalcObject = std::move(Value); }
  // goPolyhedron when set, else the model's graphic object named by the
  // data's index; null when there is none.
  model::TModelGraphicObject* CurrentPolyhedronGO() const;

  // Close contact: the surface is shifted so that it passes through the
  // first point (with the library's routine; else no shift).
  void RecalcCloseContact() override;
  bool GetPointAndNormal(const numerics::TVector3& r1, numerics::TVector3& S, numerics::TVector3& O,
                         numerics::TVector3& n) override;

  int cIndex = 0;
  double Z0 = 0;
  model::TModelGraphicObject* goPolyhedron = nullptr;  // borrowed

 protected:
  bool PointsOnSurface() const override { return true; }
  // A gripping point keeps its surface point.
  void SurfaceFound(TSinglePointContact& P, numerics::TVector3& S, numerics::TVector3& O) override;

 private:
  // The start of a run: a polyhedral surface builds its cell tree when it
  // must.
  void PrepareSurface();
  // z and its gradient at (x, y) by the surface's kind; false without any
  // source.
  bool SurfaceHeight(double x, double y, double& z, double& zx, double& zy);

  model::TContZPoints* fData = nullptr;
  TExternalZContact fExternalZContact;
  TZFuncCalcObject fZFuncCalcObject;
  // The last values of the expression surface (kept when it fails).
  double fZ = 0, fZx = 0, fZy = 0;
};

class TSimContPointsCylinder : public TSimContPlanePoint {
  ZQ_CLASS(TSimContPointsCylinder, TSimContPlanePoint)
 public:
  // The axis from the data (an own copy of a curve axis); no diameter or
  // friction curves, MinDistance 0.
  explicit TSimContPointsCylinder(model::TBasicElement* AParent = nullptr);
  ~TSimContPointsCylinder() override;

  model::TZQCurve* Curve() const { return Axis.Curve(); }
  void SetCurve(std::unique_ptr<model::TZQCurve> Value);
  double NormalForceAbs() const;
  const TOnGetCylinderContactParameters& OnGetCylinderContactParameters() const { return fOnGetCylinderContactParameters; }
  void SetOnGetCylinderContactParameters(TOnGetCylinderContactParameters Value) {
    fOnGetCylinderContactParameters = std::move(Value);
  }
  const TOnGetEffectiveVzOmZ& OnGetEffectiveVzOmZ() const { return fOnGetEffectiveVzOmZ; }
  void SetOnGetEffectiveVzOmZ(TOnGetEffectiveVzOmZ Value) { fOnGetEffectiveVzOmZ = std::move(Value); }
  // |ContactPoint| of point i; 0 out of range.
  double GetDistanceToPoint(int i) const;

  // The plane set's refresh, then the radius, the reference point (the
  // circle centre) and a fresh axis search.
  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;
  // The plane set's start, then the axis search from parameter 0 (1009 when
  // it fails).
  void SetInitialState() override;
  // The wall point in the point's radial direction.
  bool GetPointAndNormal(const numerics::TVector3& r1, numerics::TVector3& S, numerics::TVector3& O,
                         numerics::TVector3& n) override;
  // The axis point of the reference point: searched again (when it moved
  // beyond MinDistance, or always with aIgnoreMinDistance) with the radius
  // and friction there; 1000 when the search fails. Then the contact angle.
  void InitContactByCurveData(bool aIgnoreMinDistance);
  void InitContactVzOmZData() {}
  // A vector of body 1's axes relative to the reference point, as a point
  // of the cylinder's axes.
  numerics::TVector3 BodyToCylinder(const numerics::TVector3& v) const;
  // A direction of the cylinder's axes in body 1's axes.
  numerics::TVector3 CylinderToBody(const numerics::TVector3& v) const;

  // ---- quantities
  double ContactAngle() const override { return fContactAngle; }
  numerics::TVector3 ContactTangent() const override;

  model::TContPointsCylinder* CFrc = nullptr;
  TCylinderAxis Axis;
  numerics::TVector3 CylinderOrigin{0.0};
  bool ExternalNormal = false;
  numerics::TVector3 CircleCenter0{0.0}, CircleCenter{0.0};
  numerics::TMatrix3 A1Body = numerics::TMatrix3(1.0), A10Body = numerics::TMatrix3(1.0);
  int LocalIndex = -1;
  double Radius = 0, hRadius = 0;
  double fOld = 0, f0Old = 0;
  TCCFrictionMode CCFrictionMode = fmGeneral;
  TObject* DS_Sensor = nullptr;

 protected:
  bool PointsOnSurface() const override { return true; }
  bool WallPointIsContactPoint() const override { return true; }

 private:
  // The reference point's global position and the body frames.
  void UpdateReference();
  // Body 2 is the base (or missing).
  bool CylinderOnBase() const { return ibody2 <= 0 || !SimBody2; }

  double fContactAngle = 0;
  TOnGetCylinderContactParameters fOnGetCylinderContactParameters;
  TOnGetEffectiveVzOmZ fOnGetEffectiveVzOmZ;
};

}  // namespace zq::sim
