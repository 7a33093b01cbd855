// Variables over a subsystem built from its model. The force and torque
// vectors of its scalar-law and special force elements: a spring between
// two bodies against Hooke's law, a rail vehicle's force on the acting
// body, a torsion spring in the axes of its second body, the special forces
// by kind. The names of variables from the indices of their elements.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/forces/ForceLaws.h"
#include "model/forces/ScalarForce.h"
#include "model/forces/SpecialForce.h"
#include "results/CoordVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "sim/core/model/SimulatorOptions.h"
#include "results/VarValues.h"
#include "results/tests/SpecialForceSupport.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::results {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// A quarter turn about z: the rows are the body's axes, its x axis along
// the global y axis and its y axis along the global -x axis.
TMatrix3 QuarterAboutZ() {
  TMatrix3 m(0.0);
  m._[1][2] = 1;
  m._[2][1] = -1;
  m._[3][3] = 1;
  return m;
}

void ExpectVector(const TVector3& v, double x, double y, double z, const char* What) {
  EXPECT_NEAR(v[1], x, 1e-12) << What;
  EXPECT_NEAR(v[2], y, 1e-12) << What;
  EXPECT_NEAR(v[3], z, 1e-12) << What;
}

class ScalarForceVectors : public sim::fixtures::ThreeBodySubsystem {
 protected:
  void TearDown() override {
    sim::SimulationModelObject = nullptr;
    ThreeBodySubsystem::TearDown();
  }
  // A linear spring of stiffness 50 and rest length 1 from A to B, B 3
  // along y from A: stretched by 2.
  sim::TSimBipolarFrc& Spring() {
    auto* spring = new model::TBFrc(&Model);
    spring->SetName("spring");
    spring->SetBody1(Bodies[0]);
    spring->SetBody2(Bodies[1]);
    Model.BFrcList.Add(spring);
    spring->BipolarForce->SetForceType(model::sftLinear);
    auto* law = dynamic_cast<model::TBFrcLinear*>(spring->BFrcData());
    law->cStiff = "50";
    law->x0 = "1";
    Model.AutoGravity = false;
    sim::TSimSubsystem& ss = NewSubsystem();
    ss.SetNumericEquations(true);
    ss.Init();
    auto* e = dynamic_cast<sim::TSimBipolarFrc*>(ss.BipolarFrcList.Get(0));
    e->RefreshExpressions(false);
    Body(1).Ri0 = TVector3(0, 0, 0);
    Body(2).Ri0 = TVector3(0, 3, 0);
    const sim::TSimBodyLoads saved = sim::SimBodyLoads;
    sim::SimBodyLoads.AddLoad = [](sim::TSimCustomBody&, const TVector3&, const TVector3&, bool, bool) {};
    ss.ComputeForces(0, -1);
    sim::SimBodyLoads = saved;
    return *e;
  }
  sim::TSimRigidBody& Body(int i) { return *dynamic_cast<sim::TSimRigidBody*>(Subsystem->ArrayOfBody.Get(i)); }
};

// Hooke's law: the spring pulls B back towards A with k (L - L0) = 100 and
// A towards B; the value is the law's, of opposite signs on the two sides.
TEST_F(ScalarForceVectors, BipolarSpringPullsEachBodyTowardsTheOther) {
  sim::TSimBipolarFrc& e = Spring();
  ASSERT_TRUE(e.Enabled());
  const struct {
    int Side;
    double Fy, PointY;
  } cases[] = {{1, 100, 0}, {2, -100, 3}};
  double values[2] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Side);
    TVector3 force, point;
    double value = 0, coord = 0, rate = 0;
    GetBFrcVectors(1, 1, c.Side, force, point, value, coord, rate);
    ExpectVector(force, 0, c.Fy, 0, "force");
    ExpectVector(point, 0, c.PointY, 0, "point");
    EXPECT_NEAR(coord, 3, 1e-12);  // the distance
    EXPECT_NEAR(rate, 0, 1e-12);
    EXPECT_NEAR(std::fabs(value), 100, 1e-12);
    values[c.Side - 1] = value;
  }
  EXPECT_EQ(values[0], -values[1]);
  // Another index, another subsystem, a disabled element: all five zero.
  for (auto [index, subs] : {std::pair{2, 1}, std::pair{0, 1}, std::pair{1, 2}}) {
    TVector3 force(1.0), point(1.0);
    double value = 1, coord = 1, rate = 1;
    GetBFrcVectors(index, subs, 2, force, point, value, coord, rate);
    ExpectVector(force, 0, 0, 0, "force");
    ExpectVector(point, 0, 0, 0, "point");
    EXPECT_EQ(value + coord + rate, 0);
  }
  e.SetEnabled(false);
  TVector3 force(1.0), point(1.0);
  double value = 1, coord = 1, rate = 1;
  GetBFrcVectors(1, 1, 2, force, point, value, coord, rate);
  ExpectVector(force, 0, 0, 0, "disabled");
  EXPECT_EQ(value, 0);
}

