// The picture of a histogram window: the off-screen buffer, the ordinate
// with zero line, ticks, grid and labels, the bars with their selection and
// extreme marks, the hit test and the pixel row's value.

#include <algorithm>
#include <cmath>

#include "graphs/base/GraphUtils.h"
#include "graphs/histogram/HistogramForm.h"
#include "platform/ui/Menus.h"

namespace zq::graphs {

using namespace ui;

namespace {
// Fewer grid values than this are ever walked (a guard against a step that
// does not fit the range).
constexpr int MaxGridValues = 10000;

// A NaN step fails the first comparison, and zero, negative or infinite values are refused as
// well. A range of 10 with a step of 0.0001 would need 100000 values and is rejected, while a step
// of 0.01 needs 1000 and passes.
bool UsableStep(double S, double Min, double Max) {
  return S > 0 && std::isfinite(S) && std::isfinite(Min) && std::isfinite(Max) && (Max - Min) / S < MaxGridValues;
}

// A rectangle given by two corners in any order, drawn as the platform
// draws a normalised one.
void DrawRect(TCanvas& C, int L, int T, int R, int B) {
  C.Rectangle(std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B));
}
}  // namespace

// Rebuilds the buffer only if something changed or the size differs, then copies it to Target or,
// without one, repaints the paint box. Inside an update bracket it does nothing. Height comes
// before Width in the parameters.
void THistogramForm::DrawGraphField(TCanvas* Target, int Height, int Width, int Position) {
  if (fUpdateCount != 0 || !fBitMap) return;
  Width = std::max(1, Width);
  Height = std::max(1, Height);
  if (fSomethingChanged || fBitMap->Width() != Width || fBitMap->Height() != Height) {
    if (fBitMap->Width() != Width || fBitMap->Height() != Height) fBitMap->SetSize(Width, Height);
    // The drawing helpers take the surface size from these two fields, so they must be set before
    // the first helper runs.
    fDrawWidthEx = Width;
    fDrawHeightEx = Height;
    TCanvas& C = fBitMap->Canvas();
    C.Brush = BackBrush;
    C.Pen.Style = psClear;
    C.FillRect({0, 0, Width, Height});
    C.Font.Assign(SymbFont);
    C.Pen = AxePen;
    // The order is the stacking order: bars cover the grid lines, labels go over the bars, and the
    // frame is drawn last.
    DrawAxesAndGrid(C);
    DrawBars(C, Position);
    DrawAxisLabels(C);
    C.Brush.Style = bsClear;
    C.Pen = AxePen;
    C.Rectangle(fOfsLeft, fOfsTop, Width - fOfsRight + 1, Height - fOfsBottom + 1);
    C.Flush();
    // Cleared before the repaint below, because the paint handler calls this method again as long
    // as the flag is set.
    fSomethingChanged = false;
  }
  if (Target)
    Target->Draw(0, 0, *fBitMap);
  else
    PaintBox->Repaint();
}

void THistogramForm::DrawAxesAndGrid(TCanvas& C) {
  const int W = fDrawWidthEx, H = fDrawHeightEx;
  const int PW = W - fOfsLeft - fOfsRight, PH = H - fOfsTop - fOfsBottom;
  const double Min = YAxis->Min(), Max = YAxis->Max();
  const double f = PH / (Max - Min);
  // If the range contains zero, the line lies at zero: with -10 to 10 on 200 pixels it is about
  // 100 below the top margin. A range such as 5 to 10 has a positive product, and the line goes to
  // the lower edge.
  const int yz = Max * Min <= 0 ? RoundPixel(f * Max + fOfsTop + 0.5) : fOfsTop + PH;
  C.Pen = AxePen;
  C.MoveTo(fOfsLeft, yz);
  C.LineTo(fOfsLeft + PW, yz);
  const int xa = fOfsLeft;
  C.MoveTo(xa, fOfsTop);
  C.LineTo(xa, fOfsTop + PH);
  if (PH <= 60) return;

  double range = Max - Min, scale = PH / range, S = 0;
  int E = 0, P = 0, M = 0;
  YAxis->ComputeGridStep(AutoStepY, ManualStepY, PH, range, scale, S, E, P, M);
  if (!UsableStep(S, Min, Max)) return;
  const int inside = std::max(1, y_inside);
  // Maps Max to the top edge of the plot and Min to the lower edge.
  const auto row = [&](double v) { return fOfsTop + RoundPixel((Max - v) / (Max - Min) * PH); };
  // The walk starts a step above the multiple nearest to Max and ends beyond Min, so the partial
  // intervals at both ends get their small ticks too. With Max 9.7 and step 2 it starts at 5 * 2 +
  // 2 = 12; rows outside the plot are filtered out below.
  for (double B = std::nearbyint(Max / S) * S + S; B + S >= Min; B -= S) {
    // With y_inside at 5 this gives four small ticks between two grid values.
    for (int i = 1; i < inside; ++i) {
      const int y = row(B - i * S / inside);
      if (fOfsTop <= y && y <= fOfsTop + PH && AdditionalGrid && y >= fOfsTop + 18) {
        C.Pen = AxePen;
        C.MoveTo(xa, y);
        C.LineTo(xa + 3, y);
      }
    }
    const int y = row(B);
    // Skips the value zero. Repeated subtraction may leave B slightly off zero, so it is compared
    // with half a step instead of tested for equality.
    if (std::fabs(B / S) > 0.5 && fOfsTop <= y && y <= fOfsTop + PH) {
      if (NetVisible && y != fOfsTop && y != fOfsTop + PH && y >= fOfsTop + 17) {
        C.Pen = NetPen;
        C.MoveTo(fOfsLeft, y);
        C.LineTo(fOfsLeft + PW, y);
      }
      if (AdditionalGrid && y >= fOfsTop + 18) {
        C.Pen = AxePen;
        C.MoveTo(xa, y);
        C.LineTo(xa + 5, y);
      }
    }
  }
}

