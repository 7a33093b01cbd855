/*
 * Computes contact forces for a pair of gear wheels, a rack with its pinion and the two strands of
 * a chain, from how far the motions of the two bodies disagree. CalcInitialValues fixes the
 * reference geometry at simulation start, Compute derives trial angles from the committed ones and
 * a spring-damper force from them, and UpDateParams commits the angles at step end. In a parallel
 * force pass Compute stores the force without applying it, and AddForceWithoutComputing applies
 * the stored one. When Jacobians are wanted, Compute also builds a block from the contact
 * direction and point.
 */
#include "sim/forcelaws/GearPairs.h"

#include <algorithm>
#include <cmath>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/forces/GearGeometry.h"
#include "numerics/DyxSt.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGearing.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double DegToRad = 0.017453292519943295;

// arcsin of a dot product of unit vectors that rounding may push past 1.
double SafeArcSin(double s) { return std::asin(std::clamp(s, -1.0, 1.0)); }

TMatrix3 Outer(const TVector3& a, const TVector3& b) {
  TMatrix3 m(0.0);
  m.is_v_vT(a, b);
  return m;
}

// The contact block of a force along the unit direction n at the global
// point p: Q*[n nT, n gT; g nT, g gT] with g = p x n.
TJacobiBlock ContactBlock(double Q, const TVector3& n, const TVector3& p) {
  const TVector3 g = p.x(n);
  TJacobiBlock K{};
  K[1][1] = Outer(n, n).mul(Q);
  K[1][2] = Outer(n, g).mul(Q);
  K[2][2] = Outer(g, g).mul(Q);
  K[2][1] = K[1][2].T();
  return K;
}

// A missing body counts as fixed and gives zero velocity.
TVector3 PointVelocity(const TSimCustomBody* Body, const TVector3& rho) {
  TVector3 v(0.0);
  if (Body) Body->GetBodyVeloc(rho, v, 0, false);
  return v;
}

bool Finite(const TVector3& v) { return std::isfinite(v._[1]) && std::isfinite(v._[2]) && std::isfinite(v._[3]); }

}  // namespace

// ---------------------------------------------------------------- base

TSimCustomGearing::TSimCustomGearing(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  OnSingleStepEnd = [this] { UpDateParams(); };
  OnSimulationStarts = [this] { CalcInitialValues(); };
}

TSimCustomGearing::~TSimCustomGearing() = default;

namespace {

template <class TCut>
std::unique_ptr<TSimCutJoint> NewCutJoint(model::TBasicElement* AParent, TSimBiLinkElement* Owner) {
  auto cut = std::make_unique<TCut>(AParent);
  cut->SetOwner(Owner);
  return cut;
}

}  // namespace

void TSimCustomGearing::ComputeResults() {
  if (!Parent || Parent->NResults() <= 0) return;
  Parent->AddResults();
  if (!Parent->Results.empty() && !Parent->Results[0].empty()) Parent->Results[0].back() = float(ValueF);
}

// For other kinds of calculation the gear pair leaves out backlash and the radial tooth force, and
// no Jacobian is built.
bool TSimCustomGearing::TimeIntegration() { return CalculationKind == 0; }

bool TSimCustomGearing::JacobianWanted() const {
  return Stiff() && UseJacobians && !ResultReplay && TimeIntegration();
}

double TSimCustomGearing::ContactWeight() const {
  TTreeInfo* tree = beTreeInfo();
  const double a = tree ? tree->_GAlpha() : 0.0, a2 = tree ? tree->_GAlpha2() : 0.0;
  return a * ncDamping + a2 * ncStiffness;
}

void TSimCustomGearing::HandBlockToBodies(const TJacobiBlock& K) {
  TJacobiBlock coupling{};
  AddJacobianToBodies(SimBody1, ibody1, isubs1, SkipJacobian1, SimBody2, ibody2, isubs2, SkipJacobian2, K, coupling);
}

// ---------------------------------------------------------------- gear pair

