// The histogram window: its variables and ordinate, the update bracket and
// full view, the picture pixel by pixel, the hit test, the player, the text
// table and the Excel series, drag and drop and the selection by mouse.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/DragUtil.h"
#include "graphs/base/GraphUtils.h"
#include "graphs/animation/AnimationWriter.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/histogram/HistogramForm.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

namespace {

int R(double V) { return int(std::nearbyint(V)); }  // halves to even

// A window whose paint box is W x H pixels.
std::unique_ptr<THistogramForm> Window(int W = 400, int H = 300) {
  auto w = std::make_unique<THistogramForm>(nullptr);
  for (int i = 0; i < 3; ++i) {
    w->SetClientSize(w->ClientWidth() + W - w->PaintBox->Width(), w->ClientHeight() + H - w->PaintBox->Height());
    ui::testing::Settle();
  }
  EXPECT_EQ(w->PaintBox->Width(), W);
  EXPECT_EQ(w->PaintBox->Height(), H);
  return w;
}

THistogramVar* Var(const std::string& Name, const std::string& Comment, std::vector<std::pair<float, float>> Points,
                   TColor Color = clRed) {
  auto* v = new THistogramVar();
  v->SetName(Name);
  v->SetComment(Comment);
  v->SetColor(Color);
  for (auto [x, y] : Points) v->AddXY(x, y);
  return v;
}

// The window's picture as last drawn.
TColor Pixel(THistogramForm& W, int X, int Y) {
  return TColor(ArgbToColor(W.Buffer().Image().pixel(X, Y)) & 0xFFFFFF);
}

void Draw(THistogramForm& W, int Position = -1) {
  W.SetSomethingChanged(true);
  TBitmap b(W.PaintBox->Width(), W.PaintBox->Height());
  W.DrawGraphField(&b.Canvas(), W.PaintBox->Height(), W.PaintBox->Width(), Position);
}

// The first and last column of colour C on row Y (-1, -1 when none).
std::pair<int, int> ColorRun(THistogramForm& W, int Y, TColor C) {
  int first = -1, last = -1;
  for (int x = 0; x < W.PaintBox->Width(); ++x)
    if (Pixel(W, x, Y) == C) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

}  // namespace

// ---- variables and axis -----------------------------------------------------------

TEST(HistogramVar, ExtremesCaptionAndRecordKeys) {
  THistogramVar v;
  EXPECT_EQ(v.MinValue(), 0);
  EXPECT_EQ(v.MaxValue(), 0);
  EXPECT_TRUE(v.Visible());
  EXPECT_EQ(v.Tag(), -1);
  for (float y : {3.f, 7.f, 5.f}) v.AddXY(0, y);
  EXPECT_EQ(v.MinValue(), 0);  // only positive values: the minimum stays 0
  EXPECT_EQ(v.MaxValue(), 7);
  EXPECT_TRUE(v.NewPointsWasAdded());
  THistogramVar n;
  for (float y : {-3.f, -8.f}) n.AddXY(0, y);
  EXPECT_EQ(n.MaxValue(), 0);
  EXPECT_EQ(n.MinValue(), -8);

  v.SetName("alpha");
  EXPECT_EQ(v.Caption(), "alpha - ");  // an empty comment keeps the separator
  v.SetComment("angle");
  EXPECT_EQ(v.Caption(), "alpha - angle");
  v.SetCaption("own");
  EXPECT_EQ(v.Caption(), "own");

  v.SetColor(RGBColor(0x12, 0x34, 0x56));
  v.SetBrushStyleIndex(3);
  TStringList lines;
  v.SaveVarParameters(lines, 1);
  ASSERT_GE(lines.Count(), 2);
  EXPECT_EQ(lines[0], "  color=563412;");  // blue, green, red
  EXPECT_EQ(lines[1], "  brush=3;");
  THistogramVar r;
  EXPECT_TRUE(r.ReadParameter("color", "563412"));
  EXPECT_TRUE(r.ReadParameter("brush", "6"));
  EXPECT_EQ(r.Color(), RGBColor(0x12, 0x34, 0x56));
  EXPECT_EQ(r.BrushStyleIndex(), 6);

  // Assign copies colour and tag, not visibility, fill, caption or extremes.
  n.SetColor(clTeal);
  n.SetTag(7);
  n.SetVisible(false);
  n.SetBrushStyleIndex(4);
  THistogramVar c;
  c.Assign(n, -1);
  EXPECT_EQ(c.Color(), clTeal);
  EXPECT_EQ(c.Tag(), 7);
  EXPECT_TRUE(c.Visible());
  EXPECT_EQ(c.BrushStyleIndex(), 0);
  EXPECT_EQ(c.MinValue(), 0);
  EXPECT_EQ(c.PointCount(), 2);
}

TEST(HistogramAxis, SettersAndRanges) {
  THistogramAxis a(nullptr);
  a.SetRanges(5, 5);  // the span 1 is kept and centred
  EXPECT_DOUBLE_EQ(a.Min(), 4.5);
  EXPECT_DOUBLE_EQ(a.Max(), 5.5);
  a.SetRanges(3, -1);
  EXPECT_DOUBLE_EQ(a.Min(), -1);
  EXPECT_DOUBLE_EQ(a.Max(), 3);
  a.SetMax(-2);  // would invert the axis
  a.SetMin(3);
  EXPECT_DOUBLE_EQ(a.Min(), -1);
  EXPECT_DOUBLE_EQ(a.Max(), 3);
}

TEST(HistogramAxis, ComputeGridStep) {
  // Expected values follow the steps of the rule by hand: the range is
  // brought to [1, 10) (or kept in [0.3, 1)), k tenths of it share the
  // pixels, q pixels a tenth choose the multiplier.
  struct Case {
    double Min, Max;
    int Pixels;
    double Range, Step;
    int Power, Multiplier, Exponent;
  } cases[] = {
      {0, 1000, 300, 1.0, 400, 3, 2, 3},     // k 10, q 30
      {0, 1, 300, 1.0, 0.4, 0, 2, 0},        // k 10, q 30
      {0, 0.05, 200, 5.0, 0.02, -2, 10, -1},  // k 50, q 4
      {-3, 7, 100, 1.0, 10, 1, 5, 1},        // k 10, q 10
      {0, 0.5, 400, 0.5, 0.2, 0, 1, 0},      // k 5, q 80
      {0, 6, 20, 6.0, 12, 0, 60, 1},         // k 60, q 0: the multiplier is k
  };
  for (const Case& c : cases) {
    THistogramAxis a(nullptr);
    a.SetRanges(c.Min, c.Max);
    bool autoStep = true;
    double range = c.Max - c.Min, scale = c.Pixels / range, step = 0;
    int e = 0, p = 0, m = 0;
    a.ComputeGridStep(autoStep, 0.1, c.Pixels, range, scale, step, e, p, m);
    SCOPED_TRACE(std::to_string(c.Min) + ".." + std::to_string(c.Max));
    EXPECT_NEAR(range, c.Range, 1e-12);
    EXPECT_EQ(p, c.Power);
    EXPECT_EQ(m, c.Multiplier);
    EXPECT_NEAR(step, c.Step, 1e-12 * std::fabs(c.Step));
    EXPECT_EQ(e, c.Exponent);
  }
  // A manual step is kept unless it is 0 or gives more than 200 lines.
  THistogramAxis a(nullptr);
  for (auto [manual, stays] : {std::pair{0.25, true}, {0.001, false}, {0.0, false}, {-1.0, false}}) {
    bool autoStep = false;
    double range = 1, scale = 300, step = 0;
    int e = 0, p = 0, m = 0;
    a.ComputeGridStep(autoStep, manual, 300, range, scale, step, e, p, m);
    EXPECT_EQ(autoStep, !stays) << manual;
    EXPECT_DOUBLE_EQ(step, stays ? manual : 0.4) << manual;
  }
}

// ---- window: bracket, full view, setters ------------------------------------------

TEST(HistogramWindow, UpdateBracketCaptionAndMargins) {
  auto w = Window();
  auto* v = Var("a", "", {{0, 1}});
  w->AddHistogramVar(v, false);
  w->BeginUpdate();
  w->BeginUpdate();
  v->AddXY(1, 2);
  w->EndUpDate();
  EXPECT_TRUE(w->SomethingChanged());  // the inner close draws nothing
  w->EndUpDate();
  EXPECT_FALSE(w->SomethingChanged());
  w->EndUpDate();  // one close too many
  EXPECT_EQ(w->UpdateCount(), 0);

  int fired = 0;
  w->onCaptionChanged = [&](TObject*) { ++fired; };
  SetGraphResLines(TStringList{"30022=Histograms"});
  w->SetGraphCaption("run 1");
  EXPECT_EQ(w->Caption(), "Histograms - run 1");
  w->SetGraphCaption("run 1");
  EXPECT_EQ(fired, 1);
  w->SetGraphCaption("");
  EXPECT_EQ(w->Caption(), "Histograms");
  FreeGraphResStrings();

  w->SetOfsLeft(180);
  w->SetOfsTop(90);
  w->SetOfsBottom(70);
  w->PanelDrawResize();
  EXPECT_EQ(w->OfsLeft(), 100);  // 400 div 4
  EXPECT_EQ(w->OfsTop(), 75);    // 300 div 4
  EXPECT_EQ(w->OfsBottom(), 70);
}

TEST(HistogramWindow, FullView) {
  struct Case {
    bool Extremes;
    std::vector<std::vector<float>> Values;
    double Min, Max;
  } cases[] = {
      // Newest values -2 and -5: the range is [-5, -2] widened by 5 %.
      {false, {{1, -2}, {-5}}, -5 - 0.15, -2 + 0.15},
      // Positive values: the minimum stays at the zero level.
      {false, {{4}, {10}}, -0.5, 10.5},
      // Extremes: the smallest and largest values ever appended (and 0).
      {true, {{3, 8, 1}, {-4, 2}}, -4 - 0.6, 8 + 0.6},
  };
  for (const Case& c : cases) {
    auto w = Window();
    w->SetExtremeChecked(c.Extremes);
    for (const auto& values : c.Values) {
      auto* v = new THistogramVar();
      w->AddHistogramVar(v, true);
      for (float y : values) v->AddXY(0, y);
    }
    w->SetFullView();
    EXPECT_NEAR(w->YAxis->Min(), c.Min, 1e-6);
    EXPECT_NEAR(w->YAxis->Max(), c.Max, 1e-6);
  }
  // Values loaded when added leave the extremes at 0: the fitted range is
  // [0, 0], and the axis keeps its span about 0.
  auto w = Window();
  w->SetFullView();  // no variables: nothing
  EXPECT_EQ(w->YAxis->Min(), 0);
  EXPECT_EQ(w->YAxis->Max(), 1);
  THistogramVar* v = Var("a", "", {{0, 0.4f}});
  v->SetMaxValue(0);
  w->AddHistogramVar(v, false);
  w->SetFullView();
  EXPECT_DOUBLE_EQ(w->YAxis->Min(), -0.5);
  EXPECT_DOUBLE_EQ(w->YAxis->Max(), 0.5);
}

TEST(HistogramWindow, AddClearAndDestroy) {
  auto w = Window();
  auto* a = Var("a", "x", {{0, 1}, {1, 2}}, clGreen);
  w->AddHistogramVar(a, true);
  auto* b = Var("b", "y", {{0, 3}});
  w->AddHistogramVar(b, true);
  EXPECT_EQ(b->Color(), NextStdColor(clGreen));  // the colour after the previous one
  EXPECT_EQ(w->lvVariables->Items(1)->Caption(), "b - y");
  EXPECT_TRUE(w->lvVariables->Items(1)->Checked());
  EXPECT_EQ(w->lvVariables->Items(1)->ImageIndex(), StdColorToImageIndex(b->Color()));
  b->SetVisible(false);
  EXPECT_FALSE(w->lvVariables->Items(1)->Checked());
  w->lvVariables->Items(1)->SetChecked(true);  // the check box shows the bar again
  EXPECT_TRUE(b->Visible());

  w->ClearVars();
  EXPECT_EQ(a->PointCount(), 0);
  EXPECT_EQ(a->MaxValue(), 0);
  for (const THistRectRec& r : w->HistRectArray) EXPECT_GT(r.HistRect.Left, r.HistRect.Right);  // no bars

  delete a;  // leaves the window and its list
  EXPECT_EQ(w->Count(), 1);
  EXPECT_EQ(w->lvVariables->ItemCount(), 1);
  EXPECT_EQ(w->IndexOf(b), 0);
  int destroyed = 0;
  w->OnDestroyWindow = [&](TObject*) { ++destroyed; };
  w.reset();
  EXPECT_EQ(destroyed, 1);
}

// ---- the picture ------------------------------------------------------------------

// Margins 30 left, 15 elsewhere: the plot of a 400 x 300 box spans x 30..385
// (PW 355) and y 15..285 (PH 270).
TEST(HistogramDrawing, OneBarIsCentredAndThreeBarsLeaveFourEqualGaps) {
  auto w = Window();
  w->YAxis->SetRanges(0, 1000);
  w->AddHistogramVar(Var("a", "", {{0, 500}}, clRed), false);
  Draw(*w);
  const double PW = 355;
  const double bw = PW * 0.382, gap = PW * 0.618 / 2;
  const auto [l, r] = ColorRun(*w, 200, clRed);
  EXPECT_EQ(l, R(30 + gap));       // 140
  EXPECT_EQ(r + 1, R(30 + gap + bw));  // 275, right edge exclusive
  EXPECT_EQ(l - 30, 385 - (r + 1));     // equal gaps of 30.9 %
  EXPECT_NEAR((r + 1 - l) / PW, 0.382, 1.0 / PW);

  auto w3 = Window();
  w3->YAxis->SetRanges(0, 1000);
  const TColor colors[] = {clRed, clGreen, clNavy};
  for (TColor c : colors) w3->AddHistogramVar(Var("v", "", {{0, 500}}, c), false);
  Draw(*w3);
  std::vector<int> gaps;
  int previous = 30;
  for (TColor c : colors) {
    const auto [a, b] = ColorRun(*w3, 200, c);
    gaps.push_back(a - previous);
    previous = b + 1;
    EXPECT_NEAR(b + 1 - a, PW * 0.382 / 3, 1.0);
  }
  gaps.push_back(385 - previous);
  for (int g : gaps) EXPECT_EQ(g, R(PW * 0.618 / 4));  // 55 each
  ASSERT_EQ(w3->HistRectArray.size(), 3u);
  EXPECT_EQ(w3->HistRectArray[1].HistNum, 1);
}

TEST(HistogramDrawing, GridRowsAndLabelsFollowTheStep) {
  auto w = Window();
  w->YAxis->SetRanges(0, 1000);
  Draw(*w);
  // Step 400 (Part of the grid rule): grid values 800 and 400 at rows
  // 15 + (1000 - v) / 1000 * 270.
  const int rows[] = {15 + R(0.2 * 270), 15 + R(0.6 * 270)};  // 69, 177
  for (int y = 16; y < 285; ++y) {
    int blue = 0;
    for (int x = 40; x < 380; ++x) blue += Pixel(*w, x, y) == clBlue;
    const bool grid = y == rows[0] || y == rows[1];
    EXPECT_EQ(blue > 100, grid) << "row " << y;
  }
  // Labels (0.8 and 0.4, exponent 3) stand right-aligned 4 px left of the plot.
  for (int y : rows) {
    int rightmost = -1;
    for (int yy = y - 6; yy <= y + 6; ++yy)
      for (int x = 0; x < 30; ++x)
        if (Pixel(*w, x, yy) == clBlue) rightmost = std::max(rightmost, x);
    EXPECT_GE(rightmost, 22) << y;
    EXPECT_LE(rightmost, 25) << y;
  }
  EXPECT_EQ(w->StatusBar->PanelText(3), "Ey=3");
  // Ticks: majors 5 px long, minors 3 px, both starting at the axis.
  EXPECT_EQ(Pixel(*w, 34, rows[0]), clBlue);
  const int minor = 15 + R((1000 - 720.0) / 1000 * 270);
  EXPECT_EQ(Pixel(*w, 32, minor), clBlue);
  EXPECT_EQ(Pixel(*w, 33, minor), clWhite);

  // A manual scale of 3: the status shows the exponent.
  w->AutoScaleY = false;
  w->ManualScaleY = 3;
  w->YAxis->SetRanges(0, 5000);
  Draw(*w);
  EXPECT_EQ(w->StatusBar->PanelText(3), "Ey=3");
  w->ManualScaleY = 0;
  Draw(*w);
  EXPECT_EQ(w->StatusBar->PanelText(3), "");
}

TEST(HistogramDrawing, SelectedBarBracketsSpanItsExtremes) {
  auto w = Window();
  w->YAxis->SetRanges(-400, 1000);
  auto* v = Var("a", "", {{0, -200}, {1, 600}, {2, 300}}, clGreen);
  w->AddHistogramVar(v, false);
  v->SetMinValue(-200);
  v->SetMaxValue(600);
  w->lvVariables->Items(0)->SetSelected(true);
  Draw(*w);
  const double f = 270.0 / 1400;
  const int y0 = R(15 + 1000 * f + 1);
  const int up = R(y0 - 600 * f) - 1, lo = R(y0 + 200 * f) + 1;
  // The bar occupies columns Left..Right-1; the brackets stand 3 px outside.
  const TRect bar = w->HistRectArray.at(0).HistRect;
  EXPECT_EQ(bar.Left, 140);
  EXPECT_EQ(bar.Right, 275);
  for (int x : {bar.Left - 3, bar.Right + 2}) {
    for (int y = up; y < lo; ++y) ASSERT_EQ(Pixel(*w, x, y), clGreen) << x << "," << y;
    EXPECT_NE(Pixel(*w, x, up - 1), clGreen);
    EXPECT_NE(Pixel(*w, x, lo), clGreen);
  }
  EXPECT_NE(Pixel(*w, bar.Left - 2, R(y0 - 150 * f)), clGreen);
  // The 3-px bands at the maximum and the minimum in the bar's colour.
  const int mid = (bar.Left + bar.Right) / 2;
  for (int y = R(y0 - 600 * f); y < R(y0 - 600 * f + 3); ++y) EXPECT_EQ(Pixel(*w, mid, y), clGreen) << y;
  for (int y = R(y0 + 200 * f); y < R(y0 + 200 * f + 3); ++y) EXPECT_EQ(Pixel(*w, mid, y), clGreen) << y;
  // Without extremes: a frame 3 px outside the bar, from the zero row to
  // 2 px beyond the value.
  w->SetExtremeChecked(false);
  Draw(*w);
  EXPECT_EQ(Pixel(*w, bar.Left - 3, R(y0 - 150 * f)), clGreen);
  EXPECT_EQ(Pixel(*w, bar.Right + 2, R(y0 - 150 * f)), clGreen);
  EXPECT_EQ(Pixel(*w, bar.Left - 3, R(y0 - 300 * f) - 2), clGreen);
  EXPECT_NE(Pixel(*w, bar.Left - 3, up + 5), clGreen);
}

TEST(HistogramDrawing, AxisWidensToHoldTheValueOnEitherSide) {
  // The axis takes a quarter of the value's magnitude beyond the value, so
  // that the bar ends inside whatever the signs of value and bounds.
  struct Case {
    double Min, Max;
    float Value;
    double NewMin, NewMax;
  } cases[] = {
      {0, 10, 20, 0, 25},
      {-10, -5, -2, -10, -1.5},  // negative value above a negative maximum
      {5, 10, 2, 1.5, 10},       // positive value below a positive minimum
      {-10, 10, -20, -25, 10},
      {0, 10, 5, 0, 10},
  };
  for (const Case& c : cases) {
    auto w = Window();
    w->YAxis->SetRanges(c.Min, c.Max);
    w->AddHistogramVar(Var("a", "", {{0, c.Value}}), false);
    Draw(*w);
    EXPECT_DOUBLE_EQ(w->YAxis->Min(), c.NewMin) << c.Value;
    EXPECT_DOUBLE_EQ(w->YAxis->Max(), c.NewMax) << c.Value;
    EXPECT_LE(w->YAxis->Min(), c.Value);
    EXPECT_GE(w->YAxis->Max(), c.Value);
  }
}

TEST(HistogramDrawing, LowPlotsSlotsAndUnclippedBars) {
  // A plot 60 px high or less: frame, zero line and axis only (no labels).
  auto low = Window(400, 90);
  low->YAxis->SetRanges(0, 1000);
  Draw(*low);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 29; ++x) ASSERT_EQ(Pixel(*low, x, y), clWhite) << x << "," << y;

