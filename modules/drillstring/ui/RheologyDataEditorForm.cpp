/*
 * Edits a copy of a fluid's rheology data, either as model coefficients or as a list of viscometer
 * readings, and plots both. Init copies the caller's data into lcRheoData and fills the controls
 * from it; edits go back into that copy and the plot is redrawn from it. Data stay in SI, and
 * conversion takes place where a value is shown or read. Flags set while controls are being filled
 * keep their events from being taken as user input. The installed hook runs the form modally and
 * copies the data back on OK.
 */
#include "modules/drillstring/ui/RheologyDataEditorForm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {

namespace {

// Each triple goes together to the unit functions: dimension, unit in the SI system, unit in the
// imperial one. Stress and pressure share a dimension but are shown in different units, so their
// triples are not interchangeable.
constexpr int kStressDim = 14, kStressSI = 61, kStressIM = 1024;
constexpr int kConsistencyDim = 38, kConsistencySI = 281, kConsistencyIM = 1241;
constexpr int kSpeedDim = 45, kSpeedSI = 351, kSpeedIM = 1311;
constexpr int kViscosityDim = 19, kViscositySI = 131, kViscosityIM = 1091;
constexpr int kVelocityDim = 23, kVelocitySI = 171, kVelocityIM = 1131;
constexpr int kPressureDim = 14, kPressureSI = 62, kPressureIM = 1021;
constexpr int kTemperatureDim = 25, kTemperatureSI = 192, kTemperatureIM = 1151;

// The form now in existence, set at the end of its constructor and cleared by its destructor; the
// editor hook reuses it.
TRheologyDataEditorForm* gForm = nullptr;

}  // namespace

// Apparent viscosity is shear stress divided by shear rate, with stress ty + k * rate^n. The speed
// comes in rad/s and is turned into rpm first: pi rad/s gives 30 rpm. With ty = 0 and n = 1 the
// result is k at any positive rate.
double ModelViscosity(const TRheologyModelData& aData, double aOmega) {
  const double rpm = aOmega * 30 / std::numbers::pi;
  const double rate = FannShearRatePerRPM * rpm;
  // Written as a negated comparison so that a NaN speed also returns 0, along with zero and
  // negative ones; dividing by the rate would otherwise give infinity or NaN.
  if (!(rate > 0)) return 0;
  return aData.Rh_ty / rate + aData.Rh_k * std::pow(rate, aData.Rh_n - 1);
}

TRheologyDataEditorForm* RheologyDataEditorForm() { return gForm; }

