// Flood fills of image canvases and the hatched brushes.
#include <gtest/gtest.h>

#include <QImage>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/Graphics.h"

using namespace zq::ui;

namespace {
TBitmap Filled(int W, int H, TColor C) {
  TBitmap b(W, H);
  b.Canvas().Brush.Color = C;
  b.Canvas().FillRect(Rect(0, 0, W, H));
  return b;
}

std::string Row(TBitmap& B, int Y, int X0, int X1, TColor C) {
  std::string s;
  for (int x = X0; x < X1; ++x) s += B.Canvas().Pixel(x, Y) == C ? '#' : '.';
  return s;
}

// Breadth-first reference: the pixels 4-connected to the seed for which
// Inside holds.
std::vector<std::vector<bool>> Reference(int W, int H, int X, int Y, const std::vector<std::vector<bool>>& Inside) {
  std::vector<std::vector<bool>> r(H, std::vector<bool>(W, false));
  if (!Inside[Y][X]) return r;
  std::deque<std::pair<int, int>> q{{X, Y}};
  r[Y][X] = true;
  while (!q.empty()) {
    auto [x, y] = q.front();
    q.pop_front();
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int u = x + dx[k], v = y + dy[k];
      if (u < 0 || v < 0 || u >= W || v >= H || r[v][u] || !Inside[v][u]) continue;
      r[v][u] = true;
      q.push_back({u, v});
    }
  }
  return r;
}
}  // namespace

TEST(FloodFill, StopsAtTheBorderColourInsideARing) {
  TBitmap b = Filled(20, 12, clWhite);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlack;
  c.Brush.Style = bsClear;
  c.Rectangle(2, 2, 12, 10);  // outline over columns 2..11, rows 2..9
  c.Brush.Style = bsSolid;
  c.Brush.Color = clRed;
  c.FloodFill(5, 5, clBlack, fsBorder);
  EXPECT_EQ(Row(b, 1, 0, 14, clRed), "..............");
  EXPECT_EQ(Row(b, 2, 0, 14, clBlack), "..##########..");
  for (int y = 3; y <= 8; ++y) EXPECT_EQ(Row(b, y, 0, 14, clRed), "...########...") << y;
  EXPECT_EQ(Row(b, 9, 0, 14, clBlack), "..##########..");
  // A seed on the border, or outside the surface, fills nothing.
  c.Brush.Color = clLime;
  c.FloodFill(2, 5, clBlack, fsBorder);
  c.FloodFill(-1, 5, clBlack, fsBorder);
  c.FloodFill(20, 5, clBlack, fsBorder);
  EXPECT_EQ(Row(b, 5, 0, 20, clLime), "....................");
}

TEST(FloodFill, WithoutABorderFillsTheWholeSurfaceAndOnlyIt) {
  TBitmap b = Filled(31, 17, clWhite);
  b.Canvas().Brush.Color = clNavy;
  b.Canvas().FloodFill(30, 16, clBlack, fsBorder);
  for (int y = 0; y < 17; ++y) EXPECT_EQ(Row(b, y, 0, 31, clNavy), std::string(31, '#')) << y;
}

TEST(FloodFill, DoesNotPassDiagonalGaps) {
  // A diagonal of border pixels separates the two triangles for a
  // 4-connected fill.
  TBitmap b = Filled(10, 10, clWhite);
  TCanvas& c = b.Canvas();
  for (int k = 0; k < 10; ++k) c.SetPixel(k, k, clBlack);
  c.Brush.Color = clRed;
  c.FloodFill(0, 9, clBlack, fsBorder);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const TColor want = x == y ? clBlack : (x < y ? clRed : clWhite);
      EXPECT_EQ(c.Pixel(x, y), want) << x << "," << y;
    }
}

TEST(FloodFill, MatchesABreadthFirstReferenceOnRandomMazes) {
  std::mt19937 rng(7);
  // Dense small mazes, then wide sparse ones whose long runs are taken in
  // blocks of pixels.
  for (int round = 0; round < 70; ++round) {
    const bool wide = round >= 40;
    const int w = wide ? 40 + int(rng() % 120) : 5 + int(rng() % 40), h = 5 + int(rng() % 30);
    const bool surface = round % 2 == 1;
    TBitmap b = Filled(w, h, clWhite);
    TCanvas& c = b.Canvas();
    std::vector<std::vector<bool>> inside(h, std::vector<bool>(w));
    const unsigned density = wide ? 1 + rng() % 12 : 30 + rng() % 30;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool wall = rng() % 100 < density;
        // The fill's kind: not the border colour, or the surface colour.
        if (wall) c.SetPixel(x, y, clGray);
        inside[y][x] = surface ? wall : !wall;
      }
    const int sx = int(rng() % w), sy = int(rng() % h);
    const auto want = Reference(w, h, sx, sy, inside);
    // A fill colour equal to the border colour must still end.
    c.Brush.Color = round % 5 == 0 ? clGray : clRed;
    c.FloodFill(sx, sy, clGray, surface ? fsSurface : fsBorder);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColor before = (surface ? inside[y][x] : !inside[y][x]) ? clGray : clWhite;
        ASSERT_EQ(c.Pixel(x, y), want[y][x] ? c.Brush.Color : before)
            << "round " << round << " at " << x << "," << y << " seed " << sx << "," << sy;
        // A picture without alpha keeps 255 there everywhere.
        ASSERT_EQ(qAlpha(b.Image().pixel(x, y)), 255) << "round " << round << " at " << x << "," << y;
      }
  }
}

