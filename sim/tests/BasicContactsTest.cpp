// The contact base (friction law, rolling moments, loads, Jacobian), the
// grip-and-slip point friction and the plane and sphere contacts, on two
// rigid bodies of one subsystem. The motions are integrated here with RK4
// and compared with closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "sim/contact/basic/ContactQuantities.h"
#include "sim/contact/basic/SimPlaneContacts.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/tests/ContactFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

constexpr double G = 9.81;

struct BasicContactsTest : TContactBodiesFixture {
  std::unique_ptr<model::TContFrc> cf;


  // A contact element of the kind between b1 and Body2 with the law texts.
  model::TBasicContact& Make(int Kind, model::TBody* Body2, double k, double c, double f, double f0,
                             double vStar = 0.01) {
    cf = std::make_unique<model::TContFrc>(&input);
    cf->SetBody1(b1);
    cf->SetBody2(Body2);
    cf->SetElementType(Kind);
    model::TBasicContact& d = *cf->ContactData();
    d.cStiff = Num(k);
    d.cDiss = Num(c);
    d.f = Num(f);
    d.F0 = Num(f0);
    d.vStar = Num(vStar);
    d.V_Stribeck = "";
    d.DissFactor = "";
    return d;
  }
  model::TContPlaneSphere& Sphere(double Radius, const Vec3& Normal, model::TBody* Body2, double k, double c, double f,
                                  double f0, double vStar = 0.01) {
    auto& s = dynamic_cast<model::TContPlaneSphere&>(Make(model::ckPlaneSphere, Body2, k, c, f, f0, vStar));
    s.SetRadius(Num(Radius));
    for (int i = 1; i <= 3; ++i) {
      s.SetCenterPoint(i, "0");
      s.SetPlanePoint(i, "0");
    }
    s.SetPlaneNormal(V(Normal));
    return s;
  }
  const TLoad& LoadOn(int i) { return loads[sb[i]]; }
};

// ---------------------------------------------------------------- friction law

TEST_F(BasicContactsTest, StribeckLawAndRegularisedCoulombFriction) {
  TSimBasicContact* e = nullptr;
  Sphere(0.1, Vec3(0, 0, 1), &base0, 1e5, 0, 0.2, 0.5);
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  e = &sp;
  // Without a Stribeck speed μ(v) = f + kdiss v: no static peak.
  e->nDissFactor = 0.1;
  EXPECT_DOUBLE_EQ(e->StribeckFunction(0), 0.2);
  EXPECT_DOUBLE_EQ(e->StribeckFunction(2), 0.4);
  // With it, μ(0) = F0 and the exponential law in between.
  e->nvStribeck = 0.5;
  e->nFormFactor = 2;
  EXPECT_DOUBLE_EQ(e->StribeckFunction(0), 0.5);
  EXPECT_NEAR(e->StribeckFunction(0.5), 0.2 + 0.3 * std::exp(-1.0) + 0.05, 1e-15);
  EXPECT_NEAR(e->StribeckFunction(1.0), 0.2 + 0.3 * std::exp(-4.0) + 0.1, 1e-15);
  // Material parameters replace the two coefficients.
  TMaterialContactParameters mp{.f0 = 0.6, .f = 0.1};
  EXPECT_DOUBLE_EQ(e->StribeckFunction(0, &mp), 0.6);
  EXPECT_DOUBLE_EQ(TSimBasicContact::GetKDissFactor(0.35 / 2), std::pow(0.5, 5));
  EXPECT_DOUBLE_EQ(TSimBasicContact::GetKDissFactor(0.5), 1.0);

  // A ball pressed 1 mm into the plane, sliding along x at sliding speeds
  // relative to vStar (μ constant: f = F0 = 0.4).
  e->nDissFactor = 0;
  e->nvStribeck = 0;
  e->ffrs = e->ffr0 = 0.4;
  const double N = 1e5 * 0.001;
  struct Row {
    double v;     // sliding speed / vStar
    double frac;  // expected friction / (μ N)
  } rows[] = {{2.0, 1.0}, {1.0, 1.0}, {0.5, 0.5}, {0.0, 0.0}};
  for (const Row& r : rows) {
    Place(1, Vec3(0, 0, 0.099), Mat3::Identity());
    SetTwist(1, Vec3(r.v * e->vStar, 0, 0), Vec3::Zero());
    loads.clear();
    e->Compute();
    EXPECT_NEAR(LoadOn(1).F.z(), N, 1e-9) << r.v;
    EXPECT_NEAR(LoadOn(1).F.x(), -r.frac * 0.4 * N, 1e-9) << r.v;
    EXPECT_TRUE(loads.find(sb[0]) == loads.end() || LoadOn(0).F.norm() == 0) << "the base takes nothing";
  }
  // F0 = 0: no friction whatever f is.
  e->ffr0 = 0;
  SetTwist(1, Vec3(1, 0, 0), Vec3::Zero());
  loads.clear();
  e->Compute();
  EXPECT_EQ(LoadOn(1).F.x(), 0.0);
  // A refresh keeps vStar at 1e-5 at least; the base leaves omStar at the
  // value given, the sphere then divides the raised vStar by its radius.
  cf->ContactData()->vStar = "0";
  e->TSimBasicContact::RefreshExpressions(false);
  EXPECT_EQ(e->vStar, 1e-5);
  EXPECT_EQ(e->omStar, 0.0);
  e->RefreshExpressions(false);
  EXPECT_EQ(e->vStar, 1e-5);
  EXPECT_DOUBLE_EQ(e->omStar, 1e-5 / 0.1);
  // In the linear-analysis passes no friction is produced.
  e->ffr0 = 0.4;
  flags.LinearAnalysisMode = 2;
  loads.clear();
  e->Compute();
  EXPECT_EQ(LoadOn(1).F.x(), 0.0);
  EXPECT_NEAR(LoadOn(1).F.z(), N, 1e-9);
}

