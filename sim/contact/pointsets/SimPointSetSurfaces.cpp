/*
 * Gives the plane point set other surfaces on body 2: for a point of body 1 it works out the
 * surface point below or beside it and the normal there. The work is done in body 2's axes, and
 * the point and normal are then turned to global ones. The height surface takes its height from
 * the first available source, while the cylinder first searches its axis once per evaluation. That
 * search leaves the axis point, tangent and radius in PlaneOrigin, PlaneNormal and hRadius, which
 * the wall point of every contact point then reads, so it must run first.
 */
#include "sim/contact/pointsets/SimPointSetSurfaces.h"

#include <cmath>
#include <string>

#include "base/Messages.h"
#include "graphics/GraphicObject.h"
#include "graphics/NonRegularZSurface.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

// ---------------------------------------------------------------- TSimContZPoint

TSimContZPoint::TSimContZPoint(model::TBasicElement* AParent, int SurfaceIndex) : TSimContPlanePoint(AParent) {
  cIndex = SurfaceIndex;
  // Null when the input element is missing or holds other data. GetPointAndNormal then treats the
  // surface as a height function, which needs a handler or the library's routine.
  fData = dynamic_cast<model::TContZPoints*>(Owner);
  if (fData) {
    if (fData->FunctionDescription() == model::fdExpression) {
      fData->InitRapidParser();
    } else if (fData->FunctionDescription() == model::fdExternal) {
      // The routine of the function text in the subsystem's library.
      if (TSimSubsystem* ss = GetSimSubsystem(isubsParent))
        if (void* f = ss->GetExternalFunction(fData->ContactFunction())) {
          using TRoutine = void (*)(int32_t, double, double, double*, double*, double*);
          // The cast checks nothing, so the library's routine must have exactly this signature,
          // with the surface results returned through pointers.
          auto* routine = reinterpret_cast<TRoutine>(f);
          fExternalZContact = [routine](int s, double x, double y, double& z, double& zx, double& zy) {
            routine(s, x, y, &z, &zx, &zy);
          };
        }
    }
  }
  // Put off to the start of a run because goPolyhedron can only be set after construction.
  OnSimulationStarts = [this] { PrepareSurface(); };
}

model::TModelGraphicObject* TSimContZPoint::CurrentPolyhedronGO() const {
  if (goPolyhedron) return goPolyhedron;
  if (!fData || !fData->ElOwner()) return nullptr;
  const int i = fData->PolyGOIndex();
  model::TGrObList& list = fData->ElOwner()->GOList;
  // An index out of range gives null, which GetPointAndNormal reports as no surface.
  return i >= 0 && i < list.Count() ? list[i] : nullptr;
}

void TSimContZPoint::PrepareSurface() {
  if (!fData || fData->FunctionDescription() != model::fdPolyGO) return;
  model::TModelGraphicObject* go = CurrentPolyhedronGO();
  if (go && go->NeedRecalcZSurfaces()) go->CalculateRegularZSurfaceData();
}

bool TSimContZPoint::SurfaceHeight(double x, double y, double& z, double& zx, double& zy) {
  TSimSubsystem* ss = GetSimSubsystem(isubsParent);
  const int isubs = ss ? ss->ssIndex : isubsParent;
  const bool numeric = ss && ss->NumericEquations();
  // A per-element handler comes before every other source, even a compiled expression.
  if (fZFuncCalcObject) {
    fZFuncCalcObject(SimBody1, cIndex, isubs, x, y, z, zx, zy);
    return true;
  }
  if (numeric || (fData && fData->Surface.EvaluatorList)) {
    if (fExternalZContact) {
      fExternalZContact(isubs, x, y, z, zx, zy);
      return true;
    }
    if (fData && fData->Surface.EvaluatorList) {
      model::TZSurfaceFunction& s = fData->Surface;
      // Central differences with this step: for z = x² at x = 2 the heights 4.00004 and 3.99996
      // differ by 0.00008, and division by 0.00002 gives the slope 4.
      const double h = 1e-5;
      try {
        const double z0 = s.Evaluate(0, x, y);
        const double zxp = s.Evaluate(0, x + h, y), zxm = s.Evaluate(0, x - h, y);
        const double zyp = s.Evaluate(0, x, y + h), zym = s.Evaluate(0, x, y - h);
        // Height and both slopes are replaced together or not at all, so one bad value among the
        // five cannot mix a new height with an old gradient.
        if (std::isfinite(z0) && std::isfinite(zxp) && std::isfinite(zxm) && std::isfinite(zyp) &&
            std::isfinite(zym)) {
          fZ = z0;
          fZx = (zxp - zxm) / (2 * h);
          fZy = (zyp - zym) / (2 * h);
        }
      } catch (...) {
        // An expression that fails keeps the values it gave last.
      }
      s.CurrentP1 = x;
      s.CurrentP2 = y;
      z = fZ, zx = fZx, zy = fZy;
      return true;
    }
    // Numeric equations without a routine or expression give a flat surface at height 0, which
    // still counts as a surface.
    z = zx = zy = 0;
    return true;
  }
  if (ss && ss->ssAllProc.DoZFunc) {
    ss->ssAllProc.DoZFunc(cIndex, isubs, x, y, &z, &zx, &zy);
    return true;
  }
  return false;
}

