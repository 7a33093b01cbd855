/*
 * Rewrites Adams expressions in place. TranslateExpression first turns fractional degree numbers
 * into radians, then lets ProcessIdentifiers call TranslateIdentifier for names and
 * TranslateFunctionCall for calls; the latter goes back into TranslateExpression for arguments
 * that are expressions themselves. Ids are resolved through the caller's TTranslationLookups. Two
 * globals are shared with the scanner, AdamsSyntaxMode and BuiltinFunctionList, and
 * TAdamsFunctionGuard changes both for its lifetime and then undoes its changes.
 */
#include "modules/adams/AdamsTranslate.h"

#include <memory>
#include <vector>

#include "expr/ExpressionText.h"
#include "expr/ZQFunctions.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

using zq::expr::TArgumentType;

namespace {

constexpr double kPi = 3.141592653589793;

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsNameCharacter(char c) {
  return IsDigitChar(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

std::string DegreesText(double Degrees) { return AdamsNumberText(Degrees * kPi / 180.0); }

// Numbers with a fraction and the degree suffix ("30.5d", ".5d", "2.d")
// become radians whole, before the scanner would cut them at the point.
void TranslateFractionDegrees(std::string& Text) {
  size_t i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
    // Quoted names are skipped whole, so digits inside them stay as they are; an unclosed quote
    // ends the pass.
    if (c == '"') {
      const size_t close = Text.find('"', i + 1);
      if (close == std::string::npos) return;
      i = close + 1;
      continue;
    }
    // A number may start only where no name character or point stands before it, which leaves the
    // "2.5d" in "x2.5d" alone.
    if (!(IsDigitChar(c) || c == '.') || (i > 0 && (IsNameCharacter(Text[i - 1]) || Text[i - 1] == '.'))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < Text.size() && IsDigitChar(Text[j])) ++j;
    bool fraction = false;
    if (j < Text.size() && Text[j] == '.') {
      fraction = true;
      ++j;
      while (j < Text.size() && IsDigitChar(Text[j])) ++j;
    }
    const bool suffix = j < Text.size() && Text[j] == 'd' && (j + 1 >= Text.size() || !IsNameCharacter(Text[j + 1]));
    double x = 0;
    // Only numbers with a point are handled here: "30.5d" becomes about 0.5323, while "30d" is
    // left for TranslateIdentifier.
    if (fraction && suffix && TryTextToFloat(std::string_view(Text).substr(i, j - i), x)) {
      const std::string r = DegreesText(x);
      Text.replace(i, j + 1 - i, r);
      // Continues behind the inserted text, so its digits are not scanned again.
      i += r.size();
      continue;
    }
    i = j > i ? j : i + 1;
  }
}

bool ToInteger(const std::string& S, int& Value) { return TryAdamsInteger(Trim(S), Value); }

}  // namespace

void TranslateIdentifier(std::string& Name) {
  // The 'd' counts as a degree suffix only if the text before it is a number: "180d" becomes
  // "3.14159265358979", while "end" falls through to the names below.
  if (Name.size() > 1 && Name.back() == 'd') {
    double x = 0;
    if (TryTextToFloat(LowerCase(std::string_view(Name).substr(0, Name.size() - 1)), x)) {
      Name = DegreesText(x);
      return;
    }
  }
  const std::string lower = LowerCase(Name);
  if (lower == "time") Name = "t";
  else if (lower == "rtod") Name = AdamsNumberText(57.29577951308232);
  else if (lower == "dtor") Name = AdamsNumberText(0.017453292519943295);
}

// Name comes back in lower case even if nothing else changes. Arguments that cannot be resolved
// are kept, and the list is joined again with commas.
void TranslateFunctionCall(std::string& Args, std::string& Name, const TTranslationLookups& Lookups) {
  std::vector<std::string> args;
  {
    auto list = zq::expr::SplitFunctionArguments(Args);
    for (int i = 0; i < list->Count(); ++i) args.push_back((*list)[i]);
  }
  Name = LowerCase(Name);
  if (args.empty()) return;
  if ((Name == "dif" || Name == "varval") && Lookups.VariablesRead) {
    int n = 0;
    // The whole argument text must be one integer. DIFF tags are negated so that they cannot
    // collide with VARIABLE ids: dif(7) looks up -7, varval(7) looks up 7.
    if (ToInteger(Args, n) && Lookups.VariableName) {
      const std::string v = Lookups.VariableName(Name == "dif" ? -n : n);
      if (!v.empty()) {
        Name.clear();
        args[0] = "\"" + v + "\"";
      }
    }
  } else if (Name == "step") {
    // Only the first argument is translated here; the others are passed on as written.
    TranslateExpression(args[0], Lookups);
  } else {
    zq::expr::TZQCustomFunction* f = zq::expr::GetBuiltinFunction(Name);
    if (f && int(args.size()) <= f->NArgMax) {
      try {
        // The declared type at each position decides: an integer in a point or vector position is
        // taken as a marker id, and a general function is translated as an expression of its own.
        for (size_t i = 0; i < args.size() && i < f->ArgTypes.size(); ++i) {
          const TArgumentType t = f->ArgTypes[i];
          if (t == TArgumentType::atPoint || t == TArgumentType::atVector || t == TArgumentType::atOrientedPoint) {
            int id = 0;
            if (ToInteger(args[i], id) && Lookups.MarkerName) {
              const std::string m = Lookups.MarkerName(id);
              if (!m.empty()) args[i] = m;
            }
          } else if (t == TArgumentType::atGeneralFunction) {
            TranslateExpression(args[i], Lookups);
          }
        }
      } catch (...) {
        // The arguments not reached stay as written.
      }
    }
  }
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) joined += (i ? "," : "") + args[i];
  Args = joined;
}

