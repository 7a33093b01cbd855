// Ballast layers opened from model folders and run by the batch runner, the
// results read from the stored frames: a grain falling freely onto the
// bottom, a grain started above the drop height, and a bed settling under
// its weight.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <numbers>

#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/SimBallast.h"
#include "modules/ballast/Collision.h"
#include "results/VarValues.h"
#include "results/VariableInfo.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Numbers.h"
#include "numerics/DoHolets.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/integration/eom/TreeMassRows.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::modules::ballast;
namespace fs = std::filesystem;

namespace {

constexpr double g = 9.81;
// Sizes of the statistics are kept in single precision.
constexpr double Single(double x) { return double(float(x)); }

// A main model holding one fixed body high above the box, and the ballast;
// the identifiers of the main model go in at @.
const char* const LayerModel = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
@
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

// The layer's model with a sleeper held 0.3 above the bottom's face, its
// picture a polygon: a slab 10 wide and 0.1 thick in the layer's plane YZ,
// counter-clockwise, placed 0.1 lower by its element's position.
const char* const SleeperModel = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
@
with egravity; gravityz=-1;
with go;
  name="SleeperOutline";
  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; 
  with ge; type=POLYGON;
  VisibleSide=vsFront;  material=8421504,0,0,0,10,1;
  p1x=; p1y=; p1z=-0.1; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; 
  width=1;
  Density=7800; SurfaceWidth=5; WireSection=5;
  Vertices = {
  0,-5,-0.05;
  0,5,-0.05;
  0,5,0.05;
  0,-5,0.05;
  };
  Faces = {
  1,1,2,3,4;
  };
  with subs1; name="Ballast"; type=ballast; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    ident=ballast; 
  with main;
    type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
    objectidentifier=ballast;
  with egravity; gravityz=-1;
  with end;
with body1; name="Sleeper"; ppjoint=0; igrobj=1; 
  m=100; ixx=5; ixy=; ixz=; iyy=5; iyz=; izz=5; rcx=; rcy=; rcz=; 
with joint1; name="Mount"; type=comm; bd1="Base0"; bd2="Sleeper"; 
  with et; type=tc; ex=0; ey=0; ez=0.3; 
with end;
)";

// Circles of one radius and density.
std::string CircleStatistics(double Radius, double Density) {
  return "with bstat;\n  numofvertices={ 3, 1, };\n  densities={ " + std::to_string(Density) +
         ", 0, };\n    irregularity=0;\n    convexity = true;\n    iscircle = true;\n"
         "    overalldimension={ 1 | };\n    rx={ " +
         std::to_string(Radius) + ", 1, };\n    ry={ " + std::to_string(Radius) + ", 1, };\n";
}

class BallastRun : public sim::fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    sim::InstallModelRunPasses();
    InitBallastSimulationUnit();
    // The sample's sleeper has a picture, whose outline meets the grains.
    graphics::InstallModelGraphicObjects();
    Root = fs::temp_directory_path() / ("zq-ballast-run-" + std::to_string(::getpid()));
    fs::remove_all(Root);
  }
  void TearDown() override {
    fs::remove_all(Root);
    ModelRunFixture::TearDown();
  }
  // A model folder with the layer's configuration (its "main" statements
  // and the statistics).
  fs::path Folder(const std::string& Name, const std::string& Main, const std::string& Statistics,
                  const std::string& Identifiers = "", const char* Model = LayerModel) {
    const fs::path dir = Root / Name;
    fs::create_directories(dir);
    std::string text = Model;
    text.replace(text.find('@'), 1, Identifiers);
    std::ofstream(dir / "input.dat") << text;
    std::ofstream(dir / "last.blt") << "blt\r\nwith main;\r\n" << Main << "\r\n" << Statistics << "with end;\r\n";
    return dir;
  }
  // Runs the folder; the bottom's contact load and the particles' weight
  // are taken at the end of the run, before the model goes.
  std::vector<std::vector<double>> Run(const fs::path& Dir, int Coordinates, double End, double Step,
                                       double RkStep, const char* Method = "rk", double Tolerance = 1e-9) {
    auto free = sim::BatchRunHooks.FreeModel;
    sim::BatchRunHooks.FreeModel = [this, free] {
      if (CurrentBallast) {
        const int n = CurrentBallast->BallastBodyCount();
        BottomLoad = CurrentBallast->ContactForceOn(n + 2);
        WallLoad = CurrentBallast->ContactForceOn(n + 1).add(CurrentBallast->ContactForceOn(n + 3));
        Masses.clear();
        for (int i = 1; i <= n; ++i) Masses.push_back(CurrentBallast->ArrayOfBody.Get(i)->Mass());
        Weight = 0;
        for (int i = 1; i <= n; ++i) Weight += CurrentBallast->ArrayOfBody.Get(i)->Mass() * g;
      }
      if (free) free();
    };
    std::string log;
    EXPECT_EQ(sim::fixtures::RunDirectory(Dir, Method, Tolerance, End, Step, log, RkStep), 0) << log << Shown();
    sim::BatchRunHooks.FreeModel = free;
    return sim::fixtures::Frames(Dir / (Dir.filename().string() + ".xva"), Coordinates);
  }
  fs::path Root;
  numerics::TVector3 BottomLoad{0.0}, WallLoad{0.0};
  double Weight = 0;
  std::vector<double> Masses;
};

// Particle i's vertical position, velocity in a frame of n coordinates
// (the layer in the plane YZ: horizontal, vertical, turn per particle).
double Height(const std::vector<double>& F, int i) { return F[size_t(3 * (i - 1) + 2)]; }
double VerticalSpeed(const std::vector<double>& F, int n, int i) { return F[size_t(3 * n + 3 * (i - 1) + 2)]; }

