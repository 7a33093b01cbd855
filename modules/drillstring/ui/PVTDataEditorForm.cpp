/*
 * Edits a copy of a fluid's density data, given either as six coefficients of a quadratic law or
 * as a list of points, and plots both. lcPVTData holds the values in SI units; the grids, edits
 * and plots convert through the options' unit system whenever they show or read a number. Init
 * copies the caller's data in and fills the controls. Leaving a cell or a bound, or pressing Enter
 * in it, parses the text back into lcPVTData, marks it modified and redraws the plots. The hook
 * installed at the end copies lcPVTData back only on OK, so Cancel drops the edits.
 */
#include "modules/drillstring/ui/PVTDataEditorForm.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/units/Units.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::modules::drillstring {

namespace {

// Dimension, SI and imperial unit of the form's quantities.
constexpr int kPressureDim = 14, kPressureSI = 62, kPressureIM = 1021;
constexpr int kDensityDim = 15, kDensitySI = 71, kDensityIM = 1032;
constexpr int kTemperatureDim = 25, kTemperatureSI = 192, kTemperatureIM = 1151;
// Used for columns 1 to 5. Column 0 is a plain density and takes kDensityDim instead, which is why
// its unit numbers below equal kDensitySI and kDensityIM.
constexpr int kCoefficientDim = 51;
// Columns 0 .. 5: A1, B1, C1, A2, B2, C2.
constexpr int kCoefficientSI[6] = {71, 425, 426, 427, 428, 429};
// The unit arrays, the names and the field list in CoefficientField share one column order; a
// change to one must be made in all of them.
constexpr int kCoefficientIM[6] = {1032, 1394, 1395, 1396, 1397, 1398};
const char* const kCoefficientNames[6] = {"A1, ", "B1, ", "C1, ", "A2, ", "B2, ", "C2, "};

// The form constructed last, or null. The constructor sets it and the destructor clears it, so
// that the hook can use an existing form again instead of making a second one.
TPVTDataEditorForm* gForm = nullptr;

}  // namespace

// Formats a value both for filling a cell and for testing whether a cell was touched. The commit
// methods compare the cell's text with this result, so both uses must keep the same number of
// digits.
std::string FluidCellText(double Value) { return FloatToStrF(Value, ffGeneral, 6, 4); }

TPVTDataEditorForm* PVTDataEditorForm() { return gForm; }

