#pragma once
// The dialog in which the user edits how one plotted variable of a graph
// window is shown: visibility, name and comment, colour, line width and
// style, marker, and for a 2D plot variable the keeping of its history, the
// histogram mode and the output of kept data with functionals.
//
// The dialog reaches the variable through IEditedGraphVar, which the graph
// windows' variables implement; changes reach the variable through OK only,
// except the keeping flag, which applies at once.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "results/Functionals.h"
#include "results/ResultsKeeper.h"

namespace zq::results {

class IEditedGraphVar {
 public:
  virtual ~IEditedGraphVar() = default;
  virtual std::string Caption() const = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool Value) = 0;
  virtual ui::TColor Color() const = 0;
  virtual void SetColor(ui::TColor Value) = 0;
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& Value) = 0;
  virtual std::string Comment() const = 0;
  virtual void SetComment(const std::string& Value) = 0;
  // Removes the comment event, so that an empty comment stays empty.
  virtual void ClearCommentEvent() = 0;
  virtual int UnSelectedLineWidth() const = 0;
  virtual void SetLineWidth(int Value) = 0;
  virtual int LineStyle() const = 0;
  virtual void SetLineStyle(int Value) = 0;
  virtual int MarkerIndex() const = 0;
  virtual void SetMarkerIndex(int Value) = 0;
  virtual bool MarkedLine() const = 0;
  virtual void SetMarkedLine(bool Value) = 0;
  virtual int MarkerSize() const = 0;
  virtual void SetMarkerSize(int Value) = 0;
  virtual bool SolidMarker() const = 0;
  virtual void SetSolidMarker(bool Value) = 0;
  virtual bool HistogramMode() const = 0;
  virtual void SetHistogramMode(bool Value) = 0;
  virtual int PlotVarCount() const = 0;
  virtual bool KeepResults() const = 0;
  // True creates the results keeper when missing (keeping on); false frees
  // it.
  virtual void SetKeepResults(bool Value) = 0;
  virtual TResultsKeeper* ResultsKeeper() = 0;
  virtual T2DPlotOutputSettings& PlotOutputSettings() = 0;
  // The variable stands in a window; whether that window lets each
  // variable have its own line width and style.
  virtual bool HasWindow() const = 0;
  virtual bool UsePlotsWidthSettings() const = 0;
};

// The ten marker pictures (index 0 to 9, 14 x 14 pixels), drawn by the
// program: square, circle, triangle up and down, diamond, cross, plus,
// star, and the filled square and circle.
ui::TImageList& MarkerImages();
// An item of the marker box: a selected item gets a blue frame and shrinks
// by one pixel; then white; then the marker at one pixel right of and below
// the corner. Indexes outside 0..9 draw nothing.
void DrawMarkerItem(ui::TCanvas& Canvas, int Index, ui::TRect Rect, bool Selected);

// Graph text 538, the question asked before a white line colour is
// accepted (the graph windows fill it; a text of ours until then).
extern std::function<std::string()> GraphWhiteColourQuestion;

class TVarEditForm : public ui::TForm {
  ZQ_CLASS(TVarEditForm, ui::TForm)
 public:
  explicit TVarEditForm(ui::TComponent* Owner);

  IEditedGraphVar* GraphVar() const { return fGraphVar; }
  void SetGraphVar(IEditedGraphVar* Value);
  bool DrillingMode() const { return fDrillingMode; }
  void SetDrillingMode(bool Value);
  bool PlotTabVisible() const { return fGraphVar && fGraphVar->PlotVarCount() > 0; }

  void btnOKClick();
  void cbMemorizeClick();
  void cbKeepWithAnimationStepClick() { EnableKeeping(); }
  void seLineWidthChange();
  void pMainPanelResize();

  // The colours the colour box offers.
  static const std::vector<ui::TColor>& BoxColors();
  ui::TColor ChosenColor() const;
  void ChooseColor(ui::TColor Value);

  ui::TPanel* pMainPanel;
  ui::TPanel* pPanel_Visible;
  ui::TCheckBox* VisibleCheck;
  ui::TPanel* Panel1;
  ui::TButton* btnCancel;
  ui::TButton* btnOK;
  ui::TButton* btnEdit;
  ui::TPageControl* pcVarProperties;
  ui::TTabSheet* tsGeneralSettings;
  ui::TGroupBox* gbIdentificator;
  ui::TLabel* lbIdentifier;
  ui::TEdit* edIdentifier;
  ui::TLabel* lbComment;
  ui::TEdit* edComment;
  ui::TLabel* ColorL;
  ui::TComboBoxEx* ColorBox;
  ui::TLabel* lLineWidth;
  ui::TRxSpinEdit* seLineWidth;
  ui::TLabel* lLineStyle;
  ui::TComboBox* cbLineStyle;
  ui::TLabel* Label1;
  ui::TComboBoxEx* cbMarkers;
  ui::TCheckBox* cbMarkedLine;
  ui::TCheckBox* chkSolidMarker;
  ui::TLabel* Label2;
  ui::TRxSpinEdit* seMarkerSize;
  ui::TTabSheet* ts2DPlots;
  ui::TGroupBox* gbKeepResults;
  ui::TCheckBox* cbMemorize;
  ui::TRadioGroup* rgPlaceToKeep;
  ui::TGroupBox* gbStepKeeping;
  ui::TLabel* lbStepKeeping;
  ui::TRxSpinEdit* rxStepKeeping;
  ui::TCheckBox* cbKeepWithAnimationStep;
  ui::TCheckBox* cbHistogramMode;
  ui::TGroupBox* gbStoredOutputFormat;
  ui::TGroupBox* gbFunctionals;
  ui::TCheckListBox* cblPlotFunctionals;
  ui::TCheckBox* chbPlotOutputItem_AllValues;
  ui::TCheckBox* chbPlotOutputItem_CurrentValue;

 private:
  void EnableKeeping();
  IEditedGraphVar* fGraphVar = nullptr;
  bool fDrillingMode = false;
  ui::TImageList* fColorImages;
};

}  // namespace zq::results
