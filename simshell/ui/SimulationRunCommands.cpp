// The run commands of the simulation window: a run on the window thread
// with its progress in the status bar, the force test and leaving.

#include <exception>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessInfo.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/FormMessages.h"
#include "results/FinishConditions.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/StepMessages.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::simshell {

std::function<void()> TSimulationForm::ReturnToEditor;

namespace {

void DefaultPauseWaitStep() {
  platform::ProcessMessages();
  ::usleep(5000);
}

}  // namespace

std::function<void()> TSimulationForm::PauseWaitStep = DefaultPauseWaitStep;

namespace {

// One force pass of every tree at the current state (the kinematics first):
// the force elements keep what they computed. The predicted state the pass
// reads is the current one for its time and is put back afterwards.
void ComputeForcesAtTheState() {
  struct TSaved {
    sim::TSimSubsystem* ss;
    std::vector<double> x, v;
  };
  std::vector<TSaved> saved;
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    numerics::VectRPtr px = ss ? ss->IntegrSet.pred_[1] : numerics::VectRPtr();
    numerics::VectRPtr pv = ss ? ss->IntegrSet.pred_[2] : numerics::VectRPtr();
    if (!px || !pv || !ss->xss[1] || !ss->xss[2]) continue;
    TSaved k{ss, {}, {}};
    for (int j = 1; j <= ss->VarCount(); ++j) {
      k.x.push_back(px[j]);
      k.v.push_back(pv[j]);
      px[j] = ss->xss[1][j];
      pv[j] = ss->xss[2][j];
    }
    saved.push_back(std::move(k));
  }
  for (int i = 1; i <= sim::TreeCount; ++i) {
    sim::TTreeInfo* tree = sim::GetTreeInfo(i);
    if (!tree || !tree->DataSource) continue;
    tree->ClearForceArray();
    tree->DataSource->MassMatrixCalculation = 0;
    tree->DataSource->ForcesCalculation = 0;
    tree->DataSource->KinemCalculation = 1;
    sim::ComputeTreeEquations(true, i);
    tree->TreeComputeForces(i, -1);
    tree->DataSource->KinemCalculation = 0;
    tree->PredictorMode = false;
  }
  for (const TSaved& k : saved)
    for (int j = 1; j <= int(k.x.size()); ++j) {
      k.ss->IntegrSet.pred_[1][j] = k.x[size_t(j - 1)];
      k.ss->IntegrSet.pred_[2][j] = k.v[size_t(j - 1)];
    }
}

}  // namespace

void TSimulationForm::RunCommand(int Command) {
  switch (Command) {
    case cmdIntegrate: RunIntegration(); break;
    case cmdLeave: LeaveSimulation(); break;
    case cmdForceTest: RunForceTest(); break;
    default: break;
  }
}

namespace {

// The finish conditions end a run in the window as they end an unattended
// one: a set that asks more than the end time (a variable, or a second or
// third condition) is tested at every output point and ends the run, in
// place of the end time. Its checks are those of this run only: the
// earlier ones come back when it ends. A constant the test uses that is no
// finite number could never end the run: it is refused with a message.
class TRunFinishChecks {
 public:
  TRunFinishChecks() : fRatio(sim::RunModelPasses.FinishRatio), fHold(sim::RunModelPasses.FinishConditionsHold) {}
  ~TRunFinishChecks() {
    sim::RunModelPasses.FinishRatio = fRatio;
    sim::RunModelPasses.FinishConditionsHold = fHold;
  }
  TRunFinishChecks(const TRunFinishChecks&) = delete;
  TRunFinishChecks& operator=(const TRunFinishChecks&) = delete;
  // False when the run must not start.
  bool Install() {
    results::TFinishConditions& conditions = results::CurrentFinishConditions();
    results::RemoveFinishChecks();
    if (!results::TestsMoreThanTheEndTime(conditions)) return true;
    if (const int bad = results::FirstNonFiniteCondition(conditions); bad >= 0) {
      base::ShowProgramMessage(results::NonFiniteConditionMessage(conditions, bad), base::mtError, {base::mbOK}, 0,
                               false);
      return false;
    }
    results::InstallFinishChecks();
    return true;
  }

 private:
  std::function<double()> fRatio;
  std::function<bool(bool)> fHold;
};

}  // namespace

