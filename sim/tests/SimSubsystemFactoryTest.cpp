#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <variant>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Startup.h"
#include "expr/IdentMacros.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceElements.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/RowMatrices.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/joints/SimCutPointPoint.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/joints/SimMate.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/core/tree/SimDiff.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/forcelaws/ScalarLawElements.h"
#include "sim/tests/SubsystemModelFixtures.h"

using namespace zq;
using namespace zq::sim;
using numerics::TVector3;

namespace {

// A simulation element that stands for any class still to come; it
// remembers the numbers the factory handed it.
class TProbe : public TSimAppliedForce {
  ZQ_CLASS(TProbe, TSimAppliedForce)
 public:
  explicit TProbe(model::TBasicElement* AParent, int aNumber = 0) : TSimAppliedForce(AParent), Number(aNumber) {}
  void Compute() override {}
  int Number = 0;
};

// A force law with two state variables of its own.
class TTwoStateLaw : public TDiffScalarFrc {
  ZQ_CLASS(TTwoStateLaw, TDiffScalarFrc)
 public:
  explicit TTwoStateLaw(model::TBasicElement* Parent) : TDiffScalarFrc(Parent) { nEquations = 2; }
  int GetRightHandODE(numerics::VectRPtr) override { return nEquations; }
  void compute(double, double, double, double& Value, double& dValueX, double& dValueV) override {
    Value = dValueX = dValueV = 0;
  }
};

// Contact data as the contacts' data classes will give it.
class TContactData : public TObject {
 public:
  int Description = 0;
  std::string Function;
};

// The names of the typed lists, positions in SimForceList.
enum : int {
  lGearing, lSpring, lAirSpring, lSpherePlane, lPointCurve, lCommonFric, lPointsPlane, lPC, lComboFrict,
  lLinearFrc, lCam, lSimAFrc, lBipolarFrc, lScalarTqr, lJointFrc, lExtFrc, lBushing, lConverter
};

class SimSubsystemFactory : public fixtures::ThreeBodySubsystem {
 protected:
  void SetUp() override {
    ThreeBodySubsystem::SetUp();
    fOldClasses = SimElementClasses();
    fOldLaw = ScalarLawClasses[model::sftEFriction];
  }
  void TearDown() override {
    ThreeBodySubsystem::TearDown();
    SimElementClasses() = fOldClasses;
    ScalarLawClasses[model::sftEFriction] = fOldLaw;
  }
  TScalarLawConstructor fOldLaw = nullptr;

  template <class T>
  T* Add(numerics::TOOList& List, model::TBody* B1, model::TBody* B2, const std::string& Name) {
    auto* e = new T(&Model);
    e->SetName(Name);
    if (B1) e->SetBody1(B1);
    if (B2) e->SetBody2(B2);
    List.Add(e);
    return e;
  }
  model::TSpecialFrc* AddSpecial(int Kind, model::TBody* B2 = nullptr, const std::string& Name = "S") {
    auto* f = Add<model::TSpecialFrc>(Model.SFrcList, Bodies[0], B2 ? B2 : Bodies[1], Name);
    f->SetElementType(Kind);
    return f;
  }
  model::TContFrc* AddContact(int Kind, model::TBody* B2 = nullptr, const std::string& Name = "C") {
    auto* c = Add<model::TContFrc>(Model.CFrcList, Bodies[0], B2 ? B2 : Bodies[1], Name);
    c->SetElementType(Kind);
    return c;
  }
  // Contact data for the contact (kept by the fixture).
  TContactData& DataOf(model::TContFrc* c, int Description = 0, const std::string& Function = "") {
    auto& d = Data[c];
    d = std::make_unique<TContactData>();
    d->Description = Description;
    d->Function = Function;
    return *d;
  }
  // Probes in every slot of the classes still to come; contacts read the
  // fixture's data.
  void InstallProbes() {
    TSimElementClasses& t = SimElementClasses();
    for (int k = 1; k < SpecialForceKindCount; ++k)
      t.SpecialForce[size_t(k)] = [](model::TSpecialFrc& e) -> TSimBasicElement* { return new TProbe(&e); };
    for (int k = 0; k < ContactKindCount; ++k)
      t.Contact[size_t(k)] = [](model::TContFrc& e, int s) -> TSimBasicElement* { return new TProbe(&e, s); };
    t.LinearForce = [](model::TLFrc& e) -> TSimBasicElement* { return new TProbe(&e); };
    t.AppliedForce = [](model::TAFrc& e, int i) -> TSimBasicElement* { return new TProbe(&e, i); };
    t.ContactData.Data = [this](model::TContFrc& e) -> TObject* {
      auto it = Data.find(&e);
      return it == Data.end() ? nullptr : it->second.get();
    };
    t.ContactData.FunctionDescription = [](TObject& d) { return static_cast<TContactData&>(d).Description; };
    t.ContactData.ContactFunction = [](TObject& d) { return static_cast<TContactData&>(d).Function; };
  }
  // The input elements of a typed list, in order.
  std::vector<model::TBasicElement*> Parents(int List) const {
    std::vector<model::TBasicElement*> v;
    for (TObject* o : *Subsystem->SimForceList[size_t(List)])
      v.push_back(static_cast<TSimBasicElement*>(o)->Parent);
    return v;
  }
  std::map<model::TContFrc*, std::unique_ptr<TContactData>> Data;

