// The CAD wizard's modes and its run control, driven through a scripted run
// driver: each output step moves the scripted time to its target, the
// waits of the run act from a script of the test.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "base/ReadUtil.h"
#include "cad/object/CadObject.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadPages.h"
#include "cad/windows/CadRunServices.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/ElemPlotForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "graphics/GraphicObject.h"
#include "platform/hostapi/HostModel.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/UiTesting.h"
#include "model/ui/IdentifierForm.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::cad;
namespace fs = std::filesystem;

namespace {

// A run driver that records what the wizard asks of it.
struct TScriptedRun {
  // The scripted clock. Integrate moves it to each target, beginning and ending a run put it back
  // to 0, and a test may set it by hand to imitate a run left at a later time.
  double Time = 0;
  // Steps counts only the steps carried out: a call of Integrate that a stop or a refused pause
  // ends early is not counted. The tests rely on this to tell exactly where a run ended.
  int Opens = 0, Frees = 0, Begins = 0, Ends = 0, Steps = 0, LiveStepEnds = 0;
  bool OpenAnswer = true;
  // What the begin of a run returns. With 1 the wizard takes no step, but it still ends the run.
  int BeginAnswer = 0;
  // Called after each step with the time reached.
  std::function<void(double)> AfterStep;
  // The callbacks capture this object by address, so it must stay in place and outlive each driver
  // made here. The fixture keeps it as a member and puts the old driver back in TearDown.
  TCadRunDriver Driver() {
    TCadRunDriver d;
    d.OpenObject = [this](model::TZQMBSObject*) {
      ++Opens;
      return OpenAnswer;
    };
    d.FreeObject = [this] { ++Frees; };
    // Clears the stop request and the error code that an earlier run may have left; with either
    // still set, the new run could end before its first step.
    d.IntegrationBegin = [this] {
      ++Begins;
      sim::BreakIntegration = false;
      sim::SimulationErrorCode = 0;
      Time = 0;
      return BeginAnswer;
    };
    d.Integrate = [this](double Target) {
      // As the step loop: a stop request ends it, a pause request waits in
      // the pause handler before the step is done.
      if (sim::BreakIntegration) return 0;
      // A pause asked for after one step is served here, at the start of the next one. When
      // DoPause returns true, this same call goes on and makes the step; when it returns false,
      // the step is dropped and 1 is returned.
      if (sim::PauseRequested && sim::IntegrationFunctions.DoPause) {
        bool key = false;
        if (!sim::IntegrationFunctions.DoPause(true, '\0', 0, key)) return 1;
      }
      ++Steps;
      Time = Target;
      // Runs when Time is already at the target, so the callback can press buttons as if at that
      // moment. The return value stays 0 even if the callback sets SimulationErrorCode: the wizard
      // has to notice the error from the global itself.
      if (AfterStep) AfterStep(Time);
      return 0;
    };
    d.StepEnd = [this](bool Live) {
      if (Live) ++LiveStepEnds;
    };
    // Hands the error code over once and clears it. Time goes back to 0 as well, so a later start
    // is compared with 0 and not with the end of the last run.
    d.IntegrationEnd = [this] {
      ++Ends;
      const int r = sim::SimulationErrorCode;
      sim::SimulationErrorCode = 0;
      Time = 0;
      return r;
    };
    d.CurrentTime = [this] { return Time; };
    d.ComputingSeconds = [] { return 3725.6; };
    return d;
  }
};

// Runs a real wizard inside a real main form; only the run driver and the waiting are replaced.
// Everything happens on one thread: btnStartClick returns only when the run is over, and what a
// user would do meanwhile comes from Run.AfterStep or from Script.
class CadWizard : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graphics::InstallModelGraphicObjects();
    // Driver and wait hook are globals shared by all tests of the process, so the old values are
    // kept here for TearDown to restore.
    OldDriver = CadRunDriver();
    CadRunDriver() = Run.Driver();
    OldWait = TCadWizardForm::WaitStep;
    // Takes the place of waiting for the user: each wait of the run performs one scripted action.
    // A wait more than the test planned finds the script empty and fails the test.
    TCadWizardForm::WaitStep = [this] {
      ASSERT_FALSE(Script.empty()) << "a wait with nothing left to do";
      // The action is taken out of the queue before it is called, so it may itself queue the
      // action for the next wait.
      auto action = std::move(Script.front());
      Script.pop_front();
      action();
    };
    Main = std::make_unique<shell::TMainForm>(nullptr);
    Model = ReadPendulum();
    ASSERT_NE(Model, nullptr);
    // The main form is the owner, yet TearDown deletes the wizard explicitly, because the wizard
    // has to go before both the main form and the model.
    Wizard = new TCadWizardForm(Main.get());
    Wizard->HostMainWindow(*Main->MainMenu, Main->ControlBarMain);
    Wizard->SetWizardProject(Model.get());
    // An end time of 1.0 with output steps of 0.1 makes ten steps per full run; the step counts
    // expected in the tests are built on these numbers.
    sim::Tout = 1.0;
    sim::OutputStep = 0.1;
  }
  void TearDown() override {
    // The tool bars come home before the wizard goes.
    Main->ControlBarMain->SetParent(Main.get());
    // Null when the test has already deleted the wizard itself.
    if (Wizard) {
      // Detaches the model first, so that the wizard does not hold it while being destroyed; the
      // model is freed last.
      Wizard->SetWizardProject(nullptr);
      delete Wizard;
    }
    Main.reset();
    Model.reset();
    // The installed hooks capture this fixture, so they must not stay in the globals after the
    // test.
    TCadWizardForm::WaitStep = OldWait;
    CadRunDriver() = OldDriver;
    sim::ResetIntegrationDriver();
    ShellTest::TearDown();
  }
  std::unique_ptr<TZQCADObject> ReadPendulum() { return cadtest::ReadPendulumCadModel(Home.Dir); }
  // The assertion leaves only this helper, not the calling test. Entering the mode also opens the
  // model in the driver, which raises Run.Opens.
  void ToSimulation() {
    Wizard->SetObjectMode(shell::omSimulation);
    ASSERT_EQ(Wizard->ObjectMode(), shell::omSimulation);
  }

  TScriptedRun Run;
  TCadRunDriver OldDriver;
  std::function<void()> OldWait;
  // One action per expected wait, taken from the front. Tests check that it is empty at the end,
  // which proves that each planned wait took place.
  std::deque<std::function<void()>> Script;
  std::unique_ptr<shell::TMainForm> Main;
  std::unique_ptr<TZQCADObject> Model;
  TCadWizardForm* Wizard = nullptr;
};

}  // namespace