TEST_F(BallastRun, AGrainFallsFreelyAndHitsTheBottomAtTheSpeedOfItsDrop) {
  // One circle of radius 0.05 whose centre starts at 0.4475 + 1.05 * 0.05 =
  // 0.5 above the bottom's face: it drops h = 0.45 before it touches.
  const double r = Single(0.05), y0 = 0.4475 + 1.05 * r, h = y0 - r;
  const fs::path dir = Folder("fall",
                              "  ballastbodycount=1; \r\n  initialheight=0.4475; \r\n"
                              "  cstiffbtb=1000000; cdissbtb=100; \r\n",
                              CircleStatistics(r, 2000));
  const auto frames = Run(dir, 3, 0.4, 1e-4, 1e-5);
  ASSERT_GT(frames.size(), 3000u);
  EXPECT_NEAR(Height(frames[0], 1), y0, 1e-12);
  const double tc = std::sqrt(2 * h / g), vc = std::sqrt(2 * g * h);
  size_t hit = 0;
  for (size_t k = 0; k < frames.size() && !hit; ++k) {
    const double t = frames[k][0];
    if (Height(frames[k], 1) > r) {
      // Free fall until the touch.
      EXPECT_NEAR(Height(frames[k], 1), y0 - g * t * t / 2, 1e-9) << t;
      EXPECT_NEAR(VerticalSpeed(frames[k], 1, 1), -g * t, 1e-9) << t;
    } else {
      hit = k;
    }
  }
  ASSERT_GT(hit, 0u);
  EXPECT_NEAR(frames[hit][0], tc, 1e-4);
  const double before = VerticalSpeed(frames[hit - 1], 1, 1), gap = Height(frames[hit - 1], 1) - r;
  EXPECT_NEAR(std::sqrt(before * before + 2 * g * gap), vc, 0.002 * vc);
  // The rebound: a linear spring and damper of k and c leave the grain at
  // e = exp(-pi zeta / sqrt(1 - zeta^2)) times its speed.
  const double m = 2000 * 4.0 / 3.0 * std::numbers::pi * r * r * r;
  const double zeta = 100 / (2 * std::sqrt(1e6 * m));
  const double e = std::exp(-std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta));
  size_t leave = 0;
  for (size_t k = hit; k < frames.size() && !leave; ++k)
    if (Height(frames[k], 1) > r && VerticalSpeed(frames[k], 1, 1) > 0) leave = k;
  ASSERT_GT(leave, 0u);
  EXPECT_NEAR(VerticalSpeed(frames[leave], 1, 1), e * vc, 0.02 * e * vc);
}

// A sleeper of the main model meets the grains with the outline of its
// picture: a grain dropped above it falls freely until it touches the
// sleeper's top face (0.3 - 0.1 + 0.05 = 0.25 above the bottom's face, the
// element placed 0.1 below the body) and then rests on it, never reaching
// the bottom. Without the outline the grain fell through to the bottom.
TEST_F(BallastRun, AGrainLandsOnTheOutlineOfASleepersPicture) {
  // The model's pictures are read as the program reads them.
  graphics::InstallModelGraphicObjects();
  const double r = Single(0.05), y0 = 0.4475 + 1.05 * r, top = 0.25, h = y0 - r - top;
  const fs::path dir = Folder("sleeper",
                              "  ballastbodycount=1; \r\n  initialheight=0.4475; \r\n"
                              "  cstiffs=1000000; cdisss=4000; \r\n",
                              CircleStatistics(r, 2000), "", SleeperModel);
  const auto frames = Run(dir, 3, 0.4, 1e-4, 1e-5);
  ASSERT_GT(frames.size(), 3000u);
  const double tc = std::sqrt(2 * h / g);
  size_t hit = 0;
  for (size_t k = 0; k < frames.size() && !hit; ++k) {
    const double t = frames[k][0];
    if (Height(frames[k], 1) > r + top)
      EXPECT_NEAR(Height(frames[k], 1), y0 - g * t * t / 2, 1e-9) << t;
    else
      hit = k;
  }
  ASSERT_GT(hit, 0u) << "the grain never reached the sleeper";
  EXPECT_NEAR(frames[hit][0], tc, 1e-4);
  // It stays on the sleeper: pressed in by at most a few millimetres, far
  // above the bottom.
  for (size_t k = hit; k < frames.size(); ++k) EXPECT_GT(Height(frames[k], 1), r + top - 0.005) << frames[k][0];
  EXPECT_NEAR(Height(frames.back(), 1), r + top, 0.005);
  EXPECT_NEAR(VerticalSpeed(frames.back(), 1, 1), 0, 0.01);
}

TEST_F(BallastRun, AGrainAboveTheDropHeightFallsAtTheStartSpeedThenLands) {
  // Centre at 1.5 above the bottom, the drop height at 1: weightless at
  // 2 m/s down until it crosses 1, then falling.
  const double r = Single(0.05), y0 = 1.4475 + 1.05 * r, v0 = 2, drop = 1;
  const fs::path dir = Folder("drop",
                              "  ballastbodycount=1; \r\n  initialheight=1.4475; \r\n"
                              "  dropheight=1; initialvelocity=2; \r\n",
                              CircleStatistics(r, 2000));
  const auto frames = Run(dir, 3, 0.6, 1e-4, 1e-5);
  ASSERT_GT(frames.size(), 5000u);
  for (const auto& f : frames) {
    const double t = f[0];
    if (y0 - v0 * t <= drop + 1e-9) break;
    EXPECT_NEAR(Height(f, 1), y0 - v0 * t, 1e-9) << t;
  }
  // It lands at sqrt(v0^2 + 2 g (drop - r)).
  const double vc = std::sqrt(v0 * v0 + 2 * g * (drop - r));
  size_t hit = 0;
  for (size_t k = 0; k < frames.size() && !hit; ++k)
    if (Height(frames[k], 1) <= r) hit = k;
  ASSERT_GT(hit, 0u);
  // The speed at the touch, from the last frame before it (free fall over
  // the rest of the way).
  const double before = VerticalSpeed(frames[hit - 1], 1, 1), gap = Height(frames[hit - 1], 1) - r;
  EXPECT_NEAR(std::sqrt(before * before + 2 * g * gap), vc, 0.002 * vc);
}

TEST_F(BallastRun, ABedSettlesAndTheBottomCarriesItsWeight) {
  // Twelve frictionless circles in a box 0.5 wide, in rows of four.
  const int n = 12;
  const double r = Single(0.05), H = 2;
  const fs::path dir = Folder("bed",
                              "  ballastbodycount=12; \r\n  ballastwidth=0.45; initialheight=0.02; \r\n"
                              "  boxwidth=0.5; cslfricbb=0; cstfricbb=0; cdissbtb=400; cdisswb=400; \r\n",
                              CircleStatistics(r, 2000));
  const auto frames = Run(dir, 3 * n, 3, 1e-3, 1e-5);
  ASSERT_GT(frames.size(), 2900u);
  const auto& last = frames.back();
  const double m = 2000 * 4.0 / 3.0 * std::numbers::pi * r * r * r;
  double kinetic = 0;
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 2; ++c) {
      const double v = last[size_t(3 * n + 3 * (i - 1) + c)];
      kinetic += m * v * v;
    }
  EXPECT_LT(kinetic, 1e-8 * n * m * g * H);
  EXPECT_NEAR(Weight, n * m * g, 1e-12 * n * m * g);
  // Every grain rests inside the box, none below the bottom.
  for (int i = 1; i <= n; ++i) EXPECT_GT(Height(last, i), r * 0.99) << i;
  EXPECT_NEAR(-BottomLoad[3], n * m * g, 0.005 * n * m * g);
}

