/*
 * Walks the run's tires and turns the state of each into text in one stream. A tire's contact
 * vectors are refreshed before anything of it is read, then its contact list is passed over three
 * times: for the pressed points and their area, for the stiffness range, and for the tread radius.
 * Only the first pass filters contacts and points, so the loaded count can be well below the road
 * point count.
 */
#include "modules/ancf/tire/TireReport.h"

#include <algorithm>
#include <sstream>

#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/ANCFTireTemplate.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/MainObject.h"

namespace zq::modules::ancf {

namespace {

std::string Number(double v) { return FloatToStrGeneral(v, 12); }

std::string Triple(const numerics::TVector3& v) {
  return Number(v._[1]) + " " + Number(v._[2]) + " " + Number(v._[3]);
}

}  // namespace

std::string TireReport(const std::string& Indent) {
  std::ostringstream out;
  for (TANCFTire* t : ANCFTireList()) {
    t->UpdateContactVectors();
    // The points pressed on the road and the tread area each stands for
    // (its element's area over the grid's cells).
    int loaded = 0;
    double area = 0;
    for (auto& c : t->SimContactList) {
      if (!c->ForceComputed || !c->Enabled()) continue;
      for (int i = 0; i < c->PointCount(); ++i) {
        const sim::TSinglePointContact* P = c->GetContactPoint(i);
        int m = 0, p = 0;
        // The tests run in this order because P must exist before its fields are read, and m is
        // usable only after a successful decode. A point with zero or negative normal force does
        // not count as loaded.
        if (!P || P->NormalForceValue <= 0 || !DecodeContactIndexPoint(P->LocalIndexPoint, m, p)) continue;
        if (m < 0 || m >= int(t->Elements.size())) continue;
        const auto* T = dynamic_cast<const TANCFTireTemplate*>(t->Elements[size_t(m)]->ETemplate());
        if (!T) continue;
        ++loaded;
        // Every grid cell stands for an equal share: an element of 0.002 m^2 with a 4 x 5 grid
        // adds 0.0001 m^2 per loaded point. The lower bound of 1 keeps an empty grid from dividing
        // by zero.
        area += T->Area / std::max(T->NCX() * T->NCY(), 1);
      }
    }
    // Read before the loop refreshes the next tire, so the values belong to this one; without user
    // variables that part of the line is left out.
    auto* u = static_cast<sim::TMainObject::TUserVariables*>(sim::DllConnection.UVarsPtr);
    out << Indent << "tire " << t->Name() << ": contact force " << Triple(t->ContactForceSum) << " N";
    if (u)
      out << " (user values 120..122: " << Number(u->Values[120]) << " " << Number(u->Values[121]) << " "
          << Number(u->Values[122]) << ")";
    out << ", loaded points " << loaded << ", loaded area " << Number(area) << " m^2";
    // The road points laid on the tread and the stiffness of each.
    int points = 0;
    double kMin = 0, kMax = 0;
    for (auto& c : t->SimContactList) {
      const double k = c->ContactStiffness();
      // While no road point has been counted, a contact's stiffness replaces the range instead of
      // widening it, so the starting zeros do not end up as the minimum.
      kMin = points == 0 ? k : std::min(kMin, k);
      kMax = points == 0 ? k : std::max(kMax, k);
      points += c->PointCount();
    }
    out << ", road points " << points << ", stiffness " << Number(kMin) << " .. " << Number(kMax) << " N/m\n";
    // The tread's distance from the rim's centre over every contact point:
    // the loaded radius at the road, the unloaded one away from it.
    double rMin = 0, rMax = 0;
    bool anyPoint = false;
    const numerics::TVector3 R = t->GetRi0Body();
    for (auto& c : t->SimContactList)
      for (int i = 0; i < c->PointCount(); ++i) {
        numerics::TVector3 r(0.0);
        int index = c->GetContactPoint(i)->LocalIndexPoint;
        t->GetBodyPoint(numerics::TVector3(0.0), r, index, false);
        // In the wheel's plane: the part along the wheel axis left out.
        numerics::TVector3 d = r - R;
        const numerics::TVector3 axis(t->GetAi0Body()._[2][1], t->GetAi0Body()._[2][2], t->GetAi0Body()._[2][3]);
        // Subtracting the projection needs a unit axis, which a row of the rotation matrix is. For
        // d = (0.3, 0.1, -0.4) and axis (0, 1, 0) this leaves (0.3, 0, -0.4), a radius of 0.5.
        d = d - axis * d.mul(axis);
        const double l = d.abs();
        rMin = anyPoint ? std::min(rMin, l) : l;
        rMax = anyPoint ? std::max(rMax, l) : l;
        anyPoint = true;
      }
    const numerics::TVector3 w = t->GetOmi0Body();
    // Component 2 of this product is the matrix's second row times w, so it is the spin about the
    // same axis that the radius pass removed.
    const numerics::TVector3 wr = t->GetAi0Body() * w;
    out << Indent << "tire " << t->Name() << ": rim at " << Triple(t->GetRi0Body()) << " m, angular velocity "
        << Triple(w) << " rad/s, about the wheel axis " << Number(wr._[2]) << " rad/s, kinetic energy "
        << Number(t->KineticEnergy()) << " J, shell mass " << Number(t->GetTotalMass() - t->RimBody->Mass)
        << " kg, rim mass " << Number(t->RimBody->Mass) << " kg, tread radius " << Number(rMin) << " .. "
        << Number(rMax) << " m\n";
    // This extra line appears only for tires that count gas energy.
    if (t->GasEnergyCounted())
      out << Indent << "tire " << t->Name() << ": gas energy " << Number(t->GasEnergy()) << " J\n";
  }
  return out.str();
}

}  // namespace zq::modules::ancf
