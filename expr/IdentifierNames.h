#pragma once
// What may serve as the name of an identifier, a function or a model object,
// which words are reserved, which kind of expression a text is, and the
// check that a constant expression is a polynomial in identifiers.

#include <array>
#include <string>
#include <string_view>

#include "base/ExpressionType.h"
#include "platform/rtl/Object.h"

namespace zq::expr {

class TExpressionIdentifierList;

// The 64 words no name may be (lower case).
extern const std::array<std::string_view, 64> ReservedWords;

// The trimmed name, with one trailing '_' dropped, is a reserved word (case
// ignored). Without AllowUnderscore a name beginning with '_' counts as
// reserved too. An empty name is not reserved.
bool IsReservedName(std::string_view Name, bool AllowUnderscore);

// Not empty, not exactly "t", and made of identifier characters.
bool IsValidIdentifierName(std::string_view Name);

// True when Name starts with an ASCII letter or '_' and goes on with ASCII
// letters, digits and '_'. Otherwise false with ErrPos the 1-based position
// of the first bad character (1 when the first character is no letter or
// '_'), or 0 for an empty name.
bool CheckIdentifierChars(std::string_view Name, int& ErrPos);

// An empty text gives 0 and true; otherwise whether the whole text is a
// number ('.' decimal separator, optional sign and exponent).
bool TryTextToReal(std::string_view Text, double& Value);

// The negated number written in the general format (15 digits) when Text is
// a number, "-(" Text ")" otherwise.
std::string NegateText(std::string_view Text);

// The first kind, in the order numeric, advanced constant, time function,
// general expression, force expression, parametric expression, curve
// expression, that a quiet verification accepts for ZQObject; etExprError
// when none does.
base::TExpressionType GetExpressionKind(const std::string& Text, TObject* ZQObject);

// ---- The identifier-expression check ----

// The result of the last identifier-expression check. Position is 0-based in
// the expanded text (multiplied out with every power taken once); Position
// and Text are only meaningful when Code is not 0 (a check without error
// leaves them as they were).
struct TIdentifierCheckResult {
  int Code = 0;
  int Position = 0;
  std::string Text;
};
extern TIdentifierCheckResult IdentifierCheckResult;

// The codes of the check.
enum : int {
  icReservedName = 1,   // a factor is a reserved word or begins with '_'
  icTime = 2,           // a factor is the time t
  icBadName = 3,        // a factor is neither a number nor a valid name
  icBadNumber = 4,      // a number does not convert or its exponent is not an integer in -100..100
  icBracket = 5,        // a factor contains '('
  icEmptyTerm = 6,      // a term is empty or begins with a second sign
  icBadFactor = 7,      // a factor contains '/' or is the character with code 0
  icDivision = 8        // the text contains '/'
};

// The 1-based position of the first Sign in Text that is an operator (not in
// the first place and not the exponent sign of a number such as 1.5e-3), 0
// when there is none.
int FindOperatorSign(char Sign, std::string_view Text);

// Checks that Text multiplies out into a sum of products of numbers and
// identifier names, filling IdentifierCheckResult. Names that List lacks
// become new identifiers of List (when a list is given). Stops at the first
// error.
void CheckIdentifierExpression(TExpressionIdentifierList* List, const std::string& Text);

// The message of a check code (texts 212 to 219, or "Error"), formatted with
// Text.
std::string IdentifierCheckErrorText(int Code, const std::string& Text);
// Shows that message as an error with an OK button.
void ReportIdentifierCheckError(int Code, const std::string& Text);

}  // namespace zq::expr
