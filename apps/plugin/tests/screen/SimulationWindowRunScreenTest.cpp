// The simulation window's runs and a replay as a person watches them, after
// the library's own start-up, on a screen of the test's own (Xvfb with
// openbox; keys and clicks are real input through the X server, pictures
// are read back from the X server):
//  - a model opened in the simulation window as `zqrun --inspect` opens it
//    (without the folder's configuration text, which only zqrun's start-up
//    reads) and run with a real F9:
//    at every output point the animation window on the screen shows the
//    falling flexible strip where that point's state puts its nodes, and
//    the ballast's grains in the colour of their speed (red by the squared
//    speed, green and blue nothing);
//  - the start correction of the window's run: the crank-slider's crank
//    declared fixed at 40 degrees starts there with the loop closed around
//    it; a wheel geared to the crank turns with it at the gear's ratio, and
//    one at rest beside a turning pinion gets the geared speed; a
//    pendulum whose initial constraint (loaded on the inspector's page with
//    real clicks) asks for 0 starts there;
//  - a key pressed in a replay's animation window pauses the replay: the
//    pause window comes, and a click on its "Прервать" ends the replay.
// Pictures go to the shots folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "cad/host/HostCommands.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ballast/Coloration.h"
#include "modules/ballast/SimBallast.h"
#include "modules/ballast/SimRigidGranule.h"
#include "base/LocalisedStrings.h"
#include "platform/Dialogs.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"
#include "linan/ui/InitialConstraintsPage.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/XVAPauseForm.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "views/AnimationWindow.h"

using namespace zq;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;
using numerics::TVector3;

