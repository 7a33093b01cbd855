/*
 * Shows the results of one element as curves and as a table of newest values. SetCurrentData
 * builds tabs and rows from the element's group list, tcPlotsChange loads the chosen tab's curves
 * from the stored history, and Refresh then extends them by the newest point. Tabs, grid rows and
 * result arrays share one running number: the groups lie end to end, so item i of group g is
 * result GetVarsOfset(g) + i and stands in grid row one higher. A new element must go through
 * SetCurrentData before the other calls mean anything for it.
 */
#include "cad/windows/ElemPlotForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "model/elements/BasicElement.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::cad {

namespace {

// The time axis common to all results, or null while there is no main object. It points at the
// live array, so callers fetch it anew instead of keeping it.
const std::vector<float>* Times() { return sim::MainObject ? &sim::MainObject->TimeArray : nullptr; }

std::string GridNumber(double V) { return FloatToStrF(V, ffGeneral, 3, 6); }

}  // namespace

TElemPlotForm::TElemPlotForm(ui::TComponent* Owner) : forms::TDataListForm(Owner) {
  SetName("ElemPlotForm");
  PageControl = new ui::TPageControl(this);
  PageControl->SetName("PageControl");
  PageControl->SetParent(PanelForData);
  PageControl->SetAlign(ui::alClient);
  tsPlots = PageControl->AddPage("Графики");
  tsPlots->SetName("tsPlots");
  tsCurrent = PageControl->AddPage("Текущие значения");
  tsCurrent->SetName("tsCurrent");
  // Refresh skips the table while its page is hidden, so opening the page has to bring the values
  // up to date.
  PageControl->OnChange = [this](TObject*) {
    if (PageControl->ActivePage() == tsCurrent) WriteCurrentValues();
  };

  tcPlots = new ui::TTabControl(this);
  tcPlots->SetName("tcPlots");
  tcPlots->SetParent(tsPlots);
  tcPlots->SetAlign(ui::alClient);
  tcPlots->SetMultiLine(true);
  tcPlots->OnChange = [this](TObject* s) { tcPlotsChange(s); };
  // The ±1 nudge of the list panel that forced a new layout is a plain
  // relayout here.
  tcPlots->OnResize = [this](TObject*) {
    if (GrWindow) GrWindow->Refresh();
  };

  sgResults = new ui::TStringGrid(this);
  sgResults->SetName("sgResults");
  sgResults->SetParent(tsCurrent);
  sgResults->SetAlign(ui::alClient);
  sgResults->SetColCount(2);
  sgResults->SetRowCount(2);
  sgResults->SetFixedCols(0);
  sgResults->SetFixedRows(1);
  sgResults->SetDefaultColWidth(180);
  sgResults->SetDefaultRowHeight(20);
  sgResults->OnResize = [this](TObject*) { FitColumns(); };

  GrWindow = new graphs::TZQDragDropGraphs(this);
  GrWindow->SetName("GrWindow");
  GrWindow->ExportGraphField(tcPlots);
  if (sim::SimulatorOptions) GrWindow->SetPanelLocked(!sim::SimulatorOptions->DropDownGraph);
  GrWindow->SetAlign(ui::alTop);
  // The page's plot names its curves in a legend over the plot (the graph
  // window's own list stays with the window, which the page does not show).
  GrWindow->DisplayLegend = true;
  // The element's results in SI units: a swing below a nanounit (far below
  // any run's error tolerance) is the run's round-off about a value at rest,
  // drawn as the straight line it is.
  GrWindow->MinimumSpan = 1e-9;

  sgResults->SetCells(0, 0, base::LocalisedStrings(131));
  sgResults->SetCells(1, 0, base::LocalisedStrings(335));
  hIncrement = 1;
}

TElemPlotForm::~TElemPlotForm() { FreeGroups(); }

// The objects attached to the entries are deleted first, because after the reset nothing here
// could reach them. The early return makes a repeated call harmless.
void TElemPlotForm::FreeGroups() {
  if (!fList) return;
  for (int i = 0; i < fList->Count(); ++i) delete fList->Objects(i);
  fList.reset();
}

bool TElemPlotForm::HasResults() const { return fData && fData->NResults() > 0 && !fData->Results.empty(); }

// Adds up the item counts of the groups before Tab. With groups of 3, 2 and 4 items, tab 2 gives 3
// + 2 = 5. Without a list, or for a negative Tab, the result is 0.
int TElemPlotForm::GetVarsOfset(int Tab) const {
  int offset = 0;
  for (int g = 0; fList && g < Tab && g < fList->Count(); ++g)
    if (auto* items = dynamic_cast<TStringList*>(fList->Objects(g))) offset += items->Count();
  return offset;
}

void TElemPlotForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataListForm::SetCurrentData(Value);
  // Everything of the previous element is cleared before the check for results, so an element
  // without any leaves no tabs, no curves and one blank row.
  tcPlots->Tabs().Clear();
  FreeGroups();
  sgResults->SetRowCount(2);
  sgResults->SetCells(0, 1, "");
  sgResults->SetCells(1, 1, "");
  GrWindow->BeginUpdate();
  GrWindow->Clear();
  GrWindow->EndUpDate();
  if (!HasResults()) return;
  sgResults->SetRowCount(fData->NResults() + 1);
  // The form owns the list from here on, and FreeGroups deletes its objects.
  fList.reset(fData->ResultVariableList());
  if (!fList) return;
  const std::vector<float>* times = Times();
  int row = 1;
  for (int g = 0; g < fList->Count(); ++g) {
    tcPlots->Tabs().Add((*fList)[g]);
    auto* items = dynamic_cast<TStringList*>(fList->Objects(g));
    // The row runs on across the groups and stops at the declared number of results. After a first
    // group of 3 items, the second starts in row 4 with Results[3].
    for (int i = 0; items && i < items->Count() && row <= fData->NResults(); ++i, ++row) {
      sgResults->SetCells(0, row, (*items)[i]);
      const auto& values = fData->Results[size_t(row - 1)];
      if (times && times->size() >= 2 && !values.empty()) sgResults->SetCells(1, row, GridNumber(values.back()));
    }
  }
  FitColumns();
  tcPlots->SetTabIndex(0);
  // The direct call loads the first tab whether or not setting the index raises OnChange.
  tcPlotsChange(tcPlots);
}

void TElemPlotForm::FitColumns() {
  // Room for the cell's margins and its grid line beside the text.
  constexpr int margin = 16;
  ui::TCanvas& canvas = sgResults->Canvas();
  int names = 0, values = 0;
  // The heading row is measured too. Texts of 120 and 60 pixels become 136 and 76 with the margin;
  // a room of 400 leaves 264 for the values, while a room of 180 would leave 44, so they keep 76.
  for (int r = 0; r < sgResults->RowCount(); ++r) {
    names = std::max(names, canvas.TextWidth(sgResults->Cells(0, r)));
    values = std::max(values, canvas.TextWidth(sgResults->Cells(1, r)));
  }
  names += margin;
  values += margin;
  const int room = sgResults->CellAreaWidth();
  sgResults->SetColWidths(0, names);
  sgResults->SetColWidths(1, std::max(values, room - names));
}

void TElemPlotForm::tcPlotsChange(TObject*) {
  const int tab = tcPlots->TabIndex();
  if (tab < 0 || !fList || tab >= fList->Count()) return;
  GrWindow->BeginUpdate();
  GrWindow->Clear();
  auto* items = dynamic_cast<TStringList*>(fList->Objects(tab));
  const int offset = GetVarsOfset(tab);
  const std::vector<float>* times = Times();
  for (int i = 0; items && i < items->Count(); ++i) {
    auto* v = new graphs::TCustomGraphVar;
    if (results::SetStandardVarEvents) results::SetStandardVarEvents(*v);
    v->SetName((*items)[i]);
    const int row = offset + i;
    if (times && HasResults() && row < int(fData->Results.size())) {
      const auto& values = fData->Results[size_t(row)];
      // Points need both a time and a value: 100 times and 98 values give 98 points.
      const size_t n = std::min(times->size(), values.size());
      for (size_t j = 0; j < n; ++j) v->AddXY((*times)[j], values[j]);
    }
    // The callback is not told which curve it serves. NextResultPoint counts its calls instead, so
    // the curves have to be added in item order.
    v->fOnAddXY = [this](TObject*, double& X, double& Y) { NextResultPoint(X, Y); };
    GrWindow->AddGraphVar(v, true);
  }
  GrWindow->SetFullView(false);
  GrWindow->Refresh();
  GrWindow->EndUpDate();
}

// Called once per curve in a pass. With a first group of 3 items and tab 1 showing, hIndex 0 reads
// result 3.
void TElemPlotForm::NextResultPoint(double& X, double& Y) {
  if (fData && hIndex < fData->NResults()) {
    const std::vector<float>* times = Times();
    if (!times || times->empty()) return;
    const size_t last = times->size() - 1;
    X = (*times)[last];
    const int row = hIndex + GetVarsOfset(tcPlots->TabIndex());
    // A result with no value yet at the newest time leaves Y as it came in, and the count below
    // still moves on to the next curve.
    if (row >= 0 && row < int(fData->Results.size()) && last < fData->Results[size_t(row)].size())
      Y = fData->Results[size_t(row)][last];
  }
  ++hIndex;
}

void TElemPlotForm::WriteCurrentValues() {
  const std::vector<float>* times = Times();
  if (!HasResults() || !times || times->size() < 2) return;
  for (int r = 0; r < fData->NResults() && r < int(fData->Results.size()); ++r)
    if (!fData->Results[size_t(r)].empty()) sgResults->SetCells(1, r + 1, GridNumber(fData->Results[size_t(r)].back()));
  // New values may be wider than the old ones, so the columns are measured again.
  FitColumns();
}

void TElemPlotForm::Refresh() {
  if (!HasResults()) return;
  // Each pass must start at the first curve. Without the reset the count would run on from the
  // last pass and soon exceed the number of results.
  hIndex = 0;
  GrWindow->RaiseAddPoints(false);
  if (PageControl->ActivePage() == tsCurrent) WriteCurrentValues();
}

// The tabs, the group list and the table keep their contents.
void TElemPlotForm::Clear() { GrWindow->ClearVars(false); }

}  // namespace zq::cad