  // A range above zero: bars start at the zero value's row, below the plot.
  auto w = Window();
  w->YAxis->SetRanges(10, 20);
  w->AddHistogramVar(Var("a", "", {{0, 15}}, clRed), false);
  Draw(*w);
  const auto [l, r] = ColorRun(*w, 295, clRed);
  EXPECT_GT(r, l);

  // A hidden variable takes no slot; one without values keeps its slot empty.
  auto s = Window();
  s->YAxis->SetRanges(0, 10);
  s->AddHistogramVar(Var("a", "", {{0, 5}}, clRed), false);
  s->AddHistogramVar(Var("b", "", {}, clGreen), false);
  auto* hidden = Var("c", "", {{0, 5}}, clNavy);
  s->AddHistogramVar(hidden, false);
  hidden->SetVisible(false);
  s->AddHistogramVar(Var("d", "", {{0, 5}}, clPurple), false);
  Draw(*s);
  ASSERT_EQ(s->HistRectArray.size(), 3u);
  EXPECT_EQ(ColorRun(*s, 200, clNavy).first, -1);
  EXPECT_EQ(ColorRun(*s, 200, clGreen).first, -1);
  // d stands in the third of three slots.
  EXPECT_EQ(ColorRun(*s, 200, clPurple).first, R(30 + 355 * 0.618 / 4 * 3 + 355 * 0.382 / 3 * 2));
  int index = -1;
  const TRect empty = s->HistRectArray[1].HistRect;
  EXPECT_FALSE(s->FindBarAt(empty.Left, empty.Top, index));
  // Hiding everything leaves no bars and no hit.
  s->CheckItems(false, false);
  Draw(*s);
  EXPECT_TRUE(s->HistRectArray.empty());
  EXPECT_FALSE(s->FindBarAt(200, 200, index));

