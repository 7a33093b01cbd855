/*
 * Round-trip and behaviour tests for two elements that act between bodies, the bipolar force TBFrc
 * and the scalar torque TSTrq. Both keep a TScalarForce holder in BipolarForce, and the holder's
 * law decides what ElementType returns. Most record tests build an element, turn it into text with
 * Saved, feed that text to a second element through Read, and compare the two texts byte for byte.
 * The rest check error codes, verification, renaming, scanning, copying, and the placement that a
 * torque computes for its second position. Bodies A and B and the model come from the TwoBodyModel
 * fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ListText.h"
#include "model/tests/TwoBodyModel.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Adds the localised strings, the expression functions and the global parser to the two-body
// model. Record values such as "0.5" or "len*2" are expressions held as text, so tests that
// evaluate a law or a position rely on this setup.
class ForceElementsTest : public TwoBodyModel {
 protected:
  // The base fixture goes first because the model and its bodies must exist before a test builds
  // elements on them. The function table is freed and then filled again, so each test starts from
  // the same table whatever ran earlier in the process. If the strings file cannot be loaded, the
  // fatal assertion keeps the test body from running.
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
  }
  // The parser and the function table are global and outlive the fixture, so they are emptied here
  // to keep identifiers from leaking into the next test.
  void TearDown() override {
    TwoBodyModel::TearDown();
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // The record as the model object reads it: the tag is taken by the model,
  // the rest by the element. The reader's error code.
  static int Read(TBFrc& Element, const std::string& Text, const std::string& Tag) {
    std::string rest = Text;
    // The head is cut only when it stands at the very start of the text. Saved records begin with
    // it, while hand-written ones such as "name=\"F\"; bd1=\"A\";" do not, so both forms can be
    // passed in.
    const std::string head = "with " + Tag + "; ";
    if (rest.compare(0, head.size(), head) == 0) rest.erase(0, head.size());
    auto reader = base::TReadUtil::CreateFromString(rest);
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  // Returns the whole record as one string, nested holder record included, so that a single
  // comparison covers key order, blanks and line ends.
  static std::string Saved(TBFrc& Element) {
    TStringList lines;
    Element.Save(lines);
    return Joined(lines);
  }
};

// Builds the message expected from Verify: label 272, the element's name, then the numbered
// string. Taking the words from the loaded strings keeps the tests independent of their wording.
std::string Error(const std::string& Name, int N) {
  return base::LocalisedLabel(272) + ": " + Name + " - " + base::LocalisedStrings(N);
}

// ---------------------------------------------------------------- records

TEST_F(ForceElementsTest, BipolarForceRecordIsWrittenInItsOrderAndReadsBackByteForByte) {
  // The model has one graphic object.
  auto oldCount = OwnerGraphicObjectCount;
  // The count comes from a replaceable global function. The old one is kept and put back before
  // the second half of the test, which expects a record without "igrobj".
  OwnerGraphicObjectCount = [](TZQCustomObject*) { return 1; };
  TBFrc f(&Model);
  // The double quote delimits names in a record, so one inside the name is written as an
  // apostrophe. The name read back is therefore "sp'ring", not the one set here.
  f.SetName("sp\"ring");
  f.SetBody1(A);
  f.SetBody2(B);
  // The index counts from 0 in memory but from 1 in the record: index 0 is written as igrobj=1 and
  // read back as 0.
  f.SetGOIndex(0);
  // The arguments are the body (1 or 2), the axis (1 to 3) and the expression. So (1, 1) fills
  // ro1x and (2, 3) fills ro2z, while components left unset are written as empty values.
  f.SetAttachmentPoint(1, 1, "0.5");
  f.SetAttachmentPoint(2, 3, "-2");
  f.BipolarForce->SetForceType(sftLinear);
  int32_t err = 0;
  // The element passes "k" and "d" on to its law, so the type has to be set first. They then
  // appear in the holder's part of the record.
  ASSERT_TRUE(f.ReadParameter("k", "100", err));
  ASSERT_TRUE(f.ReadParameter("d", "2.5", err));
  const std::string text = Saved(f);
  EXPECT_EQ(text,
            "with bfrc; name=\"sp'ring\"; bd1=\"A\"; bd2=\"B\"; igrobj=1; \n"
            "    ro1x=0.5; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=-2; \n"
            "with scalarforce; name=\"sp'ring\"; type=linear;\n"
            "  f0=0; k=100; l0=0; d=2.5; q=0; w=0; a=0; \n");

  TBFrc back(&Model);
  ASSERT_EQ(Read(back, text, "bfrc"), 0) << text;
  EXPECT_EQ(back.Name(), "sp'ring");
  EXPECT_EQ(back.Body1(), A);
  EXPECT_EQ(back.Body2(), B);
  EXPECT_EQ(back.GOIndex(), 0);
  EXPECT_EQ(back.ElementType(), int32_t(sftLinear));
  EXPECT_EQ(Saved(back), text);
  OwnerGraphicObjectCount = oldCount;

  // Without a graphic object there is no "igrobj"; without the head (the
  // element saved as a component) the line starts with the body keys.
  TBFrc plain(&Model);
  plain.SetName("P");
  plain.SetBody1(A);
  EXPECT_EQ(Saved(plain).substr(0, Saved(plain).find('\n')), "with bfrc; name=\"P\"; bd1=\"A\"; ");
  plain.ComSaveType = true;
  EXPECT_EQ(Saved(plain).substr(0, Saved(plain).find('\n')), "bd1=\"A\"; ");
}

TEST_F(ForceElementsTest, BodyKeysOfTheGlobalBodiesReadBack) {
  struct TCase {
    TBody* Body1;
    TBody* Body2;
    const char* Head;
  };
  // A null body means that its key is left out, and reading the record gives null again. The
  // global bodies are written under their own names and must resolve to the same objects, which is
  // why pointers are compared.
  const std::vector<TCase> cases = {
      {&Base0, &External, "with bfrc; name=\"F\"; bd1=\"Base0\"; bd2=\"External\"; "},
      {A, nullptr, "with bfrc; name=\"F\"; bd1=\"A\"; "},
      {nullptr, B, "with bfrc; name=\"F\"; bd2=\"B\"; "},
  };
  for (const TCase& c : cases) {
    TBFrc f(&Model);
    f.SetName("F");
    f.SetBody1(c.Body1);
    f.SetBody2(c.Body2);
    const std::string text = Saved(f);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.Head);
    TBFrc back(&Model);
    ASSERT_EQ(Read(back, text, "bfrc"), 0) << text;
    EXPECT_EQ(back.Body1(), c.Body1) << c.Head;
    EXPECT_EQ(back.Body2(), c.Body2) << c.Head;
    EXPECT_EQ(Saved(back), text);
  }
}

TEST_F(ForceElementsTest, BodiesOfASubModelAreNamedRelativeToTheElementsModel) {
  auto* sub = new TZQMBSObject;
  sub->SetName("wheel");
  Model.AddSubsystem("wheel", sub)->OwnsSubSystem = true;
  // The hub belongs to the sub-model, so its written name depends on which model owns the element:
  // "wheel.hub" from the top model, plain "hub" from inside.
  TBody* hub = sub->AddBody("hub");

  // In the top model the sub-model's body carries the sub-model's name.
  TBFrc top(&Model);
  top.SetName("F");
  top.SetBody1(A);
  top.SetBody2(hub);
  const std::string text = Saved(top);
  EXPECT_EQ(text.substr(0, text.find('\n')), "with bfrc; name=\"F\"; bd1=\"A\"; bd2=\"wheel.hub\"; ");
  TBFrc back(&Model);
  ASSERT_EQ(Read(back, text, "bfrc"), 0) << text;
  EXPECT_EQ(back.Body1(), A);
  EXPECT_EQ(back.Body2(), hub);
  EXPECT_EQ(Saved(back), text);

  // Inside the sub-model the body is named by itself and reads back there.
  TSTrq inner(sub);
  inner.SetName("T");
  inner.SetBody1(hub);
  inner.SetBody2(&External);
  const std::string innerText = Saved(inner);
  EXPECT_EQ(innerText.substr(0, innerText.find('\n')), "with strq; name=\"T\"; bd1=\"hub\"; bd2=\"External\"; ");
  TSTrq innerBack(sub);
  ASSERT_EQ(Read(innerBack, innerText, "strq"), 0) << innerText;
  EXPECT_EQ(innerBack.Body1(), hub);
  EXPECT_EQ(innerBack.Body2(), &External);
}

TEST_F(ForceElementsTest, ScalarTorqueRecordKeepsBothPositionsByteForByte) {
  TSTrq t(&Model);
  t.SetName("T");
  t.SetBody1(A);
  t.SetBody2(B);
  // With this flag off, the record has no ro1x to ro2z line. The reader and the copy below get the
  // same setting, as otherwise their saved texts could differ for that reason alone.
  t.MustSavePoints = false;
  int32_t err = 0;
  // "position" is a selector: the p, axis and angle keys after it go to that position until the
  // next "position". Here p1x, axis1 and angle1 land in position 1, and the later p1z=-4 in
  // position 2.
  ASSERT_TRUE(t.ReadParameter("position", "1", err));
  ASSERT_TRUE(t.ReadParameter("p1x", "1", err));
  ASSERT_TRUE(t.ReadParameter("axis1", "3", err));
  ASSERT_TRUE(t.ReadParameter("angle1", "30", err));
  ASSERT_TRUE(t.ReadParameter("position", "2", err));
  ASSERT_TRUE(t.ReadParameter("p1z", "-4", err));
  ASSERT_TRUE(t.ReadParameter("type", "frict", err));
  EXPECT_EQ(err, 0);
  const std::string text = Saved(t);
  EXPECT_EQ(text.substr(0, text.find("with scalarforce")),
            "with strq; name=\"T\"; bd1=\"A\"; bd2=\"B\"; \n"
            "  position=1;\n"
            "  p1x=1; p1y=; p1z=; p2x=; p2y=; p2z=; axis1=3; angle1=30; \n"
            "  position=2;\n"
            "  p1x=; p1y=; p1z=-4; p2x=; p2y=; p2z=; \n");
  EXPECT_EQ(t.ElementType(), int32_t(sftFriction));

  TSTrq back(&Model);
  back.MustSavePoints = false;
  ASSERT_EQ(Read(back, text, "strq"), 0) << text;
  EXPECT_EQ(Saved(back), text);
  // Positions and their components count from 1, so this is the z expression of position 2.
  EXPECT_EQ(back.Position[2]->ro1[3], "-4");

  // The copy carries the law and both positions.
  TSTrq copy(&Model);
  copy.MustSavePoints = false;
  copy.ElAssign(&t, false);
  EXPECT_EQ(Saved(copy), text);
}

TEST_F(ForceElementsTest, OlderFlatRecordsReadIntoTheHolder) {
  struct TCase {
    const char* Record;
    TScalarForceType Kind;
  };
  // The law type may come as "ftype" or "type", directly in the element's record instead of in a
  // nested holder record. The last case also nests a list whose single member has its own holder
  // and law.
  const std::vector<TCase> cases = {
      {"name=\"F\"; bd1=\"A\"; bd2=\"B\"; ftype=linear; k=7; d=3;", sftLinear},
      {"name=\"F\"; type=impact; c=2;", sftImpact},
      {"name=\"F\"; ftype=frclist;\n  with frclist;\nwith scalarforce; name=\"m\"; type=linear;\n  k=5;\n  with listend;\n",
       sftForceList},
  };
  for (const TCase& c : cases) {
    TBFrc f(&Model);
    ASSERT_EQ(Read(f, c.Record, "bfrc"), 0) << c.Record;
    EXPECT_EQ(f.ElementType(), int32_t(c.Kind)) << c.Record;
    ASSERT_NE(f.BFrcData(), nullptr) << c.Record;
  }
  TBFrc linear(&Model);
  Read(linear, cases[0].Record, "bfrc");
  auto* law = dynamic_cast<TBFrcLinear*>(linear.BFrcData());
  ASSERT_NE(law, nullptr);
  // With displacement 0 the stiffness k=7 adds nothing, so the result is the damping part alone:
  // -(3 * 2) = -6.
  EXPECT_EQ(law->Value(0, 2, 0), -(3.0 * 2)) << "d=3 read into the law";
  TBFrc list(&Model);
  Read(list, cases[2].Record, "bfrc");
  auto* members = dynamic_cast<TBFrcList*>(list.BFrcData());
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->DataList.Count(), 1);
  EXPECT_EQ(members->DataList[0]->SingleForce->ForceType(), sftLinear);
}

TEST_F(ForceElementsTest, UnknownKeyStopsWithCodeThreeAndKeepsWhatWasRead) {
  std::vector<std::pair<int32_t, std::string>> reported;
  // The hook collects each reported error and refers to a local vector, so it is cleared right
  // after the two reads, before that vector goes out of scope.
  base::ReadErrorHook = [&](int32_t Code, const std::string& Text, bool) { reported.push_back({Code, Text}); };
  TBFrc f(&Model);
  const int code = Read(f, "name=\"F\"; bd1=\"A\"; type=linear; k=9; colour=5; d=4;", "bfrc");
  TSTrq t(&Model);
  // A position key before any "position" key is refused too.
  const int torqueCode = Read(t, "name=\"T\"; p1x=3; position=1;", "strq");
  base::ReadErrorHook = nullptr;
  EXPECT_EQ(code, base::rcBadStatement);
  EXPECT_EQ(base::rcBadStatement, 3);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].first, 3);
  EXPECT_NE(reported[0].second.find("colour=5"), std::string::npos) << reported[0].second;
  EXPECT_EQ(f.Name(), "F");
  EXPECT_EQ(f.Body1(), A);
  auto* law = dynamic_cast<TBFrcLinear*>(f.BFrcData());
  ASSERT_NE(law, nullptr);
  // Displacement 1 at zero velocity isolates the stiffness and gives -9. The next line does the
  // same for damping, which keeps its default of 0 because reading stopped at "colour".
  EXPECT_EQ(law->Value(1, 0, 0), -9.0) << "k=9 kept";
  EXPECT_EQ(law->Value(0, 1, 0), 0.0) << "d=4 after the bad key is not read";
  EXPECT_EQ(torqueCode, 3);
  EXPECT_NE(reported[1].second.find("p1x=3"), std::string::npos) << reported[1].second;
  EXPECT_EQ(t.Name(), "T");
  EXPECT_EQ(t.Position[1]->ro1[1], "");
}

TEST_F(ForceElementsTest, TorquePositionKeysNeedPosition1Or2) {
  struct TCase {
    const char* Record;
    bool Taken;
  };
  // Only 1 and 2 select a position. With no selector, or with 0 or 3, the following p1x is refused
  // and the read ends with code 3.
  const std::vector<TCase> cases = {
      {"p1x=3;", false}, {"position=0; p1x=3;", false}, {"position=3; p1x=3;", false},
      {"position=2; p1x=3;", true}, {"position=1; axis1=2;", true}};
  for (const TCase& c : cases) {
    TSTrq t(&Model);
    EXPECT_EQ(Read(t, c.Record, "strq"), c.Taken ? 0 : 3) << c.Record;
  }
  // The holder record nested in a torque's record reads into its own holder.
  TSTrq t(&Model);
  // The nested record must fill the existing holder rather than replace it, so the pointer is
  // remembered and compared after the read.
  TScalarForce* own = t.BipolarForce;
  ASSERT_EQ(Read(t, "position=1; p1y=2;\nwith scalarforce; name=\"T\"; type=linear;\n  k=4;\n", "strq"), 0);
  EXPECT_EQ(t.BipolarForce, own);
  EXPECT_EQ(t.ElementType(), int32_t(sftLinear));
  EXPECT_EQ(t.Position[1]->ro1[2], "2");
}

// ---------------------------------------------------------------- element

TEST_F(ForceElementsTest, VerifyNamesResultsAndLawList) {
  TBFrc f(&Model);
  f.SetName("F");
  f.SetBody1(A);
  f.SetBody2(B);
  EXPECT_EQ(Saved(f).substr(Saved(f).find("with scalarforce")), "with scalarforce; name=\"F\"; type=none;\n");
  TStringList errors;
  f.Verify(errors, "F", &f);
  ASSERT_EQ(errors.Count(), 1);
  // An element without a law gives exactly one message, and the entry carries the element passed
  // to Verify as its object. Once a law is set, the list stays empty.
  EXPECT_EQ(errors[0], Error("F", 253));
  EXPECT_EQ(errors.Objects(0), &f);

  f.BipolarForce->SetForceType(sftLinear);
  TStringList none;
  f.Verify(none, "F", &f);
  EXPECT_EQ(none.Count(), 0);

  std::unique_ptr<TStringList> results(f.ResultVariableList());
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ((*results)[0], "");
  // The names hang as an object on the single entry of the outer list. The test takes ownership of
  // both lists, and the inner one is destroyed first because it is declared later.
  std::unique_ptr<TStringList> names(dynamic_cast<TStringList*>(results->Objects(0)));
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->Count(), 3);
  EXPECT_EQ((*names)[0].substr(0, 3), "x (");
  EXPECT_EQ((*names)[1].substr(0, 3), "v (");
  EXPECT_EQ((*names)[2].substr(0, 3), "F (");

  TStringList laws;
  f.AddScalarFrc(laws);
  ASSERT_EQ(laws.Count(), 1);
  EXPECT_EQ(laws[0], f.FullName());
  EXPECT_EQ(laws.Objects(0), f.BFrcData());
  // The call removes the law only when the pointer passed is the element's own law. Null leaves
  // the linear law in place; the matching pointer drops the type to none, after which AddScalarFrc
  // adds no entry.
  f.RemoveScalarFrc(nullptr);
  EXPECT_EQ(f.ElementType(), int32_t(sftLinear));
  f.RemoveScalarFrc(f.BFrcData());
  EXPECT_EQ(f.ElementType(), int32_t(sftNone));
  TStringList nothing;
  f.AddScalarFrc(nothing);
  EXPECT_EQ(nothing.Count(), 0);

  // Renaming renames the holder; detection is always possible.
  f.SetName("G");
  EXPECT_EQ(f.BipolarForce->Name(), "G");
  EXPECT_TRUE(f.CanAutoDetection());
  EXPECT_EQ(f.ComponentFileExt, "bfc");
  EXPECT_EQ(f.NResults(), 3);
  TSTrq t(&Model);
  EXPECT_EQ(t.ComponentFileExt, "trq");
  EXPECT_EQ(t.DataFileName, "strq");
}

TEST_F(ForceElementsTest, ImpactLawGivesElementType14AndCopiesCarryTheLaw) {
  TBFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  f.BipolarForce->SetStrForceType("impact");
  EXPECT_EQ(f.ElementType(), 14);
  TBFrc copy(&Model);
  copy.ElAssign(&f, false);
  EXPECT_EQ(copy.ElementType(), 14);
  // The copy must have a law object of its own, equal in text but not shared, so that changing one
  // element cannot alter the other.
  EXPECT_NE(copy.BFrcData(), f.BFrcData());
  EXPECT_EQ(Saved(copy), Saved(f));
}

TEST_F(ForceElementsTest, RenamingReachesThePointsAndScanVisitsLawAndPositions) {
  TBFrc f(&Model);
  f.SetAttachmentPoint(1, 1, "len*2");
  f.SetAttachmentPoint(2, 2, "len+len");
  f.BipolarForce->SetForceType(sftLinear);
  // The result counts replaced occurrences, not changed fields: one in "len*2" and two in
  // "len+len" make 3.
  EXPECT_EQ(f.ReplaceIdentifier("len", "l2"), 3);
  EXPECT_EQ(f.GetAttachmentPoint(1, 1), "l2*2");
  EXPECT_EQ(f.GetAttachmentPoint(2, 2), "l2+l2");

  std::vector<TBasicElement*> seen;
  // The callback has no captures, so the target vector travels through the untyped Info pointer
  // and is cast back here.
  auto collect = [](TBasicElement* Sender, void* Info) { static_cast<std::vector<TBasicElement*>*>(Info)->push_back(Sender); };
  f.Scan(collect, &seen);
  EXPECT_EQ(seen, (std::vector<TBasicElement*>{&f, f.BFrcData()}));

  // The torque renames nothing itself; its positions are reached through Scan.
  TSTrq t(&Model);
  t.SetAttachmentPoint(1, 1, "len");
  t.Position[1]->ro1[1] = "len";
  EXPECT_EQ(t.ReplaceIdentifier("len", "l2"), 0);
  EXPECT_EQ(t.GetAttachmentPoint(1, 1), "len");
  EXPECT_EQ(t.Position[1]->ro1[1], "len");
  seen.clear();
  t.Scan(collect, &seen);
  // The order is the torque first, then its positions. No law was set on this torque, so none is
  // visited.
  EXPECT_EQ(seen, (std::vector<TBasicElement*>{&t, t.Position[1], t.Position[2]}));
}

// ---------------------------------------------------------------- torque autodetection

TEST_F(ForceElementsTest, TorqueAutodetectionPlacesPosition2OnPosition1) {
  // Body 1 turned 90 degrees about z and moved to (1,2,3); body 2 turned 90
  // degrees about x and moved to (0,0,1); position 1 at (1,0,0) of body 1.
  // Globally position 1 lies at (1,2,3) + (0,1,0) = (1,3,3); in body 2's axes
  // that is A2^T (1,3,2) = (1,2,-3), with orientation A2^T A1.
  A->Position0 = TVector3(1, 2, 3);
  // The nine numbers are given row by row: this matrix takes (1,0,0) to (0,1,0), which is the
  // offset used in the sum above.
  A->Orientation0 = TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1});
  B->Position0 = TVector3(0, 0, 1);
  B->Orientation0 = TMatrix3({1, 0, 0, 0, 0, -1, 0, 1, 0});
  TSTrq t(&Model);
  t.SetBody1(A);
  t.SetBody2(B);
  int32_t err = 0;
  ASSERT_TRUE(t.ReadParameter("position", "1", err));
  ASSERT_TRUE(t.ReadParameter("p1x", "1", err));
  t.SetAutoDetection(true);
  ASSERT_TRUE(t.AutoDetection());
  // Refresh does the placement, so it has to follow both the detection flag and the position 1
  // values.
  t.Refresh();
  const TVector3 p2 = t.Position[2]->Position();
  const TVector3 expected(1, 2, -3);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p2[i], expected[i], 1e-12) << i;
  const TMatrix3 r2 = t.Position[2]->Orientation();
  const TMatrix3 expectedR({0, -1, 0, 0, 0, 1, -1, 0, 0});
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(r2[i][j], expectedR[i][j], 1e-12) << i << j;
  // The placement is written as numbers into position 2's expressions.
  EXPECT_EQ(t.Position[2]->ro1[3], "-3");

  // With position 1 itself turned, both global frames still coincide.
  ASSERT_TRUE(t.ReadParameter("axis1", "1", err));
  // "position" was last set to 1, so all these keys still go to position 1. Refresh must run again
  // before position 2 follows.
  ASSERT_TRUE(t.ReadParameter("angle1", "40", err));
  ASSERT_TRUE(t.ReadParameter("axis2", "2", err));
  ASSERT_TRUE(t.ReadParameter("angle2", "-25", err));
  ASSERT_TRUE(t.ReadParameter("p1z", "0.7", err));
  t.Refresh();
  // Each local frame is carried into global axes through its body's start placement. Comparing
  // there avoids working out position 2 by hand for a combined turn.
  const TVector3 g1 = A->Position0 + A->Orientation0 * t.Position[1]->Position();
  const TVector3 g2 = B->Position0 + B->Orientation0 * t.Position[2]->Position();
  const TMatrix3 f1 = A->Orientation0 * t.Position[1]->Orientation();
  const TMatrix3 f2 = B->Orientation0 * t.Position[2]->Orientation();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(g2[i], g1[i], 1e-9) << i;
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(f2[i][j], f1[i][j], 1e-9) << i << j;
  }
  // Guards against an empty check: if the angle keys had no effect, the frames could still
  // coincide. An unturned position would have 0 in this element.
  EXPECT_GT(std::abs(t.Position[1]->Orientation()[2][3]), 0.1) << "position 1 is turned";
}

TEST_F(ForceElementsTest, TorqueKeepsItsOwnPosition2WithoutDetectionOrOnTheExternalBody) {
  A->Position0 = TVector3(5, 0, 0);
  struct TCase {
    bool Detection;
    bool ToExternal;
  };
  // Each case has a different reason for leaving position 2 alone: in the first, detection is off;
  // in the second, it is on but body 2 is the external body.
  for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
    TSTrq t(&Model);
    t.SetBody1(A);
    if (c.ToExternal)
      t.SetBody2(&External);
    else
      t.SetBody2(B);
    int32_t err = 0;
    ASSERT_TRUE(t.ReadParameter("position", "1", err));
    ASSERT_TRUE(t.ReadParameter("p1x", "1", err));
    ASSERT_TRUE(t.ReadParameter("position", "2", err));
    ASSERT_TRUE(t.ReadParameter("p1y", "2", err));
    t.SetAutoDetection(c.Detection);
    t.Refresh();
    // A computed placement would have written numbers into position 2, so the still empty x and
    // the untouched "2" in y show that none took place.
    EXPECT_EQ(t.Position[2]->ro1[1], "") << c.ToExternal;
    EXPECT_EQ(t.Position[2]->ro1[2], "2") << c.ToExternal;
    EXPECT_NEAR(t.Position[2]->Position()[2], 2.0, 1e-12) << c.ToExternal;
  }
}

}  // namespace
