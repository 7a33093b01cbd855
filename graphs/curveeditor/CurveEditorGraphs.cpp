/*
 * Builds the toolbar of a plot window in which curves are edited, paints the curves with their
 * nodes and selection, and carries the plot settings to and from a dialog. A finished edit is
 * reported through OnContinuumsChanged, which the constructor points at PushUndo; that stores a
 * snapshot of Continuums and marks the window modified. Undo and redo put a snapshot back and then
 * run AfterRestore, because pointers such as LastPoint would otherwise still name the replaced
 * curves. Painting sets UnitsPerPixel before it samples a segment, and leaves the selection box in
 * SelectionBar and SelectionRect. The owning form may be absent, so calls to HostForm are guarded.
 */
#include "graphs/curveeditor/CurveEditorGraphs.h"

#include <algorithm>
#include <cmath>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/variables/GeneralGrParamFrm.h"
#include "modules/curvedata/editor/CurveView.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;
using curves::TCustomContinuum;

TCurveEditorGraphs::TCurveEditorGraphs(TComponent* Owner) : TZQCustomGraphs(Owner) {
  // Null when the owner is not the curve editor form; the window then works without a tree to
  // refresh.
  HostForm = dynamic_cast<TCurveEditorFrm*>(Owner);
  tbFrameSelect->SetHint("Приближение рамкой");
  tbPanel->AddToolButton("tbSep1", "", tbsSeparator);
  tbUndo = tbPanel->AddToolButton("tbUndo", "Отменить", tbsButton, 10);
  tbUndo->OnClick = [this](TObject* s) { tbUndoClick(s); };
  tbRedo = tbPanel->AddToolButton("tbRedo", "Повторить", tbsButton, 11);
  tbRedo->OnClick = [this](TObject* s) { tbRedoClick(s); };
  tbPanel->AddToolButton("tbSep2", "", tbsSeparator);
  tbSelectMode = tbPanel->AddToolButton("tbSelectMode", "Выделение участков кривой рамкой", tbsCheck, 5);
  tbSelectMode->OnClick = [this](TObject* s) { tbSelectModeClick(s); };
  tbSetFullView = tbPanel->AddToolButton("tbSetFullView", "Показать все", tbsButton, 6);
  tbSetFullView->OnClick = [this](TObject*) { SetFullView(); };
  tbParameters = tbPanel->AddToolButton("tbParameters", "Настройки", tbsButton, 8);
  tbParameters->OnClick = [this](TObject* s) { tbParametersClick(s); };
  StatusBar->SetVisible(false);
  PaintBox->ShowHint = true;

  // Both lists belong to this window and are freed in its destructor.
  Continuums = new TContinuumListView;
  ExampleContinuums = new curves::TContinuumList;
  // Only a default: whoever assigns another handler takes over the undo step and the modified flag
  // that PushUndo would have set.
  OnContinuumsChanged = [this](TObject* s) { PushUndo(s); };
  // The plain mode with all three handlers (the base binds no release of
  // its own until a mode is set).
  SetMode(gaMouseMove);
  PaintBox->OnDblClick = [this](TObject* s) { PaintBoxDblClick(s); };
  CreateMenus();
  // Until a press is recorded, the middle of the paint box stands in for the last press position.
  LastXdown = PaintBox->Width() / 2;
  LastYdown = PaintBox->Height() / 2;
  UpdateUndoButtons();
}

TCurveEditorGraphs::~TCurveEditorGraphs() {
  delete Continuums;
  Continuums = nullptr;
  delete ExampleContinuums;
  ExampleContinuums = nullptr;
}

void TCurveEditorGraphs::SetExample(const TCustomContinuum& Source) {
  // Item 0 is reused on later calls, so repeated calls replace the example instead of piling up
  // copies.
  if (ExampleContinuums->Count() == 0) ExampleContinuums->AddNew();
  TCustomContinuum* e = ExampleContinuums->GetItem(0);
  e->Assign(Source);
  // Set after Assign, so the copy ends up visible and red whatever Source had.
  e->Visible = true;
  e->Color = clRed;
}

// ---- history -------------------------------------------------------------------------