 private:
  TSimElementClasses fOldClasses;
};

// Every kind lands in the list the kind tables name, in the order of the
// enumeration; no kind lands in the common-friction, converter or external
// lists.
TEST_F(SimSubsystemFactory, EveryKindLandsInItsListInOrder) {
  InstallProbes();
  // Special forces, kinds in a mixed order, with the list of each kind.
  const struct {
    int Kind, List;
  } specials[] = {{model::sfrcRack, lGearing},       {model::sfrcSpring, lSpring},
                  {model::sfrcGearing, lGearing},    {model::sfrcBushing, lBushing},
                  {model::sfrcCam, lCam},            {model::sfrcAirSpring, lAirSpring},
                  {model::sfrcNone, -1},             {model::sfrcChainGear, lGearing},
                  {model::sfrcComboFriction, lComboFrict}};
  std::map<int, std::vector<model::TBasicElement*>> expected;
  for (const auto& s : specials) {
    model::TSpecialFrc* f = AddSpecial(s.Kind, nullptr, "S" + std::to_string(s.Kind));
    if (s.List >= 0) expected[s.List].push_back(f);
  }
  const int contactList[] = {lPointsPlane, lSpherePlane, lSpherePlane, lSpherePlane, lPointsPlane, lSpherePlane,
                             lSpherePlane, lPointCurve,  lSpherePlane, lPointsPlane, -1,           lPC};
  for (int kind = 11; kind >= 0; --kind) {
    model::TContFrc* c = AddContact(kind, nullptr, "C" + std::to_string(kind));
    DataOf(c);
    if (contactList[kind] >= 0) expected[contactList[kind]].push_back(c);
  }
  for (int i = 0; i < 2; ++i) {
    expected[lLinearFrc].push_back(Add<model::TLFrc>(Model.LFrcList, Bodies[0], Bodies[2], "L" + std::to_string(i)));
    expected[lSimAFrc].push_back(Add<model::TAFrc>(Model.AFrcList, Bodies[1], Bodies[2], "F" + std::to_string(i)));
  }
  auto* bf = Add<model::TBFrc>(Model.BFrcList, Bodies[0], Bodies[1], "BF");
  bf->BipolarForce->SetForceType(model::sftLinear);
  expected[lBipolarFrc].push_back(bf);
  auto* tq = Add<model::TSTrq>(Model.STrqList, Bodies[1], Bodies[2], "TQ");
  tq->BipolarForce->SetForceType(model::sftLinear);
  expected[lScalarTqr].push_back(tq);

  TSimSubsystem& ss = NewSubsystem();
  ss.Init();
  // The model's elements fill the first 18 lists; the last, the
  // excitations' forces, only the linear analysis fills.
  ASSERT_EQ(ss.SimForceList.size(), 19u);
  int total = 0;
  for (int l = 0; l < 18; ++l) {
    EXPECT_EQ(Parents(l), expected[l]) << "list " << l;
    total += int(expected[l].size());
  }
  EXPECT_EQ(ss.SimForceList[18], &ss.ExcitationFrcList);
  EXPECT_EQ(ss.ExcitationFrcList.Count(), 0);
  EXPECT_EQ(ss.ForceCount(), total);
  // Applied forces are numbered by their place among the applied forces.
  EXPECT_EQ(static_cast<TProbe*>(ss.SimAFrcList.Get(0))->Number, 1);
  EXPECT_EQ(static_cast<TProbe*>(ss.SimAFrcList.Get(1))->Number, 2);
  // The force numbering follows the lists: the first gear pair is number 0.
  EXPECT_EQ(ss.GetSimForce(0), ss.GearingList.Get(0));
  EXPECT_EQ(ss.GetSimForce(ss.ForceCount()), nullptr);
  EXPECT_EQ(ss.GetSimForce(-1), nullptr);
  // The scalar-law elements have their laws and their bodies.
  auto* bsim = dynamic_cast<TSimBipolarFrc*>(ss.BipolarFrcList.Get(0));
  ASSERT_NE(bsim, nullptr);
  EXPECT_EQ(bsim->ForceType(), model::sftLinear);
  EXPECT_NE(bsim->ForceElement, nullptr);
  EXPECT_EQ(bsim->SimBody1, ss.ArrayOfBody.Get(1));
  EXPECT_EQ(bsim->SimBody2, ss.ArrayOfBody.Get(2));
  EXPECT_TRUE(bsim->Enabled());
  auto* tsim = dynamic_cast<TSimScalarTrq*>(ss.ScalarTqrList.Get(0));
  ASSERT_NE(tsim, nullptr);
  EXPECT_EQ(tsim->SimBody1, ss.ArrayOfBody.Get(2));
  EXPECT_EQ(tsim->SimBody2, ss.ArrayOfBody.Get(3));
}

// Elements whose body 2 is External, elements that are not connected,
// contacts without data and kinds without a class create nothing; the
// applied forces keep their place numbers.
TEST_F(SimSubsystemFactory, ElementsThatDoNotQualifyCreateNothing) {
  InstallProbes();
  AddSpecial(model::sfrcSpring, &External, "toExternal");
  model::TSpecialFrc* kept = AddSpecial(model::sfrcSpring, nullptr, "kept");
  DataOf(AddContact(1, &External, "contactToExternal"));
  AddContact(1, nullptr, "withoutData");
  DataOf(AddContact(10, nullptr, "kindTen"));
  DataOf(AddContact(12, nullptr, "unknownKind"));
  model::TContFrc* withData = AddContact(1, nullptr, "withData");
  DataOf(withData);
  Add<model::TLFrc>(Model.LFrcList, Bodies[0], nullptr, "unconnectedLinear");
  Add<model::TAFrc>(Model.AFrcList, Bodies[0], nullptr, "unconnectedApplied");
  model::TAFrc* applied = Add<model::TAFrc>(Model.AFrcList, Bodies[0], Bodies[1], "applied");
  auto* bf = Add<model::TBFrc>(Model.BFrcList, Bodies[0], &External, "bipolarToExternal");
  bf->BipolarForce->SetForceType(model::sftLinear);
  auto* tq = Add<model::TSTrq>(Model.STrqList, Bodies[0], &External, "torqueToExternal");
  tq->BipolarForce->SetForceType(model::sftLinear);

  TSimSubsystem& ss = NewSubsystem();
  ss.Init();
  EXPECT_EQ(Parents(lSpring), (std::vector<model::TBasicElement*>{kept}));
  EXPECT_EQ(Parents(lSpherePlane), (std::vector<model::TBasicElement*>{withData}));
  EXPECT_EQ(ss.PointsPlaneList.Count() + ss.PCList.Count() + ss.PointCurveList.Count(), 0);
  EXPECT_EQ(ss.LinearFrcList.Count(), 0);
  ASSERT_EQ(ss.SimAFrcList.Count(), 1);
  EXPECT_EQ(static_cast<TProbe*>(ss.SimAFrcList.Get(0))->Number, 2);
  EXPECT_EQ(static_cast<TProbe*>(ss.SimAFrcList.Get(0))->Parent, applied);
  EXPECT_EQ(ss.BipolarFrcList.Count() + ss.ScalarTqrList.Count(), 0);
  EXPECT_EQ(ss.ForceCount(), 3);

  // Without any class for the kinds still to come nothing of theirs is made.
  SimElementClasses() = TSimElementClasses();
  TSimSubsystem& bare = NewSubsystem();
  bare.Init();
  EXPECT_EQ(bare.ForceCount(), 0);
}

// Surface functions: a skipped Z-surface contact of the equations library
// keeps its number; external functions named alike (trimmed, any case)
// share a number; every other Z-surface contact takes the next one.
TEST_F(SimSubsystemFactory, ZSurfaceContactsNumberTheirSurfaceFunctions) {
  InstallProbes();
  const struct {
    const char* Name;
    int Kind;
    bool ToExternal;
    int Description;
    const char* Function;
    int Number;  // expected; -1 when skipped
  } cases[] = {
      {"libraryToExternal", 5, true, -9, "", -1},   // takes 1
      {"ownToExternal", 6, true, 0, "", -1},        // takes none
      {"named", 4, false, 8, "  Road ", 2},
      {"plain", 5, false, 0, "", 3},
      {"sameName", 6, false, 8, "ROAD", 2},
      {"otherName", 5, false, 8, "hill", 4},
      {"sphere", 1, false, 8, "hill", 0},           // not a Z-surface kind
      {"pointsToExternal", 4, true, -9, "", -1},    // takes 5
      {"last", 4, false, 8, "road", 2},
      {"after", 6, false, 3, "", 6},
  };
  std::vector<model::TContFrc*> contacts;
  for (const auto& c : cases) contacts.push_back(AddContact(c.Kind, c.ToExternal ? &External : nullptr, c.Name));
  for (size_t i = 0; i < contacts.size(); ++i) DataOf(contacts[i], cases[i].Description, cases[i].Function);
  TSimSubsystem& ss = NewSubsystem();
  ss.Init();
  std::map<model::TBasicElement*, int> numbers;
  for (numerics::TOOList* list : {&ss.SpherePlaneList, &ss.PointsPlaneList})
    for (TObject* o : *list) numbers[static_cast<TProbe*>(o)->Parent] = static_cast<TProbe*>(o)->Number;
  for (size_t i = 0; i < contacts.size(); ++i) {
    if (cases[i].Number < 0)
      EXPECT_EQ(numbers.count(contacts[i]), 0u) << cases[i].Name;
    else
      EXPECT_EQ(numbers[contacts[i]], cases[i].Number) << cases[i].Name;
  }
  EXPECT_EQ(ss.SurfaceFunctionCount, 6);
}

// Joint forces: the freedoms are counted over the enabled variable
// transformations in list order (reversed for a negative direction); numeric
// equations number a force by its freedom, symbolic ones by 10000000 times
// the freedom + 1000 times the joint's place + 11000 + the force's running
// number on the joint.
TEST_F(SimSubsystemFactory, JointForcesTakeTheirFreedomNumbers) {
  const auto law = [](model::TJoint* j, int Position) {
    model::TET* et = j->GeneralizedData()->ETList.Get(Position);
    et->TvRv()->jointForce->SetForceType(model::sftLinear);
    return et;
  };
  using namespace model;
  // Joint 0: TV, TT, RV with a law on RV -> freedom 2.
  TJoint* j0 = AddGeneralizedJoint("j0", {etTV, etTT, etRV});
  law(j0, 2);
  // Joint 1: the same counted from the end -> freedom 1.
  TJoint* j1 = AddGeneralizedJoint("j1", {etTV, etTT, etRV});
  j1->direction = -1;
  law(j1, 2);
  // Joint 2: a disabled TV does not count -> the law on RV is freedom 1.
  TJoint* j2 = AddGeneralizedJoint("j2", {etTV, etRV});
  j2->GeneralizedData()->ETList.Get(0)->SetEnabled(false);
  law(j2, 1);
  // Joint 3: two laws, on freedoms 1 and 2.
  TJoint* j3 = AddGeneralizedJoint("j3", {etRV, etTC, etTV});
  law(j3, 0);
  law(j3, 2);

  struct Expected {
    TJoint* Joint;
    int Numeric, Symbolic;
  };
  const Expected expected[] = {{j0, 2, 10000000 * 2 + 1000 * 0 + 11000 + 1},
                               {j1, 1, 10000000 * 1 + 1000 * 1 + 11000 + 1},
                               {j2, 1, 10000000 * 1 + 1000 * 2 + 11000 + 1},
                               {j3, 1, 10000000 * 1 + 1000 * 3 + 11000 + 1},
                               {j3, 2, 10000000 * 2 + 1000 * 3 + 11000 + 2}};
  for (bool numeric : {true, false}) {
    TSimSubsystem& ss = NewSubsystem();
    ss.SetNumericEquations(numeric);
    ss.Init();
    ASSERT_EQ(ss.JointFrcList.Count(), 5) << numeric;
    for (int i = 0; i < 5; ++i) {
      auto* f = dynamic_cast<TSimJointFrc*>(ss.JointFrcList.Get(i));
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->Parent, expected[i].Joint) << i;
      EXPECT_EQ(f->ElementIndex, numeric ? expected[i].Numeric : expected[i].Symbolic) << i << " " << numeric;
      EXPECT_EQ(f->ForceType(), sftLinear);
      EXPECT_NE(f->FrcParent, nullptr);
    }
  }
}

