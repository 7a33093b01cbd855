// The sizing of a tree (NewSizes and Init) and its force pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/core/subsystem/SimulationServices.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using zq::numerics::TVector3;

TEST(TreeSizes, NewSizesFillsTheTablesShiftsTheSubsystemsAndLinksTheirStorage) {
  TEomTreeFixture F({2, 3, 4});
  TTreeInfo& t = F.Tree();
  // The three tables get one entry per subsystem before the sizing. The auxiliary counts start at
  // -1, so a 0 found afterwards must have been written by NewSizes.
  SubsSizeCounts.assign(3, 0);
  SubsVarCounts.assign(3, 0);
  SubsAuxVarCounts.assign(3, -1);
  // The second subsystem grows by two auxiliary variables.
  F.Sub(2).SetNAuxVariables(2);
  t.NewSizes();
  EXPECT_EQ(SubsSizeCounts, (std::vector<int32_t>{2, 5, 4}));
  EXPECT_EQ(SubsVarCounts, (std::vector<int32_t>{2, 5, 4}));
  EXPECT_EQ(SubsAuxVarCounts, (std::vector<int32_t>{0, 2, 0}));
  // Rows SizeShift + 1 .. SizeShift + SizeCount of the tree's system.
  EXPECT_EQ(F.Sub(1).SizeShift, 0);
  // A shift is the sum of the size counts before it. The two auxiliary variables take the second
  // subsystem from 3 to 5, so the shifts are 0, 2 and 2 + 5 = 7, and the whole order is 7 + 4 =
  // 11.
  EXPECT_EQ(F.Sub(2).SizeShift, 2);
  EXPECT_EQ(F.Sub(3).SizeShift, 7);
  EXPECT_EQ(t.GSize, 11);
  EXPECT_EQ(t.FullSize(), t.GSize);
  for (int s = 1; s <= 3; ++s) {
    TSimSubsystem& ss = F.Sub(s);
    EXPECT_EQ(ss.ssTreeInfo, &t);
    // Subsystems count from 1 and the tree's storage from 0, hence s - 1.
    EXPECT_EQ(ss.ssMassMatrix, t.SMassMatrix[size_t(s - 1)]) << s;
    ASSERT_EQ(ss.ssBVect, &t.SBVect[size_t(s - 1)]) << s;
    // The storage has the new order: the last row and column exist.
    const int n = ss.SizeCount();
    ss.ssMassMatrix[n][n] = 1;
    (*ss.ssBVect)[3][n] = 1;
  }
  EXPECT_FALSE(MainObject->PParkOnly);
  // The tables are globals that outlive the fixture, so they are emptied here to keep this tree's
  // counts out of later tests.
  SubsSizeCounts.clear();
  SubsVarCounts.clear();
  SubsAuxVarCounts.clear();
}

TEST(TreeSizes, SizingWithoutTablesLeavesThemAlone) {
  TEomTreeFixture F({1, 1});
  SubsSizeCounts.clear();
  F.Tree().NewSizes();  // the tables belong to an open model only
  EXPECT_TRUE(SubsSizeCounts.empty());
  // The order is still computed, 1 + 1 = 2; only the filling of the tables is skipped.
  EXPECT_EQ(F.Tree().GSize, 2);
}

