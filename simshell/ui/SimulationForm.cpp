/*
 * Builds the main simulation window and serves a run's result windows through it. The constructor
 * creates the controls and menus, then publishes the form as SimulationForm and as the Simulation
 * and Results entries of sim::SimWindows, which is how the model reaches it; the destructor
 * withdraws those entries. The result-window methods work on the shared lists of animation, graph
 * and histogram windows, not on windows the form keeps itself. Menu items registered by other
 * units wait in a static table until a form is constructed. CreateTrajectoryWindow makes animation
 * windows for the open model and uses the current form only to decide whether elements can be
 * picked.
 */
#include "simshell/ui/SimulationForm.h"

#include <filesystem>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/WindowListForm.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ConfigText.h"
#include "simshell/ShellRedraw.h"
#include "simshell/XVAReplay.h"
#include "platform/ui/FormMessages.h"
#include "simshell/ui/BodyInfoForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "views/AnimationWindow.h"

namespace zq::simshell {

// Set near the end of the constructor and cleared by the destructor, so code that may run without
// a window has to test it, as CreateTrajectoryWindow does.
TSimulationForm* SimulationForm = nullptr;

namespace {
// A copy: windows may leave the list while they are served.
std::vector<views::TAnimationWindow*> AnimationWindows() { return views::AnimationWindowList(); }
}  // namespace

void TAnimationResultWindows::CloseAll() {
  for (views::TAnimationWindow* w : AnimationWindows()) w->Close();
}

void TAnimationResultWindows::ShowAgain() {
  // An animation window that is an MDI child is shown as it is; another
  // becomes one. Graph and histogram windows are shown as they are.
  for (views::TAnimationWindow* w : AnimationWindows()) {
    if (w->FormStyle() != ui::fsMDIChild) w->SetFormStyle(ui::fsMDIChild);
    w->Show();
  }
  // Both lists are copied before the loops, for the same reason as in AnimationWindows: Show runs
  // window code that may change the list being walked.
  const std::vector<graphs::TZQVarGraphs*> graphsOpen = graphs::GraphWindowList();
  for (graphs::TZQVarGraphs* g : graphsOpen)
    if (auto* form = dynamic_cast<ui::TCustomForm*>(g)) form->Show();
  const std::vector<graphs::IHistogramRunWindow*> histogramsOpen = graphs::HistogramWindowList();
  for (graphs::IHistogramRunWindow* h : histogramsOpen)
    if (auto* form = dynamic_cast<ui::TCustomForm*>(h)) form->Show();
}

void TAnimationResultWindows::RepaintAnimationWindows() {
  for (views::TAnimationWindow* w : AnimationWindows()) w->FormPaint();
}

// The list mixes plain and recording windows; the cast picks out the recording ones, and the
// others are passed over.
void TAnimationResultWindows::RecordAnimationFrames() {
  for (views::TAnimationWindow* w : AnimationWindows())
    if (auto* c = dynamic_cast<views::TCopyAnimationWindow*>(w)) c->CopyAFile();
}

void TAnimationResultWindows::FinishRecordedAnimations() {
  // Called from the end of runs and replays, whose remaining clean-up must
  // still run: a recording that cannot be written is reported, and the other
  // windows still write theirs.
  for (views::TAnimationWindow* w : AnimationWindows())
    if (auto* c = dynamic_cast<views::TCopyAnimationWindow*>(w)) {
      try {
        c->SaveAnimation();
      } catch (const Exception& e) {
        base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, false);
      } catch (const std::exception& e) {
        base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
      }
    }
}

void TAnimationResultWindows::PrepareWindowsForRun(bool Active, bool Clear) {
  // A new run or replay starts its curves and trajectories afresh.
  SelectInTrajectoryWindows(Active, BodyInformation, Clear);
}

// Without a main object the time counts as 0, so picking is allowed before any run exists. At time
// 0.5 it is allowed only if a replay pause (XVAPauseRequested) or a run pause (PauseRequested) has
// been asked for; the request is enough, the run need not have stopped yet.
bool TAnimationResultWindows::PickingAllowedNow() const {
  const double t = sim::MainObject ? sim::MainObject->GetMOTime() : 0;
  return t == 0 || XVAPauseRequested || sim::PauseRequested;
}

