#pragma once
// Localised texts of the variable windows: text N of the string file, or
// the window's own wording while the file lacks it; "%s" filled in.

#include <string>

#include "base/LocalisedStrings.h"

namespace zq::results {

inline std::string LocalText(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// Text with its "%s" replaced by Arg (Arg after a blank when it has none).
inline std::string FormatText(const std::string& Text, const std::string& Arg) {
  const size_t p = Text.find("%s");
  return p == std::string::npos ? Text + " " + Arg : Text.substr(0, p) + Arg + Text.substr(p + 2);
}

}  // namespace zq::results