  // A position beyond a variable's points leaves its slot empty too.
  auto p = Window();
  p->YAxis->SetRanges(0, 10);
  p->AddHistogramVar(Var("a", "", {{0, 5}, {1, 6}, {2, 7}}, clRed), false);
  p->AddHistogramVar(Var("b", "", {{0, 5}}, clGreen), false);
  Draw(*p, 2);
  EXPECT_NE(ColorRun(*p, 200, clRed).first, -1);
  EXPECT_EQ(ColorRun(*p, 200, clGreen).first, -1);
}

TEST(HistogramDrawing, FindBarAtAndRowValue) {
  auto w = Window();
  w->HistRectArray = {{{10, 50, 20, 10}, 0}, {{15, 20, 30, 40}, 3}, {{100, 200, 110, 250}, 5}};
  struct Case {
    int X, Y;
    bool Hit;
    int Index;
  } cases[] = {
      {10, 50, true, 0}, {12, 10, true, 0},   // borders count, top below bottom
      {17, 30, true, 3},                      // both hit: the last wins
      {25, 20, true, 3}, {105, 250, true, 5},
      {9, 30, false, 42}, {50, 50, false, 42}, {105, 251, false, 42},
  };
  for (const Case& c : cases) {
    int index = 42;
    EXPECT_EQ(w->FindBarAt(c.X, c.Y, index), c.Hit) << c.X << "," << c.Y;
    EXPECT_EQ(index, c.Index);
  }
  // Axis 0..1000 over 270 px: a pixel is 3.7 units, shown to whole units.
  w->YAxis->SetRanges(0, 1000);
  for (auto [y, value] : {std::pair{15, 1000.0}, {285, 0.0}, {150, 500.0}, {100, 685.0}}) {
    double yr = -1;
    w->CoordFromClientToReal(y, yr);
    EXPECT_DOUBLE_EQ(yr, value) << y;
  }
  auto flat = Window(400, 30);  // no plot height
  double yr = -1;
  flat->CoordFromClientToReal(10, yr);
  EXPECT_EQ(yr, 0);
}