// A steady flow of speed V (horizontal) over the whole box with drag mu:
// a free grain of mass m goes towards V with the time constant m / mu, and
// falls towards the speed m g / mu. The same drag and fall come from a
// viscous layer above the grain (rotations aside). With "stat_flow_exists"
// 0 the grain falls freely.
TEST_F(BallastRun, AFlowOrAViscousLayerDragsAGrainWithTheTimeConstantOfItsMass) {
  const double r = Single(0.05), y0 = 1.4475 + 1.05 * r, mu = 2;
  const double m = 2000 * 4.0 / 3.0 * std::numbers::pi * r * r * r, tau = m / mu;
  auto flow = [](const char* Exists) {
    return std::string("with const;\n  cnst=(stat_flow_exists# ") + Exists +
           "# \"\");\n  cnst=(stat_flow_y1# -5# \"\");\n  cnst=(stat_flow_y2# 5# \"\");\n"
           "  cnst=(stat_flow_z1# -5# \"\");\n  cnst=(stat_flow_z2# 5# \"\");\n  cnst=(stat_flow_mu# 2# \"\");\n"
           "  cnst=(stat_flow_vy# 1.5# \"\");\n  cnst=(stat_flow_vz# 0# \"\");\n";
  };
  struct TCase {
    const char* Name;
    std::string Main, Identifiers;
    double V;       // the horizontal speed the grain goes to
    bool Dragged;   // false: free fall
  } const cases[] = {
      {"flow", "", flow("1"), 1.5, true},
      {"viscous", "  viscouslayerheight=3; layerviscosity=2; layerangleviscosity=0.1; \r\n", "", 0, true},
      {"off", "", flow("0"), 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path dir = Folder(c.Name, "  ballastbodycount=1; \r\n  initialheight=1.4475; \r\n" + c.Main,
                                CircleStatistics(r, 2000), c.Identifiers);
    const auto frames = Run(dir, 3, 0.3, 1e-3, 1e-5);
    ASSERT_GT(frames.size(), 290u);
    for (const auto& f : frames) {
      const double t = f[0], k = 1 - std::exp(-t / tau);
      if (c.Dragged) {
        EXPECT_NEAR(f[4], c.V * k, 1e-7) << t;                 // horizontal speed
        EXPECT_NEAR(f[5], -m * g / mu * k, 1e-7) << t;         // vertical speed
      } else {
        EXPECT_EQ(f[4], 0) << t;
        EXPECT_NEAR(f[2], y0 - g * t * t / 2, 1e-9) << t;
      }
    }
  }
}

// The box vibrates vertically at A = 5 mm and f = 5 Hz (A (2 pi f)^2 < g):
// a grain resting on the bottom follows its face, r - m g / k +
// A sin(2 pi f t), to the lag of a stiff, lightly damped contact.
TEST_F(BallastRun, AGrainOnTheVibratingBottomFollowsItsSine) {
  const double r = Single(0.05), A = 0.005, f = 5, k = 1e6;
  const double m = 2000 * 4.0 / 3.0 * std::numbers::pi * r * r * r, rest = r - m * g / k;
  const std::string start = FloatToStrGeneral(rest - 1.05 * r, 17);
  const fs::path dir = Folder("shake",
                              "  ballastbodycount=1; \r\n  initialheight=" + start +
                                  "; \r\n  cstiffbtb=1000000; cdissbtb=100; vamplitude=0.005; vfrequency=5; \r\n",
                              CircleStatistics(r, 2000));
  const auto frames = Run(dir, 3, 1, 1e-3, 1e-5);
  ASSERT_GT(frames.size(), 990u);
  for (const auto& fr : frames) {
    const double t = fr[0];
    if (t < 0.3) continue;
    EXPECT_NEAR(Height(fr, 1), rest + A * std::sin(2 * std::numbers::pi * f * t), 0.01 * A) << t;
  }
}

// A model read after a ballast model says anew whether it has a layer: the
// run's ballast flags follow the model, not the one before.
TEST_F(BallastRun, AModelWithoutBallastAfterOneWithItClearsTheBallastFlags) {
  const fs::path layer = Folder("layer", "  ballastbodycount=2; \r\n", CircleStatistics(0.05, 2000));
  const fs::path plain = Root / "plain";
  fs::create_directories(plain);
  std::ofstream(plain / "input.dat") << R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1;
with body1; name="Bob"; ppjoint=0; 
  m=1; ixx=1; ixy=; ixz=; iyy=1; iyz=; izz=1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Bob"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
with end;
)";
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(layer.string(), error)) << error << Shown();
  EXPECT_TRUE(sim::BallastModel);
  EXPECT_TRUE(sim::MainObject->BallastPresent);
  ASSERT_NE(CurrentBallast, nullptr);
  EXPECT_EQ(CurrentBallast->BallastBodyCount(), 2);
  sim::BatchRunHooks.FreeModel();
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(plain.string(), error)) << error << Shown();
  EXPECT_FALSE(sim::BallastModel);
  EXPECT_FALSE(sim::MainObject->BallastPresent);
  sim::BatchRunHooks.FreeModel();
}

