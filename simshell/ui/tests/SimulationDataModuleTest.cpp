// The data module's registry of tool windows with the simulation window's
// list box and window commands, the look-ups of the registry, the model-open
// service and the windows that outlive the module.
#include <gtest/gtest.h>

#include <memory>

#include "base/Startup.h"
#include "platform/Registry.h"
#include "sim/core/ClusterReports.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "base/ui/WindowListForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"

using namespace zq;
using namespace zq::simshell;

namespace {

class TToolWindow : public ui::TForm {
  ZQ_CLASS(TToolWindow, ui::TForm)
 public:
  explicit TToolWindow(const std::string& Caption) : ui::TForm(nullptr) { SetCaption(Caption); }
};

std::vector<std::string> ListBox() {
  std::vector<std::string> rows;
  for (int i = 0; i < SimulationForm->cbWindowList->Items().Count(); ++i)
    rows.push_back(SimulationForm->cbWindowList->Items()[i]);
  return rows;
}

}  // namespace

TEST(SimulationDataModule, TheRegistryAndTheWindowListBox) {
  auto module = std::make_unique<TdmSimulation>(nullptr);
  ASSERT_EQ(dmSimulation, module.get());
  TSimulationForm form(nullptr);
  EXPECT_EQ(SimulationForm, &form);
  EXPECT_EQ(form.Caption(), "ZQ - моделирование");
  EXPECT_EQ(&sim::SimulationWindow(), static_cast<sim::ISimulationWindow*>(&form));
  EXPECT_FALSE(form.btnShowWindow->Enabled());
  TToolWindow a("Graph 1"), b("Histogram");
  ui::TComponent notAForm(nullptr);
  module->OnAddWindow(&a);
  module->OnAddWindow(&a);
  module->OnAddWindow(nullptr);
  module->OnAddWindow(&notAForm);
  module->OnAddWindow(&b);
  EXPECT_EQ(*module->WindowList(), (std::vector<TObject*>{&a, &b}));
  EXPECT_EQ(ListBox(), (std::vector<std::string>{"Graph 1", "Histogram"}));
  EXPECT_TRUE(form.btnShowWindow->Enabled());
  EXPECT_TRUE(form.btnCloseWindow->Enabled());
  // Activating a window selects its entry.
  ASSERT_TRUE(b.OnActivate);
  b.OnActivate(&b);
  EXPECT_EQ(form.cbWindowList->ItemIndex(), 1);
  EXPECT_EQ(form.SelectedWindow(), &b);
  // A caption changes.
  a.SetCaption("Graph A");
  module->RenameWindow(&a);
  EXPECT_EQ(ListBox(), (std::vector<std::string>{"Graph A", "Histogram"}));
  // Look-ups by class name, case-sensitive.
  EXPECT_EQ(module->GetWindowListByName("TToolWindow").size(), 2u);
  EXPECT_TRUE(module->GetWindowListByName("ttoolwindow").empty());
  // No animation window is registered; an animation window is.
  EXPECT_FALSE(module->AWindowPresented());
  TIntAnimationWindow animation(nullptr);
  module->OnAddWindow(&animation);
  EXPECT_TRUE(module->AWindowPresented());
  // Unregistering: an unknown window changes nothing.
  module->OnDestroyWindow(&notAForm);
  EXPECT_EQ(module->WindowList()->size(), 3u);
  module->OnDestroyWindow(&animation);
  module->OnDestroyWindow(&a);
  module->OnDestroyWindow(&b);
  EXPECT_TRUE(ListBox().empty());
  EXPECT_FALSE(form.btnShowWindow->Enabled());
  EXPECT_FALSE(form.btnCloseWindow->Enabled());
  // Windows that outlive the module reach no registry.
  module->OnAddWindow(&a);
  module.reset();
  EXPECT_EQ(dmSimulation, nullptr);
  UnregisterSimulationWindow(&a);
  RegisterSimulationWindow(&b);
}

// The window-list form of the simulation window follows the registry: rows
// come and go with the windows and take their new captions; closing the
// form lets the simulation window forget it.
TEST(SimulationDataModule, TheWindowListFormFollowsTheRegistry) {
  auto module = std::make_unique<TdmSimulation>(nullptr);
  TSimulationForm form(nullptr);
  TToolWindow a("Graph 1"), b("Histogram");
  module->OnAddWindow(&a);
  form.btnWindowList->Click();
  ASSERT_NE(form.WindowListForm, nullptr);
  base::TWindowListForm* list = form.WindowListForm;
  auto rows = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < list->ListView->ItemCount(); ++i) r.push_back(list->ListView->Items(i)->Caption());
    return r;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph 1"}));
  module->OnAddWindow(&b);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph 1", "Histogram"}));
  a.SetCaption("Graph A");
  module->RenameWindow(&a);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph A", "Histogram"}));
  module->OnDestroyWindow(&a);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Histogram"}));
  // The same form again from the button; closed, it is forgotten.
  form.btnWindowList->Click();
  EXPECT_EQ(form.WindowListForm, list);
  list->Close();
  ui::Application().ProcessMessages();
  EXPECT_EQ(form.WindowListForm, nullptr);
  module->OnDestroyWindow(&b);
}

