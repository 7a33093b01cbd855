/*
 * Finds where a circle carried by body 1 presses against the wall around a curved axis, and turns
 * the overlap into forces. RefreshExpressions reads the model's numbers, DoSimulationStarts seeds
 * the axis search and settles the friction, and Compute then runs one of two evaluations. For a
 * circle, GetCircleCenter caches the frame, InitContactByCurveData follows the axis and renews
 * wall radius and friction, and an angle iteration locates the contact point. The frame
 * conversions read the cached centre and rotation, so these must be set first. Once an error code
 * is set, Compute returns zero forces.
 */
#include "sim/contact/pointsets/CircleCylinderContact.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "sim/contact/basic/ContactVectors.h"
#include "sim/contact/pointsets/CircleCylinderClasses.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Text with one placeholder per argument; the arguments after the text
// when it does not take them.
std::string Formatted(int Number, std::initializer_list<TVarRec> Args, const std::string& Plain) {
  // Format throws when a localised text does not fit its arguments; the catch keeps an error
  // report from raising an error of its own.
  try {
    return Format(base::LocalisedStrings(Number), Args);
  } catch (const EConvertError&) {
    return base::LocalisedStrings(Number) + " " + Plain;
  }
}

}  // namespace

TSimCircleCylinderContact::TSimCircleCylinderContact(model::TBasicElement* AParent) : TSimBasicContact(AParent) {
  CFrc = dynamic_cast<model::TContCylinderCircle*>(Owner);
  Axis.AxisType = catCurve;
  if (CFrc) {
    // The element works on its own copy of the curve, so setting the tube radius later does not
    // touch the model's curve object.
    Axis.CopyCurve(CFrc->AxisCurve);
    const TVector3 n = CFrc->CircleNormal();
    // A zero or non-finite normal cannot be scaled to unit length, so the z axis stands in for it.
    CircleNormal = n.abs() > 0 && IsFiniteVector(n) ? n.mul(1.0 / n.abs()) : TVector3(0, 0, 1);
  }
  // A1Circle turns the circle's z axis into its normal (body-1 axes).
  numerics::RotationBetweenVectors(TVector3(0, 0, 1), CircleNormal, A1Circle);
  // The helper's matrix may turn the vectors the opposite way to what is needed here. Applying it
  // to z shows which way it turns, and the transpose reverses it.
  if (A1Circle.mul(TVector3(0, 0, 1)).sub(CircleNormal).abs() > 1e-9) A1Circle = A1Circle.T();
  OnSimulationStarts = [this] { DoSimulationStarts(); };
  OnSingleStepEnd = [] {};
}

TSimCircleCylinderContact::~TSimCircleCylinderContact() = default;

void TSimCircleCylinderContact::Fail(int Code, const std::string& Text) {
  // Codes 1000 and 1011 have a bit each and every other code shares the third, so a zero tangent
  // and a failed angle iteration count as the same report. A failure dropped because another code
  // is set leaves its bit clear and can still be reported later.
  const unsigned bit = Code == 1000 ? 1u : (Code == 1011 ? 2u : 4u);
  if (SimulationErrorCode != 0 || (fReported & bit)) return;
  fReported |= bit;
  base::LastSimulationErrorText = Text;
  SimulationErrorCode = Code;
}

void TSimCircleCylinderContact::SetCCFrictionMode(TCCFrictionMode Value) {
  if (Value == fCCFrictionMode) return;
  fCCFrictionMode = Value;
  ForcedUpdateContactData = true;
}

// std::clamp requires a lower bound not above the upper one, which the inner max guarantees even
// if PMax is below PMin.
void TSimCircleCylinderContact::SetPInitial(double x) { fPInitial = std::clamp(x, PMin, std::max(PMin, PMax)); }

void TSimCircleCylinderContact::GetHoleRadiusAndFrictionCoefficient(double& aHoleRadius,
                                                                    double& aFrictionCoeffitient) const {
  // This is the nominal radius, not the local hCylinderRadius that the contact test uses.
  aHoleRadius = CylinderRadius;
  aFrictionCoeffitient = ffrs;
}

// ---------------------------------------------------------------- frames

