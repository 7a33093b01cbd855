// Applied force elements of a model text reach the bodies in a run: a model
// directory opened and integrated by the batch runner, its result frames
// compared with the closed-form motion of m a = F and J alpha = M.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimAFrc.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelObjectHooks.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RunModelTexts.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

// A body on a slide along x and a wheel on an axle along y, both on the
// base, no gravity.
//   Block: m = 2. "Push" 3 along x at a point 0.1 above its origin;
//   "Pull" from the wheel: 1 along x on the block, -1 on the wheel at the
//   same global point, 0.1 above the axle: a moment -0.1 about y on the
//   wheel.
//   Wheel: J_yy = 0.2. "Turn" in the wheel's own axes: 2 along its z axis at
//   its point (0.5, 0, 0), a moment of -1 about y whatever the angle, and
//   the torque 0.4 + t about y.
// So x'' = (3 + 1) / 2 = 2 and theta'' = (0.4 + t - 1 - 0.1) / 0.2 = 5 t - 3.5.
const char* const TwoBodyText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
    opoints={
      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'
    };
with body2; name="Wheel"; ppjoint=0; 
  m=1; ixx=0.3; ixy=; ixz=; iyy=0.2; iyz=; izz=0.3; rcx=; rcy=; rcz=; 
    opoints={
      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'
    };
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2y=1; 
with joint2; name="Axle"; type=rotat; bd1="Base0"; bd2="Wheel"; 
  with jnt1dof; 
  e1y=1; e2y=1; 
with afrc1; name="Push"; bd1="Base0"; bd2="Block"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=0.1; 
  afrctype=expression;
  fx=3; fy=; fz=; tx=; ty=; tz=; 

with afrc2; name="Pull"; bd1="Wheel"; bd2="Block"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=0.1; 
  afrctype=expression;
  fx=1; fy=; fz=; tx=; ty=; tz=; 

with afrc3; name="Turn"; bd1="Base0"; bd2="Wheel"; bdref="Wheel"; 
    ro1x=; ro1y=; ro1z=; ro2x=0.5; ro2y=; ro2z=; 
  afrctype=expression;
  fx=; fy=; fz=2; tx=; ty=0.4+t; tz=; 

with end;
)";

class AppliedLoadsRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-applied-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path WriteModel(const std::string& Name, const std::string& Text) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    return d;
  }
  static std::vector<std::vector<double>> Frames(const fs::path& File, int Coordinates) {
    return fixtures::Frames(File, Coordinates);
  }

  fs::path Dir;
};

// The opened model holds one simulation element per applied force, on the
// bodies the text names.
TEST_F(AppliedLoadsRun, TheAppliedForcesOfTheTextBecomeElementsOnTheirBodies) {
  WriteModel("Loads", TwoBodyText);
  base::DataDirectory = Dir.string();
  SimulationModelName = "Loads";
  ASSERT_TRUE(MainObject->OpenObject(nullptr, "", false)) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(ss->SimAFrcList.Count(), 3);
  const char* const names[3] = {"Push", "Pull", "Turn"};
  const int body1[3] = {0, 2, 0}, body2[3] = {1, 1, 2}, ref[3] = {0, 0, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    auto* f = dynamic_cast<TSimAFrc*>(ss->SimAFrcList.Get(i));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Parent->Name(), names[i]);
    EXPECT_EQ(f->ForceIndex, i + 1);
    EXPECT_EQ(f->ibody1, body1[i]);
    EXPECT_EQ(f->ibody2, body2[i]);
    EXPECT_EQ(f->iBodyRef, ref[i]);
    EXPECT_FALSE(f->Stiff());
  }
}

