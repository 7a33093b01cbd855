// The parameters window in an open run: generating a layer and adding
// particles to it make the run's bodies, coordinates and solver memory
// anew, the layer saved from the window reads back, and the run that
// follows integrates the new layer (every grain falls freely until the
// first row reaches the bottom).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>

#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/ui/BallastForm.h"
#include "base/Startup.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/tests/ModelRunFixtures.h"

namespace zq::modules::ballast {
namespace {

namespace fs = std::filesystem;

constexpr double g = 9.81;
constexpr double Single(double x) { return double(float(x)); }
// A number as the layer file keeps it: 6 significant digits, read back
// through single precision.
double Stored(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return Single(std::strtod(text, nullptr));
}

// A main model with one fixed body far above the box, and the ballast.
const char* const RunModel = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1;
  with subs1; name="Ballast"; type=ballast; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    ident=ballast; 
  with main;
    type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
    objectidentifier=ballast;
  with egravity; gravityz=-1;
  with end;
with body1; name="Sleeper"; ppjoint=0; 
  m=100; ixx=5; ixy=; ixz=; iyy=5; iyz=; izz=5; rcx=; rcy=; rcz=; 
with joint1; name="Mount"; type=comm; bd1="Base0"; bd2="Sleeper"; 
  with et; type=tc; ex=0; ey=0; ez=5; 
with end;
)";

// Circles of radius 0.05 and density 2000; the run opens with 4 of them.
const char* const FourCircles =
    "blt\r\nwith main;\r\n  ballastbodycount=4; \r\nwith bstat;\n  numofvertices={ 3, 1, };\n"
    "  densities={ 2000, 0, };\n    irregularity=0;\n    convexity = true;\n    iscircle = true;\n"
    "    overalldimension={ 1 | };\n    rx={ 0.05, 1, };\n    ry={ 0.05, 1, };\nwith end;\r\n";

class BallastWindowRun : public sim::fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    sim::InstallModelRunPasses();
    InitBallastSimulationUnit();
    RegenerateBallastLayer = RegenerateLayerInRun;
    Dir = fs::temp_directory_path() / ("zq-ballast-window-run-" + std::to_string(::getpid())) / "layer";
    fs::remove_all(Dir.parent_path());
    fs::create_directories(Dir);
    std::ofstream(Dir / "input.dat") << RunModel;
    std::ofstream(Dir / "last.blt", std::ios::binary) << FourCircles;
  }
  void TearDown() override {
    delete BallastForm;
    ui::testing::Settle();
    RegenerateBallastLayer = nullptr;
    fs::remove_all(Dir.parent_path());
    ModelRunFixture::TearDown();
  }
  // The positions (1-based coordinates 1 .. 3N) of the ballast now.
  static std::vector<double> Positions(const TSimBallast& B) {
    std::vector<double> p;
    for (int k = 1; k <= B.VarCount(); ++k) p.push_back(B.xss[1][k]);
    return p;
  }
  fs::path Dir;
};

// The rectangle grid of the default filling (width 1.9, no clearance) for
// cells of half-size R = 1.05 * 0.05: 18 cells a row, the first centre at
// -0.95 + (1.9 - 18 * 2R) / 2 + R; rows 2R apart from InitialHeight + R.
void GridCell(int m, double InitialHeight, double& Horizontal, double& Vertical) {
  const double R = 1.05 * Single(0.05);
  const int nx = int(std::floor(1.9 / R / 2));
  Horizontal = -0.95 + (1.9 - 2 * R * nx) / 2 + R + (m % nx) * 2 * R;
  Vertical = InitialHeight + (m / nx) * 2 * R + R;
}

