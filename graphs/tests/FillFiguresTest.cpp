// Fill figures in axis units and figures of constant pixel size, drawn on
// pictures of a known plot geometry.
#include <gtest/gtest.h>

#include <climits>

#include "graphs/gradient/FillFigures.h"

using namespace zq::graphs;
using namespace zq::ui;

namespace {
TBitmap White(int W, int H) {
  TBitmap b(W, H);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FillRect(Rect(0, 0, W, H));
  return b;
}
TGradientPlot Plot(int W, int H, int L, int T, double X0, double X1, double Y0, double Y1) {
  TGradientPlot p;
  p.W = W;
  p.H = H;
  p.OfsLeft = L;
  p.OfsTop = T;
  p.XMin = X0;
  p.XMax = X1;
  p.YMin = Y0;
  p.YMax = Y1;
  return p;
}
// The box of the pixels that are not white: left, top, right, bottom
// (inclusive); all INT_MIN when there are none.
TRect Ink(TBitmap& B) {
  TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.Canvas().Pixel(x, y) != clWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  if (r.Left == INT_MAX) return {INT_MIN, INT_MIN, INT_MIN, INT_MIN};
  return r;
}
}  // namespace

TEST(FillFigures, ACircleOfRadiusOneIsA200By100Ellipse) {
  // 100 px per unit across, 50 down.
  TBitmap b = White(400, 200);
  TFillCircle c(nullptr);
  c.Init(2, 2, 1, clBlack, clLime, 1);
  b.Canvas().Brush.Color = clYellow;
  c.DrawEx(b.Canvas(), Plot(400, 200, 0, 0, 0, 4, 0, 4));
  EXPECT_EQ(Ink(b), (TRect{100, 50, 299, 149}));
  for (int y = 0; y < 200; y += 3)
    for (int x = 0; x < 400; x += 3) {
      const double u = (x + 0.5 - 200) / 100, v = (y + 0.5 - 100) / 50, q = u * u + v * v;
      const TColor got = b.Canvas().Pixel(x, y);
      if (q < 0.9) ASSERT_EQ(got, clLime) << x << "," << y;
      if (q > 1.1) ASSERT_EQ(got, clWhite) << x << "," << y;
      ASSERT_TRUE(got == clLime || got == clBlack || got == clWhite) << x << "," << y;
    }
  // The canvas's brush comes back.
  EXPECT_EQ(b.Canvas().Brush.Color, clYellow);
  // Radius 0 or invisible: nothing.
  TBitmap e = White(400, 200);
  c.Radius = 0;
  c.DrawEx(e.Canvas(), Plot(400, 200, 0, 0, 0, 4, 0, 4));
  c.Radius = 1;
  c.SetVisible(false);
  c.DrawEx(e.Canvas(), Plot(400, 200, 0, 0, 0, 4, 0, 4));
  EXPECT_EQ(Ink(e).Left, INT_MIN);
}

TEST(FillFigures, BarsAreClippedToThePlotAndWidenTheFullView) {
  TFillBar bar(nullptr);
  bar.Init(-1, 1, 3, 5, clBlack, clBlue, 1, bsSolid);
  EXPECT_EQ(bar.Top, 5.f);
  EXPECT_EQ(bar.Bottom, 1.f);
  double x0 = 0, x1 = 2, y0 = 0, y1 = 2;
  bool sx = false, sy = false;
  bar.GetFullView(x0, x1, y0, y1, sx, sy);
  EXPECT_EQ(x0, -1);
  EXPECT_EQ(x1, 3);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, 5);
  EXPECT_TRUE(sx && sy);

  // Plot 100 × 80 at (10, 10), 10 px per unit both ways: the bar reaches
  // past the left edge, so it spans columns 10..39 and rows 40..79.
  TBitmap b = White(130, 110);
  bar.DrawEx(b.Canvas(), Plot(100, 80, 10, 10, 0, 10, 0, 8));
  EXPECT_EQ(Ink(b), (TRect{10, 40, 39, 79}));
  EXPECT_EQ(b.Canvas().Pixel(20, 60), clBlue);
  bar.Init(0, 10, 5, 2, clBlack, clBlue, 1, bsSolid);  // to the top
  TBitmap t = White(130, 110);
  bar.DrawEx(t.Canvas(), Plot(100, 80, 10, 10, 0, 10, 0, 8));
  EXPECT_EQ(Ink(t), (TRect{10, 10, 59, 69}));
  bar.Init(-5, 1, -2, 5, clBlack, clBlue, 1, bsSolid);  // wholly left
  TBitmap n = White(130, 110);
  bar.DrawEx(n.Canvas(), Plot(100, 80, 10, 10, 0, 10, 0, 8));
  EXPECT_EQ(Ink(n).Left, INT_MIN);
}

