#include "expr/ExpressionVerify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/IdentifierNames.h"
#include "expr/ZQFunctions.h"
#include "expr/tests/ExpressionFakes.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::base;
using namespace zq::expr;
using namespace zq::expr::testing;

namespace {

class Verify : public MessagesFixture {
 protected:
  bool Quiet(const std::string& Text, TExpressionType Kind, TObject* Model = nullptr) {
    int pos = -7;
    const bool ok = VerifyExpression(Text, Kind, Model, pos, false);
    EXPECT_EQ(pos, -7) << Text;  // a quiet check leaves the position alone
    return ok;
  }
  std::string Msg296(const std::string& Text) { return Format(LocalisedStrings(296), {Text}); }
  TFakeModel Model;
};

TEST_F(Verify, BlankTextIsValidForEveryKind) {
  for (int k = etConstant; k <= etExprError; ++k) {
    EXPECT_TRUE(Quiet("", TExpressionType(k))) << k;
    EXPECT_TRUE(Quiet("  \t ", TExpressionType(k), &Model)) << k;
  }
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Model.List.Created.empty());
}

// The probe values each kind provides decide which names a text may use.
TEST_F(Verify, ProbeValuesByKind) {
  struct Case {
    const char* Text;
    std::vector<TExpressionType> Valid, Invalid;
  } cases[] = {
      {"2*t", {etTimeFunction, etBFrcExpression, etGeneralExpression, etAllTypeExpression},
       {etCurveExpression, etAdvancedConst, etParGoExpression, etBrakeCoef, etResistance, etExprNoType}},
      {"2*p", {etCurveExpression, etAllTypeExpression}, {etTimeFunction, etGeneralExpression}},
      {"x*v", {etBFrcExpression, etAllTypeExpression}, {etTimeFunction, etCurveExpression}},
      {"p1-p2", {etParGoExpression, etAllTypeExpression}, {etCurveExpression, etBFrcExpression}},
      {"pi*sqrt(2)", {etAdvancedConst, etBrakeCoef, etResistance, etExprNoType, etExprError, etTimeFunction}, {}},
  };
  for (const Case& c : cases) {
    for (TExpressionType k : c.Valid) {
      EXPECT_TRUE(Quiet(c.Text, k)) << c.Text << " kind " << k;
      EXPECT_TRUE(Quiet(c.Text, k, &Model)) << c.Text << " kind " << k;
    }
    for (TExpressionType k : c.Invalid) EXPECT_FALSE(Quiet(c.Text, k)) << c.Text << " kind " << k;
  }
  // t is never a valid identifier name, so no model makes it one.
  EXPECT_FALSE(Quiet("2*t", etCurveExpression, &Model));
  EXPECT_EQ(Model.List.Values.count("t"), 0u);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Verify, WithAModelUnknownNamesBecomeIdentifiers) {
  Model.List.Values["a"] = 2;
  // The argument names of other kinds never become identifiers: p is no
  // name in a function of time, with or without a model.
  EXPECT_FALSE(Quiet("2*p", etTimeFunction, &Model));
  EXPECT_TRUE(Model.List.Created.empty());
  EXPECT_TRUE(Quiet("a*newone", etAdvancedConst, &Model));
  EXPECT_EQ(Model.List.Created, (std::vector<std::string>{"newone"}));
  EXPECT_EQ(Model.List.Values.at("a"), 2);  // existing identifiers are never changed
  // Without a model nothing can be created and the name is unknown.
  EXPECT_FALSE(Quiet("2*other", etAdvancedConst));
}

TEST_F(Verify, NumericKindTakesPlainNumbersOnly) {
  EXPECT_TRUE(Quiet("1.5e3", etNumeric));
  EXPECT_TRUE(Quiet(" -2 ", etNumeric));
  EXPECT_FALSE(Quiet("1,5", etNumeric));
  EXPECT_FALSE(Quiet("2*3", etNumeric));
  EXPECT_FALSE(Quiet("a", etNumeric, &Model));
  EXPECT_TRUE(Model.List.Created.empty());
  EXPECT_EQ(IdentifierCheckResult.Code, 0);

  int pos = 0;
  EXPECT_FALSE(VerifyExpression("1,5", etNumeric, nullptr, pos, true));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "1,5 is not a number.");
  EXPECT_EQ(Messages[0].Type, platform::mtError);
  EXPECT_EQ(Messages[0].Buttons, platform::TMsgDlgButtons{platform::mbYes});
  EXPECT_EQ(IdentifierCheckResult.Code, 1);
}