// A joint force belongs to the subsystem of its joint's model, as every
// element does (it used to answer subsystem 1 whatever its model).
TEST_F(SimSubsystemFactory, AJointForceBelongsToItsJointsSubsystem) {
  model::TJoint* j = AddGeneralizedJoint("j", {model::etRV});
  for (int index : {1, 2, 5}) {
    Model.SetSimGlobalIndex(index);
    TSimJointFrc f(j);
    EXPECT_EQ(f.isubsParent, index);
  }
}

// Cut joints by kind, their places among the internal and external cut
// joints, the links of both sides, the subsystems of the bodies (swapped for
// a negative direction) and the Euler parameters of a free tree joint.
TEST_F(SimSubsystemFactory, CutJointsAndEulerParametersOfTheJoints) {
  const struct {
    int Kind;
    bool Cut, External, Reversed;
  } joints[] = {{6, true, false, false}, {4, true, true, false}, {4, false, false, false}, {2, true, false, true},
                {5, true, false, false}, {7, true, true, false}, {8, true, false, false}, {0, true, false, false}};
  std::vector<model::TJoint*> input;
  for (size_t j = 0; j < std::size(joints); ++j) {
    model::TJoint* jt = Model.AddJoint("j" + std::to_string(j));
    jt->SetBody1(j == 3 ? &Base0 : Bodies[0]);
    jt->SetBody2(Bodies[1]);
    input.push_back(jt);
  }
  model::TJoint* loose = Model.AddJoint("loose");  // only body 1: not connected
  loose->SetBody1(Bodies[0]);
  TSimSubsystem& ss = NewSubsystem(12);
  for (size_t j = 0; j < std::size(joints); ++j) {
    TSimJoint* J = ss.SimJointList.Get(int(j));
    J->sJointType = joints[j].Kind;
    J->sJointCut = joints[j].Cut;
    J->sExtJoint = joints[j].External;
    J->jDirection = joints[j].Reversed ? -1 : 1;
    J->fsNDOF = joints[j].Kind == 4 && !joints[j].Cut ? 7 : 1;
    J->sCoorIndex = 2;
  }
  TSimJoint* looseJoint = ss.SimJointList.Get(int(std::size(joints)));
  looseJoint->sJointCut = true;
  looseJoint->sJointType = 4;
  Model.SetSimGlobalIndex(1);
  ss.ssIndex = 3;  // the subsystem's own number differs from the bodies' model
  ss.Init();

  ASSERT_EQ(ss.CutJointList.Count(), 6);
  const auto cut = [&](int i) { return ss.CutJointList.Get(i); };
  EXPECT_NE(dynamic_cast<TSimMate*>(cut(0)), nullptr);
  EXPECT_TRUE(cut(1)->Is<TSimCutPointPoint>() && !cut(1)->Is<TSimConVel>());
  EXPECT_NE(dynamic_cast<TSimCutGeneralized*>(cut(2)), nullptr);
  EXPECT_NE(dynamic_cast<TSimCutRod*>(cut(3)), nullptr);
  EXPECT_NE(dynamic_cast<TSimConVel*>(cut(4)), nullptr);
  EXPECT_NE(dynamic_cast<TSimCutGeneralized*>(cut(5)), nullptr);
  EXPECT_EQ(ss.ExternalCutIndex, (std::vector<int>{1, 4}));
  EXPECT_EQ(ss.InternalCutIndex, (std::vector<int>{0, 2, 3, 5}));
  const int withCut[] = {0, 1, 3, 4, 5, 7};
  for (int i = 0; i < 6; ++i) {
    const int j = withCut[i];
    auto* c = static_cast<TSimCutJoint*>(cut(i));
    EXPECT_EQ(c->Parent, input[size_t(j)]) << j;
    EXPECT_EQ(c->SimJoint(), ss.SimJointList.Get(j)) << j;
    EXPECT_EQ(ss.SimJointList.Get(j)->SimCutJoint, c) << j;
  }
  EXPECT_EQ(ss.SimJointList.Get(6)->SimCutJoint, nullptr) << "kind 8 makes no cut joint";
  EXPECT_EQ(ss.SimJointList.Get(int(std::size(joints)))->SimCutJoint, nullptr) << "not connected";
  // Bodies of the model lie in its subsystem 1; "Base0" counts as the own
  // subsystem 3, on the other side for the reversed joint.
  EXPECT_EQ(ss.SimJointList.Get(0)->jSubs1, 1);
  EXPECT_EQ(ss.SimJointList.Get(0)->jSubs2, 1);
  EXPECT_EQ(ss.SimJointList.Get(3)->jSubs1, 1);
  EXPECT_EQ(ss.SimJointList.Get(3)->jSubs2, 3);
  // The free tree joint: its Euler parameters are its last four coordinates.
  ASSERT_EQ(ss.QuaternionList.Count(), 1);
  auto* q = dynamic_cast<TSimQuaternion*>(ss.QuaternionList.Get(0));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(ss.SimJointList.Get(2)->Quaternion, q);
  EXPECT_EQ(q->iquater, 2 + 7 - 4);
}

