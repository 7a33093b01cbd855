// The contact force element: its record (kind keyword and its resets, body
// exchange without "reverse=true", refused keys), the kind change and its
// data object, copies, verification and the defaults of a drop.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

// Fixture for single contact elements between bodies A and B of one model. It sets up the string
// table, the function table and the parser that record reading and expression checks use, and
// collects reader error codes in ReadErrors. Elements are locals of the tests, so they are
// destroyed before Model, which they point to.
class ContactForceTest : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The function table is emptied and filled again before the parser is created, so that no test
    // depends on what an earlier one left behind.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // The new hook writes to a member of this fixture, so TearDown must restore the old one before
    // the fixture goes away.
    OldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { ReadErrors.push_back(Code); };
  }
  void TearDown() override {
    base::ReadErrorHook = OldErrorHook;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // The record as the model object reads it: the header is taken by the
  // model, the rest by the element. The reader's error code.
  static int Read(TContFrc& Element, const std::string& Text) {
    std::string rest = Text;
    // Cuts everything up to and including the first semicolon after "with cfrc". From "  with
    // cfrc; name=..." there remains " name=...", so both hand-written records and the output of
    // Saved() can be passed. Text without the header goes through unchanged.
    const size_t head = rest.find("with cfrc");
    if (head != std::string::npos) rest.erase(0, rest.find(';', head) + 1);
    // The closing "with end;" is added here, because the record texts in the tests do not carry
    // one.
    auto reader = base::TReadUtil::CreateFromString(rest + "with end;\n");
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  static std::string Saved(TBasicElement& Element) {
    TStringList lines;
    Element.Save(lines);
    return Joined(lines);
  }
  // Name and bodies are set before the kind. The data object is created by the kind change, so the
  // tests also see whether it picks up a name that was already there.
  std::unique_ptr<TContFrc> NewContact(int32_t Kind, const std::string& Name = "C") {
    auto c = std::make_unique<TContFrc>(&Model);
    c->SetName(Name);
    c->SetBody1(A);
    c->SetBody2(B);
    c->SetElementType(Kind);
    return c;
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  base::TReadErrorProc OldErrorHook;
  std::vector<int32_t> ReadErrors;
};

// Builds the expected verification message: label 272, a colon, the element name, a dash and
// localised string N. The text is looked up in the loaded string table, so the tests do not repeat
// its wording.
std::string Error(const std::string& Name, int N) {
  return base::LocalisedLabel(272) + ": " + Name + " - " + base::LocalisedStrings(N);
}

// ---------------------------------------------------------------- construction and kinds

TEST_F(ContactForceTest, ANewElementHasNoKindNoDataAndTheContactFileExtension) {
  TContFrc c(&Model);
  EXPECT_EQ(c.ElementType(), -1);
  EXPECT_EQ(c.CFrcData(), nullptr);
  EXPECT_TRUE(c.CanCopy);
  EXPECT_EQ(c.BasicElementType, numerics::etCFrc);
  EXPECT_EQ(c.ComponentFileExt, "cfrc");
  EXPECT_FALSE(c.ReverseBodySequence);
  EXPECT_FALSE(c.NeedToForcedUpdateGO);
}

TEST_F(ContactForceTest, EachKindBuildsItsDataClassNamedAndParentedByTheElement) {
  struct Case {
    int32_t Kind;
    const TClass* Class;
  };
  // The last four rows are kinds without a data class. For them the element still keeps the kind
  // number it was given, while CFrcData() stays null.
  const Case cases[] = {{ckPlanePoint, TContPlanePoint::StaticClass()},
                        {ckPlaneSphere, TContPlaneSphere::StaticClass()},
                        {ckPlaneCircle, TContPlaneCircle::StaticClass()},
                        {ckCylinderCircle, TContCylinderCircle::StaticClass()},
                        {ckPointsCylinder, TContPointsCylinder::StaticClass()},
                        {-1, nullptr},
                        {10, nullptr},
                        {14, nullptr},
                        {-7, nullptr}};
  for (const Case& k : cases) {
    auto c = NewContact(k.Kind, "Touch");
    SCOPED_TRACE(k.Kind);
    EXPECT_EQ(c->ElementType(), k.Kind);
    if (!k.Class) {
      EXPECT_EQ(c->CFrcData(), nullptr);
      // Without data there is nothing further to check, and the calls below would go through a
      // null pointer.
      continue;
    }
    ASSERT_NE(c->CFrcData(), nullptr);
    EXPECT_EQ(c->CFrcData()->ClassType(), k.Class);
    EXPECT_EQ(c->CFrcData()->Name(), "Touch");
    EXPECT_EQ(c->CFrcData()->BasicOwner(), c.get());
    EXPECT_EQ(c->ContactData()->Parent(), c.get());
    EXPECT_EQ(c->CFrcData()->ElOwner(), &Model);
  }
}

// Setting the current kind again must not rebuild the data, or the texts the user entered would be
// lost. The pointer comparison shows that it is the same object, and f keeps "0.7".
TEST_F(ContactForceTest, SettingTheSameKindKeepsTheDataAndAnotherKindStartsFromDefaults) {
  auto c = NewContact(ckPlaneSphere);
  TBasicElement* first = c->CFrcData();
  c->ContactData()->f = "0.7";
  c->SetElementType(ckPlaneSphere);
  EXPECT_EQ(c->CFrcData(), first);
  EXPECT_EQ(c->ContactData()->f, "0.7");

  // Going to another kind and back drops the edited data: f reads "0.25" again, not "0.7".
  c->SetElementType(ckZSphere);
  c->SetElementType(ckPlaneSphere);
  ASSERT_NE(c->ContactData(), nullptr);
  EXPECT_EQ(c->ContactData()->f, "0.25");
}

TEST_F(ContactForceTest, TheLawTextsHaveTheirDefaults) {
  TBasicContact d(&Model);
  EXPECT_EQ(d.f, "0.25");
  EXPECT_EQ(d.F0, "0.3");
  EXPECT_EQ(d.cStiff, "1E6");
  EXPECT_EQ(d.cDiss, "1e4");
  EXPECT_EQ(d.kRoll, "");
  EXPECT_EQ(d.kSpin, "");
  EXPECT_EQ(d.V_Stribeck, "");
  EXPECT_EQ(d.FormFactor, "1");
  EXPECT_EQ(d.DissFactor, "");
  EXPECT_EQ(d.vStar, "0.01");
  // A data object built directly on the model, without a contact element, has no parent.
  EXPECT_EQ(d.Parent(), nullptr);
}

TEST_F(ContactForceTest, NameAndOwnerPassOnToTheData) {
  auto c = NewContact(ckPlanePoint);
  c->SetName("Rim");
  EXPECT_EQ(c->CFrcData()->Name(), "Rim");
  TZQMBSObject other;
  c->SetElOwner(&other);
  EXPECT_EQ(c->CFrcData()->ElOwner(), &other);
  // The element is declared before the other model and so outlives it at the end of the test.
  // Setting the owner back keeps it from pointing to a destroyed model.
  c->SetElOwner(&Model);
}

// ---------------------------------------------------------------- records

TEST_F(ContactForceTest, ASavedRecordHasHeaderKindBodiesReverseAndTheLawLine) {
  auto c = NewContact(ckPlaneSphere, "ro\"ll");
  c->ContactData()->kRoll = "k";
  // The arguments are body number, coordinate and text: body 2, coordinate 3 gives "ro2z=h" in the
  // expected record.
  c->SetAttachmentPoint(2, 3, "h");
  const std::string expected =
      "  with cfrc; name=\"ro'll\"; type=plane_sphere; bd1=\"A\"; bd2=\"B\"; reverse=true; \n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=h; \n"
      "    f=0.25; f0=0.3; cstiff=1E6; cdiss=1e4; kroll=k; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; \n"
      "    px=; py=; pz=; ex= 1.; ey=0; ez=0; minx=; maxx=; \n"
      "    sx=; sy=; sz=; sr=0.5; \n";
  TPlaneContact* plane = dynamic_cast<TPlaneContact*>(c->CFrcData());
  // The normal is set just before saving, and its x component appears as "ex= 1." while the zero
  // components are written as "0".
  plane->SetPlaneNormal(TVector3(1, 0, 0));
  EXPECT_EQ(Saved(*c), expected);

  // In this mode the "with cfrc" header and the name are left out, and the record starts at the
  // type key.
  c->ComSaveType = true;
  const std::string component = Saved(*c);
  EXPECT_EQ(component.substr(0, component.find('\n')), "type=plane_sphere; bd1=\"A\"; bd2=\"B\"; reverse=true; ");

  auto none = NewContact(-1, "N");
  // Only the first line is compared here: an element without a kind is written as "notype" and
  // still names its bodies.
  EXPECT_EQ(Saved(*none).substr(0, Saved(*none).find('\n')),
            "  with cfrc; name=\"N\"; type=notype; bd1=\"A\"; bd2=\"B\"; reverse=true; ");
}

// Record order and element order of the bodies differ when "reverse=true" is absent: bd1="A" then
// ends up as Body2. The attachment points are not exchanged with them, so ro1x still belongs to
// point 1.
TEST_F(ContactForceTest, ARecordWithoutReverseExchangesTheBodiesAndASavedOneReadsBackUnchanged) {
  TContFrc old(&Model);
  ASSERT_EQ(Read(old, "with cfrc; name=\"Old\"; type=plane_sphere; bd1=\"A\"; bd2=\"B\"; \n"
                      "    ro1x=1; ro1y=; ro1z=; ro2x=; ro2y=2; ro2z=; \n"),
            0);
  EXPECT_EQ(old.Body1(), B);
  EXPECT_EQ(old.Body2(), A);
  EXPECT_EQ(old.GetAttachmentPoint(1, 1), "1") << "the points stay";
  EXPECT_EQ(old.GetAttachmentPoint(2, 2), "2");
  EXPECT_FALSE(old.ReverseBodySequence);

  TContFrc kept(&Model);
  // The value is given in capitals to show that its case does not matter.
  ASSERT_EQ(Read(kept, "with cfrc; name=\"New\"; type=plane_sphere; bd1=\"A\"; bd2=\"B\"; reverse=TRUE; \n"), 0);
  EXPECT_EQ(kept.Body1(), A);
  EXPECT_EQ(kept.Body2(), B);
  EXPECT_TRUE(kept.ReverseBodySequence);

  TContFrc other(&Model);
  ASSERT_EQ(Read(other, "with cfrc; name=\"X\"; type=plane_sphere; bd1=\"A\"; bd2=\"B\"; reverse=no; \n"), 0);
  EXPECT_EQ(other.Body1(), B) << "another value changes nothing";

  // Saving and reading back never exchanges.
  const std::string text = Saved(old);
  // The saved text carries "reverse=true", so B and A stay where the first reading put them.
  // Without that key each save and read would swap the bodies once more.
  TContFrc again(&Model);
  ASSERT_EQ(Read(again, text), 0);
  EXPECT_EQ(again.Body1(), B);
  EXPECT_EQ(again.Body2(), A);
  EXPECT_EQ(Saved(again), text);
}

TEST_F(ContactForceTest, TheKindWordIsLowerCasedAndUnknownWordsLeaveTheKind) {
  TContFrc caps(&Model);
  EXPECT_EQ(Read(caps, "with cfrc; name=\"P\"; type=PLANE_POINT; reverse=true; \n"), 0);
  EXPECT_EQ(caps.ElementType(), ckPlanePoint);
  EXPECT_NE(dynamic_cast<TContPlanePoint*>(caps.CFrcData()), nullptr);

  TContFrc none(&Model);
  EXPECT_EQ(Read(none, "with cfrc; name=\"N\"; type=notype; reverse=true; \n"), 0);
  EXPECT_EQ(none.ElementType(), -1);
  EXPECT_EQ(none.CFrcData(), nullptr);

  // Without data every data key is refused.
  TContFrc refused(&Model);
  // "spline" is not a known kind, so the element stays at -1 and has no data object to take the
  // key f. The reader returns code 3 and the hook is called once.
  EXPECT_EQ(Read(refused, "with cfrc; name=\"R\"; type=spline; reverse=true; \n    f=0.1; \n"), 3);
  EXPECT_EQ(refused.ElementType(), -1);
  EXPECT_EQ(ReadErrors, std::vector<int32_t>{3});
}

TEST_F(ContactForceTest, AKeyOfAnotherKindOrNoKindAtAllIsReportedWithCode3) {
  // The first two records use keys that exist, but belong to another kind: "sr" is a sphere key
  // and "circle_ex" a circle key. The last one uses a key that no kind has.
  const std::string records[] = {
      "with cfrc; name=\"P\"; type=plane_point; reverse=true; \n    sr=0.2; \n",
      "with cfrc; name=\"S\"; type=plane_sphere; reverse=true; \n    circle_ex=1; \n",
      "with cfrc; name=\"C\"; type=plane_circle; reverse=true; \n    cradius=1; \n",
      "with cfrc; name=\"U\"; type=plane_sphere; reverse=true; \n    nonsense=1; \n",
  };
  for (const std::string& r : records) {
    SCOPED_TRACE(r);
    TContFrc c(&Model);
    // The list belongs to the fixture and would otherwise still hold the code from the previous
    // record.
    ReadErrors.clear();
    EXPECT_EQ(Read(c, r), 3);
    EXPECT_EQ(ReadErrors, std::vector<int32_t>{3});
  }
}

// A record may state just the nonzero components of a normal. The type keyword therefore clears
// the normal first: with ex=1 alone the result is (1, 0, 0), with no component of a default normal
// left in it.
TEST_F(ContactForceTest, TheKindKeywordResetsTheNormalsToWhatTheRecordStates) {
  TContFrc circle(&Model);
  ASSERT_EQ(Read(circle, "with cfrc; name=\"C\"; type=plane_circle; reverse=true; \n    ez=1; circle_ex=1; \n"), 0);
  auto* c = dynamic_cast<TContPlaneCircle*>(circle.CFrcData());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PlaneNormal(), TVector3(0, 0, 1));
  EXPECT_EQ(c->CircleNormal(), TVector3(1, 0, 0));

  TContFrc sphere(&Model);
  ASSERT_EQ(Read(sphere, "with cfrc; name=\"S\"; type=plane_sphere; reverse=true; \n    ex=1; \n"), 0);
  EXPECT_EQ(dynamic_cast<TPlaneContact*>(sphere.CFrcData())->PlaneNormal(), TVector3(1, 0, 0));

  // The cylinder-circle kind keeps the constructor's normals.
  TContFrc cylinder(&Model);
  ASSERT_EQ(Read(cylinder, "with cfrc; name=\"Y\"; type=cylinder_circle; reverse=true; \n"), 0);
  auto* y = dynamic_cast<TContCylinderCircle*>(cylinder.CFrcData());
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->PlaneNormal(), TVector3(0, 0, 1));
  EXPECT_EQ(y->CircleNormal(), TVector3(1, 0, 0));

  // Points: a record without normal keys has a zero normal, which fails
  // verification.
  TContFrc points(&Model);
  ASSERT_EQ(Read(points, "with cfrc; name=\"P\"; type=points_cylinder; reverse=true; \n"), 0);
  EXPECT_EQ(dynamic_cast<TPlaneContact*>(points.CFrcData())->PlaneNormal(), TVector3(0.0));
}