void TCurveEditorGraphs::UpdateUndoButtons() {
  tbUndo->SetEnabled(UndoList.CanUndo());
  tbRedo->SetEnabled(UndoList.CanRedo());
}

void TCurveEditorGraphs::PushUndo(TObject*) {
  // Every undo step is a change of the curves.
  FModified = true;
  // The whole list goes into the history, not a difference, so an undo step does not depend on
  // which operation made it.
  UndoList.Push(*Continuums);
  UpdateUndoButtons();
}

void TCurveEditorGraphs::ResetUndoList() {
  // Unlike PushUndo this leaves FModified alone: the present curves become the start of the
  // history, not an edit.
  UndoList.Reset(*Continuums);
  UpdateUndoButtons();
}

void TCurveEditorGraphs::AfterRestore() {
  FModified = true;
  // These three pointed into the curves that the restore replaced, so they are cleared before the
  // tree or the paint code can follow them.
  LastPoint = nullptr;
  LastCurve = nullptr;
  DraggedPoint = nullptr;
  // The old curve objects are gone; the tree rebuild names the current one.
  FContinuum = Continuums->Count() > 0 ? Continuums->GetItem(Continuums->Count() - 1) : nullptr;
  UpdateUndoButtons();
  // The tree is rebuilt before Refresh, because Refresh also repaints the tree and its rows would
  // still name the old curves.
  if (HostForm) HostForm->RefreshTree();
  Refresh();
}

void TCurveEditorGraphs::tbUndoClick(TObject*) {
  // When there is no step to go back to, nothing was replaced, so the hovered node and the current
  // curve stay as they are.
  if (UndoList.Undo(*Continuums)) AfterRestore();
}

void TCurveEditorGraphs::tbRedoClick(TObject*) {
  if (UndoList.Redo(*Continuums)) AfterRestore();
}

bool TCurveEditorGraphs::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  // Ctrl+Z undoes and Ctrl+Shift+Z redoes. The key is used up even when the history has no step to
  // give, so it does not reach the base class.
  if (Key == 'Z' && Shift.Contains(ssCtrl)) {
    if (Shift.Contains(ssShift))
      tbRedoClick(this);
    else
      tbUndoClick(this);
    Key = 0;
    return true;
  }
  return TZQCustomGraphs::DoKeyDown(Key, Shift);
}

// ---- the view ------------------------------------------------------------------------

void TCurveEditorGraphs::GetFullView(double& aMinX, double& aMaxX, double& aMinY, double& aMaxY) {
  // The examples count towards the box too, so the full view shows them even where they reach
  // beyond the edited curves.
  const curvedata::TViewBox b = curvedata::CurvesBox({Continuums, ExampleContinuums});
  aMinX = b.MinX, aMaxX = b.MaxX, aMinY = b.MinY, aMaxY = b.MaxY;
}

void TCurveEditorGraphs::SetFullView() {
  BeginUpdate();
  curvedata::TViewBox b;
  GetFullView(b.MinX, b.MaxX, b.MinY, b.MaxY);
  b = curvedata::FullViewBounds(b);
  if (Square()) {
    // Both spans with 5 % on each side; the one that needs more units per
    // pixel of the plot sets the scale and the other axis is widened about
    // its centre, so that a unit is as many pixels on both axes of the plot
    // (the base's recomputation goes by the whole paint box, margins
    // included).
    const int pw = std::max(1, GetPlotWidth()), ph = std::max(1, GetPlotHeight());
    // pw and ph are held to at least 1, so a plot with no area cannot cause a division by zero
    // below.
    const double sx = 1.1 * b.SpanX(), sy = 1.1 * b.SpanY();
    // With spans of 10 by 2 on a plot of 500 by 400 pixels, sx is 11 and sy 2.2, giving 0.022 and
    // 0.0055 units per pixel. The larger wins, so X shows 11 units and Y is widened to 0.022 * 400
    // = 8.8 about its centre.
    const double u = std::max(sx / pw, sy / ph);
    const double cx = (b.MinX + b.MaxX) / 2, cy = (b.MinY + b.MaxY) / 2;
    XAxis->SetRanges(cx - u * pw / 2, cx + u * pw / 2, false);
    YAxis->SetRanges(cy - u * ph / 2, cy + u * ph / 2, false);
  } else {
    const curvedata::TViewBox r = curvedata::PlainFullViewRanges(b);
    XAxis->SetRanges(r.MinX, r.MaxX, false);
    YAxis->SetRanges(r.MinY, r.MaxY, false);
  }
  EndUpDate();
}

