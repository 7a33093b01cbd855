#include "simshell/ui/SimulationDataModule.h"

#include <algorithm>

#include "base/Messages.h"
#include "base/Startup.h"
#include "extlib/CallbackRoutines.h"
#include "platform/Registry.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/ClusterReports.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "base/ui/WindowListForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/CommonDialogs.h"
#include "linan/ui/AutoCoordForm.h"
#include "results/ui/ListForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ExternalLibraries.h"
#include "simshell/ShellRedraw.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "simshell/IdentChanges.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/IcfWindowRecords.h"
#include "simshell/ui/ForceToolsPage.h"
#include "simshell/ui/VariableWindows.h"
#include "simshell/ui/VarListToolForms.h"
#include "simshell/ui/XVAPauseForm.h"
#include "simshell/ui/IdentifierFrame.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/StandardGraphWindow.h"
#include "views/AnimationWindow.h"

namespace zq::simshell {

TdmSimulation* dmSimulation = nullptr;
TSimulationDataModuleHooks SimulationDataModuleHooks;

namespace {
// Where the cluster client keeps its sessions (machine root) and the
// solvers their reports (user root).
const std::string ClusterSessionsKey = "\\SYSTEM\\CurrentControlSet\\Services\\zqclient\\Parameters\\Sessions\\";
const std::string SolverKey = "\\Software\\Kinemorph Software\\ZQ\\Solver\\";
}  // namespace

void RegisterSimulationWindow(TObject* Window) {
  if (dmSimulation) dmSimulation->OnAddWindow(Window);
}

void UnregisterSimulationWindow(TObject* Window) {
  if (dmSimulation) dmSimulation->OnDestroyWindow(Window);
}

TdmSimulation::TdmSimulation(ui::TComponent* Owner)
    : ui::TDataModule(Owner), fWindowList(std::make_unique<std::vector<TObject*>>()) {
  SetName("dmSimulation");
  ImageList = new ui::TImageList(this, 16, 16);
  ImageList->SetName("ImageList");
  AddForceGridImages(*ImageList);
  TimerClusterClient = new ui::TTimer(this);
  TimerClusterClient->SetName("TimerClusterClient");
  TimerClusterClient->SetEnabled(false);
  TimerClusterClient->SetInterval(1000);
  TimerClusterClient->OnTimer = [this](TObject* s) { TimerClusterClientTimer(s); };
  OpenObjDialog = new ui::TOpenDialog(this);
  OpenObjDialog->SetName("OpenObjDialog");
  OpenObjDialog->DefaultExt = "dll";
  OpenObjDialog->Filter = "Dynamic-Link Library (*.dll)|*.dll";
  OpenObjDialog->Options = {ui::ofOverwritePrompt, ui::ofHideReadOnly, ui::ofPathMustExist, ui::ofFileMustExist};
  ApplicationEvents = new ui::TApplicationEvents(this);
  ApplicationEvents->SetName("ApplicationEvents");
  ApplicationEvents->OnActivate = [this](TObject* s) { ApplicationEventsActivate(s); };
  ApplicationEvents->OnDeactivate = [this](TObject* s) { ApplicationEventsDeactivate(s); };
  dmSimulation = this;
  // The configuration text writes and restores the shell's windows.
  InstallIcfWindows();
  // The graph and histogram windows get the module's handlers, also those
  // the graph windows make themselves (duplicates).
  InstallGraphWindowShell();
  // Plotted variables made from now on get the module's standard events.
  InstallStandardVarEvents();
  // The windows of the plotted variables: the list windows' panel and
  // commands, the wizard's new graph window, the edit dialog.
  InstallVariableWindows();
  // A replay's pause shows the pause window.
  InstallXVAPauseWindow();
  // Identifier windows hand their changes to the module; the choices of
  // identifiers and elements are made in the check-list window.
  IdentifierFrameServices.IdentifiersChanged = [](TObject* Sender) {
    if (dmSimulation) dmSimulation->IdentifiersChanged(Sender);
  };
  IdentifierFrameServices.EquateIdentifiers = [](const std::string& Name, double Value, model::TIdentifier* Ident) {
    return dmSimulation && dmSimulation->EquateIdentifiers(Name, Value, Ident);
  };
  IdentifierFrameServices.EquateSelectedIdent = [](const std::string& Name, double Value, model::TIdentifier* Ident) {
    return dmSimulation && dmSimulation->EquateSelectedIdent(Name, Value, Ident);
  };
  IdentChangeServices().ChooseItems = [](const std::string& Caption, const std::vector<std::string>& Items,
                                         std::vector<bool>& Ticks) {
    auto form = std::make_unique<results::TListForm>(nullptr);
    form->SetCaption(Caption);
    auto list = std::make_unique<TStringList>();
    for (const std::string& item : Items) list->Add(item);
    form->SetList(std::move(list));
    for (size_t i = 0; i < Ticks.size() && int(i) < form->CheckListBox1->Items().Count(); ++i)
      form->CheckListBox1->SetChecked(int(i), Ticks[i]);
    if (form->ShowModal() != ui::mrOk) return false;
    for (size_t i = 0; i < Ticks.size() && int(i) < form->CheckListBox1->Items().Count(); ++i)
      Ticks[i] = form->CheckListBox1->Checked(int(i));
    return true;
  };
}

void TdmSimulation::IdentifiersChanged(TObject*) { simshell::IdentifiersChanged(); }
void TdmSimulation::IdentifiersChangedShort(TObject*) { simshell::IdentifiersChangedShort(); }
bool TdmSimulation::EquateIdentifiers(const std::string& IdenName, double Value, model::TIdentifier*) {
  return simshell::EquateIdentifiers(IdenName, Value);
}
bool TdmSimulation::EquateSelectedIdent(const std::string& Name, double Value, model::TIdentifier* Ident) {
  return simshell::EquateSelectedIdent(Name, Value, Ident);
}
bool TdmSimulation::ShouldEquateSelectedIdent(const std::string& Name) {
  return simshell::ShouldEquateSelectedIdent(Name);
}
void TdmSimulation::ChangeSingleIdentifier(const std::string& IName, model::TZQCustomObject* IOwner, double IValue) {
  simshell::ChangeSingleIdentifier(IName, IOwner, IValue);
}
void TdmSimulation::IdentMessage(TObject*) { simshell::IdentMessage(); }
void TdmSimulation::AutoRefreshChanged(TObject*) { simshell::AutoRefreshChanged(); }
std::vector<model::TBasicElement*> TdmSimulation::ChooseSelectedOfTheSameName(numerics::TElementType eType,
                                                                             model::TBasicElement* Element) {
  return simshell::ChooseSelectedOfTheSameName(eType, Element);
}
void TdmSimulation::MakeIdentMacros(int isubs, int iMacros, int iValue, bool AnyWay) {
  simshell::MakeIdentMacros(isubs, iMacros, iValue, AnyWay);
}

TdmSimulation::~TdmSimulation() {
  if (dmSimulation == this) {
    dmSimulation = nullptr;
    // A replay without the simulation's windows goes on at a pause.
    XVAPauseRequest = nullptr;
  }
  // The open windows' forms go with the module's components.
  for (auto& w : fOpenWindows) w.reset();
  IdentChangeServices().ChooseItems = nullptr;
  // Windows destroyed later find no registry.
  fWindowList.reset();
}

std::vector<ui::TCustomForm*> TdmSimulation::WindowForms() const {
  std::vector<ui::TCustomForm*> forms;
  if (fWindowList)
    for (TObject* w : *fWindowList)
      if (auto* f = dynamic_cast<ui::TCustomForm*>(w)) forms.push_back(f);
  return forms;
}

void TdmSimulation::OnAddWindow(TObject* Sender) {
  auto* form = dynamic_cast<ui::TCustomForm*>(Sender);
  if (!form || !fWindowList) return;
  if (std::find(fWindowList->begin(), fWindowList->end(), Sender) != fWindowList->end()) return;
  fWindowList->push_back(Sender);
  form->OnActivate = [this](TObject* s) { ActivateWindow(s); };
  if (!SimulationForm) return;
  if (SimulationForm->WindowListForm) SimulationForm->WindowListForm->SetWindowList(WindowForms());
  SimulationForm->cbWindowList->Items().AddObject(form->Caption(), form);
  const bool any = !fWindowList->empty();
  SimulationForm->btnShowWindow->SetEnabled(any);
  SimulationForm->btnCloseWindow->SetEnabled(any);
}

void TdmSimulation::OnDestroyWindow(TObject* Sender) {
  if (!fWindowList) return;
  fWindowList->erase(std::remove(fWindowList->begin(), fWindowList->end(), Sender), fWindowList->end());
  if (SimulationForm && SimulationForm->WindowListForm) SimulationForm->WindowListForm->SetWindowList(WindowForms());
  try {
    ReInitComboWindowList();
  } catch (...) {
  }
}

void TdmSimulation::RenameWindow(TObject*) {
  if (SimulationForm && SimulationForm->WindowListForm) SimulationForm->WindowListForm->RefreshCaptions();
  RefreshCaptionComboWindowList();
}

namespace {
// The first graph window that has the focus hears the program's activation
// or deactivation through its own handler.
void ForwardApplicationActivation(bool Activate) {
  for (graphs::TZQVarGraphs* w : graphs::GraphWindowList()) {
    if (!w || !w->Active()) continue;
    // A copy: the handler may replace itself.
    const ui::TNotifyEvent handler = Activate ? w->OnActivate : w->OnDeactivate;
    if (handler) handler(w);
    return;
  }
}
}  // namespace

// Only the module that is dmSimulation forwards: a module that another one
// replaced would tell the window a second time.
void TdmSimulation::ApplicationEventsActivate(TObject*) {
  if (dmSimulation == this) ForwardApplicationActivation(true);
}

void TdmSimulation::ApplicationEventsDeactivate(TObject*) {
  if (dmSimulation == this) ForwardApplicationActivation(false);
}

void TdmSimulation::ActivateWindow(TObject* Sender) {
  if (!SimulationForm) return;
  const int i = SimulationForm->cbWindowList->Items().IndexOfObject(Sender);
  if (i >= 0) SimulationForm->cbWindowList->SetItemIndex(i);
}

void TdmSimulation::ReInitComboWindowList() {
  if (!SimulationForm || !SimulationForm->cbWindowList || !fWindowList) return;
  ui::TStrings& items = SimulationForm->cbWindowList->Items();
  items.Clear();
  for (TObject* w : *fWindowList)
    if (auto* form = dynamic_cast<ui::TCustomForm*>(w)) items.AddObject(form->Caption(), form);
  const bool any = !fWindowList->empty();
  SimulationForm->btnShowWindow->SetEnabled(any);
  SimulationForm->btnCloseWindow->SetEnabled(any);
}

void TdmSimulation::RefreshCaptionComboWindowList() {
  if (!SimulationForm) return;
  ui::TStrings& items = SimulationForm->cbWindowList->Items();
  for (int i = 0; i < items.Count(); ++i)
    if (auto* form = dynamic_cast<ui::TCustomForm*>(items.Objects(i))) items.Put(i, form->Caption());
}

bool TdmSimulation::AWindowPresented() const {
  if (!fWindowList) return false;
  const auto& animations = views::AnimationWindowList();
  for (TObject* w : *fWindowList)
    for (views::TAnimationWindow* a : animations)
      if (static_cast<TObject*>(a) == w) return true;
  return false;
}

std::vector<TObject*> TdmSimulation::GetWindowListByName(const std::string& Name) const {
  std::vector<TObject*> list;
  if (fWindowList)
    for (TObject* w : *fWindowList)
      if (w->ClassName() == Name) list.push_back(w);
  return list;
}

void TdmSimulation::SendControlPanelMessage(int32_t Index, double Value) {
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    const sim::AllProcRec* entries = sim::SubsBoundEntries(s);
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!entries || !entries->ControlPanelMessage || !ss) continue;
    entries->ControlPanelMessage(ss->xss[1], ss->xss[2], ss->IntegrSet.dx[3], s, Index, Value);
  }
}

