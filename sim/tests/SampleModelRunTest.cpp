// The sample model directories of data/samples opened into the simulation
// model: subsystems built from the input model with their counts, layout
// and initial state taken from the model text.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const fs::path Samples = fs::path(ZQ_SOURCE_DIR) / "data" / "samples";

std::string ModelText(const std::string& Name) {
  std::ifstream in(Samples / Name / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values of "Key=" in the model text, in order.
std::vector<double> Values(const std::string& Text, const std::string& Key) {
  std::vector<double> v;
  const std::regex re("(^|[^A-Za-z0-9_])" + Key + "\\s*=\\s*([-+0-9.eE]+)");
  for (auto it = std::sregex_iterator(Text.begin(), Text.end(), re); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod((*it)[2].str()));
  return v;
}

class SampleModelRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    base::DataDirectory = Samples.string();
  }
  bool Open(const std::string& Name) {
    SimulationModelName = Name;
    return MainObject->OpenObject(nullptr, "", false);
  }
};

TEST_F(SampleModelRun, ThePendulumOpensWithOneCoordinateAtItsInitialAngle) {
  const std::string text = ModelText("PendulumModel");
  const std::vector<double> x0 = Values(text, "x0");
  ASSERT_EQ(x0.size(), 1u);
  ASSERT_TRUE(Open("PendulumModel")) << Shown();
  EXPECT_EQ(SimSubsystemCount(), 1);
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->BodyCount(), 1);
  EXPECT_EQ(ss->SizeCount(), 1);
  EXPECT_EQ(ss->VarCount(), 1);
  ASSERT_TRUE(ss->xss[1]);
  EXPECT_NEAR(ss->xss[1][1], x0[0] * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(ss->xss[2][1], 0.0);
  ASSERT_EQ(TreeList->Count(), 1);
  EXPECT_EQ(TreeList->First()->GSize, 1);
  // The body carries the sample's mass.
  const std::vector<double> m = Values(text, "m");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(1))->Mass(), m[0]);
}

// The pendulum run by the batch runner from a copy of its directory: the
// period measured over ten swings from the written frames against the closed
// form 4 sqrt(I_O/(m g d)) K(sin(theta0/2)) with the sample's own numbers.
// Turning points are where the velocity changes sign between frames; the
// crossing is interpolated linearly, exact to O(h^3) there since the
// velocity's second derivative vanishes at a turning point. With a local
// tolerance of 1e-9 (BDF) or 1e-10 (Park, second order, so its phase error
// per period is larger) the phase error over ten swings stays below 1e-6 s,
// so 1e-6 relative on the period is the bound for both.
TEST_F(SampleModelRun, ThePendulumSwingsWithTheClosedFormPeriod) {
  const std::string text = ModelText("PendulumModel");
  const double m = Values(text, "m").at(0), d = -Values(text, "rcz").at(0), Jc = Values(text, "iyy").at(0);
  const double theta0 = Values(text, "x0").at(0) * std::numbers::pi / 180;
  const double g = 9.81, I_O = Jc + m * d * d;
  const double period = 4 * std::sqrt(I_O / (m * g * d)) * std::comp_ellint_1(std::sin(theta0 / 2));

  InstallModelRunPasses();
  // BDF (variable order) and Park (second order, tree-wide solve).
  struct TCase {
    const char* Method;
    double Tolerance;
  };
  for (const TCase& c : {TCase{"bdf", 1e-9}, TCase{"park", 1e-10}}) {
    SCOPED_TRACE(c.Method);
    const fs::path dir = fs::temp_directory_path() / ("zq-pendulum-" + std::to_string(::getpid())) / "PendulumModel";
    fs::create_directories(dir);
    fs::copy_file(Samples / "PendulumModel" / "input.dat", dir / "input.dat", fs::copy_options::overwrite_existing);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, c.Method, c.Tolerance, 10.5 * period, 0.002, summary), 0) << summary;
    const std::vector<double> f = fixtures::DoubleResults(dir / "PendulumModel.xva");
    ASSERT_GT(f.size(), 0u);
    const size_t frames = f.size() / 4;
    // Turning points on the far side (velocity from - to +), one per period.
    std::vector<double> turns;
    for (size_t k = 1; k < frames; ++k) {
      const double t0 = f[4 * (k - 1)], v0 = f[4 * (k - 1) + 2], t1 = f[4 * k], v1 = f[4 * k + 2];
      if (v0 < 0 && v1 >= 0) turns.push_back(t0 + (t1 - t0) * (-v0) / (v1 - v0));
    }
    ASSERT_GE(turns.size(), 10u) << summary;
    const double measured = (turns[9] - turns[0]) / 9;
    EXPECT_NEAR(measured, period, 1e-6 * period) << summary;
    std::error_code ec;
    fs::remove_all(dir.parent_path(), ec);
  }
}

