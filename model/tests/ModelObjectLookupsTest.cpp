// The element lists of a multibody model object and its sub-models: the
// walk by type and running index, look-ups by name, handle and pick name,
// the body indices, clearing and the spreading of the object size.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "model/tests/GlobalBodiesFixture.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TElementType;

namespace {

// A body whose handle a test may set.
class THandleBody : public TBody {
 public:
  explicit THandleBody(TObject* Owner) : TBody(Owner) {}
  // Writes the field directly and tells no list about it. A body that already stands in a model's
  // list needs an ElementListsChanged call afterwards, or look-ups by handle may still answer from
  // what was kept before.
  void SetHandle(int32_t H) { fHandle = H; }
};

// A picture with a given box and graphic elements of its own.
class TBoxGO : public TModelGraphicObject {
 public:
  explicit TBoxGO(TObject* Owner) : TModelGraphicObject(Owner) {}
  // The picture owns the elements pushed into Elements. They go into no list of the model, so they
  // are freed here.
  ~TBoxGO() override {
    for (TBasicElement* e : Elements) delete e;
  }
  // Only ever widens the box passed in: each of the components 1 to 3 is merged by min and max.
  // Without a box it returns false and leaves Min and Max as they came.
  bool WidenGabarites(numerics::TVector3& Min, numerics::TVector3& Max) override {
    if (!HasBox) return false;
    for (int k = 1; k <= 3; ++k) {
      Min[k] = std::min(Min[k], Lo[k]);
      Max[k] = std::max(Max[k], Hi[k]);
    }
    return true;
  }
  // Counts the calls instead of rebuilding anything, so a test can tell whether a picture was
  // marked.
  void SetForcedModified() override { ++Forced; }
  int32_t GECount() const override { return int32_t(Elements.size()); }
  // Zero-based and unchecked: i must lie below GECount().
  TBasicElement* GetGE(int32_t i) const override { return Elements[size_t(i)]; }

