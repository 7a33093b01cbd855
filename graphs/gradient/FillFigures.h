#pragma once
// Figures of gradient graph windows: fill figures in axis units (circle,
// pipe, bar, polygon), which grow and shrink with the scale, and figures of
// constant pixel size placed at a point in axis units (arrow, circle
// marker).

#include <memory>
#include <string>
#include <vector>

#include "graphs/gradient/GradientLimits.h"
#include "numerics/DyxOArr.h"
#include "platform/rtl/Object.h"
#include "platform/ui/Graphics.h"

namespace zq::graphs {

using numerics::TSingleArray;

enum TFillFigureType { fftCircle = 0, fftPipe = 1, fftBar = 2, fftPoly = 3 };

class TFillFigure;
class TConstantSizeFigure;

// What a figure asks of the window that lists it.
class IFigureOwner {
 public:
  virtual ~IFigureOwner() = default;
  virtual void FillFigureLeaves(TFillFigure* Figure) = 0;
  virtual void CSFigureLeaves(TConstantSizeFigure* Figure) = 0;
  virtual void RefreshFigures() = 0;
};

class TFillFigure : public TObject {
  ZQ_CLASS(TFillFigure, TObject)
 public:
  explicit TFillFigure(IFigureOwner* aOwner);
  // Leaves its window's list.
  ~TFillFigure() override;

  virtual void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot);
  virtual void Assign(const TFillFigure* aSource);
  virtual void ClearArrays() {}
  virtual void GetFullView(double& nMinX, double& nMaxX, double& nMinY, double& nMaxY, bool& SetX, bool& SetY) const;

  void InitFillFigure(TColor aBorderColor, TColor aFillColor, int aBorderWidth, ui::TBrushStyle aBrushStyle);
  bool Visible() const { return fVisible; }
  // A change repaints the window.
  void SetVisible(bool Value);
  IFigureOwner* Owner() const { return fOwner; }
  void SetOwner(IFigureOwner* Value) { fOwner = Value; }

  TColor BorderColor = ui::clRed;
  TColor FillColor = ui::clBlue;
  int BorderWidth = 1;
  ui::TBrushStyle BrushStyle = ui::bsSolid;
  bool DrawBeforeMarkingEx = true;
  TFillFigureType FillFigureType = fftCircle;

 protected:
  // Copies the drawing settings of the base.
  void AssignBase(const TFillFigure* aSource);
  IFigureOwner* fOwner;
  bool fVisible = true;
};

class TFillCircle : public TFillFigure {
  ZQ_CLASS(TFillCircle, TFillFigure)
 public:
  explicit TFillCircle(IFigureOwner* aOwner) : TFillFigure(aOwner) { FillFigureType = fftCircle; }
  void Init(float aAbsValue, float aOrdValue, float aRadius, TColor aBorderColor, TColor aFillColor, int aBorderWidth);
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) override;
  void Assign(const TFillFigure* aSource) override;
  void ClearArrays() override { AbsValue = OrdValue = Radius = 0; }
  float AbsValue = 0, OrdValue = 0, Radius = 0;
};

class TFillPipe : public TFillFigure {
  ZQ_CLASS(TFillPipe, TFillFigure)
 public:
  explicit TFillPipe(IFigureOwner* aOwner) : TFillFigure(aOwner) { FillFigureType = fftPipe; }
  void Init(float aAbsValue, float aOrdValue, float aOuterRadius, float aInnerRadius, TColor aBorderColor,
            TColor aFillColor, int aBorderWidth, ui::TBrushStyle aBrushStyle);
  // The ring is filled from eight seeds a tenth of the way from the inner to
  // the outer outline; a seed that rounding puts outside the ring is skipped.
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) override;
  void Assign(const TFillFigure* aSource) override;
  void ClearArrays() override { AbsValue = OrdValue = OuterRadius = InnerRadius = 0; }
  float AbsValue = 0, OrdValue = 0, OuterRadius = 0, InnerRadius = 0;
};

