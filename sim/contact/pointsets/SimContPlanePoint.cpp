/*
 * Computes the contact between points of body 1 and a plane or other surface of body 2.
 * RefreshExpressions evaluates the model's parameters and hands them to the points, and
 * SetInitialState clears their history. Compute then finds each point's depth, normal force and
 * friction, and sums loads and Jacobian blocks for both bodies. The step-end hook moves the
 * points' friction state on, while StepEnd integrates their work. Body matrices turn global
 * vectors into body axes with mul and back with T_mul; forces are global, while the plane and the
 * friction state are in body 2's axes.
 */
#include "sim/contact/pointsets/SimContPlanePoint.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The product of the components (the friction power per axis).
TVector3 ComponentProduct(const TVector3& a, const TVector3& b) { return TVector3(a[1] * b[1], a[2] * b[2], a[3] * b[3]); }

TMatrix3 ScaledIdentity(double h) { return TMatrix3(1.0).mul(h); }

}  // namespace

// ---------------------------------------------------------------- TSimContPlanePoint

TSimContPlanePoint::TSimContPlanePoint(model::TBasicElement* AParent, const TSinglePointRef& PointClass)
    : TSimAppliedForce(AParent) {
  OnSingleStepEnd = [this] { RefreshContactState(); };
  OnSimulationStarts = [this] { SetInitialState(); };
  SinglePointRef = PointClass;
  auto* element = dynamic_cast<model::TContFrc*>(AParent);
  // Owner stays null when the parent is no contact force or its data has another type. The set
  // then starts without points, and code that reads the model has to check Owner first.
  Owner = element ? dynamic_cast<model::TContPlanePoint*>(element->CFrcData()) : nullptr;
  if (element) {
    element->SimulationElement = this;
    if (model::TBasicElement* data = element->CFrcData()) data->SimulationElement = this;
  }
  // The points must exist before the setters below run, because a setter copies its value only
  // into the points present at that time.
  MakePoints(Owner ? Owner->Points.Count() : 0, PointClass);
  if (Owner) {
    Unilateral = Owner->Unilateral;
    lLockingContact = Owner->LockingContact();
    lPlaneFigure = &Owner->PlaneFigure;
  }
  SetContactStiffness(1e6);
  SetContactDiss(1000);
  SetlKFriction(0.3);
  SetlKFriction0(0.4);
  SetGroundContactType(gctLinear);
}

TSimContPlanePoint::~TSimContPlanePoint() = default;

// Replaces all points, so their state is lost and the set's coefficients must be set again
// afterwards. A factory that returns null falls back to the plain point class.
void TSimContPlanePoint::MakePoints(int Count, const TSinglePointRef& PointClass) {
  Points.Clear();
  for (int i = 0; i < Count; ++i) {
    TSinglePointContact* p = PointClass ? PointClass(this) : nullptr;
    Points.Add(p ? p : new TSinglePointContact(this));
  }
}

// The linear normal force in Compute uses fContactStiffness itself. The copies in FrictionData can
// differ from it, since RefreshExpressions puts the tangential values there when
// UseTangentialStiff is set.
void TSimContPlanePoint::SetContactStiffness(double Value) {
  fContactStiffness = Value;
  for (TSinglePointContact* p : Points) p->FrictionData.KStiff = Value;
}

void TSimContPlanePoint::SetContactDiss(double Value) {
  fContactDiss = Value;
  for (TSinglePointContact* p : Points) p->FrictionData.KDiss = Value;
}

void TSimContPlanePoint::SetGroundContactType(TGroundContactType Value) {
  fGroundContactType = Value;
  for (TSinglePointContact* p : Points) p->PointContactType = Value;
}

void TSimContPlanePoint::SetlKFriction(double Value) {
  ffr = Value;
  for (TSinglePointContact* p : Points) p->FrictionData.KFriction = Value;
}

void TSimContPlanePoint::SetlKFriction0(double Value) {
  ffr0 = Value;
  for (TSinglePointContact* p : Points) p->FrictionData.KFriction0 = Value;
}

TVector3 TSimContPlanePoint::TotalNormal() const {
  TVector3 s(0.0);
  for (TSinglePointContact* p : Points) s = s.add(p->NormalForce);
  return s;
}

TVector3 TSimContPlanePoint::TotalFriction() const {
  TVector3 s(0.0);
  for (TSinglePointContact* p : Points) s = s.add(p->FrictionForce);
  return s;
}

// The index starts at 0 here, while ContactPoint counts from 1; an index out of range gives null.
TSinglePointContact* TSimContPlanePoint::GetContactPoint(int i) const {
  return i >= 0 && i < Points.Count() ? Points[i] : nullptr;
}

