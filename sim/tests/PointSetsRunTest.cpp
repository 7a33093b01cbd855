// Point-set contacts run by the batch runner on model folders written here:
// a box on four corner points resting on a plane, pushed along it, on an
// incline below and beyond its static friction; the same box on the
// Z-surface z = x·tan(a) given as an expression and as a triangulated
// polyhedral surface against the inclined plane; a ring of points in a
// straight and in a curved cylinder. The values come from the result
// frames: the free body's three coordinates, then four values per contact
// point (normal force, friction force).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "expr/ZQFunctions.h"
#include "graphics/GraphicObject.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;
using zq::sim::testing::Num;

namespace {

constexpr double G = 9.81;
// The free joint's position coordinates x, y, z.
constexpr int Coordinates = 3;

struct TFrame {
  double t = 0;
  double q[Coordinates] = {}, v[Coordinates] = {};
  std::vector<double> Points;  // 4 a point
};

// The frames of a double result file of one free body and Points contact
// points.
std::vector<TFrame> PointFrames(const fs::path& File, int Points) {
  const std::vector<double> all = fixtures::DoubleResults(File);
  const size_t width = size_t(1 + 3 * Coordinates + 4 * Points);
  std::vector<TFrame> frames;
  if (all.size() % width != 0) return frames;
  for (size_t k = 0; k + width <= all.size(); k += width) {
    TFrame f;
    f.t = all[k];
    for (int i = 0; i < Coordinates; ++i) {
      f.q[i] = all[k + 1 + size_t(i)];
      f.v[i] = all[k + 1 + Coordinates + size_t(i)];
    }
    f.Points.assign(all.begin() + long(k + 1 + 3 * Coordinates), all.begin() + long(k + width));
    frames.push_back(f);
  }
  return frames;
}

double NormalSum(const TFrame& f) {
  double s = 0;
  for (size_t i = 0; i < f.Points.size(); i += 4) s += f.Points[i];
  return s;
}

// A free box of mass m (the body "Box") starting at x0, z0, with gravity
// (gx, 0, gz)·g, a push fx until tPush, and the contact record Contact
// (the body-1 side is the box).
std::string BoxText(double m, double x0, double z0, double gx, double gz, double Push, double tPush,
                    const std::string& Contact, const std::string& Pictures = "") {
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=)" +
         Num(gx) + "; gravityz=" + Num(gz) + R"(; 
)" + Pictures + R"(with body1; name="Box"; ppjoint=0; 
  m=)" + Num(m) +
         R"(; ixx=0.05; ixy=; ixz=; iyy=0.08; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Free"; type=6dof; bd1="Base0"; bd2="Box"; 
  with jnt6dof; 
  position=0;
  x0=)" + Num(x0) +
         R"(; 
  y0=0; 
  z0=)" + Num(z0) +
         R"(; 
with afrc1; name="Push"; bd1="Base0"; bd2="Box"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  afrctype=expression;
  fx=if(t-)" + Num(tPush) +
         ", " + Num(Push) + ", " + Num(Push) + R"(, 0); fy=; fz=; tx=; ty=; tz=; 
)" + Contact + R"(
with end;
)";
}

// The contact of the box's points against body 2 (the base): the law, the
// plane or surface lines and the points.
std::string ContactRecord(const std::string& Type, double f, double f0, double k, double c,
                          const std::string& Surface, const std::vector<std::array<double, 3>>& Points) {
  std::string s = "with cfrc; name=\"Feet\"; type=" + Type + "; bd1=\"Box\"; bd2=\"Base0\"; reverse=true; \n"
                  "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
                  "    f=" + Num(f) + "; f0=" + Num(f0) + "; cstiff=" + Num(k) + "; cdiss=" + Num(c) +
                  "; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; \n" + Surface + "\n    points={\n";
  for (const auto& p : Points) s += "      '" + Num(p[0]) + "' '" + Num(p[1]) + "' '" + Num(p[2]) + "' \n";
  return s + "    };\n";
}

// The corners of the box's bottom, 0.05 below its centre; with a slope
// the corners follow the incline z = x·Slope.
std::vector<std::array<double, 3>> Corners(double Slope = 0) {
  std::vector<std::array<double, 3>> p;
  for (double x : {-0.2, 0.2})
    for (double y : {-0.1, 0.1}) p.push_back({x, y, -0.05 + x * Slope});
  return p;
}