// Integrated by the batch runner: every frame's accelerations satisfy
// m x'' = F and J theta'' = M, and the positions follow their closed forms
// x = t^2 and theta = 5 t^3 / 6 - 1.75 t^2 (both integrators are exact
// for these polynomials up to round-off and the error control).
TEST_F(AppliedLoadsRun, TheBodiesMoveUnderTheirAppliedForceAndTorque) {
  InstallModelRunPasses();
  // Park (second order, solving in the tree's own matrix) follows the
  // cubic only to its local tolerance.
  struct TCase {
    const char* Method;
    double PositionTolerance;
  };
  for (const TCase& c : {TCase{"bdf", 1e-7}, TCase{"rk", 1e-7}, TCase{"park", 1e-5}}) {
    const char* method = c.Method;
    const double tol = c.PositionTolerance;
    SCOPED_TRACE(method);
    const fs::path d = WriteModel("Loads", TwoBodyText);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(d, method, 1e-10, 1.0, 0.05, summary), 0) << summary << Shown();
    const auto frames = Frames(d / "Loads.xva", 2);
    ASSERT_GE(frames.size(), 20u) << summary;
    EXPECT_GE(frames.back()[0], 1.0 - 1e-9);
    for (const auto& f : frames) {
      const double t = f[0];
      SCOPED_TRACE(t);
      EXPECT_NEAR(f[5], 2.0, 1e-8);          // x''
      EXPECT_NEAR(f[6], 5 * t - 3.5, 1e-8);  // theta''
      EXPECT_NEAR(f[1], t * t, tol);                                // x
      EXPECT_NEAR(f[3], 2 * t, tol);                                // x'
      EXPECT_NEAR(f[2], 5 * t * t * t / 6 - 1.75 * t * t, tol);     // theta
      EXPECT_NEAR(f[4], 2.5 * t * t - 3.5 * t, tol);                // theta'
    }
  }
}

// A force table: linear between its rows until its last time, nothing from
// then on; a new run searches the table from its first row again. An
// element whose six expressions are all zero applies nothing.
TEST_F(AppliedLoadsRun, AForceTableIsInterpolatedUntilItsLastTime) {
  const std::string text = std::string(TwoBodyText).replace(std::string(TwoBodyText).find("with end;"), 9,
                                                            "with afrc4; name=\"Table\"; bd1=\"Base0\"; bd2=\"Block\"; "
                                                            "bdref=\"Base0\"; \n"
                                                            "  afrctype=file;\n"
                                                            "  filename=push.txt;\n"
                                                            "forcecomponents=fx;\n"
                                                            "\n"
                                                            "with afrc5; name=\"Idle\"; bd1=\"Base0\"; bd2=\"Block\"; "
                                                            "bdref=\"Base0\"; \n"
                                                            "  afrctype=expression;\n"
                                                            "  fx=0; fy=0; fz=0; tx=0; ty=0; tz=0; \n"
                                                            "\n"
                                                            "with end;");
  const fs::path d = WriteModel("Table", text);
  // The same table in the model folder and beside it: the element reads
  // whichever file the input element's full name resolves to.
  for (const fs::path& folder : {d, Dir})
    std::ofstream(folder / "push.txt", std::ios::binary) << "% time fx\n%\n0 0\n1 10\n2 20\n";
  base::DataDirectory = Dir.string();
  SimulationModelName = "Table";
  ASSERT_TRUE(MainObject->OpenObject(nullptr, "", false)) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(ss->SimAFrcList.Count(), 5);
  auto* table = dynamic_cast<TSimAFrc*>(ss->SimAFrcList.Get(3));
  auto* idle = dynamic_cast<TSimAFrc*>(ss->SimAFrcList.Get(4));
  ASSERT_TRUE(table && idle);
  EXPECT_DOUBLE_EQ(table->TMax, 2.0);
  TSimCustomBody* block = ss->ArrayOfBody.GetItem(1);
  SimBodyLoads.AddLoad = [](TSimCustomBody& b, const numerics::TVector3& F, const numerics::TVector3&, bool, bool) {
    b.applForce = b.applForce.add(F);
    b.afrcPresented = true;
  };
  struct TCase {
    double t, fx;
  };
  auto check = [&](const TCase& c) {
    SCOPED_TRACE(c.t);
    MainObject->SetMOTime(c.t);
    block->Refresh();
    table->Compute();
    EXPECT_NEAR(table->Force._[1], c.fx, 1e-12);
    EXPECT_NEAR(block->applForce._[1], c.fx, 1e-12);
  };
  for (const TCase& c : {TCase{0.0, 0.0}, TCase{0.5, 5.0}, TCase{1.0, 10.0}, TCase{1.75, 17.5}, TCase{2.0, 0.0},
                         TCase{3.0, 0.0}})
    check(c);
  // A new run: the search starts at the first row again.
  ASSERT_TRUE(table->OnSimulationStarts);
  table->OnSimulationStarts();
  EXPECT_EQ(table->PosIndex, 0);
  check({0.25, 2.5});

  block->Refresh();
  idle->Compute();
  EXPECT_FALSE(idle->ForceComputed);
  EXPECT_FALSE(block->afrcPresented);
}

