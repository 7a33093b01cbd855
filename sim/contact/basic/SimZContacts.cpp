/*
 * Presses a sphere or the rim of a circle on body 1 against a surface z(x, y) on body 2 and adds
 * the resulting forces. The base class answers surface queries in body 2's axes, as height and
 * slopes or as penetration into a polyhedral surface. The sphere looks for the foot point of its
 * centre; the circle refines the minima of the gap along its rim, and on a polyhedral surface
 * stores them as contact points that keep their friction state between evaluations. StartCompute
 * opens an evaluation by clearing the old results and refreshing the matrices. PrepareZSurface
 * must run before the stored points are used, as it builds the polyhedral data and the circle's
 * key points.
 */
#include "sim/contact/basic/SimZContacts.h"

#include <cmath>
#include <numbers>

#include "graphics/GraphicObject.h"
#include "graphics/NonRegularZSurface.h"
#include "model/forces/ContactZSurface.h"
#include "sim/contact/basic/ContactVectors.h"
#include "sim/contact/pointsets/ZCircleContactPoints.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

bool ZSurfacesRecalculatedInRun = false;

namespace {

constexpr double Pi = std::numbers::pi;
// The height of a missing surface: nothing touches it.
constexpr double NoSurfaceHeight = -1e10;
// The penetration the surface answers for a point with no face within the
// gap below it (1e10), with a margin.
constexpr double NoFaceWithinGap = 1e9;

// The angular distance of two angles, at most pi.
double AngularDistance(double a, double b) {
  // Both angles must lie within the same turn. For 350 and 10 degrees the difference 340 becomes
  // 20.
  const double d = std::fabs(a - b);
  return d > Pi ? 2 * Pi - d : d;
}

}  // namespace

// ---------------------------------------------------------------- Z contact

TSimZContact::TSimZContact(model::TBasicElement* AParent, int SurfaceIndex)
    : TSimBasicContact(AParent), cindex(SurfaceIndex) {
  ZData = dynamic_cast<model::TZContact*>(Owner);
  if (ZData && isubsParent != 0 && AParent) {
    TSimSubsystem* sub = GetSimSubsystem(isubsParent);
    const int kind = ZData->FunctionDescription();
    if ((sub && sub->NumericEquations()) || kind == model::fdExpression) {
      if (kind == model::fdExpression) {
        // A text that does not compile leaves the surface without a source.
        try {
          ZData->InitRapidParser();
        } catch (...) {
          ZData->Surface.EvaluatorList.reset();
        }
      } else if (kind == model::fdExternal && sub) {
        fExternalZContact = reinterpret_cast<TExternalZContact>(sub->GetExternalFunction(ZData->ContactFunction()));
      }
    }
  }
  OnSimulationStarts = [this] { PrepareZSurface(); };
}

int TSimZContact::FunctionDescription() const { return ZData ? ZData->FunctionDescription() : 0; }

graphics::TGraphicObject* TSimZContact::PolyhedralObject() const {
  if (!ZData || ZData->FunctionDescription() != model::fdPolyGO || !graphics::OwnerGraphicObjectAt) return nullptr;
  return graphics::OwnerGraphicObjectAt(ZData->ElOwner(), ZData->PolyGOIndex());
}

