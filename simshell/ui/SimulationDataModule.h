#pragma once
// The simulation data module: the non-visual hub of the simulation
// environment. It keeps the registry of the simulation's tool windows (with
// the simulation window's window-list box), the special cursors of the 3D
// and graph windows, an image list, the control-panel message to the
// subsystems' equations libraries, the model-open window service and a
// progress timer for a computing-cluster client (built, never switched on:
// nothing in this system names a cluster entry or a solver).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"
#include "platform/rtl/HookTable.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace zq::results {
class TCustomVariable;
}
namespace zq::graphs {
class TZQVarGraphs;
}
namespace zq::model {
class TBasicElement;
class TIdentifier;
class TZQCustomObject;
}  // namespace zq::model

namespace zq::simshell {

// The cursors of the module: resource name and number in the screen's
// cursor table (numbers 1005 to 1008 are not the module's). The windowing
// layer draws its own picture for every number of its own range.
struct TSimulationCursor {
  const char* Resource;
  int Number;
};
inline constexpr TSimulationCursor SimulationCursors[9] = {
    {"CURBody", 1000},   {"CURVector", 1001}, {"CURTrj", 1002},   {"CURLFrc", 1003},  {"CURBFrc", 1004},
    {"CURMOVE", 1009},   {"CURROTATE", 1010}, {"CURZOOM", 1011},  {"CURZOOMP", 1012}};

// The model-open window as the module drives it: the input program's
// open-model dialog (the tree of the model folders below a root folder, the
// preview of the selected model, the history of roots), which the shell's
// start-up makes through SimulationDataModuleHooks.
class IModelOpenWindow {
 public:
  virtual ~IModelOpenWindow() = default;
  // The window (owned by the owner it was made with).
  virtual ui::TCustomForm* Form() = 0;
  // The history of root folders.
  virtual void SetDirPaths(const std::vector<std::string>& Paths) = 0;
  // A text file of a model folder shown as the preview (empty: its picture).
  virtual void SetPreviewFile(const std::string& FileName) = 0;
  // The button of the path edit takes no room.
  virtual void HideProjectPathButton() = 0;
  virtual void SetOpenDialog(ui::TOpenDialog* Dialog) = 0;
  virtual void SetShowProtectedModels(bool Value) = 0;
  // The file that marks a model folder.
  virtual std::string SearchFile() const = 0;
  virtual void SetSearchFile(const std::string& FileName) = 0;
  // The root folder: set while hidden, it is scanned when the window shows.
  virtual std::string CurrentDir() const = 0;
  virtual void SetCurrentDir(const std::string& Folder) = 0;
  virtual void ClearModelTree() = 0;
  // After the window closed: the text of its path edit (the folder chosen),
  // and the root the person offered as the new default path ("" when none).
  virtual std::string ProjectPath() const = 0;
  virtual std::string PathToRegistry() const = 0;
};

// The module's three model-open windows: the model window, and the second
// and the third window; the folder offered in each is kept in the simulator
// options' LastObjectPathes, LastMVCPathes and LastOptPathes.
enum TModelOpenWindowKind : int { mowModel = 0, mowSecond = 1, mowThird = 2 };

struct TSimulationDataModuleHooks {
  // Makes the model-open window, owned by Owner (the input program's shell
  // installs it).
  std::function<std::unique_ptr<IModelOpenWindow>(ui::TComponent* Owner)> CreateOpenWindow;
  // The folders models were recently opened from, newest first (the
  // program's history of model folders).
  std::function<std::vector<std::string>()> ModelFolderPaths;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("CreateOpenWindow", CreateOpenWindow);
    Visit("ModelFolderPaths", ModelFolderPaths);
  }
};
extern TSimulationDataModuleHooks SimulationDataModuleHooks;

class TdmSimulation : public ui::TDataModule {
  ZQ_CLASS(TdmSimulation, ui::TDataModule)
 public:
  // Creates the registry and takes the cursors; becomes dmSimulation.
  explicit TdmSimulation(ui::TComponent* Owner);
  // dmSimulation is nil from the start of the destruction on.
  ~TdmSimulation() override;

  ui::TImageList* ImageList;
  ui::TTimer* TimerClusterClient;
  // The open dialog of the model-open window of models ("dll" files).
  ui::TOpenDialog* OpenObjDialog;
  // Switching to the program and away from it reaches the active graph
  // window.
  ui::TApplicationEvents* ApplicationEvents;

  // The registered windows in registry order (not owned); null once the
  // destruction began.
  std::vector<TObject*>* WindowList() const { return fWindowList.get(); }
  // The registered windows that are forms, in registry order (none once
  // the destruction began).
  std::vector<ui::TCustomForm*> WindowForms() const;

