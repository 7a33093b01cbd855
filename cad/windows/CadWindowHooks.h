#pragma once
// The hooks of the CAD windows (the CAD view, its coordinate pages and the
// wizard's factories) listed by name for the check of the program's
// start-up (platform/rtl/HookTable.h). ObservedBodyListShown stays empty
// on purpose (CadAnimationWindow.h says why).

#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadPages.h"
#include "cad/windows/CadVectorForm.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/InpAutoCoordForm.h"
#include "shell/main/MainForm.h"
#include "simshell/ui/IntAminWindParForm.h"

namespace zq::cad {

struct TCadWindowHooks {
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ObservedBodyListShown", ObservedBodyListShown);
    Visit("simshell::TIntAminWindParForm::ShowElementList", simshell::TIntAminWindParForm::ShowElementList);
    Visit("InputCoordinateWindowFactory", InputCoordinateWindowFactory());
    Visit("SimulationCoordinateWindowFactory", SimulationCoordinateWindowFactory());
    Visit("TInpAutoCoordForm::PopupAt", TInpAutoCoordForm::PopupAt);
    Visit("TCadVectorForm::VectorsActive", TCadVectorForm::VectorsActive);
    Visit("TCadVectorForm::RunPaused", TCadVectorForm::RunPaused);
    Visit("CadGraphWindowReader", CadGraphWindowReader());
    Visit("CadLinearAnalysisFactory", CadLinearAnalysisFactory());
    Visit("shell::CadWizardFactory", shell::CadWizardFactory);
  }
};

}  // namespace zq::cad
