#pragma once
// The grid and control helpers of the drill-string windows: cell texts and
// rectangles, a vertical gradient behind a cell, columns fitted to their
// texts, a combo box placed over a cell, a whole control tree enabled or
// disabled and group boxes fitted to their children.

#include <functional>
#include <string>

#include "platform/ui/Graphics.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring::gridui {

// The width of the lines between the cells of our grids.
inline constexpr int GridLineWidth = 1;

// Text clipped to Rect at Rect.Top + DY: Alignment 0 at Rect.Left + DX, 1
// centred, 2 right at Rect.Right - text width - DX. Opaque fills Rect with
// the canvas brush first; otherwise the text has no background.
void DrawCellText(ui::TStringGrid* Grid, ui::TCanvas& Canvas, const ui::TRect& Rect, const std::string& Text,
                  int Alignment, int DX, int DY, bool Opaque);
// Rect becomes the cell's rectangle when the cell is inside the grid;
// otherwise Rect keeps what it was.
void GetCellRect(ui::TRect& Rect, ui::TStringGrid* Grid, int Col, int Row);
// The gradient picture of a Width x Height rectangle: the top pixel row of
// TopColor, the bottom row of BottomColor, the rows between interpolated
// per channel on 16 bits (each byte as byte x 256 + 1). System colours are
// turned into RGB first. 24-bit.
ui::TBitmap GradientPicture(int Width, int Height, ui::TColor TopColor, ui::TColor BottomColor);
// Paints GradientPicture of Rect's size at Rect on the canvas the grid
// paints its cells with (nothing outside OnDrawCell) and leaves that canvas
// drawing text with a transparent background.
void FillCellGradient(ui::TStringGrid* Grid, const ui::TRect& Rect, ui::TColor TopColor, ui::TColor BottomColor);

// Tells whether Row is drawn in bold (Bold comes in false).
using TIsBoldRow = std::function<void(int Row, bool& Bold)>;
// Col as wide as its widest text (measured in bold for row 0, row
// BoldRow + 1 and the rows IsBoldRow names) + GridLineWidth + Extra + 10.
// The width is set only when it differs; true when it was set. A column
// outside the grid changes nothing.
bool FitGridColumn(ui::TStringGrid* Grid, int Col, int BoldRow, const TIsBoldRow& IsBoldRow, int Extra);
// FitGridColumn on every column; true when any width changed.
bool FitGridColumns(ui::TStringGrid* Grid, int BoldRow, const TIsBoldRow& IsBoldRow, int Extra);
// Makes the cell current, the row first; a cell outside the grid changes
// nothing.
void SelectGridCell(ui::TStringGrid* Grid, int Row, int Col);
// Puts Combo over the cell in the grid's parent, with the column's width and
// the row's height, and shows it. -1 stands for the current column or row;
// a fixed row or column (Col or Row <= 0) or a cell beyond the grid does
// nothing. (The grid's rectangles already count its frame.)
void PlaceComboInGridCell(ui::TStringGrid* Grid, ui::TComboBox* Combo, int Col, int Row);
// Enabled of Control and of every control inside it, at any depth.
void EnableControlTree(ui::TControl* Control, bool Enabled);
// The largest Top + Height of the container's children (the invisible ones
// skipped when OnlyVisible); 0 without children.
int ChildrenBottom(ui::TWinControl* Container, bool OnlyVisible);
// The group box as high as ChildrenBottom (all children) + 3.
void FitGroupBoxHeight(ui::TGroupBox* GroupBox);

}  // namespace zq::modules::drillstring::gridui
