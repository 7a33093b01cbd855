#pragma once
// The working window of a model opened from the CAD host: the model editor
// bound to a CAD model object, with the CAD pages (assembly tree, CAD
// coordinates, and in simulation mode the simulation settings), two modes
// (input and simulation) and the control of a simulation run from the main
// window's run, pause and stop buttons (Ctrl+R starts).
//
// Run states: idle (no run), running (the loop of output steps), paused
// inside a run (the step loop waits in PauseRun), finished and waiting (the
// end time is reached; the loop waits in PauseRun for a raised end time or a
// stop), stopped. All waits process the window messages themselves. A start
// while finished and waiting continues the waiting loop: no loop is ever
// started inside another, so the stack stays as deep over any number of
// continues.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/editor/ZQWizardForm.h"

namespace zq::ui {
class TSpeedButton;
class TProgressBar;
}  // namespace zq::ui

namespace zq::cad {

class TZQCADObject;
class TCadAnimationWindow;
class TZQCadGraphs;
class TElemPlotForm;

// The element kinds of the CAD pages.
enum TCadPageKind : int { zkAssembly = 15, zkIntegration = 16, zkCadCoordinates = 17 };

// The run operations the wizard drives; by default the run services of
// CadRunServices.h. Tests script them.
struct TCadRunDriver {
  std::function<bool(model::TZQMBSObject* Model)> OpenObject;
  std::function<void()> FreeObject;
  std::function<int()> IntegrationBegin;
  std::function<int(double EndTime)> Integrate;
  std::function<void(bool Live)> StepEnd;
  std::function<int()> IntegrationEnd;
  // The run's current model time.
  std::function<double()> CurrentTime;
  // The computing seconds of the run.
  std::function<double()> ComputingSeconds;
};
// The driver of CadRunServices.h.
TCadRunDriver StandardCadRunDriver();
TCadRunDriver& CadRunDriver();

// "hh:mm:ss" of X seconds: X - 0.499999 rounded to whole seconds, each part
// with two digits (hours may take more).
std::string FormatRunTime(double X);

// The run settings of a CAD run: the end time, output step and tolerance of
// the driver (sim::Tout, sim::OutputStep, sim::ErrorTolerance) and the
// method (sim::IntegrationMethod). Setting the end time also sets a first
// finish condition of time > constant (or >=) to it.
double RunEndTime();
void SetRunEndTime(double Value);

class TCadWizardForm;

// Makes the CAD graph window of one "with graphwindow;" record for the
// wizard: reads the record through Reader (which stands after the record's
// header) and shows the window. The CAD graph windows fill it; while it is
// empty the records stay text in the wizard's GrWindowList.
using TCadGraphWindowReader = std::function<void(TCadWizardForm& Wizard, base::TReadUtil& Reader)>;
TCadGraphWindowReader& CadGraphWindowReader();

// The reader of a text of graph window records: each "graphwindow" record
// goes to OnGraphWindow, which reads it; the text is read to its end.
class TReadGrWindows : public base::TReadWriteElement {
  ZQ_RW_CLASS(TReadGrWindows, base::TReadWriteElement)
 public:
  explicit TReadGrWindows(TObject* Owner);
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  std::function<void(base::TReadUtil& Reader)> OnGraphWindow;
  // The records met.
  int Records = 0;
};

// The linear analysis window the wizard opens, as the wizard sees it. The
// linear analysis windows fill CadLinearAnalysisFactory; until then the
// wizard's linear analysis commands do nothing.
class ICadLinearAnalysisWindow {
 public:
  virtual ~ICadLinearAnalysisWindow() = default;
  // The window (owned by the wizard).
  virtual ui::TCustomForm* Form() = 0;
  // The steady-state or the options page is showing.
  virtual bool ShowsSteadyOrOptionsPage() const = 0;
  // Bound by the wizard: the page changed, the window goes, a computation
  // event (0 coordinates changed, 1 identifier values changed, 2 plots
  // changed, 3 a computation starts, 4 it ends).
  std::function<void()> OnPageChange;
  std::function<void()> OnClosed;
  std::function<void(int Kind)> OnComputeEvent;
};
using TCadLinearAnalysisFactory = std::function<ICadLinearAnalysisWindow*(TCadWizardForm& Wizard)>;
TCadLinearAnalysisFactory& CadLinearAnalysisFactory();

class TCadWizardForm : public shell::TZQWizardForm {
  ZQ_CLASS(TCadWizardForm, shell::TZQWizardForm)
 public:
  explicit TCadWizardForm(ui::TComponent* Owner);
  ~TCadWizardForm() override;