namespace {

struct TRegisteredWindowsItem {
  std::string Name, Caption;
  std::function<void(ui::TComponent*)> Click;
};

// The table is a function-local static, built on first call. A unit may therefore register its
// item during its own static initialisation, whatever order the units are initialised in.
std::vector<TRegisteredWindowsItem>& RegisteredWindowsItems() {
  static std::vector<TRegisteredWindowsItem> items;
  return items;
}

}  // namespace

// Names are the key: registering "miX" twice leaves one entry, in its first position, with the
// second caption and handler. Only the table changes here; a window already constructed keeps the
// menu it was built with.
void RegisterSimulationWindowsMenuItem(const std::string& Name, const std::string& Caption,
                                       std::function<void(ui::TComponent* Owner)> Click) {
  for (TRegisteredWindowsItem& r : RegisteredWindowsItems())
    if (r.Name == Name) {
      r.Caption = Caption;
      r.Click = std::move(Click);
      return;
    }
  RegisteredWindowsItems().push_back({Name, Caption, std::move(Click)});
}

TSimulationForm::TSimulationForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("SimulationForm");
  SetCaption("ZQ - моделирование");
  SetClientSize(1000, 700);
  SetFormStyle(ui::fsMDIForm);
  PanelWindows = new ui::TPanel(this);
  PanelWindows->SetParent(this);
  PanelWindows->SetName("PanelWindows");
  PanelWindows->SetAlign(ui::alTop);
  PanelWindows->SetHeight(34);
  cbWindowList = new ui::TComboBox(this);
  cbWindowList->SetParent(PanelWindows);
  cbWindowList->SetName("cbWindowList");
  // The row is laid out by hand with 6 pixels between controls: the box ends at 6 + 360 = 366, so
  // this button starts at 372; it ends at 472, the next starts at 478 and ends at 578, and the
  // last starts at 584. Changing one width means moving everything to its right.
  cbWindowList->SetBounds(6, 6, 360, 22);
  btnShowWindow = new ui::TButton(this);
  btnShowWindow->SetParent(PanelWindows);
  btnShowWindow->SetName("btnShowWindow");
  btnShowWindow->SetCaption("Показать");
  btnShowWindow->SetBounds(372, 5, 100, 24);
  btnShowWindow->OnClick = [this](TObject* s) { btnShowWindowClick(s); };
  btnCloseWindow = new ui::TButton(this);
  btnCloseWindow->SetParent(PanelWindows);
  btnCloseWindow->SetName("btnCloseWindow");
  btnCloseWindow->SetCaption("Закрыть");
  btnCloseWindow->SetBounds(478, 5, 100, 24);
  btnCloseWindow->OnClick = [this](TObject* s) { btnCloseWindowClick(s); };
  // Both commands start disabled because the list box is still empty; the data module enables them
  // along with its registry.
  btnShowWindow->SetEnabled(false);
  btnCloseWindow->SetEnabled(false);
  btnWindowList = new ui::TButton(this);
  btnWindowList->SetParent(PanelWindows);
  btnWindowList->SetName("btnWindowList");
  btnWindowList->SetCaption("Список окон...");
  btnWindowList->SetBounds(584, 5, 110, 24);
  btnWindowList->OnClick = [this](TObject*) { ShowWindowList(); };
  StatusBar = new ui::TStatusBar(this);
  StatusBar->SetParent(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetAlign(ui::alBottom);
  StatusBar->SetPanelCount(2, 240);
  MainMenu = new ui::TMainMenu(this);
  MainMenu->SetName("MainMenu");
  miWindows = new ui::TMenuItem(this);
  miWindows->SetName("miWindows");
  miWindows->SetCaption("Окна");
  MainMenu->Items()->Add(miWindows);
  miNewAnimationWindow = new ui::TMenuItem(this);
  miNewAnimationWindow->SetName("miNewAnimationWindow");
  miNewAnimationWindow->SetCaption("Новое анимационное окно");
  miNewAnimationWindow->OnClick = [](TObject*) { CreateTrajectoryWindow(nullptr, false); };
  miWindows->Add(miNewAnimationWindow);
  miOrientationCalculator = new ui::TMenuItem(this);
  miOrientationCalculator->SetName("miOrientationCalculator");
  miOrientationCalculator->SetCaption("Калькулятор 3D ориентации");
  miOrientationCalculator->OnClick = [this](TObject*) { ShowOrientationCalculator(); };
  miWindows->Add(miOrientationCalculator);
  for (const TRegisteredWindowsItem& r : RegisteredWindowsItems()) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(r.Name);
    m->SetCaption(r.Caption);
    // The handler is copied into the lambda. A reference into the table would dangle once a later
    // registration makes the vector grow, and the copy also keeps this window's item unchanged if
    // the name is registered again.
    const std::function<void(ui::TComponent*)> click = r.Click;
    m->OnClick = [this, click](TObject*) {
      if (click) click(this);
    };
    miWindows->Add(m);
  }
  // The file menu: configuration sets, saving the configuration, closing
  // the model, the recent models; the control desks.
  miFile = new ui::TMenuItem(this);
  miFile->SetName("miFile");
  miFile->SetCaption("Файл");
  // The window menu was added above, so inserting at index 0 puts the file menu to its left.
  MainMenu->Items()->Insert(0, miFile);
  // Makes an item owned by the form and appends it to Parent, so the order of the calls below is
  // the order shown in the menu.
  const auto item = [this](ui::TMenuItem* Parent, const char* Name, const char* Caption) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(Name);
    m->SetCaption(Caption);
    Parent->Add(m);
    return m;
  };
  miOpenObject = item(miFile, "miOpenObject", "Открыть модель...");
  miOpenObject->OnClick = [this](TObject*) { miOpenObjectClick(); };
  miReadConfiguration = item(miFile, "miReadConfiguration", "Загрузить конфигурацию");
  miReadDesktop = item(miReadConfiguration, "miReadDesktop", "Из файла...");
  miReadDesktop->OnClick = [](TObject*) { ReadIcfFile({}, true, false, icfAll); };
  miSaveConfiguration = item(miFile, "miSaveConfiguration", "Сохранить конфигурацию...");
  miSaveConfiguration->OnClick = [](TObject*) {
    std::string file;
    SaveIcfConfiguration(true, file, icfAll);
  };
  miCloseModel = item(miFile, "miCloseModel", "Закрыть модель");
  miCloseModel->OnClick = [this](TObject*) { LeaveSimulation(); };
  // Closing the window leaves the simulation as "Закрыть модель" does: a
  // run, also a paused one, is stopped first and the window goes at its end
  // (hidden while the run still waited, the window left the run paused with
  // nothing on the screen to go on or stop it).
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    // caNone keeps the toolkit from closing the window by itself; what happens to it is left to
    // LeaveSimulation.
    Action = ui::caNone;
    LeaveSimulation();
  };
  miReopen = item(miFile, "miReopen", "Открыть снова");
  miActiveControlDesk = item(miFile, "miActiveControlDesk", "Пульт управления");
  SetMenu(MainMenu);
  // Commands arrive as posted messages, with the command number in the parameter; other message
  // codes are ignored here.
  ui::SetFormMessageHandler(*this, [this](int Code, intptr_t Param) {
    if (Code == WM_USER) RunCommand(int(Param));
  });
  BodyInformation = [this](TObject* Body) { ShowBodyInfo(this, Body); };
  JumpList = std::make_unique<ui::TJumpList>();
  JumpList->FShowRecent = true;
  RecentJumpList = std::make_unique<ui::TRecentModelJumpList>(JumpList.get());
  // RecentModels is newest first and the jump list wants oldest first, so the copy is reversed: C,
  // B, A becomes A, B, C. The jump list is given the address of JumpListPaths, so that member must
  // outlive it; it does, being declared before RecentJumpList and thus destroyed after it.
  JumpListPaths.assign(RecentModels.rbegin(), RecentModels.rend());
  RecentJumpList->FRecentPaths = &JumpListPaths;
  // The launcher stands beside the program (a batch runner does not set the
  // host's program folder: its own executable's folder is that folder).
  std::string programFolder = base::ProgramDirectory;
  if (programFolder.empty()) {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so an unreadable link cannot abort
    // the construction. A program at /opt/app/bin/run gives the folder /opt/app/bin and the
    // launcher path /opt/app/bin/zqopen.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) programFolder = exe.parent_path().string();
  }
  RecentJumpList->FApplicationPath = programFolder + "/zqopen";
  RecentJumpList->FCategory = base::LocalisedStrings(1888);
  RecentJumpList->FCapacity = RecentCapacity;
  // The form is published only now, when its controls, menus and BodyInformation exist, since
  // other code may use them as soon as it can reach the window. The list box is refilled last, to
  // take in tool windows registered before this form was made.
  SimulationForm = this;
  InstallWindowConfigurationSteps(true);
  sim::SimWindows.Simulation = this;
  sim::SimWindows.Results = this;
  if (dmSimulation) dmSimulation->ReInitComboWindowList();
}

