// Value labels, scale factors, the origin and the texts beside the plot; the
// buffer and the repair of ranges that are not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphs/base/CusGrWin.h"
#include "graphs/tests/TestWindow.h"

using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::Window;

namespace {
int R(double V) { return int(std::nearbyint(V)); }

// Label boxes: the margin colour is yellow, so a label is a run of yellow
// (background) and blue (text) pixels.
bool LabelPixel(TColor C) { return C == clYellow || C == clBlue; }

struct PixelRun {
  int First, Last;
};
std::vector<PixelRun> Runs(TCanvas& C, int Y, int X0, int X1) {
  std::vector<PixelRun> runs;
  for (int x = X0; x < X1; ++x) {
    if (!LabelPixel(C.Pixel(x, Y))) continue;
    if (!runs.empty() && runs.back().Last == x - 1)
      runs.back().Last = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

int Measure(const std::string& Text) {
  TBitmap b(1, 1);
  b.Canvas().Font.SetName("MS Sans Serif");
  b.Canvas().Font.SetSize(8);
  return b.Canvas().TextWidth(Text);
}
int TextHeight() {
  TBitmap b(1, 1);
  b.Canvas().Font.SetName("MS Sans Serif");
  b.Canvas().Font.SetSize(8);
  return b.Canvas().TextHeight("0");
}
}  // namespace

TEST(GraphLabels, XLabelsCentredOnTheirTicksWithoutOverlap) {
  struct Case {
    int W;
    double Min, Max, ManualStep;  // 0: the automatic step
    double Step;
  };
  const Case cases[] = {
      {528, 0.05, 0.95, 0, 0.2},
      {800, -3.7, 12.2, 0, 2},
      // A narrow plot with a fine manual step: labels that would come within
      // 5 pixels of the one before are skipped.
      {170, 0, 1, 0.1, 0.1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.W);
    auto w = Window(k.W, 314);
    w->SetOffsetColor(clYellow);
    w->XAxis->SetRanges(k.Min, k.Max, false);
    w->YAxis->SetRanges(-1, 1, false);
    w->YAxis->SetDrawLabels(false);
    if (k.ManualStep > 0) w->AutoStepX = false, w->ManualStepX = k.ManualStep;
    TBitmap b(k.W, 314);
    w->DrawGraphs(&b.Canvas(), 314, k.W, true);
    const int L = 30, PW = k.W - 45, ay = R(15 + 142 + 0.5);
    const double d = k.Max - k.Min;
    // The boxes the placement rule gives, those clear of the frame kept.
    struct Box {
      int Left, Right, Px;
    };
    std::vector<Box> boxes;
    int lastRight = -10000, ticks = 0;
    for (double v = R(k.Min / k.Step) * k.Step - k.Step; k.Max >= v - k.Step; v += k.Step) {
      const int px = L + R((v - k.Min) / d * PW);
      if (!(std::fabs(v / k.Step) > 0.5 && L <= px && px <= L + PW)) continue;
      ++ticks;
      char text[32];
      std::snprintf(text, sizeof text, "%.11g", v);
      const int tw = Measure(text), half = tw / 2;
      if (!(lastRight < px - half - 5)) continue;
      const int left = std::max(px - half, 0);
      lastRight = left + tw;
      if (left >= L + 2 && left + tw <= L + PW - 2) boxes.push_back({left, left + tw, px});
    }
    if (k.ManualStep > 0) EXPECT_LT(int(boxes.size()), ticks - 2);
    std::vector<PixelRun> runs = Runs(b.Canvas(), ay + 3 + TextHeight() / 2, L + 1, L + PW);
    std::erase_if(runs, [&](const PixelRun& r) { return r.First <= L + 1 || r.Last >= L + PW - 1; });
    // The "0" at the origin stands left of the Y axis; it is not an X label.
    const int ax = R(L - k.Min * PW / d);
    std::erase_if(runs, [&](const PixelRun& r) { return k.Min <= 0 && r.Last == ax - 4; });
    ASSERT_EQ(runs.size(), boxes.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].First, boxes[i].Left);
      EXPECT_EQ(runs[i].Last, boxes[i].Right - 1);
      EXPECT_LE(std::fabs((runs[i].First + runs[i].Last + 1) / 2.0 - boxes[i].Px), 1.0);
      if (i > 0) EXPECT_GT(runs[i].First, runs[i - 1].Last + 1);
    }
  }
}

