/*
 * Holds a point of body 1 to the nearest point of a private copy of a space curve on body 2, with
 * a spring, a damper and friction along the curve. RefreshExpressions brings in the current input
 * and the parameter range; Compute then finds the nearest curve point in body 2's axes and builds
 * the force in global axes, the body loads and the stiffness blocks. fPInitial, the position on
 * the curve, is shared with the optional constraint joint. The friction state outlives an
 * evaluation: it is cleared at the start of a run and advanced at the end of a step.
 */
#include "sim/contact/basic/SimPointCurveContact.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "model/forces/ContactOther.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

TSimPointCurveContact::TSimPointCurveContact(model::TBasicElement* AParent) : TSimBasicContact(AParent) {
  CFrc = dynamic_cast<model::TContPointCurve*>(Owner);
  if (AParent) PipeGuide = LowerCase(AParent->TAttribute) == "pipeguide";
  if (CFrc && CFrc->Curve) {
    fCurve = std::make_unique<model::TZQCurve>(CFrc->Curve->ElOwner());
    fCurve->ElAssign(CFrc->Curve, false);
    fCurve->SetName(CFrc->Curve->Name());
    fCurve->Init();
    LockedLeft = fCurve->LockedLeft;
    LockedRight = fCurve->LockedRight;
    PMin = fCurve->PMin();
    PMax = fCurve->PMax();
  }
  OnSimulationStarts = [this] { SetInitialState(); };
  OnSingleStepEnd = [this] { RefreshContactState(); };
  OnSimulationEnd = [this] { fPInitial = PInitialOld; };
  // Far beyond the range, so the clamp puts the start at the upper end: with PMin 0 and PMax 5,
  // fPInitial becomes 5. PMin and PMax must be set by then.
  SetPInitial(2e100);
}

TSimPointCurveContact::~TSimPointCurveContact() {
  // The joint goes before the curve it reads.
  fConstraintJoint.reset();
}

void TSimPointCurveContact::SetCurveConstraintType(TCurveConstraintType Value) {
  if (Value == fCurveConstraintType) return;
  fConstraintJoint.reset();
  fCurveConstraintType = Value;
  if (Value == cctPoint) {
    fConstraintJoint = std::make_unique<TSimCutPointPoint>(Parent);
  } else if (Value == cctCurve) {
    auto j = std::make_unique<TSimCutPointCurve>(Parent);
    j->Curve = [this](double P, bool First, bool Second, TVector3& r, TVector3& dr, TVector3& ddr) {
      if (fCurve) fCurve->GetCurvePointsAndDerivs(P, First, Second, r, dr, ddr);
    };
    j->GetPInitial = [this] { return fPInitial; };
    j->SetPInitial = [this](double P) { SetPInitial(P); };
    fConstraintJoint = std::move(j);
  }
  if (!fConstraintJoint) return;
  fConstraintJoint->Init();
  fConstraintJoint->LocalPoints[1] = LocalPoints[1];
  SetPInitial(fPInitial);
}

void TSimPointCurveContact::RefreshExpressions(bool ForcesOnly) {
  TSimBasicContact::RefreshExpressions(ForcesOnly);
  if (CFrc) LocalPoints[1] = CFrc->nPoint;
  if (fConstraintJoint) fConstraintJoint->LocalPoints[1] = LocalPoints[1];
  if (fCurve) {
    fCurve->Refresh();
    PMin = fCurve->PMin();
    PMax = fCurve->PMax();
    Closed = fCurve->Closed();
    LockedLeft = fCurve->LockedLeft;
    LockedRight = fCurve->LockedRight;
  }
  // The range may have moved with the curve, so the old parameter is clamped again and the joint's
  // curve point renewed.
  SetPInitial(fPInitial);
  FrictionData.KFriction = ffrs;
  FrictionData.KFriction0 = ffr0;
  FrictionData.KDiss = ncDamping;
  FrictionData.KStiff = ncStiffness;
}

