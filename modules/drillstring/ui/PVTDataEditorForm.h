#pragma once
// The editor of a fluid's density against pressure and temperature: the
// choice between the quadratic law and measured points, the six
// coefficients, the points, the pressure and temperature range of the law,
// and the plots of the density against pressure (at 0 °C) and against
// temperature (at 0 Pa). It edits a working copy in SI units and shows the
// values in the units of the module's unit system; the display toggles live
// in the module's options.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/fluid/Fluid.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::graphs {
class TZQVarGraphs;
}

namespace zq::modules::drillstring {

class TPVTDataEditorForm : public ui::TForm {
  ZQ_CLASS(TPVTDataEditorForm, ui::TForm)
 public:
  explicit TPVTDataEditorForm(ui::TComponent* Owner);
  ~TPVTDataEditorForm() override;

  ui::TGroupBox* gbInputType;
  ui::TRadioButton* rbQuadraticInput;
  ui::TRadioButton* rbListInput;
  ui::TSpeedButton* btnDisplayQuadratic;
  ui::TSpeedButton* btnDisplayList;
  ui::TSpeedButton* btnBounds;
  ui::TPanel* pQuadraticInput;
  ui::TLabel* Label1;
  ui::TStringGrid* sgQuadratic;
  ui::TPanel* pListInput;
  ui::TToolBar* tbListInput;
  ui::TToolButton* tbAddPoint;
  ui::TToolButton* tbDeletePoint;
  ui::TToolButton* tbDuplicatePoint;
  ui::TStringGrid* sgList;
  ui::TPageControl* pcPlots;
  ui::TTabSheet* tsVsTemperature;
  ui::TTabSheet* tsVsPressure;
  ui::TTabSheet* ts3DView;
  // The density over pressure and temperature in an oblique view: the law
  // as a shaded surface over the range, the measured points as dots.
  ui::TPaintBox* chtDiagram;
  ui::TGroupBox* gbBoundaries;
  ui::TLabel* lb_Pressure;
  ui::TLabel* lb_Temperature;
  ui::TRxCalcEdit* edPMin;
  ui::TRxCalcEdit* edPMax;
  ui::TRxCalcEdit* edTMin;
  ui::TRxCalcEdit* edTMax;
  ui::TPanel* pBottom;
  ui::TButton* btnCancel;
  ui::TButton* btnOK;
  graphs::TZQVarGraphs* VsTemperaturePlot;
  graphs::TZQVarGraphs* VsPressurePlot;
  // The working copy.
  std::unique_ptr<TDensityPVTData> lcPVTData;

  void Init(const TDensityPVTData& aPVTData);
  void UpdateControlsEnabled();

  // 1 SI, 2 imperial, 3 the active unit of each dimension.
  int UnitSystem() const;
  TDensityPVTPointList* Points() const { return lcPVTData ? &lcPVTData->Points : nullptr; }
  bool ReadOnlyMode() const { return fReadOnlyMode; }
  void SetReadOnlyMode(bool Value) { fReadOnlyMode = Value; }
  bool Modified() const { return fModified; }
  void SetModified(bool Value);
  // Told every change of Modified. The fluid viewer runs the editor modally
  // and reads Modified afterwards: it leaves it empty on purpose.
  ui::TNotifyEvent OnModified;
  bool DisplayQuadraticPlot() const;
  void SetDisplayQuadraticPlot(bool Value);
  bool DisplayListPlot() const;
  void SetDisplayListPlot(bool Value);
  bool DisplayBoundsPanel() const;
  void SetDisplayBoundsPanel(bool Value);

  bool QuadraticCellEditable(int ACol, int ARow) const;
  bool ListCellEditable(int ACol, int ARow) const;
  void RefreshPlots(bool aFullView);
  // What the 3D view shows, in display units: the pressure and temperature
  // range (the law's bounds, widened to the measured points that are
  // shown), the law's densities on an N x N grid over it (row i pressure
  // step i, column j temperature step j; empty when the law is not shown)
  // and the shown points. Reason is the text the view shows instead when
  // there is nothing to draw (no range, or neither the law nor the points
  // shown); empty otherwise.
  struct TSurface {
    double PMin = 0, PMax = 0, TMin = 0, TMax = 0, DMin = 0, DMax = 0;
    std::vector<std::vector<double>> Density;
    struct TPoint3 {
      double P, T, D;
    };
    std::vector<TPoint3> Points;
    std::string Reason;
  };
  static constexpr int SurfaceSteps = 16;
  TSurface Surface() const;
  void chtDiagramPaint(TObject* Sender);
  // How often the plots were drawn (for the checks of what redraws).
  int PlotRefreshCount() const { return fPlotRefreshCount; }

  void FormResize(TObject* Sender);
  void rbInputTypeClick(TObject* Sender);
  void btnDisplayQuadraticClick(TObject* Sender);
  void btnDisplayListClick(TObject* Sender);
  void btnBoundsClick(TObject* Sender);
  void tbAddPointClick(TObject* Sender);
  void tbDeletePointClick(TObject* Sender);
  void tbDuplicatePointClick(TObject* Sender);
  void sgQuadraticDrawCell(TObject* Sender, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState State);
  void sgQuadraticSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void sgQuadraticExit(TObject* Sender);
  void sgQuadraticKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  bool sgQuadraticProcessActiveCell(bool aRefreshActiveRow);
  void sgListDrawCell(TObject* Sender, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState State);
  void sgListSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void sgListExit(TObject* Sender);
  void sgListKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  bool sgListProcessActiveCell(bool aRefreshActiveRow);
  void edBoundsExit(TObject* Sender);
  void edBoundsKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);

 private:
  bool fInitialization = false;
  bool fQuadraticInitialization = false;
  bool fListInitialization = false;
  bool fReadOnlyMode = false;
  bool fModified = false;
  bool fDestroying = false;
  int fQuadraticActiveCol = 0, fQuadraticActiveRow = 0;
  int fListActiveCol = 0, fListActiveRow = 0;
  int fPlotRefreshCount = 0;

  void AdjustColumnWidth();
  void FillQuadraticGrid();
  void FillListGrid();
  void FillListRow(int aRow);
  void FillBoundsPanel();
  void UpdateListToolButtons();
  void SelectCellSteps(ui::TStringGrid* Grid, int ACol, int ARow, bool& CanSelect);
  void DrawCell(ui::TStringGrid* Grid, int ACol, int ARow, ui::TRect Rect, bool InForce);
  // Display conversions.
  double PressureFromSI(double v) const;
  double PressureToSI(double v) const;
  double TemperatureFromSI(double v) const;
  double TemperatureToSI(double v) const;
  double DensityFromSI(double v) const;
  double CoefficientFromSI(int aColumn, double v) const;
  double CoefficientToSI(int aColumn, double v) const;
  double* CoefficientField(int aColumn) const;
  std::string UnitCaption(int Dimension, int SIUnit, int ImperialUnit) const;
};

// The global instance, made on first use and reused (none before).
TPVTDataEditorForm* PVTDataEditorForm();

// Makes the PVT window the fluid's editor of its density data.
void InstallPVTDataEditor();

// A number in the form's cells: general format, 6 significant digits.
std::string FluidCellText(double Value);

}  // namespace zq::modules::drillstring
