// The tire's road contact: the contact codes, which tread points become
// contact points and where they lie, the stiffness the tread gives them,
// their kinematics, switching them on and off, and the forces they bring to
// the nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/CurveKinds.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/TireRoadContact.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/ANCFTireTemplate.h"
#include "modules/ancf/tire/TireANCFElement.h"
#include "modules/ancf/tire/TireRoadContact.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

const double Pi = 3.14159265358979323846;

// A band: the straight profile across the wheel axis at radius R.
std::string Band(double b, double R) {
  return std::to_string(-b / 2) + "\t" + std::to_string(R) + "\n" + std::to_string(b / 2) + "\t" + std::to_string(R) +
         "\n";
}

// A tire of the given profile nodes (x along the wheel axis, y the radius)
// with H, NS, NAlpha, rim mass and inertia.
struct TContactTire {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;
  sim::TSimRigidBody Road;

  TContactTire(const std::string& Profile, int NS, int NAlpha,
               const std::function<void(TTireRoadContactParam&)>& Contact = nullptr) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire1");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::vector<std::string> values = {"0.004", std::to_string(NS), std::to_string(NAlpha), "10", "0.25", "0.45"};
    for (size_t i = 0; i < values.size(); ++i) p.SetParameterEx(int(i), values[i]);
    EXPECT_TRUE(static_cast<TANCFSRParam*>(Inp->ANCFBodyParam())->Profile().ReadFromString(Profile));
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    auto* param = dynamic_cast<TTireANCFParam*>(Tire->SimANCFParameters());
    EXPECT_NE(param, nullptr);
    if (Contact && param) Contact(*param->TireRoadContact());
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    SetGeneralOption(*Tire, "i_error", 1e-13);
    Tire->RefreshExpressions(false);
    Tire->Init();
  }
  ~TContactTire() {
    Tire.reset();
    delete Inp;
  }
  TANCFTire& T() { return *Tire; }
  TTireANCFElement& E(int m) { return dynamic_cast<TTireANCFElement&>(*Tire->Elements[size_t(m)]); }
  // The contact codes of element m's contact element (empty without one).
  std::vector<int> Codes(int m) {
    std::vector<int> c;
    if (auto* s = E(m).EContFrc)
      for (int i = 0; i < s->PointCount(); ++i) c.push_back(s->GetContactPoint(i)->LocalIndexPoint);
    return c;
  }
  // The contact elements against a road body outside a run.
  void OnRoad() {
    for (auto& c : Tire->SimContactList) c->SimBody2 = &Road;
  }
};

// The contact grid: n_contx and n_conty (items 6 and 7 of the set).
void SetGrid(TTireRoadContactParam& C, int NX, int NY) {
  C.GetIdentifierData(6)->SetValue(NX);
  C.GetIdentifierData(7)->SetValue(NY);
}

std::vector<int> CodesOf(int m, const std::vector<int>& Points) {
  std::vector<int> c;
  for (int p : Points) c.push_back(-(m + 1) * 1000000 - p);
  return c;
}

TEST(ANCFTireContact, ContactCodesEncodeElementAndPoint) {
  struct TCase {
    int Index;
    bool IsCode;
    int m, p;
  } cases[] = {
      {-6 * 1000000 - 7, true, 5, 7},  // element 5, point 7
      {-1000000, true, 0, 0},
      {-1000000 - 999999, true, 0, 999999},
      {-5, false, 0, 0},  // the rim
      {-1, false, 0, 0},  // a node to be found
      {-999999, false, 0, 0},
      {3, false, 0, 0},
  };
  for (const TCase& c : cases) {
    int m = -1, p = -1;
    EXPECT_EQ(DecodeContactIndexPoint(c.Index, m, p), c.IsCode) << c.Index;
    if (!c.IsCode) continue;
    EXPECT_EQ(m, c.m) << c.Index;
    EXPECT_EQ(p, c.p) << c.Index;
    EXPECT_EQ(ContactIndexPoint(c.m, c.p), c.Index);
  }
  EXPECT_EQ(ContactIndexPoint(5, 7), -6000007);
}

