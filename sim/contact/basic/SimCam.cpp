/*
 * Turns a follower's position against a plane cam profile into a spring-damper normal force,
 * friction and Jacobian blocks. The constructor picks the profile, RefreshExpressions turns the
 * input texts into numbers, and Compute then works in the cam's frame, where axis 1 is the cam's
 * axis and the profile lies in axes 2 and 3. Compute leaves forces and contact points in members
 * that AddForceWithoutComputing and ComputeResults read later. Friction remembers earlier steps in
 * FrictionData, which is cleared at the simulation start and advanced at step ends, except for
 * rollers, which get no friction here.
 */
#include "sim/contact/basic/SimCam.h"

#include <algorithm>
#include <cmath>

#include "graphics/GraphicElement.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Null unless AParent is a special force whose data is a cam. The element then stays without a
// profile and Compute returns early.
model::TCamForce* CamData(model::TBasicElement* AParent) {
  if (auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent)) return dynamic_cast<model::TCamForce*>(sf->SFrcData());
  return nullptr;
}

model::TIdentifierList* IdentifiersOf(model::TBasicElement* E) {
  model::TZQCustomObject* O = E ? E->ElOwner() : nullptr;
  return O ? O->IdentifierList.get() : nullptr;
}

}  // namespace

TSimCam::TSimCam(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  Owner = CamData(AParent);
  if (!Owner) return;
  Owner->SetCamAngle(Owner->CamAngle());
  A01Cam = Owner->A01Cam;
  Recreated = false;
  // The flag is cleared in the input data as well, so another element built from the same data
  // goes straight to the last branch.
  if (Owner->CamProfileFromBodyGo && !Owner->CamProfileRef && Owner->CamProfile) {
    SimCamProfile = Owner->CamProfile.get();
    Owner->CamProfileFromBodyGo = false;
  } else if (Owner->CamProfileFromBodyGo) {
    // fOwnProfile keeps the profile alive while SimCamProfile is a plain pointer to it. If the
    // reference is not a graphic element both stay null and there is no contact force.
    if (auto* g = dynamic_cast<graphics::TGraphicElement*>(Owner->CamProfileRef)) {
      fOwnProfile = g->GetProfile();
      Recreated = fOwnProfile != nullptr;
    }
    SimCamProfile = fOwnProfile.get();
  } else {
    SimCamProfile = Owner->CamProfile.get();
  }
  SimPistonType = Owner->PistonType();
  RollingType = SimPistonType == model::pistonPlane && Owner->RollingType;
  if (SimPistonType != model::pistonRoller) {
    // The callbacks capture this, so the element must keep its address for as long as they are
    // registered.
    OnSimulationStarts = [this] { SetInitialState(); };
    OnSingleStepEnd = [this] { RefreshContactState(); };
  }
}

TSimCam::~TSimCam() = default;

void TSimCam::RefreshExpressions(bool ForcesOnly) {
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (!Owner) return;
  model::TBasicElement* parent = Parent;
  // A profile taken from body 1's graphic is evaluated over that body's identifiers, any other
  // over those of the cam force's owner.
  if (SimCamProfile && SimCamProfile->Symbolic()) {
    model::TBasicElement* source = parent;
    if (fOwnProfile)
      if (auto* sf = dynamic_cast<model::TSpecialFrc*>(parent); sf && sf->Body1()) source = sf->Body1();
    model::ComputeSymbolicContinuum(IdentifiersOf(source), *SimCamProfile);
  }
  model::TIdentifierList* idents = IdentifiersOf(parent);
  auto value = [&](const std::string& Text) { return model::GetExpressionValue(idents, Text); };
  ncStiffness = value(Owner->cStiffness);
  ncDamping = value(Owner->cDamping);
  ffr = value(Owner->f);
  ffr0 = value(Owner->F0);
  Radius = value(Owner->Radius());
  Normals[2] = Owner->Normal[2].Normalized();
  Owner->ProfilePosition(LocalPoints[1], A01Cam, false);
  if (fOwnProfile)
    Normals[1] = TVector3(A01Cam._[1][1], A01Cam._[2][1], A01Cam._[3][1]);
  else
    Normals[1] = Owner->Normal[1].Normalized();
  // A zero radius lets point and plane followers share the roller's gap formula.
  if (SimPistonType != model::pistonRoller) Radius = 0;
  Unilateral = Owner->Unilateral;
  FrictionData.KFriction = ffr;
  FrictionData.KFriction0 = ffr0;
  FrictionData.KDiss = ncDamping;
  FrictionData.KStiff = ncStiffness;
  // Each refresh therefore drops a grip in progress, and friction starts again from a clean state.
  SetInitialState();
}