// Calls nest through function arguments, so the former mode is restored rather than simply
// switched off. After an exception Text may already be partly translated.
void TranslateExpression(std::string& Text, const TTranslationLookups& Lookups) {
  const bool old = zq::expr::AdamsSyntaxMode;
  zq::expr::AdamsSyntaxMode = true;
  try {
    TranslateFractionDegrees(Text);
    zq::expr::ProcessIdentifiers(
        Text, [](std::string& Name) { TranslateIdentifier(Name); },
        [&Lookups](std::string& Args, std::string& Name) { TranslateFunctionCall(Args, Name, Lookups); });
  } catch (...) {
    zq::expr::AdamsSyntaxMode = old;
    throw;
  }
  zq::expr::AdamsSyntaxMode = old;
}

TAdamsFunctionGuard::TAdamsFunctionGuard() {
  zq::expr::FunctionRegistry();
  auto varval = std::make_unique<zq::expr::TZQVarVal>();
  auto dif = std::make_unique<zq::expr::TZQDif>();
  // The addresses are taken before ownership moves into the list; the destructor uses them to
  // recognise its own entries.
  fVarVal = varval.get();
  fDif = dif.get();
  zq::expr::BuiltinFunctionList->AddObject("varval", std::move(varval));
  zq::expr::BuiltinFunctionList->AddObject("dif", std::move(dif));
  fOldMode = zq::expr::AdamsSyntaxMode;
  zq::expr::AdamsSyntaxMode = true;
}

TAdamsFunctionGuard::~TAdamsFunctionGuard() {
  zq::expr::AdamsSyntaxMode = fOldMode;
  auto& list = zq::expr::BuiltinFunctionList;
  if (!list) return;
  // Runs backwards because a deletion shifts the later entries. Comparing addresses instead of
  // names spares other entries called "dif" or "varval".
  for (int i = list->Count() - 1; i >= 0; --i)
    if (list->Objects(i) == fVarVal || list->Objects(i) == fDif) list->Delete(i);
}

}  // namespace zq::modules::adams