namespace {

// Whether the picture has, within Radius of (X, Y), a pixel whose colour is
// off the background's by more than 40 in a channel.
bool Drawn(const QImage& Picture, double X, double Y, int Radius, QRgb Background) {
  for (int y = int(Y) - Radius; y <= int(Y) + Radius; ++y)
    for (int x = int(X) - Radius; x <= int(X) + Radius; ++x) {
      if (x < 0 || y < 0 || x >= Picture.width() || y >= Picture.height()) continue;
      const QRgb p = Picture.pixel(x, y);
      if (std::abs(qRed(p) - qRed(Background)) > 40 || std::abs(qGreen(p) - qGreen(Background)) > 40 ||
          std::abs(qBlue(p) - qBlue(Background)) > 40)
        return true;
    }
  return false;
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

// The loop of the crank-slider sample (crank r = 0.1 about y from the x axis
// towards -z, rod l = 0.3, slider on the x axis) closed at the crank angle
// c: the rod's inclination, the crank pin's angle and the slider's place.
struct TClosedLoop {
  double Phi, Pin, Slider;
};
TClosedLoop ClosedLoop(double c) {
  const double r = 0.1, l = 0.3, phi = std::asin(r * std::sin(c) / l);
  return {phi, -(c + phi), r * std::cos(c) + std::sqrt(l * l - std::pow(r * std::sin(c), 2))};
}

// A real click on the tab of Page in its page control.
void ClickTab(uit::TRealDisplay& D, ui::TPageControl& Control, ui::TTabSheet& Page) {
  QTabBar* bar = Control.Tabs()->tabBar();
  D.Click(bar->mapToGlobal(bar->tabRect(Page.PageIndex()).center()));
  uit::TRealDisplay::WaitFor([&] { return Control.ActivePageIndex() == Page.PageIndex(); });
  uit::Settle();
}

class SimulationWindowOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    fDisplay = uit::ScreenOfTests();
    if (!fDisplay) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
    Work = apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    fStarted = true;
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  void TearDown() override {
    if (!fStarted) return;
    platform::SetMessageHandler(fOldHandler);
    apps::ShutdownUnits();
  }
  // A copy of the sample's folder.
  fs::path Sample(const char* Name) {
    const fs::path dir = fs::path(Work) / "screen-runs" / Name;
    fs::remove_all(dir);
    fs::create_directories(dir.parent_path());
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Name, dir);
    return dir;
  }
  // A copy of the sample's folder whose model text Edit changes.
  fs::path Sample(const char* Name, const std::function<void(std::string&)>& Edit) {
    const fs::path dir = Sample(Name);
    std::string text = ReadText(dir / "input.dat");
    Edit(text);
    std::ofstream(dir / "input.dat", std::ios::binary | std::ios::trunc) << text;
    return dir;
  }
  // The coordinates and velocities of subsystem 1 at the first output point
  // of a run started by F9 (two output points of 0.01 s, Park at 1e-8);
  // Prepare acts on the open windows first.
  bool FirstPoint(const fs::path& Dir, std::vector<double>& X, std::vector<double>& V,
                  const std::function<void()>& Prepare = {}) {
    bool ran = false;
    InWindow(Dir, [&](simshell::TIntAnimationWindow&) {
      if (Prepare) Prepare();
      sim::IntegrationMethod = 5;
      sim::ErrorTolerance = 1e-8;
      AtOutputPoints([&] {
        if (!X.empty()) return;
        sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
        for (int i = 1; i <= ss->VarCount(); ++i) {
          X.push_back(ss->xss[1][i]);
          V.push_back(ss->xss[2][i]);
        }
      });
      ran = RunByF9(0.02, 0.01);
    });
    return ran && !X.empty();
  }
  // Opens Folder in the simulation window as zqrun --inspect does (its
  // configuration text unread: the library leaves that to zqrun); Act runs
  // with the window, its inspector and its animation window on the screen,
  // then the simulation is left.
  void InWindow(const fs::path& Folder, const std::function<void(simshell::TIntAnimationWindow&)>& Act) {
    std::string error;
    bool acted = false;
    const int code = simshell::InspectModelInWindows(Folder.string(), error, [&] {
      ASSERT_NE(simshell::SimulationForm, nullptr);
      ASSERT_NE(simshell::IntegrationForm, nullptr);
      ASSERT_FALSE(views::AnimationWindowList().empty());
      auto* w = dynamic_cast<simshell::TIntAnimationWindow*>(views::AnimationWindowList().front());
      ASSERT_NE(w, nullptr);
      // The animation window on the left, the inspector beside it, as a
      // person arranges them to watch the run.
      simshell::SimulationForm->SetBounds(0, 0, 1270, 1000);
      uit::TRealDisplay::WaitFor([] { return simshell::SimulationForm->Widget()->isActiveWindow(); });
      w->SetBounds(0, 0, 760, 640);
      simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
      inspector->SetBounds(780, 0, inspector->Width(), inspector->Height());
      uit::Settle();
      w->tbtnFullViewClick(nullptr);
      uit::Settle();
      Act(*w);
      acted = true;
      simshell::SimulationForm->OnOutputPoint = nullptr;
      simshell::SimulationForm->LeaveSimulation();
    });
    ASSERT_EQ(code, 0) << error;
    ASSERT_TRUE(acted);
  }
  // The run as a person starts it: F9, a real key, in the inspector; waits
  // until the run has ended.
  bool RunByF9(double EndTime, double OutputStep) {
    sim::Tout = EndTime;
    sim::OutputStep = OutputStep;
    sim::SaveXVA = false;
    sim::UseAutoVars = false;
    simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
    inspector->RefreshCFG();
    simshell::SimulationForm->Widget()->activateWindow();
    uit::TRealDisplay::WaitFor([] { return simshell::SimulationForm->Widget()->isActiveWindow(); });
    uit::FocusControl(*inspector->btnIntegration);
    uit::Settle();
    fPoints = 0;
    fDisplay->Key("F9");
    // The run goes inside the processing of the key: it has ended when its
    // last output point has come and nothing runs.
    const int points = int(std::lround(EndTime / OutputStep));
    return uit::TRealDisplay::WaitFor([&] { return fPoints >= points && !sim::IntegrationRunning; }, 120000);
  }
  // Counts the output points for RunByF9 and calls Act at each.
  void AtOutputPoints(const std::function<void()>& Act) {
    simshell::SimulationForm->OnOutputPoint = [this, Act] {
      ++fPoints;
      Act();
    };
  }
  // The animation window's paint box as the X server shows it now, after
  // the frame drawn for the output point has reached it.
  QImage OnScreen(simshell::TIntAnimationWindow& W) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return fDisplay->Grab().copy(uit::ScreenRect(*W.PaintBox->Widget()));
  }

  uit::TRealDisplay* fDisplay = nullptr;
  int fPoints = 0;
  std::string Work;
  std::vector<std::string> Messages;

 private:
  bool fStarted = false;
  platform::TMessageHandler fOldHandler;
};