  bool HasBox = false;
  numerics::TVector3 Lo{0.0}, Hi{0.0};
  int Forced = 0;
  std::vector<TBasicElement*> Elements;
};

// Element types answered by the walk, with the object's own elements of
// each recorded as they are made.
const std::vector<TElementType> WalkTypes = {
    numerics::etBody, numerics::etJoint, numerics::etSubsystem, numerics::etBFrc, numerics::etLFrc,
    numerics::etCFrc, numerics::etAFrc, numerics::etSFrc, numerics::etExternal, numerics::etGO,
    numerics::etIdentifier, numerics::etWFrc, numerics::etConnection, numerics::etSensor, numerics::etBearing,
    numerics::etPoint, numerics::etVariable, numerics::etSTrq, numerics::etGE, numerics::etLSC};

using TOwn = std::map<TElementType, std::vector<TObject*>>;

// TGlobalBodies is a base and Top a member, so the base part is constructed before the model and
// destroyed after it. Bodies it holds therefore outlive the joints and forces that link to them.
class ModelLookups : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    // The root's name appears only in paths asked for from the root, such as "train.wagon.wb1";
    // relative paths leave it out.
    Top.SetName("train");
  }
  void TearDown() override {
  }

  // One or two elements of every kind, named after Prefix.
  void Fill(TZQMBSObject& M, const std::string& Prefix) {
    // The reference stays good while other models are filled, as inserting into a std::map moves
    // no entry. Each vector below must be recorded in the order in which the elements enter the
    // model, because Expected takes it as the walk order.
    TOwn& own = Own[&M];
    TBody* b1 = M.AddBody(Prefix + "b1");
    TBody* b2 = M.AddBody(Prefix + "b2");
    own[numerics::etBody] = {b1, b2};
    // Points are owned by the model but stand in the lists of their parent body. Their names carry
    // no prefix, since the body's name already tells them apart: "tb1.p" and "wagon.wb1.p".
    auto* p = new TZQ3DPoint(&M);
    p->SetName("p");
    p->SetParent(b1);
    b1->Points.Add(p);
    auto* v = new TZQ3dVector(&M);
    v->SetName("v");
    v->SetParent(b1);
    b1->Vectors.Add(v);
    auto* o = new TZQ3dOrientedPoint(&M);
    o->SetName("o");
    o->SetParent(b2);
    b2->OrientedPoints.Add(o);
    // Kept for the tests that want p, v or o by position. Expected does not read this entry,
    // because the bodies' own LSC frames come in between.
    own[numerics::etPoint] = {p, v, o};
    // A joint of two local bodies (one without a second body would link
    // outside the model).
    TModelJoint* j1 = M.AddJoint(Prefix + "j1");
    j1->SetBody1(b1);
    j1->SetBody2(b2);
    own[numerics::etJoint] = {j1};
    auto* f1 = new TBFrc(&M);
    f1->SetName(Prefix + "f1");
    f1->SetBody1(b1);
    f1->SetBody2(b2);
    M.BFrcList.Add(f1);
    auto* fx = new TBFrc(&M);
    fx->SetName(Prefix + "fx");
    fx->SetBody1(b1);
    // The link to ExternalBody is what makes fx answer to two types: it is the second etBFrc
    // element and the single etExternal one of its model, and it is recorded under both.
    fx->SetBody2(ExternalBody);
    M.BFrcList.Add(fx);
    own[numerics::etBFrc] = {f1, fx};
    own[numerics::etExternal] = {fx};
    // The type is passed separately because the class does not settle it: a plain TBasicElement
    // goes into both WFrcList and ConnList below. Adding to the list and recording in own happen
    // together, which keeps the two orders equal.
    auto add = [&](auto* e, auto& list, TElementType T, const std::string& name) {
      e->SetName(Prefix + name);
      // Two-body elements join two bodies of their own model: only fx is
      // linked outside.
      if constexpr (std::is_base_of_v<TBiLinkElement, std::remove_pointer_t<decltype(e)>>) {
        // The constexpr branch is dropped for classes not derived from TBiLinkElement, so the
        // lambda also compiles for sensors, pictures and plain elements.
        e->SetBody1(b1);
        e->SetBody2(b2);
      }
      list.Add(e);
      own[T].push_back(e);
      return e;
    };
    add(new TLFrc(&M), M.LFrcList, numerics::etLFrc, "l");
    add(new TContFrc(&M), M.CFrcList, numerics::etCFrc, "c");
    add(new TAFrc(&M), M.AFrcList, numerics::etAFrc, "a");
    add(new TSpecialFrc(&M), M.SFrcList, numerics::etSFrc, "s");
    add(new TSTrq(&M), M.STrqList, numerics::etSTrq, "t");
    add(new TBasicElement(&M), M.WFrcList, numerics::etWFrc, "w");
    add(new TBasicElement(&M), M.ConnList, numerics::etConnection, "k");
    add(new TSensor(&M), M.Sensors, numerics::etSensor, "sen");
    add(new TLocalSC(&M), M.LocalSC, numerics::etLSC, "lsc");
    auto* go = new TBoxGO(&M);
    add(go, M.GOList, numerics::etGO, "go");
    // Graphic elements are reached through their picture's GECount and GetGE. They get no list of
    // M, and two of them let the walk be checked for order within one picture.
    for (int i = 0; i < 2; ++i) {
      auto* ge = new TBasicElement(&M);
      ge->SetName(Prefix + "ge" + std::to_string(i));
      go->Elements.push_back(ge);
      own[numerics::etGE].push_back(ge);
    }
    // A braced list is evaluated from left to right, so k1 is made before k2 and the recorded
    // order matches the order of adding at the end.
    own[numerics::etIdentifier] = {M.IdentifierList->AddIdentifier(Prefix + "k1", 1, true, posLast, ""),
                                   M.IdentifierList->AddIdentifier(Prefix + "k2", 2, true, posLast, "")};
    auto* var = new TZQVariable(&M);
    var->SetName(Prefix + "var");
    M.VarList.Add(var);
    own[numerics::etVariable] = {var};
  }

  // Two objects come out of one call: the sub-model, which is returned for filling, and the
  // TSubsystem element that holds it, which is recorded under etSubsystem. Renaming the element
  // and renaming the model are therefore different edits.
  TMBSSubsystem* AddSub(TZQMBSObject& Owner, const std::string& Name, TSubsystemType Kind) {
    auto* sub = new TMBSSubsystem(&Owner);
    TSubsystem* s = Owner.AddSubsystem(Name, sub, Kind);
    s->OwnsSubSystem = true;
    Own[&Owner][numerics::etSubsystem].push_back(s);
    // The kind is kept next to the sub-model because Expected needs it to decide whether a walk
    // without the full object may enter.
    Subs[&Owner].push_back({sub, Kind});
    return sub;
  }

  // train: own elements, "wagon" included with "bogie" included in it,
  // and "ext" external; two levels down an external sub-model of the
  // bogie ("brake") and an included one of the external sub-model
  // ("inner").
  void Build() {
    // Six models arise with two bodies each, prefixed t, w, b, e, k and i. The full body order is
    // t, w, b, k, e, i: the brake comes before ext, although it is added later, because the
    // wagon's whole branch is walked first.
    Fill(Top, "t");
    Wagon = AddSub(Top, "wagon", ssMBSIncluded);
    Fill(*Wagon, "w");
    Bogie = AddSub(*Wagon, "bogie", ssMBSIncluded);
    Fill(*Bogie, "b");
    Ext = AddSub(Top, "ext", ssMBSExternal);
    Fill(*Ext, "e");
    Fill(*AddSub(*Bogie, "brake", ssMBSExternal), "k");
    Fill(*AddSub(*Ext, "inner", ssMBSIncluded), "i");
  }

  // The walk as the model's documentation orders it: own elements, then
  // the sub-models depth first (all of them with the full object, the
  // included ones without); the full body and joint lists already hold
  // the sub-models', and points follow the full body list.
  std::vector<TObject*> Expected(TZQMBSObject* M, TElementType T, bool Full) {
    // Builds the reference answer from Own and Subs alone, without asking the model's walk for it,
    // except that points are read from the lists of the bodies.
    std::vector<TObject*> seq;
    if (T == numerics::etPoint) {
      // Each body of the full body list: its points, vectors, oriented
      // points (every body starts with the oriented point "LSC").
      for (TObject* o : Expected(M, numerics::etBody, true)) {
        // Points use the full body list even when Full is false. A pair of bodies gives five: p, v
        // and LSC, then LSC and o. For Top that makes 30 points over its six models with either
        // value of Full.
        auto* b = static_cast<TBody*>(o);
        for (TZQ3DPoint* p : b->Points) seq.push_back(p);
        for (TZQ3dVector* p : b->Vectors) seq.push_back(p);
        for (TZQ3dOrientedPoint* p : b->OrientedPoints) seq.push_back(p);
      }
      return seq;
    }
    // Indexing creates an empty entry for a type or model that was never recorded, so etBearing
    // simply yields nothing. The recursion may add such entries while the loops over these maps
    // run, as std::map keeps references and the vectors in place.
    for (TObject* e : Own[M][T]) seq.push_back(e);
    for (auto& [sub, kind] : Subs[M]) {
      // A separate sub-model cuts off its whole branch. From Top without the full object the walk
      // enters wagon and bogie but neither brake nor ext, and so misses inner too, although that
      // one is included in ext: 6 bodies instead of 12.
      const bool reached = Full ? true : !IsSeparateSubsystemType(kind);
      if (!reached) continue;
      if (Full && (T == numerics::etBody || T == numerics::etJoint)) {
        for (TObject* e : Expected(sub, T, true)) seq.push_back(e);
      } else {
        for (TObject* e : Expected(sub, T, Full)) seq.push_back(e);
      }
    }
    return seq;
  }

  // Runs count, element by index and index by element against the same expected list, so each
  // position must survive the round trip in both directions.
  void CheckWalk(TZQMBSObject* M, const std::string& Where) {
    for (TElementType T : WalkTypes)
      for (bool full : {false, true}) {
        const std::vector<TObject*> want = Expected(M, T, full);
        const std::string what = Where + " type " + std::to_string(int(T)) + (full ? " full" : " included");
        // A wrong count leaves this helper at once, which skips the remaining types but not the
        // rest of the calling test. The expectations below go on after a failure.
        ASSERT_EQ(M->ElementCount(T, full, true), int32_t(want.size())) << what;
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ(M->GetElement(int32_t(i), T, full), want[i]) << what << " at " << i;
          EXPECT_EQ(M->IndexOfElement(T, want[i], full), int32_t(i)) << what << " at " << i;
          if (!full && !(T == numerics::etBody && want[i] == Base0Body))
            EXPECT_EQ(M->GetElementLocalIndex(T, want[i]), int32_t(i) + 1) << what << " at " << i;
        }
        EXPECT_EQ(M->GetElement(int32_t(want.size()), T, full), nullptr) << what;
        // The negative index tried is -2, because -1 is a valid question for bodies and answers
        // Base0Body.
        EXPECT_EQ(M->GetElement(-2, T, full), nullptr) << what;
      }
  }

  TZQMBSObject Top;
  TMBSSubsystem *Wagon = nullptr, *Bogie = nullptr, *Ext = nullptr;
  // Both maps hold plain pointers and own nothing. They describe the state after Build and are not
  // updated by later edits, so CheckWalk fits only a model that has not been changed since.
  std::map<TZQMBSObject*, TOwn> Own;
  std::map<TZQMBSObject*, std::vector<std::pair<TZQMBSObject*, TSubsystemType>>> Subs;

 private:
};

}  // namespace