// ---- the player -------------------------------------------------------------------

namespace {
std::unique_ptr<THistogramForm> PlayerWindow(int Points) {
  auto w = Window();
  w->YAxis->SetRanges(0, 1000);
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < Points; ++i) p.push_back({0.5f * i, float(5 * i)});
  w->AddHistogramVar(Var("a", "", p), false);
  w->EnablePlayer();
  return w;
}
std::string Unit() { return base::LocalisedStrings(1811); }
}  // namespace

TEST(HistogramPlayer, PlaysEveryPositionInOrderAndKeepsTheLastFrame) {
  auto w = PlayerWindow(100);
  EXPECT_EQ(w->tbPlayer->Max(), 99);
  std::vector<int> shown;
  w->Play();
  shown.push_back(w->CurrentPos());
  while (w->PlayerState() == psPlay) {
    w->TimerPlay->Tick();
    shown.push_back(w->CurrentPos());
    // The bar stands at the value of the position shown.
    const int p = w->CurrentPos();
    const TRect& r = w->HistRectArray.at(0).HistRect;
    EXPECT_EQ(r.Bottom, R(r.Top - 5.0 * p * 0.27)) << p;
    ASSERT_LT(shown.size(), 200u);
  }
  std::vector<int> expected;
  for (int i = 0; i < 100; ++i) expected.push_back(i);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(w->PlayerState(), psStop);
  EXPECT_EQ(w->lTime->Caption(), "    t=" + FloatToStrF(0.5 * 99, ffFixed, 8, 4) + " " + Unit());
  EXPECT_EQ(w->tbPlayer->Position(), 99);
}

