// The drawing rules of image canvases that pictures are compared by: lines
// without their last pixel, pen patterns, exclusive-or drawing, no smoothed
// edges, turned text, the stand-in face and the colour names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ui/Graphics.h"

using namespace zq::ui;

namespace {
TBitmap White(int W, int H) {
  TBitmap b(W, H);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FillRect(Rect(0, 0, W, H));
  return b;
}

// The pixels of row Y in [X0, X1) as '#' (colour C) or '.' (anything else).
std::string Row(TBitmap& B, int Y, int X0, int X1, TColor C) {
  std::string s;
  for (int x = X0; x < X1; ++x) s += B.Canvas().Pixel(x, Y) == C ? '#' : '.';
  return s;
}
}  // namespace

TEST(CanvasRules, LinesLeaveOutTheirLastPixel) {
  TBitmap b = White(20, 20);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlack;
  c.MoveTo(2, 5);
  c.LineTo(10, 5);
  EXPECT_EQ(Row(b, 5, 0, 12, clBlack), "..########..");
  EXPECT_EQ(c.PenPos(), (TPoint{10, 5}));
  // A diagonal runs through (k, k) and stops before its end.
  c.MoveTo(0, 10);
  c.LineTo(5, 15);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(c.Pixel(k, 10 + k), clBlack) << k;
  EXPECT_EQ(c.Pixel(5, 15), clWhite);
  // Leftwards and upwards: the first pixel is set, the end pixel is not.
  c.MoveTo(15, 2);
  c.LineTo(15, 0);
  EXPECT_EQ(c.Pixel(15, 2), clBlack);
  EXPECT_EQ(c.Pixel(15, 1), clBlack);
  EXPECT_EQ(c.Pixel(15, 0), clWhite);
  // A line to its own start draws nothing.
  c.MoveTo(18, 18);
  c.LineTo(18, 18);
  EXPECT_EQ(c.Pixel(18, 18), clWhite);
}

TEST(CanvasRules, PolylineLeavesOutOnlyItsLastPoint) {
  TBitmap b = White(10, 10);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clRed;
  c.Polyline({{1, 1}, {5, 1}, {5, 5}});
  EXPECT_EQ(Row(b, 1, 0, 7, clRed), ".#####.");
  for (int y = 2; y < 5; ++y) EXPECT_EQ(c.Pixel(5, y), clRed) << y;
  EXPECT_EQ(c.Pixel(5, 5), clWhite);
  EXPECT_EQ(c.PenPos(), (TPoint{5, 5}));
}

TEST(CanvasRules, BrokenPenPatterns) {
  struct Case {
    TPenStyle Style;
    const char* Row;
  };
  const Case cases[] = {
      {psDot, "###...###...###...###...###...###...###...."},
      {psDash, "##################......##################."},
      {psDashDot, "#########......###......#########......###."},
      {psDashDotDot, "#########...###...###...#########...###...."},
  };
  for (const Case& k : cases) {
    TBitmap b = White(50, 3);
    TCanvas& c = b.Canvas();
    c.Pen.Style = k.Style;
    c.MoveTo(0, 1);
    c.LineTo(42, 1);
    EXPECT_EQ(Row(b, 1, 0, 43, clBlack), k.Row) << k.Style;
  }
  // The pattern goes on round a Polyline's corner.
  TBitmap b = White(10, 10);
  TCanvas& c = b.Canvas();
  c.Pen.Style = psDot;
  c.Polyline({{0, 0}, {4, 0}, {4, 8}});
  EXPECT_EQ(Row(b, 0, 0, 5, clBlack), "###..");  // phases 0..3, then (4, 0) is phase 4
  std::string column;
  for (int y = 0; y < 9; ++y) column += c.Pixel(4, y) == clBlack ? '#' : '.';
  EXPECT_EQ(column, "..###....");  // phases 4..11 down the second segment
}

TEST(CanvasRules, ExclusiveOrPenRestoresThePicture) {
  TBitmap b = White(10, 10);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clRed;
  c.Pen.Mode = pmXor;
  c.MoveTo(0, 4);
  c.LineTo(10, 4);
  // White xor red is aqua.
  EXPECT_EQ(c.Pixel(3, 4), clAqua);
  c.MoveTo(0, 4);
  c.LineTo(10, 4);
  EXPECT_EQ(c.Pixel(3, 4), clWhite);
  // Rectangles outline in the same mode.
  c.Brush.Style = bsClear;
  c.Rectangle(2, 2, 8, 8);
  EXPECT_EQ(c.Pixel(2, 2), clAqua);
  c.Rectangle(2, 2, 8, 8);
  EXPECT_EQ(c.Pixel(2, 2), clWhite);
}

