/*
 * Turns a catalogue category into combo items, leaving existing items in place and doing nothing
 * for a null combo.
 */
#include "forms/ElementTypeCombo.h"

#include "model/elements/ElementCatalogues.h"

namespace zq::forms {

void FillElementTypeCombo(ui::TComboBoxEx* Combo, int Category) {
  if (!Combo) return;
  for (const model::TCatalogueEntry& e : model::ElementTypeCatalogue(Category))
    Combo->AddItem(e.Caption, e.Icon == model::NoIcon ? 0 : e.Icon);
}

}  // namespace zq::forms
