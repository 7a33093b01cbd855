// A bead on a frictionless helical wire (a point-curve contact on the
// curve x = R cos p, y = R sin p, z = c p of the base) under gravity, run
// by the batch runner from a model folder written here. The bead moves on
// three slides (x, y, z) through carriers of negligible mass; along the
// wire it accelerates at g sin(beta), tan(beta) = c/R, so its height falls
// at g sin^2(beta) and it stays on the helix's cylinder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

constexpr double G = 9.81, R = 0.5, C = 0.1, P0 = 10, K = 1e7, M = 0.2;

std::string HelixText() {
  const double x0 = R * std::cos(P0), y0 = R * std::sin(P0), z0 = C * P0;
  auto slide = [](int n, const char* name, const char* b1, const char* b2, char axis, double q0) {
    const std::string e = std::string("e1") + axis + "=1; e2" + axis + "=1; ";
    return "with joint" + std::to_string(n) + "; name=\"" + name + "\"; type=transl; bd1=\"" + b1 + "\"; bd2=\"" + b2 +
           "\"; \n  with jnt1dof; \n  " + e + "\n  x0=" + Num(q0) + "; \n";
  };
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with curve; name=Helix;
  npointsgo=500;
  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; 
  with curveexpression;
    x=)" + Num(R) + "*cos(p); y=" + Num(R) + "*sin(p); z=" + Num(C) + R"(*p; pmin=0; pmax=20;
with egravity; gravityz=-1; 
with body1; name="CarrierX"; ppjoint=0; 
  m=1e-9; ixx=1e-9; ixy=; ixz=; iyy=1e-9; iyz=; izz=1e-9; rcx=; rcy=; rcz=; 
with body2; name="CarrierY"; ppjoint=0; 
  m=1e-9; ixx=1e-9; ixy=; ixz=; iyy=1e-9; iyz=; izz=1e-9; rcx=; rcy=; rcz=; 
with body3; name="Bead"; ppjoint=0; 
  m=)" + Num(M) + R"(; ixx=1e-3; ixy=; ixz=; iyy=1e-3; iyz=; izz=1e-3; rcx=; rcy=; rcz=; 
)" + slide(1, "AlongX", "Base0", "CarrierX", 'x', x0) +
         slide(2, "AlongY", "CarrierX", "CarrierY", 'y', y0) + slide(3, "AlongZ", "CarrierY", "Bead", 'z', z0) +
         R"(with cfrc; name="Wire"; type=point_curve; bd1="Bead"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=0; f0=0; cstiff=)" + Num(K) + "; cdiss=" + Num(2 * std::sqrt(K * M)) +
         R"(; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; 
  pointx=0; pointy=0; pointz=0;
  curve="Helix";
with end;
)";
}

class HelixBeadRun : public fixtures::ContactRunFixture {
 protected:
  HelixBeadRun() : ContactRunFixture("zq-helix") {}
};

TEST_F(HelixBeadRun, TheBeadSlidesDownTheWireAtGSinBeta) {
  const fs::path d = Write("Helix", HelixText());
  std::string summary;
  ASSERT_EQ(fixtures::RunDirectory(d, "park", 1e-9, 1.0, 0.01, summary), 0) << summary << Shown();
  const auto F = fixtures::Frames(d / "Helix.xva", 3);
  ASSERT_GE(F.size(), 100u) << summary;
  const double sb = C / std::hypot(R, C);  // sin(beta)
  const double z0 = C * P0;
  for (size_t i = 10; i < F.size(); i += 10) {
    const auto& q = F[i];
    const double t = q[0];
    SCOPED_TRACE(t);
    // Along the wire s = g sin(beta) t^2 / 2, down by s sin(beta).
    const double dz = G * sb * sb * t * t / 2;
    EXPECT_NEAR(q[3], z0 - dz, 1e-2 * dz + 1e-5);
    // On the helix's cylinder, pushed out by the centripetal load only.
    const double v = G * sb * t, vh = v * std::hypot(R, 0) / std::hypot(R, C);
    EXPECT_NEAR(std::hypot(q[1], q[2]), R, M * vh * vh / R / K + 1e-5);
  }
}

}  // namespace