TEST(CadRunTime, FormatsHoursMinutesAndSeconds) {
  // Seconds are cut, not rounded: 3725.6 is 1 hour, 2 minutes and 5.6 seconds and gives 01:02:05.
  // The same holds for milliseconds, so 0.9996 gives .999 and does not roll over to a full second.
  // Hours may grow beyond two digits, as 360000 / 3600 = 100.
  const struct {
    double Seconds;
    const char* Text;
  } cases[] = {{0, "00:00:00"}, {59.5, "00:00:59"}, {3725.6, "01:02:05"}, {360000, "100:00:00"}, {9.6, "00:00:09"},
                 // below a second the milliseconds show that the run took time
                 {0.35, "00:00:00.350"}, {0.0042, "00:00:00.004"}, {0.9996, "00:00:00.999"}, {1.0, "00:00:01"}};
  for (const auto& c : cases) EXPECT_EQ(FormatRunTime(c.Seconds), c.Text) << c.Seconds;
}

TEST_F(CadWizard, TabsCaptionsHotKeysAndIcons) {
  ASSERT_EQ(Wizard->TabCount(), 14);
  EXPECT_EQ(Wizard->TabHotKeys, "OTGBJFLCASIPX");
  EXPECT_EQ(Wizard->GroupNode(1)->Text(), "Assembly");
  EXPECT_EQ(Wizard->GroupNode(13)->Text(), "Generalized coordinates");
  EXPECT_EQ(Wizard->GroupNode(3)->Text(), "Bodies");
  const struct {
    // Kinds and tabs are numbered differently: kind 15 sits on tab 1 and kind 12 on tab 11. A kind
    // without a page in input mode gives -1, and for such a kind there is no way back to check.
    int Kind, Tab;
  } kinds[] = {{0, 0}, {15, 1}, {2, 2}, {3, 3}, {10, 10}, {12, 11}, {13, 12}, {17, 13}, {1, -1}, {11, -1}, {14, -1}, {16, -1}};
  for (const auto& k : kinds) {
    EXPECT_EQ(Wizard->getIndexToTab(k.Kind), k.Tab) << k.Kind;
    if (k.Tab >= 0) EXPECT_EQ(Wizard->getTabToIndex(k.Tab), k.Kind) << k.Kind;
  }
  // A tab that does not exist gives 0, the same answer as the first tab, so the result cannot be
  // used to find out whether a tab exists.
  EXPECT_EQ(Wizard->getTabToIndex(99), 0);
  EXPECT_EQ(Wizard->GetIconIndex(1, -1), 118);
  EXPECT_EQ(Wizard->Caption(), "Model editor Lumen - PendulumModel");
  // The assembly page shows the model's assembly tree.
  Wizard->SetWActiveTab(1);
  auto* page = dynamic_cast<TAssemblyForm*>(Wizard->DataFormSet[1]);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ACadObject, Model.get());
}