void TCurveEditorGraphs::Refresh() {
  TZQCustomGraphs::Refresh();
  // The tree follows each refresh of the plot, so its rows must name living curves whenever
  // Refresh is called.
  if (HostForm) HostForm->RepaintTree();
}

// ---- drawing -------------------------------------------------------------------------

bool TCurveEditorGraphs::InPlot(int X, int Y) const {
  const TRect r = GetDrawPlotRect();
  // The borders count as inside, so a node lying exactly on the frame is still drawn.
  return X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom;
}

void TCurveEditorGraphs::DrawSegment(TCanvas* Canvas, TCurve* Segment) {
  int n = 0;
  // Draw wants pixels per unit, the inverse of UnitsPerPixel: 0.02 units per pixel gives 50.
  // StaticList is shared by all segments, so only its first n entries are taken as belonging to
  // this one.
  Segment->Draw(StaticList, n, 1 / UnitsPerPixel);
  int px = 0, py = 0;
  for (int k = 0; k < n; ++k) {
    int x, y;
    RealToScreen(StaticList[k]->X(), StaticList[k]->Y(), x, y);
    if (k > 0) {
      // Clipping works on copies, because px and py must keep the true end of this piece as the
      // start of the next one; a clipped point would bend the line at the frame.
      int x1 = px, x2 = x, y1 = py, y2 = y;
      if (ClippingLineEx(x1, x2, y1, y2)) {
        Canvas->MoveTo(x1, y1);
        Canvas->LineTo(x2, y2);
      }
    }
    px = x, py = y;
  }
}