namespace {

// The model-open window as the module sees it: it records what it is told
// and answers as the person in it did.
struct TOpenWindowLog {
  int Made = 0, Cleared = 0, Shown = 0;
  std::vector<std::string> DirPaths, Roots;
  std::string Preview = "-", Search, Caption;
  bool ButtonHidden = false, Protected = false;
  ui::TOpenDialog* Dialog = nullptr;
  // The person's answer: the modal result, the path edit's text, the root
  // offered as the default.
  int Result = ui::mrCancel;
  std::string Path, Offered;
};

class TRecordingOpenWindow : public IModelOpenWindow {
 public:
  TRecordingOpenWindow(ui::TComponent* Owner, TOpenWindowLog& Log) : fForm(new ui::TForm(Owner)), fLog(Log) {
    ++Log.Made;
  }
  ui::TCustomForm* Form() override { return fForm; }
  void SetDirPaths(const std::vector<std::string>& Paths) override { fLog.DirPaths = Paths; }
  void SetPreviewFile(const std::string& FileName) override { fLog.Preview = FileName; }
  void HideProjectPathButton() override { fLog.ButtonHidden = true; }
  void SetOpenDialog(ui::TOpenDialog* Dialog) override { fLog.Dialog = Dialog; }
  void SetShowProtectedModels(bool Value) override { fLog.Protected = Value; }
  std::string SearchFile() const override { return fLog.Search; }
  void SetSearchFile(const std::string& FileName) override { fLog.Search = FileName; }
  std::string CurrentDir() const override { return fLog.Roots.empty() ? std::string() : fLog.Roots.back(); }
  void SetCurrentDir(const std::string& Folder) override { fLog.Roots.push_back(Folder); }
  void ClearModelTree() override { ++fLog.Cleared; }
  std::string ProjectPath() const override { return fLog.Path; }
  std::string PathToRegistry() const override { return fLog.Offered; }

 private:
  ui::TForm* fForm;
  TOpenWindowLog& fLog;
};

}  // namespace

// The steps of the model-open service over a window that records them; the
// shell's real window is tried through the program's start-up
// (apps/plugin/tests/ShellHooksTest.cpp).
TEST(SimulationDataModule, TheModelOpenServiceDrivesItsThreeWindowsAndKeepsTheOfferedFolders) {
  sim::InitSimulatorOptionsUnit();
  TOpenWindowLog log[3];
  int which = 0;
  SimulationDataModuleHooks.CreateOpenWindow = [&](ui::TComponent* Owner) -> std::unique_ptr<IModelOpenWindow> {
    return std::make_unique<TRecordingOpenWindow>(Owner, log[which]);
  };
  SimulationDataModuleHooks.ModelFolderPaths = [] { return std::vector<std::string>{"/m/1", "/m/2"}; };
  ui::TScriptedResponder responder;
  {
    TdmSimulation module(nullptr);
    const auto answer = [&](int Result, const std::string& Path, const std::string& Offered) {
      TOpenWindowLog& l = log[which];
      responder.OnModalForm([&l, Result](ui::TCustomForm& Form) {
        ++l.Shown;
        Form.SetModalResult(Result);
      });
      l.Result = Result;
      l.Path = Path;
      l.Offered = Offered;
    };
    // An empty folder starts in the working folder; a cancel still gives
    // the path edit's text back.
    std::string dir;
    answer(ui::mrCancel, "/w/half/", "");
    EXPECT_FALSE(module.ZQOpenObject(mowModel, "input.dat", dir, "notes.txt", "Модель"));
    EXPECT_EQ(log[0].Made, 1);
    EXPECT_EQ(log[0].Shown, 1);
    EXPECT_EQ(log[0].Roots, (std::vector<std::string>{base::GetWorkingDirectory()}));
    EXPECT_EQ(log[0].DirPaths, (std::vector<std::string>{"/m/1", "/m/2"}));
    EXPECT_EQ(log[0].Preview, "notes.txt");
    EXPECT_EQ(log[0].Search, "input.dat");
    EXPECT_TRUE(log[0].ButtonHidden);
    EXPECT_TRUE(log[0].Protected);
    EXPECT_EQ(log[0].Dialog, module.OpenObjDialog);
    EXPECT_EQ(module.OpenWindow(mowModel)->Form()->Caption(), "Модель");
    EXPECT_EQ(dir, "/w/half/");
    // Shown again on another root: the same window, its tree cleared and
    // the new root set; OK with a folder offered as the default.
    dir = "/w/other";
    answer(ui::mrOk, "/w/other/car/", "/w/other");
    EXPECT_TRUE(module.ZQOpenObject(mowModel, "input.dat", dir, "", ""));
    EXPECT_EQ(log[0].Made, 1);
    EXPECT_EQ(log[0].Cleared, 1);
    EXPECT_EQ(log[0].Roots.back(), "/w/other");
    EXPECT_EQ(dir, "/w/other/car/");
    EXPECT_EQ(sim::SimulatorOptions->LastObjectPathes, "/w/other");
    // The same root again: the tree stays.
    answer(ui::mrOk, "/w/other/car/", "");
    EXPECT_TRUE(module.ZQOpenObject(mowModel, "input.dat", dir = "/w/other", "", ""));
    EXPECT_EQ(log[0].Cleared, 1);
    // The second and the third window: no open dialog, their own options.
    const std::string mvc = sim::SimulatorOptions->LastMVCPathes;
    which = 1;
    answer(ui::mrOk, "/p/a/", "/p");
    EXPECT_TRUE(module.ZQOpenObject(mowSecond, "project.mvc", dir = "/p", "", ""));
    EXPECT_EQ(log[1].Made, 1);
    EXPECT_EQ(log[1].Dialog, nullptr);
    EXPECT_EQ(sim::SimulatorOptions->LastMVCPathes, "/p");
    which = 2;
    answer(ui::mrOk, "/o/a/", "/o");
    EXPECT_TRUE(module.ZQOpenObject(mowThird, "task.opt", dir = "/o", "", ""));
    EXPECT_EQ(sim::SimulatorOptions->LastOptPathes, "/o");
    EXPECT_EQ(sim::SimulatorOptions->LastObjectPathes, "/w/other");
    (void)mvc;
  }
  // Without the window no model can be chosen, and the person is told.
  SimulationDataModuleHooks = {};
  {
    TdmSimulation module(nullptr);
    std::string dir = "/w";
    EXPECT_FALSE(module.ZQOpenObject(mowModel, "input.dat", dir, "", ""));
    ASSERT_EQ(responder.Messages.size(), 1u);
    EXPECT_EQ(dir, "/w");
  }
  sim::FreeSimulatorOptionsUnit();
}

