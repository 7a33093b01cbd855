// The point-table, hysteresis, line-list, elastic-plastic, Fancher, impact
// and ratchet laws of the scalar force holder: their records, copies,
// renames and checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/IdentifierTestUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;

namespace {

// A model that knows one variable, "car.speed".
class TModelWithVariable : public TZQMBSObject {
 public:
  // Matches the name exactly, case included, and answers from the member Speed; other requests go
  // on to the base class. So "variable=car.speed" is found, while "car.mass" reaches the base
  // lookup and gives the failing case of CustomPointChecks.
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool FullPath) override {
    if (ElType == numerics::etVariable && Name == "car.speed") return &Speed;
    return TZQMBSObject::GetElementByFullName(ElType, Name, FullPath);
  }
  TObject Speed;
};

// Gives each test a fresh model with two identifiers, kk = 50 and stiff = 7. The values differ so
// that a rename shows in the numbers as well as in the texts: kk*kk is 2500, stiff*stiff is 49.
class TableLawsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected messages are built from these strings. A fatal failure in SetUp keeps the test
    // body from running, so no comparison is made against texts that were not loaded.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The functions and the parser are global and outlive the fixture. They are freed and set up
    // again here so that a test does not depend on what the one before it left behind.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    model::testing::Add(*Model.IdentifierList, "kk", "50");
    model::testing::Add(*Model.IdentifierList, "stiff", "7");
  }
  void TearDown() override {
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }

  // Reads the statements of a holder's record (after its header) into a new
  // holder named F; Err gets the reader's code.
  std::unique_ptr<TScalarForce> Read(const std::string& Text, int* Err = nullptr) {
    // The holder is returned even when reading failed, because several tests look at what was kept
    // after an error. The name F is put in front of the text, so it turns up in the saved records.
    auto holder = std::make_unique<TScalarForce>(&Model);
    auto reader = base::TReadUtil::CreateFromString(Trim("name=\"F\"; " + Text));
    std::string s;
    holder->ReadClassParameters(*reader, s);
    if (Err) *Err = reader->Err_Code;
    return holder;
  }
  template <class T>
  static T* Law(const std::unique_ptr<TScalarForce>& H) {
    // Gives null when the holder's law is of another class, so a test on a doubtful kind asserts
    // the pointer first. The law belongs to the holder; the pointer must not be used after the
    // holder is gone.
    return dynamic_cast<T*>(H->Force());
  }
  std::vector<std::string> Checks(TScalarForce& Holder, TObject* Element) {
    TStringList list;
    // Returns the messages in the order they were reported, since the tests compare the whole
    // list. Each line must also carry the checked element as its object, which is verified on the
    // way.
    Holder.Verify(list, "Spring", Element);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
      out.push_back(list[i]);
      EXPECT_EQ(list.Objects(i), Element);
    }
    return out;
  }
  // Err and Warn differ in the text before the colon as well as in its number: Err takes the label
  // form of 272, Warn the plain string 271. Both put " - " after the element's name; the
  // hysteresis messages do not, and build their own prefix.
  std::string Err(int Text) { return base::LocalisedLabel(272) + ": Spring - " + base::LocalisedStrings(Text); }
  std::string Warn(int Text) { return base::LocalisedStrings(271) + ": Spring - " + base::LocalisedStrings(Text); }

  TModelWithVariable Model;
  TObject Holding;  // the element that holds the law
};

// Ends every line with CR LF, the last one too, as a saved record does, so the result can be
// compared with SaveAsString directly.
std::string Lines(std::initializer_list<const char*> L) {
  std::string s;
  for (const char* l : L) s += std::string(l) + "\r\n";
  return s;
}

// Four points (0, 0), (1, 10), (2, 15) and (3, 20).
const char* const FourPoints = "points={ '0' '0' '0' '1' '10' '0' '2' '15' '0' '3' '20' '0' };";

// ---------------------------------------------------------------- point tables

