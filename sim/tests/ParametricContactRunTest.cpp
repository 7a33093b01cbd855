// A parametric sphere (or cylinder) on a vertical slide resting on a
// parametric plane of the base, run by the batch runner from model folders
// written here: the settled indentation and the small oscillation against
// Hertz's closed forms, the linear law, and the line forces of contact
// curves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/GraphicObject.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

constexpr double G = 9.81;
constexpr double E = 2.1e11, Nu = 0.25;
const double EStar = E / (2 * (1 - Nu * Nu));

std::string N(double x) { return zq::sim::testing::Num(x); }

// A parametric surface record of the contact's list.
std::string Surface(bool Reverse, const std::string& X, const std::string& Y, const std::string& Z, double P1Min,
                    double P1Max, int N1, double P2Min, double P2Max, int N2) {
  return std::string("  with parsf;\n  reverse_normal = ") + (Reverse ? "true" : "false") +
         ";\n  sliding = p2;\n  ref_ge = false;\n  with ge; type=PARAMETRICAL;\n"
         "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0;\n"
         "  x=\"" + X + "\";\n  y=\"" + Y + "\";\n  z=\"" + Z + "\";\n"
         "  p1min=" + N(P1Min) + "; p1max=" + N(P1Max) + "; np1=" + std::to_string(N1) + ";\n"
         "  p2min=" + N(P2Min) + "; p2max=" + N(P2Max) + "; np2=" + std::to_string(N2) + ";\n"
         "  with localend;\n";
}

// A body of mass m on a slide along z from the height z0 of its origin,
// with a parametric contact between Surface1 (on the body) and Surface2
// (on the base).
std::string SlideText(double m, double z0, const std::string& Surface1, const std::string& Surface2) {
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=)" + N(m) + R"(; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Ball"; 
  with jnt1dof; 
  e1z=1; e2x=1; 
  x0=)" + N(z0) + R"(; 
with cfrc; name="Contact"; type=parametric; bd1="Ball"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=0; f0=0; cstiff=1; cdiss=1; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; 
  sf_index=1;
)" + Surface1 + "  with localend;\n  sf_index=2;\n" + Surface2 + "  with localend;\nwith end;\n";
}

// The slide's body axes: x along the slide (up), y along y.

// A sphere of radius R about the body origin, its poles on the body's z
// axis (horizontal), the outward normal after reversal.
std::string Sphere(double R) {
  const std::string r = N(R);
  return Surface(true, r + "*sin(p2)*cos(p1)", r + "*sin(p2)*sin(p1)", r + "*cos(p2)", 0, 2 * std::numbers::pi, 25, 0,
                 std::numbers::pi, 13);
}

// The plane z = 0, its normal up, in Nodes by Nodes grid nodes.
std::string Plane(double Half, double YHalf, int Nodes = 13) {
  return Surface(false, "p1", "p2", "0", -Half, Half, Nodes, -YHalf, YHalf, Nodes);
}

// A cylinder of radius R along the body's y axis over |y| <= L/2, its
// normal outward.
std::string Cylinder(double R, double L) {
  const std::string r = N(R);
  return Surface(true, r + "*cos(p1)", "p2", r + "*sin(p1)", 0, 2 * std::numbers::pi, 25, -L / 2, L / 2, 5);
}

// The extrema of q by parabolic interpolation of the three frames around each.
std::vector<double> Extrema(const std::vector<std::vector<double>>& F, bool Maxima) {
  std::vector<double> e;
  for (size_t i = 1; i + 1 < F.size(); ++i) {
    const double s = Maxima ? 1 : -1;
    const double a = s * F[i - 1][1], b = s * F[i][1], c = s * F[i + 1][1];
    if (!(b > a && b >= c)) continue;
    const double den = a - 2 * b + c;
    const double t = den != 0 ? 0.5 * (a - c) / den : 0;
    e.push_back(s * (b - 0.25 * (a - c) * t));
  }
  return e;
}

// Hertz's indentation of a sphere of radius R on a plane under the load F.
double HertzDelta(double F, double R) { return std::pow(3 * F / (4 * EStar * std::sqrt(R)), 2.0 / 3.0); }

class ParametricContactRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    graphics::InstallModelGraphicObjects();
    Dir = fs::temp_directory_path() / ("zq-parcontact-" + std::to_string(::getpid()));
    InstallModelRunPasses();
    OldModel = DefaultParContactModelType;
  }
  void TearDown() override {
    DefaultParContactModelType = OldModel;
    if (MainObject) MainObject->fParContactType = pct0D;
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::vector<std::vector<double>> Run(const std::string& Name, const std::string& Text, double End, double Step,
                                       double RkStep, const char* Method = "rk") {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, Method, 1e-9, End, Step, summary, RkStep), 0) << summary << Shown();
    return fixtures::Frames(d / (Name + ".xva"), 1);
  }
  fs::path Dir;
  TParContactModelType OldModel = pcmtHertz;
};

}  // namespace

TEST_F(ParametricContactRun, HertzSphereSettlesAtTheHertzIndentationWithForceGrowingAsItsPowerOneAndAHalf) {
  const double R = 0.1;
  std::vector<double> deltas;
  const double masses[] = {1, 8};
  for (double m : masses) {
    const auto F = Run("settle" + std::to_string(int(m)), SlideText(m, R, Sphere(R), Plane(0.3, 0.3)), 0.08, 1e-3, 1e-5);
    ASSERT_GT(F.size(), 50u) << Shown();
    const double delta = R - F.back()[1];
    EXPECT_NEAR(delta / HertzDelta(m * G, R), 1, 1e-3) << m;
    // At rest.
    EXPECT_LT(std::fabs(F.back()[2]), 1e-6) << m;
    deltas.push_back(delta);
  }
  const double slope = std::log(masses[1] / masses[0]) / std::log(deltas[1] / deltas[0]);
  EXPECT_NEAR(slope, 1.5, 0.01);
}

