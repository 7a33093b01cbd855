// A disc rolling down a ramp and a ball rolling in a spherical bowl through
// the Z-surface contacts, run by the batch runner from model folders
// written here, against the closed forms of rolling without slip. Each
// surface is given once as an expression and once as the triangulated
// faces of a graphic object (a polyhedral Z-surface).
//
// The bodies move in the x-z plane: a slide along x carries a slide along
// z, which carries the rolling body on an axle along y, so that the frames
// hold x, z and the rolling angle.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "sim/contact/basic/SimZContacts.h"
#include "sim/contact/pointsets/ZCircleContactPoints.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/tests/ContactRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;
using zq::sim::testing::Num;

namespace {

constexpr double G = 9.81;

struct TRoller {
  double Mass = 1, Radius = 0.1;
  double Iyy = 0;           // about the axle
  double X0 = 0, Z0 = 0;    // the centre's start
  std::string Contact;      // "z_sphere" or "z_circle"
  std::string Surface;      // expression of p1, p2; empty: the graphic object
  std::string Picture;      // the graphic object's "with go" record
  double K = 1e6, C = 1000, Mu = 1, VStar = 1e-3;
};

std::string Text(const TRoller& R) {
  const std::string carrier = "m=1e-6; ixx=1e-6; ixy=; ixz=; iyy=1e-6; iyz=; izz=1e-6; rcx=; rcy=; rcz=; \n";
  const double side = R.Contact == "z_sphere" ? R.Iyy : R.Iyy / 2;
  std::string surface = R.Surface.empty() ? "  functiontype=polygo;   polygoindex=0; \n"
                                          : "  functiontype=expression;   z(x,y)=" + R.Surface + "; \n";
  std::string geometry = "    zsx=; zsy=; zsz=; zsr=" + Num(R.Radius) + "; \n";
  if (R.Contact == "z_circle") geometry += "    zcircle_ex=0; zcircle_ey=1; zcircle_ez=0; \n";
  return "with main; version=90 ;\n"
         "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
         "  objectidentifier=ZQObject;\n"
         "with egravity; gravityz=-1; \n" +
         R.Picture +
         "with body1; name=\"CX\"; ppjoint=0; \n  " + carrier +
         "with body1; name=\"CZ\"; ppjoint=0; \n  " + carrier +
         "with body1; name=\"Roller\"; ppjoint=0; \n"
         "  m=" + Num(R.Mass) + "; ixx=" + Num(side) + "; ixy=; ixz=; iyy=" + Num(R.Iyy) + "; iyz=; izz=" + Num(side) +
         "; rcx=; rcy=; rcz=; \n"
         "with joint1; name=\"SX\"; type=transl; bd1=\"Base0\"; bd2=\"CX\"; \n"
         "  with jnt1dof; \n  e1x=1; e2x=1; \n  x0=" + Num(R.X0) + "; \n"
         "with joint1; name=\"SZ\"; type=transl; bd1=\"CX\"; bd2=\"CZ\"; \n"
         "  with jnt1dof; \n  e1z=1; e2z=1; \n  x0=" + Num(R.Z0) + "; \n"
         "with joint1; name=\"Axle\"; type=rotat; bd1=\"CZ\"; bd2=\"Roller\"; \n"
         "  with jnt1dof; \n  e1y=1; e2y=1; \n  x0=0; \n"
         "with cfrc; name=\"Contact\"; type=" + R.Contact + "; bd1=\"Roller\"; bd2=\"Base0\"; reverse=true; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
         "    f=" + Num(R.Mu) + "; f0=" + Num(R.Mu) + "; cstiff=" + Num(R.K) + "; cdiss=" + Num(R.C) +
         "; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=" + Num(R.VStar) + "; \n" +
         surface + geometry + "with end;\n";
}

// A graphic object of one polygon element: the height field z = H(x, y)
// over the rectangle, each of its nx x ny cells two triangles turning
// counter-clockwise seen from above.
std::string Picture(const std::function<double(double, double)>& H, double x0, double x1, int nx, double y0,
                    double y1, int ny) {
  std::string t = "with go;\n"
                  "  name=\"Ground\";\n"
                  "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
                  "  with ge; type=POLYGON;\n"
                  "  VisibleSide=vsFront;  material=8421504,0,0,0,10,1;\n"
                  "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
                  "  width=1;\n"
                  "  Density=0; SurfaceWidth=5; WireSection=5;\n"
                  "  Vertices = {\n";
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const double x = x0 + (x1 - x0) * i / nx, y = y0 + (y1 - y0) * j / ny;
      t += "  " + Num(x) + "," + Num(y) + "," + Num(H(x, y)) + ";\n";
    }
  t += "  };\n  Faces = {\n";
  auto id = [&](int i, int j) { return std::to_string(j * (nx + 1) + i + 1); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      t += "  0," + id(i, j) + "," + id(i + 1, j) + "," + id(i + 1, j + 1) + ";\n";
      t += "  0," + id(i, j) + "," + id(i + 1, j + 1) + "," + id(i, j + 1) + ";\n";
    }
  return t + "  };\n";
}