  // A form not yet registered enters the registry (its activation selects it
  // in the simulation window's list box), then the list box gets its caption
  // and the window commands are enabled with the registry.
  void OnAddWindow(TObject* Sender);
  // The window leaves the registry and the list box is rebuilt; nothing once
  // the destruction began.
  void OnDestroyWindow(TObject* Sender);
  // The caption of a registered window changed.
  void RenameWindow(TObject* Sender);
  // Selects the window's entry of the list box.
  void ActivateWindow(TObject* Sender);
  void ReInitComboWindowList();
  void RefreshCaptionComboWindowList();
  // The handlers of the graph and histogram windows the shell makes
  // (StandardGraphWindow.cpp); they need no module, so they serve windows
  // made without one too. A closed window leaves the graph-window or the
  // histogram-window list.
  static void GraphWindowClose(TObject* Sender);
  static void HistogramWindowClose(TObject* Sender);
  // The abscissa of the window's variables was renamed.
  static void OnChangeAbscissa(graphs::TZQVarGraphs* Sender, const std::string& Name);
  // The load commands: a variable file (".tgr" with its ".sgr") and the
  // curve files.
  static void VarLoadTGRfile(TObject* Sender, const std::string& FileName);
  static void VarLoadWPFfile(TObject* Sender, const std::string& FileName);
  // The program became the active one, or another program did: the first
  // graph window of the graph-window list that is active hears it through
  // its own OnActivate, or OnDeactivate, with itself as sender (when that
  // handler is assigned); nothing else happens. A module that is no longer
  // dmSimulation (another one replaced it) does nothing.
  void ApplicationEventsActivate(TObject* Sender);
  void ApplicationEventsDeactivate(TObject* Sender);
  // Some registered window is an animation window.
  bool AWindowPresented() const;
  // The registered windows whose class name is exactly Name, in registry
  // order.
  std::vector<TObject*> GetWindowListByName(const std::string& Name) const;
  // The equations library's control-panel routine of every subsystem that
  // has one.
  void SendControlPanelMessage(int32_t Index, double Value);
  void ObjectSizeChanged(double) {}
  // The handler of the run's library list (sim/core/model/ExternalLibraries.h)
  // for a change of the libraries' state count: with that list as sender
  // the root simulation subsystem takes TotalStateVarCount as its
  // NSimulinkVariables and the inspector's coordinates window, when there is
  // one, is rebuilt; any other sender changes nothing. It needs no module:
  // the list is bound to it at start-up, before any module exists.
  static void DoChangeEquationSet(TObject* Sender);
  // The library list's request to show the variables: the simulation
  // window, when there is one, opens its variable wizard.
  static void DoShowWizardVariables(TObject* Sender);
  // The standard events of a plotted variable (StandardVarEvents.h); the
  // module's creation makes them the ones every new variable gets.
  static void SetStandardVarEvents(results::TCustomVariable& Variable);
  // Shows the model-open window Which modally (made at its first use and
  // kept for the next): the tree of the folders below Dir (the working
  // folder when Dir is empty) that hold SearchFile, the preview of the
  // selected model (PreviewFile, a text file of its folder, or its
  // picture), the history of model folders; FormCaption, when not empty,
  // is its caption. True when it was closed with OK. Dir gets the text of
  // its path edit, also after a cancel. A root the person offered as the
  // default path is kept in the simulator options (and the registry).
  // Without the window (the shell not installed) message and false.
  bool ZQOpenObject(TModelOpenWindowKind Which, const std::string& SearchFile, std::string& Dir,
                    const std::string& PreviewFile, const std::string& FormCaption);
  // The open window Which (null before its first use).
  IModelOpenWindow* OpenWindow(TModelOpenWindowKind Which) const { return fOpenWindows[Which].get(); }
  // The progress report for a cluster client, each second while the timer
  // runs: only in batch runs or in the input program (nothing in this
  // system starts the timer).
  void TimerClusterClientTimer(TObject* Sender);

  // Identifier changes (IdentChanges.h): the module's operations of these
  // names forward there; its creation makes them the identifier windows'
  // events and puts the check-list window behind the choices.
  void IdentifiersChanged(TObject* Sender);
  void IdentifiersChangedShort(TObject* Sender);
  bool EquateIdentifiers(const std::string& IdenName, double Value, model::TIdentifier* Ident);
  bool EquateSelectedIdent(const std::string& Name, double Value, model::TIdentifier* Ident);
  bool ShouldEquateSelectedIdent(const std::string& Name);
  void ChangeSingleIdentifier(const std::string& IName, model::TZQCustomObject* IOwner, double IValue);
  void IdentMessage(TObject* Sender);
  void AutoRefreshChanged(TObject* Sender);
  std::vector<model::TBasicElement*> ChooseSelectedOfTheSameName(numerics::TElementType eType,
                                                                model::TBasicElement* Element);
  void MakeIdentMacros(int isubs, int iMacros, int iValue, bool AnyWay);

 private:
  std::unique_ptr<std::vector<TObject*>> fWindowList;
  // The model-open windows (their forms are owned by the module).
  std::unique_ptr<IModelOpenWindow> fOpenWindows[3];
};

// The instance; nil before the module is created and from the start of its
// destruction on.
extern TdmSimulation* dmSimulation;

// What a tool window calls when it is created and destroyed: the module's
// OnAddWindow / OnDestroyWindow while there is a module, nothing after it
// is gone (windows may outlive it at the end of the work).
void RegisterSimulationWindow(TObject* Window);
void UnregisterSimulationWindow(TObject* Window);

// The start-up step that makes the run's library list with its change of
// the state count bound to TdmSimulation::DoChangeEquationSet (and its
// request to show the variables to DoShowWizardVariables).
void InstallExternalLibraryList();

}  // namespace zq::simshell