TRheologyDataEditorForm::TRheologyDataEditorForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  using namespace fluidui;
  SetName("RheologyDataEditorForm");
  SetCaption("Rheology Settings");
  Position = ui::poMainFormCenter;
  SetClientSize(760, 520);

  pBottom = Make<ui::TPanel>(this, this, "pBottom", 0, 480, 760, 40);
  pBottom->SetAlign(ui::alBottom);
  btnOK = Make<ui::TButton>(this, pBottom, "btnOK", 590, 7, 75, 26);
  btnOK->SetCaption(base::LocalisedStrings(170192));
  btnOK->ModalResult = ui::mrOk;
  btnCancel = Make<ui::TButton>(this, pBottom, "btnCancel", 675, 7, 75, 26);
  btnCancel->SetCaption(base::LocalisedStrings(170193));
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->Cancel = true;

  gbInputType = Make<ui::TGroupBox>(this, this, "gbInputType", 0, 0, 760, 48);
  gbInputType->SetAlign(ui::alTop);
  gbInputType->SetCaption("Description Type");
  rbCoeffsInput = Make<ui::TRadioButton>(this, gbInputType, "rbCoeffsInput", 12, 20, 110, 20);
  rbCoeffsInput->SetCaption("Coefficients");
  // rbInputTypeClick reads the choice from the tag: 1 is the list, any other value the
  // coefficients.
  rbCoeffsInput->Tag = 0;
  rbCoeffsInput->OnClick = [this](TObject* s) { rbInputTypeClick(s); };
  rbListInput = Make<ui::TRadioButton>(this, gbInputType, "rbListInput", 130, 20, 100, 20);
  rbListInput->SetCaption("List");
  rbListInput->Tag = 1;
  rbListInput->OnClick = [this](TObject* s) { rbInputTypeClick(s); };
  btnDisplayCoeffs = MakeToggle(this, gbInputType, "btnDisplayCoeffs", "Model plot", 1, 240, 16);
  btnDisplayCoeffs->OnClick = [this](TObject* s) { btnDisplayCoeffsClick(s); };
  btnDisplayList = MakeToggle(this, gbInputType, "btnDisplayList", "Readings plot", 2, 268, 16);
  // Stays pressed: each click still inverts the display of the readings.
  btnDisplayList->AllowAllUp = false;
  btnDisplayList->OnClick = [this](TObject* s) { btnDisplayListClick(s); };

  pCoeffsInput = Make<ui::TPanel>(this, this, "pCoeffsInput", 0, 48, 760, 64);
  pCoeffsInput->SetAlign(ui::alTop);
  sgCoeffs = Make<ui::TStringGrid>(this, pCoeffsInput, "sgCoeffs", 0, 0, 760, 64);
  sgCoeffs->SetAlign(ui::alClient);
  sgCoeffs->SetColCount(4);
  sgCoeffs->SetRowCount(2);
  sgCoeffs->SetFixedCols(0);
  sgCoeffs->SetFixedRows(0);
  sgCoeffs->OnDrawCell = [this](TObject*, int c, int r, ui::TRect R, ui::TGridDrawState) {
    fluidui::DrawFluidCell(sgCoeffs, c, r, R, r == 0, CoeffsCellEditable(c, r), r == 0);
  };
  sgCoeffs->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sgCoeffsSelectCell(s, c, r, can); };
  sgCoeffs->OnExit = [this](TObject* s) { sgCoeffsExit(s); };
  sgCoeffs->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { sgCoeffsKeyDown(s, k, sh); };
  sgCoeffs->OnClick = [this](TObject* s) { sgCoeffsClick(s); };
  // The combo box is a sibling of the grid and is laid over the model type cell while that cell is
  // edited; it stays hidden otherwise.
  cbModelType = Make<ui::TComboBox>(this, pCoeffsInput, "cbModelType", 0, 0, 120, 24);
  cbModelType->SetStyle(ui::csDropDownList);
  // The order must follow the numeric values of the enumeration, because the item index is cast to
  // a model type and back.
  for (TRheologyModelType t : {rmtNewtonian, rmtPowerLaw, rmtBinghamPlastic, rmtHerschelBulkley})
    cbModelType->Items().Add(RheologyModelCaption(t));
  cbModelType->SetItemIndex(0);
  cbModelType->Hide();
  cbModelType->OnChange = [this](TObject* s) { cbModelTypeChange(s); };
  cbModelType->OnExit = [this](TObject* s) { cbModelTypeExit(s); };
  cbModelType->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { cbModelTypeKeyDown(s, k, sh); };

  pListInput = Make<ui::TPanel>(this, this, "pListInput", 0, 112, 760, 368);
  pListInput->SetAlign(ui::alClient);
  tbListInput = Make<ui::TToolBar>(this, pListInput, "tbListInput", 0, 0, 760, 26);
  tbListInput->SetAlign(ui::alTop);
  tbAddPoint = tbListInput->AddToolButton("tbAddPoint", "Add reading");
  tbAddPoint->SetIconName("list-add");
  tbAddPoint->OnClick = [this](TObject* s) { tbAddPointClick(s); };
  tbDeletePoint = tbListInput->AddToolButton("tbDeletePoint", "Delete reading");
  tbDeletePoint->SetIconName("list-remove");
  tbDeletePoint->OnClick = [this](TObject* s) { tbDeletePointClick(s); };
  tbDuplicatePoint = tbListInput->AddToolButton("tbDuplicatePoint", "Duplicate reading");
  tbDuplicatePoint->SetIconName("edit-copy");
  tbDuplicatePoint->OnClick = [this](TObject* s) { tbDuplicatePointClick(s); };
  Panel1 = Make<ui::TPanel>(this, pListInput, "Panel1", 0, 26, 300, 342);
  Panel1->SetAlign(ui::alLeft);
  gbTableSettings = Make<ui::TGroupBox>(this, Panel1, "gbTableSettings", 0, 190, 300, 152);
  gbTableSettings->SetAlign(ui::alBottom);
  gbTableSettings->SetCaption("Настройки");
  sgList = Make<ui::TStringGrid>(this, Panel1, "sgList", 0, 0, 300, 190);
  sgList->SetAlign(ui::alClient);
  sgList->SetColCount(3);
  sgList->SetRowCount(2);
  sgList->SetFixedCols(1);
  sgList->SetFixedRows(1);
  sgList->OnDrawCell = [this](TObject*, int c, int r, ui::TRect R, ui::TGridDrawState) {
    fluidui::DrawFluidCell(sgList, c, r, R, r == 0, lcRheoData->InputType == ritList, r == 0);
  };
  sgList->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sgListSelectCell(s, c, r, can); };
  sgList->OnExit = [this](TObject* s) { sgListExit(s); };
  sgList->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { sgListKeyDown(s, k, sh); };
  // Label and Edit are references to the form's own members, so the loop below fills those members
  // through them. Tag selects the field in edTableSettingsChange and does not follow the order of
  // the rows.
  struct Row {
    ui::TLabel*& Label;
    ui::TRxCalcEdit*& Edit;
    const char* LabelName;
    const char* EditName;
    const char* Text;
    int Tag;
  } rows[] = {
      {lTS_RegularizationVelocity, edRegularizationVelocity, "lTS_RegularizationVelocity", "edRegularizationVelocity",
       "Regularization Velocity", 0},
      {lTS_LowReCutoff, edLowReCutoff, "lTS_LowReCutoff", "edLowReCutoff", "Low Re Cut off", 2},
      {lTS_DerivativeStep_, edDerivativeStep, "lTS_DerivativeStep_", "edDerivativeStep", "Derivative Step", 1},
      {lPRef, edPRef, "lPRef", "edPRef", "P reference", 3},
      {lTRef, edTRef, "lTRef", "edTRef", "T reference", 4},
  };
  // Rows are 26 pixels apart: the five edits start at 20, 46, 72, 98 and 124, inside the group
  // box's height of 152. A further row needs a taller box.
  int top = 20;
  for (Row& r : rows) {
    r.Label = Make<ui::TLabel>(this, gbTableSettings, r.LabelName, 8, top + 4, 160, 16);
    r.Label->SetCaption(r.Text);
    r.Edit = MakeCalcEdit(this, gbTableSettings, r.EditName, r.Tag, 172, top);
    r.Edit->OnChange = [this](TObject* s) { edTableSettingsChange(s); };
    top += 26;
  }
  edRegularizationVelocity->DecimalPlaces = 4;
  edRegularizationVelocity->DisplayFormat = ",0.####";
  pPlot = Make<ui::TPanel>(this, pListInput, "pPlot", 300, 26, 460, 342);
  pPlot->SetAlign(ui::alClient);

  // The draw and selection handlers set above dereference this copy, so it has to exist before the
  // grids handle events.
  lcRheoData = std::make_unique<TRheologyModelData>(nullptr);
  AdjustColumnWidth();
  OnResize = [this](TObject* s) { FormResize(s); };
  Plot = MakePlot(this, pPlot, base::LocalisedStrings(1725) + ", " + UnitCaption(kSpeedDim, kSpeedSI, kSpeedIM),
                  base::LocalisedStrings(140032) + ", " + UnitCaption(kViscosityDim, kViscositySI, kViscosityIM));
  gForm = this;
}