TEST_F(TableLawsTest, PointsLawNeedsTwoCurvePoints) {
  auto h = Read("type=points;");
  EXPECT_EQ(h->SaveAsString().find("curve"), std::string::npos);  // an empty curve is not written
  // No points and one point give the same single message; the second point added below clears it.
  EXPECT_EQ(Checks(*h, &Holding), std::vector<std::string>{Err(225)});

  Law<TBFrcPoints>(h)->Curve->Add(new curves::TLine(0.0, 0.0));
  EXPECT_EQ(Checks(*h, &Holding), std::vector<std::string>{Err(225)});
  // A curve row is written as four spaces, then abscissa, ordinate and the line letter L separated
  // by tabs.
  EXPECT_NE(h->SaveAsString().find("  curve = {\r\n    0\t0\tL\r\n  };\r\n"), std::string::npos);

  Law<TBFrcPoints>(h)->Curve->Add(new curves::TLine(1.0, 10.0));
  EXPECT_TRUE(Checks(*h, &Holding).empty());
}

// The cases show that the argument word is read without regard to case ("V" gives bfdtV), that
// "var" is accepted as the key too, and that "speed" ends up as a variable. The adjustment word is
// case sensitive: "x" means by argument, while "X" and "f" both clear XAdjustment. Without an
// adjustment key it stays set.
TEST_F(TableLawsTest, ArgumentAndAdjustmentWords) {
  struct Case {
    const char* Record;
    TBForceDescriptionType Type;
    bool XAdjustment;
    const char* Saved;  // the argument pair as written back
  };
  const Case cases[] = {
      {"argument=V;", bfdtV, true, "argument=v; "},
      {"var=t; adjustment=x;", bfdtT, true, "argument=t; "},
      {"argument=speed;", bfdtVar, true, "argument=variable; "},
      {"argument=x; adjustment=X;", bfdtX, false, "argument=x; "},  // "X" is not "x": adjustment by force
      {"adjustment=f;", bfdtX, false, "argument=x; "},
  };
  for (const Case& c : cases) {
    auto h = Read(std::string("type=points_s; ") + c.Record);
    auto* law = Law<TBFrcPointsSymb>(h);
    ASSERT_NE(law, nullptr) << c.Record;
    EXPECT_EQ(law->ForceDescriptionType, c.Type) << c.Record;
    EXPECT_EQ(law->XAdjustment, c.XAdjustment) << c.Record;
    std::string saved = h->SaveAsString();
    // Compares the first line of the record alone. No space follows "points_s;", and the argument
    // pair has a trailing space, so both must stay as they are for the texts to match.
    EXPECT_EQ(saved.substr(0, saved.find("\r\n")), std::string("with scalarforce; name=\"F\"; type=points_s;") + c.Saved)
        << c.Record;
  }
}

// "True" and "TRUE" do not count as true, so both flags stay off and are left out of the saved
// record. The y origin is kept in the law as "5" but is not written, because the x origin is
// blank.
TEST_F(TableLawsTest, FlagsAreCaseSensitiveAndOriginYNeedsOriginX) {
  auto h = Read("type=points; compressionpositive=True; periodic=TRUE; origin_x=; origin_y=5;");
  auto* law = Law<TBFrcPoints>(h);
  EXPECT_FALSE(law->CompressionPositive);
  EXPECT_FALSE(law->Periodic);
  EXPECT_EQ(law->OriginYValue, "5");
  EXPECT_EQ(h->SaveAsString(), Lines({"with scalarforce; name=\"F\"; type=points;argument=x; ", "  adjustment=x;",
                                      "  origin_x=;multiplier=1; "}));
}

