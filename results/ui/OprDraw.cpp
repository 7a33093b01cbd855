/*
 * Paints one operation of a computed variable across four grid columns. DrawOpr draws the name in
 * column 0, then lets the class of the operation decide what columns 1 to 3 hold; each cell is
 * filled first and its text, glyph or frame goes on top. The helpers change the canvas's brush and
 * font as they go, and DrawOpr puts back only the font.
 */
#include "results/ui/OprDraw.h"

namespace zq::results {

namespace {

// The text centred in the rectangle in the canvas's font.
void CentredText(ui::TCanvas& Canvas, const ui::TRect& Rect, const std::string& Text) {
  // A text 40 wide in a cell 100 wide starts 30 from the left edge.
  const int x = Rect.Left + (Rect.Width() - Canvas.TextWidth(Text)) / 2;
  const int y = Rect.Top + (Rect.Height() - Canvas.TextHeight(Text)) / 2;
  // A clear brush keeps the text from painting over the cell's colour; it is made solid again for
  // the fills and frames that follow.
  Canvas.Brush.Style = ui::bsClear;
  Canvas.TextRect(Rect, x, y, Text);
  Canvas.Brush.Style = ui::bsSolid;
}

void Frame(ui::TCanvas& Canvas, const ui::TRect& Rect, ui::TColor Color) {
  Canvas.Brush.Color = Color;
  Canvas.FrameRect(Rect);
}

}  // namespace

void FillOprField(ui::TCanvas& Canvas, const ui::TRect& Rect) {
  Canvas.Brush.Style = ui::bsSolid;
  Canvas.Brush.Color = ui::clWhite;
  Canvas.FillRect(Rect);
}

void DrawOprName(const TOperation& Row, ui::TCanvas& Canvas, const ui::TRect& Rect) {
  const bool plain = Row.ResultType == -1 || Row.IsControl() || Row.OprType == opEmpty;
  Canvas.Brush.Style = ui::bsSolid;
  Canvas.Brush.Color = plain ? ui::clWhite : ui::clSilver;
  Canvas.FillRect(Rect);
  const bool vector = Row.ResultType == 1;
  Canvas.Font.SetColor(vector ? ui::clRed : ui::clBlack);
  // Narrower than plain: a row without result type that is no control row has a white cell too,
  // but keeps its ":=".
  const bool bare = Row.IsControl() || Row.OprType == opEmpty;
  CentredText(Canvas, Rect, bare ? Row.oVarName : Row.oVarName + ":=");
  if (vector) Frame(Canvas, Rect, ui::clRed);
}

void DrawOprGlyph(ui::TCanvas& Canvas, const ui::TRect& Rect, const TObject* Glyph) {
  FillOprField(Canvas, Rect);
  // A null glyph or an object of another kind fails the cast, and the cell stays white.
  const auto* bitmap = dynamic_cast<const ui::TBitmap*>(Glyph);
  if (!bitmap || bitmap->Empty()) return;
  Canvas.Draw(Rect.Left + (Rect.Width() - bitmap->Width()) / 2, Rect.Top + (Rect.Height() - bitmap->Height()) / 2,
              *bitmap);
}

void DrawOpd(const TOperand& Operand, ui::TCanvas& Canvas, const ui::TRect& Rect) {
  Canvas.Brush.Style = ui::bsSolid;
  Canvas.Brush.Color = ui::clAqua;
  Canvas.FillRect(Rect);
  Canvas.Font.SetColor(ui::clRed);
  Canvas.Font.SetSize(8);
  CentredText(Canvas, Rect, Operand.oName());
  if (Operand.oResult == 1) Frame(Canvas, Rect, ui::clRed);
}

// Operands are used without a check: binary and conditional rows must have two, unary rows one.
void DrawOpr(const TOperation& Row, ui::TCanvas& Canvas, const TCellRect& CellRect) {
  // A copy, since the cells change colour and size; without it the grid's next drawing would
  // inherit them.
  const ui::TFont font = Canvas.Font;
  DrawOprName(Row, Canvas, CellRect(0));
  switch (OperationClass(Row.OprType)) {
    case ocBinary:
      DrawOpd(*Row.Operands[0], Canvas, CellRect(1));
      DrawOprGlyph(Canvas, CellRect(2), Row.oprGlyph);
      DrawOpd(*Row.Operands[1], Canvas, CellRect(3));
      break;
    case ocConditional: {
      DrawOpd(*Row.Operands[0], Canvas, CellRect(1));
      const ui::TRect sign = CellRect(2);
      FillOprField(Canvas, sign);
      // Only the colour is set: the size 8 comes from the operand drawn just before.
      Canvas.Font.SetColor(ui::clBlue);
      // The cast is unchecked, so the conditional class must be given to TIfOperation rows alone.
      CentredText(Canvas, sign, static_cast<const TIfOperation&>(Row).ifType);
      DrawOpd(*Row.Operands[1], Canvas, CellRect(3));
      break;
    }
    case ocUnary:
      // An assignment has no sign to show, so its operand moves to column 1; other unary rows put
      // the glyph there and the operand in column 2.
      if (Row.OprType == opAssign) {
        DrawOpd(*Row.Operands[0], Canvas, CellRect(1));
        FillOprField(Canvas, CellRect(2));
      } else {
        DrawOprGlyph(Canvas, CellRect(1), Row.oprGlyph);
        DrawOpd(*Row.Operands[0], Canvas, CellRect(2));
      }
      FillOprField(Canvas, CellRect(3));
      break;
    default:
      // Cleared so that nothing drawn earlier shows through.
      for (int c = 1; c <= 3; ++c) FillOprField(Canvas, CellRect(c));
  }
  Canvas.Font.Assign(font);
}

}  // namespace zq::results