TEST_F(ContactForceTest, LawKeysAreCheckedExpressionsKeptEvenWhenTheyFail) {
  TContFrc c(&Model);
  // An empty value and names the test never declares, such as mu and k, are accepted without an
  // error.
  const int err = Read(c, "with cfrc; name=\"C\"; type=plane_sphere; reverse=true; \n"
                          "    f=mu; f0=; cstiff=2*k; cdiss=1e4; kroll=a; kspin=b; vstribeck=0.1; delta=2; dissfactor=d; vstar=1e-3; \n");
  EXPECT_EQ(err, 0);
  TBasicContact* d = c.ContactData();
  EXPECT_EQ(d->f, "mu");
  EXPECT_EQ(d->F0, "");
  EXPECT_EQ(d->cStiff, "2*k");
  EXPECT_EQ(d->kRoll, "a");
  EXPECT_EQ(d->kSpin, "b");
  EXPECT_EQ(d->V_Stribeck, "0.1");
  EXPECT_EQ(d->FormFactor, "2");
  EXPECT_EQ(d->DissFactor, "d");
  EXPECT_EQ(d->vStar, "1e-3");

  TContFrc bad(&Model);
  // The unclosed bracket gives an error code, yet the text is stored as written, so a faulty
  // expression is still there to be corrected.
  EXPECT_NE(Read(bad, "with cfrc; name=\"B\"; type=plane_sphere; reverse=true; \n    cstiff=2*(; \n"), 0);
  EXPECT_EQ(bad.ContactData()->cStiff, "2*(");
}