TEST(HistogramPlayer, RunsOnItsTimer) {
  auto w = PlayerWindow(30);
  w->Play();
  for (int i = 0; i < 5000 && w->PlayerState() == psPlay; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ui::testing::Settle();
  }
  EXPECT_EQ(w->PlayerState(), psStop);
  EXPECT_EQ(w->CurrentPos(), 29);
}

TEST(HistogramPlayer, PauseResumeAndStop) {
  auto w = PlayerWindow(100);
  w->Play();
  while (w->CurrentPos() < 40) w->TimerPlay->Tick();
  w->SetPlayerState(psPause);
  w->TimerPlay->Tick();  // a tick after the pause shows nothing more
  EXPECT_EQ(w->CurrentPos(), 40);
  w->Play();  // resumes at the paused position
  EXPECT_EQ(w->CurrentPos(), 40);
  EXPECT_EQ(w->PlayerState(), psPlay);
  w->TimerPlay->Tick();
  EXPECT_EQ(w->CurrentPos(), 41);

  // Stop while paused: the stop text first, then the track bar's move to 0
  // shows position 0 and leaves the player paused there.
  w->SetPlayerState(psPause);
  std::vector<std::string> texts;
  auto change = w->tbPlayer->OnChange;
  w->tbPlayer->OnChange = [&](TObject* s) {
    texts.push_back(w->lTime->Caption());
    change(s);
  };
  w->SetPlayerState(psStop);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "    t=0.0000 " + Unit());
  EXPECT_EQ(w->PlayerState(), psPause);
  EXPECT_EQ(w->CurrentPos(), 0);
  EXPECT_EQ(w->lTime->Caption(), " t=" + FloatToStrF(0, ffFixed, 8, 4) + " " + Unit());

  // Paused at the last index: play starts again at 0.
  w->tbPlayer->SetPosition(99);
  EXPECT_EQ(w->PlayerState(), psStop);  // the track bar at the last index
  w->SetPlayerState(psPause);
  w->SetCurrentPos(99);
  w->Play();
  EXPECT_EQ(w->CurrentPos(), 0);
}

TEST(HistogramPlayer, Keys) {
  // Stopping moves the track bar back to 0; when it stood elsewhere, that
  // move leaves the player paused at position 0.
  struct Case {
    uint16_t Key;
    TPlayerState From, To;
    int Position;
  } cases[] = {
      {VK_ESCAPE, psPlay, psPause, 9}, {VK_ESCAPE, psPause, psPause, 0}, {VK_ESCAPE, psStop, psStop, 0},
      {VK_SPACE, psPlay, psPause, 9},  {VK_SPACE, psPause, psPlay, 9},   {VK_SPACE, psStop, psPlay, 0},
      {'P', psPlay, psPlay, 0},        {'X', psPause, psPlay, 9},        {'P', psStop, psPlay, 0},
      {'C', psPlay, psPause, 9},       {'C', psPause, psPlay, 9},        {'C', psStop, psStop, 0},
      {'S', psPlay, psPause, 0},       {'V', psPause, psPause, 0},       {'S', psStop, psStop, 0},
  };
  for (const Case& c : cases) {
    auto w = PlayerWindow(50);
    if (c.From != psStop) {
      w->Play();
      for (int i = 0; i < 9; ++i) w->TimerPlay->Tick();
      if (c.From == psPause) w->SetPlayerState(psPause);
    }
    ASSERT_EQ(w->PlayerState(), c.From);
    uint16_t key = c.Key;
    w->DoKeyDown(key, TShiftState{ssCtrl});  // modifiers do not count
    EXPECT_EQ(w->PlayerState(), c.To) << c.Key << " from " << c.From;
    EXPECT_EQ(w->CurrentPos(), c.Position) << c.Key << " from " << c.From;
  }
}

