// A ball rolling down a slope on a sphere-plane contact with friction, run
// by the batch runner from model folders written here. The slope is the
// plane z = 0 under gravity tilted by alpha towards +x; the ball moves on
// two slides (x, then z, on carriers of negligible mass) and turns about y.
// Rolling without slip accelerates the centre at 5/7 g sin(alpha) with
// omega = v/R; without friction it slides at g sin(alpha), and with a
// coefficient below 2/7 tan(alpha) it slides at g (sin(alpha) - f cos(alpha)).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/tests/ContactRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
using zq::sim::testing::Num;
namespace fs = std::filesystem;

namespace {

constexpr double G = 9.81, R = 0.1, M = 1, K = 1e6;

std::string SlopeText(double Alpha, double f) {
  const double J = 0.4 * M * R * R;
  const double z0 = R - M * G * std::cos(Alpha) / K;
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=)" + Num(std::sin(Alpha)) + "; gravityz=" + Num(-std::cos(Alpha)) + R"(; 
with body1; name="CarrierX"; ppjoint=0; 
  m=1e-9; ixx=1e-9; ixy=; ixz=; iyy=1e-9; iyz=; izz=1e-9; rcx=; rcy=; rcz=; 
with body2; name="CarrierZ"; ppjoint=0; 
  m=1e-9; ixx=1e-9; ixy=; ixz=; iyy=1e-9; iyz=; izz=1e-9; rcx=; rcy=; rcz=; 
with body3; name="Ball"; ppjoint=0; 
  m=)" + Num(M) + "; ixx=" + Num(J) + "; ixy=; ixz=; iyy=" + Num(J) + "; iyz=; izz=" + Num(J) +
         R"(; rcx=; rcy=; rcz=; 
with joint1; name="AlongX"; type=transl; bd1="Base0"; bd2="CarrierX"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0; 
with joint2; name="AlongZ"; type=transl; bd1="CarrierX"; bd2="CarrierZ"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=)" + Num(z0) + R"(; 
with joint3; name="Roll"; type=rotat; bd1="CarrierZ"; bd2="Ball"; 
  with jnt1dof; 
  e1y=1; e2y=1; 
  x0=0; 
with cfrc; name="Contact"; type=plane_sphere; bd1="Ball"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=)" + Num(f) + "; f0=" + Num(f) + "; cstiff=" + Num(K) + "; cdiss=" + Num(2 * std::sqrt(K * M)) +
         R"(; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=1e-5; 
    px=; py=; pz=; ex=0; ey=0; ez=1; minx=; maxx=; 
    sx=; sy=; sz=; sr=)" + Num(R) + R"(; 
with end;
)";
}

class RollingBallRun : public fixtures::ContactRunFixture {
 protected:
  RollingBallRun() : ContactRunFixture("zq-rolling") {}
};

TEST_F(RollingBallRun, RollingSlidingAndFrictionlessAccelerations) {
  const double alpha = 20 * std::numbers::pi / 180, s = std::sin(alpha), c = std::cos(alpha);
  ASSERT_LT(0.05, 2.0 / 7 * std::tan(alpha));
  ASSERT_GT(0.5, 2.0 / 7 * std::tan(alpha));
  struct TRow {
    const char* Name;
    double f, a;
    bool Rolls;
  } rows[] = {{"rolling", 0.5, 5.0 / 7 * G * s, true},
              {"frictionless", 0, G * s, false},
              {"sliding", 0.05, G * (s - 0.05 * c), false}};
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    const fs::path d = Write(r.Name, SlopeText(alpha, r.f));
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(d, "park", 1e-8, 1.0, 0.01, summary), 0) << summary << Shown();
    const auto F = fixtures::Frames(d / (std::string(r.Name) + ".xva"), 3);
    ASSERT_GE(F.size(), 100u) << summary;
    // Past the first tenth of a second the normal oscillation has died out.
    for (size_t i = 10; i < F.size(); i += 10) {
      const auto& q = F[i];
      const double t = q[0];
      SCOPED_TRACE(t);
      const double x = q[1], v = q[4], w = q[6], ax = q[7];
      EXPECT_NEAR(ax, r.a, 5e-3 * r.a);
      EXPECT_NEAR(v, r.a * t, 5e-3 * r.a * t + 1e-4);
      EXPECT_NEAR(x, r.a * t * t / 2, 5e-3 * r.a * t * t / 2 + 1e-4);
      if (r.Rolls)
        EXPECT_NEAR(w, v / R, 5e-3 * v / R + 1e-3);
      else if (r.f == 0)
        EXPECT_NEAR(w, 0, 1e-9);
      else  // the friction at the contact point spins the ball up
        EXPECT_NEAR(w, R * r.f * M * G * c / (0.4 * M * R * R) * t, 1e-2 * R * r.f * M * G * c / (0.4 * M * R * R) * t);
    }
  }
}

}  // namespace
