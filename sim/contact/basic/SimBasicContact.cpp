/*
 * Computes the forces, moments and Jacobian blocks of a contact between two bodies, and a separate
 * stick-slip friction law for a point. RefreshExpressions turns the contact's texts into numbers;
 * AddForces then takes a normal force, adds friction and rolling and spinning moments, and loads
 * both bodies with opposite forces. It relies on the normal, relative velocity, contact arms and
 * rotation matrices having been set beforehand. In the point friction, ComputeFrictionForce makes
 * a trial from the last accepted state, and RefreshContactState or AdvanceStep accepts its
 * outcome.
 */
#include "sim/contact/basic/SimBasicContact.h"

#include <cmath>

#include "model/elements/ExpressionValues.h"
#include "model/forces/ContactForce.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Not owned: the flags pointed to must live until the override is replaced or reset to null.
const TContactRunFlags* gFlagsOverride = nullptr;

}  // namespace

TVector3 ContactBodyPoint(const TSimCustomBody* B, int Index, const TVector3& rho) {
  // Without a body, rho is taken as already being in global axes; otherwise it is turned out of
  // the body's axes and moved by the body's origin.
  if (Index <= 0 || !B) return rho;
  return B->GetAi0Body().T_mul(rho).add(B->GetRi0Body());
}

TVector3 ContactBodyVeloc(const TSimCustomBody* B, int Index, const TVector3& rho) {
  if (Index <= 0 || !B) return TVector3(0.0);
  TVector3 v(0.0);
  B->GetBodyVeloc(rho, v, 0, false);
  return v;
}

TVector3 ContactBodyOmega(const TSimCustomBody* B, int Index) { return Index > 0 && B ? B->GetOmi0Body() : TVector3(0.0); }

void ContactTreeWeights(const TSimBiLinkElement& E, double& GAlpha, double& GAlpha2, bool& KeepDecomposition) {
  // Without tree info both weights stay 0, so the Jacobian terms scaled by them vanish.
  GAlpha = GAlpha2 = 0;
  KeepDecomposition = false;
  if (TTreeInfo* t = E.beTreeInfo()) {
    GAlpha = t->_GAlpha();
    GAlpha2 = t->_GAlpha2();
    KeepDecomposition = t->KeepDecomposition;
  }
}

namespace {

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

// x^y with 0^y = 0 for y > 0 and x^0 = 1.
double RealPower(double x, double y) {
  // The zero exponent is tested first, so 0^0 gives 1 as well.
  if (y == 0) return 1.0;
  if (x == 0) return y > 0 ? 0.0 : HUGE_VAL;
  return std::pow(x, y);
}

}  // namespace

TContactRunFlags ContactRunFlags() {
  // An override replaces the whole set; it isn't merged with the global settings.
  if (gFlagsOverride) return *gFlagsOverride;
  TContactRunFlags f;
  f.UseJacobians = UseJacobians;
  f.ReplayingResults = ResultReplay;
  f.EquilibriumByIntegration = EquilibriumByIntegration;
  f.DoParallelForce = MainObject && MainObject->DoParallelForce();
  f.IntegrationMethod = IntegrationMethod;
  return f;
}

void SetContactRunFlagsOverride(const TContactRunFlags* Flags) { gFlagsOverride = Flags; }

// ---------------------------------------------------------------- basic contact

TSimBasicContact::TSimBasicContact(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  // Owner stays null for a parent that is not a TContFrc, and RefreshExpressions then leaves the
  // contact's parameters as they were.
  if (auto* c = dynamic_cast<model::TContFrc*>(AParent)) Owner = c->ContactData();
}

void TSimBasicContact::RefreshExpressions(bool ForcesOnly) {
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (!Owner) return;
  auto value = [&](const std::string& Text) { return ExpressionValue(Text); };
  ncStiffness = value(Owner->cStiff);
  ncDamping = value(Owner->cDiss);
  ffrs = value(Owner->f);
  ffr0 = value(Owner->F0);
  nkroll = value(Owner->kRoll);
  nkspin = value(Owner->kSpin);
  vStar = std::fabs(value(Owner->vStar));
  // omStar is copied before vStar gets its lower limit. It can therefore be 0, which
  // AddRollMoments handles, whereas vStar is a divisor in AddForces and must stay positive.
  omStar = vStar;
  if (vStar < 1e-5) vStar = 1e-5;
  nvStribeck = value(Owner->V_Stribeck);
  nFormFactor = value(Owner->FormFactor);
  nDissFactor = value(Owner->DissFactor);
}