  // The kinds in tab order, and their captions.
  static const std::vector<int>& InputTabKinds();
  static std::vector<std::string> CadTabTitles();
  int getIndexToTab(int Kind) const override;
  int getTabToIndex(int Tab) const override;
  int GetIconIndex(int Group, int Index) override;
  void InitTabForms() override;
  void SetWizardProject(model::TZQCustomObject* Value) override;
  void SetWActiveTab(int Value) override;
  void SetObjectMode(shell::TObjectMode Value) override;
  void ObjectDataModified(bool Value) override;
  // In simulation mode the explorer's menus serve the bodies only; the
  // element menu's first three items are disabled there.
  bool FillAddElementMenu(ui::TTreeNode* Node) override;
  void RefreshExplorerMenu(TObject* Sender) override;
  // The main window's menu cloned (with the special items) and its tool
  // bars on the tab panel; its run, pause, stop, window and exit controls
  // lead here.
  void HostMainWindow(const ui::TMainMenu& MainMenu, ui::TControlBar* Bars) override;

  TZQCADObject* CadObject() const { return fCadObject; }
  // The wizard's view (null while the editor makes no view).
  TCadAnimationWindow* CadView() const;
  // Reads the model's "animwindow" records: the first into the view, each
  // further one into a new animation window of the wizard.
  void ReadAnimationWindowRecords();
  // The model's window records with the animation windows' own records in
  // place of the ones read (the model file's save asks for them).
  void WriteAnimationWindowRecords(TStringList& Records);

  // ---- run control
  void btnStartClick(TObject* Sender);
  void btnPauseClick(TObject* Sender);
  void btnStopClick(TObject* Sender);
  void RunSimulation();
  // The pause handler of the step loop; also the wait of a finished run.
  // True unless the run was stopped.
  bool PauseRun();
  void StopRun();
  bool SimulationProcess() const { return fSimulationProcess; }
  void SetSimulationProcess(bool Value);
  // The model solves its closed loops; 1288 or 977 tells the outcome.
  void ComputeConstraints();
  void TimerTimer(TObject* Sender);
  // Keys after the editor's: Esc stops a paused run and pauses a running
  // one; S and F4 stop; F1 opens help.
  void CadFormKeyDown(uint16_t& Key, ui::TShiftState Shift);
  // Graph windows from GrWindowList through CadGraphWindowReader (nothing
  // while it is empty: the records stay text).
  void DoAddGrWindows();
  // A CAD graph window owned by the wizard (CadGraphWindows.h), shown
  // when the wizard is.
  void NewGraphWindowClick(TObject* Sender);
  // The open CAD graph windows write their records into GrWindowList.
  void KeepGraphWindowRecords();
  // The open CAD graph windows of this wizard, in the graph-window list's
  // order.
  std::vector<TZQCadGraphs*> GraphWindows() const;
  // A further CAD animation window on the wizard's model, in the wizard's
  // mode, listed in the animation window list; null without a model.
  TCadAnimationWindow* NewAnimationWindow();
  void NewAnimationWindowClick(TObject* Sender) { NewAnimationWindow(); }
  // The linear analysis window (made through CadLinearAnalysisFactory, or
  // brought to the front when open): while it is open no run starts and the
  // mode stays.
  void OpenLinearAnalysis(TObject* Sender);
  void LinearAnalysisClosed();
  void LinearAnalysisPageChange();
  void LinearAnalysisEvent(int Kind);
  ICadLinearAnalysisWindow* LinForm = nullptr;
  void MainExitClick(TObject* Sender);
  void ExitClick(TObject* Sender);
  void EditMenuClick(TObject* Sender);
  void FreeSimulationModel();
  // The waits of the run call this between their checks (by default the
  // window messages are processed); tests act from here.
  static std::function<void()> WaitStep;
  // A close asked of the modal window while a run is on or waits: stops
  // the run, and lets the window close when the run had finished.
  void CloseAskedDuringRun();
  // The deepest nesting of RunSimulation and PauseRun seen since the
  // counters were cleared.
  int MaxRunDepth() const { return fMaxDepth; }
  void ClearRunDepth() { fMaxDepth = 0; }

