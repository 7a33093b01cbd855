// A run started by the simulation window's own command (WM_USER, wParam 0)
// on the crank-slider with a spring: a pause asked for during the run holds
// it with the process table in its paused state until the run is continued;
// the continued run ends as an unpaused one does. A run broken off during
// the pause ends there. The pause hook before the run comes back after it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/ProcessInfo.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/tests/RecordingProcessTable.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;

namespace {

// What the window showed while the run waited in its pause.
struct TPauseSight {
  bool Running = false, Requested = false, Paused = false, CanContinue = false, TablePaused = false;
  size_t Points = 0;
  std::string Time, Progress;
};

class SimulationRunPause : public simshell::testing::CrankSliderSpring {
 protected:
  void SetUp() override {
    CrankSliderSpring::SetUp();
    base::SetProcessInfoTableFactory([this](std::function<void()> Destroyed) -> base::IProcessInfoTable* {
      Forget = std::move(Destroyed);
      return &Table;
    });
    SavedWait = TSimulationForm::PauseWaitStep;
    Window = new TSimulationForm(nullptr);
    // The output points of the run: the state, and a pause asked for at
    // the tenth.
    Window->OnOutputPoint = [this] {
      States.push_back(State());
      Times.push_back(sim::CurrSimParams.ModelTime);
      Statuses.push_back(Window->StatusBar->PanelText(0) + " | " + Window->StatusBar->PanelText(1));
      if (States.size() == 10 && PauseAtTen) sim::PauseRequested = true;
    };
    // A pause hook installed by another window before the run.
    sim::IntegrationFunctions.DoPause = [this](bool, char, int, bool&) {
      ++ForeignPauses;
      return true;
    };
  }
  void TearDown() override {
    delete Window;
    if (Forget) Forget();
    base::SetProcessInfoTableFactory(nullptr);
    TSimulationForm::PauseWaitStep = SavedWait;
    sim::IntegrationFunctions.DoPause = nullptr;
    sim::BreakIntegration = sim::PauseRequested = false;
    CrankSliderSpring::TearDown();
  }
  static std::vector<double> State() {
    std::vector<double> s;
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
    for (int r = 1; r <= 2; ++r)
      for (int k = 1; k <= ss->SizeCount(); ++k) s.push_back(ss->xss[r][k]);
    return s;
  }
  // The run as a person starts it: the command posted to the window.
  void StartFromTheWindow() {
    ui::PostFormMessage(Window, WM_USER, cmdIntegrate);
    ui::testing::Settle();
  }
  // While paused: what the window shows, then Act.
  void OnPause(std::function<void()> Act) {
    TSimulationForm::PauseWaitStep = [this, Act] {
      ++WaitSteps;
      if (WaitSteps > 1) return;
      Sight.Running = sim::IntegrationRunning;
      Sight.Requested = sim::PauseRequested;
      Sight.Paused = Window->Paused;
      Sight.CanContinue = bool(base::ContinueAfterPause);
      Sight.TablePaused = !Table.Running.empty() && !Table.Running.back();
      Sight.Points = States.size();
      Sight.Time = Window->StatusBar->PanelText(0);
      Sight.Progress = Window->StatusBar->PanelText(1);
      Act();
    };
  }
  TSimulationForm* Window = nullptr;
  simshell::testing::TRecordingProcessTable Table;
  std::function<void()> Forget, SavedWait;
  std::vector<std::vector<double>> States;
  std::vector<double> Times;
  std::vector<std::string> Statuses;
  bool PauseAtTen = true;
  int ForeignPauses = 0, WaitSteps = 0;
  TPauseSight Sight;
};

// The run of 0.2 s with output every 0.01 s pauses after its tenth output
// point: the run is still on, the request stands, the process table shows
// its paused buttons and the status bar the last output point. Continued
// through the table's continuation, it runs to its end, 20 points, and
// its last state is the unpaused run's.
TEST_F(SimulationRunPause, APauseAskedForHoldsTheRunUntilItIsContinued) {
  const std::vector<double> unpaused = RunState();
  ASSERT_FALSE(unpaused.empty());
  // The window's own run without a pause, for its status bar.
  PauseAtTen = false;
  StartFromTheWindow();
  ASSERT_EQ(Statuses.size(), 20u);
  const std::vector<std::string> unpausedStatuses = Statuses;
  States.clear();
  Times.clear();
  Statuses.clear();
  Table.Running.clear();
  Table.Modes.clear();
  PauseAtTen = true;
  OnPause([] {
    // The table's run button clears the request and continues.
    sim::PauseRequested = false;
    base::ContinueAfterPause();
  });
  StartFromTheWindow();

  EXPECT_EQ(WaitSteps, 1);
  EXPECT_TRUE(Sight.Running);
  EXPECT_TRUE(Sight.Requested);
  EXPECT_TRUE(Sight.Paused);
  EXPECT_TRUE(Sight.CanContinue);
  EXPECT_TRUE(Sight.TablePaused);
  EXPECT_EQ(Sight.Points, 10u);
  EXPECT_EQ(Sight.Time, "t = 0.1");
  EXPECT_EQ(Sight.Time + " | " + Sight.Progress, unpausedStatuses[9]);

  ASSERT_EQ(States.size(), 20u);
  EXPECT_NEAR(Times.back(), 0.2, 1e-9);
  for (size_t i = 0; i < unpaused.size(); ++i) EXPECT_NEAR(States.back()[i], unpaused[i], 1e-9) << "entry " << i;
  EXPECT_EQ(Statuses, unpausedStatuses);
  EXPECT_FALSE(sim::IntegrationRunning);
  EXPECT_FALSE(sim::PauseRequested);
  EXPECT_FALSE(Window->Paused);
  // The table: one run, paused once, running again after it.
  EXPECT_EQ(Table.Modes, std::vector<int>{0});
  EXPECT_EQ(Table.Running, (std::vector<bool>{false, true}));
  EXPECT_NEAR(Table.ModelTimes.back(), 0.2, 1e-9);
  // The hooks of before the run are back; the other window's was not asked.
  EXPECT_FALSE(base::ContinueAfterPause);
  ASSERT_TRUE(sim::IntegrationFunctions.DoPause);
  EXPECT_EQ(ForeignPauses, 0);
  bool key = false;
  EXPECT_TRUE(sim::IntegrationFunctions.DoPause(true, '\0', 0, key));
  EXPECT_EQ(ForeignPauses, 1);
}

// Without a pause the window's run never waits and ends as the plain run.
TEST_F(SimulationRunPause, ARunWithoutAPauseNeverWaits) {
  const std::vector<double> unpaused = RunState();
  PauseAtTen = false;
  OnPause([] {});
  StartFromTheWindow();
  EXPECT_EQ(WaitSteps, 0);
  ASSERT_EQ(States.size(), 20u);
  for (size_t i = 0; i < unpaused.size(); ++i) EXPECT_NEAR(States.back()[i], unpaused[i], 1e-9) << "entry " << i;
  EXPECT_TRUE(Table.Running.empty());
  EXPECT_EQ(ForeignPauses, 0);
}

// Broken off during the pause, the run ends there as a stopped run (no
// error): no output point after the pause, the table running again, the
// hooks back.
TEST_F(SimulationRunPause, ARunBrokenOffInItsPauseEndsThere) {
  OnPause([] { sim::BreakIntegration = true; });
  EXPECT_EQ(Window->RunIntegration(), 0);
  EXPECT_EQ(WaitSteps, 1);
  EXPECT_TRUE(Sight.Paused);
  EXPECT_EQ(States.size(), 10u);
  EXPECT_FALSE(sim::IntegrationRunning);
  EXPECT_FALSE(sim::PauseRequested);
  EXPECT_FALSE(Window->Paused);
  EXPECT_EQ(Table.Running, (std::vector<bool>{false, true}));
  EXPECT_FALSE(base::ContinueAfterPause);
  EXPECT_EQ(ForeignPauses, 0);
}

// "Leave the simulation" handled while the run waits in its pause (the
// pause takes the window's messages): the run is broken off there and the
// simulation left only after the run has ended, not under its steps.
TEST_F(SimulationRunPause, LeavingDuringThePauseEndsTheRunFirst) {
  int returned = 0;
  bool runningAtLeave = true, modelAtLeave = false;
  const auto savedReturn = TSimulationForm::ReturnToEditor;
  TSimulationForm::ReturnToEditor = [&] {
    ++returned;
    runningAtLeave = sim::IntegrationRunning;
    modelAtLeave = sim::MainObject && sim::MainObject->ReadyForComputations;
  };
  OnPause([this] {
    Window->RunCommand(cmdLeave);
    EXPECT_TRUE(sim::MainObject && sim::MainObject->ReadyForComputations) << "the model stays while the run is on";
  });
  EXPECT_EQ(Window->RunIntegration(), 0);
  TSimulationForm::ReturnToEditor = savedReturn;
  EXPECT_EQ(WaitSteps, 1);
  EXPECT_EQ(States.size(), 10u) << "no output point after the pause";
  EXPECT_EQ(returned, 1);
  EXPECT_FALSE(runningAtLeave);
  EXPECT_FALSE(modelAtLeave) << "the model is freed when the simulation is left";
  EXPECT_FALSE(Window->LeaveAfterRun);
}

// The inspector's flexible-body page learns of the run at its first output
// point, with the run on (so it greys its count-changing controls for the
// whole run, a pause included), and again once the run has ended.
TEST_F(SimulationRunPause, TheFlexibleBodyPageSeesTheRunStartAndEnd) {
  const TANCFPageHooks saved = ANCFPageHooks;
  std::vector<std::pair<bool, size_t>> refreshes;  // (run on, output points by then)
  ANCFPageHooks.Presented = [] { return true; };
  ANCFPageHooks.Create = [](ui::TComponent* Owner, ui::TWinControl*, std::function<void()>) {
    return new ui::TForm(Owner);
  };
  ANCFPageHooks.Refresh = [this, &refreshes](ui::TForm*) {
    refreshes.emplace_back(sim::IntegrationRunning, States.size());
  };
  auto* inspector = new TIntegrationForm(nullptr);
  ASSERT_NE(inspector->ANCFPForm, nullptr);
  refreshes.clear();
  OnPause([&refreshes] {
    refreshes.emplace_back(sim::IntegrationRunning, 99);
    sim::PauseRequested = false;
    base::ContinueAfterPause();
  });
  StartFromTheWindow();
  ASSERT_EQ(States.size(), 20u);
  ASSERT_GE(refreshes.size(), 3u);
  EXPECT_EQ(refreshes[0], std::make_pair(true, size_t(0))) << "before the first point's own work";
  EXPECT_EQ(refreshes[1], std::make_pair(true, size_t(99))) << "the pause comes after, with the run on";
  EXPECT_EQ(refreshes.back(), std::make_pair(false, size_t(20))) << "after the run";
  size_t during = 0;
  for (const auto& r : refreshes) during += r.first ? 1 : 0;
  EXPECT_EQ(during, 2u) << "once at the start (the pause's entry is the test's own)";
  delete inspector;
  ANCFPageHooks = saved;
}

}  // namespace
