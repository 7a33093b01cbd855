/*
 * Draws each colour as a small icon and keeps fColors parallel to the combo's items, so that item
 * i shows fColors[i]; AddColor extends both lists together, and the constructor and SetSelected go
 * through it.
 */
#include "platform/ui/ColorBox.h"

#include <algorithm>

#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace zq::ui {

namespace {
QIcon Swatch(TColor Color) {
  QPixmap p(32, 14);
  p.fill(QColor::fromRgba(ColorToArgb(Color)));
  QPainter painter(&p);
  painter.setPen(Qt::black);
  // An outline reaches one pixel past the size it is given, so 31 by 13 puts the frame on the
  // outermost pixels of the 32 by 14 swatch.
  painter.drawRect(0, 0, p.width() - 1, p.height() - 1);
  return QIcon(p);
}
}  // namespace

TColorBox::TColorBox(TComponent* Owner) : TComboBox(Owner) {
  SetStyle(csDropDownList);
  Combo()->setIconSize(QSize(32, 14));
  for (TColor c : {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, clRed, clLime,
                   clYellow, clBlue, clFuchsia, clAqua, clWhite})
    AddColor(c);
  SetItemIndex(-1);
}

int TColorBox::AddColor(TColor Value) {
  const auto it = std::find(fColors.begin(), fColors.end(), Value);
  if (it != fColors.end()) return int(it - fColors.begin());
  fColors.push_back(Value);
  const int i = Items().Add("");
  Combo()->setItemIcon(i, Swatch(Value));
  return i;
}

TColor TColorBox::Selected() const {
  const int i = ItemIndex();
  return i >= 0 && i < ColorCount() ? fColors[size_t(i)] : clBlack;
}

void TColorBox::SetSelected(TColor Value) { SetItemIndex(AddColor(Value)); }

}  // namespace zq::ui