// The sources are tried in order: polyhedral object, the subsystem's procedure, external function,
// compiled text; a compiled text rules out the subsystem's procedure. With no source the initial
// zeros stand, a flat plane at height 0, whereas a polyhedral kind without data answers
// NoSurfaceHeight.
void TSimZContact::GetZFunction(double X, double Y, double& Z, double& Dzx, double& Dzy) {
  Z = Dzx = Dzy = 0;
  const int kind = FunctionDescription();
  TSimSubsystem* sub = GetSimSubsystem(isubsParent);
  const bool compiled = ZData && ZData->Surface.EvaluatorList;
  if (kind == model::fdPolyGO) {
    graphics::TGraphicObject* go = PolyhedralObject();
    const graphics::TContNonRegularZSurfaceData* data = go ? go->ContNonRegularZSurfaceData() : nullptr;
    if (!data) {
      Z = NoSurfaceHeight;
      return;
    }
    const TVector3 q = go->GetgoOrientation().T_mul(TVector3(X, Y, 0.0).sub(go->GetgoPosition()));
    data->GetZandGradientByXY(q._[1], q._[2], Z, Dzx, Dzy);
  } else if (sub && !sub->NumericEquations() && sub->ssAllProc.DoZFunc && !compiled) {
    sub->ssAllProc.DoZFunc(cindex, isubsParent, X, Y, &Z, &Dzx, &Dzy);
  } else if (fExternalZContact) {
    fExternalZContact(isubsParent, X, Y, &Z, &Dzx, &Dzy);
  } else if (compiled) {
    model::TZSurfaceFunction& s = ZData->Surface;
    constexpr double h = 1e-6;
    Z = s.Evaluate(0, X, Y);
    // Central differences: for Z = X * X at X = 3 the two values differ by 12h, and dividing by 2h
    // gives 6.
    Dzx = (s.Evaluate(0, X + h, Y) - s.Evaluate(0, X - h, Y)) / (2 * h);
    Dzy = (s.Evaluate(0, X, Y + h) - s.Evaluate(0, X, Y - h)) / (2 * h);
    s.CurrentP1 = X;
    s.CurrentP2 = Y;
  }
  // A value that is not a number is no surface at all.
  if (!std::isfinite(Z) || !std::isfinite(Dzx) || !std::isfinite(Dzy)) {
    Z = NoSurfaceHeight;
    Dzx = Dzy = 0;
  }
}

bool TSimZContact::GetPenetration(const TVector3& aPoint, double& aPenetration, TVector3& aNormal,
                                  bool aNeedDetermineContactMaterial, std::string& aContactMaterial,
                                  double aMaximumZGap) {
  graphics::TGraphicObject* go = PolyhedralObject();
  const graphics::TContNonRegularZSurfaceData* data = go ? go->ContNonRegularZSurfaceData() : nullptr;
  if (!data) {
    // This answer lies above NoFaceWithinGap, so the search over the key points drops it.
    aPenetration = 1e10;
    aNormal = TVector3(0.0);
    return false;
  }
  const TMatrix3 A = go->GetgoOrientation();
  const TVector3 q = A.T_mul(aPoint.sub(go->GetgoPosition()));
  const bool r =
      data->GetPenetration(q, aPenetration, aNormal, aNeedDetermineContactMaterial, aContactMaterial, aMaximumZGap);
  if (r) aNormal = A.mul(aNormal);
  return r;
}

void TSimZContact::GetCaterpilarPenetration(const TVector3& ar, const TMatrix3& aA01,
                                            const std::vector<TVector3>& aCaterpillarPoint,
                                            std::vector<TVector3>& aContactPoint) {
  aContactPoint.resize(aCaterpillarPoint.size());
  for (size_t i = 0; i < aCaterpillarPoint.size(); ++i) {
    const TVector3 p = ar.add(aA01.mul(aCaterpillarPoint[i]));
    double d = 0;
    TVector3 n(0.0);
    std::string material;
    TVector3 c = p;
    // A negative d means the point is below the surface, and p - n * d lifts it out: d = -0.02
    // with n = (0, 0, 1) raises it by 0.02. Other points stay where they are.
    if (GetPenetration(p, d, n, false, material, 0) && d < 0 && IsFiniteVector(n)) c = p.sub(n.mul(d));
    aContactPoint[i] = aA01.T_mul(c.sub(ar));
  }
}

void TSimZContact::PrepareZSurface() {
  if (FunctionDescription() != model::fdPolyGO) return;
  graphics::TGraphicObject* go = PolyhedralObject();
  if (go && (go->NeedRecalcZSurfaces() || !go->ContNonRegularZSurfaceData())) {
    go->CalculateRegularZSurfaceData();
    ZSurfacesRecalculatedInRun = true;
  }
}

bool TSimZContact::StartCompute() {
  ForceComputed = false;
  Delta = 0;
  // Cleared before the test of Enabled, so a disabled element reports zeros rather than its last
  // forces.
  ClearContactResults();
  if (!Enabled()) return false;
  UpdateMatrices();
  return true;
}

// ---------------------------------------------------------------- sphere

TSimZSphereContact::TSimZSphereContact(model::TBasicElement* AParent, int SurfaceIndex)
    : TSimZContact(AParent, SurfaceIndex) {}