// ---------------------------------------------------------------- copies and renames

TEST_F(ContactForceTest, ACopyHasReverseSetAndTheSourcesDataInItsOwnObject) {
  auto c = NewContact(ckPlaneCircle, "Src");
  auto* src = dynamic_cast<TContPlaneCircle*>(c->CFrcData());
  src->f = "0.9";
  src->SetRadius("r");
  src->SetCircleNormal(TVector3(0, 1, 0));
  src->SetPlanePoint(3, "-0.1");
  // ElCopy() hands a new object to the caller, and the unique_ptr takes over deleting it.
  std::unique_ptr<TBasicElement> copy(c->ElCopy());
  auto* cc = dynamic_cast<TContFrc*>(copy.get());
  ASSERT_NE(cc, nullptr);
  // The flag is set on the copy, although a newly built element starts with it cleared.
  EXPECT_TRUE(cc->ReverseBodySequence);
  EXPECT_EQ(cc->ElementType(), ckPlaneCircle);
  auto* data = dynamic_cast<TContPlaneCircle*>(cc->CFrcData());
  ASSERT_NE(data, nullptr);
  // The copy must own separate data. If both elements shared one object, a change to either would
  // show in the other.
  EXPECT_NE(static_cast<TBasicElement*>(data), c->CFrcData());
  EXPECT_EQ(data->Parent(), cc);
  EXPECT_EQ(data->f, "0.9");
  EXPECT_EQ(data->Radius(), "r");
  EXPECT_EQ(data->CircleNormal(), TVector3(0, 1, 0));
  EXPECT_EQ(data->GetPlanePoint(3), "-0.1");
  // The evaluated number is checked along with its text, so the copy is usable without a separate
  // Refresh().
  EXPECT_DOUBLE_EQ(data->nPlanePoint._[3], -0.1);
  EXPECT_EQ(cc->Body1(), A);
  EXPECT_EQ(cc->Body2(), B);
  EXPECT_EQ(Saved(*cc), Saved(*c));
}

