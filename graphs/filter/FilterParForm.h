#pragma once
// "Параметры фильтра": the modal dialog in which a person edits one set of
// frequency-filter settings. The caller sets lFilterParam, shows the
// dialog, and after OK reads lFilterParam back.

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "sim/core/model/FilterParam.h"

namespace zq::graphs {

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
  void SetFrequencyRange(bool Fractions);
  sim::TFilterParam fFilterParam;
};

}  // namespace zq::graphs