TVector3 TSimCircleCylinderContact::CircleBodyToCylinder(const TVector3& v) const {
  // v is measured from the circle centre in body-1 axes. It goes to global axes first, then to
  // body 2's, or stays global when there is no second body.
  const TVector3 x = CircleCenter0.add(A10Circle.T_mul(v));
  return ibody2 > 0 && SimBody2 ? A20.mul(x.sub(BodyOrigin(2))) : x;
}

TVector3 TSimCircleCylinderContact::CircleToCylinder(const TVector3& v) const {
  return CircleBodyToCylinder(A1Circle.mul(v));
}

TVector3 TSimCircleCylinderContact::CircleToCylinderOrientation(const TVector3& v) const {
  // Only rotations are applied, so this suits directions and offsets; points need
  // CircleToCylinder, which also shifts the origin.
  const TVector3 g = A10Circle.T_mul(A1Circle.mul(v));
  return ibody2 > 0 && SimBody2 ? A20.mul(g) : g;
}

TVector3 TSimCircleCylinderContact::CylinderToCircleOrientation(const TVector3& v) const {
  const TVector3 w = ibody2 > 0 && SimBody2 ? A20.T_mul(v) : v;
  return A1Circle.T_mul(A10Circle.mul(w));
}

TVector3 TSimCircleCylinderContact::CylinderToCircleBody(const TVector3& p) const {
  // The result is measured from body 1's origin, whereas CircleBodyToCylinder takes its input from
  // the circle centre, so the two are not inverses.
  return A10.mul(A20.T_mul(p).add(BodyOrigin(2)).sub(BodyOrigin(1)));
}

// ---------------------------------------------------------------- set-up

void TSimCircleCylinderContact::RefreshCirclePointExpression() {
  if (!CFrc) return;
  CFrc->RefreshNumeric();
  for (int k = 1; k <= 3; ++k) CirclePoint._[k] = ExpressionValue(CFrc->GetCenterPoint(k));
}

void TSimCircleCylinderContact::RefreshExpressions(bool ForcesOnly) {
  TSimBasicContact::RefreshExpressions(ForcesOnly);
  // The coefficients are saved after the base class has refreshed, so that DoSimulationStarts can
  // put them back.
  fOld = ffrs;
  f0Old = ffr0;
  if (!CFrc) return;
  CFrc->RefreshNumeric();
  model::SetCurveTubeRadius(Axis.Curve(), CFrc->nCylinderRadius);
  CircleRadius = ExpressionValue(CFrc->Radius());
  SetOmStarFromRadius(CircleRadius);
  CylinderRadius = CFrc->nCylinderRadius;
  if (model::TZQCurve* c = Axis.Curve()) {
    c->Refresh();
    PMin = c->PMin();
    PMax = c->PMax();
  }
  // The curve's parameter range may just have changed, so the stored start value is clamped again.
  SetPInitial(fPInitial);
  // This value lies far above a usual PMax, and ComputeCircle treats a parameter outside the range
  // as no contact.
  Axis.PNearest = 1e300;
  RefreshCirclePointExpression();
  LocalPoints[1] = CirclePoint;
  if (model::TZQCurve* c = Axis.Curve()) {
    UpdateMatrices();
    // CircleBodyToCylinder in the search below reads this rotation and the centre, so both are set
    // first.
    A10Circle = A10;
    CircleCenter0 = BodyPoint(1, CirclePoint);
    // The global search (no start value), then Newton from there.
    TVector3 p(0.0), t(0.0);
    bool smooth = false;
    double P = 1e300;
    if (c->GetNearestPoint(CircleBodyToCylinder(TVector3(0.0)), p, t, smooth, P) && IsFiniteVector(p) &&
        IsFiniteVector(t)) {
      Axis.PNearest = std::isfinite(P) ? P : 0;
      Axis.cnPoint = p;
      Axis.cnTangent = SafeUnit(t);
    }
  }
}