// The oscillator's spring finding its point on the block itself, given in
// the base's axes by the identifier "a". Before the start (model time 0) an
// identifier change moves the detected point at once: with every coordinate
// zero the block's axes are the base's, so the point on the block is
// (0, 0, a). Later in a run the change waits for the next detection.
TEST_F(SampleModelRun, AnAttachmentFoundAutomaticallyFollowsItsIdentifierBeforeTheStart) {
  std::string text = ModelText("OscillatorModel");
  const std::string spring = "with bfrc; name=\"Spring\"; bd1=\"Base0\"; bd2=\"Block\"; ";
  ASSERT_NE(text.find(spring), std::string::npos);
  text.replace(text.find(spring), spring.size(), spring + "autodetection=true; bodyref2=\"Base0\"; ");
  const std::string rest = "ro2z=;";
  ASSERT_NE(text.find(rest), std::string::npos);
  text.replace(text.find(rest), rest.size(), "ro2z=a;");
  const std::string consts = "with const;\n";
  ASSERT_NE(text.find(consts), std::string::npos);
  text.insert(text.find(consts) + consts.size(), "  cnst=(a# -0.5# \"spring point\");\n");
  const fs::path dir = fs::temp_directory_path() / ("zq-autodetect-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Detected");
  std::ofstream(dir / "Detected" / "input.dat", std::ios::binary) << text;
  base::DataDirectory = dir.string();
  // The simulation program: the input element shows the point its run
  // element detected; the open detects it once.
  const int mode = base::ProgramMode;
  base::ProgramMode = 2;
  struct TModeBack {
    int Mode;
    ~TModeBack() { base::ProgramMode = Mode; }
  } modeBack{mode};
  InstallModelRunPasses();
  ASSERT_TRUE(Open("Detected")) << Shown();
  ASSERT_NEAR(InputObject->BFrcList[0]->nAttachmentPoints[1][3], -0.5, 1e-12) << "detected at the open";
  ASSERT_NE(InputObject, nullptr);
  ASSERT_TRUE(InputObject->GetNeedAutoDetection());
  ASSERT_EQ(InputObject->BFrcList.Count(), 1);
  model::TBFrc* input = InputObject->BFrcList[0];
  ASSERT_TRUE(input->AutoDetection());
  model::TIdentifier* a = InputObject->IdentifierList->FindByName("a");
  ASSERT_NE(a, nullptr);
  ASSERT_LT(MainObject->GetMOTime(), 1e-10);
  for (double value : {-0.25, 0.75}) {
    a->SetValue(value);
    MainObject->RefreshExpressions(false);
    const numerics::TVector3 p = input->nAttachmentPoints[1];
    EXPECT_NEAR(p[1], 0, 1e-12) << value;
    EXPECT_NEAR(p[2], 0, 1e-12) << value;
    EXPECT_NEAR(p[3], value, 1e-12) << value;
  }
  // The block's coordinate is left as opened.
  EXPECT_NEAR(GetSimSubsystem(1)->xss[1][1], Values(text, "x0").at(0), 1e-12);
  // In a run the point stays as detected.
  MainObject->SetMOTime(0.5);
  a->SetValue(0.1);
  MainObject->RefreshExpressions(false);
  EXPECT_NEAR(input->nAttachmentPoints[1][3], 0.75, 1e-12);
  fs::remove_all(dir);
}

