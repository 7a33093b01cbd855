#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/ParameterReaders.h"
#include "expr/ZQFunctions.h"

using namespace zq;
using namespace zq::expr;

TEST(ReplaceIdentifier, RenamesWholeNamesOnly) {
  struct Case {
    const char* Old;
    const char* New;
    const char* Text;
    const char* Expected;
    int Count;
  } cases[] = {
      // Longer names and exponents are left alone; function arguments and
      // quoted uses of the name (which the evaluators resolve as the name)
      // are renamed, the quoted ones keeping their quotes.
      {"a", "x", "a+ab+A*2+\"a\"+sin(a)+1.5e-3*a", "x+ab+x*2+\"x\"+sin(x)+1.5e-3*x", 5},
      {"a", "x", "\"A\"*\"ab\"+\"a\"", "\"x\"*\"ab\"+\"x\"", 2},
      // A value in place of a deleted name stands without quotes.
      {"a", "(2.5)", "\"a\"*2+a", "(2.5)*2+(2.5)", 2},
      // A quoted use of a name that differs only in case: counted, kept.
      {"a", "A", "\"a\"+a", "\"a\"+a", 2},
      // Names that differ only in case: counted, nothing changed.
      {"a", "A", "a+ab+A*2", "a+ab+A*2", 2},
      {"a", "a", "a*a", "a*a", 2},
      // A function name is never changed.
      {"sin", "cos", "sin(sin)", "sin(cos)", 1},
      {"sin", "cos", "sin (x) + sin", "sin (x) + cos", 1},
      // Names with digits and underscores, blanks around them.
      {"k_1", "k_2", " k_1 *x1 + 2*K_1", " k_2 *x1 + 2*k_2", 2},
      // Exponent letters are no names; neither are digits.
      {"e", "f", "2.e5+e*1e-3+E", "2.e5+f*1e-3+f", 2},
      {"x", "y", "x1e-3+x", "x1e-3+y", 1},
      // A dotted name (a model variable's full name) is one name, also at
      // the start of the text.
      {"v", "w", "body.v+v", "body.v+w", 1},
      {"body", "b", "body.v+body", "body.v+b", 1},
      // A quoted name with the old name inside it, and an unclosed quote.
      {"a", "b", "\"a b\"*a", "\"a b\"*b", 1},
      {"a", "b", "a+\"a", "b+\"a", 1},
      // Empty old name and empty text.
      {"", "x", "a+b", "a+b", 0},
      {"a", "x", "", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.Text;
    EXPECT_EQ(ReplaceIdentifier(c.Old, c.New, text), c.Count) << c.Text;
    EXPECT_EQ(text, c.Expected) << c.Text;
  }
}

TEST(ReplaceIdentifier, ExtraCharactersBelongToNames) {
  std::string text = "a#1+a";
  EXPECT_EQ(ReplaceIdentifier("a", "b", text, true), 1);
  EXPECT_EQ(text, "a#1+b");
  text = "a#1+a";
  EXPECT_EQ(ReplaceIdentifier("a", "b", text, false), 2);
  EXPECT_EQ(text, "b#1+b");
}

TEST(ProcessIdentifiers, RegisteredFunctionCallsGoToTheFunctionHandler) {
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  auto f = std::make_unique<TZQCustomFunction>();
  f->Name = "dx";
  BuiltinFunctionList->AddObject("dx", std::move(f));
  std::string text = "dx(p1, p2)*k + sin(k)";
  std::vector<std::string> names;
  ProcessIdentifiers(
      text, [&](std::string& n) { names.push_back(n); },
      [](std::string& Args, std::string& Name) { Args = "1,2"; });
  EXPECT_EQ(text, "_dx(1,2)*k + sin(k)");
  EXPECT_EQ(names, (std::vector<std::string>{"k", "k"}));

  // The Adams notation drops the commas that continue an expression over
  // items and rebuilds calls without the '_'; the commas between the
  // arguments of a function the program lacks stay.
  AdamsSyntaxMode = true;
  text = "dx(a,b)**2+g(c,d)";
  ProcessIdentifiers(
      text, [](std::string&) {}, [](std::string& Args, std::string& Name) { Name.clear(); });
  EXPECT_EQ(text, "a,b^ 2+g(c,d)");
  const std::pair<std::string, std::string> adamsCases[] = {
      {"-1.0*fx(204,205),+0.0", "-1.0*fx(204,205)+0.0"},
      {"(a,b)+c", "(ab)+c"},
      {"g((a,b),c)", "g((ab),c)"},
      {"g(h(a,b),c),d", "g(h(a,b),c)d"},
      {"\"x,y\",z", "\"x,y\"z"},
  };
  for (const auto& [in, out] : adamsCases) {
    text = in;
    ProcessIdentifiers(text, [](std::string&) {});
    EXPECT_EQ(text, out) << in;
  }
  AdamsSyntaxMode = false;
  BuiltinFunctionList.reset();
  EXPECT_FALSE(IsBuiltinFunctionName("dx"));
}

TEST(ExpressionText, UsesAndCollectsNames) {
  EXPECT_TRUE(ExpressionUsesIdentifier("2*b1", " B1 "));
  EXPECT_FALSE(ExpressionUsesIdentifier("1.5e3", "e"));
  EXPECT_FALSE(ExpressionUsesIdentifier("f(2)", "f"));
  EXPECT_TRUE(ExpressionUsesIdentifier("\"my name\"+1", "My Name"));
  EXPECT_FALSE(ExpressionUsesIdentifier("", "a"));

  TStringList list;
  list.Add("a=1");
  list.Add("B");
  EXPECT_TRUE(CollectIdentifiers("a*b+c+sin(d)+c+2e-3*\"q r\"", list));
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[2], "c");
  EXPECT_EQ(list[3], "d");
  EXPECT_EQ(list[4], "q r");
  EXPECT_FALSE(CollectIdentifiers("a+c", list));
}

