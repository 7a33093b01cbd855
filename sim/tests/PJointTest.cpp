// The joints of the element-wise solver: the kind table, the penalty
// constants, the coupling products the conjugate gradients see, and runs of
// jointed models under the element-wise Park step (method 9) against the
// tree Park step (method 5) and closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "model/joints/Joint.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PReducedBody.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RodBobModel.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;
namespace fs = std::filesystem;

namespace {

constexpr double TwoPi = 2 * M_PI;

const std::string Header = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
)";

std::string Body(const std::string& Name, double m, double I, double rcx = 0) {
  auto n = [](double v) { return std::to_string(v); };
  return "with body1; name=\"" + Name + "\"; ppjoint=0; \n  m=" + n(m) + "; ixx=" + n(I) + "; ixy=; ixz=; iyy=" + n(I) +
         "; iyz=; izz=" + n(I) + "; rcx=" + n(rcx) + "; rcy=; rcz=; \n";
}

// A rotational joint about y from body 1's point (px, 0, 0) at the angle
// x0 (degrees).
std::string Hinge(const std::string& Name, const std::string& B1, const std::string& B2, double px, double x0) {
  return "with joint1; name=\"" + Name + "\"; type=rotat; bd1=\"" + B1 + "\"; bd2=\"" + B2 +
         "\"; \n  with jnt1dof; \n    ro1x=" + std::to_string(px) +
         "; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1y=1; e2y=1; \n  x0=" + std::to_string(x0) + "; \n";
}

// A general joint from its chain of elementary transformations (each line a
// "with et;" record, followed by its joint force record when it is variable).
std::string General(const std::string& Name, const std::string& B1, const std::string& B2,
                    const std::vector<std::string>& Ets) {
  std::string s = "with joint1; name=\"" + Name + "\"; type=comm; bd1=\"" + B1 + "\"; bd2=\"" + B2 + "\"; \n";
  for (const std::string& e : Ets) s += e;
  return s;
}
std::string Et(const std::string& Kind, const std::string& Axis, double Coord = 0,
               const std::string& Law = "type=none;") {
  std::string s = "  with et; type=" + Kind + "; " + Axis + (Kind == "tc" ? std::string() : " coord0=" + std::to_string(Coord) + ";") + " \n";
  if (Kind == "rv" || Kind == "tv") s += "with scalarforce; name=\"NoName\"; " + Law + "\n";
  return s;
}