TEST(HistogramPlayer, EmptyVariableAndClosingMidPlay) {
  auto w = Window();
  w->AddHistogramVar(Var("a", "", {}), false);
  w->Play();
  EXPECT_EQ(w->PlayerState(), psStop);
  // Closing frees the window between two frames; the timer goes with it.
  auto* p = PlayerWindow(500).release();
  int destroyed = 0;
  p->OnDestroyWindow = [&](TObject*) { ++destroyed; };
  p->Show();
  p->Play();
  ui::testing::Settle();
  p->Close();
  for (int i = 0; i < 20; ++i) ui::testing::Settle();
  EXPECT_EQ(destroyed, 1);
}

// ---- outputs ----------------------------------------------------------------------

TEST(HistogramOutput, TextTableOfTheSelectedVariables) {
  SetGraphResLines(TStringList{"30540=Histogram values", "30541=Column", "30542=time", "30544=Nothing selected"});
  auto w = Window();
  w->CommentPrefix = "# ";
  w->AddHistogramVar(Var("a", "first", {{0, 1}, {0.5, 2.5}, {1, -3}}), false);
  w->AddHistogramVar(Var("b", "second", {{0, 7}, {0.5, 7}, {1, 7}}), false);
  w->AddHistogramVar(Var("c", "third", {{0, 0.25}, {0.5, 4}, {1, 8}}), false);
  {
    TScriptedResponder r;
    Clipboard().SetAsText("kept");
    w->CopyValuesAsText();
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Text, "Nothing selected");
    EXPECT_EQ(Clipboard().AsText(), "kept");
  }
  w->lvVariables->Items(0)->SetSelected(true);
  w->lvVariables->Items(2)->SetSelected(true);
  w->CopyValuesAsText();
  std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/histogram_values_table.txt", std::ios::binary);
  std::stringstream fixture;
  fixture << in.rdbuf();
  EXPECT_EQ(Clipboard().AsText(), fixture.str());

  // A variable shorter than the first selected one leaves empty fields.
  w->lvVariables->Items(2)->SetSelected(false);
  w->AddHistogramVar(Var("d", "", {{0, 9}}), false);
  w->lvVariables->Items(3)->SetSelected(true);
  auto lines = w->GetVariablesValuesAsText();
  ASSERT_EQ(lines->Count(), 8);
  EXPECT_EQ((*lines)[6], "5.00000000000000E-0001 2.5 ");
  FreeGraphResStrings();
}

TEST(HistogramOutput, ExcelSeries) {
  SetGraphResLines(TStringList{"30515=Variable"});
  std::vector<THistogramChartSeries> sent;
  int calls = 0;
  const THistogramExcelExport office = HistogramExcelExport();
  HistogramExcelExport() = [&](const std::vector<THistogramChartSeries>& s, const std::string& caption,
                               const std::string&, const std::string&, sim::TXLSOptions*) {
    sent = s;
    ++calls;
    EXPECT_EQ(caption, "window");
  };
  auto w = Window();
  w->SetGraphCaption("window");
  sim::TXLSOptions options;
  w->xlsOptions = &options;
  w->AddHistogramVar(Var("a", "first", {{0, 1}, {1, 2}}), false);
  w->AddHistogramVar(Var("b", "second", {}), false);
  w->AddHistogramVar(Var("c", "third", {{0, 4}}), false);
  w->Vars(0)->SetSelected(true);
  w->Vars(2)->SetSelected(true);
  struct Case {
    bool Name, Comment;
    std::string SeriesName, TitleY;
  } cases[] = {{true, true, "a - first", "a - first"},
               {true, false, "a", "a"},
               {false, true, "first", "first"},
               {false, false, "", "a"}};
  for (const Case& c : cases) {
    options.xlsName = c.Name;
    options.xlsComment = c.Comment;
    w->CopyAsExcelDiagram();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].SeriesName, c.SeriesName);
    EXPECT_EQ(sent[0].TitleY, c.TitleY);
    EXPECT_EQ(sent[0].TitleX, "Variable");
    EXPECT_EQ(sent[0].x, results::TSingleArray{0});
    EXPECT_EQ(sent[0].y, results::TSingleArray{2});  // the newest value
    EXPECT_EQ(sent[1].y, results::TSingleArray{4});
  }
  // A selected variable without values: nothing is sent.
  w->Vars(1)->SetSelected(true);
  const int before = calls;
  w->CopyAsExcelDiagram();
  EXPECT_EQ(calls, before);
  HistogramExcelExport() = office;
  FreeGraphResStrings();
}

TEST(HistogramOutput, PicturesHaveThePaintBoxSize) {
  auto w = Window(401, 301);
  w->AddHistogramVar(Var("a", "", {{0, 0.5}}), false);
  w->CopyToClipboardAsPicture();
  TBitmap b;
  ASSERT_TRUE(Clipboard().GetBitmap(b));
  EXPECT_EQ(b.Width(), 401);
  EXPECT_EQ(b.Height(), 301);
}

// ---- list, mouse, drag ------------------------------------------------------------

