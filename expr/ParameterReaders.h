#pragma once
// Helpers of the element readers for parameter values that need more than a
// plain conversion.

#include <string>

#include "platform/rtl/Object.h"

namespace zq::expr {

// The read error of a name parameter that is not a valid identifier.
constexpr int ReadErrorBadName = 14;

// Source unchanged; Err becomes 14 when Source is not an identifier (an ASCII
// letter or '_' followed by letters, digits and '_'), else stays as it was.
std::string ReadNameParameter(const std::string& Source, int& Err);

// The read error of an expression parameter that fails its check.
constexpr int ReadErrorBadExpression = 12;

// Source unchanged; with a model object the text is first checked quietly as
// an expression of the model's identifiers (unknown valid names become new
// identifiers of the model) and Err becomes 12 when the check fails, else
// stays as it was.
std::string ReadExpressionParameter(const std::string& Source, TObject* ZQObject, int& Err);

}  // namespace zq::expr