bool TSimContZPoint::GetPointAndNormal(const TVector3& r1, TVector3& S, TVector3& O, TVector3& n) {
  const TMatrix3 A2 = BodyMatrix(2);
  TVector3 P = A2.mul(r1.sub(BodyOrigin(2)));
  const int kind = fData ? fData->FunctionDescription() : model::fdExpression;
  if (kind == model::fdExpression || kind == model::fdExternal) {
    double z = 0, zx = 0, zy = 0;
    if (!SurfaceHeight(P[1], P[2], z, zx, zy)) return false;
    // The surface point has the same x and y as the contact point, so it is the vertical
    // projection and not the nearest point. Subtracting Z0 applies the close-contact shift.
    S = TVector3(P[1], P[2], z - Z0);
    O = ContactBodyPoint(SimBody2, ibody2, S);
    // The upward normal of a height function: slopes zx = 1 and zy = 0 give (-0.707, 0, 0.707) in
    // body 2's axes before the turn to global.
    n = A2.T_mul(TVector3(-zx, -zy, 1).Normalized());
    return true;
  }
  if (kind == model::fdPolyGO) {
    auto* go = dynamic_cast<graphics::TGraphicObject*>(CurrentPolyhedronGO());
    const graphics::TContNonRegularZSurfaceData* cells = go ? go->ContNonRegularZSurfaceData() : nullptr;
    if (!cells) return false;
    double w = 0;
    if (fZFuncCalcObject) {
      TSimSubsystem* ss = GetSimSubsystem(isubsParent);
      double zx = 0, zy = 0;
      fZFuncCalcObject(SimBody1, cIndex, ss ? ss->ssIndex : isubsParent, P[1], P[2], w, zx, zy);
    }
    // Lowering the point by w equals raising the surface by w: with w = 0.02 a point at height
    // 0.01 is tested at -0.01. Its height is put back before S is formed, so S stays in body 2's
    // true axes.
    P._[3] -= w;
    double p = 0;
    TVector3 m(0.0);
    std::string material;
    const bool touches = cells->GetPenetration(P, p, m, true, material, 0);
    P._[3] += w;
    S = P.sub(m.mul(p));
    O = ContactBodyPoint(SimBody2, ibody2, S);
    n = A2.T_mul(m);
    return touches;
  }
  S = P;
  return true;
}

void TSimContZPoint::SurfaceFound(TSinglePointContact& P, TVector3& S, TVector3& O) {
  // The point must have both gripped and touched in the previous state. Its stored place is fixed
  // in body 2's axes, so the global point is formed anew as body 2 moves.
  if (P.FrictionData.PrevGripState && P.FrictionData.PrevContactState) {
    PlaneOrigin = P.zPoint;
    O = ContactBodyPoint(SimBody2, ibody2, P.zPoint);
  } else {
    P.zPoint = S;
    PlaneOrigin = S;
  }
}

