// A model whose equations are generated for the articulated-body method,
// opened from its directory and run by the batch runner: the pendulum sample
// with its equations library (sim/tests/eqlibs/ArticulatedPendulumLibrary.c)
// against the same sample on numeric equations and the closed-form period,
// and the same text without a library, which runs on numeric equations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const fs::path Samples = fs::path(ZQ_SOURCE_DIR) / "data" / "samples";
const fs::path ArticulatedLibrary = fs::path(ZQ_EQLIB_DIR) / "artpendulum" / "ZqTask64.so";

std::string SampleText() {
  std::ifstream in(Samples / "PendulumModel" / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double Value(const std::string& Text, const std::string& Key) {
  std::smatch m;
  const std::regex re("(^|[^A-Za-z0-9_])" + Key + "\\s*=\\s*([-+0-9.eE]+)");
  if (!std::regex_search(Text, m, re)) return NAN;
  return std::stod(m[2].str());
}

// The sample's text with its equations asked from the articulated method.
std::string ArticulatedText() {
  std::string t = SampleText();
  const std::string numeric = "symbolic = false;";
  const size_t at = t.find(numeric);
  if (at != std::string::npos) t.replace(at, numeric.size(), "generation = articulated;");
  return t;
}

// The frames of a pendulum result file: time, angle, rate, acceleration.
struct TFrames {
  std::vector<double> t, x, v, a;
};

// The cubic Hermite value at T of a quantity y with derivative dy given at
// the frames (fourth order: far below the runs' own errors).
double Hermite(const std::vector<double>& t, const std::vector<double>& y, const std::vector<double>& dy, double T) {
  size_t k = 1;
  while (k + 1 < t.size() && t[k] < T) ++k;
  const double h = t[k] - t[k - 1], s = (T - t[k - 1]) / h;
  const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s), h01 = s * s * (3 - 2 * s),
               h11 = s * s * (s - 1);
  return h00 * y[k - 1] + h10 * h * dy[k - 1] + h01 * y[k] + h11 * h * dy[k];
}

class ArticulatedModelRun : public fixtures::LibraryModelRunFixture {
 protected:
  ArticulatedModelRun() : LibraryModelRunFixture("zq-articulated", "PendulumModel", ArticulatedLibrary) {}

  TFrames Run(const fs::path& Dir, double EndTime, std::string& Log) {
    EXPECT_EQ(fixtures::RunDirectory(Dir, "bdf", 1e-9, EndTime, 0.002, Log), 0) << Log;
    TFrames f;
    const std::vector<double> raw = fixtures::DoubleResults(Dir / "PendulumModel.xva");
    if (raw.empty()) {
      ADD_FAILURE() << "no double result file in " << Dir << "\n" << Log;
      return f;
    }
    for (size_t k = 0; k + 4 <= raw.size(); k += 4) {
      f.t.push_back(raw[k]);
      f.x.push_back(raw[k + 1]);
      f.v.push_back(raw[k + 2]);
      f.a.push_back(raw[k + 3]);
    }
    return f;
  }
};

// The period from the far-side turning points (rate from - to +), the
// crossing interpolated linearly between frames.
double MeasuredPeriod(const TFrames& f) {
  std::vector<double> turns;
  for (size_t k = 1; k < f.t.size(); ++k)
    if (f.v[k - 1] < 0 && f.v[k] >= 0) turns.push_back(f.t[k - 1] + (f.t[k] - f.t[k - 1]) * (-f.v[k - 1]) / (f.v[k] - f.v[k - 1]));
  if (turns.size() < 10) return NAN;
  return (turns[9] - turns[0]) / 9;
}

TEST_F(ArticulatedModelRun, OpeningBuildsTheBodiesFromTheLibraryAndFreeingDropsThem) {
  ASSERT_TRUE(fs::exists(ArticulatedLibrary));
  ASSERT_TRUE(Open(ModelDir("open", ArticulatedText(), true))) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->lGenerationMethod, 1);
  EXPECT_FALSE(ss->NumericEquations()) << Shown();
  EXPECT_TRUE(ModelUsesArticulatedBodies());
  ASSERT_EQ(ModelArticulatedBodies.Bodies.size(), 1u);
  ASSERT_EQ(ModelArticulatedBodies.Roots.size(), 1u);
  EXPECT_EQ(ModelArticulatedBodies.Roots[0]->d_o_f, 1);
  EXPECT_EQ(ModelArticulatedBodies.Roots[0]->coor_offs, 0);
  ASSERT_EQ(ModelArticulatedBodies.Joints.size(), 1u);

  // The acceleration pass of the tree takes the link's angular acceleration
  // from the joint acceleration: q'' = -m g d sin q / I_O at rest.
  const std::string text = SampleText();
  const double m = Value(text, "m"), d = -Value(text, "rcz"), I_O = Value(text, "iyy") + m * d * d;
  const double q = ss->xss[1][1];
  const double qdd = -m * 9.81 * d * std::sin(q) / I_O;
  ss->IntegrSet.dx[3][1] = qdd;
  for (int k = 1; k <= ss->SizeCount(); ++k) {
    ss->IntegrSet.pred_[1][k] = ss->xss[1][k];
    ss->IntegrSet.pred_[2][k] = ss->xss[2][k];
  }
  TTreeInfo* tree = GetTreeInfo(1);
  ASSERT_NE(tree, nullptr);
  tree->AccelerationsComputed = false;
  tree->ComputeAccelerations();
  auto* link = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(1));
  ASSERT_NE(link, nullptr);
  EXPECT_NEAR(link->Eps0[2], qdd, 1e-12);
  EXPECT_NEAR(link->Eps0[1], 0, 1e-12);
  EXPECT_NEAR(link->Acc0.abs(), 0, 1e-12);

  MainObject->FreeObject();
  EXPECT_TRUE(ModelArticulatedBodies.Bodies.empty());
  EXPECT_TRUE(ModelArticulatedBodies.Roots.empty());
}