// Points on a cylinder (contact kind 9) are listed by the model object too,
// after whatever it lists already; the subsystem takes its own out when its
// elements go.
TEST_F(SimSubsystemFactory, PointsOnACylinderAreListedByTheModelObjectWhileTheirSubsystemLives) {
  InitMainObjectUnit();
  ASSERT_NE(MainObject, nullptr);
  InstallProbes();
  TObject foreign;
  MainObject->PointsCylinderList.push_back(&foreign);
  for (int kind : {9, 0, 9, 4}) DataOf(AddContact(kind, nullptr, "C" + std::to_string(kind)));
  DataOf(AddContact(9, &External, "outside"));
  TSimSubsystem& ss = NewSubsystem();
  ss.Init();
  ASSERT_EQ(ss.PointsPlaneList.Count(), 4);
  EXPECT_EQ(MainObject->PointsCylinderList,
            (std::vector<TObject*>{&foreign, ss.PointsPlaneList.Get(0), ss.PointsPlaneList.Get(2)}));
  Subsystem.reset();
  EXPECT_EQ(MainObject->PointsCylinderList, std::vector<TObject*>{&foreign});
  FreeMainObjectUnit();
}

// The cut joints of gear pairs and enabled point-curve contacts join the
// cut-joint list once however often they are added, after the joints' own,
// and leave it again without being freed (their elements own them); the
// subsystem's destruction takes them out first.
TEST_F(SimSubsystemFactory, GearAndPointCurveCutJointsJoinAndLeaveTheCutJointList) {
  InstallProbes();
  AddSpecial(model::sfrcGearing, nullptr, "G1");
  AddSpecial(model::sfrcRack, nullptr, "G2");
  for (const char* name : {"P1", "P2"}) DataOf(AddContact(7, nullptr, name));
  std::map<TObject*, std::unique_ptr<TSimCutJoint>> owned;
  auto cutOf = [&owned](TObject& Element) {
    auto& c = owned[&Element];
    if (!c) c = std::make_unique<TSimCutJoint>();
    return c.get();
  };
  SimElementClasses().GearCutJoint = cutOf;
  SimElementClasses().PointCurveConstraintJoint = cutOf;
  TSimSubsystem& ss = NewSubsystem();
  ss.Init();
  ASSERT_EQ(ss.GearingList.Count(), 2);
  ASSERT_EQ(ss.PointCurveList.Count(), 2);
  // The second gear pair reaches another subsystem; the second contact is
  // disabled.
  static_cast<TProbe*>(ss.GearingList.Get(1))->isubs2 = 5;
  static_cast<TProbe*>(ss.PointCurveList.Get(1))->SetEnabled(false);
  // One cut joint of the subsystem's own stands first.
  auto* own = new TSimCutJoint();
  ss.CutJointList.Add(own);
  ss.InternalCutIndex = {0};
  ss.ExternalCutIndex.clear();

  ss.AddCutGearing();
  ss.AddCutGearing();
  TObject* g1 = ss.GearingList.Get(0);
  TObject* g2 = ss.GearingList.Get(1);
  TObject* p1 = ss.PointCurveList.Get(0);
  ASSERT_EQ(ss.CutJointList.Count(), 4);
  EXPECT_EQ(ss.CutJointList.Get(1), owned[g1].get());
  EXPECT_EQ(ss.CutJointList.Get(2), owned[g2].get());
  EXPECT_EQ(ss.CutJointList.Get(3), owned[p1].get());
  EXPECT_EQ(owned[g1]->JointIndex, 1);
  EXPECT_EQ(owned[p1]->JointIndex, 3);
  EXPECT_EQ(ss.InternalCutIndex, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(ss.ExternalCutIndex, (std::vector<int>{2}));

  ss.RemoveCutGearing();
  ASSERT_EQ(ss.CutJointList.Count(), 1);
  EXPECT_EQ(ss.CutJointList.Get(0), own);
  EXPECT_EQ(ss.InternalCutIndex, (std::vector<int>{0}));
  EXPECT_TRUE(ss.ExternalCutIndex.empty());
  // Still whole: added again, then the subsystem goes before the owners.
  ss.AddCutGearing();
  EXPECT_EQ(ss.CutJointList.Count(), 4);
  TSimCutJoint* gearCut = owned[g1].get();
  Subsystem.reset();
  // Not freed with the subsystem: the owners still hold them.
  EXPECT_EQ(gearCut->JointIndex, 1);
  EXPECT_EQ(owned.size(), 4u);
  SimElementClasses().GearCutJoint = nullptr;
  SimElementClasses().PointCurveConstraintJoint = nullptr;
}

// Enabled gear pairs count as constraints inside the subsystem or to other
// subsystems, and so do enabled point-curve contacts that carry a cut joint.
TEST_F(SimSubsystemFactory, ForceConstraintCountsOfGearPairsAndPointCurveContacts) {
  InstallProbes();
  for (const char* name : {"G1", "G2", "G3", "G4"}) AddSpecial(model::sfrcGearing, nullptr, name);
  for (const char* name : {"P1", "P2", "P3", "P4"}) DataOf(AddContact(7, nullptr, name));
  std::map<TObject*, std::unique_ptr<TSimCutJoint>> owned;
  TSimSubsystem* subsystem = nullptr;
  SimElementClasses().PointCurveConstraintJoint = [&](TObject& Element) -> TSimCutJoint* {
    // The fourth contact carries no cut joint.
    if (subsystem && subsystem->PointCurveList.IndexOf(&Element) == 3) return nullptr;
    auto& c = owned[&Element];
    if (!c) c = std::make_unique<TSimCutJoint>();
    return c.get();
  };
  TSimSubsystem& ss = NewSubsystem();
  subsystem = &ss;
  ss.Init();
  EXPECT_EQ(ss.IntForceConstraintCount, 8 - 1);
  EXPECT_EQ(ss.ExtForceConstraintCount, 0);
  EXPECT_EQ(ss.EnabledInternalGearingCount, 4);
  auto probe = [](numerics::TOOList& L, int i) { return static_cast<TProbe*>(L.Get(i)); };
  // G2 and P2 reach another subsystem; G3 and P3 are disabled.
  probe(ss.GearingList, 1)->isubs2 = 5;
  probe(ss.PointCurveList, 1)->isubs1 = 4;
  probe(ss.GearingList, 2)->SetEnabled(false);
  probe(ss.PointCurveList, 2)->SetEnabled(false);
  ss.CountForceConstraints();
  EXPECT_EQ(ss.IntForceConstraintCount, 2 + 1);  // G1, G4; P1
  EXPECT_EQ(ss.ExtForceConstraintCount, 1 + 1);  // G2; P2
  EXPECT_EQ(ss.EnabledInternalGearingCount, 2);
  SimElementClasses().PointCurveConstraintJoint = nullptr;
}

// The state variables of the force laws follow the equations, law after
// law; the differential model variables follow them; all of them become
// auxiliary variables of the subsystem.
TEST_F(SimSubsystemFactory, StateVariablesFollowTheEquations) {
  ScalarLawClasses[model::sftEFriction] = [](model::TBasicElement* p) -> TBasicScalarForce* {
    return new TTwoStateLaw(p);
  };
  std::vector<model::TBasicElement*> madeVariables;
  SimElementClasses().DiffVariable = [&](model::TZQVariable& v, int Index) -> TSimBasicElement* {
    madeVariables.push_back(&v);
    return new TProbe(&v, Index);
  };
  for (const char* name : {"b1", "b2"}) {
    auto* bf = Add<model::TBFrc>(Model.BFrcList, Bodies[0], Bodies[1], name);
    bf->BipolarForce->SetForceType(model::sftEFriction);
  }
  auto* linear = Add<model::TBFrc>(Model.BFrcList, Bodies[0], Bodies[1], "linear");
  linear->BipolarForce->SetForceType(model::sftLinear);
  auto* v1 = new model::TZQVariable(&Model);
  v1->SetExpression("integral(t)");
  Model.ModelVariables().Add(v1);
  auto* v2 = new model::TZQVariable(&Model);
  v2->SetExpression("2*t");
  Model.ModelVariables().Add(v2);
  ASSERT_TRUE(v1->Diff());
  ASSERT_FALSE(v2->Diff());

  TSimSubsystem& ss = NewSubsystem(4);
  ss.Init();
  ASSERT_EQ(ss.DiffFrcList.size(), 2u);
  EXPECT_EQ(static_cast<TDiffScalarFrc*>(ss.DiffFrcList[0])->CoordIndex, 5);
  EXPECT_EQ(static_cast<TDiffScalarFrc*>(ss.DiffFrcList[1])->CoordIndex, 7);
  EXPECT_EQ(ss.NDiffFrcVars, 4);
  EXPECT_EQ(ss.SimVarList, (std::vector<TObject*>{v1, v2}));
  EXPECT_EQ(madeVariables, (std::vector<model::TBasicElement*>{v1}));
  ASSERT_EQ(ss.DiffVarList.Count(), 1);
  EXPECT_EQ(static_cast<TProbe*>(ss.DiffVarList.Get(0))->Number, 9);
  EXPECT_EQ(ss.NAuxVariables(), 5);
  EXPECT_EQ(ss.SizeCount(), 9);
  EXPECT_EQ(ss.VarCount(), 9);
}

// The differential model variables become TSimDiff elements; the
// differential variables are named law after law, then variable after
// variable.
TEST_F(SimSubsystemFactory, DifferentialVariablesAndTheirNames) {
  ScalarLawClasses[model::sftEFriction] = [](model::TBasicElement* p) -> TBasicScalarForce* {
    return new TTwoStateLaw(p);
  };
  for (const char* name : {"b1", "b2"}) {
    auto* bf = Add<model::TBFrc>(Model.BFrcList, Bodies[0], Bodies[1], name);
    bf->BipolarForce->SetForceType(model::sftEFriction);
  }
  for (const char* name : {"plain", "speed", "angle"}) {
    auto* v = new model::TZQVariable(&Model);
    v->SetName(name);
    v->SetExpression(std::string(name) == "plain" ? "2*t" : "integral(t)");
    Model.ModelVariables().Add(v);
  }
  TSimSubsystem& ss = NewSubsystem(4);
  ss.Init();
  ASSERT_EQ(ss.DiffVarList.Count(), 2);
  auto* speed = dynamic_cast<TSimDiff*>(ss.DiffVarList.Get(0));
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->CoorIndex, 4 + 4 + 1);
  EXPECT_EQ(static_cast<TSimDiff*>(ss.DiffVarList.Get(1))->CoorIndex, 4 + 4 + 2);
  const std::vector<std::string> names = {"", "b1", "b1", "b2", "b2", "speed", "angle", ""};
  for (int i = 0; i < int(names.size()); ++i) EXPECT_EQ(ss.GetDiffVarName(i), names[size_t(i)]) << i;
  EXPECT_EQ(ss.GetDiffVarName(-1), "");
}

