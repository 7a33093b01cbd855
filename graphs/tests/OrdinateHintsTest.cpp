// The ordinate trace of a curve window: labels of every curve at the
// pointer's abscissa that neither overlap nor leave the plot, their tint,
// and when none are drawn.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <random>

#include "graphs/curves/CurvesGraphs.h"
#include "graphs/tests/TestWindow.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// The tests build a curve window with fixed axis ranges, turn the ordinate display on, repaint,
// and move the pointer over the paint box. What they then read is HintRects, the label rectangles
// that the mouse move leaves in the window, along with the plot's own limits. The ranges and the
// switch have to be set before the redraw, and the pointer has to reach a new abscissa after it,
// because a purely vertical move produces no labels.
TGraphCurve* Add(TZQCurvesGraphs& W, TSingleArray X, TSingleArray Y, TColor C) {
  auto* c = new TGraphCurve;
  c->SetXYArrays(X, Y);
  c->SetColor(C);
  W.AddCurve(c);
  return c;
}

// All four comparisons are strict, so rectangles that only share an edge do not overlap: spans
// 0..20 and 20..40 fail at 20 < 20. Stacked labels touch in just this way.
bool Overlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

TEST(OrdinateHints, LabelsNeverOverlapNorLeaveThePlot) {
  const TColor colours[] = {clRed, clBlue, clGreen, clMaroon, clNavy, clPurple, clTeal, clOlive};
  // The fixed seed repeats the same generator sequence on every run, so a failing round can be
  // reproduced.
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    auto w = zq::graphs::testing::Window<TZQCurvesGraphs>(400, 220 + 20 * (round % 4));
    t::ShowAndActivate(*w);
    // The rounds run from 2 to 24 curves while the window height cycles through 220, 240, 260 and
    // 280, which covers both sparse and overfull columns.
    const int curves = 2 + round * 2;
    std::uniform_real_distribution<float> value(-10, 10);
    for (int k = 0; k < curves; ++k)
      Add(*w, {0, 5, 10}, {value(rng), value(rng), value(rng)}, colours[k % 8]);
    w->XAxis->SetRanges(0, 10, false);
    w->YAxis->SetRanges(-12, 12, false);
    w->SetShowOrdinateValue(true);
    w->Redraw();
    t::MouseMoveTo(*w->PaintBox, {}, 150, 100);
    t::MouseMoveTo(*w->PaintBox, {}, 160, 100);
    TCanvas* c = w->GetDrawCanvas();
    // The text height depends on the font, so the canvas takes the window's font before L is
    // measured.
    c->Font.Assign(w->Font());
    const int L = c->TextHeight("0") + 4;
    const int H = w->GetDrawPlotHeight();
    ASSERT_FALSE(w->HintRects.empty()) << round;
    // Each curve gets a label until the column is full. With H = 200 and L = 20 there is room for
    // 10, so 24 curves would still give 10 labels.
    EXPECT_EQ(int(w->HintRects.size()), std::min(curves, H / L)) << round;
    const TRect plot = w->GetDrawPlotRect();
    for (size_t i = 0; i < w->HintRects.size(); ++i) {
      const TRect& r = w->HintRects[i];
      EXPECT_GE(r.Top, plot.Top) << round;
      EXPECT_LE(r.Bottom, plot.Bottom + 1) << round;  // a label is L = h + 4 high
      EXPECT_LE(r.Right, plot.Right) << round;
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(r, w->HintRects[j])) << round << ": " << i << " " << j;
    }
  }
}