class PJoints : public fixtures::LibraryModelRunFixture {
 protected:
  PJoints() : LibraryModelRunFixture("zq-pjoint", "Model", {}) {}
  void TearDown() override {
    PPFrequency = 500;
    PPDampingRatio = 0.5;
    PPStiffnessType = 0;
    LibraryModelRunFixture::TearDown();
  }
  // Opens the model and builds its element model.
  TPZQObject& Build(const std::string& Case, const std::string& Text) {
    const fs::path dir = ModelDir(Case, Text, false);
    EXPECT_TRUE(Open(dir)) << Shown();
    MainObject->ModelPath = dir.string();
    MainObject->CreateParallelModel();
    return *MainObject->ParallelModel();
  }
  template <class T>
  T* JointOf(TPZQObject& m, const std::string& Name) {
    for (TPForce* f : m.PJointList)
      if (auto* j = dynamic_cast<TPJoint*>(f); j && j->InpJoint && j->InpJoint->Name() == Name)
        return dynamic_cast<T*>(j);
    return nullptr;
  }
  // The frames of n coordinates of 0.5 s runs of the model in Dir under the
  // element-wise Park step (runs[0]) and the tree Park step (runs[1]).
  void RunBothParkSteps(const fs::path& Dir, int n, std::vector<std::vector<double>> (&runs)[2]) {
    const char* methods[2] = {"pp", "park"};
    for (int k = 0; k < 2; ++k) {
      std::string summary;
      ASSERT_EQ(fixtures::RunDirectory(Dir, methods[k], k == 0 ? 1e-12 : 1e-11, 0.5, 0.01, summary), 0) << summary;
      runs[k] = fixtures::Frames(Dir / "Model.xva", n);
      ASSERT_GE(runs[k].size(), 40u) << summary;
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
  }
  std::string Reasons(const fs::path& Dir) {
    std::ifstream in(Dir / "PPark.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// The element class of every joint kind by the rules of the table; a ball
// joint with three freedoms is spherical, a chain of two rotations with one
// enabled is rotational.
TEST_F(PJoints, EveryJointKindGetsItsElementClass) {
  const std::string text =
      Header + Body("A", 1, 0.1) + Body("B", 1, 0.1) + Body("C", 1, 0.1) + Body("D", 1, 0.1) + Body("E", 1, 0.1) +
      General("Ball", "Base0", "A",
              {Et("tc", "ex=1; ey=0; ez=0;"), Et("rv", "ex=1; ey=0; ez=0;"), Et("rv", "ex=0; ey=1; ez=0;"),
               Et("rv", "ex=0; ey=0; ez=1;")}) +
      Hinge("Hinge", "A", "B", 0.5, 10) +
      "with joint1; name=\"Slide\"; type=transl; bd1=\"B\"; bd2=\"C\"; \n  with jnt1dof; \n  e1x=1; e2x=1; \n  x0=0.2; \n" +
      General("Cyl", "C", "D", {Et("tv", "ex=0; ey=0; ez=1;", 0.1), Et("rv", "ex=0; ey=0; ez=1;", 20)}) +
      General("CylRot", "D", "E", {Et("rv", "ex=1; ey=0; ez=0;", 5), Et("tv", "ex=1; ey=0; ez=0;", 0.3)}) +
      "with end;\n";
  TPZQObject& m = Build("kinds", text);
  EXPECT_NE(JointOf<TPSphericalJoint>(m, "Ball"), nullptr);
  EXPECT_EQ(typeid(*JointOf<TPJoint>(m, "Ball")), typeid(TPSphericalJoint));
  EXPECT_NE(JointOf<TPRotationalJoint>(m, "Hinge"), nullptr);
  EXPECT_NE(JointOf<TPTranslationalJoint>(m, "Slide"), nullptr);
  auto* cyl = JointOf<TPCylindricJoint>(m, "Cyl");
  auto* cylRot = JointOf<TPCylindricJoint>(m, "CylRot");
  ASSERT_TRUE(cyl && cylRot);
  EXPECT_TRUE(cyl->TranslationalFirst);
  EXPECT_FALSE(cylRot->TranslationalFirst);
  EXPECT_EQ(m.PJointList.size(), 5u);
  EXPECT_EQ(m.PRotationalJointList, (std::vector<TPForce*>{JointOf<TPJoint>(m, "Hinge")}));
  // Joints with coordinates are coordinate elements after the bodies.
  size_t withCoordinates = 0;
  for (TPElement* e : m.PCoorElemList) withCoordinates += dynamic_cast<TPJoint*>(e) ? 1 : 0;
  EXPECT_EQ(withCoordinates, 4u);
  EXPECT_EQ(JointOf<TPJoint>(m, "Ball")->CoordSize, 0);
  EXPECT_EQ(JointOf<TPJoint>(m, "Hinge")->CoordSize, 1);
  EXPECT_EQ(cyl->CoordSize, 2);
  EXPECT_TRUE(MainObject->CanParallel(true)) << Reasons(MainObject->ModelPath);
}

// The penalty constants: (2 pi f)^2 m with the larger main-parent mass (1
// for massless bodies) and the damping 2 beta sqrt(k m); the joint's own
// point-point stiffness replaces them.
TEST_F(PJoints, PenaltyConstantsFollowTheFrequencyTheDampingRatioAndTheLargerMass) {
  struct TCase {
    double m1, m2, f, beta;
  } cases[] = {{2, 5, 500, 0.5}, {0, 0, 500, 0.5}, {3, 1, 200, 0.2}};
  int k = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(k);
    PPFrequency = c.f;
    PPDampingRatio = c.beta;
    const std::string text = Header + Body("A", c.m1, 0.1) + Body("B", c.m2, 0.2) + Hinge("H1", "Base0", "A", 0, 0) +
                             Hinge("H2", "A", "B", 0.5, 0) + "with end;\n";
    TPZQObject& m = Build("penalty" + std::to_string(k++), text);
    auto* j = JointOf<TPRotationalJoint>(m, "H2");
    ASSERT_NE(j, nullptr);
    double mass = std::max(c.m1, c.m2);
    if (mass == 0) mass = 1;
    const double kL = std::pow(TwoPi * c.f, 2) * mass;
    EXPECT_NEAR(j->cStiffL, kL, 1e-9 * kL);
    EXPECT_NEAR(j->cDissL, c.beta * 2 * std::sqrt(kL * mass), 1e-9 * kL);
    EXPECT_GT(j->cStiffA, 0);
    if (c.m1 == 0 && c.m2 == 0) {
      EXPECT_NEAR(j->cStiffL, 9.8696044e6, 1);
      EXPECT_NEAR(j->cDissL, 3141.5927, 1e-3);
    }
    MainObject->FreeObject();
  }
  // Own stiffness.
  const std::string text = Header + Body("A", 2, 0.1) + Hinge("H1", "Base0", "A", 0, 0) + "with end;\n";
  TPZQObject& m = Build("own", text);
  auto* j = JointOf<TPRotationalJoint>(m, "H1");
  ASSERT_NE(j, nullptr);
  j->SimJoint->ppStiffness = 123;
  j->SimJoint->ppDamping = 4;
  j->SimJoint->ppAStiffness = 56;
  j->SimJoint->ppADamping = 7;
  j->Init();
  EXPECT_EQ(j->cStiffL, 123);
  EXPECT_EQ(j->cDissL, 4);
  EXPECT_EQ(j->cStiffA, 56);
  EXPECT_EQ(j->cDissA, 7);
}

// The run's stiffness type sets the joints' own penalty coefficients from
// the larger (type 0) or the smaller (type 1) mass and inertia trace of the
// joint's bodies, the base not counting; the user's values (type 2) stay.
// The element-wise joints take them at their start.
TEST_F(PJoints, TheStiffnessTypeChoosesTheMassOfTheJointsPenalty) {
  PPFrequency = 100;
  PPDampingRatio = 0.3;
  const std::string text = Header + Body("A", 2, 0.1) + Body("B", 8, 0.4) + Hinge("H1", "Base0", "A", 0, 0) +
                           Hinge("H2", "A", "B", 0.5, 0) + "with end;\n";
  TPZQObject& m = Build("stiffnesstype", text);
  auto* h1 = JointOf<TPRotationalJoint>(m, "H1");
  auto* h2 = JointOf<TPRotationalJoint>(m, "H2");
  ASSERT_TRUE(h1 && h2);
  ASSERT_EQ(MainObject->PPJointList, (std::vector<TSimJoint*>{h1->SimJoint, h2->SimJoint}));
  const double w2 = std::pow(TwoPi * 100, 2);
  struct TCase {
    int Type;
    double m1, J1, m2, J2;  // the masses and traces for H1 and H2
  } cases[] = {{0, 2, 0.3, 8, 1.2}, {1, 2, 0.3, 2, 0.3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    PPStiffnessType = uint8_t(c.Type);
    MainObject->UpdatePPStiffness();
    for (auto [j, mass, trace] : {std::tuple{h1, c.m1, c.J1}, std::tuple{h2, c.m2, c.J2}}) {
      SCOPED_TRACE(j->PParentName());
      j->Init();
      EXPECT_NEAR(j->SimJoint->ppStiffness, w2 * mass, 1e-9 * w2 * mass);
      EXPECT_NEAR(j->cStiffL, w2 * mass, 1e-9 * w2 * mass);
      EXPECT_NEAR(j->cDissL, 2 * 0.3 * std::sqrt(w2 * mass * mass), 1e-9 * w2);
      EXPECT_NEAR(j->cStiffA, w2 * trace, 1e-9 * w2);
      EXPECT_NEAR(j->cDissA, 2 * 0.3 * std::sqrt(w2 * trace * trace), 1e-9 * w2);
    }
  }
  // The user's values.
  h2->SimJoint->ppStiffness = 1234;
  h2->SimJoint->ppDamping = 5;
  h2->SimJoint->ppAStiffness = 67;
  h2->SimJoint->ppADamping = 8;
  PPStiffnessType = 2;
  MainObject->UpdatePPStiffness();
  h2->Init();
  EXPECT_EQ(h2->cStiffL, 1234);
  EXPECT_EQ(h2->cDissL, 5);
  EXPECT_EQ(h2->cStiffA, 67);
  EXPECT_EQ(h2->cDissA, 8);
  MainObject->FreeObject();
  // A body fixed rigidly to another: their joint keeps no stiffness; one to
  // the base does.
  const std::string fixed = Header + Body("A", 2, 0.1) + Body("B", 8, 0.4) + Body("C", 1, 0.1) +
                            Hinge("H1", "Base0", "A", 0, 0) + General("Fix", "A", "B", {Et("tc", "ex=0.5; ey=0; ez=0;")}) +
                            General("Ground", "Base0", "C", {Et("tc", "ex=0; ey=1; ez=0;")}) + "with end;\n";
  Build("fixedbodies", fixed);
  std::vector<std::string> names;
  for (TSimJoint* j : MainObject->PPJointList) names.push_back(j->jdata->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"H1", "Ground"}));
}

// For every joint kind, at a state off the joint's constraint, the coupling
// product that the conjugate gradients use equals J11 times the other
// body's vector, both ways (the Cardan joint here without joint forces,
// whose terms are in its diagonal block only).
TEST_F(PJoints, TheCouplingProductOfEveryKindIsTheBlockTimesTheOtherVector) {
  const std::string text =
      Header + Body("A", 1, 0.1) + Body("B", 2, 0.2) + Body("C", 1.5, 0.1) + Body("D", 1, 0.3) + Body("E", 1, 0.1) +
      General("Ball", "Base0", "A",
              {Et("tc", "ex=1; ey=0; ez=0;"), Et("rv", "ex=1; ey=0; ez=0;"), Et("rv", "ex=0; ey=1; ez=0;"),
               Et("rv", "ex=0; ey=0; ez=1;")}) +
      Hinge("Hinge", "A", "B", 0.5, 10) +
      General("Slide", "B", "C", {Et("tc", "ex=0.3; ey=0; ez=0;"), Et("tv", "ex=0.6; ey=0; ez=0.8;", 0.1, "type=expression;\n  expression=-100*x-2*v; ")}) +
      General("Cyl", "C", "D", {Et("tv", "ex=0; ey=0; ez=1;", 0.1), Et("rv", "ex=0; ey=0; ez=1;", 20)}) +
      Hinge("Hinge2", "D", "E", 0.2, 0) + Body("F", 1.2, 0.1) + Body("G", 0.8, 0.1) +
      General("Cardan", "E", "F", {Et("tc", "ex=0.1; ey=0; ez=0;"), Et("rv", "ex=0; ey=1; ez=0;", 5), Et("rv", "ex=0; ey=0; ez=1;", -5)}) +
      General("Planar", "F", "G", {Et("tc", "ex=0.2; ey=0; ez=0;"), Et("tv", "ex=1; ey=0; ez=0;", 0.1), Et("tv", "ex=0; ey=1; ez=0;", 0.05)}) +
      "with end;\n";
  TPZQObject& m = Build("coupling", text);
  ASSERT_NE(JointOf<TPCardanJoint>(m, "Cardan"), nullptr);
  ASSERT_NE(JointOf<TPGeneralJoint>(m, "Planar"), nullptr);
  MainObject->SimulationStarts(true);
  TTreeInfo* T = GetTreeInfo(1);
  ASSERT_NE(T, nullptr);
  T->Set_GAlpha(0.01);
  T->Set_GAlpha2(0.0001);
  // Move and turn the bodies a little off the joints.
  int b = 0;
  for (TPCustomInertElement* e : m.PBodyList) {
    auto* p = dynamic_cast<TPBody*>(e);
    ASSERT_NE(p, nullptr);
    ++b;
    p->PX = p->X;
    p->PV = p->V;
    p->PX[0] += 0.003 * b;
    p->PX[2] -= 0.002 * b;
    p->PX[4] += 0.01 * b;
    p->PV[1] += 0.1 * b;
    p->PV[5] -= 0.05;
    p->PA.assign(p->PA.size(), 0.0);
    p->ComputeKinematics();
  }
  ASSERT_EQ(m.PJointList.size(), 7u);
  for (TPForce* f : m.PJointList) {
    auto* j = dynamic_cast<TPJoint*>(f);
    SCOPED_TRACE(j->PParentName());
    j->ComputeForces();
    ASSERT_TRUE(j->PBody1 || j->PBody2);
    for (int side = 1; side <= 2; ++side) {
      TPCustomBody* own = side == 1 ? j->PBody1 : j->PBody2;
      TPCustomBody* other = side == 1 ? j->PBody2 : j->PBody1;
      if (!own || !other) continue;
      for (bool transpose : {false, true}) {
        auto& d = transpose ? other->LU_TR : other->LTD;
        d.resize(6);
        for (int i = 0; i < 6; ++i) d[size_t(i)] = std::sin(1.7 * (i + 1) + side + transpose);
        double dir[6] = {0, 0, 0, 0, 0, 0};
        ASSERT_TRUE(j->MultByJacobian(*own, dir, transpose));
        const TJacobiBlock& J = j->SimForce->J11;
        const TVector3 D1(d[0], d[1], d[2]), D2(d[3], d[4], d[5]);
        const TVector3 t = J[1][1].mul_v(D1, transpose).add(J[transpose ? 2 : 1][transpose ? 1 : 2].mul_v(D2, transpose));
        const TVector3 r = J[transpose ? 1 : 2][transpose ? 2 : 1].mul_v(D1, transpose).add(J[2][2].mul_v(D2, transpose));
        const double scale = J[1][1]._[1][1] + J[2][2].Trace();
        for (int i = 0; i < 3; ++i) {
          EXPECT_NEAR(-dir[i], t[i + 1], 1e-12 * scale) << "row " << i << " side " << side;
          EXPECT_NEAR(-dir[i + 3], r[i + 1], 1e-12 * scale) << "row " << i + 3 << " side " << side;
        }
      }
    }
  }
  MainObject->SimulationStarts(false);
}

// A planar chain of five links of 0.2 m on rotational joints about y,
// hanging from the base and released under gravity.
std::string FiveLinkChain() {
  std::string s = Header;
  const char* names[] = {"L1", "L2", "L3", "L4", "L5"};
  const double angles[] = {20, 5, -5, 5, 0};
  const double masses[] = {1, 1, 1, 1, 1};
  for (int i = 0; i < 5; ++i) s += Body(names[i], masses[i], 0.004 * masses[i], 0.1);
  for (int i = 0; i < 5; ++i)
    s += Hinge("J" + std::to_string(i + 1), i == 0 ? "Base0" : names[i - 1], names[i], i == 0 ? 0 : 0.2, angles[i]);
  return s + "with end;\n";
}

// The largest gap between the two points of a joint and the largest
// distance between the bodies' origins as the element-wise run has them
// and as the chain's closed-form kinematics places them from the joint
// coordinates written into the subsystem, over every step of a run.
// Coordinate c (from 1) of a frame of n coordinates carried to the time t
// near the frame's own time by its velocity and acceleration (the two runs
// end their output steps at different times).
double AtTime(const std::vector<double>& Frame, int n, int c, double t) {
  const double dt = t - Frame[0];
  return Frame[size_t(c)] + dt * Frame[size_t(n + c)] + dt * dt / 2 * Frame[size_t(2 * n + c)];
}

struct TChainWatch {
  double Gap = 0, Placement = 0;
  int Steps = 0;
};

TEST_F(PJoints, AFiveLinkChainSwingsAsUnderTheTreeParkStep) {
  const fs::path dir = ModelDir("chain", FiveLinkChain(), false);
  PPFrequency = 2000;
  TChainWatch watch;
  const auto stepEnd = RunModelPasses.StepEnd;
  RunModelPasses.StepEnd = [&] {
    stepEnd();
    TPZQObject* m = MainObject->ParallelModel();
    if (!m || SolverMode != ElementParallelSolverMode) return;
    ++watch.Steps;
    for (TPForce* f : m->PJointList) {
      auto* j = dynamic_cast<TPJoint*>(f);
      watch.Gap = std::max(watch.Gap, j->r2.sub(j->r1).abs());
    }
    TSimSubsystem* ss = GetSimSubsystem(1);
    TVector3 p(0.0);
    double phi = 0;
    for (int i = 0; i < 5; ++i) {
      phi += ss->xss[1][i + 1];
      auto* b = dynamic_cast<TPBody*>(m->PBodyList[size_t(i)]);
      watch.Placement = std::max(watch.Placement, b->SimBody->GetRi0Body().sub(p).abs());
      p.is_self_add(TVector3(0.2 * std::cos(phi), 0, -0.2 * std::sin(phi)));
    }
  };
  std::vector<std::vector<double>> runs[2];
  const char* methods[2] = {"pp", "park"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(methods[k]);
    std::string summary;
    // The element-wise step controls its error on every body coordinate and
    // needs the tighter tolerance for the same accuracy of the angles.
    ASSERT_EQ(fixtures::RunDirectory(dir, methods[k], k == 0 ? 1e-13 : 1e-12, 1.0, 0.01, summary), 0) << summary;
    runs[k] = fixtures::Frames(dir / "Model.xva", 5);
    ASSERT_GE(runs[k].size(), 100u) << summary;
  }
  EXPECT_GT(watch.Steps, 100);
  EXPECT_LT(watch.Gap, 1e-5);
  EXPECT_LT(watch.Placement, 1e-5);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  double largest = 0;
  for (size_t i = 0; i < runs[0].size(); ++i)
    for (int c = 1; c <= 5; ++c) {
      EXPECT_NEAR(runs[0][i][size_t(c)], AtTime(runs[1][i], 5, c, runs[0][i][0]), 1e-4)
          << "joint " << c << " at " << runs[0][i][0];
      largest = std::max(largest, std::fabs(runs[0][i][size_t(c)] - runs[0][0][size_t(c)]));
    }
  // The chain does move.
  EXPECT_GT(largest, 0.3);
}

// The crank-slider sample (a loop closed by a cut joint) under both Park
// steps: the crank angle and the slider agree.
TEST_F(PJoints, TheCrankSliderSampleRunsAsUnderTheTreeParkStep) {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "CrankSliderModel" / "input.dat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path dir = ModelDir("crank", text, false);
  PPFrequency = 2000;
  std::vector<std::vector<double>> runs[2];
  const char* methods[2] = {"pp", "park"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(methods[k]);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, methods[k], 1e-12, 1.0, 0.01, summary), 0) << summary;
    const std::vector<double> f = fixtures::DoubleResults(dir / "Model.xva");
    size_t stride = 0;
    for (size_t s : {size_t(13), size_t(19)})
      if (f.size() % s == 0 && f.size() >= 2 * s && std::fabs(f[s] - f[0] - 0.01) < 0.005) stride = s;
    ASSERT_NE(stride, 0u) << f.size();
    for (size_t i = 0; i + stride <= f.size(); i += stride) runs[k].emplace_back(f.begin() + long(i), f.begin() + long(i + 13));
    ASSERT_GE(runs[k].size(), 100u) << summary;
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) {
    const double t = runs[0][i][0];
    EXPECT_NEAR(runs[0][i][1], AtTime(runs[1][i], 4, 1, t), 1e-4) << "crank at " << t;
    EXPECT_NEAR(runs[0][i][2], AtTime(runs[1][i], 4, 2, t), 1e-4) << "rod at " << t;
    EXPECT_NEAR(runs[0][i][3], AtTime(runs[1][i], 4, 3, t), 1e-4) << "slider at " << t;
  }
}