TEST(ANCFTireContact, SharedPointsAreTakenOnce) {
  // A band (every element on the tread), one cell per element, no tread
  // geometry (every point can touch): points p = 2k + j, k across the
  // circumference, j along the meridian. A segment after the first leaves
  // out its first row (j = 0), a section after the first its first column
  // (k = 0), the last section also its last column: it closes the ring.
  TContactTire f(Band(0.1, 0.3), 3, 4);
  TANCFTire& t = f.T();
  ASSERT_EQ(int(t.Elements.size()), 12);
  const std::vector<std::vector<int>> expected = {
      {0, 1, 2, 3}, {1, 3}, {1, 3},  // section 0
      {2, 3},       {3},    {3},     // section 1
      {2, 3},       {3},    {3},     // section 2
      {},           {},     {},      // section 3
  };
  int withContact = 0;
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(f.Codes(m), CodesOf(m, expected[size_t(m)])) << "element " << m;
    withContact += f.E(m).EContFrc ? 1 : 0;
  }
  EXPECT_EQ(withContact, 9);
  ASSERT_EQ(t.ContactList.size(), 9u);
  ASSERT_EQ(t.SimContactList.size(), 9u);
  // The input elements: a point set against a Z-surface, named by the
  // element's number from 1, of the tire's body against the base.
  EXPECT_EQ(t.ContactList[0]->Name(), "Tire contact; Element 1");
  EXPECT_EQ(t.ContactList[3]->Name(), "Tire contact; Element 4");
  EXPECT_EQ(t.ContactList[0]->ElementType(), model::ckZPoints);
  EXPECT_EQ(t.ContactList[0]->Body1(), f.Inp->BodyList[0]);
  EXPECT_EQ(t.ContactList[0]->Body2(), model::Base0Body);
  EXPECT_EQ(t.SimContactList[0]->SimBody1, &t);
  EXPECT_FALSE(t.SimContactList[0]->Stiff());
  EXPECT_EQ(t.NContactXOld, 1);
  EXPECT_EQ(t.NContactYOld, 1);
  // Every point of the ring is there once: (NAlpha * NCX) * (NS * NCY + 1).
  int points = 0;
  for (auto& c : t.SimContactList) points += c->PointCount();
  EXPECT_EQ(points, 4 * 1 * (3 * 1 + 1));
}

TEST(ANCFTireContact, TreadPointsLieOnTheTreadSurface) {
  // On a band of radius R the element is a chord of the circle, its z axis
  // toward the wheel axis, which lies at e = R cos(pi/NAlpha) along it. The
  // element's contact points lie on the circle; the tread surface lies
  // tread_shift + tread height (10 mm + 15 mm by default) outside the
  // mid-surface: every tread point lies on the radius through its point,
  // at R + v, at the same place across the band.
  const double R = 0.3, v = 0.010 + 0.015;
  TContactTire f(Band(0.1, R), 2, 8, [](TTireRoadContactParam& c) { SetGrid(c, 2, 2); });
  TANCFTire& t = f.T();
  const auto* T = dynamic_cast<const TANCFTireTemplate*>(t.TemplateList[0].get());
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->NCX(), 2);
  const double e = T->ChordDistance();
  EXPECT_NEAR(e, R * std::cos(Pi / 8), 1e-9);
  for (int p = 0; p < T->NContactPoints(); ++p) {
    SCOPED_TRACE(p);
    const TVector3 a = T->RoContact[size_t(p)], b = T->RoContactFull[size_t(p)];
    EXPECT_NEAR(std::hypot(a._[1], a._[3] - e), R, 1e-12);
    EXPECT_NEAR(std::hypot(b._[1], b._[3] - e), R + v, 1e-12);
    EXPECT_NEAR(a._[1] * (b._[3] - e) - b._[1] * (a._[3] - e), 0.0, 1e-12);
    EXPECT_NEAR(b._[2], a._[2], 1e-15);
  }
}

