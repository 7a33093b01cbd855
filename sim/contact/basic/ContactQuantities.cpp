/*
 * Answers queries for a contact's force, penetration or other quantity together with its contact
 * point, by finding the simulation element behind a model element. Point sets are found through
 * the owner's subsystem and read through IContactPointSet, while single contacts are searched for
 * in the lists of all subsystems. The hook installed at the end translates a subsystem and element
 * index into the same query. Nothing is cached, so each query searches again and returns the
 * values the simulation element holds at that moment.
 */
#include "sim/contact/basic/ContactQuantities.h"

#include <cmath>
#include <numbers>

#include "model/forces/ContactForce.h"
#include "model/object/ZQMBSObject.h"
#include "sim/contact/basic/SimBasicContact.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

bool IsPointSetKind(int Kind) { return Kind == model::ckPlanePoint || Kind == model::ckZPoints || Kind == model::ckPointsCylinder; }

// Adds into or overwrites Q and P, so the caller must pass both as zero. A positive k reads that
// one point and leaves the outputs alone when k exceeds the count; any other k combines all
// points.
void PointSetQuantity(const IContactPointSet& S, int Kind, int Quantity, int k, TVector3& Q, TVector3& P) {
  const int n = S.ContactPointCount();
  auto friction = [&](const TVector3& Ff, TVector3& Sum) {
    if (Kind != model::ckPointsCylinder) return;
    const TVector3 t = S.ContactTangent();
    // The dot product with t picks the part of the friction along the axis, which is right only
    // for a t of unit length.
    const TVector3 along = t.mul(Ff.mul(t));
    if (Quantity == 7) Sum = Sum.add(along);
    if (Quantity == 8) Sum = Sum.add(Ff.sub(along));
  };
  if (k > 0) {
    if (k > n) return;
    const TContactPointValues p = S.ContactPoint(k);
    // Penetration, power and work are written before the contact test, so a separated point still
    // reports them, although its P stays zero.
    if (Quantity == 3) Q._[1] = p.Delta;
    if (Quantity == 4) Q._[1] = p.Power;
    if (Quantity == 5) Q._[1] = p.Work;
    if (Quantity == 6 && Kind == model::ckPointsCylinder) Q._[1] = S.ContactAngle() * 180 / std::numbers::pi;
    if (p.InContact || p.Force1.abs() != 0) {
      P = p.r1;
      switch (Quantity) {
        case 0: Q = p.Force1; break;
        case 1: Q = p.NormalForce; break;
        case 2: Q = p.FrictionForce; break;
        case 3: Q = TVector3(p.Delta, 0, 0); break;
        case 4: Q = TVector3(p.Power, 0, 0); break;
        case 5: Q = TVector3(p.Work, 0, 0); break;
        default: break;
      }
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const TContactPointValues p = S.ContactPoint(i);
    P = P.add(p.r1);
    // Penetration is averaged while power and work are summed: two points with 0.002 and 0.004
    // give 0.003.
    if (Quantity == 3) Q._[1] += p.Delta / n;
    if (Quantity == 4) Q._[1] += p.Power;
    if (Quantity == 5) Q._[1] += p.Work;
    // Points out of contact add no force, but they have already counted in P, which is the mean of
    // all n points.
    if (!(p.InContact || p.Force1.abs() != 0)) continue;
    if (Quantity == 0) Q = Q.add(p.Force1);
    if (Quantity == 1) Q = Q.add(p.NormalForce);
    if (Quantity == 2) Q = Q.add(p.FrictionForce);
    friction(p.FrictionForce, Q);
  }
  if (n > 0) P = P.mul(1.0 / n);
}

// The single contact of list List (by subsystem) whose test holds.
template <class Test>
TSimBasicContact* FindContact(numerics::TOOList TSimSubsystem::*List, Test&& Holds) {
  // Subsystem numbers run from 1 and list indices from 0. Empty subsystem slots are skipped, and
  // the first match ends the search.
  for (int s = 1; s <= SimSubsystemCount(); ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    if (!ss) continue;
    numerics::TOOList& l = ss->*List;
    for (int i = 0; i < l.Count(); ++i)
      if (auto* c = dynamic_cast<TSimBasicContact*>(l.Get(i)); c && Holds(*c)) return c;
  }
  return nullptr;
}

// The simulation point set of a point-set contact element, when it has one.
const IContactPointSet* PointSetOf(const model::TContFrc& Element) {
  model::TZQCustomObject* O = Element.ElOwner();
  // The subsystem index is taken from the main owner when there is one, otherwise from the
  // element's direct owner.
  if (O && O->MainOwner()) O = O->MainOwner();
  TSimSubsystem* ss = O ? GetSimSubsystem(O->SimGlobalIndex()) : nullptr;
  if (!ss) return nullptr;
  for (int i = 0; i < ss->PointsPlaneList.Count(); ++i) {
    auto* b = dynamic_cast<TSimBasicElement*>(ss->PointsPlaneList.Get(i));
    auto* s = dynamic_cast<IContactPointSet*>(ss->PointsPlaneList.Get(i));
    if (b && s && b->Parent == &Element) return s;
  }
  return nullptr;
}

}  // namespace

