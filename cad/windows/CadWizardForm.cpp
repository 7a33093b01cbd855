/*
 * Drives the wizard window of a CAD model in two modes, input (editing) and simulation (running),
 * and keeps its tabs, menu states and window records in step with the mode. SetObjectMode
 * switches: entering opens the simulation model through CadRunDriver and adds the integration tab,
 * leaving hands the reached state back to the input model. A run is a loop on the stack of the
 * click that started it, so buttons, keys and closing steer it through shared flags
 * (PauseRequested, StopMode, BreakIntegration) while it handles messages. The hooks the form sets
 * are global, so the destructor takes them back.
 */
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/GraphConverterForm.h"
#include "shell/main/ToolCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "cad/object/CadObject.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadGraphWindows.h"
#include "graphs/variables/GraphWindowLists.h"
#include "cad/windows/CadPages.h"
#include "cad/windows/CadRunServices.h"
#include "cad/windows/ElemPlotForm.h"
#include "forms/DataForm.h"
#include "model/ui/IdentifierForm.h"
#include "shell/editor/EditorView.h"
#include "shell/editor/IdentifierDock.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/hostapi/HostApi.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ToolBars.h"
#include "results/FinishConditions.h"
#include "shell/main/MainForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"

namespace zq::cad {

using shell::omInput;
using shell::omSimulation;

// ---------------------------------------------------------------- run driver

TCadRunDriver StandardCadRunDriver() {
  TCadRunDriver d;
  d.OpenObject = [](model::TZQMBSObject* Model) { return DllOpenObject(Model, ""); };
  d.FreeObject = DllFreeObject;
  // Any result other than 0 makes RunSimulation stop the run before its first step.
  d.IntegrationBegin = [] {
    // Without a simulation model there is nothing to integrate.
    if (!sim::MainObject || !sim::MainObject->ReadyForComputations) return 1;
    return DllIntegrationBegin();
  };
  d.Integrate = DllIntegrate;
  d.StepEnd = DllStepEnd;
  d.IntegrationEnd = DllIntegrationEnd;
  d.CurrentTime = [] { return sim::MainObject ? sim::MainObject->GetMOTime() : 0.0; };
  d.ComputingSeconds = [] { return sim::StepCPUTime; };
  return d;
}

// One driver for the whole program, built at the first call. It is handed out by reference, so a
// caller can replace single functions of it, and RunSimulation and the mode changes then use the
// replacements.
TCadRunDriver& CadRunDriver() {
  static TCadRunDriver driver = StandardCadRunDriver();
  return driver;
}

std::string FormatRunTime(double X) {
  const long long s = std::llround(X - 0.499999);
  auto two = [](long long v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); };
  if (s < 0 || !(X > 0)) return "00:00:00";
  // A run shorter than a second shows its milliseconds, not a bare zero.
  if (s == 0) {
    // 1e-6 keeps a product that falls just under a whole millisecond from losing one: 0.0425 gives
    // 42 and is shown as 00:00:00.042. The cap holds the text to three digits, because the padding
    // count below is unsigned and would wrap with a fourth.
    const long long ms = std::min(999LL, static_cast<long long>(X * 1000 + 1e-6));
    const std::string t = std::to_string(ms);
    return "00:00:00." + std::string(3 - t.size(), '0') + t;
  }
  return two(s / 3600) + ":" + two((s % 3600) / 60) + ":" + two(s % 60);
}

double RunEndTime() { return sim::Tout; }
// The first finish condition is the run's end when it is a plain time
// condition (time > or >= a constant): it takes the end time, as reading the
// run settings of a configuration does, so that the condition shown and the
// time the run stops at are one.
void SetRunEndTime(double Value) {
  // The stop time is set in every case; the returns below only leave the finish condition as it
  // is.
  sim::Tout = Value;
  if (!results::FinishConditionsExist()) return;
  results::TFinishConditions& conditions = results::CurrentFinishConditions();
  if (conditions.Count() == 0) return;
  results::TFinishCondition& first = conditions.GetItem(0);
  if (!first.IsTimeCondition() ||
      (first.LogicalOperation != results::loGreater && first.LogicalOperation != results::loGreaterOrEqual))
    return;
  if (first.NumericalConstant == Value) return;
  first.NumericalConstant = Value;
  // An open form of the conditions would go on showing the old constant, so it is filled again. An
  // equal constant has returned above and costs no refresh.
  if (conditions.Form()) conditions.Form()->Initialise();
}

namespace {

constexpr uint16_t KeyF1 = 112, KeyF4 = 115, KeyS = 83;

// Null is passed over in both overloads, so callers need not ask whether the main window has been
// hooked or whether the copied menu holds an item of that name.
void Enable(ui::TControl* C, bool Value) {
  if (C) C->SetEnabled(Value);
}
void Enable(ui::TMenuItem* I, bool Value) {
  if (I) I->SetEnabled(Value);
}

// One turn of the wait in PauseRun: messages are handled, since only a click, a key or a closing
// can end the wait, and the 5 ms sleep keeps the loop from taking a whole processor.
void DefaultWaitStep() {
  platform::ProcessMessages();
  ::usleep(5000);
}

// Counts a run loop or a wait on the stack.
struct TDepth {
  // A reference to the form's own counter: the constructor raises it and the destructor lowers it
  // on each way out of the scope, early returns and exceptions included. btnStartClick closes the
  // window only when it is back at 0.
  int& Depth;
  TDepth(int& D, int& Max) : Depth(D) { Max = std::max(Max, ++Depth); }
  ~TDepth() { --Depth; }
};

}  // namespace

// Replaceable, as it is the body of PauseRun's wait. A replacement must in some way lead to
// PauseRequested being cleared, or the wait does not end.
std::function<void()> TCadWizardForm::WaitStep = DefaultWaitStep;

// ---------------------------------------------------------------- creation

const std::vector<int>& TCadWizardForm::InputTabKinds() {
  // The position is the tab number, the value is the page kind: kind 10 is on tab 10, but kind 12
  // is on tab 11 and 13 on tab 12. Titles and both conversions read this one list, so a kind put
  // in here moves all three together. The integration kind is not listed because its tab exists
  // only in simulation mode.
  static const std::vector<int> kinds = {0, zkAssembly, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, zkCadCoordinates};
  return kinds;
}

std::vector<std::string> TCadWizardForm::CadTabTitles() {
  // The editor's titles are indexed by kind, not by tab, so this list must reach at least kind 13.
  // The two CAD kinds take their titles from the language strings instead.
  const std::vector<std::string> editor = shell::TZQWizardForm::KindTitles();
  std::vector<std::string> titles;
  for (int kind : InputTabKinds()) {
    if (kind == zkAssembly)
      titles.push_back(base::LocalisedStrings(966));
    else if (kind == zkCadCoordinates)
      titles.push_back(base::LocalisedStrings(660));
    else
      titles.push_back(editor[size_t(kind)]);
  }
  return titles;
}

