#pragma once
// The simulation data module: the non-visual hub of the simulation
// environment. It keeps the registry of the simulation's tool windows (with
// the simulation window's window-list box), the special cursors of the 3D
// and graph windows, an image list, the control-panel message to the
// subsystems' equations libraries, the model-open window service and a
// progress timer for a computing-cluster client (built, never switched on:
// nothing in this system names a cluster entry or a solver).

#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"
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

class TdmSimulation : public ui::TDataModule {
  ZQ_CLASS(TdmSimulation, ui::TDataModule)
 public:
  // Creates the registry and takes the cursors; becomes dmSimulation.
  explicit TdmSimulation(ui::TComponent* Owner);
  // dmSimulation is nil from the start of the destruction on.
  ~TdmSimulation() override;

  ui::TImageList* ImageList;
  ui::TTimer* TimerClusterClient;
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
  // The standard events of a plotted variable (StandardVarEvents.h); the
  // module's creation makes them the ones every new variable gets.
  static void SetStandardVarEvents(results::TCustomVariable& Variable);
  // Asks for a model folder (starting in Dir, the working folder when it is
  // empty); Dir gets the folder chosen, or stays as it was on a cancel. True
  // when a folder was chosen.
  bool ZQOpenObject(const std::string& SearchFile, std::string& Dir, const std::string& FormCaption);
  // The progress report for a cluster client: only in batch runs (nothing
  // in this system starts the timer).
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
// the state count bound to TdmSimulation::DoChangeEquationSet.
void InstallExternalLibraryList();

}  // namespace zq::simshell
