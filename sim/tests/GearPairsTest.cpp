// Gear pairs: the pitch radii of external and internal meshes, the tooth
// contact force with backlash and separating force, the element Jacobian
// against central differences, a driven pair run against its closed form,
// and the rack and pinion with its toothed sector.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/forces/SpecialForce.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGearing.h"
#include "sim/core/model/RunPasses.h"
#include "sim/forcelaws/GearPairs.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/tests/ForceElementFixtures.h"

namespace zq::sim::testing {
namespace {

std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

struct GearPairsTest : TForceBodiesFixture {
  std::unique_ptr<model::TSpecialFrc> sf;
  int savedKind = 0;
  int savedError = 0;

  void SetUp() override {
    TForceBodiesFixture::SetUp();
    savedKind = CalculationKind;
    savedError = SimulationErrorCode;
    CalculationKind = 0;
    SimulationErrorCode = 0;
  }
  void TearDown() override {
    CalculationKind = savedKind;
    SimulationErrorCode = savedError;
    TForceBodiesFixture::TearDown();
  }
  // Two spur gears about z: gear 1 on body 1 at the origin, gear 2 on body 2
  // at (D, 0, 0); the centres are the bodies' origins.
  model::TGearingFRC* MakeGears(double D, const std::string& Ratio, bool External = true, double AxialOffset = 0) {
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(b1);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcGearing);
    auto* g = dynamic_cast<model::TGearingFRC*>(sf->SFrcData());
    EXPECT_NE(g, nullptr);
    g->Vectors[1] = TVector3(0, 0, 1);
    g->Vectors[2] = TVector3(0, 0, 1);
    g->GearRatio = Ratio;
    g->ExternalGearing = External;
    g->cStiffness = "1e6";
    g->cDamping = "0";
    g->Clearance = "0";
    g->GearAngle = "20";
    g->FrictionAngle = "0";
    Place(1, Vec3::Zero(), Mat3::Identity());
    Place(2, Vec3(D, 0, AxialOffset), Mat3::Identity());
    return g;
  }
  // Sprocket 1 (radius 0.1) on body 1 at (0.5, 0, 0), sprocket 2 (radius
  // 0.2) on body 2 at the origin, both about z.
  void MakeChain(const std::string& Damping = "0") {
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(b1);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcChainGear);
    auto* c = dynamic_cast<model::TChainGearFrc*>(sf->SFrcData());
    ASSERT_NE(c, nullptr);
    c->Vectors[1] = TVector3(0, 0, 1);
    c->Vectors[2] = TVector3(0, 0, 1);
    c->GearRatio = "0.1";
    c->Clearance = "0.2";
    c->cStiffness = "1e6";
    c->cDamping = Damping;
    b1->Position = TVector3(0.5, 0, 0);
    b2->Position = TVector3(0, 0, 0);
    Place(1, Vec3(0.5, 0, 0), Mat3::Identity());
    Place(2, Vec3::Zero(), Mat3::Identity());
  }
  std::unique_ptr<TSimGearing> Pair() {
    auto e = std::make_unique<TSimGearing>(sf.get());
    e->RefreshExpressions(false);
    e->CalcInitialValues();
    return e;
  }
  void Turn(int i, double angle) {
    const Vec3 r = E(sb[i]->Ri0);
    Place(i, r, Rot(angle, Vec3::UnitZ()));
  }
  // Body 1 turns about z at w1; body 2, a rotor of inertia 0.01 about z
  // starting at w2, carries the resisting torque T. RK4 with the step end
  // accepted after every step; records the largest speed error after half
  // the time.
  struct TDrivenRun {
    double th2 = 0, w2 = 0, t = 0;
    std::vector<double> late;
    double maxSlip(double w) const {
      double m = 0;
      for (double v : late) m = std::max(m, std::fabs(v - w));
      return m;
    }
  };
  TDrivenRun RunDriven(TSimCustomGearing& e, double w1, double w2, double T, double Duration) {
    const double I = 0.01, h = 1e-4;
    TDrivenRun r;
    r.w2 = w2;
    auto torque = [&](double time, double a, double w) {
      Turn(1, w1 * time);
      sb[1]->Omi0 = TVector3(0, 0, w1);
      Turn(2, a);
      sb[2]->Omi0 = TVector3(0, 0, w);
      loads.clear();
      e.Compute();
      return loads[sb[2]].M.z() - T;
    };
    double& th = r.th2;
    double& w = r.w2;
    while (r.t < Duration) {
      const double t = r.t;
      const double k1a = w, k1w = torque(t, th, w) / I;
      const double k2a = w + h / 2 * k1w, k2w = torque(t + h / 2, th + h / 2 * k1a, w + h / 2 * k1w) / I;
      const double k3a = w + h / 2 * k2w, k3w = torque(t + h / 2, th + h / 2 * k2a, w + h / 2 * k2w) / I;
      const double k4a = w + h * k3w, k4w = torque(t + h, th + h * k3a, w + h * k3w) / I;
      th += h / 6 * (k1a + 2 * k2a + 2 * k3a + k4a);
      w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
      r.t += h;
      torque(r.t, th, w);
      e.UpDateParams();
      if (r.t > Duration / 2) r.late.push_back(w);
    }
    return r;
  }
};

