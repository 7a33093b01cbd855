/*
 * Builds the controls of a tire condensation page and runs its commands through the hook table
 * returned by sim::TireReductionHooks(), checking each hook it calls, since it may not be
 * installed. Compute hands the condensation its callbacks for equilibrium, stiffness and forces,
 * then puts the returned rows into the mode grid and the summary into a label. The grid's selected
 * row then serves as the mode number for animation. Whatever changes the results ends in
 * ShowState, which sets the buttons from the hooks and the grid and notifies the window.
 */
#include "linan/ui/TireReductionPage.h"

#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/ZQComps.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/TreeCoordinates.h"
#include "platform/ui/Grids.h"
#include "platform/ui/NewControl.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/TireReductionHooks.h"
#include "sim/core/tree/TreeInfo.h"
#include "model/data/DataSets.h"

namespace zq::linan {

// The function-local static starts empty and is handed out by reference, so a program installs its
// factory by assigning to the result. The page reads it only in its constructor, so a later
// assignment leaves existing pages with the plain grid.
TDataSetPanelFactory& TireDataSetPanelFactory() {
  static TDataSetPanelFactory factory;
  return factory;
}

std::function<double(int, int)> TreeStiffnessCopy(std::string& Why) {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t) {
    Why = "no simulation model";
    return {};
  }
  if (!ComputeLinearMatrixStage(1, false, true, false, nullptr) || !BMatr) {
    Why = "the stiffness matrix could not be formed";
    return {};
  }
  const int n = t->SizeGen;
  // Entries can be addressed by tree position only while both sizes agree; otherwise row i of the
  // matrix would not belong to tree coordinate i.
  if (n != t->GSize) {
    Why = "the model has constraints: its generalized coordinates are not the tree's";
    return {};
  }
  // The values go into a row-major block owned by the returned function, so it stays usable after
  // FreeLinearMatrices. With n = 3, the 1-based pair (2, 3) is element 1·3 + 2 = 5.
  auto k = std::make_shared<std::vector<double>>(size_t(n) * size_t(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) (*k)[size_t(i - 1) * n + size_t(j - 1)] = BMatr[i][j];
  return [k, n](int i, int j) { return (*k)[size_t(i - 1) * n + size_t(j - 1)]; };
}

std::vector<double> TreeVectorToGeneralized(const std::vector<double>& ByPosition) {
  std::vector<double> v;
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t || !sim::MainObject) return v;
  // One subsystem without IndxG is enough to have the whole tree marked.
  bool marked = true;
  ForEachTreeSubsystem(*t, [&](int, sim::TSimSubsystem& ss) { marked = marked && ss.IndxG; });
  if (!marked) {
    int groups = 0;
    MarkGeneralizedCoordinates(1, groups);
    // Only the marks in IndxG are read below, so the groups are released at once.
    FreeConstraintGroups(1, groups);
  }
  ForEachTreeSubsystem(*t, [&](int, sim::TSimSubsystem& ss) {
    for (int k = 1; k <= NCoord(ss) && ss.IndxG; ++k) {
      // Only coordinates marked 1 give an entry. With SizeShift 6, k = 2 gives g = 8 and reads
      // ByPosition[7]; a position outside the vector gives 0, which keeps the later entries in
      // their places.
      if (ss.IndxG[k] != 1) continue;
      const int g = ss.SizeShift + k;
      v.push_back(g >= 1 && g <= int(ByPosition.size()) ? ByPosition[size_t(g - 1)] : 0.0);
    }
  });
  return v;
}

// The residual is computed for its effect on the model's forces; the vectors it fills are dropped.
void EvaluateTreeForces() {
  if (!sim::MainObject || !sim::GetTreeInfo(1)) return;
  TSubsystemVectors v;
  ComputeStaticResidual(1, v, true, 0, {});
}

