/*
 * Builds the modal dialog for one set of filter settings and moves them between the controls, the
 * stored record, the registry and the program-wide default. A record enters through
 * SetlFilterParam; OK copies the controls back into it after the band check, Cancel leaves it
 * alone. The rules that depend on the filter type or the kind of frequency sit in
 * TFilterTypeControls, a bundle of control pointers that Controls() assembles for each call, so
 * the form's handlers mostly forward to it.
 */
#include "graphs/filter/FilterParForm.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"

namespace zq::graphs {

using namespace sim;

namespace {

constexpr double AbsoluteMaximum = 2147483647;

// The texts of the type list, in the order of the types.
constexpr int TypeTexts[FilterTypeCount] = {29, 30, 31, 32, 8, 815, 848};

void Enable(ui::TControl* Control, bool Value) { Control->SetEnabled(Value); }

}  // namespace

TFilterParForm::TFilterParForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("FilterParForm");
  SetCaption("Параметры фильтра");
  SetBorderStyle(ui::bsDialog);
  SetBorderIcons({});
  Position = ui::poScreenCenter;
  HelpContext = 5036;
  SetClientSize(400, 318);

  gbType = new ui::TGroupBox(this);
  gbType->SetParent(this);
  gbType->SetCaption("Тип фильтра");
  gbType->SetBounds(8, 6, 384, 52);
  cbFilterType = new ui::TComboBox(gbType);
  cbFilterType->SetName("cbFilterType");
  cbFilterType->SetParent(gbType);
  cbFilterType->SetStyle(ui::csDropDownList);
  cbFilterType->SetBounds(10, 20, 364, 24);
  cbFilterType->OnChange = [this](TObject* s) { cbFilterTypeChange(s); };

  gbBand = new ui::TGroupBox(this);
  gbBand->SetParent(this);
  gbBand->SetCaption("Полоса частот");
  gbBand->SetBounds(8, 62, 384, 104);
  lLowFreq = new ui::TLabel(gbBand);
  lLowFreq->SetParent(gbBand);
  lLowFreq->SetCaption("Нижняя частота");
  lLowFreq->SetBounds(10, 24, 180, 20);
  seLowFreq = new ui::TRxSpinEdit(gbBand);
  seLowFreq->SetName("seLowFreq");
  seLowFreq->SetParent(gbBand);
  seLowFreq->SetValueType(ui::vtFloat);
  seLowFreq->SetDecimal(5);
  seLowFreq->SetBounds(200, 20, 174, 24);
  lHighFreq = new ui::TLabel(gbBand);
  lHighFreq->SetParent(gbBand);
  lHighFreq->SetCaption("Верхняя частота");
  lHighFreq->SetBounds(10, 52, 180, 20);
  seHighFreq = new ui::TRxSpinEdit(gbBand);
  seHighFreq->SetName("seHighFreq");
  seHighFreq->SetParent(gbBand);
  seHighFreq->SetValueType(ui::vtFloat);
  seHighFreq->SetDecimal(5);
  seHighFreq->SetBounds(200, 48, 174, 24);
  chk20HzFilter = new ui::TCheckBox(gbBand);
  chk20HzFilter->SetName("chk20HzFilter");
  chk20HzFilter->SetParent(gbBand);
  chk20HzFilter->SetCaption("Фильтр 20 Гц");
  chk20HzFilter->SetBounds(10, 78, 200, 20);
  chk20HzFilter->SetChecked(true);
  chk20HzFilter->SetVisible(false);

  rgFrequency = new ui::TRadioGroup(this);
  rgFrequency->SetName("rgFrequency");
  rgFrequency->SetParent(this);
  rgFrequency->SetCaption("Частоты задаются");
  rgFrequency->SetBounds(8, 170, 384, 68);
  rgFrequency->Items().Add("Абсолютным значением, Гц");
  rgFrequency->Items().Add("Долей от частоты Найквиста");
  rgFrequency->SetItemIndex(0);
  rgFrequency->OnClick = [this](TObject* s) { rgFrequencyClick(s); };

  lOrder = new ui::TLabel(this);
  lOrder->SetParent(this);
  lOrder->SetCaption("Порядок фильтра");
  lOrder->SetBounds(18, 248, 140, 20);
  seOrder = new ui::TRxSpinEdit(this);
  seOrder->SetName("seOrder");
  seOrder->SetParent(this);
  // The upper bound equals MaxButterworthOrder; FilterSignal leaves the samples unchanged for a
  // higher order.
  seOrder->SetMinValue(1);
  seOrder->SetMaxValue(20);
  seOrder->SetValue(12);
  seOrder->SetBounds(168, 244, 80, 24);

