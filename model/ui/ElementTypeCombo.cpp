/*
 * Fills a combo box from one category's catalogue, using image 0 for entries without an icon; a
 * null box is ignored.
 */
#include "model/ui/ElementTypeCombo.h"

#include "model/elements/ElementCatalogues.h"

namespace zq::model {

void FillElementTypeCombo(ui::TComboBoxEx* Box, int Category) {
  if (!Box) return;
  for (const TCatalogueEntry& e : ElementTypeCatalogue(Category)) Box->AddItem(e.Caption, e.Icon == NoIcon ? 0 : e.Icon);
}

}  // namespace zq::model
