// Runs of the element-wise Park step (method 9) on whole models against the
// tree Park step (method 5) and the closed forms, and the step's rejection
// paths with an element that refuses to converge.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PElement.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

constexpr double g = 9.81;

// A free body (a joint of six freedoms from the base) released at rest
// under gravity along -x.
const char* const FallingBody = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.2; iyz=; izz=0.3; rcx=; rcy=; rcz=; 
with joint1; name="Free"; type=6dof; bd1="Base0"; bd2="Ball"; 
  with jnt6dof; 
  position=0;
  x0=0; 
  y0=0; 
  z0=0; 
with end;
)";

class PParkRun : public fixtures::LibraryModelRunFixture {
 protected:
  PParkRun() : LibraryModelRunFixture("zq-ppark", "Model", {}) {}
};

// x(t) = -g t^2 / 2 from both solvers, at every output point.
TEST_F(PParkRun, AFallingBodyFollowsTheClosedFormUnderBothParkSteps) {
  const fs::path dir = ModelDir("fall", FallingBody, false);
  const double tol = 1e-6;
  std::vector<std::vector<double>> runs[2];
  const char* methods[2] = {"pp", "park"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(methods[k]);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, methods[k], tol, 1.0, 0.05, summary), 0) << summary;
    runs[k] = fixtures::Frames(dir / "Model.xva", 3);
    ASSERT_GE(runs[k].size(), 20u) << summary;
    for (const auto& f : runs[k]) {
      const double t = f[0];
      EXPECT_NEAR(f[1], -g * t * t / 2, 1e-9) << "x at " << t;
      EXPECT_NEAR(f[4], -g * t, 1e-9) << "v at " << t;
      EXPECT_NEAR(f[2], 0, 1e-12);
      EXPECT_NEAR(f[3], 0, 1e-12);
    }
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_NEAR(runs[0][i][1], runs[1][i][1], 10 * tol);
}

// Two free bodies of mass 1 along x, joined by a bipolar spring-damper of
// stiffness 100, damping 1 and free length 2, the second released at 2.1.
const char* const SpringPair = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="A"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body1; name="B"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="FA"; type=6dof; bd1="Base0"; bd2="A"; 
  with jnt6dof; 
  position=0;
  x0=0; 
  y0=0; 
  z0=0; 
with joint1; name="FB"; type=6dof; bd1="Base0"; bd2="B"; 
  with jnt6dof; 
  position=0;
  x0=2.1; 
  y0=0; 
  z0=0; 
with bfrc; name="S"; bd1="A"; bd2="B"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
with scalarforce; name="S"; type=linear;
  f0=0; k=100; l0=2; d=1; q=0; w=0; a=0; 
with end;
)";

// The stretch u = x_B - x_A - 2 of the pair is a damped oscillator of the
// reduced mass 1/2: u'' + 2 u' + 200 u = 0, u(0) = 0.1, u'(0) = 0.
TEST_F(PParkRun, ASpringPairOscillatesAsTheClosedFormUnderBothParkSteps) {
  const fs::path dir = ModelDir("pair", SpringPair, false);
  const double tol = 1e-11;
  const double w0 = std::sqrt(200.0), delta = 1.0, wd = std::sqrt(w0 * w0 - delta * delta);
  const double T = 2 * M_PI / wd;
  std::vector<std::vector<double>> runs[2];
  const char* methods[2] = {"pp", "park"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(methods[k]);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, methods[k], tol, 2 * T, 0.01, summary), 0) << summary;
    runs[k] = fixtures::Frames(dir / "Model.xva", 6);
    ASSERT_GE(runs[k].size(), 80u) << summary;
    for (const auto& f : runs[k]) {
      const double t = f[0];
      const double u = 0.1 * std::exp(-delta * t) * (std::cos(wd * t) + delta / wd * std::sin(wd * t));
      EXPECT_NEAR(f[4] - f[1] - 2, u, 1e-5 * 0.1) << "at " << t;
      // No external force: the centre of mass stays at rest.
      EXPECT_NEAR(f[4] + f[1], 2.1, 1e-7) << "at " << t;
    }
  }
  // The two steps end their output intervals at slightly different times:
  // the tree step's stretch is carried to the element-wise frame's time by
  // its rate and acceleration.
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) {
    const std::vector<double>& p = runs[1][i];
    const double dt = runs[0][i][0] - p[0];
    const double stretch = p[4] - p[1] + dt * (p[10] - p[7]) + dt * dt / 2 * (p[16] - p[13]);
    EXPECT_NEAR(runs[0][i][4] - runs[0][i][1], stretch, 10 * 1e-5 * 0.1) << "at " << runs[0][i][0];
  }
}

