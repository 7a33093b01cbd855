// An eccentric circular cam (radius R, eccentricity e) turned at constant
// speed about x from its lowest position drives a flat follower on a slide
// along z, pressed onto it by a constant force P; run by the batch runner
// from model folders written here. With the cam's angle th = pi + wt the
// follower's lift is s = e cos(th) + R while the cam can push it there; a
// unilateral follower lifts off where its needed deceleration
// e w^2 cos(th) exceeds P/m.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "model/bodies/Body.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/StringList.h"
#include "sim/tests/ContactRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
using zq::sim::testing::Num;
namespace fs = std::filesystem;

namespace {

constexpr double R = 0.1, E = 0.03, K = 1e7, Mf = 1, W = 2 * std::numbers::pi;

class CamRun : public fixtures::ContactRunFixture {
 protected:
  CamRun() : ContactRunFixture("zq-camrun") {}
  void SetUp() override {
    ContactRunFixture::SetUp();
    cam.SetName("Cam");
    follower.SetName("Follower");
  }
  void TearDown() override {
    force.reset();
    ContactRunFixture::TearDown();
  }
  // The cam's record as the editor saves it: the circle in the cam plane
  // (y, z) about (0, e) as a polygon, a flat follower.
  std::string CamRecord() {
    force = std::make_unique<model::TSpecialFrc>(&input);
    force->SetName("Cam");
    force->SetBody1(&cam);
    force->SetBody2(&follower);
    force->SetElementType(model::sfrcCam);
    auto& c = dynamic_cast<model::TCamForce&>(*force->SFrcData());
    c.CamProfileFromBodyGo = false;
    c.CamProfile = std::make_unique<curves::TCustomContinuum>();
    const int N = 720;
    for (int i = 0; i <= N; ++i) {
      const double a = 2 * std::numbers::pi * i / N;
      c.CamProfile->Add(new curves::TLine(R * std::cos(a), E + R * std::sin(a)));
    }
    c.SetPistonType(model::pistonPlane);
    c.SetRadius("0");
    c.cStiffness = Num(K);
    c.cDamping = Num(2 * std::sqrt(K * Mf) * 0.2);
    c.f = "0";
    c.F0 = "0";
    c.Unilateral = true;
    c.Normal[1] = numerics::TVector3(1, 0, 0);
    c.Normal[2] = numerics::TVector3(0, 0, -1);
    TStringList lines;
    force->Save(lines);
    std::string s;
    for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
    const std::string loose = "with sfrc-1;";
    if (s.compare(0, loose.size(), loose) == 0) s.replace(0, loose.size(), "with sfrc1;");
    return s;
  }
  std::string Text(double P) {
    return R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Cam"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body2; name="Follower"; ppjoint=0; 
  m=)" + Num(Mf) + R"(; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Drive"; type=comm; bd1="Base0"; bd2="Cam"; 
  with et; type=rt; ex=1; ey=0; ez=0; coord0=0; 
  functiontype=expression;
  function=)" + Num(W) + "*t+" + Num(std::numbers::pi) + R"(;
    with hidden_etv;
with scalarforce; name="NoName"; type=none;
with joint2; name="Guide"; type=transl; bd1="Base0"; bd2="Follower"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=)" + Num(R - E - P / K) + R"(; 
)" + CamRecord() + R"(with afrc1; name="Press"; bd1="Base0"; bd2="Follower"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  afrctype=expression;
  fx=; fy=; fz=)" + Num(-P) + R"(; tx=; ty=; tz=;
with end;
)";
  }
  std::vector<std::vector<double>> Run(const std::string& Name, double P) {
    const fs::path d = Write(Name, Text(P));
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, "park", 1e-7, 1.0, 0.005, summary), 0) << summary << Shown();
    return fixtures::Frames(d / (Name + ".xva"), 1);
  }

  model::TZQMBSObject input;
  model::TBody cam, follower;
  std::unique_ptr<model::TSpecialFrc> force;
};

TEST_F(CamRun, AFlatFollowerRidesTheCamOrLiftsOffWhereItsDecelerationExceedsPOverM) {
  // Pressed by P = 5 N (P/m above e w^2 = 1.18 m/s^2) the follower keeps to
  // the cam, the profile's polygon and the contact deflection aside.
  {
    const auto F = Run("Riding", 5);
    ASSERT_GE(F.size(), 150u);
    for (const auto& q : F) {
      const double t = q[0], s = E * std::cos(std::numbers::pi + W * t) + R;
      EXPECT_NEAR(q[1], s, 5e-5) << t;
    }
  }
  // Pressed by P = 0.5 N it leaves the cam where e w^2 cos(th) > P/m
  // first, at th = 2 pi - acos(P/(m e w^2)) before the top, and is found
  // above the profile after that.
  {
    const double P = 0.5;
    const auto F = Run("LiftingOff", P);
    ASSERT_GE(F.size(), 150u);
    const double leave = (std::numbers::pi - std::acos(P / (Mf * E * W * W))) / W;
    double most = 0, at = 0;
    for (const auto& q : F) {
      const double t = q[0], gap = q[1] - (E * std::cos(std::numbers::pi + W * t) + R);
      if (t < leave - 0.02) EXPECT_NEAR(gap, 0, 5e-5) << t;
      if (gap > most) most = gap, at = t;
    }
    EXPECT_GT(most, 1e-3);
    EXPECT_GT(at, leave);
  }
}

}  // namespace
