#pragma once
// The root class of model objects. It is itself a model element and holds
// what the elements and the expression calculator ask of a model: the
// identifier list, the handler through which formulas reach the model's
// variables, full names of its elements, the active element and the reading
// of the identifier records. The element lists come with the model object's
// own unit.

#include <memory>
#include <string>

#include "expr/ExpressionModel.h"
#include "expr/Parser.h"
#include "model/elements/BasicElement.h"
#include "numerics/DyxSt.h"
#include "numerics/OOList.h"
#include "platform/rtl/Object.h"

namespace zq::model {

class TIdentifierList;

// The expression checks see the object through expr::TExpressionModelObject:
// its identifier list and its model variables.
class TZQCustomObject : public TBasicElement, public expr::TExpressionModelObject {
  ZQ_RW_CLASS(TZQCustomObject, TBasicElement)
 public:
  // Owner: the model object that holds this one (a subsystem model), or
  // null for a top-level model.
  explicit TZQCustomObject(TObject* Owner = nullptr);
  ~TZQCustomObject() override;

  // The variable handler of the expression calculator: ZQObject becomes this
  // object; when Name is the full name of one of its model variables, Value
  // becomes that element and the result is 0, otherwise the result is -1 and
  // Value is left as it was.
  int GetVariableReference(const std::string& Name, TObject*& Value, TObject*& ZQObject);
  // The handler above, bound to this object, for TParser.OnGetVariableReference.
  expr::TGetVariableReference VariableReferenceHandler();

  // The element of kind ElType with the dotted full name Name (relative to
  // this object unless FullPath), null when there is none. The object holds
  // no elements until the element lists come.
  virtual TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name,
                                        bool FullPath = false);
  // The element's name preceded by its owners' names joined by ".", up to
  // this object (excluded) or, with FullPath, up to the root (included);
  // empty for null.
  std::string GetElementFullName(const TBasicElement* Element, bool FullPath) const;
  // The element's 1-based index among this object's elements of the kind;
  // 0 while the object holds no element lists.
  virtual int32_t GetElementLocalIndex(numerics::TElementType ElType, const TBasicElement* Element);

  // Empties List, then adds a line for each numeric identifier named Name of
  // this object and of the models of its subsystems (this object first):
  // the identifier's name preceded by the sub-model names relative to this
  // object, with " (value)" (8 significant digits) when WithValue, and the
  // identifier as the line's object.
  void GetSimilarIdents(const std::string& Name, bool WithValue, TStringList& List);

  // The identifier list as the checks' name resolver (null without one).
  expr::TExpressionIdentifierList* ExpressionIdentifierList() override;
  // The model variable of that full name when it offers the checks'
  // interface, null otherwise.
  expr::TExpressionVariable* FindExpressionVariable(const std::string& Name) override;

  // The index of the object's subsystem in the running simulation.
  int32_t SimGlobalIndex() const { return fSimGlobalIndex; }
  int32_t fSimGlobalIndex = -1;

  // Makes Element (or null) the active element and tells the top-level
  // object's handler.
  void SetActiveElement(TBasicElement* Element);
  TBasicElement* ActiveElement() const { return fActiveElement; }
  numerics::TNotifyEvent OnShowActiveElement;

  // Marks the object modified and fires OnModified.
  void SetModified(bool Value);
  bool Modified() const { return fModified; }
  numerics::TNotifyEvent OnModified;

  // The identifier records ("with const;", "with cexpr;", "with
  // cnstpages;") go to the identifier list, which is recomputed after each.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // Writes the identifier records.
  void Save(TStringList& Lines) override;
  // The model object's own expressions are those of its elements.
  void GetSimulationRefreshList(TStringList& List) override;

  std::unique_ptr<TIdentifierList> IdentifierList;
  // The identifiers changed since the last refresh (not owned).
  TList ModifiedIdents;
  double fObjectSize = 1;
  std::string fPath;
  numerics::TNotifyEvent FonShowIdentInfo;
  numerics::TNotifyEvent FonShowUnusedIdent;

 protected:
  // Adds this object's lines (relative to Root), then those of the models it
  // includes.
  virtual void AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                                TStringList& List);
  TBasicElement* fActiveElement = nullptr;
  bool fModified = false;
};

}  // namespace zq::model
