#pragma once
// Lines of a text for messages that name where a reader stopped.

#include <algorithm>
#include <string>

#include "platform/rtl/Strings.h"

namespace zq {

// The line of Text in which byte Offset lies (trimmed) or, when it is blank,
// the next line that is not; empty when none is left.
inline std::string LineAtOffset(const std::string& Text, size_t Offset) {
  size_t p = std::min(Offset, Text.size());
  const size_t start = p == 0 ? std::string::npos : Text.find_last_of("\r\n", p - 1);
  p = start == std::string::npos ? 0 : start + 1;
  while (p < Text.size()) {
    size_t e = Text.find_first_of("\r\n", p);
    if (e == std::string::npos) e = Text.size();
    const std::string line = Trim(Text.substr(p, e - p));
    if (!line.empty()) return line;
    p = e + 1;
  }
  return {};
}

}  // namespace zq
