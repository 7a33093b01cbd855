// The force pass of a subsystem: all forces or those of one coordinate,
// the report of a failing element, the weights, and the hooks around it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"

using namespace zq;
using namespace zq::sim;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Counts what the pass asks of it; Fail makes Compute throw.
class TCountingForce : public TSimAppliedForce {
 public:
  explicit TCountingForce(model::TBasicElement* AParent = nullptr) : TSimAppliedForce(AParent) {}
  void Compute() override {
    ++Computed;
    if (Fail) throw std::runtime_error("broken law");
  }
  void AddForceWithoutComputing() override { ++Added; }
  int Computed = 0, Added = 0;
  bool Fail = false;
};

struct TMessageLog {
  TMessageLog() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  ~TMessageLog() { platform::SetMessageHandler(fOld); }
  std::vector<std::string> Texts;
  platform::TMessageHandler fOld;
};

// Two subsystems: coordinates 1..3 in the first, 4..5 in the second.
class ForcePass : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    s1.ssIndex = 1;
    s2.ssIndex = 2;
    s1.SetTreeCounts(0, 1, 3, 3);
    s2.SetTreeCounts(0, 1, 2, 2);
    s2.SizeShift = 3;
    for (TSimSubsystem* s : {&s1, &s2}) {
      s->ArrayOfBody.Add(new TSimRigidBody());
      s->ArrayOfBody.Add(new TSimRigidBody());
    }
    SimSubsystems = {nullptr, &s1, &s2};
    SizeBodyForceTables();
    SimulationErrorCode = 0;
  }
  void TearDown() override {
    SimSubsystems = {nullptr};
    bForce.clear();
    bMoment.clear();
    SimulationErrorCode = 0;
  }
  TCountingForce* Add(int ibody1, int isubs1, int ibody2, int isubs2) {
    auto* f = new TCountingForce();
    f->ibody1 = ibody1;
    f->isubs1 = isubs1;
    f->ibody2 = ibody2;
    f->isubs2 = isubs2;
    s1.SimAFrcList.Add(f);
    return f;
  }
  TSimSubsystem s1, s2;
};

// A pass for coordinate 2 computes the force listed under it, lets the
// other force on a body of the first subsystem add its last loads, and
// skips a force between bodies of the second subsystem; a full pass
// computes everything.
TEST_F(ForcePass, OneCoordinateComputesOnlyItsForces) {
  TCountingForce* listed = Add(1, 1, 0, 1);
  TCountingForce* body1 = Add(1, 1, 1, 2);
  TCountingForce* body2 = Add(-1, 1, 1, 1);
  TCountingForce* other = Add(1, 2, 0, 2);
  std::vector<std::vector<TSimAppliedForce*>> table(6);
  table[2] = {listed};
  s1.ForceforIndex = &table;
  s1.ComputeForces(1, 2);
  EXPECT_EQ(listed->Computed, 1);
  EXPECT_EQ(listed->Added, 0);
  EXPECT_EQ(body1->Computed + body2->Computed, 0);
  EXPECT_EQ(body1->Added, 1) << "its first body is in the subsystem of coordinate 2";
  EXPECT_EQ(body2->Added, 1) << "its second body is";
  EXPECT_EQ(other->Computed + other->Added, 0);
  s1.ComputeForces(1, 4);
  EXPECT_EQ(other->Added, 1) << "coordinate 4 belongs to the second subsystem";
  EXPECT_EQ(body1->Added, 2) << "and so does its second body";
  s1.ComputeForces(1, -1);
  for (TCountingForce* f : {listed, body1, body2, other}) EXPECT_EQ(f->Computed, f == listed ? 2 : 1);
}

