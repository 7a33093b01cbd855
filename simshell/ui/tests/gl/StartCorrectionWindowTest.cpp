// The start correction of a run started from the simulation window's
// inspector (F9), with the program's own run passes: the crank-slider
// sample without gravity (crank r = 0.1 about y from the x axis towards -z,
// rod l = 0.3, slider on the x axis, the loop closed by the wrist pin), so
// that a mechanism at rest stays where the correction put it. A joint
// declared fixed keeps its angle and the loop closes around it; joints
// fixed so that no position closes the loop say so and the run does not
// start; a wheel geared to the crank turns with it at the gear's ratio, and
// one at rest beside a turning pinion gets the geared speed; a pendulum
// whose initial constraint, loaded on the inspector's page, asks for 0
// starts there. Needs a display with OpenGL (xvfb-run); without one the
// tests skip and say why.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/InitialConstraintsPage.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/AnimationWindow.h"

using namespace zq;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Crank = 0.1, Rod = 0.3;

// The loop of the crank-slider closed at the crank angle c: the rod's
// inclination, the crank pin's angle and the slider's place.
struct TClosedLoop {
  double Phi, Pin, Slider;
};
TClosedLoop ClosedLoop(double c) {
  const double phi = std::asin(Crank * std::sin(c) / Rod);
  return {phi, -(c + phi), Crank * std::cos(c) + std::sqrt(Rod * Rod - std::pow(Crank * std::sin(c), 2))};
}

std::string ReadText(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the first From after the text After.
void Replace(std::string& Text, const std::string& After, const std::string& From, const std::string& To) {
  const size_t at = Text.find(From, Text.find(After));
  ASSERT_NE(at, std::string::npos) << From;
  Text.replace(at, From.size(), To);
}

// A copy of a sample in its own folder; Edit changes its model text.
class StartCorrection : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    results::InitVariableInfoUnit();
  }
  void TearDown() override {
    views::FinalizeAnimationWindowsUnit();
    if (!Root.empty()) fs::remove_all(Root);
  }
  fs::path Copy(const char* Sample, const std::function<void(std::string&)>& Edit) {
    Root = simshell::testing::CopySampleForWindows(Sample, std::string("start-") + Sample);
    const fs::path dir = Root / Sample;
    std::string text = ReadText(dir / "input.dat");
    Edit(text);
    std::ofstream(dir / "input.dat", std::ios::binary | std::ios::trunc) << text;
    return dir;
  }
  // Opens the folder in the simulation window, lets Prepare act on the
  // open windows, and starts a run of two output points from the
  // inspector with F9. The coordinates and velocities of subsystem 1 at
  // the first output point; whether the run started.
  bool RunFromTheInspector(const fs::path& Dir, std::vector<double>& X, std::vector<double>& V,
                           const std::function<void()>& Prepare = {}) {
    bool started = false;
    std::string error;
    const int code = simshell::InspectModelInWindows(Dir.string(), error, [&] {
      simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
      simshell::TSimulationForm* sf = simshell::SimulationForm;
      ASSERT_NE(inspector, nullptr);
      ASSERT_NE(sf, nullptr);
      if (Prepare) Prepare();
      sim::IntegrationMethod = 5;
      sim::ErrorTolerance = 1e-8;
      sim::OutputStep = 0.01;
      sim::Tout = 0.02;
      sim::SaveXVA = false;
      sim::UseAutoVars = false;
      inspector->RefreshCFG();
      sf->OnOutputPoint = [&] {
        if (started) return;
        started = true;
        sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
        for (int i = 1; i <= ss->VarCount(); ++i) {
          X.push_back(ss->xss[1][i]);
          V.push_back(ss->xss[2][i]);
        }
      };
      inspector->pcIntegrator->SelectByUser(0);
      t::FocusControl(*inspector->btnIntegration);
      t::PressKey(*inspector, 120);  // F9
      // The start posts the run; the message loop runs it.
      t::Settle();
      sf->OnOutputPoint = nullptr;
      sf->LeaveSimulation();
    });
    EXPECT_EQ(code, 0) << error;
    return started;
  }
  fs::path Root;
  ui::TScriptedResponder Responder;
};