TEST_F(CadWizard, EnabledStatesFollowTheMode) {
  shell::TMainForm& m = *Main;
  // S is true for simulation mode. The first two groups must be enabled exactly then, the next two
  // exactly in input mode; pause, stop and save stay disabled in both, as no run is going on and
  // the model is unmodified.
  auto check = [&](bool S, const char* Where) {
    SCOPED_TRACE(Where);
    for (ui::TSpeedButton* b : {m.tbtnToInputMode, m.tbtnAWindow, m.tbtnGrWindow, m.tbtnLinearAnalysis, m.tbtnRun})
      EXPECT_EQ(b->Enabled(), S) << b->Name();
    for (ui::TMenuItem* i : {Wizard->miToInput, Wizard->miRunSimulation, Wizard->miLAnalysis}) {
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(i->Enabled(), S) << i->Name();
    }
    for (ui::TSpeedButton* b : {m.tbtnOpenMBS, m.tbtnSaveAs}) EXPECT_EQ(b->Enabled(), !S) << b->Name();
    for (ui::TMenuItem* i : {Wizard->miModeling, Wizard->miCheckData, Wizard->miSaveAs, Wizard->miOpenMBSObject,
                             Wizard->miNewMBSObject}) {
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(i->Enabled(), !S) << i->Name();
    }
    EXPECT_FALSE(Wizard->tbtnPause->Enabled());
    EXPECT_FALSE(Wizard->tbtnStop->Enabled());
    EXPECT_FALSE(m.tbtnSave->Enabled());
  };
  Wizard->SetObjectMode(shell::omInput);
  // Hosted a second time, now without a control bar: the states checked next must come out right
  // after a repeated hosting too.
  Wizard->HostMainWindow(*Main->MainMenu, nullptr);
  check(false, "input");
  // The special items of the copy.
  EXPECT_EQ(Wizard->miModeling->Caption(), "Modelling");
  EXPECT_EQ(Wizard->miToInput->ShortCut(), ui::TextToShortCut("Ctrl+I"));
  EXPECT_EQ(Wizard->miRunSimulation->ShortCut(), ui::TextToShortCut("Ctrl+R"));
  ToSimulation();
  check(true, "simulation");
  // The integration tab is there and active, with its icon.
  EXPECT_EQ(Wizard->TabCount(), 15);
  // The integration tab is added behind the fourteen others, so their numbers 0 to 13 hold in both
  // modes.
  EXPECT_EQ(Wizard->WActiveTab(), 14);
  EXPECT_EQ(Wizard->getTabToIndex(14), zkIntegration);
  EXPECT_EQ(Wizard->GetIconIndex(14, -1), 140);
  EXPECT_NE(dynamic_cast<TCadIntegrationForm*>(Wizard->DataFormSet[14]), nullptr);
  EXPECT_EQ(Run.Opens, 1);
  Wizard->SetObjectMode(shell::omInput);
  check(false, "back to input");
  EXPECT_EQ(Wizard->TabCount(), 14);
  // The explorer tree has one group per tab; the group of the integration tab must go together
  // with the tab.
  EXPECT_EQ(Wizard->RootNode()->Count(), 14);
  EXPECT_EQ(Run.Frees, 1);
}

TEST_F(CadWizard, ARunToItsEndWaitsAndContinuesInTheSameLoopWhenTheEndIsRaised) {
  ToSimulation();
  // Forgets the depth reached earlier, so that MaxRunDepth below speaks of this run only.
  Wizard->ClearRunDepth();
  int waits = 0;
  // Ten times: the run reaches its end and waits; the end is raised by one
  // output step and Start goes on in the waiting loop.
  for (int i = 0; i < 10; ++i)
    Script.push_back([this, &waits, i] {
      // The first of these waits comes after the ten steps to 1.0. Each raise of Tout by 0.1 then
      // allows one more step, so wait number i sees ht at 1.0 + 0.1 * i.
      ++waits;
      EXPECT_TRUE(Wizard->PauseMode);
      EXPECT_TRUE(Wizard->OutOfSimulation);
      EXPECT_NEAR(Wizard->ht, 1.0 + 0.1 * i, 1e-9);
      EXPECT_EQ(Wizard->Gauge->Position(), 100);
      EXPECT_EQ(Wizard->tbtnRun->Caption(), "Continue");
      EXPECT_TRUE(Wizard->tbtnRun->Enabled());
      EXPECT_FALSE(Wizard->tbtnPause->Enabled());
      sim::Tout += 0.1;
      // Called from within the wait, Start must only release it and return. If it began a loop of
      // its own, the depth would grow with each round.
      Wizard->btnStartClick(nullptr);
    });
  // Start without a raised end: the wait comes again at once.
  Script.push_back([this] {
    const int steps = Run.Steps;
    Wizard->btnStartClick(nullptr);
    // Queued only after the click has returned: the next wait may come no sooner than that. A wait
    // nested inside the click would find the script empty and fail.
    Script.push_front([this, steps] {
      EXPECT_EQ(Run.Steps, steps);
      EXPECT_TRUE(Wizard->PauseMode);
      Wizard->btnStopClick(nullptr);
    });
  });
  Wizard->btnStartClick(nullptr);
  // Counts only the ten waits that raise the end; the two after them, the idle start and the stop,
  // do not add to it.
  EXPECT_EQ(waits, 10);
  EXPECT_TRUE(Script.empty());
  // A single begin and a single end show that the run was continued and not started anew.
  EXPECT_EQ(Run.Begins, 1);
  EXPECT_EQ(Run.Ends, 1);
  // Ten steps to the first end and one for each of the ten raises; the start without a raise adds
  // none.
  EXPECT_EQ(Run.Steps, 20);
  // One run loop and one wait, however often the run went on.
  EXPECT_EQ(Wizard->MaxRunDepth(), 2);
  EXPECT_FALSE(Wizard->SimulationProcess());
  EXPECT_TRUE(Wizard->StopMode);
  EXPECT_FALSE(Wizard->RunMode);
  EXPECT_EQ(Wizard->tbtnRun->Caption(), "Start");
  EXPECT_EQ(Wizard->Gauge->Position(), 0);
  EXPECT_TRUE(Wizard->tbtnToInputMode->Enabled());
  EXPECT_FALSE(Wizard->tbtnStop->Enabled());
}