TEST(HistogramControls, SelectionByMouse) {
  auto w = Window();
  w->YAxis->SetRanges(0, 10);
  for (TColor c : {clRed, clGreen}) w->AddHistogramVar(Var("v", "", {{0, 5}}, c), false);
  Draw(*w);
  const TRect a = w->HistRectArray[0].HistRect, b = w->HistRectArray[1].HistRect;
  const int ya = (a.Top + a.Bottom) / 2;
  w->PaintBoxMouseDown({}, (a.Left + a.Right) / 2, ya);
  EXPECT_TRUE(w->lvVariables->Items(0)->Selected());
  EXPECT_TRUE(w->Vars(0)->Selected());
  w->PaintBoxMouseDown(TShiftState{ssCtrl}, (b.Left + b.Right) / 2, ya);
  EXPECT_TRUE(w->lvVariables->Items(0)->Selected());
  EXPECT_TRUE(w->lvVariables->Items(1)->Selected());
  w->PaintBoxMouseDown(TShiftState{ssCtrl}, (a.Left + a.Right) / 2, ya);  // Ctrl on a selected bar
  EXPECT_FALSE(w->lvVariables->Items(0)->Selected());
  w->PaintBoxMouseDown(TShiftState{ssCtrl}, 35, 20);  // Ctrl on empty plot: nothing
  EXPECT_TRUE(w->lvVariables->Items(1)->Selected());
  w->PaintBoxMouseDown({}, 35, 20);  // plain click on empty plot: none
  EXPECT_EQ(w->lvVariables->SelCount(), 0);

  // The pointer's readout and the bar's hint.
  SetGraphResLines(TStringList{"30023=Now", "30024=Max", "30025=Min"});
  w->PaintBoxMouseMove(5, 100);
  EXPECT_EQ(w->StatusBar->PanelText(1), "");
  w->PaintBoxMouseMove((b.Left + b.Right) / 2, ya);
  EXPECT_EQ(w->OldHistIndex(), 1);
  EXPECT_EQ(w->PaintBox->Hint(), "v - \nNow: 5\nMax: 5\nMin: 0");
  double yr = 0;
  w->CoordFromClientToReal(ya, yr);
  EXPECT_EQ(w->StatusBar->PanelText(1), FloatToStrF(yr, ffGeneral, 15, 0));
  w->PaintBoxMouseMove(35, 20);
  EXPECT_EQ(w->OldHistIndex(), -1);
  EXPECT_EQ(w->PaintBox->Hint(), "");
  FreeGraphResStrings();
}

TEST(HistogramControls, DragAndDrop) {
  auto w = Window();
  auto make = [](const std::string& Name, bool FileMode, bool Static, bool Graphic) {
    auto v = std::make_unique<results::TCustomVariable>();
    v->SetName(Name);
    if (FileMode) v->fOnFileMode = [](TObject*) { return true; };
    v->SetStatic(Static);
    v->SetAvailDropTargets(Graphic ? results::DropSet({results::dtGRAPHIC_WINDOW}) : 0);
    v->XValues = {0, 1};
    v->YValues = {2, 3};
    return v;
  };
  auto good = make("good", false, false, true);
  auto file = make("file", true, false, true);
  auto stat = make("static", false, true, true);
  auto other = make("other", false, false, false);
  base::TZQCustomDragObject carrier;
  bool accept = true;
  TDragObject foreign;
  w->ObjectDragOver(w->PaintBox, &foreign, 0, 0, accept);
  EXPECT_FALSE(accept);  // not the program's variable carrier
  carrier.Items = {static_cast<TObject*>(file.get()), static_cast<TObject*>(stat.get()),
                   static_cast<TObject*>(other.get())};
  w->ObjectDragOver(w->PaintBox, &carrier, 0, 0, accept);
  EXPECT_FALSE(accept);
  carrier.Items.push_back(static_cast<TObject*>(good.get()));
  w->ObjectDragOver(w->PaintBox, &carrier, 0, 0, accept);
  EXPECT_TRUE(accept);
  carrier.Sender = w->lvVariables;  // started on the same control
  w->ObjectDragOver(w->lvVariables, &carrier, 0, 0, accept);
  EXPECT_FALSE(accept);
  carrier.Sender = nullptr;

  int dropped = 0;
  carrier.OnDragDrop = [&](base::TZQCustomDragObject*, TObject* Target) {
    EXPECT_EQ(Target, w.get());
    ++dropped;
  };
  w->ObjectDragDrop(w->lvVariables, &carrier, 0, 0);
  w->ObjectDragDrop(w->PaintBox, &carrier, 0, 0);  // the same variable twice
  EXPECT_EQ(dropped, 2);
  ASSERT_EQ(w->Count(), 2);
  EXPECT_EQ(w->Vars(0)->GetName(), "good");
  EXPECT_EQ(w->Vars(1)->Color(), NextStdColor(w->Vars(0)->Color()));
  EXPECT_EQ(w->Vars(0)->PointCount(), 2);
  EXPECT_TRUE(w->tbPlay->Enabled());
  EXPECT_EQ(w->tbPlayer->Max(), 1);

  // The window's own variables are refused.
  base::TZQCustomDragObject own;
  own.Items = {static_cast<TObject*>(w->Vars(0))};
  w->Vars(0)->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
  w->ObjectDragOver(w->PaintBox, &own, 0, 0, accept);
  EXPECT_FALSE(accept);
}

TEST(HistogramControls, ListCommands) {
  auto w = Window();
  for (int i = 0; i < 4; ++i) w->AddHistogramVar(Var("v" + std::to_string(i), "", {{0, 1}}), false);
  w->SelectAll(true);
  EXPECT_EQ(w->lvVariables->SelCount(), 4);
  w->SelectAll(false);
  w->lvVariables->Items(1)->SetSelected(true);
  w->lvVariables->Items(3)->SetSelected(true);
  w->CheckItems(true, false);
  EXPECT_FALSE(w->Vars(1)->Visible());
  EXPECT_TRUE(w->Vars(2)->Visible());
  w->CheckItems(false, true);
  EXPECT_TRUE(w->Vars(1)->Visible());
  w->pmVarList->OnPopup(nullptr);
  EXPECT_TRUE(w->miEdit->Enabled());
  EXPECT_TRUE(w->miShowExtreme->Checked());
  w->miShowExtreme->Click();
  EXPECT_FALSE(w->ExtremeChecked());
  w->DeleteSelected();
  ASSERT_EQ(w->Count(), 2);
  EXPECT_EQ(w->Vars(1)->GetName(), "v2");
  EXPECT_EQ(w->lvVariables->Items(1)->Data, w->Vars(1));
  w->SelectAll(false);
  w->pmVarList->OnPopup(nullptr);
  EXPECT_FALSE(w->miEdit->Enabled());
  EXPECT_FALSE(w->miDeleteSelected->Enabled());
  EXPECT_TRUE(w->miDeleteAll->Enabled());
  w->DeleteAll();
  EXPECT_EQ(w->Count(), 0);
  EXPECT_EQ(w->lvVariables->ItemCount(), 0);
  w->SetPanelLocked(false);
  EXPECT_FALSE(w->tbLocked->Down());
  EXPECT_TRUE(w->TimerPullUp->Enabled());
  w->SetPanelLocked(true);
  EXPECT_TRUE(w->tbLocked->Down());
  EXPECT_TRUE(w->PanelTools->Visible());
}