TEST(FillFigures, PolygonsAndPipes) {
  TFillPoly poly(nullptr);
  // Three x but two y: the polygon has two vertices' worth of points.
  poly.Init({0, 4, 4}, {0, 0}, clBlack, clRed, 1, bsSolid);
  EXPECT_EQ(poly.NPoints(), 3);
  TBitmap b = White(60, 60);
  poly.DrawEx(b.Canvas(), Plot(40, 40, 10, 10, 0, 4, 0, 4));
  EXPECT_EQ(poly.Points.size(), 2u);
  poly.Init({0, 4, 4}, {0, 0, 4}, clBlack, clRed, 1, bsSolid);
  TBitmap t = White(60, 60);
  poly.DrawEx(t.Canvas(), Plot(40, 40, 10, 10, 0, 4, 0, 4));
  EXPECT_EQ(t.Canvas().Pixel(45, 40), clRed);  // inside the lower-right triangle
  EXPECT_EQ(t.Canvas().Pixel(20, 20), clWhite);
  poly.SetNPoints(5);
  EXPECT_EQ(poly.YArray.size(), 5u);
  EXPECT_EQ(poly.Points.size(), 5u);
  poly.ClearArrays();
  EXPECT_EQ(poly.NPoints(), 0);

  // A ring of radii 1 and 2 at 10 px per unit: filled between the outlines,
  // the hole and the outside left white.
  TFillPipe pipe(nullptr);
  pipe.Init(3, 3, 2, 1, clBlack, clGreen, 1, bsSolid);
  TBitmap p = White(60, 60);
  pipe.DrawEx(p.Canvas(), Plot(60, 60, 0, 0, 0, 6, 0, 6));
  EXPECT_EQ(p.Canvas().Pixel(30, 30), clWhite);
  EXPECT_EQ(p.Canvas().Pixel(45, 30), clGreen);
  EXPECT_EQ(p.Canvas().Pixel(30, 15), clGreen);
  EXPECT_EQ(p.Canvas().Pixel(2, 2), clWhite);
  // A ring one pixel thin: no seed lies inside it, and nothing outside fills.
  pipe.Init(3, 3, 1.0f, 0.95f, clBlack, clGreen, 1, bsSolid);
  TBitmap q = White(60, 60);
  pipe.DrawEx(q.Canvas(), Plot(60, 60, 0, 0, 0, 6, 0, 6));
  EXPECT_EQ(q.Canvas().Pixel(30, 30), clWhite);
  EXPECT_EQ(q.Canvas().Pixel(2, 2), clWhite);

  EXPECT_EQ(MakeFillFigure(7, nullptr), nullptr);
  EXPECT_EQ(MakeFillFigure(fftPipe, nullptr)->FillFigureType, fftPipe);
}

TEST(ConstantSizeFigures, ArrowSizedByTheOrdinateFactor) {
  TArrow a(nullptr);
  a.InitArrow(5, 4, 10, 10, clRed);
  a.SetEnableOrdFactor(true);
  EXPECT_FLOAT_EQ(a.OrdFactor(), 0.4f);
  // Plot 200 × 300 at (0, 0), axes 0..10 and 0..10: tip at (100, 180).
  TBitmap b = White(220, 320);
  a.DrawEx(b.Canvas(), Plot(200, 300, 0, 0, 0, 10, 0, 10));
  EXPECT_EQ(a.OrdPixSize, 120);
  EXPECT_EQ(a.AbsPixSize, 30);
  const TRect ink = Ink(b);
  // The wide pen strays a pixel about the outline: 30 across, 120 down.
  EXPECT_NEAR(ink.Left, 100 - 15, 1);
  EXPECT_NEAR(ink.Right, 100 + 15, 1);
  EXPECT_NEAR(ink.Top, 180, 1);
  EXPECT_NEAR(ink.Bottom, 180 + 120, 1);

  // A tip above the plot: the outline clamps to the top edge.
  a.SetEnableOrdFactor(false);
  a.InitArrow(5, 12, 30, 120, clRed);  // tip 60 px above
  TBitmap c = White(220, 320);
  a.DrawEx(c.Canvas(), Plot(200, 300, 0, 0, 0, 10, 0, 10));
  EXPECT_EQ(Ink(c).Top, 0);
  EXPECT_NEAR(Ink(c).Bottom, 60, 1);
  a.InitArrow(5, 40, 30, 120, clRed);  // wholly above
  TBitmap d = White(220, 320);
  a.DrawEx(d.Canvas(), Plot(200, 300, 0, 0, 0, 10, 0, 10));
  EXPECT_EQ(Ink(d).Left, INT_MIN);
}

TEST(ConstantSizeFigures, CircleMarkerAndAssign) {
  TCSCircle m(nullptr);
  m.InitCircle(5, 5, 7, clBlue);
  TBitmap b = White(120, 120);
  m.DrawEx(b.Canvas(), Plot(100, 100, 10, 10, 0, 10, 0, 10));
  EXPECT_EQ(Ink(b), (TRect{60 - 3, 60 - 3, 60 + 2, 60 + 2}));
  TCSCircle copy(nullptr);
  copy.Assign(&m);
  EXPECT_EQ(copy.PixSize, 7);
  EXPECT_EQ(copy.Color(), clBlue);
  TArrow arrow(nullptr);
  arrow.Assign(&m);  // colours only
  EXPECT_EQ(arrow.Color(), clBlue);
  EXPECT_EQ(arrow.AbsPixSize, 0);
}