void TSimZSphereContact::RefreshExpressions(bool ForcesOnly) {
  TSimZContact::RefreshExpressions(ForcesOnly);
  auto* s = dynamic_cast<model::TContZSphere*>(Owner);
  if (!s) return;
  radius = ExpressionValue(s->Radius());
  SetOmStarFromRadius(radius);
  for (int k = 1; k <= 3; ++k) roc._[k] = ExpressionValue(s->GetCenterPoint(k));
}

void TSimZSphereContact::Compute() {
  if (!StartCompute()) return;
  const TVector3 r1 = BodyPoint(1, roc);
  const TVector3 c = A20.mul(r1.sub(BodyOrigin(2)));
  // The foot point: the surface point whose normal passes through the
  // centre.
  TVector3 s(c._[1], c._[2], 0.0);
  TVector3 m(0, 0, 1);
  FootPointPasses = 0;
  for (int pass = 0; pass <= 20; ++pass) {
    ++FootPointPasses;
    double Z = 0, zx = 0, zy = 0;
    GetZFunction(s._[1], s._[2], Z, zx, zy);
    s._[3] = Z;
    m = SafeUnit(TVector3(-zx, -zy, 1.0));
    // e is the signed distance from the centre to the tangent plane at s, so the next x and y are
    // the centre's projection on that plane. For the slope Z = X and a centre at (0, 0, 1), e is
    // -0.707 and x becomes 0.5, the true foot point; the second pass changes nothing and ends the
    // loop.
    const double e = m.mul(s.sub(c));
    const double x = c._[1] + m._[1] * e, y = c._[2] + m._[2] * e;
    const double change = std::fabs(x - s._[1]) + std::fabs(y - s._[2]);
    s._[1] = x;
    s._[2] = y;
    // Written as a negation so that a change that is not a number also ends the loop.
    if (!(change >= radius * 1e-7)) break;
  }
  success = true;
  xold = s._[1];
  yold = s._[2];
  // The centre on the surface has no direction of its own: the surface's.
  TVector3 n = c.sub(s).abs() > 0 ? SafeUnit(c.sub(s)) : m;
  // The normal must point out of the surface even when the centre has sunk below it. With radius
  // 0.5 and the centre 0.1 below, h is -0.1 and Delta 0.6.
  if (n._[3] < 0) n = n.mul(-1.0);
  n0 = A20.T_mul(n);
  const double h = A20.T_mul(c.sub(s)).mul(n0);
  if (!(h <= radius) || !IsFiniteVector(n0)) return;
  Delta = radius - h;
  double f = (radius - h) * ncStiffness;
  if (ncDamping > 0 || ffr0 > 0) {
    // The sphere's velocity at the contact point: that of the centre plus the rotation acting on
    // the arm from the centre to the surface. Friction needs it too, hence the test of ffr0.
    const TVector3 v1 = BodyVeloc(1, roc).add(BodyOmega(1).x(n0.mul(-radius)));
    v21 = ibody2 < 1 ? v1 : v1.sub(BodyVeloc(2, s));
    f -= ncDamping * v21.mul(n0);
  } else {
    v21 = TVector3(0.0);
  }
  // The damper may not turn the contact into a pull when the bodies separate fast.
  if (f < 0) return;
  r1cont = A10.T_mul(roc).sub(n0.mul(radius));
  r2cont = r1cont.add(BodyOrigin(1)).sub(BodyOrigin(2));
  AddForces(f);
  ForceComputed = true;
}

// ---------------------------------------------------------------- circle