void TCurveEditorGraphs::DrawCurves(TCanvas* Canvas) {
  // Must be set before the first DrawSegment below, which divides by it.
  UnitsPerPixel = curvedata::SamplingUnitsPerPixel(XAxis->Delta(), ScaleX(), YAxis->Delta(), ScaleY());
  // A curve changed since it was last prepared makes the window modified;
  // sampling prepares it, so this is seen first.
  for (TCustomContinuum* c : *Continuums)
    if (c->Modified()) FModified = true;
  // Example curves, behind the edited ones.
  for (TCustomContinuum* e : *ExampleContinuums) {
    if (!e->Visible) continue;
    Canvas->Pen = {TColor(e->Color), CurveWidth, psSolid, pmCopy};
    // Item j stands both for node j and for the segment that ends there, so segments start at 1
    // while the node loop starts at 0.
    for (int j = 1; j < e->Count(); ++j) DrawSegment(Canvas, e->GetItem(j));
    Canvas->Pen.Width = 1;
    for (int j = 0; j < e->Count(); ++j) {
      TCurve* p = e->GetItem(j);
      int x, y;
      RealToScreen(p->X(), p->Y(), x, y);
      // Only lines go through the clipping, so a node outside the plot has to be skipped here or
      // it would be painted over the margins.
      if (!InPlot(x, y)) continue;
      Canvas->Brush = {TColor(e->Color), bsSolid};
      // The far edges are exclusive, so x - 2 to x + 3 is a dot of five pixels centred on the
      // node.
      Canvas->Ellipse(x - 2, y - 2, x + 3, y + 3);
      if (p->Marked >= 0) {
        Canvas->Brush.Style = bsClear;
        Canvas->Ellipse(x - 5, y - 5, x + 6, y + 6);
      }
    }
  }
  // Segments of the edited curves; the ends of selected segments widen the box.
  bool any = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (TCustomContinuum* c : *Continuums) {
    for (int j = 1; j < c->Count(); ++j) {
      TCurve* p = c->GetItem(j);
      // The hovered segment is drawn as wide as a selected one.
      const bool wide = p == LastCurve || p->Selected();
      Canvas->Pen = {clBlack, wide ? SelCurveWidth : CurveWidth, psSolid, pmCopy};
      DrawSegment(Canvas, p);
      // The hovered segment is left out of the box even if it is selected; when no other segment
      // is selected, no box is drawn.
      if (p->Selected() && p != LastCurve) {
        for (TCurve* e : {p->P1(), p}) {
          // The first end seeds the limits. Starting from the zeros would pull the box to the
          // origin: ends at X 5 and 8 would give a box from 0 to 8.
          if (!any) {
            minX = maxX = e->X();
            minY = maxY = e->Y();
            any = true;
          }
          minX = std::min(minX, e->X());
          maxX = std::max(maxX, e->X());
          minY = std::min(minY, e->Y());
          maxY = std::max(maxY, e->Y());
        }
      }
    }
  }
  // Nodes.
  for (TCustomContinuum* c : *Continuums) {
    for (int j = 0; j < c->Count(); ++j) {
      TCurve* p = c->GetItem(j);
      int x, y;
      RealToScreen(p->X(), p->Y(), x, y);
      if (!InPlot(x, y)) continue;
      Canvas->Pen = {clBlack, SelCurveWidth, psSolid, pmCopy};
      Canvas->Brush = {p->Smooth() ? clGreen : clWhite, bsSolid};
      // The hovered node is seven pixels across instead of five.
      const int r = p == LastPoint ? 3 : 2;
      Canvas->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
      // Mark 0 adds an open ring and mark 1 a black disc that covers the node's own colour; a node
      // marked -1 gets neither.
      if (p->Marked == 0) {
        Canvas->Brush.Style = bsClear;
        Canvas->Ellipse(x - 5, y - 5, x + 6, y + 6);
      } else if (p->Marked == 1) {
        Canvas->Brush = {clBlack, bsSolid};
        Canvas->Ellipse(x - 5, y - 5, x + 6, y + 6);
      }
    }
  }
  // The selection box with its eight handles.
  SelectionBar = any;
  if (any) {
    int x1, y1, x2, y2;
    RealToScreen(minX, minY, x1, y1);
    RealToScreen(maxX, maxY, x2, y2);
    // The corners follow the axes and are not sorted, so code that needs Top above Bottom must
    // order them as the Rectangle call below does. The value is left over from an earlier paint
    // while SelectionBar is false.
    SelectionRect = TRect{x1, y1, x2, y2};
    Canvas->Pen = SelBarPen;
    Canvas->Pen.Color = clGray;
    Canvas->Brush.Style = bsClear;
    Canvas->Rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
    const int xs[3] = {x1, (x1 + x2) / 2, x2};
    const int ys[3] = {y1, (y1 + y2) / 2, y2};
    // A grid of three by three squares without its middle one gives the eight handles, each seven
    // pixels wide.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (a != 1 || b != 1) Canvas->Rectangle(xs[a] - 3, ys[b] - 3, xs[a] + 4, ys[b] + 4);
  }
  // The band of a band selection under way, dotted.
  if (SelectingMode) {
    Canvas->Pen = {clGray, 1, psDot, pmCopy};
    Canvas->Brush.Style = bsClear;
    // The band can be pulled in any direction from the press, so its corners are sorted before
    // drawing.
    Canvas->Rectangle(std::min(LastXdown, LastXmove), std::min(LastYdown, LastYmove),
                      std::max(LastXdown, LastXmove) + 1, std::max(LastYdown, LastYmove) + 1);
  }
  // The box and the band leave the brush clear; it is put back to solid for whatever is painted
  // next.
  Canvas->Brush.Style = bsSolid;
}

// ---- settings ------------------------------------------------------------------------

