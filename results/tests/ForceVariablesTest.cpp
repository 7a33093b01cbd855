// Force and torque variables over a subsystem of three bodies: records of
// every kind written, read and written again byte for byte; joint
// reactions by side and direction; the contact quantities through their
// hook; air-spring units and the dynamic ratio; names, comments, drop
// targets and compatibility; a body force set without a run.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/forces/ContactForce.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/LinearForce.h"
#include "sim/core/model/SimAFrc.h"
#include "model/forces/SpecialForce.h"
#include "sim/core/forces/SimSpring.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/tree/SimBody.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "results/tests/VarRecordHolder.h"
#include "results/tests/SpecialForceSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/tests/SubsystemModelFixtures.h"

namespace zq::results {
namespace {

using numerics::TVector3;

using testing::THolder;

// Body B turned a quarter about z: its x axis along the global y axis (the
// orientation's rows are the body's axes).
void TurnBQuarterAboutZ(sim::TSimSubsystem& Ss) {
  dynamic_cast<sim::TSimRigidBody&>(*Ss.ArrayOfBody.Get(2)).OnGetAi0Body = [] {
    numerics::TMatrix3 m(0.0);
    m._[1][2] = 1;
    m._[2][1] = -1;
    m._[3][3] = 1;
    return m;
  };
}

std::string Saved(TVariableInfo& V) {
  TStringList lines;
  V.Save(lines);
  return testing::Joined(lines);
}

class ForceVariables : public sim::fixtures::ThreeBodySubsystem {
 protected:
  void SetUp() override {
    ThreeBodySubsystem::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    InitVariableInfoUnit();
    sim::SimulationModelObject = &Model;
    fOptions = std::move(sim::SimulatorOptions);
    sim::SimulatorOptions = std::make_unique<sim::TSimulatorOptions>("");
  }
  void TearDown() override {
    sim::SimulatorOptions = std::move(fOptions);
    GetContactQuantityAndPoint = nullptr;
    ContactPointCount = nullptr;
    JointReactionsOn = true;
    sim::SimulationModelObject = nullptr;
    FreeVariableInfoUnit();
    base::FreeLocalisedStrings();
    ThreeBodySubsystem::TearDown();
  }
  std::vector<std::unique_ptr<TVariableInfo>> ReadAll(const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    THolder h(nullptr);
    std::string s;
    h.ReadClassParameters(*reader, s);
    EXPECT_EQ(reader->Err_Code, 0);
    return std::move(h.Items);
  }
  model::TContFrc* AddContact(int Kind) {
    auto* c = new model::TContFrc(&Model);
    c->SetName("touch");
    c->SetBody1(Bodies[0]);
    c->SetBody2(Bodies[1]);
    c->SetElementType(Kind);
    Model.CFrcList.Add(c);
    return c;
  }
  std::unique_ptr<sim::TSimulatorOptions> fOptions;
};

// Every kind written, read back and written again gives the same bytes,
// with the class and the fields of the kind restored.
TEST_F(ForceVariables, RecordsOfEveryKindRoundTripByteForByte) {
  const auto make = [](TFrcTrqVarInfo* V) {
    V->SpaceCount = 0;
    V->v_ident = "f";
    V->v_comment = "force of the arm";
    V->v_isubs = 1;
    V->v_nr = 2;
    V->v_ActsOnBody = 2;
    V->v_loctype = 1;
    V->v_bdref = 3;
    V->v_isubsref = 1;
    V->v_component = 2;
    return std::unique_ptr<TFrcTrqVarInfo>(V);
  };
  std::vector<std::unique_ptr<TFrcTrqVarInfo>> all;
  all.push_back(make(new TReactionVarInfo(nullptr)));
  all.push_back(make(new TAFrcVarInfo(nullptr)));
  all.push_back(make(new TBFrcVarInfo(nullptr)));
  all.push_back(make(new TLFrcVarInfo(nullptr)));
  all.push_back(make(new TSFrcVarInfo(nullptr)));
  all.back()->v_component = 9;  // an air spring's mass of air
  all.push_back(make(new TSTrqVarInfo(nullptr)));
  all.back()->v_component = 5;
  all.push_back(make(new TCsingleFrcVarInfo(nullptr)));
  all.back()->v_loctype_adv = 2;
  all.back()->v_index = 4;
  all.back()->v_ro = {0, -0.25, 1e-7};
  all.push_back(make(new TCsingleFrcVarInfo(nullptr)));
  auto* set = new TBdLstFrcSetVarInfo(nullptr);
  all.push_back(make(set));
  set->v_SetOfIndices = {1, 3, 7};
  set->v_SetOfConditions = {1, 0, 1, 0, 0};
  const std::vector<int> codes = {2, 7, 8, 9, 15, 32, 17, 17, 19};
  for (size_t i = 0; i < all.size(); ++i) {
    TFrcTrqVarInfo& v = *all[i];
    SCOPED_TRACE(v.GetTypeName());
    EXPECT_EQ(v.v_type, codes[i]);
    const std::string text = Saved(v);
    auto read = ReadAll(text);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->ElementClass(), v.ElementClass());
    read[0]->SpaceCount = v.SpaceCount;
    EXPECT_EQ(Saved(*read[0]), text);
    EXPECT_TRUE(read[0]->EqualTo(v));
    auto* f = dynamic_cast<TFrcTrqVarInfo*>(read[0].get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->v_ActsOnBody, 2);
    EXPECT_EQ(f->v_type, codes[i]);
    // A copy is the same variable; another side is not.
    auto copy = read[0]->MakeInfoCopy(-1);
    EXPECT_TRUE(copy->EqualTo(v));
    static_cast<TFrcTrqVarInfo*>(copy.get())->v_ActsOnBody = 1;
    EXPECT_FALSE(copy->EqualTo(v));
  }
  // The lines as they stand: the force line, the contact's point index,
  // quantity, frame and component again and its non-zero coordinates; no
  // coordinate line for a point at the origin.
  EXPECT_EQ(Saved(*all[1]),
            "with grvar;\n  name=f;\n  comment=\"force of the arm\";\n  subs=1; ielem=2;\n  type=afrc;\n"
            "  actson=2; loctype=1; bdref=3; subref=1; component=z; \n");
  EXPECT_EQ(Saved(*all[6]),
            "with grvar;\n  name=f;\n  comment=\"force of the arm\";\n  subs=1; ielem=2;\n  type=csinglefrc;\n"
            "  loctypeadv=2;\n  actson=2; loctype=1; bdref=3; subref=1; component=z; \n  index=4;\n"
            "  loctype=1; \n  bdref=3; subref=1; component=z; \n  y=-2.5E-1;   z= 1.E-7; \n");
  EXPECT_EQ(Saved(*all[7]),
            "with grvar;\n  name=f;\n  comment=\"force of the arm\";\n  subs=1; ielem=2;\n  type=csinglefrc;\n"
            "  actson=2; loctype=1; bdref=3; subref=1; component=z; \n  index=1;\n"
            "  loctype=1; \n  bdref=3; subref=1; component=z; \n");
  EXPECT_EQ(Saved(*all[8]),
            "with grvar;\n  name=f;\n  comment=\"force of the arm\";\n  subs=1; ielem=2;\n  type=bdvectors;\n"
            "  actson=2; loctype=1; bdref=3; subref=1; component=z; \n  bdset=1 3 7;\n"
            "  conditions=1 0 1 0 0;\n");
  auto read = ReadAll(Saved(*all[8]));
  auto* back = dynamic_cast<TBdLstFrcSetVarInfo*>(read[0].get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->v_SetOfIndices, (numerics::TIntArray{1, 3, 7}));
  EXPECT_EQ(back->v_SetOfConditions, (numerics::TIntArray{1, 0, 1, 0, 0}));
  // A new set: five zero conditions, no bodies, the whole set.
  TBdLstFrcSetVarInfo fresh(nullptr);
  EXPECT_EQ(fresh.v_SetOfConditions, (numerics::TIntArray{0, 0, 0, 0, 0}));
  EXPECT_TRUE(fresh.v_SetOfIndices.empty());
  EXPECT_EQ(fresh.v_component, 4);
  EXPECT_FALSE(fresh.EqualTo(*back));
  // An older record with the keys in another order reads the same fields.
  read = ReadAll("with grvar; name=s; subs=1; ielem=1; type=sfrc; bdref=1; subref=1; component=10; actson=2; "
                 "loctype=0;\n");
  ASSERT_NE(dynamic_cast<TSFrcVarInfo*>(read[0].get()), nullptr);
  EXPECT_EQ(static_cast<TSFrcVarInfo*>(read[0].get())->v_ActsOnBody, 2);
  EXPECT_EQ(read[0]->v_component, 10);
  EXPECT_EQ(read[0]->v_bdref, 1);
}

// The reaction on body 2 of a reversed joint has the sign of body 1 of a
// forward one; the magnitude is never negative; outside the joints, without
// the reaction flag or ignored: the base value.
TEST_F(ForceVariables, JointReactionSignsBySideAndDirection) {
  sim::TSimSubsystem& ss = NewSubsystem();
  sim::TSimJoint* j = ss.SimJointList.Get(1);
  j->jForce = TVector3(1, 2, -3);
  j->jMoment = TVector3(-4, 5, 6);
  const struct {
    int ActsOn, Direction, LocType, Component;
    double Value;
  } cases[] = {
      {1, 1, 0, 1, 2},    {2, -1, 0, 1, 2},  {2, 1, 0, 1, -2},  {1, -1, 0, 1, -2},
      {2, -1, 0, 3, std::sqrt(14.0)},        {1, 1, 1, 0, -4},  {2, 1, 1, 2, -6},
      {2, -1, 1, 3, std::sqrt(77.0)},        {1, 1, 0, 4, std::sqrt(14.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ActsOn << " " << c.Direction << " " << c.LocType << " " << c.Component);
    j->jDirection = c.Direction;
    TReactionVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = 2;
    v.v_ActsOnBody = c.ActsOn;
    v.v_loctype = c.LocType;
    v.v_component = c.Component;
    Coordin vector, point;
    EXPECT_DOUBLE_EQ(v.GetVarValue(vector, point), c.Value);
  }
  // ZDown turns y and z of the reaction too, but not with an extra rotation
  // (which for a reaction always applies).
  j->jDirection = 1;
  TReactionVarInfo v(nullptr);
  v.v_isubs = 1;
  v.v_nr = 2;
  v.v_component = 2;
  Coordin vector, point;
  sim::SimulatorOptions->ZDown = true;
  EXPECT_EQ(v.GetVarValue(vector, point), 3);
  v.SetA01({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
  EXPECT_EQ(v.GetVarValue(vector, point), -3);
  v.v_component = 0;  // A01^T (1, 2, -3) = (-2, 1, -3)
  EXPECT_EQ(v.GetVarValue(vector, point), -2);
  sim::SimulatorOptions->ZDown = false;
  // Bad input: the base value.
  v.v_component = 1;
  const std::vector<std::function<void(TReactionVarInfo&)>> bad = {
      [](TReactionVarInfo& r) { r.v_nr = 0; },     [](TReactionVarInfo& r) { r.v_nr = 4; },
      [](TReactionVarInfo& r) { r.v_isubs = 2; },  [](TReactionVarInfo& r) { r.Ignored = true; },
      [](TReactionVarInfo&) { JointReactionsOn = false; },
      [](TReactionVarInfo& r) { r.v_bdref = 9; r.v_isubsref = 1; },
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    TReactionVarInfo r(nullptr);
    r.v_isubs = 1;
    r.v_nr = 2;
    r.v_component = 1;
    bad[i](r);
    Coordin rv{1, 1, 1}, rp{1, 1, 1};
    EXPECT_EQ(r.GetVarValue(rv, rp), 0) << i;
    // The drawn vector takes no reference body.
    r.GetVectValue(rv, rp);
    if (i + 1 < bad.size()) EXPECT_EQ(rv, (Coordin{0, 0, 0})) << i;
    JointReactionsOn = true;
  }
}

// The contact quantity through its hook: quantity 3 the absolute first
// component, 4 and 5 x + y + z for the magnitude, the forces with frame and
// sign; nothing from the hook, or no element: the base value.
TEST_F(ForceVariables, ContactQuantities) {
  AddContact(model::ckPlaneSphere);
  model::TContFrc* points = AddContact(model::ckPlanePoint);
  NewSubsystem();
  std::vector<int> asked;
  GetContactQuantityAndPoint = [&](model::TBasicElement* E, int Quantity, int Point, TVector3& V, TVector3& P) {
    asked.push_back(Point);
    V = E == points ? TVector3(1, 1, 1) : TVector3(-3, 4, 12);
    P = TVector3(5, 6, 7);
    (void)Quantity;
  };
  const struct {
    int Quantity, Component, ActsOn, LocType;
    double Value;
  } cases[] = {
      {3, 0, 1, 0, 3},   {3, 2, 2, 0, 3},   {4, 3, 1, 0, 13},  {5, 4, 1, 1, 13}, {4, 1, 1, 0, 4},
      {5, 2, 2, 0, -12}, {4, 3, 2, 0, -13}, {0, 3, 2, 0, 13},  {1, 0, 2, 0, 3},  {2, 1, 1, 1, 4},
      {0, 0, 1, 2, 0},   {6, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Quantity << " " << c.Component << " " << c.ActsOn << " " << c.LocType);
    TCsingleFrcVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = 1;
    v.v_loctype_adv = c.Quantity;
    v.v_component = c.Component;
    v.v_ActsOnBody = c.ActsOn;
    v.v_loctype = c.LocType;
    v.v_index = 3;
    Coordin vector, point;
    EXPECT_DOUBLE_EQ(v.GetVarValue(vector, point), c.Value);
    v.GetVectValue(vector, point);
    if (c.LocType <= 1) EXPECT_EQ(point, (Coordin{5, 6, 7}));
  }
  EXPECT_EQ(asked.front(), 0);
  // The vector kinds: a single contact's point and relative velocity.
  const struct {
    int Nr, Quantity;
    TVectorType Type;
  } kinds[] = {{1, 0, vtForce}, {1, 4, vtPoint}, {1, 5, vtVelocity}, {2, 4, vtForce}, {2, 5, vtForce}, {3, 4, vtForce}};
  for (const auto& k : kinds) {
    TCsingleFrcVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = k.Nr;
    v.v_loctype_adv = k.Quantity;
    EXPECT_EQ(v.GetVectorType(), k.Type) << k.Nr << " " << k.Quantity;
  }
  // Without simulation contacts the hook answers nothing: the base value;
  // a contact the model lacks as well.
  GetContactQuantityAndPoint = nullptr;
  TCsingleFrcVarInfo v(nullptr);
  v.v_isubs = 1;
  v.v_nr = 1;
  v.v_component = 3;
  Coordin vector, point;
  EXPECT_EQ(v.GetVarValue(vector, point), 0);
  v.v_nr = 3;
  EXPECT_EQ(v.GetVarValue(vector, point), 0);
  bool needSetName = false;
  EXPECT_FALSE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  v.v_nr = 2;
  EXPECT_TRUE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  EXPECT_TRUE(needSetName);
}

TEST_F(ForceVariables, AirSpringQuantitiesAndDynamicRatio) {
  TAirSpringState s;
  s.CurrentHeight = 0.3;
  s.Pressure = 501325;
  s.Volume = 0.002;
  s.Mass = 0.9072;
  s.Temperature = 300;
  const struct {
    int Code;
    bool Gauge;
    int Imperial, Metric;
    double Value;
  } cases[] = {
      {6, false, 1, 2, 0.3},
      {7, true, 1, 0, 400000 / 6894.757293168361},  // the standard psi
      {7, true, 0, 2, 400000 / 101325.0},
      {7, false, 0, 1, 0.501325},
      {7, false, 0, 0, 501325},
      {8, false, 1, 0, 0.002 / 1.6387064e-5},
      {8, false, 0, 1, 2},
      {8, false, 0, 2, 0.002},
      {8, false, 0, 0, 0.002},
      {9, false, 1, 0, 2},
      {9, false, 0, 1, 0.9072},
      {10, false, 0, 0, 26.85},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AirSpringQuantity(s, c.Code, c.Gauge, c.Imperial, c.Metric), c.Value, 1e-9 * std::fabs(c.Value))
        << c.Code << " " << c.Imperial << " " << c.Metric;
  const struct {
    TVector3 F, F0;
    bool Found;
    double Ratio;
  } ratios[] = {
      {TVector3(5, 7, 30), TVector3(0, 0, 20), true, 0.5},
      {TVector3(30, 7, 30), TVector3(10, 0, 20), true, 0.5},
      {TVector3(30, 7, 30), TVector3(10, 1e-21, 0), true, 2},
      {TVector3(1, 2, 3), TVector3(1e-21, 0, -1e-21), false, 0},
  };
  for (const auto& r : ratios) {
    double ratio = 0;
    EXPECT_EQ(DynamicRatio(r.F, r.F0, ratio), r.Found);
    if (r.Found) EXPECT_DOUBLE_EQ(ratio, r.Ratio);
  }
}

// Standard names and comments with given element names, drop targets and
// the vector kinds.
TEST_F(ForceVariables, NamesCommentsTargetsAndKinds) {
  const auto set = [](TFrcTrqVarInfo& V, int LocType, int Component) {
    V.v_loctype = LocType;
    V.v_component = Component;
    return &V;
  };
  TReactionVarInfo reaction(nullptr), reaction2(nullptr);
  TAFrcVarInfo applied(nullptr);
  TBFrcVarInfo bipolar(nullptr), bipolar2(nullptr);
  TSTrqVarInfo torque(nullptr);
  TLFrcVarInfo linear(nullptr), linear2(nullptr);
  TSFrcVarInfo special(nullptr);
  TCsingleFrcVarInfo contact(nullptr);
  TBdLstFrcSetVarInfo bodies(nullptr);
  const struct {
    TFrcTrqVarInfo* V;
    std::string Name, Comment;
  } cases[] = {
      {set(reaction, 0, 0), "jRFx(E)", "Reaction force of the joint E, X"},
      {set(reaction2, 1, 3), "jRMm(E)", "Reaction torque of the joint E, modulus"},
      {set(applied, 1, 2), "Mz(E)", "Torque of the applied force E, Z"},
      {set(bipolar, 0, 5), "E:L", "Force of the bipolar force E, length"},
      {set(bipolar2, 0, 6), "E:VL", "Force of the bipolar force E, velocity"},
      {set(torque, 0, 5), "E:L", "Torque of the scalar torque E, Angle"},
      {set(linear, 3, 1), "dPi(E):y", "Linear force E: angular deformation Y"},
      {set(linear2, 0, 5), "F(E):L", "Linear force E:  dynamic ratio"},
      {set(special, 0, 0), "E", "Special forces(E)"},
      {set(contact, 0, 4), "cFrc-R(E):v", "Contact E: total contact force;vector"},
      {set(bodies, 0, 3), "FSet:m{}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.V->SetAndGetName("E"), c.Name);
    EXPECT_EQ(c.V->SetAndGetComment("E"), c.Comment);
    EXPECT_EQ(c.V->v_ident, c.Name);
  }
  contact.v_loctype_adv = 3;
  EXPECT_EQ(contact.GetStandardIdentifier(0, "E"), "cFrc-D(E)");
  contact.v_loctype_adv = 5;
  contact.v_component = 1;
  EXPECT_EQ(contact.GetStandardIdentifier(0, "E"), "cFrc-V(E):y");
  contact.v_component = 3;
  EXPECT_EQ(contact.GetStandardIdentifier(0, "E"), "cFrc-V(E)");
  bodies.v_SetOfConditions = {1, 1, 1, 0, 0};
  bodies.v_component = 4;
  EXPECT_EQ(bodies.GetStandardIdentifier(0, ""), "VSet{ARI}");
  // Drop targets by component, vector kinds by quantity.
  for (TFrcTrqVarInfo* v : {static_cast<TFrcTrqVarInfo*>(&bipolar), static_cast<TFrcTrqVarInfo*>(&bodies)}) {
    v->v_component = 4;
    EXPECT_EQ(v->AvailDropTargets(), DropSet({dtANIMATION_WINDOW, dtEXPRESSION_VAR}));
    v->v_component = 1;
    EXPECT_EQ(v->AvailDropTargets(), DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR}));
  }
  EXPECT_EQ(set(applied, 0, 0)->GetVectorType(), vtForce);
  EXPECT_EQ(set(applied, 1, 0)->GetVectorType(), vtMoment);
  EXPECT_EQ(set(linear, 2, 0)->GetVectorType(), vtNoType);
  EXPECT_EQ(set(torque, 0, 0)->GetVectorType(), vtMoment);
  EXPECT_EQ(bodies.GetVectorType(), vtVectorSet);
  EXPECT_EQ(bipolar.GetComponentSuffix(7), "");
}

// Names and comments from the model's elements; compatibility by count and
// reference body.
TEST_F(ForceVariables, NamesFromTheModelAndCompatibility) {
  AddGeneralizedJoint("Hinge", {3});
  NewSubsystem();
  TReactionVarInfo v(nullptr);
  v.v_isubs = 1;
  v.v_nr = 1;
  v.v_component = 1;
  EXPECT_EQ(v.GetStandardIdentifier(0, ""), "jRFy(Hinge)");
  bool needSetName = false;
  EXPECT_TRUE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  EXPECT_TRUE(needSetName);
  v.v_bdref = 4;
  v.v_isubsref = 1;
  EXPECT_FALSE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  v.v_bdref = 3;
  EXPECT_TRUE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  v.v_nr = 4;
  EXPECT_FALSE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  // Outside the subsystems the base answer stands.
  v.v_isubs = 2;
  EXPECT_TRUE(v.CheckCompatibilityWithCurrentObject(needSetName, true));
  EXPECT_FALSE(needSetName);
  // A bipolar force the model lacks.
  TBFrcVarInfo b(nullptr);
  b.v_isubs = 1;
  b.v_nr = 1;
  EXPECT_FALSE(b.CheckCompatibilityWithCurrentObject(needSetName, true));
  // A body set: the reference body decides.
  TBdLstFrcSetVarInfo set(nullptr);
  set.v_bdref = 4;
  set.v_isubsref = 1;
  EXPECT_FALSE(set.CheckCompatibilityWithCurrentObject(needSetName, true));
  set.v_bdref = 2;
  EXPECT_TRUE(set.CheckCompatibilityWithCurrentObject(needSetName, true));
}

// Linear-force variables: force, torque and deformations by quantity, the
// dynamic ratio, the reference body only for force and torque, the extra
// rotation always. The run's look-up tables follow the simulation lists and
// the model's elements when they change.
TEST_F(ForceVariables, LinearForceVariablesAndLookupsThatFollowTheLists) {
  for (const char* name : {"l1", "l2"}) {
    auto* l = new model::TLFrc(&Model);
    l->SetName(name);
    l->SetBody1(Bodies[0]);
    l->SetBody2(Bodies[1]);
    Model.LFrcList.Add(l);
  }
  sim::TSimSubsystem& ss = NewSubsystem();
  TurnBQuarterAboutZ(ss);
  const auto simulated = [&](model::TLFrc* Parent, double Scale) {
    auto* f = new sim::TSimLFrc(Parent);
    f->Force = TVector3(3, 4, 12) * Scale;
    f->sForce0 = TVector3(1, 0, 8);
    f->Moments[2] = TVector3(-1, 0, 0);  // on B: (0, 1, 0) in B's axes
    f->dR_V = TVector3(0.1, 0.2, 0.3);
    f->dPI_Omega = TVector3(0.01, 0.02, 0.03);
    ss.LinearFrcList.Add(f);
  };
  simulated(Model.LFrcList.Get(0), 1);
  const struct {
    int Nr, ActsOn, LocType, Component, RefBody;
    bool Rotation;
    double Value;
  } cases[] = {
      {1, 2, 0, 1, 0, false, 4},     {1, 1, 0, 1, 0, false, -4},   {1, 2, 0, 3, 0, false, 13},
      {1, 2, 0, 5, 0, false, 0.5},   {1, 1, 0, 5, 0, false, 0.5},  {1, 2, 1, 5, 0, false, 0},
      {1, 2, 1, 1, 0, false, 1},    {1, 2, 2, 2, 0, false, 0.3},  {1, 2, 3, 1, 0, false, 0.02},
      {1, 2, 0, 0, 2, false, 4},     {1, 2, 0, 1, 2, false, -3},   {1, 2, 2, 0, 2, false, 0.1},
      {1, 2, 2, 0, 0, true, -0.2},    {1, 2, 0, 6, 0, false, 0},    {2, 2, 0, 1, 0, false, 0},
      {3, 2, 0, 1, 0, false, 0},
  };
  const auto value = [&](int Nr, int ActsOn, int LocType, int Component, int RefBody, bool Rotation) {
    TLFrcVarInfo v(nullptr);
    v.v_isubs = v.v_isubsref = 1;
    v.v_nr = Nr;
    v.v_ActsOnBody = ActsOn;
    v.v_loctype = LocType;
    v.v_component = Component;
    v.v_bdref = RefBody;
    if (Rotation) v.SetA01({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    Coordin vector, point;
    return v.GetVarValue(vector, point);
  };
  for (const auto& c : cases)
    EXPECT_NEAR(value(c.Nr, c.ActsOn, c.LocType, c.Component, c.RefBody, c.Rotation), c.Value, 1e-12)
        << c.Nr << " " << c.ActsOn << " " << c.LocType << " " << c.Component << " " << c.RefBody;
  // A new run's list: the second element now, the first no more.
  ss.LinearFrcList.Clear();
  simulated(Model.LFrcList.Get(1), 2);
  EXPECT_EQ(value(1, 2, 0, 1, 0, false), 0);
  EXPECT_EQ(value(2, 2, 0, 1, 0, false), 8);
  // An element added to the model is found by its number.
  auto* l3 = new model::TLFrc(&Model);
  l3->SetName("l3");
  l3->SetBody1(Bodies[0]);
  l3->SetBody2(Bodies[2]);
  Model.LFrcList.Add(l3);
  simulated(l3, 3);
  EXPECT_EQ(value(3, 2, 0, 1, 0, false), 12);
  EXPECT_EQ(value(2, 2, 0, 1, 0, false), 8);
}

// Applied forces: the force or the torque (in B's axes) by quantity, negated
// on body 1, the magnitude for codes 3 and up; the extra rotation only with
// a reference body.
TEST_F(ForceVariables, AppliedForceVariables) {
  auto* a = new model::TAFrc(&Model);
  a->SetName("push");
  a->SetBody1(Bodies[0]);
  a->SetBody2(Bodies[1]);
  Model.AFrcList.Add(a);
  sim::TSimSubsystem& ss = NewSubsystem();
  auto* f = new sim::TSimAFrc(a);
  f->Force = TVector3(2, -3, 6);
  f->Moments[2] = TVector3(1, 0, 0);
  f->GlobalPoints[2] = TVector3(0, 0, 1);
  f->SimBody2 = ss.ArrayOfBody.Get(2);
  TurnBQuarterAboutZ(ss);
  ss.SimAFrcList.Add(f);
  const struct {
    int ActsOn, LocType, Component, RefBody;
    bool Rotation;
    double Value;
  } cases[] = {
      {2, 0, 1, 0, false, -3}, {1, 0, 1, 0, false, 3},  {2, 0, 3, 0, false, 7}, {1, 0, 4, 0, false, 7},
      {2, 1, 1, 0, false, -1}, {2, 1, 0, 0, false, 0},  {2, 0, 0, 2, false, -3},
      {2, 0, 0, 0, true, 2},   {2, 0, 0, 2, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ActsOn << " " << c.LocType << " " << c.Component << " " << c.RefBody);
    TAFrcVarInfo v(nullptr);
    v.v_isubs = v.v_isubsref = 1;
    v.v_nr = 1;
    v.v_ActsOnBody = c.ActsOn;
    v.v_loctype = c.LocType;
    v.v_component = c.Component;
    v.v_bdref = c.RefBody;
    if (c.Rotation) v.SetA01({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    Coordin vector, point;
    EXPECT_NEAR(v.GetVarValue(vector, point), c.Value, 1e-12);
    v.GetVectValue(vector, point);
    EXPECT_EQ(point, (Coordin{0, 0, 1}));
  }
}

// Special forces: a spring's force, torque and dynamic ratio; an air
// spring's quantities through the pneumatic hook, in the units the unit
// selectors choose, with names and comments to match; the quantities of an
// air spring are not asked of a coil spring.
TEST_F(ForceVariables, SpringAndAirSpringVariables) {
  const auto add = [&](int Kind, const char* Name) {
    return testing::AddSpecialForce(Model, Bodies[0], Bodies[1], Kind, Name);
  };
  model::TSpecialFrc* coil = add(model::sfrcSpring, "coil");
  model::TSpecialFrc* air = add(model::sfrcAirSpring, "bag");
  sim::TSimSubsystem& ss = NewSubsystem();
  for (auto [list, parent] : {std::pair{&ss.SpringList, coil}, std::pair{&ss.AirSpringList, air}}) {
    auto* f = new sim::TSimSpring(parent);
    f->Force = TVector3(0, 0, 30);
    f->sForce0 = TVector3(0, 0, 20);
    f->GlobalPoints[2] = TVector3(1, 2, 3);
    f->SetEnabled(true);
    list->Add(f);
  }
  std::vector<model::TBasicElement*> asked;
  GetAirSpringState = [&](model::TBasicElement* E, TAirSpringState& S) {
    asked.push_back(E);
    S.CurrentHeight = 0.25;
    S.Pressure = 301325;
    S.Volume = 0.003;
    S.Mass = 0.4536;
    S.Temperature = 293.15;
    return true;
  };
  bool gauge = true;
  PressureIsGauge = [&] { return gauge; };
  const struct {
    int Nr, Component, Imperial, Metric;
    double Value;
  } cases[] = {
      {1, 2, 0, 0, 30},  {1, 3, 0, 0, 30},     {1, 5, 0, 0, 0.5}, {2, 5, 0, 0, 0.5},
      {2, 6, 0, 0, 0.25}, {2, 7, 0, 1, 0.2},   {2, 7, 0, 2, 200000 / 101325.0},
      {2, 8, 0, 1, 3},   {2, 9, 1, 0, 1},      {2, 10, 0, 0, 20}, {1, 7, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Nr << " " << c.Component);
    TSFrcVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = c.Nr;
    v.v_ActsOnBody = 2;
    v.v_component = c.Component;
    v.v_bdref = c.Imperial;
    v.v_isubsref = c.Metric;
    Coordin vector, point;
    EXPECT_NEAR(v.GetVarValue(vector, point), c.Value, 1e-12 * std::max(1.0, std::fabs(c.Value)));
  }
  for (model::TBasicElement* e : asked) EXPECT_EQ(e, air);
  // Names and comments: the quantity before the name, its unit after.
  const struct {
    int Component, Imperial, Metric, LocType;
    std::string Name, Quantity;
  } names[] = {
      {7, 0, 1, 0, "P, bag", "pressure [MPa]"},
      {7, 1, 0, 0, "P, bag", "pressurelbf/inch^2"},
      {8, 0, 0, 0, "Vol, bag", "volume [m³]"},
      {8, 0, 1, 0, "Vol, bag", "volume [l]"},
      {10, 0, 0, 0, "T, bag", "temperature [°C]"},
      {1, 0, 0, 1, "My, bag", "Y"},
  };
  for (const auto& n : names) {
    TSFrcVarInfo v(nullptr);
    v.v_isubs = 1;
    v.v_nr = 2;
    v.v_component = n.Component;
    v.v_bdref = n.Imperial;
    v.v_isubsref = n.Metric;
    v.v_loctype = n.LocType;
    EXPECT_EQ(v.GetStandardIdentifier(0, ""), n.Name);
    EXPECT_EQ(v.GetStandardComment(0, ""), "Special force bag: " + n.Quantity + " (bodies A and B)");
  }
  TSFrcVarInfo v(nullptr);
  v.v_isubs = 1;
  v.v_nr = 1;
  v.v_component = 2;
  EXPECT_EQ(v.GetStandardIdentifier(0, ""), "coilz");
  GetAirSpringState = nullptr;
  PressureIsGauge = nullptr;
}

// A body set with no bodies, or bodies beyond the model's count, is empty:
// value 0; its comment names the bodies it has.
TEST_F(ForceVariables, BodySetWithoutBodies) {
  NewSubsystem();
  TBdLstFrcSetVarInfo set(nullptr);
  set.v_SetOfConditions = {1, 1, 1, 0, 0};
  set.v_component = 3;
  Coordin vector, point;
  EXPECT_EQ(set.GetVarValue(vector, point), 0);
  EXPECT_EQ(set.GetSetOfVectorValue()->Count(), 0);
  set.v_SetOfIndices = {4, 0, -1};
  EXPECT_EQ(set.GetSetOfVectorValue()->Count(), 0);
  EXPECT_EQ(set.GetVarValue(vector, point), 0);
  set.v_SetOfIndices = {2, 9, 3};
  EXPECT_EQ(set.GetStandardComment(0, ""), "B;C;");
}

}  // namespace
}  // namespace zq::results
