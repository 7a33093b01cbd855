// Axes, their ranges and steps, and the mapping between axis units and pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "graphs/base/CusGrWin.h"
#include "graphs/tests/TestWindow.h"

using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::Window;

TEST(GraphAxis, RangesAndTheirEnds) {
  auto w = Window(400, 200);
  TGraphAxis& a = *w->XAxis;
  EXPECT_EQ(a.Min(), 0);
  EXPECT_EQ(a.Max(), 1);
  a.SetRanges(0, 2, false);
  a.SetRanges(5, 5, false);
  EXPECT_EQ(a.Min(), 4);
  EXPECT_EQ(a.Max(), 6);
  a.SetRanges(3, 1, false);
  EXPECT_EQ(a.Min(), 1);
  EXPECT_EQ(a.Max(), 3);
  a.SetRanges(0, 1, false);
  a.SetMax(0);
  a.SetMin(1);
  EXPECT_EQ(a.Min(), 0);
  EXPECT_EQ(a.Max(), 1);
  a.SetMax(NAN);
  EXPECT_EQ(a.Max(), 1);
  a.Save();
  a.Move(2.5);
  EXPECT_EQ(a.Min(), 2.5);
  EXPECT_EQ(a.Max(), 3.5);
  a.Restore();
  EXPECT_EQ(a.Min(), 0);
  // With a NaN end there is no order: the ends are taken as they come.
  a.SetRanges(NAN, 7, false);
  EXPECT_EQ(a.Min(), 7);
  EXPECT_TRUE(std::isnan(a.Max()));
}

TEST(GraphAxis, ASpanNeverCollapses) {
  auto w = Window(400, 200);
  TGraphAxis& a = *w->XAxis;
  // Zooming in about a point again and again (the wheel's way) ends at a
  // span of a millionth of the magnitude (the round-off of values kept in
  // single precision), never at Min == Max.
  a.SetRanges(0.3, 1.3, false);
  for (int i = 0; i < 400; ++i) {
    const double c = 0.7, lo = c - (c - a.Min()) * 0.8, hi = c + (a.Max() - c) * 0.8;
    a.SetRanges(lo, hi, false);
    ASSERT_LT(a.Min(), a.Max()) << i;
  }
  EXPECT_GE(a.Delta(), 0.7 * 1e-6 * 0.999);
  EXPECT_LE(a.Delta(), 0.7 * 1e-6 * 1.001);
  EXPECT_NEAR(a.Min() / 2 + a.Max() / 2, 0.7, 1e-12);
  double step = 0;
  int e = 0;
  bool autoStep = true;
  a.CalcStep(autoStep, 0.1, 370, a.Delta(), step, e);
  EXPECT_GT(step, 0);
  EXPECT_LT(step, a.Delta());
  int x = 0, y = 0;
  w->RealToScreen(0.7, 0.5, x, y);
  EXPECT_NEAR(x, 30 + 355 / 2, 1);
  // Equal ends on an axis without span, and about zero.
  a.SetRanges(0, 1e-310, false);
  EXPECT_LT(a.Min(), a.Max());
  EXPECT_NEAR(a.Delta(), 1e-300, 1e-310);
  a.SetRanges(1e6, 1e6, false);
  EXPECT_NEAR(a.Delta(), 1, 1e-6);
  // SetMax keeps the same floor.
  a.SetRanges(5, 6, false);
  a.SetMax(5 + 1e-15);
  EXPECT_GE(a.Delta(), 5e-6 * 0.999);
  // Float round-off of a value of 0.25 (a few units in its last place) is
  // no swing: the span is a millionth of the value; a real swing of a
  // thousandth is kept as it is.
  a.SetRanges(0.25f - 3 * 1.49e-8, 0.25f + 3 * 1.49e-8, false);
  EXPECT_NEAR(a.Delta(), 0.25e-6, 1e-12);
  a.SetRanges(0.25, 0.25025, false);
  EXPECT_DOUBLE_EQ(a.Max() - a.Min(), 0.25025 - 0.25);
  // A window's own least span holds about zero.
  w->MinimumSpan = 1e-9;
  a.SetRanges(-1e-11, 1e-11, false);
  EXPECT_NEAR(a.Min(), -0.5e-9, 1e-15);
  EXPECT_NEAR(a.Max(), 0.5e-9, 1e-15);
  w->MinimumSpan = 0;
  a.SetRanges(-1e-11, 1e-11, false);
  EXPECT_DOUBLE_EQ(a.Max(), 1e-11);
}