void TCurveEditorGraphs::FillParamForm(TGeneralGrParamFrm* F) {
  // ApplyParamForm writes these fields back on OK. A setting added there but not filled here would
  // be overwritten with whatever the dialog started with.
  F->SetOwnerWindow(this);
  // The drilling mode first: the dialog shows its abscissa panel by it.
  F->SetDrillingMode(DrillingMode());
  F->ToolBar->SetVisible(false);
  F->pCaption->SetVisible(false);
  F->pAbscissa->SetVisible(false);
  F->chShowOrdinateValue->SetVisible(false);
  F->chbMarkSelectedVars->SetVisible(false);
  F->EditCaption->SetCaption(GraphCaption());
  F->XMin->SetValue(XAxis->Min());
  F->XMax->SetValue(XAxis->Max());
  F->YMin->SetValue(YAxis->Min());
  F->YMax->SetValue(YAxis->Max());
  F->cbSquare->SetChecked(Square());
  F->cbAutoStepX->SetChecked(AutoStepX);
  F->ceStepX->SetValue(ManualStepX);
  F->cbAutoStepY->SetChecked(AutoStepY);
  F->ceStepY->SetValue(ManualStepY);
  F->cbAutoScaleX->SetChecked(AutoScaleX);
  F->cbAutoScaleY->SetChecked(AutoScaleY);
  F->ceScaleX->SetValue(ManualScaleX);
  F->ceScaleY->SetValue(ManualScaleY);
  F->cbAutoStepXClick(F);
  F->seAxesWidth->SetValue(AxesWidth());
  F->seFrameWidth->SetValue(FrameWidth());
  F->seGraphsWidth->SetValue(CurveWidth);
  F->seSelectedWidth->SetValue(SelCurveWidth);
  F->cbPlotsSettingsClick(F);
  F->cbGrid->SetChecked(NetVisible);
  F->cbAdditionalGrid->SetChecked(AdditionalGrid);
  // Item 0 is the solid grid; ApplyParamForm relies on the same order.
  F->sgGridStyle->SetItemIndex(GridStyleSolid() ? 0 : 1);
  F->seFontSize->SetValue(FontSize());
  F->cbHideXValues->SetChecked(HideXValues);
  F->cbHideYValues->SetChecked(HideYValues);
  F->cbScaleFactors->SetChecked(ScaleFactors);
  F->ColorDialogBack->Color = BackColor();
  F->ColorDialogFont->Color = FontColor();
  F->ColorDialogGrid->Color = GridColor();
  F->ColorDialogFrame->Color = FrameColor();
  // A margin may take a quarter of the paint box, 100 of 400 pixels, so two opposite margins leave
  // at least half for the plot.
  F->seOfsTop->SetMaxValue(PaintBox->Height() / 4);
  F->seOfsBottom->SetMaxValue(PaintBox->Height() / 4);
  F->seOfsLeft->SetMaxValue(PaintBox->Width() / 4);
  F->seOfsRight->SetMaxValue(PaintBox->Width() / 4);
  F->seOfsTop->SetValue(OfsTop());
  F->seOfsBottom->SetValue(OfsBottom());
  F->seOfsLeft->SetValue(OfsLeft());
  F->seOfsRight->SetValue(OfsRight());
  F->sePrnOfsTop->SetValue(PrnOfsTop);
  F->sePrnOfsBottom->SetValue(PrnOfsBottom);
  F->sePrnOfsLeft->SetValue(PrnOfsLeft);
  F->sePrnOfsRight->SetValue(PrnOfsRight);
  F->EdXLegend->SetCaption(DimMarkAbscissa());
  F->EdYLegend->SetCaption(DimMarkOrdinate());
  F->seLegendFontSize->SetValue(LegendFontSize());
  F->InternalInit();
}