const std::string FreeHeader = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
)";

// A joint of one rotation about (ex, ey, ez) with a constant torque.
std::string DrivenHinge(const std::string& Name, const std::string& B1, const std::string& B2, const std::string& Axis,
                        double Torque) {
  return General(Name, B1, B2,
                 {Et("rv", Axis, 0, "type=expression;\n  expression=" + std::to_string(Torque) + "; ")});
}

// The steps of a method-9 run of the model in Dir: Watch sees the element
// model after every step end.
void RunWatched(const fs::path& Dir, double Tolerance, double EndTime, const std::function<void(TPZQObject&)>& Watch,
                std::string& Summary) {
  const auto stepEnd = RunModelPasses.StepEnd;
  RunModelPasses.StepEnd = [&] {
    stepEnd();
    if (TPZQObject* m = MainObject->ParallelModel(); m && SolverMode == ElementParallelSolverMode) Watch(*m);
  };
  EXPECT_EQ(fixtures::RunDirectory(Dir, "pp", Tolerance, EndTime, 0.01, Summary), 0) << Summary;
  RunModelPasses.StepEnd = stepEnd;
}

// A body spun about its axis by a constant torque turns through four
// revolutions: the joint angle counts on beyond 2 pi, continuous, as the
// closed form T t^2 / (2 J).
TEST_F(PJoints, ARotationalJointCountsWholeTurns) {
  const std::string text = FreeHeader + Body("S", 1, 0.1) + DrivenHinge("H", "Base0", "S", "ex=1; ey=0; ez=0;", 5) +
                           "with end;\n";
  const fs::path dir = ModelDir("turns", text, false);
  std::string summary;
  int steps = 0;
  RunWatched(dir, 1e-9, 1.0, [&](TPZQObject&) { ++steps; }, summary);
  const auto frames = fixtures::Frames(dir / "Model.xva", 1);
  ASSERT_GE(frames.size(), 100u) << summary;
  double previous = 0;
  for (const auto& f : frames) {
    EXPECT_NEAR(f[1], 25 * f[0] * f[0], 1e-4 * std::max(1.0, f[1])) << "at " << f[0];
    EXPECT_NEAR(f[2], 50 * f[0], 1e-4 * std::max(1.0, f[2])) << "at " << f[0];
    EXPECT_GE(f[1], previous);
    previous = f[1];
  }
  EXPECT_GT(frames.back()[1], 3 * TwoPi);
  EXPECT_GT(steps, 100);
}