void TSimCam::ComputeResults() {
  if (!Parent || Parent->NResults() <= 0) return;
  Parent->AddResults();
  if (Parent->Results.size() >= 1 && !Parent->Results[0].empty()) Parent->Results[0].back() = float(NormalForce.abs());
  if (Parent->Results.size() >= 2 && !Parent->Results[1].empty()) Parent->Results[1].back() = float(FrictionForce.abs());
}

void TSimCam::SetInitialState() {
  TPtSfFriction& d = FrictionData;
  // The coefficients in FrictionData are left alone, since RefreshExpressions fills them just
  // before calling this.
  d.fContact = d.fGrip = d.PrevGripState = d.PrevContactState = d.SafeMode = d.CurrentDiverge = false;
  d.CurtV = d.CurtR = d.GripR = d.FrictionFrc = d.StartFrc = d.PrevFrc = d.PrevV = TVector3(0.0);
  d.GripCount = d.SlipCount = 0;
}

void TSimCam::RefreshContactState() {
  if (SimPistonType == model::pistonRoller) return;
  FrictionData.AdvanceStep();
}

void TSimCam::AddForceWithoutComputing() {
  // Compute clears ForceComputed at its start and sets it only near its end, so an open or
  // disabled contact adds nothing here.
  if (ContactRunFlags().IntegrationMethod == ElementParallelSolverMode || !ForceComputed) return;
  AddForceToBodies(SimBody1, ibody1, SimBody2, ibody2, Force, Moments[1], Moments[2], Points[1], Points[2], false);
}