// CadTabTitles is evaluated before the base class is built, so it may read nothing of the form.
TCadWizardForm::TCadWizardForm(ui::TComponent* Owner) : shell::TZQWizardForm(Owner, CadTabTitles()) {
  SetName("CadWizardForm");
  Timer = new ui::TTimer(this);
  Timer->SetInterval(1000);
  Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };
  // The size test: the width of the dock panels.
  auto* sizeTest = new TSizeTestForm(this);
  (void)sizeTest;
  // The editor's view is the CAD animation window.
  if (shell::EditorsMakeViews) {
    if (views::TInpAnimationWindow* old = AllAnimationWindow->View) {
      // The pointer is cleared before the delete, so that whatever the old view's destruction sets
      // off does not find a dying window through AllAnimationWindow.
      AllAnimationWindow->View = nullptr;
      delete old;
    }
    shell::MakeEditorView(*this, [](shell::TWizardForm& E) -> views::TInpAnimationWindow* {
      return new TCadAnimationWindow(&E);
    });
  }
  TabHotKeys = "OTGBJFLCASIPX";
  // Fixes the number of input-mode tabs before any simulation tab is added. Later the tab at this
  // index counts as the integration tab, and RemoveSimulationTabs cuts the lists back to this
  // length.
  InputModeCount = TabCount();
  InitTabForms();
  RefreshElementTree();
  // The keys and the closing of a CAD wizard.
  auto baseKeys = OnKeyDown;
  // The handler set by the base class runs first; a Key it has set to 0 is used up and does not
  // reach the CAD keys.
  OnKeyDown = [this, baseKeys](TObject* s, uint16_t& Key, ui::TShiftState Shift) {
    if (baseKeys) baseKeys(s, Key, Shift);
    if (Key != 0) CadFormKeyDown(Key, Shift);
  };
  auto baseQuery = OnCloseQuery;
  OnCloseQuery = [this, baseQuery](TObject* s, bool& CanClose) {
    if (fSimulationProcess) {
      // Closing during a run stops it; the window stays. A finished run
      // that only waits for more time is over: it is stopped and the
      // window closes once the run's loop has returned.
      if (fWaitingLoop && PauseMode) fCloseAfterRun = true;
      btnStopClick(this);
      platform::ProcessMessages();
      // RunSimulation is still on the stack below this handler, so the form must not go yet. With
      // fCloseAfterRun set, btnStartClick closes it after the loop has returned.
      CanClose = false;
      return;
    }
    if (baseQuery) baseQuery(s, CanClose);
  };
  // The simulation objects point at the model's elements: they go before
  // the closing editor closes its model.
  auto baseClose = OnClose;
  OnClose = [this, baseClose](TObject* s, ui::TCloseAction& Action) {
    FreeSimulationObject();
    if (baseClose) baseClose(s, Action);
  };
  SetSimulationProcess(false);
  sim::IntegrationMethod = 5;
  // The integration waits inside PauseRun when it calls this hook, and the result tells it whether
  // to go on. The arguments play no part. The hook holds the form, so the destructor clears it.
  sim::IntegrationFunctions.DoPause = [this](bool, char, int, bool&) { return PauseRun(); };
  OutOfSimulation = true;
  // -1 stands for nothing remembered; SetObjectMode then goes to tab 0 and selects no list
  // element.
  OldTab = -1;
  OldIndex = -1;
  // The editor's own view is no window of the animation-window list: the
  // repaint of the animation windows (after a step of a run, a frame of a
  // mode animation) reaches it through the repaint hook while the wizard
  // lives; the hook it found still runs first.
  fOldRepaintHook = simshell::AnimationWindowsRepaintHook;
  // The alive flag is captured by value and shared, so a copy of this hook that outlives the form
  // still finds out that the form must not be touched.
  simshell::AnimationWindowsRepaintHook = [old = fOldRepaintHook, alive = fAlive, this](void* Sender) {
    if (old) old(Sender);
    if (!*alive) return;
    if (TCadAnimationWindow* view = CadView()) view->FormPaint();
  };
}

// The alive flag falls first, which turns the repaint hook and the model's save hook into no-ops
// for the rest of the destruction. The main window gets its own click handlers back before the
// simulation model is freed.
TCadWizardForm::~TCadWizardForm() {
  *fAlive = false;
  simshell::AnimationWindowsRepaintHook = fOldRepaintHook;
  MarkDestroying();
  // The linear analysis window goes with the wizard and tells nobody: it
  // leaves the editor's window list now, while it still lives, so that no
  // later change of the list (the animation windows the wizard frees next)
  // reads a freed window.
  if (LinForm) {
    if (shell::MainForm && LinForm->Form()) shell::MainForm->dmInputForm->OnDestroyWindow(LinForm->Form());
    // The callbacks hold the wizard. They are emptied because the analysis window is freed later
    // than this and its closing would otherwise switch controls through a wizard that is going.
    LinForm->OnClosed = nullptr;
    LinForm->OnPageChange = nullptr;
    LinForm->OnComputeEvent = nullptr;
    LinForm = nullptr;
  }
  sim::IntegrationFunctions.DoPause = nullptr;
  UnhookMainControls();
  FreeSimulationObject();
  // EnterSimulationMode exchanges this global procedure. A wizard destroyed in simulation mode has
  // not passed through LeaveSimulationMode, so the input version is put back here.
  GlobalBodyPointProc = InputGlobalBodyPoint;
}

// Frees the simulation model once per stay in simulation mode: closing and the destructor both
// call this, and the flag is set before the call so that a failing one is not repeated.
// EnterSimulationMode lowers the flag again. Exceptions end here, since one that left the
// destructor would terminate the program.
void TCadWizardForm::FreeSimulationObject() {
  if (fObjectMode != omSimulation || fSimulationObjectFreed) return;
  fSimulationObjectFreed = true;
  try {
    CadRunDriver().FreeObject();
  } catch (...) {
  }
}

// ---------------------------------------------------------------- tabs

int TCadWizardForm::getIndexToTab(int Kind) const {
  // The inverse of getTabToIndex. Kind 12 gives tab 11; the integration kind gives InputModeCount
  // while its tab exists; a kind without a tab gives -1.
  const std::vector<int>& kinds = InputTabKinds();
  const auto it = std::find(kinds.begin(), kinds.end(), Kind);
  if (it != kinds.end()) return int(it - kinds.begin());
  if (Kind == zkIntegration && TabCount() > InputModeCount) return InputModeCount;
  return -1;
}

// A tab out of range gives 0, which is also the kind of the first tab, so a caller that must tell
// them apart checks the tab number first, as ActiveKind does.
int TCadWizardForm::getTabToIndex(int Tab) const {
  const std::vector<int>& kinds = InputTabKinds();
  if (Tab >= 0 && Tab < int(kinds.size())) return kinds[size_t(Tab)];
  if (Tab == int(kinds.size()) && TabCount() > InputModeCount) return zkIntegration;
  return 0;
}

// A group with a negative Index asks for the icon of the tab's own node. The 140 here and the
// image AddIntegrationTab gives its node have to stay equal.
int TCadWizardForm::GetIconIndex(int Group, int Index) {
  if (Group >= 0 && Index < 0) {
    if (getTabToIndex(Group) == zkAssembly) return 118;
    if (getTabToIndex(Group) == zkIntegration) return 140;
  }
  return shell::TZQWizardForm::GetIconIndex(Group, Index);
}

// Runs in the constructor and at each mode change. The base call comes first and the entries below
// replace its factories, so outside simulation mode the element pages are left with what the base
// gave them.
void TCadWizardForm::InitTabForms() {
  shell::TZQWizardForm::InitTabForms();
  for (int tab = 0; tab < TabCount(); ++tab) {
    switch (getTabToIndex(tab)) {
      case zkAssembly:
        FormReferenceList[size_t(tab)] = [](ui::TComponent* O) -> forms::TDataForm* { return new TAssemblyForm(O); };
        break;
      case zkCadCoordinates:
        // The mode is read when the page is made, not when the factory is stored, so one factory
        // serves both modes.
        FormReferenceList[size_t(tab)] = [this](ui::TComponent* O) -> forms::TDataForm* {
          return new TCadCoordForm(O, fObjectMode == omSimulation ? 1 : 0);
        };
        break;
      case zkIntegration:
        FormReferenceList[size_t(tab)] = [](ui::TComponent* O) -> forms::TDataForm* {
          return new TCadIntegrationForm(O);
        };
        break;
      case 3: case 4: case 5: case 7: case 8: case 9: case 10:
        // In simulation mode the element pages show the element's results.
        if (fObjectMode == omSimulation)
          FormReferenceList[size_t(tab)] = [](ui::TComponent* O) -> forms::TDataForm* { return new TElemPlotForm(O); };
        break;
      default: break;
    }
  }
}

int TCadWizardForm::ActiveKind() const { return fWActiveTab >= 0 ? getTabToIndex(fWActiveTab) : -1; }

// Null when no tab is active or when the tab's page has not been made yet, as for a tab
// AddIntegrationTab has just appended.
forms::TDataForm* TCadWizardForm::ActivePage() const {
  return fWActiveTab >= 0 && fWActiveTab < TabCount() ? DataFormSet[size_t(fWActiveTab)] : nullptr;
}