class ZSurfaceContactsRun : public fixtures::ContactRunFixture {
 protected:
  ZSurfaceContactsRun() : ContactRunFixture("zq-zcontactrun") {}
  void SetUp() override {
    ContactRunFixture::SetUp();
    graphics::InstallModelGraphicObjects();
  }
  std::vector<std::vector<double>> Run(const std::string& Name, const std::string& Text, const char* Method,
                                       double End, double Step) {
    const fs::path d = Write(Name, Text);
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, Method, 1e-7, End, Step, summary), 0) << summary << Shown();
    EXPECT_EQ(summary.find("error"), std::string::npos) << summary;
    return fixtures::Frames(d / (Name + ".xva"), 3);
  }
};

// Least squares of x(t) = a + b t + c t^2 / 2 over the frames from T0: c.
double FittedAcceleration(const std::vector<std::vector<double>>& F, double T0) {
  double S[3][3] = {}, R[3] = {};
  for (const auto& f : F) {
    if (f[0] < T0) continue;
    const double b[3] = {1, f[0], f[0] * f[0] / 2};
    for (int i = 0; i < 3; ++i) {
      R[i] += b[i] * f[1];
      for (int j = 0; j < 3; ++j) S[i][j] += b[i] * b[j];
    }
  }
  // Cramer's rule on the 3 x 3 normal equations.
  auto det = [](double M[3][3]) {
    return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
           M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
  };
  double D[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) D[i][j] = j == 2 ? R[i] : S[i][j];
  return det(D) / det(S);
}


// The ramp z = -x tan(alpha) and a disc resting on it, its centre
// lowered by the static deflection.
TRoller DiscOnRamp(double Alpha) {
  TRoller disc;
  disc.Contact = "z_circle";
  disc.Iyy = disc.Mass * disc.Radius * disc.Radius / 2;
  const double sink = disc.Mass * G * std::cos(Alpha) / disc.K;
  disc.X0 = (disc.Radius - sink) * std::sin(Alpha);
  disc.Z0 = (disc.Radius - sink) * std::cos(Alpha);
  return disc;
}

// A ball of radius 0.1 resting in the bowl z = Rb - sqrt(Rb^2 - x^2 - y^2)
// of radius 1, displaced by 0.05 rad.
TRoller BallInBowl(double Rb) {
  TRoller ball;
  const double theta = 0.05;
  ball.Contact = "z_sphere";
  ball.Iyy = 0.4 * ball.Mass * ball.Radius * ball.Radius;
  ball.VStar = 1e-5;
  const double l = Rb - ball.Radius - ball.Mass * G / ball.K;
  ball.X0 = l * std::sin(theta);
  ball.Z0 = Rb - l * std::cos(theta);
  return ball;
}

