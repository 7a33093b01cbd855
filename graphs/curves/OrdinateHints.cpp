// The ordinate trace of a curve window: labels with each curve's value at
// the pointer's abscissa, placed so that they neither overlap nor leave
// the plot.

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

#include "graphs/curves/CurvesGraphs.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::graphs {

using namespace ui;

namespace {

// The nearest pixel, values beyond the integer range limited first.
int Round(double V) {
  // NaN compares false with both limits, so std::clamp would hand it on to the integer conversion;
  // it becomes pixel 0 instead.
  if (std::isnan(V)) return 0;
  return RoundPixel(std::clamp(V, -double(INT_MAX), double(INT_MAX)));
}

}  // namespace

bool TZQCurvesGraphs::OrdinateHintsWanted(int X, int Y) const {
  if (!fShowOrdinateValue || fCurves.empty()) return false;
  // In the special view the abscissa runs vertically, so a change of Y is what counts there.
  if (SpecialViewType() ? Y == fCrossY : X == fCrossX) return false;
  if (XAxis->LogarithmicScale() || YAxis->LogarithmicScale()) return false;
  // DrawHints divides by both spans and relies on this test.
  return XAxis->Delta() != 0 && YAxis->Delta() != 0;
}

void TZQCurvesGraphs::DrawHints(int X, int Y) {
  if (!OrdinateHintsWanted(X, Y)) return;
  // Cleared only after the test above, so a repeated call at the same abscissa keeps the
  // rectangles of the last painting. The refresh comes before the plot test, so that a pointer
  // that has left the plot still gets its old labels wiped.
  HintRects.clear();
  RefreshGraphs();
  const TRect plot = GetDrawPlotRect();
  if (!(X >= plot.Left && X < plot.Right && Y >= plot.Top && Y < plot.Bottom)) return;
  // Scales in pixels per axis unit: 500 pixels over a span of 10 give 50, so a pointer 100 pixels
  // into the plot reads Min + 2. Pixel rows grow downwards, hence the subtraction from Max for y.
  const double h1 = std::min(GetDrawPlotWidth() / XAxis->Delta(), 1e20);
  const double h2 = std::min(GetDrawPlotHeight() / YAxis->Delta(), 1e20);
  const double xr = XAxis->Min() + (X - OfsLeft()) / h1;
  const double yr = YAxis->Max() - (Y - OfsTop()) / h2;
  fHintList.clear();
  for (int i = 0; i < int(fCurves.size()); ++i) {
    TGraphCurve* c = fCurves[size_t(i)];
    if (c->Visible() && c->HintVisible) FindHint(xr, yr, h1, h2, c, i, fHintList);
  }
  // PaintHint staggers labels by comparing each with the one before, so the special view needs
  // them from left to right. Otherwise descending values give top to bottom on an axis that is not
  // inverted, the order in which DispositionHint pushes labels down.
  if (SpecialViewType())
    std::stable_sort(fHintList.begin(), fHintList.end(),
                     [](const TCurveHint& a, const TCurveHint& b) { return a.intX < b.intX; });
  else
    std::stable_sort(fHintList.begin(), fHintList.end(),
                     [](const TCurveHint& a, const TCurveHint& b) { return a.realY > b.realY; });
  const int n = DispositionHint(fHintList);
  // PaintHint carries these two from label to label in the special view, so they start afresh for
  // each drawing.
  fHintLastRight = OfsLeft();
  fHintVertLevel = 0;
  for (int i = 0; i < n; ++i) PaintHint(X, Y, fHintList[size_t(i)]);
  fHintList.clear();
  GetDrawCanvas()->Flush();
  PaintBox->Invalidate();
}