// The base switches the tab first; only then is there a page to give its data to. The casts are
// checked because a tab can still hold a form made in the other mode.
void TCadWizardForm::SetWActiveTab(int Value) {
  shell::TZQWizardForm::SetWActiveTab(Value);
  forms::TDataForm* page = ActivePage();
  if (!page) return;
  switch (ActiveKind()) {
    case zkAssembly:
      if (auto* a = dynamic_cast<TAssemblyForm*>(page))
        a->SetAssemblyTree(fCadObject, base::IconsDataModule ? base::IconsDataModule->InputMainMenuList : nullptr);
      break;
    case zkIntegration:
      if (auto* i = dynamic_cast<TCadIntegrationForm*>(page)) i->SetWizardForm(this);
      break;
    case zkCadCoordinates:
      if (auto* c = dynamic_cast<TCadCoordForm*>(page)) {
        c->SetZQObject(fCadObject);
        c->SetSimulationProcess(fSimulationProcess);
      }
      break;
    case 3: case 4: case 5: case 7: case 8: case 9: case 10:
      // An editor form left from input mode is not for editing now.
      if (fObjectMode == omSimulation && !dynamic_cast<TElemPlotForm*>(page)) page->PanelData->SetEnabled(false);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- model

void TCadWizardForm::SetWizardProject(model::TZQCustomObject* Value) {
  // The animation windows are held between BeginUpdate and EndUpdate, so an early return put
  // between the two calls would leave them held.
  AllAnimationWindow->Call("BeginUpdate");
  OldTab = OldIndex = 0;
  // The first tab is shown while the former model is still set, so that no other page stays open
  // on its elements during the change.
  if (fCadObject && Value != fCadObject) SetWActiveTab(0);
  // The former model may live on, so it loses the hook that writes this wizard's windows.
  if (fCadObject) fCadObject->fonSaveWindows = nullptr;
  // Null for a model that is not a CAD one: the base still gets it, but no run settings or window
  // records are read.
  fCadObject = dynamic_cast<TZQCADObject*>(Value);
  shell::TZQWizardForm::SetWizardProject(Value);
  GrWindowList.Clear();
  if (fCadObject) {
    // The run settings are the model's; the graph windows' records are kept
    // as text.
    if (fCadObject->cTSimulation > 0) SetRunEndTime(fCadObject->cTSimulation);
    // Only positive values are taken; a zero in the model leaves the setting of the program as it
    // is.
    if (fCadObject->cTInterval > 0) sim::OutputStep = fCadObject->cTInterval;
    if (fCadObject->cIntError > 0) sim::ErrorTolerance = fCadObject->cIntError;
    // A record runs to the next window record's head: its nested records
    // (the variables of a graph window) belong to it.
    bool inGraph = false;
    for (int i = 0; i < fCadObject->WindowRecords.Count(); ++i) {
      const std::string line = Trim(fCadObject->WindowRecords[i]);
      if (StartsText("with animwindow", line) || StartsText("with graphwindow", line))
        inGraph = StartsText("with graphwindow", line);
      if (inGraph) GrWindowList.Add(fCadObject->WindowRecords[i]);
    }
  }
  if (TCadAnimationWindow* view = CadView()) view->SetZQSObject(fCadObject);
  if (fCadObject) {
    ReadAnimationWindowRecords();
    // Called when the model wants its window records. The shared flag makes it do nothing if the
    // model outlives the wizard.
    fCadObject->fonSaveWindows = [this, alive = fAlive](TStringList& Records) {
      if (*alive) WriteAnimationWindowRecords(Records);
    };
  }
  AllAnimationWindow->Call("EndUpdate");
  if (Value) SetObjectName(Value->Name());
}

void TCadWizardForm::ObjectDataModified(bool Value) {
  shell::TZQWizardForm::ObjectDataModified(Value);
  // In simulation mode saving stays off whatever changes; ApplyModeStates works the two states out
  // again from Modified when input mode returns.
  if (fObjectMode == omInput) {
    Enable(tbtnSave, Value);
    Enable(miSave, Value);
  }
}

// Climbs from any depth to the group node on level 1, whose index among the root's children is its
// tab number, and asks for kind 3. Null and the root itself give false.
bool TCadWizardForm::IsBodiesNode(ui::TTreeNode* Node) const {
  while (Node && Node->Level() > 1) Node = Node->Parent();
  return Node && Node->Level() == 1 && getTabToIndex(Node->Index()) == 3;
}

bool TCadWizardForm::FillAddElementMenu(ui::TTreeNode* Node) {
  if (fObjectMode == omSimulation && !IsBodiesNode(Node)) return false;
  return shell::TZQWizardForm::FillAddElementMenu(Node);
}

void TCadWizardForm::RefreshExplorerMenu(TObject* Sender) {
  if (fObjectMode == omSimulation && !IsBodiesNode(NodeAtCursor)) return;
  shell::TZQWizardForm::RefreshExplorerMenu(Sender);
  if (fObjectMode != omSimulation) return;
  // Done after the base's refresh, so that in simulation mode this has the last word on the first
  // three items.
  for (int i = 0; i < 3 && i < ElementMenu->Items()->Count(); ++i) ElementMenu->Items()->Items(i)->SetEnabled(false);
}

// ---------------------------------------------------------------- the main window

void TCadWizardForm::TakeClonedItems(ui::TMenuItem* Root) {
  // Walks the copied menu to any depth and finds items by name alone. A renamed item raises no
  // error: its field stays null and Enable passes it over.
  for (int i = 0; i < Root->Count(); ++i) {
    ui::TMenuItem* copy = Root->Items(i);
    const std::string& n = copy->Name();
    if (n == "miExplorer") miExplorer = copy;
    else if (n == "miIdentifiers") miIdentifiers = copy;
    else if (n == "miInspector") miInspector = copy;
    else if (n == "miRunSimulation") miRunSimulation = copy;
    else if (n == "miLAnalysis") miLAnalysis = copy;
    else if (n == "miCopyToFile") miCopyToFile = copy;
    else if (n == "miCopyToClipboard") miCopyToClipBoard = copy;
    else if (n == "miReadFromFile") miReadFromFile = copy;
    else if (n == "miPaste") miPaste = copy;
    else if (n == "miSaveAsComponent") miSaveAsComponent = copy;
    else if (n == "miOpenZCF") miOpenZCF = copy;
    else if (n == "miCopyToClipboardAsComponent") miCopyToClipboardAsComponent = copy;
    else if (n == "miCheckData") miCheckData = copy;
    else if (n == "miNewMBSObject") miNewMBSObject = copy;
    else if (n == "miSave") miSave = copy;
    else if (n == "miSaveAs") miSaveAs = copy;
    else if (n == "miOpenMBSObject") miOpenMBSObject = copy;
    else if (n == "miModeling") {
      miModeling = copy;
      copy->SetCaption(base::LocalisedStrings(930));
    } else if (n == "miExit") {
      miExit = copy;
      copy->OnClick = [this](TObject* s) { ExitClick(s); };
    } else if (n == "miToInput") {
      miToInput = copy;
      copy->SetShortCut(ui::TextToShortCut("Ctrl+I"));
      copy->SetVisible(true);
    } else if (n == "miReopen") {
      miReopen = copy;
    } else if (n == "miEdit") {
      // The entries of the edit menu depend on the element selected, so they are set each time the
      // menu is opened.
      copy->OnClick = [this](TObject* s) { EditMenuClick(s); };
    }
    TakeClonedItems(copy);
  }
}

void TCadWizardForm::HostMainWindow(const ui::TMainMenu& Source, ui::TControlBar* Bars) {
  // The run items join the main window's menu before it is copied.
  HookMainControls();
  shell::TZQWizardForm::HostMainWindow(Source, Bars);
  // These fields may point into an earlier copy of the menu. They are emptied before the search,
  // so that an item absent from the new copy leaves null and not a stale pointer.
  miExplorer = miIdentifiers = miInspector = miModeling = miToInput = miRunSimulation = miLAnalysis = miExit =
      miSave = miSaveAs = miOpenZCF = miOpenMBSObject = miReopen = miCopyToFile = miCopyToClipBoard =
          miReadFromFile = miPaste = miSaveAsComponent = miCopyToClipboardAsComponent = miCheckData =
              miNewMBSObject = nullptr;
  TakeClonedItems(MainMenu->Items());
  MainMenu->Rebuild();
  ApplyModeStates(fObjectMode == omSimulation);
}

void TCadWizardForm::HookMainControls() {
  shell::TMainForm* main = shell::MainForm;
  // A set tbtnRun marks the controls as hooked. A second pass would save the wizard's own handlers
  // as the ones to restore and add the menu items twice.
  if (!main || tbtnRun) return;
  tbtnRun = main->tbtnRun;
  tbtnToInputMode = main->tbtnToInputMode;
  tbtnAWindow = main->tbtnAWindow;
  tbtnGrWindow = main->tbtnGrWindow;
  tbtnLinearAnalysis = main->tbtnLinearAnalysis;
  tbtnOpenMBS = main->tbtnOpenMBS;
  tbtnSave = main->tbtnSave;
  tbtnSaveAs = main->tbtnSaveAs;
  tbtnUnDo = main->tbtnUnDo;
  tbtnReDo = main->tbtnReDo;
  // The pause and stop buttons, the progress and the two time boxes of the
  // run bar, made once.
  ui::TToolBar* bar = main->ToolBarSimulationProcess;
  // The main window owns the added controls and keeps them when a wizard goes, so they are looked
  // up by name first and the next wizard uses the same ones.
  tbtnPause = dynamic_cast<ui::TSpeedButton*>(main->FindComponent("tbtnPause"));
  if (!tbtnPause) tbtnPause = bar->AddButton("tbtnPause", "Pause", "Пауза");
  tbtnStop = dynamic_cast<ui::TSpeedButton*>(main->FindComponent("tbtnStop"));
  if (!tbtnStop) tbtnStop = bar->AddButton("tbtnStop", "Stop", "Остановить моделирование");
  Gauge = dynamic_cast<ui::TProgressBar*>(main->FindComponent("Gauge"));
  if (!Gauge) {
    Gauge = new ui::TProgressBar(main);
    Gauge->SetName("Gauge");
    Gauge->SetWidth(100);
    Gauge->SetMin(0);
    Gauge->SetMax(100);
    bar->AddControl(Gauge);
  }
  auto timeBox = [main, bar](const char* Name) {
    auto* e = dynamic_cast<ui::TEdit*>(main->FindComponent(Name));
    if (e) return e;
    e = new ui::TEdit(main);
    e->SetName(Name);
    e->SetWidth(70);
    e->SetReadOnly(true);
    bar->AddControl(e);
    return e;
  };
  edCPUTime = timeBox("edCPUTime");
  edSimulationTime = timeBox("edSimulationTime");
  edSimulationTime->SetCaption("");
  auto take = [this](ui::TSpeedButton* b, ui::TNotifyEvent Click) {
    if (!b) return;
    // The handler found is kept with its control, and UnhookMainControls puts it back; the new one
    // captures this form and must not stay behind.
    fSavedClicks.emplace_back(b, b->OnClick);
    b->OnClick = std::move(Click);
  };
  take(tbtnRun, [this](TObject* s) { btnStartClick(s); });
  take(tbtnPause, [this](TObject* s) { btnPauseClick(s); });
  take(tbtnStop, [this](TObject* s) { btnStopClick(s); });
  take(tbtnGrWindow, [this](TObject* s) { NewGraphWindowClick(s); });
  take(tbtnAWindow, [this](TObject* s) { NewAnimationWindowClick(s); });
  take(tbtnLinearAnalysis, [this](TObject* s) { OpenLinearAnalysis(s); });
  if (main->miExit) {
    fSavedClicks.emplace_back(main->miExit, main->miExit->OnClick);
    main->miExit->OnClick = [this](TObject* s) { MainExitClick(s); };
  }
  // Run simulation (Ctrl+R) and linear analysis (Ctrl+L) in the main
  // window's model menu.
  if (main->miTools) {
    fMainRunItem = main->miTools->AddItem(base::LocalisedStrings(1100), [this](TObject* s) { btnStartClick(s); });
    fMainRunItem->SetName("miRunSimulation");
    fMainRunItem->SetImageIndex(45);
    fMainRunItem->SetShortCut(ui::TextToShortCut("Ctrl+R"));
    ui::TMenuItem* la = main->miTools->AddItem(base::LocalisedStrings(1590), [this](TObject* s) { OpenLinearAnalysis(s); });
    la->SetName("miLAnalysis");
    la->SetImageIndex(44);
    la->SetShortCut(ui::TextToShortCut("Ctrl+L"));
    fMainLAItem = la;
  }
}

// Gives the main window back as it was found: saved handlers return and the two added menu items
// go. The bar's added controls stay for the next wizard.
void TCadWizardForm::UnhookMainControls() {
  // A main window that is going takes its controls with it.
  if (!shell::MainForm) {
    fSavedClicks.clear();
    fMainRunItem = fMainLAItem = nullptr;
    return;
  }
  for (auto& [control, click] : fSavedClicks) {
    if (auto* b = dynamic_cast<ui::TSpeedButton*>(control))
      b->OnClick = click;
    else if (auto* m = dynamic_cast<ui::TMenuItem*>(control))
      m->OnClick = click;
  }
  fSavedClicks.clear();
  // The loop runs over references, so setting i to null clears the fields themselves. Each item
  // leaves its parent menu before it is deleted.
  for (ui::TMenuItem*& i : {std::ref(fMainRunItem), std::ref(fMainLAItem)}) {
    if (!i) continue;
    if (i->Parent()) i->Parent()->Remove(i);
    delete i;
    i = nullptr;
  }
}

// S is true for simulation mode. Both the wizard's own menu copy and the main window's items are
// set, as each has its own objects. Pause and stop end up off in either mode, since the mode does
// not change during a run.
void TCadWizardForm::ApplyModeStates(bool S) {
  auto* main = shell::MainForm;
  for (ui::TSpeedButton* b : {tbtnToInputMode, tbtnAWindow, tbtnGrWindow, tbtnLinearAnalysis, tbtnRun}) Enable(b, S);
  for (ui::TMenuItem* i : {miToInput, miRunSimulation, miLAnalysis}) Enable(i, S);
  if (main) {
    Enable(main->miToInput, S);
    Enable(main->miModeling, !S);
    Enable(main->miCheckData, !S);
    Enable(fMainRunItem, S);
    Enable(fMainLAItem, S);
  }
  for (ui::TSpeedButton* b : {tbtnSimulation, tbtnOpenMBS, tbtnSaveAs}) Enable(b, !S);
  for (ui::TMenuItem* i : {miModeling, miCheckData, miSaveAs, miOpenZCF, miOpenMBSObject, miNewMBSObject, miReadFromFile})
    Enable(i, !S);
  // Saving needs input mode and a changed model, which is why these two are not in the lists
  // above.
  const bool modified = fWizardProject && fWizardProject->Modified();
  Enable(tbtnSave, !S && modified);
  Enable(miSave, !S && modified);
  Enable(miReopen, !S && main && !main->RecentModels.empty());
  Enable(tbtnPause, false);
  Enable(tbtnStop, false);
}

// ---------------------------------------------------------------- modes

void TCadWizardForm::SetObjectMode(shell::TObjectMode Value) {
  if (Value == fObjectMode) return;
  // A run ends before the mode changes.
  if (Value == omInput && fSimulationProcess) return;
  // Set before the work of entering or leaving, because the page factories, SetWActiveTab and
  // InitTabForms choose by it.
  fObjectMode = Value;
  AllAnimationWindow->Call("BeginUpdate");
  if (Value == omSimulation)
    EnterSimulationMode();
  else
    LeaveSimulationMode();
  ApplyModeStates(Value == omSimulation);
  if (Value == omSimulation) {
    SetWActiveTab(getIndexToTab(zkIntegration));
  } else {
    // With the mode now input, this gives the element tabs their input factories back before a tab
    // is shown.
    InitTabForms();
    SetWActiveTab(OldTab < 1 ? 0 : OldTab);
    // The list page shows the element it showed before.
    if (auto* list = ActiveListForm(); list && OldIndex > 0 && list->DataList() && OldIndex < list->DataList()->Count())
      list->SetActiveData(OldIndex);
  }
  AllAnimationWindow->Call(Value == omSimulation ? "Mode simulation" : "Mode input");
  for (TCadAnimationWindow* w : CadAnimationWindows()) {
    w->SetSimulationMode(Value == omSimulation);
    if (Value == omSimulation) w->RefreshBodyVisibleKey();
  }
  AllAnimationWindow->Call("EndUpdate");
  AllAnimationWindow->Call("Repaint");
  RefreshElementTree();
  platform::ProcessMessages();
}

void TCadWizardForm::AddIntegrationTab() {
  // The four lists are parallel and indexed by tab, so each gets one entry here and loses one in
  // RemoveSimulationTabs. InitTabForms comes last: only when the count exceeds InputModeCount is
  // the new tab known as the integration one.
  TabList.push_back("SP");
  FormReferenceList.emplace_back();
  ElementLists.push_back(nullptr);
  DataFormSet.push_back(nullptr);
  if (ui::TTreeNode* root = RootNode()) {
    ui::TTreeNode* n = root->AddChild(base::LocalisedStrings(913));
    n->SetImageIndex(140);
  }
  InitTabForms();
}

void TCadWizardForm::RemoveSimulationTabs() {
  while (TabCount() > InputModeCount) {
    const size_t last = TabList.size() - 1;
    // The active tab is left before its page is deleted, otherwise ActivePage would lead to a
    // freed form.
    if (fWActiveTab == int(last)) SetWActiveTab(0);
    if (ui::TTreeNode* n = GroupNode(int(last))) n->Delete();
    if (forms::TDataForm* f = DataFormSet[last]) {
      f->SetDestroying(true);
      delete f;
    }
    DataFormSet.pop_back();
    FormReferenceList.pop_back();
    ElementLists.pop_back();
    TabList.pop_back();
  }
}

void TCadWizardForm::EnterSimulationMode() {
  // Tab and list element are noted before anything moves; SetObjectMode returns to them when input
  // mode comes back.
  OldTab = fWActiveTab;
  OldIndex = -1;
  if (auto* list = ActiveListForm(); list && list->DataList()) OldIndex = list->ActiveData();
  GlobalBodyPointProc = SimGlobalBodyPoint;
  AddIntegrationTab();
  // The model's run settings stay what the wizard shows.
  const double tolerance = sim::ErrorTolerance, step = sim::OutputStep, end = RunEndTime();
  ReachedX.clear();
  ReachedV.clear();
  // Opening the simulation model may set the run settings anew, so they are copied before this
  // call and written back after it. The reached state is emptied too, which marks that no run has
  // been made yet.
  if (CadRunDriver().OpenObject) CadRunDriver().OpenObject(fCadObject);
  fSimulationObjectFreed = false;
  // The state the runs start from: leaving compares the reached one with it.
  ReadFirstSubsystemState(StartX, StartV);
  sim::ErrorTolerance = tolerance;
  sim::OutputStep = step;
  SetRunEndTime(end);
  sim::IntegrationMethod = 5;
  if (GrWindowList.Count() > 1) DoAddGrWindows();
  Enable(tbtnUnDo, false);
  Enable(tbtnReDo, false);
}

// Copies row 1 of the first subsystem's state to X and row 2 to V. The source counts from 1 and
// the vectors from 0, so variable 1 lands in X[0]. Without a subsystem or a first row both stay
// empty, which LeaveSimulationMode takes as no state; without a second row V is all zeros.
void TCadWizardForm::ReadFirstSubsystemState(std::vector<double>& X, std::vector<double>& V) {
  X.clear();
  V.clear();
  sim::TSimSubsystem* first = sim::GetSimSubsystem(1);
  if (!first || !first->xss[1]) return;
  const int n = first->VarCount();
  X.assign(size_t(n), 0.0);
  V.assign(size_t(n), 0.0);
  for (int j = 1; j <= n; ++j) {
    X[size_t(j - 1)] = first->xss[1][j];
    if (first->xss[2]) V[size_t(j - 1)] = first->xss[2][j];
  }
}

void TCadWizardForm::KeepReachedState() { ReadFirstSubsystemState(ReachedX, ReachedV); }

void TCadWizardForm::LeaveSimulationMode() {
  // The graph windows write their records and go with the simulation model
  // their variables read; the next simulation mode opens them again.
  KeepGraphWindowRecords();
  if (fCadObject && fCadObject->GetNConstraints() > 0) AllAnimationWindow->Call("CloseLoops enabled");
  // Leaves the integration tab before RemoveSimulationTabs deletes its page.
  SetWActiveTab(0);
  GlobalBodyPointProc = InputGlobalBodyPoint;
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (mbs) {
    mbs->Refresh(true);
    mbs->CalcSystemPosition(false, nullptr);
  }
  RemoveSimulationTabs();
  if (mbs && sim::InputObject) {
    // Empty means no integration has been closed since the mode was entered; the state is then
    // read now, while the simulation model still exists.
    if (ReachedX.empty()) KeepReachedState();
    mbs->XInitial = ReachedX;
    mbs->VInitial = ReachedV;
    // The model starts from there now: it has changed when the runs moved
    // it (entering and leaving, or a run stopped before its first step,
    // changes nothing).
    if (!ReachedX.empty() && (ReachedX != StartX || ReachedV != StartV)) mbs->SetModified(true);
    try {
      CadRunDriver().FreeObject();
    } catch (...) {
      // The simulation model may fail to go; the input model stays as it is.
    }
    // Comes after the initial values have been handed over, and the positions are then calculated
    // from the refreshed model.
    mbs->RefreshFromSimulation();
    mbs->CalcSystemPosition(false, nullptr);
  } else {
    try {
      CadRunDriver().FreeObject();
    } catch (...) {
    }
  }
  if (shell::MainForm) shell::MainForm->RefreshUnDoButtons();
}

void TCadWizardForm::FreeSimulationModel() {
  if (fObjectMode == omSimulation) CadRunDriver().FreeObject();
}

// An empty function means graph windows cannot be opened from text. Their records are then carried
// along unread, so that saving does not lose them.
TCadGraphWindowReader& CadGraphWindowReader() {
  static TCadGraphWindowReader reader;
  return reader;
}

TReadGrWindows::TReadGrWindows(TObject* Owner) : base::TReadWriteElement(Owner) {
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("graphwindow", 24);
}

// Reads on while the base call gives 1, counting a record each time, and returns the last result.
// The handler must consume its record from Reader, as the next round starts where it stopped.
// Without a handler the loop ends after one record, since nobody would read its contents.
int TReadGrWindows::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int r = 0;
  while (!Reader.FlagEnd && Reader.Err_Code == 0) {
    r = base::TReadWriteElement::ReadClassParameters(Reader, S);
    if (r != 1) break;
    ++Records;
    if (!OnGraphWindow) break;
    OnGraphWindow(Reader);
  }
  return r;
}

// The program's list holds graph windows of other owners too; only CAD ones owned by this wizard
// are returned, in list order.
std::vector<TZQCadGraphs*> TCadWizardForm::GraphWindows() const {
  std::vector<TZQCadGraphs*> windows;
  for (graphs::TZQVarGraphs* w : graphs::GraphWindowList())
    if (auto* c = dynamic_cast<TZQCadGraphs*>(w); c && c->Owner() == this) windows.push_back(c);
  return windows;
}

void TCadWizardForm::NewGraphWindowClick(TObject*) {
  TZQCadGraphs* w = NewCadGraphWindow(*this);
  if (Visible()) w->Show();
}

void TCadWizardForm::KeepGraphWindowRecords() {
  // A list of its own: the windows are deleted below, and the loop must not depend on the
  // program's window list meanwhile. All records are written before the first window goes.
  const std::vector<TZQCadGraphs*> windows = GraphWindows();
  // Without the graph windows' reader the records stay the text they were.
  if (!CadGraphWindowReader() && windows.empty()) return;
  GrWindowList.Clear();
  for (TZQCadGraphs* w : windows) w->Save(GrWindowList);
  for (TZQCadGraphs* w : windows) delete w;
}

void TCadWizardForm::DoAddGrWindows() {
  if (!CadGraphWindowReader()) return;
  auto reader = base::TReadUtil::CreateFromString(GrWindowList.Text());
  TReadGrWindows windows(nullptr);
  windows.OnGraphWindow = [this](base::TReadUtil& Reader) { CadGraphWindowReader()(*this, Reader); };
  std::string s;
  windows.ReadClassParameters(*reader, s);
}

// ---------------------------------------------------------------- run control

void TCadWizardForm::SetSimulationProcess(bool Value) {
  // Stays true through a pause: a paused run is still a run, for closing and for the keys. StopRun
  // is what lowers it.
  fSimulationProcess = Value;
  if (ActiveKind() == zkCadCoordinates)
    if (auto* c = dynamic_cast<TCadCoordForm*>(ActivePage())) c->SetSimulationProcess(Value);
}

void TCadWizardForm::EnableIdentifierPanel(bool Value) {
  if (model::TIdentifierForm* ident = shell::EditorIdentifierWindow(*this); ident && ident->ParentPanel)
    ident->ParentPanel->SetEnabled(Value);
}

void TCadWizardForm::SetProgress(int Value) {
  // An unchanged value is not set again, as this is called after each step and many steps share
  // one percentage.
  if (Gauge && Gauge->Position() != Value) Gauge->SetPosition(Value);
}

void TCadWizardForm::RefreshRunPages() {
  if (ActiveKind() == zkCadCoordinates)
    if (auto* c = dynamic_cast<TCadCoordForm*>(ActivePage())) c->RefreshCoordinates();
  if (TElemPlotForm* plots = ActivePlotForm()) plots->Refresh();
}

TElemPlotForm* TCadWizardForm::ActivePlotForm() const { return dynamic_cast<TElemPlotForm*>(ActivePage()); }

// One button for three cases: a new run, going on after a pause, and going on after the end time
// has been raised. Only the first enters RunSimulation; in the others its loop is already waiting
// further down the stack.
void TCadWizardForm::btnStartClick(TObject*) {
  if (fObjectMode != omSimulation) return;
  sim::PauseRequested = false;
  const double now = CadRunDriver().CurrentTime ? CadRunDriver().CurrentTime() : 0.0;
  // Refuses an end time about a whole step or more behind the present one. With a step of 0.1 at
  // time 1, an end of 0.9 is refused while 0.95 and 1 pass.
  if (RunEndTime() < now - 0.99999999 * sim::OutputStep) {
    base::ShowSimulationError(22, "", 1);
    return;
  }
  SetSimulationProcess(true);
  // RunMode stays true while paused, so ht keeps the time reached; after StopRun it is false and
  // the count begins at 0, which makes RunSimulation open the integration.
  if (!RunMode) ht = 0;
  RunMode = true;
  StopMode = false;
  Enable(tbtnRun, false);
  Enable(tbtnPause, true);
  Enable(tbtnStop, true);
  Enable(tbtnToInputMode, false);
  Enable(miToInput, false);
  if (shell::MainForm) Enable(shell::MainForm->miToInput, false);
  Enable(tbtnLinearAnalysis, false);
  Enable(miLAnalysis, false);
  EnableIdentifierPanel(false);
  if (ActiveKind() == zkIntegration)
    if (forms::TDataForm* page = ActivePage()) page->PanelData->SetEnabled(false);
  // PauseRun waits on this flag, so its loop ends when this click returns.
  sim::PauseRequested = false;
  if (PauseMode && (!OutOfSimulation || fWaitingLoop)) {
    // A paused run, or a finished one waiting for more time: the loop that
    // waits goes on.
    PauseMode = false;
    return;
  }
  PauseMode = false;
  RunSimulation();
  // Depth 0 means no run loop or wait is left on the stack that would return into a closed form.
  if (fCloseAfterRun && fDepth == 0) {
    fCloseAfterRun = false;
    Close();
  }
}

// The outer loop makes one round per end time, the inner one a step per round. It is left through
// a stop, an error or a broken integration; merely reaching the end time leads to a wait instead.
void TCadWizardForm::RunSimulation() {
  TDepth depth(fDepth, fMaxDepth);
  TCadRunDriver& d = CadRunDriver();
  if (ht < 1e-10) {
    // Raised before the beginning is tried, so that StopRun also closes an integration whose
    // beginning failed.
    fIntegrationOpen = true;
    if (d.IntegrationBegin() != 0) {
      // Nothing to integrate: the run ends at once.
      OutOfSimulation = true;
      StopRun();
      return;
    }
    RefreshRunPages();
  }
  for (;;) {
    PauseMode = false;
    OutOfSimulation = false;
    // The run time is a sum of output steps: within 1e-5 of a step of the
    // end time the end is reached (ten steps of 0.1 stay below 1).
    while (RunEndTime() > ht + 1e-5 * sim::OutputStep && sim::SimulationErrorCode == 0) {
      d.Integrate(ht + sim::OutputStep);
      // A stop during the step ends up here. StopMode shows that btnStopClick has already run
      // StopRun; a break from elsewhere has not, so it is done now. ht is not raised for the
      // broken step.
      if (sim::BreakIntegration && sim::SimulationErrorCode == 0) {
        if (!StopMode) StopRun();
        OutOfSimulation = true;
        return;
      }
      if (sim::SimulationErrorCode != 0) break;
      // Advanced only after a step without error, so ht stays the last time truly reached.
      ht += sim::OutputStep;
      // The step's end repaints every animation window, the view among
      // them.
      d.StepEnd(RunMode);
      RefreshRunPages();
      // The one place in a step where this loop lets clicks and keys in, so flags are looked at
      // again right after it.
      platform::ProcessMessages();
      CloseAskedDuringRun();
      if (PauseMode || StopMode) break;
      const double end = RunEndTime();
      // Rounded to whole percent: time 0.25 of 2 is 12.5 and shows 13. The end is read again after
      // the messages, as it may just have been edited, and one that is not positive counts as
      // done.
      SetProgress(end > 0 ? int(std::lround(100 * ht / end)) : 100);
      if (edCPUTime) edCPUTime->SetCaption(FormatRunTime(d.ComputingSeconds ? d.ComputingSeconds() : 0.0));
      if (edSimulationTime) edSimulationTime->SetCaption(FloatToStrF(ht, ffGeneral, 5, 0));
    }
    OutOfSimulation = true;
    if (sim::SimulationErrorCode != 0) {
      StopRun();
      return;
    }
    if (StopMode) return;
    // Finished: the loop waits, paused, for more time or a stop.
    fWaitingLoop = true;
    // True means start was pressed. If the end time was not raised, the inner loop has no step to
    // do and the run comes straight back to this wait.
    const bool goOn = PauseRun();
    fWaitingLoop = false;
    if (!goOn || StopMode) return;
  }
}

// Waits inside the call until the run goes on (true) or is stopped (false). Both the integration,
// through DoPause, and the finished loop of RunSimulation wait here.
bool TCadWizardForm::PauseRun() {
  // A stopped run does not wait (the integration's end may call here).
  if (StopMode) return false;
  TDepth depth(fDepth, fMaxDepth);
  // Keys typed while the run was busy are dropped, so that they do not act on the paused window.
  platform::FlushKeyboardMessages();
  // Set here as well because a finished run comes to wait without the pause button having been
  // pressed.
  sim::PauseRequested = true;
  if (ActiveKind() == zkIntegration)
    if (forms::TDataForm* page = ActivePage()) page->PanelData->SetEnabled(true);
  PauseMode = true;
  if (tbtnRun) {
    tbtnRun->SetCaption(base::LocalisedStrings(931));
    tbtnRun->SetEnabled(true);
  }
  Enable(tbtnStop, true);
  Enable(tbtnPause, false);
  // Start and StopRun both clear the flag; StopMode tells them apart afterwards.
  while (sim::PauseRequested) {
    WaitStep();
    // Asked again because the turn just made may have ended the wait, and a run that goes on must
    // not be stopped by this check.
    if (sim::PauseRequested) CloseAskedDuringRun();
  }
  return !StopMode;
}

void TCadWizardForm::CloseAskedDuringRun() {
  // A modal window's close (its close button, Alt+F4) only sets its modal
  // result: the loop that would ask and close waits behind the run's own
  // loop. It is answered here as closing answers a run: a finished run that
  // waits for more time is stopped and the window closes when the run's
  // loop is left; a run under way is stopped and the window stays.
  if (!Modal() || ModalResult() == ui::mrNone || !fSimulationProcess) return;
  if (!(fWaitingLoop && PauseMode)) SetModalResult(ui::mrNone);
  btnStopClick(this);
}

// Only asks for a pause. PauseMode is set in PauseRun when the wait really begins, so a second
// press of Escape before that asks again and does not stop.
void TCadWizardForm::btnPauseClick(TObject*) {
  if (fSimulationProcess && !PauseMode) sim::PauseRequested = true;
}

void TCadWizardForm::btnStopClick(TObject*) {
  if (!fSimulationProcess) return;
  if (PauseMode) {
    StopRun();
  } else {
    StopRun();
    // With a step under way, clearing the pause flag is not enough: this makes RunSimulation
    // return after the Integrate call. In a pause it is not needed, as PauseRun then returns
    // false.
    sim::BreakIntegration = true;
  }
}

// The common end of a run, whether stopped, failed or never begun. It sets flags and controls
// only; the loop itself returns later, when it sees StopMode or the break.
void TCadWizardForm::StopRun() {
  sim::PauseRequested = false;
  PauseMode = false;
  // Set before the integration is closed below, so that a PauseRun called from there returns at
  // once instead of waiting.
  StopMode = true;
  if (tbtnRun) {
    tbtnRun->SetCaption(base::LocalisedStrings(932));
    tbtnRun->SetEnabled(fObjectMode == omSimulation);
  }
  Enable(tbtnStop, false);
  Enable(tbtnPause, false);
  SetSimulationProcess(false);
  SetProgress(0);
  RunMode = false;
  Enable(tbtnToInputMode, true);
  Enable(miToInput, true);
  if (shell::MainForm) Enable(shell::MainForm->miToInput, true);
  TCadRunDriver& d = CadRunDriver();
  if (fIntegrationOpen) {
    // Lowered before the calls, so that a StopRun reached again from them does not close the
    // integration twice.
    fIntegrationOpen = false;
    // The state is read before the integration ends; LeaveSimulationMode makes it the model's
    // initial state.
    KeepReachedState();
    d.IntegrationEnd();
  }
  d.StepEnd(false);
  if (TElemPlotForm* plots = ActivePlotForm()) plots->Clear();
  Enable(tbtnLinearAnalysis, true);
  Enable(miLAnalysis, true);
  EnableIdentifierPanel(true);
  if (ActiveKind() == zkIntegration || ActiveKind() == zkCadCoordinates)
    if (forms::TDataForm* page = ActivePage()) page->PanelData->SetEnabled(true);
  if (edSimulationTime) edSimulationTime->SetCaption("");
  OutOfSimulation = true;
}

// ---------------------------------------------------------------- keys, closing, other windows

void TCadWizardForm::CadFormKeyDown(uint16_t& Key, ui::TShiftState Shift) {
  // Escape works in two stages: it asks a running simulation to pause and stops a paused one.
  if (Key == ui::VK_ESCAPE) {
    if (PauseMode && fSimulationProcess)
      btnStopClick(this);
    else if (fSimulationProcess)
      btnPauseClick(this);
    return;
  }
  // S stops with or without Shift, but not with Ctrl or Alt. Key is cleared only during a run, so
  // at other times the letter reaches the control being typed in.
  if ((Key == KeyS && !Shift.Contains(ui::ssCtrl) && !Shift.Contains(ui::ssAlt)) || Key == KeyF4) {
    if (fSimulationProcess) {
      btnStopClick(this);
      Key = 0;
    }
    return;
  }
  if (Key == KeyF1) {
    // 100 is the topic when the active control of the page names none of its own.
    int topic = 100;
    if (forms::TDataForm* page = ActivePage())
      if (ui::TControl* c = page->DataActiveControl(); c && c->HelpContext != 0) topic = c->HelpContext;
    platform::HostApi().ksOpenHelpFile(Utf8ToAnsi(base::LibraryDirectory + "/Help/ZQ_help.chm").c_str(), 1, topic);
    Key = 0;
  }
}

void TCadWizardForm::ComputeConstraints() {
  auto* m = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!m) return;
  const bool solved = m->ComputeConstraints(true);
  base::ShowProgramMessage(base::LocalisedStrings(solved ? 1288 : 977), base::mtInformation, {base::mbOK}, 0, false);
  AllAnimationWindow->Call("Repaint");
}

