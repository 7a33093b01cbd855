/*
 * Keeps a growing series of points with its running extremes, and passes changes on to the
 * histogram window that shows it, if there is one. Setters that affect the drawing wrap their
 * change in the window's update bracket, and some also update the variable's row in the window's
 * list. That row is looked up by its data pointer each time, so no pointer to it is held. Colour
 * and fill travel through text records as key and value. The axis part keeps two bounds in order
 * and derives a readable grid step from their range and the length in pixels.
 */
#include "graphs/histogram/HistogramVar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ReadUtil.h"
#include "base/ui/DragUtil.h"
#include "graphs/base/GraphUtils.h"
#include "graphs/histogram/HistogramForm.h"

namespace zq::graphs {

// ---- THistogramVar ----------------------------------------------------------

THistogramVar::THistogramVar(TObject* Owner) : results::TCustomVariable(Owner) {}

// The order matters. The row is found through fWindow, so it goes first, and its data is cleared
// before deletion so that nothing reacting to the deletion reaches this object. fWindow is then
// cleared before RemoveVar, which cuts the way back to the window, and the refresh comes last so
// that it draws without this variable.
THistogramVar::~THistogramVar() {
  if (ui::TListItem* item = ListItem()) {
    item->Data = nullptr;
    fWindow->lvVariables->DeleteItem(item->Index());
  }
  if (fWindow) {
    THistogramForm* w = fWindow;
    fWindow = nullptr;
    w->RemoveVar(this);
    w->Refresh();
  }
}

void THistogramVar::Begin() {
  if (fWindow) fWindow->BeginUpdate();
}

void THistogramVar::End() {
  if (fWindow) fWindow->EndUpDate();
}

void THistogramVar::AddXY() {
  if (!fOnAddXY) return;
  double x = 0, y = 0;
  fOnAddXY(Data(), x, y);
  AddXY(float(x), float(y));
}

void THistogramVar::AddXY(float X, float Y) {
  XValues.push_back(X);
  YValues.push_back(Y);
  // As the extremes start at 0, the range includes zero until a setter changes it: points 5 and 8
  // give minimum 0 and maximum 8. A NaN fails both comparisons and leaves them alone.
  if (MinValue() > Y) SetMinValue(Y);
  if (Y > MaxValue()) SetMaxValue(Y);
  fNewPointsWasAdded = true;
  if (fWindow) fWindow->SetSomethingChanged(true);
}

void THistogramVar::RaiseAddPoint() {
  if (fOnAddXY) AddXY();
}

void THistogramVar::RefreshWindow() {
  if (fWindow) fWindow->Refresh();
}

void THistogramVar::Assign(const results::TCustomVariable& Source, int Index) {
  results::TCustomVariable::Assign(Source, Index);
  if (auto* h = dynamic_cast<const THistogramVar*>(&Source)) {
    // The colour goes through its setter so that the list icon follows; the tag has no display and
    // is copied directly.
    SetColor(h->Color());
    fTag = h->fTag;
  }
}

std::string THistogramVar::Caption() const {
  // The flag decides, not the text: a caption set to an empty string stays empty and does not fall
  // back to name and comment.
  if (fWasSetCaption) return fCaption;
  return GetName() + " - " + GetComment();
}

void THistogramVar::SetCaption(const std::string& Value) {
  fWasSetCaption = true;
  fCaption = Value;
  if (ui::TListItem* item = ListItem()) item->SetCaption(Value);
}

void THistogramVar::SetColor(ui::TColor Value) {
  Begin();
  fColor = Value;
  if (ui::TListItem* item = ListItem()) item->SetImageIndex(StdColorToImageIndex(Value));
  End();
}

void THistogramVar::SetVisible(bool Value) {
  Begin();
  fVisible = Value;
  if (ui::TListItem* item = ListItem()) item->SetChecked(Value);
  End();
}

void THistogramVar::SetBrushStyleIndex(int Value) {
  Begin();
  fBrushStyleIndex = Value;
  End();
}

void THistogramVar::SetMaxValue(double Value) {
  Begin();
  fMaxValue = Value;
  End();
}

void THistogramVar::SetMinValue(double Value) {
  Begin();
  fMinValue = Value;
  End();
}

void THistogramVar::SetSelected(bool Value) {
  Begin();
  fSelected = Value;
  End();
}

ui::TListItem* THistogramVar::ListItem() const {
  if (!fWindow || !fWindow->lvVariables) return nullptr;
  ui::TListView* lv = fWindow->lvVariables;
  for (int i = 0; i < lv->ItemCount(); ++i)
    if (lv->Items(i)->Data == this) return lv->Items(i);
  return nullptr;
}

void THistogramVar::SaveVarParameters(TStringList& Lines, int SpaceCount) {
  // The record's levels are two blanks each, as in the base's record.
  const std::string in(size_t(2 * std::max(0, SpaceCount)), ' ');
  char hex[16];
  // Six digits are the minimum width, so 255 is written as 0000FF, and a colour with its high byte
  // set takes eight. The buffer has room for both.
  std::snprintf(hex, sizeof hex, "%06X", unsigned(uint32_t(fColor)));
  Lines.Add(in + "color=" + hex + ";");
  Lines.Add(in + "brush=" + std::to_string(fBrushStyleIndex) + ";");
  results::TCustomVariable::SaveVarParameters(Lines, SpaceCount);
}

// False means either a key not handled here or a value that did not parse; in both cases the
// variable is unchanged.
bool THistogramVar::ReadParameter(const std::string& Key, const std::string& Value) {
  int32_t e = 0;
  if (Key == "color") {
    const int32_t c = base::ReadHexValue(Value, e);
    if (e == 0) SetColor(ui::TColor(c));
  } else if (Key == "brush") {
    const int32_t b = base::ReadIntegerValue(Value, e);
    if (e == 0) SetBrushStyleIndex(b);
  } else {
    return false;
  }
  return e == 0;
}

// ---- THistogramAxis ---------------------------------------------------------

void THistogramAxis::SetMax(double X) {
  // The comparison is strict, so the order of calls counts. To move from 0..1 to 5..6, set the
  // maximum first: SetMin(5) is ignored while the maximum is 1.
  if (X > GetMin()) fMax = X;
}

void THistogramAxis::SetMin(double X) {
  if (X < GetMax()) fMin = X;
}

void THistogramAxis::SetRanges(double CMin, double CMax) {
  if (CMin == CMax) {
    // The span is taken before either bound changes: with 0..1, equal values of 3 give 2.5..3.5.
    const double s = fMax - fMin;
    fMin = CMin - s / 2;
    fMax = CMin + s / 2;
  } else {
    fMin = std::min(CMin, CMax);
    fMax = std::max(CMin, CMax);
  }
}

void THistogramAxis::ComputeGridStep(bool& AutoStep, double ManualStep, int PixelLength, double& Range, double& Scale,
                                     double& Step, int& Exponent, int& Power, int& Multiplier) const {
  Exponent = 0;
  Power = 0;
  const double m = std::max(std::fabs(Min()), std::fabs(Max()));
  // This test needs the range in its own units, so it comes before the scaling below.
  if (!AutoStep && (ManualStep <= 0 || Range / ManualStep > 200)) AutoStep = true;
  if (m > 0 && std::isfinite(m)) Exponent = int(std::nearbyint(std::log10(m)));
  // A range that is not a positive finite number cannot be normalised.
  if (Range > 0 && std::isfinite(Range)) {
    // A range of 250 becomes 2.5 with Power 2 and Scale multiplied by 100; 0.05 becomes 5 with
    // Power -2. Ranges from 0.3 up to 10 stay as they are.
    if (Range >= 10) {
      while (Range >= 10) {
        Range *= 0.1;
        Scale *= 10;
        ++Power;
      }
    } else if (Range < 0.3) {
      while (Range < 1) {
        Range *= 10;
        Scale *= 0.1;
        --Power;
      }
    }
  }
  // k counts the tenths in the scaled range and q the pixels for each. The clamp keeps the
  // conversion to int in range and the divisor at 1 or more.
  int k = int(std::nearbyint(std::clamp(Range * 10, 1.0, 1e9)));
  if (k < 1) k = 1;
  const int q = PixelLength / k;
  if (q > 30)
    Multiplier = 1;
  else if (q > 15)
    Multiplier = 2;
  else if (q > 6)
    Multiplier = 5;
  else if (q > 3)
    Multiplier = 10;
  else if (2 * q > 3)
    Multiplier = 20;
  else
    Multiplier = k;
  // For a range of 250 over 400 pixels, k is 25 and q is 16, so Multiplier is 2 and the step is 2
  // * 0.1 * 100 * 2 = 40. A manual step is returned as given, though Multiplier is still worked
  // out.
  Step = AutoStep ? Multiplier * 0.1 * std::pow(10.0, Power) * 2 : ManualStep;
}

}  // namespace zq::graphs
