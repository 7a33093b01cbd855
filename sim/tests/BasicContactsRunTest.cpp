// A ball on a vertical slide dropped on a plane through a sphere-plane
// contact (and a wheel through a circle-plane contact), run by the batch
// runner from model folders written here; apex heights from the result
// frames against the cut linear spring-damper.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

constexpr double G = 9.81;

// A ball of mass m on a slide along z from the height z0 (its centre) over
// the plane z = 0 of the base, with a contact of the keyword and its lines.
std::string DropText(double m, double z0, const std::string& Type, double K, double C, const std::string& Geometry) {
  return R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=)" + zq::sim::testing::Num(m) +
         R"(; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Ball"; 
  with jnt1dof; 
  e1z=1; e2x=1; 
  x0=)" + zq::sim::testing::Num(z0) +
         R"(; 
with cfrc; name="Contact"; type=)" + Type + R"(; bd1="Ball"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=0; f0=0; cstiff=)" + zq::sim::testing::Num(K) + "; cdiss=" + zq::sim::testing::Num(C) +
         R"(; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; 
    px=; py=; pz=; ex=0; ey=0; ez=1; minx=; maxx=; 
    )" + Geometry + R"(
with end;
)";
}

// The restitution of the linear spring-damper whose force is cut at zero.
double CutSpringDamperRestitution(double m, double k, double c) {
  const double g = c / (2 * m), w0 = std::sqrt(k / m), w = std::sqrt(w0 * w0 - g * g);
  const double t = (std::numbers::pi - std::atan2(2 * g * w, w * w - g * g)) / w;
  return std::exp(-g * t) * std::fabs(std::cos(w * t) - g / w * std::sin(w * t));
}

// The maxima of q: the top of the parabola in time through the three frames
// around each, exact in free flight however the frames' times are spaced
// (a multistep method's output points fall where its steps end).
std::vector<double> Apexes(const std::vector<std::vector<double>>& F) {
  std::vector<double> e;
  for (size_t i = 1; i + 1 < F.size(); ++i) {
    const double a = F[i - 1][1], b = F[i][1], c = F[i + 1][1];
    if (!(b > a && b >= c)) continue;
    // Divided differences over the times t0 < t1 < t2.
    const double t0 = F[i - 1][0], t1 = F[i][0], t2 = F[i + 1][0];
    const double d01 = (b - a) / (t1 - t0), d12 = (c - b) / (t2 - t1), d012 = (d12 - d01) / (t2 - t0);
    if (!(d012 < 0)) {
      e.push_back(b);
      continue;
    }
    // q(t) = b + s (t - t1) + d012 (t - t1)^2 with s the slope at t1.
    const double s = d01 + d012 * (t1 - t0);
    e.push_back(b - s * s / (4 * d012));
  }
  return e;
}

// The number after Label in a run's summary (NaN when it is missing).
double SummaryNumber(const std::string& Summary, const std::string& Label) {
  const size_t at = Summary.find(Label);
  if (at == std::string::npos) return std::nan("");
  try {
    return std::stod(Summary.substr(at + Label.size()));
  } catch (...) {
    return std::nan("");
  }
}

class BasicContactsRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-contactrun-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // Fixed Runge-Kutta steps pass the contact's onset, where the damping
  // force sets in at once.
  std::vector<std::vector<double>> Run(const std::string& Name, const std::string& Text, double End, double Step,
                                       double RkStep) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, "rk", 1e-9, End, Step, summary, RkStep), 0) << summary << Shown();
    return fixtures::Frames(d / (Name + ".xva"), 1);
  }
  fs::path Dir;
};