double TSimBasicContact::ExpressionValue(const std::string& Text) const {
  if (!Owner) return 0;
  model::TZQCustomObject* O = Owner->ElOwner();
  // Identifiers come from the data's own owner, or from its parent's owner when it has none.
  // Without either, the text is evaluated with no identifier list.
  if (!O && Owner->Parent()) O = Owner->Parent()->ElOwner();
  return model::GetExpressionValue(O ? O->IdentifierList.get() : nullptr, Text);
}

// Turns the slip speed limit into an angular one: vStar 0.01 and radius 0.1 give 0.1.
// RefreshExpressions resets omStar, so this has to be called after it.
void TSimBasicContact::SetOmStarFromRadius(double Radius) { omStar = Radius > 0.001 ? vStar / Radius : vStar; }

void TSimBasicContact::StoreResults() { TSimAppliedForce::StoreResults(); }
void TSimBasicContact::ReStoreResults() { TSimAppliedForce::ReStoreResults(); }

// Applies the Force and Moments already stored, without bringing them up to date; body 2 gets the
// opposite force but its own moment.
void TSimBasicContact::AddForceWithoutComputing() {
  if (ContactRunFlags().IntegrationMethod == ElementParallelSolverMode) return;
  if (!SimBodyLoads.AddLoad) return;
  if (ibody1 > 0 && SimBody1) SimBodyLoads.AddLoad(*SimBody1, Force, Moments[1], true, true);
  if (ibody2 > 0 && SimBody2) SimBodyLoads.AddLoad(*SimBody2, Force.mul(-1.0), Moments[2], true, true);
}

double TSimBasicContact::StribeckFunction(double v, const TMaterialContactParameters* Params) const {
  const double fs = Params ? Params->f : ffrs;
  const double f0 = Params ? Params->f0 : ffr0;
  // The coefficient moves from f0 at rest towards fs as v grows. With fs 0.2, f0 0.3, form factor
  // 1 and v equal to nvStribeck it is 0.2 + 0.1 * 0.368, about 0.237, before the viscous term.
  // Without a Stribeck speed f0 has no influence here.
  if (nvStribeck > 0) return fs + (f0 - fs) * std::exp(-RealPower(v / nvStribeck, nFormFactor)) + nDissFactor * v;
  return fs + nDissFactor * v;
}

TVector3 TSimBasicContact::GetContactCoordinates() const {
  if (!Enabled()) return TVector3(0.0);
  return ibody2 > 0 && SimBody2 ? r2cont.add(SimBody2->GetRi0Body()) : r2cont;
}

// Rises steeply and meets 1 at 0.35 without a jump: mu 0.175 gives 0.5^5, about 0.031.
double TSimBasicContact::GetKDissFactor(double mu) { return mu < 0.35 ? std::pow(mu / 0.35, 5) : 1.0; }

void TSimBasicContact::ClearContactResults() {
  Force = TVector3(0.0);
  // AddRollMoments adds to Moment, and AddForces doesn't clear it, so it must be reset before each
  // new evaluation or old moments pile up.
  Moment = TVector3(0.0);
  Moments[1] = TVector3(0.0);
  Moments[2] = TVector3(0.0);
  FrictionForce = TVector3(0.0);
  NormalForce = TVector3(0.0);
}

void TSimBasicContact::TreeWeights(double& GAlpha, double& GAlpha2, bool& KeepDecomposition) const {
  ContactTreeWeights(*this, GAlpha, GAlpha2, KeepDecomposition);
}

TVector3 TSimBasicContact::BodyPoint(int Body, const TVector3& rho) const {
  return Body == 1 ? ContactBodyPoint(SimBody1, ibody1, rho) : ContactBodyPoint(SimBody2, ibody2, rho);
}

TVector3 TSimBasicContact::BodyVeloc(int Body, const TVector3& rho) const {
  return Body == 1 ? ContactBodyVeloc(SimBody1, ibody1, rho) : ContactBodyVeloc(SimBody2, ibody2, rho);
}