TTireReductionPage::TTireReductionPage(ui::TComponent* Owner, ui::TWinControl* Sheet) {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  PanelParameters = ui::NewControl<ui::TPanel>(Owner, Sheet, "PanelTireParameters");
  PanelParameters->SetAlign(ui::alLeft);
  PanelParameters->SetWidth(340);
  PanelParameters->SetCaption("");
  model::TCustomDataSet* set = h.ReducerSet ? h.ReducerSet() : nullptr;
  if (TireDataSetPanelFactory() && set) {
    DataPanel = TireDataSetPanelFactory()(Owner, PanelParameters, set);
  } else {
    auto* g = ui::NewControl<base::TZQStringGrid>(Owner, PanelParameters, "sgTireParameters");
    g->SetColCount(2);
    // At least one row stays below the fixed header, even without a set: 5 parameters give 6 rows,
    // none gives 2.
    g->SetRowCount(std::max(2, (set ? set->NReal() : 0) + 1));
    g->SetFixedRows(1);
    g->SetColWidths(0, 220);
    g->SetColWidths(1, 100);
    g->SetCells(0, 0, "Name");
    g->SetCells(1, 0, "Values");
    for (int i = 0; set && i < set->NReal(); ++i) {
      g->SetCells(0, i + 1, set->RealDataList[i]->DisplayName);
      g->SetCells(1, i + 1, set->RealDataList[i]->GetValueAsString());
    }
    DataPanel = g;
  }
  if (DataPanel) DataPanel->SetAlign(ui::alClient);

  PanelCommands = ui::NewControl<ui::TPanel>(Owner, Sheet, "PanelTireCommands");
  PanelCommands->SetAlign(ui::alTop);
  PanelCommands->SetHeight(64);
  PanelCommands->SetCaption("");
  btnCompute = ui::NewControl<ui::TButton>(Owner, PanelCommands, "btnTireCompute", 8, 6, 110, 26);
  btnCompute->SetCaption("Вычислить");
  btnRemove = ui::NewControl<ui::TButton>(Owner, PanelCommands, "btnTireRemove", 124, 6, 150, 26);
  btnRemove->SetCaption("Удалить результаты");
  btnAnimate = ui::NewControl<ui::TButton>(Owner, PanelCommands, "btnTireAnimate", 280, 6, 110, 26);
  btnAnimate->SetCaption("Анимация");
  chkOptimize = ui::NewControl<ui::TCheckBox>(Owner, PanelCommands, "chkTireOptimize", 8, 36, 330, 22);
  chkOptimize->SetCaption("Оптимизировать процесс линеаризации");
  // The state is loaded before OnClick is attached, so it is not written back through
  // SetOptimalLinearization.
  if (h.OptimalLinearization) chkOptimize->SetChecked(h.OptimalLinearization());
  lbSummary = ui::NewControl<ui::TLabel>(Owner, PanelCommands, "lbTireSummary", 344, 40, 400, 18);
  lbSummary->SetCaption("");

  sgTireModes = ui::NewControl<base::TZQStringGrid>(Owner, Sheet, "sgTireModes");
  sgTireModes->SetAlign(ui::alClient);
  sgTireModes->SetColCount(3);
  sgTireModes->SetRowCount(2);
  sgTireModes->SetFixedRows(1);
  sgTireModes->SetColWidths(0, 70);
  sgTireModes->SetColWidths(1, 90);
  sgTireModes->SetColWidths(2, 110);
  sgTireModes->SetCells(0, 0, "Форма");
  sgTireModes->SetCells(1, 0, "Узел");
  sgTireModes->SetCells(2, 0, "Компонента");

  // These handlers capture this, so the page must stay at its address for as long as the controls
  // can fire.
  btnCompute->OnClick = [this](TObject*) { Compute(); };
  btnRemove->OnClick = [this](TObject*) { RemoveResults(); };
  btnAnimate->OnClick = [this](TObject*) { AnimateSelected(); };
  sgTireModes->OnDblClick = [this](TObject*) { AnimateSelected(); };
  chkOptimize->OnClick = [this](TObject*) {
    sim::TTireReductionHooks& hooks = sim::TireReductionHooks();
    if (hooks.SetOptimalLinearization) hooks.SetOptimalLinearization(chkOptimize->Checked());
  };
  // StateChanged cannot be assigned yet, so this first call sets only the buttons.
  ShowState();
}

