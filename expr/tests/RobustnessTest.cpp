// Malformed formulas: whatever the text, compilation gives a tree, nothing or
// one of the calculator's errors, evaluation gives a number, and the text
// routines end. The same body runs as the libFuzzer target of the formulas.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "expr/Differentiation.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "expr/tests/SmallStack.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::expr;

namespace {

void ExerciseFormula(const std::string& text) {
  static double x = 0.5, k = 2;
  GlobalParser->Clear();
  GlobalParser->AddVariable("x", &x);
  GlobalParser->OnGetIdentifierReference = [](const std::string& Name, double*& Value) {
    if (Name != "k") return -1;
    Value = &k;
    return 0;
  };
  TEvaluatorList list;
  try {
    list.AddFormula(text);
  } catch (const Exception&) {
    // EConvertError or EExpressionError: a refused formula
  }
  GlobalParser->Clear();
  (void)list.GetEvaluate(0);
  (void)list.GetEvaluate(0);

  std::string s = text;
  ReplaceIdentifier("k", "kk", s);
  ExpressionUsesIdentifier(text, "x");
  TStringList names;
  CollectIdentifiers(text, names);
  NegateExpression(text);
  CaretToFunction(text, "power");
  PowerToCaret(text);
  ExpandProducts(text);
  TArrayOfString plus, minus;
  SplitTerms(text, plus, minus);
  std::string base, exponent;
  SplitPower(text, base, exponent);
  RemoveBlanksOutsideQuotes(s);
}

}  // namespace

TEST(Robustness, RandomTextsNeverCrashOrHang) {
  CreateGlobalParser();
  auto oldHandler = platform::SetMessageHandler(
      [](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrOk, false}; });
  static const char alphabet[] = "0123456789.eE+-*/^()_;=,\" \tkxpiabsinqrtpowe[]{}#$";
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int len = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int j = 0; j < len; ++j)
      text += alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 2)(rng)];
    ExerciseFormula(text);
  }
  for (const char* text : {"(", ")", "^", "=", ";", "_", "\"", "_=", "=1", "_a=", "_a=;", ";;;", "_a==2", "1=_a",
                           "sin(", "power(", "power(,)", "power(power(power(", "2^^3", "--", "e+", "1e+",
                           "_a=1;_a=2;_a=3", "((((", "))))", "\"\"", "\"a\"=1", "_a=(_b=1)", "_a=(_a=1)",
                           "(_a=1)=2", "_a=(_b=(_c=1;_a))", "sqrt(_a=_a)", "_a=1;p", "(_a=1;p)*2",
                           // once took seconds to multiply out
                           "*)*(d-*x\ta*)*(d3*xP~PP"})
    ExerciseFormula(text);
  platform::SetMessageHandler(oldHandler);
}

// The interpreter, the multiplying-out and the differentiation recurse on the
// nesting of a text: on the main thread and on a thread with a stack of 1 MB,
// a text nested too deeply is refused with their own errors, never a crash.
TEST(Robustness, DeepTextsAreRefusedWhateverTheStack) {
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  auto check = [&](const char* Where) {
    struct Case {
      std::string Text;
      int Code;  // of the interpreter
    } interpreted[] = {
        {repeat("(", 100) + "2" + repeat(")", 100), ieNone},
        {repeat("(", 100000) + "2" + repeat(")", 100000), ieSyntax},
        {repeat("-", 100000) + "2", ieSyntax},
        {repeat("sin(", 100000) + "2" + repeat(")", 100000), ieSyntax},
        {repeat("(2+", 100000) + "2" + repeat(")", 100000), ieSyntax},
    };
    for (const Case& c : interpreted) {
      std::string text = c.Text;
      TErrorRecord r;
      const double v = InterpretExpression(nullptr, text, nullptr, r, false);
      EXPECT_EQ(r.error, c.Code) << Where << ": " << c.Text.size() << " characters";
      if (c.Code == ieNone) {
        EXPECT_EQ(v, 2) << Where;
      }
    }

    // Multiplied out, or given up and refused by the check as a bracket.
    for (const std::string& text : {repeat("(", 700) + "a" + repeat(")", 700), repeat("(a)*", 300) + "a"}) {
      CheckIdentifierExpression(nullptr, text);
      EXPECT_TRUE(IdentifierCheckResult.Code == 0 || IdentifierCheckResult.Code == icBracket)
          << Where << ": " << IdentifierCheckResult.Code;
    }

    const std::string nested = repeat("sin(", 1000) + "x" + repeat(")", 1000);
    EXPECT_THROW(DifferentiateExpression(nested, "x"), EDifferentiationError) << Where;
    EXPECT_EQ(DifferentiateExpression("sin(sin(x))", "x"), "cos(sin(x))*cos(x)") << Where;
  };
  check("main thread");
  zq::expr::testing::RunOnStack(1024 * 1024, [&] { check("1 MB stack"); });
}