TEST(ExpressionText, Normalisation) {
  std::string s = " a \t+\r\n \"b c\" ";
  RemoveBlanksOutsideQuotes(s);
  EXPECT_EQ(s, "a+\"b c\"");
  s = "a + \"b c";  // odd quotes: every blank goes
  RemoveBlanksOutsideQuotes(s);
  EXPECT_EQ(s, "a+\"bc");
  s = " a\tb\r\nc ";
  RemoveWhiteSpace(s);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(NormalizedLower(" Ab Д "), "abд");
  EXPECT_EQ(CharAt("abc", 1), 'a');
  EXPECT_EQ(CharAt("abc", 4), '\0');
  EXPECT_EQ(CharAt("", 1), '\0');
  EXPECT_EQ(LastChar(""), '\0');
  EXPECT_TRUE(IsZeroText("  "));
  EXPECT_TRUE(IsZeroText(" 0.0e5 "));
  EXPECT_FALSE(IsZeroText("0*a"));
  EXPECT_EQ(EmptyIfZero("-0"), "");
  EXPECT_EQ(EmptyIfZero("1"), "1");
}

TEST(ExpressionText, PowerNotation) {
  struct Case {
    const char* In;
    const char* Out;
  } toCaret[] = {
      {"Power(a, b+1)", "((a)^(b+1))"},
      {"power(power(a,2),x)*2", "((((a)^(2)))^(x))*2"},
      {"power(f(a,b),c)", "((f(a,b))^(c))"},
      // Longer names that hold the word stay as they are.
      {"enginepower*2+power_1", "enginepower*2+power_1"},
      {"EnginePower(x)", "enginepower(x)"},
      {"power+1", "power+1"},
      // No second argument, no closing bracket, a quoted name: unchanged.
      {"power(a)", "power(a)"},
      {"power(a,b", "power(a,b"},
      {"\"power(a,b)\"", "\"power(a,b)\""},
  };
  for (const Case& c : toCaret) EXPECT_EQ(PowerToCaret(c.In), c.Out) << c.In;

  Case toFunction[] = {
      {"a^2+b", "F(a,2)+b"},
      {"sin(x)^2", "F(sin(x),2)"},
      {"(a+b)^(c)", "F((a+b),(c))"},
      {"1.5e-3^x", "F(1.5e-3,x)"},
      {"2e3^x", "F(2e3,x)"},
      {"a^b^c", "F(F(a,b),c)"},
      {"a^(b^c)", "F(a,(F(b,c)))"},
      {"x^-2", "F(x,-2)"},
      {"k_1^g(x)*2", "F(k_1,g(x))*2"},
      {"", ""},
  };
  for (const Case& c : toFunction) EXPECT_EQ(CaretToFunction(c.In, "F"), c.Out) << c.In;
}

