#pragma once
// Helpers of the element readers for parameter values that need more than a
// plain conversion.

#include <string>

namespace zq::expr {

// The read error of a name parameter that is not a valid identifier.
constexpr int ReadErrorBadName = 14;

// Source unchanged; Err becomes 14 when Source is not an identifier (an ASCII
// letter or '_' followed by letters, digits and '_'), else stays as it was.
std::string ReadNameParameter(const std::string& Source, int& Err);

}  // namespace zq::expr