TEST_F(ContactForceTest, RenamingAnIdentifierReachesTheLawTextsAndThePlaneLimits) {
  auto c = NewContact(ckPlaneSphere);
  auto* d = dynamic_cast<TContPlaneSphere*>(c->CFrcData());
  d->cStiff = "k*2+k";
  d->vStar = "kk";
  d->SetPlanePoint(1, "k");
  d->minX = "k";
  d->SetRadius("k/2");
  // The count is of replaced occurrences, not of changed fields: two in cStiff and one each in the
  // plane point, minX and the radius make 5. "kk" is left alone because whole identifiers are
  // matched, not parts of them.
  EXPECT_EQ(d->ReplaceIdentifier("k", "stiff"), 5);
  EXPECT_EQ(d->cStiff, "stiff*2+stiff");
  EXPECT_EQ(d->vStar, "kk");
  EXPECT_EQ(d->GetPlanePoint(1), "stiff");
  EXPECT_EQ(d->minX, "stiff");
  EXPECT_EQ(d->Radius(), "stiff/2");
}

TEST_F(ContactForceTest, ScanVisitsTheElementAndItsData) {
  auto c = NewContact(ckPlaneSphere);
  std::vector<TBasicElement*> seen;
  // The callback takes a plain info pointer, so the vector is passed through it and cast back
  // inside. The element has to be visited before its data.
  c->Scan([](TBasicElement* e, void* info) { static_cast<std::vector<TBasicElement*>*>(info)->push_back(e); }, &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], c.get());
  EXPECT_EQ(seen[1], c->CFrcData());
}