TEST(ANCFTireContact, SidewallElementsGetNoContact) {
  // A U profile: up the left sidewall, across the tread, down the right
  // one; four equal segments. The sidewall elements (normal along the
  // wheel axis) keep their template's points and get no contact element.
  TContactTire f("-0.05\t0.25\n-0.05\t0.3\n0.05\t0.3\n0.05\t0.25\n", 4, 8);
  TANCFTire& t = f.T();
  for (int m = 0; m < int(t.Elements.size()); ++m) {
    const double ny = std::fabs(f.E(m).LocalNormal._[2]);
    const int s = m % 4;
    SCOPED_TRACE(m);
    EXPECT_EQ(ny > 0.5, s == 0 || s == 3);
    if (ny > 0.5) EXPECT_EQ(f.E(m).EContFrc, nullptr);
    if (ny <= 0.5 && m < 4 * 7) EXPECT_NE(f.E(m).EContFrc, nullptr);
  }
  for (int s : {0, 3}) {
    const auto* T = dynamic_cast<const TANCFTireTemplate*>(t.TemplateList[size_t(s)].get());
    for (int p = 0; p < T->NContactPoints(); ++p) EXPECT_EQ(T->RoContactFull[size_t(p)], T->RoContact[size_t(p)]);
  }
}

TEST(ANCFTireContact, ARowCloseToTheAxisKeepsFinitePoints) {
  // A flat cone of three sections from radius 0.05 outwards: the first
  // segment's element is about 2 * 0.0875 * sin(60 deg) = 0.15 wide, more
  // than the diameter of its first row's circle (0.1); the angle across
  // the element then stops at a half turn instead of giving no number.
  TContactTire f("-0.5\t0.05\n0.5\t0.2\n", 2, 3);
  TANCFTire& t = f.T();
  ASSERT_LE(std::fabs(f.E(0).LocalNormal._[2]), 0.5);
  const auto* T0 = dynamic_cast<const TANCFTireTemplate*>(t.TemplateList[0].get());
  ASSERT_GT(T0->A / 2, t.GetProfileRadius(T0->S1));
  for (const auto& tp : t.TemplateList) {
    const auto* T = dynamic_cast<const TANCFTireTemplate*>(tp.get());
    ASSERT_GE(int(T->RoContactFull.size()), T->NContactPoints());
    for (int p = 0; p < T->NContactPoints(); ++p)
      for (int c = 1; c <= 3; ++c) EXPECT_TRUE(std::isfinite(T->RoContactFull[size_t(p)]._[c])) << p;
  }
  EXPECT_NE(f.E(0).EContFrc, nullptr);
}

TEST(ANCFTireContact, PeriodicPatternPlaces) {
  // The place along the circumference goes into [0, b] (from below by one
  // pitch) and the pattern is tried there, one and two pitches on and one
  // back. A pitch that is not positive leaves the place as it is.
  struct TCase {
    double Rho, b;
    double C[4];
  } cases[] = {
      {-0.01, 0.2, {0.19, 0.39, 0.59, -0.01}},
      {0.45, 0.2, {0.05, 0.25, 0.45, -0.15}},
      {0.1, 0.2, {0.1, 0.3, 0.5, -0.1}},
      {0.2, 0.2, {0.2, 0.4, 0.6, 0.0}},
      {0.3, 0.0, {0.3, 0.3, 0.3, 0.3}},
      {0.3, -0.2, {0.3, 0.1, -0.1, 0.5}},
  };
  for (const TCase& c : cases) {
    double got[4];
    EXPECT_EQ(TANCFTire::PeriodicCandidates(c.Rho, c.b, got), c.b > 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.C[i], 1e-12) << c.Rho << " " << c.b << " " << i;
  }
}

