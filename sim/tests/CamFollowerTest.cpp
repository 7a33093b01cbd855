// The cam and follower on an eccentric circular cam: the follower's lift
// against the closed forms of the roller, point and flat followers, the
// unilateral and bilateral laws, the friction of the followers and the
// loads applied again without computing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "graphics/GraphicElement.h"
#include "model/forces/SpecialForce.h"
#include "sim/contact/basic/SimCam.h"
#include "sim/tests/ContactFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::testing {
namespace {

struct CamFollowerTest : TContactBodiesFixture {
  // The special force of the cam made last; the earlier ones stay while
  // their cams live.
  std::unique_ptr<model::TSpecialFrc> sf;
  std::vector<std::unique_ptr<model::TSpecialFrc>> earlier;
  // Cam circle radius R with its centre e off the cam axis (x).
  const double R = 0.1, e = 0.03, k = 1e6;

  std::unique_ptr<TSimCam> Make(model::TPistonType Type, double Roller, bool Unilateral, double f = 0,
                                bool Rolling = false) {
    if (sf) earlier.push_back(std::move(sf));
    sf = std::make_unique<model::TSpecialFrc>(&input);
    sf->SetBody1(b1);
    sf->SetBody2(b2);
    sf->SetElementType(model::sfrcCam);
    auto& c = dynamic_cast<model::TCamForce&>(*sf->SFrcData());
    c.CamProfileFromBodyGo = false;
    c.CamProfile = std::make_unique<curves::TCustomContinuum>();
    // The circle in the cam plane (y, z), its centre at (0, e), as a
    // polygon turning counter-clockwise.
    const int N = 2000;
    for (int i = 0; i <= N; ++i) {
      const double a = 2 * std::numbers::pi * i / N;
      c.CamProfile->Add(new curves::TLine(R * std::cos(a), e + R * std::sin(a)));
    }
    c.SetPistonType(Type);
    c.SetRadius(Num(Roller));
    c.cStiffness = Num(k);
    c.cDamping = "0";
    c.f = Num(f);
    c.F0 = Num(f);
    c.Unilateral = Unilateral;
    c.RollingType = Rolling;
    c.Normal[1] = TVector3(1, 0, 0);
    c.Normal[2] = TVector3(0, 0, -1);
    auto cam = std::make_unique<TSimCam>(sf.get());
    cam->RefreshExpressions(false);
    return cam;
  }
  // The cam turned by θ about x, the follower (unturned) at height s.
  void Pose(double theta, double s) {
    Place(1, Vec3::Zero(), Rot(theta, Vec3(1, 0, 0)));
    Place(2, Vec3(0, 0, s), Mat3::Identity());
  }
  // The follower height at which the normal force vanishes.
  double Lift(TSimCam& cam, double theta, double s0) {
    double lo = s0 - 0.01, hi = s0 + 0.01;
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (lo + hi);
      Pose(theta, mid);
      loads.clear();
      cam.Compute();
      (cam.NormalForce._[3] > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }
};

TEST_F(CamFollowerTest, LiftMatchesTheEccentricCamClosedForms) {
  const double r = 0.02;
  struct Row {
    model::TPistonType type;
    double roller;
  } rows[] = {{model::pistonRoller, r}, {model::pistonPoint, 0}, {model::pistonPlane, 0}};
  for (const Row& row : rows) {
    auto cam = Make(row.type, row.roller, false);
    for (double deg : {0.0, 30.0, 75.0, 120.0, 180.0, 250.0, 330.0}) {
      const double th = deg * std::numbers::pi / 180;
      const double rr = row.type == model::pistonRoller ? r : 0.0;
      const double s = row.type == model::pistonPlane
                           ? e * std::cos(th) + R
                           : e * std::cos(th) + std::sqrt((R + rr) * (R + rr) - e * e * std::sin(th) * std::sin(th));
      EXPECT_NEAR(Lift(*cam, th, s), s, 2e-6) << row.type << " at " << deg;
    }
  }
}

TEST_F(CamFollowerTest, UnilateralAndBilateralLaws) {
  // A roller of radius 0.01 exactly 0.01 off the profile: no force.
  auto cam = Make(model::pistonRoller, 0.01, true);
  Pose(0, e + R + 0.01);
  loads.clear();
  cam->Compute();
  EXPECT_FALSE(cam->ForceComputed);
  EXPECT_EQ(E(cam->Force).norm(), 0.0);
  // Lifted off by 1 mm: the bilateral cam pulls back, the unilateral not.
  Pose(0, e + R + 0.011);
  cam->Compute();
  EXPECT_FALSE(cam->ForceComputed);
  cam->Unilateral = false;
  loads.clear();
  cam->Compute();
  EXPECT_NEAR(cam->Force._[3], -0.001 * k, 1e-3);
  // The follower takes the force, the cam its negative.
  EXPECT_NEAR(loads[sb[2]].F.z(), -0.001 * k, 1e-3);
  EXPECT_NEAR(loads[sb[1]].F.z(), 0.001 * k, 1e-3);
  // In the linear-analysis passes a unilateral cam acts as a spring.
  cam->Unilateral = true;
  flags.LinearAnalysisMode = 2;
  cam->Compute();
  EXPECT_NEAR(cam->Force._[3], -0.001 * k, 1e-3);
}

// A cam keeping two results appends |N| and |Ffr| at each call; one
// keeping none appends nothing.
TEST_F(CamFollowerTest, ResultsHoldTheNormalAndFrictionForces) {
  auto cam = Make(model::pistonPoint, 0, false, 0.3);
  sf->SetNResults(2);
  Pose(0, e + R - 0.001);
  loads.clear();
  cam->Compute();
  cam->ComputeResults();
  Pose(0.1, e + R - 0.002);
  cam->Compute();
  cam->ComputeResults();
  ASSERT_EQ(sf->Results.size(), 2u);
  ASSERT_EQ(sf->Results[0].size(), 2u);
  ASSERT_EQ(sf->Results[1].size(), 2u);
  EXPECT_FLOAT_EQ(sf->Results[0][1], float(E(cam->NormalForce).norm()));
  EXPECT_FLOAT_EQ(sf->Results[1][1], float(E(cam->FrictionForce).norm()));
  EXPECT_GT(sf->Results[0][1], 0.f);
  sf->SetNResults(0);
  cam->ComputeResults();
  EXPECT_TRUE(sf->Results.empty() || sf->Results[0].empty());
}

TEST_F(CamFollowerTest, FollowerFrictionAndReappliedLoads) {
  // A roller never gets friction.
  auto roller = Make(model::pistonRoller, 0.02, true, 0.5);
  Pose(0, e + R + 0.02 - 1e-4);
  SetTwist(2, Vec3(0, 1, 0), Vec3::Zero());
  roller->Compute();
  EXPECT_EQ(E(roller->FrictionForce).norm(), 0.0);
  EXPECT_NEAR(roller->Force._[3], 100, 1e-6);

  // A flat follower of rolling type pressed by 0.1 mm (N = 100) sliding
  // along y at 0.005 and at 1.0.
  auto flat = Make(model::pistonPlane, 0, true, 0.4, true);
  for (double v : {0.005, 1.0}) {
    Pose(0, e + R - 1e-4);
    SetTwist(2, Vec3(0, v, 0), Vec3::Zero());
    loads.clear();
    flat->Compute();
    EXPECT_NEAR(flat->Force._[3], 100, 1e-6);
    EXPECT_NEAR(flat->FrictionForce._[2], -0.4 * 100 * v / std::max(v, 0.01), 1e-9) << v;
  }
  // The stored loads go on the bodies again, also the moments about their
  // origins from the contact points.
  Place(1, Vec3(0.01, 0.02, 0), Rot(0.3, Vec3(1, 0, 0)));
  Place(2, Vec3(0, 0, 0.125), Mat3::Identity());
  loads.clear();
  flat->Compute();
  ASSERT_TRUE(flat->ForceComputed);
  const Vec6 l1 = LoadAboutOrigin(1), l2 = LoadAboutOrigin(2);
  EXPECT_LT((l1 + l2).norm(), 1e-9 * l1.norm());
  loads.clear();
  flat->AddForceWithoutComputing();
  EXPECT_LT((LoadAboutOrigin(1) - l1).norm(), 1e-12 * l1.norm());
  EXPECT_LT((LoadAboutOrigin(2) - l2).norm(), 1e-12 * l2.norm());
}

TEST_F(CamFollowerTest, AProfileFromABodysBarIsTheCamsOwn) {
  // A bar 0.2 by 0.2 of body 1's picture: its square outline is the
  // profile, built for the cam and owned by it.
  graphics::TGraphicElement bar(&input);
  bar.inpelem = graphics::IBarRec{{"0.2", "0.2", "0.05"}, 0};
  Make(model::pistonPlane, 0, false);
  auto& c = dynamic_cast<model::TCamForce&>(*sf->SFrcData());
  c.CamProfile.reset();
  c.CamProfileFromBodyGo = true;
  c.CamProfileRef = &bar;
  TSimCam cam(sf.get());
  cam.RefreshExpressions(false);
  EXPECT_TRUE(cam.Recreated);
  ASSERT_NE(cam.SimCamProfile, nullptr);
  EXPECT_EQ(c.CamProfile, nullptr);
  // A flat follower rests on the upper side.
  EXPECT_NEAR(Lift(cam, 0, 0.1), 0.1, 1e-9);
}

TEST_F(CamFollowerTest, JacobianMatchesCentralDifferences) {
  // A point follower held on a turning cam (damping 100): the blocks of
  // the damping weight against the cam's velocities.
  auto cam = Make(model::pistonPoint, 0, false);
  cam->ncDamping = 100;
  flags.UseJacobians = true;
  tree.Set_GAlpha(1.0);
  tree.Set_GAlpha2(0.0);
  Pose(0.3, 0.12);
  SetTwist(2, Vec3(0, 0.1, 0.2), Vec3::Zero());
  const Vec3 V0(0.01, -0.02, 0.03), W0(2, 0.1, -0.2);
  SetTwist(1, V0, W0);
  loads.clear();
  cam->Compute();
  ASSERT_TRUE(cam->ForceComputed);
  const Mat6 K = Blocks(cam->J11);
  const Mat6 num = NumericBlocks(*cam, V0, W0, 1e-6);
  EXPECT_LT((K - num).norm(), 1e-6 * num.norm()) << K << "\n\n" << num;
}

}  // namespace
}  // namespace zq::sim::testing
