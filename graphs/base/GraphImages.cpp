/*
 * Draws small pictures in code and stores them in image lists owned by one shared data module. The
 * helpers paint shapes on blank bitmaps; the module's constructor creates the lists first, then
 * fills them in loops, so a picture's index in its list follows the order in which it was added.
 * Marker and brush pictures keep an opaque white ground, while the others are added with a mask
 * colour that becomes transparent.
 */
#include "graphs/base/GraphImages.h"

#include "graphs/base/GraphUtils.h"

namespace zq::graphs {

using namespace ui;

namespace {
// Pixels left in this colour turn transparent when a bitmap goes through AddMasked, so the colours
// passed to ToolIcon have to differ from it.
constexpr TColor Mask = clFuchsia;

TBitmap Blank(int W, int H, TColor Back = Mask) {
  TBitmap b(W, H);
  b.Canvas().Brush.Color = Back;
  b.Canvas().FillRect({0, 0, W, H});
  return b;
}

// Leaves its pen on the canvas, so a caller that draws another shape afterwards must set the pen
// again.
void Line(TCanvas& C, TColor Colour, int X1, int Y1, int X2, int Y2, int Width = 1) {
  C.Pen = TPen{Colour, Width, psSolid, pmCopy};
  C.MoveTo(X1, Y1);
  C.LineTo(X2, Y2);
}

// A Fill of clNone gives a clear brush: only the outline is drawn and what lies beneath stays. In
// the body, Line is the colour parameter and hides the function Line.
void Box(TCanvas& C, TColor Line, TColor Fill, int L, int T, int R, int B) {
  C.Pen = TPen{Line, 1, psSolid, pmCopy};
  C.Brush = TBrush{Fill, Fill == clNone ? bsClear : bsSolid};
  C.Rectangle(L, T, R, B);
}

// Tool icon Index of the graph windows' tool bars: Main draws the shape,
// Accent its coloured part (both gray in the plain and disabled states).
TBitmap ToolIcon(int Index, TColor Main, TColor Accent) {
  TBitmap b = Blank(24, 24);
  TCanvas& c = b.Canvas();
  switch (Index) {
    case 0:  // panel floating: an open pin
    case 1:  // panel fixed: a pin pushed in
      // The pushed-in pin has its plate at 14 instead of 12, and its needle starts one pixel below
      // the plate in both cases.
      Box(c, Main, Accent, 9, Index == 0 ? 3 : 6, 16, Index == 0 ? 12 : 14);
      Line(c, Main, 6, Index == 0 ? 12 : 14, 19, Index == 0 ? 12 : 14, 2);
      Line(c, Main, 12, Index == 0 ? 13 : 15, 12, 22, 2);
      break;
    case 2:  // copy: two sheets
      Box(c, Main, clWhite, 4, 3, 15, 17);
      // Drawn second, so that its fill covers the corner of the first sheet.
      Box(c, Main, Accent, 9, 8, 20, 22);
      break;
    case 3:  // zoom with a frame
      c.Pen = TPen{Main, 1, psDot, pmCopy};
      c.Brush.Style = bsClear;
      c.Rectangle(3, 3, 21, 21);
      Box(c, Accent, clNone, 8, 8, 16, 16);
      break;
    case 4:  // previous view
    case 5: {  // next view
      // The head's base is 8 pixels behind the tip: 4 + 8 = 12 for the left arrow, 20 - 8 = 12 for
      // the right one.
      const int dir = Index == 4 ? -1 : 1, tip = Index == 4 ? 4 : 20;
      Line(c, Main, 5, 12, 20, 12, 3);
      c.Pen = TPen{Accent, 1, psSolid, pmCopy};
      c.Brush = TBrush{Accent, bsSolid};
      c.Polygon({{tip, 12}, {tip - dir * 8, 5}, {tip - dir * 8, 19}});
      break;
    }
    default: {  // the other commands: a small plot with a mark of its own
      Line(c, Main, 3, 3, 3, 21);
      Line(c, Main, 3, 20, 21, 20);
      // The remainders by 5, 3 and 4 repeat together only after 60 steps, so each command gets its
      // own curve. For Index 22, k is 16 and the heights are 16, 11 and 14.
      const int k = Index - 6;
      c.Pen = TPen{Accent, 2, psSolid, pmCopy};
      c.MoveTo(5, 18 - k % 5 * 2);
      c.LineTo(11, 8 + k % 3 * 3);
      c.LineTo(20, 14 - k % 4 * 2);
      // One box for k 0 to 5, two for 6 to 11, three from 12 on, side by side from x = 12. Box
      // replaces the pen, so the curve has to come first.
      for (int i = 0; i <= k / 6; ++i) Box(c, Main, Accent, 15 + i * 3 - 3, 3, 18 + i * 3 - 3, 6);
      break;
    }
  }
  return b;
}

// Shapes are centred on (7, 7) of a 15 x 15 picture. Kind 7 falls to the default, a hollow square.
void Marker(TCanvas& C, int Kind) {
  C.Pen = TPen{clBlack, 1, psSolid, pmCopy};
  C.Brush = TBrush{clBlack, bsSolid};
  switch (Kind) {
    case 0: break;  // none
    case 1: C.Rectangle(4, 4, 11, 11); break;
    case 2: C.Ellipse(3, 3, 12, 12); break;
    case 3: C.Polygon({{7, 2}, {12, 12}, {2, 12}}); break;
    case 4: C.Polygon({{7, 2}, {12, 7}, {7, 12}, {2, 7}}); break;
    case 5: Line(C, clBlack, 2, 7, 13, 7), Line(C, clBlack, 7, 2, 7, 13); break;
    case 6: Line(C, clBlack, 3, 3, 12, 12), Line(C, clBlack, 11, 3, 2, 12); break;
    default: C.Brush.Style = bsClear, C.Rectangle(3, 3, 12, 12); break;
  }
}

// Tests each inner pixel, column i and row j from 2 to 12, against the pattern, so the frame is
// never overwritten.
void BrushStyle(TCanvas& C, int Kind) {
  Box(C, clBlack, clNone, 1, 1, 14, 14);
  for (int i = 2; i < 13; ++i)
    for (int j = 2; j < 13; ++j) {
      bool on = false;
      switch (Kind) {
        case 0: on = true; break;                      // solid
        case 1: on = false; break;                     // clear
        case 2: on = j % 3 == 0; break;                // horizontal
        case 3: on = i % 3 == 0; break;                // vertical
        case 4: on = (i + j) % 4 == 0; break;          // forward diagonal
        // i - j runs from -10 to 10; adding 12 keeps it positive without shifting the pattern, as
        // 12 is a multiple of 4.
        case 5: on = (i - j + 12) % 4 == 0; break;     // backward diagonal
        case 6: on = i % 3 == 0 || j % 3 == 0; break;  // cross
        default: on = (i + j) % 4 == 0 || (i - j + 12) % 4 == 0; break;
      }
      if (on) C.SetPixel(i, j, clBlack);
    }
}
}  // namespace

TdmGraph::TdmGraph(TComponent* Owner) : TDataModule(Owner) {
  auto list = [this](int W, int H, bool Deep) {
    auto* l = new TImageList(this, W, H);
    if (Deep) l->ColorDepth = cd32Bit;
    return l;
  };
  ImageList = list(18, 18, false);
  ImageListMarkers = list(15, 15, false);
  ImageListBrushStyles = list(15, 15, false);
  ilIconsGraphWindowColorless = list(24, 24, true);
  ilIconsGraphWindowColorfull = list(24, 24, true);
  ilIconsGraphWindowDisabled = list(24, 24, true);
  ilGraphWindowsIconsOld = list(16, 16, false);
  ilIconsGraphWindowSaveAnimationColorless = list(16, 16, true);
  ilGraphWindowSliders = list(9, 10, false);
  ilGraphWindowColorsList = list(16, 16, false);
  ilIconsGraphWindowPopupMenu16x16 = list(16, 16, true);

  for (int i = 0; i < 2; ++i) {
    TBitmap b = Blank(18, 18);
    Box(b.Canvas(), clBlack, i == 0 ? clWhite : clNavy, 3, 3, 15, 15);
    ImageList->AddMasked(b, Mask);
  }
  // The loop counter is both the kind drawn and the index in the two lists.
  for (int k = 0; k < 8; ++k) {
    TBitmap m = Blank(15, 15, clWhite);
    Marker(m.Canvas(), k);
    ImageListMarkers->Add(m);
    TBitmap s = Blank(15, 15, clWhite);
    BrushStyle(s.Canvas(), k);
    ImageListBrushStyles->Add(s);
  }
  // The three lists are filled in step, so one index finds the same icon in each state.
  for (int i = 0; i < 23; ++i) {
    ilIconsGraphWindowColorless->AddMasked(ToolIcon(i, clBlack, clGray), Mask);
    ilIconsGraphWindowColorfull->AddMasked(ToolIcon(i, clNavy, clBlue), Mask);
    ilIconsGraphWindowDisabled->AddMasked(ToolIcon(i, clSilver, clSilver), Mask);
  }
  for (int i = 0; i < 6; ++i) {
    ilGraphWindowsIconsOld->AddMasked(ToolIcon(i, clBlack, clBlue), Mask);
    // Takes icons 2, 3, 4 and then 9, 10, 11 of the tool bar set.
    ilIconsGraphWindowPopupMenu16x16->AddMasked(ToolIcon(i < 3 ? i + 2 : i + 6, clBlack, clBlue), Mask);
  }
  for (int i = 0; i < 3; ++i) {  // record, stop, pause
    TBitmap b = Blank(16, 16);
    TCanvas& c = b.Canvas();
    c.Pen = TPen{clGray, 1, psSolid, pmCopy};
    c.Brush = TBrush{clGray, bsSolid};
    if (i == 0) c.Ellipse(3, 3, 13, 13);
    if (i == 1) c.Rectangle(4, 4, 12, 12);
    // The comma keeps both bars under the one condition.
    if (i == 2) c.Rectangle(4, 3, 7, 13), c.Rectangle(9, 3, 12, 13);
    ilIconsGraphWindowSaveAnimationColorless->AddMasked(b, Mask);
  }
  for (int i = 0; i < 4; ++i) {  // slider thumbs: down, up, left, right
    TBitmap b = Blank(9, 10);
    TCanvas& c = b.Canvas();
    c.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    c.Brush = TBrush{i % 2 ? clGray : clNavy, bsSolid};
    if (i == 0) c.Polygon({{0, 0}, {8, 0}, {4, 9}});
    if (i == 1) c.Polygon({{4, 0}, {8, 9}, {0, 9}});
    if (i == 2) c.Polygon({{8, 0}, {8, 9}, {0, 4}});
    if (i == 3) c.Polygon({{0, 0}, {8, 4}, {0, 9}});
    ilGraphWindowSliders->AddMasked(b, Mask);
  }
  // A swatch's index is the position of its colour in StdColors().
  for (TColor colour : StdColors()) {
    TBitmap b = Blank(16, 16);
    Box(b.Canvas(), clBlack, colour, 1, 1, 15, 15);
    ilGraphWindowColorsList->AddMasked(b, Mask);
  }
}

TdmGraph& dmGraph() {
  // With no owner, and no delete here, the module is not destroyed at exit and the returned
  // reference stays valid.
  static TdmGraph* module = new TdmGraph(nullptr);
  return *module;
}

}  // namespace zq::graphs