// The flexible pendulum's strip released under gravity: at every output
// point every free node of the strip, projected where that point's state
// puts it, lies on the strip's picture on the screen. The library's
// start-up reads no configuration text of the folder (zqrun's does: the
// sample's hinges the strip's edge), so here the whole strip falls freely,
// each node by g t^2 / 2 (0.2 m at 0.2 s), many pixels: a picture left at
// the start would miss the nodes.
TEST_F(SimulationWindowOnScreen, TheFlexibleStripOnTheScreenIsWhereEachOutputPointsStatePutsIt) {
  const fs::path dir = Sample("AncfPendulumModel");
  std::vector<QImage> shots;
  std::vector<double> covered, times;
  double tipStartY = 0, tipEndY = 0, fallError = 0;
  bool ran = false;
  InWindow(dir, [&](simshell::TIntAnimationWindow& W) {
    modules::ancf::TSimANCFBody* strip = nullptr;
    for (int s = 1; s <= sim::SimSubsystemCount() && !strip; ++s)
      strip = dynamic_cast<modules::ancf::TSimANCFBody*>(sim::GetSimSubsystem(s));
    ASSERT_NE(strip, nullptr);
    modules::ancf::TCustomANCFBody* body = strip->SimANCFBody;
    ASSERT_NE(body, nullptr);
    // Where the state puts every free node (its first three coordinates).
    auto nodes = [&] {
      std::vector<TVector3> at;
      for (const modules::ancf::TANCFNode& n : body->Nodes)
        if (!n.RigidBody && n.Active && n.CoordIndex >= 0) {
          const int c = n.CoordIndex + 1;
          at.emplace_back(strip->xss[1][c], strip->xss[1][c + 1], strip->xss[1][c + 2]);
        }
      return at;
    };
    // The node followed down the screen: the one moved most at the first
    // output point.
    const std::vector<TVector3> start = nodes();
    ASSERT_FALSE(start.empty());
    QImage first = OnScreen(W);
    shots.push_back(first);
    const QRgb background = first.pixel(2, 2);
    size_t tip = 0;
    AtOutputPoints([&] {
      const QImage shot = OnScreen(W);
      shots.push_back(shot);
      times.push_back(sim::CurrSimParams.ModelTime);
      const std::vector<TVector3> now = nodes();
      if (times.size() == 1) {
        // Which node has moved most after the first point: the free end.
        double most = -1;
        for (size_t i = 0; i < now.size(); ++i)
          if (now[i].sub(start[i]).abs() > most) most = now[i].sub(start[i]).abs(), tip = i;
      }
      int on = 0;
      for (const TVector3& p : now) {
        double x, y;
        if (simshell::testing::Project(W, p, x, y) && Drawn(shot, x, y, 2, background)) ++on;
      }
      covered.push_back(double(on) / double(now.size()));
      // The state itself: free fall from rest, z = -g t^2 / 2.
      const double t = sim::CurrSimParams.ModelTime;
      for (size_t i = 0; i < now.size(); ++i)
        fallError = std::max(fallError, std::fabs(now[i][3] - start[i][3] + 9.81 * t * t / 2));
      // For the person who looks: the nodes where the state puts them,
      // marked in magenta on a copy of the picture.
      QImage marked = shot.convertToFormat(QImage::Format_RGB32);
      for (const TVector3& p : now) {
        double x, y;
        if (!simshell::testing::Project(W, p, x, y)) continue;
        for (int d = -2; d <= 2; ++d)
          for (const auto& [mx, my] : {std::pair{int(x) + d, int(y)}, std::pair{int(x), int(y) + d}})
            if (mx >= 0 && my >= 0 && mx < marked.width() && my < marked.height()) marked.setPixel(mx, my, qRgb(255, 0, 255));
      }
      uit::SaveShot(marked, "window_run_flexible_strip_nodes_" + std::to_string(times.size()));
      double x, y;
      simshell::testing::Project(W, now[tip], x, y);
      (times.size() == 1 ? tipStartY : tipEndY) = y;
    });
    ran = RunByF9(0.2, 0.02);
  });
  ASSERT_TRUE(ran) << "F9 started no run, or the run did not end";
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  for (size_t i = 0; i < shots.size(); ++i) uit::SaveShot(shots[i], "window_run_flexible_strip_" + std::to_string(i));
  ASSERT_EQ(times.size(), 10u);
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_NEAR(times[i], 0.02 * double(i + 1), 1e-9);
    EXPECT_GE(covered[i], 0.95) << "output point " << i << ": the strip's nodes are not on its picture";
    // The picture changed from the last output point's.
    EXPECT_GT(uit::DifferentPixels(shots[i], shots[i + 1], 40), 0.0005) << "output point " << i;
  }
  EXPECT_LT(fallError, 1e-6);
  // The strip went down the screen by many pixels.
  EXPECT_GT(tipEndY - tipStartY, 20);
}

