#pragma once
// The lines of a string list, each followed by '\n', whatever line break the
// list's Text uses.

#include <string>

#include "platform/rtl/StringList.h"

inline std::string Joined(const zq::TStringList& List) {
  std::string s;
  for (int i = 0; i < List.Count(); ++i) s += List[i] + "\n";
  return s;
}
