#include "simshell/ui/StandardGraphWindow.h"

#include "base/LocalisedStrings.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/variables/VarGraphs.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/StandardVarEvents.h"

namespace zq::simshell {

namespace {

// The window as the services see it: its graph variables, new ones made,
// filled and added.
class TVarGraphsServices : public IStandardVarWindow {
 public:
  explicit TVarGraphsServices(graphs::TZQVarGraphs& W) : fW(W) {}
  int VarCount() const override { return fW.Count(); }
  results::TCustomVariable* Var(int Index) const override { return fW.Vars(Index); }
  std::unique_ptr<results::TCustomVariable> NewGraphVar() override {
    return std::make_unique<graphs::TCustomGraphVar>();
  }
  void SetCurveValues(results::TCustomVariable& V, const TSingleArray& X, const TSingleArray& Y) override {
    if (auto* g = dynamic_cast<graphs::TCustomGraphVar*>(&V)) g->AddValuesFromArray(X, Y);
  }
  void AddGraphVar(std::unique_ptr<results::TCustomVariable> V) override {
    auto* g = dynamic_cast<graphs::TCustomGraphVar*>(V.get());
    if (!g) return;
    V.release();
    fW.AddGraphVar(g, true);
    fW.Refresh();
  }
  void SetSquare(bool Value) override { fW.SetSquare(Value); }

 private:
  graphs::TZQVarGraphs& fW;
};

graphs::TZQVarGraphs* WindowOf(TObject* Sender) { return dynamic_cast<graphs::TZQVarGraphs*>(Sender); }

void ChangeAbscissa(graphs::TZQVarGraphs* Sender, const std::string& Name) {
  if (!Sender) return;
  TVarGraphsServices s(*Sender);
  OnChangeAbscissa(s, Name);
}

void LoadTGR(TObject* Sender, const std::string& File) {
  if (graphs::TZQVarGraphs* w = WindowOf(Sender)) {
    TVarGraphsServices s(*w);
    VarLoadTGRfile(s, File);
  }
}

void LoadWPF(TObject* Sender, const std::string& File) {
  if (graphs::TZQVarGraphs* w = WindowOf(Sender)) {
    TVarGraphsServices s(*w);
    VarLoadWPFfile(s, File);
  }
}

}  // namespace

void SetStandardGraphWindowEvents(graphs::TZQVarGraphs& Window) {
  Window.OnChangeAbscissa = ChangeAbscissa;
  Window.AddLoadFileHandler(base::LocalisedStrings(1809), base::LocalisedStrings(1810), LoadTGR);
  Window.AddLoadFileHandler(base::LocalisedStrings(2019), base::LocalisedStrings(2020), LoadWPF);
  Window.AddLoadFileHandler(base::LocalisedStrings(2021), base::LocalisedStrings(2022), LoadWPF);
}

void InstallGraphWindowShell() {
  graphs::TGraphWindowShell& shell = graphs::GraphWindowShell();
  shell.OnChangeAbscissa = ChangeAbscissa;
  shell.VarLoadTGRfile = LoadTGR;
  shell.VarLoadWPFfile = LoadWPF;
  shell.OnAddWindow = RegisterSimulationWindow;
  shell.OnDestroyWindow = UnregisterSimulationWindow;
  shell.RenameWindow = [](TObject* Sender) {
    if (dmSimulation) dmSimulation->RenameWindow(Sender);
  };
}

}  // namespace zq::simshell
