#include "graphs/gradient/FillFigures.h"

#include <algorithm>
#include <cmath>

namespace zq::graphs {

namespace {

// The pixel of a point in axis units.
ui::TPoint ToPixel(const TGradientPlot& P, double a, double o) {
  const double sx = P.W / (P.XMax - P.XMin), sy = P.H / (P.YMax - P.YMin);
  return {RoundEven((a - P.XMin) * sx) + P.OfsLeft, RoundEven((P.YMax - o) * sy) + P.OfsTop};
}

bool Usable(const TGradientPlot& P) { return P.W > 0 && P.H > 0 && P.XMax != P.XMin && P.YMax != P.YMin; }

// Keeps the canvas's brush and pen as they were.
struct TKeepTools {
  ui::TCanvas& C;
  ui::TBrush brush;
  ui::TPen pen;
  explicit TKeepTools(ui::TCanvas& Canvas) : C(Canvas), brush(Canvas.Brush), pen(Canvas.Pen) {}
  ~TKeepTools() {
    C.Brush = brush;
    C.Pen = pen;
  }
};
}  // namespace

// ---- TFillFigure -----------------------------------------------------------

TFillFigure::TFillFigure(IFigureOwner* aOwner) : fOwner(aOwner) {}

TFillFigure::~TFillFigure() {
  if (fOwner) fOwner->FillFigureLeaves(this);
}

void TFillFigure::DrawEx(ui::TCanvas&, const TGradientPlot&) {}

void TFillFigure::Assign(const TFillFigure*) {}

void TFillFigure::AssignBase(const TFillFigure* S) {
  fVisible = S->fVisible;
  BorderColor = S->BorderColor;
  FillColor = S->FillColor;
  BorderWidth = S->BorderWidth;
  BrushStyle = S->BrushStyle;
  DrawBeforeMarkingEx = S->DrawBeforeMarkingEx;
}

void TFillFigure::GetFullView(double&, double&, double&, double&, bool&, bool&) const {}

void TFillFigure::InitFillFigure(TColor aBorderColor, TColor aFillColor, int aBorderWidth, ui::TBrushStyle aBrushStyle) {
  BorderColor = aBorderColor;
  FillColor = aFillColor;
  BorderWidth = aBorderWidth;
  BrushStyle = aBrushStyle;
}

void TFillFigure::SetVisible(bool Value) {
  if (fVisible == Value) return;
  fVisible = Value;
  if (fOwner) fOwner->RefreshFigures();
}

// ---- TFillCircle -----------------------------------------------------------

void TFillCircle::Init(float aAbsValue, float aOrdValue, float aRadius, TColor aBorderColor, TColor aFillColor,
                       int aBorderWidth) {
  InitFillFigure(aBorderColor, aFillColor, aBorderWidth, ui::bsSolid);
  AbsValue = aAbsValue;
  OrdValue = aOrdValue;
  Radius = aRadius;
}

void TFillCircle::DrawEx(ui::TCanvas& C, const TGradientPlot& P) {
  if (!fVisible || Radius == 0 || !Usable(P)) return;
  const ui::TPoint c = ToPixel(P, AbsValue, OrdValue);
  const int rx = RoundEven(Radius * P.W / (P.XMax - P.XMin)), ry = RoundEven(Radius * P.H / (P.YMax - P.YMin));
  TKeepTools keep(C);
  C.Pen.Color = BorderColor;
  C.Pen.Width = BorderWidth;
  C.MoveTo(c.X + rx, c.Y);
  C.Brush.Style = ui::bsClear;
  C.Ellipse(c.X - rx, c.Y - ry, c.X + rx, c.Y + ry);
  C.Brush.Style = keep.brush.Style;
  C.Brush.Color = FillColor;
  C.FloodFill(c.X, c.Y, BorderColor, ui::fsBorder);
}

void TFillCircle::Assign(const TFillFigure* aSource) {
  if (!aSource || aSource == this) return;
  AssignBase(aSource);
  if (auto* s = dynamic_cast<const TFillCircle*>(aSource)) {
    AbsValue = s->AbsValue;
    OrdValue = s->OrdValue;
    Radius = s->Radius;
  }
}

// ---- TFillPipe -------------------------------------------------------------

void TFillPipe::Init(float aAbsValue, float aOrdValue, float aOuterRadius, float aInnerRadius, TColor aBorderColor,
                     TColor aFillColor, int aBorderWidth, ui::TBrushStyle aBrushStyle) {
  InitFillFigure(aBorderColor, aFillColor, aBorderWidth, aBrushStyle);
  AbsValue = aAbsValue;
  OrdValue = aOrdValue;
  OuterRadius = aOuterRadius;
  InnerRadius = aInnerRadius;
}

void TFillPipe::DrawEx(ui::TCanvas& C, const TGradientPlot& P) {
  if (!fVisible || OuterRadius == 0 || !Usable(P)) return;
  const ui::TPoint c = ToPixel(P, AbsValue, OrdValue);
  const double sx = P.W / (P.XMax - P.XMin), sy = P.H / (P.YMax - P.YMin);
  const int rxi = RoundEven(InnerRadius * sx), rxo = RoundEven(OuterRadius * sx);
  const int ryi = RoundEven(InnerRadius * sy), ryo = RoundEven(OuterRadius * sy);
  TKeepTools keep(C);
  C.Pen.Color = BorderColor;
  C.Pen.Width = BorderWidth;
  C.Brush.Style = ui::bsClear;
  C.MoveTo(c.X + rxi, c.Y);
  C.Ellipse(c.X - rxi, c.Y - ryi, c.X + rxi, c.Y + ryi);
  C.MoveTo(c.X + rxo, c.Y);
  C.Ellipse(c.X - rxo, c.Y - ryo, c.X + rxo, c.Y + ryo);
  C.Brush.Color = FillColor;
  C.Brush.Style = BrushStyle;
  // Strictly inside the outer outline and outside the inner one.
  auto inRing = [&](int x, int y) {
    const double dx = x - c.X, dy = y - c.Y;
    auto q = [&](double rx, double ry) { return rx <= 0 || ry <= 0 ? 0.0 : (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry); };
    if (rxo <= 0 || ryo <= 0 || q(rxo, ryo) >= 1) return false;
    return rxi <= 0 || ryi <= 0 || q(rxi, ryi) > 1;
  };
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    const int x = c.X + RoundEven(std::sin(a) * (0.9 * rxi + 0.1 * rxo));
    const int y = c.Y + RoundEven(std::cos(a) * (0.9 * ryi + 0.1 * ryo));
    if (inRing(x, y)) C.FloodFill(x, y, BorderColor, ui::fsBorder);
  }
}

