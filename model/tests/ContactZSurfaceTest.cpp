// Z-surface contact data: the surface given by an expression, an external
// routine or a polygonal graphic object, the sphere and circle of body 1,
// the point set against the surface; their records, copies, renames, checks
// and the compiled surface with its derivatives.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

// A graphic element standing for one of the graphics layer, of a kind.
class TKindGE : public TBasicElement {
 public:
  TKindGE(TObject* Owner, int K) : TBasicElement(Owner), Kind(K) {}
  int Kind;
};

// A picture of elements of given kinds.
class TKindGO : public TModelGraphicObject {
 public:
  TKindGO(TObject* Owner, std::vector<int> Kinds) : TModelGraphicObject(Owner) {
    // The elements get no owner: the picture's vector of unique_ptr holds them and frees them with
    // the picture.
    for (int k : Kinds) Elements.push_back(std::make_unique<TKindGE>(nullptr, k));
  }
  int32_t GECount() const override { return int32_t(Elements.size()); }
  // There is no range check: i must lie in 0..GECount()-1.
  TBasicElement* GetGE(int32_t i) const override { return Elements[size_t(i)].get(); }
  bool NeedRecalcZSurfaces() const override { return NeedRecalc; }
  std::vector<std::unique_ptr<TKindGE>> Elements;
  // Switched by a test to make the picture report that its surface data must be recalculated.
  bool NeedRecalc = false;
};

