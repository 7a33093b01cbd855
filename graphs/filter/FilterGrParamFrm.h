#pragma once
// The parameter dialog of the filter window: the general graph-window
// dialog with the pages "Частотный фильтр" and "Статистика".

#include "graphs/filter/FilterParForm.h"
#include "graphs/variables/GeneralGrParamFrm.h"

namespace zq::graphs {

class TFilterGrParamFrm : public TGeneralGrParamFrm {
  ZQ_CLASS(TFilterGrParamFrm, TGeneralGrParamFrm)
 public:
  explicit TFilterGrParamFrm(ui::TComponent* Owner);

  ui::TTabSheet* tsFilter;
  ui::TTabSheet* tsStatistics;
  ui::TComboBox* cbFilterType;
  ui::TLabel *lLowFreq, *lHighFreq, *lOrder;
  ui::TRxSpinEdit *seLowFreq, *seHighFreq, *seOrder;
  ui::TCheckBox* chk20HzFilter;
  ui::TRadioGroup* rgFrequency;
  ui::TButton* DefaultBtn;
  ui::TComboBox* cbStatisticFunctional;
  ui::TRxCalcEdit *ceStatisticA, *ceStatisticB;
  ui::TRadioGroup* gbStatisticalPlotRepresentation;

  void FormCreate(TObject* Sender) override;
  // The general checks, then the band (which runs even when they failed),
  // then, when both passed, the statistics' interval step and width, which
  // must be positive.
  bool SelfCheck() override;
  // Enables what the chosen filter type uses; the file buttons show when
  // the dialog has an owner window.
  void InitParams();
  void rgFrequencyClick(TObject* Sender) { Controls().FrequencyKindClicked(); }
  // The filter page's settings become the program's default filter.
  void DefaultBtnClick(TObject* Sender);
  // The general handler, then the owner filter window reads a parameter
  // file chosen in its open dialog and fills the dialog again.
  void btnLoadFromFileClick(TObject* Sender);
  // The general handler, then the owner filter window writes its
  // parameter file, chosen in its save dialog.
  void btnSaveToFileClick(TObject* Sender);

  TFilterTypeControls Controls() const;
};

}  // namespace zq::graphs