TVector3 TSimBasicContact::BodyOmega(int Body) const {
  return Body == 1 ? ContactBodyOmega(SimBody1, ibody1) : ContactBodyOmega(SimBody2, ibody2);
}

TVector3 TSimBasicContact::BodyOrigin(int Body) const {
  const TSimCustomBody* B = Body == 1 ? SimBody1 : SimBody2;
  const int ib = Body == 1 ? ibody1 : ibody2;
  return ib > 0 && B ? B->GetRi0Body() : TVector3(0.0);
}

void TSimBasicContact::UpdateMatrices() {
  A10 = ibody1 > 0 && SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  A20 = ibody2 > 0 && SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
}

// f is the signed normal force along n0 acting on body 1. On return v21 no longer holds the
// relative velocity when friction was computed: it has lost its normal part and, if not zero, has
// been scaled to unit length.
void TSimBasicContact::AddForces(double f) {
  const double a = std::fabs(f);
  const TContactRunFlags flags = ContactRunFlags();
  double GAlpha = 0, GAlpha2 = 0;
  bool keep = false;
  TreeWeights(GAlpha, GAlpha2, keep);
  const bool jacobians = flags.UseJacobians && !flags.ReplayingResults;
  FrictionForce = TVector3(0.0);
  Force = n0.mul(f);
  NormalForce = Force;
  if (SteadySticking()) Force = Force.add(StickingForce);
  // Friction is switched by ffr0 alone; a positive ffrs with ffr0 at 0 gives none.
  if (ffr0 > 0 && !flags.FrictionFrozen()) {
    v21 = v21.sub(n0.mul(v21.mul(n0)));
    const double g = v21.abs();
    const double mu = StribeckFunction(g);
    ffr_current = mu;
    if (g > 0) {
      v21 = v21.mul(1.0 / g);
      double phi;
      // Below vStar friction grows linearly with slip, which avoids a jump at zero speed. With mu
      // 0.3, a 100 and vStar 0.01, a slip of 0.005 gives 15 and the full 30 is reached at vStar,
      // where both branches agree.
      if (g < vStar) {
        if (jacobians && !keep) AddJacobian(GAlpha * a * mu / vStar, r1cont, false);
        phi = -mu * a * g / vStar;
      } else {
        phi = -mu * a;
      }
      // From vStar on, the slope used for slip is zero, so only the normal stiffness and damping
      // enter the Jacobian.
      if (fStiff && jacobians && g >= vStar) AddJacobian(0, r1cont, false);
      FrictionForce = v21.mul(phi);
      Force = Force.add(FrictionForce);
    } else {
      AddJacobian(0, r1cont, false);
    }
  } else if (fStiff && jacobians && !keep) {
    AddJacobian(0, r1cont, false);
  }
  // Must follow the force computation, since the moments scale with NormalForce, and precede the
  // loads, which include Moment.
  AddRollMoments();
  if (!flags.DoParallelForce) {
    if (ibody1 > 0 && SimBody1) {
      // Moments are taken about each body's origin and turned into its own axes. Moment enters
      // with opposite signs, and Force.x(r2cont) equals the arm crossed with the reversed force,
      // so body 2 receives the reaction.
      Moments[1] = A10.mul(r1cont.x(Force).add(Moment));
      if (SimBodyLoads.AddLoad) SimBodyLoads.AddLoad(*SimBody1, Force, Moments[1], true, true);
    }
    if (ibody2 > 0 && SimBody2) {
      Moments[2] = A20.mul(Force.x(r2cont).sub(Moment));
      if (SimBodyLoads.AddLoad) SimBodyLoads.AddLoad(*SimBody2, Force.mul(-1.0), Moments[2], true, true);
    }
  }
  r10 = BodyOrigin(1).add(r1cont);
  GlobalPoints[1] = r10;
  GlobalPoints[2] = r10;
}