namespace {

// Builds a tree of the given sizes and installs hooks that log each step of the force pass, so a
// test can compare the order of calls as a list of strings. The hooks are global and capture this
// object, so it must stay in place while they are installed, and only one may exist at a time.
struct TForcePass {
  explicit TForcePass(const std::vector<int>& Sizes) : F(Sizes) {
    for (int s = 1; s <= int(Sizes.size()); ++s) {
      TSimSubsystem& ss = F.Sub(s);
      ss.ArrayOfBody.Add(new TSimRigidBody());  // the base body
      ss.ArrayOfBody.Add(new TSimRigidBody());
      ss.SetTreeCounts(1, 1, ss.SizeCount(), ss.VarCount());
    }
    SizeBodyForceTables();
    TTreePassHooks& h = TreePassHooks;
    // A tire test rig moves its ground body here, once the subsystems'
    // motion is refreshed and before any force reads it.
    h.StartComputeForces = [this] { Log.push_back("start"); };
    h.RefreshSubsystem = [this](TSimSubsystem& ss) { Log.push_back("refresh " + std::to_string(ss.ssIndex)); };
    h.ComputeSecond = [this](TSimSubsystem& ss) { Log.push_back("second " + std::to_string(ss.ssIndex)); };
    h.IdentifierControls = [this] { Log.push_back("controls"); };
    h.ExternalLibraries = [this] { Log.push_back("libraries"); };
    h.SubsystemForces = [this](TSimSubsystem& ss, int itree, int index) {
      EXPECT_TRUE(F.Tree().PredictorMode) << "elements read the predicted state";
      Log.push_back("forces " + std::to_string(ss.ssIndex) + " " + std::to_string(itree) + " " +
                    std::to_string(index));
    };
    h.AppliedLoads = [](TSimSubsystem& ss) {
      // Only the second subsystem gets a force, while both kinds of body loads can be told apart
      // by value: its body 1 receives the force (2, 0, 2) and the moment (0, 3, 0).
      for (int b = 1; b <= ss.BodyCount(); ++b) {
        if (ss.ssIndex == 2) AddForceToBody(b, ss.ssIndex, TVector3(1.0 * ss.ssIndex, 0.0, 2.0 * b), 1);
        AddMomentToBody(b, ss.ssIndex, TVector3(0.0, 3.0, 0.0), 0);
      }
    };
  }
  ~TForcePass() {
    // Without this reset the hooks would keep a pointer to a destroyed object, and the next force
    // pass would write to its log.
    TreePassHooks = TTreePassHooks{};
    bForce.clear();
    bMoment.clear();
  }
  TEomTreeFixture F;
  std::vector<std::string> Log;
};

}  // namespace

TEST(TreeForcePass, AllForcesRefreshEverySubsystemThenComputeAndApplyTheLoads) {
  TForcePass W({2, 3});
  // Cleared first, so that finding it set afterwards shows that the pass itself switched it on.
  W.F.Tree().PredictorMode = false;
  W.F.Tree().TreeComputeForces(1, -1);
  EXPECT_TRUE(W.F.Tree().PredictorMode);
  const std::vector<std::string> expected{"refresh 1", "second 1",  "refresh 2",     "second 2",
                                          "start",     "controls",  "libraries",     "forces 1 1 -1",
                                          "forces 2 1 -1"};
  EXPECT_EQ(W.Log, expected);
  // Applied force of subsystem 2's body in global axes; the moments of both.
  EXPECT_EQ(bForce[2][1][1], 2.0);
  EXPECT_EQ(bForce[2][1][3], 2.0);
  EXPECT_EQ(bForce[1][1][1], 0.0);
  EXPECT_EQ(bMoment[1][1][2], 3.0);
  EXPECT_EQ(bMoment[2][1][2], 3.0);
}

TEST(TreeForcePass, OneCoordinateRefreshesOnlyTheSubsystemsItCanMove) {
  TForcePass W({2, 3, 1});
  // Coordinate 4 is declared to move subsystem 2 alone. Only that one is refreshed, yet all three
  // still run their second step and their forces.
  TreePassHooks.ForceDependsOnCoordinate = [](int isubs, int index) { return isubs == 2 && index == 4; };
  W.F.Tree().TreeComputeForces(2, 4);
  const std::vector<std::string> expected{"second 1", "refresh 2",    "second 2",     "second 3",
                                          "start",    "controls",     "forces 1 2 4", "forces 2 2 4",
                                          "forces 3 2 4"};
  EXPECT_EQ(W.Log, expected) << "no external libraries on a later tree";
}

TEST(TreeForcePass, TheElementParallelSolverComputesTheForcesInstead) {
  TForcePass W({2});
  // These hooks are set after W is built and disappear with it, since its destructor resets the
  // whole hook table.
  TreePassHooks.ParallelForcesOnly = [] { return true; };
  TreePassHooks.ParallelForces = [&W] { W.Log.push_back("parallel"); };
  W.F.Tree().TreeComputeForces(1, -1);
  const std::vector<std::string> expected{"refresh 1", "second 1", "start", "controls", "libraries", "parallel"};
  EXPECT_EQ(W.Log, expected);
}