// The ballast sample's grains fall freely for their first 0.1 s (at g t,
// the batch run's velocities say -0.981 at 0.1 s): coloured red by the
// squared speed in the ballast's plane (0 to 1 m^2/s^2), green and blue by
// the constant 0, each grain's pixel on the screen is red in proportion to
// (g t)^2 at every output point, and green and blue stay dark.
TEST_F(SimulationWindowOnScreen, TheBallastsGrainsOnTheScreenTakeTheColourOfTheirSpeedAtEveryOutputPoint) {
  const fs::path dir = Sample("BallastModel");
  std::vector<QImage> shots;
  std::vector<double> red, green, blue, speed2, times;
  modules::ballast::TBallastInfoSettings settings;
  bool ran = false;
  InWindow(dir, [&](simshell::TIntAnimationWindow& W) {
    modules::ballast::TSimBallast* ballast = modules::ballast::CurrentBallast;
    ASSERT_NE(ballast, nullptr);
    ballast->Coloration.Rule = {modules::ballast::ctVelocity, modules::ballast::ctRegular,
                                modules::ballast::ctRegular};
    ballast->Coloration.Constant = {1, 0, 0};
    ballast->Coloration.Min = {0, 0, 0};
    ballast->Coloration.Max = {1, 1, 1};
    modules::ballast::BallastInfoSettings = &settings;
    // Looking at the ballast's plane (x, y) face on.
    W.CameraView(W.miFront);
    W.GLView->SetProjectionType(views::ptOrtho);
    W.tbtnFullViewClick(nullptr);
    uit::Settle();
    shots.push_back(OnScreen(W));
    AtOutputPoints([&] {
      const QImage shot = OnScreen(W);
      shots.push_back(shot);
      times.push_back(sim::CurrSimParams.ModelTime);
      const auto& axes = ballast->Axes();
      double r = 0, g = 0, b = 0, s = 0;
      int n = 0;
      for (int k = 1; k <= ballast->BallastBodyCount() && k < ballast->ArrayOfBody.Count(); ++k) {
        const auto* grain = dynamic_cast<const modules::ballast::TSimRigidGranule*>(ballast->ArrayOfBody.GetItem(k));
        if (!grain) continue;
        double x, y;
        if (!simshell::testing::Project(W, grain->RCenter0(), x, y)) continue;
        const int px = int(x), py = int(y);
        if (px < 1 || py < 1 || px >= shot.width() - 1 || py >= shot.height() - 1) continue;
        // The grain's centre pixel and its eight neighbours.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QRgb p = shot.pixel(px + dx, py + dy);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
          }
        const TVector3 v = grain->GetVi0Body();
        s += v[axes.x] * v[axes.x] + v[axes.y] * v[axes.y];
        ++n;
      }
      ASSERT_GT(n, 0);
      red.push_back(r / (9.0 * n));
      green.push_back(g / (9.0 * n));
      blue.push_back(b / (9.0 * n));
      speed2.push_back(s / n);
    });
    ran = RunByF9(0.1, 0.01);
    modules::ballast::BallastInfoSettings = nullptr;
  });
  ASSERT_TRUE(ran) << "F9 started no run, or the run did not end";
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  for (size_t i = 0; i < shots.size(); ++i) uit::SaveShot(shots[i], "window_run_ballast_" + std::to_string(i));
  ASSERT_EQ(times.size(), 10u);
  for (size_t i = 0; i < times.size(); ++i)
    std::printf("t %.2f: squared speed %.4f, red %.1f, green %.1f, blue %.1f\n", times[i], speed2[i], red[i], green[i],
                blue[i]);
  const double g = 9.81;
  // Red is linear in the squared speed: its scale from the last point, where
  // (g t)^2 = 0.96.
  const double scale = red.back() / std::pow(g * times.back(), 2);
  EXPECT_GT(red.back(), 100) << "the grains did not turn red";
  for (size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE("output point " + std::to_string(i) + " at " + std::to_string(times[i]));
    const double expected = std::pow(g * times[i], 2);
    EXPECT_NEAR(speed2[i], expected, 1e-3 + 0.01 * expected);
    EXPECT_NEAR(red[i], scale * expected, 8 + 0.05 * red.back());
    EXPECT_LT(green[i], 30);
    EXPECT_LT(blue[i], 30);
  }
}

