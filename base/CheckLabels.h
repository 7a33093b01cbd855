#pragma once
// The words that open the lines of a check protocol: localised text 272 for
// an error, 271 for a warning. Text 272 is also the general error message
// that takes the failing text as its argument ("Error %s"); as a label it
// is used without one.

#include <string>

#include "base/LocalisedStrings.h"

namespace zq::base {

// Localised text N as a label: every place for an argument ("%s") is left
// empty and the blanks it leaves at the end are dropped, so "Error %s"
// gives "Error" and "Warning" stays as it is.
inline std::string LocalisedLabel(int N) {
  std::string s = LocalisedStrings(N);
  for (size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s", at)) s.erase(at, 2);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace zq::base