TRheologyDataEditorForm::~TRheologyDataEditorForm() {
  // Set first, since the exit and change handlers test it and child controls can still send events
  // while they are torn down.
  fDestroying = true;
  // The comparison keeps the destruction of one form from clearing the pointer to another.
  if (gForm == this) gForm = nullptr;
}

int TRheologyDataEditorForm::UnitSystem() const { return fluidui::Options().UnitSystem; }

// The unit system is read from the shared options at each call, so captions and values follow a
// changed setting the next time they are filled.
std::string TRheologyDataEditorForm::UnitCaption(int Dimension, int SIUnit, int ImperialUnit) const {
  return GetUnitCaption(UnitSystem(), Dimension, SIUnit, ImperialUnit, nullptr);
}

double TRheologyDataEditorForm::FromSI(int Dimension, int SIUnit, int ImperialUnit, double v) const {
  return ConvertFromSI(v, UnitSystem(), Dimension, SIUnit, ImperialUnit, nullptr);
}

double TRheologyDataEditorForm::ToSI(int Dimension, int SIUnit, int ImperialUnit, double v) const {
  return ConvertToSI(v, UnitSystem(), Dimension, SIUnit, ImperialUnit, nullptr);
}

// Call it after the data have changed: the handler runs at once, and on each call, even when the
// flag already had this value.
void TRheologyDataEditorForm::SetModified(bool Value) {
  fModified = Value;
  if (OnModified) OnModified(this);
}

// Both display switches live in the shared fluid options and not in the form.
bool TRheologyDataEditorForm::DisplayCoeffsPlot() const { return fluidui::Options().Rheo_DisplayCoeffsPlot; }
bool TRheologyDataEditorForm::DisplayListPlot() const { return fluidui::Options().Rheo_DisplayListPlot; }

void TRheologyDataEditorForm::SetDisplayCoeffsPlot(bool Value) {
  btnDisplayCoeffs->SetDown(Value);
  // Stored before the redraw, because RefreshPlot reads the option to decide whether the curve is
  // built and visible.
  fluidui::Options().Rheo_DisplayCoeffsPlot = Value;
  RefreshPlot(true);
}

void TRheologyDataEditorForm::SetDisplayListPlot(bool Value) {
  btnDisplayList->SetDown(true);
  fluidui::Options().Rheo_DisplayListPlot = Value;
  RefreshPlot(true);
}

