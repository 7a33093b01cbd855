/*
 * Evaluates expression text straight away with InterpretExpression and checks the value, the error
 * code and the place it reports. The tests call it through Interpret, or directly where the
 * changed text matters, with the fixture's a = 1.5, b = -2.25 and c = 3 as identifiers. Later
 * tests cover CheckExpressionSyntax, which judges the form of a text without a value, and the
 * wording behind each code. The last test runs random formulas through both the interpreter and
 * the compiling calculator and compares the results. BuiltinFunctionList and BuiltinCallVerifier
 * are globals, so a test that sets them clears them again before it ends.
 */
#include "expr/Interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "expr/tests/ExpressionFakes.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::expr;
using namespace zq::expr::testing;

namespace {

// What one call left behind. Error and Place are filled in even when the call raised; Value then
// keeps its 0.
struct TOutcome {
  double Value = 0;
  int Error = 0;
  int Place = 0;
  bool Raised = false;
};

// Text is taken by value because InterpretExpression rewrites the string it is given. A caller
// that passes its own Record can set inputs such as ExprType beforehand and read ErrorString
// afterwards.
TOutcome Interpret(std::string Text, TExpressionIdentifierList* List = nullptr, bool Insert = false,
                   const TNamedValues* Named = nullptr, TErrorRecord* Record = nullptr) {
  TErrorRecord local;
  TErrorRecord& r = Record ? *Record : local;
  TOutcome o;
  try {
    // When this throws, the assignment does not happen and Value stays 0. An exception of another
    // type passes through and fails the test.
    o.Value = InterpretExpression(List, Text, Named, r, Insert);
  } catch (const ETranslationError&) {
    o.Raised = true;
  }
  o.Error = r.error;
  o.Place = r.place;
  return o;
}

class Interpreter : public MessagesFixture {
 protected:
  void SetUp() override {
    MessagesFixture::SetUp();
    // Names are stored in lower case, yet formulas may write them in capitals: "A+B" gives 1.5 -
    // 2.25 = -0.75.
    List.Values = {{"a", 1.5}, {"b", -2.25}, {"c", 3}};
  }
  TFakeIdentifierList List;
};

// Powers group from the left, so 2^3^2 is (2^3)^2 = 64, and a leading minus belongs to the base,
// so -2^2 is 4. Division by zero and 0^0 both give 0 without an error. heavi is 0 at 0 and 1 just
// above it, so sign(-0.5)+heavi(0)+heavi(1e-300) is -1+0+1 = 0.
TEST_F(Interpreter, ValuesOfTheLanguage) {
  struct Case {
    const char* Text;
    double Value;
  } cases[] = {
      {"2^3^2", 64},          {"0^0", 0},
      {"(-2)^3", -8},         {"(-2)^2", 4},
      {"-2^2", 4},            {"2*-3", -6},
      {"2^-1", 0.5},          {"--3", 3},
      {"1/0", 0},             {"7-2-1", 4},
      {"8/4/2", 1},           {"1+2*3", 7},
      {"+ + 5", 5},           {" 2 * ( a + 1 ) ", 5},
      {"a*b-c", -6.375},      {"A+B", -0.75},
      {".5*4", 2},            {"1.5e-3*2e+3", 3},
      {"sqr(3)+abs(-2)", 11}, {"sign(-0.5)+heavi(0)+heavi(1e-300)", 0},
      {"sqrt(16)+ln(e)", 5},  {"exp(0)+cos(0)+sin(0)", 2},
      {"arctan(1)*4", 3.141592653589793},
      {"arcsin(1)+arccos(1)", 1.5707963267948966},
      {"pi", 3.141592653589793}, {"rtod*dtor", 1},
      {"mtoi*itom", 1},       {"ntop*pton", 1},
      {"(((((2)))))", 2},     {"\"a\"*2", 3},
  };
  for (const Case& c : cases) {
    const TOutcome o = Interpret(c.Text, &List);
    // The code is checked as well as the value, because a failed formula also gives 0 and could
    // pass for a result such as that of "1/0".
    EXPECT_EQ(o.Error, 0) << c.Text;
    EXPECT_NEAR(o.Value, c.Value, 1e-12) << c.Text;
  }
}

TEST_F(Interpreter, TheTextLosesItsBlanksAndLeadingPlus) {
  std::string text = " + +2 * a ";
  TErrorRecord r;
  // Called without the Interpret helper, whose copy would hide the change to the text. The value
  // is 2*1.5 = 3.
  EXPECT_DOUBLE_EQ(InterpretExpression(&List, text, nullptr, r, false), 3);
  EXPECT_EQ(text, "2*a");
  std::string empty;
  // An empty text is valid and counts as 0.
  EXPECT_EQ(InterpretExpression(&List, empty, nullptr, r, false), 0);
  EXPECT_EQ(r.error, 0);
}

// Each malformed formula gives its code at its 1-based place in the text
// without blanks; place is where the current token begins (the end mark
// stands one past the last character).
TEST_F(Interpreter, MalformedFormulasGiveCodeAndPlace) {
  // Code 15 is placed at the operator that lacks its right operand, so "2+" gives 2 and not the
  // end mark 3. A missing ")" is placed at the last character, a surplus one at 1. "a)+(b" has as
  // many opening as closing brackets, so it does not raise and fails with 11 at the stray bracket.
  // "(a-a)^-2" has eight characters, so its place 9 is the end mark.
  struct Case {
    const char* Text;
    int Error;
    int Place;
    bool Raised;  // unbalanced parentheses leave the interpreter by exception
  } cases[] = {
      {"(1+2", 3, 4, true},        {"1+2)", 8, 1, true},        {"((a)", 3, 4, true},
      {"2+", 15, 2, false},        {"a*", 15, 2, false},        {"2^", 15, 2, false},
      {"foo(2)", 14, 1, false},    {"2*bar(a)", 14, 3, false},  {"begin+1", 12, 1, false},
      {"2 * begin", 12, 3, false}, {"With", 12, 1, false},      {"0^-1", 5, 5, false},
      {"(a-a)^-2", 5, 9, false},   {"(-8)^(1/3)", 6, 11, false}, {"2*#", 1, 3, false},
      {"a$b", 1, 2, false},        {"_q*2", 1, 1, false},       {"1.2.3+a", 10, 1, false},
      {"2x", 10, 1, false},        {"a+zz", 2, 3, false},       {"a+b.c", 2, 3, false},
      {"\"a b", 1, 1, false},      {"(1)(2)", 11, 4, false},    {"a)+(b", 11, 2, false},
      {"*2", 1, 1, false},
  };
  for (const Case& c : cases) {
    const TOutcome o = Interpret(c.Text, &List);
    EXPECT_EQ(o.Error, c.Error) << c.Text;
    EXPECT_EQ(o.Place, c.Place) << c.Text;
    EXPECT_EQ(o.Raised, c.Raised) << c.Text;
    EXPECT_EQ(o.Value, 0) << c.Text;
  }
}

// Unlike the malformed formulas, a domain error does not stop the evaluation: the function hands
// its argument on as its value, so sqrt(-4) counts as -4. A caller must therefore look at the code
// before using the value.
TEST_F(Interpreter, DomainErrorsOfSqrtAndLnAreRecordedAndTheEvaluationGoesOn) {
  TOutcome o = Interpret("sqrt(-4)");
  EXPECT_EQ(o.Error, 4);
  EXPECT_EQ(o.Place, 8);  // at the closing parenthesis
  EXPECT_EQ(o.Value, -4);
  o = Interpret("ln(0)");
  EXPECT_EQ(o.Error, 6);
  EXPECT_EQ(o.Value, 0);
  // The evaluation goes on with the argument as the value ...
  o = Interpret("1+sqrt(-9)*2");
  EXPECT_EQ(o.Error, 4);
  // 1 + (-9)*2 = -17: the failed root counts as its argument -9.
  EXPECT_EQ(o.Value, -17);
  // ... a later raised error keeps the first code, a later domain error
  // replaces it.
  o = Interpret("sqrt(-1)+begin");
  // On its own the word begin gives code 12. Here the earlier 4 stays, and the value is 0 rather
  // than a partial sum.
  EXPECT_EQ(o.Error, 4);
  EXPECT_EQ(o.Value, 0);
  o = Interpret("sqrt(-1)+ln(-1)");
  EXPECT_EQ(o.Error, 6);
}

TEST_F(Interpreter, IdentifiersAreCreatedOnlyInInsertMode) {
  TOutcome o = Interpret("a+newname", &List, false);
  EXPECT_EQ(o.Error, 2);
  EXPECT_TRUE(List.Created.empty());
  EXPECT_EQ(List.Values.count("newname"), 0u);

  o = Interpret("a+newname", &List, true);
  // Code -1 reports that a name was created, which callers must tell apart from the positive error
  // codes. The new identifier counts as 0, so the sum is 1.5.
  EXPECT_EQ(o.Error, -1);
  EXPECT_DOUBLE_EQ(o.Value, 1.5);
  EXPECT_EQ(List.Created, std::vector<std::string>{"newname"});
  EXPECT_DOUBLE_EQ(List.Values.at("a"), 1.5);  // existing identifiers keep their values

  // Names that cannot be identifiers are never created.
  o = Interpret("2*t", &List, true);
  EXPECT_EQ(o.Error, 2);
  o = Interpret("a.b", &List, true);
  EXPECT_EQ(o.Error, 2);
  // Still just newname from the call above: neither t nor a.b was added, although insert mode was
  // on.
  EXPECT_EQ(List.Created.size(), 1u);
}

// A created identifier is no error; a real error found after it is still
// reported, so the text is not taken for valid.
TEST_F(Interpreter, AnErrorAfterACreatedIdentifierIsReported) {
  TOutcome o = Interpret("fresh+begin", &List, true);
  // The code -1 left by creating fresh gives way to the later 12, whereas a domain error's code
  // would have stayed. Place 7 is where begin starts, after the six characters of "fresh+".
  EXPECT_EQ(o.Error, 12);
  EXPECT_EQ(o.Place, 7);
  o = Interpret("fresh2+1.2.3", &List, true);
  EXPECT_EQ(o.Error, 10);
}

TEST_F(Interpreter, MarkedIdentifiersAndNamedValues) {
  List.Marked.insert("b");
  TOutcome o = Interpret("a+b", &List, true);
  // A marked identifier is refused with 13 even though it exists in the list and insert mode is
  // on.
  EXPECT_EQ(o.Error, 13);
  EXPECT_EQ(o.Place, 3);

  TNamedValues named;
  AddNamedValue(named, "t", 2);
  AddNamedValue(named, "_K", 10);
  AddNamedValue(named, "t", 99);  // the first entry of a name wins
  o = Interpret("t*_k+a", &List, false, &named);
  EXPECT_EQ(o.Error, 0);
  // 2*10 + 1.5 = 21.5. The name was added as _K and is found as _k, so case does not matter; had
  // the second t counted, the result would be 991.5.
  EXPECT_DOUBLE_EQ(o.Value, 21.5);
  // A named value hides an identifier of the same name.
  AddNamedValue(named, "c", 100);
  o = Interpret("c", &List, false, &named);
  EXPECT_DOUBLE_EQ(o.Value, 100);
  AddNamedValue(named, std::string(300, 'n'), 1);
  // Longer names are cut to 255 characters, not refused.
  EXPECT_EQ(named.back().Name.size(), 255u);
}

// Whether a model variable may stand in a formula depends on the ExprType set in the record. One
// record serves all the calls: its ExprType stays until the test changes it, while the error code
// starts afresh with each call, as the 0 after the 17 shows.
TEST_F(Interpreter, ModelVariablesByKind) {
  TFakeModel model;
  TFakeVariable& speed = model.AddVariable("body.speed");
  speed.Allowed = {base::etGeneralExpression};
  speed.Kind = base::etGeneralExpression;
  TFakeVariable& loop = model.AddVariable("loop");
  loop.SelfDependent = true;
  TFakeVariable& rate = model.AddVariable("rate");
  rate.IsDiff = true;
  rate.Kind = base::etTimeFunction;

  TErrorRecord r(&model);
  r.ExprType = base::etGeneralExpression;
  TOutcome o = Interpret("2*body.speed", &model.List, false, nullptr, &r);
  EXPECT_EQ(o.Error, 0);
  EXPECT_EQ(o.Value, 0);  // a model variable counts as 0

  r.ExprType = base::etTimeFunction;
  o = Interpret("2*body.speed", &model.List, false, nullptr, &r);
  EXPECT_EQ(o.Error, 16);
  EXPECT_EQ(o.Place, 3);
  // ErrorString carries the name of the refused variable, which the text of codes 16 and 17 takes
  // as its detail.
  EXPECT_EQ(r.ErrorString, "body.speed");

  o = Interpret("loop+1", &model.List, false, nullptr, &r);
  EXPECT_EQ(o.Error, 17);
  EXPECT_EQ(r.ErrorString, "loop");

  // A derivative variable may stand alone as the whole text ...
  o = Interpret(" Rate ", &model.List, false, nullptr, &r);
  EXPECT_EQ(o.Error, 0);
  // ... but not inside an expression of a kind that does not allow it.
  o = Interpret("rate*2", &model.List, false, nullptr, &r);
  EXPECT_EQ(o.Error, 16);
}

// A call passes by its name alone: body, base, a and b are unknown here, as no identifier list is
// given, and still cause no error.
TEST_F(Interpreter, CallsOfBuiltinFunctions) {
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("dx", std::make_unique<TZQCustomFunction>());
  TErrorRecord r;
  // Model functions are names only where the kind allows them; the standard
  // ones always.
  TOutcome o = Interpret("2*dx(body, base)", nullptr, false, nullptr, &r);
  // The same code as for an unknown function such as foo(2), although dx is registered.
  EXPECT_EQ(o.Error, 14);
  r.ZQFunctionsAllowed = true;
  o = Interpret("2*dx(body, base)", nullptr, false, nullptr, &r);
  EXPECT_EQ(o.Error, 0);
  r.ZQFunctionsAllowed = false;
  // if and step are not in the registry filled above, yet they are accepted with model functions
  // switched off. The last argument (1) shows that brackets may nest inside a call.
  o = Interpret("if(t, 1, 2, 3)+step(t,0,0,1,(1))", nullptr, false, nullptr, &r);
  EXPECT_EQ(o.Error, 0);
  // A call is not evaluated; it counts as 1, so no domain error follows from it.
  o = Interpret("ln(max(a, b))", nullptr, false, nullptr, &r);
  EXPECT_EQ(o.Error, 0);
  // ln(1) = 0, because the inner call counts as 1.
  EXPECT_EQ(o.Value, 0);
  BuiltinFunctionList.reset();
}

// Brackets and leading minus signs both count as nesting. A depth of 5000 is refused with code 11
// instead of using up the stack, while 200 still evaluates.
TEST_F(Interpreter, NestingBeyondTheCalculatorsLimitIsAnError) {
  const int n = 5000;
  TOutcome o = Interpret(std::string(n, '(') + "1" + std::string(n, ')'));
  EXPECT_EQ(o.Error, 11);
  o = Interpret(std::string(n, '-') + "1");
  EXPECT_EQ(o.Error, 11);
  o = Interpret(std::string(200, '(') + "1" + std::string(200, ')'));
  EXPECT_EQ(o.Error, 0);
  EXPECT_EQ(o.Value, 1);
}

// ---------------------------------------------------------------- syntax check

TEST_F(Interpreter, SyntaxCheckTable) {
  // The check is stricter than the interpreter about signs: "2*-3" evaluates to -6 there but fails
  // here, and the minus needs brackets as in "2*(-3)". Names are not looked up, so "a.b*2" passes.
  // "foo(2)" fails at the bracket with 11, where the interpreter reports 14 at the name. Places
  // leave out blanks: "2 *  " fails at 3, just as "2+" does.
  struct Case {
    const char* Text;
    int Error;  // 0: accepted
    int Place;
  } cases[] = {
      {"-3*2", 0, 0},        {"2*(-3)", 0, 0},      {"+a-sin(b)^2/pi", 0, 0},
      {"1.5e-3*\"my name\"", 0, 0}, {"e^2*rtod", 0, 0}, {"a.b*2", 0, 0},
      {"2*-3", 11, 3},       {"2^-1", 11, 3},       {"--3", 11, 2},
      {"2+", 11, 3},         {"2 *  ", 11, 3},      {"(1)(2)", 11, 4},
      {"sin+2", 11, 4},      {"sin", 11, 4},        {"foo(2)", 11, 4},
      {"a b", 0, 0},         {"()", 11, 2},         {"2*/3", 11, 3},
      {"(1+2", 3, 4},        {"1+2)", 8, 1},        {")(", 11, 1},
      {"a#b", 1, 2},         {"a$b", 1, 2},         {"\"open", 1, 1},
      {"1.2.3", 10, 1},      {"2e", 10, 1},         {"1e5e-3", 10, 1},
  };
  for (const Case& c : cases) {
    TErrorRecord r;
    const bool ok = CheckExpressionSyntax(c.Text, r);
    if (c.Error == 0) {
      EXPECT_TRUE(ok) << c.Text << " error " << r.error << " at " << r.place;
      continue;
    }
    EXPECT_FALSE(ok) << c.Text;
    EXPECT_EQ(r.error, c.Error) << c.Text;
    // A row with place 0 would leave the place unchecked.
    if (c.Place) EXPECT_EQ(r.place, c.Place) << c.Text;
  }
}

TEST_F(Interpreter, SyntaxCheckHasBuiltinCallsVerified) {
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("dx", std::make_unique<TZQCustomFunction>());
  BuiltinFunctionList->AddObject("if", std::make_unique<TZQCustomFunction>());
  std::vector<std::string> seen;
  // The lambda holds a reference to the local vector seen, so the global must be cleared before
  // this test returns.
  BuiltinCallVerifier = [&](const std::string& Name, const std::string& Args, std::string& Message, TObject*,
                            base::TExpressionType, bool Extended) {
    seen.push_back(Name + "|" + Args + "|" + (Extended ? "x" : "-"));
    if (Args.empty()) Message = "no arguments";
    return !Args.empty();
  };
  TErrorRecord r;
  EXPECT_TRUE(CheckExpressionSyntax("2*dx(b1, b2)+if(t,1,(2),3)", r));
  // The verifier gets the arguments as one text without blanks, brackets included. Extended is
  // false for dx and true for if.
  EXPECT_EQ(seen, (std::vector<std::string>{"dx|b1,b2|-", "if|t,1,(2),3|x"}));
  EXPECT_FALSE(CheckExpressionSyntax("1+dx()", r));
  // A refusal by the verifier becomes code 7 at the start of the call, and its Message ends up in
  // ErrorMessage.
  EXPECT_EQ(r.error, 7);
  EXPECT_EQ(r.place, 3);
  EXPECT_EQ(r.ErrorMessage, "no arguments");
  // A call is a number to the follow table.
  EXPECT_FALSE(CheckExpressionSyntax("dx(a)dx(b)", r));
  // Two calls side by side fail just as two numbers in "(1)(2)" do.
  EXPECT_EQ(r.error, 11);
  BuiltinCallVerifier = nullptr;
  BuiltinFunctionList.reset();
}

TEST_F(Interpreter, ErrorTexts) {
  // Each code has the localised text of its number; 15, 16 and 17 take the
  // detail as their argument.
  const std::pair<int, int> numbers[] = {{0, 348},  {1, 349},  {2, 350},  {3, 351},  {4, 352},  {5, 321},
                                         {6, 322},  {7, 323},  {8, 324},  {10, 325}, {11, 326}, {12, 327},
                                         {13, 328}, {14, 329}, {15, 218}, {16, 1388}, {17, 1508}};
  for (auto [code, number] : numbers) {
    const std::string text = base::LocalisedStrings(number);
    EXPECT_FALSE(text.empty()) << number;
    // Codes below 15 ignore the detail.
    if (code < 15) {
      EXPECT_EQ(ExpressionErrorText(code, "detail"), text) << code;
    } else {
      EXPECT_EQ(ExpressionErrorText(code, "detail"), Format(text, {"detail"})) << code;
      EXPECT_NE(ExpressionErrorText(code, "detail").find("detail"), std::string::npos) << code;
    }
  }
  // The loop takes its expected texts from the string table itself; this line fixes the actual
  // words for one code.
  EXPECT_EQ(ExpressionErrorText(16, "body.speed"),
            "The model variable body.speed cannot stand in this kind of expression.");
  // Code 9 has no text, and neither has a code outside the table; both give an empty string.
  EXPECT_EQ(ExpressionErrorText(9, "x"), "");
  EXPECT_EQ(ExpressionErrorText(99, "x"), "");
}

// ---------------------------------------------------------------- agreement

// Random formulas over numbers, three identifiers, the standard functions,
// two constants and the five operators. Exponents are small literals other
// than 0, where both evaluators define the power the same way.
class TFormulaMaker {
 public:
  explicit TFormulaMaker(uint32_t Seed) : fRandom(Seed) {}

