// The gradient graph window: areas in their orientations, the lists and
// their ownership, and copies.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "graphs/gradient/GradientGraphs.h"
#include "graphs/tests/TestWindow.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::Window;

namespace {
// Paint box 330 × 230: plot 285 × 200 at (30, 15).
constexpr int PW = 330, PH = 230, L = 30, T = 15, W = 285, H = 200;

std::unique_ptr<TZQGradientGraphs> Gradient(double X0, double X1, double Y0, double Y1) {
  auto w = Window<TZQGradientGraphs>(PW, PH);
  w->XAxis->SetRanges(X0, X1, false);
  w->YAxis->SetRanges(Y0, Y1, false);
  w->XAxis->SetDrawLabels(false);
  w->YAxis->SetDrawLabels(false);
  return w;
}

TGradientVar* Ramp(TZQGradientGraphs& w) {
  auto* v = new TGradientVar(nullptr);
  w.AddGradVar(v);
  w.UseGeneralColorScheme = false;
  v->ColorScheme->SetCount(0);
  v->ColorScheme->SetColoring({0, 10}, {0, 10});
  v->ColorScheme->AddColor(clBlack, 0);
  v->ColorScheme->AddColor(clYellow, 10);
  return v;
}
}  // namespace

TEST(GradientGraphs, VerticalAreaColumnsCarryTheirAbscissasColour) {
  auto w = Gradient(0, 10, 0, 1);
  TBitmap plain(PW, PH);
  w->DrawGraphs(&plain.Canvas(), PH, PW, true);
  TGradientVar* v = Ramp(*w);
  // Only the upper line: from the plot's bottom to it; given descending.
  v->UpperLine().AddPoint(10, 0.75);
  v->UpperLine().AddPoint(0, 0.25);
  TBitmap b(PW, PH);
  w->DrawGraphs(&b.Canvas(), PH, PW, true);
  EXPECT_EQ(v->UpperLine().X(0), 0);  // reversed, and it stays so
  for (int i = 0; i < W; ++i) {
    const float x = float(0 + 10.0 / W * i);
    const TColor want = v->ColorScheme->GetColorForValue(x);
    const double y = 0.25 + 0.05 * x;
    const int up = T + H - int(std::nearbyint(y * H));
    // (Row T + H is the plot's frame, drawn over the field at the end.)
    for (int r = up + 1; r < T + H; ++r) ASSERT_EQ(b.Canvas().Pixel(L + i, r), want) << i << " row " << r;
    // Above it (the end pixel too) the field is as without the area.
    for (int r = T; r <= up; ++r) ASSERT_EQ(b.Canvas().Pixel(L + i, r), plain.Canvas().Pixel(L + i, r)) << i << " row " << r;
  }
}

TEST(GradientGraphs, AreasOutsideTheRangeDrawNothingAndTheGeneralSchemeRules) {
  auto w = Gradient(0, 10, 0, 1);
  TBitmap plain(PW, PH);
  w->DrawGraphs(&plain.Canvas(), PH, PW, true);
  auto* v = new TGradientVar(nullptr);
  w->AddGradVar(v);
  v->SetArrays({0, 10}, {5, 5}, {0, 10}, {3, 3}, {}, {});  // above the ordinates
  TBitmap b(PW, PH);
  w->DrawGraphs(&b.Canvas(), PH, PW, true);
  EXPECT_TRUE(b.Image() == plain.Image());
  // Within the range, the general scheme (no points yet) paints red.
  v->ClearArrays();
  v->SetArrays({0, 10}, {0.5, 0.5}, {0, 10}, {0.2, 0.2}, {}, {});
  TBitmap c(PW, PH);
  w->DrawGraphs(&c.Canvas(), PH, PW, true);
  EXPECT_EQ(c.Canvas().Pixel(L + 100, T + H / 2 + 20), clRed);
}

