// The editing services of the multibody model object: verification and the
// queries around it, name lists and trees, deletion with its coded handles
// and undo, merging, exchange of graphic objects and drops.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "expr/Interpreter.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/forces/ScalarForce.h"
#include "model/forces/PointLaws.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// A picture whose elements may include other pictures of the model: each
// entry of Refs is an element, -2 for an element that includes none.
class TRefGO : public TModelGraphicObject {
 public:
  // A picture built without a list has no elements at all, so it can be shown by bodies and
  // deleted without holding references of its own to renumber.
  explicit TRefGO(TObject* Owner, std::vector<int32_t> R = {}) : TModelGraphicObject(Owner), Refs(std::move(R)) {}
  int32_t GECount() const override { return int32_t(Refs.size()); }
  // An element holding -1 still answers true: it is an including element whose picture is gone.
  // Plain elements (-2) and numbers outside the list answer false and leave Index untouched, so a
  // caller must look at the result before reading Index.
  bool GetIncludedGO(int32_t e, int32_t& Index) const override {
    if (e < 0 || e >= GECount() || Refs[size_t(e)] == -2) return false;
    Index = Refs[size_t(e)];
    return true;
  }
  // Plain elements are skipped on writing too, so a renumbering that walks over all elements
  // cannot turn a -2 into a reference.
  void SetIncludedGO(int32_t e, int32_t Index) override {
    if (e >= 0 && e < GECount() && Refs[size_t(e)] != -2) Refs[size_t(e)] = Index;
  }
  // Just the pointer is noted and it is not followed, which lets a test pass a bare TObject as the
  // curve.
  void OnDeleteCurve(TObject* Curve) override { ForgottenCurves.push_back(Curve); }
  std::vector<int32_t> Refs;
  std::vector<TObject*> ForgottenCurves;
};

// Each entry is closed by a bar, the last one too, so "a|" and "a||" differ and an empty entry at
// the end shows. Attached objects do not appear and are checked apart.
std::string Lines(const TStringList& L) {
  std::string s;
  for (int i = 0; i < L.Count(); ++i) s += L[i] + "|";
  return s;
}

// The fixture behind all suites of this program part: one model plus its own base, external and
// all-bodies objects, installed in the global pointers for the length of a test. The suites named
// by aliases share it unchanged; the derived fixtures call its SetUp first and then build their
// scene on top.
class ModelEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Expected messages are put together from the same string table the model reads, so the table
    // has to be loaded before any text is compared.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The global pointers are saved before they are overwritten below, because TearDown writes
    // these copies back. Running SetUp twice without a TearDown between would save this fixture's
    // own bodies as the old ones.
    fOldBase = Base0Body;
    fOldExternal = ExternalBody;
    fOldAll = AllBodiesBody;
    fOldInertia = OwnerPictureInertia;
    Base0.SetName("Base0");
    External.SetName("External");
    AllBodies.SetName("All bodies");
    Base0Body = &Base0;
    ExternalBody = &External;
    AllBodiesBody = &AllBodies;
    // Every picture weighs 1 with unit inertia, so automatic inertia stays on.
    OwnerPictureInertia = [](TZQCustomObject*, int32_t, double& m, TVector3& c, TMatrix3& J) {
      m = 1;
      c = TVector3(0.0);
      J = TMatrix3(1.0);
      return true;
    };
    // The handler stands in for the message window: it collects the text and answers OK at once,
    // so a test can count and compare messages and does not wait for a user.
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Model.SetName("car");
  }
  void TearDown() override {
    // The installed handler holds a pointer to this fixture and the globals point at its members,
    // so all of them have to be put back before the fixture is destroyed.
    platform::SetMessageHandler(fOld);
    Base0Body = fOldBase;
    ExternalBody = fOldExternal;
    AllBodiesBody = fOldAll;
    OwnerPictureInertia = fOldInertia;
  }
  // The name is given twice, to the subsystem entry in the owner's list and to the model inside
  // it. The returned pointer is the inner model, to which bodies and forces are added; its entry
  // is reached through fOwnerSubsystem.
  TMBSSubsystem* AddSub(TZQMBSObject& Owner, const std::string& Name, TSubsystemType Kind = ssMBSIncluded) {
    auto* sub = new TMBSSubsystem(&Owner);
    Owner.AddSubsystem(Name, sub, Kind)->OwnsSubSystem = true;
    sub->SetName(Name);
    return sub;
  }
  static TBody* Body(TZQMBSObject& M, const std::string& Name) {
    TBody* b = M.AddBody(Name);
    b->SetBodyType(bdGeneral);
    return b;
  }
  // Either body may be null or one of the global bodies. The weight counts towards the choice of
  // the generation method, so tests of that choice pass it or change it afterwards.
  static TJoint* Link(TZQMBSObject& M, const std::string& Name, TBody* B1, TBody* B2, double UserWeight = 1) {
    TJoint* j = M.AddJoint(Name);
    j->SetElementType(jtGeneral);
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->UserWeight = UserWeight;
    return j;
  }
  // The force enters the list before its bodies are set, and a null body is allowed: it makes a
  // force that is not fully connected.
  static TBFrc* Spring(TZQMBSObject& M, const std::string& Name, TBody* B1, TBody* B2) {
    auto* f = new TBFrc(&M);
    f->SetName(Name);
    M.BFrcList.Add(f);
    f->SetBody1(B1);
    f->SetBody2(B2);
    return f;
  }
  static TSpecialFrc* Special(TZQMBSObject& M, const std::string& Name, TSpecialForceType Kind) {
    auto* f = new TSpecialFrc(&M);
    f->SetName(Name);
    f->SetElementType(Kind);
    M.SFrcList.Add(f);
    return f;
  }
  // IndexInList is set to the position just taken, for it has to agree with the list: GOState
  // prints it beside the name, so an index left behind by a deletion or a move shows up as a
  // difference.
  static TRefGO* Picture(TZQCustomObject& M, const std::string& Name, std::vector<int32_t> Refs = {}) {
    auto* g = new TRefGO(&M, std::move(Refs));
    g->SetName(Name);
    M.GOList.Add(g);
    g->IndexInList = M.GOList.Count() - 1;
    return g;
  }
  // Everything the graphic-object references of a model amount to.
  static std::string GOState(TZQMBSObject& M) {
    // The text reads scene=N; then name@index[references] for each picture and
    // name:picture/ccontact for each body, with an "a" after the picture number when inertia is
    // computed automatically. For example "b0:0/c3;" is a body showing picture 0 with contact
    // picture 3. The cast below needs all pictures of the model to be TRefGO.
    std::string s = "scene=" + std::to_string(M.SceneID()) + ";";
    for (int i = 0; i < M.GOList.Count(); ++i) {
      auto* g = static_cast<TRefGO*>(M.GOList[i]);
      s += g->Name() + "@" + std::to_string(g->IndexInList) + "[";
      for (int32_t r : g->Refs) s += std::to_string(r) + ",";
      s += "]";
    }
    for (TBody* b : M.BodyList)
      s += b->Name() + ":" + std::to_string(b->GOIndex()) + (b->BodyData()->GetAutoCalcInertia() ? "a" : "") + "/c" +
           std::to_string(b->ContactGOIndex()) + ";";
    return s;
  }
  static std::string ReadGolden(const std::string& Name) {
    // Binary mode keeps the line ends as stored, so the model text is not altered on its way in.
    std::ifstream f(std::string(ZQ_TEST_DATA_DIR) + "/models/" + Name + "/input.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // These bodies are declared before Model and so outlive it: members are destroyed in reverse
  // order, and the model's joints and forces may refer to Base0 or External until they are gone
  // themselves.
  TBody Base0, External, AllBodies;
  TZQMBSObject Model;
  std::vector<std::string> Messages;

 private:
  TBody* fOldBase = nullptr;
  TBody* fOldExternal = nullptr;
  TBody* fOldAll = nullptr;
  decltype(OwnerPictureInertia) fOldInertia;
  platform::TMessageHandler fOld;
};

// ================================================================ verification

using ModelVerify = ModelEditing;

TEST_F(ModelVerify, AnEmptyNameIsAnErrorOfTheTopLevelModelOnly) {
  // A body held by a joint and a computed tree give a model that verifies without errors, so the
  // failure below can come from the name alone.
  Link(Model, "j", &Base0, Body(Model, "b"));
  Model.CalcTree(false);
  // A name of blanks counts as empty.
  Model.SetName("  ");
  TStringList lines;
  Model.Verify(lines, "m", &Model);
  const std::string missingName = base::LocalisedLabel(272) + ": " + base::LocalisedStrings(1198);
  ASSERT_GE(lines.Count(), 1);
  EXPECT_EQ(lines[0], missingName);
  EXPECT_EQ(lines.Objects(0), &Model);
  EXPECT_FALSE(Model.DataOK);

  TMBSSubsystem* sub = AddSub(Model, "w");
  Link(*sub, "k", &Base0, Body(*sub, "c"));
  sub->CalcTree(false);
  sub->SetName("");
  TStringList subLines;
  // The sub-model is verified by itself, with its own name cleared, yet neither the line nor a
  // false DataOK results. The name rule looks at whether the model has an owner, not at which
  // object Verify was called on.
  sub->Verify(subLines, "w", sub);
  for (int i = 0; i < subLines.Count(); ++i) EXPECT_NE(subLines[i], missingName);
  EXPECT_TRUE(sub->DataOK);
}

TEST_F(ModelVerify, AModelWithoutBodiesGivesOneLineWithItsDescription) {
  TStringList lines;
  Model.Verify(lines, "Model car", nullptr);
  ASSERT_EQ(lines.Count(), 1);
  // The description handed to Verify goes into the line as it is, and the null sender is stored
  // with the line too, so the caller decides what a click on the message would lead to.
  EXPECT_EQ(lines[0], base::LocalisedLabel(272) + ": " + base::LocalisedStrings(260) + " Model car - " +
                          base::LocalisedStrings(799));
  EXPECT_EQ(lines.Objects(0), nullptr);
  EXPECT_FALSE(Model.DataOK);
}

TEST_F(ModelVerify, OnlyTheFirstSensorWithoutBodyIsReported) {
  TBody* b = Body(Model, "b");
  for (const char* n : {"s1", "s2", "s3"}) {
    auto* s = new TSensor(&Model);
    s->SetName(n);
    s->SetParent(b);
    Model.Sensors.Add(s);
  }
  // Two sensors lose their body but s3 stays silent, since one line per kind is given. The frame
  // f1, never given a parent, belongs to another kind and gets its own line, which makes two lines
  // in all.
  Model.Sensors[1]->SetParent(nullptr);
  Model.Sensors[2]->SetParent(nullptr);
  auto* frame = new TLocalSC(&Model);
  frame->SetName("f1");
  Model.LocalSC.Add(frame);
  TStringList lines;
  Model.Verify(&lines, "m", &Model);
  std::vector<std::string> lost;
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].find("Body lost") != std::string::npos) lost.push_back(lines[i]);
  ASSERT_EQ(lost.size(), 2u);
  EXPECT_EQ(lost[0], base::LocalisedLabel(272) + ": Object car. Body lost for sensor s2");
  EXPECT_EQ(lost[1], base::LocalisedLabel(272) + ": Object car. Body lost for LSC f1");
  EXPECT_FALSE(Model.DataOK);
}

TEST_F(ModelVerify, AnEarlierErrorLineClearsDataOKAndAPrivateListReportsThroughIt) {
  Link(Model, "j", &Base0, Body(Model, "b"));
  Model.CalcTree(false);
  // With a null list Verify still has to find errors and set DataOK, so it works on a list of its
  // own.
  Model.Verify(nullptr, "m", &Model);
  EXPECT_TRUE(Model.DataOK);
  TStringList lines;
  // The line is about another object, but it starts with the error label. DataOK is judged from
  // the whole list handed in, so a caller that gathers several objects in one list gets false here
  // although this model has no error itself.
  lines.Add(base::LocalisedLabel(272) + ": another object");
  Model.Verify(lines, "m", &Model);
  EXPECT_FALSE(Model.DataOK);
}

TEST_F(ModelVerify, ARailVehicleWithoutWheelsetsBecomesASimpleModel) {
  Body(Model, "b");
  // The type is written straight to the field. Verify changes the model here and not just reports
  // on it: the type is lowered when no wheelset backs it.
  Model.FObjectType = otRailVehicle;
  Model.Verify(nullptr, "m", &Model);
  EXPECT_EQ(Model.ObjectType(), otMBSSimple);
}

TEST_F(ModelVerify, ElementsAreDescribedByKindPositionAndName) {
  Body(Model, "b1");
  Body(Model, "");
  TStringList lines;
  Model.Verify(lines, "m", &Model);
  // The nameless second body reports through its description.
  const std::string description = base::LocalisedStrings(262) + "2; " + base::LocalisedStrings(261) + "=";
  bool found = false;
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].find(description) != std::string::npos) found = true;
  EXPECT_TRUE(found) << Lines(lines);
}

