// The simulation shell's and the input program's hooks after the library's
// own start-up: every hook a behaviour needs is filled by an installer of
// the program; each table names what it leaves empty on purpose. Then the
// behaviours behind two of them through the program's own windows: a key
// pressed in a replay's animation window pauses it and shows the pause
// window, and the simulation window's open-model command opens the
// model-open window with its tree of models, its preview and the folder it
// keeps in the registry.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "cad/host/HostCommands.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/ShellStartup.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/files/OpenForm.h"
#include "shell/main/DrillingMenu.h"
#include "shell/main/MainForm.h"
#include "shell/main/ToolCommands.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/IdentChanges.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/IcfWindowRecords.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/ShellHooks.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/XVAPauseForm.h"
#include "views/AnimationWindow.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class StartedShell : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }

  // A copy of a sample model as Root/Name.
  std::string CopySample(const std::string& Sample, const std::string& Root, const std::string& Name) {
    const fs::path dir = fs::path(Root) / Name;
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    return dir.string();
  }

  std::string Work;
};

// A list of single hooks as one table.
struct TListedHooks {
  std::vector<std::pair<std::string, bool>> Hooks;
  template <class F>
  void VisitHooks(F&& Visit) {
    for (const auto& [name, filled] : Hooks) Visit(name.c_str(), filled);
  }
};

TListedHooks Listed(void (*Visitor)(const std::function<void(const char*, bool)>&)) {
  TListedHooks list;
  Visitor([&](const char* Name, bool Filled) { list.Hooks.emplace_back(Name, Filled); });
  return list;
}

}  // namespace

TEST_F(StartedShell, TheSimulationShellsHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(simshell::PneumaticsPageHooks, {}), "");
  EXPECT_EQ(HookTableFindings(simshell::ANCFPageHooks, {}), "");
  EXPECT_EQ(HookTableFindings(simshell::IcfBallastWindow, {}), "");
  EXPECT_EQ(HookTableFindings(simshell::SimulationDataModuleHooks, {}), "");
  EXPECT_EQ(HookTableFindings(sim::FullCfgWriters, {}), "");
  EXPECT_EQ(HookTableFindings(sim::FullCfgReaders, {}), "");
  EXPECT_EQ(HookTableFindings(simshell::IdentChangeServices(),
                              {
                                  // The simulation's data module fills it while it exists.
                                  "ChooseItems",
                              }),
            "");
  TListedHooks single = Listed(simshell::VisitSimulationShellHooks);
  EXPECT_EQ(HookTableFindings(single,
                              {
                                  // The simulation's data module installs the pause
                                  // window while it exists.
                                  "XVAPauseRequest",
                                  // A seam for those who watch a replay (the replay
                                  // windows' own fitting pass, tests).
                                  "OnXVAReplayRecord",
                                  // The simulation window takes the inspector's
                                  // commands itself; tests record them here.
                                  "TIntegrationForm::PostCommand",
                              },
                              false),
            "");
}

TEST_F(StartedShell, TheSimulationsDataModuleFillsItsHooksWhileItExists) {
  {
    simshell::TdmSimulation module(nullptr);
    EXPECT_TRUE(bool(simshell::XVAPauseRequest));
    EXPECT_EQ(HookTableFindings(simshell::IdentChangeServices(), {}), "");
  }
  EXPECT_FALSE(bool(simshell::XVAPauseRequest));
  EXPECT_FALSE(bool(simshell::IdentChangeServices().ChooseItems));
}

TEST_F(StartedShell, TheInputProgramsHooksAreFilled) {
  EXPECT_EQ(HookTableFindings(shell::DrillingMenuHooks, {}), "");
  EXPECT_EQ(HookTableFindings(shell::CompilerInstalls, {}), "");
  EXPECT_EQ(HookTableFindings(shell::ToolWindowFactories(), {}), "");
  EXPECT_EQ(HookTableFindings(shell::ComponentLibraryHooks,
                              {
                                  // The main window fills them while it exists.
                                  "ReadLibraries",
                                  "CurrentKind",
                                  "RebuildComponentBar",
                              }),
            "");
  TListedHooks single = Listed(shell::VisitShellHooks);
  EXPECT_EQ(HookTableFindings(single,
                              {
                                  // The main window fills it while it exists.
                                  "TMBSObjParamForm::EquationsTypeChanged",
                              },
                              false),
            "");
  // The main window the host's commands open.
  ui::TScriptedResponder answers;
  {
    shell::TMainForm main(nullptr);
    EXPECT_EQ(HookTableFindings(shell::ComponentLibraryHooks, {}), "");
    TListedHooks withMain = Listed(shell::VisitShellHooks);
    EXPECT_EQ(HookTableFindings(withMain, {}, false), "");
  }
  EXPECT_EQ(HookTableFindings(shell::ComponentLibraryHooks, {"ReadLibraries", "CurrentKind", "RebuildComponentBar"}),
            "");
}