TEST_F(BallastWindowRun, GenerateTwentyAddTenSaveAndRunTheThirty) {
  const fs::path saved = Dir.parent_path() / "thirty.blt";
  std::vector<double> twenty, thirty;
  int countAfterGenerate = 0, countAfterAdding = 0;
  std::string shownCount;
  auto open = sim::BatchRunHooks.OpenModel;
  sim::BatchRunHooks.OpenModel = [&](const std::string& ModelDir, std::string& Error) {
    if (!open(ModelDir, Error)) return false;
    TSimBallast* B = CurrentBallast;
    EXPECT_NE(B, nullptr);
    if (!B) return false;
    EXPECT_EQ(B->BallastBodyCount(), 4);
    TBallastForm* f = ShowBallastForm(nullptr);
    EXPECT_NE(f, nullptr);
    if (!f) return false;
    // A count past the layer's bound is told and refused: the edit shows
    // the count again and nothing is generated of it. (The run's messages
    // go to its log.)
    {
      const int logged = base::MessageLog ? base::MessageLog->Count() : 0;
      f->ebNumOfParticles->SetText("10001");
      EXPECT_FALSE(f->NumberEditExit(f->ebNumOfParticles));
      EXPECT_EQ(f->ebNumOfParticles->Text(), "4");
      EXPECT_NE(B->NewBallastBodyCount, 10001);
      std::string told;
      for (int i = logged; base::MessageLog && i < base::MessageLog->Count(); ++i) told += (*base::MessageLog)[i];
      EXPECT_NE(told.find("10001 particles are more than the 10000 a ballast layer holds."), std::string::npos) << told;
    }
    f->ebNumOfParticles->SetText("20");
    EXPECT_TRUE(f->NumberEditExit(f->ebNumOfParticles));
    f->tbtRefreshBallast->Click();
    countAfterGenerate = B->VarCount();
    twenty = Positions(*B);
    // The next particles start from a row at height 1.
    f->ebInitialHeight->SetText("1");
    EXPECT_TRUE(f->NumberEditExit(f->ebInitialHeight));
    f->ebNumOfParticles->SetText("10");
    EXPECT_TRUE(f->NumberEditExit(f->ebNumOfParticles));
    f->tbtAddParticles->Click();
    countAfterAdding = B->VarCount();
    thirty = Positions(*B);
    shownCount = f->ebNumOfParticles->Text();
    f->BallastFileName = saved.string();
    EXPECT_TRUE(f->sbSaveBallastClick());
    return true;
  };
  // The run integrates 90 coordinates: the bodies, the trees and the
  // result frames follow the new layer.
  const double end = 0.1;
  std::string log;
  ASSERT_EQ(sim::fixtures::RunDirectory(Dir, "rk", 1e-9, end, 1e-3, log, 1e-5), 0) << log << Shown();
  sim::BatchRunHooks.OpenModel = open;
  EXPECT_EQ(countAfterGenerate, 60);
  EXPECT_EQ(countAfterAdding, 90);
  EXPECT_EQ(shownCount, "30");

  // Twenty on the grid from height 0.1; the ten added from height 1, the
  // twenty where they were.
  ASSERT_EQ(twenty.size(), 60u);
  ASSERT_EQ(thirty.size(), 90u);
  for (int m = 0; m < 20; ++m) {
    double h = 0, v = 0;
    GridCell(m, 0.1, h, v);
    EXPECT_NEAR(twenty[size_t(3 * m)], h, 1e-12) << m;
    EXPECT_NEAR(twenty[size_t(3 * m + 1)], v, 1e-12) << m;
    EXPECT_EQ(twenty[size_t(3 * m + 2)], 0) << m;
  }
  for (size_t k = 0; k < 60; ++k) EXPECT_EQ(thirty[k], twenty[k]) << k;
  for (int m = 0; m < 10; ++m) {
    double h = 0, v = 0;
    GridCell(m, 1, h, v);
    EXPECT_NEAR(thirty[size_t(60 + 3 * m)], h, 1e-12) << m;
    EXPECT_NEAR(thirty[size_t(60 + 3 * m + 1)], v, 1e-12) << m;
  }

  // The run starts from the thirty and every grain falls freely (the first
  // row touches the bottom only after sqrt(2 (0.1 + R - r) / g) = 0.145 s).
  const auto frames = sim::fixtures::Frames(Dir / "layer.xva", 90);
  ASSERT_GT(frames.size(), 90u);
  for (size_t k = 0; k < 90; ++k) EXPECT_NEAR(frames[0][1 + k], thirty[k], 1e-12) << k;
  const auto& last = frames.back();
  const double t = last[0];
  EXPECT_NEAR(t, end, 1e-9);
  for (int i = 0; i < 30; ++i) {
    EXPECT_NEAR(last[size_t(1 + 3 * i)], thirty[size_t(3 * i)], 1e-9) << i;
    EXPECT_NEAR(last[size_t(1 + 3 * i + 1)], thirty[size_t(3 * i + 1)] - g * t * t / 2, 1e-8) << i;
    EXPECT_NEAR(last[size_t(1 + 90 + 3 * i + 1)], -g * t, 1e-8) << i;
  }

  // The saved layer reads back with 30 grains, the first 20 where they
  // were (positions to 6 significant digits).
  model::TZQMBSObject model;
  TSimBallast again(&model);
  ASSERT_TRUE(again.LoadFromFile(saved.string())) << Shown();
  EXPECT_EQ(again.NewBallastBodyCount, 30);
  EXPECT_EQ(again.StoredGrains.size(), 33u);
  ASSERT_EQ(again.StoredXV.size(), 180u);
  for (size_t k = 0; k < 90; ++k) {
    EXPECT_EQ(again.StoredXV[2 * k], Stored(thirty[k])) << k;
    EXPECT_EQ(again.StoredXV[2 * k + 1], 0) << k;
  }
  for (size_t k = 0; k < 33; ++k) {
    EXPECT_EQ(again.StoredGrains[k].Circle, k < 30) << k;
    if (k < 30) EXPECT_EQ(again.StoredGrains[k].Rad, Single(0.05)) << k;
  }

  // The saved file as the model's "last.blt": the next run opens with the
  // thirty where they were saved.
  fs::copy_file(saved, Dir / "last.blt", fs::copy_options::overwrite_existing);
  ASSERT_EQ(sim::fixtures::RunDirectory(Dir, "rk", 1e-9, 0.002, 1e-3, log, 1e-5), 0) << log << Shown();
  const auto reread = sim::fixtures::Frames(Dir / "layer.xva", 90);
  ASSERT_FALSE(reread.empty());
  for (size_t k = 0; k < 90; ++k) EXPECT_EQ(reread[0][1 + k], Stored(thirty[k])) << k;
}