TEST_F(ModelVerify, AGearPairAnywhereInTheModelNeedsAFixation) {
  Body(Model, "b");
  // A special force without a type does not ask for a fixation. The gear pair added next sits in
  // an external sub-model, which shows that the search goes down into sub-models of that kind as
  // well.
  Special(Model, "cam", sfrcNone);
  EXPECT_FALSE(Model.NeedFixation());
  EXPECT_FALSE(Model.SpecialFrcExist(sfrcGearing));
  TMBSSubsystem* sub = AddSub(Model, "w", ssMBSExternal);
  Special(*sub, "gear", sfrcGearing);
  EXPECT_TRUE(Model.NeedFixation());
  EXPECT_TRUE(Model.SpecialFrcExist(sfrcGearing));
  // Needing a fixation and having one are separate questions: the gear pair raises the need and
  // adds no fixation.
  EXPECT_FALSE(Model.FixationExists());
}

TEST_F(ModelVerify, TheGroundBodyIsOnlyTheOneWithoutFreedom) {
  TBody* ground = Model.AddGround("Ground");
  Body(Model, "x");
  EXPECT_EQ(Model.BodyList[0], ground);
  EXPECT_FALSE(ground->CanDelete);
  ASSERT_NE(ground->BodyJoint(), nullptr);
  EXPECT_EQ(ground->BodyJoint()->UserWeight, 0);
  EXPECT_EQ(Model.GroundBody(), ground);
  // One free degree of freedom: no longer a ground.
  ground->BodyJoint()->GeneralizedData()->GetETDOF(2)->SetEnabled(true);
  EXPECT_EQ(Model.GroundBody(), nullptr);
  // "groundinternal" comes first.
  TBody* internal = Model.AddGround("GroundInternal");
  EXPECT_EQ(Model.GroundBody(), internal);
}

TEST_F(ModelVerify, FreeBodiesGetJointsThatPlaceThemWhereTheyAre) {
  TBody* free = Body(Model, "free");
  free->Position = TVector3(1, 2, 3);
  TBody* turned = Body(Model, "turned");
  // 30 degrees about x: sequence 1-2-3 angles (30, 0, 0).
  const double a = M_PI / 6;
  TMatrix3 r(1.0);
  // Matrix indices start at 1. This fills the y-z block of a rotation about x, with the sine
  // positive at row 3, column 2.
  r[2][2] = std::cos(a);
  r[2][3] = -std::sin(a);
  r[3][2] = std::sin(a);
  r[3][3] = std::cos(a);
  turned->Orientation = r;
  TBody* held = Body(Model, "held");
  Link(Model, "j", &Base0, held);
  TZQMBSObject other;
  // The body is owned by another model and merely listed here. AddFictJoints has to leave it
  // alone, for the joint would otherwise be made in the wrong model.
  auto* foreign = new TBody(&other);
  foreign->SetName("foreign");
  Model.BodyList.Add(foreign);
  // The tree has to be computed first: being outside the tree is what marks a body as free, while
  // "held" is reached through its joint and gets no other one.
  Model.CalcTree(false);
  ASSERT_TRUE(held->InTree);
  ASSERT_FALSE(free->InTree);
  Model.AddFictJoints();
  ASSERT_NE(free->BodyJoint(), nullptr);
  const double expected[6] = {1, 2, 3, 0, 0, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(free->BodyJoint()->GeneralizedData()->GetETDOF(i)->Coord(), expected[i], 1e-12) << i;
  ASSERT_NE(turned->BodyJoint(), nullptr);
  // Angles are given in degrees while the matrix was built from radians, so pi/6 comes back as 30.
  EXPECT_NEAR(turned->BodyJoint()->GeneralizedData()->GetETDOF(3)->Coord(), 30, 1e-9);
  EXPECT_NEAR(turned->BodyJoint()->GeneralizedData()->GetETDOF(4)->Coord(), 0, 1e-9);
  EXPECT_EQ(held->BodyJoint(), nullptr);
  EXPECT_EQ(foreign->BodyJoint(), nullptr);
  // The foreign body has to leave the list before it is deleted. Extract takes it out without
  // freeing it; a plain delete would leave a dead pointer for the model's destruction to meet.
  Model.BodyList.Extract(foreign);
  delete foreign;
}

TEST_F(ModelVerify, TheGenerationMethodFollowsTheTreeWeightAndAddedMasses) {
  TBody* b = Body(Model, "b");
  // A weight of 5 keeps method 0 and 11 turns it to 2, so the limit lies between them. An added
  // mass brings back 0 whatever the weight, and so do linear equations, which are tested after the
  // added mass is emptied again.
  TJoint* j = Link(Model, "j", &Base0, b, 5);
  EXPECT_EQ(Model.GetRecommendedGenerationMethod(), 0);
  j->UserWeight = 11;
  EXPECT_EQ(Model.GetRecommendedGenerationMethod(), 2);
  b->BodyData()->SetAddedMass(1, 1, "3");
  EXPECT_EQ(Model.GetRecommendedGenerationMethod(), 0);
  Model.EquationType = etLinear;
  b->BodyData()->SetAddedMass(1, 1, "");
  EXPECT_EQ(Model.GetRecommendedGenerationMethod(), 0);
}

TEST_F(ModelVerify, HeaviestBodyAndConsistentEquations) {
  EXPECT_EQ(Model.BodyWithGreatestMass(), nullptr);
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  TBody* c = Body(Model, "c");
  a->SetMassBody("2");
  b->SetMassBody("5");
  // Two bodies share the greatest mass 5; the earlier one in the list wins, so a later body must
  // be strictly heavier to replace it.
  c->SetMassBody("5");
  EXPECT_EQ(Model.BodyWithGreatestMass(), b);
  EXPECT_TRUE(Model.GetConsistentEquations());
  TMBSSubsystem* included = AddSub(Model, "i", ssMBSIncluded);
  // An included sub-model with another equation type does not break consistency; an external one
  // with the same setting does.
  included->EquationType = etLinear;
  EXPECT_TRUE(Model.GetConsistentEquations());
  TMBSSubsystem* external = AddSub(Model, "e", ssMBSExternal);
  external->EquationType = etLinear;
  EXPECT_FALSE(Model.GetConsistentEquations());
}

// ================================================================ name lists and trees

using ModelNameLists = ModelEditing;

TEST_F(ModelNameLists, BodyNamesOfTheModelAndItsSubModels) {
  Body(Model, "b1");
  Body(Model, "b2");
  TMBSSubsystem* w = AddSub(Model, "w");
  Body(*w, "c1");
  auto list = Model.GetBodyNameList();
  // A "#" ends a line that can be chosen and a "$" a line that opens a sub-model. The object
  // stored with a "$" line is a nested list, which is why it is cast to TStringList; here a body
  // line carries no object.
  EXPECT_EQ(Lines(*list), "b1#|b2#|w$|");
  EXPECT_EQ(list->Objects(0), nullptr);
  auto* nested = dynamic_cast<TStringList*>(list->Objects(2));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(Lines(*nested), "c1#|");
}

TEST_F(ModelNameLists, SubModelNamesAndTheirElements) {
  Body(Model, "b1");
  TMBSSubsystem* w = AddSub(Model, "w");
  Body(*w, "c1");
  TMBSSubsystem* hidden = AddSub(Model, "h");
  // Switching this off hides the sub-model from the list of names, although it stays in the model.
  hidden->fOwnerSubsystem->CanHaveElements = false;
  TMBSSubsystem* deep = AddSub(*w, "d");
  Body(*deep, "e1");
  auto subs = Model.GetSubsNameList(false);
  // The first line is the heading and the second the model itself as a choice. The nested list for
  // "w" has no heading and starts with "w#"; "d" is a plain "#" line there because it has no
  // sub-models to open.
  EXPECT_EQ(Lines(*subs), "car|car#|w$|");
  EXPECT_EQ(subs->Objects(1), &Model);
  auto* nested = dynamic_cast<TStringList*>(subs->Objects(2));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(Lines(*nested), "w#|d#|");
  auto bodies = Model.GetElementNameList(numerics::etBody, false, false, false);
  EXPECT_EQ(Lines(*bodies), "car|b1#|w$|");
  auto* wLines = dynamic_cast<TStringList*>(bodies->Objects(2));
  ASSERT_NE(wLines, nullptr);
  // A sub-model's list names Base0 and no model of its own.
  EXPECT_EQ(Lines(*wLines), "Base0#|c1#|d$|");
  auto simple = Model.GetNameListSimple(numerics::etBody, false);
  // The simple list is flat: names in sub-models are prefixed with the path down to them, so "e1"
  // two levels down reads "w.d.e1".
  EXPECT_EQ(Lines(*simple), "b1|w.c1|w.d.e1|");
}

TEST_F(ModelNameLists, ElementNamesOfATopLevelModelStartWithItsNameAndBase0) {
  TBody* b1 = Body(Model, "b1");
  Body(Model, "b2");
  auto list = Model.GetElementNameList(numerics::etBody, false, false, true);
  // The last argument asks for Base0 at the top level; with false, as in the test above, the line
  // is missing there. Base0 is stored as the object of its line, while the heading has none.
  EXPECT_EQ(Lines(*list), "car|Base0#|b1#|b2#|");
  EXPECT_EQ(list->Objects(0), nullptr);
  EXPECT_EQ(list->Objects(1), &Base0);
  EXPECT_EQ(list->Objects(2), b1);
  // An element type without a list gives a null pointer and not an empty list, so callers have to
  // check before they use the result.
  EXPECT_EQ(Model.GetElementNameList(numerics::etNoType, false, false, false), nullptr);
}

TEST_F(ModelNameLists, ConnectedOnlySelectsLinesAndKeepsTheList) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  Spring(Model, "s1", a, b);
  // One end is missing, so this force is left out when connected elements are asked for. The
  // selection works on the lines alone: the model's list must still hold all three forces
  // afterwards.
  Spring(Model, "s2", a, nullptr);
  Spring(Model, "s3", b, a);
  auto list = Model.GetElementNameList(numerics::etBFrc, true, false, false);
  EXPECT_EQ(Lines(*list), "car|s1#|s3#|");
  EXPECT_EQ(Model.BFrcList.Count(), 3);
  EXPECT_EQ(Lines(*Model.GetElementNameList(numerics::etBFrc, false, false, false)), "car|s1#|s2#|s3#|");
}

TEST_F(ModelNameLists, PointsAreGroupedByBody) {
  TBody* a = Body(Model, "a");
  TBody* empty = Body(Model, "empty");
  // Oriented points are cleared so that the lists below can hold nothing but what is added here.
  a->OrientedPoints.Clear();
  empty->OrientedPoints.Clear();
  auto* p = new TZQ3DPoint(&Model);
  p->SetName("p1");
  p->Comments = "tip";
  p->SetParent(a);
  p->SetPoint(1, "1");
  // This is the letter l, not the digit one. Coordinates are listed as their expression texts
  // without being evaluated, so "l" need not exist as an identifier; the untouched second
  // coordinate shows as 0.
  p->SetPoint(3, "l");
  a->Points.Add(p);
  auto* v = new TZQ3dVector(&Model);
  v->SetName("v1");
  v->SetParent(a);
  a->Vectors.Add(v);
  auto list = Model.GetElementNameList(numerics::etBodyPoints, false, false, false);
  // The body without points is not listed at all. Asking for body points brings the vectors too,
  // after the points, while asking for vectors brings them alone.
  EXPECT_EQ(Lines(*list), "car|a$|");
  auto* nested = dynamic_cast<TStringList*>(list->Objects(1));
  ASSERT_NE(nested, nullptr);
  // The comment stands before the quoted name. With no comment the blank between them stays, hence
  // the space at the start of the second entry.
  EXPECT_EQ(Lines(*nested), "tip \"p1\": (1,0,l)#| \"v1\": (0,0,0)#|");
  EXPECT_EQ(nested->Objects(0), p);
  auto vectors = Model.GetElementNameList(numerics::etVector, false, false, false);
  EXPECT_EQ(Lines(*dynamic_cast<TStringList*>(vectors->Objects(1))), " \"v1\": (0,0,0)#|");
  EXPECT_EQ(Lines(*Model.GetElementNameList(numerics::etOrientedPoint, false, false, false)), "car|");
}

