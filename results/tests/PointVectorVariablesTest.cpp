// The variables a window asks for at a picked point of a body: the kinds
// and their sorts, the force set of the body, and the force of one element
// acting on it.

#include <gtest/gtest.h>

#include "model/forces/AppliedForce.h"
#include "model/forces/ScalarForce.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "results/PointVectorVariables.h"
#include "results/RelMotionVarInfo.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::results {
namespace {

class PointVectorVariables : public sim::fixtures::ThreeBodySubsystem {
 protected:
  void SetUp() override {
    ThreeBodySubsystem::SetUp();
    InitVariableInfoUnit();
    sim::SimulationModelObject = &Model;
  }
  void TearDown() override {
    sim::SimulationModelObject = nullptr;
    FreeVariableInfoUnit();
    ThreeBodySubsystem::TearDown();
  }
};

TEST_F(PointVectorVariables, KindsGiveTheirSorts) {
  const Coordin point{0.1, 0.2, 0.3};
  const struct {
    int Kind;
    std::vector<std::pair<const TClass*, int>> Sorts;  // class and v_loctype
  } cases[] = {
      {pvTrajectory, {{TRelLinVarInfo::StaticClass(), 0}}},
      {pvVelocity, {{TRelLinVarInfo::StaticClass(), 1}}},
      {pvAcceleration, {{TRelLinVarInfo::StaticClass(), 2}}},
      {pvAngularVelocity, {{TRelAngVarInfo::StaticClass(), 1}}},
      {pvAngularAcceleration, {{TRelAngVarInfo::StaticClass(), 2}}},
      {pvAllLinear,
       {{TRelLinVarInfo::StaticClass(), 0}, {TRelLinVarInfo::StaticClass(), 1}, {TRelLinVarInfo::StaticClass(), 2}}},
      {pvAllAngular, {{TRelAngVarInfo::StaticClass(), 1}, {TRelAngVarInfo::StaticClass(), 2}}},
      {pvAllForces, {{TBdLstFrcSetVarInfo::StaticClass(), -1}}},
      {42, {}},
      {pvElementForce, {}},  // without a force element
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    const auto vars = CreatePointVectorVariables(Bodies[1], point, c.Kind);
    ASSERT_EQ(vars.size(), c.Sorts.size());
    for (size_t k = 0; k < vars.size(); ++k) {
      TVariableInfo* info = vars[k]->Info();
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->ClassType(), c.Sorts[k].first);
      if (c.Sorts[k].second >= 0) EXPECT_EQ(info->v_loctype, c.Sorts[k].second);
      EXPECT_EQ(info->v_component, 4);
      EXPECT_EQ(info->v_ro, point);
      EXPECT_EQ(info->v_nr, 2);  // B, the second body
      EXPECT_EQ(info->v_isubs, 1);
      EXPECT_FALSE(info->v_ident.empty());
    }
  }
  // The force set holds the body's place in the model and all conditions.
  auto set = CreatePointVectorVariables(Bodies[2], point, pvAllForces);
  auto* s = dynamic_cast<TBdLstFrcSetVarInfo*>(set.at(0)->Info());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->v_SetOfIndices, numerics::TIntArray{3});
  EXPECT_EQ(s->v_SetOfConditions, (numerics::TIntArray{1, 1, 1}));
  // A body the model object does not list.
  model::TBody stray(nullptr);
  stray.SetName("stray");
  auto none = CreatePointVectorVariables(&stray, point, pvAllForces);
  EXPECT_EQ(dynamic_cast<TBdLstFrcSetVarInfo*>(none.at(0)->Info())->v_SetOfIndices, numerics::TIntArray{-1});
}

TEST_F(PointVectorVariables, TheForceOfOneElement) {
  auto* spring = new model::TBFrc(&Model);
  spring->SetName("spring");
  spring->SetBody1(Bodies[0]);
  spring->SetBody2(Bodies[1]);
  Model.BFrcList.Add(spring);
  auto* push = new model::TAFrc(&Model);
  push->SetName("push");
  push->SetBody1(Bodies[1]);
  push->SetBody2(Bodies[2]);
  Model.AFrcList.Add(push);
  sim::TSimBasicElement springItem(spring), pushItem(push);

  // A bipolar force: one variable, acting on its second body here.
  auto one = CreatePointVectorVariables(Bodies[1], {0, 0, 0}, pvElementForce, &springItem);
  ASSERT_EQ(one.size(), 1u);
  auto* b = dynamic_cast<TBFrcVarInfo*>(one[0]->Info());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->v_ActsOnBody, 2);
  EXPECT_EQ(b->v_nr, 1);
  // An applied force: its force and, as a second variable, its torque.
  auto two = CreatePointVectorVariables(Bodies[1], {0, 0, 0}, pvElementForce, &pushItem);
  ASSERT_EQ(two.size(), 2u);
  auto* f = dynamic_cast<TAFrcVarInfo*>(two[0]->Info());
  auto* m = dynamic_cast<TAFrcVarInfo*>(two[1]->Info());
  ASSERT_TRUE(f && m);
  EXPECT_EQ(f->v_loctype, 0);
  EXPECT_EQ(m->v_loctype, 1);
  EXPECT_EQ(f->v_ActsOnBody, 1);
  EXPECT_NE(f->v_ident, m->v_ident);
}

}  // namespace
}  // namespace zq::results