// Two shafts on hinges to the base, 30 degrees apart, joined at the origin
// by a Hooke's joint (or a constant-velocity joint), the first driven by a
// constant torque.
std::string Shafts(const std::string& Coupling) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const std::string axis2 = "ex=" + std::to_string(c) + "; ey=0; ez=" + std::to_string(s) + ";";
  return FreeHeader + Body("S1", 1, 0.1) + Body("S2", 1, 0.1) +
         DrivenHinge("H1", "Base0", "S1", "ex=1; ey=0; ez=0;", 0.5) +
         General("H2", "Base0", "S2", {Et("rv", axis2)}) + Coupling + "with end;\n";
}

// The output shaft of a Hooke's joint at 30 degrees turns at
// cos b / (1 - sin^2 b cos^2 q) times the input speed, q the input angle
// from the position where the input yoke lies in the shafts' plane (here the
// yoke starts across it, along y).
TEST_F(PJoints, AHookesJointTurnsTheOutputShaftByTheClosedForm) {
  const double b = M_PI / 6;
  const std::string cross = "ex=" + std::to_string(-std::sin(b)) + "; ey=0; ez=" + std::to_string(std::cos(b)) + ";";
  const std::string text =
      Shafts(General("U", "S1", "S2", {Et("rv", "ex=0; ey=1; ez=0;"), Et("rv", cross)}));
  const fs::path dir = ModelDir("hooke", text, false);
  ASSERT_TRUE(Open(dir)) << Shown();
  MainObject->CreateParallelModel();
  ASSERT_NE(JointOf<TPCardanJoint>(*MainObject->ParallelModel(), "U"), nullptr);
  MainObject->FreeObject();
  std::string summary;
  int checked = 0;
  double largestAngle = 0;
  const TVector3 a2(std::cos(b), 0, std::sin(b));
  RunWatched(dir, 1e-9, 2.0, [&](TPZQObject& m) {
    auto* h1 = JointOf<TPRotationalJoint>(m, "H1");
    auto* u = JointOf<TPCardanJoint>(m, "U");
    ASSERT_TRUE(h1 && u);
    const double w1 = h1->SimBody2->GetOmi0Body()[1];
    auto* h2 = JointOf<TPRotationalJoint>(m, "H2");
    const double w2 = h2->SimBody2->GetOmi0Body().mul(a2);
    if (w1 < 0.1) return;
    const double q = h1->LocalX + M_PI / 2;
    const double expected = std::cos(b) / (1 - std::pow(std::sin(b) * std::cos(q), 2));
    EXPECT_NEAR(w2 / w1, expected, 1e-4) << "at input angle " << h1->LocalX;
    ++checked;
    largestAngle = std::max(largestAngle, h1->LocalX);
  }, summary);
  EXPECT_GT(checked, 100) << summary;
  EXPECT_GT(largestAngle, M_PI);
}

// A constant-velocity joint whose angular constraint holds (value and rate
// zero) gives only the spherical joint's forces; twisted about its
// constraint direction, it adds a torque against the twist.
TEST_F(PJoints, AConstantVelocityJointAddsATorqueOnlyAgainstItsTwist) {
  const double b = M_PI / 6;
  const std::string text = Shafts(
      "with joint1; name=\"CV\"; type=convel; bd1=\"S1\"; bd2=\"S2\"; \n  with convel;\n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1x=1; e1y=0; e1z=0; e2x=" +
      std::to_string(std::cos(b)) + "; e2y=0; e2z=" + std::to_string(std::sin(b)) + "; \n");
  TPZQObject& m = Build("cv", text);
  auto* cv = JointOf<TPConVelJoint>(m, "CV");
  ASSERT_NE(cv, nullptr);
  ASSERT_NE(cv->SimConVel, nullptr);
  m.SimulationStarts();
  TTreeInfo* T = GetTreeInfo(1);
  T->Set_GAlpha(0.01);
  T->Set_GAlpha2(0.0001);
  for (TPCustomInertElement* e : m.PBodyList) {
    e->X2PX();
    e->PA.assign(e->PA.size(), 0.0);
    e->ComputeKinematics();
  }
  cv->ComputeForces();
  EXPECT_NEAR(cv->SimConVel->LocalConstraints[1][4], 0, 1e-12);
  EXPECT_LT(cv->Moment2.sub(cv->r2.x(cv->Force2)).abs(), 1e-9 * cv->cStiffA);
  // Twist the second shaft about the constraint direction.
  const TVector3 E = cv->SimConVel->E.Normalized();
  auto* s2 = dynamic_cast<TPBody*>(cv->PBody2);
  ASSERT_NE(s2, nullptr);
  numerics::TDoubleArray q(s2->PX.begin(), s2->PX.end());
  const TVector3 dphi = E.mul_r(1e-3);
  s2->DX.assign(s2->DX.size(), 0.0);
  for (int i = 0; i < 4; ++i) s2->PX[size_t(3 + i)] = q[size_t(3 + i)];
  {
    // Small rotation of the Euler parameters: q' = q + E(q)^T dphi / 2.
    const double q0 = q[3], q1 = q[4], q2 = q[5], q3 = q[6];
    const double x = dphi[1], y = dphi[2], z = dphi[3];
    s2->PX[3] += 0.5 * (-q1 * x - q2 * y - q3 * z);
    s2->PX[4] += 0.5 * (q0 * x + q3 * y - q2 * z);
    s2->PX[5] += 0.5 * (-q3 * x + q0 * y + q1 * z);
    s2->PX[6] += 0.5 * (q2 * x - q1 * y + q0 * z);
  }
  s2->ComputeKinematics();
  cv->ComputeForces();
  const TVector3 T2 = cv->Moment2.sub(cv->r2.x(cv->Force2));
  EXPECT_GT(T2.abs(), 0);
  EXPECT_NEAR(std::fabs(T2.Normalized().mul(E)), 1, 1e-4);
  EXPECT_LT(T2.mul(dphi), 0);
  EXPECT_NEAR(cv->Moment1.add(cv->Moment2).abs(), 0, 1e-9 * T2.abs());
}