TEST_F(BasicContactsTest, RollingAndSpinMomentsFollowTheSignLawWithoutNaN) {
  Sphere(0.1, Vec3(0, 0, 1), &base0, 1e5, 0, 0.2, 0.2, 0);
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  sp.nkroll = 0.01;
  sp.nkspin = 0.02;
  // An expression vStar of 0 leaves the base's omStar at 0.
  sp.omStar = 0;
  Place(1, Vec3(0, 0, 0.099), Mat3::Identity());
  const double N = 100;
  // No relative rotation: no moment (0/0 before).
  SetTwist(1, Vec3::Zero(), Vec3::Zero());
  sp.Compute();
  EXPECT_FALSE(E(sp.Moment).hasNaN());
  EXPECT_EQ(E(sp.Moment).norm(), 0.0);
  // Rolling about y and spinning about z: full moments against the rotation
  // of body 1 relative to body 2.
  SetTwist(1, Vec3::Zero(), Vec3(0, 3, -2));
  sp.Compute();
  EXPECT_NEAR(sp.Moment._[2], -0.01 * N, 1e-9);
  EXPECT_NEAR(sp.Moment._[3], 0.02 * N, 1e-9);
  // With omStar the moments are linear below it.
  sp.omStar = 4;
  sp.Compute();
  EXPECT_NEAR(sp.Moment._[2], -0.01 * N * 3 / 4, 1e-9);
  EXPECT_NEAR(sp.Moment._[3], 0.02 * N * 2 / 4, 1e-9);
}

// ---------------------------------------------------------------- loads and Jacobian

TEST_F(BasicContactsTest, LoadsBalanceAndJacobianMatchesCentralDifferences) {
  // Ball on body 1 against a plane of body 2, both moving and turned.
  auto& s = Sphere(0.3, Vec3(0.2, -0.1, 1), b2, 2e4, 50, 0.3, 0.3, 0.5);
  s.SetCenterPoint(1, "0.1");
  s.SetPlanePoint(3, "0.05");
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  Place(1, Vec3(0.02, 0.03, 0.3), Rot(0.4, Vec3(1, 2, 3)));
  Place(2, Vec3(0.1, 0.0, -0.05), Rot(0.2, Vec3(0, 1, 1)));
  SetTwist(1, Vec3(0.1, 0.05, -0.02), Vec3(0.3, -0.1, 0.2));
  SetTwist(2, Vec3(-0.05, 0.02, 0.01), Vec3(-0.1, 0.2, 0.05));
  loads.clear();
  sp.Compute();
  ASSERT_TRUE(sp.ForceComputed);
  // Equal and opposite forces and moments about the global origin.
  const Vec6 l1 = LoadAboutOrigin(1), l2 = LoadAboutOrigin(2);
  EXPECT_LT((l1 + l2).norm(), 1e-9 * l1.norm());
  EXPECT_GT(l1.head<3>().norm(), 1.0);
  // The stored loads are applied again as they stand.
  const Vec6 once = LoadAboutOrigin(1);
  sp.AddForceWithoutComputing();
  EXPECT_LT((LoadAboutOrigin(1) - 2 * once).norm(), 1e-12 * once.norm());

  // Jacobian of the normal law: with weights GAlpha (velocity) and 0
  // (position) the blocks are minus the derivatives of body 1's force and
  // moment (about the global origin) by body 1's velocity of the point at
  // the global origin and its angular velocity. Friction off, slow sliding.
  sp.ffr0 = 0;
  flags.UseJacobians = true;
  tree.Set_GAlpha(1.0);
  tree.Set_GAlpha2(0.0);
  loads.clear();
  blocks.clear();
  sp.Compute();
  const Mat6 K = Blocks(sp.J11);
  const Vec3 V0 = E(sb[1]->Vi0) - E(sb[1]->Omi0).cross(E(sb[1]->Ri0));
  const Vec3 W0 = E(sb[1]->Omi0);
  const Mat6 num = NumericBlocks(sp, V0, W0, 1e-6);
  EXPECT_LT((K - num).norm(), 1e-6 * num.norm()) << K << "\n\n" << num;
  // Trial evaluations without a step end are bit-equal.
  SetTwist(1, V0, W0);
  loads.clear();
  sp.Compute();
  const Vec6 a = LoadAboutOrigin(1);
  loads.clear();
  sp.Compute();
  EXPECT_EQ(a, LoadAboutOrigin(1));
}