TEST_F(ModelLookups, TheWalkReachesEveryElementOnceInOrderForEveryType) {
  Build();
  CheckWalk(&Top, "train");
  // Starting from a sub-model must give the list of that branch alone, with indices counted from
  // its own first element.
  CheckWalk(Wagon, "wagon");
  CheckWalk(Ext, "ext");
  // Asked again (answers kept between calls) the walk is the same.
  CheckWalk(&Top, "train again");
  // The points of the first bodies: p, v, the LSC frame of tb1, then the
  // LSC frame and o of tb2.
  const TOwn& own = Own[&Top];
  auto* tb1 = static_cast<TBody*>(own.at(numerics::etBody)[0]);
  auto* tb2 = static_cast<TBody*>(own.at(numerics::etBody)[1]);
  EXPECT_EQ(Top.GetZQPoint(0), own.at(numerics::etPoint)[0]);
  EXPECT_EQ(Top.GetZQPoint(1), own.at(numerics::etPoint)[1]);
  EXPECT_EQ(Top.GetZQPoint(2), tb1->OrientedPoints[0]);
  EXPECT_EQ(Top.GetZQPoint(3), tb2->OrientedPoints[0]);
  EXPECT_EQ(Top.GetZQPoint(4), own.at(numerics::etPoint)[2]);
  // The point count goes by the full object, in step with the index range GetZQPoint accepts: the
  // last valid index is the count less one, and the count itself gives null.
  EXPECT_EQ(Top.GetNZQPoints(), Top.ElementCount(numerics::etPoint, true, true));
  EXPECT_EQ(Top.GetZQPoint(Top.GetNZQPoints()), nullptr);
  EXPECT_EQ(Top.GetZQPoint(-1), nullptr);
  // Base0Body stands in no list. It takes index -1 in the walk and 0 in the one-based local
  // numbering, with or without the full object.
  EXPECT_EQ(Top.GetElement(-1, numerics::etBody, false), Base0Body);
  EXPECT_EQ(Top.GetElement(-1, numerics::etBody, true), Base0Body);
  EXPECT_EQ(Top.GetElementLocalIndex(numerics::etBody, Base0Body), 0);
  // Counting without sub-models counts the object's own list.
  EXPECT_EQ(Top.ElementCount(numerics::etBFrc, false, false), 2);
  EXPECT_EQ(Top.ElementCount(numerics::etBody, true, true), Top.FullBodyList().Count());
  // 2 own, wagon 2, bogie 2, brake 2, ext 2, inner 2.
  EXPECT_EQ(Top.FullBodyList().Count(), 12);
  EXPECT_EQ(Top.IncludedBodyList().Count(), 6) << "not the external sub-models' nor what they hold";
  // Unknown types, indices and elements.
  EXPECT_EQ(Top.ElementCount(numerics::TElementType(-3), true, true), 0);
  EXPECT_EQ(Top.ElementCount(numerics::TElementType(500), true, true), 0);
  EXPECT_EQ(Top.GetElement(0, numerics::TElementType(500), true), nullptr);
  // A body without an owner that was never added to a list: the searches must answer -1 for it, as
  // they do for null.
  TBody stray(nullptr);
  EXPECT_EQ(Top.IndexOfElement(numerics::etBody, &stray, true), -1);
  EXPECT_EQ(Top.GetElementLocalIndex(numerics::etBody, &stray), -1);
  EXPECT_EQ(Top.IndexOfElement(numerics::etBody, nullptr, true), -1);
}