// The crank-slider's loop is closed by the cut joint "Wristpin": the tree
// holds the three joints' coordinates, the cut joint its own after them, and
// opening the model sizes the cut joint's constraint arrays (a run reads
// them in its first constraint pass).
TEST_F(SampleModelRun, TheCrankSliderOpensWithItsCutJointReady) {
  ASSERT_TRUE(Open("CrankSliderModel")) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->SizeCount(), 3);
  EXPECT_EQ(ss->VarCount(), 4);
  ASSERT_EQ(ss->CutJointList.Count(), 1);
  auto* cut = dynamic_cast<TSimCutJoint*>(ss->CutJointList.Get(0));
  ASSERT_NE(cut, nullptr);
  EXPECT_GT(cut->NMaxConstraints, 0);
  for (int l = 1; l <= 3; ++l) EXPECT_TRUE(cut->LocalConstraints[l]) << l;
  // A run gives the cut joint the joint matrix of its subsystem.
  InstallModelRunPasses();
  ASSERT_TRUE(CutJointServices.JointMatrix);
  EXPECT_EQ(CutJointServices.JointMatrix(1), ss->SJointMatrix.data());
  EXPECT_EQ(ss->SJointMatrix.size(), 4u);
  // The initial positions of the tree joints, from the model text.
  const std::vector<double> x0 = Values(ModelText("CrankSliderModel"), "x0");
  ASSERT_EQ(x0.size(), 4u);
  EXPECT_NEAR(ss->xss[1][1], x0[0] * std::numbers::pi / 180, 1e-12);
  EXPECT_NEAR(ss->xss[1][2], x0[1] * std::numbers::pi / 180, 1e-12);
  EXPECT_NEAR(ss->xss[1][3], x0[2], 1e-12);
  // The cut joint's own coordinate after the tree's.
  EXPECT_NEAR(ss->xss[1][4], x0[3] * std::numbers::pi / 180, 1e-12);
  // The cut joint's bodies are those of its input joint.
  EXPECT_EQ(cut->ibody1, 2);
  EXPECT_EQ(cut->ibody2, 3);
  EXPECT_EQ(cut->SimBody1, ss->ArrayOfBody.Get(2));
  EXPECT_EQ(cut->SimBody2, ss->ArrayOfBody.Get(3));
}

// After an evaluation of the equations every joint's matrix, the cut
// joint's included, holds in global axes the motion of the material point
// at the global origin per unit rate (all axes along y, the guide along x);
// turning the matrices again before the next kinematics changes nothing.
TEST_F(SampleModelRun, TheCrankSlidersJointMatricesAreGlobalOncePerKinematics) {
  ASSERT_TRUE(Open("CrankSliderModel")) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  const std::vector<double> x0 = Values(ModelText("CrankSliderModel"), "x0");
  const std::vector<double> ro1x = Values(ModelText("CrankSliderModel"), "ro1x");
  const double th = x0.at(0) * std::numbers::pi / 180, r = ro1x.at(0), s = x0.at(2);
  using V = Eigen::Vector3d;
  const V y = V::UnitY();
  // Columns: crank about the origin, rod about the crank pin, slider along
  // x, wrist pin about the slider's origin.
  const V pin(r * std::cos(th), 0, -r * std::sin(th)), slider(s, 0, 0);
  const V t[4] = {V::Zero(), pin.cross(y), V::UnitX(), slider.cross(y)};
  const V w[4] = {y, y, V::Zero(), y};
  auto expectColumns = [&](const char* When) {
    ss->ComputeSJointMatrices(false);
    ASSERT_EQ(ss->SJointMatrix.size(), 4u);
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ss->SJointMatrix[size_t(c)][i + 1], t[c][i], 1e-9) << When << " column " << c + 1 << " t" << i;
        EXPECT_NEAR(ss->SJointMatrix[size_t(c)][i + 4], w[c][i], 1e-9) << When << " column " << c + 1 << " w" << i;
      }
  };
  if (TTreeInfo* tree = GetTreeInfo(1); tree && tree->DataSource) tree->DataSource->KinemCalculation = 1;
  ComputeTreeEquations(false, 1);
  expectColumns("after the equations");
  ss->CorrectSMatrix();
  expectColumns("turned twice");
}


