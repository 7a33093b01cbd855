/*
 * Gathers elements by name through a model's own typed element lists, so the result follows the
 * order of those lists and refers to the live elements rather than to copies.
 */
#include "model/object/SameNameElements.h"

#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

std::unique_ptr<TStringList> ListElementsOfSameName(TZQCustomObject* Model, const std::string& Name,
                                                    numerics::TElementType ElType, const TObject* Except) {
  auto list = std::make_unique<TStringList>();
  // Without a model the caller gets an empty list, not a null pointer.
  if (!Model) return list;
  const std::string wanted = AnsiLowerCase(Trim(Name));
  for (TObject* element : Model->ElementsOf(ElType, true))
    if (element != Except && AnsiLowerCase(Trim(ObjectName(element))) == wanted)
      list->AddObject(Model->GetElementFullName(element, false), element);
  return list;
}

}  // namespace zq::model
