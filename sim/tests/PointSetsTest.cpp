// The point-set contacts on two rigid bodies of one subsystem: the plane
// set's contact test (one-sided, two-sided with clearance, locking, limited
// planes, the acceptance threshold, linear-analysis passes, soil ruts), its
// result-file records, its Jacobian, the Bekker soil law, the Z-surface
// sources and the cylinder's wall points and axis errors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "platform/Dialogs.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ContactZSurface.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "sim/contact/pointsets/PointSetClasses.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/contact/pointsets/SimPointSetSurfaces.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/tests/ContactFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct PointSetsTest : TContactBodiesFixture {
  std::unique_ptr<model::TContFrc> cf;
  // The earlier elements of a test outlive its simulation elements.
  std::vector<std::unique_ptr<model::TContFrc>> earlier;
  const double k = 1e4, c = 0;

  // A point set of kind Kind of body 1 against the base, with the law texts
  // and the points (body-1 axes).
  model::TContPlanePoint& Make(int Kind, const std::vector<Vec3>& Points, double f = 0, double f0 = 0) {
    if (cf) earlier.push_back(std::move(cf));
    cf = std::make_unique<model::TContFrc>(&input);
    cf->SetBody1(b1);
    cf->SetBody2(&base0);
    return PointSetData(*cf, Kind, k, c, f, f0, Points);
  }
  // Body 1 at height z (its point at the origin of its axes).
  double NormalAt(TSimContPlanePoint& e, double z, const Vec3& v = Vec3::Zero()) {
    Place(1, Vec3(0, 0, z), Mat3::Identity());
    SetTwist(1, v, Vec3::Zero());
    loads.clear();
    e.Compute();
    return e.GetContactPoint(0)->NormalForceValue;
  }
};

TEST_F(PointSetsTest, OneSidedContactNeedsPenetrationAndTheMinimumForce) {
  Make(model::ckPlanePoint, {Vec3::Zero()}, 0.5, 0.5);
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  EXPECT_EQ(e.PointCount(), 1);
  EXPECT_EQ(e.ContactStiffness(), k);
  // Exactly on the plane: out of contact; below it: k·d on body 1, upward.
  EXPECT_EQ(NormalAt(e, 0), 0.0);
  EXPECT_FALSE(e.GetContactPoint(0)->FrictionData.fContact);
  EXPECT_DOUBLE_EQ(NormalAt(e, -0.001), k * 0.001);
  EXPECT_NEAR(loads[sb[1]].F.z(), k * 0.001, 1e-12);
  EXPECT_EQ(e.GetContactPoint(1), nullptr);
  // A force below 0.000981·(m1 + m2) is dropped, friction and all.
  sb[1]->FMass = 10000;
  EXPECT_EQ(NormalAt(e, -0.0005, Vec3(1, 0, 0)), 0.0);
  EXPECT_EQ(e.GetContactPoint(0)->Force1.abs(), 0.0);
  EXPECT_TRUE(loads[sb[1]].F.isZero());
  EXPECT_DOUBLE_EQ(NormalAt(e, -0.002), k * 0.002);
}