// Driven coordinates: the data of an expression, a curve read as a
// velocity; and the joint angles go back to degrees at the end only when
// the run turned them into radians.
TEST_F(SimSubsystemFactory, TimeFunctionsAndAnglesOfTheJoints) {
  using namespace model;
  TJoint* j = AddGeneralizedJoint("driven", {etTT, etRV, etRT, etTV});
  TETttrt* expression = j->GeneralizedData()->ETList.Get(0)->TtRt();
  TETttrt* curve = j->GeneralizedData()->ETList.Get(2)->TtRt();
  j->GeneralizedData()->ETList.Get(2)->SetEnabled(false);  // disabled still counts
  curve->SetTimeFunctionType(tfCurve);
  curve->TimeFunction->AsVelocity = true;
  j->GeneralizedData()->ETList.Get(1)->SetCoord(0.5);
  TJoint* loose = AddGeneralizedJoint("toExternal", {etTT});
  loose->SetBody2(&External);

  {
    TSimSubsystem& ss = NewSubsystem();
    ss.Init();
    EXPECT_EQ(ss.tFileFuncList, (std::vector<TObject*>{expression, &curve->TimeFunction->Curve}));
    EXPECT_EQ(ss.TimeCurvesAsVelList, (std::vector<TObject*>{curve->TimeFunction.get()}));
    EXPECT_EQ(curve->TimeFunction->Curve.HiddenParent, curve->TimeFunction.get());
    ss.SimJointList.Get(0)->jdata = j;
  }
  Subsystem.reset();
  EXPECT_DOUBLE_EQ(j->GeneralizedData()->ETList.Get(1)->Coord(), 0.5) << "no conversion, nothing to undo";
  {
    TSimSubsystem& ss = NewSubsystem();
    ss.Init();
    ss.SimJointList.Get(0)->jdata = j;
    ss.JointAnglesInRadians = true;
  }
  Subsystem.reset();
  EXPECT_NEAR(j->GeneralizedData()->ETList.Get(1)->Coord(), 0.5 * 180 / M_PI, 1e-12);
  EXPECT_DOUBLE_EQ(j->GeneralizedData()->ETList.Get(3)->Coord(), 0) << "translations stay";
}

