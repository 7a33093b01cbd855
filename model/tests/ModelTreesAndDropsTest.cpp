// The remaining editing services of the multibody model object, each on a
// small model: the trees of one list and the body trees, the elements of a
// body, the names of a whole model, the scalar force laws of a model, the
// identifier pages, the external libraries; deletion helpers and the
// question whether a folder is used by an external sub-model; the drag
// element of a dropped model, what may be dragged into a model, the scaled
// identifiers and hints of a drop; a copy's connection handles and
// placement; the queries of the model directory around a run.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/ScalarForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;
namespace fs = std::filesystem;

namespace {

using filetests::Bytes;
using filetests::GoldenFolder;
using filetests::Put;

// Fixture that gives each test a fresh model named car and three bodies which the global body
// pointers refer to while the test runs. The static helpers build small models in one line per
// element. Shape and Lines turn trees and string lists into text, so that content and order are
// checked by one comparison.
class ModelTreesAndDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOldBase = Base0Body;
    fOldExternal = ExternalBody;
    fOldAll = AllBodiesBody;
    Base0.SetName("Base0");
    External.SetName("External");
    AllBodies.SetName("All bodies");
    // The globals point at members of the fixture, so TearDown has to put the old pointers back
    // before the fixture is destroyed.
    Base0Body = &Base0;
    ExternalBody = &External;
    AllBodiesBody = &AllBodies;
    // No dialog waits for a user: each message is recorded in Messages and answered with Yes where
    // that button is offered, otherwise with OK. The handler captures this and must not outlive
    // the fixture.
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{r.Buttons.Contains(platform::mbYes) ? platform::mrYes : platform::mrOk, false};
    });
    Model.SetName("car");
  }
  // Runs before the members are destroyed, so neither the message handler nor the body pointers
  // are left referring to a fixture that is gone.
  void TearDown() override {
    platform::SetMessageHandler(fOld);
    Base0Body = fOldBase;
    ExternalBody = fOldExternal;
    AllBodiesBody = fOldAll;
    base::ActiveModelFolder = fOldFolder;
    base::ActiveModelName = fOldName;
  }
  // Adds a sub-model to Owner and marks the list entry as its owner, so a test uses the returned
  // pointer without deleting it. Owner may itself be a sub-model, which is how deeper nesting is
  // built.
  static TMBSSubsystem* Sub(TZQMBSObject& Owner, const std::string& Name, TSubsystemType Kind = ssMBSIncluded) {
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
  // Joins B1 to B2 in that order. The order matters to tests that ask on which side of a joint a
  // body stands.
  static TJoint* Link(TZQMBSObject& M, const std::string& Name, TBody* B1, TBody* B2) {
    TJoint* j = M.AddJoint(Name);
    j->SetElementType(jtGeneral);
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->UserWeight = 1;
    return j;
  }
  // Creates an element of any two-body class and puts it into List. List has to be a list of M
  // itself, because the element is constructed with M as its owner. An end that is not given stays
  // null, as for the forces that are added with one body.
  template <class T>
  static T* Add(TZQMBSObject& M, numerics::TOOListOf<T>& List, const std::string& Name, TBody* B1 = nullptr,
                TBody* B2 = nullptr) {
    auto* e = new T(&M);
    e->SetName(Name);
    List.Add(e);
    e->SetBody1(B1);
    e->SetBody2(B2);
    return e;
  }
  // A sensor hangs on one parent body instead of a pair of ends, so it cannot be made with Add.
  static TSensor* Sensor(TZQMBSObject& M, const std::string& Name, TBody* B) {
    auto* s = new TSensor(&M);
    s->SetName(Name);
    s->SetParent(B);
    M.Sensors.Add(s);
    return s;
  }
  // A tree as text: items by name, nested branches as caption[...].
  static std::string Shape(const TTreeBranch& B) {
    // An empty branch still shows its caption: "car[]" is a root without items, while a sub-model
    // that was left out does not appear at all.
    std::string s = B.Caption + "[";
    for (int32_t i = 0; i < B.Count(); ++i) {
      if (i) s += ",";
      // Branches are recognised first, since they have to be opened by recursion. Identifiers give
      // their own name, and whatever is left is named by ObjectName.
      if (auto* nested = dynamic_cast<const TTreeBranch*>(B[i]))
        s += Shape(*nested);
      else if (auto* id = dynamic_cast<const TIdentifier*>(B[i]))
        s += id->Name();
      else
        s += ObjectName(B[i]);
    }
    return s + "]";
  }
  // Each string is followed by a bar, the last one too, so an empty string at the end remains
  // visible: "a" and "" give "a||".
  static std::string Lines(const TStringList& L) {
    std::string s;
    for (int i = 0; i < L.Count(); ++i) s += L[i] + "|";
    return s;
  }

  // Declared before Model and therefore destroyed after it, since joints in Model may still point
  // to Base0.
  TBody Base0, External, AllBodies;
  TZQMBSObject Model;
  std::vector<std::string> Messages;

 private:
  TBody* fOldBase = nullptr;
  TBody* fOldExternal = nullptr;
  TBody* fOldAll = nullptr;
  platform::TMessageHandler fOld;
  // These initialisers run when the fixture is constructed, before SetUp and the test body, so
  // TearDown restores the folder and name that were active before the test.
  std::string fOldFolder = base::ActiveModelFolder, fOldName = base::ActiveModelName;
};

}  // namespace

