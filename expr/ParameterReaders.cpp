#include "expr/ParameterReaders.h"

#include "base/ExpressionType.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"

namespace zq::expr {

std::string ReadNameParameter(const std::string& Source, int& Err) {
  int pos;
  if (!CheckIdentifierChars(Source, pos)) Err = ReadErrorBadName;
  return Source;
}

std::string ReadExpressionParameter(const std::string& Source, TObject* ZQObject, int& Err) {
  int pos = 0;
  // A failed check is a read error: the text is kept, but the reading of the
  // file does not count as whole.
  if (ZQObject && !VerifyExpression(Source, base::etAdvancedConst, ZQObject, pos, false)) Err = ReadErrorBadExpression;
  return Source;
}

}  // namespace zq::expr