void TRheologyDataEditorForm::AdjustColumnWidth() {
  // Shares the width among the columns with some pixels held back for borders: a grid 760 wide
  // with 4 columns gives 754 / 4 = 188, less 5, so 183.
  sgCoeffs->SetDefaultColWidth((sgCoeffs->Width() - 6) / sgCoeffs->ColCount() - 5);
  // A visible combo box has to move with its cell, whose rectangle has just changed.
  if (cbModelType && cbModelType->Visible()) {
    const ui::TRect r = sgCoeffs->CellRect(sgCoeffs->Col(), sgCoeffs->Row());
    cbModelType->SetBounds(sgCoeffs->Left() + r.Left, sgCoeffs->Top() + r.Top, r.Width(), r.Height());
  }
}

void TRheologyDataEditorForm::FormResize(TObject*) { AdjustColumnWidth(); }

// Loads another set of data into the form, which may be a reused one. Both curves are switched on
// again here, whatever the options held. The flag stops rbInputTypeClick from treating the radio
// button changes below as a choice by the user.
void TRheologyDataEditorForm::Init(const TRheologyModelData& aRheoData) {
  fInitialization = true;
  lcRheoData->Assign(aRheoData);
  rbCoeffsInput->SetChecked(lcRheoData->InputType == ritCoefficients);
  rbListInput->SetChecked(lcRheoData->InputType == ritList);
  SetDisplayCoeffsPlot(true);
  SetDisplayListPlot(true);
  FillCoeffsGrid();
  FillListGrid();
  FillTableSettings();
  RefreshPlot(true);
  UpdateControlsEnabled();
  cbModelType->Hide();
  fInitialization = false;
}

// The coefficients and the list exclude each other. The table settings belong to neither and stay
// enabled for both input types.
void TRheologyDataEditorForm::UpdateControlsEnabled() {
  sgCoeffs->Repaint();
  sgList->Repaint();
  const bool coeffs = lcRheoData->InputType == ritCoefficients;
  fluidui::SetControlTreeEnabled(pCoeffsInput, coeffs);
  fluidui::SetControlTreeEnabled(tbListInput, !coeffs);
  sgList->SetEnabled(!coeffs);
}

void TRheologyDataEditorForm::FillCoeffsGrid() {
  // While this is set, sgCoeffsProcessActiveCell returns at once, so text written here is not read
  // back as an entry.
  fCoeffsInitialization = true;
  const TRheologyModelData& d = *lcRheoData;
  fluidui::SetCellText(sgCoeffs, 0, 0, "ty, " + UnitCaption(kStressDim, kStressSI, kStressIM));
  fluidui::SetCellText(sgCoeffs, 1, 0, "k, " + UnitCaption(kConsistencyDim, kConsistencySI, kConsistencyIM));
  fluidui::SetCellText(sgCoeffs, 2, 0, "n");
  fluidui::SetCellText(sgCoeffs, 3, 0, "Model type");
  fluidui::SetCellText(sgCoeffs, 0, 1, FluidCellText(FromSI(kStressDim, kStressSI, kStressIM, d.Rh_ty)));
  fluidui::SetCellText(sgCoeffs, 1, 1, FluidCellText(FromSI(kConsistencyDim, kConsistencySI, kConsistencyIM, d.Rh_k)));
  fluidui::SetCellText(sgCoeffs, 2, 1, FluidCellText(d.Rh_n));
  fluidui::SetCellText(sgCoeffs, 3, 1, TRheologyModelData::GetModelTypeAsString(d.RheologyModelType()));
  fCoeffsInitialization = false;
}

// Grid row r shows reading r - 1, as row 0 holds the headings; r must lie between 1 and the number
// of readings.
void TRheologyDataEditorForm::FillListRow(int r) {
  const TRheologyPoint& p = *lcRheoData->Points[r - 1];
  fluidui::SetCellText(sgList, 0, r, std::to_string(r));
  fluidui::SetCellText(sgList, 1, r, FluidCellText(FromSI(kSpeedDim, kSpeedSI, kSpeedIM, p.RPM)));
  fluidui::SetCellText(sgList, 2, r, FluidCellText(FromSI(kViscosityDim, kViscositySI, kViscosityIM, p.DynViscousity)));
}

void TRheologyDataEditorForm::FillListGrid() {
  fListInitialization = true;
  fluidui::SetCellText(sgList, 0, 0, "#");
  fluidui::SetCellText(sgList, 1, 0, base::LocalisedStrings(1725) + ", " + UnitCaption(kSpeedDim, kSpeedSI, kSpeedIM));
  fluidui::SetCellText(sgList, 2, 0,
                   base::LocalisedStrings(140032) + ", " + UnitCaption(kViscosityDim, kViscositySI, kViscosityIM));
  const int n = lcRheoData->Points.Count();
  // One row more than there are readings; an empty list leaves the heading row alone.
  sgList->SetRowCount(n + 1);
  for (int r = 1; r <= n; ++r) FillListRow(r);
  // Done after the cells are filled, since the widths are taken from their text.
  fluidui::FitGridColumnsToText(sgList);
  fListInitialization = false;
}