// The replay as zqrun --replay opens it, on the run the host's command 2
// wrote: a key pressed in the animation window at the third record shows
// the pause window, whose "Прервать" ends the replay there.
TEST_F(StartedShell, AKeyPressedInTheReplaysAnimationWindowPausesItAndShowsThePauseWindow) {
  ASSERT_TRUE(cad::HostCommandHooks.RunModelDirectory);
  const std::string model = CopySample("PendulumModel", Work + "/replay", "PendulumModel");
  ASSERT_EQ(cad::HostCommandHooks.RunModelDirectory(model, {}), 0);
  ASSERT_TRUE(fs::exists(fs::path(model) / "PendulumModel.xva"));

  ui::TScriptedResponder answers;
  int records = 0, keyAt = -1, pausedAt = -1;
  bool pauseShown = false, interruptOffered = false;
  std::string pauseCaption;
  simshell::TIntAnimationWindow* animation = nullptr;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    simshell::TXVAPauseForm* pause = simshell::XVAPauseForm;
    if (!pause || !pause->Visible() || pauseShown) return;
    pauseShown = true;
    pausedAt = records;
    pauseCaption = pause->Caption();
    interruptOffered = pause->btnInterrupt->Enabled();
    ui::testing::MouseClick(interruptOffered ? *pause->btnInterrupt : *pause->btnContinue);
  });
  simshell::TReplayWindowOptions options;
  options.Interactive = true;
  options.OnWindowReady = [&](simshell::TIntAnimationWindow& Window) {
    animation = &Window;
    answer.start();
    // The replay's records: at the third a key goes to the animation
    // window's queue, as a person's key press does.
    simshell::OnXVAReplayRecord = [&] {
      if (++records != 3) return;
      keyAt = records;
      QWidget* target = animation->PaintBox->Widget();
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, "p"));
    };
  };
  std::string error;
  const int code = simshell::ReplayModelInWindows(model, options, error);
  simshell::OnXVAReplayRecord = nullptr;
  answer.stop();
  EXPECT_EQ(code, 0) << error;
  EXPECT_EQ(keyAt, 3);
  EXPECT_TRUE(pauseShown) << "the key did not pause the replay";
  EXPECT_EQ(pauseCaption, "Режим паузы XVA - анализа");
  EXPECT_TRUE(interruptOffered) << "the end pause came, not the key's";
  // The pause comes at the record after the key, and the interrupt ends the
  // replay there: no record follows.
  EXPECT_EQ(pausedAt, 3);
  EXPECT_EQ(records, 3);
}

