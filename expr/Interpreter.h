#pragma once
// The expression interpreter: evaluates an expression text in one pass and
// reports the first error with a code and a 1-based position, and the syntax
// check that decides by a table which token may follow which. The checks of
// expressions that users type and the evaluation of identifier expressions
// that are not compiled use them.
//
// Its vocabulary is the calculator's: numbers, + - * / ^, parentheses, the
// twelve standard functions, the eight named constants, identifiers, model
// variables and calls of built-in functions; the caller adds named values
// (the probe values of a check, such as t or p1).

#include <functional>
#include <string>
#include <vector>

#include "base/ExpressionType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq::expr {

class TExpressionIdentifierList;

// Stops an evaluation (a silent abort).
ZQ_EXCEPTION(ETranslationError, EAbort);

// The error codes of the interpreter and the syntax check.
enum TInterpreterError : int {
  ieNewIdentifier = -1,      // not an error: a new identifier was created
  ieNone = 0,
  ieBadToken = 1,            // a character that begins no token, a '_' name, a token that begins no factor
  ieUnknownName = 2,         // no identifier, named value or model variable
  ieMissingBracket = 3,      // a ')' is missing
  ieSqrtNegative = 4,        // square root of a negative number
  ieZeroNegativePower = 5,   // zero raised to a negative power
  ieLogDomain = 6,           // logarithm of a number not above 0, negative base with a broken power
  ieBuiltinCall = 7,         // a call of a built-in function that its verification refuses
  ieExtraBracket = 8,        // more ')' than '('
  ieBadNumber = 10,          // a number that does not convert
  ieSyntax = 11,             // a token that may not follow the previous one
  ieReservedWord = 12,       // a reserved word used as a name
  ieMarkedIdentifier = 13,   // an identifier under test or below it
  ieUnknownFunction = 14,    // a name that is no function followed by '('
  ieTrailingOperator = 15,   // the text ends with an operator or '('
  ieVariableKind = 16,       // a model variable not allowed in this kind of expression
  ieSelfDependentVariable = 17  // an unclassified model variable that depends on itself
};

// The context and the result of one check.
class TErrorRecord {
 public:
  explicit TErrorRecord(TObject* Owner = nullptr) : ZQObject(Owner) {}

  bool ZQFunctionsAllowed = false;  // calls of the built-in model functions are known
  int error = 0;                    // 0, -1 (new identifier) or a code above
  int place = 0;                    // 1-based position of the error in the checked text
  std::string ErrorString;          // the offending model variable (codes 16 and 17)
  std::string ErrorMessage;         // the message of a refused built-in call
  TObject* ZQObject = nullptr;      // the model object whose names the text may use
  base::TExpressionType ExprType = base::etConstant;
};

// A value the caller supplies under a name (names are compared without case).
struct TNamedValue {
  std::string Name;  // at most 255 characters
  bool Known = true;
  double Value = 0;
};
// In the order of addition; the first entry of a name wins.
using TNamedValues = std::vector<TNamedValue>;
void AddNamedValue(TNamedValues& List, const std::string& Name, double Value);

// Evaluates Text. On return the record's error and place tell the outcome;
// the result is 0 after an error (except the domain errors of sqrt and ln,
// which are recorded and give the argument). Text loses its blanks and its
// leading '+' characters. With Insert, a name that IdentifierList lacks
// becomes a new identifier of the list (error -1). Unbalanced parentheses
// set code 8 (place 1) or 3 (place at the end) and raise ETranslationError.
double InterpretExpression(TExpressionIdentifierList* IdentifierList, std::string& Text,
                           const TNamedValues* NamedValues, TErrorRecord& Record, bool Insert);

// True when Text is syntactically correct; otherwise false with the record's
// error and place set (place in the text without its blanks). Never raises.
// An operator directly after another (2*-3) is refused here.
bool CheckExpressionSyntax(const std::string& Text, TErrorRecord& Record);

// The message of a code; codes 15, 16 and 17 are formatted with Detail.
std::string ExpressionErrorText(int Code, const std::string& Detail);

// The localised text Number formatted with its one argument (the text as it
// stands when it does not take one).
std::string LocalisedText(int Number, const std::string& Argument);

// Verifies the arguments of a call of the built-in function Name (Extended
// for the standard model functions if, step, arctan2, min, max and
// bodyinertia, which also learn the expression kind); false with Message
// when the call is refused. The function registry installs it; while it is
// empty every call is accepted.
using TBuiltinCallVerifier = std::function<bool(const std::string& Name, const std::string& Args,
                                                std::string& Message, TObject* ZQObject,
                                                base::TExpressionType ExprType, bool Extended)>;
extern TBuiltinCallVerifier BuiltinCallVerifier;

}  // namespace zq::expr