TSimZCircleContact::TSimZCircleContact(model::TBasicElement* AParent, int SurfaceIndex)
    : TSimZContact(AParent, SurfaceIndex) {
  auto* data = dynamic_cast<model::TContZCircle*>(Owner);
  fContactPointType =
      data && data->FunctionDescription() == model::fdPolyGO ? cptMultipointContact : cptSinglePointContact;
  // A sixth of the subsystem's weight: a mass of 600 gives 981.
  if (TSimSubsystem* sub = GetSimSubsystem(isubs1); sub && isubs1 != 0) ConstantNormal = sub->TotalMass() * 9.81 / 6;
  CircleNormal = data ? data->CircleNormal() : TVector3(1, 0, 0);
  if (CircleNormal.abs() > 0 && IsFiniteVector(CircleNormal)) {
    NPoints = 30;
    aPoints.assign(size_t(NPoints), 0.0);
    pPoints.assign(size_t(NPoints), 0.0);
    CircleNormal = CircleNormal.mul(1.0 / CircleNormal.abs());
    // t gets a zero where CircleNormal has none, so the two cannot be parallel and their cross
    // product is not zero. For (1, 0, 0), t is (0, 1, 1) and Tau[1] is (0, -0.707, 0.707).
    TVector3 t(1, 1, 1);
    for (int k = 1; k <= 3; ++k)
      if (CircleNormal._[k] != 0) {
        t._[k] = 0;
        break;
      }
    Tau[1] = SafeUnit(CircleNormal.x(t));
    Tau[2] = CircleNormal.x(Tau[1]);
  } else {
    CircleNormal = TVector3(0.0);
    SetEnabled(false);
  }
  if (fContactPointType == cptMultipointContact) {
    // This interval is not searched: ComputeMultiPoint must call Init with a bracket and a
    // function before each use, as there is no function yet.
    fGoldenRatioMethod =
        std::make_unique<numerics::TGoldenRatioMethod>(0.0, 1.0, numerics::ogMinimum, nullptr, 0.001);
    fContactPointList = std::make_unique<TContactPointList>();
    OnSingleStepEnd = [this] { SingleStepEnd(); };
  } else if (fContactPointType == cptPolylineContact) {
    fContactPointList = std::make_unique<TContactPointList>();
  }
}

TSimZCircleContact::~TSimZCircleContact() = default;

void TSimZCircleContact::RefreshExpressions(bool ForcesOnly) {
  TSimZContact::RefreshExpressions(ForcesOnly);
  auto* s = dynamic_cast<model::TContZSphere*>(Owner);
  if (!s) return;
  Radius = ExpressionValue(s->Radius());
  SetOmStarFromRadius(Radius);
  for (int k = 1; k <= 3; ++k) Roc._[k] = ExpressionValue(s->GetCenterPoint(k));
}

void TSimZCircleContact::PrepareZSurface() {
  TSimZContact::PrepareZSurface();
  if (fContactPointList) InitKeyPoints();
  LastStepTime = LocalT();
}

void TSimZCircleContact::InitKeyPoints() {
  // The coordinate axis least aligned with the circle's axis, made
  // perpendicular to it.
  const TVector3 axes[3] = {TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
  int best = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(axes[k].mul(CircleNormal)) < std::fabs(axes[best].mul(CircleNormal))) best = k;
  fXVector = SafeUnit(axes[best].extract(CircleNormal));
  fYVector = SafeUnit(CircleNormal.x(fXVector));
  for (int i = 0; i < 36; ++i) {
    TZCircleKeyPoint& k = fKeyPoints[i];
    k.Phi = i / 36.0 * 2 * Pi;
    k.LocalPoint = KeyCirclePoint(k.Phi);
    k.Active = true;
  }
  if (fContactPointList)
    for (int i = 0; i < fContactPointList->Count(); ++i) {
      TContactPoint* p = fContactPointList->Get(i);
      p->SafeMode = false;
      p->DivergeIndex = 0;
    }
}

TVector3 TSimZCircleContact::KeyCirclePoint(double Phi) const {
  return Roc.add(fXVector.mul(Radius * std::cos(Phi)).add(fYVector.mul(Radius * std::sin(Phi))));
}

// The angle here counts from Tau[1], that of KeyCirclePoint from fXVector, so an angle of one
// cannot be passed to the other.
TVector3 TSimZCircleContact::RCircle(double Phi, bool inSC0) const {
  const TVector3 p = Roc.add(Tau[1].mul(Radius * std::cos(Phi)).add(Tau[2].mul(Radius * std::sin(Phi))));
  return inSC0 ? BodyPoint(1, p) : p;
}

TVector3 TSimZCircleContact::ToBody2(const TVector3& Global) const {
  return ibody2 < 1 ? Global : A20.mul(Global.sub(BodyOrigin(2)));
}

double TSimZCircleContact::DeltaZ(double Phi, double& Dzx, double& Dzy) {
  const TVector3 p = ToBody2(RCircle(Phi, true));
  double Z = 0;
  GetZFunction(p._[1], p._[2], Z, Dzx, Dzy);
  // Left for the caller as a side effect: SurfacePoint belongs to the last angle evaluated.
  SurfacePoint = TVector3(p._[1], p._[2], Z);
  return p._[3] - Z;
}