TEST_F(ZSurfaceContactsRun, DiscRollsDownTheRampWithTwoThirdsOfGSinAlpha) {
  const double alpha = 0.2;
  const double expected = 2.0 / 3.0 * G * std::sin(alpha) * std::cos(alpha);
  const std::string z = "-p1*" + Num(std::tan(alpha));
  struct Row {
    const char* name;
    bool faces;
    double tolerance;
  } rows[] = {{"ramp", false, 0.005}, {"ramptriangles", true, 0.01}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRoller disc = DiscOnRamp(alpha);
    if (row.faces)
      disc.Picture = Picture([&](double x, double) { return -x * std::tan(alpha); }, -0.5, 2, 25, -0.3, 0.3, 6);
    else
      disc.Surface = z;
    const auto F = Run(row.name, Text(disc), "park", 1.0, 0.01);
    ASSERT_GT(F.size(), 90u);
    EXPECT_NEAR(FittedAcceleration(F, 0.1) / expected, 1.0, row.tolerance);
    // It rolls: the angle follows the travel along the ramp.
    const auto& last = F.back();
    EXPECT_NEAR(std::fabs(last[3]) * disc.Radius, (last[1] - disc.X0) / std::cos(alpha),
                0.01 * std::fabs(last[1] - disc.X0));
  }
}

TEST_F(ZSurfaceContactsRun, BallRollsInASphericalBowlAtTheRollingPendulumFrequency) {
  const double Rb = 1;
  const std::string z = Num(Rb) + "-sqrt(" + Num(Rb * Rb) + "-p1*p1-p2*p2)";
  const double period = 2 * M_PI / std::sqrt(5 * G / (7 * (Rb - 0.1)));
  struct Row {
    const char* name;
    bool faces;
    double tolerance;
  } rows[] = {{"bowl", false, 0.01}, {"bowltriangles", true, 0.02}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRoller ball = BallInBowl(Rb);
    if (row.faces)
      ball.Picture = Picture([&](double x, double y) { return Rb - std::sqrt(Rb * Rb - x * x - y * y); }, -0.3, 0.3,
                             60, -0.3, 0.3, 60);
    else
      ball.Surface = z;
    const auto F = Run(row.name, Text(ball), "park", 3.2 * period, 0.01);
    ASSERT_GT(F.size(), 300u);
    EXPECT_NEAR(fixtures::UpwardCrossingPeriod(F) / period, 1.0, row.tolerance);
  }
}