TSimGearing::TSimGearing(model::TBasicElement* AParent) : TSimCustomGearing(AParent) {
  if (auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent)) Owner = dynamic_cast<model::TGearingFRC*>(sf->SFrcData());
  Plane = true;
  Moments[1] = Moments[2] = TVector3(0.0);
  if (!Owner) return;
  jGearing = NewCutJoint<TSimCutGearing>(AParent, this);
  ChainGear = Owner->Is<model::TChainGearFrc>();
  e1 = Owner->Vectors[1];
  e2 = Owner->Vectors[2];
  AddToRefreshStringList(Owner->cStiffness, &ncStiffness);
  AddToRefreshStringList(Owner->cDamping, &ncDamping);
  AddToRefreshStringList(Owner->GearRatio, &nGearRatioInv);
  AddToRefreshStringList(Owner->Clearance, &nclearance);
  AddToRefreshStringList(Owner->GearAngle, &nGearAngleD);
  AddToRefreshStringList(Owner->FrictionAngle, &nFrictionAngleD);
}

void TSimGearing::RefreshExpressions(bool ForcesOnly) {
  TSimCustomGearing::RefreshExpressions(ForcesOnly);
  // The input ratio is inverted: 2 gives nGearRatio 0.5, so rad2 becomes half of rad1. Zero stays
  // zero, and CalcInitialValues turns it into an error.
  nGearRatio = nGearRatioInv == 0 ? 0.0 : 1.0 / nGearRatioInv;
  nGearAngle = nGearAngleD * DegToRad;
  nFrictionAngle = nFrictionAngleD * DegToRad;
  extgearing = Owner && Owner->ExternalGearing && !ChainGear;
}

void TSimGearing::CalcInitialValues() {
  // Finds for both wheels the unit direction from centre to contact and the pitch radius, which
  // Compute relies on. For parallel axes u1 first points from wheel 1 towards wheel 2 and u2 back;
  // Reverse1 and Reverse2 record flips so that Compute can rebuild the same directions from the
  // axes.
  ComputePositions(true, true);
  AC20 = A20;
  ValueF = ValueX = ValueV = 0;
  if (nGearRatio == 0) {
    SimulationErrorCode = 61;
    return;
  }
  const TVector3 d = GlobalPoints[2].sub(GlobalPoints[1]);
  const TVector3 a1 = A10.T_mul(e1);
  TVector3 a2 = A20.T_mul(e2);
  Plane = a1.x(a2).abs() < 1e-6;
  if (!Plane) extgearing = true;
  if (Plane && a1 * a2 < 0) {
    a2 = a2.mul(-1.0);
    e2 = e2.mul(-1.0);
  }
  Normal = d.x(a1).Normalized();
  TVector3 u1 = a1.x(Normal).Normalized();
  TVector3 u2 = Normal.x(a2).Normalized();
  Reverse1 = Reverse2 = false;
  double c = u1 * d;
  if (c < 0) {
    u1 = u1.mul(-1.0);
    Reverse1 = true;
    c = -c;
  }
  double s = u2 * d;
  if (s > 0) {
    u2 = u2.mul(-1.0);
    Reverse2 = true;
    s = -s;
  }
  if (!Plane) {
    const TVector3 v1 = u1, v2 = u2;
    model::PointRadiiToPitchPoint(d, a1, a2, u1, c, u2, s);
    if (!(u1 == v1)) Reverse1 = !Reverse1;
    if (!(u2 == v2)) Reverse2 = !Reverse2;
  }
  // Parallel axes: the centres' distance across the axes (an offset along
  // them is no part of it; one too small to change the distance leaves it
  // as it is).
  double dist2 = d.abs2(), dist = d.abs();
  if (const double along = Plane ? model::PartAlongAxis(d, a1) : 0.0; along != 0 && dist2 - along * along != dist2) {
    dist2 = std::max(0.0, dist2 - along * along);
    dist = std::sqrt(dist2);
  }
  if (extgearing) {
    // For parallel axes with centres 0.3 apart, c is 0.3 and s is -0.3; a ratio of 0.5 gives rad1
    // = 0.09 / 0.45 = 0.2 and rad2 = 0.1, which add up to the distance.
    rad1 = dist2 / (c - s * nGearRatio);
  } else if (nGearRatio > 1) {
    // In internal gearing the radii differ by the centre distance. Distance 0.1 and ratio 3 give
    // 0.05 and 0.15, and the contact lies beyond the smaller wheel's centre, so that wheel's
    // direction is turned round.
    u1 = u1.mul(-1.0);
    rad1 = dist / (nGearRatio - 1);
  } else {
    u2 = u2.mul(-1.0);
    // Equal radii cannot be derived from the centre distance; the formula below would divide by
    // zero.
    if (nGearRatio == 1) {
      SimulationErrorCode = 60;
      return;
    }
    rad1 = dist / (1 - nGearRatio);
  }
  rad2 = rad1 * nGearRatio;
  alpha10 = alpha20 = 0;
  alpha10h = alpha20h = 0;
  ro1c = ro1ch = A10.mul(u1);
  ro2c = ro2ch = A20.mul(u2);
}