void TSimContPlanePoint::SetContactPatchData(double aArea, double aBSize) {
  for (TSinglePointContact* p : Points) {
    p->Area = aArea;
    p->BSize = aBSize;
  }
}

// Friction coefficient at sliding speed v, which must not be negative because of the power. It
// falls from ffr0 at rest towards ffr, plus a viscous part. With ffr 0.3, ffr0 0.4, form factor 1,
// no viscous part and v equal to nvStribeck, e is 1 and the result is 0.3 + 0.1 * 0.368 = 0.337.
double TSimContPlanePoint::StribeckFunction(double v) const {
  if (nvStribeck > 0) {
    const double x = v / nvStribeck;
    // A form factor of 0 makes e equal to 1 at any speed, so the exponential part is constant. The
    // test for x = 0 gives ffr0 at rest and keeps pow away from a zero base with a negative
    // exponent.
    const double e = nFormFactor == 0 ? 1.0 : (x == 0 ? 0.0 : std::pow(x, nFormFactor));
    return ffr + (ffr0 - ffr) * std::exp(-e) + nDissFactor * v;
  }
  return ffr + nDissFactor * v;
}

bool TSimContPlanePoint::CloseContact() const { return Owner && Owner->CloseContact(); }

// Index 0 or a missing body gives the identity, so the same formulas serve a contact with the
// base, whose axes are the global ones.
TMatrix3 TSimContPlanePoint::BodyMatrix(int Body) const {
  const TSimCustomBody* B = Body == 1 ? SimBody1 : SimBody2;
  const int ib = Body == 1 ? ibody1 : ibody2;
  return ib > 0 && B ? B->GetAi0Body() : TMatrix3(1.0);
}

TVector3 TSimContPlanePoint::BodyOrigin(int Body) const {
  const TSimCustomBody* B = Body == 1 ? SimBody1 : SimBody2;
  const int ib = Body == 1 ? ibody1 : ibody2;
  return ib > 0 && B ? B->GetRi0Body() : TVector3(0.0);
}

// Value is written only when the text evaluates to a finite number, so callers can pass a variable
// with its present value and keep that on failure. Names are looked up in the list of the data's
// owner, or of its parent's owner when the data has none.
bool TSimContPlanePoint::TryExpression(const std::string& Text, double& Value) const {
  model::TZQCustomObject* O = Owner ? Owner->ElOwner() : nullptr;
  if (!O && Owner && Owner->Parent()) O = Owner->Parent()->ElOwner();
  try {
    const double v = model::GetExpressionValueAt(O ? O->IdentifierList.get() : nullptr, Text, LocalT());
    if (!std::isfinite(v)) return false;
    Value = v;
    return true;
  } catch (...) {
    return false;
  }
}

// One flag serves all texts of the set, so the first warning silences the rest until
// SetInitialState clears it.
void TSimContPlanePoint::WarnOnce(int Text) {
  if (fSoilFrictionWarned) return;
  fSoilFrictionWarned = true;
  base::ShowProgramMessage(Format(base::LocalisedStrings(Text), {ForceName()}), base::mtWarning, {base::mbOK}, 0,
                           false);
}

// ---------------------------------------------------------------- refresh and start

