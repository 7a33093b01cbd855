#pragma once
// The lines between the wait window and its helper program (zqwait): one
// command or answer a line, texts with backslash, line feed, carriage return
// and tab escaped. Header only: the helper includes it without linking the
// base.

#include <string>

namespace zq::base {

inline std::string EscapeWaitLine(const std::string& Text) {
  std::string r;
  r.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r;
}

inline std::string UnescapeWaitLine(const std::string& Text) {
  std::string r;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\\' && i + 1 < Text.size()) {
      const char c = Text[++i];
      r += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    } else {
      r += Text[i];
    }
  }
  return r;
}

}  // namespace zq::base