// The cluster client's timer: off from its creation; a tick reports only in
// batch runs and the input program, and only for a run given an entry or a
// solver name (nothing in the program gives one): the progress into the
// values that are there already, and a lost entry marks the run.
TEST(SimulationDataModule, TheClusterClientsTimerReportsIntoTheRegistryValuesThatAreThere) {
  TdmSimulation module(nullptr);
  EXPECT_FALSE(module.TimerClusterClient->Enabled());
  EXPECT_EQ(module.TimerClusterClient->Interval(), 1000);
  const std::string sessions = "\\SYSTEM\\CurrentControlSet\\Services\\zqclient\\Parameters\\Sessions\\";
  const std::string solvers = "\\Software\\Kinemorph Software\\ZQ\\Solver\\";
  platform::TRegistry machine, user;
  machine.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  user.SetRootKey(platform::HKEY_CURRENT_USER);
  const bool batch = base::BatchMode;
  const int programMode = base::ProgramMode;
  sim::SimulationProgress = 37;
  sim::CurrSimParams.ModelTime = 1.5;
  sim::CurrSimParams.RealTime = 0.25;
  // No name: a tick in batch mode writes nothing anywhere.
  base::BatchMode = true;
  module.TimerClusterClient->Tick();
  EXPECT_FALSE(sim::ClusterEntryLost);
  // An entry whose key is gone: the run is marked.
  sim::ClusterEntryName = "E1";
  sim::ClusterEntryReporting = true;
  module.TimerClusterClient->Tick();
  EXPECT_TRUE(sim::ClusterEntryLost);
  sim::ClusterEntryLost = false;
  // Its key there: the progress is written where the value is there
  // already.
  ASSERT_TRUE(machine.OpenKey(sessions + "E1", true));
  machine.WriteInteger("Progress", 0);
  module.TimerClusterClient->Tick();
  EXPECT_FALSE(sim::ClusterEntryLost);
  EXPECT_EQ(machine.ReadInteger("Progress"), 37);
  // The solver's report: three values, each only when there already.
  sim::SolverName = "S1";
  sim::SolverReporting = true;
  ASSERT_TRUE(user.OpenKey(solvers + "S1", true));
  user.WriteString("ModelTime", "");
  module.TimerClusterClient->Tick();
  EXPECT_EQ(user.ReadString("ModelTime"), "1.5");
  EXPECT_FALSE(user.ValueExists("CPUTime"));
  // Outside batch runs, in the simulation's run mode: nothing.
  base::BatchMode = false;
  base::ProgramMode = 2;
  sim::SimulationProgress = 80;
  module.TimerClusterClient->Tick();
  EXPECT_EQ(machine.ReadInteger("Progress"), 37);
  base::BatchMode = batch;
  base::ProgramMode = programMode;
  sim::ClusterEntryName.clear();
  sim::SolverName.clear();
  sim::ClusterEntryReporting = sim::SolverReporting = false;
  sim::SimulationProgress = 0;
}
