// The simulation model's coordinate editor on the CAD wizard's coordinates
// page.

#include <memory>

#include "cad/windows/CadPages.h"
#include "linan/ui/AutoCoordForm.h"

namespace zq::cad {

namespace {

class TSimulationCoordinateWindow : public ICadCoordinateWindow {
 public:
  TSimulationCoordinateWindow() : fForm(std::make_unique<linan::TAutoCoordForm>(nullptr)) {
    // The fixation file is saved and read from this page too.
    for (ui::TMenuItem* m : {fForm->itSaveFix, fForm->itReadFix, fForm->N1}) m->SetVisible(true);
  }
  ~TSimulationCoordinateWindow() override { fForm->ReturnPanel(); }
  ui::TWinControl* PanelParent() override { return fForm->PanelParent; }
  void SetZQObject(model::TZQMBSObject* Model) override {
    fForm->SetZQProblem(Model);
    fForm->SetZQObject(Model);
  }
  void RefreshCoordinates() override { fForm->RefreshCoordinates(); }
  void SetSimulationProcess(bool Running) override { fForm->SetReadOnly(Running); }

 private:
  std::unique_ptr<linan::TAutoCoordForm> fForm;
};

}  // namespace

void InstallSimulationCoordinateWindow() {
  SimulationCoordinateWindowFactory() = [](ui::TComponent*) -> std::unique_ptr<ICadCoordinateWindow> {
    return std::make_unique<TSimulationCoordinateWindow>();
  };
}

}  // namespace zq::cad