// A new box width entered in the window while the run is open: the layer
// goes through its own file and is generated again around the same grains
// (their places through the file's 6 digits), the walls placed for the new
// width ((H + W)/2 either side of the middle, the bottom (H + W)/2 below
// the walls' middle height H/2), and the run that follows integrates it.
TEST_F(BallastWindowRun, ANewBoxWidthRebuildsTheBoxAroundTheGrains) {
  std::vector<double> before, after;
  std::vector<std::pair<double, double>> placements;
  auto open = sim::BatchRunHooks.OpenModel;
  sim::BatchRunHooks.OpenModel = [&](const std::string& ModelDir, std::string& Error) {
    if (!open(ModelDir, Error)) return false;
    TSimBallast* B = CurrentBallast;
    TBallastForm* f = B ? ShowBallastForm(nullptr) : nullptr;
    EXPECT_NE(f, nullptr);
    if (!f) return false;
    before = Positions(*B);
    f->ebBoxWidth->SetText("2.5");
    EXPECT_TRUE(f->NumberEditExit(f->ebBoxWidth));
    EXPECT_EQ(B->BoxWidth, 2.5);
    EXPECT_EQ(B->BallastBodyCount(), 4);
    after = Positions(*B);
    // The walls' constant placements, right wall, bottom, left wall (the
    // model's last three joints, in the plane's horizontal y and vertical z).
    model::TZQMBSObject& m = *B->Owner;
    const int n = m.ElementCount(numerics::etJoint, false, true);
    for (int k = n - 1; k >= n - 3; --k) {
      auto* j = dynamic_cast<model::TJoint*>(m.GetElement(k, numerics::etJoint, false));
      model::TETtc* tc = j && j->GeneralizedData() ? j->GeneralizedData()->ETList.Get(0)->Tc() : nullptr;
      EXPECT_NE(tc, nullptr);
      if (tc) placements.emplace_back(std::stod(tc->GetEVector(2)), std::stod(tc->GetEVector(3)));
    }
    return true;
  };
  const double end = 0.1;
  std::string log;
  ASSERT_EQ(sim::fixtures::RunDirectory(Dir, "rk", 1e-9, end, 1e-3, log, 1e-5), 0) << log << Shown();
  sim::BatchRunHooks.OpenModel = open;
  ASSERT_EQ(before.size(), 12u);
  ASSERT_EQ(after.size(), 12u);
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(after[k], Stored(before[k])) << k;
  const double H = 2, W = 2.5;
  const std::pair<double, double> expected[3] = {{-(H + W) / 2, H / 2}, {0, H / 2 - (H + W) / 2}, {(H + W) / 2, H / 2}};
  ASSERT_EQ(placements.size(), 3u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_DOUBLE_EQ(placements[size_t(j)].first, expected[j].first) << j;
    EXPECT_DOUBLE_EQ(placements[size_t(j)].second, expected[j].second) << j;
  }
  // The four fall freely from where they were put.
  const auto frames = sim::fixtures::Frames(Dir / "layer.xva", 12);
  ASSERT_GT(frames.size(), 90u);
  const auto& last = frames.back();
  const double t = last[0];
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(last[size_t(1 + 3 * i)], after[size_t(3 * i)], 1e-9) << i;
    EXPECT_NEAR(last[size_t(1 + 3 * i + 1)], after[size_t(3 * i + 1)] - g * t * t / 2, 1e-8) << i;
  }
}

}  // namespace
}  // namespace zq::modules::ballast
