#pragma once
// Translation of Adams expressions into expressions of the program: degree
// suffixes, "time", "rtod" and "dtor", marker and variable references by
// Adams id. Runs the expression scanner in its Adams notation.

#include <functional>
#include <string>

namespace zq::expr {
class TZQCustomFunction;
}

namespace zq::modules::adams {

// What the translation looks up in the model being built.
struct TTranslationLookups {
  // The quoted "body.marker" name of the marker with an Adams id, or empty.
  std::function<std::string(int Id)> MarkerName;
  // The name of the model variable whose tag is Tag (a VARIABLE's id, a
  // DIFF's id negated), or empty.
  std::function<std::string(int Tag)> VariableName;
  // Set once every VARIABLE and DIFF became a model variable.
  bool VariablesRead = false;
};

// One identifier token (first rule that applies): "90d" to radians, "time"
// to "t", "rtod" and "dtor" to their numbers.
void TranslateIdentifier(std::string& Name);
// One call of a registered function (Args between the brackets, Name).
void TranslateFunctionCall(std::string& Args, std::string& Name, const TTranslationLookups& Lookups);
// The whole expression, in place. The scanner's Adams notation is switched
// on for the call (and restored after it).
void TranslateExpression(std::string& Text, const TTranslationLookups& Lookups);

// Registers "varval" and "dif" in the list of built-in functions for the
// time of a conversion and removes exactly these two entries again when it
// ends (whatever was added or removed meanwhile). Switches the scanner's
// Adams notation on and restores it.
class TAdamsFunctionGuard {
 public:
  TAdamsFunctionGuard();
  ~TAdamsFunctionGuard();
  TAdamsFunctionGuard(const TAdamsFunctionGuard&) = delete;
  TAdamsFunctionGuard& operator=(const TAdamsFunctionGuard&) = delete;

 private:
  zq::expr::TZQCustomFunction* fVarVal = nullptr;
  zq::expr::TZQCustomFunction* fDif = nullptr;
  bool fOldMode = false;
};

}  // namespace zq::modules::adams