TEST(GraphAxis, TickSteps) {
  struct Case {
    double Min, Max;
    int Length;
    bool Log;
    double Step;
    int Exponent;
  };
  const Case cases[] = {
      {0, 1, 400, false, 0.2, 0},       // q = 40: s = 1
      {0, 1000, 400, false, 200, 3},    // normalised to 1 with shift 3
      {-3.7, 12.2, 483, false, 4, 1},   // t = 16, q = 30: s = 2
      {-3.7, 12.2, 755, false, 2, 1},   // q = 47: s = 1
      {-1, 1, 284, false, 1, 0},        // t = 20, q = 14: s = 5
      {-1, 1, 570, false, 0.4, 0},      // q = 28: s = 2
      {1e-6, 3e-6, 284, false, 1e-6, -6},
      {0, 1, 60, false, 2, 0},          // q = 6: s = 10
      {0, 1, 25, false, 4, 0},          // q = 2: s = 20
      {0, 1, 15, false, 2, 0},          // q = 1: s = t = 10
      {0, 4, 483, true, 2, 0},          // two decades
  };
  auto w = Window(400, 200);
  for (const Case& k : cases) {
    TGraphAxis& a = *w->XAxis;
    a.SetRanges(k.Min, k.Max, false);
    a.SetLogarithmicScale(k.Log);
    bool autoStep = true;
    double step = 0;
    int e = 99;
    a.CalcStep(autoStep, 0.1, k.Length, a.Delta(), step, e);
    EXPECT_NEAR(step, k.Step, k.Step * 1e-12) << k.Min << ".." << k.Max << " over " << k.Length;
    EXPECT_EQ(e, k.Exponent) << k.Min << ".." << k.Max;
  }
  TGraphAxis& a = *w->XAxis;
  a.SetLogarithmicScale(false);
  a.SetRanges(0, 1, false);
  double step;
  int e;
  // A manual step of 1000 ticks switches the automatic step on for good; one
  // of 100 ticks is kept.
  bool autoStep = false;
  a.CalcStep(autoStep, 0.001, 400, 1, step, e);
  EXPECT_TRUE(autoStep);
  EXPECT_NEAR(step, 0.2, 1e-15);
  autoStep = false;
  a.CalcStep(autoStep, 0.01, 400, 1, step, e);
  EXPECT_FALSE(autoStep);
  EXPECT_EQ(step, 0.01);
  autoStep = false;
  a.CalcStep(autoStep, -1, 400, 1, step, e);
  EXPECT_TRUE(autoStep);
  // No span to count: a fixed step, no endless normalising.
  for (double range : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    autoStep = true;
    a.CalcStep(autoStep, 0.1, 400, range, step, e);
    EXPECT_EQ(step, 0.1) << range;
  }
}

TEST(GraphAxis, SquareScalingFollowsThePaintBox) {
  auto w = Window(400, 200);
  ASSERT_EQ(w->PaintBox->Width(), 400);
  ASSERT_EQ(w->PaintBox->Height(), 200);
  w->YAxis->SetRanges(1, 3, false);
  w->SetSquare(true);
  w->XAxis->SetRanges(0, 10, true);
  EXPECT_DOUBLE_EQ(w->YAxis->Delta(), 5);
  EXPECT_DOUBLE_EQ(w->YAxis->Min() + w->YAxis->Delta() / 2, 2);
  w->YAxis->SetRanges(0, 10, true);
  EXPECT_DOUBLE_EQ(w->XAxis->Delta(), 20);
  EXPECT_DOUBLE_EQ(w->XAxis->Min(), -5);
}