TEST_F(CadWizard, PauseContinueAndStopWhilePaused) {
  ToSimulation();
  // Times are sums of 0.1 and so not exact, hence the comparison with a tolerance. The pause
  // pressed here takes effect when the driver is asked for the following step.
  Run.AfterStep = [this](double t) {
    if (std::abs(t - 0.3) < 1e-9 || std::abs(t - 0.6) < 1e-9) Wizard->btnPauseClick(nullptr);
  };
  // Paused inside the run at 0.3: the same loop goes on.
  Script.push_back([this] {
    EXPECT_TRUE(Wizard->PauseMode);
    // Tells a pause in the middle of a run from the wait at its end, where this flag is true.
    EXPECT_FALSE(Wizard->OutOfSimulation);
    // The step to 0.4 has been asked for but is held in the pause handler, so three are counted.
    EXPECT_EQ(Run.Steps, 3);
    EXPECT_TRUE(Wizard->tbtnStop->Enabled());
    EXPECT_EQ(Wizard->tbtnRun->Caption(), "Continue");
    Wizard->btnStartClick(nullptr);
  });
  // Paused at 0.6: stopped.
  Script.push_back([this] {
    EXPECT_EQ(Run.Steps, 6);
    model::TIdentifierForm* ident = shell::EditorIdentifierWindow(*Wizard);
    // The identifier window is locked while the run is under way, even when paused. Without such a
    // window or its panel there is nothing to check.
    if (ident && ident->ParentPanel) EXPECT_FALSE(ident->ParentPanel->Enabled());
    Wizard->btnStopClick(nullptr);
  });
  Wizard->btnStartClick(nullptr);
  EXPECT_TRUE(Script.empty());
  EXPECT_EQ(Run.Begins, 1);
  EXPECT_EQ(Run.Ends, 1);
  // The stop makes the pause handler refuse the held step, so the count stays at the six made
  // before the pause.
  EXPECT_EQ(Run.Steps, 6);
  EXPECT_FALSE(Wizard->SimulationProcess());
  // The next start begins at time 0.
  Run.AfterStep = nullptr;
  // Without a pause the second run goes to its end and waits once; this stop is what lets it
  // finish.
  Script.push_back([this] { Wizard->btnStopClick(nullptr); });
  Wizard->btnStartClick(nullptr);
  EXPECT_EQ(Run.Begins, 2);
  // Six from the first run and a full ten from the second: had the second gone on from 0.6, it
  // would have added only four.
  EXPECT_EQ(Run.Steps, 16);
  EXPECT_EQ(Run.Ends, 2);
}

// Four starts in a row with counters that keep adding up. The script stays empty throughout, so
// the test also shows that none of these runs ever waits.
TEST_F(CadWizard, StopWhileRunningErrorsAndTheFailedStart) {
  ToSimulation();
  // Stop during the run (the button, as the window's messages run between
  // steps).
  Run.AfterStep = [this](double t) {
    if (std::abs(t - 0.2) < 1e-9) Wizard->btnStopClick(nullptr);
  };
  Wizard->btnStartClick(nullptr);
  // The stop pressed at 0.2 must prevent the third step.
  EXPECT_EQ(Run.Steps, 2);
  EXPECT_EQ(Run.Ends, 1);
  EXPECT_FALSE(Wizard->SimulationProcess());
  // A run error ends the run at once.
  Run.AfterStep = [](double t) {
    if (std::abs(t - 0.4) < 1e-9) sim::SimulationErrorCode = 54;
  };
  Wizard->btnStartClick(nullptr);
  // Two steps from the stopped run and four up to the error at 0.4.
  EXPECT_EQ(Run.Steps, 6);
  EXPECT_EQ(Run.Ends, 2);
  EXPECT_TRUE(Wizard->StopMode);
  EXPECT_FALSE(Wizard->SimulationProcess());
  // A start more than an output step behind the current time: error 22,
  // nothing changes.
  Run.AfterStep = nullptr;
  // The clock is set by hand, since ending a run puts it back to 0. The end time 3 then lies 2
  // behind it, far more than the output step of 0.1.
  Run.Time = 5;
  sim::Tout = 3;
  Messages.Requests.clear();
  Wizard->btnStartClick(nullptr);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  // Still 2: the refusal comes before the driver is asked to begin.
  EXPECT_EQ(Run.Begins, 2);
  EXPECT_FALSE(Wizard->SimulationProcess());
  // Nothing to integrate: the start ends at once.
  Run.Time = 0;
  sim::Tout = 1;
  // The driver's begin is called and counted, but its answer 1 rules out any step. The end must be
  // called nevertheless, to match the begin.
  Run.BeginAnswer = 1;
  Wizard->btnStartClick(nullptr);
  EXPECT_EQ(Run.Begins, 3);
  EXPECT_EQ(Run.Steps, 6);
  EXPECT_EQ(Run.Ends, 3);
  EXPECT_FALSE(Wizard->SimulationProcess());
}