TEST_F(TableLawsTest, BadValuesKeepWhatWasRead) {
  // An unreadable curve gives code 13; the reading goes on.
  int err = 0;
  auto h = Read("type=points; curve={ abc }; multiplier=kk;", &err);
  // The multiplier stands after the bad curve in the record, so finding "kk" below proves that
  // reading went on past the error.
  EXPECT_EQ(err, 13);
  EXPECT_EQ(Law<TBFrcPoints>(h)->Curve->Count(), 0);
  EXPECT_EQ(Law<TBFrcPoints>(h)->Multiplier, "kk");

  auto n = Read("type=eplast_nonl; damper={ ? }; spring={\r\n0 0\r\n1 5\r\n};", &err);
  EXPECT_EQ(err, 13);
  // The unreadable damper comes first; the spring after it still gets its two nodes, and the code
  // 13 of the damper is not overwritten by that success.
  EXPECT_EQ(Law<TBElastPlastNonL>(n)->SpringPoints->Count(), 2);

  // A failed expression check keeps the text and the checker's code.
  auto e = Read("type=points; multiplier=2*(kk; delay=kk;", &err);
  // The bracket in "2*(kk" is not closed. The text is stored as typed all the same, and the valid
  // delay after it neither gets lost nor resets the code.
  EXPECT_EQ(err, 12);
  EXPECT_EQ(Law<TBFrcPoints>(e)->Multiplier, "2*(kk");
  EXPECT_EQ(Law<TBFrcPoints>(e)->DelayStr, "kk");
}

TEST_F(TableLawsTest, CustomPointChecks) {
  // The variable is one the model knows, so the single point is the one thing wrong. The message
  // has the required number of points, 2, formatted into it.
  auto h = Read("type=points_s; argument=variable; variable=car.speed; points={ '0' '0' '0' };");
  EXPECT_EQ(Checks(*h, &Holding),
            std::vector<std::string>{base::LocalisedLabel(272) + ": Spring - " +
                                     Format(base::LocalisedStrings(210), {2})});
  // Here the number of points is sufficient and the unknown variable is the one fault, so each of
  // the two checks is seen by itself.
  auto missing = Read("type=points_s; argument=variable; variable=car.mass; points={ '0' '0' '0' '1' '1' '0' };");
  EXPECT_EQ(Checks(*missing, &Holding), std::vector<std::string>{Err(1389)});
}

TEST_F(TableLawsTest, SymbolicPointsCopyAndRename) {
  auto h = Read("type=points_s; origin_x=kk; points={ '0' 'kk' '0' '1' 'kk*kk' '0' };");
  auto* law = Law<TBFrcPointsSymb>(h);
  ASSERT_EQ(law->PointCount(), 2);
  // Points counts from 0 but the coordinates of Value count from 1: this is the second coordinate
  // of the second point, 'kk*kk' = 50 * 50.
  EXPECT_EQ(law->Points[1]->Value()[2], 2500);

  TScalarForce copy(&Model);
  copy.ElAssign(h.get(), false);
  auto* copied = dynamic_cast<TBFrcPointsSymb*>(copy.Force());
  ASSERT_EQ(copied->PointCount(), 2);
  // The copy must own its points: new objects with the copied law as parent. If they were shared,
  // the rename below would change both laws.
  EXPECT_NE(copied->Points[0], law->Points[0]);
  EXPECT_EQ(copied->Points[0]->Parent(), copied);
  EXPECT_EQ(copy.SaveAsString(), h->SaveAsString());

  // The origin and three point texts; the points take the new values.
  EXPECT_EQ(law->ReplaceIdentifier("KK", "stiff"), 4);
  // "KK" was asked for and "kk" was found, so the search ignores case. The count of four fits one
  // kk in the origin, one in the first point and two in 'kk*kk'.
  EXPECT_EQ(law->Points[1]->GetPoint(2), "stiff*stiff");
  // 7 * 7. The new value is there without a separate refresh after the rename.
  EXPECT_EQ(law->Points[1]->Value()[2], 49);
  EXPECT_EQ(copied->Points[1]->GetPoint(2), "kk*kk");
}

