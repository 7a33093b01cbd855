#pragma once
// A colour choice box that shows its colours as swatches without names: the
// 16 standard colours and, when a colour outside them is chosen by code, that
// colour as a further item. No choice (item index -1) shows an empty box.

#include <vector>

#include "platform/ui/StdCtrls.h"

namespace zq::ui {

class TColorBox : public TComboBox {
  ZQ_CLASS(TColorBox, TComboBox)
 public:
  explicit TColorBox(TComponent* Owner);
  int ColorCount() const { return int(fColors.size()); }
  TColor Colors(int Index) const { return fColors.at(size_t(Index)); }
  // The colour of the chosen item; clBlack when none is chosen.
  TColor Selected() const;
  // Chooses the item of the colour, appending it when the box has none.
  void SetSelected(TColor Value);
  // The colour as a further item (nothing when the box holds it); its index.
  int AddColor(TColor Value);

 private:
  std::vector<TColor> fColors;
};

}  // namespace zq::ui
