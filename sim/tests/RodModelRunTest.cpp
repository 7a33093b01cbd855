// A rod cut joint in a model on numeric equations: a bob on a free joint
// hung from "Base0" by a rod, written as a model directory, opened and run
// by the batch runner. The subsystem's own constraint routine hands the rod
// its length data, so the rod holds the bob at its length: a pendulum with
// the closed-form period, a length that follows its formula in time, and
// error 46 only for a length that is not positive.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RodBobModel.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

using fixtures::BobText;
using fixtures::Theta0;
constexpr double Gravity = 9.81;

class RodModelRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-rodbob-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Write(const std::string& Name, const std::string& Text) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    return d;
  }
  bool Open(const std::string& Name, const std::string& Text) {
    Write(Name, Text);
    base::DataDirectory = Dir.string();
    SimulationModelName = Name;
    return MainObject->OpenObject(nullptr, "", false);
  }
  // The bob's positions per frame: time and x, y, z (its first three
  // coordinates) and the rate of x. Frames are written at the first step
  // end past each output point; the stride is the one whose second frame
  // lies about one output step after the first (the rod's reactions follow
  // the coordinates).
  struct TFrame {
    double t, x, y, z, vx;
  };
  static std::vector<TFrame> BobFrames(const fs::path& File, double OutputStep) {
    const std::vector<double> f = fixtures::DoubleResults(File);
    const size_t n = 7;  // three translations and four Euler parameters
    size_t stride = 0;
    for (size_t s = 1 + 3 * n; s < 1 + 3 * n + 20 && !stride; ++s)
      if (f.size() % s == 0 && f.size() >= 2 * s && std::fabs(f[s] - f[0] - OutputStep) < 0.5 * OutputStep) stride = s;
    std::vector<TFrame> frames;
    if (!stride) return frames;
    for (size_t k = 0; k + stride <= f.size(); k += stride)
      frames.push_back({f[k], f[k + 1], f[k + 2], f[k + 3], f[k + 1 + n]});
    return frames;
  }
  fs::path Dir;
};

// The rod's message of code 46, as the message file words it.
std::string Error46Text() { return Format(base::LocalisedStrings(base::SimulationErrorTextNumber(46, 0)), {"Rod"}); }

// Opened from its text: the subsystem runs on numeric equations with the
// rod as its one cut joint, and its constraint routine writes the rod's
// length with its rates at the tree's time into the length fields of the
// record, leaving the points alone; the cut joint reads them there. The
// length 1 + 0.1 sin t: at t its rate 0.1 cos t and acceleration
// -0.1 sin t.
TEST_F(RodModelRun, TheConstraintRoutineWritesTheLengthDataAtTheTreesTime) {
  ASSERT_TRUE(Open("Varying", BobText("1+0.1*sin(t)"))) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_TRUE(ss->NumericEquations());
  ASSERT_EQ(ss->CutJointList.Count(), 1);
  auto* rod = dynamic_cast<TSimCutRod*>(ss->CutJointList.Get(0));
  ASSERT_NE(rod, nullptr);
  TTreeInfo* tree = GetTreeInfo(1);
  ASSERT_NE(tree, nullptr);
  SimulationErrorCode = 0;
  for (double t : {0.0, 0.7, 2.5}) {
    SCOPED_TRACE(t);
    tree->SetTime(t);
    BeamRec rec;
    for (int p = 0; p < 2; ++p)
      for (int k = 1; k <= 3; ++k) rec.ro[p][k] = 10 * p + k;
    rec.leng = rec.dleng = rec.ddleng = -7;
    SubsConstrCalc(&rec, numerics::VectRPtr(), numerics::VectRPtr(), rod->JointIndex + rod->OfsetIndex, 1);
    EXPECT_NEAR(rec.leng, 1 + 0.1 * std::sin(t), 1e-12);
    EXPECT_NEAR(rec.dleng, 0.1 * std::cos(t), 1e-12);
    EXPECT_NEAR(rec.ddleng, -0.1 * std::sin(t), 1e-12);
    for (int p = 0; p < 2; ++p)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(rec.ro[p][k], 10 * p + k) << "point " << p << " component " << k;

    // The cut joint's own pass: its residual is the distance of the bob's
    // origin from the base's origin less the length.
    rod->CalcConstraints(false);
    EXPECT_NEAR(rod->BeamJoint.leng, 1 + 0.1 * std::sin(t), 1e-12);
    EXPECT_NEAR(rod->BeamJoint.dleng, 0.1 * std::cos(t), 1e-12);
    EXPECT_NEAR(rod->BeamJoint.ddleng, -0.1 * std::sin(t), 1e-12);
    EXPECT_NEAR(rod->LocalConstraints[1][1], 1.0 - (1 + 0.1 * std::sin(t)), 1e-9);
  }
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_EQ(Shown().find(Error46Text()), std::string::npos) << Shown();
}