// Fixture with a model of two bodies, one identifier and pictures made on demand, in which the
// hook that tells an element's kind is replaced by a fake. The tests set up a Z-surface contact in
// code or from record text and compare its fields, saved lines, check lines and compiled surface.
class ContactZSurface : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The function table is emptied before it is filled, so a test does not depend on what an
    // earlier one left there.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // The hooks are global, so the old set is kept here and put back in TearDown; without that,
    // later suites would ask the fake for element kinds.
    fOldServices = ZSurfacePictureServices;
    // Gives -1 for a null pointer as well as for an element of another class, since the
    // dynamic_cast is null in both cases.
    ZSurfacePictureServices.ElementKind = [](const TBasicElement* ge) {
      auto* k = dynamic_cast<const TKindGE*>(ge);
      return k ? k->Kind : -1;
    };
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    // With h = 0.2 the text 2*h gives 0.4, and a surface ending in "+ h" is lifted by 0.2.
    Model.IdentifierList->AddIdentifier("h", 0.2, true, posLast, "");
  }
  void TearDown() override {
    ZSurfacePictureServices = fOldServices;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  TKindGO* Picture(std::vector<int> Kinds) {
    auto* g = new TKindGO(&Model, std::move(Kinds));
    Model.GOList.Add(g);
    // The index is taken after Add, so pictures are numbered 0, 1 and so on in the order of the
    // calls. The polygon index of a surface refers to this number.
    g->IndexInList = Model.GOList.Count() - 1;
    return g;
  }
  // Kind -1 leaves the choice of the data to the type line of a record or to the source of a copy.
  // The contact owns the data that CFrcData() returns.
  std::unique_ptr<TContFrc> NewContact(int32_t Kind, const std::string& Name = "C") {
    auto c = std::make_unique<TContFrc>(&Model);
    c->SetName(Name);
    c->SetBody1(A);
    c->SetBody2(B);
    c->SetElementType(Kind);
    return c;
  }
  // The record as the model reads it: the header is taken by the model.
  static int Read(TContFrc& Element, const std::string& Text) {
    // The result is the reader's code: 0 for success, 1 for a malformed number, 3 for a key this
    // kind does not take, 12 for a surface expression that does not parse.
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
  // The name "C" passed here is the one that Line() builds into the expected text; the two must
  // stay in step.
  static std::string Checks(TBasicElement& Element) {
    TStringList lines;
    Element.Verify(lines, "C", &Element);
    return Joined(lines);
  }
  // Builds one expected check line from the numbers of its label and text, line break included, so
  // several lines can be added up in the order in which they are reported.
  static std::string Line(int Label, int Text) {
    return base::LocalisedLabel(Label) + ": C - " + base::LocalisedStrings(Text) + "\n";
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  TZSurfacePictureServices fOldServices;
};

// ---------------------------------------------------------------- the surface description

TEST_F(ContactZSurface, ANewFunctionKindEmptiesTheTextAndTheSameKindKeepsIt) {
  for (int32_t kind : {ckZPoints, ckZSphere, ckZCircle}) {
    auto c = NewContact(kind);
    // ZSurfaceOf reaches the surface description of all three kinds, so one loop can cover them.
    TZSurfaceFunction* s = ZSurfaceOf(c->CFrcData());
    ASSERT_NE(s, nullptr) << kind;
    EXPECT_EQ(s->FunctionDescription(), fdExpression);
    EXPECT_EQ(s->PolyGOIndex(), -1);
    s->SetContactFunction("0.1*p1");
    // Setting the kind that is already set must not touch the text; only a real change empties it.
    // Code that sets both therefore has to set the kind first and the text second.
    s->SetFunctionDescription(fdExpression);
    EXPECT_EQ(s->ContactFunction(), "0.1*p1");
    s->SetFunctionDescription(fdPolyGO);
    EXPECT_EQ(s->ContactFunction(), "");
    EXPECT_EQ(s->FunctionDescription(), fdPolyGO);
  }
}

TEST_F(ContactZSurface, APolygonIndexOutsideTheListStoresMinusOne) {
  Picture({0});
  Picture({0});
  auto c = NewContact(ckZSphere);
  auto* z = dynamic_cast<TZContact*>(c->CFrcData());
  ASSERT_NE(z, nullptr);
  // A valid index comes first, so the -1 after the next call is a change and not just the starting
  // value. With two pictures 0 and 1 are valid.
  z->SetPolyGOIndex(1);
  EXPECT_EQ(z->PolyGOIndex(), 1);
  z->SetPolyGOIndex(2);  // one past the last
  EXPECT_EQ(z->PolyGOIndex(), -1);
  // Back to a valid index, so that the -1 below comes from the -5 and is not left over from the
  // call before.
  z->SetPolyGOIndex(0);
  z->SetPolyGOIndex(-5);
  EXPECT_EQ(z->PolyGOIndex(), -1);
  // Without an owner model no index holds.
  TZContact loose(nullptr);
  loose.SetPolyGOIndex(0);
  EXPECT_EQ(loose.PolyGOIndex(), -1);
}

// sin(p1)*p2 compiles to the function and its two derivatives.
TEST_F(ContactZSurface, TheCompiledSurfaceGivesTheFunctionAndItsDerivatives) {
  auto c = NewContact(ckZSphere);
  auto* z = dynamic_cast<TZContact*>(c->CFrcData());
  z->SetContactFunction("sin(p1)*p2 + h");
  // The text must be set before this call, which compiles what is there at the time.
  z->InitRapidParser();
  ASSERT_NE(z->Surface.EvaluatorList, nullptr);
  // Three evaluators: 0 is the function, 1 its derivative by p1 and 2 its derivative by p2.
  ASSERT_EQ(z->Surface.EvaluatorList->Count(), 3);
  // For x = 2, y = 0.5 the function is sin(2)*0.5 + 0.2 = 0.6546, the derivatives are cos(2)*0.5 =
  // -0.2081 and sin(2) = 0.9093. The constant h drops out of both derivatives.
  for (auto [x, y] : {std::pair{0.3, -1.7}, std::pair{2.0, 0.5}, std::pair{-1.2, 3.0}}) {
    EXPECT_NEAR(z->Surface.Evaluate(0, x, y), std::sin(x) * y + 0.2, 1e-12);
    EXPECT_NEAR(z->Surface.Evaluate(1, x, y), std::cos(x) * y, 1e-12);
    EXPECT_NEAR(z->Surface.Evaluate(2, x, y), std::sin(x), 1e-12);
  }
  // The simulation writes the variables itself.
  z->Surface.CurrentP1 = 1;
  z->Surface.CurrentP2 = 2;
  // The evaluator reads the two variables set above: sin(1)*2 + 0.2 = 1.8829. No x and y are
  // passed, so forgetting to set them would give the value of an earlier point.
  EXPECT_NEAR(z->Surface.EvaluatorList->GetEvaluate(0), std::sin(1.0) * 2 + 0.2, 1e-12);
  // Other kinds compile nothing.
  auto p = NewContact(ckZPoints);
  auto* zp = dynamic_cast<TContZPoints*>(p->CFrcData());
  // The kind goes first, because changing it would empty a name set before.
  zp->SetFunctionDescription(fdExternal);
  zp->SetContactFunction("terrain");
  zp->InitRapidParser();
  // The list stays null for an external surface, so code using it must look at the kind or the
  // pointer first.
  EXPECT_EQ(zp->Surface.EvaluatorList, nullptr);
}

// ---------------------------------------------------------------- records

TEST_F(ContactZSurface, ASphereRecordReadsAndSavesItsLines) {
  auto c = NewContact(-1);
  // The record starts with its header keys, has lines of the general contact data before those of
  // the surface, and gives cftype a word that is no number.
  const std::string record =
      "type=z_sphere; bd1=\"A\"; bd2=\"B\"; reverse=true;\n"
      "  f=0.2; cstiff=2e6;\n"
      "  functiontype=expression;   z(x,y)=0.1*sin(p1)*cos(p2)+h;\n"
      "  normaldirection=0; cftype=whatever;\n"
      "  zsx=0.1; zsy=; zsz=h; zsr=0.25;\n";
  EXPECT_EQ(Read(*c, record), 0);
  auto* z = dynamic_cast<TContZSphere*>(c->CFrcData());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->ContactFunction(), "0.1*sin(p1)*cos(p2)+h");
  // The value 0 in the record stands for ndCircle, and the same 0 is written back below.
  EXPECT_EQ(z->NormalDirection(), ndCircle);
  EXPECT_EQ(z->GetCenterPoint(3), "h");
  EXPECT_DOUBLE_EQ(z->nCenterPoint[3], 0.2);
  EXPECT_DOUBLE_EQ(z->nRadius, 0.25);
  const std::string saved = Saved(*z);
  // The cftype line is accepted on reading but not written: the normal direction is followed at
  // once by the sphere's line. The empty zsy stays empty.
  EXPECT_NE(saved.find("\n    \n  functiontype=expression;   z(x,y)=0.1*sin(p1)*cos(p2)+h; \n"
                       "  normaldirection=0;\n    zsx=0.1; zsy=; zsz=h; zsr=0.25; \n"),
            std::string::npos)
      << saved;
}

TEST_F(ContactZSurface, EachFunctionKindWritesItsOwnKey) {
  // Two pictures are needed for polygoindex=1 to be a valid index; with one it would be stored as
  // -1.
  Picture({0});
  Picture({13});
  auto c = NewContact(ckZPoints);
  auto* p = dynamic_cast<TContZPoints*>(c->CFrcData());
  // The word for the function kind is read in any case of letters, here in capitals, and written
  // back in small ones.
  EXPECT_EQ(Read(*c, "functiontype=POLYGO; polygoindex=1;\n"), 0);
  EXPECT_EQ(p->FunctionDescription(), fdPolyGO);
  EXPECT_EQ(p->PolyGOIndex(), 1);
  EXPECT_NE(Saved(*p).find("\n  functiontype=polygo;   polygoindex=1; \n"), std::string::npos);
  // The functiontype key has to come before functionname: the change of kind empties the text, and
  // a name read earlier would be lost.
  EXPECT_EQ(Read(*c, "functiontype=external; functionname=Road_Profile;\n"), 0);
  EXPECT_EQ(p->FunctionDescription(), fdExternal);
  EXPECT_EQ(p->ContactFunction(), "Road_Profile");
  EXPECT_NE(Saved(*p).find("\n  functiontype=external;   functionname=Road_Profile; \n"), std::string::npos);
  // "expression" is the default word and changes nothing once another kind
  // is set.
  EXPECT_EQ(Read(*c, "functiontype=expression;\n"), 0);
  EXPECT_EQ(p->FunctionDescription(), fdExternal);
  // The point set refuses what only the sphere and circle read.
  EXPECT_EQ(Read(*c, "cftype=1;\n"), 3);
  EXPECT_EQ(Read(*c, "normaldirection=0;\n"), 3);
}

TEST_F(ContactZSurface, AnUnknownIdentifierInTheSurfaceIsError12AndTheTextStays) {
  auto c = NewContact(ckZCircle);
  auto* z = dynamic_cast<TContZCircle*>(c->CFrcData());
  // Counted before reading, to show below that a failed expression does not leave its unknown
  // name, nor p1, in the model's list.
  const int identifiers = Model.IdentifierList->Count();
  // The text is stored even though the code is 12, so a wrong expression can still be shown and
  // corrected.
  EXPECT_EQ(Read(*c, "z(x,y)=p1*nosuchname;\n"), 12);
  EXPECT_EQ(z->ContactFunction(), "p1*nosuchname");
  EXPECT_EQ(Model.IdentifierList->Count(), identifiers);
  // p1, p2 and the model's identifiers are known.
  EXPECT_EQ(Read(*c, "z(x,y)=h*p1*p1 - p2;\n"), 0);
  // An unbalanced bracket gives the same code as an unknown name, and the text is kept again.
  EXPECT_EQ(Read(*c, "z(x,y)=(p1;\n"), 12);
  EXPECT_EQ(z->ContactFunction(), "(p1");
  // The external name is not checked.
  EXPECT_EQ(Read(*c, "functionname=anything at all;\n"), 0);
}

TEST_F(ContactZSurface, BadNumbersAndKeysOfOtherKindsAreRefused) {
  // With this picture index 0 would be valid, so the -1 found below is not due to an empty list.
  Picture({0});
  auto c = NewContact(ckZCircle);
  auto* z = dynamic_cast<TContZCircle*>(c->CFrcData());
  EXPECT_EQ(Read(*c, "polygoindex=abc;\n"), 1);
  EXPECT_EQ(z->PolyGOIndex(), -1);
  // The digits are fine but the number does not fit 32 bits; that counts as malformed too.
  EXPECT_EQ(Read(*c, "polygoindex=99999999999999;\n"), 1);
  // A well-formed number outside the list is no read error: it passes with 0, and the setter
  // stores -1.
  EXPECT_EQ(Read(*c, "polygoindex=-7;\n"), 0);
  EXPECT_EQ(z->PolyGOIndex(), -1);
  // Two decimal points make this no real number.
  EXPECT_EQ(Read(*c, "zcircle_ex=1.5.2;\n"), 1);
  EXPECT_EQ(Read(*c, "normaldirection=x;\n"), 1);
  // Keys of the sphere pair, the plane and the point set.
  for (const char* key : {"s1x=1;\n", "px=1;\n", "points={ 0 0 0 };\n", "sf_index=1;\n", "pointx=1;\n"})
    EXPECT_EQ(Read(*c, key), 3) << key;
  // The sphere reads no circle normal.
  auto s = NewContact(ckZSphere);
  EXPECT_EQ(Read(*s, "zcircle_ez=1;\n"), 3);
}

TEST_F(ContactZSurface, TheCircleNormalIsStoredAsGivenAndWrittenAsAReal) {
  auto c = NewContact(-1);
  // Without the reset by the type keyword, the constructor's x = 1 would remain and the normal
  // would be (1, 0, 5). The length 5 is kept as well: nothing is normalised on reading.
  EXPECT_EQ(Read(*c, "type=z_circle; zcircle_ez=5;\n"), 0);
  auto* z = dynamic_cast<TContZCircle*>(c->CFrcData());
  // The keyword resets the normal, so only the given component stays.
  EXPECT_EQ(z->CircleNormal(), TVector3(0, 0, 5));
  const std::string saved = Saved(*z);
  // A zero component is written as a plain 0, the other as a real with a leading blank and a
  // trailing point, " 5.".
  EXPECT_NE(saved.find("\n    zcircle_ex=0; zcircle_ey=0; zcircle_ez= 5.; \n"), std::string::npos) << saved;
  // A new circle (made in code) keeps the constructor's normal.
  auto d = NewContact(ckZCircle);
  EXPECT_EQ(dynamic_cast<TContZCircle*>(d->CFrcData())->CircleNormal(), TVector3(1, 0, 0));
}

TEST_F(ContactZSurface, ACopyTakesTheSurfaceShapeAndMaterials) {
  Picture({0});
  auto c = NewContact(ckZCircle);
  auto* z = dynamic_cast<TContZCircle*>(c->CFrcData());
  // The kind is set before the index, the order in which a record gives them, and the picture made
  // above keeps index 0 valid.
  z->SetFunctionDescription(fdPolyGO);
  z->SetPolyGOIndex(0);
  z->SetNormalDirection(ndCircle);
  z->SetCenterPoint(2, "h");
  z->SetRadius("2*h");
  z->SetCircleNormal(TVector3(0, 1, 0));
  z->f = "0.7";
  auto copy = NewContact(-1);
  // The target has no kind of its own; ElAssign must bring the source's, or the cast below gives
  // null.
  copy->ElAssign(c.get(), false);
  auto* y = dynamic_cast<TContZCircle*>(copy->CFrcData());
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->FunctionDescription(), fdPolyGO);
  EXPECT_EQ(y->PolyGOIndex(), 0);
  EXPECT_EQ(y->NormalDirection(), ndCircle);
  EXPECT_EQ(y->GetCenterPoint(2), "h");
  // The copy has the evaluated number too, 2*0.2 = 0.4, and not just the text "2*h".
  EXPECT_DOUBLE_EQ(y->nRadius, 0.4);
  EXPECT_EQ(y->CircleNormal(), TVector3(0, 1, 0));
  EXPECT_EQ(y->f, "0.7");
  EXPECT_EQ(Saved(*y), Saved(*z));

  auto p = NewContact(ckZPoints);
  auto* zp = dynamic_cast<TContZPoints*>(p->CFrcData());
  zp->SetContactMaterialForPoints("rubber");
  EXPECT_TRUE(zp->ContactMaterialsWasChanged());
  // Cleared by hand so that the next call starts from false: setting the same name again must not
  // raise the flag, while a different name does.
  zp->SetContactMaterialsWasChanged(false);
  zp->SetContactMaterialForPoints("rubber");
  EXPECT_FALSE(zp->ContactMaterialsWasChanged());
  zp->SetContactMaterialForZSurface("gravel");
  EXPECT_TRUE(zp->ContactMaterialsWasChanged());
  zp->SetContactFunction("h*p1");
  auto q = NewContact(-1);
  q->ElAssign(p.get(), false);
  auto* zq = dynamic_cast<TContZPoints*>(q->CFrcData());
  EXPECT_EQ(zq->ContactMaterialForPoints(), "rubber");
  EXPECT_EQ(zq->ContactMaterialForZSurface(), "gravel");
  // The copy also reports changed materials, so whoever acts on the flag will do so for the copy.
  EXPECT_TRUE(zq->ContactMaterialsWasChanged());
  EXPECT_EQ(zq->ContactFunction(), "h*p1");
  // The materials are not part of the record.
  EXPECT_EQ(Saved(*zq).find("rubber"), std::string::npos);
}