TEST_F(ModelNameLists, IdentifiersByPageAndSubModel) {
  Model.IdentifierList->AddIdentifierExpression("a", "1", "", false);
  Model.IdentifierList->AddIdentifierExpression("b", "a*2", "the b", false);
  TMBSSubsystem* w = AddSub(Model, "w");
  w->IdentifierList->AddIdentifierExpression("c", "3", "", false);
  auto flat = Model.GetIdentNameList(false, false);
  // Four lines: the heading, the two identifiers of the model and the line that opens "w". The
  // identifier of "w" is not counted, as it lies in the nested list.
  ASSERT_EQ(flat->Count(), 4);
  EXPECT_EQ(flat->Strings(0), "car");
  EXPECT_EQ(flat->Strings(3), "w$");
  EXPECT_EQ(flat->Strings(1).back(), '#');
  auto tabs = Model.GetIdentNameList(false, true);
  ASSERT_GE(tabs->Count(), 3);
  // With pages asked for, the identifiers move one level down. The first page holds both of them,
  // and the sub-model still closes the list after the pages.
  EXPECT_EQ(tabs->Strings(1), base::LocalisedStrings(976) + "$");
  auto* all = dynamic_cast<TStringList*>(tabs->Objects(1));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Count(), 2);
  EXPECT_EQ(tabs->Strings(tabs->Count() - 1), "w$");
}

TEST_F(ModelNameLists, TheModelTreeReadsForcesJointsAndBodies) {
  TBody* b1 = Body(Model, "b1");
  TBody* b2 = Body(Model, "b2");
  TJoint* j = Link(Model, "j", b1, b2);
  TBFrc* f = Spring(Model, "f", b1, b2);
  auto tree = Model.GetTree(true, true);
  EXPECT_EQ(tree->Caption, "car");
  // The order is fixed: forces, joints, the two global bodies when asked for, then the bodies of
  // the model. A special force added below goes in front of the other forces, and a sub-model
  // comes last as a branch of its own.
  const std::vector<TObject*> expected{f, j, &AllBodies, &Base0, b1, b2};
  EXPECT_EQ(tree->Items, expected);
  TSpecialFrc* s = Special(Model, "s", sfrcGearing);
  tree = Model.GetTree(false, false);
  EXPECT_EQ(tree->Items, (std::vector<TObject*>{s, f, j, b1, b2}));
  TMBSSubsystem* w = AddSub(Model, "w");
  TBody* c = Body(*w, "c");
  tree = Model.GetTree(false, false);
  ASSERT_EQ(tree->Count(), 6);
  auto* branch = dynamic_cast<TTreeBranch*>((*tree)[5]);
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->Caption, "w");
  EXPECT_EQ(branch->Items, std::vector<TObject*>{c});
  auto special = Model.GetSpecialFrcTree(sfrcGearing);
  EXPECT_EQ(special->Items, std::vector<TObject*>{s});
  // A type that no force is listed under gives an empty branch, so the result can be used without
  // a null check.
  EXPECT_EQ(Model.GetSpecialFrcTree(sfrcNone)->Count(), 0);
}

TEST_F(ModelNameLists, SubsystemTreeLeavesOutCarParametersOnly) {
  // The name is compared with case: the second entry differs from the first in case alone and is
  // kept.
  TSubsystem* a = Model.AddSubsystem("CarParameters", nullptr);
  TSubsystem* b = Model.AddSubsystem("carparameters", nullptr);
  TSubsystem* c = Model.AddSubsystem("Axle", nullptr);
  auto tree = Model.GetSubSysTree(0);
  EXPECT_EQ(tree->Items, (std::vector<TObject*>{b, c}));
  (void)a;
}

TEST_F(ModelNameLists, CommentsAndTextAttributes) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  TBody* c = Body(Model, "c");
  // The comment is compared without outer blanks and without case, but as a whole: "front" finds
  // body b and not this one, though its comment begins with that word. The text attribute of c is
  // a field of its own and does not count as a comment.
  a->Comments = " Front Wheel ";
  b->Comments = "front";
  c->TAttribute = "Front";
  EXPECT_EQ(Model.GetElementByComment(numerics::etBody, "front wheel", false, true), a);
  EXPECT_EQ(Model.GetElementByComment(numerics::etBody, "FRONT", false, true), b);
  EXPECT_EQ(Model.GetElementByComment(numerics::etBody, "rear", false, true), nullptr);
  TList found;
  Model.GetElementListByComment(numerics::etBody, "front", found, false, true);
  EXPECT_EQ(found.Count(), 1);
  EXPECT_EQ(Model.CountByTextAttribute(numerics::etBody, "front", true), 1);
  EXPECT_EQ(Model.CountByTextAttribute(numerics::etBody, "front", false), 1);
  a->TAttribute = "front";
  // Matches are numbered from 0 in list order. With a and c both marked, number 1 is c and number
  // 2 does not exist, which gives null.
  EXPECT_EQ(Model.ElementByTextAttribute(1, numerics::etBody, "FRONT", true), c);
  EXPECT_EQ(Model.ElementByTextAttribute(2, numerics::etBody, "front", true), nullptr);
}

TEST_F(ModelNameLists, ClearByAttributeRemovesExactlyTheMarkedElements) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  TBody* c = Body(Model, "c");
  TJoint* j1 = Link(Model, "j1", &Base0, a);
  TJoint* j2 = Link(Model, "j2", a, c);
  TBFrc* f = Spring(Model, "f", b, c);
  a->TAttribute = "wagon";
  // The leading blank and the capital do not keep this body from matching "wagon".
  b->TAttribute = " Wagon";
  j1->TAttribute = "wagon";
  // Three bodies, two joints and one force. Clearing takes a, b and j1 and leaves c, j2 and f, so
  // the count ends at 3: elements that lose a body are kept.
  EXPECT_EQ(Model.TotalElementCount(), 6);
  Model.ClearByAttribute("wagon");
  EXPECT_EQ(Model.BodyList.Count(), 1);
  EXPECT_EQ(Model.BodyList[0], c);
  EXPECT_EQ(Model.JointList.Count(), 1);
  EXPECT_EQ(Model.JointList[0], j2);
  EXPECT_EQ(Model.BFrcList.Count(), 1);
  // What pointed at the removed bodies is cut, nothing else.
  EXPECT_EQ(j2->Body1(), nullptr);
  EXPECT_EQ(j2->Body2(), c);
  EXPECT_EQ(f->Body1(), nullptr);
  EXPECT_EQ(f->Body2(), c);
  EXPECT_EQ(Model.TotalElementCount(), 3);
}

TEST_F(ModelNameLists, ClearByAttributeEndsAsRemovingOneByOneFromTheEnd) {
  // Two equal models; one clears in one go, the other removes element by
  // element walking the total list backwards.
  auto build = [this](TZQMBSObject& M) {
    M.SetName("m");
    std::vector<TBody*> bodies;
    for (int i = 0; i < 30; ++i) bodies.push_back(Body(M, "b" + std::to_string(i)));
    for (int i = 0; i < 30; ++i) {
      TJoint* j = Link(M, "j" + std::to_string(i), i ? bodies[size_t(i - 1)] : &Base0, bodies[size_t(i)]);
      if (i % 3 == 0) j->TAttribute = "x";
    }
    for (int i = 0; i < 20; ++i) {
      // The partner is (i * 7) % 30, which ties bodies across the whole chain. For each i
      // divisible by 5 it is the body itself, for example 35 % 30 = 5, so forces with the same
      // body at both ends are covered as well; f5 is also marked.
      TBFrc* f = Spring(M, "f" + std::to_string(i), bodies[size_t(i)], bodies[size_t((i * 7) % 30)]);
      if (i % 4 == 1) f->TAttribute = "x";
    }
    for (int i = 0; i < 30; ++i)
      if (i % 5 == 2 || i % 7 == 0) bodies[size_t(i)]->TAttribute = "x";
  };
  TZQMBSObject once, oneByOne;
  build(once);
  build(oneByOne);
  // The comparison at the end means something because both models start from the same text.
  ASSERT_EQ(once.SaveToString(), oneByOne.SaveToString());
  once.ClearByAttribute("x");
  numerics::TElementType t = numerics::etNoType;
  int32_t li = 0;
  // The walk goes from the end, since a removal shifts the elements behind it and a forward walk
  // would skip the next one. ElementFromTotalList turns the total position into a type and a
  // position in that type's own list, which is what RemoveElement takes.
  for (int i = oneByOne.TotalElementCount() - 1; i >= 0; --i) {
    auto* e = dynamic_cast<TBasicElement*>(oneByOne.ElementFromTotalList(i, t, li));
    if (e && e->TAttribute == "x") oneByOne.RemoveElement(li, t);
  }
  EXPECT_EQ(once.BodyList.Count(), oneByOne.BodyList.Count());
  EXPECT_EQ(once.SaveToString(), oneByOne.SaveToString());
}

TEST_F(ModelNameLists, TheTotalListAndPresence) {
  TBody* a = Body(Model, "a");
  TJoint* j = Link(Model, "j", &Base0, a);
  TBFrc* f = Spring(Model, "f", a, nullptr);
  TRefGO* g = Picture(Model, "g");
  numerics::TElementType t = numerics::etNoType;
  int32_t li = -1;
  // The total list runs through bodies, joints, bipolar forces and then pictures. The type is
  // returned through t and the position within the element's own list through li.
  EXPECT_EQ(Model.ElementFromTotalList(0, t, li), a);
  EXPECT_EQ(t, numerics::etBody);
  EXPECT_EQ(Model.ElementFromTotalList(1, t, li), j);
  EXPECT_EQ(Model.ElementFromTotalList(2, t, li), f);
  EXPECT_EQ(Model.ElementFromTotalList(3, t, li), g);
  EXPECT_EQ(li, 0);
  EXPECT_EQ(Model.ElementFromTotalList(6, t, li), nullptr);
  // Past the end, li holds what is left after the lists are used up: 6 less the 4 elements gives
  // 2. It is no valid index then, so the null result has to be checked first.
  EXPECT_EQ(li, 2);
  Model.SetTotalAttribute("x");
  EXPECT_EQ(g->TAttribute, "x");
  EXPECT_TRUE(Model.ElementPresented(j));
  // This body belongs to no list. Membership is what is asked for, so a body that exists but was
  // not added answers false, like null.
  TBody loose;
  EXPECT_FALSE(Model.ElementPresented(&loose));
  EXPECT_FALSE(Model.ElementPresented(nullptr));
}

namespace {

// A variable transformation of the joint whose force law is made by Law.
TETtvrv* VariableET(TJoint* J, int Kind, bool Enabled = true) {
  TGeneralizedJoint* g = J->GeneralizedData();
  // The element is built on the joint's owner, linked back to the joint data and appended to its
  // list, so the order of calls is the order in which a search meets the laws. What is returned is
  // the variable part, whose jointForce the caller fills.
  auto* et = new TET(g->ElOwner());
  et->SetETType(Kind);
  et->SetAxis(TVector3(0, 0, 1));
  et->SetEnabled(Enabled);
  et->SetBasicOwner(g);
  g->ETList.Add(et);
  return et->TvRv();
}

// A curve-list law selecting Ident with Lines curves.
void CurveLaw(TScalarForce& Holder, const std::string& Ident, int Lines) {
  // The type has to be set first: it decides which law object Force() returns, and the cast below
  // relies on that.
  Holder.SetForceType(sftLineList);
  auto* law = static_cast<TBFrcLineList*>(Holder.Force());
  law->LineIdentifier = Ident;
  for (int i = 0; i < Lines; ++i) law->LineList->AddNew();
}

// A force list: a linear member, then curve-list members for each name.
void ListWithCurves(TScalarForce& Holder, const std::vector<std::string>& Idents) {
  Holder.SetForceType(sftForceList);
  auto* list = static_cast<TBFrcList*>(Holder.Force());
  // The linear member stands first on purpose, so a search has to step over a member without
  // curves before it reaches the first curve list.
  auto* linear = new TBFrcSingle(Holder.ElOwner());
  linear->SingleForce->SetForceType(sftLinear);
  list->DataList.Add(linear);
  for (const std::string& id : Idents) {
    auto* m = new TBFrcSingle(Holder.ElOwner());
    CurveLaw(*m->SingleForce, id, 1);
    list->DataList.Add(m);
  }
}

}  // namespace

