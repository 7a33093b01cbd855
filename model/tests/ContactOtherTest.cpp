// Contact data without plane or Z-surface: sphere pairs, single points
// against a curve, a sphere or a cylinder, and parametric surfaces of the
// bodies' pictures; their records, copies, renames and checks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

// A surface standing for the graphics layer's: its list number, a text of
// its own ("tag") and the element it belongs to.
class TFakeSurface : public TBasicElement {
  ZQ_RW_CLASS(TFakeSurface, TBasicElement)
 public:
  explicit TFakeSurface(TObject* Owner) : TBasicElement(Owner) {}
  // Takes only the key "tag" and leaves Err as it is. Other keys go to the base class, and its
  // answer is passed on, so an unknown key is refused as it would be for a real element.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key != "tag") return TBasicElement::ReadParameter(Key, Value, Err);
    Tag = Value;
    return true;
  }
  // Writes the one key that ReadParameter takes, so a saved surface can be read back. The list
  // number is left out here: it stands in the record as the sf_index line ahead of the surfaces.
  void Save(TStringList& Lines) override { Lines.Add("  tag=" + Tag + ";"); }
  // Copies the tag only if the source is also a fake surface. SFIndex, Parent and Refreshed are
  // not copied here, so a test that finds them set in a copy sees what the contact did through the
  // hooks.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override {
    TBasicElement::ElAssign(Source, KeepHandle);
    if (auto* s = dynamic_cast<TFakeSurface*>(Source)) Tag = s->Tag;
  }
  int SFIndex = 0;
  std::string Tag;
  // Set by the SetContactSurfaceParent hook and null until then; it shows that a surface was told
  // which contact it belongs to.
  TContFrc* Parent = nullptr;
  // Counts the calls of the RefreshSpheres hook on this surface.
  int Refreshed = 0;
};

// A graphic element of a kind, and a picture of such elements.
class TKindGE : public TBasicElement {
 public:
  TKindGE(const std::string& Name, int K) : TBasicElement(nullptr), Kind(K) { SetName(Name); }
  // The ParametricElements hook in SetUp picks the elements whose kind is 6; other values stand
  // for elements that must be passed over.
  int Kind;
};
class TKindGO : public TModelGraphicObject {
 public:
  explicit TKindGO(TObject* Owner) : TModelGraphicObject(Owner) {}
  int32_t GECount() const override { return int32_t(Elements.size()); }
  // There is no range check: i must lie in 0..GECount()-1. The picture keeps the element, the
  // caller only borrows the pointer.
  TBasicElement* GetGE(int32_t i) const override { return Elements[size_t(i)].get(); }
  std::vector<std::unique_ptr<TKindGE>> Elements;
};

