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
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct PointCurveContactTest : TContactBodiesFixture {
  std::unique_ptr<model::TZQCurve> curve;
  std::unique_ptr<model::TContFrc> cf;
  const double k = 1e5;

  // The line x = p, 0 <= p <= 10, of body 2, with the ends as asked.
  std::unique_ptr<TSimPointCurveContact> Make(bool Locked, const std::string& Attribute = "") {
    curve = std::make_unique<model::TZQCurve>(&input);
    auto* data = dynamic_cast<model::TZQCurveExpression*>(curve->CurveData.get());
    EXPECT_NE(data, nullptr);
    data->X = "p";
    data->Y = "0";
    data->Z = "0";
    data->SetPMin("0");
    data->SetPMax("10");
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
    d.cDiss = "0";
    d.F0 = "0";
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

}  // namespace
}  // namespace zq::sim::testing