TEST_F(ModelNameLists, JointForcesGivenByCurvesAreFoundThroughTheirIdentifiers) {
  Model.IdentifierList->AddIdentifierExpression("k1", "1", "", false);
  Model.IdentifierList->AddIdentifierExpression("k2", "2", "", false);
  TMBSSubsystem* w = AddSub(Model, "w");
  w->IdentifierList->AddIdentifierExpression("k3", "3", "", false);
  TBody* a = Body(Model, "a");
  TBody* c = Body(*w, "c");
  TJoint* j1 = Link(Model, "j1", &Base0, a);
  TJoint* j2 = Link(Model, "j2", a, &Base0);
  TJoint* j3 = Link(*w, "j3", &Base0, c);

  // Nothing given by a curve: no identifier, the count left alone.
  TIdentifier* ident = Model.IdentifierList->FindByName("k1");
  int32_t count = -7;
  Model.GetJFrcCurveListData(ident, count);
  EXPECT_EQ(ident, nullptr);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(Model.GetJFrcByCurveIdent("k1"), nullptr);

  // j1: a disabled rotation by k2 (not looked at), a rotation by a missing
  // identifier, a translation by K1 with three curves; j3 of the included
  // sub-model by the sub-model's k3.
  CurveLaw(*VariableET(j1, etRV, false)->jointForce, "k2", 5);
  CurveLaw(*VariableET(j1, etRV)->jointForce, "gone", 2);
  TETtvrv* byK1 = VariableET(j1, etTV);
  CurveLaw(*byK1->jointForce, "K1", 3);
  TETtvrv* byK3 = VariableET(j3, etTV);
  CurveLaw(*byK3->jointForce, "k3", 4);

  // The first curve law met ends the walk, even with a missing identifier.
  ident = Model.IdentifierList->FindByName("k1");
  Model.GetJFrcCurveListData(ident, count);
  EXPECT_EQ(ident, nullptr);
  EXPECT_EQ(count, 2);
  // The search by name passes over the law with the missing identifier that stops the other query.
  // Case does not matter: the law says "K1" and the search "k1".
  EXPECT_EQ(Model.GetJFrcByCurveIdent("k1"), byK1);
  // The law lies in a sub-model and its identifier is found in that sub-model's own list, since
  // the owner has no k3.
  EXPECT_EQ(Model.GetJFrcByCurveIdent("K3"), byK3);
  EXPECT_EQ(Model.GetJFrcByCurveIdent("k2"), nullptr);
  EXPECT_EQ(Model.GetJFrcByCurveIdent("gone"), nullptr);

  // Without the missing one, the first law gives its identifier.
  j1->GeneralizedData()->ETList.Delete(1);
  // Index 1 was the law with the missing identifier, behind the disabled one at 0. With it gone,
  // the first enabled curve law is K1 with its three curves.
  Model.GetJFrcCurveListData(ident, count);
  EXPECT_EQ(ident, Model.IdentifierList->FindByName("k1"));
  EXPECT_EQ(count, 3);

  // j2: a force list counts its first curve-list member, which selects k2;
  // when it selects another identifier the search ends there, so j3's k3 is
  // no longer reached.
  TETtvrv* byList = VariableET(j2, etRV);
  ListWithCurves(*byList->jointForce, {"k2", "k1"});
  EXPECT_EQ(Model.GetJFrcByCurveIdent("k2"), byList);
  // The list of j2 also names k1, but j1 comes earlier in the joint list, so its law is the one
  // returned.
  EXPECT_EQ(Model.GetJFrcByCurveIdent("k1"), byK1);
  EXPECT_EQ(Model.GetJFrcByCurveIdent("k3"), nullptr);
}

TEST_F(ModelNameLists, JointTreeStartsWithTheBodiesOwnJointsThatStay) {
  TBody* a = Body(Model, "a");
  a->CreateBodyJoint();
  TBody* b = Body(Model, "b");
  TJoint* j = Link(Model, "j", a, b);
  auto tree = Model.GetJointTree();
  ASSERT_GE(tree->Count(), 1);
  EXPECT_EQ((*tree)[tree->Count() - 1], j);
  // A body's own joint is listed first just when it cannot be removed, so this is checked under
  // that condition; the joint added by hand ends the list in either case.
  if (!a->BodyJoint()->CanRemoveJoint()) EXPECT_EQ((*tree)[0], a->BodyJoint());
}

// ================================================================ deletion and undo

using ModelUndo = ModelEditing;

TEST_F(ModelUndo, CodesAreExactForEveryHandle) {
  // The handles lie on both sides of one million and of ten million and end at the largest 32-bit
  // value. Codes that pack a number together with the handle have to stay exact there, which is
  // why they are 64 bits wide.
  for (int32_t h : {1, 17, 999999, 1000000, 1000001, 9999999, 10000000, 123456789, 2147483647}) {
    // The side says which reference is meant: in the tests below 0 is body 1, 2 and 3 are the two
    // reference bodies of automatic detection and 4 is the reference body of an applied force.
    for (int32_t side = 0; side <= 4; ++side) {
      int32_t s = -1, back = -1;
      DecodeBodyConnection(BodyConnectionCode(side, h), s, back);
      EXPECT_EQ(s, side);
      EXPECT_EQ(back, h);
    }
    // The element number -1 stands for the picture shown by the body itself, so it has to survive
    // coding like any other number.
    for (int32_t e : {-1, 0, 5, 999}) {
      int32_t back = -1, be = -7;
      bool ai = true;
      DecodeGOConnection(GOConnectionCode(h, e), back, be, ai);
      EXPECT_EQ(back, h);
      EXPECT_EQ(be, e);
      EXPECT_FALSE(ai);
    }
    int32_t back = -1, be = -7;
    bool ai = false;
    DecodeGOConnection(GOConnectionCode(h, -1, true), back, be, ai);
    EXPECT_EQ(back, h);
    EXPECT_EQ(be, -1);
    EXPECT_TRUE(ai);
    // The sign carries the inertia mark: a negative code says that the body computed its inertia
    // from the picture, and decoding still has to give back the handle and -1 unchanged.
    EXPECT_LT(GOConnectionCode(h, -1, true), 0);
  }
}

TEST_F(ModelUndo, ABodyDeletedAsBody1AndReferenceBodyComesBackWithBoth) {
  TBody* a = Body(Model, "a");
  TJoint* j = Model.AddJoint("j");
  j->SetElementType(jtGeneral);
  j->SetBody1(a);
  j->SetBody2(&External);
  j->SetAutoDetection(true);
  // Reference body 1 is set alone, yet the assertion below finds a as reference body 2 too. The
  // joint thus points at a three times and gives three codes, with sides 0, 2 and 3.
  j->SetAutoDetectionRefBody1(a);
  ASSERT_TRUE(j->AutoDetection());
  ASSERT_EQ(j->AutoDetectionRefBody2(), a);
  std::vector<int64_t> codes;
  // The codes are collected while the joint still points at the body. After StartBodyDeleting the
  // references are null and there would be nothing left to record.
  Model.BodyConnectionHandles(a, codes);
  EXPECT_EQ(codes, (std::vector<int64_t>{BodyConnectionCode(0, j->Handle()), BodyConnectionCode(2, j->Handle()),
                                         BodyConnectionCode(3, j->Handle())}));
  Model.StartBodyDeleting(a, true);
  EXPECT_EQ(j->Body1(), nullptr);
  EXPECT_EQ(j->AutoDetectionRefBody1(), nullptr);
  EXPECT_EQ(j->AutoDetectionRefBody2(), nullptr);
  // Only the first code is applied: body 1 brings both reference bodies.
  Model.RestoreBodyConnectionByHandles(a, codes);
  EXPECT_EQ(j->Body1(), a);
  EXPECT_EQ(j->AutoDetectionRefBody1(), a);
  EXPECT_EQ(j->AutoDetectionRefBody2(), a);
}

TEST_F(ModelUndo, DeletingAnAppliedForcesReferenceBodyFallsBackToTheBase) {
  TBody* a = Body(Model, "a");
  TBody* r = Body(Model, "r");
  auto* f = new TAFrc(&Model);
  Model.AFrcList.Add(f);
  f->SetBody1(a);
  f->SetBodyRef(r);
  std::vector<int64_t> codes;
  Model.BodyConnectionHandles(r, codes);
  EXPECT_EQ(codes, std::vector<int64_t>{BodyConnectionCode(4, f->Handle())});
  Model.StartBodyDeleting(r, false);
  // A lost reference body is replaced by the base body and not by null, so the force keeps a
  // frame. The code with side 4 is then what tells undo that the base was not the original choice.
  EXPECT_EQ(f->BodyRef(), &Base0);
  Model.RestoreBodyConnectionByHandles(r, codes);
  EXPECT_EQ(f->BodyRef(), r);
}

// Five pictures and five bodies arranged so that taking out picture 2 touches each kind of
// reference: including elements, the scene, the picture a body shows, automatic inertia and
// contact pictures.
class ModelUndoPictures : public ModelEditing {
 protected:
  void SetUp() override {
    ModelEditing::SetUp();
    for (int i = 0; i < 5; ++i) Picture(Model, "g" + std::to_string(i));
    G(3)->Refs = {2, -2, 1};
    // One reference is already broken (-1). A restore must leave it so and must not mistake it for
    // one cut by the deletion.
    G(4)->Refs = {2, 3, -1};
    Model.SetSceneID(4);
    for (int i = 0; i < 5; ++i) {
      TBody* b = Body(Model, "b" + std::to_string(i));
      b->SetGOIndex(i);
    }
    Model.BodyList[2]->BodyData()->SetAutoCalcInertia(true);
    Model.BodyList[0]->SetContactGOIndex(3);
    Model.BodyList[1]->SetContactGOIndex(2);
  }
  // The cast holds because all pictures of this fixture are made by Picture.
  TRefGO* G(int i) { return static_cast<TRefGO*>(Model.GOList[i]); }
};

TEST_F(ModelUndoPictures, DeletingPictureTwoOfFiveAndUndoingIt) {
  const std::string before = GOState(Model);
  ASSERT_TRUE(Model.BodyList[2]->BodyData()->GetAutoCalcInertia());
  TRefGO* gone = G(2);
  // The record is made and added while the picture is still in the model: the codes are read from
  // it right below, before ExtractUndoElement cuts the references they describe.
  auto* item = new TModifyItem(meDelete, gone, nullptr);
  Model.UndoList->Add(item);
  // The body showing it computed its inertia from it: a negative code.
  const int32_t h2 = Model.BodyList[2]->Handle();
  EXPECT_NE(std::find(item->DataArray.begin(), item->DataArray.end(), GOConnectionCode(h2, -1, true)),
            item->DataArray.end());
  Model.ExtractUndoElement(gone);
  // References to 2 become -1 and those above drop by one. The scene goes from 4 to 3, g3's
  // {2,-2,1} becomes {-1,-2,1} and g4's {2,3,-1} becomes {-1,2,-1}. Contact picture 3 of b0
  // becomes 2 and that of b1 is lost, while b2 loses both its picture and the mark for automatic
  // inertia.
  EXPECT_EQ(GOState(Model),
            "scene=3;g0@0[]g1@1[]g3@2[-1,-2,1,]g4@3[-1,2,-1,]"
            "b0:0/c2;b1:1/c-1;b2:-1/c-1;b3:2/c-1;b4:3/c-1;");
  int32_t h = 0, e = 0;
  bool ai = false;
  // The contact picture is coded with an element number of its own, so undo can tell it from the
  // picture the same body shows.
  DecodeGOConnection(GOConnectionCode(Model.BodyList[1]->Handle(), GOContactSurface), h, e, ai);
  EXPECT_EQ(h, Model.BodyList[1]->Handle());
  EXPECT_EQ(e, GOContactSurface);
  UndoModifyItem(*item, Model);
  EXPECT_EQ(GOState(Model), before);
  // One record has to serve repeatedly: the redo cuts the references again and the second undo
  // must find all it needs.
  RedoModifyItem(*item, Model);
  UndoModifyItem(*item, Model);
  EXPECT_EQ(GOState(Model), before);
}

TEST_F(ModelUndoPictures, EveryPositionDeletesAndRestoresLosslessly) {
  const std::string before = GOState(Model);
  // The end positions matter too: taking out 0 shifts all later numbers, and taking out 4 removes
  // the scene itself. Each round starts from the restored state, so a loss in one would show in
  // the next as well.
  for (int pos = 0; pos < 5; ++pos) {
    TModelGraphicObject* gone = Model.GOList[pos];
    auto* item = new TModifyItem(meDelete, gone, nullptr);
    Model.UndoList->Add(item);
    Model.ExtractUndoElement(gone);
    EXPECT_EQ(Model.GOList.Count(), 4);
    UndoModifyItem(*item, Model);
    EXPECT_EQ(GOState(Model), before) << pos;
  }
}

TEST_F(ModelUndoPictures, HandlesAboveOneMillionRestoreTheRightReferences) {
  // The old codes (handle + (element + 1) * 1000000) mistake such handles
  // for element numbers.
  while (NextElementHandle() < 3000000) TBasicElement waste(nullptr);
  // TearDown has to run before the second SetUp. Otherwise SetUp would save this fixture's own
  // bodies as the previous globals, and the final TearDown would leave the globals pointing into a
  // destroyed fixture. Clearing the model then drops the pictures and bodies made with the low
  // handles.
  ModelEditing::TearDown();
  Model.Clear();
  ModelUndoPictures::SetUp();
  ASSERT_GT(Model.BodyList[0]->Handle(), 3000000);
  const std::string before = GOState(Model);
  auto* item = new TModifyItem(meDelete, G(2), nullptr);
  Model.UndoList->Add(item);
  Model.ExtractUndoElement(item->OldElement);
  UndoModifyItem(*item, Model);
  EXPECT_EQ(GOState(Model), before);
}