  ApplyBtn = new ui::TButton(this);
  ApplyBtn->SetName("ApplyBtn");
  ApplyBtn->SetParent(this);
  ApplyBtn->SetCaption("OK");
  ApplyBtn->SetDefault(true);
  ApplyBtn->HelpContext = 504;
  ApplyBtn->SetBounds(8, 282, 70, 26);
  // Unlike Cancel, this button gets no ModalResult: ApplyBtnClick must check the band first and
  // then closes the dialog itself.
  ApplyBtn->OnClick = [this](TObject* s) { ApplyBtnClick(s); };
  CancelBtn = new ui::TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetParent(this);
  CancelBtn->SetCaption("Отменить");
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  CancelBtn->HelpContext = 504;
  CancelBtn->SetBounds(82, 282, 76, 26);
  DefaultBtn = new ui::TButton(this);
  DefaultBtn->SetName("DefaultBtn");
  DefaultBtn->SetParent(this);
  DefaultBtn->SetCaption("Сохранить настройки по умолчанию");
  DefaultBtn->SetBounds(162, 282, 230, 26);
  DefaultBtn->OnClick = [this](TObject* s) { DefaultBtnClick(s); };

  // FormCreate: the types in their order, the first chosen.
  for (int t : TypeTexts) cbFilterType->Items().Add(base::LocalisedStrings(t));
  // An item's position is later cast to TFilterType, so the list must keep the enum's order.
  cbFilterType->SetItemIndex(0);
}

// The braces fill TFilterTypeControls by position. Two swapped labels or edits would still compile
// and act on the wrong control, so keep this order equal to the struct's.
TFilterTypeControls TFilterParForm::Controls() const {
  return {rgFrequency, lLowFreq, seLowFreq, lHighFreq, seHighFreq, chk20HzFilter, lOrder, seOrder};
}

void TFilterTypeControls::SetFrequencyRange(bool Fractions) const {
  for (ui::TRxSpinEdit* e : {seLowFreq, seHighFreq}) {
    e->SetMinValue(0);
    e->SetMaxValue(Fractions ? 1 : AbsoluteMaximum);
    e->SetIncrement(Fractions ? 0.1 : 10);
  }
}

// The range is set before the values, so that each value is written under the limits of the
// record's own kind, e.g. a fraction of 0.25 within 0..1.
void TFilterParForm::SetlFilterParam(const TFilterParam& Value) {
  fFilterParam = Value;
  rgFrequency->SetItemIndex(Value.PassType == AbsoluteValue ? 0 : 1);
  // A type beyond the list selects nothing (-1); ApplyTypeRules then disables nothing.
  cbFilterType->SetItemIndex(Value.FilterType < FilterTypeCount ? int(Value.FilterType) : -1);
  UpdateFilterControls();
  Controls().SetFrequencyRange(Value.PassType != AbsoluteValue);
  seLowFreq->SetValue(Value.LowFreq);
  seHighFreq->SetValue(Value.HighFreq);
  seOrder->SetValue(Value.FilterOrder);
  chk20HzFilter->SetChecked(Value.Filter20Hz);
}

void TFilterParForm::UpdateFilterControls() { Controls().ApplyTypeRules(cbFilterType->ItemIndex()); }

// Everything is enabled first and then switched off by type, so the enabled state does not depend
// on the type chosen before. Disabled edits keep their values and these are still stored;
// FilterSignal replaces or ignores the limit a type does not use.
void TFilterTypeControls::ApplyTypeRules(int type) const {
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{rgFrequency, seLowFreq, lLowFreq, seHighFreq, lHighFreq,
                                                              seOrder, lOrder})
    Enable(c, true);
  // For LowRectangular the upper-frequency edit holds the window length, which FilterSignal takes
  // from High; hence the other caption.
  lHighFreq->SetCaption(base::LocalisedStrings(type == LowRectangular ? 9 : 10));
  chk20HzFilter->SetVisible(false);
  switch (type) {
    case Low_Pass:
      Enable(seLowFreq, false);
      Enable(lLowFreq, false);
      Enable(seOrder, false);
      Enable(lOrder, false);
      break;
    case High_Pass:
      Enable(seHighFreq, false);
      Enable(lHighFreq, false);
      Enable(seOrder, false);
      Enable(lOrder, false);
      break;
    case Band_Stop:
    case Band_Pass:
      Enable(seOrder, false);
      Enable(lOrder, false);
      break;
    case LowRectangular:
      // The window length is a length of the abscissa: absolute values only.
      rgFrequency->SetItemIndex(0);
      Enable(rgFrequency, false);
      Enable(seLowFreq, false);
      Enable(lLowFreq, false);
      Enable(seOrder, false);
      Enable(lOrder, false);
      // FilterSignal reads the 20 Hz flag under the same two conditions, moving average and rail
      // mode.
      if (RailVehicleMode) chk20HzFilter->SetVisible(true);
      break;
    case Low_Butterworth:
      Enable(seLowFreq, false);
      Enable(lLowFreq, false);
      break;
    case High_Butterworth:
      Enable(seHighFreq, false);
      Enable(lHighFreq, false);
      break;
    default: break;
  }
}

