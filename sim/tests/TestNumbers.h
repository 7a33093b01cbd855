#pragma once
// A number as a model text: every digit a double holds.

#include <cstdio>
#include <string>

namespace zq::sim::testing {

inline std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace zq::sim::testing