TEST(CanvasRules, ImageCanvasesHaveNoSmoothedEdges) {
  TBitmap b = White(80, 40);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlack;
  c.MoveTo(0, 0);
  c.LineTo(79, 23);
  c.Brush.Style = bsClear;
  c.Ellipse(40, 5, 75, 35);
  c.Font.SetName("MS Sans Serif");
  c.Font.SetSize(8);
  c.Font.SetColor(clBlack);
  c.TextOut(3, 20, "Ag 1.25e-3");
  std::set<TColor> colours;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) colours.insert(c.Pixel(x, y));
  EXPECT_EQ(colours, (std::set<TColor>{clBlack, clWhite}));
}

TEST(CanvasRules, TextTurnedByNinetyDegreesReadsUpwards) {
  TBitmap b = White(60, 100);
  TCanvas& c = b.Canvas();
  c.Brush.Style = bsClear;
  c.Font.SetName("MS Sans Serif");
  c.Font.SetSize(8);
  c.Font.SetColor(clBlack);
  c.Font.SetOrientation(900);
  const std::string text = "Height, m";
  const int w = c.TextWidth(text);
  c.TextOut(10, 90, text);
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 60; ++x)
      if (c.Pixel(x, y) != clWhite) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  // The text box turns about (10, 90): it runs upwards from there, its top
  // edge on x 10.
  ASSERT_GE(maxX, 0);
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));
  EXPECT_LE(maxY, 90);
  EXPECT_GE(minY, 90 - w - 1);
  EXPECT_GE(minX, 10);
  EXPECT_LE(maxX, 10 + c.TextHeight(text));
}

TEST(CanvasRules, ClassicDialogFaceIsDejaVuSans) {
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  c.Font.SetSize(8);
  c.Font.SetName("DejaVu Sans");
  const int dejavu = c.TextWidth("*10 0.123456789");
  c.Font.SetName("MS Sans Serif");
  EXPECT_EQ(c.TextWidth("*10 0.123456789"), dejavu);
  EXPECT_GT(c.TextHeight("0"), 8);
}

TEST(CanvasRules, ColourNames) {
  const std::pair<TColor, const char*> names[] = {
      {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGray, "clGray"}, {clWhite, "clWhite"},
      {clBtnFace, "clBtnFace"}, {clWindow, "clWindow"}, {clNone, "clNone"}, {clDefault, "clDefault"},
  };
  for (const auto& [colour, name] : names) {
    EXPECT_EQ(ColorToString(colour), name);
    TColor back = 12345;
    ASSERT_TRUE(StringToColor(name, back)) << name;
    EXPECT_EQ(back, colour) << name;
  }
  EXPECT_EQ(ColorToString(RGBColor(1, 2, 3)), "$00030201");
  TColor c = 0;
  ASSERT_TRUE(StringToColor("$00030201", c));
  EXPECT_EQ(c, RGBColor(1, 2, 3));
  ASSERT_TRUE(StringToColor("16711680", c));
  EXPECT_EQ(c, clBlue);
  ASSERT_TRUE(StringToColor("clred", c));
  EXPECT_EQ(c, clRed);
  for (const char* bad : {"", "$", "clPink", "12x", "$GG"}) EXPECT_FALSE(StringToColor(bad, c)) << bad;
}

TEST(CanvasRules, FarEndsAreCutBeforeThePixelsAreSet) {
  TBitmap b = White(20, 10);
  TCanvas& c = b.Canvas();
  c.MoveTo(-2000000000, 5);
  c.LineTo(2000000000, 5);
  EXPECT_EQ(Row(b, 5, 0, 20, clBlack), std::string(20, '#'));
  c.MoveTo(0, 0);
  c.LineTo(1000000000, 1000000000);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(c.Pixel(k, k), clBlack) << k;
  // Wholly beside the surface: nothing.
  c.MoveTo(-2000000000, -50);
  c.LineTo(2000000000, -50);
  EXPECT_EQ(c.PenPos(), (TPoint{2000000000, -50}));
}