TEST_F(ModelUndoPictures, RemoveElementOfAPictureRenumbersTheReferences) {
  Model.RemoveElement(2, numerics::etGO);
  EXPECT_EQ(Model.GOList.Count(), 4);
  // The former g3 now stands at 2. Removal for good cuts and renumbers in the same way as
  // extraction for undo: its reference to the removed picture is -1 and the one to picture 1 is
  // unchanged.
  EXPECT_EQ(G(2)->Refs, (std::vector<int32_t>{-1, -2, 1}));
  EXPECT_EQ(Model.SceneID(), 3);
}

TEST_F(ModelUndo, EveryPictureForgetsADeletedCurve) {
  TRefGO* a = Picture(Model, "a");
  TRefGO* b = Picture(Model, "b");
  TMBSSubsystem* w = AddSub(Model, "w");
  TRefGO* c = Picture(*w, "c");
  TObject curve;
  Model.OnDeleteCurve(&curve);
  EXPECT_EQ(a->ForgottenCurves, std::vector<TObject*>{&curve});
  EXPECT_EQ(b->ForgottenCurves, std::vector<TObject*>{&curve});
  // A sub-model's pictures belong to the sub-model's own curves.
  EXPECT_TRUE(c->ForgottenCurves.empty());
}

TEST_F(ModelUndo, SetGOtoBodyRefusesBadInput) {
  Picture(Model, "g0");
  Picture(Model, "g1");
  TBody* b = Body(Model, "b");
  struct Case {
    const char* body;
    const char* index;
    bool ok;
  };
  // Refused are a fraction, an unknown body, a negative number, an index equal to the number of
  // pictures, a word and an empty text. The last case shows that the body name is found without
  // regard to case.
  for (const Case& c : {Case{"b", "1.5", false}, Case{"nobody", "1", false}, Case{"b", "-1", false},
                        Case{"b", "2", false}, Case{"b", "one", false}, Case{"b", "", false}, Case{"B", "1", true}}) {
    // Resetting to 0 before each case makes a refusal visible: a refused call has to leave the
    // index at 0, not just return false.
    b->SetGOIndex(0);
    EXPECT_EQ(Model.SetGOtoBody(c.body, c.index), c.ok) << c.body << " " << c.index;
    EXPECT_EQ(b->GOIndex(), c.ok ? 1 : 0) << c.index;
  }
}

TEST_F(ModelUndo, RemoveElementBeyondTheListStillRebuildsTheTree) {
  TBody* a = Body(Model, "a");
  // The tree is computed before b and its joint exist, so b stays outside until something rebuilds
  // it. The removal below names an index that does not exist: nothing is removed, but the rebuild
  // takes b in.
  Model.CalcTree(false);
  TBody* b = Body(Model, "b");
  Link(Model, "j", &Base0, b);
  EXPECT_FALSE(b->InTree);
  Model.RemoveElement(7, numerics::etBody);
  EXPECT_EQ(Model.BodyList.Count(), 2);
  EXPECT_TRUE(b->InTree);
  Model.RemoveElement(-1, numerics::etJoint);
  EXPECT_EQ(Model.JointList.Count(), 1);
  Model.RemoveElement(0, numerics::etBody);
  EXPECT_EQ(Model.BodyList.Count(), 1);
  EXPECT_EQ(Model.BodyList[0], b);
  (void)a;
}

TEST_F(ModelUndo, ScanRecordsARenameOrAnIdentifierDeletion) {
  Model.IdentifierList->AddIdentifierExpression("a", "1", "", false);
  TBody* b = Body(Model, "b");
  b->SetMassBody("a*2");
  std::string protocol;
  const int before = Model.UndoList->Count();
  // A replacement text that is a value in brackets is recorded as the deletion of the identifier,
  // while another plain name, as further down, is recorded as a rename that keeps the old name as
  // its hint.
  Model.ReplaceIdentifiers("a", "(2.5)", protocol);
  ASSERT_EQ(Model.UndoList->Count(), before + 1);
  EXPECT_EQ(Model.UndoList->GetItem(before)->ModifyEvent, meIdentDelete);
  EXPECT_FALSE(Model.ReDoExists());
  Model.IdentifierList->AddIdentifierExpression("c", "1", "", false);
  Model.ReplaceIdentifiers("c", "d", protocol);
  ASSERT_EQ(Model.UndoList->Count(), before + 2);
  EXPECT_EQ(Model.UndoList->GetItem(before + 1)->ModifyEvent, meIdentRename);
  EXPECT_EQ(Model.UndoList->GetItem(before + 1)->cHint, "c");
  // While an undo is applied nothing is recorded.
  Model.UnDoProcess = true;
  Model.ReplaceIdentifiers("d", "e", protocol);
  EXPECT_EQ(Model.UndoList->Count(), before + 2);
}

// Deleting an identifier, as the identifier window does it: the uses are
// counted (which marks the elements that hold them), replaced by the value
// in brackets, and the identifier goes. Undo makes the identifier again
// from the record, in its place, and gives the elements their texts back;
// redo deletes it again with its value at that moment.
TEST_F(ModelUndo, UndoingAnIdentifierDeletionBringsTheIdentifierAndItsUsesBack) {
  TIdentifierList& list = *Model.IdentifierList;
  // The identifier to be deleted stands between two others, so undo has to put it back in its
  // place; appending it at the end would give [k][c][a].
  list.AddIdentifier("k", 4, true, posLast, "");
  list.AddIdentifier("a", 2.5, true, posLast, "length");
  list.AddIdentifier("c", 1, true, posLast, "");
  TBody* b = Body(Model, "b");
  b->SetMassBody("a*2");
  TBody* other = Body(Model, "o");
  // This mass does not use "a". It has to read "k+c" through all rounds, which shows that undo and
  // redo rewrite the recorded uses alone.
  other->SetMassBody("k+c");
  // A model variable that uses it.
  auto* var = new TZQVariable(&Model);
  var->SetName("v");
  var->SetExpression("a*2");
  Model.VarList.Add(var);
  std::string protocol;
  // Replacing "a" by itself changes no text and counts the uses, here 2: the mass of b and the
  // variable. This is the counting step that marks the elements to be restored.
  ASSERT_EQ(Model.ReplaceIdentifiers("a", "a", protocol), 2);
  const int records = Model.UndoList->Count();
  Model.ReplaceIdentifiers("a", "(2.5)", protocol);
  Model.DeleteIdentifier(list.FindByName("a"));
  // The replacement and the deletion after it share one record, so a single undo brings back both
  // the identifier and its uses.
  ASSERT_EQ(Model.UndoList->Count(), records + 1);
  ASSERT_EQ(b->MassBody(), "(2.5)*2");
  ASSERT_EQ(var->Expression(), "(2.5)*2");
  TModifyItem& item = *Model.UndoList->GetItem(records);
  ASSERT_EQ(item.ModifyEvent, meIdentDelete);

  auto names = [&] {
    std::string s;
    for (TIdentifier* id : list.Identifiers) s += "[" + id->Name() + "]";
    return s;
  };
  const struct {
    double ValueBeforeRedo;
    const char* MassAfterRedo;
  } rounds[] = {{2.5, "(2.5)*2"}, {0.125, "(0.125)*2"}};
  for (const auto& r : rounds) {
    UndoModifyItem(item, Model);
    EXPECT_EQ(names(), "[k][a][c]");
    TIdentifier* a = list.FindByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Expression(), "2.5");
    EXPECT_EQ(a->comment, "length");
    EXPECT_EQ(b->MassBody(), "a*2");
    EXPECT_EQ(var->Expression(), "a*2");
    EXPECT_EQ(other->MassBody(), "k+c");

    // The second round changes the value between undo and redo. Redo must then write (0.125) and
    // not the 2.5 of the first deletion, so it has to read the value from the identifier and not
    // from the record.
    a->SetExpression(FloatToStrGeneral(r.ValueBeforeRedo, 12));
    RedoModifyItem(item, Model);
    EXPECT_EQ(names(), "[k][c]");
    EXPECT_EQ(b->MassBody(), r.MassAfterRedo);
    EXPECT_EQ(var->Expression(), r.MassAfterRedo);
    EXPECT_EQ(other->MassBody(), "k+c");
    // Replaying records nothing.
    EXPECT_EQ(Model.UndoList->Count(), records + 1);
  }
}

// A quoted name is a use of the name for the evaluator; a rename changes
// it too and keeps its quotes.
TEST_F(ModelUndo, RenamingAnIdentifierRenamesItsQuotedUses) {
  TIdentifierList& list = *Model.IdentifierList;
  list.AddIdentifier("a", 3, true, posLast, "");
  list.AddIdentifierExpression("m", "\"a\"+1", "", false);
  TBody* b = Body(Model, "b");
  b->SetMassBody("\"a\"*2+a");
  list.FindByName("a")->ChangeName("k");
  EXPECT_EQ(b->MassBody(), "\"k\"*2+k");
  EXPECT_EQ(list.FindByName("m")->Expression(), "\"k\"+1");
  // With the identifier at 3 the mass gives 3 * 2 + 3 = 9 and the other identifier 3 + 1 = 4. A
  // quoted name that was missed by the rename would still look plausible as text but fail to
  // evaluate.
  for (const auto& [text, value] : {std::pair{b->MassBody(), 9.0}, std::pair{list.FindByName("m")->Expression(), 4.0}}) {
    expr::TErrorRecord record(&Model);
    std::string t = text;
    EXPECT_EQ(expr::InterpretExpression(&list, t, nullptr, record, false), value) << text;
    EXPECT_EQ(record.error, 0) << text;
  }
}

TEST_F(ModelUndo, UndoPositionQueries) {
  EXPECT_FALSE(Model.UnDoExists());
  auto* first = new TModifyItem(meAdd, nullptr, nullptr);
  auto* second = new TModifyItem(meAdd, nullptr, nullptr);
  Model.UndoList->Add(first);
  Model.UndoList->Add(second);
  EXPECT_TRUE(Model.UnDoExists());
  EXPECT_FALSE(Model.ReDoExists());
  // With the pointer on the second record there is one to undo before it and one to redo, so both
  // queries answer true.
  Model.SetUnDoPtr(second);
  EXPECT_TRUE(Model.UnDoExists());
  EXPECT_TRUE(Model.ReDoExists());
  Model.SetUnDoPtr(first);
  // On the first record the answer depends on the direction of the last operation: after -1
  // nothing is left to undo, after 1 this record still is.
  Model.PreviousUnDoOperation = -1;
  EXPECT_FALSE(Model.UnDoExists());
  Model.PreviousUnDoOperation = 1;
  EXPECT_TRUE(Model.UnDoExists());
  int32_t index = 3;
  // With the last operation at 1, a step in the other direction moves the index from 3 to 4, while
  // the call with true leaves it at 4.
  Model.CurrentUnDoIndex(false, index);
  EXPECT_EQ(index, 4);
  Model.CurrentUnDoIndex(true, index);
  EXPECT_EQ(index, 4);
  Model.SetUnDoPtr(nullptr);
  EXPECT_EQ(Model.PreviousUnDoOperation, 0);
  TModifyItem stray(meAdd, nullptr, nullptr);
  // A record that is not in the list gives no position, so there is nothing to undo. The pointer
  // is cleared again below because the record is local and dies with the test.
  Model.SetUnDoPtr(&stray);
  EXPECT_FALSE(Model.UnDoExists());
  Model.SetUnDoPtr(nullptr);
}

TEST_F(ModelUndo, DeletingBodiesJointsForcesAndSubsystemsUndoesToTheSameText) {
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromString(ReadGolden("Pendulum")));
  TMBSSubsystem* sub = AddSub(model, "w");
  Body(*sub, "c");
  const std::string before = model.SaveToString();
  ASSERT_EQ(model.BodyList.Count(), 2);
  // The pointers are gathered once and stay good through the loop: extraction hands the element
  // over to the undo record without freeing it, and undo puts the same object back.
  std::vector<TBasicElement*> victims{model.BodyList[0], model.BodyList[1], model.JointList[1], model.BFrcList[0],
                                      model.SubsList[0]};
  for (TBasicElement* e : victims) {
    auto* item = new TModifyItem(meDelete, e, nullptr);
    model.UndoList->Add(item);
    model.ExtractUndoElement(e);
    // This guards the test itself: had the extraction changed nothing, the comparison after undo
    // would pass for the wrong reason.
    EXPECT_NE(model.SaveToString(), before) << e->Name();
    UndoModifyItem(*item, model);
    EXPECT_EQ(model.SaveToString(), before) << e->Name();
  }
}