// ---------------------------------------------------------------- trees and lists

TEST_F(ModelTreesAndDrops, TreesOfOneListHoldTheListThenEachSubModelsTreeWhenNotEmpty) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  Sensor(Model, "s1", a);
  Add(Model, Model.BFrcList, "f1", a, b);
  Add(Model, Model.STrqList, "q1", a, b);
  Add(Model, Model.LFrcList, "l1", a, b);
  Add(Model, Model.AFrcList, "p1", a);
  auto* v = new TZQVariable(&Model);
  v->SetName("v1");
  Model.VarList.Add(v);
  Model.IdentifierList->AddIdentifierExpression("k", "1", "", false);
  // w holds a sensor, a bipolar force and an identifier; e holds nothing.
  TMBSSubsystem* w = Sub(Model, "w");
  TBody* c = Body(*w, "c");
  Sensor(*w, "s2", c);
  Add(*w, w->BFrcList, "f2", c, nullptr);
  w->IdentifierList->AddIdentifierExpression("kw", "2", "", false);
  // With no elements of its own, e must not show up as a branch in any of the trees below.
  Sub(Model, "e");

  // The root is captioned with the model's name, and w follows the model's own items. The trees
  // for q1, l1, p1 and v1 have no w branch, because w holds nothing of those kinds.
  EXPECT_EQ(Shape(*Model.GetSensorTree()), "car[s1,w[s2]]");
  EXPECT_EQ(Shape(*Model.GetBFrcTree()), "car[f1,w[f2]]");
  EXPECT_EQ(Shape(*Model.GetSTrqTree()), "car[q1]");
  EXPECT_EQ(Shape(*Model.GetLFrcTree()), "car[l1]");
  EXPECT_EQ(Shape(*Model.GetAFrcTree()), "car[p1]");
  EXPECT_EQ(Shape(*Model.GetCFrcTree()), "car[]");
  EXPECT_EQ(Shape(*Model.GetIdentTree()), "car[k,w[kw]]");
  EXPECT_EQ(Shape(*Model.GetVariablesTree()), "car[v1]");
  EXPECT_EQ(Shape(*Model.GetUserVectorTree()), Shape(*Model.GetVariablesTree()));
  // No special force kind belongs to a driveline here.
  Add(Model, Model.SFrcList, "g", a, b)->SetElementType(sfrcGearing);
  EXPECT_EQ(Shape(*Model.GetDrivelineFrcTree()), "car[]");

  // Body trees: all-bodies body, Base0, the bodies, then the sub-models.
  EXPECT_EQ(Shape(*Model.GetBodyTree1(true, true)), "car[All bodies,Base0,a,b,w[c]]");
  // Switching both flags off removes the two global bodies but keeps the branch of w. The
  // sub-model e has no body and is missing from all three body trees.
  EXPECT_EQ(Shape(*Model.GetBodyTree1(false, false)), "car[a,b,w[c]]");
  EXPECT_EQ(Shape(*Model.GetBodyTree2(true, false, true)), "car[Base0,a,b,w[c]]");
}

