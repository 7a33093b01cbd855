/*
 * Draws a drill string as a row of part pictures that wraps to further rows, each part with its
 * number and a dimension bracket, and joins the rows with dotted, arrowed lines. DrawSchematic
 * goes row by row; DrawRow returns the first part it did not place, which is where the next row
 * begins. The height passed in limits the number of rows, and on return it holds the height needed
 * for the rows drawn.
 */
#include "modules/drillstring/ui/DrillStringSchematic.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/string/Part.h"

namespace zq::modules::drillstring {

namespace {

constexpr ui::TColor kLineColor = ui::RGBColor(128, 128, 128);
constexpr int kArrowSize = 5;

// The integer nearest to v, a half going to the even neighbour.
int Nearest(double v) { return int(std::nearbyint(v)); }

enum TArrowDirection { adUp, adDown, adLeft, adRight };

// A filled triangle: its base (half-width h) through (x, y) across the
// direction, its tip s pixels away along it.
void Arrowhead(ui::TCanvas& c, int x, int y, int s, TArrowDirection d) {
  // Half the side of an equilateral triangle of height s: for s = 5 the side is 5.77, its half
  // 2.89, rounded to 3.
  const int h = Nearest(s / std::cos(std::numbers::pi / 6) / 2);
  std::vector<ui::TPoint> p;
  switch (d) {
    case adUp: p = {{x - h, y}, {x + h, y}, {x, y - s}}; break;
    case adDown: p = {{x - h, y}, {x + h, y}, {x, y + s}}; break;
    case adLeft: p = {{x, y - h}, {x - s, y}, {x, y + h}}; break;
    case adRight: p = {{x, y - h}, {x + s, y}, {x, y + h}}; break;
  }
  // Fill and outline come from the brush and pen the caller has set.
  c.Polygon(p);
}

struct TLayout {
  int Top, Left, Right;
  int Centre(int Row) const { return Top + kSchematicRowHeight * Row + kSchematicRowHeight / 2; }
};

TLayout Layout() { return {DSSchematicLayout[0], DSSchematicLayout[2], DSSchematicLayout[3]}; }

// One row from the part aPart on; returns the first part not drawn.
int DrawRow(const TDrillstring& s, ui::TCanvas& c, int aWidth, const TLayout& L, int aRow, int aPart) {
  if (aPart >= s.Count()) return aPart;
  const int centre = L.Centre(aRow);
  const int dimY = centre - Nearest(kSchematicRowHeight * 0.35);
  int x = L.Left;
  c.Pen = ui::TPen{kLineColor, 1, ui::psSolid};
  c.MoveTo(x, centre - 24);
  c.LineTo(x, centre - 20);
  while (aPart < s.Count()) {
    TDSPart* part = s.Parts(aPart);
    const ui::TBitmap* pic = part->Picture_H();
    // Resolved for the next drawing; this one keeps the picture taken.
    if (!pic || pic->Height() == 0) part->LoadSchemeImages();
    // Stopping without advancing aPart hands this same part to the next row. With x at 120 and a
    // canvas width of 200, a picture 80 wide is passed on, since touching the right edge already
    // counts as too wide.
    if (!pic || x + pic->Width() >= aWidth) break;
    const int w = pic->Width();
    // An empty picture is not drawn, yet its part still gets a bracket and a number and takes up
    // its width.
    if (!pic->Empty()) c.Draw(x, centre - pic->Height() / 2, *pic);
    c.Pen = ui::TPen{kLineColor, 1, ui::psSolid};
    c.MoveTo(x, dimY);
    c.LineTo(x, dimY + 4);
    c.MoveTo(x, dimY);
    c.LineTo(x + w, dimY);
    c.MoveTo(x + w, dimY);
    c.LineTo(x + w, dimY + 4);
    const std::string number = std::to_string(aPart + 1);
    c.Font.SetStyle(ui::TFontStyles{ui::fsBold});
    c.Font.SetSize(8);
    c.Font.SetColor(ui::clBlue);
    c.Brush = ui::TBrush{ui::clWhite, ui::bsSolid};
    // Centres the number on the part and on the upper edge of the row. The font has to be set
    // before this, since the text is measured with it.
    c.TextOut(x + w / 2 - c.TextWidth(number) / 2, centre - kSchematicRowHeight / 2 - c.TextHeight(number) / 2,
              number);
    x += w;
    ++aPart;
  }
  return aPart;
}

// The dotted, arrowed way from the right end of row aRow − 1 back to the
// start of row aRow.
void DrawConnector(ui::TCanvas& c, int aWidth, const TLayout& L, int aRow) {
  const int yA = L.Centre(aRow - 1);
  const int yB = L.Centre(aRow);
  // Lies 15 percent of a row height above the top of row aRow, so the way back runs through the
  // lower part of the row before.
  const int yM = Nearest(L.Top + (aRow - 0.15) * kSchematicRowHeight);
  const int xR = aWidth - Nearest(L.Right * 0.6);
  const int xL = Nearest(L.Left * 0.6);
  c.Pen = ui::TPen{kLineColor, 1, ui::psDot};
  c.Brush = ui::TBrush{ui::clWhite, ui::bsSolid};
  c.Polyline({{xR - 8, yA}, {xR, yA}, {xR, yM}, {xL, yM}, {xL, yB}, {xL + 8, yB}});
  c.Pen = ui::TPen{kLineColor, 1, ui::psSolid};
  c.Brush = ui::TBrush{kLineColor, ui::bsSolid};
  const int s = kArrowSize;
  // The base sits one arrow length before the corner, so that the tip lands exactly on it.
  Arrowhead(c, xR - s, yA, s, adRight);
  Arrowhead(c, xR, yM - s, s, adDown);
  for (double f : {0.25, 0.5, 0.75}) Arrowhead(c, Nearest(f * aWidth) - s, yM, s, adLeft);
  Arrowhead(c, xL, yB - s, s, adDown);
  Arrowhead(c, L.Left - s, yB, s, adRight);
}

}  // namespace

void DrawSchematic(const TDrillstring& aString, ui::TCanvas& aCanvas, int aWidth, int& aHeight) {
  aCanvas.Brush = ui::TBrush{ui::clWhite, ui::bsSolid};
  aCanvas.FillRect(ui::Rect(0, 0, aWidth, aHeight));
  if (aString.Count() == 0) {
    aHeight = 0;
    return;
  }
  const TLayout L = Layout();
  // Only whole rows count: a height of two and a half rows gives 2.
  const int rows = aHeight / kSchematicRowHeight;
  int part = 0;
  int r = 0;
  for (; r < rows; ++r) {
    part = DrawRow(aString, aCanvas, aWidth, L, r, part);
    // Drawn before the end test, so the last row is joined to the one above as well.
    if (r > 0) DrawConnector(aCanvas, aWidth, L, r);
    if (part >= aString.Count()) break;
  }
  // If the string fits, r is the last row drawn and the result is at most the height passed in. If
  // the rows run out, r equals rows and the result is larger than that height, which tells the two
  // cases apart.
  aHeight = (r + 1) * kSchematicRowHeight;
}

std::unique_ptr<ui::TBitmap> GetSchematicPicture(const TDrillstring& aString, int aWidth, int& aHeight) {
  // The bitmap keeps the height passed in, even when aHeight comes back with another value.
  auto b = std::make_unique<ui::TBitmap>(aWidth, aHeight);
  DrawSchematic(aString, b->Canvas(), aWidth, aHeight);
  return b;
}

}  // namespace zq::modules::drillstring
