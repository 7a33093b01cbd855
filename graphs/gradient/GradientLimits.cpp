/*
 * Turns threshold limits into lines and filled bands on a plot, writes them as text records and
 * keeps them in an owning list. Drawing maps the threshold from axis units to pixels with the plot
 * geometry passed in, then blends the limit's colour with the plot background for the fill. The
 * list holds each limit on the heap and copies another list item by item, so its own limits keep
 * their addresses where possible.
 */
#include "graphs/gradient/GradientLimits.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Numbers.h"

namespace zq::graphs {

void TGradientLimit::Assign(const TGradientLimit* aSource) {
  if (!aSource || aSource == this) return;
  Visible = aSource->Visible;
  Color = aSource->Color;
  fTransparency = aSource->fTransparency;
  ArgumentType = aSource->ArgumentType;
  Dependency = aSource->Dependency;
  ArgumentValue = aSource->ArgumentValue;
  DrawBoundary = aSource->DrawBoundary;
  FillRegion = aSource->FillRegion;
}

void TGradientLimit::SetTransparency(int Value) { fTransparency = std::clamp(Value, 0, 100); }

// Blends each channel separately and truncates the result. With transparency 75, red over white
// gives green and blue 255 * 0.75 + 0 * 0.25 = 191, while red stays 255.
TColor TGradientLimit::FillColor(TColor BackColor) const {
  const uint32_t b = ui::ColorToArgb(BackColor), c = ui::ColorToArgb(Color);
  const double f = double(fTransparency) / 100.0;
  auto mix = [f](uint32_t bg, uint32_t fg) { return int(double(bg & 0xFF) * f + double(fg & 0xFF) * (1 - f)); };
  return ui::RGBColor(mix(b >> 16, c >> 16), mix(b >> 8, c >> 8), mix(b, c));
}

void TGradientLimit::DrawEx(ui::TCanvas& C, const TGradientPlot& P) const {
  const double dX = P.XMax - P.XMin, dY = P.YMax - P.YMin;
  // An empty axis range would divide by zero in the pixel formulas below.
  if (P.W <= 0 || P.H <= 0 || dX == 0 || dY == 0) return;
  const double v = ArgumentValue;
  // Pixel rows grow downwards, so r is measured from YMax; r2 is the row of -v. With H = 200, an
  // ordinate of -10..10 and v = 5, r is 50 and r2 is 150.
  int r = RoundEven((P.YMax - v) * P.H / dY), r2 = RoundEven((P.YMax + v) * P.H / dY);
  const int c = RoundEven((v - P.XMin) * P.W / dX), c2 = RoundEven((-v - P.XMin) * P.W / dX);
  const int L = P.OfsLeft, T = P.OfsTop, W = P.W, H = P.H;
  const ui::TColor pen = C.Pen.Color;
  const ui::TBrush brush = C.Brush;
  C.Pen.Color = Color;
  auto horizontal = [&](int t) {
    C.MoveTo(L, T + t);
    C.LineTo(L + W, T + t);
  };
  auto vertical = [&](int t) {
    C.MoveTo(L + t, T);
    C.LineTo(L + t, T + H);
  };
  const TColor fill = FillColor(P.BackColor);
  auto fillRect = [&](int l, int t, int rr, int b) {
    // Empty or inverted spans are skipped, so a threshold at the edge of the plot paints nothing
    // on that side.
    if (rr <= l || b <= t) return;
    C.Brush.Style = ui::bsSolid;
    C.Brush.Color = fill;
    C.FillRect(ui::TRect{l, t, rr, b});
  };
  const bool less = Dependency == ldpLessThan, more = Dependency == ldpMoreThan;
  if (ArgumentType == latValue) {
    if (P.SpecialView) vertical(c);
    else horizontal(r);
    if (FillRegion) {
      if (less && P.SpecialView) fillRect(L, T, L + c, T + H);
      else if (less && r < H) fillRect(L, T + r, L + W, T + H);
      else if (more && P.SpecialView) fillRect(L + c, T, L + W, T + H);
      else if (more && !P.SpecialView && r > 0) fillRect(L, T, L + W, T + r);
    }
  } else if (ArgumentType == latAbsValue) {
    // A negative threshold puts r below r2; the swap keeps r as the upper row, which the band
    // fills rely on.
    if (r > r2) std::swap(r, r2);
    if (P.SpecialView) {
      vertical(c);
      vertical(c2);
    } else {
      horizontal(r);
      horizontal(r2);
    }
    if (FillRegion) {
      if (less && P.SpecialView) fillRect(L + c2, T, L + c, T + H);
      else if (less) fillRect(L, T + r, L + W, T + r2);
      else if (more && P.SpecialView) {
        fillRect(L, T, L + c2, T + H);
        fillRect(L + c, T, L + W, T + H);
      } else if (more) {
        // In the example above this fills rows 0 to 50 and 150 to 200, leaving the middle band
        // clear.
        fillRect(L, T, L + W, T + r);
        fillRect(L, T + r2, L + W, T + H);
      }
    }
  }
  // The caller gets its pen colour and whole brush back.
  C.Pen.Color = pen;
  C.Brush = brush;
}

void TGradientLimit::Save(TStringList& Lines, int SpaceCount) const {
  std::string pad;
  for (int i = 0; i < SpaceCount; ++i) pad += "  ";
  auto b = [](bool x) { return std::string(x ? "1" : "0"); };
  Lines.Add(pad + "with graphwindowarea;");
  Lines.Add(pad + "visible=" + b(Visible) + ";");
  Lines.Add(pad + "color=" + IntToHex(uint32_t(Color), 6) + ";");
  Lines.Add(pad + "transparency=" + IntToStr(fTransparency) + ";");
  // The enums are written as their ordinals, so renumbering them changes the meaning of saved
  // records.
  Lines.Add(pad + "arg_type=" + IntToStr(int(ArgumentType)) + ";");
  Lines.Add(pad + "dependency=" + IntToStr(int(Dependency)) + ";");
  Lines.Add(pad + "arg_value=" + FloatToStrGeneral(ArgumentValue, 15) + ";");
  Lines.Add(pad + "draw_bound=" + b(DrawBoundary) + ";");
  Lines.Add(pad + "draw_area=" + b(FillRegion) + ";");
}

TGradientLimit* TGradientLimits::NewLimit() {
  fItems.push_back(std::make_unique<TGradientLimit>(this));
  // The list keeps ownership; the pointer survives growth of the vector but not removal of the
  // item.
  return fItems.back().get();
}

void TGradientLimits::Assign(const TGradientLimits& aSource) {
  if (&aSource == this) return;
  for (int i = 0; i < aSource.Count(); ++i) {
    TGradientLimit* item = i < Count() ? GetItem(i) : NewLimit();
    item->Assign(aSource.GetItem(i));
  }
  // The loop has already ensured at least this many items, so the resize only trims and never adds
  // null entries.
  fItems.resize(size_t(aSource.Count()));
}

void TGradientLimits::SetItem(int Index, std::unique_ptr<TGradientLimit> Value) { fItems.at(size_t(Index)) = std::move(Value); }

void TGradientLimits::Delete(int Index) { fItems.erase(fItems.begin() + Index); }

int TGradientLimits::VisibleCount() const {
  return int(std::count_if(fItems.begin(), fItems.end(), [](const auto& l) { return l->Visible; }));
}

void TGradientLimits::SetVisible(bool Value) {
  for (auto& l : fItems) l->Visible = Value;
}

}  // namespace zq::graphs
