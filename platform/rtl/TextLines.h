#pragma once
// Lines of a text for messages that name where a reader stopped.

#include <algorithm>
#include <string>

#include "platform/rtl/Strings.h"

namespace zq {

// A line as a message quotes it: a byte that is no character of a UTF-8
// text (a control character, a broken sequence) shows as '?', and a line
// longer than MaxChars characters is cut, "..." marking the cut. A binary
// file's "line" thus stays a short, printable place.
inline std::string QuotedLine(const std::string& Line, size_t MaxChars = 120) {
  std::string r;
  size_t chars = 0;
  for (size_t i = 0; i < Line.size();) {
    if (chars == MaxChars) return r + "...";
    const unsigned char c = static_cast<unsigned char>(Line[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= Line.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(Line[i + k]) & 0xC0) == 0x80;
    if (ok && n == 1 && c < 0x20 && c != '\t') ok = false;
    if (ok && n == 1 && c == 0x7F) ok = false;
    if (ok) {
      r.append(Line, i, n);
      i += n;
    } else {
      r += '?';
      ++i;
    }
    ++chars;
  }
  return r;
}

// The line of Text in which byte Offset lies (trimmed) or, when it is blank,
// the next line that is not; empty when none is left. Quoted as
// QuotedLine does.
inline std::string LineAtOffset(const std::string& Text, size_t Offset) {
  size_t p = std::min(Offset, Text.size());
  const size_t start = p == 0 ? std::string::npos : Text.find_last_of("\r\n", p - 1);
  p = start == std::string::npos ? 0 : start + 1;
  while (p < Text.size()) {
    size_t e = Text.find_first_of("\r\n", p);
    if (e == std::string::npos) e = Text.size();
    const std::string line = Trim(Text.substr(p, e - p));
    if (!line.empty()) return QuotedLine(line);
    p = e + 1;
  }
  return {};
}

}  // namespace zq
