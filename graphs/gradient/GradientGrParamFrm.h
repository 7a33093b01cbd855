#pragma once
// The parameter dialog of the gradient graph window: the filter window's
// dialog with the tab "Заливка", on which the window's limit regions are
// listed (one tab per limit), added, duplicated, deleted, shown or hidden
// and edited one at a time. The dialog works on its own copy of the limits:
// the window copies its limits in (InitLimits) and takes them back after OK.

#include <memory>

#include "graphs/filter/FilterGrParamFrm.h"
#include "graphs/gradient/GradientLimits.h"
#include "platform/ui/TrackBar.h"

namespace zq::graphs {

class TGradientGrParamFrm : public TFilterGrParamFrm {
  ZQ_CLASS(TGradientGrParamFrm, TFilterGrParamFrm)
 public:
  explicit TGradientGrParamFrm(ui::TComponent* Owner);
  ~TGradientGrParamFrm() override;

  // ---- the tab "Заливка"
  ui::TTabSheet* tsLimits;
  ui::TToolBar* tbLimits;
  ui::TToolButton *tbAddLimit, *tbDuplicateLimit, *tbDeleteLimit, *tbHideDisplayAll, *tbClearAll;
  ui::TTabControl* tcLimits;
  ui::TCheckBox* chbLimit_Visible;
  ui::TRadioGroup *rgLimit_VaueType, *rgLimit_Dependency;
  ui::TLabel* lLimit_Value;
  ui::TRxCalcEdit* ceLimit_Value;
  ui::TGroupBox* gbLimit_Display;
  ui::TCheckBox *chbLimit_DrawBoundary, *chbLimit_FillRegion;
  ui::TLabel *lLimit_Color, *lLimit_Transparency;
  ui::TImage* imLimitColor;
  ui::TSpeedButton* SpeedButton1;
  ui::TTrackBar* slLimit_Transparency;
  ui::TColorDialog* ColorDialogLimit;

  // The captions from the string file; the two filter tabs hidden, the
  // limits' tab shown.
  void FormCreate(TObject* Sender) override;

  // The working copy (without window).
  std::unique_ptr<TGradientLimits> Limits;
  // The window's limits copied in, the tabs filled.
  void InitLimits(const TGradientLimits& aLimits);
  int ActiveLimitIndex() const { return fActiveLimitIndex; }
  // Stores the index, selects its tab when it names a limit and shows it.
  void SetActiveLimitIndex(int Value);
  // Nil when the index names no limit.
  TGradientLimit* ActiveLimit() const;

  // ---- handlers
  // Writes the control's value (by its tag) into the active limit; nothing
  // while the controls are being filled.
  void chbLimit_DataChange(TObject* Sender);
  void tcLimitsChange(TObject* Sender);
  void tbAddLimitClick(TObject* Sender);
  void tbDuplicateLimitClick(TObject* Sender);
  void tbDeleteLimitClick(TObject* Sender);
  // Every limit takes the opposite of the active one's visibility.
  void tbHideDisplayAllClick(TObject* Sender);
  void tbClearAllClick(TObject* Sender);

  void FillLimitTabs();
  void ShowActiveLimit();
  void DrawLimitColor();

 private:
  void UpdateLimitButtons();
  int fActiveLimitIndex = -1;
  bool fInitialization = false;
  bool fFillingTabs = false;
};

}  // namespace zq::graphs
