/*
 * Evaluates a contact with friction between two bodies. Compute turns the relative position and
 * velocity of the two points into one body's frame, gets the normal force from the scalar law and
 * passes its magnitude to the friction model for the tangential part. RefreshExpressions has to
 * load the normals and coefficients first. Compute leaves the force, its point and the friction
 * power in the element, where RefreshContactState and AddForceWithoutComputing pick them up. The
 * law's own step-end and start events are chained into those of the element.
 */
#include "sim/forcelaws/ComboFriction.h"

#include <algorithm>
#include <cmath>

#include "model/elements/ExpressionValues.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

bool Finite(const TVector3& v) { return std::isfinite(v._[1]) && std::isfinite(v._[2]) && std::isfinite(v._[3]); }

}  // namespace

TSimComboFriction::TSimComboFriction(model::TBasicElement* AParent) : TSimCustomScalarFrc(AParent) {
  auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent);
  cFriction = sf ? dynamic_cast<model::TComboFriction*>(sf->SFrcData()) : nullptr;
  OnSingleStepEnd = [this] { RefreshContactState(); };
  OnSimulationStarts = [this] { ReInitFriction(); };
  // A null AParent also ends here, since both casts then give null, so the owner lookup below
  // never dereferences it.
  if (!cFriction) return;
  Unilateral = cFriction->Unilateral;
  Point2Body = cFriction->ContactPointSecondBody;
  FictBody = cFriction->FictitiousBody;
  Flat = cFriction->Flat;
  FirstBodySC = cFriction->FirstBodySC;
  if (!FictBody && !Flat) {
    FrictionData = std::make_unique<T3DFrictionForce>();
  } else if (!FictBody) {
    FrictionData = std::make_unique<T1DFrictionForce>();
  } else if (!Flat) {
    FrictionData = std::make_unique<T3DComboFrictionForce>();
  } else {
    auto combo = std::make_unique<T1DComboFrictionForce>();
    combo->ClearancePresented = cFriction->ClearancePresented;
    combo->ClearanceForFictBody = cFriction->ClearanceForFictBody;
    FrictionData = std::move(combo);
  }
  if (cFriction->ScalarForce) FrcParent = cFriction->ScalarForce->Force();
  if (model::TZQCustomObject* owner = AParent->MainOwner() ? AParent->MainOwner() : AParent->ElOwner())
    ElementIndex = owner->GetElementLocalIndex(numerics::etSFrc, AParent) + 15000;
}

TSimComboFriction::~TSimComboFriction() = default;

// The base call must come first, because the handlers saved here are the ones it leaves in the
// events. Saving them after the element's own lambdas were installed would make
// RefreshContactState call itself without end.
void TSimComboFriction::SetForceType(model::TScalarForceType Value) {
  TSimCustomScalarFrc::SetForceType(Value);
  // The law's own step end and start run inside the element's.
  fLawStepEnd = OnSingleStepEnd;
  fLawStart = OnSimulationStarts;
  if (ForceElement) ForceElement->SetindexForce(ElementIndex);
  OnSimulationStarts = [this] { ReInitFriction(); };
  OnSingleStepEnd = [this] { RefreshContactState(); };
}

void TSimComboFriction::RefreshExpressions(bool ForcesOnly) {
  TSimCustomScalarFrc::RefreshExpressions(ForcesOnly);
  if (!cFriction) return;
  auto value = [this](const std::string& Text) {
    const double v = model::GetExpressionValue(IdentList(), Text);
    return std::isfinite(v) ? v : 0.0;
  };
  Normal[1] = cFriction->Normal[1].Normalized();
  Normal[2] = cFriction->Normal[2].Normalized();
  f = value(cFriction->f);
  f0 = value(cFriction->F0);
  cStiff = value(cFriction->cStiffness);
  cDiss = value(cFriction->cDamping);
  if (!FrictionData) return;
  FrictionData->Init(cStiff, cDiss, f, f0);
  // The 3D combo model is initialised a second time, so the clearance coefficients are the last it
  // receives. The 1D combo model keeps the contact coefficients from the first Init and takes the
  // clearance ones in separate fields.
  if (dynamic_cast<T3DComboFrictionForce*>(FrictionData.get()))
    FrictionData->Init(value(cFriction->ClearanceStiff), value(cFriction->ClearanceDiss), f, f0);
  if (auto* combo = dynamic_cast<T1DComboFrictionForce*>(FrictionData.get())) {
    combo->nClearanceStiff = value(cFriction->ClearanceStiff);
    combo->nClearanceDiss = value(cFriction->ClearanceDiss);
    if (combo->ClearancePresented) {
      combo->ClearanceXMin = value(cFriction->ClearanceXMin);
      combo->ClearanceXMax = value(cFriction->ClearanceXMax);
      // Limits entered in reverse, such as 0.02 and -0.01, are put in order as -0.01 and 0.02.
      if (combo->ClearanceXMin > combo->ClearanceXMax) std::swap(combo->ClearanceXMin, combo->ClearanceXMax);
    }
  }
}

