#pragma once
// The creators of the graph windows that the simulation shell opens, and
// the set-up they share: size from the owner, the simulator options' look,
// the shell's handlers, the load commands, the window lists.
//
// The shell's side is a set of hooks (GraphWindowShell()) that the
// simulation data module fills; without them a window works on its own.

#include <functional>
#include <string>

#include "graphs/variables/VarGraphs.h"

namespace zq::graphs {

class TZQFilterGraphs;

// What the simulation shell does for the graph windows it creates; every
// hook may be empty.
struct TGraphWindowShell {
  // The close with options, the destruction and the caption change of a
  // window.
  TNotifyEvent GraphWindowClose, OnDestroyWindow, RenameWindow;
  // A window enters the shell's window list.
  TNotifyEvent OnAddWindow;
  // The abscissa of a window's variables was renamed.
  TChangeAbscissa OnChangeAbscissa;
  // The load commands: variable files (texts 1809, 1810) and the two kinds
  // of curve files (2019, 2020 and 2021, 2022).
  TLoadFileHandler VarLoadTGRfile, VarLoadWPFfile;
  // The window is moved or sized by the person (start and end).
  TNotifyEvent FormEnterSizeMove, FormExitSizeMove;
  // Whether a model is loaded, and the variable wizard on a variable.
  std::function<bool()> ModelLoaded;
  TNotifyEvent ShowVariableInWizard;
  // Graph windows may replay their curves (no run, or a paused one).
  TFuncBoolean CanAnimateGraphs;
  // The simulation main window, the owner of the windows the shell makes;
  // null when there is none.
  std::function<ui::TComponent*()> SimulationMainWindow;
  // The close with options of a histogram window.
  TNotifyEvent HistogramWindowClose;
  // The shell's own creator of filter windows (owned by Owner, set up with
  // the shell's handlers): the duplicates of a filter window go through it.
  std::function<TZQFilterGraphs*(ui::TComponent* Owner)> NewFilterWindow;
};
TGraphWindowShell& GraphWindowShell();

// A filter graph window owned by Owner, set up by SetupGraphWindow.
TZQFilterGraphs* CreateFilterGraphWindow(ui::TComponent* Owner, bool AsChild);

// Sizes the window to 40 % of the owner's client width and 30 % of its
// client height (a window without an owner window keeps its size), binds
// the shell's handlers, gives it the simulator options' look, the three
// load commands, the model folder as its default folder, and enters it
// into the graph-window list (it leaves the list when it is destroyed) and
// the shell's window list. AsChild makes it an MDI child (of the
// simulation window's area when there is one).
void SetupGraphWindow(ui::TComponent* Owner, TZQVarGraphs* Window, bool AsChild);
// The same set-up with Handlers bound as they are (the shell's creators
// give their own handlers); the form above calls the hooks of
// GraphWindowShell() as they are at each event.
void SetupGraphWindow(ui::TComponent* Owner, TZQVarGraphs* Window, bool AsChild, const TGraphWindowShell& Handlers);

}  // namespace zq::graphs