TEST_F(ModelTreesAndDrops, TheElementsOfABodyAndTheNamesOfTheWholeModel) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  TJoint* j = Link(Model, "j", &Base0, a);
  TJoint* k = Link(Model, "k", a, b);
  TBFrc* f = Add(Model, Model.BFrcList, "f", b, a);
  // Both ends are the same body, so this torque has to be reported once in each of the two lists.
  TSTrq* q = Add(Model, Model.STrqList, "q", a, a);
  TMBSSubsystem* w = Sub(Model, "w");
  TBody* c = Body(*w, "c");
  Link(*w, "m", a, c);  // a sub-model's element is not the model's own
  TList first, second;
  // The first list collects elements whose Body1 is a, the second those whose Body2 is a. So
  // k(a,b) goes to the first, j(Base0,a) and f(b,a) go to the second, and q(a,a) goes to both.
  Model.GetElementListForBody(a, first, second);
  // Joints first, then bipolar forces, ..., scalar torques last.
  ASSERT_EQ(first.Count(), 2);
  EXPECT_EQ(first[0], k);
  EXPECT_EQ(first[1], q);
  ASSERT_EQ(second.Count(), 3);
  EXPECT_EQ(second[0], j);
  EXPECT_EQ(second[1], f);
  EXPECT_EQ(second[2], q);
  TList none1, none2;
  // A null body is accepted and matches nothing, leaving both lists empty.
  Model.GetElementListForBody(nullptr, none1, none2);
  EXPECT_EQ(none1.Count() + none2.Count(), 0);

  TStringList names;
  names.Add("bodies:");
  // Names are appended behind what the list already holds, each indented by two spaces. Bodies of
  // a sub-model are included and carry its name as a prefix, as in w.c.
  Model.AddElementNames(numerics::etBody, names);
  EXPECT_EQ(Lines(names), "bodies:|  a|  b|  w.c|");
}

TEST_F(ModelTreesAndDrops, TheScalarForceLawsOfAModelInTheirOrder) {
  TBody* a = Body(Model, "a");
  TBody* b = Body(Model, "b");
  TJoint* j = Link(Model, "j", &Base0, a);
  // The generalized data is available because Link made the joint of type jtGeneral; the
  // elementary transformation below is added to it.
  TGeneralizedJoint* g = j->GeneralizedData();
  ASSERT_NE(g, nullptr);
  auto* et = new TET(g->ElOwner());
  et->SetETType(etRV);
  et->SetAxis(TVector3(0, 0, 1));
  et->SetEnabled(true);
  et->SetBasicOwner(g);
  g->ETList.Add(et);
  // The third law belongs to the transformation inside the joint, so the list has to look into
  // joint data as well as into the two force lists.
  et->TvRv()->jointForce->SetForceType(sftLinear);
  // Added in the opposite order of the list's: joint, torque, force.
  TSTrq* q = Add(Model, Model.STrqList, "q", a, b);
  TBFrc* f = Add(Model, Model.BFrcList, "f", a, b);
  f->BipolarForce->SetForceType(sftLinear);
  q->BipolarForce->SetForceType(sftLinear);
  auto laws = Model.GlobalScalarFrcList();
  ASSERT_EQ(laws->Count(), 3) << Lines(*laws);
  // Pointers are compared, not names: the entries refer to the elements' own force data, with the
  // bipolar force first, the scalar torque second and the joint force last.
  EXPECT_EQ(laws->Objects(0), f->BFrcData());
  EXPECT_EQ(laws->Objects(1), q->BFrcData());
  EXPECT_EQ(laws->Objects(2), et->TvRv()->jointForce->Force());
}