TPVTDataEditorForm::TPVTDataEditorForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  using namespace fluidui;
  SetName("PVTDataEditorForm");
  SetCaption("PVT Settings");
  Position = ui::poMainFormCenter;
  SetClientSize(760, 560);

  pBottom = Make<ui::TPanel>(this, this, "pBottom", 0, 520, 760, 40);
  pBottom->SetAlign(ui::alBottom);
  btnOK = Make<ui::TButton>(this, pBottom, "btnOK", 590, 7, 75, 26);
  btnOK->SetCaption(base::LocalisedStrings(170192));
  btnOK->ModalResult = ui::mrOk;
  // Enter commits the cell or bound being edited, so it must not press OK at the same time.
  btnOK->Default = false;
  btnCancel = Make<ui::TButton>(this, pBottom, "btnCancel", 675, 7, 75, 26);
  btnCancel->SetCaption(base::LocalisedStrings(170193));
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->Cancel = true;

  gbInputType = Make<ui::TGroupBox>(this, this, "gbInputType", 0, 0, 760, 48);
  gbInputType->SetAlign(ui::alTop);
  gbInputType->SetCaption("Description Type");
  rbQuadraticInput = Make<ui::TRadioButton>(this, gbInputType, "rbQuadraticInput", 12, 20, 100, 20);
  rbQuadraticInput->SetCaption("Quadratic");
  // The tags 0 and 1 are what rbInputTypeClick reads to tell the two kinds of input apart.
  rbQuadraticInput->Tag = 0;
  rbQuadraticInput->OnClick = [this](TObject* s) { rbInputTypeClick(s); };
  rbListInput = Make<ui::TRadioButton>(this, gbInputType, "rbListInput", 120, 20, 100, 20);
  rbListInput->SetCaption("List");
  rbListInput->Tag = 1;
  rbListInput->OnClick = [this](TObject* s) { rbInputTypeClick(s); };
  btnDisplayQuadratic = MakeToggle(this, gbInputType, "btnDisplayQuadratic", "Quadratic law plot", 1, 240, 16);
  btnDisplayQuadratic->OnClick = [this](TObject* s) { btnDisplayQuadraticClick(s); };
  btnDisplayList = MakeToggle(this, gbInputType, "btnDisplayList", "Points plot", 2, 268, 16);
  btnDisplayList->OnClick = [this](TObject* s) { btnDisplayListClick(s); };
  btnBounds = MakeToggle(this, gbInputType, "btnBounds", "Bounds", 3, 728, 16);
  btnBounds->OnClick = [this](TObject* s) { btnBoundsClick(s); };

  pQuadraticInput = Make<ui::TPanel>(this, this, "pQuadraticInput", 0, 48, 760, 84);
  pQuadraticInput->SetAlign(ui::alTop);
  Label1 = Make<ui::TLabel>(this, pQuadraticInput, "Label1", 0, 0, 760, 20);
  Label1->SetAutoSize(false);
  Label1->SetAlign(ui::alTop);
  Label1->SetCaption("  Density(P,T) = (A1 + A2*T) + (B1 + B2*T)*P + (C1 + C2*T)*P*P");
  Label1->Transparent = false;
  Label1->SetColor(ui::TColor(0xF0CAA6));  // sky blue
  sgQuadratic = Make<ui::TStringGrid>(this, pQuadraticInput, "sgQuadratic", 0, 20, 760, 64);
  sgQuadratic->SetAlign(ui::alClient);
  sgQuadratic->SetColCount(6);
  sgQuadratic->SetRowCount(2);
  sgQuadratic->SetFixedCols(0);
  sgQuadratic->SetFixedRows(0);
  sgQuadratic->SetDefaultColWidth(100);
  sgQuadratic->OnDrawCell = [this](TObject* s, int c, int r, ui::TRect R, ui::TGridDrawState st) {
    sgQuadraticDrawCell(s, c, r, R, st);
  };
  sgQuadratic->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sgQuadraticSelectCell(s, c, r, can); };
  sgQuadratic->OnExit = [this](TObject* s) { sgQuadraticExit(s); };
  sgQuadratic->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { sgQuadraticKeyDown(s, k, sh); };

  gbBoundaries = Make<ui::TGroupBox>(this, this, "gbBoundaries", 0, 420, 760, 100);
  gbBoundaries->SetAlign(ui::alBottom);
  gbBoundaries->SetCaption("Области определения параметров");
  auto* lMin = Make<ui::TLabel>(this, gbBoundaries, "lbMin", 200, 18, 60, 16);
  lMin->SetCaption("Мин.");
  auto* lMax = Make<ui::TLabel>(this, gbBoundaries, "lbMax", 340, 18, 60, 16);
  lMax->SetCaption("Макс.");
  lb_Pressure = Make<ui::TLabel>(this, gbBoundaries, "lb_Pressure", 12, 40, 180, 16);
  lb_Temperature = Make<ui::TLabel>(this, gbBoundaries, "lb_Temperature", 12, 68, 180, 16);
  edPMin = MakeCalcEdit(this, gbBoundaries, "edPMin", 0, 200, 36);
  edPMax = MakeCalcEdit(this, gbBoundaries, "edPMax", 1, 340, 36);
  edTMin = MakeCalcEdit(this, gbBoundaries, "edTMin", 2, 200, 64);
  edTMax = MakeCalcEdit(this, gbBoundaries, "edTMax", 3, 340, 64);
  // The four edits share their handlers; edBoundsExit finds the bound that is meant from the
  // sender's tag.
  for (ui::TRxCalcEdit* e : {edPMin, edPMax, edTMin, edTMax}) {
    e->OnExit = [this](TObject* s) { edBoundsExit(s); };
    e->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { edBoundsKeyDown(s, k, sh); };
  }

  pListInput = Make<ui::TPanel>(this, this, "pListInput", 0, 132, 760, 288);
  pListInput->SetAlign(ui::alClient);
  tbListInput = Make<ui::TToolBar>(this, pListInput, "tbListInput", 0, 0, 760, 26);
  tbListInput->SetAlign(ui::alTop);
  tbAddPoint = tbListInput->AddToolButton("tbAddPoint", "Add point");
  tbAddPoint->SetIconName("list-add");
  tbAddPoint->OnClick = [this](TObject* s) { tbAddPointClick(s); };
  tbDeletePoint = tbListInput->AddToolButton("tbDeletePoint", "Delete point");
  tbDeletePoint->SetIconName("list-remove");
  tbDeletePoint->OnClick = [this](TObject* s) { tbDeletePointClick(s); };
  tbDuplicatePoint = tbListInput->AddToolButton("tbDuplicatePoint", "Duplicate point");
  tbDuplicatePoint->SetIconName("edit-copy");
  tbDuplicatePoint->OnClick = [this](TObject* s) { tbDuplicatePointClick(s); };
  sgList = Make<ui::TStringGrid>(this, pListInput, "sgList", 0, 26, 300, 262);
  sgList->SetAlign(ui::alLeft);
  sgList->SetColCount(4);
  sgList->SetRowCount(2);
  sgList->SetFixedCols(1);
  sgList->SetFixedRows(1);
  sgList->OnDrawCell = [this](TObject* s, int c, int r, ui::TRect R, ui::TGridDrawState st) {
    sgListDrawCell(s, c, r, R, st);
  };
  sgList->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sgListSelectCell(s, c, r, can); };
  sgList->OnExit = [this](TObject* s) { sgListExit(s); };
  sgList->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { sgListKeyDown(s, k, sh); };
  auto* splitter = Make<ui::TSplitter>(this, pListInput, "Splitter1", 300, 26, 4, 262);
  splitter->SetAlign(ui::alLeft);
  pcPlots = Make<ui::TPageControl>(this, pListInput, "pcPlots", 304, 26, 456, 262);
  pcPlots->SetAlign(ui::alClient);
  tsVsTemperature = pcPlots->AddPage("vs. Temperature");
  tsVsPressure = pcPlots->AddPage("vs. Pressure");
  ts3DView = pcPlots->AddPage("3D View");
  chtDiagram = Make<ui::TPaintBox>(this, ts3DView, "chtDiagram", 0, 0, 440, 230);
  chtDiagram->SetAlign(ui::alClient);
  chtDiagram->OnPaint = [this](TObject* s) { chtDiagramPaint(s); };
  pcPlots->SetActivePage(tsVsTemperature);

  // 1. The working copy, without a fluid.
  lcPVTData = std::make_unique<TDensityPVTData>(nullptr);
  // 2. The coefficient columns.
  AdjustColumnWidth();
  OnResize = [this](TObject* s) { FormResize(s); };
  // 3, 4. The plots, their labels in the units of this moment.
  const std::string density =
      base::LocalisedStrings(190020) + ", " + UnitCaption(kDensityDim, kDensitySI, kDensityIM);
  VsPressurePlot = MakePlot(this, tsVsPressure,
                            "Pressure, " + UnitCaption(kPressureDim, kPressureSI, kPressureIM), density);
  VsTemperaturePlot =
      MakePlot(this, tsVsTemperature,
               base::LocalisedStrings(183026) + ", " + UnitCaption(kTemperatureDim, kTemperatureSI, kTemperatureIM),
               density);
  gForm = this;
}

TPVTDataEditorForm::~TPVTDataEditorForm() {
  // Controls may still report a loss of focus while the form is torn down; the exit handlers test
  // this flag and then leave the data alone.
  fDestroying = true;
  // Cleared only if it points to this form, so that destroying an older form does not hide a newer
  // one.
  if (gForm == this) gForm = nullptr;
}

// Read from the options at each call instead of being stored, so the next conversion follows a
// changed unit system at once.
int TPVTDataEditorForm::UnitSystem() const { return fluidui::Options().UnitSystem; }

std::string TPVTDataEditorForm::UnitCaption(int Dimension, int SIUnit, int ImperialUnit) const {
  return GetUnitCaption(UnitSystem(), Dimension, SIUnit, ImperialUnit, nullptr);
}