TEST_F(BasicContactsRun, DroppedBallAndWheelBounceWithTheCutSpringDamperRestitution) {
  const double m = 1, R = 0.1, K = 1e8, z0 = 2.1;
  struct Row {
    const char* name;
    const char* type;
    const char* geometry;
    double c;
  } rows[] = {
      {"ball", "plane_sphere", "sx=; sy=; sz=; sr=0.1; ", 0},
      {"balldamped", "plane_sphere", "sx=; sy=; sz=; sr=0.1; ", 2000},
      // The wheel axis along the body's y axis lies horizontal on the slide.
      {"wheeldamped", "plane_circle", "sx=; sy=; sz=; sr=0.1; \n    circle_ex=0; circle_ey=1; circle_ez=0; ", 2000},
  };
  for (const Row& r : rows) {
    const auto F = Run(r.name, DropText(m, z0, r.type, K, r.c, r.geometry), 2.7, 5e-4, 4e-6);
    ASSERT_GT(F.size(), 100u) << r.name;
    const std::vector<double> apex = Apexes(F);
    ASSERT_GE(apex.size(), 2u) << r.name;
    // The contact starts where the centre is R above the plane.
    const double e = std::sqrt((apex[0] - R) / (z0 - R));
    const double expected = CutSpringDamperRestitution(m, K, r.c);
    EXPECT_NEAR(e, expected, 1e-3) << r.name;
    if (apex.size() >= 2) EXPECT_NEAR(std::sqrt((apex[1] - R) / (apex[0] - R)), expected, 1e-3) << r.name;
  }
}

TEST_F(BasicContactsRun, BallRestsAtTheStaticDeflection) {
  const double m = 3, R = 0.1, K = 1e5;
  const auto F = Run("rest", DropText(m, 0.15, "plane_sphere", K, 2 * std::sqrt(K * m), "sx=; sy=; sz=; sr=0.1; "),
                     1.5, 1e-2, 1e-4);
  ASSERT_FALSE(F.empty());
  EXPECT_NEAR(F.back()[1], R - m * G / K, 1e-7);
}

// The ball dropped 1 m onto the plane under every method, at two
// tolerances and over output steps from 0.001 to 0.05 s: the step control,
// not the output step, decides how far a step may go into the contact. The
// first two bounces keep the cut spring-damper's restitution, and the ball
// never climbs above the height it fell from.
TEST_F(BasicContactsRun, EveryMethodBouncesWithTheRestitutionWhateverTheOutputStep) {
  const double m = 1, R = 0.1, K = 1e5, C = 20, z0 = 1.1;
  const double expected = CutSpringDamperRestitution(m, K, C);
  int n = 0;
  for (const char* method : {"abm", "bdf", "park", "gear2", "rk"})
    for (double tol : {1e-6, 1e-9})
      for (double step : {0.001, 0.01, 0.05}) {
        if (std::string(method) == "rk" && tol < 1e-6) continue;  // a fixed step: the tolerance plays no part
        SCOPED_TRACE(std::string(method) + " tol " + std::to_string(tol) + " step " + std::to_string(step));
        const std::string name = "drop" + std::to_string(n++);
        const fs::path d = Dir / name;
        fs::create_directories(d);
        std::ofstream(d / "input.dat", std::ios::binary)
            << DropText(m, z0, "plane_sphere", K, C, "sx=; sy=; sz=; sr=0.1; ");
        std::string summary;
        ASSERT_EQ(fixtures::RunDirectory(d, method, tol, 2.2, step, summary, 1e-5), 0) << summary << Shown();
        const auto F = fixtures::Frames(d / (name + ".xva"), 1);
        ASSERT_FALSE(F.empty());
        double highest = -1e300;
        for (const auto& f : F) highest = std::max(highest, f[1]);
        EXPECT_LE(highest, z0 + 1e-6);
        const std::vector<double> apex = Apexes(F);
        ASSERT_GE(apex.size(), 2u) << summary;
        // At 1e-6 Park keeps 2.5e-3 of its own.
        const double bound = tol < 1e-6 ? 2e-3 : 4e-3;
        EXPECT_NEAR(std::sqrt((apex[0] - R) / (z0 - R)), expected, bound) << summary;
        EXPECT_NEAR(std::sqrt((apex[1] - R) / (apex[0] - R)), expected, bound) << summary;
      }
}