// The opened layer's own model holds the page "Phisics" with its four
// identifiers, each of value 1 with its comment; the layer keeps the
// figures of its file until a value is given to one of them, and a model
// opened again does not get the page twice.
TEST_F(BallastRun, TheLayersModelHoldsThePhysicsPageWhoseValuesSetTheContactFigures) {
  const fs::path dir = Folder("physics", "  ballastbodycount=2; contactfrequency=100; dampfraction=0.7; \r\n",
                              CircleStatistics(0.05, 2000));
  std::string error;
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error << Shown();
    ASSERT_NE(CurrentBallast, nullptr);
    model::TIdentifierList* ids = CurrentBallast->Owner->IdentifierList.get();
    ASSERT_NE(ids, nullptr);
    const int page = ids->Pages.IndexOf("Phisics");
    ASSERT_GE(page, 0);
    EXPECT_EQ(ids->Pages.Count(), page + 1);
    const struct {
      const char* Name;
      const char* Comment;
    } expected[] = {
        {"_particle_f0", "Statical friction coefficient in particle-particle contact"},
        {"_particle_f", "Dynamical friction coefficient in particle-particle contact"},
        {"_particle_k", "Contact frequency in particle-particle contact, N/m"},
        {"_particle_beta", "Damping ratio in particle-particle contact"},
    };
    TListOf<model::TIdentifier>* list = ids->PageList(page);
    ASSERT_EQ(list->Count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(list->Get(i)->Name(), expected[i].Name);
      EXPECT_EQ(list->Get(i)->comment, expected[i].Comment);
      EXPECT_EQ(list->Get(i)->Value(), 1);
    }
    TBallastParameters& p = CurrentBallast->Parameters;
    EXPECT_EQ(p.Frequency, 100);
    EXPECT_EQ(p.DFraction, 0.7);
    // Values given to the identifiers become the layer's figures.
    ids->FindByName("_particle_k")->SetValue(20);
    ids->FindByName("_particle_beta")->SetValue(0.4);
    ids->FindByName("_particle_f0")->SetValue(0.6);
    ids->FindByName("_particle_f")->SetValue(0.5);
    EXPECT_EQ(p.Frequency, 20);
    EXPECT_EQ(p.DFraction, 0.4);
    EXPECT_EQ(p.cStFricBB, 0.6);
    EXPECT_EQ(p.cSlFricBB, 0.5);
    sim::BatchRunHooks.FreeModel();
  }
}

// A layer file that cannot be read is named in a message; the model opens
// with what was read before the bad value (here the box width), the rest
// at the defaults (ten particles).
TEST_F(BallastRun, ADamagedLayerFileIsToldAndWhatWasReadStays) {
  const fs::path dir = Folder("damaged", "  boxwidth=1.5; \r\n  ballastbodycount=many; \r\n", "");
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error << Shown();
  EXPECT_NE(Shown().find("The ballast file " + (dir / "last.blt").string() + " cannot be read"), std::string::npos)
      << Shown();
  ASSERT_NE(CurrentBallast, nullptr);
  EXPECT_EQ(CurrentBallast->BoxWidth, 1.5);
  EXPECT_EQ(CurrentBallast->BallastBodyCount(), 10);
  sim::BatchRunHooks.FreeModel();
}

// A configuration set keeps the layer in its ".blt": written from the open
// run, and read back into it the layer is generated again where the file
// left it (numbers of 6 digits, here exact), whatever changed in between.
// Without a ballast the set's writer writes nothing.
TEST_F(BallastRun, TheConfigurationSetKeepsTheLayer) {
  const fs::path dir = Folder("set", "  ballastbodycount=3; \r\n", CircleStatistics(0.05, 2000));
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error << Shown();
  ASSERT_TRUE(sim::FullCfgWriters.Ballast);
  ASSERT_TRUE(sim::FullCfgReaders.Ballast);
  ASSERT_NE(CurrentBallast, nullptr);
  TSimBallast& B = *CurrentBallast;
  ASSERT_EQ(B.VarCount(), 9);
  B.xss[1][4] = 0.3125;
  B.xss[1][5] = 0.75;
  B.xss[2][5] = -0.5;
  std::vector<double> x, v;
  for (int k = 1; k <= 9; ++k) x.push_back(B.xss[1][k]), v.push_back(B.xss[2][k]);
  const fs::path set = dir / "mine.blt";
  sim::FullCfgWriters.Ballast(set.string());
  ASSERT_TRUE(fs::exists(set));
  // Changes the file undoes: another count for the next generation, a
  // grain moved.
  B.NewBallastBodyCount = 7;
  B.xss[1][4] = 0;
  B.xss[2][5] = 0;
  sim::FullCfgReaders.Ballast(set.string());
  ASSERT_EQ(CurrentBallast, &B);
  EXPECT_EQ(B.BallastBodyCount(), 3);
  ASSERT_EQ(B.VarCount(), 9);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_NEAR(B.xss[1][k], x[size_t(k - 1)], 1e-6 * std::max(1.0, std::fabs(x[size_t(k - 1)]))) << k;
    EXPECT_EQ(B.xss[2][k], v[size_t(k - 1)]) << k;
  }
  EXPECT_EQ(B.xss[1][4], 0.3125);
  EXPECT_EQ(B.xss[1][5], 0.75);
  EXPECT_EQ(B.xss[2][5], -0.5);
  // A set without the layer's file leaves the layer alone, silently.
  const size_t shown = Messages.size();
  B.xss[1][4] = 0.5;
  sim::FullCfgReaders.Ballast((dir / "none.blt").string());
  EXPECT_EQ(B.xss[1][4], 0.5);
  EXPECT_EQ(Messages.size(), shown);
  sim::BatchRunHooks.FreeModel();
  EXPECT_EQ(CurrentBallast, nullptr);
  sim::FullCfgWriters.Ballast((dir / "nothing.blt").string());
  EXPECT_FALSE(fs::exists(dir / "nothing.blt"));
}