void TRheologyDataEditorForm::FillTableSettings() {
  // SetValue can raise OnChange. Without this flag the shown value would be converted back to SI
  // and could overwrite the stored one with a rounded copy.
  fSettingsInitialization = true;
  const TRheologyModelData& d = *lcRheoData;
  lTS_RegularizationVelocity->SetCaption("Regularization Velocity, " +
                                         UnitCaption(kVelocityDim, kVelocitySI, kVelocityIM));
  edRegularizationVelocity->SetValue(FromSI(kVelocityDim, kVelocitySI, kVelocityIM, d.RegularizationVelocity));
  edDerivativeStep->SetValue(d.DerivativeStep);
  edLowReCutoff->SetValue(d.LowReCutoff);
  lPRef->SetCaption("P reference, " + UnitCaption(kPressureDim, kPressureSI, kPressureIM));
  edPRef->SetValue(FromSI(kPressureDim, kPressureSI, kPressureIM, d.Pref));
  lTRef->SetCaption("T reference, " + UnitCaption(kTemperatureDim, kTemperatureSI, kTemperatureIM));
  edTRef->SetValue(FromSI(kTemperatureDim, kTemperatureSI, kTemperatureIM, d.Tref));
  fSettingsInitialization = false;
}

// The model curve: 1000 speeds from 0 to 20 rad/s, the one at rest (no
// shear rate, no apparent viscosity) left out.
void TRheologyDataEditorForm::RefreshPlot(bool aFullView) {
  // Guards against a call made before the constructor has created the data.
  if (!lcRheoData) return;
  ++fPlotRefreshCount;
  const TRheologyModelData& d = *lcRheoData;
  Plot->BeginUpdate();
  // Curve 0 is the model and curve 1 the readings; the indexes must stay fixed, as the same curves
  // are fetched again at each refresh.
  graphs::TCustomGraphVar* model = fluidui::EnsureCurve(Plot, 0);
  graphs::TCustomGraphVar* readings = fluidui::EnsureCurve(Plot, 1);
  model->SetLineWidth(2);
  model->SetColor(ui::clBlue);
  readings->SetMarkedLine(true);
  readings->SetMarkerIndex(3);
  readings->SetMarkerSize(5);
  readings->SetColor(ui::clRed);
  if (DisplayCoeffsPlot()) {
    model->ClearArrays();
    std::vector<float> x, y;
    for (int i = 1; i < 1000; ++i) {
      // The step is 20 / 999, about 0.02 rad/s, so i = 1 gives 0.02 and i = 999 gives 20 rad/s,
      // about 191 rpm. That makes 999 points.
      const float omega = float(20.0 / 999 * i);
      x.push_back(float(FromSI(kSpeedDim, kSpeedSI, kSpeedIM, omega)));
      y.push_back(float(FromSI(kViscosityDim, kViscositySI, kViscosityIM, ModelViscosity(d, omega))));
    }
    model->AddValuesFromArray(x, y);
  }
  // A hidden curve keeps its old points; the display setters refresh the plot after changing the
  // option, so they are rebuilt before it is shown again.
  model->SetVisible(DisplayCoeffsPlot());
  if (DisplayListPlot()) {
    readings->ClearArrays();
    std::vector<float> x, y;
    for (int i = 0; i < d.Points.Count(); ++i) {
      x.push_back(float(FromSI(kSpeedDim, kSpeedSI, kSpeedIM, d.Points[i]->RPM)));
      y.push_back(float(FromSI(kViscosityDim, kViscositySI, kViscosityIM, d.Points[i]->DynViscousity)));
    }
    readings->AddValuesFromArray(x, y);
  }
  readings->SetVisible(DisplayListPlot());
  // Callers that commit a single cell pass false, so the user's current view of the plot is kept
  // while typing values.
  if (aFullView) Plot->SetFullView(false);
  Plot->EndUpDate();
}

void TRheologyDataEditorForm::btnDisplayCoeffsClick(TObject*) { SetDisplayCoeffsPlot(!DisplayCoeffsPlot()); }
void TRheologyDataEditorForm::btnDisplayListClick(TObject*) { SetDisplayListPlot(!DisplayListPlot()); }

void TRheologyDataEditorForm::rbInputTypeClick(TObject* Sender) {
  if (fInitialization) return;
  auto* b = dynamic_cast<ui::TControl*>(Sender);
  if (!b) return;
  lcRheoData->InputType = b->Tag == 1 ? ritList : ritCoefficients;
  UpdateControlsEnabled();
  // Turns on the curve that belongs to the chosen input and leaves the other one as it was.
  if (lcRheoData->InputType == ritCoefficients)
    SetDisplayCoeffsPlot(true);
  else
    SetDisplayListPlot(true);
}