// Fixture that puts fakes in place of the global hooks through which contacts reach the graphics
// layer, and offers a model with two bodies and one identifier. The tests build contacts on it,
// feed them record text and compare fields, saved text and check lines.
class ContactOther : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The function table is emptied before it is filled, so each test starts from the same table
    // whatever ran before it.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // The hooks are globals of the whole process. They must be saved before the first assignment
    // below, or TearDown would put the fakes back and later suites would run with them.
    fOldClass = ContactSurfaceRecordClass;
    fOldParent = SetContactSurfaceParent;
    fOldServices = ParametricSurfaceServices;
    ContactSurfaceRecordClass = TFakeSurface::StaticClass();
    // The static_cast here and in the hooks below holds only while the surfaces in these tests are
    // all TFakeSurface; a surface of another class must not be mixed in.
    SetContactSurfaceParent = [](TBasicElement* s, TContFrc* e) { static_cast<TFakeSurface*>(s)->Parent = e; };
    // Index is the number of the list the new surface goes to, counted from 1: a surface made for
    // the second list carries 2.
    ParametricSurfaceServices.Create = [](TObject* Owner, int Index) -> TBasicElement* {
      auto* s = new TFakeSurface(Owner);
      s->SFIndex = Index;
      return s;
    };
    ParametricSurfaceServices.GetIndex = [](const TBasicElement* s) {
      return static_cast<const TFakeSurface*>(s)->SFIndex;
    };
    ParametricSurfaceServices.SetIndex = [](TBasicElement* s, int Index) { static_cast<TFakeSurface*>(s)->SFIndex = Index; };
    ParametricSurfaceServices.RefreshSpheres = [](TBasicElement* s) { ++static_cast<TFakeSurface*>(s)->Refreshed; };
    // Returns the kind 6 elements in picture order, which the tests of names and indices rely on.
    // A null model, or an entry that is not a TKindGO, gives an empty list. The pointers still
    // belong to the picture.
    ParametricSurfaceServices.ParametricElements = [](TZQCustomObject* M, int32_t Index) {
      std::vector<TBasicElement*> list;
      auto* go = M ? dynamic_cast<TKindGO*>(M->GOList.GetItem(Index)) : nullptr;
      if (go)
        for (auto& e : go->Elements)
          if (e->Kind == 6) list.push_back(e.get());
      return list;
    };
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    // With r = 0.3 the texts used below evaluate to r/2 = 0.15 and 2*r = 0.6.
    Model.IdentifierList->AddIdentifier("r", 0.3, true, posLast, "");
  }
  void TearDown() override {
    ContactSurfaceRecordClass = fOldClass;
    SetContactSurfaceParent = fOldParent;
    ParametricSurfaceServices = fOldServices;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // Kind -1 is for tests in which the record's type line or the source of a copy is to choose the
  // data. The caller owns the contact; the pointer from CFrcData() belongs to it and must not
  // outlive it.
  std::unique_ptr<TContFrc> NewContact(int32_t Kind, const std::string& Name = "C") {
    auto c = std::make_unique<TContFrc>(&Model);
    c->SetName(Name);
    c->SetBody1(A);
    c->SetBody2(B);
    c->SetElementType(Kind);
    return c;
  }
  // Feeds a record, or just a few keys of one, to the element and returns the reader's code: 0 for
  // success, 1 for a malformed number, 3 for a key that this kind does not take. Repeated calls
  // continue on the same data.
  static int Read(TContFrc& Element, const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  static std::string Saved(TBasicElement& Element) {
    TStringList lines;
    Element.Save(lines);
    return Joined(lines);
  }
  // Passes "C" as the name, so the expected lines carry ": C - " between the label and the text.
  // An empty result means that nothing was reported.
  static std::string Checks(TBasicElement& Element) {
    TStringList lines;
    Element.Verify(lines, "C", &Element);
    return Joined(lines);
  }
  // Renders a list as tag/index pairs in order, for example "a/1;b/1;". List counts from 0 while
  // the index inside the text counts from 1, so list 1 shows "/2".
  static std::string Tags(const TContParametric& P, int List) {
    std::string s;
    for (int i = 0; i < P.GetSFCount(List); ++i) {
      auto* f = static_cast<TFakeSurface*>(P.GetSF(List, i));
      s += f->Tag + "/" + std::to_string(f->SFIndex) + ";";
    }
    return s;
  }
  TKindGO* Picture(std::vector<std::pair<std::string, int>> Elements) {
    auto* g = new TKindGO(&Model);
    for (auto& [name, kind] : Elements) g->Elements.push_back(std::make_unique<TKindGE>(name, kind));
    Model.GOList.Add(g);
    // The index is taken after Add, so the first picture gets 0 and the second 1. Bodies refer to
    // pictures by this number, which makes the order of the calls matter.
    g->IndexInList = Model.GOList.Count() - 1;
    return g;
  }

  // The contacts are locals of the test bodies and so are destroyed before the model they were
  // made with.
  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  const base::TReadWriteElementClass* fOldClass = nullptr;
  void (*fOldParent)(TBasicElement*, TContFrc*) = nullptr;
  TParametricSurfaceServices fOldServices;
};

// ---------------------------------------------------------------- sphere pairs

TEST_F(ContactOther, ASpherePairRecordReadsAndSavesBack) {
  auto c = NewContact(-1);
  // Mixes numbers, identifiers, an expression and empty components, because the texts must survive
  // saving unchanged while the numbers are worked out beside them.
  const std::string record =
      "type=sphere_sphere; reverse=true;\n"
      "    s1x=0.1; s1y=; s1z=r; s1r=r;\n"
      "    s2x=; s2y=-1; s2z=; s2r=2*r;\n"
      "    internal=true;\n";
  EXPECT_EQ(Read(*c, record), 0);
  auto* s = dynamic_cast<TContSphereSphere*>(c->CFrcData());
  ASSERT_NE(s, nullptr);
  // The empty s1y counts as 0 and s1z=r gives 0.3.
  EXPECT_EQ(s->nCenterPoint1, TVector3(0.1, 0, 0.3));
  EXPECT_EQ(s->nCenterPoint2, TVector3(0, -1, 0));
  EXPECT_DOUBLE_EQ(s->nRadius1, 0.3);
  EXPECT_DOUBLE_EQ(s->nRadius2, 0.6);
  EXPECT_TRUE(s->InternalContact);
  const std::string saved = Saved(*s);
  // An empty component is written back empty, not as 0, and both the s1 and the s2 line end with a
  // blank before the line break.
  EXPECT_NE(saved.find("\n    s1x=0.1; s1y=; s1z=r; s1r=r; \n    s2x=; s2y=-1; s2z=; s2r=2*r; \n    internal=true;\n"),
            std::string::npos)
      << saved;
  // Only the exact word counts.
  for (const char* word : {"True", "TRUE", "yes", "1"}) {
    // Starting from false, the check shows that none of these words switches the flag on.
    s->InternalContact = false;
    EXPECT_EQ(Read(*c, std::string("internal=") + word + ";\n"), 0);
    EXPECT_FALSE(s->InternalContact) << word;
  }
  s->InternalContact = false;
  // A false flag writes no line at all.
  EXPECT_EQ(Saved(*s).find("internal"), std::string::npos);
}

TEST_F(ContactOther, ASpherePairDefaultsCopiesAndRenames) {
  auto c = NewContact(ckSphereSphere);
  auto* s = dynamic_cast<TContSphereSphere*>(c->CFrcData());
  EXPECT_EQ(s->Radius1(), "0.5");
  EXPECT_EQ(s->Radius2(), "0.5");
  EXPECT_DOUBLE_EQ(s->nRadius1, 0.5);
  EXPECT_EQ(s->GetCenterPoint1(1), "");
  // Components count from 1, so 3 is z.
  s->SetCenterPoint2(3, "r");
  s->SetRadius1("r/2");
  s->InternalContact = true;
  auto copy = NewContact(-1);
  copy->ElAssign(c.get(), false);
  // The copy was made with kind -1, so its data must be fetched after ElAssign, which brings the
  // kind along.
  auto* t = dynamic_cast<TContSphereSphere*>(copy->CFrcData());
  ASSERT_NE(t, nullptr);
  EXPECT_DOUBLE_EQ(t->nCenterPoint2[3], 0.3);
  EXPECT_DOUBLE_EQ(t->nRadius1, 0.15);
  EXPECT_TRUE(t->InternalContact);
  EXPECT_EQ(Saved(*t), Saved(*s));
  // One hit in the centre's z text and one in the radius text "r/2" make 2.
  EXPECT_EQ(s->ReplaceIdentifier("r", "q"), 2);
  EXPECT_EQ(s->GetCenterPoint2(3), "q");
  EXPECT_EQ(s->Radius1(), "q/2");
  // Only the name is checked.
  EXPECT_EQ(Checks(*s), "");
}

// ---------------------------------------------------------------- points

TEST_F(ContactOther, APointCurveRecordWithoutCurveReadsAndIsReported) {
  auto c = NewContact(-1);
  // A curve name that cannot be resolved is no read error: the code stays 0, the pointer stays
  // null, and the matter comes up only in the checks.
  EXPECT_EQ(Read(*c, "type=point_curve; reverse=true;\n  pointx=r; pointy=; pointz=-0.1;\n"
                     "  visible=false; disableifout=true; curve=\"Rail\";\n"),
            0);
  auto* p = dynamic_cast<TContPointCurve*>(c->CFrcData());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nPoint, TVector3(0.3, 0, -0.1));
  EXPECT_FALSE(p->Visible);
  EXPECT_TRUE(p->DisableIfOut);
  EXPECT_EQ(p->Curve, nullptr);  // the model has no curve of that name
  EXPECT_EQ(Checks(*p), base::LocalisedLabel(272) + ": C - " + base::LocalisedStrings(1521) + "\n");
  // Cuts off the lines before the point, so the rest must match to its very end: without a curve
  // no curve line follows the flags.
  EXPECT_EQ(Saved(*p).substr(Saved(*p).find("  pointx")),
            "  pointx=r; pointy=; pointz=-0.1;\n  visible=false;\n  disableifout=true;\n");
  // The flags take the exact word only.
  EXPECT_EQ(Read(*c, "visible=True; disableifout=TRUE;\n"), 0);
  EXPECT_FALSE(p->Visible);
  // This flag was true before, so a word that does not match exactly writes false and does not
  // merely leave the old value.
  EXPECT_FALSE(p->DisableIfOut);
}