double TPVTDataEditorForm::PressureFromSI(double v) const {
  return v * GetSIToUnitFactor(UnitSystem(), kPressureDim, kPressureSI, kPressureIM, nullptr);
}
double TPVTDataEditorForm::PressureToSI(double v) const {
  return v * GetUnitToSIFactor(UnitSystem(), kPressureDim, kPressureSI, kPressureIM, nullptr);
}
// Temperature scales can differ in their zero point as well as in their step, so a bare factor as
// used for pressure and density is not enough here.
double TPVTDataEditorForm::TemperatureFromSI(double v) const {
  return ConvertFromSI(v, UnitSystem(), kTemperatureDim, kTemperatureSI, kTemperatureIM, nullptr);
}
double TPVTDataEditorForm::TemperatureToSI(double v) const {
  return ConvertToSI(v, UnitSystem(), kTemperatureDim, kTemperatureSI, kTemperatureIM, nullptr);
}
double TPVTDataEditorForm::DensityFromSI(double v) const {
  return v * GetSIToUnitFactor(UnitSystem(), kDensityDim, kDensitySI, kDensityIM, nullptr);
}
// The column is used as an array index without a check, so c must be 0 to 5.
double TPVTDataEditorForm::CoefficientFromSI(int c, double v) const {
  const int dim = c == 0 ? kDensityDim : kCoefficientDim;
  return v * GetSIToUnitFactor(UnitSystem(), dim, kCoefficientSI[c], kCoefficientIM[c], nullptr);
}
double TPVTDataEditorForm::CoefficientToSI(int c, double v) const {
  const int dim = c == 0 ? kDensityDim : kCoefficientDim;
  return v * GetUnitToSIFactor(UnitSystem(), dim, kCoefficientSI[c], kCoefficientIM[c], nullptr);
}

// The pointer leads into lcPVTData, so writing through it changes the working copy although the
// method is const. Columns outside 0 to 5 give null; callers that dereference the result at once
// must have checked the column before.
double* TPVTDataEditorForm::CoefficientField(int c) const {
  TDensityPVTData& d = *lcPVTData;
  double* fields[6] = {&d.D_A1, &d.D_B1, &d.D_C1, &d.D_A2, &d.D_B2, &d.D_C2};
  return c >= 0 && c < 6 ? fields[c] : nullptr;
}

// OnModified is called each time, even when the flag already had this value.
void TPVTDataEditorForm::SetModified(bool Value) {
  fModified = Value;
  if (OnModified) OnModified(this);
}

bool TPVTDataEditorForm::DisplayQuadraticPlot() const { return fluidui::Options().PVT_DisplayQuadraticPlot; }
bool TPVTDataEditorForm::DisplayListPlot() const { return fluidui::Options().PVT_DisplayListPlot; }
bool TPVTDataEditorForm::DisplayBoundsPanel() const { return fluidui::Options().PVT_DisplayBoundsPanel; }

// Keeps the button, the option and the plots in step. The option must be set before RefreshPlots,
// which reads it to decide whether the curve is filled and shown.
void TPVTDataEditorForm::SetDisplayQuadraticPlot(bool Value) {
  btnDisplayQuadratic->SetDown(Value);
  fluidui::Options().PVT_DisplayQuadraticPlot = Value;
  RefreshPlots(true);
}

void TPVTDataEditorForm::SetDisplayListPlot(bool Value) {
  btnDisplayList->SetDown(Value);
  fluidui::Options().PVT_DisplayListPlot = Value;
  RefreshPlots(true);
}

// The state lives in the shared options rather than in the form, so a later Init shows or hides
// the panel as it was left.
void TPVTDataEditorForm::SetDisplayBoundsPanel(bool Value) {
  btnBounds->SetDown(Value);
  fluidui::Options().PVT_DisplayBoundsPanel = Value;
  gbBoundaries->SetVisible(Value);
}

void TPVTDataEditorForm::AdjustColumnWidth() {
  // With a grid 760 wide and 6 columns this gives (760 - 6) / 6 - 5 = 120; the amounts taken off
  // leave room for lines and frame.
  sgQuadratic->SetDefaultColWidth((sgQuadratic->Width() - 6) / sgQuadratic->ColCount() - 5);
}

void TPVTDataEditorForm::FormResize(TObject*) { AdjustColumnWidth(); }

// Loads the data of one editing session. The working copy is assigned first, because everything
// after it reads lcPVTData. fInitialization keeps rbInputTypeClick from treating the radio buttons
// set here as a choice of the user.
void TPVTDataEditorForm::Init(const TDensityPVTData& aPVTData) {
  fInitialization = true;
  lcPVTData->Assign(aPVTData);
  rbQuadraticInput->SetChecked(lcPVTData->InputType == ditQuadratic);
  rbListInput->SetChecked(lcPVTData->InputType == ditList);
  // Each session starts with both curves shown, whatever the options held before.
  SetDisplayListPlot(true);
  SetDisplayQuadraticPlot(true);
  FillQuadraticGrid();
  FillListGrid();
  RefreshPlots(true);
  FillBoundsPanel();
  UpdateControlsEnabled();
  fInitialization = false;
}

// The toolbar and the list grid are disabled one by one instead of through pListInput, because
// that panel also holds the plots, which must stay usable for both kinds of input. Read-only mode
// plays no part here; the two CellEditable methods handle it.
void TPVTDataEditorForm::UpdateControlsEnabled() {
  sgQuadratic->Repaint();
  sgList->Repaint();
  const bool quadratic = lcPVTData->InputType == ditQuadratic;
  fluidui::SetControlTreeEnabled(pQuadraticInput, quadratic);
  fluidui::SetControlTreeEnabled(tbListInput, !quadratic);
  sgList->SetEnabled(!quadratic);
}

void TPVTDataEditorForm::FillQuadraticGrid() {
  // While this is set, sgQuadraticProcessActiveCell does nothing, so a half-filled grid is not
  // read back as user input.
  fQuadraticInitialization = true;
  for (int c = 0; c < 6; ++c) {
    const int dim = c == 0 ? kDensityDim : kCoefficientDim;
    fluidui::SetCellText(sgQuadratic, c, 0, kCoefficientNames[c] + UnitCaption(dim, kCoefficientSI[c], kCoefficientIM[c]));
    fluidui::SetCellText(sgQuadratic, c, 1, FluidCellText(CoefficientFromSI(c, *CoefficientField(c))));
  }
  fQuadraticInitialization = false;
}