TEST_F(PointSetsTest, TwoSidedContactWithClearanceAndLockingContact) {
  auto& d = Make(model::ckPlanePoint, {Vec3::Zero()});
  d.Unilateral = false;
  d.Clearance = "0.01";
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  EXPECT_FALSE(e.Unilateral);
  EXPECT_EQ(e.simClearance, 0.01);
  struct Row {
    double z, vz, N;
  } rows[] = {
      {-0.005, 0, 0},                  // within the clearance
      {0.005, 0, 0},                   //
      {-0.03, 0, k * 0.02},            // beyond it below: d - c
      {0.03, 0, -k * 0.02},            // beyond it above: d + c, pulling
  };
  for (const Row& r : rows) EXPECT_NEAR(NormalAt(e, r.z, Vec3(0, 0, r.vz)), r.N, 1e-9) << r.z;
  // A force whose sign disagrees with the penetration is dropped.
  cf->ContactData()->cDiss = "1e5";
  e.RefreshExpressions(false);
  EXPECT_EQ(NormalAt(e, -0.03, Vec3(0, 0, 1)), 0.0);

  // Locking: one-sided until the first touch, then two-sided, also after
  // lifting off; a new start makes it one-sided again.
  auto& l = Make(model::ckPlanePoint, {Vec3::Zero()});
  l.SetLockingContact(true);
  TSimContPlanePoint lock(cf.get());
  lock.RefreshExpressions(false);
  EXPECT_TRUE(lock.Unilateral);
  EXPECT_EQ(NormalAt(lock, 0.01), 0.0);
  EXPECT_TRUE(lock.Unilateral);
  EXPECT_DOUBLE_EQ(NormalAt(lock, -0.001), k * 0.001);
  EXPECT_FALSE(lock.Unilateral);
  EXPECT_DOUBLE_EQ(NormalAt(lock, 0.004), -k * 0.004);
  lock.SetInitialState();
  EXPECT_TRUE(lock.Unilateral);
}

TEST_F(PointSetsTest, LimitedPlanesAndTheLinearAnalysisPass) {
  struct Case {
    const char* Name;
    int CurveType;
    Vec3 Point;
    double N;
  } cases[] = {
      // The rectangle [-0.5, 0.5]²: inside, outside, and deeper than a
      // tenth of the half-perimeter (0.2).
      {"inside", 0, Vec3(0.3, 0.2, -0.01), k * 0.01},
      {"beside", 0, Vec3(0.6, 0, -0.01), 0},
      {"deep", 0, Vec3(0, 0, -0.25), 0},
      // The circle of radius 0.4 about (0.1, 0): within, outside, deeper
      // than 0.04.
      {"within", 2, Vec3(0.45, 0, -0.01), k * 0.01},
      {"outside", 2, Vec3(-0.35, 0, -0.01), 0},
      {"too deep", 2, Vec3(0.1, 0, -0.05), 0},
      // A figure without any node cannot take a projection.
      {"no figure", 1, Vec3(0, 0, -0.01), 0},
  };
  for (const Case& t : cases) {
    auto& d = Make(model::ckPlanePoint, {t.Point});
    d.SetUnlimitedPlane(false);
    d.CurveType = t.CurveType;
    d.SetPCircleX("0.1");
    d.SetPCircleR("0.4");
    TSimContPlanePoint e(cf.get());
    e.RefreshExpressions(false);
    EXPECT_NEAR(NormalAt(e, 0), t.N, 1e-9) << t.Name;
  }

  // A linear-analysis pass keeps the (pulling) spring of a separated point.
  Make(model::ckPlanePoint, {Vec3::Zero()});
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  flags.LinearAnalysisMode = 1;
  EXPECT_DOUBLE_EQ(NormalAt(e, 0.002), -k * 0.002);
  flags.LinearAnalysisMode = 0;
  EXPECT_EQ(NormalAt(e, 0.002), 0.0);
}

TEST_F(PointSetsTest, SoilRutIsLeftForFreshSoilAfterTwoMetresAndRockFollowsTheLinearLaw) {
  Make(model::ckPlanePoint, {Vec3::Zero()});
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  TBekkerData soil;
  e.BekkerData = &soil;
  e.SetGroundContactType(gctSoil);
  TSinglePointContact& p = *e.GetContactPoint(0);
  // Loaded to 0.02, then the step ends.
  EXPECT_NEAR(NormalAt(e, -0.02), soil.Pressure(0.1, 0.02) * 1000, 1e-6);
  e.RefreshContactState();
  // Lifted: unloading leaves a rut; the point is out above the rut.
  NormalAt(e, -0.015);
  e.RefreshContactState();
  ASSERT_GT(p.PrevZFree, 0);
  EXPECT_EQ(NormalAt(e, -0.5 * p.PrevZFree), 0.0);
  EXPECT_GT(p.PrevZFree, 0);
  // Moved more than 2.0 along the plane: fresh soil.
  Place(1, Vec3(1.5, 1.5, 0.01), Mat3::Identity());
  loads.clear();
  e.Compute();
  EXPECT_EQ(p.PointContactState, gcsLoading);
  EXPECT_EQ(p.PrevZFree, 0.0);

  // Rock: the element's linear law through the point.
  e.SetGroundContactType(gctRock);
  EXPECT_DOUBLE_EQ(NormalAt(e, -0.003, Vec3(0, 0, -0.1)), k * 0.003 + c * 0.1);
}