TEST_F(ContactOther, WithoutACurveTheNearestPointLeavesItsOutputs) {
  auto c = NewContact(ckPointCurve);
  auto* p = dynamic_cast<TContPointCurve*>(c->CFrcData());
  // The outputs start with values no calculation here would give, so any write to them would show.
  TVector3 point(7, 8, 9);
  double distance = 42;
  EXPECT_FALSE(p->GetCurvePointAndDistance(point, distance));
  EXPECT_EQ(point, TVector3(7, 8, 9));
  EXPECT_EQ(distance, 42);
  EXPECT_EQ(p->CurrentP, 1e300);
}

TEST_F(ContactOther, PointSphereAndCylinderAreMadeInCodeAndCopyTheirPoint) {
  auto c = NewContact(ckPointCylinder);
  auto* p = dynamic_cast<TContPointCylinder*>(c->CFrcData());
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->nRadius, 0.5);
  EXPECT_EQ(p->cAxis, TVector3(0, 0, 1));
  p->SetPoint(2, "r");
  p->SetCenterPoint(1, "1");  // the text only
  EXPECT_EQ(p->nCenterPoint[1], 0);
  // Setting the radius evaluates the centre texts as well. That is why the centre's x, set as text
  // above, becomes 1 only here; code that changes centre texts alone still sees the old numbers.
  p->SetRadius("2*r");
  EXPECT_DOUBLE_EQ(p->nRadius, 0.6);
  EXPECT_EQ(p->nCenterPoint[1], 1);
  p->cAxis = TVector3(1, 0, 0);
  auto copy = NewContact(ckPointCylinder);
  copy->ElAssign(c.get(), false);
  auto* q = dynamic_cast<TContPointCylinder*>(copy->CFrcData());
  EXPECT_EQ(q->GetPoint(2), "r");
  EXPECT_DOUBLE_EQ(q->nPoint[2], 0.3);
  EXPECT_EQ(q->cAxis, TVector3(1, 0, 0));
  // The sphere comes along: the copy equals its source.
  EXPECT_EQ(q->Radius(), "2*r");
  EXPECT_DOUBLE_EQ(q->nRadius, 0.6);
  EXPECT_EQ(q->GetCenterPoint(1), "1");
  EXPECT_EQ(q->nCenterPoint[1], 1);
  EXPECT_EQ(Saved(*copy), Saved(*c));
  auto sphere = NewContact(ckPointSphere);
  auto* ps = dynamic_cast<TContPointSphere*>(sphere->CFrcData());
  ps->SetRadius("0.25");
  ps->SetCenterPoint(3, "-1");
  ps->SetPoint(1, "2");
  auto sphereCopy = NewContact(ckPointSphere);
  sphereCopy->ElAssign(sphere.get(), false);
  auto* qs = dynamic_cast<TContPointSphere*>(sphereCopy->CFrcData());
  EXPECT_EQ(qs->Radius(), "0.25");
  EXPECT_EQ(qs->GetCenterPoint(3), "-1");
  EXPECT_EQ(Saved(*sphereCopy), Saved(*sphere));
  // Their kinds have no keyword: the records write none and read none.
  EXPECT_EQ(ContactKeyword(ckPointSphere), "notype");
  // Code 3 comes back although this kind does have a radius: it is set in code, not through a
  // record.
  EXPECT_EQ(Read(*c, "radius=1;\n"), 3);
}

