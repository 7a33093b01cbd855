#include "expr/ParameterReaders.h"

#include "expr/IdentifierNames.h"

namespace zq::expr {

std::string ReadNameParameter(const std::string& Source, int& Err) {
  int pos;
  if (!CheckIdentifierChars(Source, pos)) Err = ReadErrorBadName;
  return Source;
}

}  // namespace zq::expr