TEST(ANCFTireContact, StiffnessFromTheTreadOrThe1e5OfNoGeometry) {
  // Per point the element's area over the cells; stiffness tread_e a / H_t
  // (normal) and tread_e / (2 (1 + tread_mu)) a / H_t (tangential), H_t the
  // tread height 0.015. An unusable tread geometry (a negative repeat
  // count) takes every point, both stiffnesses 1e5.
  const double E = 5e6, mu = 0.49, Ht = 0.015;
  {
    TContactTire f(Band(0.1, 0.3), 2, 8, [](TTireRoadContactParam& c) {
      c.SetNTreadRepeat(-1);
    });
    TANCFTire& t = f.T();
    ASSERT_NE(t.RoadContactParameters(), nullptr);
    EXPECT_EQ(t.RoadContactParameters()->GeometryType(), tgtNone);
    for (auto& c : t.SimContactList) {
      EXPECT_EQ(c->ContactStiffness(), 1e5);
      EXPECT_EQ(c->TangentialStiff, 1e5);
      EXPECT_TRUE(c->UseTangentialStiff);
    }
    int points = 0;
    for (auto& c : t.SimContactList) points += c->PointCount();
    EXPECT_EQ(points, 8 * (2 + 1));
  }
  {
    // One rib across the whole band.
    TContactTire f(Band(0.1, 0.3), 2, 8, [](TTireRoadContactParam& c) {
      curves::TCustomContinuum* rib = c.TreadGeometry.AddNew();
      rib->Add(new curves::TLine(-0.2, 0));
      rib->Add(new curves::TLine(0.2, 0));
    });
    TANCFTire& t = f.T();
    ASSERT_EQ(t.RoadContactParameters()->GeometryType(), tgtCircular);
    const auto* T = dynamic_cast<const TANCFTireTemplate*>(t.TemplateList[0].get());
    const double a = T->Area;  // one cell
    for (auto& c : t.SimContactList) {
      EXPECT_NEAR(c->ContactStiffness(), E * a / Ht, 1e-6 * E * a / Ht);
      EXPECT_NEAR(c->TangentialStiff, E / 2 / (1 + mu) * a / Ht, 1e-6 * E * a / Ht);
      EXPECT_EQ(c->TangentialDiss, 100.0);
      EXPECT_EQ(c->ContactDiss(), 100.0);
    }
  }
}

TEST(ANCFTireContact, EnablingFollowsTheSettingAndTheNodesHeight) {
  TContactTire f(Band(0.1, 0.3), 2, 8);
  TANCFTire& t = f.T();
  f.OnRoad();
  for (auto& c : t.SimContactList) EXPECT_TRUE(c->Enabled());
  // Switched off, the contacts stay off when they are rebuilt.
  t.SetContactEnabled(false);
  t.RefreshExpressions(false);
  ASSERT_FALSE(t.SimContactList.empty());
  f.OnRoad();
  for (auto& c : t.SimContactList) EXPECT_FALSE(c->Enabled());
  t.SetContactEnabled(true);
  for (auto& c : t.SimContactList) EXPECT_TRUE(c->Enabled());
  // The tire's axis at height 0.31: only the elements with a node below
  // 0.02 (the lowest nodes lie at 0.01) keep their contacts.
  for (TANCFNode& n : t.Nodes) n.Position = n.LocalPosition + TVector3(0, 0, 0.31);
  t.SetEnabledContacts();
  int on = 0;
  for (int m = 0; m < int(t.Elements.size()); ++m) {
    auto* c = f.E(m).EContFrc;
    if (!c) continue;
    double low = 1e9;
    for (const TANCFNode* n : f.E(m).ENodes) low = std::min(low, n->Position._[3]);
    EXPECT_EQ(c->Enabled(), low < 0.02) << m;
    on += c->Enabled() ? 1 : 0;
  }
  EXPECT_GT(on, 0);
  // Raised by 0.1: every node above 0.02, every contact off.
  for (TANCFNode& n : t.Nodes) n.Position._[3] += 0.1;
  t.SetEnabledContacts();
  for (auto& c : t.SimContactList) EXPECT_FALSE(c->Enabled());
}

