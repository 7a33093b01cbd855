// The tab "Корневой годограф" of the static and linear analysis window: the
// root view docked into it, started from the window's compute button with
// the model state kept around the run, its table sgRL and the plot button.

#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/ui/ControlUtils.h"
#include "forms/joints/FormControls.h"
#include "linan/LASolverState.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/RootForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ShellRedraw.h"

namespace zq::linan {

namespace {
using forms::controls::Make;
// The snapshot row that keeps the model's state around a run: one of its
// own, since the equilibrium of every point stores its start in row 2.
constexpr int RootLocusSnapshot = 7;
constexpr int txtCannotCompute = 121;
}  // namespace

// Builds the tab in one pass and must run after LASolver and ToolBar exist, since both are used
// without a test. The root view is made last and its controls are moved into the left panel; the
// closing call of rgRootTypeClick brings the choosers in line with the calculation type.
void TFreqRootForm::SetUpRootLocusTab() {
  PanelForRootLocus = Make<ui::TPanel>(this, tsRootLocus, "PanelForRootLocus");
  PanelForRootLocus->SetAlign(ui::alLeft);
  PanelForRootLocus->SetWidth(440);
  PanelForRootLocus->SetBevelOuter(ui::bvNone);
  auto* right = Make<ui::TPanel>(this, tsRootLocus, "PanelRLTable");
  right->SetAlign(ui::alClient);
  right->SetBevelOuter(ui::bvNone);
  // The start item is chosen here while the change handlers are attached further down, once sgRL
  // exists, so setting up the choosers refills no table.
  auto chooser = [&](const char* Name, const char* Hint, int Top, std::initializer_list<const char*> Items,
                     int Index) {
    auto* c = Make<ui::TComboBox>(this, right, Name);
    c->SetStyle(ui::csDropDownList);
    c->SetHint(Hint);
    c->SetBounds(4, Top, 220, 22);
    for (const char* i : Items) c->Items().Add(i);
    c->SetItemIndex(Index);
    return c;
  };
  cbRLViewType = chooser("cbRLViewType", "Тип представления собственных значений", 4,
                         {"Частота/Доля демпфирования", "Re/Im"}, 0);
  cbRLOrderType = chooser("cbRLOrderType", "Тип сортировки собственных значений", 30,
                          {"Сортировать по модулю", "Сортировать по частоте"}, 1);
  sgRL = Make<ui::TStringGrid>(this, right, "sgRL");
  sgRL->Tag = 2;
  sgRL->SetBounds(4, 58, 400, 400);
  sgRL->SetColCount(3);
  sgRL->Hide();
  cbRLViewType->OnChange = [this](TObject*) { cbRLViewTypeChange(); };
  cbRLOrderType->OnChange = [this](TObject*) { cbRLOrderTypeChange(); };
  tbtnDrawPlot = ToolBar->AddToolButton("tbtnDrawPlot", "Построить график зависимости от параметра частот/корней...",
                                        ui::tbsButton, 40);
  tbtnDrawPlot->SetCaption("~");
  tbtnDrawPlot->SetVisible(false);
  tbtnDrawPlot->SetEnabled(false);
  tbtnDrawPlot->OnClick = [this](TObject*) { tbtnDrawPlotClick(); };

  // The form may already exist; it is shared, and RootLocusTabEntered moves its data panel into
  // the root view each time the tab is entered.
  if (!ParLimitsFrm) ParLimitsFrm = new TParLimitsFrm(this);
  RootForm = new TRootForm(this);
  RootForm->SetLASolver(LASolver.get());
  RootForm->InitVisibleElements(LASolver->LAParameterData->LAEVDOFApprox());
  const sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  const int g = tree ? tree->GSize : 0;
  const int lanczos = LASolver->LAParameterData->LanczosNumFrequency();
  // The Lanczos count is kept while it is below the number of generalized coordinates, otherwise
  // it becomes one less than that number, but at least 1. With 20 frequencies wanted and g = 10
  // the field shows 9; with g = 0 or 1 it shows 1.
  RootForm->ZqRXNumFrequencies->SetValue(lanczos < g ? lanczos : std::max(g - 1, 1));
  RootForm->SetNewDesign();
  RootForm->OnStartCompute = [this](TObject*) { RootLocusComputeStart(); };
  RootForm->OnEndCompute = [this](TObject*) { RootLocusComputeEnd(); };
  RootForm->OnSetNeedClose = [this](int Code) { RootFormSetNeedClose(Code); };
  RootForm->PanelForControls->SetParent(PanelForRootLocus);
  RootForm->PanelForControls->SetAlign(ui::alClient);
  RootForm->ParLimitsFrm = ParLimitsFrm;
  RootForm->PanelForParam->SetHeight(ParLimitsFrm->PanelForData->Height());
  // The frequency list lines up with the identifier's label and edit.
  auto alignLeft = [&](ui::TControl* Control, const char* Reference) {
    // A reference that is not found leaves the control where it is. Otherwise it stands two pixels
    // to the left of the reference, not below 0: a reference at 1 gives 0.
    if (auto* r = dynamic_cast<ui::TControl*>(ParLimitsFrm->FindComponent(Reference)))
      Control->SetLeft(std::max(r->Left() - 2, 0));
  };
  alignLeft(RootForm->lbListOfFreq, "lbIdentifier");
  alignLeft(RootForm->edListOfFreq, "cbIdentifier");
  // The choosers follow the calculation type.
  RootForm->rgRootTypeClick();
}

void TFreqRootForm::RootLocusComputeStart() { fCalculationProcess = true; }

void TFreqRootForm::RootLocusComputeEnd() { fCalculationProcess = false; }

// A code other than 1 also withdraws a close request made earlier, because the flag is assigned
// and not just raised.
bool TFreqRootForm::RootFormSetNeedClose(int Code) {
  NeedClose = Code == 1;
  return NeedClose;
}

// True means that the run was started and has returned, not that it gave roots:
// RootForm->Computed() tells that and decides about the save button.
bool TFreqRootForm::ComputeRootLocus() {
  if (!RootForm) return false;
  // The model's coordinates and velocities as they are now come back after
  // the run, whatever the equilibria of the points left.
  sim::StoreStateSnapshot(RootLocusSnapshot);
  // Init may already have moved the model, so a failure restores and redraws it first; the message
  // then stands over the model in its old state.
  if (!RootForm->Init(1)) {
    sim::RestoreStateSnapshot(RootLocusSnapshot, true);
    simshell::RecomputeAndRedraw();
    base::ShowProgramMessage(base::LocalisedStrings(txtCannotCompute), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  std::unique_ptr<base::TProcessIndicator> progress = base::CreateProcessIndicator();
  progress->Show();
  LASolver->Progress = nullptr;
  RootForm->ProcessForm = progress.get();
  // The destructor runs on normal return and on an exception. The guard is declared after the
  // indicator and is therefore destroyed before it, so Close still finds a living object.
  struct TAfter {
    TFreqRootForm& f;
    base::TProcessIndicator& p;
    ~TAfter() {
      f.RootForm->ProcessForm = nullptr;
      sim::RestoreStateSnapshot(RootLocusSnapshot, true);
      simshell::RecomputeAndRedraw();
      f.fCalculationProcess = false;
      p.Close();
    }
  } after{*this, *progress};
  RootForm->btnRootRunClick();
  base::AutoSizeGridColumns(*sgRL);
  tbtnSaveResults->SetEnabled(RootForm->Computed());
  return true;
}

void TFreqRootForm::RootLocusTabEntered() {
  tbtnCompute->SetEnabled(true);
  tbtnDrawPlot->SetVisible(true);
  const bool computed = RootForm && RootForm->Computed();
  tbtnDrawPlot->SetEnabled(computed);
  tbtnRemoveResults->SetEnabled(computed);
  tbtnSaveResults->SetEnabled(computed);
  if (RootForm && ParLimitsFrm) {
    // The panel is taken over from wherever it was docked before. The store box is disabled for
    // this tab, and RootLocusTabLeft enables it again.
    ParLimitsFrm->PanelForData->SetParent(RootForm->PanelForParam);
    ParLimitsFrm->PanelForData->SetAlign(ui::alClient);
    ParLimitsFrm->chkStore->SetEnabled(false);
  }
}

void TFreqRootForm::RootLocusTabLeft() {
  if (tbtnDrawPlot) tbtnDrawPlot->SetVisible(false);
  if (RootForm) RootForm->SetApproximateEVProblem(RootForm->ApproximateEVProblem());
  if (ParLimitsFrm) ParLimitsFrm->chkStore->SetEnabled(true);
}

// The root table depends on both choosers but is refilled just for a non-conservative problem; the
// result tables follow the view type alone, so cbRLOrderTypeChange leaves them.
void TFreqRootForm::cbRLViewTypeChange() {
  if (RootForm && RootForm->NonConservative()) RootForm->FillRootTable();
  FillResultTables();
}

void TFreqRootForm::cbRLOrderTypeChange() {
  if (RootForm && RootForm->NonConservative()) RootForm->FillRootTable();
}

void TFreqRootForm::tbtnDrawPlotClick() {
  if (RootForm) RootForm->DrawRootLocus();
}

void TFreqRootForm::ClearRootLocusResults() {
  if (RootForm) RootForm->SetComputed(false);
  if (sgRL) sgRL->Hide();
}

}  // namespace zq::linan