// External pitch radii add up to the centre distance, internal ones differ
// by it; the ratio r1/r2 is the model's.
TEST_F(GearPairsTest, PitchRadiiOfExternalAndInternalMeshes) {
  struct {
    bool external;
    const char* ratio;
    double D, r1, r2;
  } cases[] = {{true, "0.5", 0.3, 0.1, 0.2},
               {true, "2", 0.3, 0.2, 0.1},
               {false, "0.5", 0.1, 0.1, 0.2},
               {false, "2", 0.1, 0.2, 0.1}};
  for (const auto& c : cases)
    // Gear 2 moved along the axes: the distance between the axes is the
    // same, and so are the radii.
    for (double offset : {0.0, 0.1, 1.0}) {
      MakeGears(c.D, c.ratio, c.external, offset);
      auto e = Pair();
      EXPECT_EQ(SimulationErrorCode, 0);
      EXPECT_NEAR(e->rad1, c.r1, 1e-12) << c.ratio << c.external << " offset " << offset;
      EXPECT_NEAR(e->rad2, c.r2, 1e-12) << c.ratio << c.external << " offset " << offset;
    }
}

TEST_F(GearPairsTest, ZeroRatioGives61AndInternalRatioOneGives60) {
  MakeGears(0.3, "0");
  Pair();
  EXPECT_EQ(SimulationErrorCode, 61);
  SimulationErrorCode = 0;
  MakeGears(0.1, "1", false);
  Pair();
  EXPECT_EQ(SimulationErrorCode, 60);
}

// Turning gear 2 by -theta r1/r2 against gear 1's theta meshes without
// force; an extra turn delta deflects the teeth by r2 delta, and the
// torque on gear 2 is -k r2^2 delta, so a resisting torque T deflects them
// by T/(k r2). The separating force |F| tan(alpha + rho) pushes the centres
// apart.
TEST_F(GearPairsTest, MeshedTurnsCarryNothingAndADeflectionLoadsBothGears) {
  MakeGears(0.3, "0.5");
  auto e = Pair();
  const double theta = 0.3, r1 = 0.1, r2 = 0.2, k = 1e6;
  Turn(1, theta);
  Turn(2, -theta * r1 / r2);
  loads.clear();
  e->Compute();
  EXPECT_NEAR(e->ValueX, 0, 1e-15);
  EXPECT_LT(E(e->Force).norm(), 1e-8);

  const double delta = 1e-4;
  Turn(2, -theta * r1 / r2 + delta);
  loads.clear();
  e->Compute();
  const double x = r2 * delta;  // the angle is the arcsin of the turned normal
  EXPECT_NEAR(e->ValueX, x, 1e-15);
  EXPECT_NEAR(e->ValueF, -k * x, 1e-9);
  const double fr = k * x * std::tan(20 * M_PI / 180);
  EXPECT_NEAR(e->ValueFr, fr, 1e-9);
  // Moments about each gear's centre (its body origin, axis z).
  EXPECT_NEAR(loads[sb[2]].M.z(), -k * x * r2, 1e-6);
  EXPECT_NEAR(loads[sb[1]].M.z(), -k * x * r1, 1e-6);
  // The separating force acts along the line of centres (+x on gear 2).
  EXPECT_NEAR(loads[sb[2]].F.x(), fr, 1e-6);
  EXPECT_NEAR(loads[sb[1]].F.x(), -fr, 1e-6);
  EXPECT_NEAR(loads[sb[2]].F.norm(), std::hypot(k * x, fr), 1e-6);
}