// Grid row r shows point r - 1. The caller must have given the grid enough rows and pass r from 1
// to the number of points.
void TPVTDataEditorForm::FillListRow(int r) {
  const TDensityPVTPoint& p = *lcPVTData->Points[r - 1];
  fluidui::SetCellText(sgList, 0, r, std::to_string(r));
  fluidui::SetCellText(sgList, 1, r, FluidCellText(TemperatureFromSI(p.Temperature)));
  fluidui::SetCellText(sgList, 2, r, FluidCellText(PressureFromSI(p.Pressure)));
  fluidui::SetCellText(sgList, 3, r, FluidCellText(DensityFromSI(p.Density)));
}

void TPVTDataEditorForm::FillListGrid() {
  fListInitialization = true;
  fluidui::SetCellText(sgList, 0, 0, "#");
  fluidui::SetCellText(sgList, 1, 0,
                   base::LocalisedStrings(183026) + ", " +
                       UnitCaption(kTemperatureDim, kTemperatureSI, kTemperatureIM));
  fluidui::SetCellText(sgList, 2, 0, "Pressure, " + UnitCaption(kPressureDim, kPressureSI, kPressureIM));
  fluidui::SetCellText(sgList, 3, 0, base::LocalisedStrings(190020) + ", " + UnitCaption(kDensityDim, kDensitySI, kDensityIM));
  const int n = lcPVTData->Points.Count();
  sgList->SetRowCount(n + 1);
  // The row count is set before this loop, so each point has its row when it is written.
  for (int r = 1; r <= n; ++r) FillListRow(r);
  fluidui::FitGridColumnsToText(sgList);
  fluidui::WidenGridToColumns(sgList);
  fListInitialization = false;
}

void TPVTDataEditorForm::FillBoundsPanel() {
  lb_Pressure->SetCaption("Pressure, " + UnitCaption(kPressureDim, kPressureSI, kPressureIM));
  edPMin->SetValue(PressureFromSI(lcPVTData->PMin));
  edPMax->SetValue(PressureFromSI(lcPVTData->PMax));
  lb_Temperature->SetCaption(base::LocalisedStrings(183026) + ", " +
                             UnitCaption(kTemperatureDim, kTemperatureSI, kTemperatureIM));
  edTMin->SetValue(TemperatureFromSI(lcPVTData->TMin));
  edTMax->SetValue(TemperatureFromSI(lcPVTData->TMax));
  // Applies the stored option again, so that the button and the panel's visibility agree with it.
  SetDisplayBoundsPanel(DisplayBoundsPanel());
}

// Fills both plots from the working copy. aFullView resets the visible range; commits from the
// grids pass false, so that a zoomed view stays where it is while values are edited.
void TPVTDataEditorForm::RefreshPlots(bool aFullView) {
  if (!lcPVTData) return;
  ++fPlotRefreshCount;
  const TDensityPVTData& d = *lcPVTData;
  for (int w = 0; w < 2; ++w) {
    const bool vsPressure = w == 0;
    graphs::TZQVarGraphs* g = vsPressure ? VsPressurePlot : VsTemperaturePlot;
    g->BeginUpdate();
    // Curve 0 is the law and curve 1 the points, in both plots; EnsureCurve is asked for the same
    // two numbers on each refresh.
    graphs::TCustomGraphVar* law = fluidui::EnsureCurve(g, 0);
    graphs::TCustomGraphVar* points = fluidui::EnsureCurve(g, 1);
    law->SetLineWidth(2);
    law->SetColor(ui::clBlue);
    points->SetMarkedLine(true);
    points->SetMarkerIndex(3);
    points->SetMarkerSize(5);
    points->SetColor(ui::clRed);
    // A hidden curve keeps its old values. That does no harm, since the setter that switches it on
    // sets the option first and then comes through here again.
    if (DisplayQuadraticPlot()) {
      law->ClearArrays();
      std::vector<float> x, y;
      x.reserve(1000);
      y.reserve(1000);
      for (int i = 0; i < 1000; ++i) {
        if (vsPressure) {
          // 1000 samples make 999 steps, so i = 0 gives PMin and i = 999 gives PMax. The curve is
          // the law at temperature 0 in SI units; the other plot holds pressure at 0 in the same
          // way.
          const float P = float(d.PMin + (d.PMax - d.PMin) / 999 * i);
          x.push_back(float(PressureFromSI(P)));
          y.push_back(float(DensityFromSI(float(d.Density(P, 0)))));
        } else {
          const float T = float(d.TMin + (d.TMax - d.TMin) / 999 * i);
          x.push_back(float(TemperatureFromSI(T)));
          y.push_back(float(DensityFromSI(float(d.Density(0, T)))));
        }
      }
      law->AddValuesFromArray(x, y);
    }
    law->SetVisible(DisplayQuadraticPlot());
    if (DisplayListPlot()) {
      points->ClearArrays();
      std::vector<float> x, y;
      for (int i = 0; i < d.Points.Count(); ++i) {
        const TDensityPVTPoint& p = *d.Points[i];
        // Only one of the two coordinates is plotted, so points that differ just in the other one
        // share the same place on the axis.
        x.push_back(float(vsPressure ? PressureFromSI(p.Pressure) : TemperatureFromSI(p.Temperature)));
        y.push_back(float(DensityFromSI(p.Density)));
      }
      points->AddValuesFromArray(x, y);
    }
    points->SetVisible(DisplayListPlot());
    if (aFullView) g->SetFullView(false);
    g->EndUpDate();
  }
  // The 3D view stores nothing: its paint handler calls Surface again, so marking it for repaint
  // is enough.
  chtDiagram->Invalidate();
}