// The crank-slider without gravity, its crank written at Degrees.
std::function<void(std::string&)> CrankSliderAt(const std::string& Degrees, const std::string& CrankFlags) {
  return [=](std::string& s) {
    Replace(s, "", "autogravity=true;", "autogravity=false;");
    Replace(s, "name=\"Crankshaft\"", "x0=30;", "x0=" + Degrees + ";" + CrankFlags);
  };
}

// The crank's joint declared fixed at 40 degrees (the rod and the slider
// written for 30): the window's run starts with the crank at 40 and the
// loop closed around it, as the closed form of the loop says.
TEST_F(SimulationWindowOnScreen, AFixedCrankStartsWhereItsJointSays) {
  std::vector<double> x, v;
  ASSERT_TRUE(FirstPoint(Sample("CrankSliderModel", CrankSliderAt("40", " fixation=true;")), x, v));
  // The crank's, the crank pin's and the slider's joints, then the wrist
  // pin's own coordinate.
  ASSERT_EQ(x.size(), 4u);
  const double c = 40 * M_PI / 180;
  const TClosedLoop loop = ClosedLoop(c);
  EXPECT_NEAR(x[0], c, 1e-9);
  EXPECT_NEAR(x[1], loop.Pin, 1e-7);
  EXPECT_NEAR(x[2], loop.Slider, 1e-7);
  EXPECT_NEAR(x[3], loop.Phi, 1e-7);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// A wheel on an axle about y at x = -0.3 geared to the crank at 0.5 (pitch
// radii 0.1 and 0.2), the crank written at 40 degrees where the loop wants
// 30: the correction closes the loop and turns the wheel back by half the
// crank's turn.
TEST_F(SimulationWindowOnScreen, AWheelGearedToTheCrankTurnsWithItInTheCorrection) {
  const fs::path dir = Sample("CrankSliderModel", [](std::string& s) {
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
  ASSERT_TRUE(FirstPoint(dir, x, v));
  // The crank's, the crank pin's, the slider's and the wheel's joints, then
  // the wrist pin's own coordinate.
  ASSERT_EQ(x.size(), 5u);
  const double c = x[0], turn = c - 40 * M_PI / 180;
  const TClosedLoop loop = ClosedLoop(c);
  EXPECT_GT(std::fabs(turn), 1e-3);
  EXPECT_NEAR(x[1], loop.Pin, 1e-7);
  EXPECT_NEAR(x[2], loop.Slider, 1e-7);
  EXPECT_NEAR(x[3], -0.5 * turn, 1e-7);
  EXPECT_NEAR(x[4], loop.Phi, 1e-7);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// A pinion about z at the origin and a wheel about z at x = 0.3 geared at
// 0.5, free of any load; the pinion set turning at 2 rad/s in the open
// model, the wheel left at rest. The run gives the wheel the geared speed,
// -1 rad/s, and keeps the pinion's (the wheel's larger pitch radius makes
// its speed the dependent one): at the first output point, 0.01 s on, the
// pinion is at 0.02 rad and the wheel at -0.01 rad.
TEST_F(SimulationWindowOnScreen, AWheelAtRestBesideATurningPinionGetsTheGearedSpeed) {
  const fs::path dir = fs::path(Work) / "screen-runs" / "Gears";
  fs::remove_all(dir);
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
  ASSERT_TRUE(FirstPoint(dir, x, v, [] { sim::GetSimSubsystem(1)->xss[2][1] = 2; }));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0], 2, 1e-6);
  EXPECT_NEAR(v[1], -1, 1e-6);
  EXPECT_NEAR(x[0], 0.02, 1e-7);
  EXPECT_NEAR(x[1], -0.01, 1e-7);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// The sample pendulum, written at 120 degrees from hanging: an
// initial-constraint file that asks for its angle to be 0 (a destination
// without a source), loaded on the inspector's page "Связи на начальные
// условия" with real clicks. The page lists "Pivot | 0", and the run starts
// hanging at rest.
TEST_F(SimulationWindowOnScreen, APendulumStartsWhereItsInitialConstraintSays) {
  const fs::path dir = Sample("PendulumModel");
  const fs::path ict = dir / "PendulumModel.ict";
  std::ofstream(ict, std::ios::binary) << "coordcount=1;\r\n"
                                          "with iconstraint;\r\n"
                                          "  with grvar;\r\n"
                                          "    name=Pivot;\r\n"
                                          "    comment=\"\";\r\n"
                                          "    subs=1; ielem=1;\r\n"
                                          "    type=coor;\r\n"
                                          "    loctype=coor; \r\n";
  ui::TScriptedResponder responder;
  responder.AnswerFile(ict.string());
  std::vector<std::string> row;
  double written = 0;
  std::vector<double> x, v;
  ASSERT_TRUE(FirstPoint(dir, x, v, [&] {
    written = sim::GetSimSubsystem(1)->xss[1][1];
    simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
    ASSERT_NE(inspector->InitialConstraintsPage, nullptr);
    ClickTab(*fDisplay, *inspector->pcIntegrator, *inspector->tsInitials);
    ClickTab(*fDisplay, *inspector->pcCoordinates, *inspector->tsIntialConstraints);
    ui::TControl& load = *inspector->InitialConstraintsPage->btnLoadConstraintsFromFile;
    ASSERT_TRUE(load.Widget()->isVisible()) << "the page's load button is not on the screen";
    fDisplay->Click(uit::ScreenRect(*load.Widget()).center());
    ui::TStringGrid& grid = *inspector->InitialConstraintsPage->sgConstraints;
    uit::TRealDisplay::WaitFor([&] { return grid.Cells(0, 1) == "Pivot"; });
    uit::Settle();
    uit::SaveShot(fDisplay->Grab(), "window_initial_constraints_page");
    row = {grid.Cells(0, 1), grid.Cells(1, 1)};
    ClickTab(*fDisplay, *inspector->pcIntegrator, *inspector->tsSolver);
  }));
  EXPECT_NEAR(written, 120 * M_PI / 180, 1e-12);
  EXPECT_EQ(row, (std::vector<std::string>{"Pivot", "0"}));
  ASSERT_EQ(x.size(), 1u);
  EXPECT_NEAR(x[0], 0, 1e-12);
  EXPECT_NEAR(v[0], 0, 1e-12);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(responder.Messages.empty()) << responder.Messages.front().Text;
}

// The pendulum's run replayed as zqrun --replay plays it: a key pressed
// (xdotool) in the animation window while it plays pauses the replay at the
// next record with the pause window, which offers "Прервать" (the pause of
// the end offers only "Продолжить"); a click on it ends the replay there.
TEST_F(SimulationWindowOnScreen, AKeyPressedInAReplayPausesItAndItsInterruptEndsIt) {
  ASSERT_TRUE(cad::HostCommandHooks.RunModelDirectory);
  const fs::path dir = Sample("PendulumPictureModel");
  ASSERT_EQ(cad::HostCommandHooks.RunModelDirectory(dir.string(), {"--end=1"}), 0);
  ASSERT_TRUE(fs::exists(dir / "PendulumPictureModel.xva"));

  ui::TScriptedResponder answers;
  int records = 0, keyAt = -1, pausedAt = -1;
  bool interruptOffered = false;
  std::string caption;
  simshell::TIntAnimationWindow* window = nullptr;
  QTimer answer;
  answer.setInterval(200);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    simshell::TXVAPauseForm* pause = simshell::XVAPauseForm;
    if (!pause || !pause->Visible() || pause->PauseResult >= 0) return;
    if (pausedAt < 0) {
      pausedAt = records;
      caption = pause->Caption();
      interruptOffered = pause->btnInterrupt->Enabled();
      uit::Settle();
      uit::SaveShot(fDisplay->Grab(), "replay_key_pause_screen");
    }
    // A person's click on the button the pause offers (again, should the
    // window manager not have placed the pause yet). The pointer comes from
    // beside the button: xdotool waits for it to move.
    const QPoint at = uit::ScreenRect(*(interruptOffered ? pause->btnInterrupt : pause->btnContinue)->Widget()).center();
    fDisplay->XDoTool({"mousemove", std::to_string(at.x() + 3), std::to_string(at.y() + 3)});
    fDisplay->Click(at);
  });
  simshell::TReplayWindowOptions options;
  options.Interactive = true;
  options.Width = 500;
  options.Height = 400;
  options.OnWindowReady = [&](simshell::TIntAnimationWindow& W) {
    window = &W;
    W.Widget()->activateWindow();
    uit::TRealDisplay::WaitFor([&] { return W.Widget()->isActiveWindow(); });
    answer.start();
    simshell::OnXVAReplayRecord = [&] {
      if (++records != 10) return;
      keyAt = records;
      fDisplay->Key("p");
    };
  };
  std::string error;
  const int code = simshell::ReplayModelInWindows(dir.string(), options, error);
  simshell::OnXVAReplayRecord = nullptr;
  answer.stop();
  EXPECT_EQ(code, 0) << error;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(keyAt, 10);
  ASSERT_GE(pausedAt, 0) << "the key did not pause the replay";
  EXPECT_EQ(caption, "Режим паузы XVA - анализа");
  EXPECT_TRUE(interruptOffered) << "the end pause came, not the key's";
  // The key reaches the program through the X server: the pause comes at
  // one of the next few records, long before the run's 100, and the replay
  // ends there.
  EXPECT_GE(pausedAt, 10);
  EXPECT_LE(pausedAt, 15);
  EXPECT_EQ(records, pausedAt);
}

}  // namespace