std::vector<std::string> FileLines(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::vector<std::string> lines;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), line;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The layer's file of an opened model: the statements as they stand, CR LF
// lines, no "bplane" in the plane YZ, the positions and velocities of every
// coordinate; read again, it gives the same parameters.
TEST_F(BallastRun, TheLayerFileHoldsTheParametersAndReadsBack) {
  const fs::path dir = Folder("saved",
                              "  ballastbodycount=2; \r\n  dropheight=1.5; layerviscosity=0.25; density=2600; \r\n"
                              "  cslfricwb=0.125; cstfricbtb=0.375; vfrequency=5; phimethod=manual; \r\n",
                              CircleStatistics(0.05, 2000));
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error << Shown();
  ASSERT_NE(CurrentBallast, nullptr);
  const fs::path file = Root / "saved.blt";
  CurrentBallast->SaveToFile(file.string());
  // The particle file in the model's folder (written by the window's
  // generation, never by the opening or a regeneration by the run): per
  // particle its number, the smallest and the largest size (the diameter of
  // a circle), the area, the density and the mass, each real in the
  // scientific form of width 23 (sign place, 14 decimals, four exponent
  // digits).
  {
    EXPECT_FALSE(fs::exists(dir / "particle_parameters.txt"));
    RegenerateLayerInRun(*CurrentBallast, false);
    EXPECT_FALSE(fs::exists(dir / "particle_parameters.txt"));
    CurrentBallast->SaveParticleParameters();
    const auto sci = [](double x) {
      char m[64];
      std::snprintf(m, sizeof m, "%.14E", x);
      std::string t = m;
      const size_t e = t.find('E');
      const int exponent = std::stoi(t.substr(e + 1));
      char x4[16];
      std::snprintf(x4, sizeof x4, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
      t = t.substr(0, e) + x4;
      return t[0] == '-' ? t : " " + t;
    };
    const auto particles = FileLines(dir / "particle_parameters.txt");
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles[0], "#, Min D, Max D, Square, Density, Mass");
    const double r = Single(0.05), d = double(float(2 * r));
    for (int i = 1; i <= 2; ++i) {
      const std::string& l = particles[size_t(i)];
      const std::string head = std::to_string(i) + ", " + sci(d) + ", " + sci(d) + ", ";
      EXPECT_EQ(l.substr(0, head.size()), head) << l;
      const double square = std::stod(l.substr(head.size(), 23));
      EXPECT_NEAR(square, std::numbers::pi * r * r, 1e-12) << l;
      EXPECT_EQ(l.substr(head.size() + 23, 25), ", " + sci(2000)) << l;
      // A circle's mass: the density times the ball's volume 4/3 pi r^3.
      EXPECT_NEAR(std::stod(l.substr(head.size() + 50)), 2000 * 4.0 / 3 * std::numbers::pi * r * r * r, 1e-9) << l;
    }
  }
  const auto lines = FileLines(file);
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "blt");
  EXPECT_EQ(lines[2], "with main;");
  EXPECT_EQ(lines[4], "  ballastbodycount=2; ");
  EXPECT_EQ(lines[5], "  method=rectangle;");
  EXPECT_EQ(lines[6], "  color=536870911;   generatebeforesimuationstart=false;   ballastwidth=1.9; initialheight=0.1; ");
  EXPECT_EQ(lines[7], "  ballastwidth2=1; ballastwidthe=1.9; ballastperiod=0.5; initialheight2=0.1; ");
  EXPECT_EQ(lines[9], "  boxwidth=2; boxheight=2; delta=0.2; boxhoffset=0; ");
  // 1000000 takes seven digits: in the general format of six it is 1E6.
  EXPECT_EQ(lines[12], "  cstiffwb=1E6; cdisswb=4000; cslfricwb=0.125; cstfricwb=0.3; ");
  EXPECT_EQ(lines[13], "  cstiffbtb=1E6; cdissbtb=4000; cslfricbtb=0.25; cstfricbtb=0.375; ");
  EXPECT_EQ(lines[15],
            "  dropheight=1.5; initialvelocity=1; layerviscosity=0.25;  density=2600;  layerangleviscosity=0;  "
            "viscouslayerheight=0;");
  EXPECT_EQ(lines[17], "  vamplitude=0; vfrequency=5; ");
  EXPECT_EQ(lines[18], "  hamplitude=0;   hfrequency=0; ");
  EXPECT_EQ(lines[25], "  phimethod=manual;");
  EXPECT_EQ(lines[26], "  contactfrequency=200; dampfraction=0.7; ");
  EXPECT_EQ(lines[27], "with bstat;");
  for (const auto& l : lines) EXPECT_EQ(l.find("bplane"), std::string::npos);
  // Two circles and three walls, then six coordinates.
  const auto geometry = std::find(lines.begin(), lines.end(), "with geometry;");
  const auto xv = std::find(lines.begin(), lines.end(), "with xv;");
  ASSERT_TRUE(geometry != lines.end() && xv != lines.end());
  EXPECT_EQ(std::count(geometry, xv, "  circle=0.05; "), 2);
  EXPECT_EQ(std::count(geometry, xv, "  polygon={"), 3);
  EXPECT_EQ(*(xv + 1), "  xv={");
  EXPECT_EQ(*(xv + 8), "   };");
  EXPECT_EQ(lines.back(), "with end;");
  sim::BatchRunHooks.FreeModel();

  // The file as the next open's "last.blt": written again, it is the same
  // byte for byte but for the model's name.
  const fs::path next = Root / "next";
  fs::create_directories(next);
  fs::copy_file(dir / "input.dat", next / "input.dat");
  fs::copy_file(file, next / "last.blt");
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(next.string(), error)) << error << Shown();
  ASSERT_NE(CurrentBallast, nullptr);
  CurrentBallast->SaveToFile((Root / "next.blt").string());
  sim::BatchRunHooks.FreeModel();
  auto second = FileLines(Root / "next.blt");
  ASSERT_EQ(second.size(), lines.size());
  // The file is in the ANSI code page (1251).
  EXPECT_EQ(second[1], Utf8ToAnsi("$ Конфигурация балласта задачи next", 1251));
  for (size_t k = 2; k < lines.size(); ++k) EXPECT_EQ(second[k], lines[k]) << k;

  TSimBallast again;
  ASSERT_TRUE(again.LoadFromFile(file.string())) << Shown();
  EXPECT_EQ(again.NewBallastBodyCount, 2);
  EXPECT_EQ(again.DropHeight, 1.5);
  EXPECT_EQ(again.LayerViscosity, 0.25);
  EXPECT_EQ(again.cSlFricWB, 0.125);
  EXPECT_EQ(again.cStFricBtB, 0.375);
  EXPECT_EQ(again.BoxVFrequency, 5);
  EXPECT_EQ(again.Parameters.ContactMethod, cmManual);
  EXPECT_EQ(again.BallastStatistic.MaxR(), Single(0.05));
}

