#pragma once
// The schematic picture of a drill string: the parts' horizontal scheme
// pictures laid side by side from the bit, left to right, in rows of 80
// pixels that wrap like lines of text. Each part is numbered from 1 (bold,
// blue, size 8) over a grey dimension line with end ticks; a short tick marks
// the start of each row, and a grey dotted connector with seven arrowheads
// runs from the right end of one row back to the start of the next. The
// margins are the module's DSSchematicLayout (top, unused, left, right).

#include <memory>

#include "modules/drillstring/string/Drillstring.h"
#include "platform/ui/Graphics.h"

namespace zq::modules::drillstring {

// The height of one row of the picture, pixels.
inline constexpr int kSchematicRowHeight = 80;

// Draws the string on the canvas over the area aWidth × aHeight (first
// filled white). aHeight returns the height the drawing used: 0 for a string
// without parts, else (rows used) · 80; when the rows of the requested
// height ran out before the parts, one row more than requested (a sign that
// the picture does not hold every part). Parts whose horizontal picture is
// still empty have it resolved for the next drawing and show only their
// number in this one.
void DrawSchematic(const TDrillstring& aString, ui::TCanvas& aCanvas, int aWidth, int& aHeight);

// A bitmap aWidth × aHeight (as requested) with the string drawn on it;
// aHeight returns the height the drawing used.
std::unique_ptr<ui::TBitmap> GetSchematicPicture(const TDrillstring& aString, int aWidth, int& aHeight);

}  // namespace zq::modules::drillstring
