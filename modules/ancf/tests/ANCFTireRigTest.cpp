// The tire test rig: which runs can have one (a ground body and exactly one
// tire), and the ground moving under the wheel before every force pass.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireRoadContact.h"
#include "sim/contact/pointsets/SinglePointContact.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// Tires as subsystems of a run (listed while they live), with or without
// the model's ground body.
struct TRigRun {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  std::vector<TANCFBody*> Inputs;
  std::vector<std::unique_ptr<TSimANCFBody>> Tires;
  sim::TSimRigidBody Ground;
  std::function<sim::TSimRigidBody*()> SavedGround = TTireTestRigParameters::GroundBodyOfModel;

  TRigRun(int Count, bool WithGround) {
    sim::SimulationErrorCode = 0;
    InitANCFSimulationUnit();
    TTireTestRigParameters::GroundBodyOfModel = [this, WithGround]() -> sim::TSimRigidBody* {
      return WithGround ? &Ground : nullptr;
    };
    for (int i = 0; i < Count; ++i) {
      auto* inp = new TANCFBody(&Model);
      inp->SetName("Tire" + std::to_string(i + 1));
      inp->SetANCFBodyType(ancfTire);
      model::TParameterList& p = *inp->ANCFBodyParam()->ParameterList;
      const char* v[6] = {"0.004", "2", "8", "10", "0.25", "0.45"};
      for (int k = 0; k < 6; ++k) p.SetParameterEx(k, v[k]);
      Inputs.push_back(inp);
      Tires.push_back(std::make_unique<TSimANCFBody>(inp));
    }
  }
  ~TRigRun() {
    Tires.clear();
    for (TANCFBody* i : Inputs) delete i;
    TTireTestRigParameters::GroundBodyOfModel = SavedGround;
    sim::SimulationErrorCode = 0;
    (void)sim::TakeRunErrorText();
    TireTestRigRequested = false;
  }
  TANCFTire& Tire(int i) { return dynamic_cast<TANCFTire&>(*Tires[size_t(i)]->SimANCFBody); }
};

TEST(ANCFTireRig, ARigNeedsAGroundBodyAndExactlyOneTire) {
  struct TCase {
    int Tires;
    bool Ground, Rig;
  } cases[] = {
      {1, true, true},
      {2, true, false},   // neither tire gets the rig's settings
      {1, false, false},  // no ground to move
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Tires) + (c.Ground ? " with ground" : " without ground"));
    TRigRun run(c.Tires, c.Ground);
    ASSERT_TRUE(sim::MainObjectHooks.CanTireTestRig);
    EXPECT_EQ(sim::MainObjectHooks.CanTireTestRig(), c.Rig);
    for (int i = 0; i < c.Tires; ++i) {
      run.Tire(i).FirstInit();
      EXPECT_EQ(run.Tire(i).TireTestRigParameters != nullptr, c.Rig) << i;
      if (c.Rig) EXPECT_EQ(run.Tire(i).TireTestRigParameters->SimGroundBody, &run.Ground);
    }
  }
}

TEST(ANCFTireRig, TheGroundMovesUnderTheWheelBeforeEveryForcePass) {
  // Rig speed V0 = 20: before the forces the ground body moves at
  // (-20, 0, 0); out of test-rig mode it keeps its velocity.
  TRigRun run(1, true);
  TANCFTire& t = run.Tire(0);
  t.FirstInit();
  ASSERT_NE(t.TireTestRigParameters, nullptr);
  t.TireTestRigParameters->GetIdentifierData(0)->SetValue(20);
  ASSERT_EQ(t.TireTestRigParameters->V0(), 20.0);
  run.Ground.Vi0 = TVector3(1, 2, 3);
  t.TestRigMode = false;
  ASSERT_TRUE(sim::TreePassHooks.StartComputeForces);
  sim::TreePassHooks.StartComputeForces();
  EXPECT_EQ(run.Ground.Vi0, TVector3(1, 2, 3));
  t.TestRigMode = true;
  sim::TreePassHooks.StartComputeForces();
  EXPECT_EQ(run.Ground.Vi0, TVector3(-20, 0, 0));
  // A new speed is taken at the next pass.
  t.TireTestRigParameters->GetIdentifierData(0)->SetValue(5);
  run.Ground.Vi0 = TVector3(0.0);
  sim::TreePassHooks.StartComputeForces();
  EXPECT_EQ(run.Ground.Vi0, TVector3(-5, 0, 0));
}

TEST(ANCFTireRig, TheRoadPointsMoveWithTheRigsGround) {
  // In a run the fixed ground body's velocity is computed anew (zero) by
  // its subsystem's kinematics inside the force pass, after the start-of-pass
  // hook; the tire's road points take the rig's speed themselves: the road
  // under them moves at (-V0, 0, 0) in test-rig mode on the rig's ground, and
  // keeps its own kinematics out of test-rig mode or on another body.
  TRigRun run(1, true);
  TANCFTire& t = run.Tire(0);
  t.FirstInit();
  ASSERT_NE(t.TireTestRigParameters, nullptr);
  t.TireTestRigParameters->GetIdentifierData(0)->SetValue(20);
  // A road contact of the tire, as it builds one per tread element.
  TTireContZPoint contact(nullptr, &t);
  sim::TSinglePointContact point;
  ASSERT_TRUE(contact.OnGetPlanePointsKinematics());
  sim::TSimRigidBody other;
  run.Ground.Vi0 = TVector3(0.0);
  run.Ground.Vi0Presented = true;
  struct TCase {
    bool Rig;
    sim::TSimCustomBody* Road;
    bool Moves;
  } cases[] = {{true, &run.Ground, true}, {false, &run.Ground, false}, {true, &other, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Rig ? "rig" : "no rig") + (c.Road == &run.Ground ? " on the ground" : " elsewhere"));
    t.TestRigMode = c.Rig;
    contact.SimBody2 = c.Road;
    TVector3 r(0.0), v(7.0);
    numerics::TMatrix3 A(0.0);
    EXPECT_EQ(contact.OnGetPlanePointsKinematics()(point, r, v, A), c.Moves);
    if (!c.Moves) continue;
    EXPECT_EQ(v, TVector3(-20, 0, 0));
    EXPECT_EQ(A, run.Ground.GetAi0Body());
  }
  EXPECT_EQ(run.Ground.Vi0, TVector3(0.0)) << "the ground body itself is left as its subsystem computed it";
}

TEST(ANCFTireRig, ARunAskedForARigItCannotHaveEndsSayingWhy) {
  // Two tires: the run's start raises the refusal with its text; one tire
  // and a ground: the tire is in test-rig mode.
  TireTestRigRequested = true;
  {
    TRigRun run(2, true);
    run.Tire(0).SimulationStarts(true);
    EXPECT_FALSE(run.Tire(0).TestRigMode);
    EXPECT_EQ(sim::CurrentRunError(), NoTireTestRigErrorCode);
    EXPECT_EQ(sim::TakeRunErrorText(), TextNoTireTestRig);
    run.Tire(0).SimulationStarts(false);
  }
  TireTestRigRequested = true;
  {
    TRigRun run(1, true);
    run.Tire(0).SimulationStarts(true);
    EXPECT_TRUE(run.Tire(0).TestRigMode);
    EXPECT_EQ(sim::CurrentRunError(), 0);
    run.Tire(0).SimulationStarts(false);
  }
}

}  // namespace