// Opening a model makes no tree matrix; the first tree-wide solve makes it
// (over its profile for a symmetric tree), and again, in full square rows,
// when the tree becomes unsymmetric.
TEST_F(AppliedLoadsRun, TheTreeMatrixIsMadeAtTheFirstSolveThatNeedsIt) {
  InstallModelRunPasses();
  const fs::path d = WriteModel("Loads", TwoBodyText);
  std::string error;
  ASSERT_TRUE(BatchRunHooks.OpenModel(d.string(), error)) << error << Shown();
  TTreeInfo* t = GetTreeInfo(1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GSize, 2);
  EXPECT_FALSE(t->GMassMatrix);
  ASSERT_TRUE(TreeEquationServices.AssembleTreeMassMatrix);
  TreeEquationServices.AssembleTreeMassMatrix(1);
  ASSERT_TRUE(t->GMassMatrix);
  EXPECT_TRUE(t->MassRowsProfileOnly());
  EXPECT_EQ(t->MassMatrixSymmetric(), t->SimmetricMassMatrix());
  const numerics::MatrRPtr first = t->GMassMatrix;
  TreeEquationServices.AssembleTreeMassMatrix(1);
  EXPECT_EQ(t->GMassMatrix, first) << "made once";
  // An unsymmetric tree needs full rows above the diagonal too.
  ASSERT_TRUE(t->MassMatrixSymmetric());
  GetSimSubsystem(1)->sSimmetricMassMatrix = false;
  ProvideTreeMassMatrix(1);
  EXPECT_FALSE(t->MassMatrixSymmetric());
  t->GMassMatrix[1][2] = t->GMassMatrix[2][1] = 1.0;  // the whole square is there
  BatchRunHooks.FreeModel();
}

// A parameter given as an expression is evaluated when the run starts: the
// block on its slide held by a linear spring of stiffness "2*4" along x
// (m = 2, so omega = 2), released at x = 0.1: x = 0.1 cos 2t and x'' = -4 x
// in every frame, whichever integrator runs it (Park solving with the
// spring's Jacobian in the tree matrix).
TEST_F(AppliedLoadsRun, ASpringStiffnessGivenAsAnExpressionActsInTheRun) {
  const std::string text = fixtures::SpringBlockText("2*4");
  InstallModelRunPasses();
  struct TCase {
    const char* Method;
    double Tolerance, PositionTolerance;
  };
  for (const TCase& c : {TCase{"bdf", 1e-10, 1e-6}, TCase{"park", 1e-10, 1e-4}}) {
    SCOPED_TRACE(c.Method);
    const fs::path d = WriteModel("Spring", text);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(d, c.Method, c.Tolerance, 3.0, 0.05, summary), 0) << summary << Shown();
    const auto frames = Frames(d / "Spring.xva", 1);
    ASSERT_GE(frames.size(), 50u) << summary;
    EXPECT_GE(frames.back()[0], 3.0 - 1e-9);
    for (const auto& f : frames) {
      const double t = f[0];
      SCOPED_TRACE(t);
      EXPECT_NEAR(f[3], -4 * f[1], 1e-8);
      EXPECT_NEAR(f[1], 0.1 * std::cos(2 * t), c.PositionTolerance);
    }
  }
}

