#pragma once
// The two dialogs of the histogram window: the window's settings (title,
// ordinate, grid, fonts, colours, margins and the common colour, fill style
// and extremes of the bars), and the colour, fill style and visibility of
// one variable or of several at once.

#include "platform/ui/ColorBox.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {

class THistogramVar;

// A drop-down of the eight fill styles of the bars, drawn as pictures.
ui::TComboBox* NewBrushStyleBox(ui::TWinControl* Parent, int X, int Y);

class TGeneralHistParamFrm : public ui::TForm {
  ZQ_CLASS(TGeneralHistParamFrm, ui::TForm)
 public:
  explicit TGeneralHistParamFrm(TComponent* Owner);

  ui::TButton *ApplyBtn, *CancelBtn;
  ui::TColorDialog *ColorDialogBack, *ColorDialogFont;
  ui::TPageControl* PageControl;
  ui::TTabSheet *tsGeneral, *tsAxis, *tsDesign;
  ui::TEdit* EditCaption;
  ui::TGroupBox* gbVisibleArea;
  ui::TRxCalcEdit *YMin, *YMax;
  ui::TPageControl* PageControlAxes;
  ui::TCheckBox *cbGrid, *cbAdditionalGrid, *cbScaleFactors;
  ui::TRadioGroup* sgGridStyle;
  ui::TEdit* edNameY;
  ui::TCheckBox *cbAutoStepY, *cbAutoScaleY;
  ui::TLabel *lbStepY, *lbScaleY;
  ui::TRxCalcEdit *ceStepY, *ceScaleY;
  ui::TPageControl* PageControlDesign;
  ui::TRxSpinEdit *seFontSize, *seAxesWidth;
  ui::TImage *imJustBackColor, *imJustFontColor, *imExample;
  ui::TButton *btnBackGroundColor, *btnTextColor;
  ui::TRxSpinEdit *seOfsTop, *seOfsBottom, *seOfsLeft, *seOfsRight;
  ui::TColorBox* ColorBox;
  ui::TComboBox* cbBrushStyle;
  ui::TCheckBox* ExtremeCheck;

  // First pages active, samples drawn.
  virtual void InternalInit();
  // The range must have its minimum below its maximum (else message 30001).
  virtual bool SelfCheck();
  void RefreshSamples();
  void DrawColorSamples();
  void DrawExample();
  void UpdateStepScaleControls();
};

class THistPropertyForm : public ui::TForm {
  ZQ_CLASS(THistPropertyForm, ui::TForm)
 public:
  explicit THistPropertyForm(TComponent* Owner);

  ui::TColorBox* ColorBox;
  ui::TComboBox* cbBrushStyle;
  ui::TCheckBox* VisibleCheck;
  ui::TButton *btnOk, *btnCancel;

  THistogramVar* GraphVar() const { return fGraphVar; }
  // Shows the variable's caption, visibility, colour and fill style.
  void SetGraphVar(THistogramVar* Value);
  // Applies the choices to the variable (a white colour needs 30021).
  void OkClick();

 private:
  THistogramVar* fGraphVar = nullptr;
};

}  // namespace zq::graphs