TEST_F(BasicContactsTest, FrictionJacobianMatchesCentralDifferencesBelowVStar) {
  Sphere(0.2, Vec3(0, 0, 1), &base0, 1e4, 0, 0.5, 0.5, 0.1);
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  flags.UseJacobians = true;
  tree.Set_GAlpha(1.0);
  tree.Set_GAlpha2(0.0);
  Place(1, Vec3(0.3, -0.2, 0.19), Rot(0.3, Vec3(1, 0, 1)));
  const Vec3 V0(0.01, 0.02, 0), W0(0.05, -0.03, 0.0);
  SetTwist(1, V0, W0);
  loads.clear();
  sp.Compute();
  const Mat6 K = Blocks(sp.J11);
  const Mat6 num = NumericBlocks(sp, V0, W0, 1e-7);
  // The regularised friction is linear in the tangential sliding velocity
  // (μ a / vStar) with the normal force held; its change of direction is
  // not part of the blocks, hence the looser bound.
  EXPECT_LT((K - num).norm(), 1e-3 * num.norm()) << K << "\n\n" << num;
}

// ---------------------------------------------------------------- motions

// RK4 of body 1 (mass m, inertia m·i² about its origin, at the centre) with
// the contact's loads and gravity Gv.
struct TBallRK4 {
  BasicContactsTest& F;
  TSimBasicContact& El;
  double m, I;
  Vec3 Gv;
  struct S {
    Vec3 r, v, w;
  };
  S Rate(const S& s) {
    F.sb[1]->Ri0 = V(s.r);
    F.sb[1]->Vi0 = V(s.v);
    F.sb[1]->Omi0 = V(s.w);
    F.loads.clear();
    El.Compute();
    const auto& l = F.loads[F.sb[1]];
    // The body stays unturned: its axes are global.
    return {s.v, l.F / m + Gv, l.M / I};
  }
  static S Add(const S& a, const S& d, double h) { return {a.r + h * d.r, a.v + h * d.v, a.w + h * d.w}; }
  S Step(const S& s, double h) {
    const S k1 = Rate(s), k2 = Rate(Add(s, k1, h / 2)), k3 = Rate(Add(s, k2, h / 2)), k4 = Rate(Add(s, k3, h));
    return {s.r + h / 6 * (k1.r + 2 * k2.r + 2 * k3.r + k4.r), s.v + h / 6 * (k1.v + 2 * k2.v + 2 * k3.v + k4.v),
            s.w + h / 6 * (k1.w + 2 * k2.w + 2 * k3.w + k4.w)};
  }
};

// The restitution of the linear spring-damper whose force is cut at zero:
// x = v0/ω e^(-γt) sin ωt up to k x + c ẋ = 0.
double CutSpringDamperRestitution(double m, double k, double c) {
  const double g = c / (2 * m), w0 = std::sqrt(k / m), w = std::sqrt(w0 * w0 - g * g);
  const double t = (std::numbers::pi - std::atan2(2 * g * w, w * w - g * g)) / w;
  return std::exp(-g * t) * std::fabs(std::cos(w * t) - g / w * std::sin(w * t));
}

