// The circle-cylinder contact on two rigid bodies of one subsystem: the
// farthest circle point against a dense sampling of the circle, the reach
// of the wall, the point-curve mode on a bent axis, effective friction, the
// friction modes and the errors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "sim/contact/pointsets/CircleCylinderContact.h"
#include "sim/core/MainObject.h"
#include "sim/tests/ContactFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct CircleCylinderContactTest : TContactBodiesFixture {
  std::unique_ptr<model::TZQCurve> curve;
  std::unique_ptr<model::TContFrc> cf;
  std::unique_ptr<TSimCircleCylinderContact> c;
  int savedCode = 0;

  void SetUp() override {
    TContactBodiesFixture::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    savedCode = SimulationErrorCode;
    SimulationErrorCode = 0;
  }
  void TearDown() override {
    c.reset();
    cf.reset();
    curve.reset();
    SimulationErrorCode = savedCode;
    base::LastSimulationErrorText.clear();
    base::FreeLocalisedStrings();
    TContactBodiesFixture::TearDown();
  }
  // A circle of radius r about Normal (body-1 axes, centre at body 1's
  // origin) in a cylinder of radius R of the base around the curve
  // (X, Y, Z)(p), p in [-1, 1] (no curve when X is null).
  TSimCircleCylinderContact& Make(double r, double R, const Vec3& Normal, const char* X = "0", const char* Y = "p",
                                  const char* Z = "0", double k = 1e5, double damping = 0, double f = 0) {
    c.reset();
    cf.reset();
    if (X) {
      curve = std::make_unique<model::TZQCurve>(&input);
      auto* data = dynamic_cast<model::TZQCurveExpression*>(curve->CurveData.get());
      EXPECT_NE(data, nullptr);
      data->X = X;
      data->Y = Y;
      data->Z = Z;
      data->SetPMin("-1");
      data->SetPMax("1");
      curve->Init();
    }
    cf = std::make_unique<model::TContFrc>(&input);
    cf->SetBody1(b1);
    cf->SetBody2(&base0);
    cf->SetElementType(model::ckCylinderCircle);
    auto& d = dynamic_cast<model::TContCylinderCircle&>(*cf->ContactData());
    d.AxisCurve = X ? curve.get() : nullptr;
    d.SetRadius(Num(r));
    for (int i = 1; i <= 3; ++i) d.SetCenterPoint(i, "0");
    d.SetCircleNormal(V(Normal));
    d.SetCylinderRadius(Num(R));
    d.cStiff = Num(k);
    d.cDiss = Num(damping);
    d.f = Num(f);
    d.F0 = Num(f);
    d.vStar = "0.01";
    d.V_Stribeck = "";
    d.DissFactor = "";
    c = std::make_unique<TSimCircleCylinderContact>(cf.get());
    c->RefreshExpressions(false);
    return *c;
  }
  const TLoad& LoadOn(int i) { return loads[sb[i]]; }
  void Start(const Vec3& Centre, const Mat3& R) {
    Place(1, Centre, R);
    c->OnSimulationStarts();
  }
  Vec3 ForceAt(const Vec3& Centre, const Mat3& R = Mat3::Identity()) {
    Place(1, Centre, R);
    loads.clear();
    c->Compute();
    return LoadOn(1).F;
  }
};

// The largest distance of the circle's points from the y axis less R, by
// sampling the circle densely (r, axes u and v of its plane, global).
double SampledPenetration(const Vec3& Centre, const Vec3& u, const Vec3& v, double r, double R, Vec3& Point) {
  double best = -1e9;
  for (int i = 0; i < 200000; ++i) {
    const double b = 2 * std::numbers::pi * i / 200000;
    const Vec3 p = Centre + r * (std::cos(b) * u + std::sin(b) * v);
    const double d = std::hypot(p.x(), p.z()) - R;
    if (d > best) {
      best = d;
      Point = p;
    }
  }
  return best;
}