TEST_F(ModelTreesAndDrops, IdentifiersOfOnePageAndTheExternalLibraries) {
  Model.IdentifierList->AddIdentifierExpression("a", "1", "", false);
  Model.IdentifierList->AddIdentifierExpression("b", "a*2", "", false);
  Model.IdentifierList->AddIdentifierExpression("c", "3", "", false);
  // The page lists c before a, the reverse of their order in the identifier list, so the check
  // below can tell which order is used.
  auto* page = new TListOf<TIdentifier>;
  page->Add(Model.IdentifierList->FindByName("c"));
  page->Add(Model.IdentifierList->FindByName("a"));
  Model.IdentifierList->Pages.AddObject("Geometry", page);
  // Page 0 stands for all identifiers in list order, and page 1 is the first entry of Pages. An
  // index past the last page, here 2, gives an empty list instead of an error.
  auto all = Model.GetIdentNameListForPage(0, false);
  ASSERT_EQ(all->Count(), 3);
  EXPECT_EQ(all->Objects(1), Model.IdentifierList->FindByName("b"));
  auto geometry = Model.GetIdentNameListForPage(1, false);
  ASSERT_EQ(geometry->Count(), 2);
  EXPECT_EQ(geometry->Objects(0), Model.IdentifierList->FindByName("c"));
  EXPECT_EQ(geometry->Strings(0).back(), '#');
  EXPECT_EQ(Model.GetIdentNameListForPage(2, false)->Count(), 0);
  // In the list with pages, a page is a line of its own, marked with a closing $, whereas
  // identifier lines end in #.
  auto tabs = Model.GetIdentNameList(false, true);
  ASSERT_EQ(tabs->Count(), 3);
  EXPECT_EQ(tabs->Strings(2), "Geometry$");

  // The external libraries: a branch line and one line per library.
  auto empty = Model.GetElementNameList(numerics::etInterface, false, false, false);
  // While there are no external libraries the answer is an empty list, not null, and it lacks even
  // the branch line.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Count(), 0);
  TObjectList libraries;
  TBody tyre, engine;
  tyre.SetName("Tyre");
  engine.SetName("Engine");
  libraries.Add(&tyre);
  libraries.Add(&engine);
  auto old = ExternalInterfaceList;
  // The hook returns the address of a local list, so the old hook is put back right after the one
  // call, before any check. Plain bodies serve as libraries here, as only their names are looked
  // at.
  ExternalInterfaceList = [&]() { return &libraries; };
  auto list = Model.GetElementNameList(numerics::etInterface, false, false, false);
  ExternalInterfaceList = old;
  EXPECT_EQ(Lines(*list), base::LocalisedStrings(1482) + "$|Tyre#|Engine#|");
  for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->Objects(i), nullptr);
}

// ---------------------------------------------------------------- deletion helpers

TEST_F(ModelTreesAndDrops, BodiesTakeBackTheirStoredPicturesAndAKeptCopyLeavesTheList) {
  for (const char* n : {"g0", "g1"}) {
    auto* g = new TModelGraphicObject(&Model);
    g->SetName(n);
    Model.GOList.Add(g);
    // The index is kept by hand to match the position in GOList; CorrectUNDOCopy is later expected
    // to reset it.
    g->IndexInList = Model.GOList.Count() - 1;
  }
  TBody* a = Body(Model, "a");
  TMBSSubsystem* w = Sub(Model, "w");
  auto* wg = new TModelGraphicObject(w);
  w->GOList.Add(wg);
  TBody* c = Body(*w, "c");
  // The stored indices are set first and the current ones then dropped to -1, so the values found
  // afterwards can only come from the stored ones. Each index counts in the body's own model: 1
  // means g1 in Model, 0 means the single picture of w.
  a->StoredGOIndex = 1;
  c->StoredGOIndex = 0;
  a->SetGOIndex(-1);
  c->SetGOIndex(-1);
  Model.RestoreGOAssignment();
  EXPECT_EQ(a->GOIndex(), 1);
  EXPECT_EQ(c->GOIndex(), 0);

  TModelGraphicObject* kept = Model.GOList[1];
  // The picture's index becomes -1, which marks it as standing at no place in the list.
  Model.CorrectUNDOCopy(kept);
  EXPECT_EQ(kept->IndexInList, -1);
  Model.CorrectUNDOCopy(a);  // anything else is left alone
}

