// One pendulum written in several ways that describe the same motion: as
// the model itself, as an included and as an external sub-model, and with
// its joint's bodies given in reverse order. Each variant is run by the batch
// runner and compared frame by frame with the plain pendulum.

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "model/bodies/Body.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const char* const ModelHead =
    "with main; version=90 ;\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
    "  objectidentifier=%ID%;\n"
    "  bkgcolor=16777215; gridcolor=16448; axessaturation= 1.E2; \n"
    "  gridstep= 5.E-1; axelengthx= 3.; axelengthy= 3.; axelengthz= 3.; \n"
    "  rotationstyle = sphere;\n"
    "  mousepick=false;\n"
    "  sensitivity_threshold=0.050;\n";

std::string Replace(std::string Text, const std::string& What, const std::string& By) {
  for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + By.size()))
    Text.replace(at, What.size(), By);
  return Text;
}

// The pendulum's parameters: one link of mass 2 with its centre 0.5 from
// the pivot, 0.2 about the centre of mass.
constexpr double Mass = 2, Distance = 0.5, CentreInertia = 0.2;

struct TPendulum {
  std::string Gravity = "gravityz=-1;";
  double Angle = 120;       // the joint's initial coordinate, degrees
  bool Reversed = false;    // the link is the joint's first body
};

// The bodies and joints of the pendulum (with its gravity record first):
// a revolute joint about the base's y axis, which the link's x axis meets.
std::string PendulumElements(const TPendulum& P) {
  const std::string bodies = P.Reversed ? "bd1=\"Link\"; bd2=\"Base0\";" : "bd1=\"Base0\"; bd2=\"Link\";";
  const std::string axes = P.Reversed ? "e1x=1; e2y=1;" : "e1y=1; e2x=1;";
  return "with egravity; " + P.Gravity +
         " \n"
         "with body1; name=\"Link\"; ppjoint=0; \n"
         "  m=2; ixx=0.2; ixy=; ixz=; iyy=0.2; iyz=; izz=0.01; rcx=; rcy=; rcz=-0.5; \n"
         "    opoints={\n"
         "      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'\n"
         "    };\n"
         "with joint1; name=\"Pivot\"; type=rotat; " +
         bodies + " \n  with jnt1dof; \n  " + axes + " \n  x0=" + std::to_string(P.Angle) + "; \n";
}

std::string Head(const std::string& Id) { return Replace(ModelHead, "%ID%", Id); }

std::string PlainModel(const TPendulum& P) { return Head("ZQObject") + PendulumElements(P) + "with end;\n"; }

// The pendulum as the only content of an included sub-model.
std::string IncludedModel(const TPendulum& P) {
  std::string inner = Head("arm") + PendulumElements(P) + "with end;\n";
  inner = inner.substr(inner.find('\n') + 1);  // the nested header has no version
  return Head("ZQObject") + "with egravity; " + P.Gravity +
         " \n"
         "  with subs1; name=\"Arm\"; type=mbsincluded; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
         "    ident=arm; \n"
         "  with main;\n" +
         inner + "with end;\n";
}

// The main model of the pendulum as an external sub-model in "Arm".
std::string ExternalHolder(const TPendulum& P) {
  return Head("ZQObject") + "with egravity; " + P.Gravity +
         " \n"
         "  with subs1; name=\"Arm\"; type=mbsexternal; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
         "    ident=arm; \n"
         "    parent=Arm; \n"
         "with end;\n";
}

class PendulumVariantsRun : public fixtures::LibraryModelRunFixture {
 protected:
  PendulumVariantsRun() : LibraryModelRunFixture("zq-pendulum-variants", "Swing", {}) {}

  // The frames (time, angle, rate, acceleration) of a run of Dir.
  std::vector<std::vector<double>> RunFrames(const fs::path& Dir, const char* Method) {
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(Dir, Method, 1e-8, 1.0, 0.05, summary), 0) << summary;
    EXPECT_EQ(summary.find("run error"), std::string::npos) << summary;
    return fixtures::Frames(Dir / (ModelName + ".xva"), 1);
  }

  // Every frame of Variant equals the one of Reference, the coordinate and
  // its derivatives multiplied by Sign.
  static void ExpectSameMotion(const std::vector<std::vector<double>>& Reference,
                               const std::vector<std::vector<double>>& Variant, double Sign, const std::string& What) {
    ASSERT_GE(Reference.size(), 21u) << What;
    ASSERT_EQ(Variant.size(), Reference.size()) << What;
    for (size_t k = 0; k < Reference.size(); ++k) {
      ASSERT_EQ(Variant[k].size(), Reference[k].size()) << What;
      EXPECT_DOUBLE_EQ(Variant[k][0], Reference[k][0]) << What << " frame " << k;
      for (size_t i = 1; i < Reference[k].size(); ++i)
        EXPECT_NEAR(Variant[k][i], Sign * Reference[k][i], 1e-9 * (1 + std::fabs(Reference[k][i])))
            << What << " frame " << k << " value " << i;
    }
  }
};