// An input model kept after its simulation subsystem is freed: its elements
// forget their counterparts, and a second build links them anew.
TEST_F(SimSubsystemFactory, AKeptInputModelBuildsAgainAfterAFree) {
  InstallProbes();
  model::TSpecialFrc* spring = AddSpecial(model::sfrcSpring);
  model::TContFrc* contact = AddContact(1);
  DataOf(contact);
  auto* bf = Add<model::TBFrc>(Model.BFrcList, Bodies[0], Bodies[1], "BF");
  bf->BipolarForce->SetForceType(model::sftLinear);
  std::vector<model::TBasicElement*> inputs{spring, contact, bf};
  for (int round = 0; round < 3; ++round) {
    TSimSubsystem& ss = NewSubsystem();
    ss.Init();
    for (model::TBasicElement* e : inputs) {
      auto* sim = static_cast<TSimBasicElement*>(e->SimulationElement);
      ASSERT_NE(sim, nullptr) << round;
      EXPECT_EQ(sim->Parent, e);
      EXPECT_EQ(ss.GetSimForceByParent(e), sim) << round;
    }
    Subsystem.reset();
    for (model::TBasicElement* e : inputs) EXPECT_EQ(e->SimulationElement, nullptr) << round;
  }
}

// The Z-parametric graphic elements of the model's graphic objects take
// the subsystem's local index, the library's surface routine and a number
// per function name (letter case ignored) in order of first appearance;
// other graphic elements are left alone.
double SurfaceRoutine(int32_t, int32_t, double, double) { return 0; }