// Draws one bar for each ticked row and records its rectangle with the row's index, which
// FindBarAt uses for the pointer. The rows are counted first because the bar width depends on
// their number.
void THistogramForm::DrawBars(TCanvas& C, int Position) {
  int n = 0;
  for (int k = 0; k < lvVariables->ItemCount(); ++k)
    if (lvVariables->Items(k)->Checked()) ++n;
  HistRectArray.clear();
  if (n == 0) return;
  // Slots without a bar keep a rectangle that no pixel lies in.
  HistRectArray.assign(size_t(n), THistRectRec{{0, 0, -1, 0}, -1});
  // The surface drawn on is the paint box's size.
  const int PW = fDrawWidthEx - fOfsLeft - fOfsRight;
  const int PH = fDrawHeightEx - fOfsTop - fOfsBottom;
  int j = 0;
  for (int k = 0; k < lvVariables->ItemCount(); ++k) {
    TListItem* item = lvVariables->Items(k);
    if (!item->Checked()) continue;
    ++j;
    auto* v = static_cast<THistogramVar*>(item->Data);
    HistRectArray[size_t(j - 1)].HistNum = k;
    // A variable without a value at the position shown keeps its slot empty.
    if (!v || v->PointCount() == 0 || Position >= v->PointCount()) continue;
    // A negative Position means the newest value.
    const double b = Position < 0 ? v->YValues.back() : v->YValues[size_t(Position)];
    // The axis widens by a quarter of the value's magnitude beyond it, so
    // that the value lies inside whatever its sign.
    if (b > YAxis->Max()) YAxis->SetMax(b + 0.25 * std::fabs(b));
    // For b = -8 below the minimum the new limit is -8 - 2 = -10.
    if (YAxis->Min() > b) YAxis->SetMin(b - 0.25 * std::fabs(b));
    const double Min = YAxis->Min(), Max = YAxis->Max();
    const double f = PH / std::fabs(Max - Min);
    // The row of the value zero, from which the bar grows; it can lie outside the plot when the
    // range doesn't include zero.
    const int y0 = RoundPixel(fOfsTop + Max * f + 1);
    // Bars share 38.2 % of the width and the n + 1 gaps the rest. With PW 1000 and two bars, w is
    // 191 and g is 206, so the bars span 206 to 397 and 603 to 794.
    const double w = PW * 0.382 / n, g = PW * 0.618 / (n + 1);
    C.Pen.Color = v->Color();
    C.Pen.Style = psSolid;
    C.Brush.Color = v->Color();
    C.Brush.Style = TBrushStyle(std::clamp(v->BrushStyleIndex(), 0, int(bsDiagCross)));
    // Bottom is the end at the value, so for a positive value it lies above Top. The corners are
    // kept in this order; DrawRect and FindBarAt sort them.
    TRect r{RoundPixel(fOfsLeft + g * j + w * (j - 1)), y0, RoundPixel(fOfsLeft + (g + w) * j),
            RoundPixel(y0 - b * f)};
    HistRectArray[size_t(j - 1)].HistRect = r;
    DrawRect(C, r.Left, r.Top, r.Right, r.Bottom);
    if (item->Selected()) {
      C.Pen.Style = psSolid;
      C.Brush.Style = bsClear;
      // With extremes shown, a selected bar is marked by two vertical lines from its minimum to
      // its maximum; otherwise by an outline, whose offsets depend on the direction of the bar.
      if (fExtremeChecked) {
        const int xl = r.Left - 3, xr = r.Right + 2;
        const int up = RoundPixel(y0 - v->MaxValue() * f) - 1, lo = RoundPixel(y0 - v->MinValue() * f) + 1;
        C.MoveTo(xl, up);
        C.LineTo(xl, lo);
        C.MoveTo(xr, up);
        C.LineTo(xr, lo);
      } else if (r.Bottom < r.Top) {
        DrawRect(C, r.Left - 3, r.Top + 3, r.Right + 3, r.Bottom - 2);
      } else {
        DrawRect(C, r.Left - 3, r.Top - 3, r.Right + 3, r.Bottom + 2);
      }
    }
    if (fExtremeChecked) {
      C.Brush.Style = bsSolid;
      C.Brush.Color = v->Color();
      // Each extreme is a strip 3 pixels high across the bar. An extreme of exactly zero gets
      // none.
      for (double e : {v->MaxValue(), v->MinValue()})
        if (e != 0) DrawRect(C, r.Left, RoundPixel(y0 - e * f + 3), r.Right, RoundPixel(y0 - e * f));
    }
  }
}

