#include "simshell/ui/InspectWindows.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/ui/Controls.h"
#include "results/FinishConditions.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::simshell {

int InspectModelInWindows(const std::string& ModelDir, std::string& Error, const std::function<void()>& OnReady,
                          const sim::TBatchOptions& Options) {
  if (!OpenModelFolderForWindows(ModelDir, Error)) return 1;
  // The windows start from the run settings a batch run of the folder
  // would use (the command line's, else its last set or the set named after
  // the model, else the batch run's defaults): what the inspector shows is
  // what a run of the folder does.
  sim::TBatchOptions run = Options;
  Error.clear();
  try {
    const sim::TRunConfiguration configuration = sim::UseRunSettingsOfFolder(
        Options, ModelDir, sim::ModelNameOfDirectory(std::filesystem::path(ModelDir)), run);
    if (configuration.Refused) Error = ModelDir + ": the configuration " + configuration.File + " cannot be read";
  } catch (const std::exception& e) {
    Error = ModelDir + ": the run cannot be set up: " + e.what();
  }
  if (!Error.empty()) {
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    return 1;
  }
  // So are the finish conditions: the folder's "last.fin" (or the file the
  // command line names), read as an unattended run reads it (a file it
  // would refuse opens nothing). Read after the configuration text, its
  // first condition has the last word on the run's end: a run in the window
  // ends where the unattended one does. Without a file the run ends at the
  // end time, and the first condition shown says so. The window installs
  // the checks of each of its runs itself.
  const bool endGiven = std::find(Options.Given.begin(), Options.Given.end(), "--end") != Options.Given.end();
  int finish = 0;
  if (sim::BatchRunHooks.UseFinishConditions) {
    finish = sim::BatchRunHooks.UseFinishConditions(ModelDir, Options.FinFile, sim::Tout, endGiven);
    results::RemoveFinishChecks();
    if (finish < 0) {
      Error = ModelDir + ": the finish conditions " +
              (Options.FinFile.empty() ? (std::filesystem::path(ModelDir) / "last.fin").string() : Options.FinFile) +
              " cannot end a run";
      if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
      return 1;
    }
  }
  if (finish == 0) {
    results::TFinishConditions& conditions = results::CurrentFinishConditions();
    if (!conditions.List.empty()) {
      conditions.GetItem(0).SetToTime10seconds();
      conditions.GetItem(0).NumericalConstant = sim::Tout;
      conditions.GetItem(0).ValueLine = 0;
    }
  }
  results::EndTimeFromReadConditions(results::CurrentFinishConditions());
  sim::ModelFolder = ModelDir;
  if (sim::MainObject) sim::MainObject->ModelPath = ModelDir;
  auto module = std::make_unique<TdmSimulation>(nullptr);
  // Leaving the simulation ends the session; the window frees itself.
  bool left = false;
  const std::function<void()> savedReturn = TSimulationForm::ReturnToEditor;
  TSimulationForm::ReturnToEditor = [&left] { left = true; };
  auto* form = new TSimulationForm(nullptr);
  form->Show();
  CreateTrajectoryWindow(form, false);
  ShowIntegrationForm(form);
  if (OnReady) OnReady();
  auto open = [&left] { return !left && SimulationForm && SimulationForm->Visible(); };
  while (open()) {
    ui::Application().ProcessMessages();
    if (open()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A window closed instead of left: the simulation is left all the same.
  if (!left && SimulationForm) SimulationForm->LeaveSimulation();
  ui::Application().ProcessMessages();
  TSimulationForm::ReturnToEditor = savedReturn;
  module.reset();
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  return 0;
}

}  // namespace zq::simshell