// No force within half the backlash; beyond it the force grows from its
// edge. Outside time integration the backlash and the separating force
// are off.
TEST_F(GearPairsTest, BacklashAndTheStaticCalculation) {
  model::TGearingFRC* g = MakeGears(0.3, "0.5");
  g->Clearance = "0.002";
  auto e = Pair();
  const double k = 1e6, r2 = 0.2;
  for (double x : {0.0009, -0.0009, 0.0015, -0.0015}) {
    Turn(2, x / r2);
    loads.clear();
    e->Compute();
    const double expected = std::fabs(x) <= 0.001 ? 0.0 : -k * (x > 0 ? x - 0.001 : x + 0.001);
    EXPECT_NEAR(e->ValueF, expected, 1e-6) << x;
    EXPECT_EQ(e->ForceComputed, std::fabs(x) > 0.001) << x;
  }
  CalculationKind = 3;
  Turn(2, 0.0009 / r2);
  e->Compute();
  EXPECT_NEAR(e->ValueF, -k * 0.0009, 1e-6);
  EXPECT_EQ(e->ValueFr, 0);
}

TEST_F(GearPairsTest, ADisabledPairAppliesNothing) {
  MakeGears(0.3, "0.5");
  auto e = Pair();
  Turn(2, 0.01);
  e->SetEnabled(false);
  loads.clear();
  e->Compute();
  EXPECT_EQ(e->ValueF, 0);
  EXPECT_EQ(e->ValueX, 0);
  EXPECT_TRUE(loads.empty());
}

// The element Jacobian (position weight 1) is minus the derivative of the
// loads about the global origin, for moves of either gear.
TEST_F(GearPairsTest, JacobianMatchesCentralDifferences) {
  for (bool external : {true, false}) {
    MakeGears(external ? 0.3 : 0.1, "0.5", external);
    dynamic_cast<model::TGearingFRC*>(sf->SFrcData())->FrictionAngle = "0";
    dynamic_cast<model::TGearingFRC*>(sf->SFrcData())->GearAngle = "0";
    UseJacobians = true;
    tree.Set_GAlpha(0);
    tree.Set_GAlpha2(1);
    auto e = Pair();
    // A tiny deflection keeps the tooth in contact.
    Turn(2, 1e-9);
    for (int body : {1, 2}) {
      blocks.clear();
      loads.clear();
      e->Compute();
      ASSERT_FALSE(blocks.empty());
      const Mat6 K = Blocks(blocks.front().second);
      const Mat6 D = LoadDerivative(*e, body, 1e-7);
      EXPECT_LT((D - K).norm(), 1e-4 * K.norm()) << "external " << external << " body " << body << "\n"
                                                 << D << "\n"
                                                 << K;
    }
  }
}

// Gear 1 driven at omega1, gear 2 a free rotor of inertia I with a
// resisting torque T: after the start gear 2 turns at -omega1 r1/r2 and
// the teeth carry T/(k r2). The accepted angles advance step by step over
// more than a full turn.
TEST_F(GearPairsTest, ADrivenPairRunsAtTheGearRatioUnderLoad) {
  model::TGearingFRC* g = MakeGears(0.3, "0.5");
  g->cDamping = "200";
  auto e = Pair();
  const double w1 = 10, r1 = 0.1, r2 = 0.2, k = 1e6, T = 5;
  const TDrivenRun run = RunDriven(*e, w1, -w1 * r1 / r2, T, 1.0);
  EXPECT_GT(w1 * run.t, 2 * M_PI);
  EXPECT_LT(run.maxSlip(-w1 * r1 / r2), 1e-3);
  // Gear 2 lags behind the ratio by the static deflection.
  EXPECT_NEAR(e->ValueX, -T / (k * r2), 1e-3 * T / (k * r2));
  EXPECT_NEAR(run.th2 * r2 + w1 * run.t * r1, -T / (k * r2), 1e-3 * T / (k * r2));
}