// A failing element ends the pass once with both texts and the run's error
// code; the elements after it are not computed.
TEST_F(ForcePass, FailingElementEndsThePass) {
  model::TBody input(nullptr);
  input.SetName("Spring7");
  TCountingForce* bad = Add(1, 1, 0, 1);
  bad->Parent = &input;
  bad->Fail = true;
  TCountingForce* after = Add(1, 1, 0, 1);
  TMessageLog log;
  s1.ComputeForces(1, -1);
  ASSERT_EQ(log.Texts.size(), 1u);
  EXPECT_NE(log.Texts[0].find("TSimAppliedForce"), std::string::npos) << log.Texts[0];
  EXPECT_NE(log.Texts[0].find("\r\nThe element: Spring7"), std::string::npos) << log.Texts[0];
  EXPECT_EQ(SimulationErrorCode, 1000000);
  EXPECT_EQ(after->Computed, 0);
}

// Weights only with the owner's automatic gravity; 19.62 along the first
// subsystem's gravity for a body of mass 2.
TEST_F(ForcePass, WeightsFollowAutomaticGravity) {
  model::TZQMBSObject owner;
  TSimSubsystem s(&owner);
  s.ssIndex = 2;
  s.SetTreeCounts(0, 1, 0, 0);
  s.ArrayOfBody.Add(new TSimRigidBody());
  auto* b = new TSimRigidBody();
  b->SetInertia(2, TMatrix3(0.0), TVector3(0.0), true);
  s.ArrayOfBody.Add(b);
  s.IGravitation = TVector3(1, 0, 0);
  s1.IGravitation = TVector3(0, -1, 0);
  SimSubsystems = {nullptr, &s1, &s};
  SizeBodyForceTables();
  owner.AutoGravity = false;
  s.ComputeForces(1, -1);
  EXPECT_EQ(bForce[2][1].abs(), 0.0);
  owner.AutoGravity = true;
  s.ComputeForces(1, -1);
  EXPECT_NEAR(bForce[2][1][2], -19.62, 1e-12);
  EXPECT_NEAR(bForce[2][1][1], 0, 1e-12);
  // The kinetic energy sums the bodies'.
  b->Vi0 = TVector3(3, 0, 0);
  EXPECT_NEAR(s.KineticEnergy(), 9.0, 1e-12);
}

// Refresh clears the bodies' loads and marks the variables not computed;
// in the element-parallel solver after time 0 the bodies stay as they are.
TEST_F(ForcePass, RefreshClearsBodiesAndVariables) {
  TSimCustomBody* b = s1.ArrayOfBody.Get(1);
  model::TZQVariable v(nullptr);
  s1.SimVarList = {&v};
  b->AForce = TVector3(1, 2, 3);
  b->JArrayCount = 2;
  v.Computed = true;
  s1.Refresh();
  EXPECT_EQ(b->AForce.abs(), 0.0);
  EXPECT_EQ(b->JArrayCount, 0);
  EXPECT_FALSE(v.Computed);
  const int oldMode = SolverMode;
  TTreeInfo tree;
  tree.SetTime(0.5);
  s1.ssTreeInfo = &tree;
  SolverMode = ElementParallelSolverMode;
  b->AForce = TVector3(1, 2, 3);
  v.Computed = true;
  s1.Refresh();
  EXPECT_EQ(b->AForce[1], 1.0);
  EXPECT_FALSE(v.Computed);
  SolverMode = oldMode;
  s1.ssTreeInfo = nullptr;
  s1.SimVarList.clear();
}

// The step end fires every element's event once; the end of a run clears
// the acceleration predictor and refreshes the bodies.
TEST_F(ForcePass, StepEndAndRunEnd) {
  TCountingForce* a = Add(1, 1, 0, 1);
  TCountingForce* b = Add(1, 1, 0, 1);
  int ends = 0;
  a->OnSingleStepEnd = [&] { ++ends; };
  b->OnSingleStepEnd = [&] { ends += 10; };
  s1.SingleStepEnd();
  EXPECT_EQ(ends, 11);
  s1.AllocMemoryForSolver();
  s1.IntegrSet.accPred[2] = 5;
  s1.ArrayOfBody.Get(1)->AForce = TVector3(1, 0, 0);
  s1.SimulationStarts(false);
  EXPECT_EQ(s1.IntegrSet.accPred[2], 0.0);
  EXPECT_EQ(s1.ArrayOfBody.Get(1)->AForce.abs(), 0.0);
}

}  // namespace