TEST(HistogramControls, FactoryEntersTheRunList) {
  GraphWindowShell() = TGraphWindowShell{};
  int added = 0, gone = 0, renamed = 0;
  GraphWindowShell().OnAddWindow = [&](TObject*) { ++added; };
  GraphWindowShell().OnDestroyWindow = [&](TObject*) { ++gone; };
  GraphWindowShell().RenameWindow = [&](TObject*) { ++renamed; };
  THistogramForm* w = CreateHistogramWindow(nullptr);
  EXPECT_EQ(added, 1);
  ASSERT_EQ(HistogramWindowList().size(), 1u);
  EXPECT_EQ(HistogramWindowList()[0], static_cast<IHistogramRunWindow*>(w));
  // A run clears the window and feeds it at every stored step.
  auto* v = new THistogramVar();
  double t = 0;
  v->fOnAddXY = [&](TObject*, double& X, double& Y) {
    X = t;
    Y = 2 * t;
  };
  w->AddHistogramVar(v, false);
  v->AddXY(9, 9);
  ClearResultWindows(false);
  EXPECT_EQ(v->PointCount(), 0);
  for (t = 1; t <= 3; t += 1) AddPointsToResultWindows(false);
  EXPECT_EQ(v->YValues, (results::TSingleArray{2, 4, 6}));
  EXPECT_EQ(v->MaxValue(), 6);
  w->SetGraphCaption("x");
  EXPECT_EQ(renamed, 1);
  delete w;
  EXPECT_EQ(gone, 1);
  EXPECT_TRUE(HistogramWindowList().empty());
  GraphWindowShell() = TGraphWindowShell{};
}

TEST(HistogramOutput, AnimationFramesHaveEvenSizes) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq_histogram_frames";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto w = Window(401, 301);
  w->AddHistogramVar(Var("a", "", {{0, 0.5}}), false);
  w->AnimationWriter->SetDirectoryForSaving(dir.string());
  w->AnimationWriter->Settings.AnimType = atBMP;
  w->AnimationWriter->Settings.AnimEnabled = true;
  sim::ModelTime = 0;
  w->RaiseAddPoints();  // one frame is due at time 0
  w->SaveAnimation();
  int frames = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".bmp") continue;
    TBitmap b;
    ASSERT_TRUE(b.LoadFromFile(e.path().string()));
    EXPECT_EQ(b.Width(), 400);
    EXPECT_EQ(b.Height(), 300);
    ++frames;
  }
  EXPECT_EQ(frames, 1);
  std::filesystem::remove_all(dir);
}

TEST(HistogramControls, FloatingToolPanel) {
  auto w = Window();
  w->Show();
  ui::testing::Settle();
  w->SetPanelLocked(false);
  w->PanelTools->SetVisible(false);
  w->PanelSencetiveMouseMove();  // slides in from above the top edge
  const int h = w->PanelTools->Height();
  EXPECT_TRUE(w->PanelTools->Visible());
  EXPECT_EQ(w->PanelTools->Top(), 5 * (h / 5) - h);
  EXPECT_TRUE(w->TimerPullUp->Enabled());
  // The pointer more than 3 px away: the next tick hides the panel.
  const TPoint o = w->PanelTools->ClientToScreen({0, 0});
  QCursor::setPos(o.X + 10, o.Y + 10);
  w->TimerPullUp->Tick();
  EXPECT_TRUE(w->PanelTools->Visible());
  QCursor::setPos(o.X + 10, o.Y + h + 4);
  w->TimerPullUp->Tick();
  EXPECT_FALSE(w->PanelTools->Visible());
  EXPECT_FALSE(w->TimerPullUp->Enabled());
  w->Hide();
}

TEST(HistogramOutput, SnapshotFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq_histogram_snapshot";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto w = Window(321, 211);
  w->AddHistogramVar(Var("a", "", {{0, 0.5}}), false);
  {
    TScriptedResponder r;
    r.CancelFile();
    w->SaveSnapshot();  // cancelled: nothing is written
    ASSERT_EQ(r.FileRequests.size(), 1u);
    EXPECT_EQ(r.FileRequests[0].FileName, "zq_histogram_snapshot");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  {
    TScriptedResponder r;
    r.AnswerFile((dir / "shot.bmp").string());
    w->SaveSnapshot();
  }
  TBitmap b;
  ASSERT_TRUE(b.LoadFromFile((dir / "shot.bmp").string()));
  EXPECT_EQ(b.Width(), 321);
  EXPECT_EQ(b.Height(), 211);
  std::filesystem::remove_all(dir);
}

TEST(HistogramControls, ListKeysEditAndDelete) {
  auto w = Window();
  for (int i = 0; i < 3; ++i) w->AddHistogramVar(Var("v" + std::to_string(i), "", {{0, 1}}), false);
  w->lvVariables->Items(1)->SetSelected(true);
  {
    // Enter edits the selected variable (its dialog comes up).
    TScriptedResponder r;
    r.AnswerModal(mrCancel);
    w->lvVariables->SendKeyDown(VK_RETURN);
    EXPECT_EQ(r.ModalCaptions.size(), 1u);
  }
  w->lvVariables->SendKeyDown(VK_DELETE);
  ASSERT_EQ(w->Count(), 2);
  EXPECT_EQ(w->Vars(0)->GetName(), "v0");
  EXPECT_EQ(w->Vars(1)->GetName(), "v2");
  // A key of the player reaches the form first, from the list as well.
  w->EnablePlayer();
  w->lvVariables->SendKeyDown('P');
  EXPECT_EQ(w->PlayerState(), psStop);  // one point: played through at once
  EXPECT_EQ(w->lTime->Caption(), "    t=" + FloatToStrF(0, ffFixed, 8, 4) + " " + Unit());
}