TEST_F(ModelTreesAndDrops, DeletingABodyKeepingTheHandleLeavesItsConnectionsInPlace) {
  TZQMBSObject crane;
  ASSERT_TRUE(crane.ReadFromString(Bytes(fs::path(GoldenFolder) / "Crane" / "input.dat")));
  ASSERT_EQ(crane.ConnList.Count(), 1);
  auto* arm = dynamic_cast<TZQMBSObject*>(crane.SubsList[0]->SubSystem());
  ASSERT_NE(arm, nullptr);
  // The hinge belongs to the arm sub-model and is tied to the crane through the connection, unlike
  // the crane's own joint, which points to the mast directly. The two kinds of reference are
  // checked separately.
  TBiLinkElement* hinge = arm->JointList[0];
  TBody* mast = crane.GetBodyByName("Mast");
  ASSERT_NE(mast, nullptr);
  TJoint* own = crane.JointList[0];
  ASSERT_EQ(own->Body2(), mast);
  crane.BodyDeleteKeepHandle(mast);
  // The references are cut, the connection stays where it was.
  EXPECT_EQ(own->Body2(), nullptr);
  EXPECT_EQ(crane.ConnList.Count(), 1);
  EXPECT_EQ(hinge->StoreConnection, nullptr);
  EXPECT_NE(hinge->ExtConnectionPoint(), nullptr);
  // Deleting with the connections parks it in the element.
  TZQMBSObject again;
  // The model is read again because the first deletion has already cut references in crane.
  ASSERT_TRUE(again.ReadFromString(Bytes(fs::path(GoldenFolder) / "Crane" / "input.dat")));
  again.StartBodyDeleting(again.GetBodyByName("Mast"), true);
  EXPECT_EQ(again.ConnList.Count(), 0);
  EXPECT_NE(dynamic_cast<TZQMBSObject*>(again.SubsList[0]->SubSystem())->JointList[0]->StoreConnection, nullptr);
}