TEST_F(Verify, ConstantKindIsTheIdentifierPolynomialCheck) {
  EXPECT_TRUE(Quiet("2*a+3.5e-2*b", etConstant, &Model));
  EXPECT_EQ(Model.List.Created, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(Quiet("a/2", etConstant, &Model));
  EXPECT_EQ(IdentifierCheckResult.Code, 8);  // the check's own code stays
  EXPECT_TRUE(Messages.empty());

  int pos = 0;
  EXPECT_FALSE(VerifyExpression("2*a*t", etConstant, &Model, pos, true));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, Format(LocalisedStrings(213), {"t"}));
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(IdentifierCheckResult.Code, 2);
}

TEST_F(Verify, SyntaxCheckRunsBeforeTheInterpreter) {
  // The interpreter alone would take these; the follow table does not.
  for (const char* text : {"2*-3", "2^-1", "--3", "(1)(2)"}) EXPECT_FALSE(Quiet(text, etAdvancedConst)) << text;
  EXPECT_TRUE(Quiet("-3*2", etAdvancedConst));
  EXPECT_TRUE(Quiet("2*(-3)", etAdvancedConst));
}

TEST_F(Verify, FailureMessagesAndPositions) {
  struct Case {
    const char* Text;
    TExpressionType Kind;
    int Code;
    int Place;
    const char* Detail;
  } cases[] = {
      {"2*-3", etAdvancedConst, 11, 3, ""},
      {"1+sqrt(-4)", etTimeFunction, 4, 10, ""},
      {"ln(t-t)", etTimeFunction, 6, 7, ""},
      {"2*zz+begin", etAdvancedConst, 12, 6, ""},
      {"foo(1)", etGeneralExpression, 11, 4, ""},
      {"2*speed", etTimeFunction, 16, 3, "speed"},
  };
  Model.AddVariable("speed").Allowed = {etGeneralExpression};
  Model.Variables.back()->Kind = etGeneralExpression;
  for (const Case& c : cases) {
    Messages.clear();
    int pos = 0;
    EXPECT_FALSE(VerifyExpression(c.Text, c.Kind, &Model, pos, true)) << c.Text;
    ASSERT_EQ(Messages.size(), 1u) << c.Text;
    EXPECT_EQ(Messages[0].Text, Msg296(c.Text) + LowerCase(ExpressionErrorText(c.Code, c.Detail))) << c.Text;
    EXPECT_EQ(Messages[0].Type, platform::mtError);
    EXPECT_EQ(pos, c.Place) << c.Text;
    EXPECT_EQ(IdentifierCheckResult.Code, 1);
    // The quiet check gives the same answer and leaves the code at 0.
    EXPECT_FALSE(Quiet(c.Text, c.Kind, &Model)) << c.Text;
    EXPECT_EQ(IdentifierCheckResult.Code, 0);
  }
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Error in the expression 2*speed: the model variable speed cannot stand in this kind of expression.");
}

TEST_F(Verify, BuiltinFunctionsWhereTheKindAllowsThem) {
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("dx", std::make_unique<TZQCustomFunction>());
  BuiltinFunctionList->AddObject("step", std::make_unique<TZQCustomFunction>());
  for (TExpressionType k : {etBFrcExpression, etGeneralExpression, etAllTypeExpression})
    EXPECT_TRUE(Quiet("2*dx(b1,b2)", k)) << k;
  for (TExpressionType k : {etTimeFunction, etParGoExpression, etCurveExpression, etAdvancedConst})
    EXPECT_FALSE(Quiet("2*dx(b1,b2)", k)) << k;
  EXPECT_TRUE(Quiet("step(t,0,0,1,1)", etTimeFunction));
  BuiltinCallVerifier = [](const std::string&, const std::string&, std::string& Message, TObject*, TExpressionType,
                           bool) {
    Message = "refused";
    return false;
  };
  EXPECT_FALSE(Quiet("step(t,0,0,1,1)", etTimeFunction));
  BuiltinCallVerifier = nullptr;
  BuiltinFunctionList.reset();
}

// ---------------------------------------------------------------- list form