// Before it plays, the replay window plays the run once unseen to fit its
// view to it: keys pressed meanwhile pause nothing (they reach the window
// as they come), and the replay that follows plays to its end pause.
TEST_F(StartedShell, KeysPressedWhileTheReplayWindowFitsItsViewPauseNothing) {
  ASSERT_TRUE(cad::HostCommandHooks.RunModelDirectory);
  const std::string model = CopySample("PendulumModel", Work + "/fitting", "PendulumModel");
  ASSERT_EQ(cad::HostCommandHooks.RunModelDirectory(model, {}), 0);

  ui::TScriptedResponder answers;
  bool ready = false;
  int keysWhileFitting = 0, keyPauses = 0, endPauses = 0, records = 0;
  // A key at every pass of the message processing until the window is fitted.
  QTimer keys;
  keys.setInterval(0);
  QObject::connect(&keys, &QTimer::timeout, [&] {
    if (ready || views::AnimationWindowList().empty()) return;
    QWidget* target = views::AnimationWindowList().front()->PaintBox->Widget();
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, "p"));
    ++keysWhileFitting;
  });
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    simshell::TXVAPauseForm* pause = simshell::XVAPauseForm;
    if (!pause || !pause->Visible() || pause->PauseResult >= 0) return;
    // A key's pause offers the interrupt, the end pause does not.
    ++(pause->btnInterrupt->Enabled() ? keyPauses : endPauses);
    ui::testing::MouseClick(pause->btnInterrupt->Enabled() ? *pause->btnInterrupt : *pause->btnContinue);
  });
  simshell::TReplayWindowOptions options;
  options.Interactive = true;
  options.OnWindowReady = [&](simshell::TIntAnimationWindow&) {
    ready = true;
    keys.stop();
    // The last keys posted are delivered before the replay starts (a key
    // that waits then would pause the replay, as it should).
    QCoreApplication::sendPostedEvents();
    simshell::OnXVAReplayRecord = [&] { ++records; };
  };
  keys.start();
  answer.start();
  std::string error;
  const int code = simshell::ReplayModelInWindows(model, options, error);
  simshell::OnXVAReplayRecord = nullptr;
  keys.stop();
  answer.stop();
  EXPECT_EQ(code, 0) << error;
  EXPECT_TRUE(ready);
  EXPECT_GT(keysWhileFitting, 1) << "no key reached the window while it was fitted";
  EXPECT_EQ(keyPauses, 0) << "a key pressed while the window was fitted paused the replay";
  EXPECT_EQ(endPauses, 1);
  EXPECT_GT(records, 3) << "the replay after the fitting did not play";
}

// The simulation window's File menu, "Открыть модель...": the model-open
// window shows the models below the folder kept in the simulator options,
// the picture of the selected one, and keeps the root the person offers as
// the default in the registry; the chosen model is opened.
TEST_F(StartedShell, TheSimulationWindowsOpenModelCommandShowsTheModelTreeThePreviewAndKeepsTheFolder) {
  const std::string root = Work + "/open", other = Work + "/other";
  const std::string pendulum = CopySample("PendulumModel", root, "Pendulum");
  CopySample("CrankSliderModel", root + "/mechanisms", "CrankSlider");
  CopySample("OscillatorModel", other, "Oscillator");
  fs::create_directories(root + "/notes");
  std::ofstream(root + "/notes/readme.txt") << "no model";
  {
    ui::TBitmap picture(24, 16);
    picture.Canvas().Brush.Color = ui::clRed;
    picture.Canvas().FillRect({0, 0, 24, 16});
    picture.Canvas().Flush();
    ASSERT_TRUE(picture.SaveToFile(pendulum + "/object.bmp"));
  }
  ASSERT_TRUE(sim::SimulatorOptions);
  sim::SimulatorOptions->LastObjectPathes = root;

  ui::TScriptedResponder answers;
  simshell::TdmSimulation module(nullptr);
  auto* form = new simshell::TSimulationForm(nullptr);
  form->Show();
  ASSERT_EQ(form->miFile->Items(0), form->miOpenObject);
  EXPECT_EQ(form->miOpenObject->Caption(), "Открыть модель...");

  std::vector<std::string> top, mechanisms;
  bool modelImage = false, pictureShown = false, folderImage = false;
  std::string chosen;
  answers.OnModalForm([&](ui::TCustomForm& Form) {
    auto* dialog = dynamic_cast<shell::TOpenForm*>(&Form);
    ASSERT_NE(dialog, nullptr) << Form.Caption();
    ASSERT_EQ(dialog->tvObjects->Count(), 1);
    ui::TTreeNode* rootNode = dialog->tvObjects->Roots(0);
    ui::TTreeNode* pendulumNode = nullptr;
    for (int i = 0; i < rootNode->Count(); ++i) {
      ui::TTreeNode* n = rootNode->Item(i);
      top.push_back(n->Text());
      if (n->Text() == "Pendulum") pendulumNode = n;
      if (n->Text() == "mechanisms") {
        folderImage = n->ImageIndex() == shell::oiClosedFolder || n->ImageIndex() == shell::oiOpenFolder;
        for (int k = 0; k < n->Count(); ++k) mechanisms.push_back(n->Item(k)->Text());
      }
    }
    ASSERT_NE(pendulumNode, nullptr);
    modelImage = pendulumNode->ImageIndex() == shell::oiModel;
    dialog->tvObjects->SetSelected(pendulumNode);
    dialog->tvObjectsChange();
    pictureShown = dialog->Image->Visible() && dialog->Image->Picture().Width() == 24;
    chosen = dialog->ceProjectPath->Text();
    // The root is offered as the default path.
    dialog->DirectoryEdit->SetText(root);
    dialog->btnSaveToRegistryClick();
    dialog->tvObjectsDblClick();
  });
  form->miOpenObject->Click();
  EXPECT_EQ(top, (std::vector<std::string>{"mechanisms", "Pendulum"}));
  EXPECT_EQ(mechanisms, (std::vector<std::string>{"CrankSlider"}));
  EXPECT_TRUE(folderImage);
  EXPECT_TRUE(modelImage);
  EXPECT_TRUE(pictureShown) << "the model's picture is not previewed";
  EXPECT_EQ(ExcludeTrailingPathDelimiter(chosen), pendulum);
  // The chosen model is the simulation's.
  EXPECT_TRUE(sim::MainObject && sim::MainObject->ReadyForComputations);
  EXPECT_EQ(sim::ModelFolder, pendulum);
  // The root offered is kept, also for the next session.
  EXPECT_EQ(sim::SimulatorOptions->LastObjectPathes, root);
  {
    sim::TSimulatorOptions read(base::EditionKey);
    read.ReadFromRegistry();
    EXPECT_EQ(read.LastObjectPathes, root);
  }
  // The window is kept: shown again on another root, it scans that one and
  // its history holds nothing new; a cancel opens nothing.
  ASSERT_NE(module.OpenWindow(simshell::mowModel), nullptr);
  ui::TCustomForm* first = module.OpenWindow(simshell::mowModel)->Form();
  std::vector<std::string> otherTop;
  answers.OnModalForm([&](ui::TCustomForm& Form) {
    EXPECT_EQ(&Form, first);
    auto& dialog = static_cast<shell::TOpenForm&>(Form);
    ASSERT_EQ(dialog.tvObjects->Count(), 1);
    for (int i = 0; i < dialog.tvObjects->Roots(0)->Count(); ++i)
      otherTop.push_back(dialog.tvObjects->Roots(0)->Item(i)->Text());
    dialog.SetModalResult(platform::mrCancel);
  });
  std::string dir = other;
  EXPECT_FALSE(module.ZQOpenObject(simshell::mowModel, "input.dat", dir, "", ""));
  EXPECT_EQ(otherTop, (std::vector<std::string>{"Oscillator"}));
  EXPECT_EQ(sim::ModelFolder, pendulum);
  form->CloseSimulationModel();
  delete form;
}