// The crane: an included sub-model whose hinge is tied to the mast by a
// connection; here also a cable force of the sub-model tied to a second
// body by a connection that stands first, and a joint of the owner into the
// sub-model.
class ModelUndoConnections : public ModelEditing {
 protected:
  void SetUp() override {
    ModelEditing::SetUp();
    // The scene is built in a temporary model and passed on as text. The test model thus consists
    // of read objects, and Text is what it writes itself, so later comparisons need no allowance
    // for differences between built and read models.
    TZQMBSObject crane;
    ASSERT_TRUE(crane.ReadFromString(ReadGolden("Crane")));
    auto* arm = dynamic_cast<TZQMBSObject*>(crane.SubsList[0]->SubSystem());
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->BodyList.Count(), 1);
    TBody* jib = Body(crane, "Jib");
    // The second body is External, which marks the end that a connection of the owner supplies.
    // The connection made below ties it to a point on the jib.
    TBFrc* cable = Spring(*arm, "Cable", arm->BodyList[0], &External);
    TJoint* stay = Link(crane, "Stay", crane.BodyList[0], arm->BodyList[0]);
    (void)stay;
    auto* c = new TConnection(&crane);
    // Inserted at the front, so that undo has to restore the connection's place in the list and
    // not merely append it; the order is part of the saved text.
    crane.ConnList.Insert(0, c);
    c->SetElement(cable);
    TZQ3dOrientedPoint at(&crane);
    at.SetParent(jib);
    at.SetPoint(1, "0.5");
    at.SetAxis(2, 2);
    at.SetAngle(2, 30);
    c->SetPoint(&at);
    Text = crane.SaveToString();
    // Everything above is what a read gives.
    ASSERT_TRUE(Model.ReadFromString(Text));
    ASSERT_EQ(Model.SaveToString(), Text);
    ASSERT_EQ(Model.ConnList.Count(), 2);
  }
  static size_t Count(const std::string& Text, const std::string& What) {
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping matches would be counted as
    // well.
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
    return n;
  }
  std::string Text;
};

TEST_F(ModelUndoConnections, DeletingABodyOrTheSubModelParksTheConnectionsAndUndoRestoresTheText) {
  ASSERT_EQ(Count(Text, "with conn;"), 2u);
  struct TCase {
    std::string Name;
    TBasicElement* Element;
    size_t ConnectionsLeft;
  };
  // Mast and Jib carry one connection each, so one remains after either is deleted. Both
  // connections lead into the arm, so none remains without it.
  const std::vector<TCase> cases{{"Mast", Model.GetBodyByName("Mast"), 1},
                                 {"Jib", Model.GetBodyByName("Jib"), 1},
                                 {"Arm", Model.SubsList[0], 0}};
  for (const TCase& c : cases) {
    ASSERT_NE(c.Element, nullptr) << c.Name;
    auto* item = new TModifyItem(meDelete, c.Element, nullptr);
    Model.UndoList->Add(item);
    Model.ExtractUndoElement(c.Element);
    const std::string gone = Model.SaveToString();
    // Both the text and the list are checked, since a parked connection must be neither saved nor
    // left in the owner's list.
    EXPECT_EQ(Count(gone, "with conn;"), c.ConnectionsLeft) << c.Name;
    EXPECT_EQ(Model.ConnList.Count(), int(c.ConnectionsLeft)) << c.Name;
    UndoModifyItem(*item, Model);
    EXPECT_EQ(Model.SaveToString(), Text) << c.Name;
    // Redo and undo again.
    RedoModifyItem(*item, Model);
    EXPECT_EQ(Model.SaveToString(), gone) << c.Name;
    UndoModifyItem(*item, Model);
    EXPECT_EQ(Model.SaveToString(), Text) << c.Name;
  }
}

TEST_F(ModelUndoConnections, ABodyDeletedForGoodTakesItsConnectionWithIt) {
  TBody* mast = Model.GetBodyByName("Mast");
  auto* arm = dynamic_cast<TZQMBSObject*>(Model.SubsList[0]->SubSystem());
  TBiLinkElement* hinge = arm->JointList[0];
  Model.RemoveElement(Model.BodyList.IndexOf(mast), numerics::etBody);
  // Parked in the hinge, which stays tied to the External body.
  ASSERT_NE(hinge->StoreConnection, nullptr);
  EXPECT_EQ(hinge->ExtConnectionPoint(), nullptr);
  // No outer body is recorded for the hinge any more, so nothing can tie it by handle to a body
  // that no longer exists.
  EXPECT_EQ(hinge->Body2Handle, -1);
  // Recomputing the connections must not bring the parked one back: the text saved next still
  // holds a single connection, that of the cable, and no mention of the mast as an outer body.
  Model.RecalcConnection();
  const std::string saved = Model.SaveToString();
  EXPECT_EQ(Count(saved, "with conn;"), 1u);
  EXPECT_EQ(saved.find("extbody=\"Mast\""), std::string::npos);
  // A sub-model re-attached to this owner frees it: the mast is gone.
  arm->CorrectExternalConnection(&Model);
  EXPECT_EQ(hinge->StoreConnection, nullptr);
  EXPECT_EQ(Model.ConnList.Count(), 1);
}

TEST_F(ModelUndoConnections, RemovingTheSubModelDetachesTheOwnerAndDropsItsConnections) {
  TBody* mast = Model.GetBodyByName("Mast");
  TJoint* stay = nullptr;
  for (TModelJoint* j : Model.JointList)
    if (j->Name() == "Stay") stay = dynamic_cast<TJoint*>(j);
  ASSERT_NE(stay, nullptr);
  ASSERT_NE(stay->Body2(), nullptr);
  Model.RemoveElement(0, numerics::etSubsystem);
  // The arm was at index 0, so the remaining subsystem moves up to it.
  ASSERT_EQ(Model.SubsList.Count(), 1);
  EXPECT_EQ(Model.SubsList[0]->Name(), "Ground");
  EXPECT_EQ(Model.ConnList.Count(), 0);
  // The owner's joint survives with its own body and loses the end that lay in the sub-model. Were
  // that end kept, it would point into a freed model and the saved text would still name "Arm.".
  EXPECT_EQ(stay->Body1(), mast);
  EXPECT_EQ(stay->Body2(), nullptr);
  const std::string saved = Model.SaveToString();
  EXPECT_EQ(Count(saved, "with conn;"), 0u);
  EXPECT_EQ(saved.find("Arm."), std::string::npos);
}

// A sub-model replaced by a copy with the same handles (a subsystem change)
// and the change undone: the owner's joint and the connections follow the
// sub-model in place each time, by handle.
TEST_F(ModelUndoConnections, AReplacedSubModelTakesTheOwnersReferencesByHandleAndUndoGivesThemBack) {
  auto* old = static_cast<TSubsystem*>(Model.SubsList[0]);
  auto* oldArm = dynamic_cast<TZQMBSObject*>(old->SubSystem());
  TBody* oldBoom = oldArm->BodyList[0];
  TJoint* stay = nullptr;
  for (TModelJoint* j : Model.JointList)
    if (j->Name() == "Stay") stay = dynamic_cast<TJoint*>(j);
  ASSERT_NE(stay, nullptr);
  TUNDOList undo;
  // The record is made while the old sub-model is still in place, and it keeps that sub-model
  // alive for the undo after it has been taken out of the model.
  undo.Add(new TModifyItem(meSubsystem, old, nullptr));
  auto* replacement = new TSubsystem(&Model);
  // The second argument keeps the handles. They are what lets ReplaceUndoElement match each body
  // and force of the copy with the one it replaces, since the pointers all differ.
  replacement->ElAssign(old, true);
  auto* newArm = dynamic_cast<TZQMBSObject*>(replacement->SubSystem());
  ASSERT_NE(newArm, nullptr);
  ASSERT_NE(newArm, oldArm);
  Model.ReplaceUndoElement(old, replacement);
  EXPECT_EQ(Model.SubsList[0], replacement);
  EXPECT_EQ(stay->Body2(), newArm->BodyList[0]);
  ASSERT_EQ(Model.ConnList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* c = static_cast<TConnection*>(Model.ConnList[i]);
    EXPECT_EQ(c->Element()->ElOwner(), newArm) << i;
    // Connection and element have to agree from both sides: the connection names the copy's
    // element, and that element in turn refers to the connection's own point.
    EXPECT_EQ(c->Element()->ExtConnectionPoint(), c->Point()) << i;
  }
  // (The copy's sub-model identifier is made unique, so the text differs
  // there.)

  UndoModifyItem(*undo.GetItem(0), Model);
  // Undo brings back the very same object and no new copy, so the pointers taken at the start can
  // be compared again.
  EXPECT_EQ(Model.SubsList[0], old);
  EXPECT_EQ(stay->Body2(), oldBoom);
  for (int i = 0; i < 2; ++i) {
    auto* c = static_cast<TConnection*>(Model.ConnList[i]);
    EXPECT_EQ(c->Element()->ElOwner(), oldArm) << i;
    EXPECT_EQ(c->Element()->ExtConnectionPoint(), c->Point()) << i;
  }
  EXPECT_EQ(Model.SaveToString(), Text);
}

TEST_F(ModelUndoConnections, ACableForceKeepsTheExternalBodyWhileItsConnectionIsParked) {
  auto* arm = dynamic_cast<TZQMBSObject*>(Model.SubsList[0]->SubSystem());
  ASSERT_EQ(arm->BFrcList.Count(), 1);
  TBFrc* cable = arm->BFrcList[0];
  TBody* jib = Model.GetBodyByName("Jib");
  // The force reaches the jib through its connection, which is no body 2 of
  // its own: no code is recorded for it.
  ASSERT_EQ(cable->Body2(), jib);
  std::vector<int64_t> codes;
  Model.BodyConnectionHandles(jib, codes);
  EXPECT_TRUE(codes.empty());
  Model.StartBodyDeleting(jib, true);
  EXPECT_EQ(cable->Body2Handle, -1);
  EXPECT_NE(cable->StoreConnection, nullptr);
  // Restoring is called although there are no codes: it is also what brings the parked connection
  // back to the force. Skipping the call for an empty list would leave the cable on the External
  // body.
  Model.RestoreBodyConnectionByHandles(jib, codes);
  EXPECT_EQ(cable->Body2(), jib);
  EXPECT_EQ(Model.SaveToString(), Text);
}

// Force records name their bodies relative to their own model: a force of
// a sub-model between its body and "Base0", and a force of the owner
// between its body and the sub-model's, read back onto the same bodies.
TEST_F(ModelUndo, ForceRecordsOfAndIntoSubModelsReadBackOntoTheirBodies) {
  TZQMBSObject crane;
  ASSERT_TRUE(crane.ReadFromString(ReadGolden("Crane")));
  auto* arm = dynamic_cast<TZQMBSObject*>(crane.SubsList[0]->SubSystem());
  ASSERT_NE(arm, nullptr);
  TBody* boom = arm->BodyList[0];
  TBody* mast = crane.BodyList[0];
  // Spring already sets the name and bodies, so that branch returns early. The other two kinds go
  // into their list first and get their name and bodies in the shared lines at the end.
  auto add = [](TZQMBSObject& M, const std::string& Kind, const std::string& Name, TBody* B1, TBody* B2) {
    TBiLinkElement* e = nullptr;
    if (Kind == "bipolar") {
      e = Spring(M, Name, B1, B2);
      return e;
    }
    if (Kind == "linear") {
      auto* f = new TLFrc(&M);
      M.LFrcList.Add(f);
      e = f;
    } else {
      auto* f = Special(M, Name, sfrcSpring);
      e = f;
    }
    e->SetName(Name);
    e->SetBody1(B1);
    e->SetBody2(B2);
    return e;
  };
  for (const std::string kind : {"bipolar", "linear", "special"}) {
    // The two forces of each kind look at naming from both sides: one saved in the sub-model with
    // a body of its own and Base0, the other saved in the owner with a body that lies inside the
    // sub-model.
    add(*arm, kind, "in_" + kind, boom, &Base0);
    add(crane, kind, "to_" + kind, mast, boom);
  }
  const std::string text = crane.SaveToString();
  TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromString(text));
  EXPECT_EQ(back.SaveToString(), text);
  // The bodies are taken from the model read back and compared by pointer. A force that found a
  // body of the same name in the wrong model would fail here even if the text came out the same.
  auto* backArm = dynamic_cast<TZQMBSObject*>(back.SubsList[0]->SubSystem());
  ASSERT_NE(backArm, nullptr);
  TBody* backBoom = backArm->BodyList[0];
  TBody* backMast = back.BodyList[0];
  const std::vector<std::pair<std::string, std::vector<TBiLinkElement*>>> lists{
      {"bipolar", {backArm->BFrcList[0], back.BFrcList[0]}},
      {"linear", {backArm->LFrcList[0], back.LFrcList[0]}},
      {"special", {backArm->SFrcList[0], back.SFrcList[0]}}};
  for (const auto& [kind, pair] : lists) {
    EXPECT_EQ(pair[0]->Body1(), backBoom) << kind;
    // Base0 is one global body for all models, so the pointer is the same in the original and in
    // the model read back.
    EXPECT_EQ(pair[0]->Body2(), &Base0) << kind;
    EXPECT_EQ(pair[1]->Body1(), backMast) << kind;
    EXPECT_EQ(pair[1]->Body2(), backBoom) << kind;
  }
}