// In a parallel force pass a pair keeps its loads; the serial pass then
// puts exactly those on the bodies (gear pair, rack and chain alike).
TEST_F(GearPairsTest, StoredLoadsReachTheBodiesAfterAParallelPass) {
  auto check = [&](TSimAppliedForce& e) {
    loads.clear();
    e.Compute();
    const auto serial = loads;
    ASSERT_FALSE(serial.empty());
    loads.clear();
    DoParallelForce = true;
    e.Compute();
    DoParallelForce = false;
    EXPECT_TRUE(loads.empty());
    e.AddForceWithoutComputing();
    for (int i : {1, 2}) {
      EXPECT_LT((loads[sb[i]].F - serial.at(sb[i]).F).norm(), 1e-12) << e.ClassName() << i;
      EXPECT_LT((loads[sb[i]].M - serial.at(sb[i]).M).norm(), 1e-12) << e.ClassName() << i;
    }
  };
  MakeGears(0.3, "0.5");
  auto gear = Pair();
  Turn(2, 1e-4);
  check(*gear);
  gear.reset();  // the pair goes before its input element
  MakeChain();
  TSimChainGear chain(sf.get());
  chain.RefreshExpressions(false);
  chain.CalcInitialValues();
  Turn(1, 1e-4);
  check(chain);
}

// A pair that keeps results appends its contact force at every stored
// step.
TEST_F(GearPairsTest, ResultsHoldTheContactForce) {
  MakeGears(0.3, "0.5");
  sf->SetNResults(1);
  auto e = Pair();
  Turn(2, 1e-4);
  e->Compute();
  e->ComputeResults();
  e->ComputeResults();
  ASSERT_EQ(sf->Results.size(), 1u);
  ASSERT_EQ(sf->Results[0].size(), 2u);
  EXPECT_FLOAT_EQ(sf->Results[0][1], float(e->ValueF));
  EXPECT_NE(e->ValueF, 0);
}

// ---------------------------------------------------------------- gearing cut
// joint

// Gear 1 turns about z through the origin (coordinate 1), gear 2 about z
// through (0.3, 0, 0) (coordinate 2); the joint matrix holds the velocity
// of the material point at the origin and the angular velocity.
struct GearCutJointTest : GearPairsTest {
  numerics::TVector6 rows[2];
  TCutJointServices savedServices;
  std::vector<std::string> messages;
  platform::TMessageHandler oldHandler;
  void SetUp() override {
    GearPairsTest::SetUp();
    savedServices = CutJointServices;
    rows[0].t = TVector3(0.0), rows[0].r = TVector3(0, 0, 1);
    rows[1].t = TVector3(0, -0.3, 0), rows[1].r = TVector3(0, 0, 1);
    CutJointServices.JointMatrix = [this](int) -> const numerics::TVector6* { return rows; };
    ss->SetTreeCounts(0, 2, 2, 2);
    tree.SetNRightEquations(2);
    sb[1]->CoordArray = {1};
    sb[2]->CoordArray = {2};
    oldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(oldHandler);
    CutJointServices = savedServices;
    GearPairsTest::TearDown();
  }
};

// The row is the tooth-normal velocity of the contact points: r1 w1 + r2 w2
// for external gears, zero at w2 = -w1 r1/r2; a driven gear 1 fixes gear 2's
// consistent speed through it.
TEST_F(GearCutJointTest, TheRowHoldsTheGearRatio) {
  MakeGears(0.3, "0.5");
  auto e = Pair();
  TSimCutJoint* cut = GearCutJointOf(*e);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->NMaxConstraints, 1);
  EXPECT_EQ(cut->SimJoint()->fsNDOF, 0);
  const double w1 = 2, w2 = 1.3;
  sb[1]->Omi0 = TVector3(0, 0, w1);
  sb[2]->Omi0 = TVector3(0, 0, w2);
  cut->CalcConstraints(false);
  EXPECT_EQ(cut->LocalConstraints[1][1], 0);
  EXPECT_NEAR(cut->LocalConstraints[2][1], 0.1 * w1 + 0.2 * w2, 1e-14);
  EXPECT_NEAR(cut->LocalDeriv1[1][1], 0.1, 1e-14);
  EXPECT_NEAR(cut->LocalDeriv1[1][2], 0.2, 1e-14);
  EXPECT_EQ(cut->LocalDeriv2, nullptr);
  // Gear 1 driven: the row gives gear 2's speed.
  EXPECT_NEAR(-cut->LocalDeriv1[1][1] * w1 / cut->LocalDeriv1[1][2], -w1 * 0.1 / 0.2, 1e-14);
}