// An active rotation by w t about the unit axis n (Rodrigues).
TMatrix3 Turn(const TVector3& n, double a) {
  TMatrix3 K(0.0);
  K._[1][2] = -n._[3];
  K._[1][3] = n._[2];
  K._[2][1] = n._[3];
  K._[2][3] = -n._[1];
  K._[3][1] = -n._[2];
  K._[3][2] = n._[1];
  return TMatrix3(1.0) + K * std::sin(a) + K * K * (1 - std::cos(a));
}

TEST(ANCFTireContact, PointVelocityIsTheRateOfItsPlace) {
  // Element 0 moves smoothly: its frame turns at a constant rate w about n
  // and its origin runs on a curve, its nodes' relative coordinates swing.
  // The velocity of a contact point, and of a point rigidly carried by the
  // frame at the offset ro from it, is the central difference of its
  // place.
  TContactTire f(Band(0.1, 0.3), 2, 8, [](TTireRoadContactParam& c) {
    SetGrid(c, 2, 1);
  });
  TANCFTire& t = f.T();
  TTireANCFElement& e = f.E(0);
  const TVector3 n = TVector3(0.3, -0.5, 0.8).Normalized();
  const double w = 2.3;
  const TMatrix3 A0 = Turn(TVector3(1, 1, 0).Normalized(), 0.4);
  auto state = [&](double s) {
    e.A0f = Turn(n, w * s) * A0;
    e.Omf = n * w;
    e.Rf = TVector3(0.1 + std::sin(s), 0.2 * s * s, std::cos(2 * s));
    e.Vf = TVector3(std::cos(s), 0.4 * s, -2 * std::sin(2 * s));
    for (int k = 0; k < 4; ++k) {
      for (int c = 1; c <= 3; ++c) {
        const double a = 0.001 * (k + c), om = 3.0 + k - c, ph = 0.3 * k * c;
        e.Q[size_t(k)].t._[c] = a * std::sin(om * s + ph);
        e.vQ[size_t(k)].t._[c] = a * om * std::cos(om * s + ph);
        e.Q[size_t(k)].r._[c] = 2 * a * std::cos(om * s - ph);
        e.vQ[size_t(k)].r._[c] = -2 * a * om * std::sin(om * s - ph);
      }
    }
  };
  const double s0 = 0.7, h = 1e-4;
  const auto* T = dynamic_cast<const TANCFTireTemplate*>(e.ETemplate());
  ASSERT_GT((T->RoContactFull[1] - T->RoContact[1]).abs(), 0.02);
  for (int p = 0; p < T->NContactPoints(); ++p) {
    SCOPED_TRACE(p);
    int code = ContactIndexPoint(0, p);
    state(s0);
    TVector3 r0, v0, vo;
    t.GetBodyPoint(TVector3(9, 9, 9), r0, code, false);
    t.GetBodyVeloc(TVector3(0.0), v0, code, false);
    const TVector3 ro(0.02, -0.01, 0.03);
    t.GetBodyVeloc(ro, vo, code, false);
    const TVector3 roLocal = e.A0f.T_mul(ro);
    TVector3 rp, rm;
    state(s0 + h);
    t.GetBodyPoint(TVector3(0.0), rp, code, false);
    const TVector3 op = rp + e.A0f * roLocal;
    state(s0 - h);
    t.GetBodyPoint(TVector3(0.0), rm, code, false);
    const TVector3 om = rm + e.A0f * roLocal;
    EXPECT_LT((v0 - (rp - rm) * (1 / (2 * h))).abs(), 1e-7);
    EXPECT_LT((vo - (op - om) * (1 / (2 * h))).abs(), 1e-7);
  }
  // At rest and undeformed the point is the tread point in the frame.
  state(0);
  for (int k = 0; k < 4; ++k) e.Q[size_t(k)] = e.vQ[size_t(k)] = numerics::TVector6(0.0);
  e.Vf = e.Omf = TVector3(0.0);
  int code = ContactIndexPoint(0, 3);
  TVector3 r, v;
  t.GetBodyPoint(TVector3(0.0), r, code, false);
  t.GetBodyVeloc(TVector3(0.0), v, code, false);
  EXPECT_LT((r - (e.Rf + e.A0f * T->RoContactFull[3])).abs(), 1e-15);
  EXPECT_EQ(v.abs(), 0.0);
}

