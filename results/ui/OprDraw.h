#pragma once
// Drawing of a computed variable's rows in the editor's grid: each cell of a
// row on the rectangle the grid gives for its column (0 the name, then the
// operands, the glyph and the comparison sign as the row's class lays them
// out).
//
// The name cell is white for a row without result type and for control
// rows, silver otherwise; a vector row has a red frame and red text; the
// text is the name and ":=", the bare name for control rows, centred. An
// operand cell is aqua with its text in red, size 8, centred; a vector
// operand is framed. A glyph cell is cleared to white and shows the glyph.
// The sign of a conditional row is blue on white, centred.

#include <functional>

#include "platform/ui/Graphics.h"
#include "results/OprList.h"

namespace zq::results {

// The rectangle of a grid column of the row being drawn.
using TCellRect = std::function<ui::TRect(int ACol)>;

void DrawOpr(const TOperation& Row, ui::TCanvas& Canvas, const TCellRect& CellRect);
void DrawOprName(const TOperation& Row, ui::TCanvas& Canvas, const ui::TRect& Rect);
// The glyph (a ui::TBitmap; anything else draws nothing) on a white cell.
void DrawOprGlyph(ui::TCanvas& Canvas, const ui::TRect& Rect, const TObject* Glyph);
// A white cell.
void FillOprField(ui::TCanvas& Canvas, const ui::TRect& Rect);
void DrawOpd(const TOperand& Operand, ui::TCanvas& Canvas, const ui::TRect& Rect);

}  // namespace zq::results