TEST_F(ParametricContactRun, HeavySphereOscillatesWithTheHertzContactFrequency) {
  const double R = 0.1, m = 1e4;
  const double delta = HertzDelta(m * G, R);
  const auto F = Run("oscillate", SlideText(m, R - 1.01 * delta, Sphere(R), Plane(0.3, 0.3)), 0.15, 2e-4, 2e-5);
  const std::vector<double> peaks = Extrema(F, true);
  ASSERT_GE(peaks.size(), 4u) << Shown();
  // The times of the maxima by the frames nearest to them.
  std::vector<double> times;
  for (size_t i = 1; i + 1 < F.size(); ++i)
    if (F[i][1] > F[i - 1][1] && F[i][1] >= F[i + 1][1]) {
      const double a = F[i - 1][1], b = F[i][1], c = F[i + 1][1], den = a - 2 * b + c;
      times.push_back(F[i][0] + (den != 0 ? 0.5 * (a - c) / den : 0) * (F[i + 1][0] - F[i][0]));
    }
  ASSERT_GE(times.size(), 4u);
  const double period = (times.back() - times.front()) / double(times.size() - 1);
  const double omega = 2 * std::numbers::pi / period;
  EXPECT_NEAR(omega / std::sqrt(1.5 * G / delta), 1, 0.01);
}

TEST_F(ParametricContactRun, LinearLawSettlesAtWeightOverItsStiffness) {
  DefaultParContactModelType = pcmtLinear;
  const double R = 0.1, m = 1;
  // The timing statistics of an earlier run do not survive the start.
  ASSERT_NE(MainObject, nullptr);
  MainObject->RunTimings[2] = 7;
  const auto F = Run("linear", SlideText(m, R, Sphere(R), Plane(0.3, 0.3)), 0.25, 1e-3, 5e-5);
  ASSERT_FALSE(F.empty());
  EXPECT_NEAR((R - F.back()[1]) / (m * G / 1e6), 1, 1e-3);
  // The last contact computation, with the sphere resting on the plane,
  // took its time in milliseconds.
  EXPECT_EQ(MainObject->RunTimings[2], 0);
  EXPECT_GT(MainObject->RunTimings[1], 0);
  EXPECT_LT(MainObject->RunTimings[1], 1000);
}

TEST_F(ParametricContactRun, LargeSphereDeepInThePlaneRestsOnItsWeightOverTheStiffness) {
  // A sphere of radius 0.5 loaded to rest 0.05 and 0.2 deep under the
  // linear law (m*g/1e6), released there at rest: it stays, where it fell
  // through the plane when the deepest point lay beyond the point search.
  DefaultParContactModelType = pcmtLinear;
  const double R = 0.5;
  for (const double depth : {0.05, 0.2}) {
    const double m = depth * 1e6 / G;
    const std::string name = "deep" + std::to_string(int(depth * 100));
    const auto F = Run(name, SlideText(m, R - depth, Sphere(R), Plane(1.0, 1.0, 41)), 0.3, 1e-2, 1e-3);
    ASSERT_GT(F.size(), 20u) << Shown();
    for (const auto& f : F) EXPECT_NEAR((R - f[1]) / depth, 1, 1e-3) << depth << " at " << f[0];
  }
}

TEST_F(ParametricContactRun, CylinderOnContactCurvesSinksToItsLineStiffness) {
  MainObject->fParContactType = pct1D;
  const double R = 0.05, L = 0.2, m = 1;
  const double expected = m * G / (3e7 * L);
  // Released at the expected indentation, it swings about its equilibrium.
  const auto F = Run("cylinder", SlideText(m, R - expected, Cylinder(R, L), Plane(0.2, L / 2)), 0.03, 5e-5, 2e-5);
  ASSERT_GT(F.size(), 100u) << Shown();
  double mean = 0;
  for (const auto& f : F) mean += f[1];
  mean /= double(F.size());
  EXPECT_NEAR((R - mean) / expected, 1, 0.01);
  // The swing stays small: the line forces carry the weight there.
  const auto [lo, hi] = std::minmax_element(F.begin(), F.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
  EXPECT_LT((*hi)[1] - (*lo)[1], 0.05 * expected);
}

TEST_F(ParametricContactRun, ImplicitStepsSettleOnTheContactStiffnessGivenInTheJacobian) {
  // The default Park method with the contacts' normal stiffness and damping
  // in the Jacobian: few steps, the same rest positions.
  const double R = 0.1, m = 1;
  const auto F = Run("park", SlideText(m, R, Sphere(R), Plane(0.3, 0.3)), 0.1, 1e-2, 0, "park");
  ASSERT_FALSE(F.empty()) << Shown();
  EXPECT_NEAR((R - F.back()[1]) / HertzDelta(m * G, R), 1, 1e-3);
  MainObject->fParContactType = pct1D;
  const double Rc = 0.05, L = 0.2;
  const auto C = Run("parkcylinder", SlideText(m, Rc, Cylinder(Rc, L), Plane(0.2, L / 2)), 0.5, 1e-2, 0, "park");
  ASSERT_FALSE(C.empty()) << Shown();
  EXPECT_NEAR((Rc - C.back()[1]) / (m * G / (3e7 * L)), 1, 0.01);
}