TEST_F(PointSetsTest, ANegativeSoilFrictionIsRaisedToZeroWithOneWarningPerElement) {
  std::vector<std::string> shown;
  platform::TMessageHandler old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  Make(model::ckPlanePoint, {Vec3::Zero()}, 0.3, 0.4);
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  TBekkerData soil;
  soil.SetRealValues(4, -30);  // tan(-30 deg) = -0.577
  e.BekkerData = &soil;
  e.SetGroundContactType(gctSoil);
  // Sliding along x: with a negative coefficient the friction would push
  // the point on; at 0 it does nothing.
  for (int i = 0; i < 3; ++i) NormalAt(e, -0.01, Vec3(0.5, 0, 0));
  TSinglePointContact& p = *e.GetContactPoint(0);
  EXPECT_GT(p.NormalForceValue, 0);
  EXPECT_EQ(p.FrictionData.KFriction0, 0.0);
  EXPECT_LE(p.FrictionForce[1], 0.0);
  EXPECT_EQ(shown.size(), 1u);
  // The next run warns again.
  e.SetInitialState();
  NormalAt(e, -0.01, Vec3(0.5, 0, 0));
  EXPECT_EQ(shown.size(), 2u);
  platform::SetMessageHandler(old);
}

TEST_F(PointSetsTest, CloseContactTakesItsPlaneFromBodyOnesPointsAndTheNumericPointStandsAlone) {
  // The plane through the first point, its normal from the first three
  // points (body-1 axes), turned into the base's axes at body 1's place.
  auto& d = Make(model::ckPlanePoint, {Vec3(0, 0, -0.1), Vec3(1, 0, -0.1), Vec3(1, 1, -0.1)});
  d.SetCloseContact(true);
  d.SetAutoNormal(true);
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  ASSERT_TRUE(e.CloseContact());
  const Mat3 R = Rot(0.3, Vec3(1, 0, 0));
  Place(1, Vec3(0.5, 0.2, 1), R);
  e.RecalcCloseContact();
  EXPECT_NEAR((E(e.PlaneOrigin) - (Vec3(0.5, 0.2, 1) + R * Vec3(0, 0, -0.1))).norm(), 0, 1e-12);
  EXPECT_NEAR((E(e.PlaneNormal) - R * Vec3(0, 0, -1)).norm(), 0, 1e-12);

  // The stand-alone one-point contact: disabled until its user enables it.
  TNumericContPlanePoint n;
  EXPECT_EQ(n.PointCount(), 1);
  EXPECT_FALSE(n.Enabled());
  EXPECT_EQ(n.lKFriction(), 0.0);
  n.SimBody1 = sb[1];
  n.SimBody2 = sb[0];
  n.SetIndices();
  EXPECT_EQ(n.ibody1, 1);
  EXPECT_EQ(n.ibody2, 0);
  n.PlaneNormal = TVector3(0, 0, 1);
  n.GetContactPoint(0)->ContactPoint = TVector3(0.0);
  n.SetEnabled(true);
  EXPECT_DOUBLE_EQ(NormalAt(n, -0.002), 1e6 * 0.002);
}