TEST_F(CadWizard, KeysAndClosingDuringARun) {
  ToSimulation();
  Run.AfterStep = [this](double t) {
    if (std::abs(t - 0.2) < 1e-9) {
      // The handler takes the key by reference and may change it, so it has to be a variable.
      uint16_t key = ui::VK_ESCAPE;
      Wizard->CadFormKeyDown(key, {});  // pauses
    }
  };
  Script.push_back([this] {
    EXPECT_TRUE(Wizard->PauseMode);
    // Closing while paused stops the run and keeps the window.
    bool canClose = true;
    // Only the question is asked here, without closing. The run is stopped by it, so its loop
    // leaves after this wait and btnStartClick returns.
    Wizard->OnCloseQuery(Wizard, canClose);
    EXPECT_FALSE(canClose);
  });
  Wizard->btnStartClick(nullptr);
  EXPECT_TRUE(Script.empty());
  EXPECT_EQ(Run.Ends, 1);
  EXPECT_FALSE(Wizard->SimulationProcess());
  // S stops a running run.
  Run.AfterStep = [this](double t) {
    if (std::abs(t - 0.3) < 1e-9) {
      uint16_t key = 'S';
      Wizard->CadFormKeyDown(key, {});
    }
  };
  Wizard->btnStartClick(nullptr);
  EXPECT_EQ(Run.Ends, 2);
  // Two steps before the pause that ended in the stop, then three of the second run.
  EXPECT_EQ(Run.Steps, 5);
}

TEST_F(CadWizard, ClosingAFinishedRunThatWaitsForMoreTimeClosesTheWindow) {
  ToSimulation();
  Wizard->Show();
  int closes = 0;
  // The wizard's own handler is kept and called first, so that the real closing is tested and only
  // its final action is changed.
  auto baseClose = Wizard->OnClose;
  Wizard->OnClose = [&](TObject* s, ui::TCloseAction& Action) {
    ++closes;
    if (baseClose) baseClose(s, Action);
    Action = ui::caHide;  // the fixture frees the window
  };
  // The run reaches its end time and waits at "Continue"; the close button.
  Script.push_back([this] {
    EXPECT_TRUE(Wizard->PauseMode);
    EXPECT_EQ(Wizard->tbtnRun->Caption(), base::LocalisedStrings(931));
    // At a finished run Close has to do both, end the waiting loop and close the window; a run
    // paused before its end would only be stopped.
    Wizard->Close();
  });
  Wizard->btnStartClick(nullptr);
  EXPECT_TRUE(Script.empty());
  EXPECT_EQ(Run.Ends, 1);
  EXPECT_FALSE(Wizard->SimulationProcess());
  // The close passes through the run's loop, yet the handler must be called exactly once.
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(Wizard->Visible());
}

TEST_F(CadWizard, ClosingTheModalEditorWhileAFinishedRunWaitsClosesIt) {
  ToSimulation();
  int closes = 0;
  auto baseClose = Wizard->OnClose;
  Wizard->OnClose = [&](TObject* s, ui::TCloseAction& Action) {
    ++closes;
    if (baseClose) baseClose(s, Action);
    Action = ui::caHide;  // the fixture frees the window
  };
  // Shown modally, as the host shows the editor: its close only sets the
  // modal result while the run's loop waits at "Continue".
  Script.push_back([this] {
    EXPECT_TRUE(Wizard->PauseMode);
    Wizard->Close();
  });
  // ShowModal blocks, so the start is queued beforehand and fires inside the modal loop. The run
  // and its wait are thus nested in that loop, and both have to unwind before ShowModal can
  // return.
  QTimer::singleShot(0, [this] { Wizard->btnStartClick(nullptr); });
  const int result = Wizard->ShowModal();
  EXPECT_TRUE(Script.empty());
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(Run.Ends, 1);
  EXPECT_FALSE(Wizard->SimulationProcess());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(Wizard->Visible());
}

TEST_F(CadWizard, GraphWindowRecordsSurviveBothModeChangesAsText) {
  Model->WindowRecords.Clear();
  // Two records of two lines each, which makes the four lines expected below.
  for (const char* line : {"with graphwindow;", "  caption=\"First\";", "with graphwindow;", "  caption=\"Second\";"})
    Model->WindowRecords.Add(line);
  // Setting the same project again makes the wizard take over the records just changed.
  Wizard->SetWizardProject(Model.get());
  ASSERT_EQ(Wizard->GrWindowList.Count(), 4);
  // Going there and back twice shows that neither direction drops a line or adds one a second
  // time.
  ToSimulation();
  Wizard->SetObjectMode(shell::omInput);
  ToSimulation();
  Wizard->SetObjectMode(shell::omInput);
  ASSERT_EQ(Wizard->GrWindowList.Count(), 4);
  EXPECT_EQ(Wizard->GrWindowList[0], "with graphwindow;");
  EXPECT_EQ(Wizard->GrWindowList[3], "  caption=\"Second\";");
}

TEST_F(CadWizard, PicturesOfTheWizardInBothModesAndOfItsPages) {
  // A fixed size keeps the pictures comparable from run to run.
  Wizard->SetBounds(0, 0, 1000, 700);
  Wizard->SetWActiveTab(1);
  EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_wizard_assembly_page").empty());
  Wizard->SetWActiveTab(13);
  ASSERT_NE(dynamic_cast<TCadCoordForm*>(Wizard->DataFormSet[13]), nullptr);
  EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_wizard_coordinates_page").empty());
  Wizard->SetWActiveTab(0);
  EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_wizard_input").empty());
  ToSimulation();
  EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_wizard_simulation_settings_page").empty());
  Wizard->SetWActiveTab(13);
  // Looked up again after the mode change instead of using an earlier pointer, as the page must
  // now be in its simulation state.
  auto* coordinates = dynamic_cast<TCadCoordForm*>(Wizard->DataFormSet[13]);
  ASSERT_NE(coordinates, nullptr);
  EXPECT_EQ(coordinates->Mode(), 1);
  EXPECT_FALSE(ui::testing::RenderToPng(*Wizard, "cad_wizard_simulation_coordinates").empty());
  // Element pages show the element's results in simulation mode.
  Wizard->SetWActiveTab(4);
  // Tab 4 holds a results page of another form class in simulation mode, so the class of the page
  // also tells which mode is shown.
  ASSERT_NE(dynamic_cast<TElemPlotForm*>(Wizard->DataFormSet[4]), nullptr);
  EXPECT_TRUE(Wizard->DataFormSet[4]->PanelData->Enabled());
  TSizeTestForm sizeTest(nullptr);
  EXPECT_FALSE(ui::testing::RenderToPng(sizeTest, "cad_size_test").empty());
}