TEST_F(CircleCylinderContactTest, FarthestCirclePointPressesOnTheWall) {
  const double r = 0.1, R = 0.2, k = 1e5;
  struct Row {
    Vec3 normal;  // circle axis, body 1
    Vec3 centre;
    double tilt;  // body 1 turned about x
  } rows[] = {
      {Vec3(0, 1, 0), Vec3(0.102, 0.3, 0), 0},
      {Vec3(0, 1, 0), Vec3(0.066, -0.2, -0.08), 0},
      {Vec3(0, 1, 0), Vec3(0.08, 0, 0.08), 0.4},
      {Vec3(1, 1, 0), Vec3(-0.13, 0.1, 0.09), -0.3},
  };
  for (const Row& row : rows) {
    Make(r, R, row.normal);
    const Mat3 A = Rot(row.tilt, Vec3(1, 0, 0));
    Start(row.centre, A);
    const Vec3 f = ForceAt(row.centre, A);
    // The circle's plane, global.
    const Vec3 n = (A * row.normal).normalized();
    const Vec3 u = n.unitOrthogonal(), v = n.cross(u);
    Vec3 point;
    const double B = SampledPenetration(row.centre, u, v, r, R, point);
    ASSERT_GT(B, 0);
    EXPECT_LT(c->AnglePasses, 21);
    // The wall pushes the point toward the axis.
    const Vec3 radial = Vec3(point.x(), 0, point.z()).normalized();
    EXPECT_NEAR((f + k * B * radial).norm(), 0, 1e-3 * k * B) << row.centre.transpose();
    EXPECT_NEAR((E(c->GlobalPoints[1]) - point).norm(), 0, 1e-4);
  }
}

TEST_F(CircleCylinderContactTest, TheWallIsReachedOnlyFromROffsetMinusr) {
  const double r = 0.1, R = 0.2;
  Make(r, R, Vec3(0, 1, 0));
  Start(Vec3(0, 0, 0), Mat3::Identity());
  EXPECT_EQ(ForceAt(Vec3(0.0999, 0, 0)).norm(), 0.0);
  EXPECT_EQ(c->ContactAngle, 0.0);
  EXPECT_GT(ForceAt(Vec3(0.1001, 0, 0)).norm(), 0.0);
}

TEST_F(CircleCylinderContactTest, AFarMinimumDistanceTakesOneNewtonStep) {
  Make(0.1, 0.2, Vec3(1, 1, 0));
  c->SetMinDistance(0.01);
  Start(Vec3(0.09, 0, 0.05), Mat3::Identity());
  ForceAt(Vec3(0.09, 0, 0.05));
  EXPECT_EQ(c->AnglePasses, 1);
  c->SetMinDistance(0);
  ForceAt(Vec3(0.09, 0, 0.05));
  EXPECT_GT(c->AnglePasses, 1);
}

TEST_F(CircleCylinderContactTest, PointCurveModeKeepsTheCentreOnABentAxis) {
  // The quarter circle of radius 1 in the x-y plane.
  const double k = 2e5;
  Make(0.1, 0.2, Vec3(0, 0, 1), "cos(p)", "sin(p)", "0", k);
  c->SetPointCurveMode(true);
  Start(Vec3(std::cos(0.3), std::sin(0.3), 0), Mat3::Identity());
  // Off the curve outward by 0.01 and up by 0.02: pulled straight back,
  // nothing along the curve.
  const Vec3 on(std::cos(0.5), std::sin(0.5), 0);
  const Vec3 off = on * 1.01 + Vec3(0, 0, 0.02);
  const Vec3 f = ForceAt(off);
  EXPECT_NEAR((f - k * (on - off)).norm(), 0, 1e-3);
  EXPECT_NEAR(f.dot(Vec3(-std::sin(0.5), std::cos(0.5), 0)), 0, 1e-3);
}