// Says which cells the current model leaves open. Row 1 alone holds values, and column 3, the
// model type, is open for each of the four models. The coefficients differ: a Bingham plastic
// opens ty and k but not n, a power law k and n but not ty.
bool TRheologyDataEditorForm::CoeffsCellEditable(int ACol, int ARow) const {
  if (ARow != 1 || fReadOnlyMode || lcRheoData->InputType != ritCoefficients) return false;
  switch (lcRheoData->RheologyModelType()) {
    case rmtNewtonian: return ACol == 3;
    case rmtPowerLaw: return ACol >= 1 && ACol <= 3;
    case rmtBinghamPlastic: return ACol == 0 || ACol == 1 || ACol == 3;
    case rmtHerschelBulkley: return ACol >= 0 && ACol <= 3;
  }
  return false;
}

// The upper row limit also protects the Points[r - 1] access in sgListProcessActiveCell, which
// relies on this test.
bool TRheologyDataEditorForm::ListCellEditable(int ACol, int ARow) const {
  return !fReadOnlyMode && lcRheoData->InputType == ritList && ACol > 0 && ARow > 0 &&
         ARow <= lcRheoData->Points.Count();
}

// Commits the text of the active coefficient cell. False means that the text is not an accepted
// number, and the stored value is then untouched; a cell that cannot be edited counts as done and
// gives true.
bool TRheologyDataEditorForm::sgCoeffsProcessActiveCell(bool aRefreshActiveRow) {
  const int c = fCoeffsActiveCol, r = fCoeffsActiveRow;
  if (!CoeffsCellEditable(c, r) || fCoeffsInitialization) return true;
  TRheologyModelData& d = *lcRheoData;
  double* field = c == 0 ? &d.Rh_ty : c == 1 ? &d.Rh_k : &d.Rh_n;
  // The comparison is between texts, so hidden digits survive: a stored 0.12345678 shown as
  // 0.123457 is not replaced by the shorter number when the user just passes through the cell.
  const double shown = c == 0   ? FromSI(kStressDim, kStressSI, kStressIM, *field)
                       : c == 1 ? FromSI(kConsistencyDim, kConsistencySI, kConsistencyIM, *field)
                                : *field;
  // A cell still showing its value (rounded to 6 digits) changes nothing.
  if (c <= 2 && sgCoeffs->Cells(c, r) != FluidCellText(shown)) {
    double v = 0;
    if (!ParseNumberEntryEx(sgCoeffs->Cells(c, r), v, true)) return false;
    const double si = c == 0   ? ToSI(kStressDim, kStressSI, kStressIM, v)
                      : c == 1 ? ToSI(kConsistencyDim, kConsistencySI, kConsistencyIM, v)
                               : v;
    // A different spelling of the same number, such as 1.0 for 1, neither marks the data as
    // modified nor redraws the plot.
    if (!FluidValuesEqual(*field, si)) {
      *field = si;
      SetModified(true);
      RefreshPlot(false);
    }
  }
  // Writes the cells again from the data, so an accepted entry appears in the usual number format.
  if (aRefreshActiveRow) FillCoeffsGrid();
  return true;
}

// Commits the active cell of the readings list. Unlike the coefficient version it returns true in
// every case: an entry that does not parse is not stored, and it does not block the selection.
bool TRheologyDataEditorForm::sgListProcessActiveCell(bool aRefreshActiveRow) {
  const int c = fListActiveCol, r = fListActiveRow;
  if (!ListCellEditable(c, r) || fListInitialization) return true;
  double v = 0;
  TRheologyPoint& p = *lcRheoData->Points[r - 1];
  double* field = c == 1 ? &p.RPM : &p.DynViscousity;
  const double shown = c == 1 ? FromSI(kSpeedDim, kSpeedSI, kSpeedIM, *field)
                              : FromSI(kViscosityDim, kViscositySI, kViscosityIM, *field);
  if (sgList->Cells(c, r) != FluidCellText(shown) && ParseNumberEntryEx(sgList->Cells(c, r), v, true)) {
    const double si =
        c == 1 ? ToSI(kSpeedDim, kSpeedSI, kSpeedIM, v) : ToSI(kViscosityDim, kViscositySI, kViscosityIM, v);
    if (!FluidValuesEqual(*field, si)) {
      *field = si;
      SetModified(true);
      RefreshPlot(false);
    }
  }
  // Just this row is rewritten, under the flag that keeps the new text from being taken as an
  // entry.
  if (aRefreshActiveRow && r <= lcRheoData->Points.Count()) {
    fListInitialization = true;
    FillListRow(r);
    fListInitialization = false;
  }
  return true;
}