// The layer a model opens with its defaults and no particles, saved: the
// file of the layer's format byte for byte (tests/data/default_layer.blt,
// written from the format's line layout, the defaults of the layer and of
// its statistics and the box's wall outlines in the plane YZ).
TEST_F(BallastRun, TheDefaultLayerIsWrittenByteForByte) {
  const fs::path dir = Folder("default", "  ballastbodycount=0; \r\n", "");
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error << Shown();
  ASSERT_NE(CurrentBallast, nullptr);
  const fs::path file = Root / "default.blt";
  CurrentBallast->SaveToFile(file.string());
  // The particle file in the model's folder (written by the window's
  // generation, never by the opening): a layer without particles gives its
  // header line alone.
  EXPECT_FALSE(fs::exists(dir / "particle_parameters.txt"));
  CurrentBallast->SaveParticleParameters();
  sim::BatchRunHooks.FreeModel();
  std::ifstream particles(dir / "particle_parameters.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(particles), std::istreambuf_iterator<char>()),
            "#, Min D, Max D, Square, Density, Mass\r\n");
  const auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };

  const std::string expected = bytes(fs::path(ZQ_BALLAST_TEST_DATA) / "default_layer.blt");
  ASSERT_FALSE(expected.empty());
  const std::string written = bytes(file);
  EXPECT_EQ(written, expected);
  // Where they part, line by line.
  std::istringstream a(written), b(expected);
  std::string la, lb;
  for (int line = 1; std::getline(b, lb); ++line) {
    std::getline(a, la);
    if (la != lb) {
      ADD_FAILURE() << "line " << line << ": written \"" << la << "\", expected \"" << lb << "\"";
      break;
    }
  }
}

// A layer file with its grains and its "xv" pairs: the run starts from the
// stored positions and velocities (to single precision) with the stored
// shapes, whatever the statistics would draw.
TEST_F(BallastRun, TheStoredLayerIsWhereTheRunStarts) {
  const std::string wall = "  polygon={\r\n    0, -0.1, -1,\r\n    0, 0.1, -1,\r\n    0, 0.1, 1,\r\n    0, -0.1, 1,\r\n   };\r\n";
  const std::string stored = CircleStatistics(0.05, 2000) +
                             "with geometry;\r\n  color=255;\r\n  circle=0.03; \r\n  density=1000; \r\n"
                             "  polygon={\r\n    0, -0.04, -0.04,\r\n    0, 0.04, -0.04,\r\n    0, 0.04, 0.04,\r\n"
                             "    0, -0.04, 0.04,\r\n   };\r\n  density=3000; \r\n" +
                             wall + wall + wall +
                             "with xv;\r\n  xv={\r\n    -0.5, 0.25,\r\n    0.7, -0.1,\r\n    0.3, 2,\r\n"
                             "    0.4, 0,\r\n    1.3, 0,\r\n    0.1, 0,\r\n   };\r\n";
  const fs::path dir = Folder("stored", "  ballastbodycount=2; \r\n", stored);
  const auto frames = Run(dir, 6, 0.01, 1e-3, 1e-5);
  ASSERT_GT(frames.size(), 5u);
  const double xv[6][2] = {{-0.5, 0.25}, {0.7, -0.1}, {0.3, 2}, {0.4, 0}, {1.3, 0}, {0.1, 0}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(frames[0][size_t(1 + k)], Single(xv[k][0])) << k;
    EXPECT_EQ(frames[0][size_t(7 + k)], Single(xv[k][1])) << k;
  }
  // The stored masses: a circle of 0.03 at 1000, a square of 0.08 at 3000
  // (its slab sqrt(A)/2 thick).
  ASSERT_EQ(Masses.size(), 2u);
  const double rc = Single(0.03), side = 2 * Single(0.04);
  EXPECT_NEAR(Masses[0], 1000 * 4.0 / 3.0 * std::numbers::pi * rc * rc * rc, 1e-12);
  EXPECT_NEAR(Masses[1], 3000 * side * side * side / 2, 1e-9);
}

// Thirty hexagons drawn from one class (radii 0.06 and 0.05, irregular
// gaps), density 2600.
const char* const HexagonStatistics = "with bstat;\n  numofvertices={ 6, 1, };\n  densities={ 2600, 0, };\n"
                                      "    irregularity=0.3;\n    convexity = true;\n    iscircle = false;\n"
                                      "    overalldimension={ 1 | };\n    rx={ 0.06, 1, };\n    ry={ 0.05, 1, };\n";

// A polygon bed comes to rest; without friction the bottom alone carries
// the weight, with friction the bottom and the walls together.
TEST_F(BallastRun, APolygonBedSettlesAndFloorAndWallsCarryItsWeight) {
  const int n = 30;
  const double H = 2;
  for (const char* friction : {"cslfricbb=0; cstfricbb=0;", "cslfricbb=0.4; cstfricbb=0.5;"}) {
    SCOPED_TRACE(friction);
    const bool frictionless = std::string(friction).find("=0;") != std::string::npos;
    const fs::path dir =
        Folder(frictionless ? "smooth" : "rough",
               std::string("  ballastbodycount=30; \r\n  ballastwidth=0.9; initialheight=0.02; \r\n"
                           "  boxwidth=1; ") + friction + " \r\n", HexagonStatistics);
    const auto frames = Run(dir, 3 * n, 8, 0.05, 0, "park", 1e-7);
    ASSERT_GT(frames.size(), 150u);
    ASSERT_EQ(Masses.size(), size_t(n));
    const auto& last = frames.back();
    double mass = 0, translation = 0;
    for (int i = 1; i <= n; ++i) {
      mass += Masses[size_t(i - 1)];
      for (int c = 1; c <= 2; ++c) {
        const double v = last[size_t(3 * n + 3 * (i - 1) + c)];
        translation += Masses[size_t(i - 1)] * v * v;
      }
      EXPECT_GT(Height(last, i), 0) << i;
      EXPECT_LT(std::fabs(last[size_t(3 * (i - 1) + 1)]), 0.5) << i;
    }
    // Vertex-edge contacts of resting polygons keep a small chatter (the
    // circles' bed comes to rest to 1e-8 m g H): the motion has died down
    // to below 1e-5 of the drop's energy.
    EXPECT_LT(translation, 1e-5 * mass * g * H);
    EXPECT_NEAR(Weight, mass * g, 1e-12 * mass * g);
    const double carried = -(BottomLoad[3] + (frictionless ? 0.0 : WallLoad[3]));
    EXPECT_NEAR(carried, mass * g, 0.005 * mass * g);
    if (frictionless) {
      EXPECT_NEAR(WallLoad[3], 0, 1e-9 * mass * g);
    }
  }
}