// A wheel on a flat triangulated plate of a free ground body, both moving
// in the x-z plane without gravity, pulled together by a spring between
// the wheel's centre and a point of the ground below the plate: the wheel
// rolls to and fro with friction and the ground recoils and turns. Nothing
// outside acts on the pair: its linear and angular momentum stay (fixed
// Runge-Kutta steps keep the linear one exactly and the angular one to
// their truncation error). The ground takes the contact's moment as well
// as its force.
TEST_F(ZSurfaceContactsRun, WheelAndFreeGroundKeepTheirMomentum) {
  const double mw = 1, r = 0.1, Iw = 0.005, mg = 5, Ig = 2;
  const std::string carrier = "m=1e-13; ixx=1e-13; ixy=; ixz=; iyy=1e-13; iyz=; izz=1e-13; rcx=; rcy=; rcz=; \n";
  auto chain = [&](const std::string& Body, double m, double I, double x0, double z0) {
    const std::string cx = Body + "X", cz = Body + "Z";
    return "with body1; name=\"" + cx + "\"; ppjoint=0; \n  " + carrier + "with body1; name=\"" + cz +
           "\"; ppjoint=0; \n  " + carrier + "with body1; name=\"" + Body + "\"; ppjoint=0; \n  m=" + Num(m) +
           "; ixx=" + Num(I) + "; ixy=; ixz=; iyy=" + Num(I) + "; iyz=; izz=" + Num(I) + "; rcx=; rcy=; rcz=; \n" +
           "with joint1; name=\"" + Body + "SX\"; type=transl; bd1=\"Base0\"; bd2=\"" + cx +
           "\"; \n  with jnt1dof; \n  e1x=1; e2x=1; \n  x0=" + Num(x0) + "; \n" + "with joint1; name=\"" + Body +
           "SZ\"; type=transl; bd1=\"" + cx + "\"; bd2=\"" + cz + "\"; \n  with jnt1dof; \n  e1z=1; e2z=1; \n  x0=" +
           Num(z0) + "; \n" + "with joint1; name=\"" + Body + "R\"; type=rotat; bd1=\"" + cz + "\"; bd2=\"" + Body +
           "\"; \n  with jnt1dof; \n  e1y=1; e2y=1; \n  x0=0; \n";
  };
  const std::string text =
      "with main; version=90 ;\n"
      "  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; \n"
      "  objectidentifier=ZQObject;\n" +
      Picture([](double, double) { return 0.0; }, -2, 2, 8, -0.5, 0.5, 2) + chain("Ground", mg, Ig, 0, 0) +
      chain("Wheel", mw, Iw, 0.2, r - 0.001) +
      "with bfrc; name=\"S\"; bd1=\"Wheel\"; bd2=\"Ground\"; \n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=-0.5; \n"
      "with scalarforce; name=\"S\"; type=linear;\n"
      "  f0=0; k=200; l0=0.5; d=0; q=0; w=0; a=0; \n"
      "with cfrc; name=\"Contact\"; type=z_circle; bd1=\"Wheel\"; bd2=\"Ground\"; reverse=true; \n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
      "    f=0.8; f0=0.8; cstiff=1e5; cdiss=100; kroll=0.01; kspin=; vstribeck=; delta=1; dissfactor=; vstar=1e-3; \n"
      "  functiontype=polygo;   polygoindex=0; \n"
      "    zsx=; zsy=; zsz=; zsr=" + Num(r) + "; \n    zcircle_ex=0; zcircle_ey=1; zcircle_ez=0; \n"
      "with end;\n";
  const fs::path d = Write("momentum", text);
  std::string summary;
  ASSERT_EQ(fixtures::RunDirectory(d, "rk", 1e-9, 1.0, 0.01, summary, 1e-5), 0) << summary << Shown();
  const auto F = fixtures::Frames(d / "momentum.xva", 6);
  ASSERT_GT(F.size(), 90u) << summary;
  // Coordinates: ground x, z, angle, then the wheel's; velocities after.
  double pScale = 0, lScale = 0;
  std::vector<std::array<double, 3>> m;
  for (const auto& f : F) {
    const double xg = f[1], zg = f[2], xw = f[4], zw = f[5];
    const double vxg = f[7], vzg = f[8], wg = f[9], vxw = f[10], vzw = f[11], ww = f[12];
    const double px = mg * vxg + mw * vxw, pz = mg * vzg + mw * vzw;
    const double L = mg * (zg * vxg - xg * vzg) + mw * (zw * vxw - xw * vzw) + Ig * wg + Iw * ww;
    pScale = std::max({pScale, std::fabs(mw * vxw), std::fabs(mw * vzw)});
    lScale = std::max({lScale, std::fabs(Iw * ww), std::fabs(mw * (zw * vxw - xw * vzw))});
    m.push_back({px, pz, L});
  }
  ASSERT_GT(pScale, 0.01);
  ASSERT_GT(lScale, 1e-3);
  double worst[3] = {0, 0, 0};
  for (const auto& e : m)
    for (int i = 0; i < 3; ++i) worst[i] = std::max(worst[i], std::fabs(e[size_t(i)] - m.front()[size_t(i)]));
  EXPECT_LT(worst[0], 1e-9 * pScale);
  EXPECT_LT(worst[1], 1e-9 * pScale);
  EXPECT_LT(worst[2], 1e-9 * lScale);
}