TEST(GraphLabels, ScaleFactorsAndTheirExponents) {
  auto w = Window(528, 314);
  w->SetOffsetColor(clYellow);
  w->XAxis->SetRanges(0, 1000, false);
  w->YAxis->SetRanges(1e-6, 3e-6, false);
  TBitmap b(528, 314);
  TCanvas& c = b.Canvas();
  // Without the automatic scale the labels show the values themselves.
  w->DrawGraphs(&c, 314, 528, true);
  EXPECT_EQ(w->StatusBar->PanelText(2), "");
  w->AutoScaleX = w->AutoScaleY = true;
  w->DrawGraphs(&c, 314, 528, true);
  EXPECT_EQ(w->StatusBar->PanelText(2), "Ex=3");
  EXPECT_EQ(w->StatusBar->PanelText(3), "Ey=-6");
  const int L = 30, T = 15, PW = 483, PH = 284, h = TextHeight();
  const int ay = T + PH, ax = L;
  // X: "*10" ends 5 pixels plus the width of "*10", "3" and ", " before the
  // plot's right end, above the axis; the exponent sits half a text height
  // higher right after it.
  const int w10 = Measure("*10"), wAll = Measure("*103, ");
  const int left = L + PW - wAll - 5, top = ay - h - 3;
  EXPECT_TRUE(LabelPixel(c.Pixel(left, top + h / 2)));
  EXPECT_FALSE(LabelPixel(c.Pixel(left - 1, top + h / 2)));
  EXPECT_TRUE(LabelPixel(c.Pixel(left + w10 - 1, top + h - 1)));
  EXPECT_FALSE(LabelPixel(c.Pixel(left + w10 - 1, top + h)));
  const int etop = top - h / 2;
  EXPECT_TRUE(LabelPixel(c.Pixel(left + w10, etop)));
  EXPECT_FALSE(LabelPixel(c.Pixel(left + w10, etop - 1)));
  EXPECT_TRUE(LabelPixel(c.Pixel(left + w10 + Measure("3") - 1, etop)));
  EXPECT_FALSE(LabelPixel(c.Pixel(left + w10 + Measure("3"), etop)));
  // Y: "*10" at (ax + 10, T + 15), "-6" at (ax + 10 + its width, T + 11).
  EXPECT_TRUE(LabelPixel(c.Pixel(ax + 10, T + 15)));
  EXPECT_FALSE(LabelPixel(c.Pixel(ax + 9, T + 16)));
  EXPECT_FALSE(LabelPixel(c.Pixel(ax + 10, T + 14)));
  EXPECT_TRUE(LabelPixel(c.Pixel(ax + 10 + w10, T + 11)));
  EXPECT_FALSE(LabelPixel(c.Pixel(ax + 10 + w10, T + 10)));
  EXPECT_TRUE(LabelPixel(c.Pixel(ax + 10 + w10 + Measure("-6") - 1, T + 11)));
  // The labels are the values over 10^3 and 10^-6.
  EXPECT_EQ(w->DimMarkAbscissa(), "");

  // Without the factors nothing stands there; the panels still tell.
  w->ScaleFactors = false;
  w->DrawGraphs(&c, 314, 528, true);
  EXPECT_FALSE(LabelPixel(c.Pixel(left + 1, top + h / 2)));
  EXPECT_FALSE(LabelPixel(c.Pixel(ax + 11, T + 16)));
  EXPECT_EQ(w->StatusBar->PanelText(2), "Ex=3");
}