// A joint the element-wise solver cannot represent is refused before the
// run, with its reason and its name in "PPark.txt"; the model object is not
// built with it.
TEST_F(PJoints, JointsTheSolverCannotRepresentAreRefusedWithTheirReason) {
  struct TCase {
    std::string Name, Joint;
    int Reason;
  } cases[] = {
      {"Parallel", General("Parallel", "Base0", "A",
                           {Et("rv", "ex=0; ey=1; ez=0;"), Et("rc", "ex=0; ey=0; ez=1;"), Et("rv", "ex=0; ey=1; ez=0;")}),
       3462},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = Header + Body("A", 1, 0.1) + c.Joint + "with end;\n";
    TPZQObject& m = Build("refused" + c.Name, text);
    TSimJoint* j = nullptr;
    for (int k = 0; k < MainObject->JointCount(); ++k)
      if (MainObject->GetSimJoint(k)->jdata->Name() == c.Name) j = MainObject->GetSimJoint(k);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(PJointRefusal(*j, true), c.Reason);
    for (TPForce* f : m.PJointList) EXPECT_NE(dynamic_cast<TPJoint*>(f)->SimJoint, j);
    EXPECT_FALSE(MainObject->CanParallel(true));
    const std::string reasons = Reasons(MainObject->ModelPath);
    EXPECT_NE(reasons.find(base::LocalisedStrings(c.Reason)), std::string::npos) << reasons;
    EXPECT_NE(reasons.find(c.Name), std::string::npos) << reasons;
    MainObject->FreeObject();
  }
  // A joint of a kind without a cut constraint (here fictitious, six
  // freedoms, not a ball) has no general joint: refused, and no element.
  model::TJoint fict(nullptr);
  fict.SetElementType(model::jtFictitious);
  TSimJoint sj;
  sj.jdata = &fict;
  EXPECT_EQ(PJointRefusal(sj, true), 3461);
  TPZQObject empty(true);
  EXPECT_EQ(MakePJoint(sj, empty), nullptr);
  EXPECT_EQ(TPGeneralJoint::MakeCut(sj), nullptr);
  // A rod that the tree passes reversed: its constraint would take the
  // bodies in input order against the tree's.
  model::TJoint rod(nullptr);
  rod.SetElementType(model::jtRod);
  rod.direction = -1;
  sj.jdata = &rod;
  EXPECT_EQ(PJointRefusal(sj, true), 3463);
  EXPECT_EQ(MakePJoint(sj, empty), nullptr);
  rod.direction = 1;
  EXPECT_EQ(PJointRefusal(sj, true), 0);
}

// A joint whose first body is the moving one is reversed in the tree: its
// general joint keeps the bodies in input order and its coordinates
// reversed and negated, and puts the input joint's coordinates back into the
// subsystem.
TEST_F(PJoints, AReversedGeneralJointPutsTheInputCoordinatesBack) {
  const std::string text = Header + Body("A", 2, 0.1) +
                           General("Slide", "A", "Base0",
                                   {Et("tv", "ex=1; ey=0; ez=0;", 0.5), Et("tv", "ex=0; ey=1; ez=0;", 0.2)}) +
                           "with end;\n";
  TPZQObject& m = Build("reversed", text);
  TSimJoint* sj = MainObject->GetSimJoint(0);
  ASSERT_NE(sj, nullptr);
  ASSERT_EQ(sj->jdata->direction, -1);
  EXPECT_EQ(PJointRefusal(*sj, true), 0);
  EXPECT_TRUE(MainObject->CanParallel(true));
  TSimCutJoint* cut = TPGeneralJoint::MakeCut(*sj);
  ASSERT_NE(cut, nullptr);
  // The constraint takes the bodies as the tree passes the joint.
  EXPECT_EQ(cut->ibody1, 0);
  EXPECT_EQ(cut->SimBody2, dynamic_cast<TPBody*>(m.PBodyList[0])->SimBody);
  TPGeneralJoint j(sj, &m, cut);
  EXPECT_TRUE(j.Reversed());
  ASSERT_EQ(m.GJReverseList.size(), 2u);
  EXPECT_EQ(m.GJReverseList.back(), &j);
  EXPECT_EQ(j.CoordSize, 2);
  EXPECT_EQ(j.SimBody1, dynamic_cast<TPBody*>(m.PBodyList[0])->SimBody);
  EXPECT_EQ(j.SimBody2, nullptr);
  j.SimulationStarts();
  TSimSubsystem* ss = GetSimSubsystem(sj->jSubs);
  const int i0 = sj->sCoorIndex + 1;
  // Element coordinate k is the negated subsystem coordinate n - 1 - k.
  EXPECT_DOUBLE_EQ(j.X[0], -ss->xss[1][i0 + 1]);
  EXPECT_DOUBLE_EQ(j.X[1], -ss->xss[1][i0]);
  j.X[0] = -0.3;
  j.X[1] = -0.7;
  j.V[0] = 2;
  j.V[1] = -1;
  m.GJReverseList = {&j};
  m.CoordTransformBack();
  EXPECT_DOUBLE_EQ(ss->xss[1][i0], 0.7);
  EXPECT_DOUBLE_EQ(ss->xss[1][i0 + 1], 0.3);
  EXPECT_DOUBLE_EQ(ss->xss[2][i0], 1);
  EXPECT_DOUBLE_EQ(ss->xss[2][i0 + 1], -2);
  m.GJReverseList.clear();
}

// A joint force acts along the joint's coordinate with its value and its
// step-weighted stiffness; disabled, it adds neither force nor stiffness, on
// every joint with coordinates (the translational joint too).
TEST_F(PJoints, ADisabledJointForceAddsNeitherForceNorStiffness) {
  const std::string law = "type=expression;\n  expression=-100*x-2*v; ";
  const std::string text = Header + Body("A", 1, 0.1) + Body("B", 2, 0.2) +
                           General("Turn", "Base0", "A", {Et("rv", "ex=0; ey=1; ez=0;", 10, law)}) +
                           General("Push", "A", "B", {Et("tc", "ex=0.3; ey=0; ez=0;"), Et("tv", "ex=1; ey=0; ez=0;", 0.1, law)}) +
                           "with end;\n";
  TPZQObject& m = Build("disabled", text);
  MainObject->SimulationStarts(true);
  // The joint forces read the coordinates the joints give them in the
  // element-parallel solver mode.
  const int mode = SolverMode;
  SolverMode = ElementParallelSolverMode;
  TTreeInfo* T = GetTreeInfo(1);
  const double g1 = 0.01, g2 = 0.0001;
  T->Set_GAlpha(g1);
  T->Set_GAlpha2(g2);
  for (TPCustomInertElement* e : m.PBodyList) {
    e->X2PX();
    e->PA.assign(e->PA.size(), 0.0);
    e->ComputeKinematics();
  }
  auto* turn = JointOf<TPRotationalJoint>(m, "Turn");
  auto* push = JointOf<TPTranslationalJoint>(m, "Push");
  ASSERT_TRUE(turn && push);
  for (TP1DOFJoint* j : {static_cast<TP1DOFJoint*>(turn), static_cast<TP1DOFJoint*>(push)}) {
    SCOPED_TRACE(j->PParentName());
    ASSERT_NE(j->JointForce, nullptr);
    const bool rotational = j == turn;
    // The load along the coordinate: the force along the axis, or the
    // torque about it beside the point spring's moment.
    auto along = [&] {
      return rotational ? j->Moment2.sub(j->r2.x(j->Force2)).mul(j->e10) : j->Force2.mul(j->e10);
    };
    // The stiffness along the coordinate in the block.
    auto stiffness = [&] {
      const TJacobiBlock& J = j->SimForce->J11;
      if (rotational) return J[2][2].mul_v(j->e10).mul(j->e10);
      return J[1][1].mul_v(j->e10).mul(j->e10);
    };
    j->JointForce->SetEnabled(true);
    j->ComputeForces();
    const double value = -100 * j->LocalX - 2 * j->LocalV;
    EXPECT_NE(value, 0);
    EXPECT_NEAR(along(), value, 1e-9);
    EXPECT_NEAR(j->JacobianFactor, 2 * g1 + 100 * g2, 1e-9);
    EXPECT_NEAR(stiffness(), 2 * g1 + 100 * g2, 1e-9);
    j->JointForce->SetEnabled(false);
    j->ComputeForces();
    EXPECT_NEAR(along(), 0, 1e-9);
    EXPECT_EQ(j->JacobianFactor, 0);
    EXPECT_NEAR(stiffness(), 0, 1e-9);
  }
  SolverMode = mode;
  MainObject->SimulationStarts(false);
}

