#pragma once
// "Параметры фильтра": the modal dialog in which a person edits one set of
// frequency-filter settings. The caller sets lFilterParam, shows the
// dialog, and after OK reads lFilterParam back.

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "sim/core/model/FilterParam.h"

namespace zq::graphs {

// The registry key of the filter and statistics defaults (below the user's
// key), with a trailing backslash.
std::string StatisticsRegistryKey();

// The controls of one set of frequency-filter settings, shared by the filter
// dialogs: the type rules enable what the chosen type uses.
struct TFilterTypeControls {
  ui::TRadioGroup* rgFrequency;
  ui::TLabel* lLowFreq;
  ui::TRxSpinEdit* seLowFreq;
  ui::TLabel* lHighFreq;
  ui::TRxSpinEdit* seHighFreq;
  ui::TCheckBox* chk20HzFilter;
  ui::TLabel* lOrder;
  ui::TRxSpinEdit* seOrder;
  // Enables the controls the type (an index of TFilterType) uses, relabels
  // the upper frequency and shows the 20 Hz box for the moving average in
  // rail mode.
  void ApplyTypeRules(int Type) const;
  // Both frequency edits between fractions (0..1, step 0.1) and absolute
  // values (step 10).
  void SetFrequencyRange(bool Fractions) const;
  // The way frequencies are given was clicked: fractions clip the values
  // to 0 and 1.
  void FrequencyKindClicked() const;
  // A band whose upper frequency lies below its lower one fails (text 28
  // shown).
  bool CheckBand(int Type) const;
  // The shown settings become the program's default filter (registry and
  // DefaultFilterParam), the 20 Hz flag too when With20Hz.
  void StoreAsDefault(int Type, bool With20Hz) const;
};

class TFilterParForm : public ui::TForm {
  ZQ_CLASS(TFilterParForm, ui::TForm)
 public:
  explicit TFilterParForm(ui::TComponent* Owner);

  ui::TGroupBox* gbType;
  ui::TComboBox* cbFilterType;
  ui::TGroupBox* gbBand;
  ui::TLabel* lLowFreq;
  ui::TRxSpinEdit* seLowFreq;
  ui::TLabel* lHighFreq;
  ui::TRxSpinEdit* seHighFreq;
  ui::TCheckBox* chk20HzFilter;
  ui::TRadioGroup* rgFrequency;
  ui::TLabel* lOrder;
  ui::TRxSpinEdit* seOrder;
  ui::TButton* ApplyBtn;
  ui::TButton* CancelBtn;
  ui::TButton* DefaultBtn;

  const sim::TFilterParam& lFilterParam() const { return fFilterParam; }
  // Stores the record and shows it.
  void SetlFilterParam(const sim::TFilterParam& Value);

  // Enables the controls the chosen type uses.
  void UpdateFilterControls();
  void cbFilterTypeChange(TObject* Sender);
  // Switches both frequency edits between fractions (0..1) and absolute
  // values.
  void rgFrequencyClick(TObject* Sender);
  // A band whose upper frequency lies below its lower one fails (text 28).
  bool CheckFilterParams();
  void ApplyBtnClick(TObject* Sender);
  // Makes the shown settings the program's default filter (registry and
  // DefaultFilterParam), without the 20 Hz flag.
  void DefaultBtnClick(TObject* Sender);

 private:
  TFilterTypeControls Controls() const;
  sim::TFilterParam fFilterParam;
};

}  // namespace zq::graphs
