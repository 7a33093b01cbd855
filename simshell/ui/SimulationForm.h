#pragma once
// The least simulation window: the main window "ZQ - моделирование" with the
// list box of the registered tool windows, its two window commands (show
// the chosen window, close it) and a status bar. It is the simulation
// model's simulation window and result windows: it repaints, records and
// finishes the animation windows of a run. Its menus, recent lists and
// configuration commands come with the full window.
//
// It is a multiple-document frame: the inspector and the editors it opens,
// the animation windows of a run and the graph windows made as children
// live in its area below the window list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/JumpList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "sim/core/model/SimWindows.h"
#include "simshell/config/ConfigurationSets.h"

namespace zq::base {
class TWindowListForm;
}
namespace zq::results {
class TVarListForm;
class TNewVarWizFrm;
}
namespace zq::graphs {
class TZQFilterGraphs;
class TZQGradientGraphs;
class TZQVarGraphs;
class THistogramForm;
}
namespace zq::base {
class IOrientationCalculator;
}

namespace zq::simshell {

class TIntTrajectoryWindow;

// The result windows of the shell over the animation-window list: repaint
// (then the repaint hook is the caller's), record and finish the recorded
// animations of the recording windows; closing them all.
class TAnimationResultWindows : public sim::IResultWindows {
 public:
  void CloseAll() override;
  // After a long update of the result windows: every animation window is
  // shown as an MDI child (one that is not becomes one), every graph and
  // histogram window is shown.
  void ShowAgain() override;
  void RepaintAnimationWindows() override;
  void RecordAnimationFrames() override;
  void FinishRecordedAnimations() override;
  // Binds (Active) or unbinds the element picking of the run's animation
  // windows to BodyInformation.
  void PrepareWindowsForRun(bool Active, bool Clear) override;

  // Shows the information of a body picked in an animation window: the
  // simulation window's shows the body information window (ShowBodyInfo).
  ui::TNotifyEvent BodyInformation;
  // Picking is bound while the model time is 0 or a pause is requested.
  bool PickingAllowedNow() const;
};

class TSimulationForm : public ui::TForm, public sim::ISimulationWindow, public TAnimationResultWindows {
  ZQ_CLASS(TSimulationForm, ui::TForm)
 public:
  // Becomes SimulationForm and the model's simulation and result windows.
  explicit TSimulationForm(ui::TComponent* Owner);
  ~TSimulationForm() override;

  ui::TPanel* PanelWindows;
  ui::TComboBox* cbWindowList;
  // The two window commands: show the chosen window, close it.
  ui::TButton* btnShowWindow;
  ui::TButton* btnCloseWindow;
  // Opens the window-list form.
  ui::TButton* btnWindowList;
  ui::TStatusBar* StatusBar;
  // The window menu: a new animation window of the run, the orientation
  // calculator.
  ui::TMainMenu* MainMenu;
  ui::TMenuItem *miWindows, *miNewAnimationWindow, *miOrientationCalculator;
  // The window-list form over the data module's registry while it is open
  // (ShowWindowList opens it).
  base::TWindowListForm* WindowListForm = nullptr;
  void ShowWindowList();

  // The chosen entry of the list box (null when none).
  TObject* SelectedWindow() const;
  void btnShowWindowClick(TObject* Sender);
  void btnCloseWindowClick(TObject* Sender);