void TdmSimulation::DoChangeEquationSet(TObject* Sender) {
  sim::TSimulExternalLibraryList* list = sim::SimulExternalLibraries;
  if (!list || Sender != list) return;
  // The root subsystem carries the libraries' states.
  if (sim::TSimSubsystem* root = sim::GetSimSubsystem(1)) root->SetNSimulinkVariables(list->TotalStateVarCount());
  if (IntegrationForm && IntegrationForm->AutoCoordForm) IntegrationForm->AutoCoordForm->RefreshNumberChanged();
}

void TdmSimulation::DoShowWizardVariables(TObject*) {
  if (SimulationForm) ShowVariableWizard();
}

void InstallExternalLibraryList() {
  sim::CreateSimulExternalLibraries(TdmSimulation::DoChangeEquationSet);
  // The library wizard's request for the variables opens the simulation's
  // variable wizard.
  if (sim::SimulExternalLibraries) sim::SimulExternalLibraries->OnShowWizardVariables = TdmSimulation::DoShowWizardVariables;
  // A user library that refreshes a graphic object through the callback
  // table has the model recomputed and drawn.
  extlib::RecomputeWholeModel = [] {
    if (sim::MainObject) RecomputeAndRedraw();
  };
}

bool TdmSimulation::ZQOpenObject(TModelOpenWindowKind Which, const std::string& SearchFile, std::string& Dir,
                                 const std::string& PreviewFile, const std::string& FormCaption) {
  if (Which < mowModel || Which > mowThird) return false;
  if (Dir.empty()) Dir = base::GetWorkingDirectory();
  std::unique_ptr<IModelOpenWindow>& window = fOpenWindows[Which];
  const std::vector<std::string> folders =
      SimulationDataModuleHooks.ModelFolderPaths ? SimulationDataModuleHooks.ModelFolderPaths()
                                                 : std::vector<std::string>{};
  if (window) {
    window->SetDirPaths(folders);
    if (!SameText(window->CurrentDir(), Dir)) {
      window->ClearModelTree();
      window->SetCurrentDir(Dir);
    }
  } else {
    if (!SimulationDataModuleHooks.CreateOpenWindow || !(window = SimulationDataModuleHooks.CreateOpenWindow(this))) {
      base::ShowProgramMessage("The model-open window is not part of this program: no model can be chosen.",
                               base::mtError, {base::mbOK}, 0, false);
      return false;
    }
    window->SetDirPaths(folders);
    window->SetPreviewFile(PreviewFile);
    window->HideProjectPathButton();
    window->SetOpenDialog(Which == mowModel ? OpenObjDialog : nullptr);
    window->SetShowProtectedModels(true);
    window->SetSearchFile(SearchFile);
    window->SetCurrentDir(Dir);
    if (!FormCaption.empty()) window->Form()->SetCaption(FormCaption);
  }
  const bool chosen = window->Form()->ShowModal() == ui::mrOk;
  // A root offered as the default path is the one the window opens with
  // next time, also in the next session.
  const std::string kept = window->PathToRegistry();
  if (!kept.empty() && !sim::SimulatorOptions)
    base::ShowProgramMessage("The simulator options are not loaded: the folder " + kept + " is not kept.",
                             base::mtWarning, {base::mbOK}, 0, false);
  if (!kept.empty() && sim::SimulatorOptions) {
    std::string& option = Which == mowModel    ? sim::SimulatorOptions->LastObjectPathes
                          : Which == mowSecond ? sim::SimulatorOptions->LastMVCPathes
                                               : sim::SimulatorOptions->LastOptPathes;
    option = kept;
    try {
      sim::SimulatorOptions->SaveToRegistry();
    } catch (const std::exception& e) {
      base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
    }
  }
  Dir = window->ProjectPath();
  return chosen;
}