// The crank-slider without gravity, its crank written at Crank degrees.
std::function<void(std::string&)> CrankSliderAt(const std::string& Degrees, const std::string& CrankFlags,
                                                const std::string& GuideFlags = "") {
  return [=](std::string& s) {
    Replace(s, "", "autogravity=true;", "autogravity=false;");
    Replace(s, "name=\"Crankshaft\"", "x0=30;", "x0=" + Degrees + ";" + CrankFlags);
    Replace(s, "name=\"Guide\"", "x0=0.3824065295;", "x0=0.3824065295;" + GuideFlags);
  };
}

}  // namespace

TEST_F(StartCorrection, AFixedCrankStartsWhereItsJointSays) {
  const fs::path dir = Copy("CrankSliderModel", CrankSliderAt("40", " fixation=true;"));
  std::vector<double> x, v;
  ASSERT_TRUE(RunFromTheInspector(dir, x, v));
  // The crank's, the crank pin's and the slider's joints, then the wrist
  // pin's own coordinate.
  ASSERT_EQ(x.size(), 4u);
  const double c = 40 * Pi / 180;
  const TClosedLoop loop = ClosedLoop(c);
  EXPECT_NEAR(x[0], c, 1e-9);
  EXPECT_NEAR(x[1], loop.Pin, 1e-7);
  EXPECT_NEAR(x[2], loop.Slider, 1e-7);
  EXPECT_NEAR(x[3], loop.Phi, 1e-7);
  EXPECT_TRUE(Responder.Messages.empty()) << Responder.Messages.front().Text;
}

// The slider fixed at its place for 30 degrees besides: no crank pin angle
// closes the loop. The run says so with the text of simulation error 55
// and does not start.
TEST_F(StartCorrection, FixationsThatCannotBeMetAreTold) {
  const fs::path dir = Copy("CrankSliderModel", CrankSliderAt("40", " fixation=true;", " fixation=true;"));
  std::vector<double> x, v;
  EXPECT_FALSE(RunFromTheInspector(dir, x, v));
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(373));
  EXPECT_EQ(Responder.Messages[0].Text, "The initial constraints are not satisfied.");
}

// A wheel on an axle about y at x = -0.3 geared to the crank at 0.5 (pitch
// radii 0.1 and 0.2), both started at their written angles, the crank at
// 40 degrees where the loop wants 30: the correction closes the loop and
// turns the wheel back by half the crank's turn.
TEST_F(StartCorrection, AWheelGearedToTheCrankTurnsWithItInTheCorrection) {
  const fs::path dir = Copy("CrankSliderModel", [](std::string& s) {
    CrankSliderAt("40", "")(s);
    Replace(s, "", "$ ---------------- Joints",
            "with body4; name=\"Wheel\"; ppjoint=0; \n"
            "  m=1; ixx=0.01; ixy=; ixz=; iyy=0.02; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n"
            "$ ---------------- Joints");
    Replace(s, "", "with end;",
            "with joint5; name=\"Axle\"; type=rotat; bd1=\"Base0\"; bd2=\"Wheel\"; \n  with jnt1dof; \n"
            "    ro1x=-0.3; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1y=1; e2y=1; \n  x0=0; \n"
            "with sfrc1; name=\"Pair\"; type=gear; bd1=\"Crank\"; bd2=\"Wheel\"; \n"
            "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
            "    e1x=0; e1y= 1.; e1z=0; e2x=0; e2y= 1.; e2z=0; \n"
            "    gearratio=0.5; clearance=0; cstiff=1.0e6; cdiss=1.0e3; gearangle=20; frictionangle=3; \n"
            "with end;");
  });
  std::vector<double> x, v;
  ASSERT_TRUE(RunFromTheInspector(dir, x, v));
  // The crank's, the crank pin's, the slider's and the wheel's joints, then
  // the wrist pin's own coordinate.
  ASSERT_EQ(x.size(), 5u);
  const double c = x[0], turn = c - 40 * Pi / 180;
  const TClosedLoop loop = ClosedLoop(c);
  EXPECT_GT(std::fabs(turn), 1e-3);
  EXPECT_NEAR(x[1], loop.Pin, 1e-7);
  EXPECT_NEAR(x[2], loop.Slider, 1e-7);
  EXPECT_NEAR(x[3], -0.5 * turn, 1e-7);
  EXPECT_NEAR(x[4], loop.Phi, 1e-7);
  EXPECT_TRUE(Responder.Messages.empty()) << Responder.Messages.front().Text;
}

