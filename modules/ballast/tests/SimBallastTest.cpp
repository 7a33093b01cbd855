/*
 * Checks the ballast subsystem by driving TSimBallast directly: tests set its parameters and
 * coordinate arrays, call the run's start and end, and read back state or figures. A fixture
 * allocates the coordinates where a run's state matters; other tests need just a bare object or
 * free functions. Global pointers and the subsystem list refer to objects local to a test, so
 * scopes and resets decide what later reads see.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/ballast/SimBallast.h"
#include "results/VarValues.h"
#include "results/VariableInfo.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"

using namespace zq::modules::ballast;
using zq::numerics::TVector3;

namespace {

// A ballast of N particles whose subsystem holds Vars coordinates.
struct TBallastFixture {
  TSimBallast B;
  TBallastFixture(int N, int Vars) {
    B.Parameters.BallastBodyCount = N;
    B.SetTreeCounts(N + 3, N + 3, Vars, Vars);
    B.SubsInitialAllocMem();
    // Coordinates count from 1, with positions in xss[1] and velocities in xss[2]. Each value
    // encodes its index, so a misplaced one shows up.
    for (int i = 1; i <= Vars; ++i) {
      B.xss[1][i] = 0.1 * i;
      B.xss[2][i] = -0.01 * i;
    }
  }
};

}  // namespace

TEST(SimBallast, IsTheCurrentBallastWhileItLivesAndWorksOnNumericEquations) {
  {
    TSimBallast b;
    EXPECT_EQ(CurrentBallast, &b);
    EXPECT_TRUE(b.NumericEquations());
    EXPECT_EQ(b.BallastPlane(), bpYZ);
    // Axes count from 1: in bpYZ the layer's horizontal is y, its vertical z and its normal x.
    EXPECT_EQ(b.Axes().x, 2);
    EXPECT_EQ(b.Axes().y, 3);
    EXPECT_EQ(b.Axes().z, 1);
  }
  EXPECT_EQ(CurrentBallast, nullptr);
}

TEST(SimBallast, ARunStartsFromAndEndsWithTheStoredState) {
  TBallastFixture f(2, 6);
  f.B.DropHeight = 0.25;
  f.B.InitialVelocity = 3;
  f.B.SimulationStarts(true);
  // Particle 1's height (coordinate 2, 0.2) is below the drop height;
  // particle 2's (coordinate 5, 0.5) is above it and falls at 3 m/s.
  EXPECT_DOUBLE_EQ(f.B.xss[2][2], -0.02);
  EXPECT_EQ(f.B.xss[2][5], -3);
  // Positions come first, then velocities, counted from 0: index 4 is coordinate 5 and 6 + 4 its
  // velocity. The copy is taken after the drop velocity is set, hence -3 and not -0.05.
  ASSERT_EQ(f.B.Initials.size(), 12u);
  EXPECT_DOUBLE_EQ(f.B.Initials[4], 0.5);
  EXPECT_EQ(f.B.Initials[6 + 4], -3);
  // Overwriting the whole state shows that the end of the run brings the stored values back.
  for (int i = 1; i <= 6; ++i) f.B.xss[1][i] = f.B.xss[2][i] = 9;
  f.B.SimulationStarts(false);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(f.B.xss[1][i], 0.1 * i);
    EXPECT_DOUBLE_EQ(f.B.xss[2][i], i == 5 ? -3 : -0.01 * i);
  }
}

TEST(SimBallast, AFlatLayerKeepsTheStartVelocitiesAndAStateOfAnotherLengthIsNotRestored) {
  TBallastFixture f(2, 6);
  f.B.SetBallastPlane(bpXY);
  // Every coordinate lies above a drop height of 0, so it is the flat plane that keeps the
  // velocities.
  f.B.DropHeight = 0;
  f.B.SimulationStarts(true);
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(f.B.xss[2][i], -0.01 * i);
  // With 11 stored values for 12 needed, the restore is skipped and the 7 below survives.
  f.B.Initials.pop_back();
  f.B.xss[1][1] = 7;
  f.B.SimulationStarts(false);
  EXPECT_EQ(f.B.xss[1][1], 7);
}

TEST(SimBallast, PhysicsIdentifiersSetTheParticleContactFigures) {
  TSimBallast b;
  b.SetIdentifierValue("Model.Ballast._PARTICLE_K", 321);
  b.SetIdentifierValue("_particle_f0", 0.6);
  b.SetIdentifierValue("_particle_f", 0.5);
  b.SetIdentifierValue("x._particle_beta", 0.2);
  // This name matches no identifier, so the four figures set above must keep their values.
  b.SetIdentifierValue("_particle_g", 99);
  EXPECT_EQ(b.Parameters.Frequency, 321);
  EXPECT_EQ(b.Parameters.cStFricBB, 0.6);
  EXPECT_EQ(b.Parameters.cSlFricBB, 0.5);
  EXPECT_EQ(b.Parameters.DFraction, 0.2);
  const TBallastParameters defaults;
  // The identifier ending in K goes to Frequency and leaves the contact stiffness at its default.
  EXPECT_EQ(b.Parameters.cStiffBB, defaults.cStiffBB);
}

TEST(SimBallast, MotionFiguresOfTwoParticles) {
  // In the bpYZ plane: the height is the third component, the turn about x.
  const TPlaneAxes a = PlaneAxes(bpYZ);
  // In order: mass, inertia, position, velocity, angular velocity.
  TParticleMotion p1{2, 0.5, TVector3(0, 1, 1), TVector3(0, 3, 4), 2};
  TParticleMotion p2{6, 1, TVector3(0, -1, 3), TVector3(0, 1, 0), -1};
  const TMotionFigures f = MotionFigures({p1, p2}, a);
  EXPECT_DOUBLE_EQ(f.MeanHeight, (2 * 1 + 6 * 3) / 8.0);
  // A sum of m v² + J w² without the factor one half: 50 + 2 + 6 + 1 = 59.
  EXPECT_DOUBLE_EQ(f.KineticFigure, 2 * 25 + 0.5 * 4 + 6 * 1 + 1 * 1);
  EXPECT_DOUBLE_EQ(f.MaxSpeed, 5);
  const TMotionFigures none = MotionFigures({}, a);
  EXPECT_EQ(none.MeanHeight, 0);
  EXPECT_EQ(none.KineticFigure, 0);
}

TEST(SimBallast, FiguresWithoutAMeaningAreZero) {
  TSimBallast b;
  b.Shrinkage = 4.5;
  EXPECT_EQ(b.GetBallastVars(6), 4.5);
  for (int k : {0, 7, 8, 9, -1}) EXPECT_EQ(b.GetBallastVars(k), 0) << k;
  EXPECT_EQ(b.GetBallastVars(4), 0);  // no particles
}

TEST(SimBallast, PlottedBallastFiguresReadTheLivingLayer) {
  zq::results::TVariableInfo v(nullptr);
  v.v_type = zq::results::BallastStatisticKind;
  v.v_isubs = 1;
  v.v_nr = 6;
  // The fallback -1 differs from every figure read below, so it shows which source answered.
  v.fOnGetRealValue = [] { return -1.0; };
  {
    // The main model and the ballast as the run's subsystems 1 and 2.
    zq::sim::TSimSubsystem main;
    TSimBallast b;
    // Entry 0 stays null because subsystems are numbered from 1.
    zq::sim::SimSubsystems = {nullptr, &main, &b};
    b.SetTreeCounts(3, 3, 0, 0);
    b.Shrinkage = 2.5;
    EXPECT_EQ(zq::results::GetVarValueOnly(&v), 2.5);
    v.v_nr = 7;  // nothing writes it
    EXPECT_EQ(zq::results::GetVarValueOnly(&v), 0);
    v.v_nr = 6;
  }
  zq::sim::TSimSubsystem main;
  // The old list still points at the objects of the closed block, so it is replaced before the
  // next read.
  zq::sim::SimSubsystems = {nullptr, &main};
  EXPECT_EQ(zq::results::GetVarValueOnly(&v), -1.0);  // no layer: its own value
  zq::sim::SimSubsystems.clear();
}

TEST(SimBallast, ARunTakesOneBallastAsItsSecondSubsystem) {
  zq::sim::TSimSubsystem main, other;
  TSimBallast b1, b2;
  // An empty text means the list is accepted, with or without a ballast.
  EXPECT_EQ(BallastRefusal({nullptr, &main, &b1}), "");
  EXPECT_EQ(BallastRefusal({nullptr, &main, &b1, &other}), "");
  EXPECT_EQ(BallastRefusal({nullptr, &main}), "");
  EXPECT_EQ(BallastRefusal({}), "");
  EXPECT_NE(BallastRefusal({nullptr, &main, &other, &b1}), "");  // before the texts are loaded
  EXPECT_NE(BallastRefusal({nullptr, &main, &b1, &b2}), "");
  ASSERT_TRUE(zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  const std::string third = BallastRefusal({nullptr, &main, &other, &b1});
  EXPECT_NE(third.find("second simulation subsystem"), std::string::npos) << third;
  EXPECT_NE(third.find("number 3"), std::string::npos) << third;
  const std::string two = BallastRefusal({nullptr, &main, &b1, &b2});
  EXPECT_NE(two.find("second ballast layer"), std::string::npos) << two;
}

TEST(SimBallast, TheReferenceLevelSetsTheShrinkagePercentage) {
  TSimBallast b;
  b.Level = 0.5;
  struct {
    double level0, expected;
  } cases[] = {{0.5, 0}, {0.4, -25}, {1, 50}, {0, 0}};
  for (auto c : cases) {
    b.SetLevel0(c.level0);
    EXPECT_EQ(b.Level0(), c.level0);
    EXPECT_NEAR(b.Shrinkage, c.expected, 1e-12) << c.level0;
    EXPECT_NEAR(b.GetBallastVars(6), c.expected, 1e-12) << c.level0;
  }
  // Without a layer there is no profile: level, porosities 0, not NaN.
  EXPECT_EQ(b.GetBallastVars(1), 0);
  EXPECT_EQ(b.Level, 0);
  EXPECT_EQ(b.GetBallastVars(2), 0);  // no information window
}

TEST(SimBallast, LocalPorosityNeedsTheWindowsRectangle) {
  TSimBallast b;
  // A marker: the calls that return 0 leave the stored value alone, while a valid rectangle
  // replaces it.
  b.LocalPorosity = 7;
  TBallastInfoSettings s;
  BallastInfoSettings = &s;
  EXPECT_EQ(b.GetLocalPorosity(), 0);  // check box off
  s.LocalPorosity = true;
  s.Xb = 1, s.Xe = 1, s.Yb = 0, s.Ye = 1;
  EXPECT_EQ(b.GetLocalPorosity(), 0);  // no width
  EXPECT_EQ(b.LocalPorosity, 7);
  s.Xe = 2;
  EXPECT_EQ(b.GetLocalPorosity(), 100);  // no grains in it
  EXPECT_EQ(b.LocalPorosity, 100);
  // The global points at the local settings, so it is cleared before they go out of scope.
  BallastInfoSettings = nullptr;
}