void TSimCircleCylinderContact::SetInitialState() {
  Axis.PNearest = 0;
  UpdateMatrices();
  GlobalPoints[1] = BodyPoint(1, LocalPoints[1]);
  r2cont = GlobalPoints[1].sub(BodyOrigin(2));
  Axis.OldPosition = A20.mul(r2cont);
  hCylinderRadius = CylinderRadius;
  // Seed also sets CurrentLength, which the friction and radius lookups below depend on.
  if (!Axis.Seed(Axis.OldPosition)) {
    Fail(1009, "Cannot compute contact. Element " + (Parent ? Parent->Name() : std::string()));
    return;
  }
  if (fCCFrictionMode != fmNone && Axis.FrictionCurve) {
    FrictionFromCurves();
    // DoSimulationStarts restores friction from these two fields, so the curve values must be
    // stored here or they would be overwritten.
    fOld = ffrs;
    f0Old = ffr0;
  }
  hCylinderRadius = Axis.RadiusAt(hCylinderRadius);
}

void TSimCircleCylinderContact::FrictionFromCurves() {
  double f = 0;
  if (!Axis.FrictionAt(f)) return;
  ffrs = f;
  // Without a static curve the static coefficient is taken 20 percent higher: f = 0.25 gives ffr0
  // = 0.3.
  ffr0 = FrictionCurve0 ? FrictionCurve0->Derivation_dYdX(0, Axis.CurrentLength) : 1.2 * f;
}

void TSimCircleCylinderContact::InitContactVzOmZData() {
  // Without a handler the speeds and the flag keep whatever values were set before.
  if (!OnGetEffectiveVzOmZ) return;
  OnGetEffectiveVzOmZ(*this, EfficientVZ, EfficientOMZ);
  UseEfficientFriction = EfficientVZ != 0 || EfficientOMZ != 0;
}

void TSimCircleCylinderContact::DoSimulationStarts() {
  // The reports are cleared before SetInitialState so that a failure of the new run's first search
  // is reported again.
  fReported = 0;
  SetInitialState();
  InitContactVzOmZData();
  if (model::TZQCurve* c = Axis.Curve()) rdCurveGlobal = c->GetCurvePoint(0.0).sub(c->GetCurvePoint(1.0));
  if (fCCFrictionMode == fmNone) {
    fOld = ffrs;
    f0Old = ffr0;
    // Mode fmNone works by zeroing both coefficients, after their values have been saved.
    ffrs = ffr0 = 0;
  } else {
    ffrs = fOld;
    ffr0 = f0Old;
  }
}

void TSimCircleCylinderContact::GetCircleCenter(TVector3& c) {
  UpdateMatrices();
  A10Circle = A10;
  CircleCenter0 = BodyPoint(1, CirclePoint);
  if (UseWDOffset) {
    // WDOffset is given in body-1 axes, so it is turned into global axes before it moves the
    // centre.
    WDOffset0 = A10Circle.T_mul(WDOffset);
    CircleCenter0 = CircleCenter0.add(WDOffset0);
  }
  c = ibody2 != 0 && SimBody2 ? CircleBodyToCylinder(TVector3(0.0)) : CircleCenter0;
}

void TSimCircleCylinderContact::InitContactByCurveData(bool aIgnoreMinDistance) {
  TVector3 c(0.0);
  GetCircleCenter(c);
  InitContactByCurveData(c, aIgnoreMinDistance);
}

void TSimCircleCylinderContact::InitContactByCurveData(const TVector3& c, bool aIgnoreMinDistance) {
  const TAxisSearch s = Axis.Follow(c, aIgnoreMinDistance || ForcedUpdateContactData);
  // The circle has hardly moved along the axis, so the last radius and friction remain in use.
  if (s == TAxisSearch::Kept) return;
  if (s == TAxisSearch::Failed) {
    Fail(1000, "Cannot compute contact. Element " + (Parent ? Parent->Name() : std::string()));
    return;
  }
  if (OnGetCylinderContactParameters) {
    // A handler replaces the curve lookups altogether and may also change stiffness, damping and
    // the other contact parameters.
    OnGetCylinderContactParameters(*this, Axis.CurrentLength, hCylinderRadius, ncStiffness, ncDamping, ffr0, ffrs,
                                   nvStribeck, nFormFactor, nDissFactor);
  } else {
    hCylinderRadius = Axis.RadiusAt(CylinderRadius);
    if (fCCFrictionMode != fmNone) FrictionFromCurves();
  }
  ForcedUpdateContactData = false;
}

// ---------------------------------------------------------------- evaluation

