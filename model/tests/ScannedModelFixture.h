#pragma once
// A model whose elements each hold one expression, scanned with the model:
// what renaming or deleting an identifier does to the elements that use it.

#include <memory>
#include <string>
#include <vector>

#include "expr/ExpressionText.h"
#include "model/elements/BasicElement.h"
#include "model/object/ZQCustomObject.h"

namespace zq::model::testing {

class TExprElement : public TBasicElement {
  ZQ_RW_CLASS(TExprElement, TBasicElement)
 public:
  explicit TExprElement(TObject* Owner) : TBasicElement(Owner) {}
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override {
    return expr::ReplaceIdentifier(OldSymbol, NewSymbol, Expression);
  }
  std::string Expression;
};

class TScannedModel : public TZQCustomObject {
 public:
  void Scan(TOnScanZQElem ScanProc, void* Info) override {
    TZQCustomObject::Scan(ScanProc, Info);
    for (auto& e : Elements) e->Scan(ScanProc, Info);
  }
  TExprElement* AddElement(const std::string& Name, const std::string& Expr) {
    Elements.push_back(std::make_unique<TExprElement>(this));
    Elements.back()->SetName(Name);
    Elements.back()->Expression = Expr;
    return Elements.back().get();
  }
  std::vector<std::unique_ptr<TExprElement>> Elements;
};

}  // namespace zq::model::testing