// The CPU time box has two uses: a run writes its computing time there, and between runs this
// shows the time of day. A paused run keeps its figure.
void TCadWizardForm::TimerTimer(TObject*) {
  if (fSimulationProcess || !edCPUTime) return;
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
  edCPUTime->SetCaption(text);
}

// Null when there is no view yet or when the view is not a CAD animation window; callers check for
// both at once.
TCadAnimationWindow* TCadWizardForm::CadView() const {
  return AllAnimationWindow ? dynamic_cast<TCadAnimationWindow*>(AllAnimationWindow->View) : nullptr;
}

TCadAnimationWindow* TCadWizardForm::NewAnimationWindow() {
  // The window shows the edited model, a CAD model or any other.
  auto* model = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!model) {
    base::ShowProgramMessage(base::LocalisedStrings(426), base::mtInformation, {base::mbOK}, 0, false);
    return nullptr;
  }
  auto* w = new TCadAnimationWindow(this);
  w->NeedObject = false;
  w->SetCaption(base::LocalisedStrings(1592));
  w->SetBounds(w->Left(), w->Top(), 450, 400);
  w->SetOwnerForm(w);
  w->SetZQSimpleObject(model);
  w->SetZQSObject(model);
  w->SetSimulationMode(fObjectMode == omSimulation);
  if (fObjectMode == omSimulation) w->RefreshBodyVisibleKey();
  // The window is listed; its going takes it out again.
  auto& list = views::AnimationWindowList();
  // The window may already be in the list by now, and a second entry would survive its removal, so
  // it is added only if not found.
  if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
  if (shell::MainForm) shell::MainForm->dmInputForm->OnAddWindow(w);
  // Captures nothing, so it does not depend on the wizard; the service and the main window are
  // asked for at the call, as either may be gone by then.
  w->FOnDestroyWindow = [](TObject* s) {
    if (TZQCadService* service = ZQCadService()) service->onDestroyAWindow(s);
    if (shell::MainForm)
      if (auto* f = dynamic_cast<ui::TCustomForm*>(s)) shell::MainForm->dmInputForm->OnDestroyWindow(f);
  };
  w->Show();
  return w;
}

