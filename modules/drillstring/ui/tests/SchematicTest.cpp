// The schematic picture of a drill string on an offscreen bitmap: rows of
// 80 pixels from the bit, the start ticks and dimension lines, the dotted
// connector with its seven arrowheads at their coordinates, the height the
// drawing used, and a part whose picture is resolved only for the next
// drawing.

#include "modules/drillstring/ui/DrillStringSchematic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/ui/PartImageList.h"

namespace zq::modules::drillstring {
namespace {

constexpr ui::TColor kGrey = ui::RGBColor(128, 128, 128);
constexpr ui::TColor kPart = ui::clLime;  // the parts' pictures in these tests

class Schematic : public ::testing::Test {
 protected:
  TDSPartImageList List;
  IDSPartImages* Old = nullptr;
  void SetUp() override {
    Old = SetDSPartImages(&List);
    DSSchematicLayout = {10, 5, 20, 20};
    // A horizontal picture 100 × 30 filled with one colour.
    TDSPartImage* i = List.NewImage();
    i->Filename = "pipe_h.bmp";
    i->Picture.SetSize(100, 30);
    i->Picture.Canvas().Brush = ui::TBrush{kPart, ui::bsSolid};
    i->Picture.Canvas().FillRect(ui::Rect(0, 0, 100, 30));
  }
  void TearDown() override { SetDSPartImages(Old); }
  // A part showing the 100-pixel picture; resolved now or left for the
  // drawing to resolve.
  void AddPart(TDrillstring& s, bool Resolved = true) {
    TDSPart* p = s.NewPart(false);
    p->SingularImageFileName_H = "pipe_h.bmp";
    p->PluralImageFileName_H = "pipe_h.bmp";
    if (Resolved) p->LoadSchemeImages();
  }
  static ui::TColor At(ui::TBitmap& b, int x, int y) { return b.Canvas().Pixel(x, y); }
  // Whether every pixel of the column x from y0 to y1 (inclusive) has the colour.
  static bool Column(ui::TBitmap& b, int x, int y0, int y1, ui::TColor c) {
    for (int y = y0; y <= y1; ++y)
      if (At(b, x, y) != c) return false;
    return true;
  }
  static bool Row(ui::TBitmap& b, int y, int x0, int x1, ui::TColor c) {
    for (int x = x0; x <= x1; ++x)
      if (At(b, x, y) != c) return false;
    return true;
  }
  static int CountOf(ui::TBitmap& b, ui::TColor c, ui::TRect r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(b, x, y) == c;
    return n;
  }
};

TEST_F(Schematic, AStringWithoutPartsIsAllWhiteAndUsesNoHeight) {
  TDrillstring s;
  int h = 120;
  auto b = GetSchematicPicture(s, 90, h);
  EXPECT_EQ(h, 0);
  ASSERT_EQ(b->Width(), 90);
  ASSERT_EQ(b->Height(), 120);  // the bitmap keeps the requested size
  EXPECT_EQ(CountOf(*b, ui::clWhite, ui::Rect(0, 0, 90, 120)), 90 * 120);
}

// Three parts 100 wide on 250 × 200: parts 1 and 2 in row 0, part 3 in
// row 1, the connector between them.
TEST_F(Schematic, ThreePartsWrapIntoTwoRowsJoinedByTheConnector) {
  TDrillstring s;
  for (int i = 0; i < 3; ++i) AddPart(s);
  int h = 200;
  auto b = GetSchematicPicture(s, 250, h);
  ASSERT_EQ(h, 160);
  ASSERT_EQ(b->Height(), 200);
  // Row 0: centre 50, pictures 35..64 high from x = 20 and 120.
  EXPECT_TRUE(Row(*b, 50, 20, 219, kPart));
  EXPECT_TRUE(Column(*b, 70, 35, 64, kPart));
  EXPECT_EQ(At(*b, 70, 34), ui::clWhite);
  EXPECT_EQ(At(*b, 70, 65), ui::clWhite);
  EXPECT_EQ(At(*b, 19, 50), ui::clWhite);
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(220, 35, 250, 65)), 0);  // part 3 is not in row 0
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(0, 0, 250, 80)), 2 * 100 * 30);
  // Row 1: centre 130, part 3 from x = 20 (its left edge under the tip of
  // the connector's last arrowhead, drawn after it).
  EXPECT_TRUE(Row(*b, 130, 21, 119, kPart));
  EXPECT_TRUE(Column(*b, 21, 115, 144, kPart));
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(120, 115, 230, 145)), 0);
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(21, 80, 250, 160)), 99 * 30);
  // Each row's start tick from centre − 24 down to centre − 20.
  for (int centre : {50, 130}) {
    EXPECT_TRUE(Column(*b, 20, centre - 24, centre - 21, kGrey)) << centre;
    EXPECT_EQ(At(*b, 20, centre - 19), ui::clWhite) << centre;
  }
  // Dimension lines at centre − 28 over each picture, with end ticks down
  // to centre − 24.
  EXPECT_TRUE(Row(*b, 22, 20, 220, kGrey));
  EXPECT_EQ(At(*b, 221, 22), ui::clWhite);
  for (int x : {20, 120, 220}) EXPECT_TRUE(Column(*b, x, 22, 25, kGrey)) << x;
  EXPECT_TRUE(Row(*b, 102, 20, 120, kGrey));
  EXPECT_EQ(At(*b, 121, 102), ui::clWhite);
  for (int x : {20, 120}) EXPECT_TRUE(Column(*b, x, 102, 105, kGrey)) << x;
  // The part numbers in blue, centred over their pictures on the row's top
  // line (y = 10 for row 0, 90 for row 1).
  auto blueIn = [&](ui::TRect r) { return CountOf(*b, ui::clBlue, r); };
  EXPECT_GT(blueIn(ui::Rect(55, 0, 85, 21)), 0);
  EXPECT_GT(blueIn(ui::Rect(155, 0, 185, 21)), 0);
  EXPECT_GT(blueIn(ui::Rect(55, 80, 85, 101)), 0);
  EXPECT_EQ(blueIn(ui::Rect(0, 0, 250, 200)),
            blueIn(ui::Rect(55, 0, 85, 21)) + blueIn(ui::Rect(155, 0, 185, 21)) + blueIn(ui::Rect(55, 80, 85, 101)));
  // Nothing below the used height.
  EXPECT_EQ(CountOf(*b, ui::clWhite, ui::Rect(0, 170, 250, 200)), 250 * 30);
}