void TSimCircleCylinderContact::Compute() {
  ForceComputed = false;
  J11[1][1] = J11[1][2] = J11[2][1] = J11[2][2] = TMatrix3(0.0);
  Moments[1] = Moments[2] = TVector3(0.0);
  const double r = CircleRadius;
  // Keeps the nominal cylinder wider than the circle: r = 0.1 gives at least 0.1001. A local
  // radius from a curve or handler is not covered, so ComputeCircle tests that one itself.
  if (r >= CylinderRadius) CylinderRadius = 1.001 * r;
  if (!Enabled() || SimulationErrorCode != 0) {
    NormalForce = FrictionForce = Force = TVector3(0.0);
    return;
  }
  // Written as a negated comparison so that a NaN length is caught along with zero.
  if (!(Axis.cnTangent.abs() > 0)) {
    Fail(1009, "Zero tangent vector, " + ForceName());
    NormalForce = FrictionForce = Force = TVector3(0.0);
    return;
  }
  if (fPointCurveMode)
    ComputePointCurve();
  else
    ComputeCircle();
}

// Ties the circle's centre to the axis with no clearance: any offset across the tangent gives a
// spring force, and the relative velocity across it a damping force. Motion along the axis is
// resisted only by the effective friction.
void TSimCircleCylinderContact::ComputePointCurve() {
  UpdateMatrices();
  A10Circle = A10;
  if (UseWDOffset) {
    CircleCenter0 = BodyPoint(1, CirclePoint);
    WDOffset0 = A10Circle.T_mul(WDOffset);
    CircleCenter0 = CircleCenter0.add(WDOffset0);
    GlobalPoints[1] = CircleCenter0;
  } else {
    GlobalPoints[1] = BodyPoint(1, CirclePoint);
    CircleCenter0 = GlobalPoints[1];
  }
  r2cont = GlobalPoints[1].sub(BodyOrigin(2));
  const TVector3 a = A20.mul(r2cont);
  FrictionForce = TVector3(0.0);
  model::TZQCurve* curve = Axis.Curve();
  double df = 0;
  TVector3 p(0.0), t(0.0);
  // The search starts from the last nearest parameter, so it follows the same stretch of the curve
  // from one evaluation to the next.
  double P = Axis.PNearest;
  if (!curve || !curve->CalcNearestPointSmooth(P, df, a, p, t) || !IsFiniteVector(p) || !IsFiniteVector(t) ||
      !std::isfinite(P)) {
    const std::string name = ForceName();
    Fail(1011, Formatted(1838, {name}, name));
    Force = NormalForce = TVector3(0.0);
    return;
  }
  Axis.PNearest = P;
  Axis.cnPoint = p;
  ForceComputed = true;
  // The tangent and the centre's offset from the axis, global.
  const TVector3 tg = A20.T_mul(SafeUnit(t));
  Axis.cnTangent = tg;
  const TVector3 e = A20.T_mul(a.sub(p)).extract(tg);
  TVector3 w = BodyVeloc(1, CirclePoint).sub(BodyVeloc(2, p));
  w = w.extract(tg);
  Force = e.mul(-ncStiffness).sub(w.mul(ncDamping));
  NormalForce = Force;
  const double N = Force.abs();
  if (UseEfficientFriction) {
    const double rr = CircleRadius;
    // The friction N * ffrs is shared out by speed. With EfficientVZ = 0.3, EfficientOMZ = 4 and
    // rr = 0.1, the speeds are 0.3 and 0.4, V is 0.5, and the shares are 0.6 axial and 0.8 around
    // the axis. The limit on V below avoids dividing by nearly zero.
    const double V = std::sqrt(EfficientVZ * EfficientVZ + EfficientOMZ * rr * EfficientOMZ * rr);
    if (V > 1e-4) {
      Force = Force.add(tg.mul(-N * ffrs * EfficientVZ / V));
      n0 = SafeUnit(NormalForce);
      FrictionForce = n0.x(tg).mul(-N * ffrs * EfficientOMZ * rr / V);
      // The share around the axis is not added to Force; it acts as a moment with arm rr about the
      // tangent, opposite on the two bodies.
      const TVector3 M = tg.mul(-FrictionForce.abs() * rr * SignOf(EfficientOMZ));
      Moments[1] = A10.mul(M);
      Moments[2] = A20.mul(M).mul(-1.0);
    }
  }
  r1cont = GlobalPoints[1].sub(BodyOrigin(1));
  // Both loads act at the same point, so the equal and opposite forces create no extra couple.
  GlobalPoints[2] = GlobalPoints[1];
  const TContactRunFlags flags = ContactRunFlags();
  if (!flags.DoParallelForce) {
    if (ibody1 > 0 && SimBody1) {
      Moments[1] = Moments[1].add(A10.mul(r1cont.x(Force)));
      if (SimBodyLoads.AddLoad) SimBodyLoads.AddLoad(*SimBody1, Force, Moments[1], true, true);
    }
    if (ibody2 > 0 && SimBody2) {
      // Force x r2cont equals r2cont x (-Force), the moment of the reaction on body 2, here turned
      // into that body's axes.
      Moments[2] = Moments[2].add(A20.mul(Force.x(r2cont)));
      if (SimBodyLoads.AddLoad) SimBodyLoads.AddLoad(*SimBody2, Force.mul(-1.0), Moments[2], true, true);
    }
  }
  if (Stiff() && flags.UseJacobians && !flags.ReplayingResults && NormalForce.abs() > 0) {
    double GAlpha = 0, GAlpha2 = 0;
    bool keep = false;
    TreeWeights(GAlpha, GAlpha2, keep);
    const double w = GAlpha * ncDamping + GAlpha2 * ncStiffness;
    // The projection leaves stiffness only across the tangent, since spring and damper do not act
    // along it.
    const TMatrix3 b1 = TMatrix3(1.0).sub(numerics::OuterProduct(tg, tg)).mul(w);
    const TMatrix3 G = numerics::VectorTilda(GlobalPoints[1]);
    J11[1][1] = b1;
    J11[2][1] = G.mul(b1);
    J11[1][2] = J11[2][1].T();
    J11[2][2] = G.mul(J11[1][2]);
    if (!flags.DoParallelForce) StdAddJM2Bodies();
  }
}