void TSimContPlanePoint::RefreshExpressions(bool ForcesOnly) {
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  // A rock contact takes none of the expressions below; its parameters stay as they are and only
  // the state starts anew.
  if (fGroundContactType == gctRock) {
    SetInitialState();
    return;
  }
  if (!Owner) return;
  try {
    TryExpression(Owner->V_Stribeck, nvStribeck);
    TryExpression(Owner->FormFactor, nFormFactor);
    TryExpression(Owner->DissFactor, nDissFactor);
    if (TryExpression(Owner->Clearance, simClearance)) simClearance = std::fabs(simClearance);
    // The locals start from the present values, so an expression that fails writes the old value
    // back through the setters, which also pass it to the points.
    double k = fContactStiffness, c = fContactDiss, f = ffr, f0 = ffr0;
    TryExpression(Owner->cStiff, k);
    TryExpression(Owner->cDiss, c);
    TryExpression(Owner->f, f);
    TryExpression(Owner->F0, f0);
    SetContactStiffness(k);
    SetContactDiss(c);
    SetlKFriction(f);
    SetlKFriction0(f0);
    // With close contact the plane comes from RecalcCloseContact, which turns it into body 2's
    // axes; reading the model's plane here would overwrite that result.
    if (!Owner->CloseContact()) {
      for (int i = 1; i <= 3; ++i) TryExpression(Owner->GetPlanePoint(i), PlaneOrigin._[i]);
      PlaneNormal = Owner->PlaneNormal().Normalized();
    }
    for (int i = 0; i < Points.Count() && i < Owner->Points.Count(); ++i) {
      TSinglePointContact* p = Points[i];
      for (int c3 = 1; c3 <= 3; ++c3) TryExpression(Owner->Points[i]->GetPoint(c3), p->ContactPoint._[c3]);
      p->FrictionData.KFriction = ffr;
      p->FrictionData.KFriction0 = ffr0;
      // Only the friction copy takes the tangential values, so the linear normal force keeps the
      // normal stiffness and damping.
      p->FrictionData.KStiff = UseTangentialStiff ? TangentialStiff : fContactStiffness;
      p->FrictionData.KDiss = UseTangentialStiff ? TangentialDiss : fContactDiss;
    }
    SetInitialState();
    LimitedPlane = !Owner->UnlimitedPlane();
    model::ComputeSymbolicContinuum(Owner->ElOwner() ? Owner->ElOwner()->IdentifierList.get() : nullptr,
                                    Owner->PlaneFigure);
    if (LimitedPlane) {
      if (Owner->CurveType == 0) {
        TryExpression(Owner->PLimitXMin(), xmin);
        TryExpression(Owner->PLimitXMax(), xmax);
        TryExpression(Owner->PLimitYMin(), ymin);
        TryExpression(Owner->PLimitYMax(), ymax);
      } else if (Owner->CurveType == 2) {
        TryExpression(Owner->PCircleX(), cx);
        TryExpression(Owner->PCircleY(), cy);
        TryExpression(Owner->PCircleR(), cr);
      }
    }
    // InsideLimits uses the transpose of aPlane to turn body 2's axes into the plane's own x and
    // y, in which the limits are given.
    aPlane = Owner->AMatrix();
  } catch (...) {
    // A value that cannot be evaluated keeps the one it had.
  }
}

void TSimContPlanePoint::SetInitialState() {
  TOld = 0;
  fSoilFrictionWarned = false;
  if (SimBody1 && SimBody2) {
    auto* element = dynamic_cast<model::TBiLinkElement*>(Parent);
    model::TBody* b1 = element ? element->Body1() : nullptr;
    model::TBody* b2 = element ? element->Body2() : nullptr;
    if (b1 && b2) {
      // Bodies fixed to each other, or both to the same third body, cannot move relative to each
      // other, so their contact is switched off. Nothing in this method switches it on again.
      model::TBody* f1 = b1->IsFixedTo();
      model::TBody* f2 = b2->IsFixedTo();
      if ((f1 && f1 == b2) || (f2 && f2 == b1) || (f1 && f1 == f2)) SetEnabled(false);
    }
  }
  for (TSinglePointContact* p : Points) {
    p->Work = TVector3(0.0);
    p->NormalForceValue = 0;
    p->Force1 = p->Force2 = p->Torque1 = p->Torque2 = TVector3(0.0);
    p->FrictionData.NForce = 0;
    p->FrictionData.SetInitialState();
    p->InitialState();
  }
  // Compute clears Unilateral once a locking contact has closed, so each start has to set it
  // again.
  if (Owner && Owner->LockingContact()) Unilateral = true;
}

// Finds the plane from the bodies' present placement and stores it in body 2's axes.
// CalcCloseContact has to come first, since the plane point and normal read after it are its
// results, given in body 1's axes.
void TSimContPlanePoint::RecalcCloseContact() {
  if (!Owner || !Owner->CloseContact() || !Enabled()) return;
  Owner->CalcCloseContact();
  for (int i = 1; i <= 3; ++i) TryExpression(Owner->GetPlanePoint(i), PlaneOrigin._[i]);
  const TMatrix3 A1 = BodyMatrix(1), A2 = BodyMatrix(2);
  // The normal is normalised before the clearance shifts the plane along
  // it, so that the shift is the clearance whatever the normal's length.
  PlaneNormal = A2.mul(A1.T_mul(Owner->PlaneNormal())).Normalized();
  // The point goes from body 1's axes to global, then relative to body 2's origin, then into body
  // 2's axes; the normal is a direction and needs the rotations only.
  PlaneOrigin = A2.mul(ContactBodyPoint(SimBody1, ibody1, PlaneOrigin).sub(BodyOrigin(2)));
  // Moving the plane back along its normal opens the gap: with a clearance of 0.01, a point on the
  // original plane gets d = -0.01 in Compute. A two-sided contact takes the clearance off the
  // depth in Compute instead.
  if (Unilateral) PlaneOrigin = PlaneOrigin.sub(PlaneNormal.mul(simClearance));
}