void TFillPipe::Assign(const TFillFigure* aSource) {
  if (!aSource || aSource == this) return;
  AssignBase(aSource);
  if (auto* s = dynamic_cast<const TFillPipe*>(aSource)) {
    AbsValue = s->AbsValue;
    OrdValue = s->OrdValue;
    OuterRadius = s->OuterRadius;
    InnerRadius = s->InnerRadius;
  }
}

// ---- TFillBar --------------------------------------------------------------

void TFillBar::Init(float aLeft, float aTop, float aRight, float aBottom, TColor aBorderColor, TColor aFillColor,
                    int aBorderWidth, ui::TBrushStyle aBrushStyle) {
  InitFillFigure(aBorderColor, aFillColor, aBorderWidth, aBrushStyle);
  Left = aLeft;
  Right = aRight;
  Top = std::max(aTop, aBottom);
  Bottom = std::min(aTop, aBottom);
}

void TFillBar::DrawEx(ui::TCanvas& C, const TGradientPlot& P) {
  if (!fVisible || (Left == Right && Top == Bottom) || !Usable(P)) return;
  const ui::TPoint lt = ToPixel(P, Left, Top), rb = ToPixel(P, Right, Bottom);
  int l = std::max(lt.X, P.OfsLeft), r = std::min(rb.X, P.OfsLeft + P.W);
  if (r < P.OfsLeft || l > P.OfsLeft + P.W) return;
  int t = std::max(lt.Y, P.OfsTop), b = std::min(rb.Y, P.OfsTop + P.H);
  if (b < P.OfsTop || t > P.OfsTop + P.H) return;
  TKeepTools keep(C);
  C.Brush.Color = FillColor;
  C.Brush.Style = BrushStyle;
  C.Pen.Color = BorderColor;
  C.Pen.Width = BorderWidth;
  C.Rectangle(l, t, r, b);
}

