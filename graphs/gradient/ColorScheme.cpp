#include "graphs/gradient/ColorScheme.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graphs/base/GraphUtils.h"
#include "results/CustomVariable.h"

namespace zq::graphs {

TColorPoint ResolveColor(TColor Color) {
  const uint32_t argb = ui::ColorToArgb(Color);
  TColorPoint p;
  p.Color = Color;
  p.Red = uint8_t((argb >> 16) & 0xFF);
  p.Green = uint8_t((argb >> 8) & 0xFF);
  p.Blue = uint8_t(argb & 0xFF);
  return p;
}

TColor StdColorByIndex(int Index) {
  const auto& table = StdColors();
  const int n = int(table.size());
  return table[size_t(((Index % n) + n) % n)];
}

// ---- TColorScheme ----------------------------------------------------------

TColorScheme::TColorScheme() : fColoring(std::make_unique<curves::TCustomInterpolation>(curves::itLinear)) {}

TColorScheme::~TColorScheme() = default;

void TColorScheme::Clear() {
  fColorData.clear();
  fColoring->Clear();
}

void TColorScheme::SetCount(int Value) {
  if (Value < 0) fColorData.clear();
  else fColorData.resize(size_t(Value));
}

void TColorScheme::InitColorData() {
  const size_t n = fColorData.size();
  if (n < 2) return;
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < n; ++j)
      if (fColorData[j].Value < fColorData[m].Value) m = j;
    if (m != i) std::swap(fColorData[i], fColorData[m]);
  }
  size_t kept = 1;
  for (size_t j = 1; j < n; ++j)
    if (fColorData[j].Value != fColorData[j - 1].Value) fColorData[kept++] = fColorData[j];
  fColorData.resize(kept);
}

TColor TColorScheme::GetColorForValue(float aParamValue) {
  if (OnGetColorForValue) return OnGetColorForValue(aParamValue);
  TColor colour;
  if (fColorData.empty()) {
    colour = ui::clRed;
  } else if (fColorData.size() == 1) {
    colour = fColorData[0].Color;
  } else {
    int index = 0;
    const float v = float(fColoring->GetY(aParamValue, index));
    const TColorPoint& first = fColorData.front();
    const TColorPoint& last = fColorData.back();
    if (double(v) < double(first.Value)) {
      colour = first.Color;
    } else if (double(v) > double(last.Value)) {
      colour = last.Color;
    } else {
      size_t i = 1;
      while (i < fColorData.size() &&
             !(double(fColorData[i - 1].Value) <= double(v) && double(v) <= double(fColorData[i].Value)))
        ++i;
      if (i >= fColorData.size()) {
        // Only a NaN marker lies in no interval.
        colour = first.Color;
      } else {
        const TColorPoint& lo = fColorData[i - 1];
        const TColorPoint& hi = fColorData[i];
        double d = 0;
        if (lo.Color != hi.Color && hi.Value != lo.Value)
          d = (double(v) - double(lo.Value)) / (double(hi.Value) - double(lo.Value));
        if (Style == cstDiscrete) d = d < 0.5 ? 0 : 1;
        else d = std::clamp(d, 0.0, 1.0);
        auto channel = [d](int a, int b) { return a == b ? a : a + int(std::ceil(d * double(b - a))); };
        colour = ui::RGBColor(channel(lo.Red, hi.Red), channel(lo.Green, hi.Green), channel(lo.Blue, hi.Blue));
      }
    }
  }
  if (Transparency > 0) {
    const TColorPoint c = ResolveColor(colour);
    const int t = int(std::nearbyint(double(Transparency) * 255.0 / 100.0));
    auto lighten = [t](int a) { return std::min(a + t, 255); };
    colour = ui::RGBColor(lighten(c.Red), lighten(c.Green), lighten(c.Blue));
  }
  return colour;
}

void TColorScheme::AddColor(TColor aNewColor, float aNewValue) {
  TColorPoint p = ResolveColor(aNewColor);
  p.Value = aNewValue;
  fColorData.push_back(p);
  InitColorData();
}

void TColorScheme::InitColorsFromStartColorIndex(int aStartColorIndex) {
  fColorData.clear();
  for (int i = 0; i < fColoring->Count(); ++i)
    AddColor(StdColorByIndex(aStartColorIndex + i), float(fColoring->GetfX(i)));
}

void TColorScheme::InitColorsByDefault() { InitColorsFromStartColorIndex(0); }

void TColorScheme::InitWithSingleColor(int aColorIndex) { SetUniformColor(StdColorByIndex(aColorIndex)); }

void TColorScheme::SetUniformColor(TColor aColor) {
  fColorData.clear();
  for (int i = 0; i < fColoring->Count(); ++i) AddColor(aColor, float(fColoring->GetfX(i)));
}