// Collects what the 3D view draws, in display units. Either Reason says why there is nothing to
// draw, or the ranges are filled in along with the law's densities, the points, or both, depending
// on which are switched on. The painter must look at Reason before it uses the ranges.
TPVTDataEditorForm::TSurface TPVTDataEditorForm::Surface() const {
  TSurface r;
  if (!lcPVTData) return r;
  const TDensityPVTData& d = *lcPVTData;
  const bool law = DisplayQuadraticPlot(), points = DisplayListPlot();
  if (!law && !points) {
    r.Reason = "Neither the law nor the points are switched on.";
    return r;
  }
  // The range in SI: the law's bounds when they make one, widened to the
  // points that are shown.
  bool havePT = false;
  double p0 = 0, p1 = 0, t0 = 0, t1 = 0;
  // The first call sets both ends of both ranges; starting from 0 instead would pull the origin
  // into the range.
  auto widen = [&](double P, double T) {
    if (!havePT) {
      p0 = p1 = P;
      t0 = t1 = T;
      havePT = true;
      return;
    }
    p0 = std::min(p0, P), p1 = std::max(p1, P), t0 = std::min(t0, T), t1 = std::max(t1, T);
  };
  if (law && d.PMax > d.PMin && d.TMax > d.TMin) {
    widen(d.PMin, d.TMin);
    widen(d.PMax, d.TMax);
  }
  if (points)
    for (int i = 0; i < d.Points.Count(); ++i) widen(d.Points[i]->Pressure, d.Points[i]->Temperature);
  // Written as a negated "greater than" so that a NaN is refused too. Both ranges need some width:
  // two points at different pressures but the same temperature are not enough on their own, and
  // the painter would otherwise divide by zero.
  if (!havePT || !(p1 > p0) || !(t1 > t0)) {
    r.Reason = "No range to draw: set the bounds of the law, or two points apart.";
    return r;
  }
  r.PMin = PressureFromSI(p0), r.PMax = PressureFromSI(p1);
  r.TMin = TemperatureFromSI(t0), r.TMax = TemperatureFromSI(t1);
  bool haveD = false;
  auto widenD = [&](double D) {
    r.DMin = haveD ? std::min(r.DMin, D) : D;
    r.DMax = haveD ? std::max(r.DMax, D) : D;
    haveD = true;
  };
  if (law) {
    // SurfaceSteps cells need one more node than that in each direction. The first index runs
    // along pressure, the second along temperature.
    r.Density.assign(SurfaceSteps + 1, std::vector<double>(SurfaceSteps + 1, 0.0));
    for (int i = 0; i <= SurfaceSteps; ++i)
      for (int j = 0; j <= SurfaceSteps; ++j) {
        // The nodes are spaced evenly in SI because Density takes SI values; only its result is
        // converted. Where points have widened the range, the law is also evaluated outside its
        // own bounds.
        const double P = p0 + (p1 - p0) * i / SurfaceSteps, T = t0 + (t1 - t0) * j / SurfaceSteps;
        widenD(r.Density[size_t(i)][size_t(j)] = DensityFromSI(d.Density(P, T)));
      }
  }
  if (points)
    for (int i = 0; i < d.Points.Count(); ++i) {
      const TDensityPVTPoint& q = *d.Points[i];
      r.Points.push_back({PressureFromSI(q.Pressure), TemperatureFromSI(q.Temperature), DensityFromSI(q.Density)});
      // The points count towards the density range as well, so one lying above or below the
      // surface still fits into the box.
      widenD(r.Points.back().D);
    }
  return r;
}