void TSimGearing::UpDateParams() {
  alpha10 = alpha10h;
  alpha20 = alpha20h;
  ro1c = ro1ch;
  ro2c = ro2ch;
}

void TSimGearing::Compute() {
  if (!Enabled()) {
    Force = TVector3(0.0);
    ValueF = ValueFr = ValueX = ValueV = 0;
    ForceComputed = false;
    return;
  }
  ComputePositions(true, true);
  AC10 = A20.mul_T(AC20);
  const TMatrix3 A1 = A10, A2 = A20;
  const TVector3 d = GlobalPoints[2].sub(GlobalPoints[1]);
  const TVector3 a1 = A1.T_mul(e1).Normalized();
  Normal = d.x(a1).Normalized();
  const TVector3 n1 = A1.mul(Normal).Normalized(), n2 = A2.mul(Normal).Normalized();
  TVector3 rho1 = e1.x(n1).Normalized(), rho2 = n2.x(e2).Normalized();
  if (Reverse1) rho1 = rho1.mul(-1.0);
  if (Reverse2) rho2 = rho2.mul(-1.0);
  if (!extgearing) {
    if (nGearRatio > 1)
      rho1 = rho1.mul(-1.0);
    else
      rho2 = rho2.mul(-1.0);
  }
  // n1 is perpendicular to the present contact radius, so its product with the committed radius is
  // the sine of the angle turned since the last step. Adding it to the committed angle keeps
  // repeated evaluations from piling up. The turn must stay below a quarter revolution per step,
  // beyond which the arcsine no longer gives the true angle.
  alpha10h = alpha10 + SafeArcSin(n1 * ro1c);
  alpha20h = alpha20 + SafeArcSin(n2 * ro2c);
  ro1ch = rho1;
  ro2ch = rho2;
  // The deflection is the difference of the rolled arcs: with rad1 0.2, alpha10h 0.1, rad2 0.1 and
  // alpha20h 0.21 it is 0.021 - 0.020 = 0.001.
  ValueX = alpha20h * rad2 - alpha10h * rad1;
  ValueFr = 0;
  const bool integrating = TimeIntegration();
  const double b = integrating ? nclearance : 0.0;
  r1cont = LocalPoints[1].add(ro1ch.mul(rad1));
  r2cont = LocalPoints[2].add(ro2ch.mul(rad2));
  if (!(std::fabs(ValueX) > b / 2)) {
    // Within the backlash (or a NaN deflection): no contact.
    ForceComputed = false;
    ValueF = ValueV = 0;
    Force = TVector3(0.0);
  } else {
    ForceComputed = true;
    // Half the clearance lies on either side, so a clearance of 0.0004 leaves 0.0008 of a
    // deflection of 0.001, and the spring force starts from zero at the edge of the gap.
    const double x = ValueX > 0 ? ValueX - b / 2 : ValueX + b / 2;
    const TVector3 v1 = PointVelocity(SimBody1, r1cont), v2 = PointVelocity(SimBody2, r2cont);
    TVector3 g(0.0);
    if (SimBody2) SimBody2->GetBodyPoint(r2cont, g, 0, false);
    GlobalPoints[1] = GlobalPoints[2] = g;
    ValueV = v2.sub(v1) * Normal;
    ValueF = -ncStiffness * x - ncDamping * ValueV;
    Force = Normal.mul(ValueF);
    if (Plane && integrating) {
      // The tooth flank also has a radial part. With 20 degrees in total and a tooth force of 1000
      // it is 364, directed against wheel 2's contact radius.
      ValueFr = std::fabs(ValueF) * std::tan(nGearAngle + nFrictionAngle);
      Force = Force.sub(A2.T_mul(ro2ch.mul(ValueFr)));
    }
    // A NaN or infinite force is dropped here; clearing ForceComputed also keeps the Jacobian and
    // a later AddForceWithoutComputing from using it.
    if (!Finite(Force)) {
      Force = TVector3(0.0);
      ValueF = ValueFr = 0;
      ForceComputed = false;
    }
  }
  Points[1] = r1cont;
  Points[2] = r2cont;
  if (ParallelForcePass())
    Moments[2] = TVector3(0.0);
  else if (ForceComputed)
    AddForce(Force, Moments[1], Moments[1], r1cont, r2cont, false);
  if (ForceComputed && JacobianWanted()) {
    const TVector3 p = (SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0)).add(A1.T_mul(r1cont));
    J11 = ContactBlock(ContactWeight(), Normal, p);
    if (!ParallelForcePass()) HandBlockToBodies(J11);
  }
  AC20 = A2;
}