  std::string Sum(int Depth) {
    std::string s = Term(Depth);
    // Pick(3) gives 0 to 2, so a sum has one to three terms; Term builds its products in the same
    // way.
    for (int n = Pick(3); n > 0; --n) s += (Pick(2) ? "+" : "-") + Term(Depth);
    return s;
  }

 private:
  std::string Term(int Depth) {
    std::string s = Power(Depth);
    for (int n = Pick(3); n > 0; --n) s += (Pick(2) ? "*" : "/") + Power(Depth);
    return s;
  }
  std::string Power(int Depth) {
    std::string s = Factor(Depth);
    // About one factor in five gets an exponent. An exponent of 0 must stay out of the list,
    // because 0^0 is 0 in the interpreter and 1 in the calculator.
    if (Pick(5) == 0) {
      static const char* exponents[] = {"2", "3", "0.5", "1.5", "-1", "-2", "(2)", "2.0"};
      s += "^" + std::string(exponents[Pick(8)]);
    }
    return s;
  }
  std::string Factor(int Depth) {
    static const char* numbers[] = {"1", "2", "3", "0.5", "2.5", "10", ".25", "1e-3", "1.5E+2", "0"};
    static const char* names[] = {"a", "b", "c", "A", "pi", "e"};
    static const char* functions[] = {"sin", "cos", "abs", "exp", "sqr", "arctan", "sign", "heavi",
                                      "sqrt", "ln", "arcsin", "arccos"};
    // At depth 0 just numbers and names remain, which ends the recursion. Above that, k = 4 and k
    // = 5 both reach the default branch, so function calls are twice as likely as each other form.
    const int k = Depth <= 0 ? Pick(2) : Pick(6);
    switch (k) {
      case 0: return numbers[Pick(10)];
      case 1: return names[Pick(6)];
      case 2: return "(" + Sum(Depth - 1) + ")";
      case 3: return "-" + Factor(Depth - 1);
      default: return std::string(functions[Pick(12)]) + "(" + Sum(Depth - 1) + ")";
    }
  }
  int Pick(int n) { return int(fRandom() % uint32_t(n)); }
  std::mt19937 fRandom;
};

// The tolerance is absolute near zero, about 1e-9, and relative for large values: at 1e6 it is
// about 1e-3.
bool Agree(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  // Without this line an infinite and a finite value would agree, because both sides of the
  // comparison below would be infinite.
  if (std::isinf(x) || std::isinf(y)) return x == y;
  return std::fabs(x - y) <= 1e-9 * (1 + std::max(std::fabs(x), std::fabs(y)));
}

TEST_F(Interpreter, AgreesWithTheCalculatorOnEveryFormulaBothAccept) {
  CreateGlobalParser();
  // The same values as the fixture's List. The handler hands out pointers into this map and Calc
  // reads through them, so the map must outlive the compiled trees.
  std::map<std::string, double> idents = {{"a", 1.5}, {"b", -2.25}, {"c", 3}};
  TFormulaMaker maker(20261213);
  int both = 0, interpreterOnly = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string formula = maker.Sum(1 + i % 4);
    const TOutcome o = Interpret(formula, &List);
    // A formula with a domain error is left out although it has a value: for sqrt(-4) the
    // interpreter goes on with -4 while the calculator gives 0.
    const bool interpreted = o.Error == 0 && !o.Raised;

    GlobalParser->Clear();
    GlobalParser->OnGetIdentifierReference = [&](const std::string& Name, double*& Value) {
      auto it = idents.find(Name);
      // For pi and e the -1 is what lets the parser go on to its constants, which come after the
      // identifiers.
      if (it == idents.end()) return -1;
      Value = &it->second;
      return 0;
    };
    TEvaluatorList list;
    bool compiled = true;
    try {
      list.AddFormula(formula);
      compiled = list.Tree(0) != nullptr;
    } catch (const Exception&) {
      compiled = false;
    }
    GlobalParser->Clear();
    if (!compiled) {
      // Counted rather than skipped: the calculator must compile whatever the interpreter accepts,
      // so this has to end at 0.
      if (interpreted) ++interpreterOnly;
      continue;
    }
    if (!interpreted) continue;
    ++both;
    const double calculated = list.Tree(0)->Calc();
    EXPECT_TRUE(Agree(o.Value, calculated)) << formula << ": " << o.Value << " vs " << calculated;
  }
  // Makes sure that over half of the 4000 formulas were really compared; otherwise the loop could
  // pass by skipping them.
  EXPECT_GT(both, 2000);
  EXPECT_EQ(interpreterOnly, 0);
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