void TFillBar::Assign(const TFillFigure* aSource) {
  if (!aSource || aSource == this) return;
  AssignBase(aSource);
  if (auto* s = dynamic_cast<const TFillBar*>(aSource)) {
    Left = s->Left;
    Top = s->Top;
    Right = s->Right;
    Bottom = s->Bottom;
  }
}

void TFillBar::GetFullView(double& nMinX, double& nMaxX, double& nMinY, double& nMaxY, bool& SetX, bool& SetY) const {
  if (Left < nMinX) { nMinX = Left; SetX = true; }
  if (Right > nMaxX) { nMaxX = Right; SetX = true; }
  if (Bottom < nMinY) { nMinY = Bottom; SetY = true; }
  if (Top > nMaxY) { nMaxY = Top; SetY = true; }
}

// ---- TFillPoly -------------------------------------------------------------

void TFillPoly::Init(const TSingleArray& aXArray, const TSingleArray& aYArray, TColor aBorderColor, TColor aFillColor,
                     int aBorderWidth, ui::TBrushStyle aBrushStyle) {
  XArray = aXArray;
  YArray = aYArray;
  InitFillFigure(aBorderColor, aFillColor, aBorderWidth, aBrushStyle);
}

void TFillPoly::SetNPoints(int Value) {
  const size_t n = size_t(std::max(Value, 0));
  XArray.resize(n);
  YArray.resize(n);
  Points.resize(n);
}

void TFillPoly::DrawEx(ui::TCanvas& C, const TGradientPlot& P) {
  const size_t n = std::min(XArray.size(), YArray.size());
  if (!fVisible || n == 0 || !Usable(P)) return;
  Points.resize(n);
  for (size_t i = 0; i < n; ++i) Points[i] = ToPixel(P, XArray[i], YArray[i]);
  TKeepTools keep(C);
  C.Brush.Color = FillColor;
  C.Brush.Style = BrushStyle;
  C.Pen.Color = BorderColor;
  C.Pen.Width = BorderWidth;
  C.Polygon(Points);
}

void TFillPoly::Assign(const TFillFigure* aSource) {
  if (!aSource || aSource == this) return;
  AssignBase(aSource);
  if (auto* s = dynamic_cast<const TFillPoly*>(aSource)) {
    XArray = s->XArray;
    YArray = s->YArray;
    Points = s->Points;
  }
}

std::unique_ptr<TFillFigure> MakeFillFigure(int aFigureType, IFigureOwner* aOwner) {
  switch (aFigureType) {
    case fftCircle: return std::make_unique<TFillCircle>(aOwner);
    case fftPipe: return std::make_unique<TFillPipe>(aOwner);
    case fftBar: return std::make_unique<TFillBar>(aOwner);
    case fftPoly: return std::make_unique<TFillPoly>(aOwner);
    default: return nullptr;
  }
}

// ---- TConstantSizeFigure ---------------------------------------------------

TConstantSizeFigure::TConstantSizeFigure(IFigureOwner* aOwner) : fOwner(aOwner) { SetColor(ui::clRed); }

TConstantSizeFigure::~TConstantSizeFigure() {
  if (fOwner) fOwner->CSFigureLeaves(this);
}

void TConstantSizeFigure::Changed() {
  if (fOwner) fOwner->RefreshFigures();
}

void TConstantSizeFigure::SetColor(TColor Value) {
  if (fColor == Value) return;
  fColor = Value;
  Changed();
}

void TConstantSizeFigure::SetFigureLabel(const std::string& Value) {
  if (fLabel == Value) return;
  fLabel = Value;
  Changed();
}

void TConstantSizeFigure::SetLabelVisible(bool Value) {
  if (fLabelVisible == Value) return;
  fLabelVisible = Value;
  Changed();
}

void TConstantSizeFigure::SetVisible(bool Value) {
  if (fVisible == Value) return;
  fVisible = Value;
  Changed();
}

void TConstantSizeFigure::Assign(const TConstantSizeFigure* S) {
  if (!S || S == this) return;
  fColor = S->fColor;
  fLabel = S->fLabel;
  fLabelVisible = S->fLabelVisible;
  fVisible = S->fVisible;
}

// ---- TArrow ----------------------------------------------------------------

void TArrow::InitArrow(float aAbsValue, float aOrdValue, int aAbsPixSize, int aOrdPixSize, TColor aColor) {
  AbsValue = aAbsValue;
  OrdValue = aOrdValue;
  AbsPixSize = aAbsPixSize;
  OrdPixSize = aOrdPixSize;
  fColor = aColor;
}