void TSimCam::Compute() {
  rCont0 = Force = NormalForce = FrictionForce = TVector3(0.0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) J11[i][j] = J12[i][j] = TMatrix3(0.0);
  ForceComputed = false;
  if (!Enabled() || !SimCamProfile) return;
  const TContactRunFlags flags = ContactRunFlags();
  // Outside time simulation a unilateral contact is not released, and damping and friction drop
  // out, which leaves a linear spring that may also pull.
  const bool time = flags.LinearAnalysisMode == 0;
  ComputePositions(true, true);
  A10 = ibody1 > 0 && SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  A20 = ibody2 > 0 && SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  const TVector3 G12 = GlobalPoints[2].sub(GlobalPoints[1]);
  // The follower's offset from the cam point, turned from global axes to body 1's and then to the
  // cam's.
  const TVector3 F = A01Cam.T_mul(A10.mul(G12));
  TVector3 P(0.0), m(0.0), d(0.0), point1(0.0), point2(0.0), n(0.0);
  double b = 0;
  if (SimPistonType != model::pistonPlane) {
    double py = 0, pz = 0, my = 0, mz = 0;
    if (!SimCamProfile->ProjectPoint(F._[2], F._[3], py, pz, my, mz)) return;
    P = TVector3(0, py, pz);
    m = TVector3(0, my, mz);
    d = F.sub(P);
    b = d.mul(m);
    point1 = LocalPoints[1].add(A01Cam.mul(P));
    if (Unilateral && b >= Radius && time) return;
    point2 = LocalPoints[2];
  } else {
    // The follower plane's normal in cam axes, flattened into the profile's plane. If it is
    // parallel to the cam's axis nothing is left to normalise, hence the exit.
    TVector3 e = A01Cam.T_mul(A10.mul(A20.T_mul(Normals[2])));
    e._[1] = 0;
    if (e.abs() == 0) return;
    e = e.mul(1.0 / e.abs());
    double py = 0, pz = 0, my = 0, mz = 0;
    // Without a profile point there is no distance, no normal speed and no
    // force: neither friction nor a Jacobian in this evaluation.
    if (!SimCamProfile->FindMinDistToLine(F._[2], F._[3], e._[2], e._[3], py, pz, my, mz)) return;
    P = TVector3(0, py, pz);
    m = e.mul(-1.0);
    d = F.sub(P);
    b = d.mul(m);
    point1 = LocalPoints[1].add(A01Cam.mul(P));
    if (Unilateral && b >= 0 && time) return;
    // Stepping back by d from the follower's point lands on the profile point, so both bodies are
    // loaded at the same place.
    point2 = LocalPoints[2].sub(A20.mul(A10.T_mul(A01Cam.mul(d))));
  }
  n = A10.T_mul(A01Cam.mul(m));
  const TVector3 vrel =
      ContactBodyVeloc(SimBody2, ibody2, point2).sub(ContactBodyVeloc(SimBody1, ibody1, point1));
  const double vn = time ? vrel.mul(n) : 0.0;
  const double gap = SimPistonType == model::pistonPlane ? b : b - Radius;
  // Negative gap is penetration and negative vn is approach. With gap -0.001, ncStiffness 1e6, vn
  // -0.1 and ncDamping 100 the force is 1000 + 10 = 1010.
  const double f = -gap * ncStiffness - vn * ncDamping;
  if (f < 0 && Unilateral && time) return;
  Force = n.mul(f);
  NormalForce = Force;
  if (SimPistonType != model::pistonRoller && FrictionData.KFriction > 0 && time) {
    if (!flags.ReplayingResults) {
      const TVector3 w = vrel.sub(n.mul(vn));
      FrictionData.NForce = std::fabs(f);
      FrictionData.CurtV = A20.mul(w);
      if (RollingType) {
        // The force is KFriction times the normal force above a sliding speed of 0.01 and falls
        // linearly to zero below it, which avoids a division by zero. With KFriction 0.2 and force
        // 1000 it is 200 at speed 0.5 and 100 at 0.005. Overwriting ffr is harmless because
        // KFriction holds the coefficient.
        ffr = -FrictionData.KFriction * FrictionData.NForce / std::max(w.abs(), 0.01);
        FrictionData.FrictionFrc = FrictionData.CurtV.mul(ffr);
      } else {
        // The offset without its normal part, in body 2's axes, so that the grip law sees only
        // tangential travel.
        FrictionData.CurtR = A20.mul(G12.sub(n.mul(b)));
        FrictionData.ComputeFrictionForce();
      }
    }
    FrictionForce = A20.T_mul(FrictionData.FrictionFrc);
    Force = Force.add(FrictionForce);
  }
  if (fStiff && flags.UseJacobians && !flags.ReplayingResults && time) {
    double GAlpha = 0, GAlpha2 = 0;
    bool keep = false;
    ContactTreeWeights(*this, GAlpha, GAlpha2, keep);
    const double g = GAlpha * ncDamping + GAlpha2 * ncStiffness;
    const TVector3 r = ContactBodyPoint(SimBody1, ibody1, point1);
    const TMatrix3 R = numerics::VectorTilda(r);
    // A gripping point resists motion in every direction, a sliding one or a roller only along n.
    // The arms are global positions, so the rotation blocks refer to the global origin.
    if (FrictionData.fGrip) {
      J11[1][1] = J11[1][1].add(TMatrix3(1.0).mul(g));
      J11[1][2] = J11[1][2].sub(numerics::VectorTilda(r.mul(g)));
      J11[2][2] = J11[2][2].sub(R.mul(R).mul(g));
    } else {
      const TVector3 q = r.x(n);
      J11[1][1] = J11[1][1].add(numerics::OuterProduct(n, n).mul(g));
      J11[1][2] = J11[1][2].add(numerics::OuterProduct(n, q).mul(g));
      J11[2][2] = J11[2][2].add(numerics::OuterProduct(q, q).mul(g));
    }
    J11[2][1] = J11[1][2].T();
    if (!flags.DoParallelForce) StdAddJM2Bodies();
  }
  rCont0 = ContactBodyPoint(SimBody1, ibody1, point1);
  ForceComputed = true;
  // In parallel mode the loads are only stored, together with their points, and not put on the
  // bodies here.
  if (flags.DoParallelForce) {
    GlobalPoints[2] = rCont0;
    Points[1] = point1;
    Points[2] = point2;
  } else {
    AddForce(Force, Moments[1], Moments[2], point1, point2, false);
  }
}

}  // namespace zq::sim