TEST_F(TableLawsTest, LineListRecordCopyAndChecks) {
  auto h = Read("type=linelist;");
  // Both faults are reported, the missing identifier first and the missing lines second; the check
  // does not stop at the first one.
  EXPECT_EQ(Checks(*h, &Holding), (std::vector<std::string>{Err(1650), Err(988)}));

  auto full = Read("type=linelist; lineidentifier=kk; contident=true; lines={\r\n0 0\r\n1 1\r\n};");
  EXPECT_TRUE(Checks(*full, &Holding).empty());
  TScalarForce copy(&Model);
  copy.ElAssign(full.get(), false);
  auto* law = dynamic_cast<TBFrcLineList*>(copy.Force());
  EXPECT_TRUE(law->ContinuousIdentifier);
  // The two rows of the record are the two nodes of one line, hence a count of 1.
  EXPECT_EQ(law->LineList->Count(), 1);
  // The rename is done on the copy, so it also shows that the line identifier was carried over by
  // ElAssign.
  EXPECT_EQ(law->ReplaceIdentifier("kk", "stiff"), 1);
  EXPECT_EQ(law->LineIdentifier, "stiff");

  // As with the point tables, the flag accepts "true" in lower case and not "True", whereas the
  // argument word may be a capital "T".
  auto caps = Read("type=linelist; contident=True; argument=T;");
  EXPECT_FALSE(Law<TBFrcLineList>(caps)->ContinuousIdentifier);
  EXPECT_EQ(Law<TBFrcLineList>(caps)->ForceDescriptionType, bfdtT);
}

// ---------------------------------------------------------------- hysteresis

TEST_F(TableLawsTest, HysteresisBranchOrderAndRisingAbscissas) {
  // Branch 3 is given as a falling range and branch 1 as a list with stray blanks and a trailing
  // comma-separated item; the branches also stand out of order in the record. Point numbers count
  // from 1.
  auto h = Read(std::string("type=hysteresis; ") + FourPoints + " points_3=4-1; points_1=1,2 , 3;");
  auto* law = Law<TBFrcHysteresis>(h);
  numerics::TDoubleArray x, y;
  law->GetNPointArray(3, x, y);
  // The range 4-1 is expanded downwards, so the abscissas fall and IsFunction refuses the branch.
  EXPECT_EQ(x, (numerics::TDoubleArray{3, 2, 1, 0}));
  EXPECT_EQ(y, (numerics::TDoubleArray{20, 15, 10, 0}));
  EXPECT_FALSE(law->IsFunction(3));
  law->GetNPointArray(1, x, y);
  // The arrays are refilled on each call: three values remain here and nothing of the four from
  // branch 3.
  EXPECT_EQ(x, (numerics::TDoubleArray{0, 1, 2}));
  EXPECT_TRUE(law->IsFunction(1));
  EXPECT_TRUE(law->IsFunction(6));  // no points
  // Branches are numbered 1 to 6. The numbers just outside, 0 and 7, give an empty name instead of
  // failing.
  EXPECT_EQ(TBFrcHysteresis::SectionName(0), "");
  EXPECT_EQ(TBFrcHysteresis::SectionName(7), "");
  EXPECT_EQ(TBFrcHysteresis::SectionName(3), base::LocalisedStrings(1466));
  EXPECT_EQ(TBFrcHysteresis::SectionName(6), base::LocalisedStrings(2202));
}

TEST_F(TableLawsTest, HysteresisPointNumbersOutsideThePointsAreSkipped) {
  auto h = Read(std::string("type=hysteresis; ") + FourPoints +
                " points_1=0,2,9,3; points_2=1-2000000000; points_4=2000000000-3; points_5=-1;");
  auto* law = Law<TBFrcHysteresis>(h);
  numerics::TDoubleArray x, y;
  law->GetNPointArray(1, x, y);
  // Of the numbers 0, 2, 9 and 3, just 2 and 3 exist among the four points; their abscissas are 1
  // and 2.
  EXPECT_EQ(x, (numerics::TDoubleArray{1, 2}));
  law->GetNPointArray(2, x, y);  // cut to the four points before it is expanded
  EXPECT_EQ(x, (numerics::TDoubleArray{0, 1, 2, 3}));
  law->GetNPointArray(4, x, y);
  // The range 2000000000-3 is cut to 4-3 and keeps its falling direction, which gives the
  // abscissas 3 and 2.
  EXPECT_EQ(x, (numerics::TDoubleArray{3, 2}));
  law->GetNPointArray(5, x, y);  // a leading minus does not read
  EXPECT_TRUE(x.empty());
  // A branch number outside 1 to 6 gives empty arrays.
  law->GetNPointArray(7, x, y);
  EXPECT_TRUE(x.empty());

  // The check names the first branch with a number out of range.
  const std::string prefix = base::LocalisedLabel(272) + ": Spring ";
  // Branches 2 and 4 also have numbers out of range, but a single line is expected, naming branch
  // 1.
  EXPECT_EQ(Checks(*h, &Holding), std::vector<std::string>{prefix + base::LocalisedStrings(1446) + " \"" +
                                                           TBFrcHysteresis::SectionName(1) + "\""});
  // With a valid branch 1 the same message names branch 2. The end of a range is therefore checked
  // as written, although GetNPointArray cuts it to the points that exist.
  auto range = Read(std::string("type=hysteresis; ") + FourPoints + " points_1=1; points_2=1-2000000000;");
  EXPECT_EQ(Checks(*range, &Holding), std::vector<std::string>{prefix + base::LocalisedStrings(1446) + " \"" +
                                                               TBFrcHysteresis::SectionName(2) + "\""});
}