TEST_F(ContactZSurface, RenamingReachesTheFunctionOnlyWhenItIsAnExpression) {
  auto c = NewContact(ckZSphere);
  auto* z = dynamic_cast<TContZSphere*>(c->CFrcData());
  z->SetContactFunction("h*p1");
  z->SetRadius("h");
  z->SetCenterPoint(1, "2*h");
  z->cStiff = "h";
  // Four texts hold h once each: the surface function, the radius, the centre's x and the
  // stiffness.
  EXPECT_EQ(z->ReplaceIdentifier("h", "k"), 4);
  EXPECT_EQ(z->ContactFunction(), "k*p1");
  // This empties the function text, so it is set again as an external name in the next line.
  z->SetFunctionDescription(fdExternal);
  z->SetContactFunction("k");
  // Radius, centre and stiffness still count, which makes 3. The routine's name "k" is not an
  // identifier of the model and must not change with one.
  EXPECT_EQ(z->ReplaceIdentifier("k", "m"), 3);
  EXPECT_EQ(z->ContactFunction(), "k");
  auto p = NewContact(ckZPoints);
  auto* zp = dynamic_cast<TContZPoints*>(p->CFrcData());
  zp->SetContactFunction("h + h*p2");
  zp->Clearance = "h";
  // Occurrences are counted, not fields: two in "h + h*p2" and one in the clearance.
  EXPECT_EQ(zp->ReplaceIdentifier("h", "k"), 3);
  EXPECT_EQ(zp->ContactFunction(), "k + k*p2");
}

