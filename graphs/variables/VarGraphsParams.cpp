// The parameter dialog of the variable window: the tool button, filling the
// dialog from the window and applying it back.

#include <cmath>
#include <memory>

#include "graphs/variables/GeneralGrParamFrm.h"
#include "graphs/variables/VarGraphs.h"

namespace zq::graphs {

using namespace ui;

// The tool button makes the owner form the dialog's owner, while the menu item passes the window
// itself.
void TZQVarGraphs::tbParametersClick(TObject*) { ShowParameters(GetOwnerForm()); }

// Runs the parameter dialog from filling to applying. InitParamForm copies the window's state into
// the form, and ReadParamForm writes it back after OK and reports through two flags what is left
// to do here. After a cancel both flags stay false and the window is not redrawn from here.
void TZQVarGraphs::ShowParameters(TComponent* DialogOwner) {
  // A window can supply its own dialog through ParamFormType; without one the general form is
  // used. Either way the form belongs to this pointer, so ParamFormType has to return a newly
  // created object.
  std::unique_ptr<TGeneralGrParamFrm> form(ParamFormType ? ParamFormType(DialogOwner)
                                                         : new TGeneralGrParamFrm(DialogOwner));
  InitParamForm(form.get());
  form->SetDrillingMode(DrillingMode());
  // Remembered for the comparison after the dialog: a new abscissa has another range of values, so
  // the old view would no longer fit.
  TGraphCurve* abscissa = Abscissa();
  bool needEndUpdate = false, needFullView = false;
  if (form->ShowModal() == mrOk) ReadParamForm(form.get(), needEndUpdate, needFullView);
  // The dialog is destroyed before the window is brought up to date.
  form.reset();
  if (Abscissa() != abscissa) needFullView = true;
  if (needEndUpdate) {
    // Done while the update level that ReadParamForm opened is still held, so the new settings and
    // the new view appear in one redraw.
    if (needFullView) SetFullView(false);
    EndUpDate();
  }
  fMissMouseMove = true;
}

// Fills every control from the window's present state. ReadParamForm is its counterpart, so a
// setting added here needs its line there as well, or the user's change is lost.
void TZQVarGraphs::InitParamForm(TGeneralGrParamFrm* F) {
  F->SetOwnerWindow(this);
  F->OnOptionsChanged = onOptionsChanged;
  F->chkFixedRegion->SetChecked(FixedVisibleRegion());
  F->chbMarkSelectedVars->SetChecked(MarkSelectedVars);
  F->EditCaption->SetCaption(GraphCaption());
  F->XMin->SetValue(XAxis->Min());
  F->XMax->SetValue(XAxis->Max());
  F->YMin->SetValue(YAxis->Min());
  F->YMax->SetValue(YAxis->Max());
  F->cbSquare->SetChecked(Square());
  // An axis can be shown as logarithmic just where the window allows it; otherwise the box is both
  // cleared and disabled, and ReadParamForm leaves the axis scales alone.
  F->cbLogarithmicX->SetChecked(LogarithmicEnabled && XAxis->LogarithmicScale());
  F->cbLogarithmicY->SetChecked(LogarithmicEnabled && YAxis->LogarithmicScale());
  F->cbLogarithmicX->SetEnabled(LogarithmicEnabled);
  F->cbLogarithmicY->SetEnabled(LogarithmicEnabled);

  // The abscissa: time (no curve) first, then every dynamic curve of a
  // variable that is no two-dimensional plot.
  TComboBox* cb = F->cbAbscissa;
  cb->Items().Clear();
  cb->Items().Add(PlotVarsCount() > 0 ? "Абсцисса" : "Время");
  // Entry 0 stays chosen when there is no abscissa curve or its variable was skipped by the test
  // below.
  int chosen = 0;
  for (TCustomGraphVar* v : fVars) {
    if (v->GetPlotVarCount() > 0 || v->Curve()->Style() != csDynamic) continue;
    // The curve is stored with its entry, and ReadParamForm casts it back by the same index. The
    // list does not own it, so the curve has to live until the dialog has been read.
    const int i = cb->Items().AddObject(v->Caption(), v->Curve());
    if (v->Curve() == Abscissa()) chosen = i;
  }
  cb->SetItemIndex(chosen);
  cb->SetHint(cb->Caption());

  F->cbFilter->SetChecked(UseFilter);
  F->ceFilter_Min->SetValue(Filter_Min);
  F->ceFilter_Max->SetValue(Filter_Max);
  F->ceFilter_Min->SetEnabled(UseFilter);
  F->ceFilter_Max->SetEnabled(UseFilter);
  F->cbAutoStepX->SetChecked(AutoStepX);
  F->ceStepX->SetValue(ManualStepX);
  F->cbAutoStepY->SetChecked(AutoStepY);
  F->ceStepY->SetValue(ManualStepY);
  F->cbAutoScaleX->SetChecked(AutoScaleX);
  F->cbAutoScaleY->SetChecked(AutoScaleY);
  F->ceScaleX->SetValue(ManualScaleX);
  F->ceScaleY->SetValue(ManualScaleY);
  // The click handler is called by hand once the step and scale values are in, so that the
  // controls can follow boxes set from code. The same goes for the other handlers called below.
  F->cbAutoStepXClick(F);
  F->seAxesWidth->SetValue(AxesWidth());
  F->seFrameWidth->SetValue(FrameWidth());
  F->seGraphsWidth->SetValue(GraphsWidth());
  F->seSelectedWidth->SetValue(SelectedWidth());
  F->cbPlotsSettings->SetChecked(fUsePlotsWidthSettings);
  F->cbPlotsSettingsClick(F);
  F->cbGrid->SetChecked(NetVisible);
  F->cbAdditionalGrid->SetChecked(AdditionalGrid);
  F->sgGridStyle->SetItemIndex(GridStyleSolid() ? 0 : 1);
  F->seFontSize->SetValue(FontSize());
  F->cbHideXValues->SetChecked(HideXValues);
  F->cbHideYValues->SetChecked(HideYValues);
  F->cbScaleFactors->SetChecked(ScaleFactors);
  F->ColorDialogBack->Color = BackColor();
  F->ColorDialogFont->Color = FontColor();
  F->ColorDialogGrid->Color = GridColor();
  F->ColorDialogFrame->Color = FrameColor();
  // A margin takes at most a quarter of the paint box.
  F->seOfsTop->SetMaxValue(PaintBox->Height() / 4);
  // The limits are set before the values, so a margin meets the limit of the present window size
  // and not an earlier one. A paint box 603 high allows 603 / 4 = 150.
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
  // Entry 0 is portrait and 1 landscape; ReadParamForm relies on the same order.
  F->rgPrintOrientation->SetItemIndex(PrnOrientation == poLandscape ? 1 : 0);
  F->EdXLegend->SetCaption(DimMarkAbscissa());
  F->EdYLegend->SetCaption(DimMarkOrdinate());
  F->chbAxisLegendOnPlot->SetChecked(AxisLegendOnPlot());
  F->chbAxisLegendOnPlotClick(F);
  F->seLegendFontSize->SetValue(LegendFontSize());
  F->chShowOrdinateValue->SetChecked(ShowOrdinateValue());
  // The box stands for a choice of two formats: ticked is ffNumber, and reading it back unticked
  // gives ffGeneral.
  F->chbFixed->SetChecked(ExportFormat == ffNumber);
  F->rxsePrecision->SetValue(ffPrecision);
  F->rxseDigits->SetValue(ffDigits);
  F->chbFixedClick(F);
  F->InternalInit();
}

// Applies the dialog to the window. NeedEndUpdate comes back true when an update level has been
// left open, and the caller must then close it with EndUpDate. NeedFullView is raised here but
// never cleared, so the caller has to start it at false.
void TZQVarGraphs::ReadParamForm(TGeneralGrParamFrm* F, bool& NeedEndUpdate, bool& NeedFullView) {
  NeedEndUpdate = false;
  if (F->ModalResult() != mrOk) return;
  // Widths, font size and digit counts are cut down, margins and scales rounded: 2.7 gives 2 by
  // floorOf and 3 by roundOf.
  const auto floorOf = [](double V) { return int(std::floor(V)); };
  const auto roundOf = [](double V) { return int(std::lround(V)); };
  BeginUpdate();
  SetFixedVisibleRegion(F->chkFixedRegion->Checked());
  MarkSelectedVars = F->chbMarkSelectedVars->Checked();
  NeedEndUpdate = true;
  SetGraphCaption(F->EditCaption->Caption());
  F->Hide();

  // Compares with the axes as they are at the moment of each call, so the answer can change once
  // SetRanges has run.
  const auto rangeDiffers = [&] {
    return F->XMin->Value() != XAxis->Min() || F->XMax->Value() != XAxis->Max() ||
           F->YMin->Value() != YAxis->Min() || F->YMax->Value() != YAxis->Max();
  };
  // With no scale stored yet, the present range is recorded before the new one replaces it;
  // afterwards it could no longer be read from the axes.
  if (rangeDiffers() && ScaleCount() == 0) AddCurrentScale();
  const TGeneralGrParamFrmMode mode = F->ParameterFrmMode();
  // The brief forms deal with one axis each, so the fields of the other axis must not be written
  // to it. The general form sets both.
  if (mode == gpmGeneral || mode == gpmBriefHorizontal) XAxis->SetRanges(F->XMin->Value(), F->XMax->Value(), true);
  if (mode == gpmGeneral || mode == gpmBriefVertical) YAxis->SetRanges(F->YMin->Value(), F->YMax->Value(), true);
  if (rangeDiffers()) AddCurrentScale();

  SetAxesWidth(floorOf(F->seAxesWidth->Value()));
  SetFrameWidth(floorOf(F->seFrameWidth->Value()));
  fUsePlotsWidthSettings = F->cbPlotsSettings->Checked();
  SetGraphsWidth(floorOf(F->seGraphsWidth->Value()));
  SetSelectedWidth(floorOf(F->seSelectedWidth->Value()));
  AdditionalGrid = F->cbAdditionalGrid->Checked();
  SetGridStyleSolid(F->sgGridStyle->ItemIndex() == 0);
  SetFontSize(floorOf(F->seFontSize->Value()));
  ScaleFactors = F->cbScaleFactors->Checked();
  HideXValues = F->cbHideXValues->Checked();
  HideYValues = F->cbHideYValues->Checked();
  NetVisible = F->cbGrid->Checked();
  AutoStepX = F->cbAutoStepX->Checked();
  AutoStepY = F->cbAutoStepY->Checked();
  ManualStepX = F->ceStepX->Value();
  ManualStepY = F->ceStepY->Value();
  AutoScaleX = F->cbAutoScaleX->Checked();
  AutoScaleY = F->cbAutoScaleY->Checked();
  ManualScaleX = roundOf(F->ceScaleX->Value());
  ManualScaleY = roundOf(F->ceScaleY->Value());
  SetOfsTop(roundOf(F->seOfsTop->Value()));
  SetOfsBottom(roundOf(F->seOfsBottom->Value()));
  SetOfsLeft(roundOf(F->seOfsLeft->Value()));
  SetOfsRight(roundOf(F->seOfsRight->Value()));
  // The print margins keep the tenths the dialog edits, and the chosen
  // orientation is what printing uses.
  PrnOfsTop = F->sePrnOfsTop->Value();
  PrnOfsBottom = F->sePrnOfsBottom->Value();
  PrnOfsLeft = F->sePrnOfsLeft->Value();
  PrnOfsRight = F->sePrnOfsRight->Value();
  PrnOrientation = F->rgPrintOrientation->ItemIndex() == 0 ? poPortrait : poLandscape;
  SetSquare(F->cbSquare->Checked());

  if (LogarithmicEnabled) {
    // Only a real change is applied. It asks for the full view because a range that suits a linear
    // axis may reach zero or below, where no logarithm exists.
    if (XAxis->LogarithmicScale() != F->cbLogarithmicX->Checked()) {
      XAxis->SetLogarithmicScale(F->cbLogarithmicX->Checked());
      NeedFullView = true;
    }
    if (YAxis->LogarithmicScale() != F->cbLogarithmicY->Checked()) {
      YAxis->SetLogarithmicScale(F->cbLogarithmicY->Checked());
      NeedFullView = true;
    }
  }

  const int a = F->cbAbscissa->ItemIndex();
  // Entry 0 is the one without a curve, and -1 means nothing is chosen; both give a null abscissa.
  // From 1 on the entry holds the curve stored by InitParamForm.
  SetAbscissa(a <= 0 ? nullptr : static_cast<TGraphCurve*>(F->cbAbscissa->Items().Objects(a)));

  SetUseFilter(F->cbFilter->Checked());
  // The bounds are narrowed to float, so a typed 0.1 is kept as about 0.1000000015.
  SetFilter_Min(float(F->ceFilter_Min->Value()));
  SetFilter_Max(float(F->ceFilter_Max->Value()));
  SetBackColor(F->ColorDialogBack->Color);
  SetFontColor(F->ColorDialogFont->Color);
  SetGridColor(F->ColorDialogGrid->Color);
  SetFrameColor(F->ColorDialogFrame->Color);
  // The brief forms leave the axis legends as they are.
  if (mode == gpmGeneral) {
    SetDimMarkAbscissa(F->EdXLegend->Caption());
    SetDimMarkOrdinate(F->EdYLegend->Caption());
    SetAxisLegendOnPlot(F->chbAxisLegendOnPlot->Checked());
  }
  SetLegendFontSize(roundOf(F->seLegendFontSize->Value()));

  // Steps that would give no grid or more than 200 lines become automatic.
  if (ManualStepX == 0 || XAxis->Delta() / ManualStepX > 200) AutoStepX = true;
  // The test for zero comes first and keeps the division from running. For a range of 1000 a step
  // of 2 would give 500 lines and turns automatic, while a step of 5 gives exactly 200 and is
  // kept. Delta already reflects the ranges set above.
  if (ManualStepY == 0 || YAxis->Delta() / ManualStepY > 200) AutoStepY = true;

  SetShowOrdinateValue(F->chShowOrdinateValue->Checked());
  ExportFormat = F->chbFixed->Checked() ? ffNumber : ffGeneral;
  ffPrecision = floorOf(F->rxsePrecision->Value());
  ffDigits = floorOf(F->rxseDigits->Value());
}

}  // namespace zq::graphs