TEST(GraphMapping, RealToScreenAndFarPoints) {
  auto w = Window(400, 200);  // plot 355 x 170 at (30, 15)
  w->XAxis->SetRanges(0, 10, false);
  w->YAxis->SetRanges(-1, 1, false);
  struct Case {
    double X, Y;
    int PX, PY;
  };
  const Case cases[] = {
      {0, 1, 30, 15}, {10, -1, 385, 185}, {5, 0, 30 + 178, 15 + 85},  // 177.5 rounds to 178
      {1, 0.5, 30 + 36, 15 + 42},                                       // 35.5 -> 36, 42.5 -> 42
  };
  for (const Case& k : cases) {
    int x = 0, y = 0;
    w->RealToScreen(k.X, k.Y, x, y);
    EXPECT_EQ(x, k.PX) << k.X;
    EXPECT_EQ(y, k.PY) << k.Y;
  }
  // A point 1e12 units away stays in range on the line from the plot's
  // top-left corner towards it.
  int x = 0, y = 0;
  w->RealToScreen(1e12, -3e11, x, y);
  const double dx = 1e12 * 35.5, dy = (1 + 3e11) * 85;
  EXPECT_NEAR(x - 30, 214748364.7, 1);
  EXPECT_NEAR(double(y - 15) / (x - 30), dy / dx, 1e-8);
  w->RealToScreen(NAN, INFINITY, x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 15 - 214748365);
  w->RealToScreen(-INFINITY, 1e308, x, y);
  EXPECT_LT(x, 0);
  EXPECT_LT(y, 0);
}