TEST_F(ContactZSurface, SwitchingCloseContactAlsoSwitchesTheAutomaticNormalOff) {
  auto c = NewContact(ckZPoints);
  auto* p = dynamic_cast<TContZPoints*>(c->CFrcData());
  p->SetAutoNormal(true);
  p->SetCloseContact(true);
  EXPECT_TRUE(p->CloseContact());
  EXPECT_FALSE(p->AutoNormal());
  // Turned on again first, because the next call must switch it off although it sets close contact
  // to false: the setter does so for either value.
  p->SetAutoNormal(true);
  p->SetCloseContact(false);
  EXPECT_FALSE(p->AutoNormal());
  // Locking clears close contact through the same setter.
  p->SetCloseContact(true);
  // Set after close contact, since the close contact setter would have switched it off; both are
  // on when locking is set.
  p->SetAutoNormal(true);
  p->SetLockingContact(true);
  EXPECT_FALSE(p->CloseContact());
  EXPECT_FALSE(p->AutoNormal());
}

// ---------------------------------------------------------------- checks

TEST_F(ContactZSurface, ExpressionAndExternalSurfacesNeedATextAndSymbolicEquations) {
  auto c = NewContact(ckZSphere);
  auto* z = dynamic_cast<TZContact*>(c->CFrcData());
  EXPECT_EQ(Checks(*z), Line(272, 249));
  // Blanks alone count as no text.
  z->SetContactFunction("  ");
  EXPECT_EQ(Checks(*z), Line(272, 249));
  z->SetContactFunction("p1");
  EXPECT_EQ(Checks(*z), "");
  // The change of kind drops "p1", so the missing text is reported again, this time together with
  // the missing symbolic equations.
  z->SetFunctionDescription(fdExternal);
  Model.EquationSymbolic = false;
  EXPECT_EQ(Checks(*z), Line(272, 1604) + Line(272, 249));
  z->SetContactFunction("road");
  EXPECT_EQ(Checks(*z), Line(272, 1604));
  Model.EquationSymbolic = true;
  EXPECT_EQ(Checks(*z), "");
  // Any other kind checks nothing more.
  z->SetFunctionDescription(3);
  // The change of kind has emptied the text, and still no line is given.
  EXPECT_EQ(Checks(*z), "");
}

