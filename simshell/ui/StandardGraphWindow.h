#pragma once
// The simulation shell's services on a variable graph window: the
// abscissa rename of its variables and the loaders of its "load" menu
// (variable files, and the WPF curve files twice over).

#include "graphs/filter/GraphWindowFactory.h"

namespace zq::graphs {
class TZQVarGraphs;
}

namespace zq::simshell {

// Installs OnChangeAbscissa as the window's abscissa-change event and
// offers VarLoadTGRfile (texts 1809, 1810) and VarLoadWPFfile (texts 2019,
// 2020 and 2021, 2022) as its load handlers.
void SetStandardGraphWindowEvents(graphs::TZQVarGraphs& Window);

// The handlers the shell gives its graph and histogram windows: the data
// module's close, destroy, rename, abscissa and load handlers, the model's
// size-move events, the variable wizard and CanAnimateGraphs, with the
// simulation window as the main window.
graphs::TGraphWindowShell ShellGraphHandlers();

// The graph windows made by the graph-window creators
// (graphs/filter/GraphWindowFactory.h) get these services, and enter and
// leave the data module's window registry; the duplicates of a filter
// window are made by the shell's CreateFilterGraphWindow. The data module's
// creation calls it.
void InstallGraphWindowShell();

}  // namespace zq::simshell