// A force pass for one coordinate computes the forces listed under it and
// leaves the others alone: "Pull" (block and wheel) and "Turn" (wheel)
// under the wheel's coordinate 2, "Push" (block) only under coordinate 1.
TEST_F(AppliedLoadsRun, AOneCoordinateForcePassComputesTheForcesOfThatCoordinate) {
  InstallModelRunPasses();
  const fs::path d = WriteModel("Loads", TwoBodyText);
  std::string error;
  ASSERT_TRUE(BatchRunHooks.OpenModel(d.string(), error)) << error << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_EQ(ss->SimAFrcList.Count(), 3);
  TSimAFrc* forces[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(forces[i] = dynamic_cast<TSimAFrc*>(ss->SimAFrcList.Get(i)));
  MainObject->GetForcesForIndex();
  const numerics::TVector3 unset(-7.0);
  struct TCase {
    int Index;
    bool Computed[3];  // Push, Pull, Turn
  };
  for (const TCase& c : {TCase{1, {true, true, false}}, TCase{2, {false, true, true}}}) {
    SCOPED_TRACE(c.Index);
    for (TSimAFrc* f : forces) f->Force = unset;
    GetTreeInfo(1)->TreeComputeForces(1, c.Index);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(forces[i]->Force._[1] != unset._[1], c.Computed[i]) << forces[i]->Parent->Name();
  }
  MainObject->FreeForcesForIndex();
  EXPECT_EQ(ss->ForceforIndex, nullptr);
  // Freeing the model forgets the lists of its elements: the next model
  // builds its own.
  MainObject->GetForcesForIndex();
  BatchRunHooks.FreeModel();
  EXPECT_TRUE(MainObject->ForceforIndex.empty());
}

// Results are kept in the reference body's axes (global axes without one),
// and expressions without a reference body are given in the axes of their
// subsystem when it is placed at an orientation.
TEST_F(AppliedLoadsRun, ResultsInTheReferenceAxesAndComponentsInTheSubsystemAxes) {
  WriteModel("Loads", TwoBodyText);
  base::DataDirectory = Dir.string();
  SimulationModelName = "Loads";
  ASSERT_TRUE(MainObject->OpenObject(nullptr, "", false)) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_EQ(ss->SimAFrcList.Count(), 3);
  auto* push = dynamic_cast<TSimAFrc*>(ss->SimAFrcList.Get(0));
  auto* turn = dynamic_cast<TSimAFrc*>(ss->SimAFrcList.Get(2));
  ASSERT_TRUE(push && turn);
  SimBodyLoads = TSimBodyLoads{};
  // The wheel turned by 0.7 about the axle: the follower force and the
  // torque turn with it in global axes but stay put in the wheel's.
  ss->xss[1][2] = 0.7;
  ss->IntegrSet.pred_[1][2] = 0.7;
  MainObject->SetMOTime(0.5);
  ComputeTreeEquations(false, 1);  // the kinematics of that state
  turn->Compute();
  const numerics::TMatrix3 A = turn->BodyRef->GetAi0Body();
  const numerics::TVector3 inWheel = A.mul(turn->Force), torque = A.mul(turn->Torque);
  EXPECT_NEAR((inWheel - numerics::TVector3(0, 0, 2)).abs(), 0, 1e-12);
  EXPECT_NEAR((torque - numerics::TVector3(0, 0.9, 0)).abs(), 0, 1e-12);
  EXPECT_GT(std::fabs(turn->Force._[1]), 0.5) << "turned in global axes";
  model::TBasicElement* input = turn->Parent;
  ASSERT_EQ(input->NResults(), 6);
  ASSERT_GE(input->Results.size(), 6u);
  turn->ComputeResults();
  const float expected[6] = {0, 0, 2, 0, 0.9f, 0};
  for (size_t k = 0; k < 6; ++k) {
    ASSERT_FALSE(input->Results[k].empty());
    EXPECT_NEAR(input->Results[k].back(), expected[k], 1e-6) << k;
  }

  // A quarter turn about z of the subsystem: "fx=3" acts along global y.
  ss->OrientationPresented = true;
  ss->ssOrientation = numerics::TMatrix3(0.0);
  ss->ssOrientation._[1][2] = -1;
  ss->ssOrientation._[2][1] = 1;
  ss->ssOrientation._[3][3] = 1;
  push->Compute();
  EXPECT_NEAR((push->Force - numerics::TVector3(0, 3, 0)).abs(), 0, 1e-12);
  ss->OrientationPresented = false;
}

}  // namespace

// A body on a fictitious (free) joint against its closed form: pushed by a
// constant force, its translations follow x = x0 + F t^2 / (2 m).
// Translations named in "fixed=" are no coordinates and stay where the text
// puts them. The element-wise method (9) gives the joint's coordinates back
// as Park's method (5) does.
namespace {

constexpr double kFictG = 9.81;

// Box of mass 2 on a free joint at (0.25, -0.5, 1), gravity along -z, pushed
// by (2, 1, 5) in global axes; Fixed goes to "fixed=" when not empty.
std::string PushedFreeBoxText(const std::string& Fixed) {
  return "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
         "  objectidentifier=ZQObject;\nwith egravity; gravityz=-1; \n"
         "with body1; name=\"Box\"; ppjoint=0; \n"
         "  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; \n"
         "with joint1; name=\"Free\"; type=fict; bd1=\"Base0\"; bd2=\"Box\"; \n"
         "  with fict; x0=0.25; y0=-0.5; z0=1;" +
         (Fixed.empty() ? std::string() : " fixed=" + Fixed + ";") +
         " \n"
         "with afrc1; name=\"Push\"; bd1=\"Base0\"; bd2=\"Box\"; bdref=\"Base0\"; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
         "  afrctype=expression;\n"
         "  fx=2; fy=1; fz=5; tx=; ty=; tz=; \n\n"
         "with end;\n";
}

class FictJointRun : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-fictrun-" + std::to_string(::getpid()));
    InstallModelRunPasses();
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // The frames of a run of Text by Method to t = 1, every 0.05.
  std::vector<std::vector<double>> Run(const std::string& Text, const char* Method, int Coordinates) {
    const fs::path d = Dir / "Box";
    fs::remove_all(d);
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, Method, 1e-10, 1.0, 0.05, summary), 0) << summary << Shown();
    return fixtures::Frames(d / "Box.xva", Coordinates);
  }
  fs::path Dir;
};