// ---------------------------------------------------------------- parametric surfaces

TEST_F(ContactOther, AParametricRecordFillsTheChosenLists) {
  auto c = NewContact(-1);
  // The sf_index line chooses the list, each "with parsf" starts another surface in it, and "with
  // localend" closes the list. The second list is closed without a surface and must come out
  // empty.
  const std::string record =
      "type=parametric; reverse=true;\n"
      "  sf_index=1;\n"
      "  with parsf;\n  tag=a;\n"
      "  with parsf;\n  tag=b;\n"
      "  with localend;\n"
      "  sf_index=2;\n"
      "  with localend;\n";
  EXPECT_EQ(Read(*c, record), 0);
  auto* p = dynamic_cast<TContParametric*>(c->CFrcData());
  ASSERT_NE(p, nullptr);
  // The keyword empties the constructor's surfaces first.
  EXPECT_EQ(Tags(*p, 0), "a/1;b/1;");
  EXPECT_EQ(Tags(*p, 1), "");
  // Surfaces made by the reader are also handed to the parent hook; the second one is looked at
  // here.
  EXPECT_EQ(static_cast<TFakeSurface*>(p->GetSF(0, 1))->Parent, c.get());
  const std::string saved = Saved(*p);
  EXPECT_NE(saved.find("\n  sf_index=1;\n  with parsf;\n  tag=a;\n  with parsf;\n  tag=b;\n  with localend;\n"
                       "  sf_index=2;\n  with localend;\n"),
            std::string::npos)
      << saved;
  // Read back: the same two surfaces in list 1 and none in list 2.
  auto again = NewContact(-1);
  // The saved text is cut at sf_index and given a fresh header, since only the list part is under
  // test.
  EXPECT_EQ(Read(*again, "type=parametric; reverse=true;\n" + saved.substr(saved.find("  sf_index"))), 0);
  auto* q = dynamic_cast<TContParametric*>(again->CFrcData());
  EXPECT_EQ(Tags(*q, 0), "a/1;b/1;");
  EXPECT_EQ(Tags(*q, 1), "");
  // A list number outside 0 and 1 is answered with null or a count of 0.
  EXPECT_EQ(p->GetSF(2, 0), nullptr);
  EXPECT_EQ(p->GetSFCount(-1), 0);
}