TEST_F(ContactZSurface, APolygonalSurfaceNeedsAnObjectWithElements) {
  Picture({});
  auto c = NewContact(ckZSphere);
  auto* z = dynamic_cast<TZContact*>(c->CFrcData());
  z->SetFunctionDescription(fdPolyGO);
  // The index is still -1 here; no object chosen and an object without elements give the same
  // line.
  EXPECT_EQ(Checks(*z), Line(272, 249));
  z->SetPolyGOIndex(0);
  // Confirms that the index was accepted, so the line below is due to the empty picture.
  ASSERT_EQ(z->PolyGOIndex(), 0);
  EXPECT_EQ(Checks(*z), Line(272, 249));
}

// An ellipse among the elements gives one line however many there are.
TEST_F(ContactZSurface, UnsuitableElementsGiveOneLine) {
  // Three elements of kind 1 and one of kind 6 are what the second picture does not have; kinds 0
  // and 2 occur in both and so cannot cause the line.
  Picture({0, 1, 2, 1, 6, 1});
  Picture({0, 2, 4, 5, 8, 13});
  for (int32_t kind : {ckZPoints, ckZSphere, ckZCircle}) {
    auto c = NewContact(kind);
    TZSurfaceFunction* s = ZSurfaceOf(c->CFrcData());
    s->SetFunctionDescription(fdPolyGO);
    // The surface description is handed the contact data along with the index, which is checked
    // against the model's list of pictures.
    s->SetPolyGOIndex(c->CFrcData(), 0);
    const std::string checks = Checks(*c->CFrcData());
    const std::string line = Line(272, 1500);
    // The line is searched for instead of comparing the whole text, because a kind may add lines
    // of its own.
    const size_t at = checks.find(line);
    ASSERT_NE(at, std::string::npos) << kind << checks;
    // A second search from just behind the first hit shows that the line is not repeated.
    EXPECT_EQ(checks.find(line, at + 1), std::string::npos) << kind;
    s->SetPolyGOIndex(c->CFrcData(), 1);
    EXPECT_EQ(Checks(*c->CFrcData()).find(line), std::string::npos) << kind;
  }
}

