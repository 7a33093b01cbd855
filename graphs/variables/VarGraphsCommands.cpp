// The commands of the variable window: its popup menu, the abscissa
// interval and the ruler strip with the interval's marks.

#include <cmath>

#include "graphs/base/GraphImages.h"
#include "graphs/office/VarGraphsOffice.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/Menus.h"

namespace zq::graphs {

using namespace ui;

namespace {

// The reference points of the marks, right of their left edges.
constexpr int LeftMarkOffset = 3, RightMarkOffset = 7;

// Redraws one mark's picture from the slider image list. The picture is reused from call to call,
// so it is first filled with the button face colour, which then shows wherever the list image
// paints nothing. Index 0 or 1 is the left mark without or with the interval, 2 or 3 the right
// one.
void ShowSlider(TImage* Mark, int Index) {
  TBitmap& p = Mark->Picture();
  const TImageList* list = dmGraph().ilGraphWindowSliders;
  p.SetSize(list->Width(), list->Height());
  p.Canvas().Brush.Color = clBtnFace;
  p.Canvas().FillRect({0, 0, p.Width(), p.Height()});
  list->Draw(p.Canvas(), 0, 0, Index);
  Mark->PictureChanged();
}

}  // namespace

void TZQVarGraphs::CreateCommands() {
  tbParameters = tbPanel->AddToolButton("tbParameters", "Параметры", tbsButton, 8);
  tbParameters->OnClick = [this](TObject* s) { tbParametersClick(s); };
  btnDuplicate = tbPanel->AddToolButton("btnDuplicate", "Копия окна", tbsButton, 9);
  btnDuplicate->OnClick = [this](TObject* s) { btnDuplicateClick(s); };
  btnDuplicateWithPlots = tbPanel->AddToolButton("btnDuplicateWithPlots", "Показать в отдельном окне", tbsButton, 10);
  btnDuplicateWithPlots->OnClick = [this](TObject* s) { btnDuplicateWithPlotsClick(s); };

  PopupMenuVar = new TPopupMenu(this);
  TMenuItem* r = PopupMenuVar->Items();
  miParameters = r->AddItem("Параметры", [this](TObject*) { ShowParameters(this); });
  miShow100Percent = r->AddItem("Показать все", [this](TObject*) { SetFullView(false); });
  miShowInterval = r->AddItem("Показать по указателям линейки", [this](TObject* s) { miShowIntervalClick(s); });
  miCopyToClipBoard = r->AddItem("Копировать в буфер", [this](TObject*) { CopyToClipboardAsPicture(); });
  miPrintGraphs = r->AddItem("Печать...", [this](TObject* s) { miPrintGraphsClick(s); });
  miLockPanelTools = r->AddItem("Закрепить панель инструментов",
                                [this](TObject*) { SetPanelLocked(!PanelLocked()); });
  miShowLiner = r->AddItem("Показать линейку", [this](TObject* s) { miShowLinerClick(s); });
  // Shown in drilling mode with the English texts.
  miSaveToCSVFile = r->AddItem("Сохранить в файл *.csv ...", [this](TObject* s) { miSaveToCSVFileClick(s); });
  miSaveToCSVFile->SetVisible(false);
  miShowOrdinateValue = r->AddItem("Показывать значение ординаты",
                                   [this](TObject*) { SetShowOrdinateValue(!ShowOrdinateValue()); });
  // The check marks and enabled states are brought up to date at each opening of the menu, since
  // the panel lock and the filter also change outside it.
  PopupMenuVar->OnPopup = [this](TObject* s) { PopupMenuPopup(s); };
  // A right drag on the plot zooms, so the menu opens from the tool bar and
  // the status bar.
  tbPanel->SetPopupMenu(PopupMenuVar);
  StatusBar->SetPopupMenu(PopupMenuVar);

  PanelRanges = new TPanel(this);
  PanelRanges->SetName("PanelRanges");
  PanelRanges->SetParent(PanelParent);
  PanelRanges->SetAlign(alBottom);
  PanelRanges->SetBevelOuter(bvNone);
  PanelRanges->SetHeight(12);
  // The strip stays hidden until miShowLinerClick shows it.
  PanelRanges->SetVisible(false);
  PanelRanges->OnDblClick = [this](TObject* s) { PanelRangesDblClick(s); };
  PLeftRange = new TImage(PanelRanges);
  PLeftRange->SetName("PLeftRange");
  PLeftRange->SetParent(PanelRanges);
  PRightRange = new TImage(PanelRanges);
  PRightRange->SetName("PRightRange");
  PRightRange->SetParent(PanelRanges);
  // Both marks get the same 9 by 10 box, so the reference offsets 3 and 7 lie inside it.
  // UpdateRangeMarks gives them their real places later.
  for (TImage* m : {PLeftRange, PRightRange}) m->SetBounds(0, 1, 9, 10);
  ShowSlider(PLeftRange, 0);
  ShowSlider(PRightRange, 2);
  PLeftRange->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ILeftRangeMouseMove(s, sh, x, y); };
  PRightRange->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { IRightRangeMouseMove(s, sh, x, y); };
}