// The element model of the pair: one rigid P-body per free body in body
// order, a general joint for each body's joint, the bipolar force linked to
// both and in both bodies' force lists.
TEST_F(PParkRun, ThePairBecomesTwoBodiesAndABipolarForce) {
  ASSERT_TRUE(Open(ModelDir("pairmodel", SpringPair, false))) << Shown();
  MainObject->CreateParallelModel();
  TPZQObject& m = *MainObject->ParallelModel();
  ASSERT_EQ(m.PBodyList.size(), 2u);
  auto* a = dynamic_cast<TPBody*>(m.PBodyList[0]);
  auto* b = dynamic_cast<TPBody*>(m.PBodyList[1]);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->PParentName(), "A");
  EXPECT_EQ(b->PParentName(), "B");
  EXPECT_EQ(m.PFullBodyList, (std::vector<TPCustomBody*>{a, b}));
  // The bodies' joints give them the three translations: each becomes a
  // general joint with three coordinates, made before the forces.
  ASSERT_EQ(m.PJointList.size(), 2u);
  auto* ja = dynamic_cast<TPGeneralJoint*>(m.PJointList[0]);
  auto* jb = dynamic_cast<TPGeneralJoint*>(m.PJointList[1]);
  ASSERT_TRUE(ja && jb);
  EXPECT_EQ(ja->CoordSize, 3);
  EXPECT_EQ(m.PCoorElemList, (std::vector<TPElement*>{a, b, ja, jb}));
  ASSERT_EQ(m.PForceList.size(), 3u);
  auto* f = dynamic_cast<TPBFrc*>(m.PForceList[2]);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PBody1, a);
  EXPECT_EQ(f->PBody2, b);
  EXPECT_EQ(a->ForceList, (std::vector<TPForce*>{ja, f}));
  EXPECT_EQ(b->ForceList, (std::vector<TPForce*>{jb, f}));
  EXPECT_EQ(m.GetPBodyByTBody(b->SimBody->ParentBody), b);
  m.SetCoordStartIndex();
  EXPECT_EQ(a->CoordStartIndex, 0);
  EXPECT_EQ(b->CoordStartIndex, 6);
}

// A model with a joint the element-wise model cannot represent (a Cardan
// joint whose axes are parallel) is refused before the run, the joint named
// in "PPark.txt".
TEST_F(PParkRun, AJointWithoutAnElementClassIsRefused) {
  const std::string text = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Link"; ppjoint=0; 
  m=2; ixx=0.2; ixy=; ixz=; iyy=0.2; iyz=; izz=0.01; rcx=; rcy=; rcz=-0.5; 
with joint1; name="Free"; type=comm; bd1="Base0"; bd2="Link"; 
  with et; type=rv; ex=0; ey=1; ez=0; coord0=10; 
with scalarforce; name="NoName"; type=none;
  with et; type=rc; ex=0; ey=0; ez=1; coord0=0; 
  with et; type=rv; ex=0; ey=1; ez=0; coord0=0; 
with scalarforce; name="NoName"; type=none;
with end;
)";
  const fs::path dir = ModelDir("hinge", text, false);
  ASSERT_TRUE(Open(dir)) << Shown();
  MainObject->ModelPath = dir.string();
  EXPECT_FALSE(MainObject->CanParallel(true));
  std::ifstream in(dir / "PPark.txt");
  std::string reasons((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(reasons.find(base::LocalisedStrings(3462)), std::string::npos) << reasons;
  EXPECT_NE(reasons.find("Free"), std::string::npos) << reasons;
}

}  // namespace

namespace {

// A falling ball with a tip fixed 0.2 to its side (a joint of constant
// transformations).
const char* const BallWithTip = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.2; iyz=; izz=0.3; rcx=; rcy=; rcz=; 
with body1; name="Tip"; ppjoint=0; 
  m=0.5; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=0.05; 
with joint1; name="Free"; type=6dof; bd1="Base0"; bd2="Ball"; 
  with jnt6dof; 
  position=0;
  x0=0; 
  y0=0; 
  z0=0; 
with joint1; name="Fix"; type=comm; bd1="Ball"; bd2="Tip"; 
  with et; type=tc; ex=0; ey=0.2; ez=0; 
with end;
)";

// The body fixed to the falling ball falls with it, and its inertia force is
// its mass times g upwards at every step, not growing from step to step.
TEST_F(PParkRun, ABodyFixedToAFallingBodyReportsItsInertiaForce) {
  const fs::path dir = ModelDir("tip", BallWithTip, false);
  int steps = 0;
  double worst = 0;
  const auto stepEnd = RunModelPasses.StepEnd;
  RunModelPasses.StepEnd = [&] {
    stepEnd();
    TPZQObject* m = MainObject->ParallelModel();
    if (!m || SolverMode != ElementParallelSolverMode || m->PFixedBodyList.empty()) return;
    // The start of the run has no accelerations yet.
    if (MainObject->GetMOTime() <= 0) return;
    TSimRigidBody* tip = m->PFixedBodyList[0]->SimBody;
    ++steps;
    worst = std::max(worst, tip->IForce.sub(numerics::TVector3(0.5 * g, 0, 0)).abs());
    worst = std::max(worst, tip->Acc0.sub(numerics::TVector3(-g, 0, 0)).abs());
  };
  std::string summary;
  ASSERT_EQ(fixtures::RunDirectory(dir, "pp", 1e-8, 0.5, 0.05, summary), 0) << summary;
  EXPECT_GT(steps, 5);
  EXPECT_LT(worst, 1e-6);
  const auto frames = fixtures::Frames(dir / "Model.xva", 3);
  ASSERT_FALSE(frames.empty());
  const double t = frames.back()[0];
  EXPECT_NEAR(frames.back()[1], -g * t * t / 2, 1e-6);
}

}  // namespace
