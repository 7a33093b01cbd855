/*
 * Builds the properties form of a plotted variable, copies the variable's settings into the
 * controls and writes them back on OK. SetGraphVar does the loading and btnOKClick the storing, so
 * a setting added to one belongs in the other too. Between them small handlers keep dependent
 * controls in step: line style follows line width, and the recording controls follow their two
 * check boxes. The variable is held by plain pointer and has to outlive its use by the form.
 * SetDrillingMode replaces the caption, so it comes before SetGraphVar, which appends the
 * variable's name to it.
 */
#include "results/ui/VarEditForm.h"

#include <algorithm>
#include <cmath>

#include "base/Messages.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"

namespace zq::results {

using namespace ui;

namespace {

using ui::NewControl;

TLabel* MakeLabel(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int L, int T) {
  auto* l = NewControl<TLabel>(Form, Parent, Name);
  l->SetCaption(Caption);
  l->SetBounds(L, T, 110, 16);
  return l;
}

TCheckBox* MakeCheck(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int L, int T, int W) {
  auto* c = NewControl<TCheckBox>(Form, Parent, Name);
  c->SetCaption(Caption);
  c->SetBounds(L, T, W, 17);
  return c;
}

// The limits go in before the value, so the starting value is set with its own range already in
// force.
TRxSpinEdit* MakeSpin(TForm* Form, TWinControl* Parent, const char* Name, double Min, double Max, double Step,
                      double Value, int L, int T) {
  auto* s = NewControl<TRxSpinEdit>(Form, Parent, Name);
  s->SetMinValue(Min);
  s->SetMaxValue(Max);
  s->SetIncrement(Step);
  s->SetValue(Value);
  s->SetBounds(L, T, 70, 21);
  return s;
}

// One marker picture of 14 x 14 pixels on white.
TBitmap MarkerPicture(int Index) {
  TBitmap b(14, 14);
  TCanvas& c = b.Canvas();
  c.Brush.Color = clWhite;
  c.Brush.Style = bsSolid;
  c.FillRect({0, 0, 14, 14});
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  // Pictures 8 and 9 repeat the shapes of 0 and 1 with a solid brush; lower indexes are outlines.
  // An index outside 0 to 9 gives a plain white picture.
  c.Brush.Style = Index >= 8 ? bsSolid : bsClear;
  c.Brush.Color = clBlack;
  switch (Index) {
    case 0: case 8: c.Rectangle(3, 3, 11, 11); break;
    case 1: case 9: c.Ellipse(2, 2, 12, 12); break;
    case 2: c.Polygon({{7, 2}, {12, 11}, {2, 11}}); break;
    case 3: c.Polygon({{2, 3}, {12, 3}, {7, 12}}); break;
    case 4: c.Polygon({{7, 1}, {12, 7}, {7, 12}, {2, 7}}); break;
    case 5:
      c.MoveTo(3, 3), c.LineTo(11, 11);
      c.MoveTo(10, 3), c.LineTo(2, 11);
      break;
    case 6:
      c.MoveTo(7, 2), c.LineTo(7, 12);
      c.MoveTo(2, 7), c.LineTo(12, 7);
      break;
    case 7:
      c.MoveTo(7, 2), c.LineTo(7, 12);
      c.MoveTo(2, 7), c.LineTo(12, 7);
      c.MoveTo(3, 3), c.LineTo(11, 11);
      c.MoveTo(10, 3), c.LineTo(2, 11);
      break;
    default: break;
  }
  return b;
}

}  // namespace

// The list is built on the first call and shared by every form. This code does not delete it,
// because marker boxes keep its address. Pictures are added in index order, so a marker index is
// also an image index.
TImageList& MarkerImages() {
  static TImageList* list = [] {
    auto* l = new TImageList(nullptr, 14, 14);
    for (int i = 0; i < 10; ++i) l->Add(MarkerPicture(i));
    return l;
  }();
  return *list;
}

// Rect is a copy, so shrinking it does not touch the caller's. With the corner at (0, 0) a plain
// item puts the marker at (1, 1), and a selected one at (2, 2), inside the blue frame left by the
// first fill.
void DrawMarkerItem(TCanvas& Canvas, int Index, TRect Rect, bool Selected) {
  if (Index < 0 || Index > 9) return;
  Canvas.Brush.Style = bsSolid;
  if (Selected) {
    Canvas.Brush.Color = clBlue;
    Canvas.FillRect(Rect);
    Rect = {Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
  }
  Canvas.Brush.Color = clWhite;
  Canvas.FillRect(Rect);
  MarkerImages().Draw(Canvas, Rect.Left + 1, Rect.Top + 1, Index);
}

// The position of a colour here is its item index in the colour box: the constructor adds one item
// per entry in this order, and ChosenColor maps the index back.
const std::vector<TColor>& TVarEditForm::BoxColors() {
  static const std::vector<TColor> c = {clBlack, TColor(0x000080), TColor(0x008000), TColor(0x008080),
                                        TColor(0x800000), TColor(0x800080), TColor(0x808000), TColor(0x808080),
                                        clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
  return c;
}

// Falls back to black when nothing is selected or the index lies beyond the list.
TColor TVarEditForm::ChosenColor() const {
  const int i = ColorBox->ItemIndex();
  return i >= 0 && i < int(BoxColors().size()) ? BoxColors()[size_t(i)] : clBlack;
}

void TVarEditForm::ChooseColor(TColor Value) {
  const auto& c = BoxColors();
  auto it = std::find(c.begin(), c.end(), Value);
  if (it == c.end()) {
    // A colour the box lacks is added at its end.
    TBitmap b(16, 16);
    b.Canvas().Brush.Color = Value;
    b.Canvas().FillRect({0, 0, 16, 16});
    const_cast<std::vector<TColor>&>(c).push_back(Value);
    ColorBox->AddItem("", fColorImages->Add(b));
    ColorBox->SetItemIndex(int(c.size()) - 1);
    return;
  }
  ColorBox->SetItemIndex(int(it - c.begin()));
}

TVarEditForm::TVarEditForm(TComponent* Owner) : TForm(Owner) {
  SetName("VarEditForm");
  SetCaption("Переменная");
  HelpContext = 2204;
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(410, 330);

  pMainPanel = NewControl<TPanel>(this, this, "pMainPanel");
  pMainPanel->SetAlign(alTop);
  pMainPanel->SetBevelOuter(bvNone);
  pMainPanel->SetHeight(330);
  pPanel_Visible = NewControl<TPanel>(this, pMainPanel, "pPanel_Visible");
  pPanel_Visible->SetAlign(alTop);
  pPanel_Visible->SetHeight(24);
  pPanel_Visible->SetBevelOuter(bvNone);
  VisibleCheck = MakeCheck(this, pPanel_Visible, "VisibleCheck", "Видна", 8, 4, 120);

  Panel1 = NewControl<TPanel>(this, pMainPanel, "Panel1");
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(34);
  Panel1->SetBevelOuter(bvNone);
  btnCancel = NewControl<TButton>(this, Panel1, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  btnCancel->SetBounds(318, 4, 84, 25);
  btnOK = NewControl<TButton>(this, Panel1, "btnOK");
  btnOK->SetCaption("Применить");
  btnOK->SetDefault(true);
  btnOK->SetBounds(226, 4, 84, 25);
  // The button carries no modal result of its own; btnOKClick sets it after the settings have been
  // written.
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };
  btnEdit = NewControl<TButton>(this, Panel1, "btnEdit");
  btnEdit->SetCaption("Редактир.");
  btnEdit->SetHint("Редактировать переменную в мастере переменных");
  btnEdit->ModalResult = 6;
  btnEdit->SetBounds(8, 4, 84, 25);
  btnEdit->SetVisible(false);

  pcVarProperties = NewControl<TPageControl>(this, pMainPanel, "pcVarProperties");
  pcVarProperties->SetAlign(alClient);
  tsGeneralSettings = pcVarProperties->AddPage("Общие настройки");
  tsGeneralSettings->SetName("tsGeneralSettings");
  gbIdentificator = NewControl<TGroupBox>(this, tsGeneralSettings, "gbIdentificator");
  gbIdentificator->SetBounds(4, 4, 390, 74);
  lbIdentifier = MakeLabel(this, gbIdentificator, "lbIdentifier", "Имя:", 8, 20);
  edIdentifier = NewControl<TEdit>(this, gbIdentificator, "edIdentifier");
  edIdentifier->SetBounds(96, 16, 286, 21);
  edIdentifier->ShowHint = true;
  // The hint follows the text, so a name longer than the edit can be read by pointing at it.
  edIdentifier->OnChange = [this](TObject*) { edIdentifier->SetHint(edIdentifier->Caption()); };
  lbComment = MakeLabel(this, gbIdentificator, "lbComment", "Комментарий:", 8, 46);
  edComment = NewControl<TEdit>(this, gbIdentificator, "edComment");
  edComment->SetBounds(96, 42, 286, 21);
  edComment->ShowHint = true;
  edComment->OnChange = [this](TObject*) { edComment->SetHint(edComment->Caption()); };

  ColorL = MakeLabel(this, tsGeneralSettings, "ColorL", "Цвет:", 8, 88);
  ColorBox = NewControl<TComboBoxEx>(this, tsGeneralSettings, "ColorBox");
  ColorBox->SetBounds(120, 84, 100, 22);
  // Image indexes run parallel to the box's items, one swatch for each colour; the items
  // themselves have empty texts.
  fColorImages = new TImageList(this, 16, 16);
  ColorBox->SetImages(fColorImages);
  for (TColor c : BoxColors()) {
    TBitmap b(16, 16);
    b.Canvas().Brush.Color = c;
    b.Canvas().Brush.Style = bsSolid;
    b.Canvas().FillRect({0, 0, 16, 16});
    ColorBox->AddItem("", fColorImages->Add(b));
  }

  lLineWidth = MakeLabel(this, tsGeneralSettings, "lLineWidth", "Толщина линии:", 8, 116);
  seLineWidth = MakeSpin(this, tsGeneralSettings, "seLineWidth", 1, 30, 1, 1, 120, 112);
  // Attached only after MakeSpin has set the value, since the handler uses cbLineStyle, which is
  // created a few lines further down.
  seLineWidth->OnChange = [this](TObject*) { seLineWidthChange(); };
  lLineStyle = MakeLabel(this, tsGeneralSettings, "lLineStyle", "Тип линии:", 8, 142);
  cbLineStyle = NewControl<TComboBox>(this, tsGeneralSettings, "cbLineStyle");
  cbLineStyle->SetStyle(csDropDownList);
  // Wide enough for the longest style's name.
  cbLineStyle->SetBounds(120, 138, 274, 21);
  for (const char* s : {"Сплошная линия", "Пунктирная линия (штрихи)", "Пунктирная линия (точки)",
                        "Пунктирная линия (штрихи-точки)", "Пунктирная линия (штрихи-точки-точки)"})
    cbLineStyle->Items().Add(s);
  cbLineStyle->SetItemIndex(0);

  Label1 = MakeLabel(this, tsGeneralSettings, "Label1", "Маркер:", 8, 172);
  cbMarkers = NewControl<TComboBoxEx>(this, tsGeneralSettings, "cbMarkers");
  cbMarkers->SetBounds(120, 168, 60, 24);
  cbMarkers->SetImages(&MarkerImages());
  // Only the eight outline markers are offered; filling is a separate setting, held by
  // chkSolidMarker.
  for (int i = 0; i < 8; ++i) cbMarkers->AddItem("", i);
  cbMarkedLine = MakeCheck(this, tsGeneralSettings, "cbMarkedLine", "Маркированная линия", 190, 170, 160);
  chkSolidMarker = MakeCheck(this, tsGeneralSettings, "chkSolidMarker", "Заливка маркера", 190, 192, 160);
  Label2 = MakeLabel(this, tsGeneralSettings, "Label2", "Размер маркера:", 8, 218);
  // From 9 in steps of 2 the arrows run through odd sizes, from 1 up to 31.
  seMarkerSize = MakeSpin(this, tsGeneralSettings, "seMarkerSize", 1, 31, 2, 9, 120, 214);
  seMarkerSize->OnChange = [this](TObject*) { seMarkerSize->Font().SetColor(clWindowText); };

  ts2DPlots = pcVarProperties->AddPage("Двумерные переменные");
  ts2DPlots->SetName("ts2DPlots");
  gbKeepResults = NewControl<TGroupBox>(this, ts2DPlots, "gbKeepResults");
  gbKeepResults->SetCaption("Запись истории изменения во времени");
  gbKeepResults->SetBounds(4, 4, 390, 120);
  cbMemorize = MakeCheck(this, gbKeepResults, "cbMemorize", "Запомнить", 8, 18, 120);
  cbMemorize->OnClick = [this](TObject*) { cbMemorizeClick(); };
  rgPlaceToKeep = NewControl<TRadioGroup>(this, gbKeepResults, "rgPlaceToKeep");
  rgPlaceToKeep->SetCaption("Место хранения");
  rgPlaceToKeep->SetColumns(2);
  rgPlaceToKeep->Items().Add("Память");
  rgPlaceToKeep->Items().Add("Файл");
  rgPlaceToKeep->SetItemIndex(0);
  rgPlaceToKeep->SetBounds(8, 38, 150, 40);
  gbStepKeeping = NewControl<TGroupBox>(this, gbKeepResults, "gbStepKeeping");
  gbStepKeeping->SetCaption("Шаг записи");
  gbStepKeeping->SetBounds(166, 38, 166, 76);
  lbStepKeeping = MakeLabel(this, gbStepKeeping, "lbStepKeeping", "Шаг записи:", 6, 20);
  rxStepKeeping = MakeSpin(this, gbStepKeeping, "rxStepKeeping", 0.0001, 1, 0.001, 0.001, 86, 16);
  rxStepKeeping->SetValueType(vtFloat);
  rxStepKeeping->SetDecimal(4);
  // MakeSpin set this value before the edit was switched to floating point with four decimals, so
  // it is set again to make sure 0.001 is what the edit holds.
  rxStepKeeping->SetValue(0.001);
  cbKeepWithAnimationStep = MakeCheck(this, gbStepKeeping, "cbKeepWithAnimationStep", "Шаг анимации", 6, 48, 150);
  cbKeepWithAnimationStep->OnClick = [this](TObject*) { cbKeepWithAnimationStepClick(); };
  cbHistogramMode = MakeCheck(this, ts2DPlots, "cbHistogramMode", "Режим гистограммы", 8, 130, 200);
  gbStoredOutputFormat = NewControl<TGroupBox>(this, ts2DPlots, "gbStoredOutputFormat");
  gbStoredOutputFormat->SetCaption("Формат вывода сохр. данных");
  gbStoredOutputFormat->SetBounds(4, 152, 390, 110);
  // Hidden until SetGraphVar finds a results keeper whose output can be configured.
  gbStoredOutputFormat->SetVisible(false);
  gbFunctionals = NewControl<TGroupBox>(this, gbStoredOutputFormat, "gbFunctionals");
  gbFunctionals->SetCaption("Функционалы");
  gbFunctionals->SetBounds(6, 16, 160, 88);
  cblPlotFunctionals = NewControl<TCheckListBox>(this, gbFunctionals, "cblPlotFunctionals");
  cblPlotFunctionals->SetAlign(alClient);
  chbPlotOutputItem_AllValues =
      MakeCheck(this, gbStoredOutputFormat, "chbPlotOutputItem_AllValues", "Все сохраненные значения", 172, 24, 164);
  chbPlotOutputItem_CurrentValue =
      MakeCheck(this, gbStoredOutputFormat, "chbPlotOutputItem_CurrentValue", "Текущее значение", 172, 48, 164);
  pcVarProperties->SetActivePageIndex(0);
}

// Only switching on changes the texts; switching off records the flag and leaves the captions as
// they are.
void TVarEditForm::SetDrillingMode(bool Value) {
  fDrillingMode = Value;
  if (!Value) return;
  SetCaption("Variable");
  VisibleCheck->SetCaption("Visible");
  ColorL->SetCaption("Color");
  Label1->SetCaption("Marker");
  Label2->SetCaption("Marker size");
  chkSolidMarker->SetCaption("Fill marker");
  cbMarkedLine->SetCaption("Marked line");
  btnOK->SetCaption("Ok");
  btnCancel->SetCaption("Cancel");
  lLineStyle->SetCaption("Line style");
  lLineWidth->SetCaption("Line width");
  // Clearing the items loses the selection, so the index is carried over. That works because both
  // lists name the styles in the same order: solid, dash, dot, dash-dot, dash-dot-dot.
  const int i = cbLineStyle->ItemIndex();
  cbLineStyle->Items().Clear();
  for (const char* s : {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"}) cbLineStyle->Items().Add(s);
  cbLineStyle->SetItemIndex(i);
}

// A null variable detaches the form and leaves the controls alone; OK then closes without storing
// anything. The name is appended to whatever caption is there, so a form is meant to receive one
// variable.
void TVarEditForm::SetGraphVar(IEditedGraphVar* Value) {
  fGraphVar = Value;
  if (!Value) return;
  IEditedGraphVar& v = *Value;
  SetCaption(Caption() + " - " + v.Caption());
  VisibleCheck->SetChecked(v.Visible());
  ChooseColor(v.Color());
  edIdentifier->SetCaption(v.Name());
  edIdentifier->SetHint(v.Name());
  edComment->SetCaption(v.Comment());
  edComment->SetHint(v.Comment());
  // Width goes in before style: a change to a width above 1 resets the style to solid, which would
  // overwrite a stored style loaded earlier.
  seLineWidth->SetValue(v.UnSelectedLineWidth());
  cbLineStyle->SetItemIndex(v.LineStyle());
  cbMarkers->SetItemIndex(v.MarkerIndex());
  cbMarkedLine->SetChecked(v.MarkedLine());
  seMarkerSize->SetValue(v.MarkerSize());
  chkSolidMarker->SetChecked(v.SolidMarker());
  // Only a window can withhold individual line widths and styles; for a variable outside a window
  // the controls keep their state.
  if (v.HasWindow()) {
    const bool own = v.UsePlotsWidthSettings();
    for (TControl* c : std::initializer_list<TControl*>{lLineWidth, seLineWidth, lLineStyle, cbLineStyle})
      c->SetEnabled(own);
  }
  ts2DPlots->SetTabVisible(PlotTabVisible());
  if (PlotTabVisible()) {
    cbHistogramMode->SetChecked(v.HistogramMode());
    cbMemorize->SetChecked(v.KeepResults());
    // Fetched after the check box is set, since the box's click handler can create or free the
    // keeper. Null means that no history is kept.
    TResultsKeeper* k = v.ResultsKeeper();
    if (k) {
      rgPlaceToKeep->SetItemIndex(k->KeepingPlace() == kpFile ? 1 : 0);
      // A time step of 0 stands for recording at the animation step, so it sets the check box and
      // is not shown as a number. btnOKClick stores it the same way.
      if (k->TimeStep == 0)
        cbKeepWithAnimationStep->SetChecked(true);
      else
        rxStepKeeping->SetValue(k->TimeStep);
    }
    EnableKeeping();
    T2DPlotOutputSettings& s = v.PlotOutputSettings();
    if (k) {
      chbPlotOutputItem_CurrentValue->SetChecked(s.PlotCurrentValue);
      chbPlotOutputItem_AllValues->SetChecked(s.PlotAllValues);
    }
    TStringList names;
    GetFunctionalNames(names);
    cblPlotFunctionals->Items().Clear();
    if (names.Count() == 0) {
      cblPlotFunctionals->SetEnabled(false);
    } else {
      for (int i = 0; i < names.Count(); ++i) {
        cblPlotFunctionals->Items().Add(names[i]);
        // The settings hold the chosen functionals by name; an index of 0 or more means this one
        // is among them.
        cblPlotFunctionals->SetChecked(i, s.GetFunctionalIndexByName(names[i]) >= 0);
      }
      cblPlotFunctionals->SetEnabled(true);
    }
    // Output can be chosen only once something has been recorded. A keeper with 0 records shows
    // the group greyed out; with 1 record it is enabled, and the functional list only if there are
    // names to tick.
    const bool records = k && k->NRecords() >= 1;
    for (TControl* c : std::initializer_list<TControl*>{gbStoredOutputFormat, gbFunctionals, cblPlotFunctionals,
                                                        chbPlotOutputItem_AllValues, chbPlotOutputItem_CurrentValue})
      c->SetEnabled(records && (c != cblPlotFunctionals || names.Count() > 0));
    gbStoredOutputFormat->SetVisible(k != nullptr);
  }
  pMainPanelResize();
  pcVarProperties->SetActivePageIndex(0);
}

// Two levels: cbMemorize governs all recording controls, and while it is on, the animation-step
// box decides whether an own step can be entered. Without the plot page there is nothing to
// adjust.
void TVarEditForm::EnableKeeping() {
  if (!ts2DPlots->TabVisible()) return;
  const bool on = cbMemorize->Checked();
  rgPlaceToKeep->SetEnabled(on);
  for (TControl* c : std::initializer_list<TControl*>{gbStepKeeping, lbStepKeeping, rxStepKeeping,
                                                      cbKeepWithAnimationStep})
    c->SetEnabled(on);
  if (on) {
    lbStepKeeping->SetEnabled(!cbKeepWithAnimationStep->Checked());
    rxStepKeeping->SetEnabled(!cbKeepWithAnimationStep->Checked());
  }
}

// Acts on the variable at once, so Cancel does not take it back. The keeper may be created or
// freed here, so a pointer to it must not be held across a click.
void TVarEditForm::cbMemorizeClick() {
  if (fGraphVar && ts2DPlots->TabVisible()) fGraphVar->SetKeepResults(cbMemorize->Checked());
  EnableKeeping();
}

// Broken line styles go only with width 1. Changing to 2 selects the solid style and locks the
// box; back at 1 it opens again, provided the width edit itself is enabled, that is, the window
// allows own widths.
void TVarEditForm::seLineWidthChange() {
  const bool thin = seLineWidth->AsInteger() <= 1;
  if (!thin) cbLineStyle->SetItemIndex(0);
  cbLineStyle->SetEnabled(thin && seLineWidth->Enabled());
}

// Only ever grows the panel, until the button row fits: with the row's top at 310 and its height
// of 34, a height of 330 becomes 344.
void TVarEditForm::pMainPanelResize() { pMainPanel->SetHeight(std::max(pMainPanel->Height(), Panel1->Top() + Panel1->Height())); }

void TVarEditForm::btnOKClick() {
  if (!fGraphVar) {
    SetModalResult(mrOk);
    return;
  }
  IEditedGraphVar& v = *fGraphVar;
  // Stored ahead of the question about white, so visibility is kept whatever the user answers
  // there.
  v.SetVisible(VisibleCheck->Checked());
  if (ChosenColor() == clWhite) {
    // Empty when the hook is unset or has no text; the built-in wording is used then.
    const std::string q = GraphWhiteColourQuestion ? GraphWhiteColourQuestion() : std::string();
    if (base::ShowProgramMessage(q.empty() ? "Белый цвет линии не будет виден на белом фоне. Применить?" : q,
                                 base::mtConfirmation, {base::mbYes, base::mbNo}) != mrYes) {
      // Without a Yes the dialog still closes with mrOk, and none of the settings below are
      // written.
      SetModalResult(mrOk);
      return;
    }
  }
  v.SetColor(ChosenColor());
  v.SetMarkerIndex(cbMarkers->ItemIndex());
  v.SetMarkedLine(cbMarkedLine->Checked());
  // The spin edit works in floating point; rounding rather than cutting keeps a value such as
  // 8.9999 at 9.
  v.SetMarkerSize(int(std::lround(seMarkerSize->Value())));
  v.SetSolidMarker(chkSolidMarker->Checked());
  v.SetLineStyle(cbLineStyle->ItemIndex());
  v.SetLineWidth(int(std::lround(seLineWidth->Value())));
  v.SetName(Trim(edIdentifier->Caption()));
  const std::string comment = Trim(edComment->Caption());
  v.SetComment(comment);
  if (comment.empty()) v.ClearCommentEvent();
  v.SetHistogramMode(cbHistogramMode->Checked());
  if (ts2DPlots->TabVisible() && v.ResultsKeeper()) {
    v.SetKeepResults(cbMemorize->Checked());
    // Looked up again because SetKeepResults(false) frees the keeper that the outer condition saw.
    if (TResultsKeeper* k = v.ResultsKeeper()) {
      k->SetKeepingPlace(rgPlaceToKeep->ItemIndex() == 1 ? kpFile : kpMemory);
      k->TimeStep = cbKeepWithAnimationStep->Checked() ? 0 : rxStepKeeping->Value();
    }
  }
  if (PlotTabVisible()) {
    T2DPlotOutputSettings& s = v.PlotOutputSettings();
    s.PlotCurrentValue = chbPlotOutputItem_CurrentValue->Checked();
    s.PlotAllValues = chbPlotOutputItem_AllValues->Checked();
    // Goes through the listed functionals only, so a name in the settings that the list does not
    // show stays as it was.
    for (int i = 0; i < cblPlotFunctionals->Items().Count(); ++i) {
      if (cblPlotFunctionals->Checked(i))
        s.AddFunctional(cblPlotFunctionals->Items()[i]);
      else
        s.RemoveFunctional(cblPlotFunctionals->Items()[i]);
    }
  }
  SetModalResult(mrOk);
}

std::function<std::string()> GraphWhiteColourQuestion;

}  // namespace zq::results
