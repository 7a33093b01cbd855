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
};
extern TBadValuePlace FirstBadValue;

}  // namespace zq::base