// Each global is cleared only if it still points to this form. If a second form was constructed
// meanwhile, it has taken over the entries and the configuration steps, and destroying the older
// one must leave them alone.
TSimulationForm::~TSimulationForm() {
  if (SimulationForm == this) {
    SimulationForm = nullptr;
    InstallWindowConfigurationSteps(false);
  }
  if (sim::SimWindows.Simulation == this) sim::SimWindows.Simulation = nullptr;
  if (sim::SimWindows.Results == this) sim::SimWindows.Results = nullptr;
}

// The index is -1 when nothing is chosen, hence the lower bound. The result may be any registered
// object, so the two button handlers cast it to a form, and the cast of a null or of a non-form
// simply does nothing.
TObject* TSimulationForm::SelectedWindow() const {
  const int i = cbWindowList->ItemIndex();
  return i >= 0 && i < cbWindowList->Items().Count() ? cbWindowList->Items().Objects(i) : nullptr;
}

void TSimulationForm::btnShowWindowClick(TObject*) {
  if (auto* form = dynamic_cast<ui::TCustomForm*>(SelectedWindow())) form->Show();
}

void TSimulationForm::btnCloseWindowClick(TObject*) {
  if (auto* form = dynamic_cast<ui::TCustomForm*>(SelectedWindow())) form->Close();
}

