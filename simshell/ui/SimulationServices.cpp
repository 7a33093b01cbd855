// The services of the simulation window: enabling it and its menus for the
// open or closed model, the configuration-set and control-desk menus,
// closing the model with its last set, the recent models; the graph,
// histogram and tool windows it makes and wires; and the
// configuration steps of the window layer (the inspector's bracket, the
// identifier dialogs, the animation windows).

#include <algorithm>
#include <exception>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/OrientationCalculator.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/WaitForm.h"
#include "model/ui/NewSymbols.h"
#include "platform/Application.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "results/VariableList.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/gradient/GradientGraphs.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "results/CustomVariable.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "simshell/ui/BodyInfoForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/StandardGraphWindow.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/ReplayWindows.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "views/AnimationWindow.h"

namespace zq::simshell {

namespace fs = std::filesystem;

namespace {

// The steps of a configuration load with the windows of the shell.
class TWindowConfigurationSteps : public TConfigurationSteps {
 public:
  void BeginFullRefresh() override {
    if (IntegrationForm) IntegrationForm->BeginFullRefresh();
  }
  void EndFullRefresh() override {
    if (IntegrationForm) IntegrationForm->EndFullRefresh();
  }
  void ProcessMessages() override { platform::ProcessMessages(); }
  void FreeAnimationWindows() override {
    // First item first, until the list is empty (a window leaves it when freed).
    for (int guard = 0; !views::AnimationWindowList().empty() && guard < 10000; ++guard) {
      views::TAnimationWindow* w = views::AnimationWindowList().front();
      delete w;
    }
  }
  // A result file in a new variable-list window of the shell.
  void OpenResultFile(const std::string& FileName) override { ShowResultFileWindow(true, FileName); }
  int AskIdentifierSource() override { return simshell::AskIdentifierSource(SimulationForm); }
  bool ConfirmDifferences(const std::vector<TParDifference>& List, std::vector<bool>& Checked) override {
    model::TIdentNotFoundForm form(SimulationForm);
    form.SetCaption(base::LocalisedStrings(2073));
    form.RightPanel->SetVisible(false);
    form.Label1->SetCaption(base::LocalisedStrings(2072));
    std::vector<std::string> lines;
    for (const TParDifference& d : List) lines.push_back(d.Line);
    form.SetFoundList(lines);
    const bool ok = form.ShowModal() == ui::mrOk;
    Checked.assign(List.size(), false);
    for (size_t i = 0; i < List.size() && int(i) < form.chkbNewValues->Items().Count(); ++i)
      Checked[i] = form.chkbNewValues->Checked(int(i));
    return ok;
  }
};

TWindowConfigurationSteps WindowSteps;

std::string ModelDirectory() { return ConfigurationSteps().ModelDirectory(); }

}  // namespace

// ---------------------------------------------------------------- enabling

void TSimulationForm::EnableSimulationWindow(bool Enabled) {
  if (BusyCount < 1) SetEnabled(Enabled);
}

void TSimulationForm::RefreshSimulationWindowPanel() {
  // The drilling tool bar is not part of this window.
}

void TSimulationForm::RefreshSimulationWindowMenus(bool Loaded) {
  if (BusyCount >= 1) return;
  miReadConfiguration->SetEnabled(Loaded);
  if (Loaded) FillConfigurationMenu();
  miSaveConfiguration->SetEnabled(Loaded);
  miCloseModel->SetEnabled(Loaded);
  miNewAnimationWindow->SetEnabled(Loaded);
  miReopen->SetEnabled(true);
  if (Loaded) {
    SetCaption(Format(base::LocalisedStrings(425), {ModelDirectory()}));
  } else {
    SetCaption(base::LocalisedStrings(424));
    if (dmSimulation) {
      const std::vector<ui::TCustomForm*> windows = dmSimulation->WindowForms();
      for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (*it == this) continue;
        (*it)->Close();
        platform::ProcessMessages();
      }
    }
  }
}

// ---------------------------------------------------------------- opening a model