namespace {

// Whether a window record begins at line I ("with animwindow;").
bool AnimationRecordAt(const TStringList& Records, int I) {
  return StartsText("with animwindow", Trim(Records[I]));
}
// The end of the record beginning at I: the next line of a top-level
// window record.
int RecordEnd(const TStringList& Records, int I) {
  int k = I + 1;
  while (k < Records.Count()) {
    const std::string line = Trim(Records[k]);
    if (StartsText("with animwindow", line) || StartsText("with graphwindow", line)) break;
    ++k;
  }
  return k;
}

}  // namespace

void TCadWizardForm::ReadAnimationWindowRecords() {
  if (!fCadObject) return;
  const TStringList& records = fCadObject->WindowRecords;
  bool first = true;
  for (int i = 0; i < records.Count();) {
    const int end = RecordEnd(records, i);
    if (AnimationRecordAt(records, i)) {
      TStringList text;
      for (int k = i; k < end; ++k) text.Add(records[k]);
      // The first record belongs to the editor's own view, each further one opens a window.
      // WriteAnimationWindowRecords uses the same order, so records and windows match again after
      // saving.
      TCadAnimationWindow* w = first ? CadView() : NewAnimationWindow();
      if (w) {
        w->Clear();
        auto reader = base::TReadUtil::CreateFromString(text.Text());
        // The head statement is read here and handed on, and the window's driver continues from
        // the reader's position behind it.
        std::string s = Trim(reader->ReadNextStatement());
        if (StartsText("with animwindow", s)) w->ReadDriver->ReadClassParameters(*reader, s);
        w->RefreshScales();
      }
      first = false;
    }
    i = end;
  }
}