// The crank-slider from a copy of its directory run by the batch runner:
// every written frame against the loop's closed form, the mechanism's energy
// computed here from the frames, and the swing it must make.
namespace crankslider {

struct TSample {
  double r = 0, l = 0;                         // crank and rod lengths
  double m[3] = {}, Iy[3] = {}, rc[3] = {};    // crank, rod, slider
  double Theta0 = 0;                           // crank angle at release
};

TSample Read(const std::string& Text) {
  TSample s;
  const std::vector<double> ro1x = Values(Text, "ro1x"), m = Values(Text, "m"), iyy = Values(Text, "iyy"),
                            rcx = Values(Text, "rcx"), x0 = Values(Text, "x0");
  s.r = ro1x.at(0);
  s.l = ro1x.at(1);
  for (int b = 0; b < 3; ++b) {
    s.m[b] = m.at(size_t(b));
    s.Iy[b] = iyy.at(size_t(b));
  }
  // The slider's centre is its origin (no rcx).
  s.rc[0] = rcx.at(0);
  s.rc[1] = rcx.at(1);
  s.Theta0 = x0.at(0) * std::numbers::pi / 180;
  return s;
}

// One frame's state: crank angle, rod angle relative to the crank, slider
// position, wrist pin angle, and their rates.
struct TState {
  double t = 0, q[4] = {}, v[4] = {};
};

// Angles about y turn x towards -z: a body at angle a has its x axis along
// (cos a, -sin a) in (x, z). Gravity is 9.81 along -z.
double Energy(const TSample& S, const TState& X) {
  const double th = X.q[0], ph = X.q[0] + X.q[1];
  const double dth = X.v[0], dph = X.v[0] + X.v[1];
  const double g = 9.81;
  // Crank: centre at rc0 along its axis.
  const double zc = -S.rc[0] * std::sin(th);
  const double vc2 = S.rc[0] * S.rc[0] * dth * dth;
  // Rod: origin at the crank pin, centre at rc1 along its axis.
  const double xr = S.r * std::cos(th) + S.rc[1] * std::cos(ph), zr = -S.r * std::sin(th) - S.rc[1] * std::sin(ph);
  const double vxr = -S.r * std::sin(th) * dth - S.rc[1] * std::sin(ph) * dph;
  const double vzr = -S.r * std::cos(th) * dth - S.rc[1] * std::cos(ph) * dph;
  (void)xr;
  const double T = 0.5 * (S.m[0] * vc2 + S.Iy[0] * dth * dth) + 0.5 * (S.m[1] * (vxr * vxr + vzr * vzr) + S.Iy[1] * dph * dph) +
                   0.5 * S.m[2] * X.v[2] * X.v[2];
  const double V = S.m[0] * g * zc + S.m[1] * g * zr;
  return T + V;
}

struct TRun {
  std::vector<TState> Frames;
  std::string Summary;
};

// Runs a copy of the sample; the frames hold t, x[4], v[4], a[4] and the cut
// joint's reactions when they are written: the stride is the one whose
// second frame lies one output step after the first.
// Step: the constant step of the Runge-Kutta method (0: the default).
TRun RunCopy(const char* Method, double Tolerance, double EndTime, double OutputStep,
             const std::string& Text = std::string(), double Step = 0) {
  TRun run;
  const fs::path dir =
      fs::temp_directory_path() / ("zq-crankslider-" + std::to_string(::getpid())) / "CrankSliderModel";
  fs::create_directories(dir);
  if (Text.empty()) {
    fs::copy_file(Samples / "CrankSliderModel" / "input.dat", dir / "input.dat", fs::copy_options::overwrite_existing);
  } else {
    std::ofstream(dir / "input.dat", std::ios::binary) << Text;
  }
  const int rc = fixtures::RunDirectory(dir, Method, Tolerance, EndTime, OutputStep, run.Summary, Step);
  EXPECT_EQ(rc, 0) << run.Summary;
  const std::vector<double> f = fixtures::DoubleResults(dir / "CrankSliderModel.xva");
  std::error_code ec;
  fs::remove_all(dir.parent_path(), ec);
  if (f.empty()) {
    ADD_FAILURE() << "no double result file\n" << run.Summary;
    return run;
  }
  const size_t count = f.size();
  size_t stride = 0;
  for (size_t s : {size_t(13), size_t(19)})
    if (count % s == 0 && count >= 2 * s && std::fabs(f[s] - f[0] - OutputStep) < 0.5 * OutputStep) stride = s;
  if (!stride) {
    ADD_FAILURE() << "unknown frame layout of " << count << " values";
    return run;
  }
  for (size_t k = 0; k + stride <= count; k += stride) {
    TState x;
    x.t = f[k];
    for (int i = 0; i < 4; ++i) {
      x.q[i] = f[k + 1 + size_t(i)];
      x.v[i] = f[k + 5 + size_t(i)];
    }
    run.Frames.push_back(x);
  }
  return run;
}

}  // namespace crankslider

