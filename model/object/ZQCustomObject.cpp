#include "model/object/ZQCustomObject.h"

namespace zq::model {

int TZQCustomObject::GetVariableReference(const std::string& Name, TObject*& Value, TObject*& ZQObject) {
  ZQObject = this;
  TObject* element = GetElementByFullName(numerics::etVariable, Name, false);
  if (!element) return -1;
  Value = element;
  return 0;
}

expr::TGetVariableReference TZQCustomObject::VariableReferenceHandler() {
  return [this](const std::string& Name, TObject*& Value, TObject*& ZQObject) {
    return GetVariableReference(Name, Value, ZQObject);
  };
}

TObject* TZQCustomObject::GetElementByFullName(numerics::TElementType, const std::string&, bool) { return nullptr; }

}  // namespace zq::model