// ---------------------------------------------------------------- verification and refresh

TEST_F(ContactForceTest, AnElementWithoutKindReportsText236OnTheElementArgument) {
  auto c = NewContact(-1, "C");
  TStringList list;
  // The marker is an object unrelated to the element. Finding it in the list shows that Verify()
  // files the message under the object it was passed, not under the element itself.
  TObject marker;
  c->Verify(list, "C", &marker);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], Error("C", 236));
  EXPECT_EQ(list.Objects(0), &marker);

  // A plane-sphere element with its default texts passes verification without a message.
  auto ok = NewContact(ckPlaneSphere, "S");
  TStringList none;
  ok->Verify(none, "S", ok.get());
  EXPECT_EQ(none.Count(), 0) << Joined(none);
}

TEST_F(ContactForceTest, RefreshEvaluatesTheDataTexts) {
  Model.IdentifierList->AddIdentifier("h", 0.25, true, posLast, "");
  auto c = NewContact(ckPlaneSphere);
  auto* d = dynamic_cast<TContPlaneSphere*>(c->CFrcData());
  d->SetRadius("2*h");
  d->SetPlanePoint(2, "h");
  // The identifier changes after the texts were set, so the numbers must come from Refresh(). With
  // h = 1 the radius is 2*1 = 2; the earlier value 0.25 would have given 0.5.
  Model.IdentifierList->FindByName("h")->SetValue(1);
  c->Refresh();
  EXPECT_DOUBLE_EQ(d->nRadius, 2);
  EXPECT_DOUBLE_EQ(d->nPlanePoint._[2], 1);
}

