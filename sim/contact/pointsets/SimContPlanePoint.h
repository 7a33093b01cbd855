#pragma once
// The point-set contact: points fixed on body 1 against a plane fixed on
// body 2 (a foot's or wheel's contact points on the ground, a polyhedron's
// corners against a face).
//
// Every point (TSinglePointContact) keeps its penetration, forces, friction
// state and soil memory; the element sums the points' forces and moments,
// puts them on both bodies and builds the Jacobian blocks of the normal and
// friction forces. The normal force follows the ground type: linear
// k·d + c·ḋ, Bekker soil, or rock (the point's ComputeNormalForceLocal,
// whose base is the same linear law). The plane may be limited to a
// rectangle, a circle or a closed plane figure; the contact may be one-sided,
// two-sided with a clearance, or locking (one-sided until the first touch,
// two-sided from then on).
//
// Descendants put the points against another surface of body 2 by
// overriding GetPointAndNormal (SimPointSetSurfaces.h).
// TNumericContPlanePoint is the one-point plane contact without an input
// element that other contacts set up themselves.
//
// Every step record of the result file carries four values per point: the
// normal force and the friction force of its friction state (body-2 axes).
//
// An evaluation allocates nothing.

#include <string>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "sim/contact/basic/ContactQuantities.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "sim/contact/pointsets/SinglePointContact.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/XvaRun.h"

namespace zq::curves {
class TCustomContinuum;
}
namespace zq::model {
class TContPlanePoint;
}

