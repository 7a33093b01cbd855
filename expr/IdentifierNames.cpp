/*
 * Judges names and expression texts. The name tests rest on one character scan and a table of
 * reserved words, and the kind of a text is found by trying the verifier on one kind after
 * another. The polynomial check multiplies the text out, cuts it into terms at its operator signs
 * and into factors at each '*', and enters accepted names in the identifier list. Its outcome goes
 * into the global IdentifierCheckResult, whose code also stops the loops; the next check
 * overwrites it, so a caller must read it before checking again.
 */
#include "expr/IdentifierNames.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionModel.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/Interpreter.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

// Entries must be lower case, as IsReservedName lowers the name before it searches; their order is
// free. The size must match the list: a spare slot would be an empty word, and the name "_" would
// match it once its underscore is dropped.
const std::array<std::string_view, 64> ReservedWords = {
    "and",       "array",     "as",        "asm",           "begin",        "case",           "class",
    "const",     "constructor", "destructor", "dispinterface", "div",        "do",             "downto",
    "else",      "end",       "except",    "exports",       "file",         "finalization",   "finally",
    "for",       "function",  "goto",      "if",            "implementation", "in",           "inherited",
    "initialization", "inline", "interface", "is",          "label",        "library",        "mod",
    "nil",       "not",       "object",    "of",            "or",           "packed",         "procedure",
    "program",   "property",  "set",       "raise",         "record",       "repeat",         "resourcestring",
    "xor",       "shl",       "shr",       "string",        "then",         "threadvar",      "to",
    "try",       "type",      "unit",      "until",         "uses",         "var",            "while",
    "with"};

TIdentifierCheckResult IdentifierCheckResult;

namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and decimal digits whose value lies within -Limit..Limit.
bool IsSmallInteger(std::string_view s, int Limit) {
  size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // An empty text or a lone sign has no digits and is refused.
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    // Stopping at Limit + 1 keeps long digit strings from overflowing: with Limit 100, "1000" runs
    // 1, 10, 100, 101 and is refused.
    v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t(Limit) + 1);
  }
  return v <= Limit;
}

}  // namespace

bool IsReservedName(std::string_view Name, bool AllowUnderscore) {
  std::string s = Trim(Name);
  if (s.empty()) return false;
  if (!AllowUnderscore && s[0] == '_') return true;
  // Only one underscore is dropped: "End_" becomes "end" and is reserved, "end__" becomes "end_"
  // and is not.
  if (s.back() == '_') s.pop_back();
  s = LowerCase(s);
  return std::find(ReservedWords.begin(), ReservedWords.end(), s) != ReservedWords.end();
}

bool IsValidIdentifierName(std::string_view Name) {
  // Only the lower-case "t", the time, is refused; "T" passes. The name is not trimmed, so a blank
  // in it fails the scan.
  if (Name.empty() || Name == "t") return false;
  int pos = 0;
  return CheckIdentifierChars(Name, pos);
}

bool CheckIdentifierChars(std::string_view Name, int& ErrPos) {
  ErrPos = 0;
  if (Name.empty()) return false;
  for (size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    if (!(IsNameStart(c) || (i > 0 && IsDigit(c)))) {
      ErrPos = int(i) + 1;
      return false;
    }
  }
  return true;
}

bool TryTextToReal(std::string_view Text, double& Value) {
  Value = 0;
  if (Text.empty()) return true;
  return TryTextToFloat(Text, Value);
}

std::string NegateText(std::string_view Text) {
  double v = 0;
  // Subtracting from 0.0 turns zero into plain zero, where a unary minus would give a negative
  // zero. An empty text counts as zero here.
  if (TryTextToReal(Text, v)) return FloatToStrGeneral(0.0 - v, 15);
  return "-(" + std::string(Text) + ")";
}

// The order decides for a text valid in several kinds, so a blank text, valid in each, is numeric.
// Though quiet, the search may add unknown names of the text to ZQObject's identifiers, as
// VerifyExpression does.
base::TExpressionType GetExpressionKind(const std::string& Text, TObject* ZQObject) {
  static constexpr base::TExpressionType Order[] = {
      base::etNumeric,           base::etAdvancedConst,  base::etTimeFunction,   base::etGeneralExpression,
      base::etBFrcExpression,    base::etParGoExpression, base::etCurveExpression};
  for (base::TExpressionType Kind : Order) {
    int pos = 0;
    if (VerifyExpression(Text, Kind, ZQObject, pos, false)) return Kind;
  }
  return base::etExprError;
}

// ---- The identifier-expression check ----

int FindOperatorSign(char Sign, std::string_view Text) {
  // The first character is skipped because a sign there belongs to the term and separates nothing.
  for (size_t i = 1; i < Text.size(); ++i) {
    if (Text[i] != Sign) continue;
    const char before = Text[i - 1];
    if (before == 'e' || before == 'E') {
      // An exponent sign when everything back to the start or to a '*' is a
      // digit or '.' (and there is at least one such character).
      size_t j = i - 1;
      bool number = j > 0;
      while (j > 0 && Text[j - 1] != '*') {
        const char c = Text[j - 1];
        if (!(IsDigit(c) || c == '.')) {
          number = false;
          break;
        }
        --j;
      }
      // In "1.5e-3" the way back from the 'e' meets only 5, '.' and 1, so the '-' is passed over.
      // In "2*e-3" no digit stands between '*' and 'e', so 'e' is a name and the '-' an operator.
      if (number && j < i - 1) continue;
    }
    return int(i) + 1;
  }
  return 0;
}