// ---------------------------------------------------------------- drop defaults

TEST_F(ContactForceTest, DropNumbersUseThreeDigitsAndAThreeDigitExponent) {
  struct Case {
    double Value;
    const char* Text;
  };
  // Rounding comes before the choice of form: 999.4 becomes "999", but 999.6 rounds to 1000, which
  // needs four digits, and turns into "1E+003". At the small end 0.00001 is still written out,
  // while 0.000009 takes an exponent.
  const Case cases[] = {{282.74, "283"},     {999.4, "999"},      {999.6, "1E+003"},   {177652.9, "1.78E+005"},
                        {9e7, "9E+007"},     {3e5, "3E+005"},     {0.5, "0.5"},        {12.34, "12.3"},
                        {0.0001234, "0.000123"}, {0.00001, "0.00001"}, {0.000009, "9E-006"}, {-4.5, "-4.5"},
                        {1.5e120, "1.5E+120"}, {0, "0"}};
  for (const Case& k : cases) EXPECT_EQ(ContactDropNumber(k.Value), k.Text) << k.Value;
}

TEST_F(ContactForceTest, ADropTakesStiffnessAndDampingFromTheHeavierBody) {
  A->SetMassBody("2");
  B->SetMassBody("5");
  auto c = NewContact(ckPlanePoint);
  c->RefreshFromDrop();
  const double pi = std::numbers::pi;
  // Checks the expected text by hand: 900 * 4 * pi^2 * 5 is about 177653, which to three digits is
  // "1.78E+005". Mass 5 of body B is used; mass 2 of body A would give about 71061.
  EXPECT_NEAR(900 * 4 * pi * pi * 5, 1.78e5, 0.005e5);
  EXPECT_EQ(c->ContactData()->cStiff, "1.78E+005");
  EXPECT_EQ(c->ContactData()->cDiss, "283");

  // With both masses zero the mass formula would give zero stiffness, so fixed values are filled
  // in instead.
  B->SetMassBody("0");
  A->SetMassBody("0");
  auto massless = NewContact(ckPlaneSphere);
  massless->RefreshFromDrop();
  EXPECT_EQ(massless->ContactData()->cStiff, "9E+007");
  EXPECT_EQ(massless->ContactData()->cDiss, "3E+005");

  auto none = NewContact(-1);
  none->RefreshFromDrop();  // nothing to fill
  EXPECT_EQ(none->CFrcData(), nullptr);
}