double TSimZCircleContact::KeyPenetration(double Phi) {
  double d = 1e10;
  TVector3 n(0.0);
  std::string material;
  GetPenetration(ToBody2(BodyPoint(1, KeyCirclePoint(Phi))), d, n, false, material, Radius);
  // A value that is not a number counts as no face, so it cannot win the search for a minimum.
  return std::isfinite(d) ? d : 1e10;
}

void TSimZCircleContact::Compute() {
  ForceComputed = false;
  ForcesApplied = 0;
  if (!StartCompute()) return;
  if (fContactPointType == cptSinglePointContact)
    ComputeSinglePoint();
  else if (fContactPointType == cptMultipointContact)
    ComputeMultiPoint();
  ForceComputed = true;
}

void TSimZCircleContact::ComputeSinglePoint() {
  if (NPoints < 3) return;
  const double dphi = 2 * Pi / NPoints;
  for (int i = 0; i < NPoints; ++i) {
    pPoints[size_t(i)] = i * dphi;
    aPoints[size_t(i)] = DeltaZ(pPoints[size_t(i)]);
  }
  // Turns body 2's axes into body 1's, so T_mul brings the circle's vectors into the surface's
  // axes.
  const TMatrix3 M = A10.mul(A20.T());
  for (int i = 0; i < NPoints; ++i) {
    const double g0 = aPoints[size_t(i)];
    // A sample no higher than its two neighbours brackets a minimum. The indices wrap, so with 30
    // samples number 0 is compared with 29 and 1.
    if (!(aPoints[size_t((i + NPoints - 1) % NPoints)] >= g0 && aPoints[size_t((i + 1) % NPoints)] >= g0)) continue;
    const double phi0 = pPoints[size_t(i)];
    // Newton on the angle: the gap's derivative along the circle vanishes.
    double phi = phi0, H = g0;
    double zx = 0, zy = 0;
    bool converged = false;
    for (int pass = 0; pass <= 30; ++pass) {
      H = DeltaZ(phi, zx, zy);
      const TVector3 s = SurfacePoint;
      const TVector3 n(-zx, -zy, 1.0);
      const TVector3 t = M.T_mul(Tau[2].mul(Radius * std::cos(phi)).sub(Tau[1].mul(Radius * std::sin(phi))));
      // The derivative of the gap by the angle: t is the derivative of the rim point, and n
      // subtracts the surface's rise along it.
      const double g1 = n.mul(t);
      if (std::fabs(g1) < 1e-10) {
        converged = pass < 30;
        break;
      }
      constexpr double h = 1e-6;
      double z = 0, zx1 = 0, zy1 = 0, zx2 = 0, zy2 = 0;
      GetZFunction(s._[1] + h, s._[2], z, zx1, zy1);
      GetZFunction(s._[1], s._[2] + h, z, zx2, zy2);
      const double zxx = (zx1 - zx) / h, zxy = (zy1 - zy) / h, zyy = (zy2 - zy) / h;
      const TVector3 q = M.T_mul(Tau[1].mul(Radius * std::cos(phi)).add(Tau[2].mul(Radius * std::sin(phi))));
      // X is minus the second derivative of the gap, which is why the Newton step below is added.
      // Zero curvature stops the loop unconverged and leaves the minimum to the golden section.
      const double X = zxx * t._[1] * t._[1] + 2 * zxy * t._[1] * t._[2] + zyy * t._[2] * t._[2] + n.mul(q);
      if (!(std::fabs(X) > 0) || !std::isfinite(X)) break;
      phi += g1 / X;
      if (!std::isfinite(phi)) break;
    }
    TVector3 n1;
    // Newton may also settle on a maximum or on another minimum. Its angle counts only if the gap
    // is not above the sample's and the angle is within one spacing, 12 degrees for 30 points.
    if (converged && H <= g0 && std::fabs(phi - phi0) <= dphi) {
      n1 = M.mul(TVector3(-zx, -zy, 1.0));
    } else {
      // Golden-section search around the sample.
      numerics::TGoldenRatioMethod search(phi0 - dphi, phi0 + dphi, numerics::ogMinimum,
                                          [this](double a) { return DeltaZ(a); }, 1e-10);
      double f = 0;
      search.Compute(phi, f);
      // The search has called DeltaZ at other angles, so this call sets SurfacePoint and the
      // slopes for the final one.
      H = DeltaZ(phi, zx, zy);
      n1 = M.mul(TVector3(-zx, -zy, 1.0));
    }
    if (!(H <= 0)) continue;
    // Here Delta is the gap itself and so not positive, unlike the sphere's. With several contacts
    // the last one's value stays.
    Delta = H;
    double f = -H * ncStiffness;
    n0 = SafeUnit(A10.T_mul(n1));
    const TVector3 p1 = RCircle(phi, false);
    const TVector3 s = SurfacePoint;
    if (ncDamping > 0 || ffr0 > 0) {
      v21 = BodyVeloc(1, p1);
      if (ibody2 >= 1) v21 = v21.sub(BodyVeloc(2, s));
      f -= ncDamping * v21.mul(n0);
    } else {
      v21 = TVector3(0.0);
    }
    if (!(f >= 0) || n0.abs() == 0) continue;
    r1cont = A10.T_mul(p1);
    r2cont = A20.T_mul(s);
    AddForces(f);
    ++ForcesApplied;
    ForceComputed = true;
  }
}

