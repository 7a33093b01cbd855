/*
 * Adds to the base graph window the layers drawn from gradient variables, limit regions, fill
 * figures and constant-size figures. A drawing pass takes one PlotGeometry snapshot and hands it
 * to its items, so they share a scale. The lists hold plain pointers that the window deletes; an
 * item being destroyed takes itself out through a Leaves callback, so it must keep this window as
 * owner while listed. SetBHAContourPlot switches between the plain curves and the contour view.
 * Limits are edited in a dialog's copy and come back through ReadParamForm.
 */
#include "graphs/gradient/GradientGraphs.h"

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/gradient/GradientGrParamFrm.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/Menus.h"
#include "results/VariableInfo.h"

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
    // The points are gathered from the back and added again, so abscissas 30, 20, 10 become 10,
    // 20, 30 and later calls find them ascending. The line itself is changed, which is why it is
    // not const.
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
  tbBHAContourPlot = tbPanel->AddToolButton("tbBHAContourPlot", "BHA countor plot", ui::tbsCheck, 12);
  tbBHAContourPlot->SetCaption("BHA countor plot");
  tbBHAContourPlot->SetVisible(false);
  tbBHAContourPlot->OnClick = [this](TObject* s) { tbBHAContourPlotClick(s); };
  tb3DView = tbPanel->AddToolButton("tb3DView", "", ui::tbsButton, 14);
  tb3DView->SetCaption("tb3DView");
  tb3DView->SetVisible(false);
  tb3DView->OnClick = [this](TObject* s) { tb3DViewClick(s); };
  btnCSMode = tbPanel->AddToolButton("btnCSMode", "", ui::tbsButton, 15);
  btnCSMode->OnClick = [this](TObject* s) { btnCSModeClick(s); };
  tbDisplayMode = tbPanel->AddToolButton("tbDisplayMode", "", ui::tbsCheck, 17);
  tbDisplayMode->SetDown(true);
  tbDisplayMode->SetVisible(false);
  tbDisplayMode->OnClick = [this](TObject* s) { tbDisplayModeClick(s); };
  btnDuplicateWithPlots->OnClick = [this](TObject* s) { btnDuplicateWithPlotsClick(s); };
  SetPolarCSEvailable(false);
  // Names the dialog to create; InitParamForm and ReadParamForm recognise this type and exchange
  // the limits with it.
  ParamFormType = [](TComponent* O) -> TGeneralGrParamFrm* { return new TGradientGrParamFrm(O); };
  // The texts of the string file, when it has them.
  for (auto [item, text] : {std::pair{miSaveToCSVFile, 2412}, {miSaveParameters, 2400}, {miReadParameters, 2401}}) {
    const std::string t = base::LocalisedStrings(text);
    if (item && !t.empty()) item->SetCaption(t);
  }
}

TZQGradientGraphs::~TZQGradientGraphs() {
  // Raised first, so that a repaint asked for while the lists are being emptied returns at once
  // from the drawing methods. The items must go here, while the lists they leave still exist.
  fGradientDestroying = true;
  DeleteGradientVars();
  DeleteCSFigureVars();
  DeleteFillFigures();
}

// From here on the window deletes the variable. The owner is set so that its leave call reaches
// this list; a variable listed by another window must leave that list first, or both would hold
// it.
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

// Deletes the items themselves, unlike ClearVars, which empties their data and keeps them listed.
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

// Deleting an item shortens the list through GradientVarLeaves, so the loop takes the front until
// none is left; a range loop would walk a changing vector. It ends only if the items still have
// this window as owner.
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

// A source of another kind, or the window itself, gets the base copy alone. Plots are added to
// those already here, not put in their place, so a caller wanting an exact copy starts with an
// empty window.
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
        // Arrows, including derived ones, are copied as TArrow, while the circle must be of the
        // exact type; other figures are left out of the copy.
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