TEST(ANCFTireContact, CodesOfNoElementOrPointHaveNoKinematics) {
  TContactTire f(Band(0.1, 0.3), 2, 8);
  TANCFTire& t = f.T();
  for (auto& el : t.Elements) el->Rf = TVector3(1, 2, 3);
  for (int code : {ContactIndexPoint(16, 0), ContactIndexPoint(500, 1), ContactIndexPoint(0, 4),
                   ContactIndexPoint(0, 999)}) {
    TVector3 r(7.0), v(7.0);
    t.GetBodyPoint(TVector3(0.0), r, code, false);
    t.GetBodyVeloc(TVector3(0.0), v, code, false);
    EXPECT_EQ(r, TVector3(0.0)) << code;
    EXPECT_EQ(v, TVector3(0.0)) << code;
  }
  TVector3 r(0.0);
  int code = ContactIndexPoint(15, 3);
  t.GetBodyPoint(TVector3(0.0), r, code, false);
  EXPECT_GT(r.abs(), 1.0);
}

struct TLinearAnalysis {
  explicit TLinearAnalysis(uint8_t Mode) { sim::LinearizationMode = Mode; }
  ~TLinearAnalysis() { sim::LinearizationMode = 0; }
};

TEST(ANCFTireContact, PointForcesReachTheNodes) {
  // The band at rest with its axis R + v - 0.004 above the road: the tread
  // points at the bottom sink into it. The generalised forces then lose
  // (their translational parts, summed over every coordinate including the
  // rim's) the sum of the points' contact forces: the distribution keeps
  // the whole force. During a linear analysis, with contact switched off
  // or with the tire lifted (every node of an element at 0.05 or above)
  // nothing changes.
  const double R = 0.3, v = 0.025;
  TContactTire f(Band(0.1, R), 2, 16, [](TTireRoadContactParam& c) {
    SetGrid(c, 2, 2);
  });
  TANCFTire& t = f.T();
  f.OnRoad();
  auto forces = [&](double z) {
    t.ReferenceCoordinates(t.bX);
    // Every free node and the rim raised by z.
    for (size_t k = 0; k < t.bX.size(); k += 6) t.bX[k + 2] += z;
    t.Ri0 = TVector3(0, 0, z);
    t.Ai0 = TMatrix3(1.0);
    t.Vi0 = t.Omi0 = t.Acc0 = t.Eps0 = TVector3(0.0);
    t.Ri0Presented = t.Ai0Presented = t.Vi0Presented = t.Omi0Presented = t.Wi0Presented = t.Ei0Presented = true;
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    for (TANCFNode& n : t.Nodes) n.ComputeKinematics();
    for (auto& e : t.Elements) e->AbsoluteToCB(true);
    t.ComputeKinematics(false);
    std::vector<double> g(t.bX.size(), 0.0);
    t.GetGForces(numerics::VectRPtr(g.data()));
    TVector3 sum(0.0);
    for (size_t k = 0; k < g.size(); k += 6) sum += TVector3(g[k], g[k + 1], g[k + 2]);
    return sum;
  };
  auto contactSum = [&] {
    TVector3 s(0.0);
    for (auto& c : t.SimContactList)
      if (c->ForceComputed)
        for (int i = 0; i < c->PointCount(); ++i)
          if (c->GetContactPoint(i)->NormalForceValue > 0) s += c->GetContactPoint(i)->Force1;
    return s;
  };
  const double z = R + v - 0.004;
  const TVector3 lifted = forces(z + 0.2);
  EXPECT_EQ(contactSum().abs(), 0.0);
  const TVector3 loaded = forces(z);
  const TVector3 F = contactSum();
  ASSERT_GT(F._[3], 0.0);
  EXPECT_LT((lifted - loaded - F).abs(), 1e-9 * F.abs());
  EXPECT_NEAR(F._[1], 0.0, 1e-9 * F._[3]);
  EXPECT_NEAR(F._[2], 0.0, 1e-9 * F._[3]);
  // The entries 120..122 carry the same sum.
  t.UpdateContactVectors();
  EXPECT_LT((t.ContactForceSum - F).abs(), 1e-12 * F.abs());
  {
    TLinearAnalysis la(1);
    EXPECT_LT((forces(z) - lifted).abs(), 1e-12 * F.abs());
  }
  t.SetContactEnabled(false);
  EXPECT_LT((forces(z) - lifted).abs(), 1e-12 * F.abs());
  t.SetContactEnabled(true);
  EXPECT_LT((forces(z) - loaded).abs(), 1e-9 * F.abs());
}