void TSimZCircleContact::ComputeMultiPoint() {
  if (!fContactPointList || !fGoldenRatioMethod) return;
  const TContactRunFlags flags = ContactRunFlags();
  // The points add their blocks to this one under the element-wise solver.
  if ((Stiff() || flags.DoParallelForce) && flags.UseJacobians && !flags.ReplayingResults)
    J11[1][1] = J11[1][2] = J11[2][1] = J11[2][2] = TMatrix3(0.0);
  TContactPointList& list = *fContactPointList;
  // Engaged marks the points claimed in this evaluation; those still unmarked after the search are
  // disabled.
  list.SetEngagedToAll(false);
  if (fUseLowerKeyPointOptimization) {
    TVector3 d = A10.mul(TVector3(0, 0, -1));
    d = d.extract(CircleNormal);
    // alpha is the direction of global down within the circle's plane, brought to 0 to 2 pi like
    // Phi. The limit below is 105 degrees: for alpha at 270 degrees the points from 170 through 0
    // to 10 stay active, 21 of 36.
    double alpha = std::atan2(d.mul(fYVector), d.mul(fXVector));
    if (alpha < 0) alpha += 2 * Pi;
    for (TZCircleKeyPoint& k : fKeyPoints) k.Active = AngularDistance(alpha, k.Phi) < 1.8325957145940461;
  }
  for (TZCircleKeyPoint& k : fKeyPoints) {
    if (!k.Active) continue;
    k.GlobalPoint = BodyPoint(1, k.LocalPoint);
    k.Penetration = KeyPenetration(k.Phi);
  }
  constexpr double TenDegrees = 10 * Pi / 180;
  constexpr double TwoDegrees = 0.03490658503988659;
  for (int i = 0; i < 36; ++i) {
    const TZCircleKeyPoint& k = fKeyPoints[i];
    const TZCircleKeyPoint& a = fKeyPoints[(i + 35) % 36];
    const TZCircleKeyPoint& b = fKeyPoints[(i + 1) % 36];
    // An inactive neighbour still holds the penetration of an earlier evaluation, so it cannot be
    // compared.
    if (!k.Active || !a.Active || !b.Active) continue;
    if (k.Penetration > a.Penetration || k.Penetration > b.Penetration) continue;
    // A key point with no face within the gap below it is not a minimum,
    // though it ties with neighbours of the same answer: features narrower
    // than the key points' spacing are not searched for anyway.
    if (k.Penetration >= NoFaceWithinGap) continue;
    // The bracket reaches both neighbours: the point at 0 is searched from -10 to 10 degrees. The
    // angle found may thus be negative.
    fGoldenRatioMethod->Init(k.Phi - TenDegrees, k.Phi + TenDegrees, numerics::ogMinimum,
                             [this](double x) { return KeyPenetration(x); }, 8.726646259971648e-05);
    double phi = k.Phi, p = 0;
    fGoldenRatioMethod->Compute(phi, p);
    if (!(p < 0)) continue;
    // The same place as a point of the last evaluation (within 2 degrees)
    // keeps that point and its friction state.
    TContactPoint* point = nullptr;
    double nearest = TwoDegrees;
    for (int j = 0; j < list.Count(); ++j) {
      TContactPoint* c = list.Get(j);
      if (!c->Enabled() || c->Engaged()) continue;
      // The added turns make a negative angle positive before fmod: -3 degrees becomes 717 and
      // then 357.
      const double dist = AngularDistance(std::fmod(c->Phi + 4 * Pi, 2 * Pi), std::fmod(phi + 4 * Pi, 2 * Pi));
      if (dist < nearest) {
        nearest = dist;
        point = c;
      }
    }
    // A disabled point is reused before a new one is made, so the list does not grow with each new
    // contact place.
    if (!point)
      for (int j = 0; j < list.Count() && !point; ++j)
        if (!list.Get(j)->Enabled()) {
          point = list.Get(j);
          point->SetEnabled(true);
        }
    if (!point) {
      point = new TContactPoint(this);
      list.Add(point);
    }
    point->SetEngaged(true);
    point->Ro1 = KeyCirclePoint(phi);
    point->R0 = BodyPoint(1, point->Ro1);
    point->Ro2 = ToBody2(point->R0);
    point->Phi = phi;
    point->Z = p;
    point->Tangents[1] = SafeUnit(A10.T_mul(point->Ro1.sub(Roc).x(CircleNormal)));
    double d = 0;
    TVector3 n(0.0);
    std::string material;
    // The search yields only the depth; this second query at the final place gives the normal and
    // the material.
    GetPenetration(point->Ro2, d, n, true, material, Radius);
    // The surface answers in body 2's axes; the point keeps it global.
    point->fNormal = SafeUnit(ibody2 < 1 ? n : A20.T_mul(n));
    point->SetContactMaterial2(material);
  }
  list.SetAllNotEngagedToNotEnabled();
  NContactsOld = list.GetNumberOfEnabledPoints();
  for (int j = 0; j < list.Count(); ++j) list.Get(j)->CalculateAndAddForces();
  Force = NormalForce = FrictionForce = TVector3(0.0);
  Delta = 0;
  for (int j = 0; j < list.Count(); ++j) {
    const TContactPoint* c = list.Get(j);
    if (!c->Enabled()) continue;
    // The element's own forces are those of the first enabled point, not the sum over the points.
    Force = c->fContactForce;
    NormalForce = c->fNormalForce;
    FrictionForce = c->fFrictionForce;
    if (c->Z < 0) Delta = c->Z;
    break;
  }
}