void TCadWizardForm::WriteAnimationWindowRecords(TStringList& Records) {
  // The first animation record is the view's, the others those of the
  // wizard's further windows in their order; records no window took stay as
  // they were read.
  std::vector<TCadAnimationWindow*> windows;
  // The view comes first even if the list of windows has another order, because the first record
  // is read back into it.
  if (TCadAnimationWindow* view = CadView()) windows.push_back(view);
  for (TCadAnimationWindow* w : CadAnimationWindows())
    if (w != CadView() && w->Owner() == this) windows.push_back(w);
  TStringList out;
  size_t next = 0;
  for (int i = 0; i < Records.Count();) {
    const int end = RecordEnd(Records, i);
    // Each animation record gives its place to the next window. Records animation, graph,
    // animation with a view and one further window become view, the same graph text, window.
    if (AnimationRecordAt(Records, i) && next < windows.size()) {
      windows[next++]->SaveParameters(out);
    } else {
      for (int k = i; k < end; ++k) out.Add(Records[k]);
    }
    i = end;
  }
  // Windows without a record of their own add theirs.
  while (next < windows.size()) windows[next++]->SaveParameters(out);
  // The graph windows' records: those of the open windows in simulation
  // mode, else the kept text (when there is a reader to open them again).
  const std::vector<TZQCadGraphs*> graphWindows = GraphWindows();
  // Graph records are taken out of the list and added again at its end, so that the old text does
  // not stand beside the new.
  if (CadGraphWindowReader() || !graphWindows.empty()) {
    TStringList kept;
    bool inGraph = false;
    for (int i = 0; i < out.Count(); ++i) {
      const std::string line = Trim(out[i]);
      if (StartsText("with animwindow", line) || StartsText("with graphwindow", line))
        inGraph = StartsText("with graphwindow", line);
      if (!inGraph) kept.Add(out[i]);
    }
    if (fObjectMode == omSimulation) {
      for (TZQCadGraphs* w : graphWindows) w->Save(kept);
    } else {
      // In input mode the graph windows are closed, and GrWindowList holds what
      // KeepGraphWindowRecords wrote or what was read from the model.
      kept.AddStrings(GrWindowList);
    }
    out.Assign(kept);
  }
  Records.Assign(out);
}