TEST_F(ModelTreesAndDrops, AFolderHasChildrenWhenAnExternalSubModelComesFromIt) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("zq_haschildren_" + std::to_string(rd()));
  fs::create_directories(root);
  fs::copy(fs::path(GoldenFolder) / "Harbour", root / "Harbour", fs::copy_options::recursive);
  {
    // The models live in an inner block, so they are destroyed before the temporary folder is
    // removed.
    TZQMBSObject harbour;
    ASSERT_TRUE(harbour.ReadFromFile((root / "Harbour").string()));
    ASSERT_EQ(harbour.SubsList.Count(), 1);
    const std::string folder = (root / "Harbour").string();
    EXPECT_TRUE(harbour.HasChildren(folder + "/hook"));
    // Folder names are compared without regard to case. The folder of the main model itself does
    // not count as that of a sub-model.
    EXPECT_TRUE(harbour.HasChildren(folder + "/HOOK"));
    EXPECT_FALSE(harbour.HasChildren(folder + "/other"));
    EXPECT_FALSE(harbour.HasChildren(folder));
    // An included sub-model names no folder.
    TZQMBSObject crane;
    ASSERT_TRUE(crane.ReadFromString(Bytes(fs::path(GoldenFolder) / "Crane" / "input.dat")));
    auto* arm = dynamic_cast<TMBSSubsystem*>(crane.SubsList[0]->SubSystem());
    ASSERT_NE(arm, nullptr);
    // With this name the path asked for would match apart from case, so the answer false can come
    // only from the sub-model being an included one.
    arm->ParentName = "Arm";
    EXPECT_FALSE(crane.HasChildren(arm->GetParentPath() + "/arm"));
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// ---------------------------------------------------------------- drags and drops

TEST_F(ModelTreesAndDrops, TheDragElementOfADroppedModel) {
  // One body and one joint: the later single list wins.
  TZQMBSObject one;
  TBody* b = Body(one, "b");
  TJoint* j = Link(one, "j", &Base0, b);
  // The caller owns the drag element, so it is held in a unique_ptr and each reset frees the one
  // before. The element it refers to stays with its model.
  std::unique_ptr<TDragElement> drag(one.GetDragElement());
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Element(), j);
  // Two bodies: the model itself, which gives no hints for a plain model.
  TZQMBSObject two;
  Body(two, "b1");
  Body(two, "b2");
  drag.reset(two.GetDragElement());
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Element(), &two);
  EXPECT_EQ(drag->OperationHints.Count(), 0);
  // A single picture and nothing else.
  TZQMBSObject picture;
  auto* g = new TModelGraphicObject(&picture);
  picture.GOList.Add(g);
  drag.reset(picture.GetDragElement());
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Element(), g);
  // A single subsystem: its model stands for it, a model object that any
  // multibody model takes, as it takes a graphic object.
  TZQMBSObject holder;
  TMBSSubsystem* inner = Sub(holder, "inner");
  drag.reset(holder.GetDragElement());
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->Element(), inner);
  EXPECT_TRUE(Model.CanDragElement(drag->Element()));
  EXPECT_TRUE(Model.CanDragElement(g));
  // Nothing to drag.
  TZQMBSObject empty;
  EXPECT_EQ(empty.GetDragElement(), nullptr);
  // A gear pair drags the model with its two hints, a single gear with its own.
  two.GetDragType("gears2.zqd");
  // The file name given to GetDragType decides the hints: the same model two had none before this
  // call.
  drag.reset(two.GetDragElement());
  EXPECT_EQ(Lines(drag->OperationHints), base::LocalisedStrings(1195) + "|" + base::LocalisedStrings(1196) + "|");
  one.GetDragType("gearsingle.zqd");
  drag.reset(one.GetDragElement());
  // The model one still holds a single body and a single joint, for which the joint was chosen
  // above. The gear file name takes precedence over that rule and makes the whole model the drag
  // element.
  EXPECT_EQ(drag->Element(), &one);
  EXPECT_EQ(Lines(drag->OperationHints), base::LocalisedStrings(1199) + "|" + base::LocalisedStrings(1196) + "|");
  std::string why = "x";
  EXPECT_TRUE(one.AcceptElement(&Base0, why));
}

TEST_F(ModelTreesAndDrops, WhatMayBeDraggedIntoAModel) {
  TBody* a = Body(Model, "a");
  TBFrc* f = Add(Model, Model.BFrcList, "f", a, nullptr);
  TMBSSubsystem* w = Sub(Model, "w");
  TZQMBSObject other;
  EXPECT_TRUE(Model.CanDragElement(a));
  EXPECT_TRUE(Model.CanDragElement(Model.SubsList[0]));
  EXPECT_TRUE(Model.CanDragElement(&other));
  // A sub-model already in Model is accepted both as its list entry and as the model object
  // itself.
  EXPECT_TRUE(Model.CanDragElement(w));
  EXPECT_FALSE(Model.CanDragElement(nullptr));
  // Two-body elements only once some body is in the tree.
  EXPECT_FALSE(Model.CanDragElement(f));
  Link(Model, "j", &Base0, a);
  // The joint from Base0 brings a into the tree, but InTree is set only by this calculation. The
  // force f itself is unchanged; its answer turns from false to true because of the body.
  Model.CalcTree(false);
  ASSERT_TRUE(a->InTree);
  EXPECT_TRUE(Model.CanDragElement(f));
}

