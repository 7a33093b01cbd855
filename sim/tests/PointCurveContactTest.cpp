// The point-curve contact on a straight expression curve: the spring
// towards the nearest point, the preload law, the fading stiffness of a
// pipe guide, the open and locked ends, and the start parameter kept over
// a run.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactOther.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/tests/ContactFixtures.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct PointCurveContactTest : TContactBodiesFixture {
  std::unique_ptr<model::TZQCurve> curve;
  std::unique_ptr<model::TContFrc> cf;
  const double k = 1e5;

  // The line x = p, 0 <= p <= 10, of body 2 (or the curve of the three
  // formulas over [0, PMax]), with the ends as asked.
  std::unique_ptr<TSimPointCurveContact> Make(bool Locked, const std::string& Attribute = "",
                                              const char* X = "p", const char* Y = "0", const char* Z = "0",
                                              const char* PMax = "10", double Damping = 0) {
    curve = std::make_unique<model::TZQCurve>(&input);
    auto* data = dynamic_cast<model::TZQCurveExpression*>(curve->CurveData.get());
    EXPECT_NE(data, nullptr);
    data->X = X;
    data->Y = Y;
    data->Z = Z;
    data->SetPMin("0");
    data->SetPMax(PMax);
    curve->LockedLeft = curve->LockedRight = Locked;
    curve->Init();
    cf = std::make_unique<model::TContFrc>(&input);
    cf->SetBody1(b1);
    cf->SetBody2(b2);
    cf->SetElementType(model::ckPointCurve);
    cf->TAttribute = Attribute;
    auto& d = dynamic_cast<model::TContPointCurve&>(*cf->ContactData());
    d.Curve = curve.get();
    d.cStiff = Num(k);
    d.cDiss = Num(Damping);
    d.F0 = "0";
    d.f = "0";
    auto e = std::make_unique<TSimPointCurveContact>(cf.get());
    e->RefreshExpressions(false);
    Place(2, Vec3::Zero(), Mat3::Identity());
    return e;
  }
  Vec3 ForceAt(TSimPointCurveContact& e, const Vec3& r) {
    Place(1, r, Mat3::Identity());
    loads.clear();
    e.Compute();
    return loads[sb[1]].F;
  }
};

TEST_F(PointCurveContactTest, SpringTowardsTheCurveAndPreload) {
  auto e = Make(true);
  EXPECT_LT((ForceAt(*e, Vec3(5, 0.001, 0)) - Vec3(0, -0.001 * k, 0)).norm(), 1e-6);
  EXPECT_NEAR(e->PInitial(), 5, 1e-6);
  EXPECT_NEAR(e->Delta, 0.001, 1e-12);
  EXPECT_LT((loads[sb[2]].F - Vec3(0, 0.001 * k, 0)).norm(), 1e-6);
  // 100 reached at 1 mm: 50 at half of it, then the contact stiffness.
  e->PreloadForce = 100;
  e->PreloadDelta = 0.001;
  EXPECT_NEAR(ForceAt(*e, Vec3(5, 0, 0.0005)).z(), -50, 1e-6);
  EXPECT_NEAR(ForceAt(*e, Vec3(5, 0, 0.002)).z(), -(100 + k * 0.001), 1e-6);
}

TEST_F(PointCurveContactTest, PipeGuideStiffnessFadesBeforeItsEnd) {
  auto e = Make(true, "PipeGuide");
  ASSERT_TRUE(e->PipeGuide);
  // At p = 8 the end is 2 away, half the smoothing length: 0.75 k.
  EXPECT_NEAR(ForceAt(*e, Vec3(8, 0.001, 0)).y(), -0.75 * k * 0.001, 1e-6);
  EXPECT_NEAR(ForceAt(*e, Vec3(3, 0.001, 0)).y(), -k * 0.001, 1e-6);
}

TEST_F(PointCurveContactTest, OpenAndLockedEnds) {
  auto open = Make(false);
  EXPECT_TRUE(open->IsOutOfCurve(10));
  EXPECT_TRUE(open->IsOutOfCurve(0));
  EXPECT_FALSE(open->IsOutOfCurve(5));
  // Beyond the open upper end: no force.
  EXPECT_EQ(ForceAt(*open, Vec3(10.5, 0.001, 0)).norm(), 0.0);
  EXPECT_FALSE(open->ForceComputed);
  open->RefreshContactState();
  EXPECT_TRUE(open->OutOfCurve);
  open.reset();
  // Locked: an isotropic spring pulls the point back to the end point.
  auto locked = Make(true);
  EXPECT_FALSE(locked->IsOutOfCurve(10));
  EXPECT_LT((ForceAt(*locked, Vec3(10.5, 0.001, 0)) - Vec3(-0.5 * k, -0.001 * k, 0)).norm(), 1e-6);
  // A run keeps the start parameter the user set.
  locked->SetPInitial(3);
  locked->OnSimulationStarts();
  ForceAt(*locked, Vec3(7, 0, 0));
  EXPECT_NEAR(locked->PInitial(), 7, 1e-6);
  locked->OnSimulationEnd();
  EXPECT_EQ(locked->PInitial(), 3);
}