void TSimulationForm::ShowWindowList() {
  if (!WindowListForm) {
    WindowListForm = new base::TWindowListForm(this);
    // The list form can be destroyed on its own, so its destruction resets the pointer; otherwise
    // the next call would show a freed window. The window list is handed over only at creation,
    // and a call while the form is open just shows it.
    WindowListForm->OnWindowDestroy = [this](TObject*) { WindowListForm = nullptr; };
    if (dmSimulation) WindowListForm->SetWindowList(dmSimulation->WindowForms());
  }
  WindowListForm->Show();
}

// Returns null both when no model is open and when the open one is not a TZQMBSObject, so callers
// must check the result.
TIntTrajectoryWindow* CreateTrajectoryWindow(ui::TComponent* Owner, bool Restoring) {
  auto* model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  if (!model) return nullptr;
  auto* w = new TIntTrajectoryWindow(Owner);
  w->SetZQSObject(model);
  // A window made in the middle of an unpaused run gets no selection handler here;
  // PrepareWindowsForRun can bind one later.
  if (SimulationForm && SimulationForm->PickingAllowedNow()) w->SetOnSelectElement(SimulationForm->BodyInformation);
  if (!Restoring) {
    w->SetFormStyle(ui::fsMDIChild);
    w->Show();
  }
  return w;
}

void InstallAnimationWindowsRepaint() {
  // Results is tested at each repaint, not at installation, so the hook may be installed before or
  // after a simulation window exists and yields to it while it is there.
  AnimationWindowsRepaintHook = [](void*) {
    if (!sim::SimWindows.Results) views::RedrawAnimationWindows();
  };
}

}  // namespace zq::simshell
