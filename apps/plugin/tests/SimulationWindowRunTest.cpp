// Runs in the simulation window, opened on a model folder as `zqrun
// --inspect` opens it, after the library's own start-up (no hook of the run
// filled by the test):
//  - the window's open writes the model's initial state as "input.xv";
//  - a flexible strip's picture follows the run: at every output point each
//    node of the strip, where the run's state puts it, is a vertex of the
//    picture as the animation window places it;
//  - the ballast's grains take the colour of their speed at every output
//    point (a colouring by speed);
//  - a run driven by a time table read from a file pauses where the table
//    runs out, with the message that names the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ballast/Coloration.h"
#include "modules/ballast/SimBallast.h"
#include "modules/ballast/SimRigidGranule.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"

using namespace zq;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    Root = fs::temp_directory_path() / ("zq-window-run-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
    fOldWait = simshell::TSimulationForm::PauseWaitStep;
  }
  void TearDown() override {
    simshell::TSimulationForm::PauseWaitStep = fOldWait;
    platform::SetMessageHandler(fOldHandler);
    apps::ShutdownUnits();
    fs::remove_all(Root);
  }
  // A copy of the sample's folder.
  fs::path Sample(const char* Name) {
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Name, Root / Name);
    return Root / Name;
  }
  // Opens Folder in the simulation window; Act runs with the window and
  // its inspector shown, then the simulation is left.
  void InWindow(const fs::path& Folder, const std::function<void(simshell::TSimulationForm&)>& Act) {
    std::string error;
    bool acted = false;
    const int code = simshell::InspectModelInWindows(Folder.string(), error, [&] {
      ASSERT_NE(simshell::SimulationForm, nullptr);
      ASSERT_NE(simshell::IntegrationForm, nullptr);
      Act(*simshell::SimulationForm);
      acted = true;
      simshell::SimulationForm->OnOutputPoint = nullptr;
      simshell::SimulationForm->LeaveSimulation();
    });
    ASSERT_EQ(code, 0) << error;
    ASSERT_TRUE(acted);
  }
  // The run as a person starts it: F9 in the inspector.
  static void RunFromTheInspector(double EndTime, double OutputStep) {
    sim::Tout = EndTime;
    sim::OutputStep = OutputStep;
    sim::SaveXVA = false;
    sim::UseAutoVars = false;
    simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
    inspector->RefreshCFG();
    t::FocusControl(*inspector->btnIntegration);
    t::PressKey(*inspector, 120);  // F9
    t::Settle();
  }
  bool Shown(const std::string& Part) const {
    return std::any_of(Messages.begin(), Messages.end(),
                       [&](const std::string& m) { return m.find(Part) != std::string::npos; });
  }

  fs::path Root;
  std::vector<std::string> Messages;

 private:
  platform::TMessageHandler fOldHandler;
  std::function<void()> fOldWait;
};

// Where the animation window draws vertex P of element E of picture GO
// hung on a body at R with axes A (columns in global axes).
TVector3 Drawn(const graphics::TGraphicObject& GO, const graphics::TGraphicElement& E, const TVector3& R,
               const TMatrix3& A, const TVector3& P) {
  const TMatrix3 a = A.mul(GO.GetgoOrientation());
  return R.add(A.mul_v(GO.GetgoPosition())).add(a.mul_v(E.Position())).add(a.mul(E.Orientation()).mul_v(P));
}

}  // namespace

TEST_F(WindowRun, OpeningAModelWritesItsInitialStateAsInputXv) {
  const fs::path dir = Sample("PendulumModel");
  ASSERT_FALSE(fs::exists(dir / "input.xv"));
  InWindow(dir, [&](simshell::TSimulationForm&) {
    ASSERT_TRUE(fs::exists(dir / "input.xv"));
    // The state of the open model: the pendulum at 120 degrees, at rest,
    // as the file's 8-byte values after its signature.
    std::ifstream in(dir / "input.xv", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string signature = results::XvSignature();
    EXPECT_EQ(signature, "xv1");
    ASSERT_EQ(bytes.size(), signature.size() + 2 * 8);
    EXPECT_EQ(bytes.substr(0, signature.size()), signature);
    double x = 0, v = 1;
    std::memcpy(&x, bytes.data() + signature.size(), 8);
    std::memcpy(&v, bytes.data() + signature.size() + 8, 8);
    EXPECT_NEAR(x, 120 * M_PI / 180, 1e-12);
    EXPECT_EQ(v, 0);
  });
}

TEST_F(WindowRun, TheFlexibleStripsPictureFollowsTheRunAtEveryOutputPoint) {
  const fs::path dir = Sample("AncfPendulumModel");
  int points = 0;
  double largestMove = 0, largestGap = 0;
  InWindow(dir, [&](simshell::TSimulationForm& window) {
    modules::ancf::TSimANCFBody* strip = nullptr;
    for (int s = 1; s <= sim::SimSubsystemCount() && !strip; ++s)
      strip = dynamic_cast<modules::ancf::TSimANCFBody*>(sim::GetSimSubsystem(s));
    ASSERT_NE(strip, nullptr);
    modules::ancf::TCustomANCFBody* body = strip->SimANCFBody;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GO, nullptr);
    ASSERT_NE(body->ANCFBodyGE, nullptr);
    ASSERT_NE(strip->FrameBody(), nullptr);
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
    const std::vector<TVector3> start = nodes();
    ASSERT_FALSE(start.empty());
    window.OnOutputPoint = [&] {
      ++points;
      const std::vector<TVector3> now = nodes();
      ASSERT_EQ(now.size(), start.size());
      // The picture as the window places it on the strip's frame body.
      sim::TSimRigidBody* frame = strip->FrameBody();
      const TVector3 r = frame->GetRi0Body();
      const TMatrix3 a = frame->GetAi0Body().T();
      const graphics::DsplRec* drawn = body->ANCFBodyGE->datelem.get();
      ASSERT_NE(drawn, nullptr);
      ASSERT_FALSE(drawn->apnt.empty());
      for (size_t i = 0; i < now.size(); ++i) {
        largestMove = std::max(largestMove, now[i].sub(start[i]).abs());
        double nearest = 1e300;
        for (const TVector3& p : drawn->apnt)
          nearest = std::min(nearest, Drawn(*body->GO, *body->ANCFBodyGE, r, a, p).sub(now[i]).abs());
        largestGap = std::max(largestGap, nearest);
      }
    };
    RunFromTheInspector(0.05, 0.01);
  });
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  EXPECT_EQ(points, 5);
  // The strip falls (its free end by g t^2 / 2, 12 mm at 0.05 s), and its
  // picture goes with it.
  EXPECT_GT(largestMove, 5e-3);
  EXPECT_LT(largestGap, 1e-9);
}