// The translations in the order x, y, z with their start and acceleration.
struct TFreeAxis {
  char Name;
  double Start, Acceleration;
};
const TFreeAxis kFreeAxes[3] = {{'x', 0.25, 2.0 / 2}, {'y', -0.5, 1.0 / 2}, {'z', 1.0, (5 - 2 * kFictG) / 2}};

TEST_F(FictJointRun, FixedTranslationsStayAndTheOthersFollowTheirForce) {
  for (const std::string fixed : {"", "z", "xz", "xyz"}) {
    SCOPED_TRACE("fixed=" + fixed);
    std::vector<TFreeAxis> free;
    for (const TFreeAxis& a : kFreeAxes)
      if (fixed.find(a.Name) == std::string::npos) free.push_back(a);
    const int n = int(free.size()) + 4;
    const auto frames = Run(PushedFreeBoxText(fixed), "park", n);
    ASSERT_GE(frames.size(), 20u);
    EXPECT_GE(frames.back()[0], 1.0 - 1e-9);
    for (const auto& f : frames) {
      const double t = f[0];
      for (size_t k = 0; k < free.size(); ++k) {
        EXPECT_NEAR(f[1 + k], free[k].Start + free[k].Acceleration * t * t / 2, 1e-6) << free[k].Name << " t=" << t;
        EXPECT_NEAR(f[size_t(1 + n) + k], free[k].Acceleration * t, 1e-6) << free[k].Name << "' t=" << t;
      }
      // The orientation stays the unit set.
      EXPECT_NEAR(f[1 + free.size()], 1.0, 1e-9) << t;
    }
  }
}

// The element-wise method moves the free body by its own equations and
// gives the joint's coordinates back at every output time. An output point
// is the end of the first step that reaches the grid time k * 0.05 (within
// 1e-5 of the output step); steps are never cut short to land on it, so it
// lies at most one step (the largest Park step, 0.002) past. With no
// translation fixed both methods integrate the same six freedoms and take
// the same steps. With z fixed the tree has no z coordinate, while the
// element-wise body keeps its own z, held by the joint's penalty spring, so
// the two start phases halve their steps differently and the output times
// differ within that one step.
TEST_F(FictJointRun, TheElementWiseMethodGivesTheCoordinatesBackAtEveryOutputTime) {
  constexpr double kLargestStep = 0.002;
  for (const std::string fixed : {"", "z"}) {
    SCOPED_TRACE("fixed=" + fixed);
    const int n = fixed.empty() ? 7 : 6;
    const auto park = Run(PushedFreeBoxText(fixed), "park", n);
    const auto parallel = Run(PushedFreeBoxText(fixed), "pp", n);
    ASSERT_EQ(park.size(), 21u);
    ASSERT_EQ(parallel.size(), park.size());
    for (size_t i = 0; i < park.size(); ++i) {
      const double grid = 0.05 * double(i);
      for (const auto* run : {&park, &parallel}) {
        EXPECT_GE((*run)[i][0], grid - 0.05 * 1e-5) << i;
        EXPECT_LT((*run)[i][0], grid + kLargestStep) << i;
      }
      if (fixed.empty()) EXPECT_NEAR(parallel[i][0], park[i][0], 1e-12) << i;
    }
    for (const auto& f : parallel) {
      const double t = f[0];
      int k = 0;
      for (const TFreeAxis& a : kFreeAxes) {
        if (fixed.find(a.Name) != std::string::npos) continue;
        EXPECT_NEAR(f[size_t(1 + k)], a.Start + a.Acceleration * t * t / 2, 1e-5) << a.Name << " t=" << t;
        EXPECT_NEAR(f[size_t(1 + n + k)], a.Acceleration * t, 1e-5) << a.Name << "' t=" << t;
        ++k;
      }
      // The orientation stays the unit set, at rest.
      EXPECT_NEAR(f[size_t(1 + k)], 1.0, 1e-9) << t;
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(f[size_t(1 + k + i)], 0.0, 1e-9) << t;
      for (int i = 0; i <= 3; ++i) EXPECT_NEAR(f[size_t(1 + n + k + i)], 0.0, 1e-9) << t;
    }
  }
}

}  // namespace