// The object size matters to the sphere and the circle only; the data to
// recalculate is a warning.
TEST_F(ContactZSurface, ObjectSizeAndRecalculationLines) {
  TKindGO* go = Picture({0});
  Model.SetObjectSize(2);
  ASSERT_EQ(Model.ObjectSize(), 2.0);
  auto sphere = NewContact(ckZSphere);
  auto* z = dynamic_cast<TZContact*>(sphere->CFrcData());
  z->SetFunctionDescription(fdPolyGO);
  z->SetPolyGOIndex(0);
  // Text 2096 has a place for a value; the size 2 appears in it without decimals.
  const std::string size = base::LocalisedLabel(272) + ": C - " + expr::LocalisedText(2096, "2") + "\n";
  EXPECT_EQ(Checks(*z), size);
  go->NeedRecalc = true;
  // The size line comes first and the recalculation line, under label 271, second.
  EXPECT_EQ(Checks(*z), size + Line(271, 1506));

  auto points = NewContact(ckZPoints);
  auto* p = dynamic_cast<TContZPoints*>(points->CFrcData());
  // The set gets one point, so that the exact comparisons below are about the surface alone.
  p->Points.Add(new TZQ3DPoint(&Model));
  p->SetFunctionDescription(fdPolyGO);
  p->SetPolyGOIndex(0);
  EXPECT_EQ(Checks(*p), Line(271, 1506));
  go->NeedRecalc = false;
  // The picture is asked again at each check, so the line goes as soon as the flag is cleared.
  EXPECT_EQ(Checks(*p), "");
}

TEST_F(ContactZSurface, AZeroCircleNormalIsReported) {
  auto c = NewContact(ckZCircle);
  auto* z = dynamic_cast<TContZCircle*>(c->CFrcData());
  // The text "0" is a valid surface, the plane z = 0, so no line about a missing text mixes with
  // those on the normal.
  z->SetContactFunction("0");
  EXPECT_EQ(Checks(*z), "");
  // A tolerance is used, not an exact zero: this vector is about 1.4e-13 long and is reported as
  // zero.
  z->SetCircleNormal(TVector3(1e-13, -1e-13, 0));
  EXPECT_EQ(Checks(*z), Line(272, 230));
  // Component 2 is y. With 1e-11 in it the normal is accepted, so the limit lies between the two
  // lengths.
  z->SetCircleNormalComponent(2, 1e-11);
  EXPECT_EQ(Checks(*z), "");
}

}  // namespace