// Empty until a factory is set; OpenLinearAnalysis then does nothing.
TCadLinearAnalysisFactory& CadLinearAnalysisFactory() {
  static TCadLinearAnalysisFactory factory;
  return factory;
}

void TCadWizardForm::OpenLinearAnalysis(TObject*) {
  // One analysis window at a time. The menu entries stay enabled while it is open, and choosing
  // one only brings it to the front.
  if (LinForm) {
    LinForm->Form()->BringToFront();
    return;
  }
  if (!CadLinearAnalysisFactory()) return;
  ICadLinearAnalysisWindow* w = CadLinearAnalysisFactory()(*this);
  // Checked before any control is switched off, since only the window's closing switches them on
  // again.
  if (!w || !w->Form()) return;
  Enable(tbtnLinearAnalysis, false);
  Enable(miRunSimulation, false);
  Enable(fMainRunItem, false);
  Enable(tbtnRun, false);
  LinForm = w;
  ui::TCustomForm* form = w->Form();
  form->SetCaption(base::LocalisedStrings(1590));
  if (shell::MainForm) shell::MainForm->dmInputForm->OnAddWindow(form);
  w->OnPageChange = [this] { LinearAnalysisPageChange(); };
  // The form pointer is captured because the window list needs it, while LinearAnalysisClosed
  // drops LinForm itself.
  w->OnClosed = [this, form] {
    if (shell::MainForm) shell::MainForm->dmInputForm->OnDestroyWindow(form);
    LinearAnalysisClosed();
  };
  w->OnComputeEvent = [this](int Kind) { LinearAnalysisEvent(Kind); };
  Enable(tbtnToInputMode, false);
  Enable(miToInput, false);
  if (shell::MainForm) Enable(shell::MainForm->miToInput, false);
  form->Show();
}