const char* const HorizontalPlane = "    px=; py=; pz=; ex=0; ey=0; ez=1; minx=; maxx=; ";

class PointSetsRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    graphics::InstallModelGraphicObjects();
    OwnFunctions = !expr::BuiltinFunctionList;
    if (OwnFunctions) expr::InitZQFunctions();
    Dir = fs::temp_directory_path() / ("zq-pointsetrun-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    if (OwnFunctions) expr::FreeZQFunctions();
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::vector<TFrame> Run(const std::string& Name, const std::string& Text, double End, double Step, double RkStep,
                          int Points) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, "rk", 1e-9, End, Step, summary, RkStep), 0) << summary << Shown();
    std::vector<TFrame> F = PointFrames(d / (Name + ".xva"), Points);
    EXPECT_FALSE(F.empty()) << Name << ": no frames of the expected width\n" << summary << Shown();
    return F;
  }
  fs::path Dir;
  bool OwnFunctions = false;
};

const double K = 1e5, C = 400, M = 2;

TEST_F(PointSetsRun, BoxRestsOnFourCornersWithTheWeightAsNormalForceAndNoDrift) {
  const auto F = Run("rest", BoxText(M, 0, 0.05, 0, -1, 0, 0, ContactRecord("plane_point", 0.3, 0.4, K, C,
                                                                              HorizontalPlane, Corners())),
                     2, 0.01, 1e-4, 4);
  ASSERT_GT(F.size(), 150u);
  const TFrame& a = F[100];
  const TFrame& b = F.back();
  EXPECT_NEAR(NormalSum(b), M * G, 1e-6);
  for (size_t i = 0; i < b.Points.size(); i += 4) EXPECT_NEAR(b.Points[i], M * G / 4, 1e-6) << i;
  // At rest: the static sinkage, and nothing moves from 1 s to 2 s.
  EXPECT_NEAR(b.q[2], 0.05 - M * G / (4 * K), 1e-7);
  for (int i = 0; i < Coordinates; ++i) EXPECT_NEAR(b.q[i], a.q[i], 1e-9) << i;
}

TEST_F(PointSetsRun, PushedBoxStopsAfterTheSlidingDistanceOfItsFriction) {
  // Pushed by 20 N for 0.2 s; from then on friction alone stops it.
  const double f = 0.3, tPush = 0.2;
  const auto F = Run("push", BoxText(M, 0, 0.05 - M * G / (4 * K), 0, -1, 20, tPush,
                                     ContactRecord("plane_point", f, 0.4, K, C, HorizontalPlane, Corners())),
                     1.5, 0.01, 1e-4, 4);
  ASSERT_GT(F.size(), 100u);
  size_t k = 0;
  while (k < F.size() && F[k].t < tPush - 1e-9) ++k;
  ASSERT_LT(k, F.size());
  const double v0 = F[k].v[0], x0 = F[k].q[0];
  ASSERT_GT(v0, 0.5);
  const double expected = v0 * v0 / (2 * f * G);
  EXPECT_NEAR(F.back().q[0] - x0, expected, 0.01 * expected);
  EXPECT_NEAR(F.back().v[0], 0, 1e-6);
}

TEST_F(PointSetsRun, OnAnInclineTheBoxSticksBelowItsStaticFrictionAndSlidesBeyond) {
  const double f = 0.3, f0 = 0.4;
  for (double slope : {0.3, 0.6}) {
    const double a = std::atan(slope);
    const auto F = Run(slope < f0 ? "stick" : "slide",
                       BoxText(M, 0, 0.05 - M * G * std::cos(a) / (4 * K), std::sin(a), -std::cos(a), 0, 0,
                               ContactRecord("plane_point", f, f0, K, C, HorizontalPlane, Corners())),
                       1.5, 0.01, 1e-4, 4);
    ASSERT_GT(F.size(), 140u);
    if (slope < f0) {
      // Held by the friction springs: less than 1e-6 m over 1 s.
      EXPECT_LT(std::fabs(F[150].q[0] - F[50].q[0]), 1e-6);
    } else {
      // Sliding: the speed grows at g (sin a - f cos a).
      const double acc = (F[150].v[0] - F[50].v[0]) / (F[150].t - F[50].t);
      EXPECT_NEAR(acc, G * (std::sin(a) - f * std::cos(a)), 1e-3 * G);
    }
  }
}