// Common path for selecting a cell, leaving the grid and pressing Enter. For example, going from
// ty to k in row 1 commits ty, makes k the active cell, refills the grid and opens k for typing if
// the model allows it. Enter and exit pass the active cell itself, so the second commit alone
// runs.
void TRheologyDataEditorForm::SelectCellSteps(ui::TStringGrid* Grid, int ACol, int ARow, bool& CanSelect) {
  const bool coeffs = Grid == sgCoeffs;
  int& activeCol = coeffs ? fCoeffsActiveCol : fListActiveCol;
  int& activeRow = coeffs ? fCoeffsActiveRow : fListActiveRow;
  auto process = [&](bool refresh) {
    return coeffs ? sgCoeffsProcessActiveCell(refresh) : sgListProcessActiveCell(refresh);
  };
  // The cell left is committed first; the cell itself again only when it
  // is another one (a second reading would show a refusal twice).
  if (ACol != activeCol || ARow != activeRow) process(false);
  // The commit functions work on the active cell and take no position, so it has to be moved
  // before the next call.
  activeCol = ACol;
  activeRow = ARow;
  if (!process(true)) {
    CanSelect = false;
    return;
  }
  // The model type is chosen in the combo box, not typed.
  const bool editable = coeffs ? CoeffsCellEditable(ACol, ARow) && ACol != 3 : ListCellEditable(ACol, ARow);
  fluidui::SetGridEditing(Grid, editable);
  activeCol = ACol;
  activeRow = ARow;
  CanSelect = true;
  Grid->Repaint();
}

void TRheologyDataEditorForm::sgCoeffsSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  SelectCellSteps(sgCoeffs, ACol, ARow, CanSelect);
}
void TRheologyDataEditorForm::sgListSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  SelectCellSteps(sgList, ACol, ARow, CanSelect);
}
void TRheologyDataEditorForm::sgCoeffsExit(TObject*) {
  // The focus moving into the grid's own cell editor does not leave it.
  if (fDestroying || fluidui::FocusInside(sgCoeffs)) return;
  // The handler has no selection to refuse, so the answer is dropped; the call is made for its
  // commit.
  bool can = true;
  SelectCellSteps(sgCoeffs, fCoeffsActiveCol, fCoeffsActiveRow, can);
}
void TRheologyDataEditorForm::sgListExit(TObject*) {
  // The focus moving into the grid's own cell editor does not leave it.
  if (fDestroying || fluidui::FocusInside(sgList)) return;
  bool can = true;
  SelectCellSteps(sgList, fListActiveCol, fListActiveRow, can);
}
void TRheologyDataEditorForm::sgCoeffsKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  // Enter commits the active cell without moving away from it; other keys are left to the grid.
  if (Key != ui::VK_RETURN) return;
  bool can = true;
  SelectCellSteps(sgCoeffs, fCoeffsActiveCol, fCoeffsActiveRow, can);
}
void TRheologyDataEditorForm::sgListKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN) return;
  bool can = true;
  SelectCellSteps(sgList, fListActiveCol, fListActiveRow, can);
}

// Relies on the selection handler having already recorded the clicked cell as the active one.
void TRheologyDataEditorForm::sgCoeffsClick(TObject*) {
  if (fCoeffsActiveRow > 0 && fCoeffsActiveCol > 0) ShowModelTypeEditor();
}

void TRheologyDataEditorForm::ShowModelTypeEditor() {
  if (!CoeffsCellEditable(fCoeffsActiveCol, fCoeffsActiveRow) || fCoeffsActiveCol != 3) {
    cbModelType->Hide();
    return;
  }
  // Set to the current type before the box is shown; if this raises OnChange, cbModelTypeChange
  // sees an unchanged type and returns.
  cbModelType->SetItemIndex(int(lcRheoData->RheologyModelType()));
  const ui::TRect r = sgCoeffs->CellRect(sgCoeffs->Col(), sgCoeffs->Row());
  // CellRect is relative to the grid, while the box is placed in the panel that holds both, so the
  // grid's own position is added.
  cbModelType->SetBounds(sgCoeffs->Left() + r.Left, sgCoeffs->Top() + r.Top, r.Width(), r.Height());
  cbModelType->Show();
  cbModelType->BringToFront();
}

void TRheologyDataEditorForm::cbModelTypeChange(TObject*) {
  const int i = cbModelType->ItemIndex();
  // An index of -1 means no item is chosen. Choosing the current type again is ignored, so it does
  // not mark the data as modified.
  if (i < 0 || i > 3 || i == int(lcRheoData->RheologyModelType()) || fReadOnlyMode) return;
  lcRheoData->SetRheologyModelType(TRheologyModelType(i));
  SetModified(true);
  // The new type also changes which cells are open, so the grid is refilled and then repainted to
  // show it.
  FillCoeffsGrid();
  sgCoeffs->Repaint();
  if (DisplayCoeffsPlot()) RefreshPlot(true);
}