// The solver reads each row of the layer's mass matrix from the block of its
// grain: the rows start where a scan of the whole row would find its first
// nonzero entry, whatever the pattern inside the grains' 3x3 blocks (a grain
// carries its three coordinates 3i-2..3i on its own joint to the base).
TEST_F(BallastRun, TheMassRowsStartWhereTheWholeRowsFirstNonzeroIs) {
  const int n = 6;
  const fs::path dir = Folder("rows", "  ballastbodycount=6; \r\n  ballastwidth=0.45; initialheight=0.02; \r\n  boxwidth=0.5; \r\n",
                              CircleStatistics(Single(0.05), 2000));
  int size = 0, checked = 0;
  auto free = sim::BatchRunHooks.FreeModel;
  sim::BatchRunHooks.FreeModel = [&, free] {
    if (CurrentBallast && CurrentBallast->ssMassMatrix) {
      sim::TSimSubsystem& ss = *CurrentBallast;
      size = ss.SizeCount();
      const numerics::MatrRPtr M = ss.ssMassMatrix;
      // Patterns of the lower triangles of the blocks: none, the first
      // column, the middle entry only, everything.
      // The matrix's rows are held from their grain's block on, and only
      // those entries are written or read.
      std::vector<int32_t> held;
      ASSERT_TRUE(sim::SubsystemMassRowStarts && sim::SubsystemMassRowStarts(ss, size, held));
      ASSERT_EQ(int(held.size()), size);
      for (int i = 1; i <= size; ++i) EXPECT_EQ(held[size_t(i - 1)], i - (i - 1) % 3) << i;
      const std::vector<std::vector<int>> patterns = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}};
      for (const auto& pattern : patterns) {
        for (int i = 1; i <= size; ++i) {
          const int first = i - (i - 1) % 3, k = i - first;  // row k (0..2) of its block
          for (int j = first; j <= i; ++j) M[i][j] = 0;
          M[i][i] = 1;
          if (k == 1) M[i][first] = pattern[0];
          if (k == 2) {
            M[i][first] = pattern[1];
            M[i][first + 1] = pattern[2];
          }
        }
        // A whole row's first nonzero entry, from the pattern.
        std::vector<int32_t> fast(static_cast<size_t>(size)), whole(static_cast<size_t>(size));
        for (int i = 1; i <= size; ++i) {
          const int first = i - (i - 1) % 3, k = i - first;
          whole[size_t(i - 1)] = k == 1 && pattern[0] ? first
                             : k == 2 && pattern[1] ? first
                             : k == 2 && pattern[2] ? first + 1
                                                    : i;
        }
        sim::NumericMassRowStarts(ss, M, size, numerics::VectIPtr(fast.data()));
        for (int i = 1; i <= size; ++i) EXPECT_EQ(fast[size_t(i - 1)], whole[size_t(i - 1)]) << i;
        ++checked;
      }
    }
    if (free) free();
  };
  std::string log;
  EXPECT_EQ(sim::fixtures::RunDirectory(dir, "rk", 1e-9, 0.002, 1e-3, log, 1e-4), 0) << log;
  sim::BatchRunHooks.FreeModel = free;
  EXPECT_EQ(size, 3 * n);
  EXPECT_EQ(checked, 4);
}

}  // namespace

// A row of squares resting side by side on the bottom from wall to wall:
// the plotted figures of the run read the profile at the squares' side on
// every column but the two on the walls, so the level is the side and the
// porosity under the profile 100 − 100·(N − 1)/(N − 2) for N columns.
TEST_F(BallastRun, ARowOfSquaresOnTheBottomHasItsSideForLevel) {
  const double s = 0.08;  // five of them fill the width 0.4
  const std::string square = "  polygon={\r\n    0, -0.04, -0.04,\r\n    0, 0.04, -0.04,\r\n    0, 0.04, 0.04,\r\n"
                             "    0, -0.04, 0.04,\r\n   };\r\n  density=2000; \r\n";
  const std::string wall = "  polygon={\r\n    0, -0.1, -1,\r\n    0, 0.1, -1,\r\n    0, 0.1, 1,\r\n    0, -0.1, 1,\r\n   };\r\n";
  std::string geometry = "with geometry;\r\n  color=255;\r\n";
  std::string xv = "with xv;\r\n  xv={\r\n";
  for (int i = 0; i < 5; ++i) {
    geometry += square;
    xv += "    " + std::string(i == 0 ? "-0.16" : i == 1 ? "-0.08" : i == 2 ? "0" : i == 3 ? "0.08" : "0.16") +
          ", 0,\r\n    0.04, 0,\r\n    0, 0,\r\n";
  }
  xv += "   };\r\n";
  const fs::path dir = Folder("squares", "  ballastbodycount=5; boxwidth=0.4; boxheight=1; \r\n",
                              CircleStatistics(0.05, 2000) + geometry + wall + wall + wall + xv);
  double porosity = -1e9, level = -1, shrinkage = -1e9, porosityVar = -1e9;
  std::vector<std::array<float, 4>> plain, ruled;
  double settled = -1e9;
  auto free = sim::BatchRunHooks.FreeModel;
  sim::BatchRunHooks.FreeModel = [&, free] {
    if (CurrentBallast && results::BallastFigure) {
      porosityVar = results::BallastFigure(1);
      porosity = CurrentBallast->Porosity;
      level = CurrentBallast->Level;
      CurrentBallast->SetLevel0(level);
      shrinkage = results::BallastFigure(6);
      // A reference taken when the layer stood higher: the next porosity
      // pass gives the shrinkage as the percentage of the level lost.
      CurrentBallast->SetLevel0(0.1);
      results::BallastFigure(1);
      settled = results::BallastFigure(6);
      // Colours: without the information window every body its own; with
      // it the particles by the rules, the walls their own.
      CurrentBallast->SetColoration();
      plain = CurrentBallast->DisplayColors;
      TBallastInfoSettings window;
      BallastInfoSettings = &window;
      CurrentBallast->Coloration.Rule = {ctNumOfVertex, ctRegular, ctVolume};
      CurrentBallast->Coloration.Constant = {0, 0.25, 0};
      CurrentBallast->Coloration.Min = {0, 0, 0};
      CurrentBallast->Coloration.Max = {8, 1, 4 * s * s};
      CurrentBallast->SetColoration();
      ruled = CurrentBallast->DisplayColors;
      BallastInfoSettings = nullptr;
    }
    if (free) free();
  };
  Run(dir, 15, 0.01, 1e-3, 1e-5);
  sim::BatchRunHooks.FreeModel = free;
  const int N = 100;
  EXPECT_NEAR(level, s, 1e-4);
  EXPECT_NEAR(porosityVar, 100 - 100.0 * (N - 1) / (N - 2), 0.01);
  EXPECT_EQ(porosity, porosityVar);
  EXPECT_EQ(shrinkage, 0);  // the reference level set to the present one
  EXPECT_NEAR(settled, (1 - s / 0.1) * 100, 0.1);
  ASSERT_EQ(plain.size(), 8u);
  ASSERT_EQ(ruled.size(), 8u);
  // Every stored shape, walls too, takes the file's colour 255 (red).
  const std::array<float, 4> red{1, 0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plain[size_t(i)], red) << i;
    EXPECT_EQ(ruled[size_t(i)][0], 0.5f) << i;   // 4 vertices of 0 .. 8
    EXPECT_EQ(ruled[size_t(i)][1], 0.25f) << i;  // the constant
    EXPECT_NEAR(ruled[size_t(i)][2], 0.25, 1e-6) << i;  // s² of 0 .. 4s²
    EXPECT_EQ(ruled[size_t(i)][3], 0.0f) << i;
  }
  for (int i = 5; i < 8; ++i) {
    EXPECT_EQ(plain[size_t(i)], red) << i;
    EXPECT_EQ(ruled[size_t(i)], red) << i;
  }
}