TEST_F(WindowRun, TheBallastsGrainsTakeTheColourOfTheirSpeedAtEveryOutputPoint) {
  const fs::path dir = Sample("BallastModel");
  int points = 0, grains = 0;
  double largestError = 0, largestRed = 0;
  modules::ballast::TBallastInfoSettings settings;
  InWindow(dir, [&](simshell::TSimulationForm& window) {
    modules::ballast::TSimBallast* ballast = modules::ballast::CurrentBallast;
    ASSERT_NE(ballast, nullptr);
    ASSERT_NE(ballast->Owner, nullptr);
    // Red by the squared speed in the ballast's plane, 0 to 1 m^2/s^2;
    // green and blue by the channel's constant 0.
    ballast->Coloration.Rule = {modules::ballast::ctVelocity, modules::ballast::ctRegular,
                                modules::ballast::ctRegular};
    ballast->Coloration.Constant = {1, 0, 0};
    ballast->Coloration.Min = {0, 0, 0};
    ballast->Coloration.Max = {1, 1, 1};
    modules::ballast::BallastInfoSettings = &settings;
    window.OnOutputPoint = [&] {
      ++points;
      const auto& axes = ballast->Axes();
      // The particles (the box's walls after them keep their colour).
      for (int k = 1; k <= ballast->BallastBodyCount() && k < ballast->ArrayOfBody.Count(); ++k) {
        const auto* g = dynamic_cast<const modules::ballast::TSimRigidGranule*>(ballast->ArrayOfBody.GetItem(k));
        if (!g || !g->ParentBody) continue;
        auto* go = dynamic_cast<graphics::TGraphicObject*>(ballast->Owner->GOList.GetItem(g->ParentBody->BodyGOIndex()));
        if (!go || go->GEList.Count() == 0) continue;
        ++grains;
        const TVector3 v = g->GetVi0Body();
        const double speed2 = v[axes.x] * v[axes.x] + v[axes.y] * v[axes.y];
        const double red = std::clamp(speed2, 0.0, 1.0);
        largestRed = std::max(largestRed, red);
        const auto& diffuse = go->GEList[0]->Material.Diffuse;
        largestError = std::max({largestError, std::fabs(diffuse[0] - red), std::fabs(double(diffuse[1])),
                                 std::fabs(double(diffuse[2]))});
      }
    };
    RunFromTheInspector(0.04, 0.01);
    modules::ballast::BallastInfoSettings = nullptr;
  });
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  EXPECT_EQ(points, 4);
  EXPECT_GT(grains, 0);
  // The grains fall and speed up (g t = 0.39 m/s at 0.04 s): their colour
  // follows.
  EXPECT_GT(largestRed, 0.05);
  EXPECT_LT(largestError, 1e-6);
}

TEST_F(WindowRun, ARunPausesWhereItsTimeTableRunsOut) {
  const fs::path dir = Root / "Cart";
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat") << "with main; version=90 ;\n"
                                      "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
                                      "  objectidentifier=ZQObject;\n"
                                      "with egravity; gravityz=-1; \n"
                                      "with body1; name=\"Cart\"; ppjoint=0; \n"
                                      "  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; \n"
                                      "with joint1; name=\"Drive\"; type=comm; bd1=\"Base0\"; bd2=\"Cart\"; \n"
                                      "  with et; type=tt; ex=1; ey=0; ez=0; coord0=0; \n"
                                      "  functiontype=file;\n"
                                      "  function=drive.txt;\n"
                                      "  with et; type=tv; ex=0; ey=0; ez=1; coord0=0; \n"
                                      "with end;\n";
  {
    std::ofstream table(dir / "drive.txt");
    for (int i = 0; i <= 6; ++i) table << 0.05 * i << " " << 0.05 * i * 0.05 * i << "\n";
  }
  double pausedAt = -1;
  int pauses = 0;
  InWindow(dir, [&](simshell::TSimulationForm&) {
    // The pause waits for the person; here the run is left at once.
    simshell::TSimulationForm::PauseWaitStep = [&] {
      ++pauses;
      pausedAt = sim::MainObject->GetMOTime();
      sim::BreakIntegration = true;
    };
    RunFromTheInspector(1, 0.01);
  });
  EXPECT_EQ(pauses, 1);
  // At the first step past the table's last point (0.3 s).
  EXPECT_GE(pausedAt, 0.3 - 1e-9);
  EXPECT_LE(pausedAt, 0.31);
  const std::string text = base::LocalisedStrings(1442);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(Shown(Format(text, {(dir / "drive.txt").string()})));
}