TEST_F(ModelTreesAndDrops, ADropScalesTheSpringIdentifiersByTheSizeOrItsCube) {
  struct TIdent {
    const char* Name;
    double Factor;
  };
  // Factor is the expected multiplier for a drop of size 2: 2*2*2 = 8 where the cube applies, 2
  // where the size applies, and 1 for a name the drop does not know. Starting from 3, the values
  // become 24, 6 and 3.
  const TIdent idents[] = {{"bfrc_spring_k", 8}, {"clfrcdissz", 8},   {"bfrc_spring_l0", 2}, {"dhlfrcspringd", 2},
                           {"rlfrcsptring", 2},  {"other_k", 1}};
  for (const TIdent& i : idents) Model.IdentifierList->AddIdentifierExpression(i.Name, "3", "", false);
  Model.IdentifierList->AddIdentifierExpression("bfrc_dampspr_k", "bfrc_spring_k", "", false);
  // Names containing different force prefixes are scaled in one call, which rewrites the values in
  // the model's identifier list in place.
  Model.IdentsFromDrop(2.0);
  for (const TIdent& i : idents) EXPECT_DOUBLE_EQ(Model.IdentifierList->FindByName(i.Name)->Value(), 3 * i.Factor) << i.Name;
  // An identifier given by an expression is not a number to scale.
  EXPECT_EQ(Model.IdentifierList->FindByName("bfrc_dampspr_k")->Expression(), "bfrc_spring_k");
}

// ---------------------------------------------------------------- copies

TEST_F(ModelTreesAndDrops, ACopyTakesTheConnectionHandlesAndThePlacementOfItsSource) {
  TZQMBSObject crane;
  ASSERT_TRUE(crane.ReadFromString(Bytes(fs::path(GoldenFolder) / "Crane" / "input.dat")));
  crane.ssPosition[0] = "1.5";
  // The placement is kept as text, so an identifier name such as h has to be copied as it stands,
  // just like a number.
  crane.ssPosition[5] = "h";
  crane.AxisIndicies[1] = 3;
  crane.Angles[1] = 45;
  auto* theirs = dynamic_cast<TConnection*>(crane.ConnList[0]);
  ASSERT_NE(theirs, nullptr);
  // The handles are set to arbitrary values that the copy could not produce by numbering its
  // elements anew, so equality shows that they were taken over.
  theirs->ExtBodyHandle = 4711;
  theirs->ElementHandle = 815;
  crane.JointList[0]->Body2Handle = 777;
  TZQMBSObject copy;
  copy.ElAssign(&crane, true);
  ASSERT_EQ(copy.ConnList.Count(), 1);
  auto* mine = dynamic_cast<TConnection*>(copy.ConnList[0]);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->ExtBodyHandle, 4711);
  EXPECT_EQ(mine->ElementHandle, 815);
  EXPECT_EQ(copy.ssPosition[0], "1.5");
  EXPECT_EQ(copy.ssPosition[5], "h");
  EXPECT_EQ(copy.AxisIndicies[1], 3);
  EXPECT_EQ(copy.Angles[1], 45);
  // Two-body elements take their bodies' handles.
  ASSERT_EQ(copy.JointList.Count(), crane.JointList.Count());
  EXPECT_EQ(copy.JointList[0]->Body2Handle, 777);
  // Comparing the saved texts covers the rest of what a model writes, beyond the members checked
  // one by one above.
  EXPECT_EQ(copy.SaveToString(), crane.SaveToString());
}

// ---------------------------------------------------------------- queries around a run

TEST_F(ModelTreesAndDrops, AutomaticDetectionIsNeededWhenAnySubModelAsksForIt) {
  EXPECT_FALSE(Model.GetNeedAutoDetection());
  TMBSSubsystem* w = Sub(Model, "w");
  // The flag is set two levels down, so the top model has to search the nested sub-models and not
  // just its direct ones.
  TMBSSubsystem* deep = Sub(*w, "deep");
  deep->fNeedAutoDetection = true;
  EXPECT_TRUE(Model.GetNeedAutoDetection());
  // A sub-object answers for itself only.
  EXPECT_FALSE(w->GetNeedAutoDetection());
  EXPECT_TRUE(deep->GetNeedAutoDetection());
  EXPECT_EQ(Model.GetRailwayTrackTemplate(), 0);
}