void TRheologyDataEditorForm::cbModelTypeExit(TObject*) { cbModelType->Hide(); }

void TRheologyDataEditorForm::cbModelTypeKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN) return;
  cbModelType->Hide();
  // The focus would otherwise stay with a hidden control; back in the grid, the keyboard goes on
  // working there.
  sgCoeffs->SetFocus();
}

// One handler serves the five settings and picks the field by the edit's tag. Derivative step and
// low Re cut off have no unit and are stored as typed; the others are converted to SI. The plot is
// not redrawn, since neither curve uses these fields.
void TRheologyDataEditorForm::edTableSettingsChange(TObject* Sender) {
  auto* e = dynamic_cast<ui::TRxCalcEdit*>(Sender);
  if (!e || fDestroying || fSettingsInitialization || !lcRheoData) return;
  const double v = e->Value();
  TRheologyModelData& d = *lcRheoData;
  double* field = nullptr;
  double si = v;
  switch (e->Tag) {
    case 0:
      field = &d.RegularizationVelocity;
      si = ToSI(kVelocityDim, kVelocitySI, kVelocityIM, v);
      break;
    case 1: field = &d.DerivativeStep; break;
    case 2: field = &d.LowReCutoff; break;
    case 3:
      field = &d.Pref;
      si = ToSI(kPressureDim, kPressureSI, kPressureIM, v);
      break;
    case 4:
      field = &d.Tref;
      si = ToSI(kTemperatureDim, kTemperatureSI, kTemperatureIM, v);
      break;
    default: return;
  }
  // Keeps a change event that brings the same value from marking the data as modified.
  if (FluidValuesEqual(*field, si)) return;
  *field = si;
  SetModified(true);
}

void TRheologyDataEditorForm::UpdateListToolButtons() {
  const bool any = lcRheoData->Points.Count() > 0;
  tbAddPoint->SetEnabled(!fReadOnlyMode);
  // Deleting needs an editable cell, so the row number column does not enable it; duplicating
  // needs just a row below the headings.
  tbDeletePoint->SetEnabled(!fReadOnlyMode && any && ListCellEditable(sgList->Col(), sgList->Row()));
  tbDuplicatePoint->SetEnabled(!fReadOnlyMode && any && sgList->Row() > 0);
}

void TRheologyDataEditorForm::tbAddPointClick(TObject*) {
  lcRheoData->Points.NewPoint();
  fListInitialization = true;
  sgList->SetRowCount(lcRheoData->Points.Count() + 1);
  // The new reading is the last one, so the rows above keep their numbers and need no refill.
  FillListRow(lcRheoData->Points.Count());
  fListInitialization = false;
  SetModified(true);
}

void TRheologyDataEditorForm::tbDeletePointClick(TObject*) {
  // Has to come before the clamp, whose upper limit would be 0 and lie below the lower one, which
  // std::clamp does not allow.
  if (lcRheoData->Points.Count() == 0) return;
  // A row outside the list goes to the nearest reading: with 3 readings, row 0 deletes the first
  // and row 5 the third.
  const int r = std::clamp(sgList->Row(), 1, lcRheoData->Points.Count());
  lcRheoData->Points.Delete(r - 1);
  // The readings after the deleted one move up and change number, so the whole grid is filled
  // again.
  FillListGrid();
  UpdateListToolButtons();
  SetModified(true);
}

void TRheologyDataEditorForm::tbDuplicatePointClick(TObject*) {
  const int r = sgList->Row();
  if (r < 1 || r > lcRheoData->Points.Count()) return;
  // The copy is added at the end, so index r - 1 still names the source reading after the list has
  // grown.
  lcRheoData->Points.NewPoint()->Assign(*lcRheoData->Points[r - 1]);
  FillListGrid();
  UpdateListToolButtons();
  // Moves to the copy, which is in the last row; that row exists only after the refill.
  sgList->FocusCell(1, sgList->RowCount() - 1);
  SetModified(true);
}

// Registers the form as the module's rheology editor. The form is created on the first request and
// reused while it exists, so an owner passed later has no effect on it.
void InstallRheologyDataEditor() {
  SetRheologyDataEditorHook([](TRheologyModelData& aWorkingCopy, void* aOwnerForm, bool aReadOnlyMode) {
    TRheologyDataEditorForm* form = RheologyDataEditorForm();
    if (!form)
      form = new TRheologyDataEditorForm(static_cast<ui::TComponent*>(aOwnerForm));
    else
      form->BringToFront();
    form->Init(aWorkingCopy);
    form->SetReadOnlyMode(aReadOnlyMode);
    const bool ok = form->ShowModal() == ui::mrOk;
    // The form edits its own copy, so any result other than OK leaves the caller's data as they
    // were.
    if (ok) aWorkingCopy.Assign(*form->lcRheoData);
    return ok;
  });
}

}  // namespace zq::modules::drillstring