namespace {

struct TIdentifierCheck {
  TExpressionIdentifierList* List;

  void Fail(int Code, std::string Text) {
    IdentifierCheckResult.Code = Code;
    IdentifierCheckResult.Text = std::move(Text);
  }

  void CheckFactor(const std::string& Factor) {
    if (Factor.find('(') != std::string::npos) return Fail(icBracket, Factor);
    if (Factor.find('/') != std::string::npos) return Fail(icBadFactor, Factor);
    const char first = Factor.empty() ? '\0' : Factor[0];
    // The first character alone decides between number and name. An empty factor, as in "a**b",
    // takes the number branch and fails there as icBadNumber.
    if (Factor.empty() || first == '+' || first == '-' || first == '.' || IsDigit(first)) {
      const size_t e = Factor.find('e');
      if (e != std::string::npos) {
        // The exponent is limited before the conversion, so 1e101 is refused although a double
        // could hold it.
        if (!IsSmallInteger(std::string_view(Factor).substr(e + 1), 100)) return Fail(icBadNumber, Factor);
      }
      double v = 0;
      if (Factor.empty() || !TryTextToFloat(Factor, v)) return Fail(icBadNumber, Factor);
      return;
    }
    // There is no return here: a factor that is also badly formed, such as "_a.b", ends with
    // icBadName, since the next Fail overwrites this code.
    if (IsReservedName(Factor, false)) Fail(icReservedName, Factor);
    int pos = 0;
    if (!CheckIdentifierChars(Factor, pos))
      Fail(Factor.size() == 1 && Factor[0] == '\0' ? icBadFactor : icBadName, Factor);
    if (IdentifierCheckResult.Code != 0) return;
    if (Factor == "t") return Fail(icTime, Factor);
    if (List) {
      double r = 0;
      bool marked = false, inserted = false;
      // Names are entered as the scan proceeds, so an error in a later factor leaves the earlier
      // ones in List.
      List->FindIdentifier(Factor, r, true, marked, inserted, true);
    }
  }

  void CheckProduct(std::string Term) {
    if (!Term.empty() && (Term[0] == '+' || Term[0] == '-')) Term.erase(0, 1);
    size_t start = 0;
    // "2*n*" gives the factors 2, n and an empty one, which fails. A factor's error ends the loop
    // through the shared code.
    while (IdentifierCheckResult.Code == 0) {
      const size_t star = Term.find('*', start);
      CheckFactor(Term.substr(start, star == std::string::npos ? std::string::npos : star - start));
      if (star == std::string::npos) break;
      start = star + 1;
    }
  }
};

}  // namespace

void CheckIdentifierExpression(TExpressionIdentifierList* List, const std::string& Text) {
  IdentifierCheckResult.Code = 0;
  if (Text.empty()) return;
  // Whether a factor is a name or a number does not depend on how often it
  // is multiplied: a power is taken once, so that n^583 costs what n^2 costs.
  const std::string expanded = ExpandProducts(Text, TPowerExpansion::Once);
  // The text is consumed from rest, while expanded stays whole for finding the error position.
  std::string rest = expanded;
  TIdentifierCheck check{List};
  while (true) {
    bool last = false;
    if (expanded.find('/') != std::string::npos) {
      check.Fail(icDivision, "/");
    } else {
      if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.erase(0, 1);
      const int plus = FindOperatorSign('+', rest);
      const int minus = FindOperatorSign('-', rest);
      // The nearer sign wins, and 0 means that kind of sign is absent. For "2*a-b" the cut is at
      // 4: the term is "2*a", rest becomes "-b", and the next round drops the sign and takes "b"
      // as the last term.
      int split = plus == 0 ? minus : (minus == 0 ? plus : std::min(plus, minus));
      std::string term;
      if (split == 0) {
        term = rest;
        last = true;
      } else {
        term = rest.substr(0, size_t(split - 1));
        rest.erase(0, size_t(split - 1));
      }
      // One sign has been dropped already, so another one here means two in a row: a rest of "+-b"
      // leaves "-b" and fails.
      if (term.empty() || term[0] == '+' || term[0] == '-')
        check.Fail(icEmptyTerm, rest);
      else
        check.CheckProduct(term);
    }
    if (IdentifierCheckResult.Code != 0) {
      const std::string& t = IdentifierCheckResult.Text;
      // The position is that of the first occurrence of the error's text. An empty text, or one
      // that does not occur, points to the last character.
      if (t.empty()) {
        IdentifierCheckResult.Position = int(expanded.size()) - 1;
      } else {
        const size_t at = expanded.find(t);
        IdentifierCheckResult.Position = at == std::string::npos ? int(expanded.size()) - 1 : int(at);
      }
      return;
    }
    if (last) return;
  }
}

std::string IdentifierCheckErrorText(int Code, const std::string& Text) {
  // The text numbers follow the codes, so icBadName, 3, takes text 214. The codes must stay
  // consecutive for this.
  if (Code >= icReservedName && Code <= icDivision) return LocalisedText(211 + Code, Text);
  return Format("Error", {Text});
}

void ReportIdentifierCheckError(int Code, const std::string& Text) {
  base::ShowProgramMessage(IdentifierCheckErrorText(Code, Text), base::mtError, base::TMsgDlgButtons{base::mbOK});
}

}  // namespace zq::expr