TEST_F(ModelLookups, NamesHandlesAndPickNamesFindElementsOfSubModels) {
  Build();
  TObject* wb1 = Own[Wagon][numerics::etBody][0];
  TObject* bb2 = Own[Bogie][numerics::etBody][1];
  TObject* eb1 = Own[Ext][numerics::etBody][0];
  struct TCase {
    TElementType T;
    std::string Name;
    TObject* Want;
  };
  // The names cover what the parser lets pass: letter case, surrounding blanks and quotes, and
  // blanks around the dots. A plain name is looked for in the asked model only, so "wb1" finds
  // nothing from Top while "wagon.wb1" does. A point needs its body in the path, and blank or
  // merely quoted names find nothing.
  const std::vector<TCase> cases = {
      {numerics::etBody, "tb1", Own[&Top][numerics::etBody][0]},
      {numerics::etBody, " \"TB2\" ", Own[&Top][numerics::etBody][1]},
      {numerics::etBody, "wagon.wb1", wb1},
      {numerics::etBody, "Wagon . WB1", wb1},
      {numerics::etBody, "wagon.bogie.bb2", bb2},
      {numerics::etBody, "ext.eb1", eb1},
      {numerics::etBody, "wb1", nullptr},
      {numerics::etBody, "", nullptr},
      {numerics::etBody, "   ", nullptr},
      {numerics::etBody, "\"\"", nullptr},
      {numerics::etBFrc, "wagon.bogie.bfx", Own[Bogie][numerics::etBFrc][1]},
      {numerics::etSubsystem, "wagon.bogie", Own[Wagon][numerics::etSubsystem][0]},
      {numerics::etIdentifier, "tk2", Own[&Top][numerics::etIdentifier][1]},
      {numerics::etIdentifier, "wagon.wk1", Own[Wagon][numerics::etIdentifier][0]},
      {numerics::etIdentifier, "nowhere.wk1", nullptr},
      {numerics::etVariable, "wagon.bogie.bvar", Own[Bogie][numerics::etVariable][0]},
      {numerics::etPoint, "tb1.p", Own[&Top][numerics::etPoint][0]},
      {numerics::etPoint, "wagon.wb2.o", Own[Wagon][numerics::etPoint][2]},
      {numerics::TElementType(700), "tb1", nullptr},
  };
  for (const TCase& c : cases) EXPECT_EQ(Top.GetElementByFullName(c.T, c.Name, false), c.Want) << c.Name;
  // Relative to a sub-model, and with the full path from the root.
  EXPECT_EQ(Wagon->GetElementByFullName(numerics::etBody, "bogie.bb2", false), bb2);
  // With the last argument true the path starts at the root's name, whichever model is asked. With
  // false it starts below the asked model.
  EXPECT_EQ(Wagon->GetElementByFullName(numerics::etBody, "train.wagon.bogie.bb2", true), bb2);
  // The reverse of the look-up: the same body has a shorter name the deeper the model that is
  // asked, and null gives an empty name.
  EXPECT_EQ(Top.GetElementFullName(bb2, false), "wagon.bogie.bb2");
  EXPECT_EQ(Top.GetElementFullName(bb2, true), "train.wagon.bogie.bb2");
  EXPECT_EQ(Wagon->GetElementFullName(bb2, false), "bogie.bb2");
  EXPECT_EQ(Top.GetElementFullName(Own[Wagon][numerics::etPoint][0], false), "wagon.wb1.p");
  EXPECT_EQ(Top.GetElementFullName(static_cast<TObject*>(nullptr), false), "");

  // Handles are searched from the root, pick names decode to them.
  for (TZQMBSObject* m : {static_cast<TZQMBSObject*>(&Top), static_cast<TZQMBSObject*>(Bogie)}) {
    // eb1 lies in ext, outside the bogie's branch, so asking Bogie succeeds only because the
    // search begins at the root.
    EXPECT_EQ(m->GetElementByHandle(numerics::etBody, static_cast<TBasicElement*>(eb1)->Handle()), eb1);
    EXPECT_EQ(m->GetElementByGLHandle(static_cast<TBasicElement*>(bb2)->GLHandle()), bb2);
  }
  // The type is part of the question: a body's handle asked for as a force finds nothing.
  EXPECT_EQ(Top.GetElementByHandle(numerics::etBFrc, static_cast<TBasicElement*>(bb2)->Handle()), nullptr);
  // etMBSSubsystem answers the sub-model itself, while etSubsystem answers the element that holds
  // it.
  EXPECT_EQ(Top.GetElementByHandle(numerics::etMBSSubsystem, Bogie->Handle()), Bogie);
  // Numbers that name no element, whether zero, negative or very large, must give null.
  EXPECT_EQ(Top.GetElementByGLHandle(0), nullptr);
  EXPECT_EQ(Top.GetElementByGLHandle(-300042), nullptr);
  EXPECT_EQ(Top.GetElementByGLHandle(int64_t(900) << 32), nullptr);

  // The starting value -5 shows whether the call writes at all: an empty name counts as success
  // but leaves the index alone, while an unknown name is a failure.
  int32_t index = -5, subs = -5;
  EXPECT_TRUE(Top.GetElementIndicesByName(numerics::etBody, "", index, subs));
  EXPECT_EQ(index, -5);
  EXPECT_FALSE(Top.GetElementIndicesByName(numerics::etBody, "nobody", index, subs));
  Wagon->SetSimGlobalIndex(4);
  EXPECT_TRUE(Top.GetElementIndicesByName(numerics::etBody, "wagon.bogie.bb2", index, subs));
  // The index is zero-based in the full list. After tb1, tb2, wb1, wb2 and bb1 the body bb2 stands
  // at 5.
  EXPECT_EQ(index, Top.IndexOfElement(numerics::etBody, bb2, true));
  EXPECT_EQ(subs, 4) << "the included bogie takes the wagon's simulation index";
}

