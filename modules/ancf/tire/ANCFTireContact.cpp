// The tire's road contact: the contact points laid on the tread, one point
// set against the road per tread element, and where each point is and how
// fast it moves.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/bodies/Body.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/TireRoadContact.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"
#include "modules/ancf/tire/TireANCFElement.h"
#include "sim/core/MainObject.h"

namespace zq::modules::ancf {

namespace {

constexpr double Pi = 3.14159265358979323846;

// A number as the model's texts write it ('.' whatever the locale).
std::string NumberText(double v) {
  char buf[64];
  // The conversion gives the shortest digits that read back to the same double and adds no
  // terminating zero, so the string has to end at r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

double* UserVariableValues() {
  auto* u = static_cast<sim::TMainObject::TUserVariables*>(sim::DllConnection.UVarsPtr);
  return u ? u->Values : nullptr;
}

}  // namespace

const TTireRoadContactParam* TANCFTire::RoadContactParameters() const {
  const auto* p = dynamic_cast<const TTireANCFParam*>(SimANCFParameters());
  return p ? p->TireRoadContact() : nullptr;
}

double TANCFTire::RatedRadius() const {
  curves::TCustomContinuum* c = SRProfile();
  return c && c->Count() > 0 ? std::fabs(c->GetMinYVertex()) : 0.0;
}

// Brings Rho into one pitch b, then offers that place and its neighbours one pitch below and up to
// two above, so that a pattern cell reaching over a pitch boundary can still be found. With Rho =
// 7 and b = 2 the loop gives 5, 3, 1 and C becomes 1, 3, 5, -1. A Rho equal to b stays at b.
bool TANCFTire::PeriodicCandidates(double Rho, double b, double C[4]) {
  // A pitch that is not positive leaves the place where it is: stepping by
  // it would never end.
  if (b > 0) {
    if (Rho < 0)
      Rho += b;
    else
      while (Rho > b) Rho -= b;
  }
  C[0] = Rho;
  C[1] = Rho + b;
  C[2] = Rho + 2 * b;
  C[3] = Rho - b;
  return b > 0;
}

// The elements hold plain pointers into SimContactList, so these are nulled before the lists are
// emptied. The simulation contacts go before the model contact forces they were built on.
void TANCFTire::ClearContacts() {
  for (auto& e : Elements)
    if (auto* t = dynamic_cast<TTireANCFElement*>(e.get())) t->EContFrc = nullptr;
  SimContactList.clear();
  ContactList.clear();
}

// Pushes each template's surface points out to the tread and stores them in RoContactFull.
// Template i takes its normal from element i, so the two lists have to start in the same order.
// Sidewalls, and templates without a usable profile, keep the plain copy of RoContact.
void TANCFTire::MoveContactPointsToTread() {
  curves::TCustomContinuum* profile = SRProfile();
  const TTireRoadContactParam* road = RoadContactParameters();
  const double shift = road ? road->TreadShift() / 1000 : 0.0;
  for (int i = 0; i < int(TemplateList.size()); ++i) {
    auto* T = dynamic_cast<TANCFTireTemplate*>(TemplateList[size_t(i)].get());
    if (!T) continue;
    T->RoContactFull = T->RoContact;
    if (i >= int(Elements.size()) || !profile || profile->Count() < 2) continue;
    // A template whose Init failed has no contact points.
    if (int(T->RoContact.size()) < T->NContactPoints()) continue;
    const TVector3 en = Elements[size_t(i)]->LocalNormal;
    // A sidewall element: its normal lies mostly along the wheel axis.
    if (std::fabs(en._[2]) > 0.5) continue;
    // The element normal reduced to the lateral-radial plane: the lateral part is kept and the
    // other two are joined into one length, so the element's place round the wheel drops out.
    const TVector3 n(0, en._[2], std::sqrt(en._[1] * en._[1] + en._[3] * en._[3]));
    const int ncx = T->NCX(), ncy = T->NCY();
    double x1, y1, x2, y2, dx, dy, ddx, ddy;
    profile->DerivationsEx(T->S1, x1, y1, dx, dy, ddx, ddy);
    profile->DerivationsEx(T->S2, x2, y2, dx, dy, ddx, ddy);
    const double ds = T->S2 - T->S1;
    for (int j = 0; j <= ncy; ++j) {
      const double h = ncy > 0 ? ds / ncy * j : 0.0;
      double x, y, xd, yd;
      profile->DerivationsEx(T->S1 + h, x, y, xd, yd, ddx, ddy);
      // The profile's tangent is (xd, yd), so (-yd, xd) is its normal. For unit vectors the x
      // component of the cross product with n is the sine of the angle between them; the clamp
      // keeps rounding from giving asin a value beyond 1 and so NaN.
      const TVector3 t = TVector3(0, -yd, xd).Normalized();
      const double mu = std::asin(std::clamp(t.x(n)._[1], -1.0, 1.0));
      const double q = ds != 0 ? h / ds : 0.0;
      // The chord from S1 to S2 is straight while the profile may bend; o is how far the profile
      // departs from it at fraction q. With ds = 0.08, ncy = 4 and j = 3, h = 0.06 and q = 0.75.
      const double ycont = x1 + (x2 - x1) * q;
      const double o = y - (y1 + (y2 - y1) * q);
      const double v = shift + (road ? road->TreadHeight(ycont) : 0.0);
      const double r = std::fabs(y);
      // An element wider than its circle's diameter spans the half circle.
      const double s = r > 0 ? std::min(T->A / 2 / r, 1.0) : 1.0;
      // The columns turn evenly from -asin(s) to +asin(s). With A / 2 = 0.15, r = 0.3 and ncx = 2,
      // s is 0.5 and alpha runs through -30, 0 and 30 degrees. For ncx = 0 the one column stays at
      // the negative end, like the template's own point at -A/2.
      double alpha = -std::asin(s);
      const double dAlpha = ncx > 0 ? std::fabs(alpha) * 2 / ncx : 0.0;
      for (int k = 0; k <= ncx; ++k) {
        const size_t p = size_t((ncy + 1) * k + j);
        TMatrix3 R;
        R.is_rot3(5, alpha, mu, 0);
        const TVector3 pt = T->RoContact[p];
        // Surface depth, departure from the chord and tread height are added along one line, which
        // is then turned by alpha and mu. The depth pt._[3] is already in that sum, so the stored
        // z comes from u alone while x and y are added to.
        const TVector3 u = R.T_mul(TVector3(0, 0, pt._[3] + o - v));
        T->RoContactFull[p] = TVector3(pt._[1] + u._[1], pt._[2] + u._[2], u._[3]);
        alpha += dAlpha;
      }
    }
  }
}

// The tread points are refreshed first, because an element whose RoContactFull is too short gets
// no contact. The angle phiSec is that of the section's middle and f runs from the section's edge,
// so (phiSec + f) * rated is a distance round the tread. With NAlpha = 60 and ncx = 2, f is -3, 0
// and 3 degrees, and the next section's first column falls on this one's last.
void TANCFTire::CreateContacts() {
  ClearContacts();
  MoveContactPointsToTread();
  const TTireRoadContactParam* road = RoadContactParameters();
  const TTireTreadGeometryType kind = road ? road->GeometryType() : tgtNone;
  const int repeat = road ? road->NTreadRepeat() : 0;
  const double rated = RatedRadius();
  const double b = repeat != 0 ? rated * 2 * Pi / repeat : 0.0;
  double phiSec = 0;
  std::vector<int> indices;
  std::vector<TVector3> points;
  for (int i = 0; i < NAlpha; ++i) {
    for (int s = 0; s < NS; ++s) {
      const int m = i * NS + s;
      if (m >= int(Elements.size())) continue;
      auto* e = dynamic_cast<TTireANCFElement*>(Elements[size_t(m)].get());
      if (!e) continue;
      e->EContFrc = nullptr;
      if (std::fabs(e->LocalNormal._[2]) > 0.5) continue;
      const auto* T = dynamic_cast<const TANCFTireTemplate*>(e->ETemplate());
      if (!T || int(T->RoContactFull.size()) < T->NContactPoints()) continue;
      const int ncx = T->NCX(), ncy = T->NCY();
      indices.clear();
      points.clear();
      double f = -Pi / NAlpha;
      for (int k = 0; k <= ncx; ++k) {
        for (int j = 0; j <= ncy; ++j) {
          const int p = (ncy + 1) * k + j;
          // Shared with the previous segment, the previous section, or the
          // first section (the ring closes).
          if ((j == 0 && s > 0) || (k == 0 && i > 0) || (k == ncx && i == NAlpha - 1)) continue;
          const double lateral = T->RoContact[size_t(p)]._[2] + e->LocalCenter._[2];
          bool take = true;
          if (kind == tgtCircular) {
            take = road->IsContactPoint(0, lateral);
          } else if (kind == tgtPeriodic) {
            double c[4];
            PeriodicCandidates((phiSec + f) * rated, b, c);
            take = false;
            for (double ci : c)
              if (road->IsContactPoint(lateral, ci)) {
                take = true;
                break;
              }
          }
          if (!take) continue;
          indices.push_back(ContactIndexPoint(m, p));
          points.push_back(T->RoContact[size_t(p)]);
        }
        if (ncx > 0) f += 2 * Pi / (NAlpha * ncx);
      }
      if (!indices.empty()) e->EContFrc = CreateContactElement(indices, points);
    }
    phiSec += 2 * Pi / NAlpha;
  }
  NContactXOld = NContactX();
  NContactYOld = NContactY();
  // The contacts just made have not received the tire's switch yet, so its stored value is applied
  // to them.
  SetContactEnabled(fContactEnabled);
}

// Base0Body serves when the run can have no test rig or the owner yields no ground body. The
// answer depends on the run, so it is asked for at creation and again when a simulation starts.
model::TBody* TANCFTire::ContactRoadBody() const {
  const TANCFBody* inp = Owner ? Owner->InpANCFBody : nullptr;
  if (RunCanHaveTireTestRig())
    if (auto* top = inp ? dynamic_cast<model::TZQMBSObject*>(inp->ElOwner()) : nullptr)
      if (model::TBody* g = top->GroundBody()) return g;
  return model::Base0Body;
}

// Makes the model contact force of one element and its simulation counterpart, and keeps both at
// the same index of their lists, on which ContactsSimulationStarts relies. PointIndices and Points
// have to run in step and belong to one element, as only the first index is decoded. The returned
// pointer does not own; it is valid until ClearContacts.
TTireContZPoint* TANCFTire::CreateContactElement(const std::vector<int>& PointIndices,
                                                 const std::vector<TVector3>& Points) {
  if (PointIndices.empty()) return nullptr;
  TANCFBody* inp = Owner ? Owner->InpANCFBody : nullptr;
  model::TZQCustomObject* modelObject = inp ? inp->ElOwner() : nullptr;
  // A point code is negative, and its size divided by ContactCodeBase is the element's index plus
  // one: a size of 3 * ContactCodeBase + 7 gives m = 2.
  const int m = (-PointIndices[0]) / ContactCodeBase - 1;
  auto cf = std::make_unique<model::TContFrc>(modelObject);
  cf->SetName("Tire contact; Element " + std::to_string(m + 1));
  cf->SetBody1(inp && inp->BodyList.Count() > 0 ? inp->BodyList[0] : nullptr);
  cf->SetBody2(ContactRoadBody());
  cf->SetElementType(model::ckZPoints);
  auto* d = dynamic_cast<model::TContZPoints*>(cf->ContactData());
  if (!d) return nullptr;
  d->cStiff = "1.0e6";
  d->cDiss = "30000";
  d->f = "0";
  d->F0 = "0";
  // The road is the plane z = 0 of the road body.
  d->SetContactFunction("0");
  for (const TVector3& pt : Points) {
    auto* q = new model::TZQ3DPoint(modelObject);
    q->SetParent(d);
    q->SetFromNumeric(pt);
    d->Points.Add(q);
  }

  auto sc = std::make_unique<TTireContZPoint>(cf.get(), this);
  for (int i = 0; i < sc->PointCount() && i < int(PointIndices.size()); ++i)
    sc->GetContactPoint(i)->LocalIndexPoint = PointIndices[size_t(i)];
  sc->Init();

  const TTireRoadContactParam* road = RoadContactParameters();
  const auto* element = m >= 0 && m < int(Elements.size()) ? Elements[size_t(m)].get() : nullptr;
  const auto* T = element ? dynamic_cast<const TANCFTireTemplate*>(element->ETemplate()) : nullptr;
  // The area one grid cell stands for: 0.004 on a 2 by 2 grid gives 0.001. The lower limit of 1
  // covers a grid with a zero count.
  const double a = T ? T->Area / std::max(T->NCX() * T->NCY(), 1) : 0.0;
  const double ycont = element ? element->LocalCenter._[2] : 0.0;
  const double k = road ? road->NormalStiffness(a, ycont) : 1e5;
  const double dCont = road ? road->ContactDamping() : 0.0;
  sc->UseTangentialStiff = true;
  sc->TangentialDiss = dCont;
  sc->TangentialStiff = road ? road->TangentialStiffness(a, ycont) : 1e5;
  d->cStiff = NumberText(k);
  d->cDiss = NumberText(dCont);
  sc->RefreshExpressions(false);
  sc->SetStiff(false);
  TTireContZPoint* result = sc.get();
  ContactList.push_back(std::move(cf));
  SimContactList.push_back(std::move(sc));
  return result;
}

void TANCFTire::SetContactEnabled(bool Value) {
  fContactEnabled = Value;
  for (auto& c : SimContactList) c->SetEnabled(Value);
}

// Decides by node height alone which contacts take part; one node lower than 0.02 is enough.
// AddRoadContact decides anew at its force evaluations, with the wider limit 0.05.
void TANCFTire::SetEnabledContacts() {
  for (auto& e : Elements) {
    auto* t = dynamic_cast<TTireANCFElement*>(e.get());
    if (!t || !t->EContFrc) continue;
    t->EContFrc->SetEnabled(false);
    for (const TANCFNode* n : t->ENodes)
      if (n && n->Position._[3] < 0.02) {
        t->EContFrc->SetEnabled(true);
        break;
      }
  }
}

// Returns false only when Index does not decode as a tire point; a code that leads to no usable
// point still returns true, with r and v zero. The place r is the tread point itself, while v is
// the velocity at the place ro away from it.
bool TANCFTire::ContactPointKinematics(int Index, const TVector3& ro, TVector3* r, TVector3* v) const {
  int m = 0, p = 0;
  if (!DecodeContactIndexPoint(Index, m, p)) return false;
  if (r) *r = TVector3(0.0);
  if (v) *v = TVector3(0.0);
  const TCustomANCFElement* e = m >= 0 && m < int(Elements.size()) ? Elements[size_t(m)].get() : nullptr;
  const auto* T = e ? dynamic_cast<const TANCFTireTemplate*>(e->ETemplate()) : nullptr;
  // A code of no element or no point of it has no kinematics.
  if (!T || p >= T->NContactPoints() || int(T->RoContactFull.size()) < T->NContactPoints() ||
      int(T->ContFrcToNodeF.size()) < 4 * T->NContactPoints() || e->Q.size() < size_t(e->NNodes()) || e->vQ.size() < size_t(e->NNodes()))
    return true;
  const size_t pp = size_t(p);
  const TVector3 d = T->RoContactFull[pp] - T->RoContact[pp];
  TVector3 u(0.0), w(0.0), du(0.0), dw(0.0);
  for (int n = 0; n < e->NNodes() && n < 4; ++n) {
    const size_t c = 4 * pp + size_t(n);
    const auto& q = e->Q[size_t(n)];
    const auto& vq = e->vQ[size_t(n)];
    // The tables turn a force or torque at the point into nodal forces, so by equal work their
    // transposes turn nodal displacements into the point's displacement u and turn w. The same
    // sums over vQ give the rates.
    u += T->ContFrcToNodeF[c].T_mul(q.t) + T->ContFrcToNodeT[c].T_mul(q.r);
    w += T->ContTrqToNodeF[c].T_mul(q.t) + T->ContTrqToNodeT[c].T_mul(q.r);
    du += T->ContFrcToNodeF[c].T_mul(vq.t) + T->ContFrcToNodeT[c].T_mul(vq.r);
    dw += T->ContTrqToNodeF[c].T_mul(vq.t) + T->ContTrqToNodeT[c].T_mul(vq.r);
  }
  // The vector d reaches from the shell surface to the tread, so a small turn w of the surface
  // moves the tread point by w x d on top of u.
  const TVector3 P = e->Rf + e->A0f * (T->RoContactFull[pp] + u + w.x(d));
  if (r) *r = P;
  if (v) *v = e->Vf + e->Omf.x(P + ro - e->Rf) + e->A0f * (du + dw.x(d));
  return true;
}

void TANCFTire::UpdateContactVectors() {
  ContactForceSum = TVector3(0.0);
  for (auto& c : SimContactList) {
    if (!c->ForceComputed || !c->Enabled()) continue;
    for (int i = 0; i < c->PointCount(); ++i) {
      const sim::TSinglePointContact* P = c->GetContactPoint(i);
      if (P && P->NormalForceValue > 0) ContactForceSum += P->Force1;
    }
  }
  if (double* u = UserVariableValues())
    for (int k = 0; k < 3; ++k) u[120 + k] = ContactForceSum._[k + 1];
}

void TANCFTire::DrawContactPoints(std::vector<simshell::TTireContactPoint>& Points) const {
  for (const auto& c : SimContactList) {
    const bool computed = c->ForceComputed && c->Enabled();
    for (int i = 0; i < c->PointCount(); ++i) {
      const sim::TSinglePointContact* P = c->GetContactPoint(i);
      if (!P) continue;
      simshell::TTireContactPoint q;
      int index = P->LocalIndexPoint;
      GetBodyPoint(P->ContactPoint, q.Point, index, false);
      // The drawn point is shifted along the contact normal by Delta. Origin and the forces are
      // filled in for loaded points only, so Loaded has to be read first.
      q.Point += P->ContactNormal * P->Delta;
      q.Loaded = computed && P->NormalForceValue > 0;
      if (q.Loaded) {
        q.Origin = P->r1;
        q.NormalForce = P->NormalForce;
        q.FrictionForce = P->FrictionForce;
      }
      Points.push_back(q);
    }
  }
}

void TANCFTire::ContactsSimulationStarts(bool Start) {
  for (auto& c : SimContactList) {
    if (Start) {
      // The road is the ground body when the run can have a rig.
      if (size_t(&c - SimContactList.data()) < ContactList.size())
        ContactList[size_t(&c - SimContactList.data())]->SetBody2(ContactRoadBody());
      // The road body is set before this call, so that the indices are taken for the body the run
      // uses.
      c->SetIndices();
      if (c->OnSimulationStarts) c->OnSimulationStarts();
      c->SetInitialState();
    } else {
      c->ForceComputed = false;
    }
  }
  // With ForceComputed cleared on the contacts the sum comes out as zero, so no force of the
  // finished run stays in ContactForceSum or the user variables.
  if (!Start) UpdateContactVectors();
}

void TANCFTire::SingleStepEnd() {
  TANCFSR::SingleStepEnd();
  for (auto& c : SimContactList)
    if (c->ForceComputed && c->OnSingleStepEnd) c->OnSingleStepEnd();
  // The reduced region follows the accepted step; the regions move when the
  // wheel has turned by a section.
  if (TireModelMode() == tmmReducedSimulation && Reducer) Reducer->RunStepEnd();
}

}  // namespace zq::modules::ancf
