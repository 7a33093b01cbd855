#include "graphs/gradient/GradientGraphs.h"

#include <algorithm>
#include <cmath>

#include "graphs/filter/GraphWindowFactory.h"

namespace zq::graphs {

namespace {

template <class T>
void Erase(std::vector<T*>& List, T* Item) {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

// Whether the line covers t; a line given with descending abscissas is
// reversed first, once.
bool Covers(curves::TCustomInterpolation& Line, float t) {
  const int n = Line.Count();
  if (n == 0) return false;
  if (Line.X(0) > Line.X(n - 1)) {
    std::vector<std::pair<double, double>> pts;
    for (int i = n - 1; i >= 0; --i) pts.emplace_back(Line.X(i), Line.Y(i));
    Line.Clear();
    for (auto& [x, y] : pts) Line.AddPoint(x, y);
  }
  return Line.X(0) <= double(t) && double(t) <= Line.X(n - 1);
}

double At(curves::TCustomInterpolation& Line, double t) {
  int index = 0;
  return Line.GetY(t, index);
}
}  // namespace

TZQGradientGraphs::TZQGradientGraphs(TComponent* Owner)
    : TZQFilterGraphs(Owner),
      GeneralColorScheme(std::make_unique<TColorScheme>()),
      Limits(std::make_unique<TGradientLimits>(this)) {
  SetDrillingMode(true);
}

TZQGradientGraphs::~TZQGradientGraphs() {
  fGradientDestroying = true;
  DeleteGradientVars();
  DeleteCSFigureVars();
  DeleteFillFigures();
}

void TZQGradientGraphs::AddGradVar(TGradientVar* aGradVar) {
  if (!aGradVar) return;
  aGradVar->SetOwner(this);
  fGradientVars.push_back(aGradVar);
}

void TZQGradientGraphs::AddCSFigure(TConstantSizeFigure* aCSFigure) {
  if (!aCSFigure) return;
  aCSFigure->SetOwner(this);
  fCSFigures.push_back(aCSFigure);
}

void TZQGradientGraphs::AddFillFigure(TFillFigure* aFillFigure) {
  if (!aFillFigure) return;
  aFillFigure->SetOwner(this);
  fFillFigures.push_back(aFillFigure);
}

TFillFigure* TZQGradientGraphs::NewFillFigure(int aFigureType) {
  TFillFigure* f = MakeFillFigure(aFigureType, this).release();
  AddFillFigure(f);
  return f;
}

TGradientVar* TZQGradientGraphs::GetGradientVar(int i) const {
  return i >= 0 && i < GradVarCount() ? fGradientVars[size_t(i)] : nullptr;
}
TConstantSizeFigure* TZQGradientGraphs::GetCSFigure(int i) const {
  return i >= 0 && i < CSFigureCount() ? fCSFigures[size_t(i)] : nullptr;
}
TFillFigure* TZQGradientGraphs::GetFillFigure(int i) const {
  return i >= 0 && i < FillFigureCount() ? fFillFigures[size_t(i)] : nullptr;
}

int TZQGradientGraphs::GradientVarIndex(const TGradientVar* v) const {
  auto it = std::find(fGradientVars.begin(), fGradientVars.end(), v);
  return it == fGradientVars.end() ? -1 : int(it - fGradientVars.begin());
}

int TZQGradientGraphs::FillFigureVarIndex(const TFillFigure* f) const {
  auto it = std::find(fFillFigures.begin(), fFillFigures.end(), f);
  return it == fFillFigures.end() ? -1 : int(it - fFillFigures.begin());
}

void TZQGradientGraphs::GradientVarLeaves(TGradientVar* Var) { Erase(fGradientVars, Var); }
void TZQGradientGraphs::FillFigureLeaves(TFillFigure* Figure) { Erase(fFillFigures, Figure); }
void TZQGradientGraphs::CSFigureLeaves(TConstantSizeFigure* Figure) { Erase(fCSFigures, Figure); }

void TZQGradientGraphs::Clear() {
  TZQFilterGraphs::Clear();
  DeleteGradientVars();
  DeleteCSFigureVars();
  DeleteFillFigures();
  GeneralColorScheme->Clear();
}

void TZQGradientGraphs::ClearVars(bool StaticIncluded) {
  ClearGradientVars();
  ClearCSFigureVars();
  ClearFillFigures();
  TZQFilterGraphs::ClearVars(StaticIncluded);
}

void TZQGradientGraphs::ClearGradientVars() {
  for (TGradientVar* v : fGradientVars) v->ClearArrays();
  GeneralColorScheme->Clear();
}

void TZQGradientGraphs::ClearCSFigureVars() {
  for (TConstantSizeFigure* f : fCSFigures) f->ClearArrays();
}

void TZQGradientGraphs::ClearFillFigures() {
  for (TFillFigure* f : fFillFigures) f->ClearArrays();
}

void TZQGradientGraphs::DeleteGradientVars() {
  while (!fGradientVars.empty()) {
    TGradientVar* first = fGradientVars.front();
    first->ClearSubVars(0);
    delete first;  // leaves the list
  }
}

void TZQGradientGraphs::DeleteCSFigureVars() {
  while (!fCSFigures.empty()) delete fCSFigures.front();
}

void TZQGradientGraphs::DeleteFillFigures() {
  while (!fFillFigures.empty()) delete fFillFigures.front();
}

void TZQGradientGraphs::AssignGr(TObject* aSource, bool AWithPlots, bool aAsStatic) {
  if (auto* s = dynamic_cast<TZQGradientGraphs*>(aSource); s && s != this) {
    UseGeneralColorScheme = s->UseGeneralColorScheme;
    GeneralColorScheme->Assign(s->GeneralColorScheme.get());
    Limits->Assign(*s->Limits);
    if (AWithPlots) {
      for (TGradientVar* v : s->fGradientVars) {
        auto* copy = new TGradientVar(this);
        copy->Assign(v);
        AddGradVar(copy);
      }
      for (TConstantSizeFigure* f : s->fCSFigures) {
        TConstantSizeFigure* copy = nullptr;
        if (dynamic_cast<TArrow*>(f)) copy = new TArrow(this);
        else if (typeid(*f) == typeid(TCSCircle)) copy = new TCSCircle(this);
        if (!copy) continue;
        copy->Assign(f);
        AddCSFigure(copy);
      }
      // A copy keeps its fill figures with their geometry (a picture drawn
      // by a copy shows them).
      for (TFillFigure* f : s->fFillFigures) {
        TFillFigure* copy = NewFillFigure(f->FillFigureType);
        if (copy) copy->Assign(f);
      }
    }
  }
  TZQFilterGraphs::AssignGr(aSource, AWithPlots, aAsStatic);
}

TGradientPlot TZQGradientGraphs::PlotGeometry() const {
  TGradientPlot p;
  p.W = GetDrawPlotWidth();
  p.H = GetDrawPlotHeight();
  p.OfsLeft = OfsLeft();
  p.OfsTop = OfsTop();
  p.XMin = XAxis->GetMin();
  p.XMax = XAxis->GetMax();
  p.YMin = YAxis->GetMin();
  p.YMax = YAxis->GetMax();
  p.BackColor = BackColor();
  p.SpecialView = SpecialViewType();
  return p;
}

void TZQGradientGraphs::DrawGradientVar(TCanvas& C, TGradientVar& V, const TGradientPlot& P) {
  const int W = P.W, H = P.H, L = P.OfsLeft, T = P.OfsTop;
  const double dX = P.XMax - P.XMin, dY = P.YMax - P.YMin;
  if (W <= 0 || H <= 0 || dY == 0) return;
  TColorScheme& S = UseGeneralColorScheme ? *GeneralColorScheme : *V.ColorScheme;
  auto yToPixel = [&](double y) { return T + H - RoundEven((std::clamp(y, P.YMin, P.YMax) - P.YMin) / dY * H); };
  auto xToPixel = [&](double x) {
    if (dX == 0 || x < P.XMin) return L;
    if (x > P.XMax) return L + W;
    return L + RoundEven((x - P.XMin) / dX * W);
  };
  curves::TCustomInterpolation &up = V.UpperLine(), &lo = V.LowerLine();
  const TColor pen = C.Pen.Color;
  const ui::TBrush brush = C.Brush;
  switch (V.Orientation) {
    case gorVertical:
      for (int i = 0; i < W; ++i) {
        const float x = float(P.XMin + dX / W * i);
        const bool cu = Covers(up, x), cl = Covers(lo, x);
        if (!cu && !cl) continue;
        int low = cl ? yToPixel(At(lo, x)) : T + H;
        int upp = cu ? yToPixel(At(up, x)) : T;
        C.Pen.Color = S.GetColorForValue(x);
        low = std::clamp(low, T, T + H);
        upp = std::clamp(upp, T, T + H);
        C.MoveTo(L + i, low);
        C.LineTo(L + i, upp);
      }
      break;
    case gorHorizontal:
      for (int i = 0; i < H; ++i) {
        const float y = float(P.YMax - dY / H * i);
        const bool cu = Covers(up, y), cl = Covers(lo, y);
        if (!cu && !cl) continue;
        int from = cl ? xToPixel(At(lo, y)) : L;
        int to = cu ? xToPixel(At(up, y)) : L + W;
        C.Pen.Color = S.GetColorForValue(y);
        from = std::clamp(from, L, L + W);
        to = std::clamp(to, L, L + W);
        C.MoveTo(from, T + i);
        C.LineTo(to, T + i);
      }
      break;
    case gorCenterline: {
      const int B = std::max(V.BrushSize, 1), m = B;
      for (int c = L; c - L <= W - 1; c += 2 * B) {
        const float x = float(P.XMin + dX / W * (c - L));
        const bool cu = Covers(up, x), cl = Covers(lo, x);
        if (!cu && !cl) continue;
        double vlo = 0, vhi = 0;
        int low = T + H, upp = T;
        if (cl) {
          vlo = At(lo, x);
          low = yToPixel(vlo);
        }
        if (cu) {
          vhi = At(up, x);
          upp = yToPixel(vhi);
        }
        low = std::clamp(low, T, T + H);
        upp = std::clamp(upp, T, T + H);
        for (int r = upp + m; r <= low - m; r += 2 * B) {
          const double y = P.YMax - dY / H * (r - T);
          const double v = vhi > vlo ? 2 * (y - vlo) / (vhi - vlo) - 1 : y;
          const TColor colour = S.GetColorForValue(float(v));
          C.Pen.Color = colour;
          C.Brush.Style = ui::bsSolid;
          C.Brush.Color = colour;
          C.FillRect(ui::TRect{c - B, r - B, c + B, r + B});
        }
      }
      break;
    }
    default: break;
  }
  C.Pen.Color = pen;
  C.Brush = brush;
}

void TZQGradientGraphs::GradientDrawEx(TCanvas* DestCanvas, bool aBeforeMarkingEx) {
  if (fGradientDestroying || !DestCanvas) return;
  const TGradientPlot p = PlotGeometry();
  for (TGradientVar* v : std::vector<TGradientVar*>(fGradientVars)) {
    if (!v->Visible() || v->DrawBeforeMarkingEx != aBeforeMarkingEx) continue;
    DrawGradientVar(*DestCanvas, *v, p);
    for (int k = 0; k < v->SubVarCount(); ++k) DrawGradientVar(*DestCanvas, *v->GetSubVar(k), p);
  }
}

void TZQGradientGraphs::LimitsDrawEx(TCanvas* DestCanvas) {
  if (fGradientDestroying || !DestCanvas || Limits->VisibleCount() == 0) return;
  const TGradientPlot p = PlotGeometry();
  for (int i = 0; i < Limits->Count(); ++i)
    if (Limits->GetItem(i)->Visible) Limits->GetItem(i)->DrawEx(*DestCanvas, p);
}

void TZQGradientGraphs::DrawFillFigures(TCanvas* DestCanvas, bool aBeforeMarkingEx) {
  if (fGradientDestroying || !DestCanvas) return;
  const TGradientPlot p = PlotGeometry();
  for (TFillFigure* f : fFillFigures)
    if (f->Visible() && f->DrawBeforeMarkingEx == aBeforeMarkingEx) f->DrawEx(*DestCanvas, p);
}

void TZQGradientGraphs::DrawCSFigures(TCanvas* DestCanvas) {
  if (fGradientDestroying || !DestCanvas) return;
  const TGradientPlot p = PlotGeometry();
  for (TConstantSizeFigure* f : fCSFigures)
    if (f->Visible()) f->DrawEx(*DestCanvas, p);
}

TZQGradientGraphs* NewGradientWindow(ui::TComponent* Owner, bool aMDIChild) {
  auto* w = new TZQGradientGraphs(Owner);
  SetupGraphWindow(Owner, w, aMDIChild);
  return w;
}

}  // namespace zq::graphs