  // ---- state (see the header's comment)
  bool OutOfSimulation = true;
  int OldTab = -1, OldIndex = -1;
  int InputModeCount = 0;
  bool PauseMode = false, StopMode = false, RunMode = false;
  double ht = 0;
  TStringList GrWindowList;
  // The coordinates and velocities the last run reached (the integration's
  // end brings back the state from before the run): leaving simulation mode
  // stores them as the model's initial ones.
  std::vector<double> ReachedX, ReachedV;
  // The coordinates and velocities of the simulation model when simulation
  // mode began.
  std::vector<double> StartX, StartV;

  ui::TTimer* Timer;
  // The remembered items of the cloned menu (null when the main window has
  // no such item).
  ui::TMenuItem *miExplorer = nullptr, *miIdentifiers = nullptr, *miInspector = nullptr, *miModeling = nullptr,
                *miToInput = nullptr, *miRunSimulation = nullptr, *miLAnalysis = nullptr, *miExit = nullptr,
                *miSave = nullptr, *miSaveAs = nullptr, *miOpenZCF = nullptr, *miOpenMBSObject = nullptr,
                *miReopen = nullptr, *miCopyToFile = nullptr, *miCopyToClipBoard = nullptr,
                *miReadFromFile = nullptr, *miPaste = nullptr, *miSaveAsComponent = nullptr,
                *miCopyToClipboardAsComponent = nullptr, *miCheckData = nullptr, *miNewMBSObject = nullptr;
  // The main window's controls the wizard drives (null without a main
  // window).
  ui::TSpeedButton *tbtnRun = nullptr, *tbtnPause = nullptr, *tbtnStop = nullptr, *tbtnToInputMode = nullptr,
                   *tbtnAWindow = nullptr, *tbtnGrWindow = nullptr, *tbtnLinearAnalysis = nullptr,
                   *tbtnSimulation = nullptr, *tbtnOpenMBS = nullptr, *tbtnSave = nullptr, *tbtnSaveAs = nullptr,
                   *tbtnUnDo = nullptr, *tbtnReDo = nullptr;
  ui::TProgressBar* Gauge = nullptr;
  ui::TEdit *edCPUTime = nullptr, *edSimulationTime = nullptr;

 private:
  // Frees the simulation objects of simulation mode once (they refer to the
  // model, which the closing editor frees).
  void FreeSimulationObject();
  bool fSimulationObjectFreed = false;
  // Remembers the items of the copied menu and makes the special ones.
  void TakeClonedItems(ui::TMenuItem* Root);
  void HookMainControls();
  void UnhookMainControls();
  void ApplyModeStates(bool Simulation);
  void EnterSimulationMode();
  void LeaveSimulationMode();
  void AddIntegrationTab();
  void RemoveSimulationTabs();
  void KeepReachedState();
  static void ReadFirstSubsystemState(std::vector<double>& X, std::vector<double>& V);
  void SetProgress(int Value);
  // The identifier window's panel: disabled while a run goes on.
  void EnableIdentifierPanel(bool Value);
  int ActiveKind() const;
  // The node lies in the bodies' group.
  bool IsBodiesNode(ui::TTreeNode* Node) const;
  forms::TDataForm* ActivePage() const;
  // The active page when it is an element page of simulation mode.
  TElemPlotForm* ActivePlotForm() const;
  void RefreshRunPages();
  TZQCADObject* fCadObject = nullptr;
  // False once the wizard goes: the model's window-record hook may outlive
  // it.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
  // The repaint hook found at the wizard's making, put back at its end.
  std::function<void(void*)> fOldRepaintHook;
  bool fSimulationProcess = false;
  bool fWaitingLoop = false;
  // A close asked while a finished run waited: done once the run returns.
  bool fCloseAfterRun = false;
  // The integration has begun and not ended yet.
  bool fIntegrationOpen = false;
  int fDepth = 0, fMaxDepth = 0;
  // The handlers of the main window's controls before the wizard took them.
  std::vector<std::pair<TObject*, ui::TNotifyEvent>> fSavedClicks;
  ui::TMenuItem *fMainRunItem = nullptr, *fMainLAItem = nullptr;
};

// The CAD wizard becomes the editor of models opened from the host; the
// run services' object is made. Undone by RemoveCadWindows.
void InstallCadWindows();
void RemoveCadWindows();

}  // namespace zq::cad