// A stiff, strongly damped contact (k = 1e7 N/m, c = 2000 N s/m, damping
// ratio 0.32): where the ball touches, the damping force jumps to c v at
// once (8,860 N at 4.43 m/s). Every variable-step method passes that jump
// with the minimum step its settings give by default, at tolerance 1e-6 and
// 1e-9, and keeps the first two bounces' restitution. A step passes a force
// jump with a velocity error of the jump times the step: at 1e-9 the
// minimum of 1e-10 s that serves 1e-6 stopped ABM at the first touch
// (error 18). The contact's law departs from the linear cut spring-damper
// by 1.5e-3 in the restitution at this stiffness (all methods agree on it
// at 1e-9); Park and Gear 2 at 1e-6 keep 2e-2 of their own.
TEST_F(BasicContactsRun, EveryMethodPassesTheTouchOfAStiffDampedContactWithItsDefaultMinimumStep) {
  const double m = 1, R = 0.1, K = 1e7, C = 2000, z0 = 1.1;
  const double expected = CutSpringDamperRestitution(m, K, C);
  struct TCase {
    const char* Method;
    double Tolerance, Bound;
  };
  const TCase cases[] = {{"abm", 1e-6, 3e-3}, {"abm", 1e-9, 3e-3},  {"bdf", 1e-6, 3e-3},   {"bdf", 1e-9, 3e-3},
                         {"park", 1e-6, 2e-2}, {"park", 1e-9, 3e-3}, {"gear2", 1e-6, 2e-2}, {"gear2", 1e-9, 3e-3}};
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Method) + " tol " + std::to_string(c.Tolerance));
    const std::string name = "stiff" + std::to_string(n++);
    const fs::path d = Dir / name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary)
        << DropText(m, z0, "plane_sphere", K, C, "sx=; sy=; sz=; sr=0.1; ");
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(d, c.Method, c.Tolerance, 1.3, 0.01, summary), 0) << summary << Shown();
    const auto F = fixtures::Frames(d / (name + ".xva"), 1);
    const std::vector<double> apex = Apexes(F);
    ASSERT_GE(apex.size(), 2u) << summary;
    EXPECT_NEAR(std::sqrt((apex[0] - R) / (z0 - R)), expected, c.Bound) << summary;
    EXPECT_NEAR(std::sqrt((apex[1] - R) / (apex[0] - R)), expected, c.Bound) << summary;
  }
}

// The ball dropped 1 m onto the damped contact and caught in its flight
// after the first bounce: the contact's work (the integral of its power over
// the accepted steps) is counted as the run goes, so the balance the summary
// reports keeps still, and that work is the energy the bounce took,
// (1 - e^2) m g (z0 - R) by the contact law's restitution, and what the
// last frame's height and speed lack of the start's energy. Left uncounted,
// all of it was drift. The contact's damping force sets in at once where
// the ball meets the plane, inside one step, whose trapezoid misses up to
// half of the power jump times that step: a few hundredths of the work.
TEST_F(BasicContactsRun, TheContactsWorkIsTheEnergyTheBounceTook) {
  const double m = 1, R = 0.1, K = 1e5, C = 20, z0 = 1.1;
  const double e = CutSpringDamperRestitution(m, K, C);
  const double lost = (1 - e * e) * m * G * (z0 - R);
  int n = 0;
  for (const char* method : {"bdf", "park", "abm"})
    for (double tol : {1e-6, 1e-9}) {
      SCOPED_TRACE(std::string(method) + " tol " + std::to_string(tol));
      const std::string name = "work" + std::to_string(n++);
      const fs::path d = Dir / name;
      fs::create_directories(d);
      std::ofstream(d / "input.dat", std::ios::binary)
          << DropText(m, z0, "plane_sphere", K, C, "sx=; sy=; sz=; sr=0.1; ");
      std::string summary;
      ASSERT_EQ(fixtures::RunDirectory(d, method, tol, 0.7, 0.01, summary), 0) << summary << Shown();
      const auto F = fixtures::Frames(d / (name + ".xva"), 1);
      ASSERT_FALSE(F.empty());
      // In flight at the end: above the plane by more than the radius.
      ASSERT_GT(F.back()[1], R + 0.1) << summary;
      const double left = m * G * F.back()[1] + 0.5 * m * F.back()[2] * F.back()[2];
      const double work = SummaryNumber(summary, "work of the force elements without a stored potential: ");
      const double drift = SummaryNumber(summary, "energy drift: ");
      ASSERT_TRUE(std::isfinite(work)) << summary;
      EXPECT_NEAR(work, left - m * G * z0, 0.04 * lost) << summary;
      EXPECT_NEAR(-work, lost, 2 * 4e-3 * e * m * G * (z0 - R) + 0.04 * lost) << summary;
      EXPECT_NEAR(drift, 0, 0.04 * lost) << summary;
      EXPECT_EQ(summary.find("not counted"), std::string::npos) << summary;
    }
}

}  // namespace