TEST_F(CadWizard, ComputeConstraintsTellsTheOutcome) {
  // Leaves only the message of the computation to be counted.
  Messages.Requests.clear();
  Wizard->ComputeConstraints();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtInformation);
  // The pendulum has no closed loop: nothing is left open.
  EXPECT_EQ(Messages.Requests[0].Text, "The cut joints are closed.");
}

namespace {
// Stands in for the host program and notes which help file and topic are asked for.
struct THelpHost : platform::THostModelApi {
  std::vector<std::pair<std::string, int>> Helps;
  int ksOpenHelpFile(const char* File, int, int Topic) override {
    Helps.emplace_back(File, Topic);
    return 1;
  }
};
}  // namespace

TEST_F(CadWizard, F1OpensTheHelpTopicOfTheFocusedControlOrTopic100) {
  THelpHost host;
  // The host is a local object held by a global pointer, which is why the test takes it back
  // before it returns.
  platform::SetHostApi(&host);
  uint16_t key = 112;
  Wizard->CadFormKeyDown(key, {});
  // A zeroed key marks it as handled, so that nobody else acts on it.
  EXPECT_EQ(key, 0);
  ASSERT_EQ(host.Helps.size(), 1u);
  EXPECT_EQ(host.Helps[0].second, 100);
  EXPECT_NE(host.Helps[0].first.find("/Help/ZQ_help.chm"), std::string::npos);
  platform::SetHostApi(nullptr);
}

TEST_F(CadWizard, AFailingFreeOnLeavingIsSwallowed) {
  ToSimulation();
  // Replaced only after the mode was entered, and only this one callback; the rest of the scripted
  // driver stays. TearDown restores the whole driver.
  CadRunDriver().FreeObject = [] { throw std::runtime_error("cannot free"); };
  EXPECT_NO_THROW(Wizard->SetObjectMode(shell::omInput));
  // Swallowing the error is not enough: the change of mode must also be completed, down to the
  // removed integration tab.
  EXPECT_EQ(Wizard->ObjectMode(), shell::omInput);
  EXPECT_EQ(Wizard->TabCount(), 14);
}

TEST_F(CadWizard, TheStandardDriverHasNothingToBeginWithoutASimulationModel) {
  // Asks the standard driver directly, past the scripted one. The answer 1 is the one that
  // BeginAnswer imitates in the test of the failed start.
  EXPECT_EQ(StandardCadRunDriver().IntegrationBegin(), 1);
}

TEST_F(CadWizard, InSimulationModeTheExplorerMenusServeTheBodiesOnly) {
  ui::TTreeNode* bodies = Wizard->GroupNode(Wizard->getIndexToTab(3));
  ui::TTreeNode* joints = Wizard->GroupNode(Wizard->getIndexToTab(4));
  ASSERT_NE(bodies, nullptr);
  ASSERT_GT(bodies->Count(), 0);
  // The result tells whether the node gets a menu for adding elements. In simulation mode the
  // joints lose theirs while the bodies keep it.
  EXPECT_TRUE(Wizard->FillAddElementMenu(bodies));
  ToSimulation();
  EXPECT_TRUE(Wizard->FillAddElementMenu(bodies));
  EXPECT_FALSE(Wizard->FillAddElementMenu(joints));
  // The explorer menu is built for the node at the cursor, so the node must be set before the
  // refresh.
  Wizard->SetNodeAtCursor(bodies->Item(0));
  Wizard->RefreshExplorerMenu(nullptr);
  ui::TMenuItem* items = Wizard->ElementMenu->Items();
  // More than three items are needed, so that the last one is not among the three that must be
  // disabled.
  ASSERT_GT(items->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(items->Items(i)->Enabled()) << i;
  // The body's own toggles stay.
  EXPECT_TRUE(items->Items(items->Count() - 1)->Enabled());
}

TEST_F(CadWizard, TheAnimationWindowButtonOpensAListedCadWindowInTheWizardsMode) {
  auto& list = views::AnimationWindowList();
  // The list is global and may hold windows already, so the test compares with its size at the
  // start.
  const size_t before = list.size();
  // Input mode comes first because the wizard stays in simulation mode once the second round has
  // entered it.
  for (bool simulation : {false, true}) {
    if (simulation) ToSimulation();
    Wizard->NewAnimationWindowClick(nullptr);
    ASSERT_EQ(list.size(), before + 1);
    auto* w = dynamic_cast<TCadAnimationWindow*>(list.back());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "Animation window");
    EXPECT_EQ(w->ZQSObject(), Model.get());
    EXPECT_EQ(w->SimulationMode(), simulation);
    // An open window is known in three places: the general animation list, the list of CAD windows
    // and the main form's window list. Deleting it must remove it from all three, or a freed
    // pointer would remain.
    EXPECT_NE(std::find(CadAnimationWindows().begin(), CadAnimationWindows().end(), w), CadAnimationWindows().end());
    auto& registered = Main->dmInputForm->WindowList;
    EXPECT_NE(std::find(registered.begin(), registered.end(), w), registered.end());
    delete w;
    EXPECT_EQ(list.size(), before);
    EXPECT_EQ(std::find(registered.begin(), registered.end(), w), registered.end());
    EXPECT_EQ(std::find(CadAnimationWindows().begin(), CadAnimationWindows().end(), w), CadAnimationWindows().end());
  }
}