// The subsystem files the pair's cut joint while the start is made
// consistent and takes it out again; a disabled pair gives a zero row and
// says so once per run.
TEST_F(GearCutJointTest, AddedAndRemovedAndADisabledPairReportsOnce) {
  MakeGears(0.3, "0.5");
  auto* e = Pair().release();
  ss->GearingList.Add(e);
  const int before = ss->CutJointList.Count();
  const size_t internal = ss->InternalCutIndex.size();
  ss->AddCutGearing();
  ASSERT_EQ(ss->CutJointList.Count(), before + 1);
  EXPECT_EQ(ss->CutJointList.Get(before), e->jGearing.get());
  EXPECT_EQ(ss->InternalCutIndex.size(), internal + 1);
  ss->RemoveCutGearing();
  EXPECT_EQ(ss->CutJointList.Count(), before);
  EXPECT_EQ(ss->InternalCutIndex.size(), internal);

  auto* cut = dynamic_cast<TSimCutJoint*>(e->jGearing.get());
  cut->CalcConstraints(false);
  e->SetEnabled(false);
  for (int i = 0; i < 3; ++i) cut->CalcConstraints(false);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(SimulationErrorCode, 0);
  cut->ResetReports();
  cut->CalcConstraints(false);
  EXPECT_EQ(messages.size(), 2u);
  // The pair goes before its input element.
  ss->GearingList.Extract(e);
  delete e;
}

// The chain's row weighs the sprockets' angular velocities by the radius
// ratio.
TEST_F(GearCutJointTest, TheChainRowHoldsEqualRimSpeeds) {
  MakeChain();
  TSimChainGear chain(sf.get());
  chain.RefreshExpressions(false);
  chain.CalcInitialValues();
  TSimCutJoint* cut = GearCutJointOf(chain);
  ASSERT_NE(cut, nullptr);
  sb[1]->Omi0 = TVector3(0, 0, 4);
  sb[2]->Omi0 = TVector3(0, 0, 2);
  cut->CalcConstraints(false);
  // Equal rim speeds: w2 = w1 R1/R2.
  EXPECT_NEAR(cut->LocalConstraints[2][1], 2 - 0.5 * 4, 1e-14);
  EXPECT_NEAR(cut->LocalDeriv1[1][1], -0.5, 1e-14);
  EXPECT_NEAR(cut->LocalDeriv1[1][2], 1, 1e-14);
}

// ---------------------------------------------------------------- rack and
// pinion

struct RackTest : GearPairsTest {
  model::TRackPinionForce* MakeRack(const std::string& Radius, const std::string& S1 = "0",
                                    const std::string& S2 = "0") {
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(b1);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcRack);
    auto* r = dynamic_cast<model::TRackPinionForce*>(sf->SFrcData());
    EXPECT_NE(r, nullptr);
    r->Vectors[1] = TVector3(0, 0, 1);  // pinion axis
    r->Vectors[2] = TVector3(1, 0, 0);  // rack direction
    r->PinionRadius = Radius;
    r->cStiffness = "1e6";
    r->cDamping = "0";
    r->SectorAngle1 = S1;
    r->SectorAngle2 = S2;
    // Pinion centre 0.1 above the rack's point.
    Place(1, Vec3(0, 0.1, 0), Mat3::Identity());
    Place(2, Vec3::Zero(), Mat3::Identity());
    return r;
  }
  std::unique_ptr<TSimRack> Pair() {
    auto e = std::make_unique<TSimRack>(sf.get());
    e->RefreshExpressions(false);
    e->CalcInitialValues();
    return e;
  }
};