void TSimBasicContact::AddRollMoments() {
  if (nkroll <= 0 && nkspin <= 0) return;
  const double N = NormalForce.abs();
  const TVector3 w = BodyOmega(2).sub(BodyOmega(1));
  // The relative rotation is split into spin about n0 and the rolling rest; n0 must be a unit
  // vector for this.
  const double s = w.mul(n0);
  const TVector3 wr = w.sub(n0.mul(s));
  TVector3 M(0.0);
  // Below omStar the moments grow linearly with the relative rotation; an
  // omStar of 0 leaves the pure sign law (no moment without rotation).
  if (nkroll > 0) {
    const double c = wr.abs();
    if (c > 0) {
      const TVector3 u = wr.mul(1.0 / c);
      // With nkroll 0.001 and N 1000, half of omStar gives a moment of 0.5, and omStar or more
      // gives 1.
      M = M.add(u.mul(omStar > 0 && c <= omStar ? nkroll * N * c / omStar : nkroll * N));
    }
  }
  if (nkspin > 0) {
    if (omStar > 0 && std::fabs(s) <= omStar)
      M = M.add(n0.mul(nkspin * N * s / omStar));
    else
      M = M.add(n0.mul(nkspin * N * Sign(s)));
  }
  Moment = Moment.add(M);
}

// Builds J11 from a tangential part with coefficient d and a normal part weighted by the
// integration. With AddOnly the blocks are added to; otherwise they start afresh, being zeroed
// when d is negligible.
void TSimBasicContact::AddJacobian(double d, const TVector3& ro1, bool AddOnly) {
  const TVector3 r = ro1.add(BodyOrigin(1));
  const TMatrix3 R = numerics::VectorTilda(r);
  const TVector3& n = n0;
  if (d > 1e-20) {
    // The projector removes the normal direction, so d acts only on sliding in the tangent plane.
    const TMatrix3 D = TMatrix3(1.0).sub(numerics::OuterProduct(n, n)).mul(d);
    const TMatrix3 b1 = D, b2 = D.mul(R).mul(-1.0), b3 = R.mul(D), b4 = R.mul(D).mul(R).mul(-1.0);
    if (AddOnly) {
      J11[1][1] = J11[1][1].add(b1);
      J11[1][2] = J11[1][2].add(b2);
      J11[2][1] = J11[2][1].add(b3);
      J11[2][2] = J11[2][2].add(b4);
    } else {
      J11[1][1] = b1;
      J11[1][2] = b2;
      J11[2][1] = b3;
      J11[2][2] = b4;
    }
  } else if (!AddOnly) {
    J11[1][1] = J11[1][2] = J11[2][1] = J11[2][2] = TMatrix3(0.0);
  }
  double GAlpha = 0, GAlpha2 = 0;
  bool keep = false;
  TreeWeights(GAlpha, GAlpha2, keep);
  const double w = GAlpha * ncDamping + GAlpha2 * ncStiffness * ncFactor;
  // q is the lever of the normal about the global origin: the normal speed at the point is n times
  // the linear velocity plus q times the angular velocity, hence the outer products below.
  const TVector3 q = r.x(n);
  J11[1][1] = J11[1][1].add(numerics::OuterProduct(n, n).mul(w));
  J11[2][1] = J11[2][1].add(numerics::OuterProduct(q, n).mul(w));
  // Taken as a transpose, so block [2][1] has to be complete first. The tangential part survives
  // this because D is symmetric and R antisymmetric, making b2 the transpose of b3.
  J11[1][2] = J11[2][1].T();
  J11[2][2] = J11[2][2].add(numerics::OuterProduct(q, q).mul(w));
  // In a parallel force run the blocks are only filled here and not passed on to the bodies.
  if (!ContactRunFlags().DoParallelForce) StdAddJM2Bodies();
}

// ---------------------------------------------------------------- point friction

