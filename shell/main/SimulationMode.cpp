/*
 * Connects an editor's mode switch to the simulation windows. The hook passes a change to
 * simulation mode to EnterSimulation, which opens the model for a run and then shows the
 * simulation, trajectory and integration windows. SimulatedEditor remembers whose model is open,
 * so that BackToInput, handed to the simulation form as ReturnToEditor, can reset that editor.
 * Editors react to the switch only after InstallSimulationMode has run.
 */
#include "shell/main/SimulationMode.h"

#include <filesystem>
#include <string>

#include "base/Messages.h"
#include "graphics/GraphicObject.h"
#include "linan/ui/FreqRootForm.h"
#include "model/object/ZQMBSObject.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/files/OpenForm.h"
#include "shell/main/MainForm.h"
#include "shell/main/ToolCommands.h"
#include "shell/tools/TextEditor.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::shell {

namespace {
// The editor whose model is being simulated, while it is.
TZQWizardForm* SimulatedEditor = nullptr;
// True while this code itself sets an editor's mode: the hook then returns at once and neither
// opens nor leaves a simulation.
bool Switching = false;
linan::TFreqRootForm* LinearAnalysis = nullptr;

void BackToInput() {
  TZQWizardForm* editor = SimulatedEditor;
  // Cleared before the mode changes, so a nested call finds no editor and returns.
  SimulatedEditor = nullptr;
  if (!editor) return;
  Switching = true;
  editor->SetObjectMode(omInput);
  Switching = false;
}
}  // namespace

bool EnterSimulation(TZQWizardForm& Editor) {
  auto* model = dynamic_cast<model::TZQMBSObject*>(Editor.WizardProject());
  if (!model) return false;
  // The simulated editor, model folder and main object are single shared values, so an open
  // simulation is left before another starts.
  if (simshell::SimulationForm) LeaveSimulationMode();
  graphics::InstallModelGraphicObjects();
  sim::InstallModelRunPasses();
  // The main window owns the module and frees it with itself.
  if (!simshell::dmSimulation) new simshell::TdmSimulation(MainForm);
  // A model "crank" with path "/m" gives "/m/crank", the folder the run opens and later keeps as
  // ModelFolder and ModelPath.
  const std::string dir = (std::filesystem::path(model->Path()) / model->Name()).string();
  std::string error;
  if (!sim::OpenModelForRun(dir, model, error)) {
    if (!error.empty()) base::ShowProgramMessage(error, base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  sim::ModelFolder = dir;
  sim::MainObject->ModelPath = dir;
  if (sim::XVAName.empty()) sim::XVAName = model->Name();
  // Set only after the model has opened, so a failed opening never makes this editor the simulated
  // one.
  SimulatedEditor = &Editor;
  auto* form = new simshell::TSimulationForm(nullptr);
  form->Show();
  // The setup the model had when it was last closed.
  form->LoadLastConfiguration();
  form->RefreshSimulationWindowMenus(true);
  simshell::CreateTrajectoryWindow(form, false);
  simshell::ShowIntegrationForm(form);
  return true;
}

void LeaveSimulationMode() {
  if (simshell::SimulationForm)
    simshell::SimulationForm->LeaveSimulation();
  else
    BackToInput();
}

linan::TFreqRootForm* OpenLinearAnalysisWindow() {
  if (LinearAnalysis) {
    LinearAnalysis->BringToFront();
    return LinearAnalysis;
  }
  if (!simshell::SimulationForm || !sim::MainObject) return nullptr;
  auto* form = new linan::TFreqRootForm(nullptr);
  form->SimulationWindow = simshell::SimulationForm;
  // Forgets the window as it goes, so the next command builds a new one instead of raising a freed
  // form.
  form->onDestroyEx = [](TObject*) { LinearAnalysis = nullptr; };
  LinearAnalysis = form;
  form->Show();
  return form;
}

linan::TFreqRootForm* LinearAnalysisWindow() { return LinearAnalysis; }

void InstallSimulationMode() {
  simshell::TSimulationForm::ReturnToEditor = BackToInput;
  // The simulation window's open-model command shows the open-model dialog.
  InstallSimulationOpenWindow();
  // The inspector's texts ("PPark.txt") open in the text editor.
  simshell::TIntegrationForm::OpenTextEditor = [](ui::TComponent*, const std::string& FileName) {
    if (MainForm)
      if (TEdit_Main* editor = OpenTextEditor(*MainForm)) editor->OpenFile(FileName, true);
  };
  TZQWizardForm::ObjectModeHook = [](TZQWizardForm& Editor, TObjectMode Mode) {
    if (Switching) return;
    if (Mode == omSimulation) {
      if (!EnterSimulation(Editor)) {
        // The editor has already asked for simulation mode; put it back without the hook answering
        // this second change.
        Switching = true;
        Editor.SetObjectMode(omInput);
        Switching = false;
      }
    } else if (SimulatedEditor == &Editor) {
      LeaveSimulationMode();
    }
  };
}

void RemoveSimulationMode() {
  RemoveSimulationOpenWindow();
  TZQWizardForm::ObjectModeHook = nullptr;
  simshell::TIntegrationForm::OpenTextEditor = nullptr;
  simshell::TSimulationForm::ReturnToEditor = nullptr;
}

}  // namespace zq::shell