void TZQVarGraphs::PopupMenuPopup(TObject*) {
  miLockPanelTools->SetChecked(PanelLocked());
  // Qt's PDF printer is always there: printing is offered on every machine.
  miPrintGraphs->SetEnabled(true);
  // Without an interval there is nothing to zoom to; miShowIntervalClick makes the same test
  // itself.
  miShowInterval->SetEnabled(UseFilter);
}

void TZQVarGraphs::miSaveToCSVFileClick(TObject*) {
  BeginUpdate();
  // Every row of the list when it is a window of its own, else the visible
  // variables; their selections come back afterwards.
  std::vector<bool> selected;
  for (TCustomGraphVar* v : fVars) selected.push_back(v->Selected());
  for (TCustomGraphVar* v : fVars) v->SetSelected(ListShownSeparately ? ItemOf(v) != nullptr : v->Visible());
  SaveListVarsToFile(*this, 4);
  // The flags come back by position, so this relies on the order of fVars staying the same during
  // the save. The double bound keeps the loop inside both lists should their lengths differ.
  for (size_t i = 0; i < fVars.size() && i < selected.size(); ++i) fVars[i]->SetSelected(selected[i]);
  EndUpDate();
}

void TZQVarGraphs::SetShowOrdinateValue(bool Value) {
  TZQCurvesGraphs::SetShowOrdinateValue(Value);
  // The item is tested because the setter can run while the menu does not exist.
  if (miShowOrdinateValue) miShowOrdinateValue->SetChecked(Value);
}

// ---- the interval ----------------------------------------------------------------

void TZQVarGraphs::SetUseFilter(bool Value) {
  // Every variable gets its own copy of the flag. The marks must exist by now, since ShowSlider
  // draws into them without a test, so CreateCommands has to run first.
  UseFilter = Value;
  for (TCustomGraphVar* v : fVars) v->SetUseFilter(Value);
  ShowSlider(PLeftRange, Value ? 1 : 0);
  ShowSlider(PRightRange, Value ? 3 : 2);
  // Sets what the next double click on the ruler strip does: zoom to the interval when there is
  // one, else show the whole abscissa.
  DblClickMode = Value ? cmShowInterval : cmShow100Percent;
}

// Keeps the bound for the window and hands it on to each variable. The mark is not moved here;
// UpdateRangeMarks does that from the stored value.
void TZQVarGraphs::SetFilter_Min(float Value) {
  Filter_Min = Value;
  for (TCustomGraphVar* v : fVars) v->SetFilter_Min(Value);
}

void TZQVarGraphs::SetFilter_Max(float Value) {
  Filter_Max = Value;
  for (TCustomGraphVar* v : fVars) v->SetFilter_Max(Value);
}

std::string TZQVarGraphs::IntervalText() const {
  // The empty text also serves to clear the status bar panel once the filter is off. With bounds 2
  // and 20 the result is "Интервал=[2; 20]".
  if (!UseFilter) return {};
  return "Интервал=[" + FloatToStrF(Filter_Min, ffGeneral, 10, 6) + "; " + FloatToStrF(Filter_Max, ffGeneral, 10, 6) +
         "]";
}

void TZQVarGraphs::UpdateRangeMarks() {
  // Callers may come here before CreateCommands has made the marks.
  if (!PLeftRange) return;
  const int width = PaintBox->Width();
  if (UseFilter) {
    const auto place = [&](TImage* Mark, double Value, int Offset) {
      int x = 0, y = 0;
      // Just x is wanted; the lower end of the ordinate merely gives the conversion a valid second
      // coordinate.
      RealToScreen(Value, YAxis->Min(), x, y);
      const bool inside = x >= 0 && x <= width;
      // The reference point, not the left edge, has to sit on the value: for x = 120 the left mark
      // goes to 117 and the right one to 113. A bound outside the paint box hides its mark.
      if (inside) Mark->SetLeft(x - Offset);
      Mark->SetVisible(inside);
    };
    place(PLeftRange, Filter_Min, LeftMarkOffset);
    place(PRightRange, Filter_Max, RightMarkOffset);
  } else {
    // Without an interval the marks rest on the borders of the plot. With a width of 600 and a
    // right margin of 20 the right mark goes to 600 - 20 - 7 = 573, so its reference point is at
    // 580.
    PLeftRange->SetLeft(OfsLeft() - LeftMarkOffset);
    PRightRange->SetLeft(width - OfsRight() - RightMarkOffset);
    PLeftRange->SetVisible(true);
    PRightRange->SetVisible(true);
  }
  // Panel 4 is the fifth, so a status bar with fewer panels gets no interval text.
  if (StatusBar->PanelCount() > 4) StatusBar->SetPanelText(4, IntervalText());
}