TEST_F(ModelLookups, AHandleAboveOneHundredThousandIsFoundByItsPickName) {
  // Pick names used to be handle + type * 100000 + 100000: a body with
  // handle 100042 then drew as the joint with handle 42.
  auto* body = new THandleBody(&Top);
  body->SetName("far");
  // The handle is set before the body enters the list, so no notice is needed here. The two
  // handles differ by exactly 100000.
  body->SetHandle(100042);
  Top.BodyList.Add(body);
  auto* near = new THandleBody(&Top);
  near->SetName("near");
  near->SetHandle(42);
  Top.BodyList.Add(near);
  TModelJoint* joint = Top.AddJoint("j");
  (void)joint;
  EXPECT_EQ(Top.GetElementByGLHandle(body->GLHandle()), body);
  EXPECT_EQ(Top.GetElementByGLHandle(near->GLHandle()), near);
  EXPECT_NE(body->GLHandle(), near->GLHandle());
  // The values lie at zero, on both sides of 100000 and at the top of int32_t. For each one the
  // pick name must stay positive and give back both type and handle.
  for (int32_t h : {0, 1, 99999, 100000, 100001, 2000000000, 2147483647}) {
    body->SetHandle(h);
    // SetHandle bypasses the lists, so the change has to be announced by hand.
    ElementListsChanged(numerics::etBody);
    // Reset on every round, so that an output left unwritten cannot pass with the value of the
    // round before.
    int32_t type = -1, handle = -1;
    DecodeGLHandle(body->GLHandle(), type, handle);
    EXPECT_EQ(type, int32_t(numerics::etBody)) << h;
    EXPECT_EQ(handle, h) << h;
    EXPECT_GT(body->GLHandle(), 0) << h;
  }
}

TEST_F(ModelLookups, EditsKeepEveryLookupRight) {
  Build();
  auto* wb1 = static_cast<TBody*>(Own[Wagon][numerics::etBody][0]);
  // Warm the answers, then rename.
  ASSERT_EQ(Top.GetElementByFullName(numerics::etBody, "wagon.wb1"), wb1);
  ASSERT_EQ(Top.GetBodyByName("wagon.wb1"), wb1);
  wb1->SetName("renamed");
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "wagon.wb1"), nullptr);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "wagon.renamed"), wb1);
  EXPECT_EQ(Top.GetBodyByName("wagon.wb1"), nullptr);
  EXPECT_EQ(Top.GetBodyByName("WAGON.RENAMED"), wb1);
  // Renaming the sub-model's element renames every path through it.
  auto* wagonElement = static_cast<TSubsystem*>(Own[&Top][numerics::etSubsystem][0]);
  wagonElement->SetName("coach");
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "coach.renamed"), wb1);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "coach.bogie.bb1"), Own[Bogie][numerics::etBody][0]);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "wagon.renamed"), nullptr);

  // Adding to a nested sub-model.
  const int32_t before = Top.ElementCount(numerics::etBody, true, true);
  TBody* added = Bogie->AddBody("bnew");
  EXPECT_EQ(Top.ElementCount(numerics::etBody, true, true), before + 1);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "coach.bogie.bnew"), added);
  EXPECT_EQ(Top.GetElementByHandle(numerics::etBody, added->Handle()), added);
  // The new body is the bogie's third, so it stands at 6 in the full list: two bodies of train,
  // two of the wagon and two of the bogie come before it. The brake's bodies move up by one.
  const int32_t at = Top.IndexOfElement(numerics::etBody, added, true);
  EXPECT_EQ(Top.GetElement(at, numerics::etBody, true), added);
  // Next in the full list: the bogie's external sub-model's first body.
  EXPECT_EQ(Top.GetElement(at + 1, numerics::etBody, true),
            Top.GetElementByFullName(numerics::etBody, "coach.bogie.brake.kb1"));

  // Deleting.
  const int32_t handle = added->Handle();
  Bogie->BodyList.Remove(added);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "coach.bogie.bnew"), nullptr);
  EXPECT_EQ(Top.GetElementByHandle(numerics::etBody, handle), nullptr);
  EXPECT_EQ(Top.ElementCount(numerics::etBody, true, true), before);

  // A sub-model leaving takes its elements along; one coming in brings its.
  TObject* eb1 = Own[Ext][numerics::etBody][0];
  ASSERT_EQ(Top.GetElementByFullName(numerics::etBody, "ext.eb1"), eb1);
  // Position 1 is ext, the second sub-model given to Top. Its included inner leaves with it, which
  // takes 4 of the 12 bodies away.
  Top.SubsList.Delete(1);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "ext.eb1"), nullptr);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "ext.inner.ib1"), nullptr);
  EXPECT_EQ(Top.ElementCount(numerics::etBody, true, true), 8);
  auto* fresh = new TMBSSubsystem(&Top);
  // The body is added before fresh joins the model, so joining must bring in what the sub-model
  // already holds, not only later additions.
  TBody* fb = fresh->AddBody("fb");
  Top.AddSubsystem("fresh", fresh, ssMBSIncluded)->OwnsSubSystem = true;
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "fresh.fb"), fb);
  // One-based in the included list: two bodies each of train, coach and bogie, then fb as the
  // seventh. The brake's two are not counted.
  EXPECT_EQ(Top.GetBodyIndex(fb), 7);
  EXPECT_EQ(Top.ElementCount(numerics::etBody, false, true), 7);

  // A model object used as a sub-model under its own name.
  auto* plain = new TZQMBSObject(&Top);
  plain->SetName("p1");
  TBody* px = plain->AddBody("x");
  // The path goes by the model object's own name: "p1.x" is found although the element is added as
  // "element". Renaming plain itself must therefore undo the answers kept by Top.
  Top.AddSubsystem("element", plain, ssMBSIncluded)->OwnsSubSystem = true;
  ASSERT_EQ(Top.GetElementByFullName(numerics::etBody, "p1.x"), px);
  plain->SetName("p2");
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "p1.x"), nullptr);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "p2.x"), px);
  EXPECT_EQ(Top.GetBodyByName("p2.x"), px);

  // An element moved to another model.
  TBody* moved = Top.AddBody("mover");
  ASSERT_EQ(Top.GetElementByFullName(numerics::etBody, "mover"), moved);
  // Extract takes the body out and leaves it alive for its next list. The new owner is set before
  // the body is added there, so it enters fresh as one of fresh's elements.
  Top.BodyList.Extract(moved);
  moved->SetElOwner(fresh);
  fresh->BodyList.Add(moved);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "mover"), nullptr);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "fresh.mover"), moved);
}