// The bipolar spring's variable: the law's F = -k (x - x0) = -100 on side 1
// and +100 = k dx on side 2, the force pulling each body towards the other,
// the distance and its rate. ZDown turns y and z, but not with an extra
// rotation (which, without a reference body, is not applied).
TEST_F(ScalarForceVectors, BipolarSpringVariableGivesTheLawsForceWithTheSignsOfItsSide) {
  Spring();
  auto saved = std::move(sim::SimulatorOptions);
  sim::SimulatorOptions = std::make_unique<sim::TSimulatorOptions>("");
  const TMatrix3 turn = QuarterAboutZ();
  const struct {
    int ActsOn, Component;
    bool ZDown, Rotation;
    double Value;
  } cases[] = {
      {1, 3, false, false, -100}, {2, 3, false, false, 100}, {2, 4, false, false, 100},
      {1, 1, false, false, 100},  {2, 1, false, false, -100}, {1, 0, false, false, 0},
      {1, 1, true, false, -100},  {2, 1, true, false, 100},   {1, 1, true, true, 100},
      {1, 5, false, false, 3},    {2, 6, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ActsOn << " " << c.Component << " " << c.ZDown << " " << c.Rotation);
    TBFrcVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = 1;
    v.v_ActsOnBody = c.ActsOn;
    v.v_component = c.Component;
    sim::SimulatorOptions->ZDown = c.ZDown;
    if (c.Rotation) v.SetA01({{{turn._[1][1], turn._[1][2], turn._[1][3]},
                               {turn._[2][1], turn._[2][2], turn._[2][3]},
                               {turn._[3][1], turn._[3][2], turn._[3][3]}}});
    Coordin vector, point;
    EXPECT_NEAR(v.GetVarValue(vector, point), c.Value, 1e-12);
    // The vector and point of the side come along.
    EXPECT_NEAR(vector[1], c.ActsOn == 1 ? 100 : -100, 1e-12);
    EXPECT_NEAR(point[1], c.ActsOn == 1 ? 0 : 3, 1e-12);
  }
  // In the second body's axes (B turned a quarter about z: the global y is
  // its x).
  Body(2).Ai0 = QuarterAboutZ();
  sim::SimulatorOptions->ZDown = false;
  TBFrcVarInfo v(nullptr);
  v.v_isubs = v.v_isubsref = 1;
  v.v_nr = 1;
  v.v_bdref = 2;
  Coordin vector, point;
  EXPECT_NEAR(v.GetVarValue(vector, point), 100, 1e-12);
  // Out of range: the base value, zero vectors.
  for (auto [nr, subs] : {std::pair{2, 1}, std::pair{0, 1}, std::pair{1, 2}}) {
    TBFrcVarInfo w(nullptr);
    w.v_isubs = subs;
    w.v_nr = nr;
    w.v_component = 1;
    EXPECT_EQ(w.GetVarValue(vector, point), 0);
    EXPECT_EQ(vector, (Coordin{0, 0, 0}));
  }
  sim::SimulatorOptions = std::move(saved);
}