TEST_F(BasicContactsTest, BouncingSphereAndWheelRestitutionAndContactTime) {
  const double m = 1, k = 1e4, R = 0.1;
  struct Row {
    int kind;
    double c;
  } rows[] = {{model::ckPlaneSphere, 0}, {model::ckPlaneSphere, 20}, {model::ckPlaneSphere, 60},
              {model::ckPlaneCircle, 0}, {model::ckPlaneCircle, 20}};
  for (const Row& row : rows) {
    std::unique_ptr<TSimBasicContact> e;
    if (row.kind == model::ckPlaneSphere) {
      Sphere(R, Vec3(0, 0, 1), &base0, k, row.c, 0, 0);
      e = std::make_unique<TSimSpherePlaneContact>(cf.get());
    } else {
      Sphere(R, Vec3(0, 0, 1), &base0, k, row.c, 0, 0);
      cf->SetElementType(model::ckPlaneCircle);
      auto& c = dynamic_cast<model::TContPlaneCircle&>(*cf->ContactData());
      c.SetRadius(Num(R));
      for (int i = 1; i <= 3; ++i) c.SetCenterPoint(i, "0"), c.SetPlanePoint(i, "0");
      c.SetPlaneNormal(TVector3(0, 0, 1));
      c.SetCircleNormal(TVector3(1, 0, 0));  // a wheel standing on the plane
      c.cStiff = Num(k), c.cDiss = Num(row.c), c.F0 = "0", c.f = "0";
      e = std::make_unique<TSimCirclePlaneContact>(cf.get());
    }
    e->RefreshExpressions(false);
    Place(1, Vec3(0, 0, R), Mat3::Identity());
    // Thrown on the plane at 1 m/s without gravity, 1 mm above it: the
    // exit speed and the time in contact (it starts at t = 1 ms).
    TBallRK4 rk{*this, *e, m, 1.0, Vec3::Zero()};
    TBallRK4::S s{Vec3(0, 0, R + 1e-3), Vec3(0, 0, -1), Vec3::Zero()};
    const double h = 1e-6;
    double t = 0, tout = -1;
    bool touched = false;
    while (t < 0.05) {
      s = rk.Step(s, h);
      t += h;
      rk.Rate(s);
      if (e->ForceComputed) touched = true;
      else if (touched && tout < 0) tout = t;
    }
    ASSERT_GT(tout, 0);
    EXPECT_NEAR(s.v.z(), CutSpringDamperRestitution(m, k, row.c), 1e-3) << row.kind << " c " << row.c;
    if (row.c == 0) {
      EXPECT_NEAR(s.v.z(), 1.0, 1e-6);
      const double T = std::numbers::pi * std::sqrt(m / k);
      EXPECT_NEAR(tout - 1e-3, T, 1e-4 * T + h) << row.kind;
    }
  }
}

TEST_F(BasicContactsTest, BallComesToRestAtTheStaticDeflection) {
  const double m = 2, k = 1e4, R = 0.05;
  Sphere(R, Vec3(0, 0, 1), &base0, k, 100, 0, 0);
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  Place(1, Vec3(0, 0, 0.2), Mat3::Identity());
  TBallRK4 rk{*this, sp, m, 1.0, Vec3(0, 0, -G)};
  TBallRK4::S s{Vec3(0, 0, 0.2), Vec3::Zero(), Vec3::Zero()};
  for (int i = 0; i < 400000; ++i) s = rk.Step(s, 1e-5);
  EXPECT_NEAR(s.r.z(), R - m * G / k, 1e-9);
  EXPECT_NEAR(sp.Delta, m * G / k, 1e-9);
}