  // ---- run commands: the posted window message WM_USER with wParam 0
  // runs the integration, 3 leaves the simulation, 5 computes all forces
  // and tells the inspector (wParam 6).
  void RunCommand(int Command);
  // The whole run on the window thread: the status bar shows the model time
  // and the progress, and the animation windows are repainted, at every
  // output point. The process table (when the shell has one) shows the run
  // and its pause; PauseRun is the run's pause hook until the run ends,
  // when the hooks before it come back. Returns IntegrateModel's result.
  int RunIntegration();
  // Frees the simulation model, closes the inspector, the animation windows
  // and this window, and hands back to the editor (ReturnToEditor). Asked
  // for while a run is on (its pause and its output points take the
  // window's messages), it breaks the run off and leaves once the run has
  // ended, never under the running steps.
  void LeaveSimulation();
  void RunForceTest();
  // Called at every output point of a run once the window has drawn it: a
  // seam for those who watch a run (tests, screen grabs); the program's own
  // windows get the point through the repaint and leave it empty.
  std::function<void()> OnOutputPoint;
  // The pause of a run (its pause hook while the run lasts): when a pause
  // was asked for (PauseRequested), the process table shows the paused
  // state and the run waits until the request is cleared (the table's run
  // button, or ContinueAfterPause) and goes on, or ends when the run was
  // broken off. Returns whether the run goes on.
  bool PauseRun();
  // True while a run of this window waits in its pause.
  bool Paused = false;
  // The simulation is left as soon as the run under way has ended.
  bool LeaveAfterRun = false;
  // One turn of the pause's wait: lets the windows take the user's input.
  static std::function<void()> PauseWaitStep;
  // The editor takes over after the simulation was left.
  static std::function<void()> ReturnToEditor;

  // ---- the simulation window of the model
  bool Exists() const override { return true; }
  void Enable(bool Value) override { EnableSimulationWindow(Value); }
  void RefreshMenus(bool ModelOpen) override { RefreshSimulationWindowMenus(ModelOpen); }
  void RefreshPanel() override { RefreshSimulationWindowPanel(); }
  void CloseModel() override { CloseSimulationModel(); }
  void LoadLastConfiguration() override;
  void RebuildConfigurationMenu() override { FillControlDeskMenu(); }

  // ---- services (SimulationServices.cpp)
  // While 1 or more, enabling, the menus and the panel change nothing.
  int BusyCount = 0;
  // The file menu: the configuration sets (first item fixed: the
  // desktop's own file dialog), saving the configuration, closing the model,
  // the recent models; the control desks.
  ui::TMenuItem *miFile, *miOpenObject, *miReadConfiguration, *miReadDesktop, *miSaveConfiguration, *miCloseModel,
      *miReopen, *miActiveControlDesk;
  // The start-up requests and what the last load did.
  TConfigurationRequests Requests;
  // The recent models, newest first, at most RecentCapacity.
  std::vector<std::string> RecentModels;
  int RecentCapacity = 10;
  // The recent models published to the desktop (its jump list): the paths
  // oldest first, at most RecentCapacity of them as tasks that open a model
  // in this window through bin/zqopen.
  std::vector<std::string> JumpListPaths;
  std::unique_ptr<ui::TJumpList> JumpList;
  std::unique_ptr<ui::TRecentModelJumpList> RecentJumpList;
  // The chosen control desk (empty: none).
  std::string ActiveControlDesk;

  // The open-model command: the data module's model-open window on the
  // folder last offered as the default (the simulator options'
  // LastObjectPathes) while it exists, else on the folder that holds the
  // open model, else on the working folder; the model chosen replaces the
  // open one.
  void miOpenObjectClick();
  // Closes the open model and opens the one of ModelDir with its last
  // configuration, an animation window and the inspector; false (after a
  // message) when it cannot be opened or a run is on.
  bool OpenModelFolder(const std::string& ModelDir);

