// A disc rolling inside a horizontal straight pipe through the
// circle-cylinder contact, run by the batch runner from model folders
// written here: small rolling oscillations at the frequency of a cylinder
// rolling in a cylinder, and a disc too large for its pipe stopped with the
// contact's message.
//
// The disc moves in the x-z plane (a slide along x carries a slide along z,
// which carries the disc on an axle along y, the pipe's axis).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/tests/ContactRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;
using zq::sim::testing::Num;

namespace {

constexpr double G = 9.81;

// A disc of radius r (mass 1) in a pipe of radius R along the base's y
// axis, its centre at (x0, z0).
std::string PipeText(double r, double R, double x0, double z0) {
  const double m = 1, iyy = m * r * r / 2;
  const std::string carrier = "m=1e-6; ixx=1e-6; ixy=; ixz=; iyy=1e-6; iyz=; izz=1e-6; rcx=; rcy=; rcz=; \n";
  return "with main; version=90 ;\n"
         "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
         "  objectidentifier=ZQObject;\n"
         "with curve; name=Pipe;\n"
         "  npointsgo=100;\n"
         "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; \n"
         "  with curveexpression;\n"
         "    x=0; y=p; z=0; pmin=-1; pmax=1;\n"
         "with egravity; gravityz=-1; \n"
         "with body1; name=\"CX\"; ppjoint=0; \n  " + carrier +
         "with body1; name=\"CZ\"; ppjoint=0; \n  " + carrier +
         "with body1; name=\"Disc\"; ppjoint=0; \n"
         "  m=" + Num(m) + "; ixx=" + Num(iyy / 2) + "; ixy=; ixz=; iyy=" + Num(iyy) + "; iyz=; izz=" + Num(iyy / 2) +
         "; rcx=; rcy=; rcz=; \n"
         "with joint1; name=\"SX\"; type=transl; bd1=\"Base0\"; bd2=\"CX\"; \n"
         "  with jnt1dof; \n  e1x=1; e2x=1; \n  x0=" + Num(x0) + "; \n"
         "with joint1; name=\"SZ\"; type=transl; bd1=\"CX\"; bd2=\"CZ\"; \n"
         "  with jnt1dof; \n  e1z=1; e2z=1; \n  x0=" + Num(z0) + "; \n"
         "with joint1; name=\"Axle\"; type=rotat; bd1=\"CZ\"; bd2=\"Disc\"; \n"
         "  with jnt1dof; \n  e1y=1; e2y=1; \n  x0=0; \n"
         "with cfrc; name=\"Ring\"; type=cylinder_circle; bd1=\"Disc\"; bd2=\"Base0\"; reverse=true; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
         "    f=1; f0=1; cstiff=1e6; cdiss=1000; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=1e-5; \n"
         "    px=; py=; pz=; ex=0; ey=0; ez=1; minx=; maxx=; \n"
         "    sx=; sy=; sz=; sr=" + Num(r) + "; \n"
         "    circle_ex=0; circle_ey=1; circle_ez=0; \n"
         "    cradius=" + Num(R) + "; curve=\"Pipe\";\n"
         "with end;\n";
}

class CircleCylinderRun : public fixtures::ContactRunFixture {
 protected:
  CircleCylinderRun() : ContactRunFixture("zq-pipe") {}
};

TEST_F(CircleCylinderRun, DiscRollsInThePipeAtTheFrequencyOfACylinderInACylinder) {
  const double r = 0.1, R = 0.5, theta = 0.05;
  const double l = R - r + G / 1e6;
  const fs::path d = Write("pipe", PipeText(r, R, l * std::sin(theta), -l * std::cos(theta)));
  const double period = 2 * M_PI / std::sqrt(2 * G / (3 * (R - r)));
  std::string summary;
  ASSERT_EQ(fixtures::RunDirectory(d, "park", 1e-7, 3.2 * period, 0.01, summary), 0) << summary << Shown();
  const auto F = fixtures::Frames(d / "pipe.xva", 3);
  ASSERT_GT(F.size(), 300u) << summary;
  EXPECT_NEAR(fixtures::UpwardCrossingPeriod(F) / period, 1.0, 0.01);
  // It rolls: the disc turns by the arc the centre travels over its own
  // radius, (R - r) / r times the change of the swing angle.
  for (const auto& f : F) {
    const double swing = std::atan2(f[1], -f[2]);
    EXPECT_NEAR(std::fabs(f[3]), std::fabs(swing - theta) * (R - r) / r, 1e-3) << f[0];
  }
}

TEST_F(CircleCylinderRun, ADiscNotSmallerThanItsPipeStopsTheRunWithOneMessage) {
  const fs::path d = Write("tight", PipeText(0.5, 0.4, 0, 0));
  std::string summary;
  EXPECT_NE(fixtures::RunDirectory(d, "park", 1e-7, 0.5, 0.01, summary), 0) << summary;
  const std::string all = Shown() + summary;
  const std::string text = "The cylinder radius 0.4 is not larger than the circle radius 0.5 of the contact element";
  const size_t at = all.find(text);
  ASSERT_NE(at, std::string::npos) << all;
  EXPECT_EQ(all.find(text, at + 1), std::string::npos) << all;
}

}  // namespace