// The simulation window's run as a person starts it (the inspector's
// "Интегрирование"): a key pressed in the animation window at the third
// output point pauses the run at the next one; leaving the simulation from
// the pause ends the run there.
TEST_F(StartedShell, AKeyPressedDuringTheSimulationWindowsRunPausesIt) {
  const std::string model = CopySample("PendulumModel", Work + "/run", "PendulumModel");
  ui::TScriptedResponder answers;
  int points = 0, pointsAtPause = -1;
  bool paused = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    simshell::TSimulationForm* form = simshell::SimulationForm;
    if (!form || paused) return;
    // A run that ended without a pause leaves too.
    if (!form->Paused && (sim::IntegrationRunning || points == 0)) return;
    paused = form->Paused;
    pointsAtPause = points;
    form->LeaveSimulation();
  });
  std::string error;
  const int code = simshell::InspectModelInWindows(model, error, [&] {
    ASSERT_NE(simshell::SimulationForm, nullptr);
    ASSERT_NE(simshell::IntegrationForm, nullptr);
    ASSERT_FALSE(views::AnimationWindowList().empty());
    views::TAnimationWindow* animation = views::AnimationWindowList().front();
    simshell::SimulationForm->OnOutputPoint = [&points, animation] {
      if (++points != 3) return;
      QWidget* target = animation->PaintBox->Widget();
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
      QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, "p"));
    };
    watch.start();
    ui::testing::MouseClick(*simshell::IntegrationForm->btnIntegration);
  });
  watch.stop();
  EXPECT_EQ(code, 0) << error;
  EXPECT_TRUE(paused) << "the key did not pause the run";
  EXPECT_EQ(pointsAtPause, 3);
  EXPECT_EQ(points, 3) << "the run went on after the pause";
}