TEST_F(ModelUndo, SafeUndoElementDeleteFreesOnlyWhatTheModelNoLongerHolds) {
  TBody* a = Body(Model, "a");
  auto* kept = new TModifyItem(meDelete, a, nullptr);
  auto* other = new TModifyItem(meAdd, a, nullptr);
  Model.UndoList->Add(kept);
  Model.UndoList->Add(other);
  // The body is still in the model's list, so the call must not free it and leaves the record as
  // it was.
  Model.SafeUndoElementDelete(kept);
  EXPECT_EQ(kept->OldElement, a);
  Model.ExtractUndoElement(a);
  // After the extraction the records alone hold the body, so it is freed. Both records are
  // cleared, since the other one would otherwise keep a dead pointer and could lead to a second
  // free. From here on the local pointer must not be used either.
  Model.SafeUndoElementDelete(kept);
  EXPECT_EQ(kept->OldElement, nullptr);
  EXPECT_EQ(other->OldElement, nullptr);
}

TEST_F(ModelUndo, ReplaceBodyAndCorrectBiLinkElement) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  TBFrc* f = Spring(Model, "f", a, b);
  TBFrc* g = Spring(Model, "g", a, a);
  g->TAttribute = "Keep";
  // The new body comes first and the old one second. The attribute limits the change to marked
  // elements, without regard to case, so f keeps its body; the empty attribute used below stands
  // for no limit.
  Model.ReplaceBody(b, a, "keep");
  EXPECT_EQ(g->Body1(), b);
  EXPECT_EQ(g->Body2(), b);
  EXPECT_EQ(f->Body1(), a);
  Model.ReplaceBody(b, a, "");
  EXPECT_EQ(f->Body1(), b);

  // A reference outside the object is re-pointed by handle into the
  // replacing sub-model.
  TZQMBSObject old, replacing;
  TBody* x = Body(old, "x");
  TBody* y = Body(replacing, "y");
  // Taking over the handle makes y the counterpart of x, although the two have different names and
  // owners.
  y->ElAssignHandle(x);
  TBFrc* h = Spring(Model, "h", a, x);
  Model.CorrectBiLinkElement(&replacing, h);
  // This body belongs to the force's own model and is not touched; just the end in the replaced
  // model is moved to the body with the same handle.
  EXPECT_EQ(h->Body1(), a);
  EXPECT_EQ(h->Body2(), y);
}

// ================================================================ refresh

using ModelRefresh = ModelEditing;

// Bodies computing their inertia from a flat picture (a surface: the tensor
// is singular) are named in one message, ten to a line, and compute it no
// more; a solid picture keeps its body's automatic inertia.
TEST_F(ModelRefresh, BodiesWithoutAPositiveDefiniteTensorAreNamedInOneMessage) {
  Picture(Model, "solid");
  Picture(Model, "sheet");
  // Picture 1 flattens after the bodies switched automatic inertia on.
  bool flatten = false;
  OwnerPictureInertia = [&flatten](TZQCustomObject*, int32_t Index, double& m, TVector3& c, TMatrix3& J) {
    m = 2;
    c = TVector3(0.0);
    J = TMatrix3(1.0);
    // A zero on the diagonal of a unit tensor makes it singular, so it is no longer positive
    // definite though the mass stays 2.
    if (Index == 1 && flatten) J[3][3] = 0;
    return true;
  };
  std::vector<TBody*> flat;
  for (int i = 1; i <= 12; ++i) {
    TBody* b = Body(Model, "p" + std::to_string(i));
    b->SetGOIndex(1);
    b->BodyData()->SetAutoCalcInertia(true);
    flat.push_back(b);
  }
  TBody* solid = Body(Model, "solid");
  solid->SetGOIndex(0);
  solid->BodyData()->SetAutoCalcInertia(true);
  // This body shows the flat picture but does not compute its inertia from it, so it must not be
  // named in the message.
  TBody* plain = Body(Model, "plain");
  plain->SetGOIndex(1);
  flatten = true;
  Messages.clear();
  Model.Refresh(false);
  std::string expected =
      "Tensor of inertia for some bodies is not positive definite.\r\n"
      "Automatic computation of inertia for these parts is skipped.\r\n"
      "Probably some parts are surfaces.\r\n";
  // Each name is followed by a comma, the last one too, and a line break comes after the tenth.
  // With twelve bodies the last line holds p11 and p12.
  for (int i = 1; i <= 12; ++i) {
    expected += flat[size_t(i - 1)]->FullName() + ",";
    if (i == 10) expected += "\r\n";
  }
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], expected);
  for (TBody* b : flat) EXPECT_FALSE(b->BodyData()->GetAutoCalcInertia()) << b->Name();
  EXPECT_TRUE(solid->BodyData()->GetAutoCalcInertia());
  // The solid body's mass is 2, the value the new hook gives, so Refresh has computed it anew and
  // not kept the 1 of the fixture's hook.
  EXPECT_DOUBLE_EQ(solid->BodyData()->nMass, 2.0);
  EXPECT_FALSE(plain->BodyData()->GetAutoCalcInertia());
  // Nothing to say the second time.
  Messages.clear();
  // The first call switched automatic inertia off for the bodies it named, so there is no one left
  // to report.
  Model.Refresh(false);
  EXPECT_TRUE(Messages.empty());
}

// ================================================================ merging, exchange and drops

using ModelMerge = ModelEditing;

TEST_F(ModelMerge, AppendedPicturesFollowTheTargetsAndKeepTheirReferences) {
  for (int i = 0; i < 3; ++i) Picture(Model, "t" + std::to_string(i));
  TZQMBSObject source;
  Picture(source, "s0");
  Picture(source, "s1", {0, -1, -2});
  TBody* sb = Body(source, "sb");
  sb->SetGOIndex(1);
  Model.Append(&source, nullptr);
  EXPECT_EQ(Model.AppendGOIndex, 3);
  ASSERT_EQ(Model.GOList.Count(), 5);
  // The target had three pictures, so 3 is added to real references: 0 becomes 3. The marks -1 and
  // -2 are no indices and stay. The body's picture 1 becomes 4 in the same way.
  EXPECT_EQ(static_cast<TRefGO*>(Model.GOList[4])->Refs, (std::vector<int32_t>{3, -1, -2}));
  EXPECT_EQ(Model.GOList[4]->IndexInList, 4);
  EXPECT_EQ(sb->GOIndex(), 4);
  // The elements are moved and not copied: the same body now has the target as its owner.
  EXPECT_EQ(sb->ElOwner(), &Model);

  TZQMBSObject empty, source2;
  Picture(source2, "s0");
  Picture(source2, "s1", {0});
  empty.Append(&source2, nullptr);
  // With no pictures in the target the offset is 0 and the references keep their numbers.
  EXPECT_EQ(empty.AppendGOIndex, 0);
  EXPECT_EQ(static_cast<TRefGO*>(empty.GOList[1])->Refs, std::vector<int32_t>{0});
}

TEST_F(ModelMerge, AnAppendLeavesNoReferenceIntoTheFreedSource) {
  TBody* mine = Body(Model, "mine");
  Model.IdentifierList->AddIdentifierExpression("k", "1", "", false);
  auto* var = new TZQVariable(&Model);
  var->SetName("v");
  Model.VarList.Add(var);
  TZQMBSObject third;
  // A body that belongs neither to the source nor to the target: references to it cannot come
  // along in a merge and must be cut.
  TBody* foreign = Body(third, "foreign");
  // The source is held by a pointer so that it can be destroyed in the middle of the test. What is
  // checked afterwards would then touch freed memory if anything still pointed into it.
  auto source = std::make_unique<TZQMBSObject>();
  TBody* s1 = Body(*source, "s1");
  TBody* s2 = Body(*source, "s2");
  source->IdentifierList->AddIdentifierExpression("k", "2", "", false);
  source->IdentifierList->AddIdentifierExpression("q", "3", "", false);
  auto* svar = new TZQVariable(source.get());
  svar->SetName("v");
  source->VarList.Add(svar);
  auto* svar2 = new TZQVariable(source.get());
  svar2->SetName("w");
  source->VarList.Add(svar2);
  TJoint* j = Link(*source, "j", s1, s2);
  TBFrc* f = Spring(*source, "f", foreign, s2);
  auto* af = new TAFrc(source.get());
  source->AFrcList.Add(af);
  af->SetBody1(s1);
  af->SetBodyRef(foreign);
  TRefGO* g = Picture(*source, "g");
  auto record = std::make_unique<TModifyItem>(meList, nullptr, nullptr);
  Model.Append(source.get(), record.get());
  source.reset();

  // Identifiers and variables: the target's win.
  EXPECT_EQ(Model.IdentifierList->FindByName("k")->Expression(), "1");
  ASSERT_NE(Model.IdentifierList->FindByName("q"), nullptr);
  // The source's second "v" is dropped and "w" is taken over, so there are two; the pointer check
  // shows that the target's own variable stayed.
  EXPECT_EQ(Model.VarList.Count(), 2);
  EXPECT_EQ(Model.VarList.Find("v"), var);
  // Foreign body references are cut; nothing else is lost.
  EXPECT_EQ(f->Body1(), nullptr);
  EXPECT_EQ(f->Body2(), s2);
  EXPECT_EQ(af->BodyRef(), nullptr);
  EXPECT_EQ(j->Body1(), s1);
  EXPECT_EQ(j->Body2(), s2);
  EXPECT_EQ(Model.BodyList.Count(), 3);
  EXPECT_EQ(Model.GOList.Count(), 1);
  // One add record per moved element (picture, bodies, joint, forces).
  EXPECT_EQ(record->MList->Count(), 6);
  // Everything now belongs to the target.
  std::set<const TObject*> bodies{&Base0, &External, nullptr};
  for (TBody* b : Model.BodyList) {
    bodies.insert(b);
    EXPECT_EQ(b->ElOwner(), &Model);
  }
  for (numerics::TOOList* l : Model.TwoBodyDataList)
    for (TObject* o : *l) {
      auto* e = static_cast<TBiLinkElement*>(o);
      EXPECT_EQ(e->ElOwner(), &Model) << e->Name();
      EXPECT_TRUE(bodies.count(e->Body1())) << e->Name();
      EXPECT_TRUE(bodies.count(e->Body2())) << e->Name();
    }
  EXPECT_EQ(g->ElOwner(), &Model);
  for (int i = 0; i < Model.VarList.Count(); ++i) EXPECT_EQ(Model.VarList[i]->ElOwner(), &Model);
  for (TIdentifier* id : Model.IdentifierList->Identifiers) EXPECT_EQ(id->Owner, Model.IdentifierList.get());
  // Still usable after the source is gone.
  EXPECT_EQ(Model.GetBodyByName("s1"), s1);
  (void)mine;
}

TEST_F(ModelMerge, ADroppedRoadWheelSelectsItsBody) {
  Body(Model, "chassis");
  TZQMBSObject wheel;
  TBody* w = Body(wheel, "w");
  // This comment is what makes Append return the body. Without such a body the last joint is
  // returned, as the plain model below shows.
  w->Comments = "wheel_tyre";
  Link(wheel, "j", w, &Base0);
  EXPECT_EQ(Model.Append(&wheel, nullptr), w);
  TZQMBSObject plain;
  TBody* p = Body(plain, "p");
  TJoint* pj = Link(plain, "pj", p, &Base0);
  EXPECT_EQ(Model.Append(&plain, nullptr), pj);
  EXPECT_EQ(Model.LastAdded, nullptr);
}

