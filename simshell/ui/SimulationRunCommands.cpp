// The run commands of the simulation window: a run on the window thread
// with its progress in the status bar, the force test and leaving.

#include <exception>

#include "base/Messages.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/FormMessages.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::simshell {

std::function<void()> TSimulationForm::ReturnToEditor;

void TSimulationForm::RunCommand(int Command) {
  switch (Command) {
    case cmdIntegrate: RunIntegration(); break;
    case cmdLeave: LeaveSimulation(); break;
    case cmdForceTest: RunForceTest(); break;
    default: break;
  }
}

int TSimulationForm::RunIntegration() {
  if (sim::IntegrationRunning || !sim::MainObject || !sim::MainObject->ReadyForComputations) return 1;
  sim::TIntegrationFunctions saved = sim::IntegrationFunctions;
  sim::IntegrationFunctions.SetCurrSimParams = [this] {
    StatusBar->SetPanelText(0, "t = " + FloatToStrF(sim::CurrSimParams.ModelTime, ffGeneral, 8, 4));
    StatusBar->SetPanelText(1, std::to_string(sim::CurrSimParams.Progress) + " %");
    RepaintAnimationWindows();
    if (OnOutputPoint) OnOutputPoint();
    // Lets the windows draw and take the user's input (a no-op headless).
    platform::ProcessMessages();
  };
  PrepareWindowsForRun(true, true);
  int r = 1;
  try {
    r = sim::IntegrateModel(0);
  } catch (const Exception& e) {
    base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, false);
  } catch (const std::exception& e) {
    base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
  }
  sim::IntegrationFunctions = saved;
  PrepareWindowsForRun(false, false);
  RepaintAnimationWindows();
  if (IntegrationForm) IntegrationForm->RefreshCFG();
  return r;
}

void TSimulationForm::RunForceTest() {
  if (sim::RunModelPasses.ComputeAllForces) sim::RunModelPasses.ComputeAllForces();
  if (IntegrationForm) ui::PostFormMessage(IntegrationForm, WM_USER, cmdForceTestDone);
}

void TSimulationForm::LeaveSimulation() {
  if (IntegrationForm) {
    TIntegrationForm* f = IntegrationForm;
    f->Close();
  }
  CloseAll();
  if (sim::MainObject) sim::MainObject->FreeObject();
  Hide();
  Release();
  if (ReturnToEditor) ReturnToEditor();
}

}  // namespace zq::simshell
