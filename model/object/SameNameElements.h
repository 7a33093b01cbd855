#pragma once
// Elements of one name across a model and its sub-models: the identifier
// service window applies a macro's value to every identifier that bears the
// plain name of the macro's entry.

#include <memory>
#include <string>

#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

class TZQCustomObject;

// A new list (the caller owns it) of every element of type ElType in Model,
// nested sub-models included, whose name (trimmed, letter case ignored) is
// Name (trimmed, letter case ignored), Except left out. Each line is the
// element's full name relative to Model, with the element as its object.
std::unique_ptr<TStringList> ListElementsOfSameName(TZQCustomObject* Model, const std::string& Name,
                                                    numerics::TElementType ElType, const TObject* Except);

}  // namespace zq::model