void TSimGearing::AddForceWithoutComputing() {
  if (Enabled() && ForceComputed) AddForce(Force, Moments[1], Moments[1], r1cont, r2cont, false);
}

// ---------------------------------------------------------------- rack and pinion

TSimRack::TSimRack(model::TBasicElement* AParent) : TSimCustomGearing(AParent) {
  if (auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent))
    Owner = dynamic_cast<model::TRackPinionForce*>(sf->SFrcData());
  fGearingExists = true;
  if (!Owner) return;
  jGearing = NewCutJoint<TSimCutRack>(AParent, this);
  e1 = Owner->Vectors[1];
  e2 = Owner->Vectors[2];
  AddToRefreshStringList(Owner->PinionRadius, &nPinionRadius);
  AddToRefreshStringList(Owner->Clearance, &nclearance);
  AddToRefreshStringList(Owner->cStiffness, &ncStiffness);
  AddToRefreshStringList(Owner->cDamping, &ncDamping);
  AddToRefreshStringList(Owner->GearAngle, &nGearAngleD);
  AddToRefreshStringList(Owner->FrictionAngle, &nFrictionAngleD);
  AddToRefreshStringList(Owner->SectorAngle1, &nSectorAngle1D);
  AddToRefreshStringList(Owner->SectorAngle2, &nSectorAngle2D);
}

void TSimRack::RefreshExpressions(bool ForcesOnly) {
  TSimCustomGearing::RefreshExpressions(ForcesOnly);
  nGearAngle = nGearAngleD * DegToRad;
  nFrictionAngle = nFrictionAngleD * DegToRad;
  nSectorAngle1 = nSectorAngle1D * DegToRad;
  nSectorAngle2 = nSectorAngle2D * DegToRad;
  // No sector given: the pinion is toothed all round.
  if (std::fabs(nSectorAngle1) + std::fabs(nSectorAngle2) < 1e-10) nSectorAngle2 = 2 * M_PI;
}

void TSimRack::CalcInitialValues() {
  ComputePositions(true, true);
  alpha10 = alpha10h = 0;
  ValueF = ValueX = ValueV = 0;
  if (nPinionRadius == 0) {
    SimulationErrorCode = 61;
    return;
  }
  const TVector3 p = GlobalPoints[1].sub(GlobalPoints[2]);
  const TVector3 a1 = A10.T_mul(e1), u = A20.T_mul(e2);
  // Records on which side of the rack axis the pinion sits. In Compute it picks the side of the
  // contact point and the sign of the rolled arc.
  Positive = u.x(a1) * p < 0;
  x0 = p * u;
  ex0 = ex = A10.mul(u).Normalized();
}