// In a train model a rail vehicle's force is given on the acting body: at
// its attachment point where the body stands now, in the body's axes.
TEST_F(ScalarForceVectors, RailVehicleForceIsGivenInTheActingBodysAxes) {
  sim::TSimBipolarFrc& e = Spring();
  model::TZQMBSObject vehicle;
  vehicle.SetInternalType(model::itRailVehicle);
  Model.SetInternalType(model::itTrain);
  e.Parent->SetElOwner(&vehicle);
  // B has turned a quarter about z since; its attachment point lies 1
  // along its own x axis.
  Body(2).Ai0 = QuarterAboutZ();
  e.LocalPoints[2] = TVector3(1, 0, 0);
  TVector3 force, point;
  double value = 0, coord = 0, rate = 0;
  GetBFrcVectors(1, 1, 2, force, point, value, coord, rate);
  // (0, -100, 0) along B's axes: -100 along its x axis.
  ExpectVector(force, -100, 0, 0, "force");
  // B's origin (0, 3, 0) and 1 along its x axis, the global y axis.
  ExpectVector(point, 0, 4, 0, "point");
  // Outside a train model, the global force at the stored point.
  Model.SetInternalType(model::itNoType);
  GetBFrcVectors(1, 1, 2, force, point, value, coord, rate);
  ExpectVector(force, 0, -100, 0, "force");
  ExpectVector(point, 0, 3, 0, "point");
  e.Parent->SetElOwner(&Model);
}

// A torsion spring of stiffness 10 about the global z axis from body A to
// body B, B turned 0.25 about z and then tilted 0.4 about its x axis: the
// angle is 0.25, the restoring torque -2.5 about z acts on B and +2.5 on A;
// in B's tilted axes the z axis reads (0, sin 0.4, cos 0.4).
TEST_F(ScalarForceVectors, TorsionSpringTorqueInTheSecondBodysAxes) {
  auto* torque = new model::TSTrq(&Model);
  torque->SetName("torsion");
  torque->SetBody1(Bodies[0]);
  torque->SetBody2(Bodies[1]);
  Model.STrqList.Add(torque);
  torque->BipolarForce->SetForceType(model::sftLinear);
  auto* law = dynamic_cast<model::TBFrcLinear*>(torque->BFrcData());
  ASSERT_NE(law, nullptr);
  law->cStiff = "10";
  Model.AutoGravity = false;
  sim::TSimSubsystem& ss = NewSubsystem();
  ss.SetNumericEquations(true);
  ss.Init();
  auto* e = dynamic_cast<sim::TSimScalarTrq*>(ss.ScalarTqrList.Get(0));
  ASSERT_NE(e, nullptr);
  e->RefreshExpressions(false);
  e->OnSimulationStarts();
  // B's orientation, its rows its axes: the tilt after the turn.
  const double a = 0.25, t = 0.4;
  TMatrix3 turn(0.0), tilt(0.0);
  turn._[1][1] = std::cos(a), turn._[1][2] = std::sin(a), turn._[2][1] = -std::sin(a), turn._[2][2] = std::cos(a);
  turn._[3][3] = 1;
  tilt._[1][1] = 1, tilt._[2][2] = std::cos(t), tilt._[2][3] = std::sin(t), tilt._[3][2] = -std::sin(t);
  tilt._[3][3] = std::cos(t);
  Body(2).Ai0 = tilt.mul(turn);
  Body(2).Ri0 = TVector3(1, 2, 3);
  const sim::TSimBodyLoads saved = sim::SimBodyLoads;
  sim::SimBodyLoads.AddLoad = [](sim::TSimCustomBody&, const TVector3&, const TVector3&, bool, bool) {};
  ss.ComputeForces(0, -1);
  sim::SimBodyLoads = saved;
  const struct {
    int Side;
    double Sign;
  } cases[] = {{2, 1}, {1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Side);
    TVector3 vector, point;
    double value = 0, coord = 0, rate = 0;
    GetSTrqVectors(1, 1, c.Side, vector, point, value, coord, rate);
    ExpectVector(vector, 0, c.Sign * -2.5 * std::sin(t), c.Sign * -2.5 * std::cos(t), "torque");
    ExpectVector(point, 1, 2, 3, "point");  // the frame's origin on B
    EXPECT_NEAR(coord, a, 1e-12);
    EXPECT_NEAR(std::fabs(value), 2.5, 1e-12);
  }
  // Nothing is cleared for a torque that is not there.
  TVector3 vector(7.0), point(7.0);
  double value = 7, coord = 7, rate = 7;
  GetSTrqVectors(2, 1, 1, vector, point, value, coord, rate);
  ExpectVector(vector, 7, 7, 7, "untouched");
  EXPECT_EQ(value, 7);
  // Its variable computes even while ignored: the torque on B about its x
  // axis, and the angle.
  for (bool ignored : {false, true}) {
    TSTrqVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = 1;
    v.v_ActsOnBody = 2;
    v.v_component = 2;
    v.Ignored = ignored;
    Coordin tv, tp;
    EXPECT_NEAR(v.GetVarValue(tv, tp), -2.5 * std::cos(t), 1e-12) << ignored;
    v.v_component = 5;
    EXPECT_NEAR(v.GetVarValue(tv, tp), a, 1e-12);
    EXPECT_EQ(v.GetVectorType(), vtMoment);
  }
}

