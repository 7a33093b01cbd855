/*
 * Draws and measures grid cells and fits controls to them. FillCellGradient paints the bitmap of
 * GradientPicture on the grid's draw canvas and leaves the brush clear, so that text drawn
 * afterwards does not cover the gradient. FitGridColumns runs FitGridColumn over the columns, and
 * FitGroupBoxHeight rests on ChildrenBottom. Nothing is remembered between calls.
 */
#include "modules/drillstring/ui/GridHelpers.h"

#include <QImage>

#include <algorithm>

namespace zq::modules::drillstring::gridui {

namespace {
bool CellInside(ui::TStringGrid* Grid, int Col, int Row) {
  return Grid && Col >= 0 && Row >= 0 && Col < Grid->ColCount() && Row < Grid->RowCount();
}
}  // namespace

void DrawCellText(ui::TStringGrid*, ui::TCanvas& Canvas, const ui::TRect& Rect, const std::string& Text,
                  int Alignment, int DX, int DY, bool Opaque) {
  int x = Rect.Left + DX;
  // Centred text ignores DX: in a rectangle from 0 to 100, a text 40 wide starts at 30.
  if (Alignment == 1)
    x = Rect.Left + (Rect.Width() - Canvas.TextWidth(Text)) / 2;
  else if (Alignment == 2)
    x = Rect.Right - Canvas.TextWidth(Text) - DX;
  // Kept and put back at the end, so that the caller's brush style survives the clear style set
  // for transparent text.
  ui::TBrushStyle old = Canvas.Brush.Style;
  if (Opaque) {
    Canvas.FillRect(Rect);
  } else {
    Canvas.Brush.Style = ui::bsClear;
  }
  Canvas.TextRect(Rect, x, Rect.Top + DY, Text);
  Canvas.Brush.Style = old;
}

void GetCellRect(ui::TRect& Rect, ui::TStringGrid* Grid, int Col, int Row) {
  if (CellInside(Grid, Col, Row)) Rect = Grid->CellRect(Col, Row);
}

ui::TBitmap GradientPicture(int Width, int Height, ui::TColor TopColor, ui::TColor BottomColor) {
  ui::TBitmap picture(std::max(Width, 0), std::max(Height, 0));
  if (Width <= 0 || Height <= 0) return picture;
  uint32_t top = ui::ColorToArgb(TopColor), bottom = ui::ColorToArgb(BottomColor);
  // The end rows keep their exact bytes: 255 becomes 65281, and shifting that right by 8 gives 255
  // again.
  auto channel16 = [](uint32_t argb, int shift) { return int64_t((argb >> shift) & 0xFF) * 256 + 1; };
  QImage& image = picture.Image();
  for (int y = 0; y < Height; ++y) {
    int rgb[3];
    for (int k = 0; k < 3; ++k) {
      int shift = 16 - 8 * k;
      int64_t a = channel16(top, shift), b = channel16(bottom, shift);
      // A single row would divide by zero, so it takes the top colour. From 0 to 255 over 3 rows,
      // the middle one is 1 + 65280 * 1 / 2 = 32641, which shifts down to 127.
      int64_t v = Height == 1 ? a : a + (b - a) * y / (Height - 1);
      rgb[k] = int(std::clamp<int64_t>(v >> 8, 0, 255));
    }
    QRgb row = qRgb(rgb[0], rgb[1], rgb[2]);
    for (int x = 0; x < Width; ++x) image.setPixel(x, y, row);
  }
  return picture;
}

void FillCellGradient(ui::TStringGrid* Grid, const ui::TRect& Rect, ui::TColor TopColor, ui::TColor BottomColor) {
  if (!Grid || !Grid->DrawCanvas()) return;
  ui::TCanvas& canvas = *Grid->DrawCanvas();
  if (Rect.Width() > 0 && Rect.Height() > 0)
    canvas.Draw(Rect.Left, Rect.Top, GradientPicture(Rect.Width(), Rect.Height(), TopColor, BottomColor));
  canvas.Brush.Style = ui::bsClear;
}

bool FitGridColumn(ui::TStringGrid* Grid, int Col, int BoldRow, const TIsBoldRow& IsBoldRow, int Extra) {
  if (!Grid || Col < 0 || Col >= Grid->ColCount()) return false;
  ui::TCanvas& c = Grid->Canvas();
  ui::TFontStyles old = c.Font.Style();
  int widest = 0;
  for (int row = 0; row < Grid->RowCount(); ++row) {
    // BoldRow counts data rows from 0 below the heading; -1 lands on row 0, which is bold anyway.
    bool bold = row == 0 || row == BoldRow + 1;
    if (!bold && IsBoldRow) IsBoldRow(row, bold);
    // Each row starts from the original style, so other attributes such as italic are measured too
    // and bold does not carry over to the next row.
    ui::TFontStyles style = old;
    if (bold)
      style.Include(ui::fsBold);
    else
      style.Exclude(ui::fsBold);
    c.Font.SetStyle(style);
    widest = std::max(widest, c.TextWidth(Grid->Cells(Col, row)));
  }
  c.Font.SetStyle(old);
  int width = widest + GridLineWidth + Extra + 10;
  if (Grid->ColWidths(Col) == width) return false;
  Grid->SetColWidths(Col, width);
  return true;
}

bool FitGridColumns(ui::TStringGrid* Grid, int BoldRow, const TIsBoldRow& IsBoldRow, int Extra) {
  if (!Grid) return false;
  bool changed = false;
  // The call stands left of || on purpose: the other way round, columns after the first changed
  // one would be skipped.
  for (int col = 0; col < Grid->ColCount(); ++col) changed = FitGridColumn(Grid, col, BoldRow, IsBoldRow, Extra) || changed;
  return changed;
}

void SelectGridCell(ui::TStringGrid* Grid, int Row, int Col) {
  if (!CellInside(Grid, Col, Row)) return;
  Grid->SetRow(Row);
  Grid->SetCol(Col);
}

void PlaceComboInGridCell(ui::TStringGrid* Grid, ui::TComboBox* Combo, int Col, int Row) {
  if (!Grid || !Combo) return;
  if (Col == -1) Col = Grid->Col();
  if (Row == -1) Row = Grid->Row();
  if (Row <= 0 || Col <= 0 || !CellInside(Grid, Col, Row)) return;
  ui::TRect r = Grid->CellRect(Col, Row);
  if (Grid->Parent() && Combo->Parent() != Grid->Parent()) Combo->SetParent(Grid->Parent());
  // CellRect counts from the grid's corner, so the grid's own position is added to get coordinates
  // in the shared parent.
  Combo->SetBounds(r.Left + Grid->Left(), r.Top + Grid->Top(), Grid->ColWidths(Col), Grid->RowHeights(Row));
  Combo->BringToFront();
  Combo->Invalidate();
  Combo->Show();
}

void EnableControlTree(ui::TControl* Control, bool Enabled) {
  if (!Control) return;
  Control->SetEnabled(Enabled);
  // Enabling reaches each child too, so a control that was disabled for its own reason is switched
  // on and must be disabled again by the caller.
  if (auto* w = dynamic_cast<ui::TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) EnableControlTree(w->Controls(i), Enabled);
}

int ChildrenBottom(ui::TWinControl* Container, bool OnlyVisible) {
  if (!Container) return 0;
  int bottom = 0;
  for (int i = 0; i < Container->ControlCount(); ++i) {
    ui::TControl* c = Container->Controls(i);
    if (OnlyVisible && !c->Visible()) continue;
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  return bottom;
}

void FitGroupBoxHeight(ui::TGroupBox* GroupBox) {
  // Hidden children count as well, so showing one later needs no new height.
  if (GroupBox) GroupBox->SetHeight(ChildrenBottom(GroupBox, false) + 3);
}

}  // namespace zq::modules::drillstring::gridui