void TPVTDataEditorForm::chtDiagramPaint(TObject*) {
  ui::TCanvas& c = chtDiagram->Canvas();
  const int w = chtDiagram->Width(), h = chtDiagram->Height();
  c.Brush.Color = ui::clWhite;
  c.Brush.Style = ui::bsSolid;
  c.FillRect(ui::TRect{0, 0, w, h});
  const TSurface s = Surface();
  c.Font.SetColor(ui::clBlack);
  if (!s.Reason.empty()) {
    c.Brush.Style = ui::bsClear;
    const int tw = c.TextWidth(s.Reason);
    // Centred, but never starting left of 4, so a text wider than the box keeps its beginning
    // visible.
    c.TextOut(std::max(4, (w - tw) / 2), h / 2 - c.TextHeight(s.Reason) / 2, s.Reason);
    return;
  }
  // A flat density range is drawn as a level surface in the middle.
  double d0 = s.DMin, d1 = s.DMax;
  // Keeps the density range from having no width. With both ends at 1000, half is 50 and the range
  // becomes 950 to 1050, which puts the surface at height 0.5; with both ends at 0, half is 1.
  if (!(d1 - d0 > 1e-9 * std::max(std::fabs(d0), std::fabs(d1)))) {
    const double half = std::max(std::fabs(d0) * 0.05, 1.0);
    d0 -= half, d1 += half;
  }
  // Maps a to 0 and b to 1, so a and b must differ. Surface ensures this for pressure and
  // temperature, and the widening above for density.
  auto unit = [](double x, double a, double b) { return (x - a) / (b - a); };
  const int n = SurfaceSteps;
  const auto z = [&](int i, int j) { return unit(s.Density[size_t(i)][size_t(j)], d0, d1); };
  // Unit box coordinates: one axis runs to the right and towards the
  // viewer (t), the other to the right and away (a), density up. Pressure
  // runs away when the surface then shows more of itself (rising along the
  // axis that runs away, falling along the one that comes near).
  bool pressureAway = false;
  if (!s.Density.empty()) {
    // Each sum is the height of the two corners at one end of an axis minus that of the two at the
    // other. If the surface is 1 at both high-pressure corners and 0 elsewhere, alongP is 2 and
    // alongT is 0, so pressure runs away from the viewer.
    const double alongP = z(n, 0) + z(n, n) - z(0, 0) - z(0, n), alongT = z(0, n) + z(n, n) - z(0, 0) - z(n, 0);
    pressureAway = alongP - alongT > 0;
  }
  auto project = [](double t, double a, double h) {
    // Screen y grows downwards, so height is subtracted. The corner (1, 1, 1) lands at x = 1.10
    // and y = 0.34 - 0.30 - 0.62 = -0.58.
    return std::pair<double, double>{0.68 * t + 0.42 * a, 0.34 * t - 0.30 * a - 0.62 * h};
  };
  // The outermost values of project with 0.02 to spare: x runs from 0 to 1.10, y from -0.92 at (0,
  // 1, 1) to 0.34 at (1, 0, 0). New factors in project need new limits here.
  const double left = -0.02, right = 1.12, top = -0.30 - 0.62 - 0.02, bottom = 0.36;
  const int margin = std::max(c.TextHeight("0") * 2 + 8, 24);
  // One scale for both directions keeps the box's proportions; the smaller one is taken so that
  // the drawing fits both ways. The margins leave room for the axis names.
  const double scale = std::min((w - 2.5 * margin) / (right - left), (h - 2.0 * margin) / (bottom - top));
  // A paint box smaller than its margins gives a scale of zero or less, so only the white
  // background is painted.
  if (scale <= 0) return;
  // Centred across, with a margin's room on the right for the far name.
  const double x0 = std::max(1.5 * margin, (w - (right - left) * scale) / 2 - margin);
  auto atTA = [&](double t, double a, double h) {
    const auto [x, y] = project(t, a, h);
    return ui::TPoint{int(std::lround(x0 + (x - left) * scale)), int(std::lround(margin + (y - top) * scale))};
  };
  // u pressure, v temperature.
  auto at = [&](double u, double v, double h) { return pressureAway ? atTA(v, u, h) : atTA(u, v, h); };
  // The box's floor and its back edges.
  c.Pen.Color = ui::clGray;
  c.Pen.Width = 1;
  c.Brush.Style = ui::bsClear;
  c.Polygon({atTA(0, 0, 0), atTA(1, 0, 0), atTA(1, 1, 0), atTA(0, 1, 0)});
  // The upright at (1, 0), the corner nearest the viewer, is left out because it would stand in
  // front of the surface.
  for (const auto& [t, a] : {std::pair{0, 1}, {1, 1}, {0, 0}}) {
    c.MoveTo(atTA(t, a, 0).X, atTA(t, a, 0).Y);
    c.LineTo(atTA(t, a, 1).X, atTA(t, a, 1).Y);
  }
  // The law's surface, far cells first (the far end of the axis that runs
  // away, the near one's start); each cell shaded by its density.
  if (!s.Density.empty())
    for (int far = n - 1; far >= 0; --far)
      for (int near = 0; near < n; ++near) {
        // The loops run by distance from the viewer, so near cells are painted over far ones.
        // Which data index that is depends on the axis that runs away: pressure takes far when
        // pressureAway is set, otherwise temperature does.
        const int i = pressureAway ? far : near, j = pressureAway ? near : far;
        const double mean = (z(i, j) + z(i + 1, j) + z(i, j + 1) + z(i + 1, j + 1)) / 4;
        const int k = int(std::lround(std::clamp(mean, 0.0, 1.0) * 255));
        c.Brush.Style = ui::bsSolid;
        // Low densities blue, high ones orange.
        c.Brush.Color = ui::RGBColor(70 + k * 7 / 10, 120 + k / 4, 250 - k * 6 / 10);
        c.Pen.Color = ui::RGBColor(50 + k / 2, 80 + k / 5, 170 - k / 2);
        const double u0 = double(i) / n, u1 = double(i + 1) / n, v0 = double(j) / n, v1 = double(j + 1) / n;
        // The corners are listed going round the cell; in another order the outline would cross
        // itself.
        c.Polygon({at(u0, v0, z(i, j)), at(u1, v0, z(i + 1, j)), at(u1, v1, z(i + 1, j + 1)), at(u0, v1, z(i, j + 1))});
      }
  // The measured points, with a drop line to the floor.
  for (const TSurface::TPoint3& q : s.Points) {
    // The points come from Surface in display units already, as do the limits, so nothing is
    // converted here. They are drawn after the surface and so stay visible even when they lie
    // beneath it.
    const double u = unit(q.P, s.PMin, s.PMax), v = unit(q.T, s.TMin, s.TMax), z = unit(q.D, d0, d1);
    const ui::TPoint top3 = at(u, v, z), floor = at(u, v, 0);
    c.Pen.Color = ui::clRed;
    c.MoveTo(floor.X, floor.Y);
    c.LineTo(top3.X, top3.Y);
    c.Brush.Style = ui::bsSolid;
    c.Brush.Color = ui::clRed;
    c.Ellipse(top3.X - 4, top3.Y - 4, top3.X + 5, top3.Y + 5);
  }
  // The axes' names and ranges.
  c.Brush.Style = ui::bsClear;
  c.Font.SetColor(ui::clBlack);
  const std::string pUnit = UnitCaption(kPressureDim, kPressureSI, kPressureIM);
  const std::string tUnit = UnitCaption(kTemperatureDim, kTemperatureSI, kTemperatureIM);
  const std::string dUnit = UnitCaption(kDensityDim, kDensitySI, kDensityIM);
  const int th = c.TextHeight("0");
  auto text = [&](ui::TPoint p, const std::string& t, int dx, int dy) { c.TextOut(p.X + dx, p.Y + dy, t); };
  // Each axis is named at the middle of the floor's front edge along it:
  // the near one below, the far one right of it.
  const std::string pName = "P, " + pUnit + ": " + FluidCellText(s.PMin) + " .. " + FluidCellText(s.PMax);
  const std::string tName = "T, " + tUnit + ": " + FluidCellText(s.TMin) + " .. " + FluidCellText(s.TMax);
  const std::string& nearName = pressureAway ? tName : pName;
  const std::string& farName = pressureAway ? pName : tName;
  const ui::TPoint nearMid = atTA(0.5, 0, 0), farMid = atTA(1, 0.5, 0), z1 = atTA(0, 0, 1);
  text(nearMid, nearName, -c.TextWidth(nearName) / 2, th / 2 + 4);
  // Normally 8 to the right of the edge, but moved left when the name would run out of the box:
  // with w = 440, farMid.X = 400 and a text 100 wide, the offset is -62 and the text starts at
  // 338.
  text(farMid, farName, std::min(8, w - farMid.X - c.TextWidth(farName) - 2), 0);
  const std::string dName = base::LocalisedStrings(190020) + ", " + dUnit + ": " + FluidCellText(d0) + " .. " +
                            FluidCellText(d1);
  // Centred on the upright, except that the offset is limited so that the text does not start left
  // of x = 2.
  text(z1, dName, -std::min(z1.X - 2, c.TextWidth(dName) / 2), -th - 4);
}

// The toggles turn the stored option round, not the button's own state; the setter then brings the
// button into line with it.
void TPVTDataEditorForm::btnDisplayQuadraticClick(TObject*) { SetDisplayQuadraticPlot(!DisplayQuadraticPlot()); }
void TPVTDataEditorForm::btnDisplayListClick(TObject*) { SetDisplayListPlot(!DisplayListPlot()); }
void TPVTDataEditorForm::btnBoundsClick(TObject*) { SetDisplayBoundsPanel(!DisplayBoundsPanel()); }