TEST_F(BasicContactsTest, BallOnTiltedPlaneRollsSlidesOrSlipsFreely) {
  // Plane z = 0, gravity tilted by α about y: the downhill direction is x.
  const double alpha = 20 * std::numbers::pi / 180, R = 0.1, m = 1, k = 1e6;
  const double I = 0.4 * m * R * R;
  const double crit = 2.0 / 7.0 * std::tan(alpha);
  struct Row {
    double f;
    double acc;
    bool rolls;
  } rows[] = {{0.5, 5.0 / 7.0 * G * std::sin(alpha), true},
              {0.0, G * std::sin(alpha), false},
              {0.05, G * (std::sin(alpha) - 0.05 * std::cos(alpha)), false}};
  ASSERT_LT(0.05, crit);
  for (const Row& row : rows) {
    Sphere(R, Vec3(0, 0, 1), &base0, k, 2 * std::sqrt(k * m), row.f, row.f, 1e-5);
    TSimSpherePlaneContact sp(cf.get());
    sp.RefreshExpressions(false);
    TBallRK4 rk{*this, sp, m, I, Vec3(G * std::sin(alpha), 0, -G * std::cos(alpha))};
    TBallRK4::S s{Vec3(0, 0, R - m * G * std::cos(alpha) / k), Vec3::Zero(), Vec3::Zero()};
    const double h = 4e-7, T = 0.05;
    for (int i = 0; i < int(T / h + 0.5); ++i) s = rk.Step(s, h);
    EXPECT_NEAR(s.v.x() / T, row.acc, 5e-3 * row.acc) << row.f;
    if (row.rolls) EXPECT_NEAR(s.w.y() * R, s.v.x(), 5e-3 * s.v.x());
  }
}

// ---------------------------------------------------------------- geometry

TEST_F(BasicContactsTest, SphereOnATurningPlaneIsCarriedAlong) {
  Sphere(0.1, Vec3(0, 0, 1), b2, 1e5, 0, 0.5, 0.5);
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  // The plane turns about z through body 2's origin; the ball rests 1 m
  // off the axis, pressed in by 1 mm.
  Place(2, Vec3::Zero(), Mat3::Identity());
  SetTwist(2, Vec3::Zero(), Vec3(0, 0, 2));
  Place(1, Vec3(1, 0, 0.099), Mat3::Identity());
  SetTwist(1, Vec3::Zero(), Vec3::Zero());
  loads.clear();
  sp.Compute();
  // The plane moves along +y under the ball: friction drags the ball along.
  EXPECT_NEAR(LoadOn(1).F.y(), 0.5 * 100, 1e-6);
  EXPECT_NEAR(LoadOn(1).F.x(), 0, 1e-9);
}