TEST_F(ContactForceTest, ADroppedPlaneSphereTakesTheSphereOfBody1sPicture) {
  auto oldSphere = OwnerPictureSphere;
  auto oldCount = OwnerGraphicObjectCount;
  // A count of 3 makes indices 0 to 2 valid, which covers both picture indices used below.
  OwnerGraphicObjectCount = [](TZQCustomObject*) { return 3; };
  OwnerPictureSphere = [](TZQCustomObject*, int32_t Index, double& Radius, TVector3& Center) {
    // Only picture 2 has a sphere. Returning false tells the caller that the radius and centre
    // were not filled in.
    if (Index != 2) return false;
    Radius = 0.125;
    Center = TVector3(1, -2.5, 1.0 / 3);
    return true;
  };
  A->SetGOIndex(2);
  auto c = NewContact(ckPlaneSphere);
  c->RefreshFromDrop();
  auto* d = dynamic_cast<TContPlaneSphere*>(c->CFrcData());
  EXPECT_EQ(d->Radius(), "0.125");
  EXPECT_EQ(d->GetCenterPoint(1), "1");
  EXPECT_EQ(d->GetCenterPoint(2), "-2.5");
  // One third is written with 15 digits here, not with the three digits used for stiffness and
  // damping.
  EXPECT_EQ(d->GetCenterPoint(3), "0.333333333333333");
  EXPECT_DOUBLE_EQ(d->nRadius, 0.125);

  // Another kind with a sphere class leaves its sphere alone.
  auto circle = NewContact(ckPlaneCircle);
  circle->RefreshFromDrop();
  // The circle data can be cast to the sphere class, so a test on the class alone would wrongly
  // fill it from the picture. The default radius "0.5" shows that the kind decides.
  EXPECT_EQ(dynamic_cast<TContPlaneSphere*>(circle->CFrcData())->Radius(), "0.5");

  // A body picture without a sphere leaves the defaults.
  A->SetGOIndex(1);
  auto plain = NewContact(ckPlaneSphere);
  plain->RefreshFromDrop();
  EXPECT_EQ(dynamic_cast<TContPlaneSphere*>(plain->CFrcData())->Radius(), "0.5");
  OwnerPictureSphere = oldSphere;
  OwnerGraphicObjectCount = oldCount;
}

// ---------------------------------------------------------------- nested surfaces

class TSurfaceRecord : public TBasicElement {
  ZQ_RW_CLASS(TSurfaceRecord, TBasicElement)
 public:
  // Constructor and destructor keep a running count of live records, which lets the test see both
  // that the reader created them and that the element freed them.
  explicit TSurfaceRecord(TObject* Owner) : TBasicElement(Owner) { ++Alive; }
  ~TSurfaceRecord() override { --Alive; }
  // Accepts the one key the nested records use and leaves any other to the base class.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "sf_index") return true;
    return TBasicElement::ReadParameter(Key, Value, Err);
  }
  static int Alive;
  // The parent hook below captures nothing and so cannot reach locals of the test; it collects the
  // elements it is given in this static list.
  static std::vector<TContFrc*> Parents;
};
int TSurfaceRecord::Alive = 0;
std::vector<TContFrc*> TSurfaceRecord::Parents;

TEST_F(ContactForceTest, NestedSurfaceRecordsGetTheElementAsParentAndAreNotLost) {
  const auto* oldClass = ContactSurfaceRecordClass;
  auto* oldParent = SetContactSurfaceParent;
  // The reader creates an object of this class for each nested "with parsf" record, and the hook
  // set next is told which element it belongs to.
  ContactSurfaceRecordClass = TSurfaceRecord::StaticClass();
  SetContactSurfaceParent = [](TBasicElement* Surface, TContFrc* Element) {
    if (dynamic_cast<TSurfaceRecord*>(Surface)) TSurfaceRecord::Parents.push_back(Element);
  };
  {
    // The inner scope destroys the element before the final count is checked.
    TContFrc c(&Model);
    EXPECT_EQ(Read(c, "with cfrc; name=\"C\"; type=plane_sphere; reverse=true; \n"
                      "with parsf; sf_index=1; \n"
                      "with parsf; sf_index=2; \n"
                      "with localend;\n"
                      "    f=0.4; \n"),
              0);
    EXPECT_EQ(TSurfaceRecord::Alive, 2);
    // One entry per surface, and both name the element being read.
    EXPECT_EQ(TSurfaceRecord::Parents, (std::vector<TContFrc*>{&c, &c}));
    EXPECT_EQ(c.ContactData()->f, "0.4") << "the element's keys go on after the surfaces";
  }
  // The surfaces were freed together with the element, so the test has nothing to delete.
  EXPECT_EQ(TSurfaceRecord::Alive, 0);
  ContactSurfaceRecordClass = oldClass;
  SetContactSurfaceParent = oldParent;
}

}  // namespace