// The special forces by kind, over their elements' stored forces.
TEST_F(ScalarForceVectors, SpecialForcesByKind) {
  const auto add = [&](int Kind, const char* Name) {
    return testing::AddSpecialForce(Model, Bodies[0], Bodies[1], Kind, Name);
  };
  model::TSpecialFrc* gear = add(model::sfrcGearing, "gear");
  model::TSpecialFrc* chain = add(model::sfrcChainGear, "chain");
  model::TSpecialFrc* bushing = add(model::sfrcBushing, "bushing");
  add(model::sfrcSpring, "spring");
  sim::TSimSubsystem& ss = NewSubsystem();
  // B's axes turned a quarter about z.
  Body(2).Ai0 = QuarterAboutZ();
  const auto element = [&](numerics::TOOList& List, model::TBasicElement* Parent) {
    auto* f = new sim::TSimForce(Parent);
    f->Force = TVector3(1, 2, 3);
    f->Moments[2] = TVector3(4, 5, 6);
    f->GlobalPoints[1] = TVector3(10, 0, 0);
    f->GlobalPoints[2] = TVector3(0, 20, 0);
    f->SimBody2 = &Body(2);
    f->ibody2 = 2;
    List.Add(f);
  };
  element(ss.GearingList, gear);
  element(ss.GearingList, chain);
  element(ss.BushingList, bushing);
  const struct {
    int Index, Side, Quantity;
    std::array<double, 3> Vector, Point;
  } cases[] = {
      {1, 2, 0, {1, 2, 3}, {10, 0, 0}},     // a gear pair at its first point
      {1, 1, 7, {-1, -2, -3}, {10, 0, 0}},  // the quantity is not used
      {2, 1, 0, {-1, -2, -3}, {10, 0, 0}},  // a chain: each side at its point
      {2, 2, 0, {1, 2, 3}, {0, 20, 0}},
      {3, 2, 0, {1, 2, 3}, {0, 20, 0}},     // a bushing's force
      {3, 1, 1, {-5, 4, -6}, {0, 20, 0}},   // its torque in B's axes, negated
      {3, 2, 2, {0, 0, 0}, {9, 9, 9}},      // no such quantity
      {4, 2, 0, {0, 0, 0}, {9, 9, 9}},      // springs have their own routine
      {0, 2, 0, {0, 0, 0}, {9, 9, 9}},      // outside the special forces
      {5, 2, 0, {0, 0, 0}, {9, 9, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Index << " " << c.Side << " " << c.Quantity);
    TVector3 vector(9.0), point(9.0);
    GetSFrcVectors(c.Index, 1, c.Side, c.Quantity, vector, point);
    ExpectVector(vector, c.Vector[0], c.Vector[1], c.Vector[2], "vector");
    ExpectVector(point, c.Point[0], c.Point[1], c.Point[2], "point");
  }
}

}  // namespace
}  // namespace zq::results