namespace zq::sim {

class TSimContPlanePoint : public TSimAppliedForce,
                           public IXvaContactPoints,
                           public IContactPointSet,
                           public IPointSetGround {
  ZQ_CLASS(TSimContPlanePoint, TSimAppliedForce)
 public:
  // AParent: the input contact element (TContFrc with TContPlanePoint data).
  // One point per input point; stiffness 1e6, damping 1000, friction 0.3
  // and 0.4 at rest, linear ground.
  explicit TSimContPlanePoint(model::TBasicElement* AParent = nullptr, const TSinglePointRef& PointClass = nullptr);
  ~TSimContPlanePoint() override;

  // ---- properties
  double ContactStiffness() const { return fContactStiffness; }
  double ContactDiss() const { return fContactDiss; }
  // Also the friction spring of every point (unless UseTangentialStiff).
  void SetContactStiffness(double Value);
  void SetContactDiss(double Value);
  TGroundContactType GroundContactType() const { return fGroundContactType; }
  void SetGroundContactType(TGroundContactType Value);
  double lKFriction() const { return ffr; }
  double lKFriction0() const { return ffr0; }
  void SetlKFriction(double Value);
  void SetlKFriction0(double Value);
  int PointCount() const { return Points.Count(); }
  numerics::TVector3 TotalNormal() const;
  numerics::TVector3 TotalFriction() const;
  const TOnGetPointKinematics& OnGetPlanePointsKinematics() const { return fOnGetPlanePointsKinematics; }
  void SetOnGetPlanePointsKinematics(TOnGetPointKinematics Value) { fOnGetPlanePointsKinematics = std::move(Value); }

  // ---- element
  // The bi-link refresh; then (except for rock ground) the law, the plane
  // unless it is a close contact, the points, SetInitialState and the
  // plane's limits. A text that cannot be evaluated keeps its value.
  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override { TSimAppliedForce::Init(); }
  bool GetIsFrictionForce() const override { return true; }
  // The four totals only.
  void StoreResults() override;
  void ReStoreResults() override;
  void AddFemJacobian() override {}
  void AddForceWithoutComputing() override;
  void Compute() override;
  // The friction work of every point over the step.
  void StepEnd() override;

  // The start of a run: fresh friction and soil for every point; an element
  // whose bodies are fixed to each other disables itself.
  virtual void SetInitialState();
  // A close contact takes its plane from the first points of body 1, in
  // body 2's axes at the current positions.
  virtual void RecalcCloseContact();
  // The surface of body 2 at the point r1 (global): the surface point S in
  // body-2 axes, the same point O in global axes and the unit normal n
  // (global, toward the free side); false where there is no surface. The
  // plane's is the foot of r1 on the plane.
  virtual bool GetPointAndNormal(const numerics::TVector3& r1, numerics::TVector3& S, numerics::TVector3& O,
                                 numerics::TVector3& n);
  // At the end of an accepted step: soil memory and friction state advance.
  void RefreshContactState();

  // Point i (from 0); null out of range.
  TSinglePointContact* GetContactPoint(int i) const;
  void SetContactPatchData(double aArea, double aBSize);
  // The friction coefficient at sliding speed v.
  double StribeckFunction(double v) const;
  // Whether the element is a close contact (its plane from body 1's points).
  bool CloseContact() const;

  // ---- result file
  int XvaPointCount() const override { return Points.Count(); }
  void SaveXVA(double* Values, bool SinglePrecision) const override;
  void ReadXVA(const double* Values) override;
  // The same, Count advanced by 4 per point.
  void ReadXVA(const double* Values, int& Count);

  // ---- quantities
  int ContactPointCount() const override { return Points.Count(); }
  TContactPointValues ContactPoint(int k) const override;

  // ---- linear ground law of the points (rock)
  double GroundStiffness() const override { return fContactStiffness; }
  double GroundDamping() const override { return fContactDiss; }

  // ---- fields
  numerics::TVector3 stfrc1{0.0}, stfrc2{0.0}, sttrq1{0.0}, sttrq2{0.0};
  TSinglePointRef SinglePointRef;
  model::TContPlanePoint* Owner = nullptr;
  numerics::TVector3 PlaneOrigin{0.0}, PlaneNormal{0.0, 0.0, 1.0};
  numerics::TVector3 PointsCenter{0.0};
  numerics::TOOListOf<TSinglePointContact> Points;
  numerics::TVector3 frc1{0.0}, frc2{0.0}, trq1{0.0}, trq2{0.0};
  double simClearance = 0;
  numerics::TMatrix3 aPlane = numerics::TMatrix3(1.0);
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double cx = 0, cy = 0, cr = 0;
  bool Unilateral = true, LimitedPlane = false;
  curves::TCustomContinuum* lPlaneFigure = nullptr;
  double TOld = 0;
  bool lLockingContact = false;
  double nvStribeck = 0, nFormFactor = 0, nDissFactor = 0, ffr = 0, ffr0 = 0;
  TBekkerData* BekkerData = nullptr;  // borrowed
  bool FEBeamContact = false;
  int FENodeIndex = -1;
  bool UseTangentialStiff = false;
  double TangentialStiff = 0, TangentialDiss = 0;

 protected:
  // For the classes whose surface is not the plane: after the surface of a
  // point is found (the Z-surface keeps the gripping point).
  virtual void SurfaceFound(TSinglePointContact& P, numerics::TVector3& S, numerics::TVector3& O) {}
  // The surface of the point comes from GetPointAndNormal (or the point's
  // own handler) instead of the plane.
  virtual bool PointsOnSurface() const { return false; }
  // The place and the velocity (global) of point P on body 1: its
  // ContactPoint carried by body 1 as a rigid body. A body whose points
  // move of their own answers through the point's LocalIndexPoint instead.
  virtual numerics::TVector3 Body1PointPosition(const TSinglePointContact& P) const;
  virtual numerics::TVector3 Body1PointVelocity(const TSinglePointContact& P) const;
  // The surface point S (body-2 axes) is the contact point on body 2 and the
  // negated friction offset (the cylinder's wall point).
  virtual bool WallPointIsContactPoint() const { return false; }
  // The point lies inside the limited plane (plane coordinates of r1 - O).
  bool InsideLimits(const numerics::TVector3& r1, const numerics::TVector3& O, const numerics::TMatrix3& A2, double d);
  // A text of the input data over the model's identifiers; false (Value
  // kept) when it cannot be evaluated.
  bool TryExpression(const std::string& Text, double& Value) const;
  void MakePoints(int Count, const TSinglePointRef& PointClass);
  // Orientation (global to body axes) and origin of body i; unit and zero
  // for the base.
  numerics::TMatrix3 BodyMatrix(int Body) const;
  numerics::TVector3 BodyOrigin(int Body) const;
  // A warning of the element once per run.
  void WarnOnce(int Text);

  double fContactStiffness = 0, fContactDiss = 0;
  TGroundContactType fGroundContactType = gctLinear;
  TOnGetPointKinematics fOnGetPlanePointsKinematics;
  bool fSoilFrictionWarned = false;
};

// The one-point plane contact without an input element: its user sets the
// bodies (and SetIndices), PlaneOrigin, PlaneNormal, the point's
// ContactPoint, the friction coefficients and Enabled, and registers it
// where it is computed.
class TNumericContPlanePoint : public TSimContPlanePoint {
  ZQ_CLASS(TNumericContPlanePoint, TSimContPlanePoint)
 public:
  // Disabled, linear ground, no friction, one one-sided point, stiffness
  // 1e6 and damping 1000.
  explicit TNumericContPlanePoint(model::TBasicElement* AParent = nullptr);
  void RefreshExpressions(bool) override {}
  // Stores the flag only.
  void SetEnabled(bool Value) override { fEnabled = Value; }
  // Body and subsystem indices from the two simulation bodies.
  void SetIndices() override;
  void StepEnd() override {}
};

}  // namespace zq::sim