int TSimulationForm::RunIntegration() {
  if (sim::IntegrationRunning || !sim::MainObject || !sim::MainObject->ReadyForComputations) return 1;
  TRunFinishChecks finish;
  if (!finish.Install()) return 1;
  // The result file of the run gets its frames as an unattended run's does.
  if (!sim::RunModelPasses.SaveObjectXVA) sim::RunModelPasses.SaveObjectXVA = sim::BatchRunHooks.SaveObjectXVA;
  sim::TIntegrationFunctions saved = sim::IntegrationFunctions;
  // The process table accompanies the run: its pause button asks for the
  // pause, its run button goes on.
  if (base::IProcessInfoTable* table = base::OpenProcessInfoTable()) table->SetMode(0);
  // The inspector learns of the run at its first output point, the run
  // being on by then.
  bool started = false;
  sim::IntegrationFunctions.SetCurrSimParams = [this, &started] {
    if (!started && IntegrationForm) IntegrationForm->RunStarted();
    started = true;
    StatusBar->SetPanelText(0, "t = " + FloatToStrF(sim::CurrSimParams.ModelTime, ffGeneral, 8, 4));
    StatusBar->SetPanelText(1, std::to_string(sim::CurrSimParams.Progress) + " %");
    if (base::IProcessInfoTable* table = base::ProcessInfoTable()) {
      table->SetSimulationTime(sim::CurrSimParams.ModelTime);
      table->SetCPUTime(sim::CurrSimParams.RealTime);
      table->SetCPUStep(sim::CurrSimParams.TimePerEvaluation);
      table->SetStep(sim::CurrSimParams.StepSize);
      table->SetProgress(sim::CurrSimParams.Progress);
    }
    RepaintAnimationWindows();
    if (OnOutputPoint) OnOutputPoint();
    // Lets the windows draw and take the user's input (a no-op headless).
    platform::ProcessMessages();
  };
  sim::IntegrationFunctions.DoPause = [this](bool, char, int, bool& KeyPending) {
    // A key pressed in the windows during the run pauses it as the pause
    // command does (the pause takes the waiting keys).
    const bool key = KeyPending;
    KeyPending = false;
    if (key && !sim::BreakIntegration) sim::PauseRequested = true;
    return PauseRun();
  };
  // Slow output intervals still let the windows draw and answer the pause
  // and leave buttons between their steps.
  const sim::TStepMessagePump savedPump = sim::StepMessagePump();
  sim::StepMessagePump().ProcessMessages = [] { platform::ProcessMessages(); };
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
  sim::StepMessagePump() = savedPump;
  PrepareWindowsForRun(false, false);
  RepaintAnimationWindows();
  if (IntegrationForm) IntegrationForm->RefreshCFG();
  if (LeaveAfterRun) {
    LeaveAfterRun = false;
    LeaveSimulation();
  }
  return r;
}

bool TSimulationForm::PauseRun() {
  // Only a pause that was asked for waits: the step loop also calls here
  // after a failed run, which then simply ends.
  if (!sim::PauseRequested || sim::BreakIntegration) return !sim::BreakIntegration;
  platform::FlushKeyboardMessages();
  base::IProcessInfoTable* table = base::ProcessInfoTable();
  if (table) table->ShowRunning(false);
  std::function<void()> savedContinue = base::ContinueAfterPause;
  base::ContinueAfterPause = [] { sim::PauseRequested = false; };
  Paused = true;
  // The request stays set while the run waits: graphs may replay their
  // curves and picked bodies show their information meanwhile.
  while (sim::PauseRequested && !sim::BreakIntegration) PauseWaitStep();
  Paused = false;
  sim::PauseRequested = false;
  base::ContinueAfterPause = std::move(savedContinue);
  // The table may have been closed during the pause.
  if ((table = base::ProcessInfoTable())) table->ShowRunning(true);
  return !sim::BreakIntegration;
}

void TSimulationForm::RunForceTest() {
  // The force elements compute their forces with the accelerations at the
  // current state; the joint and body loads follow.
  if (sim::MainObject && sim::MainObject->ReadyForComputations) ComputeForcesAtTheState();
  if (sim::RunModelPasses.ComputeAllForces) sim::RunModelPasses.ComputeAllForces();
  if (IntegrationForm) ui::PostFormMessage(IntegrationForm, WM_USER, cmdForceTestDone);
}

void TSimulationForm::LeaveSimulation() {
  if (sim::IntegrationRunning) {
    sim::BreakIntegration = true;
    LeaveAfterRun = true;
    return;
  }
  // The last set is saved and the inspector closed before the model goes.
  CloseSimulationModel();
  CloseAll();
  Hide();
  Release();
  if (ReturnToEditor) ReturnToEditor();
}

}  // namespace zq::simshell