TEST_F(CadWizard, TheClockWhileNoRunAndTheSaveButtonFollowingTheModel) {
  // Emptied so that the text found afterwards can only come from the timer.
  Wizard->edCPUTime->SetCaption("");
  Wizard->TimerTimer(nullptr);
  const std::string clock = Wizard->edCPUTime->Caption();
  // The value changes with the clock, so only the form hh:mm:ss with its eight characters is
  // checked.
  ASSERT_EQ(clock.size(), 8u);
  EXPECT_EQ(clock[2], ':');
  EXPECT_EQ(clock[5], ':');
  // During a run the box keeps the computing time.
  ToSimulation();
  Run.AfterStep = [this](double t) {
    if (std::abs(t - 0.1) < 1e-9) {
      Wizard->edCPUTime->SetCaption("busy");
      // The timer is called by hand in the middle of a run; the caption set just before must
      // survive it.
      Wizard->TimerTimer(nullptr);
      EXPECT_EQ(Wizard->edCPUTime->Caption(), "busy");
      Wizard->btnStopClick(nullptr);
    }
  };
  Wizard->btnStartClick(nullptr);
  Wizard->SetObjectMode(shell::omInput);
  Model->SetModified(false);
  EXPECT_FALSE(Main->tbtnSave->Enabled());
  Model->SetModified(true);
  // Nothing is refreshed between the change and the check: the button must follow the model by
  // itself.
  EXPECT_TRUE(Main->tbtnSave->Enabled());
  ASSERT_NE(Wizard->miSave, nullptr);
  EXPECT_TRUE(Wizard->miSave->Enabled());
}

namespace {
// A graph window's record as a reader sees it: its caption.
class TWindowRecordStub : public base::TReadWriteElement {
  ZQ_RW_CLASS(TWindowRecordStub, base::TReadWriteElement)
 public:
  explicit TWindowRecordStub(TObject* Owner) : base::TReadWriteElement(Owner) {}
  // Accepts every key, so a record with other parameters is read through to its end as well. The
  // value is kept as it stands, with its quotation marks.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t&) override {
    if (Key == "caption") Caption = Value;
    return true;
  }
  std::string Caption;
};
}  // namespace

TEST_F(CadWizard, EnteringSimulationModeReopensTheGraphWindowsThroughTheirReader) {
  std::vector<std::string> captions;
  // Called once for each record. It has to read exactly its own record, so that the shared reader
  // stands at the next one for the following call.
  CadGraphWindowReader() = [&](TCadWizardForm& W, base::TReadUtil& Reader) {
    EXPECT_EQ(&W, Wizard);
    TWindowRecordStub record(nullptr);
    std::string s;
    record.ReadClassParameters(Reader, s);
    captions.push_back(record.Caption);
  };
  Model->WindowRecords.Clear();
  for (const char* line : {"with graphwindow;", "  caption=\"First\";", "with graphwindow;", "  caption=\"Second\";"})
    Model->WindowRecords.Add(line);
  Wizard->SetWizardProject(Model.get());
  ToSimulation();
  // The reader captures locals of this test and must be gone from the global before they are.
  CadGraphWindowReader() = nullptr;
  ASSERT_EQ(captions.size(), 2u);
  // The quotation marks belong to the text, because the stub stores the raw value.
  EXPECT_EQ(captions[0], "\"First\"");
  EXPECT_EQ(captions[1], "\"Second\"");
}

TEST_F(CadWizard, BackInInputModeThePageOfBeforeShows) {
  Wizard->SetWActiveTab(4);
  ASSERT_EQ(Wizard->WActiveTab(), 4);
  ToSimulation();
  // The page left behind is remembered when simulation mode is entered, as that mode activates its
  // own tab.
  EXPECT_EQ(Wizard->OldTab, 4);
  EXPECT_EQ(Wizard->OldIndex, 0);
  Wizard->SetObjectMode(shell::omInput);
  EXPECT_EQ(Wizard->WActiveTab(), 4);
  // From the first page the first page comes back.
  Wizard->SetWActiveTab(0);
  ToSimulation();
  Wizard->SetObjectMode(shell::omInput);
  EXPECT_EQ(Wizard->WActiveTab(), 0);
}