bool TPtSfFriction::ComputeFrictionForce() {
  LiftingPoint = CurtR;
  fGrip = PrevGripState;
  fContact = PrevContactState;
  CurrentDiverge = false;
  if (NForce <= 0) {
    fContact = false;
    FrictionFrc = TVector3(0.0);
    SafeMode = false;
    DivergeIndex = 0;
    return false;
  }
  const double v = CurtV.abs();
  // The sliding force opposes the velocity with size NForce * KFriction; below 1e-30 it is zero,
  // to avoid dividing by a vanishing speed.
  const TVector3 S = v >= 1e-30 ? CurtV.mul(-NForce * KFriction / v) : TVector3(0.0);
  if (fContact) {
    // A negative product means the velocity has turned by more than a right angle since the last
    // accepted step, so sliding has passed through rest and the point may grip. Starting the
    // spring here with PrevFrc keeps the force from jumping, apart from the damping term.
    if (!fGrip && CurtV.mul(PrevV) < 0) {
      fGrip = true;
      GripR = CurtR;
      StartFrc = PrevFrc;
      if (CurtV.abs() < 1e-5) CurtV = TVector3(0.0);
    }
    if (fGrip) {
      FrictionFrc = CurtR.sub(GripR).mul(-KStiff).sub(CurtV.mul(KDiss)).add(StartFrc);
      // Grip holds up to the static limit and then falls to the sliding force: with NForce 100,
      // KFriction0 0.3 and KFriction 0.25, it breaks above 30 and continues at 25. SafeMode keeps
      // the grip even beyond the limit.
      if (FrictionFrc.abs() > NForce * KFriction0 && !SafeMode) {
        FrictionFrc = S;
        // Set when a point that was sliding tried to grip and broke loose within the same
        // evaluation.
        CurrentDiverge = !PrevGripState && PrevContactState;
        fGrip = false;
      }
    } else {
      FrictionFrc = S;
    }
  } else {
    // A new contact tries to grip first, with the spring unstretched, so only damping acts.
    GripR = CurtR;
    fGrip = true;
    fContact = true;
    StartFrc = TVector3(0.0);
    FrictionFrc = CurtV.mul(-KDiss);
    // S already contains KFriction, so multiplying crosswise compares the damping force with
    // NForce * KFriction0, the same static limit as above, without a division.
    if (FrictionFrc.abs() * KFriction > S.abs() * KFriction0) {
      FrictionFrc = S;
      fGrip = false;
    }
  }
  return fContact;
}

// Accepts the last trial and watches for sliding that keeps reversing. The reversal test must run
// before PrevV is overwritten.
bool TPtSfFriction::RefreshContactState(double FrictionDivergeFactor) {
  if (!fContact) {
    CurrentDiverge = false;
    SafeMode = false;
    DivergeIndex = 0;
    SlipCount = 0;
  } else if (CurtV.mul(PrevV) < 0 && !fGrip && SlipCount > 0) {
    // Only slips shorter than four steps raise the index. With a factor of 3 and reversals on
    // successive calls, each with SlipCount 1, the index goes 1, 2, 3, 4, and SafeMode starts at
    // 4.
    if (SlipCount < 4) DivergeIndex += SlipCount;
    if (DivergeIndex > FrictionDivergeFactor * SlipCount) SafeMode = true;
    SlipCount = 0;
  } else if (DivergeIndex > 0) {
    // Calls without such a reversal wear the index down by one, and SafeMode ends when it reaches
    // 0.
    --DivergeIndex;
    if (DivergeIndex == 0) SafeMode = false;
  }
  PrevV = CurtV;
  PrevGripState = fGrip;
  if (fGrip) {
    ++GripCount;
    SlipCount = 0;
  } else {
    GripCount = 0;
    ++SlipCount;
  }
  // Cleared before the copy, so a later contact can't start from a force left over from this one.
  if (!fContact) FrictionFrc = TVector3(0.0);
  PrevFrc = FrictionFrc;
  PrevContactState = fContact;
  return fContact;
}

// Accepts the trial as RefreshContactState does, but leaves DivergeIndex and SafeMode untouched.
void TPtSfFriction::AdvanceStep() {
  PrevV = CurtV;
  PrevGripState = fGrip;
  if (fGrip) {
    ++GripCount;
    SlipCount = 0;
  } else {
    GripCount = 0;
    ++SlipCount;
  }
  if (!fContact) FrictionFrc = TVector3(0.0);
  PrevFrc = FrictionFrc;
  PrevContactState = fContact;
}

// Resets the motion, force and state history only; the friction coefficients, stiffness, damping
// and normal force keep their values.
void TPtSfFriction::SetInitialState() {
  fContact = fGrip = PrevGripState = PrevContactState = SafeMode = CurrentDiverge = false;
  CurtV = CurtR = GripR = FrictionFrc = StartFrc = PrevFrc = PrevV = LiftingPoint = TVector3(0.0);
  GripCount = SlipCount = DivergeIndex = 0;
}

}  // namespace zq::sim