TEST_F(ModelMerge, ExchangeOfPicturesAndItsReverseIsTheIdentity) {
  for (int i = 0; i < 5; ++i) Picture(Model, "g" + std::to_string(i));
  static_cast<TRefGO*>(Model.GOList[4])->Refs = {2, -2};
  static_cast<TRefGO*>(Model.GOList[3])->Refs = {0};
  for (int i = 0; i < 5; ++i) Body(Model, "b" + std::to_string(i))->SetGOIndex(i);
  Model.SetSceneID(1);
  // Object 4 includes object 2: it may not move above it.
  EXPECT_FALSE(Model.AcceptExchange(Model.GOList[4], nullptr, 4, 1));
  EXPECT_TRUE(Model.AcceptExchange(Model.GOList[4], nullptr, 4, 3));
  // Object 0 is included by object 3: it may not move below it.
  EXPECT_FALSE(Model.AcceptExchange(Model.GOList[0], nullptr, 0, 3));
  EXPECT_TRUE(Model.AcceptExchange(Model.GOList[0], nullptr, 0, 2));
  EXPECT_TRUE(Model.AcceptExchange(Model.BodyList[0], nullptr, 0, 4));

  const std::string before = GOState(Model);
  // DoExchange expects the list to be in its new order already; it renumbers the references by the
  // two positions it is given. Calling it before the move would leave numbers that do not match
  // the list.
  auto move = [&](int from, int to) {
    TModelGraphicObject* g = Model.GOList[from];
    Model.GOList.Extract(g);
    Model.GOList.Insert(to, g);
    EXPECT_TRUE(Model.DoExchange(g, nullptr, from, to));
  };
  move(0, 2);
  // Moving 0 to 2 maps 0 to 2, 1 to 0 and 2 to 1. So the scene goes from 1 to 0, g3's reference
  // from 0 to 2 and g4's from 2 to 1, while the bodies b0 to b2 follow their pictures.
  EXPECT_EQ(GOState(Model),
            "scene=0;g1@0[]g2@1[]g0@2[]g3@3[2,]g4@4[1,-2,]b0:2/c-1;b1:0/c-1;b2:1/c-1;b3:3/c-1;b4:4/c-1;");
  move(2, 0);
  EXPECT_EQ(GOState(Model), before);
  move(3, 4);
  move(4, 3);
  EXPECT_EQ(GOState(Model), before);
}

TEST_F(ModelMerge, DragTypeFromTheFileName) {
  struct Case {
    const char* file;
    TObjectDragType type;
  };
  // The folder is cut off at either kind of slash, and outer blanks and case are ignored. The rest
  // has to match whole: a further ending or a missing one gives a simple element.
  for (const Case& c : {Case{"gears2.zqd", odtGears2}, Case{"C:\\Models\\GEARS2.ZQD", odtGears2},
                        Case{"/lib/Gears2Int.zqd", odtGearsInt2}, Case{"gears2cone.zqd", odtGearsCone2},
                        Case{"gears2cone_1.zqd", odtGearsCone2_1}, Case{"gears2cone_2.zqd", odtGearsCone2_2},
                        Case{" gearsingle.zqd ", odtGearSingle}, Case{"gears2.zqd.bak", odtSimpleElement},
                        Case{"gears2", odtSimpleElement}, Case{"other.zqd", odtSimpleElement}}) {
    Model.GetDragType(c.file);
    EXPECT_EQ(Model.ObjectDragType, c.type) << c.file;
  }
}

class ModelGearDrop : public ModelEditing {
 protected:
  void SetUp() override {
    ModelEditing::SetUp();
    Target = Body(Scene, "target");
    Vec = new TZQ3dVector(&Scene);
    Vec->SetName("axis1");
    Vec->SetParent(Target);
    // The first axis runs along z through (1,0,0). The oriented point below stands at (0,2,0), and
    // its matrix is a quarter turn about x that lays its third axis along -y, so the two axes are
    // at right angles.
    Vec->Vector = TVector3(0, 0, 1);
    Vec->SetPoint(1, "1");
    Target->Vectors.Add(Vec);
    Opt = new TZQ3dOrientedPoint(&Scene);
    Opt->SetName("axis2");
    Opt->SetParent(Target);
    Opt->SetPoint(2, "2");
    TMatrix3 r(0.0);
    r[1][1] = 1;
    r[2][3] = -1;
    r[3][2] = 1;
    Opt->Orientation = r;
    Target->OrientedPoints.Add(Opt);
    Plain = new TZQ3DPoint(&Scene);
    Plain->SetName("p");
    Plain->SetParent(Target);
    Target->Points.Add(Plain);

    // The type has to be known before any drop: it is what makes DragEvent treat the model as a
    // gear pair that wants two axes.
    Gears.GetDragType("gears2.zqd");
    TBody* g1 = Body(Gears, "gear1");
    TBody* g2 = Body(Gears, "gear2");
    Link(Gears, "j1", &Base0, g1);
    Link(Gears, "j2", &Base0, g2);
    Gear = Special(Gears, "pair", sfrcGearing);
  }
  TZQMBSObject Scene, Gears;
  TBody* Target = nullptr;
  TZQ3dVector* Vec = nullptr;
  TZQ3dOrientedPoint* Opt = nullptr;
  TZQ3DPoint* Plain = nullptr;
  TSpecialFrc* Gear = nullptr;
};

TEST_F(ModelGearDrop, AGearPairTakesVectorsAndOrientedPointsOnly) {
  const TVector3 at(0.0);
  EXPECT_EQ(Gears.DragEvent(at, Plain, nullptr, ""), hdeSkip);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], base::LocalisedStrings(1197));
  // A refused target does not count as a step, so the user can go on choosing; the count is what
  // tells the first axis from the second.
  EXPECT_EQ(Gears.EventsCount, 0);
  EXPECT_EQ(Gears.DragEvent(at, Target, nullptr, ""), hdeSkip);
  EXPECT_EQ(Gears.EventsCount, 0);
  EXPECT_EQ(Gears.DragEvent(at, Vec, nullptr, ""), hdeContinue);
  EXPECT_EQ(Gears.EventsCount, 1);
  // The first accepted drop moves the first joint from Base0 onto the target body and puts its
  // attachment point at the vector's origin. The second drop does the same for the second joint
  // and ends the operation.
  EXPECT_EQ(Gears.JointList[0]->Body1(), Target);
  EXPECT_EQ(Gears.JointList[0]->GetAttachmentPoint(1, 1), "1");
  EXPECT_EQ(Gears.DragEvent(at, Plain, nullptr, ""), hdeSkip);
  EXPECT_EQ(Gears.EventsCount, 1);
  EXPECT_EQ(Gears.DragEvent(at, Opt, nullptr, ""), hdeDrop);
  EXPECT_EQ(Gears.EventsCount, 2);
  EXPECT_EQ(Gears.JointList[1]->Body1(), Target);
  EXPECT_EQ(Gears.JointList[1]->GetAttachmentPoint(1, 2), "2");
  EXPECT_EQ(TZQMBSObject::DropPoint(0), Vec);
  EXPECT_EQ(TZQMBSObject::DropPoint(1), Opt);
  auto* data = dynamic_cast<TGearingFRC*>(Gear->SFrcData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->ObjectDragType, int32_t(odtGears2));
  // The axes cross; the distance is measured across the first one.
  EXPECT_TRUE(data->ConeGearing);
  // The points (1,0,0) and (0,2,0) differ by (-1,2,0), which has no part along the first axis z,
  // so the distance is the root of 1 + 4.
  EXPECT_NEAR(data->PointsDistance, std::sqrt(5.0), 1e-15);
}

TEST_F(ModelGearDrop, GearIdentifiersAreRenamedForThePair) {
  Gears.IdentifierList->AddIdentifierExpression("gear1_r", "0.1", "", false);
  Gears.IdentifierList->AddIdentifierExpression("gear2_z", "20", "", false);
  Gears.IdentifierList->AddIdentifierExpression("ratio", "gear2_z/10", "", false);
  Gears.BodyList[0]->SetMassBody("gear1_r*3");
  // Two gears exist already, so the pair gets 3 and 4 and the count goes up to 4. Both the
  // identifiers and the expressions that use them have to change together, or the expressions
  // would name identifiers that are gone.
  Gears.GearsCompCount = 2;
  Gears.CorrectIdentsBeforeDrop();
  EXPECT_EQ(Gears.GearsCompCount, 4);
  EXPECT_NE(Gears.IdentifierList->FindByName("Gear3_r"), nullptr);
  EXPECT_NE(Gears.IdentifierList->FindByName("Gear4_z"), nullptr);
  EXPECT_EQ(Gears.IdentifierList->FindByName("gear1_r"), nullptr);
  EXPECT_EQ(Gears.IdentifierList->FindByName("ratio")->Expression(), "Gear4_z/10");
  EXPECT_EQ(Gears.BodyList[0]->MassBody(), "Gear3_r*3");
  // A pair is named after both numbers, counted back from the current total of 4, while a single
  // gear takes the last number alone.
  EXPECT_EQ(Gears.CurrentGearName(), "Gear3_4");
  Gears.GetDragType("gearsingle.zqd");
  EXPECT_EQ(Gears.CurrentGearName(), "Gear4");
  Gears.GetDragType("x.zqd");
  EXPECT_EQ(Gears.CurrentGearName(), base::LocalisedStrings(976));
}

TEST_F(ModelMerge, CopyOfAModelKeepsHandlesAndText) {
  TZQMBSObject source;
  ASSERT_TRUE(source.ReadFromString(ReadGolden("Pendulum")));
  TZQMBSObject copy;
  // Keeping handles goes with the true argument; records that refer to elements by handle then fit
  // the copy as well as the source.
  copy.ElAssign(&source, true);
  EXPECT_EQ(copy.SaveToString(), source.SaveToString());
  ASSERT_EQ(copy.BodyList.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(copy.BodyList[i]->Handle(), source.BodyList[i]->Handle());
  EXPECT_EQ(copy.JointList[1]->Handle(), source.JointList[1]->Handle());
}

namespace {
// A picture written as a bare record that notes whose meshes it copied.
class TMeshNoteGO : public TModelGraphicObject {
  ZQ_RW_CLASS(TMeshNoteGO, TModelGraphicObject)
 public:
  using TModelGraphicObject::TModelGraphicObject;
  void Save(TStringList& Lines) override { Lines.Add("with go; name=\"" + Name() + "\";"); }
  // The name of the source picture is noted, which later tells whether each copy was paired with
  // the picture at the same place.
  void AssignDataBeyondTextFile(const TModelGraphicObject& Source) override { CopiedFrom = Source.Name(); }
  std::string CopiedFrom;
};
}  // namespace

TEST_F(ModelMerge, ACopyTakesTheMeshesOfTheSourcesPicturesByPosition) {
  // The class used for reading pictures is global, so it is changed just for this test and put
  // back at the end. The block inside makes sure both models are destroyed before that.
  const base::TReadWriteElementClass* old = GraphicObjectRecordClass;
  GraphicObjectRecordClass = TMeshNoteGO::StaticClass();
  {
    TZQMBSObject source;
    for (const char* name : {"p", "q"}) {
      auto* g = new TMeshNoteGO(&source);
      g->SetName(name);
      source.GOList.Add(g);
    }
    TZQMBSObject copy;
    copy.ElAssign(&source, true);
    ASSERT_EQ(copy.GOList.Count(), 2);
    EXPECT_EQ(static_cast<TMeshNoteGO*>(copy.GOList[0])->CopiedFrom, "p");
    // Two pictures are needed here: with one, a copy that always took the first picture of the
    // source would pass.
    EXPECT_EQ(static_cast<TMeshNoteGO*>(copy.GOList[1])->CopiedFrom, "q");
  }
  GraphicObjectRecordClass = old;
}

TEST_F(ModelMerge, AddFromDropCopiesTheFirstBodyUnderAFreeName) {
  Body(Model, "box");
  TZQMBSObject dropped;
  TBody* src = Body(dropped, "box");
  src->SetMassBody("7");
  Picture(dropped, "pic");
  TBody* added = Model.AddFromDrop(&dropped, TVector3(1, 2, 3));
  ASSERT_NE(added, nullptr);
  // The name "box" is taken in the target, so the copy gets the first free number, and its picture
  // is renamed to match the body.
  EXPECT_EQ(added->Name(), "box1");
  EXPECT_EQ(added->MassBody(), "7");
  EXPECT_EQ(Model.GOList.Count(), 1);
  EXPECT_EQ(added->GOIndex(), 0);
  EXPECT_EQ(Model.GOList[0]->Name(), "box1");
  ASSERT_NE(added->BodyJoint(), nullptr);
  // The drop point ends up in the coordinates of the body's own joint. Element 1 is the second
  // translation and holds the 2 of (1,2,3).
  EXPECT_NEAR(added->BodyJoint()->GeneralizedData()->GetETDOF(1)->Coord(), 2, 1e-12);
  TZQMBSObject none;
  // A dropped model without bodies gives null, so callers have to check the result.
  EXPECT_EQ(Model.AddFromDrop(&none, TVector3(0.0)), nullptr);
}

}  // namespace