void TdmSimulation::SetStandardVarEvents(results::TCustomVariable& Variable) {
  simshell::SetStandardVarEvents(Variable);
}

void TdmSimulation::TimerClusterClientTimer(TObject*) {
  if (!base::BatchMode && base::ProgramMode != 1) return;
  const int progress = sim::SimulationProgress;
  // The progress message to the cluster client's window goes nowhere here:
  // the look-up at start-up (sim::FindClusterClientWindow) finds no such
  // window on this platform, so a tick only does the registry reports
  // below, and those only for a run given an entry or a solver name, which
  // nothing in this system gives. A tick does nothing then. The values are
  // written in the entry's and the solver's own keys, each only where the
  // client made it.
  try {
    if (!sim::ClusterEntryName.empty() && sim::ClusterEntryReporting) {
      platform::TRegistry machine;
      machine.SetRootKey(platform::HKEY_LOCAL_MACHINE);
      machine.LazyWrite = false;
      const std::string key = ClusterSessionsKey + sim::ClusterEntryName;
      if (machine.KeyExists(key)) {
        if (machine.OpenKey(key, false) && machine.ValueExists("Progress")) machine.WriteInteger("Progress", progress);
      } else {
        sim::ClusterEntryLost = true;
      }
    }
    if (!sim::SolverName.empty() && sim::SolverReporting) {
      platform::TRegistry user;
      user.SetRootKey(platform::HKEY_CURRENT_USER);
      user.LazyWrite = false;
      const std::string key = SolverKey + sim::SolverName;
      if (user.KeyExists(key) && user.OpenKey(key, false)) {
        if (user.ValueExists("Progress")) user.WriteInteger("Progress", progress);
        if (user.ValueExists("ModelTime")) user.WriteString("ModelTime", FloatToStr(sim::CurrSimParams.ModelTime));
        if (user.ValueExists("CPUTime")) user.WriteString("CPUTime", FloatToStr(sim::CurrSimParams.RealTime));
      }
    }
  } catch (...) {
    // A report that fails is dropped; the timer goes on.
  }
}

}  // namespace zq::simshell