int ContactPointCount(model::TBasicElement* Element) {
  auto* e = dynamic_cast<model::TContFrc*>(Element);
  if (!e || !IsPointSetKind(e->GetElementType())) return 0;
  const IContactPointSet* s = PointSetOf(*e);
  return s ? s->ContactPointCount() : 0;
}

void GetContactQuantityAndPoint(model::TBasicElement* Element, int Quantity, int PointIndex, TVector3& Q,
                                TVector3& P) {
  // Both outputs are cleared first, so every early return below leaves zeros as the answer.
  Q = TVector3(0.0);
  P = TVector3(0.0);
  auto* e = dynamic_cast<model::TContFrc*>(Element);
  if (!e) return;
  const int kind = e->GetElementType();
  if (IsPointSetKind(kind)) {
    if (const IContactPointSet* s = PointSetOf(*e)) PointSetQuantity(*s, kind, Quantity, PointIndex, Q, P);
    return;
  }
  // A point-curve contact is matched by its Parent, the model element itself; the contacts further
  // down are matched by the contact data they share with it.
  if (kind == model::ckPointCurve) {
    TSimBasicContact* c =
        FindContact(&TSimSubsystem::PointCurveList, [&](const TSimBasicContact& x) { return x.Parent == Element; });
    if (!c) return;
    P = c->GlobalPoints[1];
    if (Quantity == 0) Q = c->Force;
    if (Quantity == 1) Q = c->NormalForce;
    if (Quantity == 2) Q = c->FrictionForce;
    if (Quantity == 3) Q._[1] = c->Delta;
    Q = Q.mul(-1.0);
    return;
  }
  model::TBasicElement* data = e->CFrcData();
  if (!data) return;
  TSimBasicContact* c = FindContact(&TSimSubsystem::SpherePlaneList,
                                    [&](const TSimBasicContact& x) { return x.Owner && x.Owner == data; });
  if (!c) return;
  P = c->r10;
  switch (Quantity) {
    case 0: Q = c->Force; break;
    case 1: Q = c->NormalForce; break;
    case 2: Q = c->FrictionForce; break;
    case 3: Q._[1] = c->Delta; break;
    case 4: Q = c->r10; break;
    case 5: Q = c->v21; break;
    case 7:
    case 8:
      // The split needs an axis, so other kinds leave Q at zero here. With axis (1, 0, 0) and
      // friction (3, 4, 0), quantity 7 gives (3, 0, 0) and 8 gives (0, 4, 0).
      if (kind == model::ckCylinderCircle) {
        const TVector3 t = c->ContactAxis();
        const TVector3 along = t.mul(c->FrictionForce.mul(t));
        Q = Quantity == 7 ? along : c->FrictionForce.sub(along);
      }
      break;
    default: break;
  }
}

void InstallContactQueries() {
  // A hook that is already set is kept, so repeated calls change nothing.
  if (ContactQueryHooks.ContactQuantity) return;
  ContactQueryHooks.ContactQuantity = [](int Index, int isubs, int ForceType, int ForceIndex, TVector3& Frc) {
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    if (!ss || !ss->Owner || Index < 1) return false;
    // Index counts from 1 but GetElement is called with a count from 0. The hook returns false
    // only when the contact element can't be reached; an element without simulation data still
    // gives true with a zero vector.
    auto* e = dynamic_cast<model::TContFrc*>(ss->Owner->GetElement(Index - 1, numerics::etCFrc, false));
    if (!e) return false;
    TVector3 p(0.0);
    GetContactQuantityAndPoint(e, ForceType, ForceIndex, Frc, p);
    return true;
  };
}

}  // namespace zq::sim