// Drops r1 onto the plane along the normal: S is the foot point in body 2's axes, O the same point
// in global axes and n the global normal. A plane has a foot point for any r1, hence the constant
// true; on false Compute would zero the point.
bool TSimContPlanePoint::GetPointAndNormal(const TVector3& r1, TVector3& S, TVector3& O, TVector3& n) {
  const TMatrix3 A2 = BodyMatrix(2);
  const TVector3 P = A2.mul(r1.sub(BodyOrigin(2)));
  S = P.sub(PlaneNormal.mul(PlaneNormal.mul(P.sub(PlaneOrigin))));
  O = ContactBodyPoint(SimBody2, ibody2, S);
  n = A2.T_mul(PlaneNormal);
  return true;
}

void TSimContPlanePoint::RefreshContactState() {
  const double factor = ContactRunFlags().FrictionDivergeFactor;
  for (TSinglePointContact* p : Points) {
    p->UpDateState();
    p->FrictionData.RefreshContactState(factor);
  }
}

// ---------------------------------------------------------------- results

void TSimContPlanePoint::StoreResults() {
  // Only the four sums are kept. After ReStoreResults the forces in the single points are still
  // those of the last Compute.
  stfrc1 = frc1;
  stfrc2 = frc2;
  sttrq1 = trq1;
  sttrq2 = trq2;
}

void TSimContPlanePoint::ReStoreResults() {
  frc1 = stfrc1;
  frc2 = stfrc2;
  trq1 = sttrq1;
  trq2 = sttrq2;
}

// Writes four numbers per point: the normal force value, then the three friction components in
// body 2's axes. Values must have room for 4 * Points.Count() numbers. Points out of contact are
// written as zeros only in single precision.
void TSimContPlanePoint::SaveXVA(double* Values, bool SinglePrecision) const {
  for (TSinglePointContact* p : Points) {
    const bool zero = SinglePrecision && !p->FrictionData.fContact;
    Values[0] = zero ? 0.0 : p->NormalForceValue;
    for (int i = 1; i <= 3; ++i) Values[i] = zero ? 0.0 : p->FrictionData.FrictionFrc[i];
    Values += 4;
  }
}

// Expects the layout of SaveXVA and the same number of points. Compute uses these values in place
// of its own force laws while results are replayed.
void TSimContPlanePoint::ReadXVA(const double* Values) {
  for (TSinglePointContact* p : Points) {
    p->NormalForceValue = Values[0];
    for (int i = 1; i <= 3; ++i) p->FrictionData.FrictionFrc._[i] = Values[i];
    Values += 4;
  }
}

// Only Count moves on; the caller must advance its own pointer.
void TSimContPlanePoint::ReadXVA(const double* Values, int& Count) {
  ReadXVA(Values);
  Count += 4 * Points.Count();
}

// k counts from 1. A number out of range gives a record with its default values.
TContactPointValues TSimContPlanePoint::ContactPoint(int k) const {
  TContactPointValues v;
  const TSinglePointContact* p = GetContactPoint(k - 1);
  if (!p) return v;
  v.InContact = p->FrictionData.fContact;
  v.r1 = p->r1;
  v.Force1 = p->Force1;
  v.NormalForce = p->NormalForce;
  v.FrictionForce = p->FrictionForce;
  v.Delta = p->Delta;
  v.Power = p->Power[1] + p->Power[2] + p->Power[3];
  v.Work = p->Work[1] + p->Work[2] + p->Work[3];
  return v;
}

// ---------------------------------------------------------------- loads

void TSimContPlanePoint::AddForceWithoutComputing() {
  // ForceComputed is false when no point reached the force stage in the last Compute, and then
  // there is nothing to add.
  if (!ForceComputed || !SimBodyLoads.AddLoad) return;
  if (ibody1 > 0 && SimBody1) {
    // The sums hold moments in global axes, and AddLoad gets them in the body's axes. A body with
    // its skip flag set receives the force without the moment.
    if (SkipJacobian1)
      SimBodyLoads.AddLoad(*SimBody1, frc1, TVector3(0.0), true, false);
    else
      SimBodyLoads.AddLoad(*SimBody1, frc1, BodyMatrix(1).mul(trq1), true, true);
  }
  if (ibody2 > 0 && SimBody2) {
    if (SkipJacobian2)
      SimBodyLoads.AddLoad(*SimBody2, frc2, TVector3(0.0), true, false);
    else
      SimBodyLoads.AddLoad(*SimBody2, frc2, BodyMatrix(2).mul(trq2), true, true);
  }
}

