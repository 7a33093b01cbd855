/*
 * Builds and runs the frequency filter and statistics pages that this dialog adds to the general
 * graph parameter form. The constructor creates the controls and then calls FormCreate, which
 * fills the two lists and ends in InitParams; InitParams runs again whenever another filter type
 * is chosen. The rules for the filter fields are reached through Controls(), which bundles the
 * widgets for the calls that set ranges, apply a type, check the band and store defaults.
 * SelfCheck validates both pages and must pass before defaults are stored. Loading and saving go
 * through the owner window, so they need one that is a filter window.
 */
#include "graphs/filter/FilterGrParamFrm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/ParamFormBuilders.h"
#include "platform/rtl/StringList.h"
#include "results/Functionals.h"

namespace zq::graphs {

using namespace ui;
using namespace sim;
using namespace paramform;

namespace {

// Text numbers in the order of the filter type constants: the position in the combo box is used
// directly as the type, so reordering entries would select the wrong filter. An entry missing
// after FilterTypeCount grows would compile as 0.
constexpr int TypeTexts[FilterTypeCount] = {29, 30, 31, 32, 8, 815, 848};

// Sets no limits of its own; the caller has to provide the range.
TRxSpinEdit* FloatSpin(TWinControl* Parent, const std::string& Name, int X, int Y) {
  auto* e = new TRxSpinEdit(Parent);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetValueType(vtFloat);
  e->SetDecimal(5);
  e->SetBounds(X, Y, 120, 24);
  return e;
}

// Starts at 1.0, a value that SelfCheck accepts, since it refuses anything not above zero.
TRxCalcEdit* StatisticEdit(TWinControl* Parent, const std::string& Name, const std::string& Hint, int X, int Y) {
  auto* e = new TRxCalcEdit(Parent);
  e->SetName(Name);
  e->SetParent(Parent);
  e->DecimalPlaces = 6;
  e->SetValue(1.0);
  e->SetHint(Hint);
  e->ShowHint = true;
  e->SetBounds(X, Y, 120, 24);
  return e;
}

}  // namespace

TFilterGrParamFrm::TFilterGrParamFrm(TComponent* Owner) : TGeneralGrParamFrm(Owner) {
  SetName("FilterGrParamFrm");
  SetClientSize(420, 500);

  tsFilter = PageControl->AddPage("Частотный фильтр");
  tsFilter->HelpContext = 2203;
  auto* gType = Group(tsFilter, "Тип фильтра", 6, 4, 360, 52);
  cbFilterType = new TComboBox(gType);
  cbFilterType->SetName("cbFilterType");
  cbFilterType->SetParent(gType);
  cbFilterType->SetStyle(csDropDownList);
  cbFilterType->SetBounds(10, 20, 340, 24);
  // Attached while the list is still empty; InitParams touches controls created further down, so
  // no type may be selected before they exist.
  cbFilterType->OnChange = [this](TObject*) { InitParams(); };
  auto* gBand = Group(tsFilter, "Полоса частот", 6, 60, 360, 104);
  lLowFreq = Label(gBand, "Нижняя частота", 10, 20, 180);
  seLowFreq = FloatSpin(gBand, "seLowFreq", 200, 20);
  lHighFreq = Label(gBand, "Верхняя частота", 10, 48, 180);
  seHighFreq = FloatSpin(gBand, "seHighFreq", 200, 48);
  chk20HzFilter = new TCheckBox(gBand);
  chk20HzFilter->SetName("chk20HzFilter");
  chk20HzFilter->SetParent(gBand);
  chk20HzFilter->SetCaption("Фильтр 20 Гц");
  chk20HzFilter->SetBounds(10, 76, 200, 20);
  chk20HzFilter->SetChecked(true);
  chk20HzFilter->SetVisible(false);
  rgFrequency = new TRadioGroup(tsFilter);
  rgFrequency->SetName("rgFrequency");
  rgFrequency->SetParent(tsFilter);
  rgFrequency->SetCaption("Частоты задаются");
  rgFrequency->SetBounds(6, 168, 360, 68);
  rgFrequency->Items().Add("Абсолютным значением, Гц");
  rgFrequency->Items().Add("Долей от частоты Найквиста");
  rgFrequency->SetItemIndex(0);
  // Attached after the first item is selected, so that selection does not go through the handler;
  // the range for it is set by the direct call that follows.
  rgFrequency->OnClick = [this](TObject* s) { rgFrequencyClick(s); };
  Controls().SetFrequencyRange(false);
  lOrder = Label(tsFilter, "Порядок фильтра", 16, 244, 160);
  seOrder = new TRxSpinEdit(tsFilter);
  seOrder->SetName("seOrder");
  seOrder->SetParent(tsFilter);
  seOrder->SetMinValue(1);
  seOrder->SetMaxValue(20);
  seOrder->SetValue(12);
  seOrder->SetBounds(206, 244, 80, 24);
  DefaultBtn = new TButton(tsFilter);
  DefaultBtn->SetName("DefaultBtn");
  DefaultBtn->SetParent(tsFilter);
  DefaultBtn->SetCaption("Сохранить настройки по умолчанию");
  DefaultBtn->SetHint(std::string("Сохранить текущие настройки закладки ") + "\"Частотый фильтр\"" +
                      " как настройки по умолчанию");
  DefaultBtn->ShowHint = true;
  DefaultBtn->SetBounds(6, 280, 360, 26);
  DefaultBtn->OnClick = [this](TObject* s) { DefaultBtnClick(s); };

  tsStatistics = PageControl->AddPage("Статистика");
  auto* gFunctional = Group(tsStatistics, "Функционал", 6, 4, 360, 52);
  cbStatisticFunctional = new TComboBox(gFunctional);
  cbStatisticFunctional->SetName("cbStatisticFunctional");
  cbStatisticFunctional->SetParent(gFunctional);
  cbStatisticFunctional->SetStyle(csDropDownList);
  cbStatisticFunctional->SetBounds(10, 20, 340, 24);
  auto* gParams = Group(tsStatistics, "Параметры", 6, 60, 360, 92);
  Label(gParams, "a:", 10, 20, 20);
  ceStatisticA = StatisticEdit(gParams, "ceStatisticA", "Расстояние между центрами интервалов", 34, 20);
  // The caption contains a line break, so the label is made high enough for two lines.
  Label(gParams, "Расстояние между \nинтервалами", 160, 16, 190)->SetHeight(34);
  Label(gParams, "b:", 10, 56, 20);
  ceStatisticB = StatisticEdit(gParams, "ceStatisticB", "Ширина интервала", 34, 56);
  Label(gParams, "Ширина интервала", 160, 56, 190);
  gbStatisticalPlotRepresentation = new TRadioGroup(tsStatistics);
  gbStatisticalPlotRepresentation->SetName("gbStatisticalPlotRepresentation");
  gbStatisticalPlotRepresentation->SetParent(tsStatistics);
  gbStatisticalPlotRepresentation->SetCaption("Представление новой переменной");
  gbStatisticalPlotRepresentation->SetBounds(6, 156, 360, 90);
  gbStatisticalPlotRepresentation->Items().Add("Точками в середине интервала");
  gbStatisticalPlotRepresentation->Items().Add("В виде гистограммы");
  gbStatisticalPlotRepresentation->Items().Add("Обоими способами");
  gbStatisticalPlotRepresentation->SetItemIndex(0);

  // The two buttons come from the base form; their handlers are replaced here, and the
  // replacements call the base versions first.
  btnLoadFromFile->OnClick = [this](TObject* s) { btnLoadFromFileClick(s); };
  btnSaveToFile->OnClick = [this](TObject* s) { btnSaveToFileClick(s); };

  // Has to stay last, because it fills and reads the controls created above.
  FormCreate(this);
}

// Gathers the current pointers anew on each call and passes no ownership. The values are matched
// by position, so their order must follow the fields of TFilterTypeControls.
TFilterTypeControls TFilterGrParamFrm::Controls() const {
  return {rgFrequency, lLowFreq, seLowFreq, lHighFreq, seHighFreq, chk20HzFilter, lOrder, seOrder};
}

void TFilterGrParamFrm::FormCreate(TObject* Sender) {
  TGeneralGrParamFrm::FormCreate(Sender);
  // Emptied before filling, so that a second call does not double the entries.
  cbFilterType->Items().Clear();
  for (int t : TypeTexts) cbFilterType->Items().Add(base::LocalisedStrings(t));
  cbFilterType->SetItemIndex(0);
  TStringList names;
  results::GetFunctionalNames(names);
  cbStatisticFunctional->Items().Clear();
  if (names.Count() == 0) {
    // A pure drop-down list can show only its own items, so the style is changed to let the box
    // display a message while it is disabled.
    cbStatisticFunctional->SetStyle(csDropDown);
    cbStatisticFunctional->SetCaption(base::LocalisedStrings(1001));
    cbStatisticFunctional->SetEnabled(false);
  } else {
    for (int i = 0; i < names.Count(); ++i) cbStatisticFunctional->Items().Add(names[i]);
    // IndexOf gives -1 when the name is absent; the first functional is then selected.
    const int maxAbs = cbStatisticFunctional->Items().IndexOf("MaxAbs");
    cbStatisticFunctional->SetItemIndex(maxAbs >= 0 ? maxAbs : 0);
  }
  tsStatistics->SetTabVisible(true);
  InitParams();
}

void TFilterGrParamFrm::InitParams() {
  const int type = cbFilterType->ItemIndex();
  Controls().ApplyTypeRules(type);
  // Comes after ApplyTypeRules, so that the rules cannot overwrite this caption.
  if (type == LowRectangular && RailVehicleMode) lHighFreq->SetCaption(base::LocalisedStrings(1441));
  // Both file operations work on the owner window, so without one the buttons are hidden.
  const bool owned = OwnerWindow() != nullptr;
  btnSaveToFile->SetVisible(owned);
  btnLoadFromFile->SetVisible(owned);
}

bool TFilterGrParamFrm::SelfCheck() {
  const bool general = TGeneralGrParamFrm::SelfCheck();
  const int type = cbFilterType->ItemIndex();
  // For band filters with the limits reversed, such as 50 below and 40 above, the filter page is
  // brought forward before CheckBand runs. Equal limits do not switch the page.
  if ((type == Band_Stop || type == Band_Pass) && seHighFreq->Value() < seLowFreq->Value())
    PageControl->SetActivePage(tsFilter);
  // Runs even when the general check has failed; the two results are combined only afterwards.
  const bool band = Controls().CheckBand(type);
  if (!general || !band) return false;
  // A step or width that is not positive gives no intervals to count.
  for (TRxCalcEdit* e : {ceStatisticA, ceStatisticB}) {
    if (e->Value() > 0) continue;
    // The page is opened before the focus is set, since a control on a hidden page cannot take it.
    // The loop stops at the first bad field, so a is reported before b.
    PageControl->SetActivePage(tsStatistics);
    base::ShowProgramMessage(GraphResString(30046), base::mtError, {base::mbOK}, 0, true);
    if (e->CanFocus()) e->SetFocus();
    return false;
  }
  return true;
}

void TFilterGrParamFrm::btnLoadFromFileClick(TObject* Sender) {
  TGeneralGrParamFrm::btnLoadFromFileClick(Sender);
  // The cast gives null both without an owner and for another kind of window, and nothing is
  // loaded then. Otherwise the values travel from the file into the window and from there back
  // into this form, replacing what its fields held.
  auto* w = dynamic_cast<TZQFilterGraphs*>(OwnerWindow());
  if (!w || !w->OpenTextFileDialog->Execute()) return;
  w->ReadWindowParameters(w->OpenTextFileDialog->FileName);
  w->InitParamForm(this);
}

void TFilterGrParamFrm::btnSaveToFileClick(TObject* Sender) {
  TGeneralGrParamFrm::btnSaveToFileClick(Sender);
  auto* w = dynamic_cast<TZQFilterGraphs*>(OwnerWindow());
  // The window writes the file itself and gets only the name, so the controls of this form are not
  // read here.
  if (w && w->SaveDialogText->Execute()) w->SaveWindowParameters(w->SaveDialogText->FileName);
}

void TFilterGrParamFrm::DefaultBtnClick(TObject*) {
  // SelfCheck covers the whole form, so a zero interval width on the statistics page also prevents
  // the filter defaults from being stored.
  if (SelfCheck()) Controls().StoreAsDefault(cbFilterType->ItemIndex(), true);
}

}  // namespace zq::graphs
