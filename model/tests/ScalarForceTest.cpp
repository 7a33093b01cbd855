/*
 * Scalar force laws are checked through their holder TScalarForce: reading records, saving them,
 * changing kind, copying, renaming, verifying and computing values. Most tests pass a text to the
 * fixture's Read, which sends it through a THolderHost to the holder inside. They then cast
 * Force() to the concrete law or compare the saved text byte for byte. The fixture prepares the
 * localised strings, the function table, the global parser and a model with kk = 50, and these
 * must exist before an expression is read. The value tests build laws directly on the model and
 * compare Value with formulas written out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/IdentifierTestUtils.h"

using namespace zq;
using namespace zq::model;

namespace {

// An element that holds a scalar force the way the force elements do: the
// nested "scalarforce" record reads into its holder.
class THolderHost : public TBasicElement {
  ZQ_RW_CLASS(THolderHost, TBasicElement)
 public:
  explicit THolderHost(TObject* Owner) : TBasicElement(Owner), Holder(std::make_unique<TScalarForce>(Owner)) {
    // The class list links the word scalarforce to a class, and UpperClassCase links that class to
    // the object that reads the record. Both are needed for a record to reach Holder.
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("scalarforce", TScalarForce::StaticClass());
  }
  // The pointer is only lent, as Holder keeps ownership. Any other class gets nullptr.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override {
    return ClassRef == TScalarForce::StaticClass() ? Holder.get() : nullptr;
  }
  std::unique_ptr<TScalarForce> Holder;
};

class ScalarForceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected messages of the checks come from this string table, so a failed load ends the
    // test here.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // Freeing first gives each test a newly built function table, whatever ran before.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // Expected values below count on this 50: kk*2 is 100 and kk*10 is 500.
    model::testing::Add(*Model.IdentifierList, "kk", "50");
    // The address is global and outlives the fixture, so it is kept here and put back in TearDown.
    SavedTimeAddress = ForceLawTimeAddress;
  }
  void TearDown() override {
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
    ForceLawTimeAddress = SavedTimeAddress;  // never left pointing at a dead fixture
  }
  // Reads Text into a fresh host; the reader's error code.
  int Read(THolderHost& Host, const std::string& Text) {
    // A result of 0 means that the record was read without error. The host keeps what was read
    // even when the code is not 0, and several tests look at it then.
    auto reader = base::TReadUtil::CreateFromString(Text);
    std::string s;
    Host.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  // The host holds the address of Model. Tests keep hosts as locals, so they are gone before the
  // fixture's model.
  std::unique_ptr<THolderHost> NewHost() { return std::make_unique<THolderHost>(&Model); }

  TZQMBSObject Model;
  // Stands in for the model time once a test points ForceLawTimeAddress at it.
  double Time = 0;
  double* SavedTimeAddress = nullptr;
};

// Every line gets its line end, the last one included, as in the saved records.
std::string Lines(std::initializer_list<const char*> L) {
  std::string s;
  for (const char* l : L) s += std::string(l) + "\r\n";
  return s;
}

// ---------------------------------------------------------------- records

TEST_F(ScalarForceTest, EveryKindSavesAndReadsBackToTheSameKindAndText) {
  struct Case {
    TScalarForceType Kind;
    const char* Record;  // the law's text after the holder's "type" pair
  };
  // Each text is already in saved form, so a read and a save must give back the same bytes.
  // Numbers and expressions stay as written: kk*2 is not turned into 100, and 2e5 and 1.0e6 keep
  // their own spelling.
  const Case cases[] = {
      {sftNone, "\r\n"},
      {sftLinear, "\r\n  f0=-20; k=kk*2; l0=0.1; d=3; q=4; w=5; a=0.5; \r\n"},
      {sftFriction, "\r\n  n=500; ffr=0.3; ffr0=1.1; c=2e5; d=kk; \r\n"},
      {sftEFriction, "\r\n  n=500; ffr=0.3; ffr0=1.1; c=2e5; d=kk; \r\n  autoinitials = true;\r\n"},
      {sftFriction2, "\r\n  n=1000; ffr=0.25; ffr0=0.3; c=1.0e6; d=1.0e5; l0=0.7; \r\n"},
      {sftEPlast, "\r\n  c=2e6; c1=100; d=kk; l0=0.5; d2=3; v1=0.2; \r\n"},
      {sftEPlastNonL,
       "\r\n  spring={\r\n    -1\t-10\tL\r\n    0\t0\tL\r\n    1\t10\tL\r\n  };\r\n"
       "  damper={\r\n    -0.5\t-5\tL\r\n    0.5\t5\tL\r\n  };\r\n"},
      // The argument goes on the holder's line; the multiplier on the last
      // line of the placement.
      {sftPoints,
       "argument=v; \r\n  compressionpositive = true;\r\n  periodic = true;\r\n  delay =kk;\r\n"
       "  adjustment=f;\r\n  origin_x=0.2;\r\n  origin_y=kk*2;multiplier=3; \r\n"
       "  curve = {\r\n    0\t0\tL\r\n    1\t10\tL\r\n    2\t15\tL\r\n  };\r\n"},
      // A blank origin writes no origin point.
      {sftPointsS,
       "argument=variable; \r\n  variable = model.speed;\r\n  adjustment=x;\r\n  origin_x=;\r\n"
       "    points={\r\n      '0' '0' '0' \r\n      '1' 'kk' '0' \r\n    };\r\n"},
      {sftExpression, "\r\n  expression=-kk*x-3*v+sin(t); \r\n"},
      {sftExternal, "\r\n  forcename=spring_force;\r\n"},
      {sftLineList,
       "lineidentifier=kk; factor_x=2; factor_y=0.5; contident=true; argument=x; \r\n"
       "  lines={\r\n    0\t0\tL\r\n    1\t1\tL\r\n    continuum\r\n    0\t0\tL\r\n    1\t2\tL\r\n  };\r\n"},
      {sftHyster,
       "argument=x; \r\n  adjustment=x;\r\n  origin_x=0;\r\n  origin_y=;\r\n"
       "    points={\r\n      '0' '0' '0' \r\n      '1' '10' '0' \r\n      '2' '15' '0' \r\n    };\r\n"
       "  interpolation=1 2 1 1 1 3;\r\n  loading=compression;\r\n  points_1=1-2;\r\n  points_2=2,3;\r\n"
       "  points_3=;\r\n  points_4=;\r\n  points_5=3-1;\r\n  points_6=;\r\n"},
      {sftFancher,
       "\r\n  l0=0.3;\r\n  k_stretched=2e5;\r\n  k_compressed=kk;\r\n  f_stretched=0.2;\r\n"
       "  f_compressed=0.15;\r\n  beta=0.004;\r\n"},
      {sftImpact, "\r\n  l0=0.2; c=1e7; d=kk; estiff=1.5; dl=0.001; \r\n  bumpstop=false;\r\n"},
      {sftRetchet, "\r\n  l0=0.1; c=1e4; d=1.0e4; estiff=1; dl=0.0001; \r\n"},
      // No library of that name is loaded: the values are written back as
      // they were read.
      {sftLibrary, "\r\n  libtype=springs.so;\r\n  pvalues=kk#2,5#3;\r\n"},
      {sftForceList,
       "\r\n  with frclist;\r\nwith scalarforce; name=\"A\"; type=linear;\r\n  f0=1; k=2; l0=3; d=4; q=5; w=6; a=7; \r\n"
       "with scalarforce; name=\"B\"; type=expression;\r\n  expression=x*v; \r\n  with listend;\r\n"},
      // A list member that is itself a list.
      {sftForceList,
       "\r\n  with frclist;\r\nwith scalarforce; name=\"Inner\"; type=frclist;\r\n  with frclist;\r\n"
       "with scalarforce; name=\"A\"; type=frict;\r\n  n=1; ffr=2; ffr0=3; c=4; d=5; \r\n  with listend;\r\n"
       "with scalarforce; name=\"B\"; type=none;\r\n  with listend;\r\n"},
  };
  // There is one row for each kind plus a second row for the nested force list. A kind added
  // without a row here makes this check fail.
  ASSERT_EQ(std::size(cases), size_t(ScalarForceTypeCount) + 1);
  for (const Case& c : cases) {
    // Names the kind in the message of any check that fails in this pass of the loop.
    SCOPED_TRACE(TScalarForce::TypeForSave(c.Kind));
    std::string text = "with scalarforce; name=\"F1\"; type=" + TScalarForce::TypeForSave(c.Kind) + ";" + c.Record;
    auto host = NewHost();
    ASSERT_EQ(Read(*host, text), 0);
    EXPECT_EQ(host->Holder->ForceType(), c.Kind);
    EXPECT_EQ(host->Holder->SaveAsString(), text);
    // The second pass reads what the first one saved, which shows that the saved text is complete
    // and stable.
    auto again = NewHost();
    ASSERT_EQ(Read(*again, host->Holder->SaveAsString()), 0);
    EXPECT_EQ(again->Holder->ForceType(), c.Kind);
    EXPECT_EQ(again->Holder->SaveAsString(), text);
  }
}

TEST_F(ScalarForceTest, NewLawsSaveTheirDefaults) {
  struct Case {
    TScalarForceType Kind;
    // The member hides the function Lines only inside this struct; the rows below still call the
    // function.
    std::string Lines;
  };
  // Some defaults are blank and not 0, such as c1 and l0 of eplast or l0 of fancher, and they must
  // be saved as empty texts.
  const Case cases[] = {
      {sftNone, Lines({"with scalarforce; name=\"F\"; type=none;"})},
      {sftLinear, Lines({"with scalarforce; name=\"F\"; type=linear;", "  f0=0; k=0; l0=0; d=0; q=0; w=0; a=0; "})},
      {sftFriction, Lines({"with scalarforce; name=\"F\"; type=frict;", "  n=1000; ffr=1; ffr0=1.2; c=1.0e6; d=1.0e4; "})},
      {sftEFriction,
       Lines({"with scalarforce; name=\"F\"; type=efrict;", "  n=1000; ffr=1; ffr0=1.2; c=1.0e6; d=1.0e4; "})},
      {sftFriction2, Lines({"with scalarforce; name=\"F\"; type=efrict2;",
                            "  n=1000; ffr=0.25; ffr0=0.3; c=1.0e6; d=1.0e5; l0=0; "})},
      {sftExpression, Lines({"with scalarforce; name=\"F\"; type=expression;"})},
      {sftExternal, Lines({"with scalarforce; name=\"F\"; type=external;", "  forcename=;"})},
      {sftForceList, Lines({"with scalarforce; name=\"F\"; type=frclist;", "  with frclist;", "  with listend;"})},
      {sftEPlast, Lines({"with scalarforce; name=\"F\"; type=eplast;", "  c=1.0e6; c1=; d=5.0e4; l0=; d2=0; v1=0; "})},
      {sftEPlastNonL, Lines({"with scalarforce; name=\"F\"; type=eplast_nonl;", "  spring={", "    -0.1\t-1000000\tL",
                             "    0.1\t1000000\tL", "  };", "  damper={", "    -0.1\t-10000\tL", "    0.1\t10000\tL", "  };"})},
      {sftPoints, Lines({"with scalarforce; name=\"F\"; type=points;argument=x; ", "  adjustment=x;", "  origin_x=0;",
                         "  origin_y=;multiplier=1; "})},
      {sftPointsS, Lines({"with scalarforce; name=\"F\"; type=points_s;argument=x; ", "  adjustment=x;",
                          "  origin_x=0;", "  origin_y=;"})},
      {sftHyster, Lines({"with scalarforce; name=\"F\"; type=hysteresis;argument=x; ", "  adjustment=x;",
                         "  origin_x=0;", "  origin_y=;", "  interpolation=1 1 1 1 1 1;", "  loading=symmetric;",
                         "  points_1=;", "  points_2=;", "  points_3=;", "  points_4=;", "  points_5=;", "  points_6=;"})},
      {sftLineList, Lines({"with scalarforce; name=\"F\"; type=linelist;lineidentifier=; factor_x=1; factor_y=1; "
                           "argument=v; ",
                           "  lines={", "  };"})},
      {sftFancher, Lines({"with scalarforce; name=\"F\"; type=fancher;", "  l0=;", "  k_stretched=1.0e5;",
                          "  k_compressed=1.0e5;", "  f_stretched=0.1;", "  f_compressed=0.1;", "  beta=0.002;"})},
      {sftImpact, Lines({"with scalarforce; name=\"F\"; type=impact;", "  l0=0.1; c=1.0e8; d=1.0e4; estiff=1; dl=0.0001; "})},
      {sftRetchet, Lines({"with scalarforce; name=\"F\"; type=retchet;", "  l0=0.1; c=1.0e8; d=1.0e4; estiff=1; dl=0.0001; "})},
      {sftLibrary, Lines({"with scalarforce; name=\"F\"; type=library;", "  libtype=;", "  pvalues=;"})},
  };
  for (const Case& c : cases) {
    // No host is needed for saving; the name and the kind alone fill the record.
    TScalarForce holder(&Model);
    holder.SetName("F");
    holder.SetForceType(c.Kind);
    EXPECT_EQ(holder.SaveAsString(), c.Lines) << TScalarForce::TypeForSave(c.Kind);
    // A new law survives its save and read.
    auto host = NewHost();
    EXPECT_EQ(Read(*host, c.Lines), 0) << c.Lines;
    EXPECT_EQ(host->Holder->ForceType(), c.Kind) << c.Lines;
    EXPECT_EQ(host->Holder->SaveAsString(), c.Lines);
  }
}

TEST_F(ScalarForceTest, HolderCommentAndKeywordTable) {
  TScalarForce holder(&Model);
  holder.SetName("F");
  holder.Comments = "front";
  holder.SetForceType(sftLinear);
  std::string saved = holder.SaveAsString();
  // Only the head line is compared. The comment follows the type there, ahead of the law's own
  // keys.
  EXPECT_EQ(saved.substr(0, saved.find("\r\n")), "with scalarforce; name=\"F\"; type=linear; comments=\"front\";");
  // An index outside 0 to 17 falls back to the word for no force.
  EXPECT_EQ(TScalarForce::TypeForSave(-1), "none");
  EXPECT_EQ(TScalarForce::TypeForSave(18), "none");
  EXPECT_EQ(TScalarForce::TypeForSave(15), "retchet");
  // Index 0 is in range but has no law class, while 18 lies just past the last kind.
  EXPECT_EQ(TScalarForce::GetBFrcRefTypeByIndex(0), nullptr);
  EXPECT_EQ(TScalarForce::GetBFrcRefTypeByIndex(18), nullptr);
  EXPECT_EQ(TScalarForce::GetBFrcRefTypeByIndex(4), TBFrcElastFriction2::StaticClass());
}

TEST_F(ScalarForceTest, LawKeysFollowTheKind) {
  auto host = NewHost();
  // The key k belongs to the law and not to the holder, so it can be read only after type has
  // created the law.
  EXPECT_EQ(Read(*host, "with scalarforce; name=\"F\"; type=linear; k=100;"), 0);
  EXPECT_EQ(dynamic_cast<TBFrcLinear*>(host->Holder->Force())->cStiff, "100");

  auto before = NewHost();
  // Without a law nothing accepts k. Reading stops there, so the type that follows is not reached
  // and the kind stays none.
  EXPECT_EQ(Read(*before, "with scalarforce; name=\"F\"; k=100; type=linear;"), base::rcBadStatement);
  EXPECT_EQ(before->Holder->ForceType(), sftNone);

  // The name read before the kind reaches the law.
  EXPECT_EQ(host->Holder->Force()->Name(), "F");
}

TEST_F(ScalarForceTest, UnknownKeywordsGiveKindNone) {
  // Keywords are matched letter for letter, so even Linear is unknown.
  for (const char* word : {"Linear", "springy", "", "LINEAR"}) {
    auto host = NewHost();
    // Starting from a friction law shows that an unknown word removes the law already there and
    // does not just leave the kind alone.
    host->Holder->SetForceType(sftFriction);
    EXPECT_EQ(Read(*host, std::string("with scalarforce; name=\"F\"; type=") + word + ";"), 0) << word;
    EXPECT_EQ(host->Holder->ForceType(), sftNone) << word;
    EXPECT_EQ(host->Holder->Force(), nullptr) << word;
  }
}

TEST_F(ScalarForceTest, ForceListRecordWithoutLawStopsWithCode1000) {
  auto host = NewHost();
  // No type was given, so there is no list law to take the nested frclist record.
  EXPECT_EQ(Read(*host, "with scalarforce; name=\"F\"; with frclist; with listend;"), base::rcElementRefused);
  // Pins the number behind the name, so that renumbering the constant is noticed.
  EXPECT_EQ(base::rcElementRefused, 1000);
}

TEST_F(ScalarForceTest, BadExpressionKeepsItsTextAndSetsCode12) {
  // One broken text for each of three laws: two unclosed brackets and an operator without its
  // operand.
  for (const char* rec : {"type=linear; k=2*(kk;", "type=frict; n=3+*;", "type=efrict2; l0=(1;"}) {
    auto host = NewHost();
    EXPECT_EQ(Read(*host, std::string("with scalarforce; name=\"F\"; ") + rec), 12) << rec;
  }
  auto host = NewHost();
  // The broken stiffness comes before a good damping, to show that one bad text does not end the
  // record.
  Read(*host, "with scalarforce; name=\"F\"; type=linear; k=2*(kk; d=7;");
  auto* law = dynamic_cast<TBFrcLinear*>(host->Holder->Force());
  ASSERT_NE(law, nullptr);
  EXPECT_EQ(law->cStiff, "2*(kk");
  EXPECT_EQ(law->cDiss, "7");  // the reading went on

  // A later text that passes its check does not clear the failure.
  for (const char* rec : {"type=linear; k=2*(kk; d=kk;", "type=frict; n=3+*; c=kk*2;", "type=efrict2; l0=(1; n=kk;"}) {
    // The code must outlast later successes: k fails first, d=kk then passes, and the result is
    // still 12.
    auto later = NewHost();
    EXPECT_EQ(Read(*later, std::string("with scalarforce; name=\"F\"; ") + rec), 12) << rec;
  }
}

TEST_F(ScalarForceTest, OlderLinearRecordsRead) {
  struct Case {
    const char* Record;
    const char* Stiff;
    const char* Diss;
    const char* X0;
    bool Elastic;
  };
  // An argument of v, in either letter case, makes the single coefficient a damping: k=50 ends up
  // in cDiss and cStiff becomes empty. With x it remains the stiffness. The rest length may come
  // as x0 or as l0, and both fill the field x0.
  const Case cases[] = {
      {"var=v; k=50;", "", "50", "0", false},
      {"k=50; argument=V;", "", "50", "0", false},  // the stiffness read first moves as well
      {"var=x; k=50; x0=0.2;", "50", "0", "0.2", true},
      {"argument=X; k=kk; l0=1;", "kk", "0", "1", true},
  };
  for (const Case& c : cases) {
    auto host = NewHost();
    ASSERT_EQ(Read(*host, std::string("with scalarforce; name=\"F\"; type=linear; ") + c.Record), 0) << c.Record;
    auto* law = dynamic_cast<TBFrcLinear*>(host->Holder->Force());
    EXPECT_EQ(law->cStiff, c.Stiff) << c.Record;
    EXPECT_EQ(law->cDiss, c.Diss) << c.Record;
    EXPECT_EQ(law->x0, c.X0) << c.Record;
    EXPECT_EQ(law->Elastic, c.Elastic) << c.Record;
    EXPECT_TRUE(law->OldStyle);
  }
  auto host = NewHost();
  // Saving uses the present form: the moved value appears as d=50, k is blank, and the var key is
  // gone.
  Read(*host, "with scalarforce; name=\"F\"; type=linear; var=v; k=50;");
  EXPECT_EQ(host->Holder->SaveAsString(),
            Lines({"with scalarforce; name=\"F\"; type=linear;", "  f0=0; k=; l0=0; d=50; q=0; w=0; a=0; "}));
}

TEST_F(ScalarForceTest, OlderMemberTagsAndExpressionKeysRead) {
  auto host = NewHost();
  // The tag sbfrc is read like scalarforce inside a list, and both f1 and f fill the expression.
  ASSERT_EQ(Read(*host, "with scalarforce; name=\"P\"; type=frclist;\r\n  with frclist;\r\n"
                        "with sbfrc; name=\"A\"; type=expression; f1=x+1; leveltype=2;\r\n"
                        "with sbfrc; name=\"B\"; type=expression; f=v*2;\r\n  with listend;\r\n"),
            0);
  auto* list = dynamic_cast<TBFrcList*>(host->Holder->Force());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->DataList.Count(), 2);
  EXPECT_EQ(list->DataList[0]->Name(), "A");
  EXPECT_EQ(list->DataList[0]->LevelType, 2);
  // Each list member wraps a holder of its own, so the way to the law is member, SingleForce,
  // Force().
  EXPECT_EQ(dynamic_cast<TBFrcExpression*>(list->DataList[0]->SingleForce->Force())->Expression, "x+1");
  EXPECT_EQ(dynamic_cast<TBFrcExpression*>(list->DataList[1]->SingleForce->Force())->Expression, "v*2");

  auto bad = NewHost();
  // leveltype needs a whole number, and the word two gives code 1.
  EXPECT_EQ(Read(*bad, "with scalarforce; name=\"P\"; type=frclist; with frclist; with sbfrc; leveltype=two;"), 1);
}

TEST_F(ScalarForceTest, ElasticFrictionAutoInitialsIsCaseSensitive) {
  for (auto [value, expected] : {std::pair{"true", true}, {"True", false}, {"false", false}}) {
    auto host = NewHost();
    host->Holder->SetForceType(sftEFriction);
    // The flag starts at the opposite of the expected result, so that reading the word has to set
    // it.
    dynamic_cast<TBFrcElastFriction*>(host->Holder->Force())->AutoInitials = !expected;
    ASSERT_EQ(Read(*host, std::string("with scalarforce; name=\"F\"; type=efrict; autoinitials=") + value + ";"), 0);
    EXPECT_EQ(dynamic_cast<TBFrcElastFriction*>(host->Holder->Force())->AutoInitials, expected) << value;
  }
}

TEST_F(ScalarForceTest, ExternalNameMustBeAnIdentifier) {
  auto host = NewHost();
  // The name starts with a digit and gives code 14, yet the text is kept as it was typed.
  EXPECT_EQ(Read(*host, "with scalarforce; name=\"F\"; type=external; forcename=2spring;"), 14);
  EXPECT_EQ(dynamic_cast<TBFrcExternal*>(host->Holder->Force())->FunctionName, "2spring");
  // No name yet is no error of the record; the check reports it.
  auto unnamed = NewHost();
  // The value is a single blank, which is trimmed to an empty name.
  EXPECT_EQ(Read(*unnamed, "with scalarforce; name=\"F\"; type=external; forcename= ;"), 0);
  EXPECT_EQ(dynamic_cast<TBFrcExternal*>(unnamed->Holder->Force())->FunctionName, "");
}

// ---------------------------------------------------------------- kind changes

TEST_F(ScalarForceTest, SwitchingKinds) {
  TScalarForce holder(&Model);
  holder.SetName("F");
  holder.SetForceType(sftLinear);
  auto* linear = dynamic_cast<TBFrcLinear*>(holder.Force());
  linear->cStiff = "100";
  linear->F0 = "kk";
  holder.SetForceType(sftLinear);
  EXPECT_EQ(holder.Force(), linear);  // the same kind keeps the law

  // Turning a single law into a list keeps it as the first member, with its kind and texts.
  holder.SetForceType(sftForceList);
  auto* list = dynamic_cast<TBFrcList*>(holder.Force());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->DataList.Count(), 1);
  TBFrcSingle* member = list->DataList[0];
  // The member gets a generated name; F stays with the outer holder, as the saved text below
  // shows.
  EXPECT_EQ(member->Name(), "sbFrc1");
  EXPECT_EQ(member->SingleForce->ForceType(), sftLinear);
  auto* moved = dynamic_cast<TBFrcLinear*>(member->SingleForce->Force());
  EXPECT_EQ(moved->cStiff, "100");
  EXPECT_EQ(moved->F0, "kk");
  EXPECT_EQ(holder.SaveAsString(),
            Lines({"with scalarforce; name=\"F\"; type=frclist;", "  with frclist;",
                   "with scalarforce; name=\"sbFrc1\"; type=linear;", "  f0=kk; k=100; l0=0; d=0; q=0; w=0; a=0; ",
                   "  with listend;"}));

  // The way back does not unpack the list: the linear law starts from its defaults, and the 100
  // and kk are gone.
  holder.SetForceType(sftLinear);
  auto* fresh = dynamic_cast<TBFrcLinear*>(holder.Force());
  EXPECT_EQ(fresh->cStiff, "0");
  EXPECT_EQ(fresh->F0, "0");

  holder.SetForceType(sftNone);
  EXPECT_EQ(holder.Force(), nullptr);
  holder.SetForceType(sftForceList);
  // After kind none there is no law to carry over, so the new list is empty.
  EXPECT_EQ(dynamic_cast<TBFrcList*>(holder.Force())->DataList.Count(), 0);
}

TEST_F(ScalarForceTest, CopyAddScalarFrcAndRenames) {
  auto host = NewHost();
  ASSERT_EQ(Read(*host, "with scalarforce; name=\"P\"; type=frclist;\r\n  with frclist;\r\n"
                        "with scalarforce; name=\"A\"; type=linear; k=kk; d=kk*kk;\r\n"
                        "with scalarforce; name=\"N\"; type=none;\r\n"
                        "with scalarforce; name=\"B\"; type=efrict2; l0=kk;\r\n  with listend;\r\n"),
            0);
  auto* list = dynamic_cast<TBFrcList*>(host->Holder->Force());
  TStringList names;
  // The given prefix is joined to each member's name with a dot, and the law itself goes along as
  // the object.
  list->AddScalarFrc("P", names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0], "P.A");
  EXPECT_EQ(names.Objects(0), list->DataList[0]->SingleForce->Force());
  EXPECT_EQ(names[1], "P.N");
  // A member without a law keeps its row, with a null object, so callers have to expect one.
  EXPECT_EQ(names.Objects(1), nullptr);
  EXPECT_EQ(names[2], "P.B");

  TScalarForce copy(&Model);
  copy.ElAssign(host->Holder.get(), false);
  EXPECT_EQ(copy.SaveAsString(), host->Holder->SaveAsString());
  // The copy owns members of its own. Equal texts with different addresses prove that it is deep,
  // and the last check below relies on that.
  EXPECT_NE(dynamic_cast<TBFrcList*>(copy.Force())->DataList[0], list->DataList[0]);

  // One in k=kk, two in kk*kk and one in l0=kk. Asking for KK shows that letter case does not
  // matter.
  EXPECT_EQ(list->ReplaceIdentifier("KK", "stiff"), 4);
  EXPECT_EQ(dynamic_cast<TBFrcLinear*>(list->DataList[0]->SingleForce->Force())->cDiss, "stiff*stiff");
  // Through the holder: the list and its members are each visited once, and
  // every text is renamed once.
  std::string protocol;
  // The count is 4 again; a member visited twice would spoil it.
  EXPECT_EQ(host->Holder->ReplaceIdentifiers("stiff", "k2", protocol), 4);
  EXPECT_EQ(dynamic_cast<TBFrcElastFriction2*>(list->DataList[2]->SingleForce->Force())->L0, "k2");
  // The copy kept its own texts.
  EXPECT_EQ(dynamic_cast<TBFrcLinear*>(dynamic_cast<TBFrcList*>(copy.Force())->DataList[0]->SingleForce->Force())->cStiff,
            "kk");
}

// ---------------------------------------------------------------- checks

TEST_F(ScalarForceTest, ChecksNameTheHoldingElement) {
  // Warnings and errors differ in their opening string, and both go on with the name passed to
  // Verify, not with the name F of the force.
  const std::string warn = base::LocalisedStrings(271) + ": Spring - ";
  const std::string err = base::LocalisedLabel(272) + ": Spring - ";
  TObject holderElement;
  struct Case {
    TScalarForceType Kind;
    const char* Record;
    std::vector<std::string> Expected;
  };
  // A linear law may have all its texts blank. The five blank friction texts give four messages,
  // with string 254 appearing twice. An external law without a name gets two errors, one for the
  // name and the one that a named law gets as well.
  const Case cases[] = {
      {sftLinear, "k=; d=;", {}},
      {sftFriction, "n= ; ffr=; ffr0=; c=; d=;",
       {warn + base::LocalisedStrings(255), warn + base::LocalisedStrings(256), warn + base::LocalisedStrings(254),
        warn + base::LocalisedStrings(254)}},
      {sftFriction2, "c=;", {warn + base::LocalisedStrings(254)}},
      {sftExpression, "", {warn + base::LocalisedStrings(226)}},
      {sftExpression, "expression=x*(;",
       {base::LocalisedLabel(272) + ": Spring   - " + base::LocalisedStrings(189)}},
      {sftExpression, "expression=-kk*x+sin(t)*v;", {}},
      {sftExternal, "forcename=f;", {err + base::LocalisedStrings(1604)}},
      {sftExternal, "", {err + base::LocalisedStrings(227), err + base::LocalisedStrings(1604)}},
      {sftNone, "", {}},
  };
  for (const Case& c : cases) {
    auto host = NewHost();
    // The reader's code is ignored on purpose, because the row with the broken expression has to
    // get as far as Verify.
    Read(*host, "with scalarforce; name=\"F\"; type=" + TScalarForce::TypeForSave(c.Kind) + "; " + c.Record);
    TStringList list;
    host->Holder->Verify(list, "Spring", &holderElement);
    ASSERT_EQ(list.Count(), int(c.Expected.size())) << c.Record;
    // Messages are compared by position, so their order counts, and each one carries the holding
    // element as its object.
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list[i], c.Expected[size_t(i)]) << c.Record;
      EXPECT_EQ(list.Objects(i), &holderElement);
    }
  }
  // With this switch set on the model, the named external force that was reported above passes
  // without a message.
  Model.EquationSymbolic = true;
  auto host = NewHost();
  Read(*host, "with scalarforce; name=\"F\"; type=external; forcename=f;");
  TStringList list;
  host->Holder->Verify(list, "Spring", &holderElement);
  EXPECT_EQ(list.Count(), 0);
}

// ---------------------------------------------------------------- values

TEST_F(ScalarForceTest, LinearSpringDamperWithPreload) {
  // The law is used without a holder; the model is passed so that kk can be resolved.
  TBFrcLinear law(&Model);
  law.F0 = "-200";
  law.cStiff = "kk*2";  // 100
  law.x0 = "0.25";
  law.cDiss = "8";
  law.Q0 = "15";
  law.Omega = "3";
  law.Alpha = "0.5";
  struct Case {
    double x, v, t;
  };
  // The second point has x equal to x0, where the spring part drops out; the last one has a
  // negative time.
  for (Case c : {Case{0, 0, 0}, {0.25, 0, 0}, {1, -2, 0.3}, {-0.5, 4, 2}, {0.3, 0.1, -1}}) {
    // Spring and damper act against x - x0 and v, while preload and sine are added with their own
    // sign. For x = v = t = 0 this is -200 + 25 + 15 * sin(0.5), about -167.81.
    double expected = -200 - 100 * (c.x - 0.25) - 8 * c.v + 15 * std::sin(3 * c.t + 0.5);
    EXPECT_NEAR(law.Value(c.x, c.v, c.t), expected, 1e-9) << c.x << " " << c.v << " " << c.t;
  }
}

TEST_F(ScalarForceTest, FrictionRegularisation) {
  // A contact that grips at dx = 0: the sticking spring and damper
  // -c*dx - d*v hold up to the breakaway force f0*N; beyond it, when the
  // stick force points the way of sliding, the sliding force -N*sign(v).
  // The friction level is N itself; the coefficient ffr does not scale it.
  TBFrcFriction law(&Model);  // c 1.0e6, d 1.0e4, ffr0 1.2
  law.NForce = "kk*10";       // N 500, breakaway 600
  // If this coefficient did scale the level, the sliding rows would give 150 and not 500.
  law.fFriction = "0.3";
  struct Case {
    double dx, v, F;
  };
  // With c = 1e6 and d = 1e4, v = 0.061 alone gives -610, beyond 600, so the law slides at -500.
  // In the last row -1000 + 10 = -990 is also beyond 600, but it points against the sliding
  // direction and is returned unchanged.
  const Case cases[] = {
      {0, 0, 0},
      {0, 0.05, -500},       // damper within the breakaway force
      {0, -0.06, 600},       // exactly at it: still sticking
      {0, 0.061, -500},      // beyond it: sliding at the friction level
      {0, -2, 500},
      {5e-4, 0, -500},       // spring within the breakaway force
      {1e-3, 0, -1000},      // no motion, no sliding force: the spring holds
      {1e-3, 1e-3, -500},    // -1010 points the way of sliding
      {1e-3, -1e-3, -990},   // the stick force against the sliding direction holds
  };
  for (const Case& c : cases) EXPECT_NEAR(law.Value(c.dx, c.v), c.F, 1e-9) << c.dx << " " << c.v;
  // The breakaway force becomes 0 as well, so the damper force of -10000 cannot hold and the
  // sliding force is 0.
  law.NForce = "0";
  EXPECT_EQ(law.Value(0, 1), 0) << "no friction level, no force";
}

TEST_F(ScalarForceTest, ExpressionLawOfXVAndT) {
  TBFrcExpression law(&Model);
  law.Expression = "-kk*x - 3*v + 2*sin(t) + x*v*t";
  // Value takes only x and v here; t reaches the expression through this address, which has to be
  // set before a text with t is evaluated.
  ForceLawTimeAddress = &Time;
  struct Case {
    double x, v, t;
  };
  for (Case c : {Case{0, 0, 0}, {1, 0, 0}, {0.5, -2, 1.5}, {-3, 4, 10}, {2, 2, -0.5}}) {
    // Only the number behind the address changes between the points, and the law must follow it.
    Time = c.t;
    // For x = 0.5, v = -2, t = 1.5 this is -25 + 6 + 1.995 - 1.5, about -18.505.
    double expected = -50 * c.x - 3 * c.v + 2 * std::sin(c.t) + c.x * c.v * c.t;
    EXPECT_NEAR(law.Value(c.x, c.v), expected, 1e-9) << c.x << " " << c.v << " " << c.t;
  }
  // A model variable in the text is resolved through the owner model.
  auto* gain = new TZQVariable(&Model);
  gain->SetName("gain");
  // The variable is itself an expression: kk*2 gives the gain of 100 used in the expected value.
  gain->SetExpression("kk*2");
  Model.VarList.Add(gain);
  TBFrcExpression byVariable(&Model);
  byVariable.Expression = "gain*x + v";
  EXPECT_NEAR(byVariable.Value(0.5, 3), 100 * 0.5 + 3, 1e-9);

  // Freed between runs, the expression compiles again with the new text.
  law.Expression = "";
  // Dropping the evaluators makes the law take up the changed text. With the old one, x = v = 5 at
  // the last time of -0.5 would give about -278.5 and not 0.
  law.EvaluatorList.reset();
  EXPECT_EQ(law.Value(5, 5), 0);
}

}  // namespace