void TTireReductionPage::FillGrid(const std::vector<std::vector<std::string>>& Rows) {
  sgTireModes->SetRowCount(std::max<int>(2, int(Rows.size()) + 1));
  // Row 1 exists even for an empty list and HasModes reads its first cell, so old text there would
  // pass for a mode.
  for (int c = 0; c < 3; ++c) sgTireModes->SetCells(c, 1, "");
  for (size_t r = 0; r < Rows.size(); ++r)
    for (size_t c = 0; c < Rows[r].size() && c < 3; ++c) sgTireModes->SetCells(int(c), int(r + 1), Rows[r][c]);
  if (!Rows.empty()) sgTireModes->SetRow(1);
}

bool TTireReductionPage::Compute() {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  if (!h.Condense) return false;
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  std::string why;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> summary;
  // Set before Condense runs, so that the forces can be evaluated during the condensation.
  h.EvaluateForces = EvaluateTreeForces;
  // Without an equilibrium service the substitute reports failure. The stiffness callback writes
  // its reason into why, which must therefore outlive this call.
  const std::string error = h.Condense(
      Equilibrium ? Equilibrium : std::function<bool()>([] { return false; }),
      [&why] { return TreeStiffnessCopy(why); }, t ? t->GSize : 0, {}, rows, summary);
  // Done before the error check, so the matrices are released on failure too.
  FreeLinearMatrices();
  if (!error.empty()) {
    std::string text = base::LocalisedStrings(92488);
    if (text.empty()) text = "The tire cannot be condensed: %s";
    // The stiffness reason, if there is one, follows the error in parentheses.
    base::ShowProgramMessage(Format(text, {error + (why.empty() ? "" : " (" + why + ")")}),
                             base::mtError, {base::mbOK}, 0, false);
    ShowState();
    return false;
  }
  FillGrid(rows);
  std::string text;
  for (const std::string& s : summary) text += (text.empty() ? "" : "; ") + s;
  lbSummary->SetCaption(text);
  ShowState();
  return true;
}

// The grid is emptied before ShowState, because the animation button depends on its first cell.
void TTireReductionPage::RemoveResults() {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  if (h.RemoveResults) h.RemoveResults();
  FillGrid({});
  lbSummary->SetCaption("");
  ShowState();
}

void TTireReductionPage::AnimateSelected() {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  if (!h.FullMode || !h.IsReady || !h.IsReady() || !AnimateMode) return;
  const int row = sgTireModes->Row();
  // Row 1 can be the blank placeholder of an empty list.
  if (row < 1 || sgTireModes->Cells(0, row).empty()) return;
  // FillGrid puts entry r in row r + 1, so the grid row is already the 1-based mode number.
  std::vector<double> v = h.FullMode(row);
  // In metres and radians a person sees; unscaled when the model cannot
  // tell.
  const double scale = h.ModeScale ? h.ModeScale(row) : 0.0;
  if (scale > 0)
    for (double& x : v) x *= scale;
  AnimateMode(v, scale > 0);
}

// Ready results alone are not enough: a page created while results exist starts with an empty
// grid, so they can be removed but not animated until Compute fills the list.
bool TTireReductionPage::HasModes() const {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  return h.IsReady && h.IsReady() && !sgTireModes->Cells(0, 1).empty();
}

void TTireReductionPage::ShowState() {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  btnRemove->SetEnabled(h.IsReady && h.IsReady());
  btnAnimate->SetEnabled(HasModes());
  if (StateChanged) StateChanged();
}

}  // namespace zq::linan