// A model whose pendulum lies in a sub-model moves as the pendulum itself,
// whether the sub-model is included in the model's text or read from its own
// directory, under a one-step, a two-step and a multistep method.
TEST_F(PendulumVariantsRun, SubModelsMoveAsTheModelItself) {
  const TPendulum p;
  const fs::path plain = ModelDir("plain", PlainModel(p), false);
  const fs::path included = ModelDir("included", IncludedModel(p), false);
  const fs::path external = ModelDir("external", ExternalHolder(p), false);
  fs::create_directories(external / "Arm");
  std::ofstream(external / "Arm" / "input.dat") << Head("arm") + PendulumElements(p) + "with end;\n";
  for (const char* method : {"rk", "park", "bdf"}) {
    SCOPED_TRACE(method);
    const auto reference = RunFrames(plain, method);
    ASSERT_FALSE(reference.empty());
    // The plain pendulum starts at its initial angle, at rest, with the
    // closed-form acceleration -m g d sin(theta0) / (I_c + m d^2).
    const double theta0 = p.Angle * std::numbers::pi / 180;
    EXPECT_NEAR(reference[0][1], theta0, 1e-12);
    EXPECT_NEAR(reference[0][3], -Mass * 9.81 * Distance * std::sin(theta0) / (CentreInertia + Mass * Distance * Distance),
                1e-9);
    ExpectSameMotion(reference, RunFrames(included, method), 1, "included");
    ExpectSameMotion(reference, RunFrames(external, method), 1, "external");
  }
}

// A joint whose bodies are given from the link to the base holds the link
// where the model places it: at 120 degrees it stands where the joint from
// the base to the link at -120 degrees holds it, and with gravity partly
// along x (so the two senses differ) it moves as that one in every frame,
// its coordinate of the opposite sign.
TEST_F(PendulumVariantsRun, AReversedJointMovesAsTheModelPlacesIt) {
  TPendulum forward, reversed;
  forward.Gravity = reversed.Gravity = "gravityx=0.6; gravityz=-0.8;";
  forward.Angle = -120;
  reversed.Angle = 120;
  reversed.Reversed = true;
  const fs::path f = ModelDir("forward", PlainModel(forward), false);
  const fs::path r = ModelDir("reversed", PlainModel(reversed), false);

  // The placement at time 0: the model's and the simulation's.
  struct TPlacement {
    numerics::TMatrix3 Model, Simulation;
  };
  auto placement = [&](const fs::path& Dir) {
    TPlacement p;
    EXPECT_TRUE(Open(Dir)) << Shown();
    TSimSubsystem* ss = GetSimSubsystem(1);
    EXPECT_NE(ss, nullptr);
    if (!ss) return p;
    auto* link = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(1));
    EXPECT_NE(link, nullptr);
    if (!link || !link->ParentBody) return p;
    p.Model = link->ParentBody->Orientation;
    if (TTreeInfo* tree = GetTreeInfo(1); tree && tree->DataSource) tree->DataSource->KinemCalculation = 1;
    ComputeTreeEquations(false, 1);
    p.Simulation = link->GetAi0Body();
    MainObject->FreeObject();
    return p;
  };
  InstallModelRunPasses();
  const TPlacement pf = placement(f), pr = placement(r);
  // The model holds the link's x axis on the base's y axis (a quarter turn
  // about z) and turns it by -120 degrees about y; the simulation's matrix
  // has the body's axes as its rows.
  const Eigen::Matrix3d expected =
      (Eigen::AngleAxisd(-120 * std::numbers::pi / 180, Eigen::Vector3d::UnitY()) *
       Eigen::AngleAxisd(std::numbers::pi / 2, Eigen::Vector3d::UnitZ()))
          .toRotationMatrix();
  for (const auto& [what, p] : {std::pair{"forward", pf}, std::pair{"reversed", pr}})
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(p.Model._[i][j], expected(i - 1, j - 1), 1e-12) << what << " model " << i << j;
        EXPECT_NEAR(p.Simulation._[j][i], expected(i - 1, j - 1), 1e-12) << what << " simulation " << i << j;
      }

  for (const char* method : {"rk", "bdf"}) {
    SCOPED_TRACE(method);
    const auto reference = RunFrames(f, method);
    ASSERT_FALSE(reference.empty());
    // The forward joint's start: -m g d (0.6 cos(theta) + 0.8 sin(theta)) / I_O
    // about the axis with gravity (0.6, 0, -0.8) g.
    const double theta0 = forward.Angle * std::numbers::pi / 180;
    EXPECT_NEAR(reference[0][3],
                -Mass * 9.81 * Distance * (0.6 * std::cos(theta0) + 0.8 * std::sin(theta0)) /
                    (CentreInertia + Mass * Distance * Distance),
                1e-9);
    ExpectSameMotion(reference, RunFrames(r, method), -1, "reversed");
  }
}

}  // namespace