void TSimRack::UpDateParams() {
  alpha10 = alpha10h;
  ex0 = ex;
}

void TSimRack::Compute() {
  auto noForce = [this] {
    Force = TVector3(0.0);
    ValueF = ValueX = ValueV = 0;
    ForceComputed = false;
  };
  if (!Enabled()) return noForce();
  ComputePositions(true, true);
  const TMatrix3 A1 = A10, A2 = A20;
  const TVector3 p = GlobalPoints[1].sub(GlobalPoints[2]);
  const TVector3 a1 = A1.T_mul(e1).Normalized(), u = A2.T_mul(e2).Normalized();
  const TVector3 w = u.x(a1).Normalized();
  const double s = p * u;
  ex = A1.mul(u).Normalized();
  // ex is the rack direction seen from the pinion, so its turn about e1 gives the pinion's
  // rotation. This comes before the sector test, so the angle keeps being followed while the
  // toothless part faces the rack.
  alpha10h = alpha10 + SafeArcSin(ex0.x(ex) * e1);
  // The toothed sector of the pinion.
  const double phi = numerics::NormalizeAngle2Pi(alpha10h);
  if ((nSectorAngle1 == 0 && nSectorAngle2 == 0) || phi < nSectorAngle1 || phi > nSectorAngle2) return noForce();
  // Rolling without deflection makes rack travel and rolled arc cancel: radius 0.05 and angle 0.2
  // give an arc of 0.01, so with Positive set a travel of 0.012 leaves 0.002.
  ValueX = Positive ? s - x0 - alpha10h * nPinionRadius : s - x0 + alpha10h * nPinionRadius;
  rcont0 = GlobalPoints[1].add(w.mul(Positive ? nPinionRadius : -nPinionRadius));
  const TVector3 r1 = SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0);
  const TVector3 r2 = SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0);
  q2 = A2.mul(rcont0.sub(r2));
  q1 = A1.mul(rcont0.sub(r1));
  const TVector3 v2 = PointVelocity(SimBody2, q2), v1 = PointVelocity(SimBody1, q1);
  ValueV = A2.mul(v2.sub(v1)) * e2;
  // The signs differ because s runs from rack to pinion, while ValueV is the rack's velocity minus
  // the pinion's; both terms therefore resist the deflection.
  ValueF = ncStiffness * ValueX - ncDamping * ValueV;
  Force = A2.T_mul(e2.mul(ValueF));
  if (!Finite(Force) || !std::isfinite(ValueX)) return noForce();
  ForceComputed = true;
  Points[1] = q1;
  Points[2] = q2;
  if (!ParallelForcePass())
    AddForceToBodies(SimBody1, ibody1, SimBody2, ibody2, Force, TVector3(0.0), TVector3(0.0), q1, q2, false);
  GlobalPoints[2] = r1.add(A1.T_mul(q1));
  if (JacobianWanted()) {
    const TJacobiBlock K = ContactBlock(ContactWeight(), u, GlobalPoints[2]);
    if (!ParallelForcePass()) HandBlockToBodies(K);
  }
}

void TSimRack::AddForceWithoutComputing() {
  if (Enabled() && ForceComputed)
    AddForceToBodies(SimBody1, ibody1, SimBody2, ibody2, Force, TVector3(0.0), TVector3(0.0), q1, q2, false);
}

// ---------------------------------------------------------------- chain gear

TSimChainGear::TSimChainGear(model::TBasicElement* AParent) : TSimCustomGearing(AParent) {
  if (auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent)) Owner = dynamic_cast<model::TChainGearFrc*>(sf->SFrcData());
  OnSimulationEnd = [this] { RestoreInputBodies(); };
  if (!Owner) return;
  jGearing = NewCutJoint<TSimCutChainGear>(AParent, this);
  e1 = Owner->Vectors[1];
  e2 = Owner->Vectors[2];
  AddToRefreshStringList(Owner->cStiffness, &ncStiffness);
  AddToRefreshStringList(Owner->cDamping, &ncDamping);
}

