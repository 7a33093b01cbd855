#pragma once
// The root class of model objects. This holds what the expression calculator
// asks of a model object: the handler through which formulas reach the
// model's variables. The element lists come with the element framework.

#include <string>

#include "expr/Parser.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"

namespace zq::model {

class TZQCustomObject : public TObject {
  ZQ_CLASS(TZQCustomObject, TObject)
 public:
  TZQCustomObject() = default;

  // The variable handler of the expression calculator: ZQObject becomes this
  // object; when Name is the full name of one of its model variables, Value
  // becomes that element and the result is 0, otherwise the result is -1 and
  // Value is left as it was.
  int GetVariableReference(const std::string& Name, TObject*& Value, TObject*& ZQObject);
  // The handler above, bound to this object, for TParser.OnGetVariableReference.
  expr::TGetVariableReference VariableReferenceHandler();

  // The element of kind ElType with the dotted full name Name (relative to
  // this object unless FullPath), null when there is none. The object holds
  // no elements until the element framework gives it its lists.
  virtual TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name,
                                        bool FullPath = false);
};

}  // namespace zq::model