namespace {
struct TFakeLinearAnalysis : ICadLinearAnalysisWindow {
  // The form belongs to the given owner, here the wizard, and is freed with it; this object only
  // points to it.
  explicit TFakeLinearAnalysis(ui::TComponent* Owner) : Window(new ui::TForm(Owner)) {}
  // Tells the wizard that the analysis is over. On this call the wizard lets go of its pointer and
  // enables its commands again.
  ~TFakeLinearAnalysis() override {
    if (OnClosed) OnClosed();
  }
  ui::TCustomForm* Form() override { return Window; }
  bool ShowsSteadyOrOptionsPage() const override { return Steady; }
  ui::TForm* Window;
  bool Steady = false;
};
}  // namespace

TEST_F(CadWizard, TheLinearAnalysisWindowHoldsTheRunAndTheModeWhileItIsOpen) {
  // Without the linear analysis windows the command does nothing.
  ToSimulation();
  // No factory is installed yet, so no window can be made, and the commands must not be left
  // disabled.
  Wizard->OpenLinearAnalysis(nullptr);
  EXPECT_EQ(Wizard->LinForm, nullptr);
  EXPECT_TRUE(Main->tbtnRun->Enabled());
  std::unique_ptr<TFakeLinearAnalysis> fake;
  int made = 0;
  // The wizard gets a plain pointer while the test keeps the ownership, which lets the test choose
  // the moment of closing.
  CadLinearAnalysisFactory() = [&](TCadWizardForm& W) -> ICadLinearAnalysisWindow* {
    ++made;
    fake = std::make_unique<TFakeLinearAnalysis>(&W);
    return fake.get();
  };
  Wizard->OpenLinearAnalysis(nullptr);
  ASSERT_EQ(Wizard->LinForm, fake.get());
  EXPECT_EQ(fake->Window->Caption(), "Linear analysis");
  EXPECT_FALSE(Main->tbtnRun->Enabled());
  EXPECT_FALSE(Main->tbtnLinearAnalysis->Enabled());
  EXPECT_FALSE(Main->tbtnToInputMode->Enabled());
  // Open already: it comes to the front, no second one.
  Wizard->OpenLinearAnalysis(nullptr);
  EXPECT_EQ(made, 1);
  // The coordinates page is enabled only on the steady-state and options pages.
  Wizard->SetWActiveTab(13);
  forms::TDataForm* coordinates = Wizard->DataFormSet[13];
  ASSERT_NE(coordinates, nullptr);
  // The wizard sets this callback when it opens the window; calling it plays a change of page. The
  // wizard then asks ShowsSteadyOrOptionsPage and sets the coordinates page accordingly.
  fake->OnPageChange();
  EXPECT_FALSE(coordinates->PanelData->Enabled());
  fake->Steady = true;
  fake->OnPageChange();
  EXPECT_TRUE(coordinates->PanelData->Enabled());
  // A computation holds the tool bars.
  fake->OnComputeEvent(3);
  EXPECT_FALSE(Main->ControlBarMain->Enabled());
  fake->OnComputeEvent(4);
  EXPECT_TRUE(Main->ControlBarMain->Enabled());
  // Destroying the fake is the closing: its destructor calls OnClosed, and all that was held must
  // be free again.
  fake.reset();
  EXPECT_EQ(Wizard->LinForm, nullptr);
  EXPECT_TRUE(Main->tbtnRun->Enabled());
  EXPECT_TRUE(Main->tbtnToInputMode->Enabled());
  CadLinearAnalysisFactory() = nullptr;
}

TEST_F(CadWizard, ClosingWithTheAnimationAndLinearAnalysisWindowsOpenLeavesNoFreedWindowListed) {
  // The host's close after a run: the editor goes with its linear analysis
  // and animation windows; the animation window's going rewrites the
  // editor's window list, which must not hold the freed analysis window.
  ToSimulation();
  std::unique_ptr<TFakeLinearAnalysis> fake;
  CadLinearAnalysisFactory() = [&](TCadWizardForm& W) -> ICadLinearAnalysisWindow* {
    fake = std::make_unique<TFakeLinearAnalysis>(&W);
    return fake.get();
  };
  Wizard->OpenLinearAnalysis(nullptr);
  ASSERT_EQ(Wizard->LinForm, fake.get());
  Wizard->NewAnimationWindowClick(nullptr);
  auto& registered = Main->dmInputForm->WindowList;
  // Both addresses are taken while the windows exist. After the wizard is deleted they are only
  // compared with the list entries and never followed.
  const ui::TCustomForm* analysis = fake->Window;
  const ui::TCustomForm* animation = views::AnimationWindowList().back();
  ASSERT_NE(std::find(registered.begin(), registered.end(), analysis), registered.end());
  ASSERT_NE(std::find(registered.begin(), registered.end(), animation), registered.end());
  // As the host's close does: the wizard leaves the list, the tool bars
  // come home, the wizard goes (its windows with it).
  Main->dmInputForm->OnDestroyWindow(Wizard);
  Main->ControlBarMain->SetParent(Main.get());
  Wizard->SetWizardProject(nullptr);
  delete Wizard;
  // Tells TearDown that the wizard is already gone; otherwise it would be deleted twice.
  Wizard = nullptr;
  EXPECT_EQ(std::find(registered.begin(), registered.end(), analysis), registered.end());
  EXPECT_EQ(std::find(registered.begin(), registered.end(), animation), registered.end());
  // Stronger than the two searches above: the wizard and everything it had registered must have
  // left the list.
  EXPECT_TRUE(registered.empty());
  CadLinearAnalysisFactory() = nullptr;
}