void TPVTDataEditorForm::rbInputTypeClick(TObject* Sender) {
  if (fInitialization) return;
  auto* b = dynamic_cast<ui::TControl*>(Sender);
  if (!b) return;
  // Only the kind of input changes. The coefficients and the points both stay in the working copy,
  // so switching back brings the earlier entries up again.
  lcPVTData->InputType = b->Tag == 1 ? ditList : ditQuadratic;
  UpdateControlsEnabled();
  if (lcPVTData->InputType == ditQuadratic)
    SetDisplayQuadraticPlot(true);
  else
    SetDisplayListPlot(true);
}

// Row 0 holds the names, row 1 the values. The cells can be edited only while the quadratic law is
// the input in force.
bool TPVTDataEditorForm::QuadraticCellEditable(int, int ARow) const {
  return !fReadOnlyMode && lcPVTData->InputType == ditQuadratic && ARow == 1;
}

// Column 0 holds the point's number. The upper limit on the row matters because
// sgListProcessActiveCell uses it as an index into the points.
bool TPVTDataEditorForm::ListCellEditable(int ACol, int ARow) const {
  return !fReadOnlyMode && lcPVTData->InputType == ditList && ACol > 0 && ARow > 0 &&
         ARow <= lcPVTData->Points.Count();
}

// Commits the active coefficient cell. False is returned only when the text cannot be read as a
// number, and SelectCellSteps then refuses the selection; having nothing to commit counts as
// success.
bool TPVTDataEditorForm::sgQuadraticProcessActiveCell(bool aRefreshActiveRow) {
  const int c = fQuadraticActiveCol, r = fQuadraticActiveRow;
  if (!QuadraticCellEditable(c, r) || fQuadraticInitialization || c < 0 || c > 5) return true;
  double* field = CoefficientField(c);
  // Without the comparison below, just passing through a cell would lose digits: a value of
  // 1234.56789 is shown as 1234.57 and would be stored as that.
  const std::string text = sgQuadratic->Cells(c, r);
  // A cell still showing its value (rounded to 6 digits) changes nothing.
  if (text == FluidCellText(CoefficientFromSI(c, *field))) {
    if (aRefreshActiveRow) FillQuadraticGrid();
    return true;
  }
  double v = 0;
  if (!ParseNumberEntryEx(text, v, true)) return false;
  const double si = CoefficientToSI(c, v);
  if (!FluidValuesEqual(*field, si)) {
    *field = si;
    SetModified(true);
    RefreshPlots(false);
  }
  // Rewrites the cells from the stored values, so that an entry appears in the usual format.
  if (aRefreshActiveRow) FillQuadraticGrid();
  return true;
}

// The counterpart for the point list. Unlike the quadratic version it returns true even for
// unreadable text, so it does not block a selection; the point keeps its old value, and a
// requested refresh writes that back into the row.
bool TPVTDataEditorForm::sgListProcessActiveCell(bool aRefreshActiveRow) {
  const int c = fListActiveCol, r = fListActiveRow;
  if (!ListCellEditable(c, r) || fListInitialization) return true;
  double v = 0;
  // Taking the reference is possible only after the check above, which ensures that r lies between
  // 1 and the number of points.
  TDensityPVTPoint& p = *lcPVTData->Points[r - 1];
  double* field = c == 1 ? &p.Temperature : c == 2 ? &p.Pressure : &p.Density;
  const double shown = c == 1 ? TemperatureFromSI(*field) : c == 2 ? PressureFromSI(*field) : DensityFromSI(*field);
  const std::string text = sgList->Cells(c, r);
  if (text != FluidCellText(shown) && ParseNumberEntryEx(text, v, true)) {
    // Density is converted by a factor alone, so DensityFromSI(1.0) is that factor and dividing by
    // it reverses the conversion: with a factor of 0.5, an entry of 10 would become 20.
    const double si = c == 1 ? TemperatureToSI(v) : c == 2 ? PressureToSI(v) : v / DensityFromSI(1.0);
    if (!FluidValuesEqual(*field, si)) {
      *field = si;
      SetModified(true);
      RefreshPlots(false);
    }
  }
  if (aRefreshActiveRow && r <= lcPVTData->Points.Count()) {
    fListInitialization = true;
    FillListRow(r);
    fListInitialization = false;
  }
  return true;
}

// The common path of selecting a cell, leaving a grid and pressing Enter. The references pick the
// active cell of the grid concerned. The process calls work on that remembered cell, not on the
// grid's current one, so the order of assignments and calls matters.
void TPVTDataEditorForm::SelectCellSteps(ui::TStringGrid* Grid, int ACol, int ARow, bool& CanSelect) {
  const bool quadratic = Grid == sgQuadratic;
  int& activeCol = quadratic ? fQuadraticActiveCol : fListActiveCol;
  int& activeRow = quadratic ? fQuadraticActiveRow : fListActiveRow;
  auto process = [&](bool refresh) {
    return quadratic ? sgQuadraticProcessActiveCell(refresh) : sgListProcessActiveCell(refresh);
  };
  // The cell left is committed first; the cell itself again only when it
  // is another one (a second reading would show a refusal twice).
  if (ACol != activeCol || ARow != activeRow) process(false);
  // Set before the second process call, so that it looks at the newly chosen cell; for Enter and
  // exit this is the cell already active, which is committed there.
  activeCol = ACol;
  activeRow = ARow;
  if (!process(true)) {
    CanSelect = false;
    return;
  }
  const bool editable = quadratic ? QuadraticCellEditable(ACol, ARow) : ListCellEditable(ACol, ARow);
  // Editing is switched for each cell, so that headings, point numbers and the grid not in force
  // get no cell editor.
  fluidui::SetGridEditing(Grid, editable);
  activeCol = ACol;
  activeRow = ARow;
  CanSelect = true;
  Grid->Repaint();
}

void TPVTDataEditorForm::sgQuadraticSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  SelectCellSteps(sgQuadratic, ACol, ARow, CanSelect);
}
void TPVTDataEditorForm::sgListSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  SelectCellSteps(sgList, ACol, ARow, CanSelect);
}

