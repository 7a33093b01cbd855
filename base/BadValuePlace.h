#pragma once
// Where reading a model text met the first value it could not take: a key
// whose value failed to convert or to pass its check. The element reader
// (TReadWriteElement::ReadClassParameters) fills it; whoever reads a model
// and reports its failure clears it first and names the place.

#include <string>

namespace zq::base {

struct TBadValuePlace {
  std::string File;  // empty for a text read from memory
  int Line = 0;      // counted from 1; 0: no bad value met
  std::string Key, Value;
  std::string Why;   // why the value is refused (a bound it passes); empty: it does not convert
};
extern TBadValuePlace FirstBadValue;
// A reader that refuses a value that converts (a count past its bound)
// says why here before it returns its error; the element reader puts the
// reason into FirstBadValue with the place.
extern std::string PendingBadValueReason;

}  // namespace zq::base