TEST_F(ModelLookups, TheFirstOfEqualNamesOrSharedHandlesInWalkOrderWins) {
  Build();
  TBody* first = Top.AddBody("same");
  // Differs from the first name only in letter case, which counts as equal.
  TBody* second = Top.AddBody("SAME");
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "same"), first);
  EXPECT_EQ(Top.GetBodyByName("same"), first);
  // A copy keeping the handle of a body in a sub-model, but standing
  // before it in the walk.
  TObject* wb2 = Own[Wagon][numerics::etBody][1];
  auto* copy = new TBody(&Top);
  // The second argument makes the copy keep the handle. Copy and original then share one pick name
  // as well, because both are bodies, and Top's own list is walked before the wagon's.
  copy->ElAssign(static_cast<TBody*>(wb2), true);
  Top.BodyList.Add(copy);
  EXPECT_EQ(Top.GetElementByHandle(numerics::etBody, copy->Handle()), copy);
  EXPECT_EQ(Top.GetElementByGLHandle(static_cast<TBody*>(wb2)->GLHandle()), copy);
  Top.BodyList.Remove(copy);
  // Taking the copy out must bring the original back, so the search cannot simply forget the
  // handle they shared.
  EXPECT_EQ(Top.GetElementByHandle(numerics::etBody, static_cast<TBody*>(wb2)->Handle()), wb2);
  // Equal names: deleting the first uncovers the second.
  Top.BodyList.Remove(first);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "same"), second);
}

