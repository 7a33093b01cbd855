/*
 * Connects the point-set contacts to the rest of the simulation: factory entries create the
 * elements, a slot recomputes close contacts, and queries read contact loads. The pair-load hook
 * and the vector collection share one walk over the subsystems, which picks the point sets out of
 * PointsPlaneList. Both read the values the elements hold at that moment and compute no contact
 * themselves.
 */
#include "sim/contact/pointsets/PointSetClasses.h"

#include "base/LocalisedStrings.h"
#include "model/forces/ContactForce.h"
#include "platform/rtl/Format.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/contact/pointsets/SimPointSetSurfaces.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/core/subsystem/SimulationServices.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

// Subsystem numbers start at 1, and a number without a subsystem is skipped. The cast also lets
// through classes derived from TSimContPlanePoint.
template <class Visit>
void ForEachPointSet(Visit&& V) {
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s))
      for (TObject* o : ss->PointsPlaneList)
        if (auto* c = dynamic_cast<TSimContPlanePoint*>(o)) V(*c);
}

}  // namespace

void RegisterPointSetClasses(TSimElementClasses& Classes) {
  Classes.Contact[model::ckPlanePoint] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimContPlanePoint(&e);
  };
  Classes.Contact[model::ckZPoints] = [](model::TContFrc& e, int Surface) -> TSimBasicElement* {
    return new TSimContZPoint(&e, Surface);
  };
  Classes.Contact[model::ckPointsCylinder] = [](model::TContFrc& e, int) -> TSimBasicElement* {
    return new TSimContPointsCylinder(&e);
  };
  // An element of another type, or a set without close contact, is left as it is.
  Classes.PointSetCloseContact = [](TObject& Element) {
    if (auto* c = dynamic_cast<TSimContPlanePoint*>(&Element); c && c->CloseContact()) c->RecalcCloseContact();
  };
  ContactQueryHooks.ForEachPointPlaneContact = [](const std::function<void(const TContactPairLoads&)>& Visit) {
    ForEachPointSet([&](TSimContPlanePoint& c) {
      TContactPairLoads l;
      l.ibody1 = c.ibody1, l.isubs1 = c.isubs1, l.ibody2 = c.ibody2, l.isubs2 = c.isubs2;
      l.frc1 = c.frc1, l.trq1 = c.trq1, l.frc2 = c.frc2, l.trq2 = c.trq2;
      Visit(l);
    });
  };
}

void SumPairContactForces(int b1, int s1, int b2, int s2, TVector3& F1, TVector3& M1, TVector3& F2, TVector3& M2) {
  GetPairContactForces(b1, s1, b2, s2, F1, M1, F2, M2);
}

void CollectPairContactVectors(int b, int s, std::vector<TContactVectorRecord>& L, bool SkipZero) {
  ForEachPointSet([&](TSimContPlanePoint& c) {
    // A set with both bodies equal to b of s counts as first, so its points are listed once, with
    // the sign for body 1.
    const bool first = c.ibody1 == b && c.isubs1 == s;
    if (!first && !(c.ibody2 == b && c.isubs2 == s)) return;
    const std::string name = c.ForceName();
    for (TSinglePointContact* p : c.Points) {
      if (!p->FrictionData.fContact) continue;
      // The stored forces act on body 1, so body 2 gets the opposite: (0, 0, 5) is listed as (0,
      // 0, -5).
      const TVector3 normal = first ? p->NormalForce : p->NormalForce.mul(-1.0);
      const TVector3 friction = first ? p->FrictionForce : p->FrictionForce.mul(-1.0);
      // This drops the friction vector of the point as well.
      if (normal.abs() <= 0 && SkipZero) continue;
      L.push_back({Format(base::LocalisedStrings(17), {name, "N"}), p->ContactPoint0, normal});
      L.push_back({Format(base::LocalisedStrings(17), {name, "Ffr"}), p->ContactPoint0, friction});
    }
  });
}

}  // namespace zq::sim
