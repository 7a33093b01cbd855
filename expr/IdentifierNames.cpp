#include "expr/IdentifierNames.h"

namespace zq::expr {

bool CheckIdentifierChars(std::string_view Name, int& ErrPos) {
  ErrPos = 0;
  if (Name.empty()) return false;
  for (size_t i = 0; i < Name.size(); ++i) {
    const char c = Name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!(letter || (i > 0 && digit))) {
      ErrPos = int(i) + 1;
      return false;
    }
  }
  return true;
}

}  // namespace zq::expr