void TSimZCircleContact::SingleStepEnd() {
  NContactsOld = 0;
  if (!fContactPointList) return;
  for (int j = 0; j < fContactPointList->Count(); ++j) {
    TContactPoint* c = fContactPointList->Get(j);
    if (!Enabled()) {
      c->DivergeIndex = 0;
      c->SafeMode = false;
      continue;
    }
    // The velocity history moves on at the end of a step rather than in each evaluation.
    c->PreviousV = c->CurrentV;
    if (ElasticTangential) {
      ++NContactsOld;
      TPtSfFriction& d = c->FrictionData;
      d.PrevR = d.CurtR;
      d.AdvanceStep();
    }
  }
  LastStepTime = LocalT();
}

void TSimZCircleContact::AddForcesAsVectorsForAnimation(TFixedVectorList& aList, int aBodyIndex,
                                                        int v_loctype) const {
  if (!fContactPointList) return;
  // The stored forces act on body 1, so body 2 shows them reversed; a v_loctype of 1 reverses once
  // more, which gives body 2 the sign +1.
  double sign = aBodyIndex == 2 ? -1.0 : 1.0;
  if (v_loctype == 1) sign = -sign;
  const std::string name = ForceName();
  for (int j = 0; j < fContactPointList->Count(); ++j) {
    const TContactPoint* c = fContactPointList->Get(j);
    if (!c->Enabled()) continue;
    const std::pair<const char*, TVector3> parts[2] = {{" N", c->fNormalForce}, {" Ffr", c->fFrictionForce}};
    for (const auto& part : parts) {
      TFixedVector* v = aList.NewVector();
      v->Name = name + part.first;
      v->Point = c->R0;
      v->Vector = part.second.mul(sign);
      v->VectorType = vtForce;
      aList.Add(v);
    }
  }
}

}  // namespace zq::sim
