#pragma once
// A variable shown as one bar of a histogram window, and the window's single
// ordinate with the choice of its grid step.

#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Graphics.h"
#include "results/CustomVariable.h"

namespace zq::graphs {

class THistogramForm;

class THistogramVar : public results::TCustomVariable {
  ZQ_RW_CLASS(THistogramVar, results::TCustomVariable)
 public:
  // Empty caption, tag -1, visible, solid fill, extremes 0.
  explicit THistogramVar(TObject* Owner = nullptr);
  // Deletes its list item and leaves its window (which is refreshed).
  ~THistogramVar() override;

  // One point of the add-point event, narrowed to Single.
  void AddXY();
  // Appends the point; the extremes follow it (both start at 0).
  void AddXY(float X, float Y);
  // AddXY() when the add-point event is bound.
  void RaiseAddPoint();
  void RefreshWindow();
  // The base copy, then a histogram variable's colour and tag (visibility,
  // fill, caption and extremes stay).
  void Assign(const results::TCustomVariable& Source, int Index) override;
  // The variable's dialog; true when it closed with OK.
  bool Modify();

  // The caption set explicitly, else "<name> - <comment>".
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  ui::TColor Color() const { return fColor; }
  void SetColor(ui::TColor Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  int BrushStyleIndex() const { return fBrushStyleIndex; }
  void SetBrushStyleIndex(int Value);
  double MaxValue() const { return fMaxValue; }
  void SetMaxValue(double Value);
  double MinValue() const { return fMinValue; }
  void SetMinValue(double Value);
  bool Selected() const { return fSelected; }
  void SetSelected(bool Value);
  bool NewPointsWasAdded() const { return fNewPointsWasAdded; }
  void SetNewPointsWasAdded(bool Value) { fNewPointsWasAdded = Value; }
  int Tag() const { return fTag; }
  void SetTag(int Value) { fTag = Value; }

  THistogramForm* Window() const { return fWindow; }
  void SetWindow(THistogramForm* Value) { fWindow = Value; }
  // The item of the window's list whose data is this variable, or null.
  ui::TListItem* ListItem() const;

  // "color=<BBGGRR hex>;" and "brush=<n>;" before the base's keys.
  void SaveVarParameters(TStringList& Lines, int SpaceCount) override;
  // The keys "color" (hexadecimal) and "brush" (integer) of a record.
  bool ReadParameter(const std::string& Key, const std::string& Value);

 private:
  // The window's update bracket around a change (nothing without window).
  void Begin();
  void End();
  int fBrushStyleIndex = 0;
  std::string fCaption;
  ui::TColor fColor = ui::clBlack;
  double fMaxValue = 0, fMinValue = 0;
  bool fSelected = false;
  int fTag = -1;
  bool fVisible = true;
  bool fWasSetCaption = false;
  THistogramForm* fWindow = nullptr;
  bool fNewPointsWasAdded = false;
};

// The ordinate of a histogram window: Min below Max.
class THistogramAxis : public TObject {
  ZQ_CLASS(THistogramAxis, TObject)
 public:
  explicit THistogramAxis(THistogramForm* AHistogramWindow) : fHistogramWindow(AHistogramWindow) {}

  virtual double GetMax() const { return fMax; }
  virtual double GetMin() const { return fMin; }
  // Stored only when the bound stays above (below) the other one.
  virtual void SetMax(double X);
  virtual void SetMin(double X);
  double Min() const { return GetMin(); }
  double Max() const { return GetMax(); }
  // Equal values keep the span and centre it on the value; otherwise the
  // smaller and the larger of the two, written without checks.
  void SetRanges(double CMin, double CMax);

  // The major step of the ordinate over PixelLength pixels: Range (Max - Min
  // on entry) is normalised to [1, 10) or [0.3, 1) by powers of ten counted
  // in Power (Scale follows inversely); Exponent is the decimal order of the
  // larger bound, Multiplier the number of tenths of the normalised range in
  // one step. A manual step of 0 or below, or one giving more than 200 grid
  // lines, switches AutoStep on.
  void ComputeGridStep(bool& AutoStep, double ManualStep, int PixelLength, double& Range, double& Scale,
                       double& Step, int& Exponent, int& Power, int& Multiplier) const;

  THistogramForm* Window() const { return fHistogramWindow; }

 private:
  double fMin = 0, fMax = 1;
  THistogramForm* fHistogramWindow;
};

}  // namespace zq::graphs