  void EnableSimulationWindow(bool Enabled);
  void RefreshSimulationWindowMenus(bool Loaded);
  void RefreshSimulationWindowPanel();
  void FillConfigurationMenu();
  void ConfigurationMenuItemClick(ui::TMenuItem* Item);
  void LoadConfigurationSet(const std::string& Name, bool PreferLastDesktop);
  void FillControlDeskMenu();
  void ControlDeskMenuItemClick(ui::TMenuItem* Item);
  // Saves the last set, frees the model (the inspector closes first) and
  // clears the model name; nothing escapes.
  void CloseSimulationModel();
  void AddRecentModel(const std::string& ModelDirectory);
  // Opens the orientation calculator of this window once (an open one
  // comes to the front); it is forgotten when it closes.
  void ShowOrientationCalculator();
  // The open calculator of this window, or null.
  base::IOrientationCalculator* OrientationCalculator() const;
};

// A new variable-list window on a result file (FromFile), or on an empty
// list; it enters the data module's window list. Null when none was opened.
results::TVarListForm* ShowResultFileWindow(bool FromFile, const std::string& FileName);

// Sets up a graph window of the shell: size from the owner's client area
// (40 % wide, 30 % high), the simulator options' look, and the data
// module's handlers (close, destroy, rename, abscissa, the load commands),
// bound to the window itself; it enters the graph-window list and the
// data module's window list.
void SetupGraphWindow(ui::TComponent* Owner, graphs::TZQVarGraphs* Window, bool AsChild);
// A filter or gradient graph window set up by SetupGraphWindow; without an
// owner the simulation window owns it.
graphs::TZQFilterGraphs* CreateFilterGraphWindow(ui::TComponent* Owner, bool AsChild);
graphs::TZQGradientGraphs* CreateGradientGraphWindow(ui::TComponent* Owner, bool AsChild);
// A histogram window with the data module's close, rename and destroy
// handlers, in the histogram-window list and the data module's window list.
graphs::THistogramForm* CreateHistogramWindow(ui::TComponent* Owner);

// The track-irregularity window (no vehicle kind), made by the unit that
// holds it; empty while there is none.
extern std::function<ui::TCustomForm*(ui::TComponent* Owner)> TrackGeneratorWindow;
// Opens a track-irregularity window owned by Owner (the simulation window
// when null), brings it to the front and enters it into the data module's
// window list, which it leaves when it is freed. Null without the window.
ui::TCustomForm* ShowTrackGenerator(ui::TComponent* Owner);

// The selection handler of the trajectory windows: the body information.
void ShowElementInfo(ui::TComponent* OwnerForm, TObject* Element);
// Select false: no trajectory window has a selection handler. Select true:
// with Clear, the graph and histogram windows' curves and the trajectory
// windows' variables are emptied first; then every trajectory window's
// selection shows ShowElementInfo with OwnerForm.
void SetTrajectoryWindowsSelection(ui::TComponent* OwnerForm, bool Select, bool Clear);
// The same with any handler.
void SelectInTrajectoryWindows(bool Select, const ui::TNotifyEvent& Handler, bool Clear);

// A variable description (or a plotted variable's) in the variable wizard.
void ShowVariableInWizard(TObject* Variable);

// The single variable wizard, made (and entered into the window list) when
// missing and brought to the front; without an open model message 426 and
// null.
results::TNewVarWizFrm* ShowVariableWizard();

// The configuration steps of the window layer (dialogs, inspector,
// animation windows) while On, else the model's own.
void InstallWindowConfigurationSteps(bool On);

// Graph windows may replay their curves: the run is paused or none runs.
bool CanAnimateGraphs();

// The simulation window; nil while there is none.
extern TSimulationForm* SimulationForm;

// Items other units add to the simulation window's "Окна" menu, after its
// own items, in every window made after the registration. A name given
// again replaces its item. Click receives the window as the owner.
void RegisterSimulationWindowsMenuItem(const std::string& Name, const std::string& Caption,
                                       std::function<void(ui::TComponent* Owner)> Click);

// A new trajectory window of the run for the open model (nil when no model
// is open), owned by Owner. Restoring leaves showing and placing to the
// caller; otherwise the window is shown.
TIntTrajectoryWindow* CreateTrajectoryWindow(ui::TComponent* Owner, bool Restoring);

// The repaint of the animation windows where no simulation window serves
// them (the model editor's runs, the linear analysis's mode animation
// opened from the editor): RepaintAnimationWindows then repaints every
// window of the animation-window list itself. Where the simulation window
// (or another result window) is the model's result windows, they repaint
// the list and the repaint hook does nothing more.
void InstallAnimationWindowsRepaint();

}  // namespace zq::simshell