TSimChainGear::~TSimChainGear() { RestoreInputBodies(); }

void TSimChainGear::RefreshExpressions(bool ForcesOnly) {
  TSimCustomGearing::RefreshExpressions(ForcesOnly);
  if (!Owner) return;
  Owner->RefreshNumeric();
  nGearRatio = Owner->Radii[2] != 0 ? Owner->Radii[1] / Owner->Radii[2] : 0.0;
}

// Compute takes the centre distance and strand directions from Owner, whose RefreshNumeric works
// on the input model. The input bodies are therefore moved to the simulated pose before Owner is
// refreshed, and they stay there until RestoreInputBodies runs.
void TSimChainGear::PlaceInputBodies() {
  model::TBiLinkElement* link = Owner ? Owner->Parent() : nullptr;
  if (!link) return;
  model::TBody* bodies[2] = {link->Body1(), link->Body2()};
  TSimCustomBody* sims[2] = {SimBody1, SimBody2};
  // The input pose is saved on the first call; saving again later would store a simulated pose in
  // its place.
  if (!fSaved) {
    for (int i = 0; i < 2; ++i)
      if (bodies[i]) {
        fSavedPosition[i] = bodies[i]->Position;
        fSavedOrientation[i] = bodies[i]->Orientation;
      }
    fSaved = true;
  }
  for (int i = 0; i < 2; ++i) {
    if (!bodies[i] || !sims[i] || bodies[i] == model::Base0Body || bodies[i] == model::ExternalBody) continue;
    // The input model and the simulation hold the rotation the opposite way round, hence the
    // transpose.
    bodies[i]->Orientation = sims[i]->GetAi0Body().T();
    bodies[i]->Position = sims[i]->GetRi0Body();
  }
  Owner->RefreshNumeric();
}

void TSimChainGear::RestoreInputBodies() {
  if (!fSaved) return;
  // Clearing the flag first makes a second call, such as the destructor's after the end of the
  // simulation, do nothing.
  fSaved = false;
  model::TBiLinkElement* link = Owner ? Owner->Parent() : nullptr;
  if (!link) return;
  model::TBody* bodies[2] = {link->Body1(), link->Body2()};
  for (int i = 0; i < 2; ++i)
    if (bodies[i] && bodies[i] != model::Base0Body && bodies[i] != model::ExternalBody) {
      bodies[i]->Position = fSavedPosition[i];
      bodies[i]->Orientation = fSavedOrientation[i];
    }
  Owner->RefreshNumeric();
}

void TSimChainGear::CalcInitialValues() {
  Angle1 = Angle2 = 0;
  if (!Owner) return;
  ComputePositions(true, true);
  PlaceInputBodies();
  r120 = Owner->r12;
  n1 = A10.mul(Owner->LocalEX);
  n2 = A20.mul(Owner->LocalEX);
  // n1 and n2 are LocalEX fixed in the bodies, so at the start their products with EX and EZ in
  // Compute are 1 and 0, which is an angle of a quarter turn.
  Angle10 = Angle20 = M_PI / 2;
  Angle1 = Angle2 = cAngle1 = cAngle2 = M_PI / 2;
}

void TSimChainGear::UpDateParams() {
  Angle1 = cAngle1;
  Angle2 = cAngle2;
}