void TPVTDataEditorForm::sgQuadraticExit(TObject*) {
  // The focus moving into the grid's own cell editor does not leave it.
  if (fDestroying || fluidui::FocusInside(sgQuadratic)) return;
  // Required by the shared routine; its answer is not used, since the focus has already gone.
  bool can = true;
  SelectCellSteps(sgQuadratic, fQuadraticActiveCol, fQuadraticActiveRow, can);
}
void TPVTDataEditorForm::sgListExit(TObject*) {
  // The focus moving into the grid's own cell editor does not leave it.
  if (fDestroying || fluidui::FocusInside(sgList)) return;
  bool can = true;
  SelectCellSteps(sgList, fListActiveCol, fListActiveRow, can);
}
void TPVTDataEditorForm::sgQuadraticKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN) return;
  bool can = true;
  // Selecting the active cell again skips the step for the cell left and commits the entry just
  // typed, while the selection stays in place.
  SelectCellSteps(sgQuadratic, fQuadraticActiveCol, fQuadraticActiveRow, can);
}
void TPVTDataEditorForm::sgListKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN) return;
  bool can = true;
  SelectCellSteps(sgList, fListActiveCol, fListActiveRow, can);
}

void TPVTDataEditorForm::DrawCell(ui::TStringGrid* Grid, int ACol, int ARow, ui::TRect Rect, bool InForce) {
  fluidui::DrawFluidCell(Grid, ACol, ARow, Rect, ARow == 0, InForce, ARow == 0);
}

void TPVTDataEditorForm::sgQuadraticDrawCell(TObject*, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState) {
  DrawCell(sgQuadratic, ACol, ARow, Rect, lcPVTData->InputType == ditQuadratic);
}
void TPVTDataEditorForm::sgListDrawCell(TObject*, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState) {
  DrawCell(sgList, ACol, ARow, Rect, lcPVTData->InputType == ditList);
}

void TPVTDataEditorForm::UpdateListToolButtons() {
  const bool any = lcPVTData->Points.Count() > 0;
  tbAddPoint->SetEnabled(!fReadOnlyMode);
  // Deleting needs an editable cell, so the list must be the input in force and the column beyond
  // the number; duplicating needs just a data row.
  tbDeletePoint->SetEnabled(!fReadOnlyMode && any && ListCellEditable(sgList->Col(), sgList->Row()));
  tbDuplicatePoint->SetEnabled(!fReadOnlyMode && any && sgList->Row() > 0);
}

void TPVTDataEditorForm::tbAddPointClick(TObject*) {
  lcPVTData->Points.NewPoint();
  fListInitialization = true;
  // The row must exist before FillListRow writes to it. Only this last row is filled, as the other
  // points keep their places and numbers.
  sgList->SetRowCount(lcPVTData->Points.Count() + 1);
  FillListRow(lcPVTData->Points.Count());
  fListInitialization = false;
  SetModified(true);
}

void TPVTDataEditorForm::tbDeletePointClick(TObject*) {
  if (lcPVTData->Points.Count() == 0) return;
  // With 3 points, row 0 is taken as 1 and row 7 as 3, so a selection on the heading or past the
  // end still names an existing point.
  const int r = std::clamp(sgList->Row(), 1, lcPVTData->Points.Count());
  lcPVTData->Points.Delete(r - 1);
  // The whole grid is filled again because the points after the deleted one move up and get new
  // numbers.
  FillListGrid();
  UpdateListToolButtons();
  SetModified(true);
}

void TPVTDataEditorForm::tbDuplicatePointClick(TObject*) {
  const int r = sgList->Row();
  if (r < 1 || r > lcPVTData->Points.Count()) return;
  // The new point goes to the end of the list, so index r - 1 still names the point to copy after
  // it has been added.
  lcPVTData->Points.NewPoint()->Assign(*lcPVTData->Points[r - 1]);
  FillListGrid();
  UpdateListToolButtons();
  sgList->FocusCell(1, sgList->RowCount() - 1);
  SetModified(true);
}

// Commits one bound when its edit is left or Enter is pressed. Text that is not a number is
// replaced by the stored bounds, and a value equal to the stored one neither marks the data
// modified nor redraws anything.
void TPVTDataEditorForm::edBoundsExit(TObject* Sender) {
  auto* e = dynamic_cast<ui::TRxCalcEdit*>(Sender);
  if (!e || fDestroying) return;
  double v = 0;
  if (!ParseNumberEntryEx(e->Text(), v, true)) {
    FillBoundsPanel();
    return;
  }
  TDensityPVTData& d = *lcPVTData;
  // Tags 0 to 3 stand for PMin, PMax, TMin and TMax; the conversion below depends on the two
  // pressures having the lower ones.
  double* field = e->Tag == 0 ? &d.PMin : e->Tag == 1 ? &d.PMax : e->Tag == 2 ? &d.TMin : &d.TMax;
  const double si = e->Tag <= 1 ? PressureToSI(v) : TemperatureToSI(v);
  if (FluidValuesEqual(*field, si)) return;
  *field = si;
  SetModified(true);
  // The new bound is already stored here; CheckBoundaries decides only whether the plots are drawn
  // again over the changed range, this time with the view reset.
  if (d.CheckBoundaries()) RefreshPlots(true);
}

void TPVTDataEditorForm::edBoundsKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_RETURN) edBoundsExit(Sender);
}

// Registers the function that runs the editor on a working copy. It returns true only for OK, and
// on any other result the caller's copy is left unchanged.
void InstallPVTDataEditor() {
  SetPVTDataEditorHook([](TDensityPVTData& aWorkingCopy, void* aOwnerForm, bool aReadOnlyMode) {
    TPVTDataEditorForm* form = PVTDataEditorForm();
    // A new form enters itself in gForm in its constructor, so the next call finds it here. The
    // owner passed in therefore counts only for the call that creates the form.
    if (!form)
      form = new TPVTDataEditorForm(static_cast<ui::TComponent*>(aOwnerForm));
    else
      form->BringToFront();
    // Run on each call, because a form used again still holds the data of its last session.
    form->Init(aWorkingCopy);
    form->SetReadOnlyMode(aReadOnlyMode);
    const bool ok = form->ShowModal() == ui::mrOk;
    if (ok) aWorkingCopy.Assign(*form->lcPVTData);
    return ok;
  });
}

}  // namespace zq::modules::drillstring
