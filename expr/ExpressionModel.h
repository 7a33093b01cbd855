#pragma once
// What the expression checks ask of a model: its identifier list (to resolve
// and, in insert mode, create identifiers) and its model variables. The
// model layer implements these interfaces on its identifier list, its
// variables and its model object; the checks find them on the model object
// they are given with dynamic_cast, so the expression unit needs no model
// header.

#include <string>

#include "base/ExpressionType.h"
#include "platform/rtl/Object.h"

namespace zq::expr {

// The identifier list of a model as a name resolver.
class TExpressionIdentifierList {
 public:
  // Resolves Ident: r becomes the identifier's value (0 when there is none).
  // True when the name was found, or when insert is true and a new identifier
  // (value 0) was created for it (WereInserted true). False with
  // AlreadyMarked true when the identifier is marked as under test or below
  // the one under test.
  virtual bool FindIdentifier(const std::string& Ident, double& r, bool insert, bool& AlreadyMarked,
                              bool& WereInserted, bool ACanDelete) = 0;

 protected:
  ~TExpressionIdentifierList() = default;
};

// A model variable as the checks see it.
class TExpressionVariable {
 public:
  virtual std::string VariableName() const = 0;
  // A variable given by its derivative.
  virtual bool Diff() const = 0;
  // Its own expression kind (etExprNoType while not classified).
  virtual base::TExpressionType VariableExpressionType() const = 0;
  // Whether it may stand in an expression of kind Kind.
  virtual bool GetIsAllowedVariableType(base::TExpressionType Kind) = 0;
  // Whether its expression uses the variable itself.
  virtual bool DependsOnItself() const = 0;

 protected:
  ~TExpressionVariable() = default;
};

// A model object as the checks see it.
class TExpressionModelObject {
 public:
  // Null when the object has no identifier list.
  virtual TExpressionIdentifierList* ExpressionIdentifierList() = 0;
  // The model variable with the full name Name, null when there is none.
  virtual TExpressionVariable* FindExpressionVariable(const std::string& Name) = 0;

 protected:
  ~TExpressionModelObject() = default;
};

// The checking interface of a model object, null for none or for an object
// that does not offer it.
inline TExpressionModelObject* ExpressionModelOf(TObject* ZQObject) {
  return dynamic_cast<TExpressionModelObject*>(ZQObject);
}

}  // namespace zq::expr