TEST_F(PointSetsTest, ResultRecordsRoundTripInDoublesAndSinglesWithZerosOutOfContact) {
  Make(model::ckPlanePoint, {Vec3(0, 0, 0), Vec3(1, 0, 0.5)}, 0.3, 0.4);
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  NormalAt(e, -0.001, Vec3(0.2, 0.1, 0));
  TSinglePointContact& in = *e.GetContactPoint(0);
  ASSERT_TRUE(in.FrictionData.fContact);
  ASSERT_FALSE(e.GetContactPoint(1)->FrictionData.fContact);
  e.GetContactPoint(1)->NormalForceValue = 7;  // left from an earlier state
  ASSERT_EQ(e.XvaPointCount(), 2);
  double values[8];
  e.SaveXVA(values, false);
  EXPECT_EQ(values[0], in.NormalForceValue);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(values[i], in.FrictionData.FrictionFrc[i]);
  EXPECT_EQ(values[4], 7.0);
  e.SaveXVA(values, true);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(values[i], 0.0);
  const double written[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The friction power adds up to work at the subsystem's step end.
  ss->PointsPlaneList.Add(&e);
  in.Power = TVector3(1, 2, 3);
  tree.SetTime(0.5);
  ss->StepEnd();
  ss->PointsPlaneList.Extract(&e);
  EXPECT_EQ(in.Work, TVector3(0.5, 1, 1.5));
  int count = 10;
  e.ReadXVA(written, count);
  EXPECT_EQ(count, 18);
  EXPECT_EQ(in.NormalForceValue, 1.0);
  EXPECT_EQ(in.FrictionData.FrictionFrc, TVector3(2, 3, 4));
  EXPECT_EQ(e.GetContactPoint(1)->NormalForceValue, 5.0);
  EXPECT_EQ(e.GetContactPoint(1)->FrictionData.FrictionFrc, TVector3(6, 7, 8));
}

TEST_F(PointSetsTest, NormalJacobianMatchesCentralDifferences) {
  Make(model::ckPlanePoint, {Vec3(0.2, 0.1, -0.05), Vec3(-0.2, 0.3, -0.05), Vec3(0.1, -0.2, -0.04)});
  cf->ContactData()->cDiss = "300";
  TSimContPlanePoint e(cf.get());
  e.RefreshExpressions(false);
  // With the weights 1 (velocity) and 0 (position) the blocks are minus
  // the derivatives of body 1's loads about the global origin by its
  // velocity and angular velocity.
  flags.UseJacobians = true;
  tree.Set_GAlpha(1.0);
  tree.Set_GAlpha2(0.0);
  Place(1, Vec3(0.1, -0.05, 0.03), Rot(0.2, Vec3(1, 2, 0)));
  const Vec3 V0(0.01, -0.02, 0.003), W0(0.02, 0.01, -0.03);
  SetTwist(1, V0, W0);
  loads.clear();
  blocks.clear();
  e.Compute();
  ASSERT_GT(e.frc1.abs(), 0);
  EXPECT_FALSE(blocks.empty());
  const Mat6 J = Blocks(e.J11);
  const Mat6 num = NumericBlocks(e, V0, W0, 1e-6);
  EXPECT_LT((J - num).norm(), 1e-6 * num.norm()) << J << "\n\n" << num;
  // The pair loads of user code: body 1 and the base.
  TVector3 F1, M1, F2, M2;
  e.Compute();
  SimSubsystems = {nullptr, ss.get()};
  ss->PointsPlaneList.Add(&e);
  TSimElementClasses classes;
  RegisterPointSetClasses(classes);
  SumPairContactForces(0, 1, 1, 1, F1, M1, F2, M2);
  EXPECT_EQ(F1, e.frc2);
  EXPECT_EQ(F2, e.frc1);
  EXPECT_EQ(M2, e.trq1);
  std::vector<TContactVectorRecord> vectors;
  CollectPairContactVectors(1, 1, vectors, true);
  int touching = 0;
  for (TSinglePointContact* p : e.Points) touching += p->NormalForceValue > 0;
  ASSERT_GT(touching, 0);
  ASSERT_EQ(vectors.size(), size_t(2 * touching));
  EXPECT_EQ(vectors[0].Vector, e.Points[0]->NormalForce);
  EXPECT_EQ(vectors[1].Vector, e.Points[0]->FrictionForce);
  ss->PointsPlaneList.Extract(&e);
}

TEST(BekkerSoil, PressureLoadingUnloadingRutAndTheFrictionCoefficient) {
  TBekkerData soil;
  EXPECT_EQ(soil.SaveName, "bekker_data");
  EXPECT_EQ(soil.NReal(), 8);
  // (13.19/0.1 + 692.15)·0.01^0.5·1000.
  TSinglePointContact p;
  EXPECT_NEAR(soil.ComputeForce(0.01, p), 82405, 1e-6);
  EXPECT_NEAR(p.FrictionData.KStiff, (13.19 / 0.1 + 692.15) * 0.5 / std::sqrt(0.01), 1e-9);
  // Phi 13 degrees: tan(13 deg) = 0.230868191126; c/p added.
  EXPECT_NEAR(p.FrictionData.KFriction, 4.14 / 82405 + 0.2308681911255631, 1e-12);
  EXPECT_EQ(p.FrictionData.KFriction0, p.FrictionData.KFriction);

  // A decrease at Z <= 0.001 keeps loading.
  p.PrevZ = 0.001;
  soil.ComputeForce(0.0005, p);
  EXPECT_EQ(p.PointContactState, gcsLoading);

  // Unloading from 0.02 at 0.015: Pu/Ku > Zu, so the rut is Zu/4 and the
  // slope 0.8·Pu/Zu; the pressure there is 0.8·Pu.
  TSinglePointContact u;
  u.PrevZ = 0.02;
  const double Pu = soil.Pressure(0.1, 0.02) * 1000;
  const double f = soil.ComputeForce(0.015, u);
  EXPECT_EQ(u.PointContactState, gcsUnloading);
  EXPECT_DOUBLE_EQ(u.ZFree, 0.005);
  EXPECT_NEAR(u.Ku, 0.8 * Pu / 0.02, 1e-6);
  EXPECT_NEAR(f, 0.8 * Pu, 1e-6);
  // Loaded beyond the old maximum: loading again, no rut.
  u.PrevPointContactState = gcsUnloading;
  soil.ComputeForce(0.021, u);
  EXPECT_EQ(u.PointContactState, gcsLoading);
  EXPECT_EQ(u.ZFree, 0.0);

  // A steep unloading line (au 1e6) keeps its own rut Zu - Pu/Ku; below the
  // line the force is negative and the friction is left as it was.
  TBekkerData steep;
  steep.SetRealValues(7, 1e6);
  TSinglePointContact w;
  w.PrevZ = 0.02;
  steep.ComputeForce(0.015, w);
  EXPECT_NEAR(w.ZFree, 0.02 - Pu / (1e6 * 0.015 * 1000), 1e-15);
  w.PrevPointContactState = gcsUnloading;
  w.FrictionData.KFriction = 0.123;
  EXPECT_NEAR(steep.ComputeForce(0.01, w), Pu - 1.5e7 * 0.01, 1e-6);
  EXPECT_EQ(w.FrictionData.KFriction, 0.123);
  // An angle whose tangent is negative (-30 degrees: -0.577) gives no
  // driving friction: the coefficient stops at 0 and says so.
  soil.SetRealValues(4, -30);
  TSinglePointContact q;
  bool clamped = false;
  soil.ComputeForce(0.01, q, clamped);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(q.FrictionData.KFriction, 0.0);
  EXPECT_EQ(q.FrictionData.KFriction0, 0.0);
}

// Rows of the terrain table (Wong), friction angles in degrees: Bekker's
// pressure (kc/b + kphi)·z^n kPa and Mohr-Coulomb's c/p + tan(phi), worked
// by hand at b = 0.1 m and a sinkage of 0.04 m.
TEST(BekkerSoil, TerrainTableRowsGiveTheirClosedFormPressureAndFriction) {
  struct Case {
    const char* Name;
    double n, kc, kphi, c, phi;
    double Pressure;  // Pa: (kc/0.1 + kphi)·0.04^n·1000
    double TanPhi;    // tan(phi degrees)
  } cases[] = {
      // 0.04^1.1 = 0.0289911865, (9.9 + 1528.43)·0.0289911865 = 44.598 kPa
      {"Dry sand", 1.1, 0.99, 1528.43, 1.04, 28, (9.9 + 1528.43) * 0.0289911865, 0.5317094316614788},
      // 0.04^0.5 = 0.2
      {"Clayey soil", 0.5, 13.19, 692.15, 4.14, 13, (131.9 + 692.15) * 0.2, 0.2308681911255631},
      // 0.04^0.13 = 0.6580634938
      {"Heavy clay", 0.13, 12.70, 1555.95, 68.95, 34, (127.0 + 1555.95) * 0.6580634938, 0.6745085168424267},
  };
  for (const Case& k : cases) {
    TBekkerData soil;
    const double values[] = {k.n, k.kc, k.kphi, k.c, k.phi};
    for (int i = 0; i < 5; ++i) soil.SetRealValues(i, values[i]);
    TSinglePointContact p;
    const double p1000 = k.Pressure * 1000;
    EXPECT_NEAR(soil.ComputeForce(0.04, p) / p1000, 1, 1e-7) << k.Name;  // Area 1
    EXPECT_NEAR(p.FrictionData.KFriction, k.c / p1000 + k.TanPhi, 1e-7) << k.Name;
  }
}

TEST_F(PointSetsTest, ZSurfaceSourcesAndASurfaceWithoutAny) {
  auto& d = dynamic_cast<model::TContZPoints&>(Make(model::ckZPoints, {Vec3(0.2, 0.1, 0)}));
  d.SetContactFunction("0.3");
  TSimContZPoint e(cf.get());
  e.RefreshExpressions(false);
  // A constant surface: normal (0, 0, 1), S.z = 0.3 - Z0.
  e.Z0 = 0.05;
  TVector3 S, O, n;
  ASSERT_TRUE(e.GetPointAndNormal(TVector3(1, 2, 0), S, O, n));
  EXPECT_EQ(n, TVector3(0, 0, 1));
  EXPECT_NEAR(S[3], 0.25, 1e-15);
  EXPECT_NEAR(NormalAt(e, 0.2), k * 0.05, 1e-9);

  // An expression: the gradient by central differences of 1e-5.
  d.SetContactFunction("p1*p1 + 2*p2");
  d.InitRapidParser();
  e.Z0 = 0;
  ASSERT_TRUE(e.GetPointAndNormal(TVector3(0.5, 0, 0), S, O, n));
  const Vec3 expected = Vec3(-1, -2, 1).normalized();
  EXPECT_NEAR((E(n) - expected).norm(), 0, 1e-9);
  EXPECT_NEAR(S[3], 0.25, 1e-12);

  // An external routine (the subsystem's equations are numeric here).
  ss->SetNumericEquations(true);
  e.SetExternalZContact([](int, double x, double, double& z, double& zx, double& zy) {
    z = 0.1 * x;
    zx = 0.1;
    zy = 0;
  });
  ASSERT_TRUE(e.GetPointAndNormal(TVector3(2, 0, 0), S, O, n));
  EXPECT_NEAR(S[3], 0.2, 1e-15);

  // No source at all: the points carry nothing and nothing is applied.
  ss->SetNumericEquations(false);
  auto& bare = dynamic_cast<model::TContZPoints&>(Make(model::ckZPoints, {Vec3(0.2, 0.1, 0)}));
  bare.SetFunctionDescription(model::fdExternal);
  TSimContZPoint none(cf.get());
  none.RefreshExpressions(false);
  Place(1, Vec3(0, 0, -1), Mat3::Identity());
  loads.clear();
  none.Compute();
  EXPECT_EQ(none.GetContactPoint(0)->NormalForceValue, 0.0);
  EXPECT_TRUE(loads[sb[1]].F.isZero());
}

TEST_F(PointSetsTest, CylinderWallPointsAndAFailedAxisSearch) {
  // A cylinder of radius 0.1 about the z axis; body 1 (its reference point
  // at its origin) 0.01 off the axis toward -y.
  auto& d = dynamic_cast<model::TContPointsCylinder&>(
      Make(model::ckPointsCylinder, {Vec3(0, -0.1, 0), Vec3(0, 0.01, 0), Vec3(0.05, 0.01, 0)}));
  d.SetPlaneNormal(TVector3(0, 0, 1));
  d.SetRadius("0.1");
  d.ExternalContact = false;
  TSimContPointsCylinder e(cf.get());
  e.RefreshExpressions(false);
  EXPECT_EQ(e.Radius, 0.1);
  EXPECT_EQ(e.hRadius, 0.1);
  Place(1, Vec3(0, -0.01, 0.3), Mat3::Identity());
  loads.clear();
  e.Compute();
  // 0.01 beyond the wall: pushed back toward the axis.
  EXPECT_NEAR(e.GetContactPoint(0)->NormalForceValue, k * 0.01, 1e-9);
  EXPECT_NEAR(e.GetContactPoint(0)->NormalForce[2], k * 0.01, 1e-9);
  // On the axis: no radial direction, no penetration, no force.
  EXPECT_EQ(e.GetContactPoint(1)->NormalForceValue, 0.0);
  EXPECT_EQ(e.GetContactPoint(1)->ContactNormal, TVector3(0.0));
  EXPECT_EQ(e.GetContactPoint(2)->NormalForceValue, 0.0);
  EXPECT_EQ(e.GetDistanceToPoint(0), 0.1);
  // The reference point lies toward -y of the axis, in body 1's axes.
  EXPECT_NEAR(e.ContactAngle(), -M_PI / 2, 1e-12);
  Place(1, Vec3(0, -0.01, 0.3), Rot(M_PI / 2, Vec3(0, 0, 1)));
  loads.clear();
  e.Compute();
  EXPECT_NEAR(std::fabs(e.ContactAngle()), M_PI, 1e-12);

  // A straight axis through the data's plane point (0.5, 0, 0), not through
  // the origin: the first refresh already places it there.
  auto& off = dynamic_cast<model::TContPointsCylinder&>(Make(model::ckPointsCylinder, {Vec3(0, -0.1, 0)}));
  off.SetPlaneNormal(TVector3(0, 0, 1));
  off.SetPlanePoint(1, "0.5");
  off.SetRadius("0.1");
  off.ExternalContact = false;
  TSimContPointsCylinder shifted(cf.get());
  shifted.RefreshExpressions(false);
  Place(1, Vec3(0.5, -0.01, 0.3), Mat3::Identity());
  loads.clear();
  shifted.Compute();
  EXPECT_NEAR(shifted.GetContactPoint(0)->NormalForceValue, k * 0.01, 1e-9);
  EXPECT_NEAR(shifted.ContactAngle(), -M_PI / 2, 1e-12);

  // A curve axis without its curve: 1009 at the start of a run.
  const int saved = SimulationErrorCode;
  d.CylinderAxisType = model::catCurve;
  TSimContPointsCylinder bad(cf.get());
  SimulationErrorCode = 0;
  bad.Axis.AxisType = model::catCurve;
  bad.SetInitialState();
  EXPECT_EQ(SimulationErrorCode, 1009);
  EXPECT_EQ(base::LastSimulationErrorText.rfind("Cannot compute contact. Element ", 0), 0u);
  SimulationErrorCode = saved;
}

}  // namespace
}  // namespace zq::sim::testing