void TSimulationForm::miOpenObjectClick() {
  if (!dmSimulation) {
    base::ShowProgramMessage("The simulation's data module is gone: no model can be opened.", base::mtError,
                             {base::mbOK}, 0, false);
    return;
  }
  // The folder offered last as the default, while it is there; else the one
  // that holds the open model; else the working folder.
  std::string dir = sim::SimulatorOptions ? sim::SimulatorOptions->LastObjectPathes : std::string();
  if (dir.empty() || !DirectoryExists(dir)) {
    dir = sim::ModelFolder.empty() ? std::string() : ExtractFileDir(ExcludeTrailingPathDelimiter(sim::ModelFolder));
    if (!dir.empty() && !DirectoryExists(dir)) dir.clear();
  }
  // A model folder is one that holds the model text "input.dat".
  if (!dmSimulation->ZQOpenObject(mowModel, "input.dat", dir, "", "")) return;
  OpenModelFolder(ExcludeTrailingPathDelimiter(dir));
}

bool TSimulationForm::OpenModelFolder(const std::string& ModelDir) {
  if (sim::IntegrationRunning || sim::ResultReplay) {
    base::ShowProgramMessage("A run is on: the model is opened once it has ended.", base::mtWarning, {base::mbOK}, 0,
                             false);
    return false;
  }
  CloseSimulationModel();
  RefreshSimulationWindowMenus(false);
  std::string error;
  if (!OpenModelFolderForWindows(ModelDir, error)) {
    base::ShowProgramMessage(error, base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  sim::ModelFolder = ModelDir;
  if (sim::MainObject) sim::MainObject->ModelPath = ModelDir;
  LoadLastConfiguration();
  RefreshSimulationWindowMenus(true);
  CreateTrajectoryWindow(this, false);
  ShowIntegrationForm(this);
  return true;
}

// ---------------------------------------------------------------- configuration menu

void TSimulationForm::FillConfigurationMenu() {
  while (miReadConfiguration->Count() > 1) {
    ui::TMenuItem* item = miReadConfiguration->Items(miReadConfiguration->Count() - 1);
    miReadConfiguration->Remove(item);
    delete item;
  }
  for (const std::string& name : ConfigurationSetNames(ModelDirectory())) {
    auto* item = new ui::TMenuItem(this);
    // The caption may get hot-key marks; the item carries its set's name.
    item->SetCaption(name);
    item->Hint = name;
    item->OnClick = [this, item](TObject*) { ConfigurationMenuItemClick(item); };
    miReadConfiguration->Add(item);
  }
}

void TSimulationForm::ConfigurationMenuItemClick(ui::TMenuItem* Item) {
  base::TWaitFormUndefinedTime wait(base::LocalisedStrings(915), base::LocalisedStrings(2357));
  if (!base::IsUnattendedRun()) wait.Show();
  struct TCloseWait {
    base::TWaitFormUndefinedTime& w;
    ~TCloseWait() { w.Close(); }
  } close{wait};
  WindowSteps.FreeAnimationWindows();
  LoadConfigurationSet(Item->Hint.empty() ? Item->Caption() : Item->Hint, false);
}

// The set's ".fin" file, read after its configuration text, has the last
// word on the first finish condition: a run here ends where it ends an
// unattended run of the same files.
void TSimulationForm::LoadConfigurationSet(const std::string& Name, bool PreferLastDesktop) {
  simshell::LoadConfigurationSet(Requests, Name, PreferLastDesktop, ConfigurationSteps());
  results::EndTimeFromReadConditions(results::CurrentFinishConditions());
}

void TSimulationForm::LoadLastConfiguration() {
  RestoreLastConfiguration(Requests, ConfigurationSteps());
  results::EndTimeFromReadConditions(results::CurrentFinishConditions());
}

// ---------------------------------------------------------------- control desks

void TSimulationForm::FillControlDeskMenu() {
  miActiveControlDesk->Clear();
  ActiveControlDesk.clear();
  std::vector<std::string> desks;
  std::error_code ec;
  for (fs::directory_iterator it(ModelDirectory(), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".cp") desks.push_back(it->path().filename().string());
  std::sort(desks.begin(), desks.end());
  if (desks.empty()) return;
  const auto add = [this](const std::string& Caption, bool Checked) {
    auto* item = new ui::TMenuItem(this);
    item->SetCaption(Caption);
    item->Hint = Caption;
    item->RadioItem = true;
    item->GroupIndex = 101;
    item->SetChecked(Checked);
    item->OnClick = [this, item](TObject*) { ControlDeskMenuItemClick(item); };
    miActiveControlDesk->Add(item);
  };
  add(base::LocalisedStrings(359), true);
  for (const std::string& d : desks) add(d, false);
}

void TSimulationForm::ControlDeskMenuItemClick(ui::TMenuItem* Item) {
  for (int i = 0; i < miActiveControlDesk->Count(); ++i)
    miActiveControlDesk->Items(i)->SetChecked(miActiveControlDesk->Items(i) == Item);
  // The first item stands for no control desk.
  ActiveControlDesk =
      miActiveControlDesk->IndexOf(Item) <= 0 ? std::string() : (fs::path(ModelDirectory()) / Item->Hint).string();
}

// ---------------------------------------------------------------- closing

void TSimulationForm::AddRecentModel(const std::string& ModelDirectory) {
  RecentModels.erase(std::remove(RecentModels.begin(), RecentModels.end(), ModelDirectory), RecentModels.end());
  if (int(RecentModels.size()) >= RecentCapacity && !RecentModels.empty()) RecentModels.pop_back();
  RecentModels.insert(RecentModels.begin(), ModelDirectory);
  miReopen->Clear();
  for (const std::string& m : RecentModels) miReopen->AddItem(m);
  if (RecentJumpList) {
    RecentJumpList->FCapacity = RecentCapacity;
    RecentJumpList->AddRecentPath(ModelDirectory);
  }
}

void TSimulationForm::CloseSimulationModel() {
  const bool loaded = sim::MainObject && sim::MainObject->ReadyForComputations;
  if (loaded) {
    try {
      if (!base::BatchMode) {
        const std::string dir = ModelDirectory();
        const std::string name = ConfigurationSteps().ModelName();
        if (!dir.empty() && !name.empty()) AddRecentModel(dir);
        SaveLastConfiguration(dir, name, ConfigurationSteps());
      }
    } catch (...) {
      // The model is closed whatever the save met.
    }
    try {
      if (base::IOrientationCalculator* c = OrientationCalculator()) c->Close();
      if (results::NewVarWizFrm) results::NewVarWizFrm->Close();
    } catch (...) {
    }
    // The inspector closes while the model it saves its state from exists.
    try {
      if (IntegrationForm) IntegrationForm->Close();
    } catch (...) {
    }
    try {
      sim::MainObject->FreeObject();
    } catch (...) {
    }
  }
  sim::ModelName.clear();
}

namespace {

// A part of a window that takes it out of the data module's window list
// when it is destroyed with it.
struct TLeaveWindowList : ui::TComponent {
  explicit TLeaveWindowList(ui::TCustomForm* Window) : ui::TComponent(Window), fWindow(Window) {}
  ~TLeaveWindowList() override { UnregisterSimulationWindow(fWindow); }
  TObject* fWindow;
};

// The window enters the data module's window list and leaves it when it is
// freed, however that happens.
void ListUntilFreed(ui::TCustomForm* Window) {
  RegisterSimulationWindow(Window);
  new TLeaveWindowList(Window);
}

}  // namespace

results::TVarListForm* ShowResultFileWindow(bool FromFile, const std::string& FileName) {
  auto list = std::make_unique<results::TVariableList>();
  results::TVarListForm* w = FromFile ? results::ShowTgr(std::move(list), FileName)
                                      : results::ShowVariableList(std::move(list));
  // The list's edit command opens the variable in the variable wizard.
  if (w) w->OnVariableShow = [](results::TVariableInfo* Info) { ShowVariableInWizard(Info); };
  if (w && dmSimulation) {
    // Closing takes it out of the list at once; a window freed any other way
    // leaves it when it is destroyed.
    ListUntilFreed(w);
    w->OnDestroyWindow = [old = w->OnDestroyWindow](TObject* Sender) {
      if (old) old(Sender);
      UnregisterSimulationWindow(Sender);
    };
  }
  return w;
}

// ---------------------------------------------------------------- graph windows

void SetupGraphWindow(ui::TComponent* Owner, graphs::TZQVarGraphs* Window, bool AsChild) {
  graphs::SetupGraphWindow(Owner, Window, AsChild, ShellGraphHandlers());
}

graphs::TZQFilterGraphs* CreateFilterGraphWindow(ui::TComponent* Owner, bool AsChild) {
  ui::TComponent* owner = Owner ? Owner : SimulationForm;
  auto* w = new graphs::TZQFilterGraphs(owner);
  simshell::SetupGraphWindow(owner, w, AsChild);
  return w;
}

graphs::TZQGradientGraphs* CreateGradientGraphWindow(ui::TComponent* Owner, bool AsChild) {
  ui::TComponent* owner = Owner ? Owner : SimulationForm;
  auto* w = new graphs::TZQGradientGraphs(owner);
  simshell::SetupGraphWindow(owner, w, AsChild);
  return w;
}

graphs::THistogramForm* CreateHistogramWindow(ui::TComponent* Owner) {
  return graphs::CreateHistogramWindow(Owner ? Owner : SimulationForm, ShellGraphHandlers());
}

// ---------------------------------------------------------------- tool windows


void TSimulationForm::ShowOrientationCalculator() {
  // One calculator for this window: an open one comes to the front.
  base::OpenOrientationCalculator(this);
}

base::IOrientationCalculator* TSimulationForm::OrientationCalculator() const {
  return base::OrientationCalculatorOf(this);
}

std::function<ui::TCustomForm*(ui::TComponent* Owner)> TrackGeneratorWindow;

ui::TCustomForm* ShowTrackGenerator(ui::TComponent* Owner) {
  if (!TrackGeneratorWindow) return nullptr;
  ui::TCustomForm* w = TrackGeneratorWindow(Owner ? Owner : SimulationForm);
  if (!w) return nullptr;
  w->Show();
  w->BringToFront();
  ListUntilFreed(w);
  return w;
}

void ShowElementInfo(ui::TComponent* OwnerForm, TObject* Element) { ShowBodyInfo(OwnerForm, Element); }

void SetTrajectoryWindowsSelection(ui::TComponent* OwnerForm, bool Select, bool Clear) {
  ui::TNotifyEvent select;
  if (Select) select = [OwnerForm](TObject* Element) { ShowElementInfo(OwnerForm, Element); };
  SelectInTrajectoryWindows(Select, select, Clear);
}

void SelectInTrajectoryWindows(bool Select, const ui::TNotifyEvent& Handler, bool Clear) {
  // A copy: windows may leave the list while they are served.
  const std::vector<views::TAnimationWindow*> windows = views::AnimationWindowList();
  if (Select && Clear) graphs::ClearResultWindows(false);
  for (views::TAnimationWindow* w : windows) {
    auto* a = dynamic_cast<TIntAnimationWindow*>(w);
    if (!a) continue;
    if (Select && Clear)
      if (auto* t = dynamic_cast<TIntTrajectoryWindow*>(w)) t->ClearVars();
    a->SetOnSelectElement(Select ? Handler : ui::TNotifyEvent());
  }
}

void ShowVariableInWizard(TObject* Variable) {
  results::TVariableInfo* info = dynamic_cast<results::TVariableInfo*>(Variable);
  if (!info)
    if (auto* v = dynamic_cast<results::TCustomVariable*>(Variable)) info = v->Info();
  if (!info) return;
  if (results::TNewVarWizFrm* w = ShowVariableWizard()) w->SetVariable(info);
}

results::TNewVarWizFrm* ShowVariableWizard() {
  if (!sim::SimulationModelObject || ConfigurationSteps().ModelName().empty()) {
    base::ShowProgramMessage(base::LocalisedStrings(426), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  const bool made = !results::NewVarWizFrm;
  results::TNewVarWizFrm* w = results::ShowVariableWizard(nullptr);
  // Listed while it lives: the list must not keep a wizard freed.
  if (made) ListUntilFreed(w);
  w->BringToFront();
  return w;
}

bool CanAnimateGraphs() { return sim::PauseRequested || !sim::IntegrationRunning; }

void InstallWindowConfigurationSteps(bool On) { SetConfigurationSteps(On ? &WindowSteps : nullptr); }

}  // namespace zq::simshell
