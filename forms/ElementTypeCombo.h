#pragma once
// The kind pickers of the editor forms: the element kinds of a catalogue
// category as the items of an image combo box.

#include "platform/ui/ComCtrls.h"

namespace zq::forms {

// Appends one item per element kind of the category (a TElementType
// ordinal, or 17 for the mate kinds), with its caption and the index of its
// image, in the catalogue's order. A kind without an image shows image 0.
void FillElementTypeCombo(ui::TComboBoxEx* Combo, int Category);

}  // namespace zq::forms
