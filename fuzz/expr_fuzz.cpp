// Formulas of any text (corpus: fuzz/corpus/expr): compilation gives a tree,
// nothing or one of the calculator's errors; evaluation gives a number; the
// text routines end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/ExpressionText.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::expr;

namespace {

// Returns its first argument, so a formula's value passes through the call unchanged.
class TEcho : public TZQCustomFunction {
  ZQ_CLASS(TEcho, TZQCustomFunction)
 public:
  TEcho() {
    NArgMax = 3;
    ArgTypes = {atAllTypeFunction, atPoint, atStandardIdent};
    AngleVar = true;
    StandardNameList = std::make_unique<TStringList>(std::initializer_list<std::string>{"m", "ix"});
  }
  double Compute(std::span<const double> R, std::span<TObject* const>) override { return R[0]; }
};

// The parser is given the addresses of these two, so they must outlive each compiled formula.
double x = 0.5, k = 2;

bool Setup() {
  platform::SetMessageHandler(
      [](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrOk, false}; });
  CreateGlobalParser();
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("echo", std::make_unique<TEcho>());
  BuiltinFunctionList->AddObject("none", std::make_unique<TZQCustomFunction>());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static bool ready = Setup();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(Data), Size);

  // The parser is shared by all inputs, so names left by the previous one are dropped before x and
  // k are set up again.
  GlobalParser->Clear();
  GlobalParser->AddVariable("x", &x);
  // Resolves k through the callback, while x is registered directly, so both routes are used. Any
  // other name gets -1 and no address.
  GlobalParser->OnGetIdentifierReference = [](const std::string& Name, double*& Value) {
    if (Name != "k") return -1;
    Value = &k;
    return 0;
  };
  TEvaluatorList list;
  try {
    // A refused formula ends only the compilation; the evaluation and the text routines below
    // still run.
    list.AddFormula(text);
  } catch (const Exception&) {
  }
  // Cleared before the evaluations, which therefore run without the names registered above.
  GlobalParser->Clear();
  (void)list.GetEvaluate(0);
  (void)list.GetEvaluate(0);

  std::string s = text;
  // Changes to s carry over to the next routine that takes it, up to the blank removal at the end;
  // the other calls get the untouched text.
  ReplaceIdentifier("k", "kk", s);
  ProcessIdentifiers(s, [](std::string& n) { n += "_"; }, [](std::string& a, std::string& n) {}, true);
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
  return 0;
}