TEST(ExpressionText, SignsAndNegation) {
  TArrayOfInteger pos;
  EXPECT_EQ(SignPositions("a-(b+c)+2e-3", pos), 3);
  EXPECT_EQ(pos, (TArrayOfInteger{0, 2, 8}));
  EXPECT_EQ(SignPositions(" -a", pos), 1);
  EXPECT_EQ(pos, (TArrayOfInteger{2}));
  EXPECT_EQ(SignPositions("   ", pos), 0);

  struct Case {
    const char* In;
    const char* Out;
  } cases[] = {
      {"a-b+c", "-a+b-c"}, {"-a+b", " a-b"},          {"+a", "-a"}, {"2e-3", "-2e-3"},
      {"a-(b-c)", "-a+(b-c)"}, {"x1e-3", "-x1e+3"}, {"", ""},     {"\"a-b\"-c", "-\"a-b\"+c"},
  };
  for (const Case& c : cases) EXPECT_EQ(NegateExpression(c.In), c.Out) << c.In;

  std::string s = "a--b**2++c+-d-+e";
  SimplifySigns(s);
  EXPECT_EQ(s, "a +b^ 2 +c -d- e");
}

TEST(ExpressionText, ScanningPrimitives) {
  const std::string s = "f( a, (b,c) , [d] )  + 1";
  TArrayOfString args;
  EXPECT_EQ(SkipBracket(s, 1, &args), s.find('+'));
  EXPECT_EQ(args, (TArrayOfString{" a", " (b,c) ", " [d] "}));
  EXPECT_EQ(SkipBracket("( )", 0, &args), 3u);
  EXPECT_TRUE(args.empty());
  EXPECT_EQ(SkipBracket(s, 0, &args), 0u);  // not at a bracket
  EXPECT_EQ(BackBracket("(a*(b))", 6), 0u);
  EXPECT_EQ(BackBracket("a)", 1), std::string_view::npos);
  std::string name;
  EXPECT_EQ(ReadNameAt("  _a1+b", 2, name), 5u);
  EXPECT_EQ(name, "_a1");
  EXPECT_EQ(ReadNameAt("1a", 0, name), 0u);
  EXPECT_EQ(name, "");
  double v;
  EXPECT_EQ(ScanNumber("-1.5e+3 *x", 0, &v), 8u);
  EXPECT_EQ(v, -1500);
  EXPECT_EQ(ScanNumber("2ex", 0, &v), 1u);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(SkipTextBlanks(" \t\r\nx", 0), 4u);
}