TEST_F(PointCurveContactTest, ConstraintJointsReachTheSubsystemThroughTheFactorySlot) {
  auto e = Make(true);
  const auto& slot = SimElementClasses().PointCurveConstraintJoint;
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot(*e), nullptr);
  e->SetPInitial(4);
  e->SetCurveConstraintType(cctPoint);
  TSimCutJoint* j = slot(*e);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->ClassName(), "TSimCutPointPoint");
  EXPECT_LT((E(j->LocalPoints[2]) - Vec3(4, 0, 0)).norm(), 1e-12);
  e->SetPInitial(6);
  EXPECT_LT((E(j->LocalPoints[2]) - Vec3(6, 0, 0)).norm(), 1e-12);
  // On the curve: the joint reads the contact's curve and parameter.
  e->SetCurveConstraintType(cctCurve);
  auto* c = dynamic_cast<TSimCutPointCurve*>(slot(*e));
  ASSERT_NE(c, nullptr);
  TVector3 r(0.0), dr(0.0), ddr(0.0);
  c->Curve(2.5, true, false, r, dr, ddr);
  EXPECT_LT((E(r) - Vec3(2.5, 0, 0)).norm(), 1e-12);
  EXPECT_NEAR(dr._[1], 1, 1e-6);
  EXPECT_EQ(c->GetPInitial(), 6);
  c->SetPInitial(12);
  EXPECT_EQ(e->PInitial(), 10) << "kept in the curve's range";
  e->SetCurveConstraintType(cctNo);
  EXPECT_EQ(slot(*e), nullptr);
}

TEST_F(PointCurveContactTest, BeadSlidesDownAFrictionlessHelixAtGSinBeta) {
  // Helix of radius 0.5 rising 0.1 per radian: tan β = 0.2. A bead of mass
  // 1 released at rest on it under gravity along -z.
  auto e = Make(true, "", "0.5*cos(p)", "0.5*sin(p)", "0.1*p", "20", 2000);
  const double g = 9.81, sinb2 = 0.04 / 1.04;
  Place(1, Vec3(0.5 * std::cos(10.0), 0.5 * std::sin(10.0), 1.0), Mat3::Identity());
  e->SetPInitial(10);
  struct S {
    Vec3 r, v;
  };
  auto rate = [&](const S& s) {
    sb[1]->Ri0 = V(s.r);
    sb[1]->Vi0 = V(s.v);
    loads.clear();
    e->Compute();
    return S{s.v, loads[sb[1]].F + Vec3(0, 0, -g)};
  };
  auto add = [](const S& a, const S& d, double h) { return S{a.r + h * d.r, a.v + h * d.v}; };
  S s{E(sb[1]->Ri0), Vec3::Zero()};
  const double h = 1e-4, T = 0.5;
  for (int i = 0; i < int(T / h + 0.5); ++i) {
    const S k1 = rate(s), k2 = rate(add(s, k1, h / 2)), k3 = rate(add(s, k2, h / 2)), k4 = rate(add(s, k3, h));
    s = S{s.r + h / 6 * (k1.r + 2 * k2.r + 2 * k3.r + k4.r), s.v + h / 6 * (k1.v + 2 * k2.v + 2 * k3.v + k4.v)};
  }
  // Along the helix at g sin β: it drops by g sin²β T²/2 and moves at
  // g sin β T.
  EXPECT_NEAR(1.0 - s.r.z(), 0.5 * g * sinb2 * T * T, 5e-3 * 0.5 * g * sinb2 * T * T);
  EXPECT_NEAR(s.v.norm(), g * std::sqrt(sinb2) * T, 5e-3 * g * std::sqrt(sinb2) * T);
  EXPECT_NEAR(std::hypot(s.r.x(), s.r.y()), 0.5, 1e-4);
}

}  // namespace
}  // namespace zq::sim::testing
