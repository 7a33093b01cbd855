#pragma once
// "Параметры окна": the modal dialog in which a person edits the look of a
// graph window (visible region, caption, abscissa, axes, grid, steps and
// scale factors, legends, line widths, font and colours, margins on screen
// and on paper). The window fills it (InitParamForm), shows it and, after
// OK, takes the settings back (ReadParamForm).

#include <string>

#include "graphs/base/CusGrWin.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::graphs {

enum TGeneralGrParamFrmMode { gpmGeneral, gpmBriefVertical, gpmBriefHorizontal };

class TGeneralGrParamFrm : public ui::TForm {
  ZQ_CLASS(TGeneralGrParamFrm, ui::TForm)
 public:
  explicit TGeneralGrParamFrm(ui::TComponent* Owner);

  // ---- controls
  ui::TPageControl* PageControl;
  ui::TTabSheet* tsWindow;
  ui::TTabSheet* tsAxes;
  ui::TTabSheet* tsRange;
  ui::TTabSheet* tsDesign;
  ui::TToolBar* ToolBar;
  ui::TToolButton* btnLoadFromFile;
  ui::TToolButton* btnSaveToFile;
  ui::TButton* ApplyBtn;
  ui::TButton* CancelBtn;
  ui::TButton* btnSetDefaultSettings;
  ui::TColorDialog* ColorDialogBack;
  ui::TColorDialog* ColorDialogFont;
  ui::TColorDialog* ColorDialogGrid;
  ui::TColorDialog* ColorDialogFrame;
  // "Окно"
  ui::TRxCalcEdit *XMin, *XMax, *YMin, *YMax;
  ui::TLabel *lbXRange, *lbYRange;
  ui::TButton* btnFullView;
  ui::TCheckBox* chkFixedRegion;
  ui::TPanel* pCaption;
  ui::TLabel* lbCaption;
  ui::TEdit* EditCaption;
  ui::TPanel* pAbscissa;
  ui::TComboBox* cbAbscissa;
  ui::TCheckBox* chbMarkSelectedVars;
  ui::TCheckBox* chShowOrdinateValue;
  ui::TCheckBox* chbFixed;
  ui::TLabel *lbPrecision, *lbDigits;
  ui::TRxSpinEdit *rxsePrecision, *rxseDigits;
  // "Оси"
  ui::TPageControl* PageControlAxes;
  ui::TRadioGroup* sgGridStyle;
  ui::TCheckBox *cbSquare, *cbLogarithmicX, *cbLogarithmicY, *cbGrid, *cbAdditionalGrid, *cbScaleFactors,
      *cbHideXValues, *cbHideYValues;
  ui::TCheckBox* cbFilter;
  ui::TRxCalcEdit *ceFilter_Min, *ceFilter_Max;
  ui::TCheckBox *cbAutoStepX, *cbAutoStepY, *cbAutoScaleX, *cbAutoScaleY;
  ui::TLabel *lbStepX, *lbStepY, *lbScaleX, *lbScaleY;
  ui::TRxCalcEdit *ceStepX, *ceStepY, *ceScaleX, *ceScaleY;
  ui::TLabel *lbXLegend, *lbYLegend, *lbLegendFontSize;
  ui::TEdit *EdXLegend, *EdYLegend;
  ui::TCheckBox* chbAxisLegendOnPlot;
  ui::TRxSpinEdit* seLegendFontSize;
  // "Оформление"
  ui::TPageControl* PageControlDesign;
  ui::TLabel *lbSelectedGraphWidth, *lbGraphWidth;
  ui::TRxSpinEdit *seSelectedWidth, *seGraphsWidth, *seFrameWidth, *seAxesWidth;
  ui::TCheckBox* cbPlotsSettings;
  ui::TRxSpinEdit* seFontSize;
  ui::TButton *btnBackColor, *btnFontColor, *btnFrameColor, *btnGridColor;
  ui::TImage *imJustBackColor, *imExample, *imJustFrameColor, *imJustGridColor, *imJustFontColor;
  ui::TRxSpinEdit *seOfsTop, *seOfsBottom, *seOfsLeft, *seOfsRight;
  ui::TRxSpinEdit *sePrnOfsTop, *sePrnOfsBottom, *sePrnOfsLeft, *sePrnOfsRight;
  ui::TRadioGroup* rgPrintOrientation;

  // ---- virtual operations
  virtual void FormCreate(TObject* Sender);
  // The checks of the shown values, in order; the first failure is shown
  // as an error message and gives false.
  virtual bool SelfCheck();
  // First pages shown, samples repainted.
  virtual void InternalInit();

  // ---- properties
  bool DrillingMode() const { return fDrillingMode; }
  void SetDrillingMode(bool Value);
  TGeneralGrParamFrmMode ParameterFrmMode() const { return fParameterFrmMode; }
  void SetParameterFrmMode(TGeneralGrParamFrmMode Value);
  const TNotifyEvent& OnLoadSettingsFromFile() const { return fOnLoadSettingsFromFile; }
  void SetOnLoadSettingsFromFile(TNotifyEvent Event);
  const TNotifyEvent& OnSaveSettingsToFile() const { return fOnSaveSettingsToFile; }
  void SetOnSaveSettingsToFile(TNotifyEvent Event);
  // The graph window the dialog edits (set by its InitParamForm).
  TZQCustomGraphs* OwnerWindow() const { return fOwnerWindow; }
  void SetOwnerWindow(TZQCustomGraphs* Value) { fOwnerWindow = Value; }
  // Called with the dialog by "Текущие настройки - по умолчанию" (the
  // owner's options event; the shell stores the settings as defaults).
  TNotifyEvent OnOptionsChanged;

  // ---- handlers
  void FormShow(TObject* Sender);
  void ApplyBtnClick(TObject* Sender);
  void btnLoadFromFileClick(TObject* Sender);
  void btnSaveToFileClick(TObject* Sender);
  void btnFullViewClick(TObject* Sender);
  void btnSetDefaultSettingsClick(TObject* Sender);
  void cbAbscissaChange(TObject* Sender);
  void cbFilterClick(TObject* Sender);
  void cbAutoStepXClick(TObject* Sender);
  void cbPlotsSettingsClick(TObject* Sender);
  void chbAxisLegendOnPlotClick(TObject* Sender);
  void chbFixedClick(TObject* Sender);
  void imBackColorClick(TObject* Sender) { PickColor(ColorDialogBack); }
  void imFontColorClick(TObject* Sender) { PickColor(ColorDialogFont); }
  void imFrameColorClick(TObject* Sender) { PickColor(ColorDialogFrame); }
  void imGridColorClick(TObject* Sender) { PickColor(ColorDialogGrid); }
  void PageControlDesignChange(TObject* Sender);
  void seFontSizeChange(TObject* Sender) { RepaintSamples(); }
  // The four colour samples and the font sample drawn again.
  void RepaintSamples();

 private:
  void PickColor(ui::TColorDialog* Dialog);
  bool fDrillingMode = false;
  TGeneralGrParamFrmMode fParameterFrmMode = gpmGeneral;
  TNotifyEvent fOnLoadSettingsFromFile, fOnSaveSettingsToFile;
  TZQCustomGraphs* fOwnerWindow = nullptr;
};

}  // namespace zq::graphs