TEST_F(ContactOther, ASurfaceBeforeAnyListNumberIsKeptInNeither) {
  auto c = NewContact(-1);
  // Both surfaces read without error, the first with no list chosen and the second with list 7,
  // which does not exist. They are dropped, not put into a list by default.
  EXPECT_EQ(Read(*c, "type=parametric; reverse=true;\n  with parsf;\n  tag=x;\n  with localend;\n"
                     "  sf_index=7;\n  with parsf;\n  tag=y;\n  with localend;\n"),
            0);
  auto* p = dynamic_cast<TContParametric*>(c->CFrcData());
  EXPECT_EQ(p->GetSFCount(0), 0);
  EXPECT_EQ(p->GetSFCount(1), 0);
  EXPECT_EQ(Read(*c, "sf_index=one;\n"), 1);
}

TEST_F(ContactOther, ACopyGrowsItsListsAndCopiesEverySurface) {
  auto src = NewContact(ckParametric);
  auto* s = dynamic_cast<TContParametric*>(src->CFrcData());
  // A contact made in code starts with one surface in each list, unlike one read with a type line.
  ASSERT_EQ(s->GetSFCount(0), 1);
  ASSERT_EQ(s->GetSFCount(1), 1);
  // Without a type line nothing is emptied, so b and c are appended to the surface already there
  // and list 1 ends up with three.
  EXPECT_EQ(Read(*src, "sf_index=1;\n  with parsf;\n  tag=b;\n  with parsf;\n  tag=c;\n  with localend;\n"), 0);
  static_cast<TFakeSurface*>(s->GetSF(0, 0))->Tag = "a";
  static_cast<TFakeSurface*>(s->GetSF(1, 0))->Tag = "z";
  ASSERT_EQ(Tags(*s, 0), "a/1;b/1;c/1;");
  auto copy = NewContact(ckParametric);
  auto* d = dynamic_cast<TContParametric*>(copy->CFrcData());
  copy->ElAssign(src.get(), false);
  // Fetched again after ElAssign, so the checks do not depend on the old data object still being
  // the current one.
  d = dynamic_cast<TContParametric*>(copy->CFrcData());
  EXPECT_EQ(Tags(*d, 0), "a/1;b/1;c/1;");
  EXPECT_EQ(Tags(*d, 1), "z/2;");
  // Each fake counts from 0 and its ElAssign leaves the count alone, so a positive number means
  // that the copy's own surface was refreshed.
  for (int i = 0; i < 3; ++i) EXPECT_GT(static_cast<TFakeSurface*>(d->GetSF(0, i))->Refreshed, 0);
  // A longer list is cut to the source's length: a copy of a contact with
  // one surface per list has one, and saves as its source does.
  auto small = NewContact(ckParametric);
  auto* m = dynamic_cast<TContParametric*>(small->CFrcData());
  static_cast<TFakeSurface*>(m->GetSF(0, 0))->Tag = "m";
  copy->ElAssign(small.get(), false);
  d = dynamic_cast<TContParametric*>(copy->CFrcData());
  EXPECT_EQ(Tags(*d, 0), "m/1;");
  // The tag "z" from the earlier copy is overwritten by the source's empty one, while the list
  // number 2 stays.
  EXPECT_EQ(Tags(*d, 1), "/2;");
  EXPECT_EQ(Saved(*d), Saved(*m));
}