TVector3 TSimContPlanePoint::Body1PointPosition(const TSinglePointContact& P) const {
  return ContactBodyPoint(SimBody1, ibody1, P.ContactPoint);
}

TVector3 TSimContPlanePoint::Body1PointVelocity(const TSinglePointContact& P) const {
  return ContactBodyVeloc(SimBody1, ibody1, P.ContactPoint);
}

// The power at the end of the step stands for the whole step: 200 over a step of 0.01 adds 2. It
// must therefore run after Compute and once per step, as TOld moves on.
void TSimContPlanePoint::StepEnd() {
  const double t = LocalT();
  for (TSinglePointContact* p : Points) p->Work = p->Work.add(p->Power.mul(t - TOld));
  TOld = t;
}

// Tells whether a point at r1 lies within the bounded plane, with its offset from O turned first
// into body 2's axes and then into the plane's. An unlimited plane accepts any point.
bool TSimContPlanePoint::InsideLimits(const TVector3& r1, const TVector3& O, const TMatrix3& A2, double d) {
  if (!LimitedPlane || !Owner) return true;
  const TVector3 q = aPlane.T_mul(A2.mul(r1.sub(O)));
  const double x = q[1], y = q[2];
  switch (Owner->CurveType) {
    case 0:
      if (x < xmin || x > xmax || y < ymin || y > ymax) return false;
      // Too great a depth also counts as outside, so a point far behind a small plate is not
      // pushed through it. A rectangle of 2 by 1 allows 0.1 * (2 + 1) = 0.3.
      return !(d > 0.1 * ((xmax - xmin) + (ymax - ymin)));
    case 1: {
      if (!lPlaneFigure) return false;
      double px = 0, py = 0, nx = 0, ny = 0;
      if (!lPlaneFigure->ProjectPoint(x, y, px, py, nx, ny)) return false;
      // The offset from the projected boundary point is compared with the boundary normal: zero or
      // negative is inside, so the outline itself belongs to the figure.
      return (x - px) * nx + (y - py) * ny <= 0;
    }
    case 2: {
      const double dx = x - cx, dy = y - cy;
      if (std::sqrt(dx * dx + dy * dy) > cr) return false;
      // The depth limit follows the radius here: a radius of 0.5 allows 0.05.
      return !(d > 0.1 * cr);
    }
    default: return true;
  }
}