// The reference vectors of an axis: e x z, and e x y for an axis within
// about 6 degrees of z (|e x z| below 0.1).
TEST_F(PJoints, AnAxisNearZTakesItsReferenceVectorsFromY) {
  struct TCase {
    double angle;  // of the axis from z, degrees, in the x-z plane
    bool fromY;
  } cases[] = {{0, true}, {5, true}, {5.7, true}, {5.8, false}, {30, false}, {90, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.angle);
    const double a = c.angle * M_PI / 180;
    const std::string axis = "ex=" + std::to_string(std::sin(a)) + "; ey=0; ez=" + std::to_string(std::cos(a)) + ";";
    const std::string text = Header + Body("A", 1, 0.1) + General("H", "Base0", "A", {Et("rv", axis)}) + "with end;\n";
    TPZQObject& m = Build("axis" + std::to_string(int(c.angle * 100)), text);
    auto* j = JointOf<TPRotationalJoint>(m, "H");
    ASSERT_NE(j, nullptr);
    const TVector3 e(std::sin(a), 0, std::cos(a));
    EXPECT_NEAR(j->e1.sub(e).abs(), 0, 1e-5);
    const TVector3 t = e.x(c.fromY ? TVector3(0, 1, 0) : TVector3(0, 0, 1)).Normalized();
    EXPECT_NEAR(j->t11.sub(t).abs(), 0, 1e-5);
    EXPECT_NEAR(j->t12.sub(e.x(t)).abs(), 0, 1e-5);
    MainObject->FreeObject();
  }
}

// A body on a cylindrical joint along z falls under gravity and turns under
// a constant torque about the axis: z0 - g t^2 / 2 and a0 + T t^2 / (2 J),
// written into the subsystem in the input joint's order (translation or
// rotation first).
TEST_F(PJoints, ACylindricalJointSlidesAndTurnsInTheInputOrder) {
  const std::string slide = Et("tv", "ex=0; ey=0; ez=1;", 0.4);
  const std::string turn = Et("rv", "ex=0; ey=0; ez=1;", 30, "type=expression;\n  expression=0.2; ");
  for (bool translationFirst : {true, false}) {
    SCOPED_TRACE(translationFirst);
    const std::string text = Header + Body("A", 2, 0.1) +
                             General("Cyl", "Base0", "A", translationFirst ? std::vector<std::string>{slide, turn}
                                                                          : std::vector<std::string>{turn, slide}) +
                             "with end;\n";
    const fs::path dir = ModelDir(translationFirst ? "cylTR" : "cylRT", text, false);
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, "pp", 1e-9, 0.5, 0.01, summary), 0) << summary;
    const auto frames = fixtures::Frames(dir / "Model.xva", 2);
    ASSERT_GE(frames.size(), 40u) << summary;
    const size_t z = translationFirst ? 1 : 2, a = translationFirst ? 2 : 1;
    for (const auto& f : frames) {
      const double t = f[0];
      EXPECT_NEAR(f[z], 0.4 - 9.81 * t * t / 2, 1e-6) << "at " << t;
      EXPECT_NEAR(f[a], 30 * M_PI / 180 + 0.2 * t * t / (2 * 0.1), 1e-6) << "at " << t;
      EXPECT_NEAR(f[z + 2], -9.81 * t, 1e-6) << "at " << t;
      EXPECT_NEAR(f[a + 2], 0.2 * t / 0.1, 1e-6) << "at " << t;
    }
  }
}

// A hinge whose first body is the moving link is reversed in the tree: the
// element swaps its bodies, counts the coordinate as the subsystem does and
// swings as the tree step has it.
TEST_F(PJoints, AReversedHingeSwapsItsBodiesAndSwingsAsUnderTheTreeParkStep) {
  const std::string text = Header + Body("L1", 1, 0.004, 0.1) + Hinge("J1", "L1", "Base0", 0.05, 30) + "with end;\n";
  TPZQObject& m = Build("reversedhinge", text);
  auto* j = JointOf<TPRotationalJoint>(m, "J1");
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(j->InpJoint->direction, -1);
  EXPECT_EQ(j->SimBody1, nullptr);
  EXPECT_EQ(j->SimBody2, dynamic_cast<TPBody*>(m.PBodyList[0])->SimBody);
  EXPECT_EQ(j->CoordinateSign(), -1);
  EXPECT_TRUE(MainObject->CanParallel(true));
  const fs::path dir = MainObject->ModelPath;
  MainObject->FreeObject();
  std::vector<std::vector<double>> runs[2];
  ASSERT_NO_FATAL_FAILURE(RunBothParkSteps(dir, 1, runs));
  for (size_t i = 0; i < runs[0].size(); ++i)
    EXPECT_NEAR(runs[0][i][1], AtTime(runs[1][i], 1, 1, runs[0][i][0]), 1e-4) << "at " << runs[0][i][0];
  EXPECT_LT(runs[0].back()[1], -1);
}

// A bob on a rod of length 1 to the base (a free body whose rod is its
// general joint, with a rod cut constraint): at every step the bob stays on
// the rod's sphere and keeps its energy, and it swings through the bottom
// at the quarter period.
TEST_F(PJoints, ABobOnARodSwingsOnItsSphere) {
  const std::string text = fixtures::BobText("1");
  TPZQObject& m = Build("rodmodel", text);
  ASSERT_EQ(m.PJointList.size(), 1u);
  auto* rod = dynamic_cast<TPGeneralJoint*>(m.PJointList[0]);
  ASSERT_NE(rod, nullptr);
  EXPECT_NE(dynamic_cast<TSimCutRod*>(rod->CutSimJoint.get()), nullptr);
  const fs::path dir = MainObject->ModelPath;
  MainObject->FreeObject();
  double gap = 0, energy = 0, lowest = 0;
  int steps = 0;
  std::string summary;
  const double e0 = 9.81 * -std::cos(fixtures::Theta0);
  RunWatched(dir, 1e-9, 0.6, [&](TPZQObject& pm) {
    const TSimCustomBody* b = dynamic_cast<TPBody*>(pm.PBodyList[0])->SimBody;
    const TVector3 r = b->GetRi0Body(), v = b->GetVi0Body();
    gap = std::max(gap, std::fabs(r.abs() - 1));
    energy = std::max(energy, std::fabs(v.abs2() / 2 + 9.81 * r[3] - e0));
    if (r[3] < lowest) lowest = r[3];
    ++steps;
  }, summary);
  EXPECT_GT(steps, 50) << summary;
  EXPECT_LT(gap, 1e-5);
  EXPECT_LT(energy, 1e-4 * 9.81);
  EXPECT_NEAR(lowest, -1, 1e-5);
}

// The bob hung by its rod from a point 0.2 above its centre (inertia 0.05
// about every axis) to the base's point (0.3, 0, 0): the rod's pull turns
// the bob about its centre, and its moment about the global origin is that
// of the bob's point. The run keeps the rod's length and the bob's energy
// (motion, turning and height).
TEST_F(PJoints, ABobHungByAPointAboveItsCentreKeepsItsEnergy) {
  const std::string text = fixtures::BobText("1", 0.3, 0.2, 0.05);
  const double z = -std::cos(fixtures::Theta0) - 0.2;
  const fs::path dir = ModelDir("offsetrod", text, false);
  double gap = 0, energy = 0, turned = 0;
  int steps = 0;
  std::string summary;
  const double e0 = 9.81 * z;
  RunWatched(dir, 1e-9, 0.6, [&](TPZQObject& pm) {
    const TSimCustomBody* b = dynamic_cast<TPBody*>(pm.PBodyList[0])->SimBody;
    const TVector3 r = b->GetRi0Body(), v = b->GetVi0Body(), w = b->GetOmi0Body();
    const TVector3 p = r.add(b->GetAi0Body().mul_v(TVector3(0, 0, 0.2), true));
    gap = std::max(gap, std::fabs(p.sub(TVector3(0.3, 0, 0)).abs() - 1));
    energy = std::max(energy, std::fabs(v.abs2() / 2 + 0.05 * w.abs2() / 2 + 9.81 * r[3] - e0));
    turned = std::max(turned, w.abs());
    ++steps;
  }, summary);
  EXPECT_GT(steps, 50) << summary;
  EXPECT_LT(gap, 1e-5);
  EXPECT_LT(energy, 1e-4 * 9.81);
  EXPECT_GT(turned, 0.1);
}

}  // namespace