TEST_F(SimSubsystemFactory, ZParametricGraphicElementsNumberTheirSurfaceFunctions) {
  using graphics::TGrElementKind;
  auto addGO = [this](std::vector<std::pair<int, std::string>> Elements) {
    auto* go = new graphics::TGraphicObject(&Model);
    Model.GOList.Add(go);
    std::vector<graphics::TGraphicElement*> v;
    for (auto& [kind, name] : Elements) {
      auto* ge = new graphics::TGraphicElement(go);
      ge->SetGrElementType(kind);
      if (auto* z = std::get_if<graphics::IZParRec>(&ge->inpelem)) z->FunctionName = name;
      go->GEList.Add(ge);
      v.push_back(ge);
    }
    return v;
  };
  const int Z = TGrElementKind::ZPARAMETRICAL;
  auto first = addGO({{Z, "Road"}, {TGrElementKind::BAR, ""}, {Z, "hill"}, {Z, "ROAD"}});
  auto second = addGO({{Z, "Hill"}, {Z, "lake"}});
  Model.SetSimLocalIndex(3);
  TSimSubsystem& ss = NewSubsystem();
  ss.ssAllProc.DoZSurface = &SurfaceRoutine;
  ss.Init();
  const struct {
    graphics::TGraphicElement* Element;
    int Number;
  } cases[] = {{first[0], 0}, {first[2], 1}, {first[3], 0}, {second[0], 1}, {second[1], 2}};
  for (const auto& c : cases) {
    const auto& z = std::get<graphics::IZParRec>(c.Element->inpelem);
    EXPECT_EQ(z.fIndex, c.Number) << z.FunctionName;
    EXPECT_EQ(z.fSubs, 3) << z.FunctionName;
    EXPECT_EQ(z.FunctionCalc, &SurfaceRoutine) << z.FunctionName;
  }
  EXPECT_EQ(ss.SurfaceFunctionNames, (std::vector<std::string>{"Road", "hill", "lake"}));
  EXPECT_FALSE(std::holds_alternative<graphics::IZParRec>(first[1]->inpelem));
  // Without a library the elements have no routine.
  TSimSubsystem& numeric = NewSubsystem();
  numeric.Init();
  EXPECT_EQ(std::get<graphics::IZParRec>(first[0]->inpelem).FunctionCalc, nullptr);
}

// Every two-body element of the typed lists places its detected points;
// other objects in the lists are passed by.
class TDetectionProbe : public TProbe {
  ZQ_CLASS(TDetectionProbe, TProbe)
 public:
  explicit TDetectionProbe(model::TBasicElement* AParent, int& aCalls) : TProbe(AParent), Calls(aCalls) {}
  void ComputeAutoDetection() override { ++Calls; }
  int& Calls;
};