TEST_F(ModelLookups, BodyNamesAndIndices) {
  Build();
  struct TCase {
    std::string Name;
    TBody* Want;
  };
  const std::vector<TCase> cases = {
      {"NONE", nullptr}, {"none", nullptr}, {"External", &External}, {"eXTERNAL", &External},
      {"Base0", &Base0}, {"BASE0", &Base0}, {"0", &Base0}, {"база(ск0)", &Base0},
      {"БАЗА(СК0)", &Base0}, {" tb1 ", static_cast<TBody*>(Own[&Top][numerics::etBody][0])},
      {"\"tb2\"", static_cast<TBody*>(Own[&Top][numerics::etBody][1])},
      {"wagon.bogie.bb1", static_cast<TBody*>(Own[Bogie][numerics::etBody][0])}, {"nobody", nullptr}, {"", nullptr}};
  // NONE means no body, just as an unknown name does. The fixed names are matched without regard
  // to case, Cyrillic letters included.
  for (const TCase& c : cases) EXPECT_EQ(Top.GetBodyByName(c.Name), c.Want) << c.Name;

  auto* eb1 = static_cast<TBody*>(Own[Ext][numerics::etBody][0]);
  auto* bb1 = static_cast<TBody*>(Own[Bogie][numerics::etBody][0]);
  EXPECT_EQ(Top.GetBodyIndex(nullptr), -2);
  EXPECT_EQ(Top.GetBodyIndex(&External), -1);
  EXPECT_EQ(Top.GetBodyIndex(&Base0), 0);
  // 0 has two meanings here: Base0, or a body that is not in the included list. GetBodyLocalNumber
  // tells them apart with 0 and -1.
  EXPECT_EQ(Top.GetBodyIndex(eb1), 0) << "not in the included body list";
  EXPECT_EQ(Top.GetBodyIndex(bb1), 5);  // tb1 tb2 wb1 wb2 bb1
  EXPECT_EQ(Top.GetGlobalBodyIndex(eb1), 9);  // after t, w, b and the bogie's brake
  EXPECT_EQ(Top.GetBodyLocalNumber(eb1), -1);
  EXPECT_EQ(Top.GetBodyLocalNumber(&Base0), 0);
  EXPECT_EQ(Top.GetBodyIndexByName("wagon.bogie.bb1"), 5);
  EXPECT_EQ(Top.GetBodyNameByIndex(5, false), "wagon.bogie.bb1");
  EXPECT_EQ(Top.GetBodyNameByIndex(5, true), "train.wagon.bogie.bb1");
  // Index to name accepts 1 to 6 for this model. 0 stands for Base0, but its name is not given
  // this way, and 7 is past the end.
  EXPECT_EQ(Top.GetBodyNameByIndex(0, false), "");
  EXPECT_EQ(Top.GetBodyNameByIndex(7, false), "");
  EXPECT_EQ(Top.GetBodyFullName(&Base0), "Base0");
  EXPECT_EQ(Wagon->GetBodyFullName(bb1), "bogie.bb1");

  // Joint indices are one-based like body indices: tj1 is 1, wj1 is 2 and bj1 is 3. A joint that
  // is not found gives -1.
  EXPECT_EQ(Top.GetJointIndexByName("  WAGON.WJ1 "), 2);
  EXPECT_EQ(Top.GetJointIndexByName("ext.ej1"), -1) << "joints counted without the full object";
  EXPECT_EQ(Top.GetJointNameByIndex(3), "wagon.bogie.bj1");
  EXPECT_EQ(Top.GetJointNameByIndex(4), "");

  EXPECT_EQ(Top.GetObjectFullName(false), "");
  // The result ends with a dot, so an element name can be put straight behind it. The root asked
  // without its own name gives an empty string.
  EXPECT_EQ(Top.GetObjectFullName(true), "train.");
  EXPECT_EQ(Wagon->GetObjectFullName(false), "wagon.");
  EXPECT_EQ(Wagon->GetObjectFullName(true), "train.wagon.");
  EXPECT_EQ(Bogie->GetObjectFullName(false), "wagon.bogie.");
  Wagon->SetObjectIdentifier("w");
  Bogie->SetObjectIdentifier("b");
  // Built from the object identifiers and not from the names, hence "w.b." here and "wagon.bogie."
  // above. The root adds nothing.
  EXPECT_EQ(Bogie->GetPathToName(), "w.b.");
  EXPECT_EQ(Top.GetPathToName(), "");

  // Subsystem elements in walk order: wagon, ext, bogie, brake, inner.
  EXPECT_EQ(Top.SubsCount(ssMBSIncluded), 3);
  EXPECT_EQ(Top.SubsCount(ssMBSExternal), 2);
  // The index counts within one kind. The included ones are wagon, bogie and inner at 0 to 2, and
  // the external ones are ext and brake at 0 and 1.
  EXPECT_EQ(Top.GetSubsystem(1, ssMBSIncluded), Bogie);
  EXPECT_EQ(Top.GetSubsystem(2, ssMBSIncluded), Top.GetElementByHandle(numerics::etMBSSubsystem,
                                                                        Ext->GetZQSubsystem(0)->Handle()));
  EXPECT_EQ(Top.GetSubsystem(3, ssMBSIncluded), nullptr);
  EXPECT_EQ(Top.GetSubsystem(1, ssMBSExternal), Bogie->GetZQSubsystem(0));
  // GetMBSSubsystem sees just the direct sub-models, wagon and ext, whatever their kind.
  // GetExternalSubsCount is limited in the same way: it gives 1 where SubsCount gives 2.
  EXPECT_EQ(Top.GetMBSSubsystem(1), Ext);
  EXPECT_EQ(Top.GetMBSSubsystem(2), nullptr);
  EXPECT_EQ(Top.GetMBSSubsystem(-1), nullptr);
  EXPECT_EQ(Top.GetExternalSubsCount(), 1);
}

TEST_F(ModelLookups, ClearEmptiesEveryListBetweenItsTwoEvents) {
  Build();
  std::vector<std::string> events;
  Top.OnStartClear = [&](TObject*) {
    // Both counts must still be 1, which shows that the event comes before anything in these lists
    // is removed.
    events.push_back("start:" + std::to_string(Top.STrqList.Count()) + "," + std::to_string(Top.Sensors.Count()));
  };
  Top.OnClear = [&](TObject*) {
    // One sum over eleven lists: as counts are not negative, "end:0" means that each of them is
    // empty.
    events.push_back("end:" + std::to_string(Top.STrqList.Count() + Top.BodyList.Count() + Top.Sensors.Count() +
                                             Top.LocalSC.Count() + Top.CadGearList.Count() + Top.SubsList.Count() +
                                             Top.GOList.Count() + Top.IdentifierList->Count() +
                                             Top.VarList.Count() + Top.ConnList.Count() + Top.WFrcList.Count()));
  };
  // Fill makes no gear, so one is added to give this list something to lose.
  Top.CadGearList.Add(new TBasicElement(&Top));
  Top.Gravitation = {"1", "2", "3"};
  Top.Clear();
  // The handlers refer to a local of this test, while Top lives on until the fixture is destroyed.
  // They are taken off before the local goes.
  Top.OnStartClear = nullptr;
  Top.OnClear = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"start:1,1", "end:0"}));
  EXPECT_EQ(Top.Gravitation[2], "-1");
  // Sensors and local frames would point at freed bodies: they go as well.
  EXPECT_EQ(Top.Sensors.Count(), 0);
  EXPECT_EQ(Top.LocalSC.Count(), 0);
  EXPECT_EQ(Top.CadGearList.Count(), 0);
  EXPECT_EQ(Top.IncludedBodyList().Count(), 0);
  EXPECT_EQ(Top.FullBodyList().Count(), 0);
  // Own, Wagon, Bogie and Ext still hold their old pointers after the clearing, so the checks from
  // here on ask Top only.
  for (TElementType T : WalkTypes) EXPECT_EQ(Top.ElementCount(T, true, true), 0) << int(T);
  // Filled again after clearing, the model answers for the new elements.
  TBody* b = Top.AddBody("again");
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBody, "again"), b);
}

