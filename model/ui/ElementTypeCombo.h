#pragma once
// The kind pickers of the element editors: an image combo box filled from
// the element catalogue of a category.

#include "platform/ui/ComCtrls.h"

namespace zq::model {

// Adds every caption of the category's catalogue to Box, in order, each
// with the entry's icon (0 when the entry has none).
void FillElementTypeCombo(ui::TComboBoxEx* Box, int Category);

}  // namespace zq::model