void TSimPointCurveContact::SetPInitial(double P) {
  // std::clamp needs a lower bound that is not above the upper one; an inverted range shrinks to
  // PMin.
  fPInitial = std::clamp(P, PMin, std::max(PMin, PMax));
  if (fConstraintJoint && fCurve) fConstraintJoint->LocalPoints[2] = fCurve->GetCurvePoint(fPInitial);
}

bool TSimPointCurveContact::IsOutOfCurve(double P) const {
  if (Closed || (LockedLeft && LockedRight)) return false;
  return (std::fabs(P - PMin) < 1e-10 && !LockedLeft) || (std::fabs(P - PMax) < 1e-10 && !LockedRight);
}

void TSimPointCurveContact::SetInitialState() {
  OutOfCurve = false;
  PInitialOld = fPInitial;
  // Written past SetPInitial, which would clamp it to PMax. PInitialOld keeps the value from
  // before the run, to be put back at its end.
  fPInitial = 1e300;
  TPtSfFriction& d = FrictionData;
  d.fContact = d.fGrip = d.PrevGripState = d.PrevContactState = d.CurrentDiverge = false;
  d.CurtV = d.CurtR = d.GripR = d.FrictionFrc = d.StartFrc = d.PrevFrc = d.PrevV = TVector3(0.0);
  d.GripCount = d.SlipCount = d.DivergeIndex = 0;
}

void TSimPointCurveContact::RefreshContactState() {
  OutOfCurve = IsOutOfCurve(fPInitial);
  TPtSfFriction& d = FrictionData;
  d.AdvanceStep();
  d.SafeMode = false;
  d.DivergeIndex = 0;
  d.CurrentDiverge = false;
}