TEST_F(SampleModelRun, TheCrankSliderSwingsOnItsClosedLoopAndKeepsItsEnergy) {
  using namespace crankslider;
  const TSample S = Read(ModelText("CrankSliderModel"));
  ASSERT_GT(S.l, S.r);
  InstallModelRunPasses();
  // The positions are closed by the corrector to round-off with every
  // method. BDF and ABM keep the rates on the loop and the energy within the
  // tolerance; the Park step lets the rates (and so the energy) drift off
  // the loop by up to a few hundred times its tolerance. The Runge-Kutta
  // method runs with constant steps (its "tolerance" here is the step): the
  // rates are projected onto the loop after every step, and the energy of a
  // fourth-order method drifts by O(h^4), 256 times less at a quarter of
  // the step.
  struct TCase {
    const char* Method;
    double Loose, Tight;  // tolerances (Runge-Kutta: steps)
    double Rates, Energy;  // bounds in units of the tolerance (energy: relative)
  };
  for (const TCase& c : {TCase{"bdf", 1e-6, 1e-9, 1, 10}, TCase{"abm", 1e-6, 1e-9, 1, 10},
                         TCase{"park", 1e-6, 1e-8, 1e3, 2e3}, TCase{"rk", 1e-3, 2.5e-4, 1e-6, 1e-6}}) {
    SCOPED_TRACE(c.Method);
    const bool rk = std::string(c.Method) == "rk";
    double drift[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const double tol = k == 0 ? c.Loose : c.Tight;
      SCOPED_TRACE(tol);
      const TRun run =
          rk ? RunCopy(c.Method, 1e-6, 1.5, 0.005, std::string(), tol) : RunCopy(c.Method, tol, 1.5, 0.005);
      ASSERT_GT(run.Frames.size(), 250u) << run.Summary;
      const TState& first = run.Frames.front();
      EXPECT_NEAR(first.q[0], S.Theta0, 1e-12);
      const double E0 = Energy(S, first);
      double loop = 0, rate = 0, top = first.q[0];
      for (const TState& x : run.Frames) {
        const double th = x.q[0], ph = x.q[0] + x.q[1];
        // Positions: the rod's end on the guide, the slider where the
        // triangle puts it, the wrist pin turning the slider back level.
        const double root = std::sqrt(S.l * S.l - S.r * S.r * std::sin(th) * std::sin(th));
        loop = std::max({loop, std::fabs(S.r * std::sin(th) + S.l * std::sin(ph)),
                         std::fabs(x.q[2] - (S.r * std::cos(th) + root)), std::fabs(x.q[3] + ph)});
        // Rates: the slider's speed from the crank's, the rod's end staying
        // on the guide, the wrist pin's rate.
        const double ds = -S.r * std::sin(th) * x.v[0] * (1 + S.r * std::cos(th) / root);
        rate = std::max({rate, std::fabs(x.v[2] - ds),
                         std::fabs(S.r * std::cos(th) * x.v[0] + S.l * std::cos(ph) * (x.v[0] + x.v[1])),
                         std::fabs(x.v[3] + x.v[0] + x.v[1])});
        drift[k] = std::max(drift[k], std::fabs(Energy(S, x) - E0));
        top = std::max(top, th);
      }
      // The loop is closed to the corrector's limit in positions.
      EXPECT_LT(loop, 1e-10) << run.Summary;
      EXPECT_LT(rate, c.Rates * tol) << run.Summary;
      // Released at rest, the crank swings through the hanging position to
      // the mirror angle pi - theta0, where the energy is the same.
      EXPECT_NEAR(top, std::numbers::pi - S.Theta0, 1e-3) << run.Summary;
      EXPECT_LT(drift[k], c.Energy * tol * std::fabs(E0)) << run.Summary;
    }
    // The drift shrinks with the tolerance, unless it is round-off already.
    EXPECT_TRUE(drift[1] < 0.1 * drift[0] || drift[1] < 1e-10) << drift[0] << " then " << drift[1];
    // Fourth order: a quarter of the step, about 1/256 of the drift.
    if (rk) {
      EXPECT_GT(drift[0], 100 * drift[1]) << drift[0] << " then " << drift[1];
    }
  }
}