TEST_F(CircleCylinderContactTest, EffectiveFrictionSlidesOnlyAsTheGivenSpeedsSay) {
  const double k = 1e5, mu = 0.4;
  Make(0.1, 0.2, Vec3(0, 1, 0), "0", "p", "0", k, 0, mu);
  c->OnGetEffectiveVzOmZ = [](TSimAppliedForce&, double& vz, double& omz) {
    vz = 2;
    omz = 0;
  };
  Start(Vec3(0.101, 0, 0), Mat3::Identity());
  // The body slides along x and turns; the friction still acts against the
  // axial speed only.
  SetTwist(1, Vec3(0, 0, 0.5), Vec3(0, 3, 0));
  const Vec3 f = ForceAt(Vec3(0.101, 0, 0));
  const double N = k * 0.001;
  EXPECT_NEAR(f.x(), -N, 1e-6);
  EXPECT_NEAR(f.y(), -mu * N, 1e-6);
  EXPECT_NEAR(f.z(), 0, 1e-6);
}

TEST_F(CircleCylinderContactTest, NoFrictionModeZeroesTheCoefficientsForOneRun) {
  Make(0.1, 0.2, Vec3(0, 1, 0), "0", "p", "0", 1e5, 0, 0.3);
  c->SetCCFrictionMode(fmNone);
  Start(Vec3(0.101, 0, 0), Mat3::Identity());
  EXPECT_EQ(c->ffrs, 0.0);
  EXPECT_EQ(c->ffr0, 0.0);
  SetTwist(1, Vec3(0, 1, 0), Vec3::Zero());
  EXPECT_NEAR(ForceAt(Vec3(0.101, 0, 0)).y(), 0, 1e-12);
  c->SetCCFrictionMode(fmGeneral);
  c->OnSimulationStarts();
  EXPECT_EQ(c->ffrs, 0.3);
  EXPECT_EQ(c->ffr0, 0.3);
}

TEST_F(CircleCylinderContactTest, ErrorsAreSetOncePerElement) {
  // A radius from the handler not above the circle's: text 2032 with 1009;
  // the evaluation still gives its force.
  Make(0.1, 0.2, Vec3(0, 1, 0));
  c->OnGetCylinderContactParameters = [](TSimAppliedForce&, double, double& R, double&, double&, double&, double&,
                                         double&, double&, double&) { R = 0.08; };
  Start(Vec3(0, 0, 0), Mat3::Identity());
  c->ForcedUpdateContactData = true;
  ForceAt(Vec3(0.01, 0, 0));
  EXPECT_EQ(SimulationErrorCode, 1009);
  EXPECT_NE(base::LastSimulationErrorText.find("0.08"), std::string::npos) << base::LastSimulationErrorText;
  EXPECT_NE(base::LastSimulationErrorText.find("0.1"), std::string::npos);
  EXPECT_GT(LoadOn(1).F.norm(), 0.0);
  // While a code is set the element gives nothing and keeps the text.
  base::LastSimulationErrorText = "kept";
  EXPECT_EQ(ForceAt(Vec3(0.15, 0, 0)).norm(), 0.0);
  EXPECT_EQ(base::LastSimulationErrorText, "kept");
  // A nominal radius not above the circle's is raised to 1.001 r first.
  SimulationErrorCode = 0;
  Make(0.1, 0.05, Vec3(0, 1, 0));
  loads.clear();
  Place(1, Vec3(0, 0, 0), Mat3::Identity());
  c->Compute();
  EXPECT_NEAR(c->CylinderRadius, 0.1001, 1e-15);
  // Without an axis curve the tangent is zero.
  SimulationErrorCode = 0;
  Make(0.1, 0.2, Vec3(0, 1, 0), nullptr);
  ForceAt(Vec3(0.15, 0, 0));
  EXPECT_EQ(SimulationErrorCode, 1009);
  EXPECT_EQ(base::LastSimulationErrorText.rfind("Zero tangent vector, ", 0), 0u) << base::LastSimulationErrorText;
  // Reported once: cleared and met again, the same element stays silent.
  SimulationErrorCode = 0;
  base::LastSimulationErrorText.clear();
  ForceAt(Vec3(0.15, 0, 0));
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_TRUE(base::LastSimulationErrorText.empty());
}

}  // namespace
}  // namespace zq::sim::testing