TEST_F(RackTest, ZeroPinionRadiusGives61) {
  MakeRack("0");
  Pair();
  EXPECT_EQ(SimulationErrorCode, 61);
}

// The rack follows the pinion at x = r theta without force; off that, the
// force on the rack is k times the lag, along the rack.
TEST_F(RackTest, TheRackFollowsThePinionRim) {
  MakeRack("0.1");
  auto e = Pair();
  const double theta = 0.2, r = 0.1, k = 1e6;
  // Turning the pinion by theta about z moves its lowest tooth by r theta
  // along x; the rack moves with it.
  Turn(1, theta);
  Place(2, Vec3(r * theta, 0, 0), Mat3::Identity());
  loads.clear();
  e->Compute();
  EXPECT_NEAR(e->ValueX, 0, 1e-12);
  const double lag = 1e-4;
  // The rack ahead of the tooth is pulled back and drives the pinion on.
  Place(2, Vec3(r * theta + lag, 0, 0), Mat3::Identity());
  loads.clear();
  e->Compute();
  EXPECT_NEAR(loads[sb[2]].F.x(), -k * lag, 1e-6);
  EXPECT_NEAR(loads[sb[1]].F.x(), k * lag, 1e-6);
  EXPECT_NEAR(loads[sb[1]].M.z(), k * lag * r, 1e-6);
}

// A sector of 0..90 degrees meshes only while the pinion's angle lies in
// it; no sector given meshes all round.
TEST_F(RackTest, ASectorEngagesOnlyInsideItsAngles) {
  for (bool sector : {true, false}) {
    if (sector)
      MakeRack("0.1", "0", "90");
    else
      MakeRack("0.1");
    auto e = Pair();
    // The accepted pinion angle follows the turn through the steps.
    double angle = 0;
    for (double target : {0.5, 1.0, 1.5, 2.0}) {
      while (angle < target) {
        angle = std::min(target, angle + 0.1);
        Turn(1, -angle);  // the pinion angle grows with a turn about -z
        e->Compute();
        e->UpDateParams();
      }
      Place(2, Vec3(0.001, 0, 0), Mat3::Identity());
      e->Compute();
      const bool inside = !sector || target <= M_PI / 2;
      EXPECT_EQ(e->ForceComputed, inside) << sector << " " << target;
      Place(2, Vec3::Zero(), Mat3::Identity());
    }
  }
}

TEST_F(RackTest, StoredLoadsReachTheBodiesAfterAParallelPass) {
  MakeRack("0.1");
  auto e = Pair();
  Place(2, Vec3(1e-4, 0, 0), Mat3::Identity());
  loads.clear();
  e->Compute();
  const auto serial = loads;
  loads.clear();
  DoParallelForce = true;
  e->Compute();
  DoParallelForce = false;
  EXPECT_TRUE(loads.empty());
  e->AddForceWithoutComputing();
  for (int i : {1, 2})
    EXPECT_LT((loads[sb[i]].M - serial.at(sb[i]).M).norm() + (loads[sb[i]].F - serial.at(sb[i]).F).norm(), 1e-12);
}

TEST_F(RackTest, JacobianMatchesCentralDifferences) {
  MakeRack("0.1");
  UseJacobians = true;
  tree.Set_GAlpha(0);
  tree.Set_GAlpha2(1);
  auto e = Pair();
  Place(2, Vec3(1e-9, 0, 0), Mat3::Identity());
  for (int body : {1, 2}) {
    blocks.clear();
    e->Compute();
    ASSERT_FALSE(blocks.empty());
    const Mat6 K = Blocks(blocks.front().second);
    const Mat6 D = LoadDerivative(*e, body, 1e-7);
    EXPECT_LT((D - K).norm(), 1e-4 * K.norm()) << "body " << body << "\n" << D << "\n" << K;
  }
}

// ---------------------------------------------------------------- chain gear

struct ChainTest : GearPairsTest {
  std::unique_ptr<TSimChainGear> Pair() {
    auto e = std::make_unique<TSimChainGear>(sf.get());
    e->RefreshExpressions(false);
    e->CalcInitialValues();
    return e;
  }
};

