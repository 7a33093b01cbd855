#pragma once
// A model variable for calculator tests: its value, and how many times the
// calculator asked for it.

#include "expr/Parser.h"
#include "platform/rtl/Object.h"

namespace zq::expr::fixtures {

class TCountingVariable : public TObject, public TComputedValue {
 public:
  explicit TCountingVariable(double V = 5) : Value(V) {}
  double Compute() override {
    ++Calls;
    return Value;
  }
  double Value;
  int Calls = 0;
};

}  // namespace zq::expr::fixtures