void TArrow::SetOrdFactor(float Value) {
  if (fOrdFactor == Value) return;
  fOrdFactor = Value;
  Changed();
}

void TArrow::SetEnableOrdFactor(bool Value) {
  if (fEnableOrdFactor == Value) return;
  fEnableOrdFactor = Value;
  Changed();
}

void TArrow::Assign(const TConstantSizeFigure* aSource) {
  TConstantSizeFigure::Assign(aSource);
  if (auto* s = dynamic_cast<const TArrow*>(aSource); s && s != this) {
    AbsValue = s->AbsValue;
    OrdValue = s->OrdValue;
    AbsPixSize = s->AbsPixSize;
    OrdPixSize = s->OrdPixSize;
    fOrdFactor = s->fOrdFactor;
    fEnableOrdFactor = s->fEnableOrdFactor;
  }
}

void TArrow::DrawEx(ui::TCanvas& C, const TGradientPlot& P) {
  if (!Usable(P)) return;
  const int x0 = RoundEven((AbsValue - P.XMin) / ((P.XMax - P.XMin) / P.W)) + P.OfsLeft;
  const int y0 = RoundEven((P.YMax - OrdValue) / ((P.YMax - P.YMin) / P.H)) + P.OfsTop;
  if (fEnableOrdFactor) {
    OrdPixSize = RoundEven(double(fOrdFactor) * P.H);
    AbsPixSize = RoundEven(OrdPixSize * 0.25);
  }
  const int A = AbsPixSize, O = OrdPixSize;
  const int h5 = RoundEven(0.5 * A), h2 = RoundEven(0.2 * A), o3 = RoundEven(O / 3.0);
  if (x0 + h5 <= P.OfsLeft || x0 - h5 >= P.OfsLeft + P.W || y0 + O <= P.OfsTop || y0 >= P.OfsTop + P.H) return;
  C.Pen.Color = fColor;
  C.Pen.Width = 2;
  std::vector<ui::TPoint> pts{{x0, y0},          {x0 - h5, y0 + o3}, {x0 - h2, y0 + o3}, {x0 - h2, y0 + O},
                              {x0 + h2, y0 + O}, {x0 + h2, y0 + o3}, {x0 + h5, y0 + o3}, {x0, y0}};
  for (ui::TPoint& p : pts) {
    p.X = std::clamp(p.X, P.OfsLeft, P.OfsLeft + P.W);
    p.Y = std::clamp(p.Y, P.OfsTop, P.OfsTop + P.H);
  }
  C.MoveTo(pts[0].X, pts[0].Y);
  C.Polyline(pts);
}

// ---- TCSCircle -------------------------------------------------------------

void TCSCircle::InitCircle(float aCenterAbs, float aCenterOrd, int aPixSize, TColor aColor) {
  CenterAbs = aCenterAbs;
  CenterOrd = aCenterOrd;
  PixSize = aPixSize;
  fColor = aColor;
}

void TCSCircle::Assign(const TConstantSizeFigure* aSource) {
  TConstantSizeFigure::Assign(aSource);
  if (aSource && aSource != this && typeid(*aSource) == typeid(TCSCircle)) {
    auto* s = static_cast<const TCSCircle*>(aSource);
    CenterAbs = s->CenterAbs;
    CenterOrd = s->CenterOrd;
    PixSize = s->PixSize;
  }
}

void TCSCircle::DrawEx(ui::TCanvas& C, const TGradientPlot& P) {
  const double dX = P.XMax - P.XMin, dY = P.YMax - P.YMin;
  const int x = dX > 0 ? P.OfsLeft + RoundEven((CenterAbs - P.XMin) / dX * P.W) : 0;
  if (x < P.OfsLeft || x > P.OfsLeft + P.W) return;
  const int y = dY > 0 ? P.OfsTop + P.H - RoundEven((CenterOrd - P.YMin) / dY * P.H) : 0;
  if (y < P.OfsTop || y > P.OfsTop + P.H) return;
  C.Pen.Color = ui::clBlack;
  C.Brush.Color = fColor;
  const int s = PixSize / 2;
  C.Ellipse(x - s, y - s, x + s, y + s);
}

}  // namespace zq::graphs