// Written with the wrist pin at 0 degrees and the slider 1e-3 short, the
// crank-slider does not close its loop: the assembly before the run moves
// the slider and the cut joint's own coordinate onto the loop (the crank and
// rod stay where the tree's elimination leaves them free to stay), and the
// run starts from the closed position.
TEST_F(SampleModelRun, TheCrankSliderAssemblesFromAnOpenLoop) {
  using namespace crankslider;
  std::string text = ModelText("CrankSliderModel");
  const TSample S = Read(text);
  const std::vector<double> x0 = Values(text, "x0");
  ASSERT_EQ(x0.size(), 4u);
  auto replace = [&](const std::string& From, const std::string& To) {
    const size_t at = text.find(From);
    ASSERT_NE(at, std::string::npos) << From;
    text.replace(at, From.size(), To);
  };
  std::ostringstream slider;
  slider.precision(17);
  slider << "x0=" << x0[2] - 1e-3 << ";";
  replace("x0=0.3824065295;", slider.str());
  replace("x0=9.5940682269;", "x0=0;");
  InstallModelRunPasses();
  for (const char* method : {"bdf", "park"}) {
    SCOPED_TRACE(method);
    const TRun run = RunCopy(method, 1e-8, 0.05, 0.005, text);
    ASSERT_FALSE(run.Frames.empty()) << run.Summary;
    const TState& x = run.Frames.front();
    const double th = x.q[0], ph = x.q[0] + x.q[1];
    EXPECT_NEAR(S.r * std::sin(th) + S.l * std::sin(ph), 0.0, 1e-10);
    EXPECT_NEAR(x.q[2], S.r * std::cos(th) + std::sqrt(S.l * S.l - S.r * S.r * std::sin(th) * std::sin(th)), 1e-10);
    EXPECT_NEAR(x.q[3], -ph, 1e-10) << "the wrist pin closes the loop";
    EXPECT_NEAR(x.q[3], x0[3] * std::numbers::pi / 180, 1e-2) << "near the closed sample's angle";
  }
}

}  // namespace