void TCurveEditorGraphs::ApplyParamForm(TGeneralGrParamFrm* F) {
  // Line widths are rounded down and the other whole numbers to the nearest: 2.7 becomes a width
  // of 2 but a font size of 3.
  const auto floorOf = [](double V) { return int(std::floor(V)); };
  const auto roundOf = [](double V) { return int(std::lround(V)); };
  BeginUpdate();
  SetGraphCaption(F->EditCaption->Caption());
  // Compares with the axes as they are at the moment of the call, so its answer can change once
  // SetRanges has run.
  const auto rangeDiffers = [&] {
    return F->XMin->Value() != XAxis->Min() || F->XMax->Value() != XAxis->Max() ||
           F->YMin->Value() != YAxis->Min() || F->YMax->Value() != YAxis->Max();
  };
  // Must come before SetRanges: with no scale stored yet, the ranges about to be left are stored
  // first.
  if (rangeDiffers() && ScaleCount() == 0) AddCurrentScale();
  const TGeneralGrParamFrmMode mode = F->ParameterFrmMode();
  // The brief modes change one axis each, so the other axis keeps its range whatever its fields
  // hold.
  if (mode == gpmGeneral || mode == gpmBriefHorizontal) XAxis->SetRanges(F->XMin->Value(), F->XMax->Value(), true);
  if (mode == gpmGeneral || mode == gpmBriefVertical) YAxis->SetRanges(F->YMin->Value(), F->YMax->Value(), true);
  if (rangeDiffers()) AddCurrentScale();
  SetSquare(F->cbSquare->Checked());
  SetAxesWidth(floorOf(F->seAxesWidth->Value()));
  SetFrameWidth(floorOf(F->seFrameWidth->Value()));
  CurveWidth = floorOf(F->seGraphsWidth->Value());
  SelCurveWidth = floorOf(F->seSelectedWidth->Value());
  NetVisible = F->cbGrid->Checked();
  AdditionalGrid = F->cbAdditionalGrid->Checked();
  SetGridStyleSolid(F->sgGridStyle->ItemIndex() == 0);
  SetFontSize(roundOf(F->seFontSize->Value()));
  SetLegendFontSize(roundOf(F->seLegendFontSize->Value()));
  HideXValues = F->cbHideXValues->Checked();
  HideYValues = F->cbHideYValues->Checked();
  ScaleFactors = F->cbScaleFactors->Checked();
  AutoStepX = F->cbAutoStepX->Checked();
  AutoStepY = F->cbAutoStepY->Checked();
  ManualStepX = F->ceStepX->Value();
  ManualStepY = F->ceStepY->Value();
  AutoScaleX = F->cbAutoScaleX->Checked();
  AutoScaleY = F->cbAutoScaleY->Checked();
  ManualScaleX = roundOf(F->ceScaleX->Value());
  ManualScaleY = roundOf(F->ceScaleY->Value());
  SetBackColor(F->ColorDialogBack->Color);
  SetFontColor(F->ColorDialogFont->Color);
  SetGridColor(F->ColorDialogGrid->Color);
  SetFrameColor(F->ColorDialogFrame->Color);
  // The quarter limit is applied again here, so an entry of 150 with a height of 400 still ends as
  // 100.
  SetOfsTop(roundOf(std::min(F->seOfsTop->Value(), PaintBox->Height() / 4.0)));
  SetOfsBottom(roundOf(std::min(F->seOfsBottom->Value(), PaintBox->Height() / 4.0)));
  SetOfsLeft(roundOf(std::min(F->seOfsLeft->Value(), PaintBox->Width() / 4.0)));
  SetOfsRight(roundOf(std::min(F->seOfsRight->Value(), PaintBox->Width() / 4.0)));
  PrnOfsTop = roundOf(F->sePrnOfsTop->Value());
  PrnOfsBottom = roundOf(F->sePrnOfsBottom->Value());
  PrnOfsLeft = roundOf(F->sePrnOfsLeft->Value());
  PrnOfsRight = roundOf(F->sePrnOfsRight->Value());
  if (mode == gpmGeneral) {
    SetDimMarkAbscissa(F->EdXLegend->Caption());
    SetDimMarkOrdinate(F->EdYLegend->Caption());
  }
  // Steps that give no grid or more than 200 lines become automatic.
  if (ManualStepX == 0 || XAxis->Delta() / ManualStepX > 200) AutoStepX = true;
  // The test for zero comes first and keeps the division from running on it. With a span of 10, a
  // step of 0.04 would need 250 lines and turns automatic, while 0.1 needs 100 and stays.
  if (ManualStepY == 0 || YAxis->Delta() / ManualStepY > 200) AutoStepY = true;
  EndUpDate();
}

void TCurveEditorGraphs::tbParametersClick(TObject*) {
  TComponent* owner = Exported() && HostForm ? static_cast<TComponent*>(HostForm) : this;
  // The form is freed when this method returns, whoever its owner is, so no pointer to it may be
  // kept.
  std::unique_ptr<TGeneralGrParamFrm> form(ParamFormType ? ParamFormType(owner) : new TGeneralGrParamFrm(owner));
  FillParamForm(form.get());
  const int result = ShowParamForm ? ShowParamForm(form.get()) : form->ShowModal();
  // The dialog edits only its own fields, so any answer but OK leaves the window's settings as
  // they were.
  if (result == mrOk) ApplyParamForm(form.get());
  fMissMouseMove = true;
}

}  // namespace zq::graphs