// A pinion about z at the origin and a wheel about z at x = 0.3 geared at
// 0.5, free of any load; the pinion is set turning at 2 rad/s in the open
// model, the wheel left at rest. The run gives the wheel the geared speed,
// -1 rad/s, and leaves the pinion's (the wheel's larger pitch radius makes
// its speed the dependent one), so at the first output point, 0.01 s on,
// the pinion is at 0.02 rad and the wheel at -0.01 rad.
TEST_F(StartCorrection, AWheelAtRestBesideATurningPinionGetsTheGearedSpeed) {
  Root = simshell::testing::FolderForWindows("start-gears");
  const fs::path dir = Root / "Gears";
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat", std::ios::binary) << R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Pinion"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.02; rcx=; rcy=; rcz=; 
with body2; name="Wheel"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="J1"; type=rotat; bd1="Base0"; bd2="Pinion"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=0; 
with joint2; name="J2"; type=rotat; bd1="Base0"; bd2="Wheel"; 
  with jnt1dof; 
    ro1x=0.3; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  e1z=1; e2z=1; 
  x0=0; 
with sfrc1; name="Pair"; type=gear; bd1="Pinion"; bd2="Wheel"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    e1x=0; e1y=0; e1z= 1.; e2x=0; e2y=0; e2z= 1.; 
    gearratio=0.5; clearance=0; cstiff=1.0e6; cdiss=1.0e3; gearangle=20; frictionangle=3; 
with end;
)";
  std::vector<double> x, v;
  ASSERT_TRUE(RunFromTheInspector(dir, x, v, [] { sim::GetSimSubsystem(1)->xss[2][1] = 2; }));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0], 2, 1e-6);
  EXPECT_NEAR(v[1], -1, 1e-6);
  EXPECT_NEAR(x[0], 0.02, 1e-7);
  EXPECT_NEAR(x[1], -0.01, 1e-7);
  EXPECT_TRUE(Responder.Messages.empty()) << Responder.Messages.front().Text;
}

// The sample pendulum, written at 120 degrees from its hanging position:
// an initial-constraint file loaded on the inspector's page asks for its
// angle to be 0 (a destination without a source). The page lists it, and
// the run starts hanging at rest, where it stays.
TEST_F(StartCorrection, APendulumStartsWhereItsInitialConstraintSays) {
  const fs::path dir = Copy("PendulumModel", [](std::string&) {});
  const fs::path ict = dir / "PendulumModel.ict";
  std::ofstream(ict, std::ios::binary) << "coordcount=1;\r\n"
                                          "with iconstraint;\r\n"
                                          "  with grvar;\r\n"
                                          "    name=Pivot;\r\n"
                                          "    comment=\"\";\r\n"
                                          "    subs=1; ielem=1;\r\n"
                                          "    type=coor;\r\n"
                                          "    loctype=coor; \r\n";
  std::vector<std::string> row;
  double written = 0;
  std::vector<double> x, v;
  ASSERT_TRUE(RunFromTheInspector(dir, x, v, [&] {
    written = sim::GetSimSubsystem(1)->xss[1][1];
    simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
    ASSERT_NE(inspector->InitialConstraintsPage, nullptr);
    Responder.AnswerFile(ict.string());
    inspector->InitialConstraintsPage->btnLoadConstraintsFromFile->Click();
    row = {inspector->InitialConstraintsPage->sgConstraints->Cells(0, 1),
           inspector->InitialConstraintsPage->sgConstraints->Cells(1, 1)};
  }));
  EXPECT_NEAR(written, 120 * Pi / 180, 1e-12);
  EXPECT_EQ(row, (std::vector<std::string>{"Pivot", "0"}));
  ASSERT_EQ(x.size(), 1u);
  EXPECT_NEAR(x[0], 0, 1e-12);
  EXPECT_NEAR(v[0], 0, 1e-12);
  EXPECT_TRUE(Responder.Messages.empty()) << Responder.Messages.front().Text;
}