namespace {

// A planar double pendulum in the y-z plane: two links of 0.3 m with their
// centres at the middle, on hinges about x, released at 30 and -10 degrees.
std::string PlanarDoublePendulum() {
  std::string s = Header;
  for (const char* name : {"A", "B"})
    s += "with body1; name=\"" + std::string(name) +
         "\"; ppjoint=0; \n  m=1.5; ixx=0.02; ixy=; ixz=; iyy=0.02; iyz=; izz=0.001; rcx=; rcy=0.15; rcz=; \n";
  auto hinge = [](const std::string& n, const std::string& b1, const std::string& b2, double py, double x0) {
    return "with joint1; name=\"" + n + "\"; type=rotat; bd1=\"" + b1 + "\"; bd2=\"" + b2 +
           "\"; \n  with jnt1dof; \n    ro1x=; ro1y=" + std::to_string(py) +
           "; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1x=1; e2x=1; \n  x0=" + std::to_string(x0) + "; \n";
  };
  s += hinge("JA", "Base0", "A", 0, 30) + hinge("JB", "A", "B", 0.3, -10);
  return s + "with end;\n";
}

// The same pendulum made of planar bodies (the element model of a planar
// model) swings as the one made of rigid bodies: the two runs differ only by
// their steps, which the tight tolerance keeps below 1e-6 over 0.3 s.
TEST_F(PJoints, APlanarDoublePendulumOfPlanarBodiesSwingsAsOfRigidBodies) {
  const fs::path dir = ModelDir("planar", PlanarDoublePendulum(), false);
  PPFrequency = 2000;
  std::vector<std::vector<double>> runs[2];
  int planarBodies = 0;
  const auto open = BatchRunHooks.OpenModel;
  const auto stepEnd = RunModelPasses.StepEnd;
  RunModelPasses.StepEnd = [&] {
    stepEnd();
    if (TPZQObject* m = MainObject->ParallelModel())
      for (TPCustomInertElement* e : m->PBodyList) planarBodies += dynamic_cast<TP2DBody*>(e) != nullptr;
  };
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "rigid bodies" : "planar bodies");
    BatchRunHooks.OpenModel = [&, k](const std::string& d, std::string& e) {
      const bool ok = open(d, e);
      if (ok) MainObject->BallastPresent = k == 1;
      return ok;
    };
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(dir, "pp", 1e-15, 0.3, 0.01, summary), 0) << summary;
    runs[k] = fixtures::Frames(dir / "Model.xva", 2);
    ASSERT_GE(runs[k].size(), 30u) << summary;
  }
  EXPECT_GT(planarBodies, 0);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  double moved = 0;
  for (size_t i = 0; i < runs[0].size(); ++i)
    for (int c = 1; c <= 2; ++c) {
      EXPECT_NEAR(runs[1][i][size_t(c)], AtTime(runs[0][i], 2, c, runs[1][i][0]), 1e-6) << c << " at " << runs[1][i][0];
      moved = std::max(moved, std::fabs(runs[0][i][size_t(c)] - runs[0][0][size_t(c)]));
    }
  EXPECT_GT(moved, 0.2);
}

}  // namespace

namespace {

// Joints of two coordinates between the base and a body whose centre lies
// off the joint, each written from the base to the body and the other way
// round (the tree then passes it reversed), with springs on both
// coordinates and start values off zero.
struct TTwoCoordinateJoint {
  std::string Name;
  std::vector<std::string> Ets;
  bool Cardan;
};

std::vector<TTwoCoordinateJoint> TwoCoordinateJoints() {
  const std::string spring = "type=expression;\n  expression=-40*x-0.5*v; ";
  const std::string torsion = "type=expression;\n  expression=-0.3*x-0.01*v; ";
  const double a = M_PI / 6;
  const std::string tilted = "ex=" + std::to_string(std::sin(a)) + "; ey=0; ez=" + std::to_string(std::cos(a)) + ";";
  return {
      {"Cyl", {Et("tc", "ex=0.1; ey=0; ez=0;"), Et("tv", tilted, 0.1, spring), Et("rv", tilted, 20, torsion)}, false},
      {"CylTurnFirst", {Et("rv", tilted, -15, torsion), Et("tv", tilted, -0.05, spring)}, false},
      {"Cardan", {Et("tc", "ex=0.1; ey=0; ez=0;"), Et("rv", "ex=0; ey=1; ez=0;", 10, torsion),
                  Et("rv", "ex=0; ey=0; ez=1;", -20, torsion)}, true},
      {"SkewCardan", {Et("rv", "ex=0; ey=1; ez=0;", 15), Et("rv", "ex=0; ey=0.5; ez=0.8660254;", 25, torsion)}, true},
  };
}

// A body whose centre lies off its origin on a joint "J" of the given
// transformations from the base, or written from the body to the base.
std::string JointToBaseModel(const std::vector<std::string>& Ets, bool Reversed) {
  return Header + Body("A", 2, 0.05, 0.15) + General("J", Reversed ? "A" : "Base0", Reversed ? "Base0" : "A", Ets) +
         "with end;\n";
}

// A joint of two coordinates runs under the element-wise step as under the
// tree Park step whichever way it is written: reversed, the element swaps
// its bodies, takes its axes in the order the tree passes the joint and
// counts its coordinates as the subsystem does.
TEST_F(PJoints, JointsOfTwoCoordinatesRunAsUnderTheTreeParkStepWhicheverWayTheyAreWritten) {
  PPFrequency = 2000;
  for (const TTwoCoordinateJoint& c : TwoCoordinateJoints())
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.Name + (reversed ? " reversed" : ""));
      const std::string text = JointToBaseModel(c.Ets, reversed);
      TPZQObject& m = Build(c.Name + (reversed ? "R" : "F"), text);
      auto* j = JointOf<TPJoint>(m, "J");
      ASSERT_NE(j, nullptr);
      EXPECT_EQ(j->InpJoint->direction, reversed ? -1 : 1);
      if (c.Cardan)
        EXPECT_NE(dynamic_cast<TPCardanJoint*>(j), nullptr);
      else
        EXPECT_NE(dynamic_cast<TPCylindricJoint*>(j), nullptr);
      // The body the tree passes first (here the base) is the first side.
      EXPECT_EQ(j->SimBody1, nullptr);
      EXPECT_EQ(j->SimBody2, dynamic_cast<TPBody*>(m.PBodyList[0])->SimBody);
      EXPECT_TRUE(MainObject->CanParallel(true)) << Reasons(MainObject->ModelPath);
      const fs::path dir = MainObject->ModelPath;
      MainObject->FreeObject();
      std::vector<std::vector<double>> runs[2];
      ASSERT_NO_FATAL_FAILURE(RunBothParkSteps(dir, 2, runs));
      double moved[3] = {0, 0, 0};
      for (size_t i = 0; i < runs[0].size(); ++i)
        for (int q = 1; q <= 2; ++q) {
          EXPECT_NEAR(runs[0][i][size_t(q)], AtTime(runs[1][i], 2, q, runs[0][i][0]), 1e-4)
              << "coordinate " << q << " at " << runs[0][i][0];
          moved[q] = std::max(moved[q], std::fabs(runs[0][i][size_t(q)] - runs[0][0][size_t(q)]));
        }
      // Both coordinates do move.
      EXPECT_GT(moved[1], 0.01);
      EXPECT_GT(moved[2], 0.01);
    }
}

}  // namespace