// Undoes what OpenLinearAnalysis switched off, so a control added to one belongs in the other too.
// The coordinate page is enabled as well, because LinearAnalysisPageChange may have left it off.
void TCadWizardForm::LinearAnalysisClosed() {
  Enable(miRunSimulation, true);
  Enable(fMainRunItem, true);
  Enable(tbtnLinearAnalysis, true);
  Enable(tbtnRun, true);
  if (ActiveKind() == zkCadCoordinates)
    if (forms::TDataForm* page = ActivePage()) page->PanelData->SetEnabled(true);
  LinForm = nullptr;
  Enable(tbtnToInputMode, true);
  Enable(miToInput, true);
  if (shell::MainForm) Enable(shell::MainForm->miToInput, true);
}

void TCadWizardForm::LinearAnalysisPageChange() {
  if (!LinForm || ActiveKind() != zkCadCoordinates) return;
  // While the analysis window is open, the coordinates can be edited only on the pages it names;
  // on its others they are locked.
  if (forms::TDataForm* page = ActivePage()) page->PanelData->SetEnabled(LinForm->ShowsSteadyOrOptionsPage());
}

void TCadWizardForm::LinearAnalysisEvent(int Kind) {
  switch (Kind) {
    case 0: RefreshRunPages(); break;
    case 1:
      if (model::TIdentifierForm* ident = shell::EditorIdentifierWindow(*this)) ident->RefreshValues();
      break;
    case 2:
      if (TElemPlotForm* plots = ActivePlotForm()) plots->Refresh();
      break;
    case 3:
    case 4:
      // Event 3 locks the main control bar and 4 unlocks it, so each 3 has to be followed by a 4
      // or the bar stays off.
      if (shell::MainForm) shell::MainForm->ControlBarMain->SetEnabled(Kind == 4);
      if (TElemPlotForm* plots = ActivePlotForm(); plots && Kind == 4) plots->Clear();
      break;
    default: break;
  }
}

void TCadWizardForm::MainExitClick(TObject* Sender) {
  // Input mode comes first, so the simulation model is closed and its state handed back before the
  // window goes. During a run the change is refused, and the closing query stops the run instead.
  SetObjectMode(omInput);
  ExitClick(Sender);
}

void TCadWizardForm::ExitClick(TObject*) {
  Close();
  platform::ProcessMessages();
}

void TCadWizardForm::EditMenuClick(TObject*) {
  // Copying needs an element, so the two copy entries follow it; reading from a file is possible
  // without one.
  model::TBasicElement* e = ElementToCopy();
  Enable(miCopyToFile, e != nullptr);
  Enable(miCopyToClipBoard, e != nullptr);
  Enable(miReadFromFile, true);
}

// ---------------------------------------------------------------- start-up

void InstallCadWindows() {
  // Fills the hooks through which other parts reach the CAD windows. RemoveCadWindows empties them
  // again, so a hook added here needs its line there.
  CreateZQCadService();
  InstallSimulationCoordinateWindow();
  InstallInputCoordinateWindow();
  InstallObservedBodyPicker();
  InstallCadGraphWindowReader();
  shell::CadWizardFactory = [](shell::TMainForm& Main) -> shell::TZQWizardForm* { return new TCadWizardForm(&Main); };
  InstallGraphConverterWindow();
}

void RemoveCadWindows() {
  // The factories are emptied first, so that no new CAD window can be asked for while the rest
  // goes; the service is freed last.
  shell::CadWizardFactory = nullptr;
  shell::ToolWindowFactories().GraphicConverter = nullptr;
  SimulationCoordinateWindowFactory() = nullptr;
  InputCoordinateWindowFactory() = nullptr;
  RemoveObservedBodyPicker();
  CadGraphWindowReader() = nullptr;
  FreeZQCadService();
}

}  // namespace zq::cad