TEST(GradientGraphs, HorizontalAndCenterlineAreas) {
  auto w = Gradient(0, 10, 0, 10);
  TGradientVar* v = Ramp(*w);
  v->Orientation = gorHorizontal;  // lines are functions of the ordinate
  v->SetArrays({0, 10}, {6, 6}, {0, 10}, {2, 2}, {}, {});
  TBitmap b(PW, PH);
  w->DrawGraphs(&b.Canvas(), PH, PW, true);
  const int row = 50;
  const float y = float(10 - 10.0 / H * row);
  const int from = L + int(std::nearbyint(0.2 * W)), to = L + int(std::nearbyint(0.6 * W));
  EXPECT_EQ(b.Canvas().Pixel(from, T + row), v->ColorScheme->GetColorForValue(y));
  EXPECT_EQ(b.Canvas().Pixel(to - 1, T + row), v->ColorScheme->GetColorForValue(y));
  EXPECT_NE(b.Canvas().Pixel(to + 1, T + row), v->ColorScheme->GetColorForValue(y));

  // Centerline, squares of 6 px: −1 at the lower line, +1 at the upper one.
  v->Orientation = gorCenterline;
  v->BrushSize = 3;
  v->ClearArrays();
  v->SetArrays({0, 10}, {8, 8}, {0, 10}, {2, 2}, {}, {});
  v->ColorScheme->SetColoring({-1, 1}, {0, 10});
  v->ColorScheme->AddColor(clBlack, 0);
  v->ColorScheme->AddColor(clWhite, 10);
  TBitmap c(PW, PH);
  w->DrawGraphs(&c.Canvas(), PH, PW, true);
  // Column c = L, rows from up + 3 = T + 40 + 3 by 6: the first square.
  const int up = T + H - int(std::nearbyint(0.8 * H)), r0 = up + 3;
  const double y0 = 10 - 10.0 / H * (r0 - T);
  const TColor first = v->ColorScheme->GetColorForValue(float(2 * (y0 - 2) / 6 - 1));
  EXPECT_EQ(c.Canvas().Pixel(L + 1, r0), first);
  EXPECT_EQ(c.Canvas().Pixel(L + 2, r0 + 2), first);
}

TEST(GradientGraphs, ListsOwnershipAndCopies) {
  auto w = Gradient(0, 10, 0, 10);
  auto* parent = new TGradientVar(nullptr);
  w->AddGradVar(parent);
  parent->SetSubVarCount(2);
  EXPECT_EQ(w->GradVarCount(), 1);
  EXPECT_EQ(w->GetGradientVar(1), nullptr);
  EXPECT_EQ(w->NewFillFigure(9), nullptr);
  EXPECT_EQ(w->FillFigureCount(), 0);
  auto* bar = static_cast<TFillBar*>(w->NewFillFigure(fftBar));
  bar->Init(1, 2, 3, 4, clBlack, clGreen, 1, bsSolid);
  auto* arrow = new TArrow(nullptr);
  w->AddCSFigure(arrow);
  arrow->InitArrow(1, 2, 20, 40, clBlue);
  w->Limits->NewLimit()->ArgumentValue = 2;
  delete arrow;  // leaves the list
  EXPECT_EQ(w->CSFigureCount(), 0);
  w->AddCSFigure(new TCSCircle(nullptr));

  auto copy = Gradient(0, 1, 0, 1);
  copy->AssignGr(w.get(), true, false);
  EXPECT_EQ(copy->GradVarCount(), 1);
  EXPECT_EQ(copy->GetGradientVar(0)->SubVarCount(), 0);
  EXPECT_EQ(copy->CSFigureCount(), 1);
  ASSERT_EQ(copy->FillFigureCount(), 1);
  auto* cb = dynamic_cast<TFillBar*>(copy->GetFillFigure(0));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->Top, 4.f);
  EXPECT_EQ(copy->Limits->Count(), 1);

  w->ClearVars(true);
  EXPECT_EQ(w->GradVarCount(), 1);
  EXPECT_EQ(bar->Right, 0.f);
  w->Clear();
  EXPECT_EQ(w->GradVarCount(), 0);
  EXPECT_EQ(w->FillFigureCount(), 0);
  EXPECT_EQ(w->Limits->Count(), 1);
}

TEST(GradientGraphs, NewGradientWindowIsSetUp) {
  TZQGradientGraphs* w = NewGradientWindow(nullptr, false);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->UseGeneralColorScheme);
  EXPECT_EQ(w->GeneralColorScheme->Count(), 0);
  delete w;
}