TEST_F(ModelLookups, TheObjectSizeSpreadsToEverySubModel) {
  Build();
  auto* wagonGO = static_cast<TBoxGO*>(Own[Wagon][numerics::etGO][0]);
  Top.SetObjectSize(1.0);
  EXPECT_EQ(wagonGO->Forced, 0) << "the same size marks nothing";
  double sizes = 0;
  // Refers to a local as well and is therefore reset before the test ends.
  Top.OnSizeChanged = [&](double v) { sizes = v; };
  Top.SetObjectSize(4.0);
  // Ext is in the list on purpose: the size must also cross into a separate sub-model, and through
  // the wagon down to the second level.
  for (TZQCustomObject* m : {static_cast<TZQCustomObject*>(&Top), static_cast<TZQCustomObject*>(Wagon),
                             static_cast<TZQCustomObject*>(Bogie), static_cast<TZQCustomObject*>(Ext)}) {
    EXPECT_EQ(m->ObjectSize(), 4.0);
    EXPECT_EQ(m->LinearIncrement, 0.2);
  }
  EXPECT_EQ(sizes, 4.0);
  Top.OnSizeChanged = nullptr;
  // At least one call is enough, since a picture may be marked more than once during a single
  // change.
  EXPECT_GE(wagonGO->Forced, 1) << "pictures are rebuilt at the new size";
  EXPECT_DOUBLE_EQ(Top.GetTotalMass(), 0.0);
}

TEST_F(ModelLookups, AnElementOfTheListsCanBeTakenOutAndPutBackByTheUndoRecords) {
  Build();
  TUndoModel& undo = Top;
  // This is fx, the second force in BFrcList. GetElementLocalIndexEx is zero-based and gives 1 for
  // it, while GetElementLocalIndex counts from one.
  auto* f = static_cast<TBasicElement*>(Own[&Top][numerics::etBFrc][1]);
  EXPECT_TRUE(undo.UndoElementInModel(f));
  EXPECT_EQ(undo.GetElementLocalIndexEx(f), 1);
  // The element leaves the list but stays alive: its handle is read below and the same object is
  // put back.
  undo.ExtractUndoElement(f);
  EXPECT_FALSE(undo.UndoElementInModel(f));
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBFrc, "tfx"), nullptr);
  EXPECT_EQ(undo.UndoElementByHandle(f->Handle()), nullptr);
  // Put back at 0 and not at its former place 1, so the given position has to be obeyed. It then
  // stands before f1, and look-ups by name and handle must find it again.
  undo.InsertUndoElement(f, 0);
  EXPECT_EQ(Top.BFrcList[0], f);
  EXPECT_EQ(undo.UndoElementByHandle(f->Handle()), f);
  EXPECT_EQ(Top.GetElementByFullName(numerics::etBFrc, "tfx"), f);
}

namespace {

TEST_F(ModelLookups, RenamesInAModelWithoutSubModelsKeepNameLookupsAndFreedNumbersRight) {
  // Build is not called in this test, so Top has no sub-models and a name is a path of a single
  // part.
  auto find = [this](const char* Name) { return Top.GetElementByFullName(numerics::etBody, Name); };
  TBody* a1 = Top.AddBody("a");
  // The trailing blank and the capital do not make this a different name, so a1 and a2 start as
  // equals.
  TBody* a2 = Top.AddBody("A ");
  TBody* b = Top.AddBody("b");
  ASSERT_EQ(find("a"), a1) << "the first of equal names";
  // The order of adding decides and not the time of renaming: a2 was added before b and wins the
  // name, although b held it first.
  a2->SetName("b");
  EXPECT_EQ(find("b"), a2) << "it stands before the other b";
  EXPECT_EQ(find("a"), a1);
  a1->SetName("c");
  EXPECT_EQ(find("a"), nullptr);
  EXPECT_EQ(find("c"), a1);
  a2->SetName("d");
  EXPECT_EQ(find("b"), b) << "the other holder of the name takes it";
  EXPECT_EQ(find("d"), a2);
  // A rename frees the number of a standard name.
  Top.AddBody("x");
  TBody* x1 = Top.AddBody("x1");
  Top.AddBody("x2");
  // The plain "x" takes no number, while 1 and 2 are in use, so 3 comes next. Once x1 is renamed,
  // the lowest free number is 1 again.
  EXPECT_EQ(Top.GetStdName(numerics::etBody, "x", -1), "x3");
  x1->SetName("q");
  EXPECT_EQ(Top.GetStdName(numerics::etBody, "x", -1), "x1");
  EXPECT_EQ(find("q"), x1);
  EXPECT_EQ(find("x1"), nullptr);
}

}  // namespace