TEST(ExpressionText, SumsAndProducts) {
  TArrayOfString plus, minus, num, den;
  EXPECT_EQ(SplitTerms("-a+b*(c-d)-2e-3", plus, minus), 3);
  EXPECT_EQ(plus, (TArrayOfString{"b*(c-d)"}));
  EXPECT_EQ(minus, (TArrayOfString{"a", "2e-3"}));
  EXPECT_EQ(SplitFactors("a*(b/c)/d*e", num, den), 4);
  EXPECT_EQ(num, (TArrayOfString{"a", "(b/c)", "e"}));
  EXPECT_EQ(den, (TArrayOfString{"d"}));
  std::string base, exponent;
  EXPECT_TRUE(SplitPower(" (a^b) ^ 2 ", base, exponent));
  EXPECT_EQ(base, "(a^b)");
  EXPECT_EQ(exponent, "2");
  EXPECT_FALSE(SplitPower("(a^b)", base, exponent));

  struct Case {
    const char* In;
    const char* Out;
  } cases[] = {
      {"2*(a+b)", "a*2+b*2"},
      {"(a+b)*(c-d)", "c*a-d*a+c*b-d*b"},
      {"a^2*b", "a*a*b"},
      {"a^2.5", "a^2.5"},
      {"a^0*b", "1*b"},
      {"a-(b+c)", "a-b-c"},
      {"-(a-b)/c", "b*1/c-a*1/c"},
      {"2*a+3.5e-2*b*c-d", "2*a+3.5e-2*b*c-d"},
      {"", ""},
      // Expansions that would explode are given up.
      {"(a+b)^40", "(a+b)^40"},
      {"a^100000", "a^100000"},
      {"a^5e20", "a^5e20"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandProducts(c.In), c.Out) << c.In;
}

// Taken once, a power costs what its base costs, whatever the exponent, and
// a long sum costs in proportion to its terms.
TEST(ExpressionText, PowersTakenOnceCostNothingMoreForLargeExponents) {
  struct Case {
    const char* Small;
    const char* Large;
    const char* Out;
  } cases[] = {
      {"n^2", "n^583", "n"},
      {"x^2", "x^99999", "x"},
      {"2*(a+b)^2*c", "2*(a+b)^40*c", "a*2*c+b*2*c"},
      {"(a-b)^3", "(a-b)^5e20", "a-b"},
  };
  for (const Case& c : cases) {
    size_t small = 0, large = 0;
    EXPECT_EQ(ExpandProducts(c.Small, TPowerExpansion::Once, &small), c.Out) << c.Small;
    EXPECT_EQ(ExpandProducts(c.Large, TPowerExpansion::Once, &large), c.Out) << c.Large;
    // Reading the longer exponent once is all that the larger one costs.
    EXPECT_EQ(large - small, std::strlen(c.Large) - std::strlen(c.Small)) << c.Large;
  }
  EXPECT_EQ(ExpandProducts("a^0*b", TPowerExpansion::Once), "1*b");
  EXPECT_EQ(ExpandProducts("a^2.5", TPowerExpansion::Once), "a^2.5");

  const std::string term = "2*a*b^3*(c-d)^2";
  size_t one = 0, many = 0;
  ExpandProducts(term, TPowerExpansion::Once, &one);
  std::string sum = term;
  const int terms = 700;
  for (int i = 1; i < terms; ++i) sum += "+" + term;
  ASSERT_GT(sum.size(), 10000u);
  const std::string expanded = ExpandProducts(sum, TPowerExpansion::Once, &many);
  EXPECT_NE(expanded, sum);  // not given up
  EXPECT_EQ(many, terms * one);
}

TEST(NameParameters, IdentifierCharactersAndReadError) {
  int pos = -1;
  EXPECT_FALSE(CheckIdentifierChars("ab$c", pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(CheckIdentifierChars("9a", pos));
  EXPECT_EQ(pos, 1);
  EXPECT_FALSE(CheckIdentifierChars("", pos));
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(CheckIdentifierChars("_a1", pos));

  int err = 0;
  EXPECT_EQ(ReadNameParameter("body_1", err), "body_1");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(ReadNameParameter("1body", err), "1body");
  EXPECT_EQ(err, 14);
  err = 3;  // never cleared
  EXPECT_EQ(ReadNameParameter("ok", err), "ok");
  EXPECT_EQ(err, 3);
  err = 0;
  ReadNameParameter("a b", err);
  EXPECT_EQ(err, 14);
}