TEST_F(ModelTreesAndDrops, TheFixationFileAndTheParameterFileOfTheModelDirectory) {
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("zq_fixation_" + std::to_string(rd()));
  Model.SetPath(root.string());
  Model.SetName("Lift");
  EXPECT_FALSE(Model.FixationExists());
  // The file is looked for as path, model name, then model name with .fix, here Lift/Lift.fix
  // below root. No earlier step makes these folders, so the test relies on Put for them.
  Put(root / "Lift" / "Lift.fix", "0");
  EXPECT_TRUE(Model.FixationExists());
  // A sub-model taken from a folder names the file after that folder.
  TMBSSubsystem* w = Sub(Model, "w", ssMBSExternal);
  w->SetPath(root.string());
  // The sub-model's own name is w, yet the file expected is Winch/Winch.fix: the name of the
  // source folder is used for both the folder and the file.
  w->ParentName = "Winch";
  EXPECT_FALSE(w->FixationExists());
  Put(root / "Winch" / "Winch.fix", "0");
  EXPECT_TRUE(w->FixationExists());
  // A model read from a single model file (its full path is the file):
  // the file lies in that file's folder.
  struct TSingleFileModel : TZQMBSObject {
    std::string File;
    std::string GetFullPath() override { return File; }
  } single;
  single.SetName("Crane");
  single.File = (root / "Crane.zqd").string();
  Put(root / "Crane.zqd", "zqd");
  EXPECT_EQ(single.FixationFileName(), (root / "Crane.fix").string());
  EXPECT_FALSE(single.FixationExists());
  Put(root / "Crane.fix", "0");
  EXPECT_TRUE(single.FixationExists());

  // The parameter file of the directory: the identifiers whose values differ.
  Model.IdentifierList->AddIdentifierExpression("h", "1", "", false);
  Model.IdentifierList->AddIdentifierExpression("r", "2", "", false);
  TStringList change;
  // The parameter file does not exist yet. The comparison then reports no change and leaves the
  // list empty.
  Model.CompareParWithOldInput("old.par", &change);
  EXPECT_EQ(change.Count(), 0);
  Put(root / "Lift" / "old.par", "par\r\nh = 1\r\nr = 5\r\nnew = 3\r\n");
  // Of the three values in the file, h is 1 in both places and is skipped, and new is unknown to
  // the model and ignored. Only r differs, 2 in the model against 5 in the file, so one entry
  // remains: the file's value as text, with the model's identifier as its object.
  Model.CompareParWithOldInput("old.par", &change);
  ASSERT_EQ(change.Count(), 1);
  EXPECT_EQ(change[0], "5");
  EXPECT_EQ(change.Objects(0), Model.IdentifierList->FindByName("r"));
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST_F(ModelTreesAndDrops, ClearingTheResultsReachesEveryKindOfTheWholeModel) {
  TBody* a = Body(Model, "a");
  TJoint* j = Link(Model, "j", &Base0, a);
  TBFrc* f = Add(Model, Model.BFrcList, "f", a, nullptr);
  TSTrq* q = Add(Model, Model.STrqList, "q", a, nullptr);
  TLFrc* l = Add(Model, Model.LFrcList, "l", a, nullptr);
  TAFrc* p = Add(Model, Model.AFrcList, "p", a);
  TSpecialFrc* s = Add(Model, Model.SFrcList, "s", a, nullptr);
  // An external sub-model, so that c shows the clearing also reaches elements of models taken from
  // elsewhere.
  TMBSSubsystem* w = Sub(Model, "w", ssMBSExternal);
  TBody* c = Body(*w, "c");
  TSensor* sensor = Sensor(Model, "sensor", a);
  const std::vector<TBasicElement*> cleared{a, j, f, q, l, p, s, c};
  for (TBasicElement* e : cleared) {
    // The result row has to exist before a value can be put into it. Clearing empties the row but
    // leaves it in place, as the check below still reads Results[0].
    e->SetNResults(1);
    e->Results[0].push_back(1.0f);
  }
  sensor->SetNResults(1);
  sensor->Results[0].push_back(1.0f);
  Model.ClearResults();
  for (TBasicElement* e : cleared) EXPECT_TRUE(e->Results[0].empty()) << e->Name();
  // Sensors are the exception: ClearResults leaves their recorded values alone, which is why the
  // sensor is not in the cleared list.
  EXPECT_EQ(sensor->Results[0].size(), 1u);
}