// A graphic object "Ramp" of one polygon element: the plane z = x·Slope
// over [-3, 3] x [-1, 1] as a grid of n x 2 cells, two counter-clockwise
// triangles each (normals up).
std::string RampPicture(double Slope, int n) {
  std::string v, f;
  const int ny = 2;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= n; ++i) {
      const double x = -3 + 6.0 * i / n, y = -1 + 2.0 * j / ny;
      v += "  " + Num(x) + ", " + Num(y) + ", " + Num(x * Slope) + ";\n";
    }
  auto at = [&](int i, int j) { return std::to_string(j * (n + 1) + i + 1); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < n; ++i) {
      f += "1, " + at(i, j) + ", " + at(i + 1, j) + ", " + at(i + 1, j + 1) + ";\n";
      f += "1, " + at(i, j) + ", " + at(i + 1, j + 1) + ", " + at(i, j + 1) + ";\n";
    }
  return "with go;\n  name=\"Ramp\";\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
         "  with ge; type=polygon;\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
         "  Vertices = {\n" + v + "  };\n  Faces = {\n" + f + "  };\n";
}

TEST_F(PointSetsRun, TheBoxOnAnInclinedZSurfaceMovesAsOnTheInclinedPlane) {
  // Vertical gravity; the box's corners follow the incline, so that they
  // all touch it at the start.
  const double slope = 0.6, f = 0.3, f0 = 0.4;
  const std::string plane = "    px=; py=; pz=; ex=" + Num(-slope) + "; ey=0; ez=1; minx=; maxx=; ";
  const std::string expression = std::string(HorizontalPlane) + "\n  functiontype=expression;   z(x,y)=p1*" + Num(slope) + "; ";
  const std::string polygonal = std::string(HorizontalPlane) + "\n  functiontype=polygo;   polygoindex=0; ";
  const auto reference = Run("plane", BoxText(M, 0, 0.05, 0, -1, 0, 0,
                                              ContactRecord("plane_point", f, f0, K, C, plane, Corners(slope))),
                             1, 0.01, 1e-4, 4);
  const auto byExpression = Run("zexpression", BoxText(M, 0, 0.05, 0, -1, 0, 0,
                                                       ContactRecord("z_points", f, f0, K, C, expression, Corners(slope))),
                                1, 0.01, 1e-4, 4);
  const auto byPolygons =
      Run("zpolygons",
          BoxText(M, 0, 0.05, 0, -1, 0, 0, ContactRecord("z_points", f, f0, K, C, polygonal, Corners(slope)),
                  RampPicture(slope, 30)),
          1, 0.01, 1e-4, 4);
  ASSERT_EQ(reference.size(), 101u);
  // It slides down: x falls at g (sin a - f cos a) cos a.
  const double a = std::atan(slope);
  EXPECT_NEAR((reference[50].v[0] - reference[100].v[0]) / 0.5, G * (std::sin(a) - f * std::cos(a)) * std::cos(a),
              1e-3 * G);
  for (const auto* run : {&byExpression, &byPolygons}) {
    ASSERT_EQ(run->size(), reference.size());
    for (size_t k = 0; k < reference.size(); ++k) {
      for (int i = 0; i < Coordinates; ++i) {
        EXPECT_NEAR((*run)[k].q[i], reference[k].q[i], 1e-6) << k << " " << i;
        EXPECT_NEAR((*run)[k].v[i], reference[k].v[i], 1e-6) << k << " " << i;
      }
      // Within the step of the first touch the surface's grip reference is
      // the surface point below the point, the plane's its own origin: the
      // forces agree once the points hold their grip.
      if (reference[k].t < 0.05) continue;
      for (size_t p = 0; p < reference[k].Points.size(); ++p)
        EXPECT_NEAR((*run)[k].Points[p], reference[k].Points[p], 1e-6 * M * G) << k << " " << p;
    }
  }
}

}  // namespace