bool TColorScheme::SetColoring(const TSingleArray& aParamArr, const TSingleArray& aMarkerArr) {
  if (aParamArr.empty() || aMarkerArr.empty() || aParamArr.size() != aMarkerArr.size()) return false;
  fColoring->Clear();
  fMarkerMin = fMarkerMax = aMarkerArr[0];
  for (size_t i = 0; i < aParamArr.size(); ++i) {
    fColoring->AddPoint(aParamArr[i], aMarkerArr[i]);
    fMarkerMin = std::min(fMarkerMin, aMarkerArr[i]);
    fMarkerMax = std::max(fMarkerMax, aMarkerArr[i]);
  }
  return true;
}

void TColorScheme::Assign(const TColorScheme* aSource) {
  if (!aSource || aSource == this) return;
  fColoring->Assign(aSource->fColoring.get());
  fColorData = aSource->fColorData;
  Style = aSource->Style;
  Transparency = aSource->Transparency;
}

void TColorScheme::InitByGraphVar(const results::TCustomVariable* aVar, TColor aMinColor, TColor aMaxColor) {
  if (!aVar || !SetColoring(aVar->XValues, aVar->YValues)) return;
  TColorPoint lo = ResolveColor(aMinColor), hi = ResolveColor(aMaxColor);
  lo.Value = fMarkerMin;
  hi.Value = fMarkerMax;
  fColorData = {lo, hi};
}

TColor TColorScheme::GetColor(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) return ui::clRed;
  return fColorData[size_t(aIndex)].Color;
}

void TColorScheme::SetColor(int aIndex, TColor Value) {
  if (aIndex < 0) return;
  if (aIndex >= Count()) {
    AddColor(Value, 0);
    return;
  }
  TColorPoint p = ResolveColor(Value);
  p.Value = fColorData[size_t(aIndex)].Value;
  fColorData[size_t(aIndex)] = p;
}

// ---- TGradientVar ----------------------------------------------------------

TGradientVar::TGradientVar(IGradientVarOwner* aOwner)
    : ColorScheme(std::make_unique<TColorScheme>()),
      fOwner(aOwner),
      fUpperLine(std::make_unique<curves::TCustomInterpolation>(curves::itLinear)),
      fLowerLine(std::make_unique<curves::TCustomInterpolation>(curves::itLinear)) {
  ColorScheme->AddColor(ui::RGBColor(255, 255, 255), -FLT_MAX);
  ColorScheme->AddColor(ui::clRed, FLT_MAX);
}

TGradientVar::~TGradientVar() {
  if (fOwner) fOwner->GradientVarLeaves(this);
  if (fVarOwner) {
    auto& list = fVarOwner->fSubVars;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  for (TGradientVar* sub : fSubVars) sub->fVarOwner = nullptr;
}

void TGradientVar::ClearArrays() {
  fUpperLine->Clear();
  fLowerLine->Clear();
  ColorScheme->Clear();
}

void TGradientVar::Assign(const TGradientVar* aSource) {
  if (!aSource || aSource == this) return;
  fUpperLine->Assign(aSource->fUpperLine.get());
  fLowerLine->Assign(aSource->fLowerLine.get());
  ColorScheme->Assign(aSource->ColorScheme.get());
  Orientation = aSource->Orientation;
  DrawBeforeMarkingEx = aSource->DrawBeforeMarkingEx;
  fVisible = aSource->fVisible;
  BrushSize = aSource->BrushSize;
}

void TGradientVar::SetArrays(const TSingleArray& aUpperX, const TSingleArray& aUpperY, const TSingleArray& aLowerX,
                             const TSingleArray& aLowerY, const TSingleArray& aColorX, const TSingleArray& aColorY) {
  for (size_t i = 0; i < std::min(aUpperX.size(), aUpperY.size()); ++i) fUpperLine->AddPoint(aUpperX[i], aUpperY[i]);
  for (size_t i = 0; i < std::min(aLowerX.size(), aLowerY.size()); ++i) fLowerLine->AddPoint(aLowerX[i], aLowerY[i]);
  if (!aColorX.empty() && !aColorY.empty()) ColorScheme->SetColoring(aColorX, aColorY);
}

void TGradientVar::AddSubVar(TGradientVar* aNewSubGradVar) {
  if (fVarOwner || !aNewSubGradVar || aNewSubGradVar == this) return;
  aNewSubGradVar->fVarOwner = this;
  fSubVars.push_back(aNewSubGradVar);
  if (!aNewSubGradVar->SelfColorScheme) aNewSubGradVar->ColorScheme->Assign(ColorScheme.get());
}

void TGradientVar::ClearSubVars(int aCountToStore) {
  while (!fSubVars.empty() && SubVarCount() > aCountToStore) delete fSubVars.front();
}

void TGradientVar::SetSubVarCount(int Value) {
  if (Value == SubVarCount()) return;
  ClearSubVars(std::max(Value, 0));
  while (SubVarCount() < Value && !fVarOwner) AddSubVar(new TGradientVar(nullptr));
}

void TGradientVar::SetVisible(bool Value) {
  if (fVisible == Value) return;
  fVisible = Value;
  if (fOwner) fOwner->RefreshGradients();
}

}  // namespace zq::graphs
