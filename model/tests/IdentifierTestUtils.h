#pragma once
// Helpers of the identifier tests: filling a list and listing names.

#include <string>
#include <vector>

#include "model/elements/Identifiers.h"

namespace zq::model::testing {

// Adds (or replaces) an identifier with the expression and returns it.
inline TIdentifier* Add(TIdentifierList& L, const std::string& Name, const std::string& Expr,
                        const std::string& Comment = "") {
  L.AddIdentifierExpression(Name, Expr, Comment, true);
  return L.FindByName(Name);
}

// The names of a plain list of identifiers, in order.
inline std::vector<std::string> Names(const TList& List) {
  std::vector<std::string> out;
  for (TObject* o : List) out.push_back(static_cast<TIdentifier*>(o)->Name());
  return out;
}

inline std::vector<std::string> Names(const TIdentifierList& List) {
  std::vector<std::string> out;
  for (TIdentifier* id : List.Identifiers) out.push_back(id->Name());
  return out;
}

}  // namespace zq::model::testing