// Paints the band between the lower and upper line. The orientation decides whether the lines run
// over abscissas (vertical, centre line) or ordinates (horizontal). Where one line has no value
// the plot's edge stands in for it, and where neither has, nothing is drawn. A zero ordinate range
// returns early because later steps divide by it.
void TZQGradientGraphs::DrawGradientVar(TCanvas& C, TGradientVar& V, const TGradientPlot& P) {
  const int W = P.W, H = P.H, L = P.OfsLeft, T = P.OfsTop;
  const double dX = P.XMax - P.XMin, dY = P.YMax - P.YMin;
  if (W <= 0 || H <= 0 || dY == 0) return;
  TColorScheme& S = UseGeneralColorScheme ? *GeneralColorScheme : *V.ColorScheme;
  // Canvas rows grow downwards, so the height is subtracted: with T 10, H 200 and an axis of 0 to
  // 50, y 12.5 gives 10 + 200 - 50 = 160. The clamp needs YMin not above YMax.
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
        // One pixel column at a time: with W 400 and an axis of 0 to 100, column 100 stands for x
        // 25. The colour depends on x alone, so a column has a single colour.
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
        // Rows run from the top, so row 0 is YMax; here the lines take the ordinate as argument
        // and return abscissas.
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
      // With a brush size of 0 the loops below would not advance, hence the lower bound of 1.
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
        // Squares of side 2B are set edge to edge and kept between the lines: with B 3, upp 40 and
        // low 60 the centres are 43, 49 and 55, spanning 40 to 58.
        for (int r = upp + m; r <= low - m; r += 2 * B) {
          const double y = P.YMax - dY / H * (r - T);
          // The colour comes from the place between the lines, -1 at the lower, 0 halfway and 1 at
          // the upper: y 25 between 10 and 30 gives 2 * 15 / 20 - 1 = 0.5. When the upper value is
          // not above the lower, y itself is used, which also avoids dividing by zero.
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

// A variable belongs to one of two passes, picked by its DrawBeforeMarkingEx, so a full picture
// needs a call with either value.
void TZQGradientGraphs::GradientDrawEx(TCanvas* DestCanvas, bool aBeforeMarkingEx) {
  if (fGradientDestroying || !DestCanvas) return;
  const TGradientPlot p = PlotGeometry();
  // Walks a copy of the list, so a change to the list during drawing does not upset the loop.
  for (TGradientVar* v : std::vector<TGradientVar*>(fGradientVars)) {
    if (!v->Visible() || v->DrawBeforeMarkingEx != aBeforeMarkingEx) continue;
    DrawGradientVar(*DestCanvas, *v, p);
    // Sub-variables follow their parent's visibility and pass; their own are not asked here.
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

// ---- tool buttons and coordinates ------------------------------------------------

void TZQGradientGraphs::tbBHAContourPlotClick(TObject*) {
  SetBHAContourPlot(!fBHAContourPlot);
  tbBHAContourPlot->SetDown(fBHAContourPlot);
}

void TZQGradientGraphs::tb3DViewClick(TObject*) {
  if (Display3DMode) Display3DMode();
}

void TZQGradientGraphs::tbDisplayModeClick(TObject*) {
  if (OnDisplayModeChanged) OnDisplayModeChanged(this);
}

void TZQGradientGraphs::btnCSModeClick(TObject*) {
  SetCoordinateSystemType(CoordinateSystemType() == cstDecart ? cstPolar : cstDecart);
  Refresh();
}

TZQGradientGraphs* TZQGradientGraphs::btnDuplicateWithPlotsClick(TObject*) {
  auto* w = new TZQGradientGraphs(this);
  w->AssignGr(this, true, false);
  w->Show();
  return w;
}

void TZQGradientGraphs::SetPolarCSEvailable(bool Value) {
  if (btnCSMode) btnCSMode->SetVisible(Value);
}

void TZQGradientGraphs::SetCoordinateSystemType(TCoordinateSystemType Value) {
  // The button's image and the square plot follow the base change; leaving the polar system lifts
  // the square setting again.
  TZQFilterGraphs::SetCoordinateSystemType(Value);
  if (btnCSMode) btnCSMode->SetImageIndex(Value == cstDecart ? 15 : 14);
  SetSquare(Value == cstPolar);
}

// ---- the contour plot -------------------------------------------------------------

void TZQGradientGraphs::SetBHADrawEnabled(bool Value) {
  fBHADrawEnabled = Value;
  tbBHAContourPlot->SetVisible(Value);
  tbBHAContourPlot->SetDown(fBHAContourPlot);
}

void TZQGradientGraphs::SetBHAContourPlot(bool Value) {
  if (Value == fBHAContourPlot) return;
  fBHAContourPlot = Value;
  BeginUpdate();
  for (TGradientVar* v : fGradientVars) v->SetVisible(Value);
  if (Count() > 0) {
    // After a marker curve of size 7 the curves start one further on.
    const int k = Vars(0)->MarkerSize() == 7 ? 2 : 1;
    // Curve k - 1 belongs to the plain view, k to k + 3 to the contour view, and the rest to the
    // plain view. With a marker curve k is 2: when the mode goes on, curve 0 is left alone, 1
    // hides, 2 to 5 appear and 6 onwards hide.
    if (k - 1 < Count()) Vars(k - 1)->SetVisible(!Value);
    if (Count() > 1) {
      // A window with fewer curves than the layout names skips the missing
      // ones (an error here would leave the update open).
      for (int i = k; i <= k + 3 && i < Count(); ++i) Vars(i)->SetVisible(Value);
      for (int i = k + 4; i < Count(); ++i) Vars(i)->SetVisible(!Value);
    }
  }
  // SetFullView may change the abscissas too, so their range is read before it and set again
  // after, leaving the new fit to the ordinates. EndUpDate must be reached, as it closes the
  // BeginUpdate above.
  const float xMin = float(XAxis->GetMin()), xMax = float(XAxis->GetMax());
  SetFullView(false);
  XAxis->SetRanges(xMin, xMax, true);
  EndUpDate();
  if (tbBHAContourPlot) tbBHAContourPlot->SetDown(Value);
}

std::string TZQGradientGraphs::GetDimMarkOrdinate() const {
  return fBHAContourPlot ? BHACountorLegendY : TZQFilterGraphs::GetDimMarkOrdinate();
}

void TZQGradientGraphs::SetStatusBar(int X, int Y) {
  if (!fBHAContourPlot) {
    TZQFilterGraphs::SetStatusBar(X, Y);
    return;
  }
  const bool inside = OfsLeft() <= X && X <= PaintBox->Width() - OfsRight() && OfsTop() <= Y &&
                      Y <= PaintBox->Height() - OfsBottom();
  std::string p0, p1;
  // In the contour view the panel shows the first curve's value at the pointer's abscissa, not the
  // pointer's own ordinate. Outside the plot, or without a curve, the panels and the event text
  // are emptied so that no old reading stays.
  if (Count() > 0 && Vars(0)->Curve() && inside) {
    double x = 0, y = 0, value = 0;
    CoordFromClientToReal(X, Y, x, y);
    Vars(0)->Curve()->CalcYByX(x, value);
    p0 = FloatToStrF(x, ffGeneral, 15, 0);
    p1 = GetDimMarkOrdinate() + " = " + FloatToStrF(value, ffGeneral, 7, 3);
    StatusBar->SetPanelText(0, p0);
    StatusBar->SetPanelText(1, p1);
    // Asks TZQCustomGraphs by name for the ordinate label, since this class's override returns the
    // contour legend in this mode.
    if (OnStatusBarEvent) OnStatusBarEvent(p0 + " " + LegendX(), p1 + " " + TZQCustomGraphs::GetDimMarkOrdinate());
    return;
  }
  StatusBar->SetPanelText(0, "");
  StatusBar->SetPanelText(1, "");
  if (OnStatusBarEvent) OnStatusBarEvent("", "");
}

// ---- variables ----------------------------------------------------------------------

void TZQGradientGraphs::AddArrowVar(float a, float o, float w, float h, TColor aColor, bool aFillWithColor) {
  if (w <= 0 || h <= 0 || aFillWithColor) return;
  auto* v = new TCustomGraphVar;
  v->SetColor(aColor);
  // Closed outline from the tip and back to it: the head takes a third of the height and the whole
  // width, the shaft 0.4 of the width. With a 10, o 100, w 4 and h 30 the head's corners are at 8
  // and 12 on ordinate 90, and the shaft runs between 9.2 and 10.8 down to 70.
  const float x[] = {a, a - 0.5f * w, a - 0.2f * w, a - 0.2f * w, a + 0.2f * w, a + 0.2f * w, a + 0.5f * w, a};
  const float y[] = {o, o - h / 3, o - h / 3, o - h, o - h, o - h / 3, o - h / 3, o};
  for (int i = 0; i < 8; ++i) {
    v->XValues.push_back(x[i]);
    v->YValues.push_back(y[i]);
  }
  // The arrow keeps the colour it was given (a default colour would
  // replace it).
  AddGraphVar(v, false);
}

void TZQGradientGraphs::AddVariableFromDrop(results::TCustomVariable* V) {
  if (!V) return;
  if (V->GetFileMode()) {
    for (int i = 0; i < V->GetCount(); ++i) {
      auto* gv = new TCustomGraphVar;
      gv->Assign(*V, i);
      AddGraphVar(gv, true);
    }
    return;
  }
  auto* gv = new TCustomGraphVar;
  gv->Assign(*V, 100);
  // The histogram mode is set before the points are added and before the curve joins the window,
  // so both steps already find it.
  if (V->fOnHistogramMode) gv->SetHistogramMode(V->fOnHistogramMode(V->Data()));
  if (gv->GetPlotVarCount() > 0 && gv->GetAutoUpdateArray()) gv->AddXArrayYArray();
  AddGraphVar(gv, true);
  if (V->fOnGetHasLinParType && V->fOnGetHasLinParType(V->Data())) SetAbscissa(gv->Curve());
}

void TZQGradientGraphs::AddPlotFromDrop(TCustomGraphVar* StaticPlot) {
  if (!StaticPlot) return;
  auto* gv = new TCustomGraphVar;
  gv->Assign(*StaticPlot, -1);
  AddGraphVar(gv, true);
}

void TZQGradientGraphs::GetFullView(double& minX, double& maxX, double& minY, double& maxY, bool& SetX, bool& SetY) {
  // The figures continue from the range and flags the base leaves, so the base must come first.
  TZQFilterGraphs::GetFullView(minX, maxX, minY, maxY, SetX, SetY);
  for (TFillFigure* f : fFillFigures) f->GetFullView(minX, maxX, minY, maxY, SetX, SetY);
}

std::unique_ptr<TBitmap> TZQGradientGraphs::GetPicture(int aPictureWidth, int aPictureHeight, int aPlotWidth,
                                                       ui::TPixelFormat aPixelFormat, bool aWithVarsFrm) {
  // The picture is drawn by a throwaway window, so the size, line widths and view of this one stay
  // untouched. It has no owner, and the smart pointer frees it on both return paths.
  auto copy = std::make_unique<TZQGradientGraphs>(nullptr);
  copy->AssignGr(this, true, true);
  copy->BeginUpdate();
  copy->fUsePlotsWidthSettings = true;
  if (aPlotWidth > 0)
    for (int i = 0; i < copy->Count(); ++i)
      if (copy->Vars(i)->LineStyle() == ui::psSolid) copy->Vars(i)->SetWidth(aPlotWidth);
  if (OnGetCommonLenegedToPictures && copy->DimMarkOrdinate().empty())
    copy->SetDimMarkOrdinate(OnGetCommonLenegedToPictures());
  copy->EndUpDate();
  copy->SetBorderStyle(ui::bsNone);
  // Without aWithVarsFrm the requested size is meant for the paint box, so what surrounds it is
  // added: a client height of 400 with a box of 360 and a picture of 300 gives a client height of
  // 340.
  const int h = aPictureHeight + (aWithVarsFrm ? 0 : copy->ClientHeight() - copy->PaintBox->Height());
  const int w = aPictureWidth + (aWithVarsFrm ? 0 : copy->ClientWidth() - copy->PaintBox->Width());
  copy->SetClientSize(w, h);
  copy->Refresh();
  copy->SetFullView(false);
  if (!aWithVarsFrm) return copy->GetBitmap(aPixelFormat);
  // The 1 by 1 bitmap supplies the image format to which the grab of the whole window is
  // converted; aPixelFormat applies to the other path.
  auto picture = std::make_unique<TBitmap>(1, 1);
  picture->Image() = copy->Widget()->grab().toImage().convertToFormat(picture->Image().format());
  return picture;
}

// ---- the parameter dialog ------------------------------------------------------------

void TZQGradientGraphs::InitParamForm(TGeneralGrParamFrm* AForm) {
  TZQFilterGraphs::InitParamForm(AForm);
  if (auto* f = dynamic_cast<TGradientGrParamFrm*>(AForm)) f->InitLimits(*Limits);
}

void TZQGradientGraphs::ReadParamForm(TGeneralGrParamFrm* AForm, bool& NeedEndUpdate, bool& NeedFullView) {
  TZQFilterGraphs::ReadParamForm(AForm, NeedEndUpdate, NeedFullView);
  auto* f = dynamic_cast<TGradientGrParamFrm*>(AForm);
  // Any result but OK leaves the window's limits as they were.
  if (f && f->ModalResult() == ui::mrOk) Limits->Assign(*f->Limits);
}

TZQGradientGraphs* NewGradientWindow(ui::TComponent* Owner, bool aMDIChild) {
  auto* w = new TZQGradientGraphs(Owner);
  SetupGraphWindow(Owner, w, aMDIChild);
  return w;
}

}  // namespace zq::graphs