// Local tolerance 1e-9 on both runs: the two solves of the same equations
// differ only inside the corrector's convergence, so the trajectories stay
// within the integrator's global error of each other (1e-6 over ten swings)
// and both periods match the closed form 4 sqrt(I_O/(m g d)) K(sin(q0/2))
// to 1e-6 relative, as the sample's own run does.
TEST_F(ArticulatedModelRun, PendulumOnItsLibraryRunsTheNumericTrajectoryAndTheClosedFormPeriod) {
  ASSERT_TRUE(fs::exists(ArticulatedLibrary));
  const std::string text = SampleText();
  const double m = Value(text, "m"), d = -Value(text, "rcz"), Jc = Value(text, "iyy");
  const double q0 = Value(text, "x0") * std::numbers::pi / 180, g = 9.81, I_O = Jc + m * d * d;
  const double period = 4 * std::sqrt(I_O / (m * g * d)) * std::comp_ellint_1(std::sin(q0 / 2));
  const double end = 10.5 * period;

  int solves = 0;
  ArticulatedRoutinesStandIn = [&solves](int Isubs) {
    ++solves;
    return ArticulatedLibraryRoutines(Isubs, GetSimSubsystem(Isubs)->ArrayOfBody);
  };
  std::string numericLog, articulatedLog;
  const TFrames numeric = Run(ModelDir("numeric", text, false), end, numericLog);
  EXPECT_EQ(solves, 0);
  const TFrames articulated = Run(ModelDir("articulated", ArticulatedText(), true), end, articulatedLog);
  EXPECT_GT(solves, 1000) << articulatedLog;

  ASSERT_GT(numeric.t.size(), 100u);
  ASSERT_GT(articulated.t.size(), 100u) << articulatedLog;
  // The runs take their own steps: the articulated trajectory is read at the
  // numeric run's frame times.
  double dx = 0, dv = 0;
  size_t compared = 0;
  for (size_t k = 0; k < numeric.t.size(); ++k) {
    if (numeric.t[k] > articulated.t.back()) break;
    dx = std::max(dx, std::fabs(Hermite(articulated.t, articulated.x, articulated.v, numeric.t[k]) - numeric.x[k]));
    dv = std::max(dv, std::fabs(Hermite(articulated.t, articulated.v, articulated.a, numeric.t[k]) - numeric.v[k]));
    ++compared;
  }
  EXPECT_GT(compared, numeric.t.size() * 9 / 10);
  EXPECT_LT(dx, 1e-6);
  EXPECT_LT(dv, 1e-6);
  EXPECT_NEAR(MeasuredPeriod(articulated), period, 1e-6 * period) << articulatedLog;
  EXPECT_NEAR(MeasuredPeriod(numeric), period, 1e-6 * period) << numericLog;
}

// Without its library the model keeps the articulated generation method but
// runs on numeric equations, which the articulated method cannot serve (it
// reads every per-body quantity from the library): the run is the numeric
// run, frame for frame.
TEST_F(ArticulatedModelRun, WithoutItsLibraryTheModelRunsOnNumericEquations) {
  const fs::path dir = ModelDir("nolibrary", ArticulatedText(), false);
  ASSERT_TRUE(Open(dir)) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->lGenerationMethod, 1);
  EXPECT_TRUE(ss->NumericEquations());
  EXPECT_FALSE(ModelUsesArticulatedBodies());
  EXPECT_TRUE(ModelArticulatedBodies.Bodies.empty());
  MainObject->FreeObject();

  std::string log, numericLog;
  const TFrames f = Run(dir, 2.0, log);
  const TFrames numeric = Run(ModelDir("numeric", SampleText(), false), 2.0, numericLog);
  ASSERT_GT(f.t.size(), 100u) << log;
  ASSERT_EQ(f.t.size(), numeric.t.size());
  for (size_t k = 0; k < f.t.size(); ++k) {
    EXPECT_EQ(f.x[k], numeric.x[k]) << k;
    EXPECT_EQ(f.v[k], numeric.v[k]) << k;
  }
}

// A failure while the articulated structures are built refuses the model:
// nothing stays open.
TEST_F(ArticulatedModelRun, AFailureBuildingTheStructuresRefusesTheModel) {
  ASSERT_TRUE(fs::exists(ArticulatedLibrary));
  MainObjectHooks.ArticulatedBodiesInit = [] { throw ERangeError("joint \"Pivot\" has 7 degrees of freedom"); };
  EXPECT_FALSE(Open(ModelDir("refused", ArticulatedText(), true)));
  EXPECT_EQ(SimSubsystemCount(), 0);
  EXPECT_EQ(InputObject, nullptr);
  EXPECT_NE(Shown().find("7 degrees of freedom"), std::string::npos) << Shown();
}

}  // namespace