TEST_F(TableLawsTest, HysteresisChecks) {
  const std::string prefix = base::LocalisedLabel(272) + ": Spring ";
  auto name = [](int n) { return TBFrcHysteresis::SectionName(n); };
  // Leaves a blank after the closing quote. The names are joined without further separators, so
  // the expected message ends in a blank.
  auto quoted = [&](int n) { return "\"" + name(n) + "\" "; };

  // Every branch empty: one line naming branch 1 and branches 2 to 6.
  auto empty = Read(std::string("type=hysteresis; ") + FourPoints);
  EXPECT_EQ(Checks(*empty, &Holding),
            std::vector<std::string>{prefix + base::LocalisedStrings(997) + " " + quoted(1) + quoted(2) + quoted(3) +
                                     quoted(4) + quoted(5) + quoted(6)});
  // Branch 1 may have one point, the others need two.
  auto oneEach = Read(std::string("type=hysteresis; ") + FourPoints +
                      " points_1=1; points_2=1; points_3=1-2; points_4=1,2; points_5=2-3; points_6=3;");
  // Branches 2 and 6 have one point each and are named; branch 1 has one as well and passes. A
  // range such as 1-2 counts as two points.
  EXPECT_EQ(Checks(*oneEach, &Holding),
            std::vector<std::string>{prefix + base::LocalisedStrings(997) + " " + quoted(2) + quoted(6)});

  // A loop over points 1 (0,0), 2 (1,10), 3 (2,15) and 4 (3,20):
  // 1 -> 2 and 4, 4 -> 3, 3 -> 6, 2 -> 5, 5 -> 6.
  const std::string loop = std::string("type=hysteresis; ") + FourPoints +
                           " points_1=1; points_4=1,2; points_3=2,3; points_6=3,4; points_2=1,2; points_5=2-3;";
  // Each branch starts at the point where the one before it ends: 1 ends at point 1, where 4 and 2
  // start; 4 ends at point 2 and 3 at point 3, where 6 starts; 2 ends at point 2 and 5 at point 3,
  // again where 6 starts.
  auto good = Read(loop);
  EXPECT_TRUE(Checks(*good, &Holding).empty());

  // Broken joints, in the order 1-4, 4-3, 3-6, 1-2, 2-5, 5-6, and falling
  // abscissas (branches 3 and 6 run backwards).
  auto broken = Read(std::string("type=hysteresis; ") + FourPoints +
                     " points_1=2; points_4=1,2; points_3=3,2; points_6=4,3; points_2=2,3; points_5=2,3;");
  const std::string meet = base::LocalisedStrings(2203);
  // Branch 1 ends at point 2 and 4 starts at 1; 4 ends at 2 and 3 starts at 3; 3 ends at 2 and 6
  // starts at 4; 2 ends at 3 and 5 starts at 2; 5 ends at 3 and 6 starts at 4. The joint 1-2
  // holds, both at point 2, so it gives no line. The falling branches come after the joints.
  EXPECT_EQ(Checks(*broken, &Holding),
            (std::vector<std::string>{prefix + Format(meet, {name(1), name(4)}), prefix + Format(meet, {name(4), name(3)}),
                                      prefix + Format(meet, {name(3), name(6)}), prefix + Format(meet, {name(2), name(5)}),
                                      prefix + Format(meet, {name(5), name(6)}),
                                      prefix + Format(base::LocalisedStrings(999), {name(3)}),
                                      prefix + Format(base::LocalisedStrings(999), {name(6)})}));

  // Without an element the lines carry no prefix.
  TStringList bare;
  empty->Verify(bare, "Spring", nullptr);
  ASSERT_EQ(bare.Count(), 1);
  // rfind with position 0 tests that the line starts with the message itself.
  EXPECT_EQ(bare[0].rfind(base::LocalisedStrings(997), 0), 0u);
}