TEST_F(BasicContactsTest, CircleTouchesWithItsLowestPointOrItsCentre) {
  auto& d = Make(model::ckPlaneCircle, &base0, 1e5, 0, 0, 0);
  auto& c = dynamic_cast<model::TContPlaneCircle&>(d);
  c.SetRadius("0.2");
  for (int i = 1; i <= 3; ++i) c.SetCenterPoint(i, "0"), c.SetPlanePoint(i, "0");
  c.SetPlaneNormal(TVector3(0, 0, 2));
  c.SetCircleNormal(TVector3(0, 3, 0));
  TSimCirclePlaneContact e(cf.get());
  e.RefreshExpressions(false);
  e.Init();
  // Wheel axis along y: the lowest point is 0.2 below the centre.
  Place(1, Vec3(0, 0, 0.199), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_NEAR(e.Delta, -0.001, 1e-12);
  EXPECT_NEAR(LoadOn(1).F.z(), 100, 1e-6);
  // Axis along the plane normal: the centre touches.
  Place(1, Vec3(0, 0, -0.002), Rot(std::numbers::pi / 2, Vec3(1, 0, 0)));
  loads.clear();
  e.Compute();
  EXPECT_NEAR(e.Delta, -0.002, 1e-12);
  EXPECT_NEAR(LoadOn(1).F.z(), 200, 1e-6);
  // A limited plane: outside [minX, maxX] no force even when penetrating.
  c.minX = "-1";
  c.maxX = "1";
  e.RefreshExpressions(false);
  Place(1, Vec3(1.5, 0, 0.199), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_FALSE(e.ForceComputed);
  // A circle without axis is disabled.
  c.SetCircleNormal(TVector3(0, 0, 0));
  TSimCirclePlaneContact z(cf.get());
  z.RefreshExpressions(false);
  Place(1, Vec3(0, 0, 0.1), Mat3::Identity());
  loads.clear();
  z.Compute();
  EXPECT_FALSE(z.ForceComputed);
  EXPECT_EQ(LoadOn(1).F.norm(), 0.0);
}

TEST_F(BasicContactsTest, CircleKeepsItsFixedStateInLinearAnalysis) {
  auto& c = dynamic_cast<model::TContPlaneCircle&>(Make(model::ckPlaneCircle, &base0, 1e5, 0, 0, 0));
  c.SetRadius("0.2");
  for (int i = 1; i <= 3; ++i) c.SetCenterPoint(i, "0"), c.SetPlanePoint(i, "0");
  c.SetCircleNormal(TVector3(0, 1, 0));
  TSimCirclePlaneContact e(cf.get());
  e.RefreshExpressions(false);
  e.Init();
  // The point-fixing pass at equilibrium: pressed in by 1 mm, closed.
  Place(1, Vec3(0, 0, 0.199), Mat3::Identity());
  flags.FixingContactPoints = true;
  e.Compute();
  EXPECT_FALSE(e.ForceComputed);
  EXPECT_FALSE(e.NoContact);
  EXPECT_LT((E(e.RoFixedCountact2) - Vec3(0, 0, -0.001)).norm(), 1e-12);
  flags.FixingContactPoints = false;
  // Linearised: lifted 1 mm above the plane the closed contact pulls back.
  flags.LinearAnalysisMode = 2;
  Place(1, Vec3(0, 0, 0.201), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_TRUE(e.ForceComputed);
  EXPECT_NEAR(LoadOn(1).F.z(), -100, 1e-6);
  // In steady sticking the fixed point pulls the wheel back sideways.
  cf->SteadySticking = true;
  Place(1, Vec3(0.002, 0, 0.199), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_NEAR(LoadOn(1).F.x(), -0.002 * 1e5, 1e-6);
  EXPECT_NEAR(LoadOn(1).F.z(), 100, 1e-6);
  cf->SteadySticking = false;
  // A contact found open at equilibrium stays open.
  flags.LinearAnalysisMode = 0;
  flags.FixingContactPoints = true;
  Place(1, Vec3(0, 0, 0.3), Mat3::Identity());
  e.Compute();
  flags.FixingContactPoints = false;
  flags.LinearAnalysisMode = 2;
  Place(1, Vec3(0, 0, 0.199), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_FALSE(e.ForceComputed);
}

TEST_F(BasicContactsTest, ABaseBodyTakesNoLoad) {
  // The ball on the base, the plane on body 2: the plane alone is pushed.
  Sphere(0.1, Vec3(0, 0, 1), b2, 1e5, 0, 0, 0);
  cf->SetBody1(&base0);
  cf->SetBody2(b2);
  TSimSpherePlaneContact sp(cf.get());
  sp.RefreshExpressions(false);
  ASSERT_EQ(sp.ibody1, 0);
  Place(2, Vec3(0, 0, -0.099), Mat3::Identity());
  loads.clear();
  sp.Compute();
  EXPECT_NEAR(LoadOn(2).F.z(), -100, 1e-6);
  EXPECT_TRUE(loads.find(sb[0]) == loads.end());
}

TEST_F(BasicContactsTest, SphereSphereInternalAdhesionAndCoincidentCentres) {
  auto& d = Make(model::ckSphereSphere, b2, 1000, 0, 0, 0);
  auto& s = dynamic_cast<model::TContSphereSphere&>(d);
  s.SetRadius1("0.2");
  s.SetRadius2("1");
  for (int i = 1; i <= 3; ++i) s.SetCenterPoint1(i, "0"), s.SetCenterPoint2(i, "0");
  s.InternalContact = true;
  TSimSphereSphereContact e(cf.get());
  e.RefreshExpressions(false);
  Place(2, Vec3::Zero(), Mat3::Identity());
  // Inside, below 0.8: nothing; at 0.9 the inner sphere is pulled back.
  Place(1, Vec3(0.7, 0, 0), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_FALSE(e.ForceComputed);
  Place(1, Vec3(0.9, 0, 0), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_NEAR(LoadOn(1).F.x(), -0.1 * 1000, 1e-9);
  EXPECT_NEAR(LoadOn(2).F.x(), 0.1 * 1000, 1e-9);

  // External with adhesion: 10 N at 1e6 N/m hold to a gap of 1e-5.
  e.Internal = false;
  e.radius2 = 0.3;
  e.ncStiffness = 1e6;
  e.AdhesionForce = 10;
  e.AdhesionStiffness = 1e6;
  e.ContactExists = false;
  struct Step {
    double gap;
    bool force;
  } steps[] = {{0.004, false}, {-1e-4, true}, {5e-6, true}, {9.9e-6, true}, {1.1e-5, false}, {5e-6, false}};
  for (const Step& st : steps) {
    Place(1, Vec3(0.5 + st.gap, 0, 0), Mat3::Identity());
    loads.clear();
    e.Compute();
    EXPECT_EQ(e.ForceComputed, st.force) << st.gap;
    if (st.force) EXPECT_NEAR(LoadOn(1).F.x(), -st.gap * 1e6, 1e-6) << st.gap;
  }
  // Coincident centres: no normal, no force, no NaN.
  e.Internal = true;
  Place(1, Vec3::Zero(), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_FALSE(e.ForceComputed);
  EXPECT_FALSE(E(e.Force).hasNaN());

  TSimPointSphereContact p(nullptr);
  p.SimBody1 = sb[1], p.ibody1 = 1, p.SimBody2 = sb[2], p.ibody2 = 2;
  p.SetEnabled(true);
  p.radius = 0.5, p.ncStiffness = 100;
  p.Compute();
  EXPECT_FALSE(p.ForceComputed);
  EXPECT_FALSE(E(p.Force).hasNaN());
  Place(1, Vec3(0.6, 0, 0), Mat3::Identity());
  p.Compute();
  EXPECT_FALSE(p.ForceComputed);
  Place(1, Vec3(0, 0.45, 0), Mat3::Identity());
  loads.clear();
  p.Compute();
  EXPECT_NEAR(LoadOn(1).F.y(), 5, 1e-9);
}

TEST_F(BasicContactsTest, FactoryRowsMakeThePlaneAndSphereContacts) {
  const TSimElementClasses& t = SimElementClasses();
  struct Row {
    int kind;
    const char* cls;
  } rows[] = {{model::ckPlaneSphere, "TSimSpherePlaneContact"},
              {model::ckPlaneCircle, "TSimCirclePlaneContact"},
              {model::ckSphereSphere, "TSimSphereSphereContact"}};
  for (const Row& r : rows) {
    Make(r.kind, b2, 1, 0, 0, 0);
    ASSERT_TRUE(t.Contact[size_t(r.kind)]) << r.kind;
    std::unique_ptr<TSimBasicElement> e(t.Contact[size_t(r.kind)](*cf, 0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ClassName(), r.cls);
    EXPECT_EQ(t.ContactData.Data(*cf), cf->CFrcData());
    EXPECT_EQ(ContactListIndex(r.kind), 3);
  }
}

// A point set of three points for the quantity queries.
struct TThreePoints : TSimAppliedForce, IContactPointSet {
  using TSimAppliedForce::TSimAppliedForce;
  void Compute() override {}
  int ContactPointCount() const override { return 3; }
  TContactPointValues ContactPoint(int k) const override {
    TContactPointValues p;
    p.InContact = k != 3;
    p.r1 = TVector3(k, 2 * k, 0);
    p.Force1 = TVector3(0, 0, k != 3 ? 10.0 * k : 0.0);
    p.Delta = 0.001 * k;
    p.Power = k;
    return p;
  }
};

TEST_F(BasicContactsTest, ContactQuantitiesOfSingleContactsAndPointSets) {
  Sphere(0.1, Vec3(0, 0, 1), &base0, 1e5, 0, 0.4, 0.4);
  auto* sp = new TSimSpherePlaneContact(cf.get());
  ss->SpherePlaneList.Add(sp);
  sp->RefreshExpressions(false);
  Place(1, Vec3(0.5, 0, 0.099), Mat3::Identity());
  SetTwist(1, Vec3(1, 0, 0), Vec3::Zero());
  sp->Compute();
  TVector3 q(0.0), p(0.0);
  struct Row {
    int kind;
    Vec3 value;
  } rows[] = {{0, Vec3(-40, 0, 100)}, {1, Vec3(0, 0, 100)}, {2, Vec3(-40, 0, 0)},
              {3, Vec3(0.001, 0, 0)},  {4, Vec3(0.5, 0, -0.001)},  {5, Vec3(1, 0, 0)}};
  for (const Row& r : rows) {
    GetContactQuantityAndPoint(cf.get(), r.kind, 0, q, p);
    EXPECT_LT((E(q) - r.value).norm(), 1e-9) << r.kind;
    EXPECT_LT((E(p) - Vec3(0.5, 0, -0.001)).norm(), 1e-12);
  }

  // A point set: point 0 sums the forces of the points in contact and
  // averages all points; point 2 alone; a point beyond the set gives zeros.
  model::TContFrc points(&input);
  points.SetBody1(b1);
  points.SetBody2(b2);
  points.SetElementType(model::ckPlanePoint);
  ss->PointsPlaneList.Add(new TThreePoints(&points));
  GetContactQuantityAndPoint(&points, 0, 0, q, p);
  EXPECT_LT((E(q) - Vec3(0, 0, 30)).norm(), 1e-12);
  EXPECT_LT((E(p) - Vec3(2, 4, 0)).norm(), 1e-12);
  GetContactQuantityAndPoint(&points, 3, 0, q, p);
  EXPECT_NEAR(q._[1], 0.002, 1e-15);
  GetContactQuantityAndPoint(&points, 0, 2, q, p);
  EXPECT_LT((E(q) - Vec3(0, 0, 20)).norm(), 1e-12);
  EXPECT_LT((E(p) - Vec3(2, 4, 0)).norm(), 1e-12);
  GetContactQuantityAndPoint(&points, 0, 4, q, p);
  EXPECT_EQ(E(q).norm() + E(p).norm(), 0.0);
  EXPECT_EQ(ContactPointCount(&points), 3);
  // An element without a simulation element.
  model::TContFrc lone(&input);
  lone.SetElementType(model::ckPlaneSphere);
  GetContactQuantityAndPoint(&lone, 0, 0, q, p);
  EXPECT_EQ(E(q).norm() + E(p).norm(), 0.0);
  EXPECT_EQ(ContactPointCount(&lone), 0);
  EXPECT_EQ(ContactPointCount(cf.get()), 0);
  // The elements go while their input elements exist.
  ss->SpherePlaneList.Clear();
  ss->PointsPlaneList.Clear();
}

// ---------------------------------------------------------------- point friction

TEST(PtSfFrictionTest, GripSlipAndSafeMode) {
  TPtSfFriction p;
  p.KFriction = 0.3, p.KFriction0 = 0.5, p.KDiss = 10, p.KStiff = 1000;
  p.NForce = 100;
  // New contact at low speed: grips with the damping force.
  p.CurtV = TVector3(0.1, 0, 0);
  EXPECT_TRUE(p.ComputeFrictionForce());
  EXPECT_TRUE(p.fGrip);
  EXPECT_NEAR(p.FrictionFrc._[1], -1.0, 1e-12);
  p.RefreshContactState();
  // Gripping: spring from the grip point; beyond N·KFriction0 it slips.
  p.CurtR = TVector3(0.01, 0, 0);
  p.ComputeFrictionForce();
  EXPECT_TRUE(p.fGrip);
  EXPECT_NEAR(p.FrictionFrc._[1], -1000 * 0.01 - 10 * 0.1, 1e-9);
  p.CurtR = TVector3(0.1, 0, 0);
  p.ComputeFrictionForce();
  EXPECT_FALSE(p.fGrip);
  EXPECT_NEAR(p.FrictionFrc._[1], -0.3 * 100, 1e-12);
  // In safe mode a gripping point keeps gripping however large the spring.
  p.SafeMode = true;
  p.ComputeFrictionForce();
  EXPECT_TRUE(p.fGrip);
  EXPECT_LT(p.FrictionFrc._[1], -50);
  // No normal force: out of contact, state cleared.
  p.NForce = 0;
  EXPECT_FALSE(p.ComputeFrictionForce());
  EXPECT_FALSE(p.SafeMode);
  EXPECT_EQ(p.FrictionFrc.abs(), 0.0);
  p.SetInitialState();
  EXPECT_FALSE(p.PrevContactState);
  EXPECT_EQ(p.KFriction, 0.3);
  // The plain step end: the state advances, out of contact the force goes.
  p.CurtV = TVector3(0.2, 0, 0);
  p.fGrip = false;
  p.FrictionFrc = TVector3(5, 0, 0);
  p.AdvanceStep();
  p.AdvanceStep();
  EXPECT_EQ(p.PrevV._[1], 0.2);
  EXPECT_EQ(p.SlipCount, 2);
  EXPECT_EQ(p.PrevFrc.abs(), 0.0);
  EXPECT_FALSE(p.PrevContactState);
}

TEST(PtSfFrictionTest, ShortSlipsBetweenReversalsSwitchSafeModeOn) {
  TPtSfFriction p;
  p.KFriction = p.KFriction0 = 0.3;
  p.NForce = 1;
  p.fContact = p.PrevContactState = true;
  int reversals = 0;
  for (int i = 0; i < 12 && !p.SafeMode; ++i) {
    // One step of slip, then the sliding direction reverses.
    p.fGrip = false;
    p.SlipCount = 1;
    p.PrevV = TVector3(i % 2 ? 1 : -1, 0, 0);
    p.CurtV = TVector3(i % 2 ? -1 : 1, 0, 0);
    p.RefreshContactState(3);
    ++reversals;
  }
  EXPECT_TRUE(p.SafeMode);
  EXPECT_EQ(reversals, 4);
}

}  // namespace
}  // namespace zq::sim::testing