// Repeats the grid walk of DrawAxesAndGrid with the same step and the same skipping of zero, so
// the labels stand at the grid lines; the two loops must stay in step.
void THistogramForm::DrawAxisLabels(TCanvas& C) {
  SymbFont.SetSize(fFontSize);
  C.Font.Assign(SymbFont);
  C.Brush = BackBrush;
  const int PH = fDrawHeightEx - fOfsTop - fOfsBottom;
  if (PH <= 60) return;
  const double Min = YAxis->Min(), Max = YAxis->Max();
  double range = Max - Min, scale = PH / range, S = 0;
  int E = 0, P = 0, M = 0;
  YAxis->ComputeGridStep(AutoStepY, ManualStepY, PH, range, scale, S, E, P, M);
  const int Ex = AutoScaleY ? E : ManualScaleY;
  // Labels are divided by this power of ten: 5000 with an exponent of 3 is written as 5.
  const double factor = std::pow(10.0, Ex);
  // Clears the area behind the text first, so that bars and lines don't show through it.
  const auto textAt = [&](int X, int Y, const std::string& Text) {
    C.Brush = BackBrush;
    C.FillRect({X, Y, X + C.TextWidth(Text), Y + C.TextHeight(Text)});
    C.TextOut(X, Y, Text);
  };
  if (UsableStep(S, Min, Max)) {
    for (double B = std::nearbyint(Max / S) * S + S; B + S >= Min; B -= S) {
      const int y = fOfsTop + RoundPixel((Max - B) / (Max - Min) * PH);
      if (!(std::fabs(B / S) > 0.5 && fOfsTop <= y && y <= fOfsTop + PH)) continue;
      std::string label;
      try {
        label = FloatToStrF(B / factor, ffGeneral, 11, 2);
      } catch (...) {
        label = "0";
      }
      const int tw = C.TextWidth(label), th = C.TextHeight(label);
      // Labels are aligned to the right, ending 4 pixels before the axis.
      const int left = fOfsLeft - tw - 4;
      C.Brush = BackBrush;
      C.FillRect({left, y - th / 2, left + tw + 1, y + th / 2});
      C.TextOut(left, y - th / 2, label);
    }
  }
  std::string units;
  int unitsX = fOfsLeft + 10;
  // The exponent is drawn 4 pixels higher than the "*10" before it, and the ordinate's name
  // follows after a comma. Without a multiplier the name takes its place at the same starting
  // point.
  if (Ex != 0 && ScaleFactors) {
    const std::string e = std::to_string(Ex);
    textAt(fOfsLeft + 10, fOfsTop + 15, "*10");
    textAt(fOfsLeft + 10 + C.TextWidth("*10"), fOfsTop + 11, e);
    if (!fDimMarkOrdinate.empty()) units = ", " + fDimMarkOrdinate;
    unitsX = fOfsLeft + 10 + C.TextWidth("*10" + e);
  } else if (!fDimMarkOrdinate.empty()) {
    units = fDimMarkOrdinate;
  }
  StatusBar->SetPanelText(3, Ex != 0 ? "Ey=" + std::to_string(Ex) : std::string());
  if (!units.empty()) textAt(unitsX, fOfsTop + 15, units);
}

// Index receives the row in the variable list and is left alone when nothing is hit. The loop runs
// to the end, so where rectangles overlap the later bar wins.
bool THistogramForm::FindBarAt(int X, int Y, int& Index) const {
  bool hit = false;
  for (const THistRectRec& r : HistRectArray) {
    const TRect& h = r.HistRect;
    if (h.Left <= X && X <= h.Right && std::min(h.Top, h.Bottom) <= Y && Y <= std::max(h.Top, h.Bottom)) {
      Index = r.HistNum;
      hit = true;
    }
  }
  return hit;
}

void THistogramForm::CoordFromClientToReal(int Y, double& YR) const {
  YR = 0;
  const int PH = PaintBox->Height() - fOfsTop - fOfsBottom;
  const double span = YAxis->Max() - YAxis->Min();
  // Without a plot height or a positive finite range the result stays 0.
  if (PH <= 0 || !(span > 0) || !std::isfinite(span)) return;
  const double d = span / PH;
  // Rounds to a power of ten near a tenth of one pixel's value. A range of 100 over 200 pixels
  // gives d = 0.5 and e = 0.1, so 33 pixels below the top edge of a range ending at 100 reads
  // 83.5.
  const double e = std::pow(10.0, std::nearbyint(std::log10(d) - 1));
  double v = YAxis->Max() - d * (Y - fOfsTop);
  v = std::nearbyint(v / e) * e;
  if (std::isfinite(v)) YR = v;
}

}  // namespace zq::graphs