// The reverse of the placing in UpdateRangeMarks: a left mark at 117 is read at 117 + 3 = 120 and
// converted to an abscissa value, which becomes the bound. While the filter is off the marks stand
// for no value and nothing is stored.
void TZQVarGraphs::TakeMarkValue(TImage* Mark) {
  if (!UseFilter) return;
  const bool left = Mark == PLeftRange;
  double x = 0, y = 0;
  CoordFromClientToReal(Mark->Left() + (left ? LeftMarkOffset : RightMarkOffset), 0, x, y);
  if (left)
    SetFilter_Min(float(x));
  else
    SetFilter_Max(float(x));
  if (StatusBar->PanelCount() > 4) StatusBar->SetPanelText(4, IntervalText());
}

void TZQVarGraphs::ILeftRangeMouseMove(TObject*, TShiftState Shift, int X, int) {
  if (!Shift.Contains(ssLeft)) return;
  // X is counted from the mark's own left edge, so this brings the middle of the mark under the
  // pointer. With the mark at 117, X = 6 and a width of 9 it moves to 117 + 6 - 4 = 119.
  PLeftRange->SetLeft(PLeftRange->Left() + X - PLeftRange->Width() / 2);
  TakeMarkValue(PLeftRange);
  SetUseFilter(true);
  const int leftRight = PLeftRange->Left() + PLeftRange->Width();
  // The dragged mark pushes the other one ahead, so they never overlap. With the left mark at 200
  // a right mark at 205 goes to 209; the reference points are then 203 and 216, and the bounds
  // stay apart.
  if (PRightRange->Left() < leftRight) PRightRange->SetLeft(leftRight);
  // Read even when the mark was not pushed, because this drag may just have switched the filter on
  // and Filter_Max then has to match the place where the mark stands.
  TakeMarkValue(PRightRange);
}

void TZQVarGraphs::IRightRangeMouseMove(TObject*, TShiftState Shift, int X, int) {
  if (!Shift.Contains(ssLeft)) return;
  PRightRange->SetLeft(PRightRange->Left() + X - PRightRange->Width() / 2);
  TakeMarkValue(PRightRange);
  SetUseFilter(true);
  // The same push in the other direction: with the right mark at 205, a left mark at 200 goes back
  // to 205 - 9 = 196.
  if (PRightRange->Left() < PLeftRange->Left() + PLeftRange->Width())
    PLeftRange->SetLeft(PRightRange->Left() - PLeftRange->Width());
  TakeMarkValue(PLeftRange);
}

void TZQVarGraphs::ShowIntervalOnAxis() {
  BeginUpdate();
  XAxis->SetRanges(Filter_Min, Filter_Max, false);
  EndUpDate();
}

void TZQVarGraphs::miShowIntervalClick(TObject*) {
  if (!UseFilter) return;
  ShowIntervalOnAxis();
  // The interval is on the axis now, so the next double click on the strip leads back to the full
  // view.
  DblClickMode = cmShow100Percent;
}

void TZQVarGraphs::miShowLinerClick(TObject*) {
  miShowLiner->SetChecked(!miShowLiner->Checked());
  // The marks are placed before the strip appears, so it does not show them at old positions.
  UpdateRangeMarks();
  PanelRanges->SetVisible(miShowLiner->Checked());
  RefreshGraphs();
}

void TZQVarGraphs::PanelRangesDblClick(TObject*) {
  // Without an interval the double click has one meaning, the full abscissa. With one, each double
  // click swaps the mode and so alternates between the interval and the full range.
  if (!UseFilter) DblClickMode = cmShow100Percent;
  if (DblClickMode == cmShow100Percent) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool setX = false, setY = false;
    GetFullView(minX, maxX, minY, maxY, setX, setY);
    BeginUpdate();
    // GetFullView also works out the ordinate, but the strip belongs to the abscissa, so the Y
    // axis keeps its range. If setX comes back false the X axis is left alone too.
    if (setX) XAxis->SetRanges(minX, maxX, false);
    EndUpDate();
    if (UseFilter) DblClickMode = cmShowInterval;
  } else {
    ShowIntervalOnAxis();
    DblClickMode = cmShow100Percent;
  }
}

}  // namespace zq::graphs