TEST(GraphLabels, APlotOfSixtyPixelsHasNoTicksOrLabels) {
  auto w = Window(105, 314);  // plot 60 wide
  w->SetOffsetColor(clYellow);
  w->XAxis->SetRanges(0, 1000, false);
  w->YAxis->SetRanges(-1, 1, false);
  TBitmap b(105, 314);
  TCanvas& c = b.Canvas();
  w->DrawGraphs(&c, 314, 105, true);
  const int ay = R(15 + 142 + 0.5), h = TextHeight();
  for (int x = 33; x < 89; ++x) {
    EXPECT_NE(c.Pixel(x, ay - 1), clBlack) << x;
    EXPECT_NE(c.Pixel(x, 40), clGray) << x;
    for (int y = ay + 1; y < ay + 3 + h; ++y) EXPECT_FALSE(LabelPixel(c.Pixel(x, y))) << x << "," << y;
  }
  EXPECT_EQ(w->StatusBar->PanelText(2), "");
}

// A left margin narrower than a Y label: the label starts at the window's
// edge and is drawn whole ("0.05", not its cut tail "05").
TEST(GraphLabels, YLabelWiderThanTheMarginIsWhole) {
  auto w = Window(528, 314);
  w->SetOffsetColor(clYellow);
  w->SetOfsLeft(20);
  w->XAxis->SetRanges(1, 2, false);
  w->XAxis->SetDrawLabels(false);
  w->YAxis->SetRanges(0, 0.2, false);
  w->AutoStepY = false, w->ManualStepY = 0.05;
  TBitmap b(528, 314);
  TCanvas& c = b.Canvas();
  w->DrawGraphs(&c, 314, 528, true);
  const int T = 15, PH = w->GetDrawPlotHeight(), h = TextHeight();
  ASSERT_GT(Measure("0.05") + 4, 20);  // the label cannot fit the margin
  // The blue (text) columns of the label at 0.05.
  const int py = T + R((0.2 - 0.05) / 0.2 * PH);
  int first = 10000, last = -1;
  for (int y = py - h / 2; y <= py + h / 2; ++y)
    for (int x = 0; x < 40; ++x)
      if (c.Pixel(x, y) == clBlue) first = std::min(first, x), last = std::max(last, x);
  ASSERT_GE(last, 0);
  EXPECT_GE(last - first + 1, Measure("0.05") - 3);
  EXPECT_LE(first, 2);  // from the window's edge
}

TEST(GraphLabels, OriginAndHiddenValues) {
  auto w = Window(528, 314);
  w->SetOffsetColor(clYellow);
  w->XAxis->SetRanges(-1, 1, false);
  w->YAxis->SetRanges(-1, 1, false);
  w->HideXValues = true;
  w->HideYValues = true;
  TBitmap b(528, 314);
  TCanvas& c = b.Canvas();
  w->DrawGraphs(&c, 314, 528, true);
  const int x0 = R(30 + 241.5), y0 = R(15 + 142 + 0.5), zw = Measure("0"), h = TextHeight();
  // "0" at (x0 - width - 3, y0 + 3), over its box.
  EXPECT_TRUE(LabelPixel(c.Pixel(x0 - zw - 3, y0 + 3)));
  EXPECT_TRUE(LabelPixel(c.Pixel(x0 - 4, y0 + 2 + h)));
  EXPECT_FALSE(LabelPixel(c.Pixel(x0 - zw - 4, y0 + 3)));
  // No other label anywhere in the plot below the X axis.
  int labelPixels = 0;
  for (int x = 32; x < 512; ++x)
    if (LabelPixel(c.Pixel(x, y0 + 3 + h / 2))) ++labelPixels;
  EXPECT_EQ(labelPixels, zw);
}

TEST(GraphLabels, AxisTextsBesideThePlot) {
  auto w = Window(528, 314);
  w->SetDimMarkAbscissa("t, s");
  w->SetDimMarkOrdinate("Height, m");
  w->SetAxisLegendOnPlot(false);
  TBitmap b(528, 314);
  TCanvas& c = b.Canvas();
  w->DrawGraphs(&c, 314, 528, true);
  // The margins make room for them (through a pass of their own).
  EXPECT_EQ(w->OfsBottom(), 40);
  EXPECT_EQ(w->OfsLeft(), 40);
  // The ordinate text reads upwards in the left margin, centred in height.
  int minY = 1000, maxY = -1;
  for (int y = 0; y < 314; ++y)
    for (int x = 0; x < 15; ++x)
      if (c.Pixel(x, y) == clBlue) minY = std::min(minY, y), maxY = std::max(maxY, y);
  ASSERT_GE(maxY, 0);
  const int tw = Measure("Height, m");
  EXPECT_NEAR((minY + maxY) / 2.0, 314 / 2.0, 3);
  EXPECT_NEAR(maxY - minY, tw, 3);
  // The abscissa text is centred under the plot.
  int minX = 1000, maxX = -1;
  for (int y = 314 - 20; y < 314; ++y)
    for (int x = 0; x < 528; ++x)
      if (c.Pixel(x, y) == clBlue) minX = std::min(minX, x), maxX = std::max(maxX, x);
  EXPECT_NEAR((minX + maxX) / 2.0, 264, 3);
}