namespace {

// A constant-velocity joint at the origin between a shaft on a hinge about
// x, driven by a constant torque, and an output shaft 30 degrees off whose
// support holds only the direction of its axis (free translations and the
// turn about the axis: the joint's point spring places it), so that no
// constraint is redundant. The joint's shaft vectors point away from it
// along each shaft: the input shaft lies on the side of negative x.
std::string ConstantVelocityShafts() {
  const double b = M_PI / 6;
  const std::string axis2 = "ex=" + std::to_string(std::cos(b)) + "; ey=0; ez=" + std::to_string(std::sin(b)) + ";";
  return FreeHeader + Body("S1", 1, 0.1) + Body("S2", 1, 0.1) +
         DrivenHinge("H1", "Base0", "S1", "ex=1; ey=0; ez=0;", 1) +
         General("Support", "Base0", "S2",
                 {Et("tv", "ex=1; ey=0; ez=0;"), Et("tv", "ex=0; ey=1; ez=0;"), Et("tv", "ex=0; ey=0; ez=1;"),
                  Et("rv", axis2)}) +
         "with joint1; name=\"CV\"; type=convel; bd1=\"S1\"; bd2=\"S2\"; \n  with convel;\n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1x=-1; e1y=0; e1z=0; e2x=" +
         std::to_string(std::cos(b)) + "; e2y=0; e2z=" + std::to_string(std::sin(b)) + "; \n" + "with end;\n";
}

// Both shafts turn at the same speed at every step of the element-wise run,
// through more than a revolution, where a Hooke's joint at this angle
// would swing the output between cos 30 and 1 / cos 30 of the input speed.
// The tree step runs the same model (its constraints are independent).
TEST_F(PJoints, AConstantVelocityJointTurnsBothShaftsAtEqualSpeed) {
  const fs::path dir = ModelDir("cvshafts", ConstantVelocityShafts(), false);
  ASSERT_TRUE(Open(dir)) << Shown();
  MainObject->CreateParallelModel();
  ASSERT_NE(JointOf<TPConVelJoint>(*MainObject->ParallelModel(), "CV"), nullptr);
  ASSERT_NE(JointOf<TPGeneralJoint>(*MainObject->ParallelModel(), "Support"), nullptr);
  MainObject->FreeObject();
  const double b = M_PI / 6;
  const TVector3 a2(std::cos(b), 0, std::sin(b));
  int checked = 0;
  double turned = 0, gap = 0;
  std::string summary;
  RunWatched(dir, 1e-9, 2.0, [&](TPZQObject& m) {
    auto* h1 = JointOf<TPRotationalJoint>(m, "H1");
    auto* cv = JointOf<TPConVelJoint>(m, "CV");
    ASSERT_TRUE(h1 && cv);
    const double w1 = h1->SimBody2->GetOmi0Body()[1];
    const double w2 = cv->SimBody2->GetOmi0Body().mul(a2);
    gap = std::max(gap, cv->r2.sub(cv->r1).abs());
    turned = h1->LocalX;
    if (w1 < 0.1) return;
    EXPECT_NEAR(w2 / w1, 1, 1e-4) << "at input angle " << h1->LocalX;
    ++checked;
  }, summary);
  EXPECT_GT(checked, 100) << summary;
  EXPECT_GT(turned, TwoPi);
  EXPECT_LT(gap, 1e-5);
  std::string treeSummary;
  EXPECT_EQ(fixtures::RunDirectory(dir, "park", 1e-9, 0.2, 0.01, treeSummary), 0) << treeSummary;
}

}  // namespace

namespace {

// General joints between the base and a body whose centre lies off the
// joint, with springs on their coordinates (a translation free under
// gravity) and start values off zero.
struct TGeneralJointCase {
  std::string Name;
  std::vector<std::string> Ets;
};

std::vector<TGeneralJointCase> GeneralJointCases() {
  const std::string spring = "type=expression;\n  expression=-40*x-0.5*v; ";
  const std::string torsion = "type=expression;\n  expression=-0.3*x-0.01*v; ";
  return {
      {"Planar", {Et("tv", "ex=1; ey=0; ez=0;", 0.05, spring), Et("tv", "ex=0; ey=0; ez=1;", -0.1, spring)}},
      {"Spatial",
       {Et("tc", "ex=0.1; ey=0; ez=0;"), Et("tv", "ex=0.6; ey=0.8; ez=0;", 0.05, spring),
        Et("tv", "ex=0; ey=0; ez=1;", -0.1), Et("tv", "ex=0; ey=1; ez=0;", 0.02, spring)}},
      {"TurnSlide",
       {Et("tc", "ex=0.1; ey=0; ez=0;"), Et("rv", "ex=0; ey=1; ez=0;", 20, torsion), Et("tv", "ex=0; ey=0; ez=1;", 0.1)}},
      {"ThreeWay",
       {Et("rv", "ex=1; ey=0; ez=0;", 10, torsion), Et("tv", "ex=0; ey=0; ez=1;", 0.05, spring),
        Et("rv", "ex=0; ey=1; ez=0;", -15, torsion)}},
  };
}

// A general joint runs under the element-wise step as under the tree Park
// step whichever way it is written. Reversed, it keeps its bodies in input
// order and its coordinates reversed and negated; after each step the
// subsystem holds the input joint's coordinates, which put through the
// joint's kinematics place the body where the element-wise run has it.
// (Its constraint's moment was once turned to the tree's reference as soon
// as the joint had joint forces: a rotation before a translation then ran
// as if the body's inertia were halved.)
TEST_F(PJoints, GeneralJointsRunAsUnderTheTreeParkStepWhicheverWayTheyAreWritten) {
  PPFrequency = 2000;
  for (const TGeneralJointCase& c : GeneralJointCases())
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.Name + (reversed ? " reversed" : ""));
      const std::string text = JointToBaseModel(c.Ets, reversed);
      TPZQObject& m = Build("general" + c.Name + (reversed ? "R" : "F"), text);
      auto* j = JointOf<TPGeneralJoint>(m, "J");
      ASSERT_NE(j, nullptr);
      ASSERT_EQ(j->Reversed(), reversed);
      // The bodies in input order.
      EXPECT_EQ(reversed ? j->SimBody1 : j->SimBody2, dynamic_cast<TPBody*>(m.PBodyList[0])->SimBody);
      EXPECT_EQ(reversed ? j->SimBody2 : j->SimBody1, nullptr);
      EXPECT_TRUE(MainObject->CanParallel(true)) << Reasons(MainObject->ModelPath);
      const fs::path dir = MainObject->ModelPath;
      MainObject->FreeObject();
      int n = 0;
      for (const std::string& e : c.Ets) n += e.find("type=tc") == std::string::npos ? 1 : 0;
      double mirrored = 0, placement = 0;
      int steps = 0;
      std::string summary;
      RunWatched(dir, 1e-10, 0.5, [&](TPZQObject& pm) {
        auto* g = JointOf<TPGeneralJoint>(pm, "J");
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->CoordSize, n);
        const double sign = reversed ? -1 : 1;
        for (int k = 0; k < n; ++k) {
          const int i = reversed ? n - 1 - k : k;
          mirrored = std::max(mirrored, std::fabs(*g->SubsystemEntry(0, i) - sign * g->X[size_t(k)]));
          mirrored = std::max(mirrored, std::fabs(*g->SubsystemEntry(1, i) - sign * g->V[size_t(k)]));
        }
        g->InpJoint->CalcRelativeKinematics(false, false);
        const TSimCustomBody* b = dynamic_cast<TPBody*>(pm.PBodyList[0])->SimBody;
        placement = std::max(placement, b->GetRi0Body().sub(g->InpJoint->R12()).abs());
        placement = std::max(placement, b->GetAi0Body().sub(g->InpJoint->A12().T()).Norm2());
        ++steps;
      }, summary);
      EXPECT_GT(steps, 40) << summary;
      EXPECT_EQ(mirrored, 0);
      EXPECT_LT(placement, 1e-5);
      std::vector<std::vector<double>> runs[2];
      runs[0] = fixtures::Frames(dir / "Model.xva", n);
      ASSERT_EQ(fixtures::RunDirectory(dir, "park", 1e-11, 0.5, 0.01, summary), 0) << summary;
      runs[1] = fixtures::Frames(dir / "Model.xva", n);
      ASSERT_GE(runs[0].size(), 40u);
      ASSERT_EQ(runs[0].size(), runs[1].size());
      double moved = 0;
      for (size_t i = 0; i < runs[0].size(); ++i)
        for (int q = 1; q <= n; ++q) {
          EXPECT_NEAR(runs[0][i][size_t(q)], AtTime(runs[1][i], n, q, runs[0][i][0]), 1e-4)
              << "coordinate " << q << " at " << runs[0][i][0];
          moved = std::max(moved, std::fabs(runs[0][i][size_t(q)] - runs[0][0][size_t(q)]));
        }
      EXPECT_GT(moved, 0.01);
    }
}

}  // namespace