void TSimContPlanePoint::Compute() {
  // A disabled set clears its forces, so that neither the results nor AddForceWithoutComputing
  // show the loads of an earlier call.
  if (!Enabled()) {
    Force = TVector3(0.0);
    for (TSinglePointContact* p : Points) {
      p->NormalForceValue = 0;
      p->NormalForce = p->FrictionForce = p->Force1 = p->Force2 = p->Torque1 = p->Torque2 = TVector3(0.0);
    }
    frc1 = frc2 = trq1 = trq2 = TVector3(0.0);
    ForceComputed = false;
    return;
  }
  SetNoForce();
  const TContactRunFlags flags = ContactRunFlags();
  // Only with lam 0 are points dropped for lying out of contact or carrying too little force. In
  // the other modes they stay in, so that the contact is treated as closed.
  const int lam = flags.LinearAnalysisMode;
  const bool parallelModel = false;  // no element-parallel model runs the point sets
  TMatrix3 A2 = BodyMatrix(2);
  TVector3 O = ContactBodyPoint(SimBody2, ibody2, PlaneOrigin);
  TVector3 n = A2.T_mul(PlaneNormal);
  frc1 = frc2 = trq1 = trq2 = TVector3(0.0);
  ForceComputed = false;
  bool jacobianBuilt = false;
  double GAlpha = 0, GAlpha2 = 0;
  bool keep = false;
  ContactTreeWeights(*this, GAlpha, GAlpha2, keep);
  // Weight of the normal force in the Jacobian, from damping and stiffness. With damping 1000,
  // stiffness 1e6, GAlpha 0.005 and GAlpha2 0.00001 it is 5 + 10 = 15.
  double h = GAlpha * fContactDiss + GAlpha2 * fContactStiffness;
  const bool jacobians =
      Stiff() && flags.UseJacobians && !flags.ReplayingResults && (lam == 0 || flags.EquilibriumByIntegration);
  // Smallest normal force a one-sided contact keeps, in proportion to the masses; the base adds
  // nothing. Masses of 100 and 50 give 0.147.
  const double minimumForce = 0.000981 * ((ibody1 > 0 && SimBody1 ? SimBody1->Mass() : 0.0) +
                                          (ibody2 > 0 && SimBody2 ? SimBody2->Mass() : 0.0));
  const bool onSurface = PointsOnSurface();
  const bool steady = SteadySticking();
  const bool frictionPass = lam == 0 || ((lam == 1 || lam == 2 || lam == 3 || lam == 5) && steady);
  const TVector3 o2 = BodyOrigin(2);
  const TMatrix3 A1 = BodyMatrix(1);
  const TVector3 origin1 = BodyOrigin(1);

  for (TSinglePointContact* pp : Points) {
    TSinglePointContact& P = *pp;
    TPtSfFriction& F = P.FrictionData;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) P.spJ11[i][j] = P.spJ12[i][j] = TMatrix3(0.0);
    // The stored results hold forces but no contact flag, so a replay starts by taking the point
    // as touching.
    if (flags.ReplayingResults) F.fContact = true;
    TVector3 w2(0.0);
    bool ownKinematics = false;
    if (fOnGetPlanePointsKinematics) {
      TMatrix3 M(1.0);
      if (fOnGetPlanePointsKinematics(P, O, w2, M)) {
        A2 = M;
        ownKinematics = true;
      }
      // The callback may have replaced A2, so the global normal has to be formed again from it.
      n = A2.T_mul(PlaneNormal);
    }
    P.Delta = 0;
    P.Power = TVector3(0.0);
    P.r1 = Body1PointPosition(P);
    TVector3 S(0.0);
    if (onSurface) {
      bool found = true;
      // A point's own surface callback goes before the set's search. It has no way to report
      // failure, so its result counts as found.
      if (P.onGetPointAndNormalByPoint()) {
        S = P.r1;
        P.onGetPointAndNormalByPoint()(S, O, n);
      } else {
        found = GetPointAndNormal(P.r1, S, O, n);
      }
      if (!found) {
        P.Zero();
        continue;
      }
      // Formed again after the search, so that h follows the stiffness and damping that hold at
      // this point.
      h = GAlpha * fContactDiss + GAlpha2 * fContactStiffness;
      SurfaceFound(P, S, O);
    }
    P.ContactNormal = n;
    // Depth of the point below the surface, positive in contact. With n = (0, 0, 1), O at height 0
    // and the point at -0.002, d is 0.002, and a stiffness of 1e6 gives a force of 2000.
    double d = n.mul(O.sub(P.r1));
    // The first point that touches or comes within the clearance makes the whole set two-sided, so
    // that it can also pull. This holds until SetInitialState.
    if (lLockingContact && (d > 0 || std::fabs(d) - simClearance < 0)) Unilateral = false;

    // A one-sided point has to be deeper than PrevZFree to carry load. A two-sided one is free
    // within the clearance: with 0.01, a d of -0.004 is out.
    const bool out = (Unilateral && d <= P.PrevZFree) || !InsideLimits(P.r1, O, A2, d) ||
                     (!Unilateral && std::fabs(d) - simClearance < 0);
    if (out && (lam == 0 || parallelModel)) {
      P.Zero();
      if (P.PointContactType == gctRock) {
        // The point's history is dropped once it has risen above the surface by more than
        // PrevZFree: with 0.02, when d is below -0.02.
        if (P.PrevZFree > 0 && d < -P.PrevZFree) P.InitialState();
      } else if (P.PointContactType == gctSoil && P.PrevZFree > 0) {
        const TVector3 u = P.r1.sub(o2).sub(P.PointPosition0);
        // Soil history is dropped after the point has moved more than 2.0 along the surface from
        // its last contact. With n along z, a move of (2.5, 0, 1) leaves 2.5 after the normal part
        // is taken off.
        if (u.sub(n.mul(u.mul(n))).abs() > 2.0) P.InitialState();
      }
      continue;
    }

    P.Delta = d;
    // Only the part beyond the clearance is loaded: with 0.01, a d of 0.015 becomes 0.005 and
    // -0.015 becomes -0.005. P.Delta keeps the full distance.
    if (!Unilateral && simClearance > 1e-20) d = d > 0 ? d - simClearance : d + simClearance;
    P.ContactPoint0 = P.r1;
    // S2 is the point of body 2, in its own axes, whose velocity is used and where Force2 acts:
    // the surface point S, or the contact point itself, found from its offset to the plane origin.
    const TVector3 S2 = WallPointIsContactPoint() ? S : PlaneOrigin.sub(A2.mul(O.sub(P.r1)));
    TVector3 u(0.0);
    // In a replay this stored value stays in use, as the force laws below are skipped.
    double N = P.NormalForceValue;
    if (!flags.ReplayingResults) {
      const TVector3 w1 = Body1PointVelocity(P);
      if (!ownKinematics) w2 = ContactBodyVeloc(SimBody2, ibody2, S2);
      u = w2.sub(w1);
      // Rate of the depth, positive while the bodies approach. Body 1 moving down at 0.1 onto a
      // plane at rest with n upwards gives 0.1, so a damping of 1000 adds 100.
      const double dd = n.mul(u);
      switch (P.PointContactType) {
        case gctSoil:
          P.PointPosition0 = P.r1.sub(o2);
          if (BekkerData) {
            bool clamped = false;
            N = BekkerData->ComputeForce(d, P, clamped);
            if (clamped) WarnOnce(70100);
          } else {
            N = 0;
          }
          break;
        case gctRock: N = P.ComputeNormalForceLocal(d, dd); break;
        default: N = fContactStiffness * d + fContactDiss * dd; break;
      }
    }
    P.NormalForceValue = N;
    if (lam == 0) {
      // Damping can turn the force round while the bodies part. A one-sided contact must not pull,
      // and one with clearance must not push away from the side it touches: d = 0.001 with N =
      // -1000 is dropped.
      const bool rejected = Unilateral ? N < minimumForce : (simClearance > 0 && N * d < 0);
      if (rejected) {
        P.Zero();
        continue;
      }
    }
    P.Force1 = n.mul(N);
    P.NormalForce = P.Force1;
    ForceComputed = true;

    TVector3 ut(0.0);
    bool gripping = false;
    if (F.KFriction > 0 && frictionPass) {
      if (flags.ReplayingResults) {
        P.Power = ComponentProduct(F.FrictionFrc, F.CurtV);
      } else {
        ut = u.sub(n.mul(n.mul(u)));
        F.NForce = P.Force1.abs();
        F.CurtR = WallPointIsContactPoint() ? S.mul(-1.0) : A2.mul(O.sub(P.r1).sub(n.mul(d)));
        // Position and velocity are taken in body 2's axes, so that a grip point moves along with
        // that body.
        F.CurtV = A2.mul(ut);
        // This pass only records where the point grips, for the fixed grip below to read from
        // hGripR. Leaving here means that the point adds no load to the sums.
        if (flags.FixingContactPoints) {
          F.hGripR = F.CurtR;
          F.fGrip = true;
          continue;
        }
        const bool fixedGrip = lam != 0;
        double keptN = 0, keptF0 = 0;
        if (fixedGrip) {
          F.GripR = F.hGripR;
          F.PrevGripState = F.PrevContactState = true;
          F.StartFrc = TVector3(0.0);
          keptN = F.NForce;
          keptF0 = F.KFriction0;
          F.NForce = 1000;
          F.KFriction0 = 1e20;
          F.fGrip = true;
        } else {
          F.KFriction = StribeckFunction(F.CurtV.abs());
        }
        F.ComputeFrictionForce();
        if (fixedGrip) {
          F.NForce = keptN;
          F.KFriction0 = keptF0;
        }
        // A gripping point does not slide, so it dissipates no power.
        P.Power = F.fGrip ? TVector3(0.0) : ComponentProduct(F.FrictionFrc, F.CurtV);
      }
      gripping = F.fGrip;
      // FrictionFrc acts on body 2 in that body's axes, so it is turned to global and reversed for
      // body 1.
      P.FrictionForce = A2.T_mul(F.FrictionFrc).mul(-1.0);
      P.Force1 = P.Force1.add(P.FrictionForce);
    } else if (F.KFriction == 0 && lam == 0) {
      // Without friction ComputeFrictionForce is not called, so the contact flag has to be set
      // here.
      F.fContact = true;
      P.FrictionForce = TVector3(0.0);
    }

    P.Force2 = P.Force1.mul(-1.0);
    // The arms run from each body's origin to the contact point in global axes, so the moments are
    // about the body origins.
    const TVector3 a1 = A1.T_mul(P.ContactPoint);
    const TVector3 a2 = A2.T_mul(S2);
    P.Torque1 = a1.x(P.Force1);
    P.Torque2 = a2.x(P.Force2);
    frc1 = frc1.add(P.Force1);
    trq1 = trq1.add(P.Torque1);
    frc2 = frc2.add(P.Force2);
    trq2 = trq2.add(P.Torque2);

    if (jacobians) {
      // Unlike a1, r is measured from the global origin. One arm then serves both bodies, and the
      // blocks that couple them are simply the negative ones.
      const TVector3 r = a1.add(origin1);
      if (fGroundContactType == gctLinear || fGroundContactType == gctRock) {
        // A sliding point is stiff along the normal only: with n = (0, 0, 1), just the zz entry of
        // the force block gets h.
        if (!gripping) {
          const TVector3 q = r.x(n);
          P.spJ11[1][1] = P.spJ11[1][1].add(numerics::OuterProduct(n, n).mul(h));
          P.spJ11[1][2] = P.spJ11[1][2].add(numerics::OuterProduct(n, q).mul(h));
          P.spJ11[2][2] = P.spJ11[2][2].add(numerics::OuterProduct(q, q).mul(h));
          const double vt = ut.abs(), mu = F.KFriction;
          if (vt * mu > 1e-10) {
            const TVector3 t = ut.mul(1.0 / vt), p = t.x(n), rp = r.x(p);
            // Sliding friction also changes as its direction turns, which acts along p, across the
            // sliding direction in the contact plane. With mu 0.3, force 1000, GAlpha 0.005 and
            // speed 0.1, G is 15.
            const double G = mu * F.NForce * GAlpha / vt;
            // The term is left out when it is small beside h, or when low speed and a long arm
            // would make it huge.
            if (G > 0.1 * h && G * r.mul(r) < 1e13) {
              P.spJ11[1][1] = P.spJ11[1][1].add(numerics::OuterProduct(p, p).mul(G));
              P.spJ11[1][2] = P.spJ11[1][2].add(numerics::OuterProduct(p, rp).mul(G));
              P.spJ11[2][2] = P.spJ11[2][2].add(numerics::OuterProduct(rp, rp).mul(G));
            }
          }
        } else {
          // A gripping point resists motion in all directions, so h fills the whole diagonal. The
          // minus before R * R is needed because the square of a skew matrix has no positive
          // eigenvalues.
          const TMatrix3 R = numerics::VectorTilda(r);
          P.spJ11[1][1] = P.spJ11[1][1].add(ScaledIdentity(h));
          P.spJ11[1][2] = P.spJ11[1][2].sub(R.mul(h));
          P.spJ11[2][2] = P.spJ11[2][2].sub(R.mul(R).mul(h));
        }
      }
      // Only the upper blocks are built above; the matrix is symmetric, so the lower one is the
      // transpose.
      P.spJ11[2][1] = P.spJ11[1][2].T();
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) P.spJ12[i][j] = P.spJ11[i][j].mul(-1.0);
      J11[1][1] = J11[1][1].add(P.spJ11[1][1]);
      J11[1][2] = J11[1][2].add(P.spJ11[1][2]);
      J11[2][2] = J11[2][2].add(P.spJ11[2][2]);
      jacobianBuilt = true;
    }
  }

  if (jacobianBuilt && ForceComputed) J11[2][1] = J11[1][2].T();
  // No point contributed, so the blocks must be zero rather than hold terms of an earlier call.
  if (jacobians && !jacobianBuilt) J11[1][1] = J11[1][2] = J11[2][1] = J11[2][2] = TMatrix3(0.0);
  // Moments are kept in each body's own axes, while trq1 and trq2 stay global.
  Moments[1] = A1.mul(trq1);
  Moments[2] = A2.mul(trq2);
  if (ForceComputed && !flags.DoParallelForce) {
    AddForceWithoutComputing();
    if (jacobianBuilt) StdAddJM2Bodies();
  }
  // The total reported for the element is the force on body 2.
  Force = frc2;
}

