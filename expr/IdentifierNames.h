#pragma once
// What may serve as the name of an identifier, a function or a model object.

#include <string_view>

namespace zq::expr {

// True when Name starts with an ASCII letter or '_' and goes on with ASCII
// letters, digits and '_'. Otherwise false with ErrPos the 1-based position
// of the first bad character (1 when the first character is no letter or
// '_'), or 0 for an empty name.
bool CheckIdentifierChars(std::string_view Name, int& ErrPos);

}  // namespace zq::expr