TEST_F(TableLawsTest, HysteresisKeys) {
  int err = 0;
  auto h = Read("type=hysteresis; simmetric=true; loading=stretching; loading=sideways; points_0=5; points_7=1; "
                "pointsx2=1-2; interpolation=2 3;",
                &err);
  // The branch numbers 0 and 7 and the unknown loading word are passed over without an error code.
  EXPECT_EQ(err, 0);
  auto* law = Law<TBFrcHysteresis>(h);
  EXPECT_EQ(law->LoadingType, ltStretching);  // an unknown word changes nothing
  // "pointsx2" is taken as branch 2, so the character before the digit need not be an underscore.
  // PointsIndices counts from 0.
  EXPECT_EQ(law->PointsIndices[1], "1-2");
  EXPECT_EQ(law->InterpolationOrder, (std::vector<int32_t>{2, 3, 1, 1, 1, 1}));  // padded with 1

  auto cut = Read("type=hysteresis; interpolation=1 2 3 4 5 6 7 8;");
  // There is one order for each of the six branches; the seventh and eighth numbers are dropped.
  EXPECT_EQ(Law<TBFrcHysteresis>(cut)->InterpolationOrder, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_NE(cut->SaveAsString().find("\r\n  interpolation=1 2 3 4 5 6;\r\n"), std::string::npos);

  // A branch key without a digit ends the reading with a reported error.
  auto bad = Read("type=hysteresis; points_1=1-3; points_x=2; points_2=3;", &err);
  EXPECT_EQ(err, base::rcBadValue);
  // What was read before the bad key is kept, but points_2 after it stays empty. This differs from
  // an unreadable curve, after which reading continues.
  EXPECT_EQ(Law<TBFrcHysteresis>(bad)->PointsIndices[0], "1-3");
  EXPECT_EQ(Law<TBFrcHysteresis>(bad)->PointsIndices[1], "");

  TScalarForce copy(&Model);
  copy.ElAssign(h.get(), false);
  EXPECT_EQ(copy.SaveAsString(), h->SaveAsString());
}

// ---------------------------------------------------------------- limits

TEST_F(TableLawsTest, ElasticPlasticChecks) {
  // A law with its default values passes. The warning comes when both d and d2 are blank, a lone
  // space counting as blank, or when c is blank; one blank damping value is accepted.
  auto fresh = Read("type=eplast;");
  EXPECT_TRUE(Checks(*fresh, &Holding).empty());
  auto both = Read("type=eplast; d=; d2= ;");
  EXPECT_EQ(Checks(*both, &Holding), std::vector<std::string>{Warn(254)});
  auto oneBlank = Read("type=eplast; d=;");
  EXPECT_TRUE(Checks(*oneBlank, &Holding).empty());
  auto noStiffness = Read("type=eplast; c=;");
  EXPECT_EQ(Checks(*noStiffness, &Holding), std::vector<std::string>{Warn(254)});
  // The default texts do not contain kk, so nothing is replaced; in the second record c and v1
  // each contain it once.
  EXPECT_EQ(Law<TBElastPlast>(fresh)->ReplaceIdentifier("kk", "stiff"), 0);
  auto named = Read("type=eplast; c=kk; v1=kk/2;");
  EXPECT_EQ(Law<TBElastPlast>(named)->ReplaceIdentifier("kk", "stiff"), 2);
}

// Each record sets one of the two curves and leaves the other at its default, which passes, as the
// empty record shows. Too few nodes and a falling force are errors, a flat piece is a warning, and
// spring and damper have texts of their own.
TEST_F(TableLawsTest, NonlinearCurvesReportTheFirstFailureOnly) {
  struct Case {
    const char* Record;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {"", {}},
      {"damper={ 0 0 };", {Err(1584)}},
      {"spring={ 0 0 };", {Err(1583)}},  // before the damper's own failure
      // The force falls between the second and third node.
      {"spring={\r\n-1 -10\r\n0 5\r\n1 2\r\n};", {Err(1585)}},
      {"damper={\r\n-1 -10\r\n0 5\r\n1 2\r\n};", {Err(1586)}},
      // A flat piece rises, but not strongly.
      {"spring={\r\n-1 -10\r\n0 0\r\n1 0\r\n};", {Warn(1587)}},
      {"damper={\r\n-1 -10\r\n0 0\r\n1 0\r\n};", {Warn(1588)}},
      // Node coordinates given by identifiers are evaluated first.
      {"spring={\r\n-1 -10\r\n0 \"kk\"\r\n1 \"stiff\"\r\n};", {Err(1585)}},
  };
  // In the falling cases the force drops from 5 to 2. In the last case it drops from kk = 50 to
  // stiff = 7, which can be seen only after the identifiers have been evaluated.
  for (const Case& c : cases) {
    int err = 0;
    auto h = Read(std::string("type=eplast_nonl; ") + c.Record, &err);
    // A record that failed to read would leave a default curve and blur the result of the check,
    // so the test stops here.
    ASSERT_EQ(err, 0) << c.Record;
    EXPECT_EQ(Checks(*h, &Holding), c.Expected) << c.Record;
  }
  auto named = Read("type=eplast_nonl; spring={\r\n-1 -10\r\n0 \"kk\"\r\n1 \"kk*2\"\r\n};");
  // The rename comes before the copy, so the search for "stiff*2" below tests both the replaced
  // text and its transfer.
  EXPECT_EQ(named->Force()->ReplaceIdentifier("kk", "stiff"), 2);
  TScalarForce copy(&Model);
  copy.ElAssign(named.get(), false);
  EXPECT_EQ(copy.SaveAsString(), named->SaveAsString());
  EXPECT_NE(copy.SaveAsString().find("\"stiff*2\""), std::string::npos);
}

TEST_F(TableLawsTest, FancherTakesEveryKey) {
  int err = 0;
  auto h = Read("type=fancher; k_compressed=kk; colour=red; beta=0.01;", &err);
  // The unknown key "colour" is ignored without a code, and beta after it is still read.
  EXPECT_EQ(err, 0);
  auto* law = Law<TBFrcFancher>(h);
  EXPECT_EQ(law->K_Compressed, "kk");
  EXPECT_EQ(law->Beta, "0.01");
  EXPECT_EQ(h->SaveAsString(),
            Lines({"with scalarforce; name=\"F\"; type=fancher;", "  l0=;", "  k_stretched=1.0e5;", "  k_compressed=kk;",
                   "  f_stretched=0.1;", "  f_compressed=0.1;", "  beta=0.01;"}));
  // The blank l0 is no fault for this law.
  EXPECT_TRUE(Checks(*h, &Holding).empty());
  EXPECT_EQ(law->ReplaceIdentifier("kk", "stiff"), 1);
}

TEST_F(TableLawsTest, ImpactAndRatchetStops) {
  for (const char* kind : {"impact", "retchet"}) {
    SCOPED_TRACE(kind);
    auto h = Read(std::string("type=") + kind + "; bumpstop=false;");
    // The cast to TBFrcImpact succeeds for both kinds, since the ratchet law is an impact law too;
    // that is why one loop can test both.
    auto* law = Law<TBFrcImpact>(h);
    ASSERT_NE(law, nullptr);
    EXPECT_FALSE(law->BumpStop);
    std::string saved = h->SaveAsString();
    // The temporary string behind c_str() lives until the end of the full expression, long enough
    // for Lines to copy it.
    EXPECT_EQ(saved, Lines({(std::string("with scalarforce; name=\"F\"; type=") + kind + ";").c_str(),
                            "  l0=0.1; c=1.0e8; d=1.0e4; estiff=1; dl=0.0001; ", "  bumpstop=false;"}));
    // Read puts the name in front itself, so the saved header is cut off up to "type=".
    auto back = Read(saved.substr(saved.find("type=")));
    EXPECT_FALSE(Law<TBFrcImpact>(back)->BumpStop);

    // The temporary holder, and the law in it, exist until this statement ends; the pointer must
    // not be stored. Only the lower-case word switches the stop on.
    EXPECT_FALSE(Law<TBFrcImpact>(Read(std::string("type=") + kind + "; bumpstop=TRUE;"))->BumpStop);
    EXPECT_TRUE(Law<TBFrcImpact>(Read(std::string("type=") + kind + "; bumpstop=true;"))->BumpStop);

    EXPECT_TRUE(Checks(*h, &Holding).empty());
    auto blanks = Read(std::string("type=") + kind + "; l0=; c=; estiff=; d=;");
    // Four blank values together give one line, and a blank exponent alone, below, gives the same
    // one.
    EXPECT_EQ(Checks(*blanks, &Holding), std::vector<std::string>{Err(1459)});
    auto noExponent = Read(std::string("type=") + kind + "; estiff= ;");
    EXPECT_EQ(Checks(*noExponent, &Holding), std::vector<std::string>{Err(1459)});

    TScalarForce copy(&Model);
    copy.ElAssign(h.get(), false);
    EXPECT_FALSE(dynamic_cast<TBFrcImpact*>(copy.Force())->BumpStop);
  }
  EXPECT_EQ(dynamic_cast<TBfrcRetchet*>(Read("type=retchet;")->Force()) != nullptr, true);
  // The base class fits both kinds, so this cast is what tells an impact law from a ratchet.
  EXPECT_EQ(dynamic_cast<TBfrcRetchet*>(Read("type=impact;")->Force()), nullptr);
}

TEST_F(TableLawsTest, LawsWithoutANameFailTheBaseCheck) {
  for (const char* kind : {"eplast", "fancher", "impact", "points", "linelist", "library"}) {
    auto h = Read(std::string("type=") + kind + ";");
    h->Force()->SetName("");
    auto lines = Checks(*h, &Holding);
    ASSERT_FALSE(lines.empty()) << kind;
    // Only the first line is compared, because a kind may add faults of its own: an empty point
    // table also lacks its points. The missing name has to come first.
    EXPECT_EQ(lines[0], Err(2)) << kind;
  }
}

// A law written on its own (no holder line before it) starts a line of its
// own and reads back into a law of its kind.
TEST_F(TableLawsTest, ALawSavedOnItsOwnStartsItsLineAndReadsBack) {
  const char* records[] = {"type=points; argument=t; periodic=true; curve={ 0 0 L 1 10 L };",
                           "type=points_s; points={ '0' '0' '0' '1' 'kk' '0' };",
                           "type=hysteresis; points={ '0' '0' '0' '1' '10' '0' }; points_1=1-2;",
                           "type=linelist; lineidentifier=kk; lines={ 0 0 L 1 1 L };"};
  for (const char* record : records) {
    SCOPED_TRACE(record);
    auto holder = Read(record);
    ASSERT_NE(holder->Force(), nullptr);
    std::string text;
    ASSERT_NO_THROW(text = holder->Force()->SaveAsString());
    TScalarForce fresh(&Model);
    // The text is read by a law that already exists, so the new holder must be given the same kind
    // before anything is read.
    fresh.SetForceType(holder->ForceType());
    EXPECT_TRUE(fresh.Force()->ReadFromString(text)) << text;
    // Saving again must reproduce the text exactly, which catches a value lost in reading even
    // where the read itself reports success.
    EXPECT_EQ(fresh.Force()->SaveAsString(), text);
  }
}

}  // namespace
