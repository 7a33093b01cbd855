// Formulas of any text through the interpreter, the syntax check, the
// constant-expression check and the verification of every kind: each ends
// with a code from its table and a place inside the text, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "expr/ExpressionModel.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "expr/ZQFunctions.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::expr;

namespace {

// An identifier list kept in a map, so that a lookup can find, refuse or add a name depending only
// on the input.
class TList : public TExpressionIdentifierList {
 public:
  // Known names give their value: "a" yields 1.5. The name "m" is reported as marked and refused,
  // with r left at 0 although 3 is stored. An unknown name fails unless insert is set; then it is
  // stored as 0, and a later lookup finds it as an ordinary value.
  bool FindIdentifier(const std::string& Ident, double& r, bool insert, bool& AlreadyMarked, bool& WereInserted,
                      bool) override {
    r = 0;
    AlreadyMarked = WereInserted = false;
    auto it = Values.find(Ident);
    if (it != Values.end()) {
      AlreadyMarked = Ident == "m";
      if (AlreadyMarked) return false;
      r = it->second;
      return true;
    }
    if (!insert) return false;
    Values[Ident] = 0;
    WereInserted = true;
    return true;
  }
  std::map<std::string, double> Values;
};

class TVariable : public TExpressionVariable {
 public:
  std::string VariableName() const override { return "body.speed"; }
  bool Diff() const override { return true; }
  base::TExpressionType VariableExpressionType() const override { return base::etExprNoType; }
  // The two interpreter passes below set one expression type from each side of this test.
  bool GetIsAllowedVariableType(base::TExpressionType K) override { return K == base::etGeneralExpression; }
  bool DependsOnItself() const override { return true; }
};

// Hands out pointers to its own members, so they are valid only while the model lives.
class TModel : public TObject, public TExpressionModelObject {
 public:
  TExpressionIdentifierList* ExpressionIdentifierList() override { return &List; }
  TExpressionVariable* FindExpressionVariable(const std::string& Name) override {
    return Name == "body.speed" ? &Variable : nullptr;
  }
  TList List;
  TVariable Variable;
};

bool Setup() {
  // Answers every message at once, so that no dialog waits for a user.
  platform::SetMessageHandler(
      [](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrOk, false}; });
  BuiltinFunctionList = std::make_unique<TBuiltinFunctionList>();
  BuiltinFunctionList->AddObject("dx", std::make_unique<TZQCustomFunction>());
  BuiltinFunctionList->AddObject("if", std::make_unique<TZQCustomFunction>());
  BuiltinCallVerifier = [](const std::string&, const std::string& Args, std::string& Message, TObject*,
                           base::TExpressionType, bool) {
    // The verdict depends on the argument length alone, which keeps an input reproducible: "abc"
    // or an empty text passes, "ab" is refused with a message.
    if (Args.size() % 3 == 0) return true;
    Message = "refused";
    return false;
  };
  return true;
}

// Codes -1 to 8 and 10 to 17 are accepted, 9 is not. The place is counted from 1 and checked for
// positive codes only; it may lie one past the end, so 5 bytes allow 1 to 6.
void CheckRecord(const TErrorRecord& R, size_t Size) {
  const bool known = (R.error >= -1 && R.error <= 8) || (R.error >= 10 && R.error <= 17);
  if (!known) std::abort();
  if (R.error > 0 && (R.place < 1 || size_t(R.place) > Size + 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static bool ready = Setup();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(Data), Size);

  TModel model;
  model.List.Values = {{"a", 1.5}, {"b", -2}, {"m", 3}};
  TNamedValues named;
  AddNamedValue(named, "t", 0.5);
  AddNamedValue(named, "_k", 2);

  // The pass without insertion goes first, while the list still lacks the names that the second
  // pass may add.
  for (bool insert : {false, true}) {
    TErrorRecord r(&model);
    r.ZQFunctionsAllowed = insert;
    r.ExprType = insert ? base::etGeneralExpression : base::etTimeFunction;
    std::string s = text;
    try {
      InterpretExpression(&model.List, s, &named, r, insert);
    } catch (const ETranslationError&) {
    }
    // Checked after a thrown translation error too, so the record must be valid on both ways out.
    CheckRecord(r, Size);
  }

  TErrorRecord syntax;
  CheckExpressionSyntax(text, syntax);
  CheckRecord(syntax, Size);

  CheckIdentifierExpression(&model.List, text);
  if (IdentifierCheckResult.Code < 0 || IdentifierCheckResult.Code > 8) std::abort();

  for (int k = base::etConstant; k <= base::etExprError; ++k) {
    int pos = 0;
    // The low bits of the size vary the call: size 5 passes the model and false, size 6 passes
    // null and true.
    VerifyExpression(text, base::TExpressionType(k), (Size & 1) ? &model : nullptr, pos, (Size & 2) != 0);
  }
  return 0;
}
