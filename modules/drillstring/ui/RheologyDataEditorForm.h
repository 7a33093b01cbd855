#pragma once
// The editor of a fluid's rheology model: coefficients (with the model type
// chosen in a combo box over its cell) or viscometer readings, the
// reference pressure and temperature and the table settings, and the plot
// of the viscosity against the rotational speed: the readings and the
// apparent viscosity μ = τ/γ̇ = τy/γ̇ + k·γ̇^(n−1) of the model at the
// viscometer's shear rate γ̇ = 1.703 1/s per rpm. It edits a working copy
// in SI units shown in the units of the module's unit system.

#include <memory>

#include "modules/drillstring/fluid/Fluid.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::graphs {
class TZQVarGraphs;
}

namespace zq::modules::drillstring {

// The apparent viscosity (Pa·s) of the model at the rotational speed ω
// (rad/s) of a viscometer; 0 at ω = 0.
double ModelViscosity(const TRheologyModelData& aData, double aOmega);

class TRheologyDataEditorForm : public ui::TForm {
  ZQ_CLASS(TRheologyDataEditorForm, ui::TForm)
 public:
  explicit TRheologyDataEditorForm(ui::TComponent* Owner);
  ~TRheologyDataEditorForm() override;

  ui::TGroupBox* gbInputType;
  ui::TRadioButton* rbCoeffsInput;
  ui::TRadioButton* rbListInput;
  ui::TSpeedButton* btnDisplayCoeffs;
  ui::TSpeedButton* btnDisplayList;
  ui::TPanel* pCoeffsInput;
  ui::TStringGrid* sgCoeffs;
  ui::TComboBox* cbModelType;
  ui::TPanel* pListInput;
  ui::TToolBar* tbListInput;
  ui::TToolButton* tbAddPoint;
  ui::TToolButton* tbDeletePoint;
  ui::TToolButton* tbDuplicatePoint;
  ui::TPanel* Panel1;
  ui::TStringGrid* sgList;
  ui::TGroupBox* gbTableSettings;
  ui::TLabel* lTS_RegularizationVelocity;
  ui::TLabel* lTS_LowReCutoff;
  ui::TLabel* lTS_DerivativeStep_;
  ui::TLabel* lPRef;
  ui::TLabel* lTRef;
  ui::TRxCalcEdit* edRegularizationVelocity;
  ui::TRxCalcEdit* edDerivativeStep;
  ui::TRxCalcEdit* edLowReCutoff;
  ui::TRxCalcEdit* edPRef;
  ui::TRxCalcEdit* edTRef;
  ui::TPanel* pPlot;
  ui::TPanel* pBottom;
  ui::TButton* btnCancel;
  ui::TButton* btnOK;
  graphs::TZQVarGraphs* Plot;
  std::unique_ptr<TRheologyModelData> lcRheoData;

  void Init(const TRheologyModelData& aRheoData);
  void UpdateControlsEnabled();
  int UnitSystem() const;
  TRheologyPointList* Points() const { return lcRheoData ? &lcRheoData->Points : nullptr; }
  bool ReadOnlyMode() const { return fReadOnlyMode; }
  void SetReadOnlyMode(bool Value) { fReadOnlyMode = Value; }
  bool Modified() const { return fModified; }
  void SetModified(bool Value);
  // Told every change of Modified. The fluid viewer runs the editor modally
  // and reads Modified afterwards: it leaves it empty on purpose.
  ui::TNotifyEvent OnModified;
  bool DisplayCoeffsPlot() const;
  void SetDisplayCoeffsPlot(bool Value);
  bool DisplayListPlot() const;
  void SetDisplayListPlot(bool Value);
  bool CoeffsCellEditable(int ACol, int ARow) const;
  bool ListCellEditable(int ACol, int ARow) const;
  void RefreshPlot(bool aFullView);
  int PlotRefreshCount() const { return fPlotRefreshCount; }

  void FormResize(TObject* Sender);
  void rbInputTypeClick(TObject* Sender);
  void btnDisplayCoeffsClick(TObject* Sender);
  void btnDisplayListClick(TObject* Sender);
  void tbAddPointClick(TObject* Sender);
  void tbDeletePointClick(TObject* Sender);
  void tbDuplicatePointClick(TObject* Sender);
  void sgCoeffsClick(TObject* Sender);
  void sgCoeffsSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void sgCoeffsExit(TObject* Sender);
  void sgCoeffsKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  bool sgCoeffsProcessActiveCell(bool aRefreshActiveRow);
  void sgListSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void sgListExit(TObject* Sender);
  void sgListKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  bool sgListProcessActiveCell(bool aRefreshActiveRow);
  void cbModelTypeChange(TObject* Sender);
  void cbModelTypeExit(TObject* Sender);
  void cbModelTypeKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void edTableSettingsChange(TObject* Sender);
  void ShowModelTypeEditor();

 private:
  bool fInitialization = false;
  bool fCoeffsInitialization = false;
  bool fListInitialization = false;
  bool fSettingsInitialization = false;
  bool fReadOnlyMode = false;
  bool fModified = false;
  bool fDestroying = false;
  int fCoeffsActiveCol = 0, fCoeffsActiveRow = 0;
  int fListActiveCol = 0, fListActiveRow = 0;
  int fPlotRefreshCount = 0;

  void AdjustColumnWidth();
  void FillCoeffsGrid();
  void FillListGrid();
  void FillListRow(int aRow);
  void FillTableSettings();
  void UpdateListToolButtons();
  void SelectCellSteps(ui::TStringGrid* Grid, int ACol, int ARow, bool& CanSelect);
  double FromSI(int Dimension, int SIUnit, int ImperialUnit, double v) const;
  double ToSI(int Dimension, int SIUnit, int ImperialUnit, double v) const;
  std::string UnitCaption(int Dimension, int SIUnit, int ImperialUnit) const;
};

TRheologyDataEditorForm* RheologyDataEditorForm();
void InstallRheologyDataEditor();

}  // namespace zq::modules::drillstring