// Scans for the first segment whose x range contains the pointer's abscissa and interpolates on
// it. Later segments are not tried, even when the value found lies outside the plot and gives no
// label.
void TZQCurvesGraphs::FindHint(double aXreal, double aYreal, double h1, double h2, TGraphCurve* aCurve, int aIndex,
                               std::vector<TCurveHint>& aList) {
  // Curves driven by the abscissa curve have no x values of their own.
  if (!(aCurve->Style() == csStatic || !fAbscissa || fAbscissa->YArrayPtr()->empty())) return;
  double t = aXreal;
  if (SpecialViewType()) t = InverseYAxis() ? -aYreal : aYreal;
  const TSingleArray& x = *aCurve->XArrayPtr();
  const TSingleArray& y = *aCurve->YArrayPtr();
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 1; i < n; ++i) {
    const double x0 = x[i - 1], x1 = x[i];
    // Taking min and max lets segments with descending x match too. Between (2, 10) and (4, 20), t
    // = 3 gives 5 * 1 + 10 = 15.
    if (!(std::min(x0, x1) <= t && t <= std::max(x0, x1))) continue;
    // A vertical segment shows its first ordinate.
    const double v = x1 == x0 ? double(y[i - 1]) : (double(y[i]) - y[i - 1]) / (x1 - x0) * (t - x0) + y[i - 1];
    TCurveHint h;
    if (SpecialViewType()) {
      h.intX = Round(h1 * (v - XAxis->Min())) + OfsLeft();
      if (h.intX < OfsLeft() || h.intX > GetDrawWidth() - OfsRight()) return;
    } else {
      h.intX = Round(h1 * (t - XAxis->Min())) + OfsLeft();
      h.intY = Round(h2 * (InverseYAxis() ? YAxis->Max() + v : YAxis->Max() - v)) + OfsTop();
      if (h.intY < OfsTop() || h.intY > GetDrawHeight() - OfsBottom()) return;
    }
    h.realY = v;
    h.index = aIndex;
    h.color = aCurve->Color();
    h.UnitsString = aCurve->UnitsString();
    h.Comment = aCurve->HintComment();
    aList.push_back(std::move(h));
    return;
  }
}

// The first pass moves labels down until none overlaps the one above, the second moves them up
// from the bottom edge. With L = 20 and a plot from 0 to 60, tops 10, 15, 55 become 10, 30, 55 and
// then 0, 20, 40.
int TZQCurvesGraphs::DispositionHint(std::vector<TCurveHint>& List) {
  TCanvas* c = GetDrawCanvas();
  c->Font.Assign(Font());
  const int L = c->TextHeight("0") + 4;
  // No more labels than fit are kept, which stops the upward pass from pushing the first one over
  // the top edge; the rest of the sorted list is dropped.
  const int n = std::min(int(List.size()), L > 0 ? GetDrawPlotHeight() / L : 0);
  int top = OfsTop();
  for (int i = 0; i < n; ++i) {
    TCurveHint& h = List[size_t(i)];
    if (h.intY < top) h.intY = top;
    top = h.intY + L;
  }
  int bottom = GetDrawHeight() - OfsBottom();
  for (int i = n - 1; i >= 0; --i) {
    TCurveHint& h = List[size_t(i)];
    if (bottom < h.intY + L) h.intY = bottom - L;
    bottom = h.intY;
  }
  return std::max(n, 0);
}

void TZQCurvesGraphs::PaintHint(int aX, int aY, const TCurveHint& aHint) {
  std::string text = FloatToStrF(aHint.realY, HintExportFloatFormat, HintEffPrecision, HintEffDigits);
  if (!aHint.UnitsString.empty()) text += " " + aHint.UnitsString;
  if (!aHint.Comment.empty()) text += " - " + aHint.Comment;
  TCanvas* c = GetDrawCanvas();
  c->Font.Assign(Font());
  const int w = c->TextWidth(text), h = c->TextHeight(text);
  int left, top;
  if (!SpecialViewType()) {
    top = aHint.intY;
    left = std::min(aX, GetDrawWidth() - OfsRight() - w - 6);
  } else {
    left = aHint.intX;
    top = std::min(aY, GetDrawHeight() - OfsBottom() - h - 4);
    // A label that starts before the previous one ends goes one row lower, and the level never
    // drops again. With 56 pixel wide labels at 100, 120 and 300 the rows are 0, 1 and 1.
    if (left < fHintLastRight) ++fHintVertLevel;
    fHintLastRight = left + w + 6;
    top += (h + 4) * fHintVertLevel;
  }
  const TRect r{left, top, left + w + 6, top + h + 4};
  // The opaque white covers the curves first; the tint is laid on after the text and so colours
  // the text slightly as well.
  c->Brush.Color = clWhite;
  c->Brush.Style = bsSolid;
  c->FillRect(r);
  c->Font.SetColor(aHint.color);
  c->Brush.Style = bsClear;
  c->TextOut(left + 3, top + 1, text);
  // A tint of the curve's colour at (10 * 255 + 50) div 100 = 26 of 255.
  const uint32_t argb = ColorToArgb(aHint.color);
  QColor tint = QColor::fromRgba(argb);
  tint.setAlpha((10 * 255 + 50) / 100);
  QPainter& p = c->Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.fillRect(r.Left, r.Top, r.Width(), r.Height(), tint);
  c->Brush.Color = aHint.color;
  c->FrameRect(r);
  HintRects.push_back(r);
}

}  // namespace zq::graphs