void TSimCircleCylinderContact::ComputeCircle() {
  const double r = CircleRadius;
  TVector3 a(0.0);
  GetCircleCenter(a);
  InitContactByCurveData(a, false);
  if (ForcedUpdateContactData) InitContactVzOmZData();
  // Read after the axis search, which may have renewed the local radius.
  const double R = hCylinderRadius;
  auto none = [&] {
    NormalForce = FrictionForce = Force = TVector3(0.0);
    Moments[1] = Moments[2] = TVector3(0.0);
    ContactPoint0 = TVector3(0.0);
    ContactAngle = 0;
  };
  if (r >= R && SimulationErrorCode == 0) {
    const std::string name = ForceName();
    Fail(1009, Formatted(2032, {FloatToStr(R), FloatToStr(r), name}, FloatToStr(R) + " " + FloatToStr(r) + " " + name));
  }
  const TVector3& cn = Axis.cnPoint;
  const TVector3& ct = Axis.cnTangent;
  TVector3 q = a.sub(cn).extract(ct);
  // No point of the circle is farther from the axis than q.abs() + r, so a smaller offset cannot
  // reach the wall. With R = 0.11 and r = 0.1, an offset of 0.005 is below the 0.01 clearance and
  // ends here.
  if (Axis.PNearest < PMin || Axis.PNearest > PMax || q.abs() < R - r) {
    none();
    return;
  }
  const TVector3 Q = CylinderToCircleOrientation(q);
  q = CircleToCylinderOrientation(Q);
  const TVector3 d = SafeUnit(CylinderToCircleOrientation(ct));
  // The direction of the offset is already the exact answer when the circle lies square to the
  // axis; a tilted circle needs the iteration.
  double beta = std::atan2(Q._[2], Q._[1]);
  // Newton on the angle of the circle point farthest from the axis.
  bool finished = false;
  AnglePasses = 0;
  for (int pass = 0; pass < 21 && !finished; ++pass) {
    ++AnglePasses;
    const double sb = std::sin(beta), cb = std::cos(beta);
    const TVector3 e1(-sb, cb, 0), e2(-cb, -sb, 0), C(r * cb, r * sb, 0);
    const TVector3 ax = d.mul(d.mul(C.add(Q)));
    const TVector3 o = ax.sub(Q);
    // At the farthest point e1 * o is zero. This is its derivative by beta: e2 is the derivative
    // of e1, and the second term comes from the axis point moving along d as the circle point
    // moves.
    const double den = e2.mul(o) + e1.mul(d) * e1.mul(d) * r;
    if (!(std::fabs(den) > 0) || !std::isfinite(den)) break;
    const double step = -e1.mul(o) / den;
    if (!std::isfinite(step)) break;
    beta += step;
    // With a MinDistance above 1e-4 the axis data is coarse anyway, so one Newton pass is
    // accepted.
    finished = std::fabs(step) < 1e-12 || Axis.MinDistance > 1e-4;
  }
  if (!finished) {
    Fail(1009, base::LocalisedStrings(2162) + "-->" + ForceName());
    none();
    return;
  }
  ContactAngle = beta;
  if (q.abs() > 0) ContactPoint0 = cn.add(q.mul(R / q.abs()));
  const TVector3 C(r * std::cos(beta), r * std::sin(beta), 0);
  // The part along the axis is removed, which leaves the circle point's offset from it. For an
  // upright circle with offset 0.012, r = 0.1 and R = 0.11, the length is 0.112 and the overlap B
  // is 0.002.
  const TVector3 cp = Q.add(C.sub(d.mul(d.mul(C))));
  const double B = cp.abs() - R;
  // The negated test also ends the evaluation when B is NaN.
  if (!(B >= 0)) {
    NormalForce = FrictionForce = Force = TVector3(0.0);
    J11[1][1] = J11[1][2] = J11[2][1] = J11[2][2] = TMatrix3(0.0);
    ContactAngle = 0;
    return;
  }
  UpdateMatrices();
  roCircle0 = A10Circle.T_mul(A1Circle.mul(C));
  const TVector3 w1 = BodyOmega(1);
  TVector3 u1 = BodyVeloc(1, CirclePoint);
  if (UseWDOffset) u1 = u1.add(w1.x(WDOffset0));
  // CirclePoint's velocity is carried to the contact point by adding the body's rotation times the
  // arm, after the same step for the offset centre.
  u1 = u1.add(w1.x(roCircle0));
  const TVector3 E = CircleToCylinder(C);
  GlobalPoints[1] = CircleCenter0.add(roCircle0);
  if (ibody2 < 1 || !SimBody2) {
    v21 = u1;
    GlobalPoints[2] = E;
  } else {
    GlobalPoints[2] = BodyPoint(2, E);
    v21 = u1.sub(BodyVeloc(2, E));
  }
  n0 = A10Circle.T_mul(A1Circle.mul(SafeUnit(cp)));
  // n0 points outward, so a negative f pushes the circle back in. With stiffness 1e6, B = 0.002,
  // damping 1000 and an outward speed of 0.5, f = -2000 - 500 = -2500.
  const double f = -ncStiffness * B - ncDamping * n0.mul(v21);
  // When the circle leaves the wall fast, damping can outweigh the spring; a positive f would pull
  // on the circle, so the contact gives no force.
  if (f > 0 || !std::isfinite(f)) {
    NormalForce = FrictionForce = Force = TVector3(0.0);
    return;
  }
  if (UseEfficientFriction) {
    const TVector3 t = A20.T_mul(ct);
    v21 = t.mul(EfficientVZ).add(n0.x(t).mul(-EfficientOMZ * r));
    const double l = v21.abs();
    // Scaling to length 100 drops the magnitude of the given speeds, so just their ratio and signs
    // steer the friction.
    if (l > 0) v21 = v21.mul(100.0 / l);
  }
  r1cont = GlobalPoints[1].sub(BodyOrigin(1));
  if (ibody2 > 0 && SimBody2) r2cont = GlobalPoints[1].sub(BodyOrigin(2));
  ForceComputed = true;
  AddForces(f);
}

void RegisterCircleCylinderContactClass(TSimElementClasses& Classes) {
  // Unlike a model element, the new contact keeps its own curve copy and run state; the int
  // argument is not used.
  Classes.Contact[model::ckCylinderCircle] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimCircleCylinderContact(&e);
  };
}

}  // namespace zq::sim