// A picture with its own alpha keeps it outside the fill, and where a
// hatched brush leaves a pixel of the filled region as it was.
TEST(FloodFill, APictureWithAlphaKeepsItOutsideTheFill) {
  for (TBrushStyle style : {bsSolid, bsCross}) {
    TBitmap b = Filled(20, 12, clWhite);
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlack;
    c.Brush.Style = bsClear;
    c.Rectangle(0, 0, 10, 12);
    c.Flush();
    b.Image() = b.Image().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x)
        b.Image().setPixel(x, y, (b.Image().pixel(x, y) & 0x00FFFFFFu) | (uint32_t(100 + x) << 24));
    c.Brush.Style = style;
    c.Brush.Color = clBlue;
    c.FloodFill(4, 4, clBlack, fsBorder);
    EXPECT_EQ(b.Image().format(), QImage::Format_ARGB32);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const QRgb p = b.Image().pixel(x, y);
        const bool inside = x >= 1 && x <= 8 && y >= 1 && y <= 10;
        const bool covered = inside && (style == bsSolid || x % 8 == 0 || y % 8 == 0);
        EXPECT_EQ(qAlpha(p), covered ? 255 : 100 + x) << x << "," << y;
        EXPECT_EQ(p & 0x00FFFFFFu, covered ? 0x0000FFu : inside ? 0xFFFFFFu : (p & 0x00FFFFFFu)) << x << "," << y;
      }
  }
}

TEST(FloodFill, AHatchedBrushSetsOnlyItsPatternAndClearFillsNothing) {
  TBitmap b = Filled(16, 16, clWhite);
  TCanvas& c = b.Canvas();
  c.Brush.Style = bsCross;
  c.Brush.Color = clBlue;
  c.FloodFill(3, 3, clBlack, fsBorder);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(c.Pixel(x, y), (x % 8 == 0 || y % 8 == 0) ? clBlue : clWhite) << x << "," << y;
  c.Brush.Style = bsClear;
  c.Brush.Color = clRed;
  c.FloodFill(3, 3, clBlack, fsBorder);
  EXPECT_EQ(Row(b, 3, 0, 16, clRed), std::string(16, '.'));
}

// The first four rows of each style's 8 × 8 tile, as drawn from the origin.
struct HatchCase {
  TBrushStyle style;
  const char* rows[4];
};

class Hatches : public ::testing::TestWithParam<HatchCase> {};

TEST_P(Hatches, RectanglesEllipsesAndPolygonsUseTheTile) {
  const HatchCase& hc = GetParam();
  // A filled rectangle: the tile inside, the outline in the pen's colour.
  TBitmap b = Filled(18, 18, clWhite);
  TCanvas& c = b.Canvas();
  c.Brush.Style = hc.style;
  c.Brush.Color = clGreen;
  c.FillRect(Rect(0, 0, 16, 16));
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(Row(b, y, 0, 8, clGreen), hc.rows[y]) << "row " << y;
    EXPECT_EQ(Row(b, y + 8, 8, 16, clGreen), hc.rows[y]) << "row " << y + 8;
  }
  EXPECT_EQ(Row(b, 16, 0, 18, clGreen), std::string(18, '.'));

  for (int shape = 0; shape < 3; ++shape) {
    TBitmap d = Filled(40, 40, clWhite);
    TCanvas& e = d.Canvas();
    e.Pen.Color = clBlack;
    e.Brush.Style = hc.style;
    e.Brush.Color = clGreen;
    if (shape == 0) e.Rectangle(4, 4, 36, 36);
    else if (shape == 1) e.Ellipse(0, 0, 40, 40);
    else e.Polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}});
    // Well inside the outline every pixel is the tile's or the background
    // (tiles fixed to the surface: rows 16..19 and 24..27 are tile rows 0..3).
    for (int y : {16, 17, 18, 19, 24, 25, 26, 27})
      for (int x = 12; x < 28; ++x) {
        const bool tile = hc.rows[y % 8][x % 8] == '#';
        EXPECT_EQ(e.Pixel(x, y), tile ? clGreen : clWhite) << "shape " << shape << " at " << x << "," << y;
        EXPECT_EQ(BrushCoversPixel(hc.style, x, y), tile) << x << "," << y;
      }
    // The outline is the pen's.
    EXPECT_EQ(e.Pixel(20, shape == 1 ? 0 : 4), clBlack) << shape;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, Hatches,
    ::testing::Values(HatchCase{bsSolid, {"########", "########", "########", "########"}},
                      HatchCase{bsHorizontal, {"########", "........", "........", "........"}},
                      HatchCase{bsVertical, {"#.......", "#.......", "#.......", "#......."}},
                      HatchCase{bsFDiagonal, {"#.......", ".#......", "..#.....", "...#...."}},
                      HatchCase{bsBDiagonal, {"#.......", ".......#", "......#.", ".....#.."}},
                      HatchCase{bsCross, {"########", "#.......", "#.......", "#......."}},
                      HatchCase{bsDiagCross, {"#.......", ".#.....#", "..#...#.", "...#.#.."}}));

TEST(Hatches, AClearBrushLeavesTheInside) {
  TBitmap b = Filled(20, 20, clWhite);
  TCanvas& c = b.Canvas();
  c.Brush.Style = bsClear;
  c.Pen.Color = clBlack;
  c.Rectangle(2, 2, 18, 18);
  c.FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(Row(b, 10, 0, 20, clBlack), "..#..............#..");
  EXPECT_EQ(Row(b, 10, 0, 20, clWhite), "##.##############.##");
}