// A wheel (axis y) on a free joint over a trough whose flanks rise at beta
// on both sides of x = 0, the faces of a graphic object, dropped from 2 mm
// above its rest: the circle touches both flanks and keeps two contact
// points. The tree Park step and the element-wise one (whose contact
// element takes the loads of every point at its own place, and the
// stiffness of every point) give the same fall and settling; before the
// first touch the centre falls freely, and at rest it is 2 mm below its
// start, the points carry the weight together and each presses
// m g / (2 cos beta) against its flank.
TEST_F(ZSurfaceContactsRun, AWheelInATroughRestsOnBothFlanksUnderBothParkSteps) {
  const double m = 1.5, r = 0.1, beta = 0.5, K = 1e6, drop = 0.002;
  const double N = m * G / (2 * std::cos(beta));
  // The centre's height above the trough's bottom at rest, the flanks
  // pressed in by N / K.
  const double rest = (r - N / K) / std::cos(beta);
  // The flanks reach 0.2 out and fall away beyond: an open cup oriented
  // from its faces (a convex one is oriented by its box centre, which turns
  // an upward cup's faces downward).
  auto trough = [&](double x, double) {
    const double a = std::fabs(x);
    return (a <= 0.2 ? a : 0.4 - a) * std::tan(beta) - rest - drop;
  };
  const std::string text =
      "with main; version=90 ;\n"
      "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
      "  objectidentifier=ZQObject;\n"
      "with egravity; gravityz=-1; \n" +
      Picture(trough, -0.3, 0.3, 12, -0.2, 0.2, 4) +
      "with body1; name=\"Wheel\"; ppjoint=0; \n"
      "  m=" + Num(m) + "; ixx=" + Num(m * r * r / 4) + "; ixy=; ixz=; iyy=" + Num(m * r * r / 2) +
      "; iyz=; izz=" + Num(m * r * r / 4) + "; rcx=; rcy=; rcz=; \n"
      "with joint1; name=\"Free\"; type=6dof; bd1=\"Base0\"; bd2=\"Wheel\"; \n"
      "  with jnt6dof; \n  position=0;\n  x0=0; \n  y0=0; \n  z0=0; \n"
      "with cfrc; name=\"Contact\"; type=z_circle; bd1=\"Wheel\"; bd2=\"Base0\"; reverse=true; \n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
      "    f=0.5; f0=0.5; cstiff=" + Num(K) + "; cdiss=1000; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; "
      "vstar=1e-3; \n"
      "  functiontype=polygo;   polygoindex=0; \n"
      "    zsx=; zsy=; zsz=; zsr=" + Num(r) + "; \n    zcircle_ex=0; zcircle_ey=1; zcircle_ez=0; \n"
      "with end;\n";
  // The contact points pressing on the wheel at the end of the run.
  struct TRest {
    numerics::TVector3 Load{0.0};
    std::vector<double> Normals;
  };
  auto atRest = [] {
    TRest s;
    if (TSimSubsystem* ss = GetSimSubsystem(1))
      for (TObject* o : ss->SpherePlaneList)
        if (auto* c = dynamic_cast<TSimZCircleContact*>(o); c && c->fContactPointList)
          for (int j = 0; j < c->fContactPointList->Count(); ++j)
            if (const TContactPoint* p = c->fContactPointList->Get(j); p->Enabled()) {
              s.Load.is_self_add(p->fContactForce);
              s.Normals.push_back(p->fNormalForce.abs());
            }
    return s;
  };
  std::vector<std::vector<double>> frames[2];
  const char* methods[2] = {"park", "pp"};
  const double tol = 1e-7;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(methods[k]);
    TRest last;
    const auto stepEnd = RunModelPasses.StepEnd;
    RunModelPasses.StepEnd = [&] {
      if (stepEnd) stepEnd();
      last = atRest();
    };
    const fs::path d = Write(std::string("trough-") + methods[k], text);
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, methods[k], tol, 0.4, 0.005, summary), 0) << summary << Shown();
    RunModelPasses.StepEnd = stepEnd;
    // The frames hold the wheel's three translations.
    frames[k] = fixtures::Frames(d / (std::string("trough-") + methods[k] + ".xva"), 3);
    ASSERT_GT(frames[k].size(), 70u) << summary;
    const double touch = std::sqrt(2 * drop / G);
    for (const auto& f : frames[k]) {
      if (f[0] < touch) EXPECT_NEAR(f[3], -G * f[0] * f[0] / 2, 1e-9) << f[0];
      EXPECT_NEAR(f[1], 0, 1e-9) << f[0];
      EXPECT_NEAR(f[2], 0, 1e-9) << f[0];
    }
    EXPECT_NEAR(frames[k].back()[3], -drop, 1e-8);
    ASSERT_EQ(last.Normals.size(), 2u);
    for (double n : last.Normals) EXPECT_NEAR(n / N, 1, 1e-5);
    EXPECT_NEAR(last.Load._[3] / (m * G), 1, 1e-6);
    EXPECT_NEAR(last.Load._[1], 0, 1e-6 * m * G);
  }
  ASSERT_EQ(frames[0].size(), frames[1].size());
  for (size_t i = 0; i < frames[0].size(); ++i) {
    ASSERT_EQ(frames[1][i][0], frames[0][i][0]);
    EXPECT_NEAR(frames[1][i][3], frames[0][i][3], 10 * tol) << frames[0][i][0];
  }
}

}  // namespace