void TSimComboFriction::Compute() {
  NForce = fForce = Force = TVector3(0.0);
  LocalPower = 0;
  fApplied = false;
  if (!Enabled() || !FrictionData) return;
  ComputePositions(true, true);
  const TMatrix3 Mc = FirstBodySC ? A10 : A20;
  const TVector3 r = Mc.mul(GlobalPoints[2].sub(GlobalPoints[1]));
  const TVector3 n = Normal[1];
  const double xn = r * n;
  TVector3 V1(0.0), V2(0.0);
  if (SimBody1) SimBody1->GetBodyVeloc(LocalPoints[1], V1, IndexPoints[1], false);
  if (SimBody2) SimBody2->GetBodyVeloc(LocalPoints[2], V2, IndexPoints[2], false);
  const TVector3 u = Mc.mul(V2.sub(V1));
  const double vn = u * n;
  double Fn = 0, dx = 0, dv = 0;
  if (ForceElement) ForceElement->compute(xn, vn, LocalT(), Fn, dx, dv);
  if (!std::isfinite(Fn)) Fn = 0;
  // Returning here leaves fApplied false and the power zero, so a later AddForceWithoutComputing
  // adds nothing for a separated contact.
  if (Unilateral && Fn < 0) {
    // Separated: nothing acts and the friction forgets its state.
    FrictionData->SetInitialState();
    return;
  }
  TTreeInfo* tree = beTreeInfo();
  const double h = tree ? tree->CurrentIntegrationStep : 0.0;
  if (auto* m3 = dynamic_cast<T3DFrictionForce*>(FrictionData.get())) {
    // Removing the normal part leaves the tangential one: with n = (0, 0, 1) and r = (3, 0, -2),
    // xn is -2 and rt is (3, 0, 0).
    const TVector3 ut = u.sub(n.mul(vn)), rt = r.sub(n.mul(xn));
    bool grip = false;
    // The magnitude is passed because a two-sided contact may have a negative Fn and still rub. A
    // gripping contact keeps LocalPower at zero.
    m3->Compute(f, f0, std::fabs(Fn), ut, rt, fForce, grip, h);
    if (!grip) LocalPower = fForce * ut;
  } else if (auto* m1 = dynamic_cast<T1DFrictionForce*>(FrictionData.get())) {
    const double us = u * Normal[2], xs = r * Normal[2];
    const double F = m1->Compute(std::fabs(Fn), xs, us, h);
    if (!m1->Data.fGrip) LocalPower = -std::fabs(F * us);
    fForce = Normal[2].mul(F);
  }
  fForce = Mc.T_mul(fForce);
  NForce = Mc.T_mul(n).mul(Fn);
  Force = NForce.add(fForce);
  if (!Finite(Force) || !std::isfinite(LocalPower)) {
    // Nothing that is not a number reaches the bodies.
    NForce = fForce = Force = TVector3(0.0);
    LocalPower = 0;
    return;
  }
  if (Point2Body) {
    fPoint = LocalPoints[2];
    Position = GlobalPoints[2];
  } else {
    // g is the tangential offset between the points in global axes. Taking it off point 2 gives
    // the point on the normal through point 1: with the r and n of the example above, the force
    // acts 2 units below point 1. fPoint is the same point in body 2's axes.
    const TVector3 g = Mc.T_mul(r.sub(n.mul(xn)));
    Position = GlobalPoints[2].sub(g);
    fPoint = LocalPoints[2].sub(A20.mul(g));
  }
  fApplied = true;
  // In a parallel pass the bodies are left untouched here, and Apply runs later from the stored
  // values.
  if (!ParallelForcePass()) Apply();
}

void TSimComboFriction::Apply() {
  AddForceToBodyAtPoint(std::max(ibody1, 0), isubs1, ibody2, isubs2, fPoint, Force, TVector3(0.0), 1);
}

void TSimComboFriction::AddForceWithoutComputing() {
  if (Enabled() && fApplied) Apply();
}

void TSimComboFriction::RefreshContactState() {
  if (FrictionData) FrictionData->RefreshContactState();
  if (fLawStepEnd) fLawStepEnd();
  // The power of the last evaluation is taken as constant over the step: -50 over 0.01 adds -0.5.
  if (TTreeInfo* tree = beTreeInfo()) LocalWork += LocalPower * (tree->Time() - tree->TimePrevious);
}

void TSimComboFriction::ReInitFriction() {
  if (fLawStart) fLawStart();
  if (FrictionData) {
    FrictionData->SetInitialState();
    FrictionData->SimulationStarts();
  }
  LocalWork = 0;
}

TSimBasicElement* NewSimComboFriction(model::TSpecialFrc& Element) {
  if (Element.SFrcType() != model::sfrcComboFriction) return nullptr;
  auto* e = new TSimComboFriction(&Element);
  auto* data = dynamic_cast<model::TComboFriction*>(Element.SFrcData());
  // The constructor builds the friction model but no scalar law, so the type is set here. Without
  // a law Compute works with a zero normal force.
  e->SetForceType(data && data->ScalarForce ? data->ScalarForce->ForceType() : model::sftNone);
  return e;
}

}  // namespace zq::sim