TEST_F(Verify, SplittingTheListForm) {
  TStringList names, values;
  int err = 7;
  EXPECT_FALSE(SplitParameterAssignments("p1*2", names, values, err));
  EXPECT_EQ(names.Count(), 0);

  EXPECT_TRUE(SplitParameterAssignments("_k=2; p1*_k", names, values, err));
  EXPECT_EQ(err, 0);
  ASSERT_EQ(values.Count(), 2);
  EXPECT_EQ(names[0], "_k");
  EXPECT_EQ(values[0], "2");
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(values[1], " p1*_k");  // kept as written

  names.Clear();
  values.Clear();
  EXPECT_TRUE(SplitParameterAssignments("_a=1;;_b=x=2;", names, values, err));
  ASSERT_EQ(values.Count(), 3);
  EXPECT_EQ(values[1], "");
  EXPECT_EQ(names[2], "_b");
  EXPECT_EQ(values[2], "x=2");

  struct Case {
    const char* Text;
    int Err;
    int Items;  // items taken before the splitting stopped
  } cases[] = {{"_a=1; k=2; p1", 2, 1}, {"_a=1; t=2; p1", 1, 1}, {"1a=3", 1, 0}, {"=3", 1, 0}, {" _c =1; p1", 0, 2}};
  for (const Case& c : cases) {
    names.Clear();
    values.Clear();
    EXPECT_TRUE(SplitParameterAssignments(c.Text, names, values, err)) << c.Text;
    EXPECT_EQ(err, c.Err) << c.Text;
    EXPECT_EQ(values.Count(), c.Items) << c.Text;
  }
}

TEST_F(Verify, ListFormChecksEveryValueWithItsLocalNames) {
  EXPECT_TRUE(Quiet("_k=2; p1*_k", etParGoExpression));
  EXPECT_TRUE(Quiet("_a=1; _B=p2; p1*_a*_b", etParGoExpression));
  EXPECT_TRUE(Quiet("_a=1; p1*_a;  ", etParGoExpression));  // a blank last item is empty
  // The last value was evaluated with _k known: its new name was created.
  EXPECT_TRUE(Quiet("_k=2; p1*_k*zz", etParGoExpression, &Model));
  EXPECT_EQ(Model.List.Created, std::vector<std::string>{"zz"});
  // A local name that is not assigned is not known.
  EXPECT_FALSE(Quiet("_k=2; p1*_m", etParGoExpression));
  // Only the parametric kind has a list form.
  EXPECT_FALSE(Quiet("_k=2; p*_k", etCurveExpression));

  int pos = 0;
  const std::string text = "_k=2+; _m=#; p1";
  EXPECT_FALSE(VerifyExpression(text, etParGoExpression, nullptr, pos, true));
  ASSERT_EQ(Messages.size(), 2u);  // one message per failing value
  EXPECT_EQ(Messages[0].Text, Msg296(text) + ExpressionErrorText(11, {}));
  EXPECT_EQ(Messages[1].Text, Msg296(text) + ExpressionErrorText(1, {}));
  EXPECT_EQ(IdentifierCheckResult.Code, 1);
}

// A name that may not stand in the list stops the check there and fails it;
// the items after it are not looked at.
TEST_F(Verify, ListFormFailsAtABadName) {
  struct Case {
    const char* Text;
    const char* Name;
    int Position;
  } cases[] = {{"_a=1; k=2; zz+p1", "k", 7}, {"t=3; p1", "t", 1}, {"_a=p1; 1x=2; p2", "1x", 8}};
  for (const Case& c : cases) {
    TFakeModel model;
    EXPECT_FALSE(Quiet(c.Text, etParGoExpression, &model)) << c.Text;
    EXPECT_EQ(IdentifierCheckResult.Code, 0);
    Messages.clear();
    int pos = 0;
    EXPECT_FALSE(VerifyExpression(c.Text, etParGoExpression, &model, pos, true)) << c.Text;
    ASSERT_EQ(Messages.size(), 1u) << c.Text;
    EXPECT_EQ(Messages[0].Text, Msg296(c.Text) + Format(LocalisedStrings(304), {c.Name})) << c.Text;
    EXPECT_EQ(pos, c.Position) << c.Text;
    EXPECT_TRUE(model.List.Created.empty()) << c.Text;  // zz was never read
  }
  // A bad value before the bad name is reported as well.
  Messages.clear();
  int pos = 0;
  EXPECT_FALSE(VerifyExpression("_a=#; k=1; p1", etParGoExpression, nullptr, pos, true));
  EXPECT_EQ(Messages.size(), 2u);
}

}  // namespace