TEST(GraphDrawingPass, AnUnchangedWindowOnlyCopiesItsBuffer) {
  auto w = Window(400, 200);
  w->Redraw();
  const int passes = w->PassCount();
  w->PaintBoxPaint(nullptr);
  w->PaintBoxPaint(nullptr);
  EXPECT_EQ(w->PassCount(), passes);
  // The screen image holds the buffer's picture.
  EXPECT_EQ(w->ScreenImage().Canvas().Pixel(30, 100), clBlack);
  EXPECT_EQ(w->ScreenImage().Canvas().Pixel(100, 100), w->Buffer().Canvas().Pixel(100, 100));
  w->SetOfsLeft(50);
  EXPECT_EQ(w->PassCount(), passes + 1);
  w->PaintBoxPaint(nullptr);
  EXPECT_EQ(w->PassCount(), passes + 1);
  // Inside an update bracket nothing draws; its end redraws once.
  w->BeginUpdate();
  w->SetFontSize(9);
  w->SetOfsRight(20);
  EXPECT_EQ(w->PassCount(), passes + 1);
  w->EndUpDate();
  EXPECT_EQ(w->PassCount(), passes + 2);
  // An end without a beginning keeps the count at zero and redraws.
  w->EndUpDate();
  EXPECT_EQ(w->UpdateCount(), 0);
  EXPECT_EQ(w->PassCount(), passes + 3);
}

TEST(GraphDrawingPass, TheLastPassSizeSteersTheClipping) {
  auto w = Window(528, 292);
  TBitmap big(800, 600);
  w->DrawGraphs(&big.Canvas(), 600, 800, true);
  EXPECT_EQ(w->GetDrawWidth(), 800);
  int x1 = 10, x2 = 790, y1 = 50, y2 = 50;
  ASSERT_TRUE(w->ClippingLineEx(x1, x2, y1, y2));
  EXPECT_EQ(x2, 785);
  w->Redraw();
  EXPECT_EQ(w->GetDrawWidth(), 528);
  x1 = 10, x2 = 790;
  ASSERT_TRUE(w->ClippingLineEx(x1, x2, y1, y2));
  EXPECT_EQ(x2, 513);
}

TEST(GraphDrawingPass, RangesThatAreNotNumbersAreRepaired) {
  struct Case {
    double XMin, XMax, YMin, YMax;
  };
  const Case cases[] = {
      {NAN, NAN, 0, 1}, {5, NAN, INFINITY, 0}, {-1e308, 1e308, 0, 1}, {0, 1, NAN, NAN}, {-INFINITY, 0, -1e308, 1e308},
  };
  for (const Case& k : cases) {
    auto w = Window(528, 292);
    w->XAxis->SetRanges(k.XMin, k.XMax, false);
    w->YAxis->SetRanges(k.YMin, k.YMax, false);
    TBitmap b(528, 292);
    w->DrawGraphs(&b.Canvas(), 292, 528, true);
    EXPECT_EQ(w->XAxis->Min(), 0) << k.XMin;
    EXPECT_EQ(w->XAxis->Max(), 10) << k.XMin;
    EXPECT_EQ(w->YAxis->Min(), 0) << k.YMin;
    EXPECT_EQ(w->YAxis->Max(), 1) << k.YMin;
    // The next pass draws the repaired ranges.
    w->DrawGraphs(&b.Canvas(), 292, 528, true);
    int x, y;
    w->RealToScreen(NAN, 1e300, x, y);
    EXPECT_EQ(x, 30);
  }
}
