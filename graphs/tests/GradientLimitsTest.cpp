// Limit regions: their record, the mixed fill colour, the pixels of their
// fills and the kept transparency range.
#include <gtest/gtest.h>

#include "graphs/gradient/GradientLimits.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

TEST(GradientLimits, SaveOfANewLimitGivesTheNineLines) {
  TGradientLimits list;
  TGradientLimit* l = list.NewLimit();
  TStringList lines;
  l->Save(lines, 1);
  const char* want[] = {"  with graphwindowarea;", "  visible=1;",     "  color=0000FF;",
                        "  transparency=75;",      "  arg_type=1;",    "  dependency=1;",
                        "  arg_value=0;",          "  draw_bound=0;",  "  draw_area=1;"};
  ASSERT_EQ(lines.Count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[i], want[i]) << i;

  l->Color = clBtnFace;
  l->ArgumentValue = -2.5e-7;
  l->Visible = false;
  l->ArgumentType = latValue;
  l->Dependency = ldpLessThan;
  l->DrawBoundary = true;
  l->FillRegion = false;
  TStringList two;
  l->Save(two, 2);
  EXPECT_EQ(two[0], "    with graphwindowarea;");
  EXPECT_EQ(two[1], "    visible=0;");
  EXPECT_EQ(two[2], "    color=FF00000F;");
  EXPECT_EQ(two[4], "    arg_type=0;");
  EXPECT_EQ(two[5], "    dependency=0;");
  EXPECT_EQ(two[6], "    arg_value=-2.5E-7;");
  EXPECT_EQ(two[7], "    draw_bound=1;");
  EXPECT_EQ(two[8], "    draw_area=0;");
}

TEST(GradientLimits, MixedColourAndTheTransparencyRange) {
  TGradientLimits list;
  TGradientLimit* l = list.NewLimit();
  // 75 % white over red: 255; 0.75 × 255 = 191.25 truncated.
  EXPECT_EQ(l->FillColor(clWhite), RGBColor(255, 191, 191));
  l->SetTransparency(0);
  EXPECT_EQ(l->FillColor(clWhite), clRed);
  l->SetTransparency(100);
  EXPECT_EQ(l->FillColor(RGBColor(10, 20, 30)), RGBColor(10, 20, 30));
  // Values past the slider's range would mix beyond 0..255: clamped.
  l->SetTransparency(200);
  EXPECT_EQ(l->Transparency(), 100);
  l->SetTransparency(-5);
  EXPECT_EQ(l->Transparency(), 0);
}

TEST(GradientLimits, AssignReusesItemsAndVisibility) {
  TGradientLimits a, b;
  for (int i = 0; i < 5; ++i) b.NewLimit();
  TGradientLimit* first = b.GetItem(0);
  TGradientLimit* second = b.GetItem(1);
  a.NewLimit()->ArgumentValue = 3;
  a.NewLimit()->Visible = false;
  b.Assign(a);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b.GetItem(0), first);
  EXPECT_EQ(b.GetItem(1), second);
  EXPECT_EQ(first->ArgumentValue, 3);
  EXPECT_EQ(first->Owner(), &b);
  EXPECT_EQ(b.VisibleCount(), 1);
  b.SetVisible(true);
  EXPECT_EQ(b.VisibleCount(), 2);
  EXPECT_THROW(b.GetItem(2), std::out_of_range);
}

namespace {
// A 100 × 60 plot at (10, 5) of a 120 × 80 white picture, ordinates −3..3.
TGradientPlot Plot() {
  TGradientPlot p;
  p.W = 100;
  p.H = 60;
  p.OfsLeft = 10;
  p.OfsTop = 5;
  p.XMin = 0;
  p.XMax = 10;
  p.YMin = -3;
  p.YMax = 3;
  return p;
}
TBitmap White() {
  TBitmap b(120, 80);
  b.Canvas().Brush.Color = clWhite;
  b.Canvas().FillRect(Rect(0, 0, 120, 80));
  return b;
}
}  // namespace

TEST(GradientLimits, ANewLimitFillsThePlotWithTheMixedColour) {
  TGradientLimits list;
  TGradientLimit* l = list.NewLimit();
  TBitmap b = White();
  l->DrawEx(b.Canvas(), Plot());
  const TColor mixed = RGBColor(255, 191, 191);
  // Both rows meet at ordinate 0 (row 30 of the plot); the lower fill starts
  // there and covers the boundary drawn before it.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool inPlot = x >= 10 && x < 110 && y >= 5 && y < 65;
      const TColor want = inPlot ? mixed : clWhite;
      ASSERT_EQ(b.Canvas().Pixel(x, y), want) << x << "," << y;
    }
}

TEST(GradientLimits, ValueLimitsFillOneSideOrNothing) {
  TGradientLimits list;
  TGradientLimit* l = list.NewLimit();
  l->ArgumentType = latValue;
  l->Dependency = ldpLessThan;
  l->ArgumentValue = 1.5;  // row (3 − 1.5) × 60 / 6 = 15
  l->SetTransparency(0);
  TBitmap b = White();
  l->DrawEx(b.Canvas(), Plot());
  EXPECT_EQ(b.Canvas().Pixel(50, 5 + 14), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(50, 5 + 15), clRed);
  EXPECT_EQ(b.Canvas().Pixel(50, 64), clRed);
  EXPECT_EQ(b.Canvas().Pixel(50, 65), clWhite);

  // Above the visible range, "more than" has nothing to fill.
  l->Dependency = ldpMoreThan;
  l->ArgumentValue = 4;
  TBitmap c = White();
  l->DrawEx(c.Canvas(), Plot());
  for (int y = 0; y < 80; ++y) EXPECT_EQ(c.Canvas().Pixel(50, y), clWhite) << y;

  // In the special view the argument is the abscissa: columns 0..c.
  TGradientPlot p = Plot();
  p.SpecialView = true;
  l->Dependency = ldpLessThan;
  l->ArgumentValue = 2;  // column 20
  TBitmap d = White();
  l->DrawEx(d.Canvas(), p);
  EXPECT_EQ(d.Canvas().Pixel(10 + 19, 30), clRed);
  EXPECT_EQ(d.Canvas().Pixel(10 + 21, 30), clWhite);
  EXPECT_EQ(d.Canvas().Pixel(10 + 20, 30), clRed);  // boundary column
}