TEST(GraphMapping, ClientToRealSnapsOneDecadeBelowAPixel) {
  auto w = Window(145, 130);  // plot 100 x 100
  w->YAxis->SetRanges(-1, 1, false);
  double x, y;
  w->CoordFromClientToReal(30, 15, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);
  for (int px = 30; px <= 130; px += 7) {
    w->CoordFromClientToReal(px, 40, x, y);
    EXPECT_NEAR(x, (px - 30) * 0.01, 1e-12);
    EXPECT_NEAR(x * 1000, std::round(x * 1000), 1e-9) << px;
    EXPECT_NEAR(y, 1 - 25 * 0.02, 1e-12);
  }
  // A plot without height: the origin, no fault.
  w->SetOfsTop(65);
  w->SetOfsBottom(65);
  w->CoordFromClientToReal(50, 50, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(GraphMapping, ClippingToTheDrawnPlot) {
  auto w = Window(200, 130);
  TBitmap b(200, 130);
  w->DrawGraphs(&b.Canvas(), 130, 200, true);  // plot (30, 15)-(185, 115)
  struct Case {
    int X1, X2, Y1, Y2;
    bool Visible;
    int CX1, CX2, CY1, CY2;
  };
  const Case cases[] = {
      {0, 20, 50, 60, false, 0, 20, 50, 60},         // wholly left
      {190, 250, 50, 60, false, 190, 250, 50, 60},   // wholly right
      {40, 60, 0, 10, false, 40, 60, 0, 10},         // above
      {40, 60, 50, 60, true, 40, 60, 50, 60},        // inside
      {200, 10, 50, 50, true, 185, 30, 50, 50},      // right to left, order kept
      {100, 100, 200, 0, true, 100, 100, 115, 15},   // bottom to top
      {10, 190, 5, 125, true, 30, 175, 18, 115},     // in on the left, out at the bottom
  };
  for (const Case& k : cases) {
    int x1 = k.X1, x2 = k.X2, y1 = k.Y1, y2 = k.Y2;
    EXPECT_EQ(w->ClippingLineEx(x1, x2, y1, y2), k.Visible) << k.X1 << "," << k.Y1;
    EXPECT_EQ(x1, k.CX1);
    EXPECT_EQ(x2, k.CX2);
    EXPECT_EQ(y1, k.CY1);
    EXPECT_EQ(y2, k.CY2);
  }
}

TEST(GraphMapping, PointAgainstThePlotRectangle) {
  const TRect r{30, 15, 385, 185};
  TPointVsRectangleSide side = sdLeft;
  EXPECT_EQ(PointVsRectangle(100, 100, r, 1, side), 0);
  EXPECT_EQ(side, sdNone);
  EXPECT_EQ(PointVsRectangle(30, 15, r, 1, side), 1);
  EXPECT_EQ(side, sdTop);
  EXPECT_EQ(PointVsRectangle(29, 100, r, 1, side), 1);
  EXPECT_EQ(side, sdLeft);
  EXPECT_EQ(PointVsRectangle(386, 100, r, 1, side), 1);
  EXPECT_EQ(side, sdRight);
  EXPECT_EQ(PointVsRectangle(385, 185, r, 1, side), 1);
  EXPECT_EQ(side, sdBottom);
  EXPECT_EQ(PointVsRectangle(31, 100, r, 1, side), 1);
  EXPECT_EQ(PointVsRectangle(28, 100, r, 1, side), 2);
  EXPECT_EQ(side, sdNone);
  EXPECT_EQ(PointVsRectangle(100, 187, r, 1, side), 2);
}

TEST(GraphMapping, ViewOfTheDataAndScales) {
  auto w = Window(145, 130);
  double x = 1, y = 2;
  w->DataToView(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  w->YAxis->SetRanges(2, 5, false);
  w->SetSpecialViewType(true);
  EXPECT_TRUE(w->InverseYAxis());
  EXPECT_EQ(w->YAxis->Min(), -5);
  EXPECT_EQ(w->YAxis->Max(), -2);
  w->SetInverseYAxis(true);
  EXPECT_EQ(w->YAxis->Min(), -5);
  w->DataToView(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, -1);
  EXPECT_DOUBLE_EQ(w->ScaleX(), 100);
  EXPECT_DOUBLE_EQ(w->ScaleY(), 100.0 / 3);
}

TEST(GraphMapping, ScaleHistory) {
  auto w = Window(400, 200);
  std::vector<std::pair<double, double>> moves;
  w->fDoMoveOrZoom = [&](TZQCustomGraphs*, double a, double b, int flag) {
    EXPECT_EQ(flag, 1);
    moves.push_back({a, b});
  };
  EXPECT_FALSE(w->tbScaleBack->Enabled());
  EXPECT_FALSE(w->tbScaleForward->Enabled());
  for (int i = 0; i < 3; ++i) {
    w->XAxis->SetRanges(i, i + 1, false);
    w->AddCurrentScale();
  }
  EXPECT_TRUE(w->tbScaleBack->Enabled());
  w->tbScaleBackClick(nullptr);
  EXPECT_EQ(w->ActiveScaleIndex(), 1);
  EXPECT_EQ(w->XAxis->Min(), 1);
  EXPECT_TRUE(w->tbScaleForward->Enabled());
  // A new view goes in after the active one; the later ones stay.
  w->XAxis->SetRanges(10, 11, false);
  w->AddCurrentScale();
  EXPECT_EQ(w->ScaleCount(), 4);
  EXPECT_EQ(w->ActiveScaleIndex(), 2);
  EXPECT_EQ(w->Scales(2).XMin, 10);
  EXPECT_EQ(w->Scales(3).XMin, 2);
  w->tbScaleBackClick(nullptr);
  w->tbScaleBackClick(nullptr);
  EXPECT_EQ(w->ActiveScaleIndex(), 0);
  EXPECT_FALSE(w->tbScaleBack->Enabled());
  EXPECT_TRUE(w->tbScaleForward->Enabled());
  w->tbScaleForwardClick(nullptr);
  w->tbScaleForwardClick(nullptr);
  w->tbScaleForwardClick(nullptr);
  EXPECT_EQ(w->ActiveScaleIndex(), 3);
  EXPECT_FALSE(w->tbScaleForward->Enabled());
  ASSERT_EQ(moves.size(), 6u);
  EXPECT_EQ(moves.back(), (std::pair<double, double>{2, 3}));
}