// With the information window's porosity checked, every step end of the
// run computes the global porosity and tells the window: the row of squares
// gives the figure of the closed form above at each step; a rectangle
// 0.24 wide and 0.1 high holding the three middle squares whole has the
// local porosity 1 − 3·s²/(0.24·0.1) = 20 %. Without the window no step
// end computes them.
TEST_F(BallastRun, StepEndsComputeTheCheckedPorositiesForTheWindow) {
  const std::string square = "  polygon={\r\n    0, -0.04, -0.04,\r\n    0, 0.04, -0.04,\r\n    0, 0.04, 0.04,\r\n"
                             "    0, -0.04, 0.04,\r\n   };\r\n  density=2000; \r\n";
  const std::string wall = "  polygon={\r\n    0, -0.1, -1,\r\n    0, 0.1, -1,\r\n    0, 0.1, 1,\r\n    0, -0.1, 1,\r\n   };\r\n";
  std::string geometry = "with geometry;\r\n  color=255;\r\n";
  std::string xv = "with xv;\r\n  xv={\r\n";
  const char* x[5] = {"-0.16", "-0.08", "0", "0.08", "0.16"};
  for (const char* xi : x) {
    geometry += square;
    xv += "    " + std::string(xi) + ", 0,\r\n    0.04, 0,\r\n    0, 0,\r\n";
  }
  xv += "   };\r\n";
  const fs::path dir = Folder("squares-window", "  ballastbodycount=5; boxwidth=0.4; boxheight=1; \r\n",
                              CircleStatistics(0.05, 2000) + geometry + wall + wall + wall + xv);
  TBallastInfoSettings window;
  window.Porosity = true;
  window.LocalPorosity = true;
  window.Xb = -0.12, window.Xe = 0.12, window.Yb = -0.01, window.Ye = 0.09;
  int told = 0;
  std::vector<double> porosities, local;
  window.FiguresComputed = [&] {
    ++told;
    porosities.push_back(CurrentBallast->Porosity);
    local.push_back(CurrentBallast->LocalPorosity);
  };
  BallastInfoSettings = &window;
  Run(dir, 15, 0.005, 1e-3, 1e-5);
  BallastInfoSettings = nullptr;
  ASSERT_GT(told, 0);
  const int N = 100;
  for (double p : porosities) EXPECT_NEAR(p, 100 - 100.0 * (N - 1) / (N - 2), 0.01);
  // The outlines read from the file are single precision.
  for (double p : local) EXPECT_NEAR(p, 100 * (1 - 3 * 0.08 * 0.08 / (0.24 * 0.1)), 1e-5);
  // Closed: nothing is told and nothing computed.
  told = 0;
  Run(dir, 15, 0.005, 1e-3, 1e-5);
  EXPECT_EQ(told, 0);
}

// The ballast sample run by the batch runner: its plotted variables of kind
// 1000 give the global porosity, the mean height and the shrinkage. The
// level lies between the centres' mean height and the highest grain
// vertex, the porosity inside (0, 100); a reference level twice the level
// gives a shrinkage of 50 %, one equal to it 0.
TEST_F(BallastRun, TheSamplesPlottedFiguresGivePorosityLevelAndShrinkage) {
  const fs::path dir = Root / "BallastModel";
  fs::create_directories(Root);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "BallastModel", dir, fs::copy_options::recursive);
  auto Figure = [](int Number) {
    results::TVariableInfo v(nullptr);
    v.v_type = results::BallastStatisticKind;
    v.v_isubs = 1;
    v.v_nr = Number;
    v.fOnGetRealValue = [] { return std::nan(""); };
    return results::GetVarValueOnly(&v);
  };
  double porosity = std::nan(""), mean = std::nan(""), level = std::nan(""), top = -1e9, half = std::nan(""),
         none = std::nan("");
  int particles = 0;
  auto free = sim::BatchRunHooks.FreeModel;
  sim::BatchRunHooks.FreeModel = [&, free] {
    if (CurrentBallast && CurrentBallast->CollisionHandler()) {
      porosity = Figure(1);
      mean = Figure(3);
      level = CurrentBallast->Level;
      particles = CurrentBallast->BallastBodyCount();
      const TPlaneAxes a = CurrentBallast->Axes();
      for (int i = 0; i < particles; ++i) {
        auto* p = dynamic_cast<TPolygon*>(&CurrentBallast->CollisionHandler()->Grains(i));
        if (!p) continue;
        p->Update();
        for (const TBallastOriVertex& v : p->OriVertices) top = std::max(top, v.rg[a.y]);
      }
      CurrentBallast->SetLevel0(2 * level);
      half = Figure(6);
      CurrentBallast->SetLevel0(level);
      none = Figure(6);
    }
    if (free) free();
  };
  Run(dir, 90, 0.05, 0.01, 1e-5);
  sim::BatchRunHooks.FreeModel = free;
  ASSERT_EQ(particles, 30);
  EXPECT_GT(porosity, 0);
  EXPECT_LT(porosity, 100);
  EXPECT_GT(level, mean);
  EXPECT_LE(level, top);
  EXPECT_NEAR(half, 50, 1e-12);
  EXPECT_EQ(none, 0);
}
