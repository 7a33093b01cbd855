#pragma once
// Verification of an expression text against its kind: the interpreter runs
// once with small made-up values (probe values) for the variables the kind
// provides, so that a misspelt name, a variable of the wrong kind, a call of
// a built-in function where none is allowed or a syntax error shows up.
// Constants of kind etConstant must be polynomials in identifiers, numbers
// of kind etNumeric plain numbers.

#include <string>

#include "base/ExpressionType.h"
#include "expr/Interpreter.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::expr {

// The probe values a check of kind Kind gives the interpreter, and whether
// calls of the built-in model functions are known in that kind.
TNamedValues ProbeValues(base::TExpressionType Kind);
bool BuiltinFunctionsAllowed(base::TExpressionType Kind);

// True when Text (trimmed) is a valid expression of kind Kind for the model
// object ZQObject (none allowed); a blank text is valid. With ShowMessages a
// failure is shown to the user (text 296 and the error's message, or the
// kind's own message) and ErrPos receives the error's position; without it
// nothing is shown and ErrPos is left alone. Checking may add the unknown
// valid names of the text to ZQObject's identifiers (insert mode); it never
// changes an identifier that exists. IdentifierCheckResult.Code is 1 after a
// shown failure and 0 otherwise, except for etConstant, which leaves the code
// of its identifier check.
bool VerifyExpression(const std::string& Text, base::TExpressionType Kind, TObject* ZQObject, int& ErrPos,
                      bool ShowMessages);

// The errors of the list form.
enum : int {
  saNone = 0,
  saInvalidName = 1,   // a name that is no valid identifier name
  saNotLocalName = 2   // a name that does not begin with '_'
};

// Splits the list form of parametric expressions: items separated by ';',
// each either name=value (the name a local name beginning with '_') or a
// plain expression (an empty name). False, with the lists left empty, when
// the text holds neither ';' nor '='. Stops at the first item whose name
// (without surrounding blanks) is not a valid identifier name (Err 1) or does
// not begin with '_' (Err 2). Names and values are kept as written.
bool SplitParameterAssignments(const std::string& Text, TStringList& Names, TStringList& Values, int& Err);

}  // namespace zq::expr