void TSimPointCurveContact::Compute() {
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) J11[i][j] = TMatrix3(0.0);
  ForceComputed = false;
  Delta = 0;
  auto none = [this] { NormalForce = FrictionForce = Force = TVector3(0.0); };
  if (!Enabled() || !fCurve || (OutOfCurve && CFrc && CFrc->DisableIfOut)) return none();
  UpdateMatrices();
  const TContactRunFlags flags = ContactRunFlags();
  GlobalPoints[1] = BodyPoint(1, LocalPoints[1]);
  r2cont = GlobalPoints[1].sub(BodyOrigin(2));
  const TVector3 a = A20.mul(r2cont);
  TVector3 N(0.0), t(0.0);
  bool smooth = false;
  if (!fCurve->GetNearestPoint(a, N, t, smooth, fPInitial)) {
    const std::string name = Parent ? Parent->Name() : std::string();
    try {
      base::LastSimulationErrorText = Format(base::LocalisedStrings(1838), {name});
    } catch (const EConvertError&) {
      base::LastSimulationErrorText = base::LocalisedStrings(1838) + " " + name;
    }
    SimulationErrorCode = 1008;
    return none();
  }
  if (fOnGetDeflection) {
    CurveDeflection = fOnGetDeflection();
    N = N.add(A20.mul(CurveDeflection));
  }
  const TVector3 d = A20.T_mul(a.sub(N));
  Delta = d.abs();
  const TVector3 u = Delta > 0 ? d.mul(1.0 / Delta) : TVector3(0.0);
  const TVector3 v = BodyVeloc(1, LocalPoints[1]).sub(BodyVeloc(2, N));
  FrictionForce = TVector3(0.0);
  double k = ncStiffness, c = ncDamping;
  if (PipeGuide) {
    const double l = PMax - fPInitial;
    if (l > 0 && l < PStiffnessSmoothing) {
      // lambda grows from 0 at PStiffnessSmoothing before the end towards 1 at the end. With 4 and
      // l = 2, lambda is 0.5, the stiffness falls to 0.75 of its value and the damping to the root
      // of that, 0.866, which keeps the damping ratio unchanged.
      const double lambda = 1 - l / PStiffnessSmoothing;
      k = ncStiffness * (1 - lambda * lambda);
      c = ncDamping * std::sqrt(1 - lambda * lambda);
    }
  } else if (PreloadForce > 0 && PreloadDelta > 0) {
    k = PreloadDelta > Delta ? PreloadForce / PreloadDelta : ncStiffness;
    c = ncStiffness > 0 ? ncDamping * k / ncStiffness : 0;
  }
  // Beyond PreloadDelta this offset joins the two slopes without a jump. With PreloadForce 100,
  // PreloadDelta 0.001 and stiffness 20000, a Delta of 0.003 gives 60 + (100 - 20) = 140.
  const TVector3 P =
      PreloadForce > 0 && PreloadDelta > 0 && PreloadDelta < Delta ? u.mul(PreloadForce - PreloadDelta * k) : TVector3(0.0);
  bool gripping = false;
  if (smooth) {
    const TVector3 tg = A20.T_mul(t).Normalized();
    // Only the velocity across the curve damps the normal force; the part along it goes to
    // friction.
    const TVector3 vt = tg.mul(v.mul(tg));
    const TVector3 vn = v.sub(vt);
    NormalForce = d.mul(k).add(vn.mul(c)).add(P);
    const double mu = StribeckFunction(vt.abs());
    FrictionData.KFriction = mu;
    if (mu > 0 && flags.LinearAnalysisMode == 0) {
      // A replay must not change the friction state, so it reuses the stored FrictionFrc. The
      // state is kept in body 2's axes and so turns with the curve.
      if (!flags.ReplayingResults) {
        FrictionData.NForce = NormalForce.abs();
        FrictionData.CurtV = A20.mul(vt);
        FrictionData.CurtR = N;
        FrictionData.ComputeFrictionForce();
        gripping = FrictionData.fGrip;
      }
      FrictionForce = A20.T_mul(FrictionData.FrictionFrc).mul(-1.0);
    }
    t = tg;
  } else {
    // Without a smooth tangent there is no sliding direction: an open end lets go, and elsewhere
    // the point is held in all three directions.
    if (IsOutOfCurve(fPInitial)) return none();
    NormalForce = d.mul(k).add(v.mul(c)).add(P);
    gripping = true;
  }
  Force = NormalForce.add(FrictionForce).mul(-1.0);
  r1cont = GlobalPoints[1].sub(BodyOrigin(1));
  GlobalPoints[2] = GlobalPoints[1];
  if (!flags.DoParallelForce && SimBodyLoads.AddLoad) {
    if (ibody1 > 0 && SimBody1) {
      Moments[1] = A10.mul(r1cont.x(Force));
      SimBodyLoads.AddLoad(*SimBody1, Force, Moments[1], true, true);
    }
    if (ibody2 > 0 && SimBody2) {
      Moments[2] = A20.mul(Force.x(r2cont));
      SimBodyLoads.AddLoad(*SimBody2, Force.mul(-1.0), Moments[2], true, true);
    }
  }
  if (fStiff && flags.UseJacobians && !flags.ReplayingResults && NormalForce.abs() > 0) {
    double GAlpha = 0, GAlpha2 = 0;
    bool keep = false;
    ContactTreeWeights(*this, GAlpha, GAlpha2, keep);
    const double g = GAlpha * c + GAlpha2 * k;
    const TMatrix3 S = numerics::VectorTilda(GlobalPoints[1]);
    if (gripping) {
      J11[1][1] = TMatrix3(1.0).mul(g);
      J11[2][1] = numerics::VectorTilda(GlobalPoints[1].mul(g));
      J11[1][2] = J11[2][1].T();
      J11[2][2] = S.mul(S).mul(-g);
    } else {
      // Removes the sliding direction from the stiffness: a tangent (1, 0, 0) leaves g on the y
      // and z diagonal only. The gripping case keeps g in all three directions.
      J11[1][1] = TMatrix3(1.0).sub(numerics::OuterProduct(t, t)).mul(g);
      J11[2][1] = S.mul(J11[1][1]);
      J11[1][2] = J11[2][1].T();
      J11[2][2] = S.mul(J11[1][2]);
    }
    if (!flags.DoParallelForce) StdAddJM2Bodies();
  }
  ForceComputed = true;
}

}  // namespace zq::sim