void TSimContZPoint::RecalcCloseContact() {
  if (!SimBody2) {
    SetEnabled(false);
    return;
  }
  if (Points.Count() == 0) return;
  const TVector3 P =
      BodyMatrix(2).mul(ContactBodyPoint(SimBody1, ibody1, Points[0]->ContactPoint).sub(BodyOrigin(2)));
  TSimSubsystem* ss = GetSimSubsystem(isubsParent);
  Z0 = 0;
  if (ss && ss->ssAllProc.DoZFunc) {
    double z = 0, zx = 0, zy = 0;
    ss->ssAllProc.DoZFunc(cIndex, ss->ssIndex, P[1], P[2], &z, &zx, &zy);
    // With a surface height of 0.30 and the point at 0.25, Z0 becomes 0.05, and z - Z0 in
    // GetPointAndNormal then passes through the point.
    Z0 = z - P[3];
  }
}

// ---------------------------------------------------------------- TSimContPointsCylinder

TSimContPointsCylinder::TSimContPointsCylinder(model::TBasicElement* AParent) : TSimContPlanePoint(AParent) {
  CFrc = dynamic_cast<model::TContPointsCylinder*>(Owner);
  if (CFrc) {
    ExternalNormal = CFrc->ExternalContact;
    Axis.AxisType = CFrc->CylinderAxisType;
    if (Axis.AxisType == catCurve) Axis.CopyCurve(CFrc->AxisCurve);
  }
}

TSimContPointsCylinder::~TSimContPointsCylinder() = default;

void TSimContPointsCylinder::SetCurve(std::unique_ptr<model::TZQCurve> Value) { Axis.SetCurve(std::move(Value)); }

double TSimContPointsCylinder::NormalForceAbs() const {
  double s = 0;
  for (TSinglePointContact* p : Points) s += p->NormalForce.abs();
  return s;
}

double TSimContPointsCylinder::GetDistanceToPoint(int i) const {
  const TSinglePointContact* p = GetContactPoint(i);
  return p ? p->ContactPoint.abs() : 0.0;
}

TVector3 TSimContPointsCylinder::ContactTangent() const {
  // On the base the cylinder's axes are the global ones, so the tangent needs no turn.
  return CylinderOnBase() ? Axis.cnTangent : BodyMatrix(2).T_mul(Axis.cnTangent);
}

void TSimContPointsCylinder::RefreshExpressions(bool ForcesOnly) {
  TSimContPlanePoint::RefreshExpressions(ForcesOnly);
  if (CFrc) TryExpression(CFrc->GetRadius(), Radius);
  // The centre lies on body 1's Z axis at the first point's height: (0.1, 0, 0.2) gives (0, 0,
  // 0.2). With a curved axis InitContactByCurveData replaces it by the first point itself, but
  // LocalPoints[1] keeps this value.
  CircleCenter = TVector3(0, 0, Points.Count() > 0 ? Points[0]->ContactPoint[3] : 0.0);
  LocalPoints[1] = CircleCenter;
  // A straight axis passes through the data's plane point, which the search
  // below replaces by the axis point nearest to the reference point.
  CylinderOrigin = PlaneOrigin;
  InitContactByCurveData(true);
  Axis.PNearest = 1e300;
}

void TSimContPointsCylinder::Compute() {
  // Must precede the base computation, whose points read the axis point, tangent and radius found
  // here.
  if (Enabled()) InitContactByCurveData(false);
  TSimContPlanePoint::Compute();
}

void TSimContPointsCylinder::SetInitialState() {
  TSimContPlanePoint::SetInitialState();
  if (Axis.AxisType != catCurve) return;
  Axis.PNearest = 0;
  GlobalPoints[1] = ContactBodyPoint(SimBody1, ibody1, LocalPoints[1]);
  Axis.OldPosition = BodyMatrix(2).mul(GlobalPoints[1].sub(BodyOrigin(2)));
  hRadius = Radius;
  if (!Axis.Seed(Axis.OldPosition)) {
    base::LastSimulationErrorText = "Cannot compute contact. Element " + (Parent ? Parent->Name() : std::string());
    SimulationErrorCode = 1009;
    return;
  }
  double f = 0;
  if (Axis.FrictionAt(f)) {
    ffr = f;
    // Friction at rest is taken as 1.2 times the sliding value from the curve, so 0.25 gives 0.3.
    ffr0 = 1.2 * f;
    fOld = ffr;
    f0Old = ffr0;
  }
  hRadius = Axis.RadiusAt(hRadius);
}