// The connector: yA = 50, yB = 130, yM = nearest(10 + 0.85 · 80) = 78,
// xR = 250 − 12, xL = 12; arrowheads of size 5 with half-width
// nearest(5 / cos 30° / 2) = 3.
TEST_F(Schematic, TheConnectorsSevenArrowheadsStandAtTheirCoordinates) {
  TDrillstring s;
  for (int i = 0; i < 3; ++i) AddPart(s);
  int h = 200;
  auto b = GetSchematicPicture(s, 250, h);
  ASSERT_EQ(h, 160);
  // Each arrowhead: a filled triangle with its base (half-width 3) through
  // the given point and its tip 5 pixels away. Its grey pixels (the
  // connector's own legs and the neighbouring arrowhead left aside) lie
  // within the triangle's box and reach across it in both directions.
  struct TArrow {
    const char* Name;
    ui::TRect Box;  // the triangle's corners' box, inclusive
  };
  // Left arrows at nearest(0.25 · 250) − 5 = 62 − 5 (a half to the even
  // neighbour), nearest(125) − 5 and nearest(187.5) − 5 = 188 − 5.
  const TArrow arrows[] = {
      {"right at (xR - 5, yA)", {233, 47, 238, 53}},  {"down at (xR, yM - 5)", {235, 73, 241, 78}},
      {"left at the quarter", {52, 75, 57, 81}},      {"left at the half", {115, 75, 120, 81}},
      {"left at three quarters", {178, 75, 183, 81}}, {"down at (xL, yB - 5)", {9, 125, 15, 130}},
      {"right at (15, yB)", {15, 127, 20, 133}},
  };
  auto onLegs = [](int x, int y) {
    return (y == 50 && x >= 230 && x <= 238) || (x == 238 && y >= 50 && y <= 78) || (y == 78 && x >= 12 && x <= 238) ||
           (x == 12 && y >= 78 && y <= 130) || (y == 130 && x >= 12 && x <= 20);
  };
  auto inBox = [](const ui::TRect& r, int x, int y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; };
  for (const TArrow& a : arrows) {
    int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
    for (int y = a.Box.Top - 3; y <= a.Box.Bottom + 3; ++y)
      for (int x = a.Box.Left - 3; x <= a.Box.Right + 3; ++x) {
        if (x < 0 || y < 0 || x >= 250 || y >= 200 || onLegs(x, y)) continue;
        bool other = false;
        for (const TArrow& o : arrows) other = other || (&o != &a && inBox(o.Box, x, y));
        if (other || At(*b, x, y) != kGrey) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    EXPECT_GE(x0, a.Box.Left) << a.Name;
    EXPECT_LE(x1, a.Box.Right) << a.Name;
    EXPECT_GE(y0, a.Box.Top) << a.Name;
    EXPECT_LE(y1, a.Box.Bottom) << a.Name;
    // Along the direction at least 4 of the 5 pixels, across at least 5 of 7.
    const bool across = a.Box.Width() > a.Box.Height();
    EXPECT_GE(x1 - x0 + 1, across ? 5 : 4) << a.Name;
    EXPECT_GE(y1 - y0 + 1, across ? 4 : 5) << a.Name;
  }
  // The dotted legs: along yM between the arrows some pixels are grey and
  // some white; the vertical legs at xR (50..78) and xL (78..130) likewise.
  auto mixed = [&](std::vector<ui::TPoint> pts) {
    int grey = 0, white = 0;
    for (auto p : pts) {
      const ui::TColor c = At(*b, p.X, p.Y);
      grey += c == kGrey;
      white += c == ui::clWhite;
    }
    return grey > 0 && white > 0 && grey + white == int(pts.size());
  };
  std::vector<ui::TPoint> along, right, left;
  for (int x = 60; x <= 110; ++x) along.push_back({x, 78});
  for (int y = 55; y <= 70; ++y) right.push_back({238, y});
  for (int y = 82; y <= 122; ++y) left.push_back({12, y});
  EXPECT_TRUE(mixed(along));
  EXPECT_TRUE(mixed(right));
  EXPECT_TRUE(mixed(left));
  // Nothing of the connector one pixel beside its legs.
  EXPECT_EQ(CountOf(*b, kGrey, ui::Rect(60, 70, 110, 77)), 0);
  EXPECT_EQ(CountOf(*b, kGrey, ui::Rect(60, 79, 110, 86)), 0);
  EXPECT_EQ(CountOf(*b, kGrey, ui::Rect(239, 55, 250, 71)), 0);
  EXPECT_EQ(CountOf(*b, kGrey, ui::Rect(0, 82, 11, 123)), 0);
}

// The whole picture of three 100-pixel parts on 250 × 200 against a
// reference set pixel by pixel from the layout rules (lines of width 1 leave
// their last point out; the dotted pattern is 3 on, 3 off from the first
// pixel on, continuing over the corners). The number texts and the
// arrowheads (filled by the rasteriser) are left out of the comparison.
TEST_F(Schematic, ThePictureMatchesAReferenceSetPixelByPixel) {
  TDrillstring s;
  for (int i = 0; i < 3; ++i) AddPart(s);
  const int W = 250, H = 200;
  int h = H;
  auto b = GetSchematicPicture(s, W, h);
  ASSERT_EQ(h, 160);
  std::vector<ui::TColor> ref(size_t(W * H), ui::clWhite);
  std::vector<bool> skip(size_t(W * H), false);
  auto set = [&](int x, int y, ui::TColor c) { ref[size_t(y * W + x)] = c; };
  auto leaveOut = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y <= std::min(H - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(W - 1, x1); ++x) skip[size_t(y * W + x)] = true;
  };
  // Rows: centre 50 and 130; parts at x = 20, 120 (row 0) and 20 (row 1).
  struct TPlaced {
    int X, Centre;
  };
  for (int centre : {50, 130})
    for (int y = centre - 24; y < centre - 20; ++y) set(20, y, kGrey);  // the row's start tick
  for (TPlaced p : {TPlaced{20, 50}, TPlaced{120, 50}, TPlaced{20, 130}}) {
    for (int y = p.Centre - 15; y < p.Centre + 15; ++y)
      for (int x = p.X; x < p.X + 100; ++x) set(x, y, kPart);
    const int dim = p.Centre - 28;
    for (int x = p.X; x < p.X + 100; ++x) set(x, dim, kGrey);
    for (int y = dim; y < dim + 4; ++y) {
      set(p.X, y, kGrey);
      set(p.X + 100, y, kGrey);
    }
    leaveOut(p.X + 50 - 15, p.Centre - 40 - 10, p.X + 50 + 15, p.Centre - 40 + 10);  // the number
  }
  // The connector: xR = 238, xL = 12, yA = 50, yM = 78, yB = 130.
  const std::vector<ui::TPoint> path = {{230, 50}, {238, 50}, {238, 78}, {12, 78}, {12, 130}, {20, 130}};
  int k = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    ui::TPoint a = path[i - 1], e = path[i];
    const int dx = (e.X > a.X) - (e.X < a.X), dy = (e.Y > a.Y) - (e.Y < a.Y);
    for (ui::TPoint q = a; !(q == e); q = {q.X + dx, q.Y + dy}, ++k)
      if (k % 6 < 3) set(q.X, q.Y, kGrey);
  }
  for (ui::TRect r : {ui::TRect{233, 47, 238, 53}, ui::TRect{235, 73, 241, 78}, ui::TRect{52, 75, 57, 81},
                      ui::TRect{115, 75, 120, 81}, ui::TRect{178, 75, 183, 81}, ui::TRect{9, 125, 15, 130},
                      ui::TRect{15, 127, 20, 133}})
    leaveOut(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
  int compared = 0, differing = 0;
  std::string first;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (skip[size_t(y * W + x)]) continue;
      ++compared;
      if (At(*b, x, y) != ref[size_t(y * W + x)]) {
        if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
  EXPECT_EQ(differing, 0) << "first at " << first;
  EXPECT_GT(compared, W * H * 9 / 10);
}

TEST_F(Schematic, RowsThatRunOutReturnOneRowMore) {
  TDrillstring s;
  for (int i = 0; i < 3; ++i) AddPart(s);
  struct TCase {
    int Height;  // requested
    int Used;    // returned
  };
  const TCase cases[] = {{80, 160}, {159, 160}, {50, 80}, {0, 80}, {240, 160}};
  for (const TCase& c : cases) {
    int h = c.Height;
    auto b = GetSchematicPicture(s, 250, h);
    EXPECT_EQ(h, c.Used) << c.Height;
    EXPECT_EQ(b->Height(), c.Height);
    if (c.Height >= 80) {
      // Row 0 holds parts 1 and 2.
      EXPECT_TRUE(Row(*b, 50, 20, 219, kPart)) << c.Height;
    } else {
      EXPECT_EQ(CountOf(*b, ui::clWhite, ui::Rect(0, 0, 250, c.Height)), 250 * c.Height) << c.Height;
    }
    if (c.Height < 160) {
      // No second row and no connector.
      EXPECT_EQ(CountOf(*b, kGrey, ui::Rect(225, 45, 250, std::min(c.Height, 80))), 0) << c.Height;
    }
  }
}

// A part whose horizontal picture has not been resolved shows only its
// number; the drawing resolves it, and the next drawing shows the picture.
TEST_F(Schematic, AnUnresolvedPictureShowsOnlyTheNumberUntilTheNextDrawing) {
  TDrillstring s;
  AddPart(s, false);
  AddPart(s, true);
  int h = 80;
  auto b = GetSchematicPicture(s, 400, h);
  EXPECT_EQ(h, 80);
  // Part 1 takes no width: part 2's picture starts at x = 20.
  EXPECT_TRUE(Row(*b, 50, 20, 119, kPart));
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(0, 0, 400, 80)), 100 * 30);
  EXPECT_GT(CountOf(*b, ui::clBlue, ui::Rect(5, 0, 35, 21)), 0);  // number 1 at x = 20
  EXPECT_EQ(s.Parts(0)->SingularImage_H_Index, 0);
  h = 80;
  b = GetSchematicPicture(s, 400, h);
  EXPECT_TRUE(Row(*b, 50, 20, 219, kPart));
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(0, 0, 400, 80)), 2 * 100 * 30);
}

// A picture as wide as the canvas never fits: the rows run out, nothing is
// drawn but the start ticks, and the height says one row more.
TEST_F(Schematic, APictureWiderThanTheCanvasLeavesEveryRowEmpty) {
  TDrillstring s;
  AddPart(s);
  int h = 160;
  auto b = GetSchematicPicture(s, 120, h);  // 20 + 100 reaches 120
  EXPECT_EQ(h, 240);
  EXPECT_EQ(CountOf(*b, kPart, ui::Rect(0, 0, 120, 160)), 0);
  EXPECT_TRUE(Column(*b, 20, 26, 29, kGrey));
}

}  // namespace
}  // namespace zq::modules::drillstring