// ---------------------------------------------------------------- TNumericContPlanePoint

TNumericContPlanePoint::TNumericContPlanePoint(model::TBasicElement* AParent) : TSimContPlanePoint(nullptr) {
  (void)AParent;
  // The base constructor got no parent, so there is no Owner and no point yet. Without the start
  // hook a run does not reset this contact, and it gives no force until it is enabled.
  OnSimulationStarts = nullptr;
  fEnabled = false;
  MakePoints(1, nullptr);
  Unilateral = true;
  lLockingContact = false;
  lPlaneFigure = nullptr;
  SetContactStiffness(1e6);
  SetContactDiss(1000);
  // Zero friction replaces the base class's defaults and sends Compute into its frictionless
  // branch.
  SetlKFriction(0);
  SetlKFriction0(0);
  SetGroundContactType(gctLinear);
}

// Must follow the assignment of the bodies, since the index decides whether a body counts as
// moving or as the base. A null body leaves its indices unchanged.
void TNumericContPlanePoint::SetIndices() {
  if (SimBody1) {
    ibody1 = SimBody1->bodyIndex;
    isubs1 = SimBody1->subsIndex;
  }
  if (SimBody2) {
    ibody2 = SimBody2->bodyIndex;
    isubs2 = SimBody2->subsIndex;
  }
}

}  // namespace zq::sim