namespace zq::results {
namespace {

// A variable of bodies: its element is a body.
class TBodyVariable : public TVariableInfo {
 public:
  TBodyVariable() : TVariableInfo(nullptr) {}
  int GetElementType() const override { return numerics::etBody; }
};

class VariableNames : public sim::fixtures::ThreeBodySubsystem {
 protected:
  void SetUp() override {
    ThreeBodySubsystem::SetUp();
    NewSubsystem();
    sim::SimulationModelObject = &Model;
  }
  void TearDown() override {
    sim::SimulationModelObject = nullptr;
    ThreeBodySubsystem::TearDown();
  }
};

// Names follow the indices of the element, the second and the reference
// body; an index of 0 or past the bodies names nothing.
TEST_F(VariableNames, NamesFromIndices) {
  const struct {
    int Nr, Body2, BdRef, ISubs;
    const char *Element, *Second, *Reference;
  } cases[] = {
      {1, 3, 2, 1, "A", "C", "B"},
      {2, 0, 0, 1, "B", "", ""},
      {4, 1, 3, 1, "", "A", "C"},
      {1, 1, 1, 2, "", "A", "A"},  // the element's subsystem does not exist
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Nr);
    TBodyVariable v;
    v.v_nr = c.Nr;
    v.v_isubs = c.ISubs;
    v.v_body2 = c.Body2;
    v.v_bdref = c.BdRef;
    v.SetElementName("old");
    v.Body2Name = v.BodyRefName = "old";
    v.SetNames();
    EXPECT_EQ(v.ElementName(), c.Element);
    EXPECT_EQ(v.Body2Name, c.Second);
    EXPECT_EQ(v.BodyRefName, c.Reference);
  }
  // A variable of no element kind has no element name.
  TVariableInfo plain(nullptr);
  plain.SetElementName("old");
  plain.InitElementNameByIndex();
  EXPECT_EQ(plain.ElementName(), "");
}

// Indices from names are those the names come from: the element's number
// in its subsystem, from 1; an empty or unknown name changes nothing.
TEST_F(VariableNames, IndicesFromNamesGiveTheNamesBack) {
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    TBodyVariable v;
    v.v_nr = 7;
    v.v_isubs = 5;
    v.SetElementName(name);
    v.SetElementIndexByName();
    EXPECT_EQ(v.v_isubs, 1);
    v.InitElementNameByIndex();
    EXPECT_EQ(v.ElementName(), name);
  }
  for (const char* name : {"", "nobody"}) {
    TBodyVariable v;
    v.v_nr = 2;
    v.v_isubs = 1;
    v.SetElementName(name);
    v.SetElementIndexByName();
    EXPECT_EQ(v.v_nr, 2) << name;
    EXPECT_EQ(v.v_isubs, 1) << name;
  }
  // The look-up the correction dialog binds variables with.
  InitVariableInfoUnit();
  int32_t index = -1, subs = -1;
  ASSERT_TRUE(FindElementIndexByName && FindElementIndexByName(numerics::etBody, "C", index, subs));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(subs, 1);
  FreeVariableInfoUnit();
}

// The standard name and comment of the kind, with and without element
// names; the base kind has none.
TEST_F(VariableNames, StandardNamesOfTheKind) {
  TCoordVarInfo v(nullptr);
  v.v_loctype = 1;
  v.v_isubs = 3;
  v.v_nr = 12;
  v.SetStandardIdentifierAndComment();
  EXPECT_EQ(v.v_ident, "V3.12");
  EXPECT_EQ(v.v_comment, v.GetStandardComment(0, ""));
  EXPECT_FALSE(v.v_comment.empty());
  EXPECT_EQ(v.SetAndGetName("front"), "Vfront");
  EXPECT_EQ(v.v_ident, "Vfront");
  EXPECT_EQ(v.SetAndGetComment("front"), v.GetStandardComment(0, "front"));
  TVariableInfo plain(nullptr);
  plain.v_ident = "x";
  plain.v_comment = "y";
  plain.SetStandardIdentifierAndComment();
  EXPECT_EQ(plain.v_ident, "");
  EXPECT_EQ(plain.v_comment, "");
}

}  // namespace
}  // namespace zq::results