TEST(ANCFTireContact, DrawnPointsLieOnTheRoadAndCarryTheirForces) {
  // The band pressed 4 mm into the road, as above: every contact point of
  // every contact element is drawn; a point pressed on the road is drawn
  // on the road's plane z = 0 (moved along the normal by its penetration),
  // its forces drawn from where it touches add up to the contact force
  // sum, and its normal force is normal to the road. A lifted band draws
  // the same points without forces.
  const double R = 0.3, v = 0.025;
  TContactTire f(Band(0.1, R), 2, 16, [](TTireRoadContactParam& c) { SetGrid(c, 2, 2); });
  TANCFTire& t = f.T();
  f.OnRoad();
  int points = 0;
  for (auto& c : t.SimContactList) points += c->PointCount();
  auto place = [&](double z) {
    t.ReferenceCoordinates(t.bX);
    for (size_t k = 0; k < t.bX.size(); k += 6) t.bX[k + 2] += z;
    t.Ri0 = TVector3(0, 0, z);
    t.Ai0 = TMatrix3(1.0);
    t.Vi0 = t.Omi0 = t.Acc0 = t.Eps0 = TVector3(0.0);
    t.Ri0Presented = t.Ai0Presented = t.Vi0Presented = t.Omi0Presented = t.Wi0Presented = t.Ei0Presented = true;
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    for (TANCFNode& n : t.Nodes) n.ComputeKinematics();
    for (auto& e : t.Elements) e->AbsoluteToCB(true);
    t.ComputeKinematics(false);
    std::vector<double> g(t.bX.size(), 0.0);
    t.GetGForces(numerics::VectRPtr(g.data()));
    t.UpdateContactVectors();
    std::vector<simshell::TTireContactPoint> drawn;
    t.DrawContactPoints(drawn);
    return drawn;
  };
  const std::vector<simshell::TTireContactPoint> pressed = place(R + v - 0.004);
  ASSERT_EQ(int(pressed.size()), points);
  ASSERT_GT(t.ContactForceSum._[3], 0.0);
  TVector3 sum(0.0);
  int loaded = 0;
  for (const auto& p : pressed) {
    if (!p.Loaded) continue;
    ++loaded;
    EXPECT_NEAR(p.Point._[3], 0.0, 1e-12);
    EXPECT_NEAR(p.NormalForce._[1], 0.0, 1e-12 * p.NormalForce.abs());
    EXPECT_NEAR(p.NormalForce._[2], 0.0, 1e-12 * p.NormalForce.abs());
    EXPECT_LT((p.Origin - TVector3(p.Point._[1], p.Point._[2], p.Origin._[3])).abs(), 1e-12);
    sum += p.NormalForce + p.FrictionForce;
  }
  EXPECT_GT(loaded, 0);
  EXPECT_LT((sum - t.ContactForceSum).abs(), 1e-9 * t.ContactForceSum.abs());
  const std::vector<simshell::TTireContactPoint> lifted = place(R + v + 0.2);
  ASSERT_EQ(int(lifted.size()), points);
  for (const auto& p : lifted) EXPECT_FALSE(p.Loaded);
}

}  // namespace