// Equal rim turns keep both strands at length; an extra turn of sprocket 1
// stretches strand 1 by r1 delta and slackens strand 2, which carries
// nothing.
TEST_F(ChainTest, EqualRimTurnsCarryNothingAndOnlyTheTautStrandPulls) {
  MakeChain();
  auto e = Pair();
  EXPECT_NEAR(e->nGearRatio, 0.5, 1e-15);
  const double th = 0.3, R1 = 0.1, R2 = 0.2, k = 1e6;
  Turn(1, th);
  Turn(2, th * R1 / R2);
  loads.clear();
  e->Compute();
  EXPECT_LT(E(e->Force).norm(), 1e-8);
  const double delta = 1e-4;
  Turn(1, th + delta);
  loads.clear();
  e->Compute();
  ASSERT_TRUE(e->ForceComputed);
  auto* c = dynamic_cast<model::TChainGearFrc*>(sf->SFrcData());
  EXPECT_NEAR(e->ValueF, k * R1 * delta, 1e-6);
  EXPECT_LT((E(e->Force) - k * R1 * delta * E(c->eF1)).norm(), 1e-6);
  // The strand's pull turns sprocket 2 on and holds sprocket 1 back.
  EXPECT_NEAR(loads[sb[2]].M.z(), k * R1 * delta * R2, 1e-6);
  EXPECT_NEAR(loads[sb[1]].M.z(), -k * R1 * delta * R1, 1e-6);
  EXPECT_NEAR(DiagnosticValues[1], th + delta, 1e-12);
  EXPECT_NEAR(DiagnosticValues[2], th * R1 / R2, 1e-12);
}

// A stretched strand whose damping outweighs its spring does not push.
TEST_F(ChainTest, AChainNeverPushes) {
  MakeChain("1e4");
  auto e = Pair();
  Turn(1, 1e-4);
  sb[1]->Omi0 = TVector3(0, 0, -10);
  loads.clear();
  e->Compute();
  EXPECT_FALSE(e->ForceComputed);
  EXPECT_TRUE(loads.empty());
}

// The run moves the input bodies with the simulation; the run end puts
// them back, so the model keeps its placement.
TEST_F(ChainTest, TheRunEndRestoresTheInputBodies) {
  MakeChain();
  b1->Orientation = M(Rot(0.2, Vec3::UnitX()));
  auto e = Pair();
  Place(1, Vec3(0.7, 0.1, 0), Rot(0.5, Vec3::UnitZ()));
  e->Compute();
  EXPECT_NEAR(b1->Position._[1], 0.7, 1e-15);
  e->OnSimulationEnd();
  EXPECT_EQ(E(b1->Position), Vec3(0.5, 0, 0));
  EXPECT_LT((E(b1->Orientation) - Rot(0.2, Vec3::UnitX())).norm(), 1e-15);
}

TEST_F(ChainTest, JacobianMatchesCentralDifferences) {
  MakeChain();
  UseJacobians = true;
  tree.Set_GAlpha(0);
  tree.Set_GAlpha2(1);
  auto e = Pair();
  // Strand 1 taut well beyond the difference steps.
  Turn(1, 1e-4);
  for (int body : {1, 2}) {
    blocks.clear();
    e->Compute();
    ASSERT_EQ(blocks.size(),
              2u + 2u);  // two diagonal and two coupling blocks, once
    const Mat6 K = Blocks(blocks.front().second);
    const Mat6 D = LoadDerivative(*e, body, 1e-7);
    EXPECT_LT((D - K).norm(), 1e-4 * K.norm()) << "body " << body << "\n" << D << "\n" << K;
  }
}

// Sprocket 1 driven at omega1, sprocket 2 a loaded rotor: the two rims move
// at equal speed.
TEST_F(ChainTest, TheRimsRunAtEqualSpeed) {
  MakeChain("200");
  auto e = Pair();
  const double w1 = 10, R1 = 0.1, R2 = 0.2;
  const TDrivenRun run = RunDriven(*e, w1, w1 * R1 / R2, -5, 1.0);
  EXPECT_LT(run.maxSlip(w1 * R1 / R2) * R2, 1e-3);
  EXPECT_NEAR(e->ValueF, 5 / R2, 1e-3 * 5 / R2);
}

}  // namespace
}  // namespace zq::sim::testing