TEST_F(ContactOther, ParametricElementsOfTheBodiesPictures) {
  Picture({{"plate", 0}, {"skin", 6}, {"hull", 6}});
  Picture({{"box", 2}});
  // Body A gets the picture with two parametric elements, B the one with none.
  A->SetGOIndex(0);
  B->SetGOIndex(1);
  auto c = NewContact(ckParametric);
  auto* p = dynamic_cast<TContParametric*>(c->CFrcData());
  EXPECT_TRUE(p->GetCanRef(1));
  EXPECT_FALSE(p->GetCanRef(2));  // no parametric element
  EXPECT_FALSE(p->GetCanRef(3));
  auto names = p->GetGERefList(1);
  ASSERT_NE(names, nullptr);
  // Only "skin" and "hull" are offered; "plate" is of another kind and is left out of the count.
  ASSERT_EQ(names->Count(), 2);
  EXPECT_EQ((*names)[0], "skin");
  EXPECT_EQ((*names)[1], "hull");
  EXPECT_EQ(p->GetGERefList(2), nullptr);
  // The index counts within the filtered list: 1 is "hull", although "skin" stands at position 1
  // of the picture.
  EXPECT_EQ(p->GetGEByIndex(1, 1)->Name(), "hull");
  EXPECT_EQ(p->GetGEByIndex(1, 2)->Name(), "skin");  // past the end: the first
  EXPECT_EQ(p->GetGEByIndex(1, -1), nullptr);
  EXPECT_EQ(p->GetGEByIndex(2, 0), nullptr);
  // The ground body never offers its picture.
  Base0.SetGOIndex(0);
  // Makes sure the ground body really holds the picture with parametric elements; otherwise the
  // refusal below could come from a missing picture and prove nothing.
  ASSERT_EQ(Base0.GOIndex(), 0);
  c->SetBody2(&Base0);
  EXPECT_FALSE(p->GetCanRef(2));
  EXPECT_EQ(p->GetGERefList(2), nullptr);
  // Base0 is not made by this test, so its picture index is put back.
  Base0.SetGOIndex(-1);
  // A body without picture neither.
  A->SetGOIndex(-1);
  EXPECT_FALSE(p->GetCanRef(1));
}

TEST_F(ContactOther, KeysOfOtherKindsAreRefused) {
  auto s = NewContact(ckSphereSphere);
  // The values are well formed, so code 3 can only be about the key. Among them are keys that
  // other kinds do read, such as pointx of the point and curve and sf_index of the surfaces.
  for (const char* key : {"zsx=1;\n", "pointx=1;\n", "sf_index=1;\n", "curve=\"x\";\n", "sx=1;\n"})
    EXPECT_EQ(Read(*s, key), 3) << key;
  auto p = NewContact(ckPointCurve);
  for (const char* key : {"s1x=1;\n", "internal=true;\n", "z(x,y)=p1;\n"}) EXPECT_EQ(Read(*p, key), 3) << key;
  auto q = NewContact(ckParametric);
  EXPECT_EQ(Read(*q, "pointx=1;\n"), 3);
}

}  // namespace

