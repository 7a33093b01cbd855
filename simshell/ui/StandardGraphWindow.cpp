/*
 * Connects graph and histogram windows to the simulation shell. An adapter presents one variable
 * graph window as the plain interface on which the abscissa and file-loading services work, and it
 * lives for one call. The data module's handlers turn the sender of an event into a window, wrap
 * it and pass it on, or do nothing when the sender is of another class. A table of such handlers
 * is built and then stored as the global shell, replacing the former table as a whole.
 */
#include "simshell/ui/StandardGraphWindow.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/StandardVarEvents.h"

namespace zq::simshell {

namespace {

// The window as the services see it: its graph variables, new ones made,
// filled and added.
class TVarGraphsServices : public IStandardVarWindow {
 public:
  // Keeps a reference, so the window must outlive the adapter; the handlers below make it as a
  // local variable.
  explicit TVarGraphsServices(graphs::TZQVarGraphs& W) : fW(W) {}
  int VarCount() const override { return fW.Count(); }
  results::TCustomVariable* Var(int Index) const override { return fW.Vars(Index); }
  std::unique_ptr<results::TCustomVariable> NewGraphVar() override {
    return std::make_unique<graphs::TCustomGraphVar>();
  }
  void SetCurveValues(results::TCustomVariable& V, const TSingleArray& X, const TSingleArray& Y) override {
    // A variable of another class keeps its values: the pointer cast gives null instead of
    // throwing.
    if (auto* g = dynamic_cast<graphs::TCustomGraphVar*>(&V)) g->AddValuesFromArray(X, Y);
  }
  void AddGraphVar(std::unique_ptr<results::TCustomVariable> V) override {
    auto* g = dynamic_cast<graphs::TCustomGraphVar*>(V.get());
    // A variable of another class is not added; V still owns it and deletes it on return.
    if (!g) return;
    // V gives up ownership before the window gets the raw pointer; otherwise V would delete on
    // return a variable the window still shows.
    V.release();
    fW.AddGraphVar(g, true);
    fW.Refresh();
  }
  void SetSquare(bool Value) override { fW.SetSquare(Value); }

 private:
  graphs::TZQVarGraphs& fW;
};

graphs::TZQVarGraphs* WindowOf(TObject* Sender) { return dynamic_cast<graphs::TZQVarGraphs*>(Sender); }

}  // namespace

void TdmSimulation::GraphWindowClose(TObject* Sender) {
  auto& list = graphs::GraphWindowList();
  // A window that is not in the list leaves the list as it was, since remove then finds nothing to
  // drop.
  list.erase(std::remove(list.begin(), list.end(), WindowOf(Sender)), list.end());
}

void TdmSimulation::HistogramWindowClose(TObject* Sender) {
  auto& list = graphs::HistogramWindowList();
  // The list is searched for interface pointers, so the form is converted to that base first; null
  // stays null through the cast.
  auto* h = static_cast<graphs::IHistogramRunWindow*>(dynamic_cast<graphs::THistogramForm*>(Sender));
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

void TdmSimulation::OnChangeAbscissa(graphs::TZQVarGraphs* Sender, const std::string& Name) {
  if (!Sender) return;
  TVarGraphsServices s(*Sender);
  // The qualifier is needed: the bare name would find this member function, not the service of the
  // namespace.
  simshell::OnChangeAbscissa(s, Name);
}

void TdmSimulation::VarLoadTGRfile(TObject* Sender, const std::string& File) {
  if (graphs::TZQVarGraphs* w = WindowOf(Sender)) {
    TVarGraphsServices s(*w);
    simshell::VarLoadTGRfile(s, File);
  }
}

void TdmSimulation::VarLoadWPFfile(TObject* Sender, const std::string& File) {
  if (graphs::TZQVarGraphs* w = WindowOf(Sender)) {
    TVarGraphsServices s(*w);
    simshell::VarLoadWPFfile(s, File);
  }
}

void SetStandardGraphWindowEvents(graphs::TZQVarGraphs& Window) {
  Window.OnChangeAbscissa = TdmSimulation::OnChangeAbscissa;
  Window.AddLoadFileHandler(base::LocalisedStrings(1809), base::LocalisedStrings(1810), TdmSimulation::VarLoadTGRfile);
  Window.AddLoadFileHandler(base::LocalisedStrings(2019), base::LocalisedStrings(2020), TdmSimulation::VarLoadWPFfile);
  Window.AddLoadFileHandler(base::LocalisedStrings(2021), base::LocalisedStrings(2022), TdmSimulation::VarLoadWPFfile);
}

graphs::TGraphWindowShell ShellGraphHandlers() {
  graphs::TGraphWindowShell h;
  h.GraphWindowClose = TdmSimulation::GraphWindowClose;
  h.HistogramWindowClose = TdmSimulation::HistogramWindowClose;
  h.OnChangeAbscissa = TdmSimulation::OnChangeAbscissa;
  h.VarLoadTGRfile = TdmSimulation::VarLoadTGRfile;
  h.VarLoadWPFfile = TdmSimulation::VarLoadWPFfile;
  h.OnAddWindow = RegisterSimulationWindow;
  h.OnDestroyWindow = UnregisterSimulationWindow;
  h.RenameWindow = [](TObject* Sender) {
    // The data module is looked up when the event comes, not when the table is built, so the table
    // may be made before the module exists.
    if (dmSimulation) dmSimulation->RenameWindow(Sender);
  };
  h.SimulationMainWindow = []() -> ui::TComponent* { return SimulationForm; };
  h.FormEnterSizeMove = [](TObject*) {
    if (sim::MainObject) sim::MainObject->FormEnterSizeMove();
  };
  h.FormExitSizeMove = [](TObject*) {
    if (sim::MainObject) sim::MainObject->FormExitSizeMove();
  };
  h.ModelLoaded = [] { return sim::SimulationModelObject != nullptr; };
  h.ShowVariableInWizard = [](TObject* Variable) { ShowVariableInWizard(Variable); };
  h.CanAnimateGraphs = CanAnimateGraphs;
  return h;
}

void InstallGraphWindowShell() {
  graphs::TGraphWindowShell h = ShellGraphHandlers();
  // The one handler that ShellGraphHandlers leaves unset; a caller that takes that table directly
  // has to supply its own.
  h.NewFilterWindow = [](ui::TComponent* Owner) -> graphs::TZQFilterGraphs* {
    return CreateFilterGraphWindow(Owner, true);
  };
  graphs::GraphWindowShell() = std::move(h);
}

}  // namespace zq::simshell