void TSimContPointsCylinder::UpdateReference() {
  A1Body = A10Body = BodyMatrix(1);
  CircleCenter0 = ContactBodyPoint(SimBody1, ibody1, CircleCenter);
}

TVector3 TSimContPointsCylinder::BodyToCylinder(const TVector3& v) const {
  const TVector3 x = CircleCenter0.add(A10Body.T_mul(v));
  return CylinderOnBase() ? x : BodyMatrix(2).mul(x.sub(BodyOrigin(2)));
}

TVector3 TSimContPointsCylinder::CylinderToBody(const TVector3& v) const {
  // Cylinder axes to global, then into body 1's axes.
  return A1Body.mul(CylinderOnBase() ? v : BodyMatrix(2).T_mul(v));
}

void TSimContPointsCylinder::InitContactByCurveData(bool aIgnoreMinDistance) {
  if (Axis.Curved()) {
    if (Points.Count() > 0) CircleCenter = Points[0]->ContactPoint;
    UpdateReference();
    const TVector3 a = BodyToCylinder(TVector3(0.0));
    const TAxisSearch search = Axis.Follow(a, aIgnoreMinDistance);
    // On failure the axis point, tangent and contact angle keep their previous values.
    if (search == TAxisSearch::Failed) {
      SimulationErrorCode = 1000;
      return;
    }
    // When no new search was needed, radius and friction stay as last found, but the plane data
    // and the angle below are still refreshed.
    if (search == TAxisSearch::Found) {
      if (fOnGetCylinderContactParameters) {
        // The handler's aFfr0 receives the sliding coefficient and its aFfrs
        // the static one.
        double k = fContactStiffness, c = fContactDiss;
        fOnGetCylinderContactParameters(*this, Axis.CurrentLength, hRadius, k, c, ffr, ffr0, nvStribeck, nFormFactor,
                                        nDissFactor);
        // Stiffness goes through its setter because that also updates the friction spring of the
        // points.
        SetContactStiffness(k);
        SetContactDiss(c);
      } else {
        hRadius = Axis.RadiusAt(Radius);
        double f = 0;
        if (Axis.FrictionAt(f)) {
          ffr = f;
          ffr0 = 1.2 * f;
        }
      }
    }
    PlaneOrigin = Axis.cnPoint;
    PlaneNormal = Axis.cnTangent;
    const TVector3 q = CylinderToBody(Axis.RadialOffset(a));
    // The angle is measured in body 1's XY plane from its X axis: an offset of (0, 0.02) gives
    // π/2.
    fContactAngle = std::atan2(q[2], q[1]);
    return;
  }
  // A straight axis through CylinderOrigin along PlaneNormal.
  UpdateReference();
  const TVector3 a = BodyToCylinder(TVector3(0.0));
  // CylinderOrigin stays the fixed anchor of the line, while PlaneOrigin follows the reference
  // point along it.
  Axis.StraightNearest(CylinderOrigin, PlaneNormal, a);
  PlaneOrigin = Axis.cnPoint;
  hRadius = Radius;
  const TVector3 q = CylinderToBody(Axis.RadialOffset(a));
  fContactAngle = std::atan2(q[2], q[1]);
}

bool TSimContPointsCylinder::GetPointAndNormal(const TVector3& r1, TVector3& S, TVector3& O, TVector3& n) {
  const TMatrix3 A2 = BodyMatrix(2);
  const TVector3 P = A2.mul(r1.sub(BodyOrigin(2))).sub(PlaneOrigin);
  // Removes the part along the axis, which needs a unit PlaneNormal. For a Z axis through the
  // origin and hRadius 0.5, P = (0.36, 0.48, 1) leaves the direction (0.6, 0.8, 0) and the wall
  // point (0.3, 0.4, 1).
  const TVector3 R = P.sub(PlaneNormal.mul(P.mul(PlaneNormal)));
  const TVector3 u = R.Normalized();
  S = P.sub(R).add(u.mul(hRadius)).add(PlaneOrigin);
  // The free side is outside the wall for external contact and toward the axis otherwise.
  n = A2.T_mul(ExternalNormal ? u : u.mul(-1.0));
  O = ContactBodyPoint(SimBody2, ibody2, S);
  return true;
}

}  // namespace zq::sim