void TSimChainGear::Compute() {
  Force = TVector3(0.0);
  ValueF = ValueX = ValueV = 0;
  fStrandCount = 0;
  ForceComputed = false;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) J11[i][j] = TMatrix3(0.0);
  if (!Enabled() || !Owner) return;
  ComputePositions(true, true);
  PlaceInputBodies();
  const TMatrix3 A1 = A10, A2 = A20;
  const TVector3 EX = Owner->LocalEX, EY = Owner->LocalEY, EZ = Owner->LocalEZ;
  const TVector3 m1 = A1.T_mul(n1), m2 = A2.T_mul(n2);
  // Taking the value nearest to the committed angle lets the angles run on past a full turn.
  cAngle1 = numerics::ArcTan2NearReference(m1 * EX, m1 * EZ, Angle1);
  cAngle2 = numerics::ArcTan2NearReference(m2 * EX, m2 * EZ, Angle2);
  if (DiagnosticValues.size() < 3) DiagnosticValues.resize(3, 0.0);
  DiagnosticValues[1] = cAngle1 - Angle10;
  DiagnosticValues[2] = cAngle2 - Angle20;
  const double R1 = Owner->Radii[1], R2 = Owner->Radii[2];
  const TVector3 delta = EX.mul(Owner->r12 - r120);
  const TVector3 o1 = SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0);
  const TVector3 o2 = SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0);
  const bool jacobian = JacobianWanted();
  const double Q = jacobian ? ContactWeight() : 0.0;
  for (int strand = 1; strand <= 2; ++strand) {
    const TVector3 f = strand == 1 ? Owner->eF1 : Owner->eF2;
    const double sigma = strand == 1 ? 1.0 : -1.0;
    // The stretch is the change of centre distance along the strand plus the difference of the
    // wound arcs, which has opposite signs on the two strands. With radii 0.1 and 0.2 turned by
    // 0.05 and 0.02 the arcs are 0.005 and 0.004, so strand 1 stretches by 0.001 while strand 2
    // goes slack.
    const double eps = f * delta + sigma * (R1 * (cAngle1 - Angle10) - R2 * (cAngle2 - Angle20));
    if (!(eps > 0)) continue;  // slack
    // The radius to the tangent point is perpendicular to the strand and mirrored for the second
    // one.
    const TVector3 t = strand == 1 ? f.x(EY) : EY.x(f);
    const TVector3 e = LocalPoints[1].add(A1.mul(t).mul(R1));
    const TVector3 g = LocalPoints[2].add(A2.mul(t).mul(R2));
    const double rate = f * PointVelocity(SimBody1, e).sub(PointVelocity(SimBody2, g));
    const double T = ncStiffness * eps + ncDamping * rate;
    // A stretched strand can be closing so fast that damping outweighs the spring: a spring part
    // of 100 and a damping part of -200 would push, so the strand carries nothing. NaN fails the
    // test too.
    if (!(T > 0) || !std::isfinite(T)) continue;  // a chain does not push
    Force = f.mul(T);
    // These fields describe the last taut strand of the loop; when both are taut, the full load is
    // the sum of the records in fStrands.
    ValueF = T;
    ValueX = eps;
    ValueV = rate;
    ForceComputed = true;
    fStrands[fStrandCount++] = {Force, e, g};
    if (!ParallelForcePass())
      AddForceToBodies(SimBody1, ibody1, SimBody2, ibody2, Force, TVector3(0.0), TVector3(0.0), e, g, false);
    GlobalPoints[1] = o1.add(A1.T_mul(e));
    GlobalPoints[2] = o2.add(A2.T_mul(g));
    if (jacobian) {
      r1 = GlobalPoints[1];
      const TJacobiBlock K = ContactBlock(Q, f, r1);
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) J11[i][j] = J11[i][j].add(K[i][j]);
    }
  }
  if (jacobian && fStrandCount > 0 && !ParallelForcePass()) HandBlockToBodies(J11);
}

void TSimChainGear::AddForceWithoutComputing() {
  if (!Enabled()) return;
  // Compute empties the strand records before anything else, so a chain with both strands slack
  // adds nothing here.
  for (int i = 0; i < fStrandCount; ++i)
    AddForceToBodies(SimBody1, ibody1, SimBody2, ibody2, fStrands[i].F, TVector3(0.0), TVector3(0.0), fStrands[i].e,
                     fStrands[i].g, false);
}

// ---------------------------------------------------------------- factory

TSimBasicElement* NewSimGearPair(model::TSpecialFrc& Element) {
  // A type not handled here gives null, which the caller has to expect.
  switch (Element.SFrcType()) {
    case model::sfrcGearing: return new TSimGearing(&Element);
    case model::sfrcRack: return new TSimRack(&Element);
    case model::sfrcChainGear: return new TSimChainGear(&Element);
    default: return nullptr;
  }
}

}  // namespace zq::sim