TEST_F(SimSubsystemFactory, AutoDetectionReachesEveryElementOfTheTypedLists) {
  TSimSubsystem& ss = NewSubsystem();
  std::vector<int> calls(ss.SimForceList.size(), 0);
  for (size_t i = 0; i < ss.SimForceList.size(); ++i) ss.SimForceList[i]->Add(new TDetectionProbe(nullptr, calls[i]));
  ss.ConverterList.Add(new TObject());
  ss.ComputeAutoDetection();
  EXPECT_EQ(calls, std::vector<int>(ss.SimForceList.size(), 1));
  // A list that does not own its elements leaves them to the test.
  for (numerics::TOOList* list : ss.SimForceList)
    if (!list->ObjectOriented) {
      for (TObject* o : *list) delete o;
      list->Clear();
    }
}

// A class without AddForceWithoutComputing is reported once per run: the
// start of the next run reports it again.
TEST_F(SimSubsystemFactory, ARunStartReportsAMissingForceWithoutComputingAgain) {
  std::vector<std::string> shown;
  auto old = SimBodyLoads.ShowMessage;
  SimBodyLoads.ShowMessage = [&](const std::string& s) { shown.push_back(s); };
  TSimSubsystem& ss = NewSubsystem();
  ss.SimAFrcList.Add(new TProbe(nullptr));
  auto* probe = static_cast<TProbe*>(ss.SimAFrcList.Get(0));
  for (int run = 1; run <= 2; ++run) {
    ss.SimulationStarts(true);
    probe->AddForceWithoutComputing();
    probe->AddForceWithoutComputing();
    ss.SimulationStarts(false);
    EXPECT_EQ(shown.size(), size_t(run)) << run;
  }
  SimBodyLoads.ShowMessage = old;
}

// The macros of the open model are read when the subsystem starts; a macro
// naming identifiers the model no longer has loses them when the user
// agrees, and the file is written back. Other subsystems read no macros.
class SimSubsystemMacros : public SimSubsystemFactory {
 protected:
  void SetUp() override {
    SimSubsystemFactory::SetUp();
    fDir = std::filesystem::temp_directory_path() / ("zq_ssmacros_" + std::to_string(::getpid()));
    std::filesystem::create_directories(fDir / "car");
    fOldFolder = base::ActiveModelFolder;
    fOldName = base::ActiveModelName;
    base::ActiveModelFolder = fDir.string();
    base::ActiveModelName = "car";
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Questions.push_back(r.Text);
      return platform::TMessageAnswer{Answer, false};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOldHandler);
    base::ActiveModelFolder = fOldFolder;
    base::ActiveModelName = fOldName;
    std::filesystem::remove_all(fDir);
    SimSubsystemFactory::TearDown();
  }
  std::string File() const { return (fDir / "car" / "macros").string(); }
  void WriteMacro(const std::vector<std::string>& Names) {
    numerics::TOOList list;
    auto* m = new expr::TIdentMacros();
    m->Name = "Set";
    for (const std::string& n : Names) m->Identifiers.push_back({n, {}});
    m->Values = {std::vector<double>(Names.size(), 1.0), std::vector<double>(Names.size(), 2.0)};
    list.Add(m);
    expr::SaveIdentMacrosFile(File(), list);
  }
  std::vector<std::string> MacroNames(const numerics::TOOList& List) {
    std::vector<std::string> v;
    for (const auto& i : static_cast<expr::TIdentMacros*>(List[0])->Identifiers) v.push_back(i.Name);
    return v;
  }
  std::filesystem::path fDir;
  std::vector<std::string> Questions;
  int Answer = platform::mrYes;

 private:
  std::string fOldFolder, fOldName;
  platform::TMessageHandler fOldHandler;
};

TEST_F(SimSubsystemMacros, ReadCheckedAndWrittenBack) {
  Model.IdentifierList->AddIdentifier("mass", 1, true, model::posLast, "");
  Model.IdentifierList->AddIdentifier("k", 2, true, model::posLast, "");
  WriteMacro({"MASS", "gone", "k"});

  // Ignore: the macro keeps its names and the file stays.
  Answer = platform::mrIgnore;
  TSimSubsystem& kept = NewSubsystem();
  EXPECT_EQ(kept.MacrosFileName(), File());
  kept.Init();
  ASSERT_EQ(kept.IdentMacros.Count(), 1);
  EXPECT_EQ(MacroNames(kept.IdentMacros), (std::vector<std::string>{"MASS", "gone", "k"}));
  EXPECT_EQ(Questions.size(), 1u);

  // Yes: the absent name leaves the macro and the file.
  Answer = platform::mrYes;
  TSimSubsystem& ss = NewSubsystem();
  ss.Init();
  ASSERT_EQ(ss.IdentMacros.Count(), 1);
  EXPECT_EQ(MacroNames(ss.IdentMacros), (std::vector<std::string>{"MASS", "k"}));
  numerics::TOOList again;
  expr::LoadIdentMacrosFile(File(), again);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(MacroNames(again), (std::vector<std::string>{"MASS", "k"}));
  EXPECT_EQ(static_cast<expr::TIdentMacros*>(again[0])->Values,
            (std::vector<std::vector<double>>{{1, 1}, {2, 2}}));

  // Nothing absent now: no question, the same macro.
  Questions.clear();
  TSimSubsystem& quiet = NewSubsystem();
  quiet.Init();
  EXPECT_EQ(quiet.IdentMacros.Count(), 1);
  EXPECT_TRUE(Questions.empty());

  // A subsystem other than the first reads none; a missing file gives none.
  TSimSubsystem& other = NewSubsystem();
  other.ssIndex = 2;
  EXPECT_EQ(other.MacrosFileName(), "");
  other.Init();
  EXPECT_EQ(other.IdentMacros.Count(), 0);
  std::filesystem::remove(File());
  TSimSubsystem& none = NewSubsystem();
  none.Init();
  EXPECT_EQ(none.IdentMacros.Count(), 0);
  // The open model's name must be a plain name.
  base::ActiveModelName = "../car";
  EXPECT_EQ(NewSubsystem().MacrosFileName(), "");
}

}  // namespace