// Run by the batch runner: no error 46; the bob swings with the period
// 4 sqrt(L/g) K(sin(theta0/2)) of the simple pendulum (its rotation stays
// at rest: the rod acts through its centre), measured between turning
// points ten swings apart as for the pendulum sample; every frame keeps the
// bob at the rod's length within the tolerance.
TEST_F(RodModelRun, TheBobSwingsWithThePendulumsPeriodOnItsRod) {
  const double L = 1;
  const double period = 4 * std::sqrt(L / Gravity) * std::comp_ellint_1(std::sin(Theta0 / 2));
  struct TCase {
    const char* Method;
    double Tolerance;
  };
  for (const TCase& c : {TCase{"bdf", 1e-9}, TCase{"park", 1e-10}}) {
    SCOPED_TRACE(c.Method);
    const fs::path dir = Write(std::string("Swing-") + c.Method, BobText("1"));
    std::string summary;
    const double step = 0.002;
    ASSERT_EQ(fixtures::RunDirectory(dir, c.Method, c.Tolerance, 10.5 * period, step, summary), 0) << summary;
    EXPECT_EQ(summary.find("run error"), std::string::npos) << summary;
    EXPECT_EQ(summary.find(Error46Text()), std::string::npos) << summary;
    EXPECT_EQ(Shown().find(Error46Text()), std::string::npos) << Shown();
    const std::vector<TFrame> frames = BobFrames(dir / (dir.filename().string() + ".xva"), step);
    ASSERT_GT(frames.size(), 1000u) << summary;
    EXPECT_NEAR(frames[0].x, std::sin(Theta0), 1e-12);
    double residual = 0;
    for (const TFrame& f : frames)
      residual = std::max(residual, std::fabs(std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z) - L));
    EXPECT_LT(residual, c.Tolerance) << summary;
    // Turning points on the far side (x rate from - to +), one per period.
    std::vector<double> turns;
    for (size_t k = 1; k < frames.size(); ++k) {
      const double v0 = frames[k - 1].vx, v1 = frames[k].vx;
      if (v0 < 0 && v1 >= 0) turns.push_back(frames[k - 1].t + (frames[k].t - frames[k - 1].t) * (-v0) / (v1 - v0));
    }
    ASSERT_GE(turns.size(), 10u) << summary;
    EXPECT_NEAR((turns[9] - turns[0]) / 9, period, 1e-6 * period) << summary;
  }
}

// The length 1 + 0.1 sin t through a run: at every frame the bob is the
// formula's length away from the base.
TEST_F(RodModelRun, TheBobFollowsAVaryingLength) {
  const fs::path dir = Write("Follow", BobText("1+0.1*sin(t)"));
  std::string summary;
  const double tol = 1e-9, step = 0.01;
  ASSERT_EQ(fixtures::RunDirectory(dir, "bdf", tol, 3, step, summary), 0) << summary;
  EXPECT_EQ(Shown().find(Error46Text()), std::string::npos) << Shown();
  const std::vector<TFrame> frames = BobFrames(dir / "Follow.xva", step);
  ASSERT_GT(frames.size(), 250u) << summary;
  double worst = 0;
  for (const TFrame& f : frames)
    worst = std::max(worst, std::fabs(std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z) - (1 + 0.1 * std::sin(f.t))));
  EXPECT_LT(worst, tol) << summary;
}

// A length that is not positive: error 46, shown once for the rod however
// often it is evaluated, and the run ends with that code.
TEST_F(RodModelRun, ALengthThatIsNotPositiveGivesError46Once) {
  for (const char* length : {"0", "-1"}) {
    SCOPED_TRACE(length);
    Messages.clear();
    const fs::path dir = Write(std::string("Bad") + (length[0] == '-' ? "Negative" : "Zero"), BobText(length));
    std::string summary;
    EXPECT_NE(fixtures::RunDirectory(dir, "bdf", 1e-6, 0.1, 0.01, summary), 0) << summary;
    EXPECT_NE(summary.find("run error: 46"), std::string::npos) << summary;
    // Batch runs log their messages into the summary.
    const std::string all = summary + Shown(), text = Error46Text();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << all;
  }
}

}  // namespace