class TFillBar : public TFillFigure {
  ZQ_CLASS(TFillBar, TFillFigure)
 public:
  explicit TFillBar(IFigureOwner* aOwner) : TFillFigure(aOwner) { FillFigureType = fftBar; }
  // Top is the larger and Bottom the smaller of the two ordinates.
  void Init(float aLeft, float aTop, float aRight, float aBottom, TColor aBorderColor, TColor aFillColor,
            int aBorderWidth, ui::TBrushStyle aBrushStyle);
  // Clipped to the plot; nothing wholly outside it.
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) override;
  void Assign(const TFillFigure* aSource) override;
  void ClearArrays() override { Left = Top = Right = Bottom = 0; }
  void GetFullView(double& nMinX, double& nMaxX, double& nMinY, double& nMaxY, bool& SetX, bool& SetY) const override;
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TFillPoly : public TFillFigure {
  ZQ_CLASS(TFillPoly, TFillFigure)
 public:
  explicit TFillPoly(IFigureOwner* aOwner) : TFillFigure(aOwner) { FillFigureType = fftPoly; }
  void Init(const TSingleArray& aXArray, const TSingleArray& aYArray, TColor aBorderColor, TColor aFillColor,
            int aBorderWidth, ui::TBrushStyle aBrushStyle);
  // As many vertices as the shorter of the two arrays holds.
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) override;
  void Assign(const TFillFigure* aSource) override;
  void ClearArrays() override { SetNPoints(0); }
  int NPoints() const { return int(XArray.size()); }
  void SetNPoints(int Value);
  TSingleArray XArray, YArray;
  std::vector<ui::TPoint> Points;
};

// Creates the kind of figure; nil for an unknown kind.
std::unique_ptr<TFillFigure> MakeFillFigure(int aFigureType, IFigureOwner* aOwner);

class TConstantSizeFigure : public TObject {
  ZQ_CLASS(TConstantSizeFigure, TObject)
 public:
  explicit TConstantSizeFigure(IFigureOwner* aOwner);
  ~TConstantSizeFigure() override;
  virtual void DrawEx(ui::TCanvas&, const TGradientPlot&) {}
  // Colour, label, its visibility and visibility.
  virtual void Assign(const TConstantSizeFigure* aSource);
  virtual void ClearArrays() {}

  TColor Color() const { return fColor; }
  void SetColor(TColor Value);
  const std::string& FigureLabel() const { return fLabel; }
  void SetFigureLabel(const std::string& Value);
  bool LabelVisible() const { return fLabelVisible; }
  void SetLabelVisible(bool Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  IFigureOwner* Owner() const { return fOwner; }
  void SetOwner(IFigureOwner* Value) { fOwner = Value; }

 protected:
  void Changed();
  TColor fColor = 0;
  IFigureOwner* fOwner;
  std::string fLabel;
  bool fLabelVisible = false;
  bool fVisible = true;
};

class TArrow : public TConstantSizeFigure {
  ZQ_CLASS(TArrow, TConstantSizeFigure)
 public:
  explicit TArrow(IFigureOwner* aOwner) : TConstantSizeFigure(aOwner) {}
  void InitArrow(float aAbsValue, float aOrdValue, int aAbsPixSize, int aOrdPixSize, TColor aColor);
  // An outline pointing up with its tip at the point, clamped to the plot.
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) override;
  void Assign(const TConstantSizeFigure* aSource) override;
  float OrdFactor() const { return fOrdFactor; }
  void SetOrdFactor(float Value);
  bool EnableOrdFactor() const { return fEnableOrdFactor; }
  void SetEnableOrdFactor(bool Value);
  float AbsValue = 0, OrdValue = 0;
  int AbsPixSize = 0, OrdPixSize = 0;

 private:
  float fOrdFactor = 0.4f;
  bool fEnableOrdFactor = false;
};

class TCSCircle : public TConstantSizeFigure {
  ZQ_CLASS(TCSCircle, TConstantSizeFigure)
 public:
  explicit TCSCircle(IFigureOwner* aOwner) : TConstantSizeFigure(aOwner) {}
  void InitCircle(float aCenterAbs, float aCenterOrd, int aPixSize, TColor aColor);
  void DrawEx(ui::TCanvas& DestCanvas, const TGradientPlot& Plot) override;
  void Assign(const TConstantSizeFigure* aSource) override;
  float CenterAbs = 0, CenterOrd = 0;
  // The marker's diameter in pixels.
  int PixSize = 0;
};

}  // namespace zq::graphs