TEST(OrdinateHints, EqualValuesStackBelowTheTopmostAndNearTheRightBorderShiftLeft) {
  auto w = zq::graphs::testing::Window<TZQCurvesGraphs>(400, 300);
  t::ShowAndActivate(*w);
  for (TColor c : {clRed, clBlue, clGreen}) Add(*w, {0, 10}, {2, 2}, c);
  w->XAxis->SetRanges(0, 10, false);
  w->YAxis->SetRanges(-10, 10, false);
  w->SetShowOrdinateValue(true);
  w->Redraw();
  t::MouseMoveTo(*w->PaintBox, {}, 100, 200);
  // At 380 of 400 pixels a label has no room to the right of the pointer, so its right edge must
  // stop at the plot border.
  t::MouseMoveTo(*w->PaintBox, {}, 380, 200);
  ASSERT_EQ(w->HintRects.size(), 3u);
  int x, y;
  w->RealToScreen(0, 2, x, y);
  const int L = w->HintRects[0].Height();
  for (size_t i = 0; i < 3; ++i) {
    // With y = 100 and L = 17 the tops would be 100, 117 and 134.
    EXPECT_EQ(w->HintRects[i].Top, y + int(i) * L);
    EXPECT_EQ(w->HintRects[i].Right, w->GetDrawWidth() - w->OfsRight());
  }
  // At the bottom the labels are pushed up into the plot.
  for (TGraphCurve* c : {w->GetCurve(0), w->GetCurve(1), w->GetCurve(2)}) c->YArray = {-9.9f, -9.9f};
  w->Redraw();
  t::MouseMoveTo(*w->PaintBox, {}, 100, 200);
  ASSERT_EQ(w->HintRects.size(), 3u);
  EXPECT_EQ(w->HintRects[2].Bottom, w->GetDrawHeight() - w->OfsBottom());
  EXPECT_EQ(w->HintRects[1].Bottom, w->HintRects[2].Top);
}

TEST(OrdinateHints, TintAndWhenNothingIsDrawn) {
  auto w = zq::graphs::testing::Window<TZQCurvesGraphs>(400, 300);
  t::ShowAndActivate(*w);
  Add(*w, {0, 10}, {-5, 5}, clRed);
  w->XAxis->SetRanges(0, 10, false);
  w->YAxis->SetRanges(-10, 10, false);
  w->SetShowOrdinateValue(true);
  w->Redraw();
  t::MouseMoveTo(*w->PaintBox, {}, 100, 100);
  t::MouseMoveTo(*w->PaintBox, {}, 200, 100);
  ASSERT_EQ(w->HintRects.size(), 1u);
  // A copy, since HintRects is cleared further down.
  const TRect r = w->HintRects[0];
  // A pixel below the text inside the frame: white blended with red at
  // 26 / 255.
  w->GetDrawCanvas()->Flush();
  const QColor p = w->ScreenImage().Image().pixelColor(r.Left + 1, r.Bottom - 2);
  EXPECT_NEAR(p.red(), 255, 1);
  EXPECT_NEAR(p.green(), 255 - 255 * 26 / 255.0, 1);
  EXPECT_NEAR(p.blue(), 255 - 255 * 26 / 255.0, 1);
  EXPECT_FALSE(t::RenderToPng(*w, "curve_window_ordinate_hint").empty());

  // Moving only vertically draws nothing new; a logarithmic axis or a
  // dynamic curve fed by the abscissa curve gives no label.
  w->HintRects.clear();
  // The list was emptied by hand, so any entry found now would come from this move.
  t::MouseMoveTo(*w->PaintBox, {}, 200, 140);
  EXPECT_TRUE(w->HintRects.empty());
  w->YAxis->SetLogarithmicScale(true);
  t::MouseMoveTo(*w->PaintBox, {}, 220, 140);
  EXPECT_TRUE(w->HintRects.empty());
  w->YAxis->SetLogarithmicScale(false);
  TGraphCurve* x = Add(*w, {0, 10}, {0, 10}, clBlue);
  w->SetAbscissa(x);
  w->GetCurve(0)->OnGetStyle = [](TGraphCurve*, TCurveStyle& Style) { Style = csDynamic; };
  // Without its own label the abscissa curve cannot fill the list, so an empty list shows that
  // curve 0 gave none either.
  x->HintVisible = false;
  t::MouseMoveTo(*w->PaintBox, {}, 240, 140);
  EXPECT_TRUE(w->HintRects.empty());
}

}  // namespace
