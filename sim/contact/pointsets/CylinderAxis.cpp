/*
 * Keeps the nearest point, tangent and arc length of a curve for a moving position. Seed starts a
 * search from parameter 0, and Follow repeats it from the last parameter once the position has
 * moved far enough along the tangent. The radius and friction lookups read the stored arc length,
 * so a successful search must come before them.
 */
#include "sim/contact/pointsets/CylinderAxis.h"

#include <cmath>

#include "curves/Continuum.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQCustomObject.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

bool Finite(const TVector3& v) { return std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]); }

}  // namespace

TCylinderAxis::TCylinderAxis() = default;
TCylinderAxis::~TCylinderAxis() = default;

void TCylinderAxis::CopyCurve(const model::TZQCurve* Source) {
  if (!Source) {
    fCurve.reset();
    return;
  }
  auto copy = std::make_unique<model::TZQCurve>(Source->ElOwner());
  copy->ElAssign(const_cast<model::TZQCurve*>(Source), false);
  copy->SetName(Source->Name());
  copy->Init();
  fCurve = std::move(copy);
}

void TCylinderAxis::SetCurve(std::unique_ptr<model::TZQCurve> Value) {
  if (Value.get() == fCurve.get()) {
    (void)Value.release();
    return;
  }
  fCurve = std::move(Value);
}

bool TCylinderAxis::Search(const TVector3& Position, double& P) {
  if (!fCurve) return false;
  TVector3 c(0.0), t(0.0);
  bool smooth = false;
  if (!fCurve->GetNearestPoint(Position, c, t, smooth, P) || !Finite(c) || !Finite(t)) return false;
  // The stored point, tangent and length change only after a valid result, so a failed search
  // leaves them intact.
  cnPoint = c;
  cnTangent = t.Normalized();
  if (std::isnan(P)) P = 0;
  CurrentLength = fCurve->GetLength(P);
  return true;
}

bool TCylinderAxis::Seed(const TVector3& Position) {
  PNearest = 0;
  return Search(Position, PNearest);
}

TAxisSearch TCylinderAxis::Follow(const TVector3& Position, bool IgnoreMinDistance) {
  // Only movement along the tangent counts: with MinDistance 0.01, a shift of 0.004 keeps the old
  // data, however far the position moves sideways.
  if (!IgnoreMinDistance && std::fabs(Position.sub(OldPosition).mul(cnTangent)) <= MinDistance) return TAxisSearch::Kept;
  if (!Search(Position, PNearest)) return TAxisSearch::Failed;
  OldPosition = cnPoint;
  return TAxisSearch::Found;
}

double TCylinderAxis::RadiusAt(double Nominal) const {
  // The curve's value is halved to give a radius: 0.22 becomes 0.11.
  return CylinderIDCurve ? 0.5 * CylinderIDCurve->Derivation_dYdX(0, CurrentLength) : Nominal;
}

bool TCylinderAxis::FrictionAt(double& f) const {
  if (!FrictionCurve) return false;
  f = FrictionCurve->Derivation_dYdX(0, CurrentLength);
  return true;
}

TVector3 TCylinderAxis::RadialOffset(const TVector3& Position) const {
  const TVector3 q = Position.sub(cnPoint);
  return q.sub(cnTangent.mul(q.mul(cnTangent)));
}

void TCylinderAxis::StraightNearest(const TVector3& Origin, const TVector3& Direction, const TVector3& Position) {
  cnTangent = Direction;
  // Direction must have unit length, as the projection does not normalise it. CurrentLength and
  // PNearest stay unchanged.
  cnPoint = Origin.add(Direction.mul(Direction.mul(Position.sub(Origin))));
}

}  // namespace zq::sim