void TFilterParForm::cbFilterTypeChange(TObject*) { UpdateFilterControls(); }

void TFilterParForm::rgFrequencyClick(TObject*) { Controls().FrequencyKindClicked(); }

// Values are clipped, not converted: 50 and 200 become the fractions 0 and 1, the whole band,
// while 0.5 stays 0.5. Switching back to absolute values does not restore the old ones.
void TFilterTypeControls::FrequencyKindClicked() const {
  const bool fractions = rgFrequency->ItemIndex() != 0;
  if (fractions) {
    if (seLowFreq->Value() > 1) seLowFreq->SetValue(0);
    if (seHighFreq->Value() > 1) seHighFreq->SetValue(1);
  }
  SetFrequencyRange(fractions);
}

bool TFilterParForm::CheckFilterParams() { return Controls().CheckBand(cbFilterType->ItemIndex()); }

// Only the two band types use both limits, so the others pass unchecked. Equal limits pass too: a
// lower 50 with an upper 50 is accepted, with 49.9 it is refused.
bool TFilterTypeControls::CheckBand(int type) const {
  if ((type == Band_Stop || type == Band_Pass) && seHighFreq->Value() < seLowFreq->Value()) {
    base::ShowProgramMessage(base::LocalisedStrings(28), base::mtError, {base::mbOK});
    return false;
  }
  return true;
}

void TFilterParForm::ApplyBtnClick(TObject*) {
  // A refused band returns before the record or the modal result is touched, so the dialog stays
  // open for correction.
  if (!CheckFilterParams()) return;
  const int type = cbFilterType->ItemIndex();
  // With nothing selected (-1) the record stays as SetlFilterParam stored it, and the dialog still
  // closes with mrOk.
  if (type >= 0 && type < FilterTypeCount) {
    fFilterParam.FilterType = TFilterType(type);
    fFilterParam.PassType = rgFrequency->ItemIndex() == 0 ? AbsoluteValue : FractionValue;
    fFilterParam.LowFreq = seLowFreq->Value();
    fFilterParam.HighFreq = seHighFreq->Value();
    fFilterParam.FilterOrder = int32_t(std::lround(seOrder->Value()));
    // Read even while the box is hidden, so the flag survives an edit of a type that does not show
    // it.
    fFilterParam.Filter20Hz = chk20HzFilter->Checked();
  }
  SetModalResult(ui::mrOk);
}

// fFilterParam and the modal result stay untouched: the dialog remains open, and a later Cancel
// does not undo the saved default.
void TFilterParForm::DefaultBtnClick(TObject*) {
  if (CheckFilterParams()) Controls().StoreAsDefault(cbFilterType->ItemIndex(), false);
}

std::string StatisticsRegistryKey() { return std::string(base::EditionKey) + "\\Statistics\\"; }

// Registry and DefaultFilterParam are written side by side so that saved settings and running
// program agree; a field added to one needs its counterpart in the other. The band is not checked
// here, DefaultBtnClick does that first.
void TFilterTypeControls::StoreAsDefault(int type, bool With20Hz) const {
  const std::string key = StatisticsRegistryKey();
  const bool absolute = rgFrequency->ItemIndex() == 0;
  const int32_t order = int32_t(std::lround(seOrder->Value()));
  if (type >= 0 && type < FilterTypeCount) {
    base::RegWriteInteger(key + "FilterType", type);
    DefaultFilterParam.FilterType = TFilterType(type);
  }
  // Written as an explicit 1 for absolute and 0 for fractions, not by casting the enum; code
  // reading this value must use the same mapping.
  base::RegWriteInteger(key + "PassType", absolute ? 1 : 0);
  base::RegWriteFloat(key + "LowFreq", seLowFreq->Value());
  base::RegWriteFloat(key + "HighFreq", seHighFreq->Value());
  base::RegWriteInteger(key + "FilterOrder", order);
  DefaultFilterParam.PassType = absolute ? AbsoluteValue : FractionValue;
  DefaultFilterParam.LowFreq = seLowFreq->Value();
  DefaultFilterParam.HighFreq = seHighFreq->Value();
  DefaultFilterParam.FilterOrder = order;
  if (With20Hz) {
    base::RegWriteBool(key + "Filter20HZ", chk20HzFilter->Checked());
    DefaultFilterParam.Filter20Hz = chk20HzFilter->Checked();
  }
}

}  // namespace zq::graphs
