#pragma once
// The simulation shell's services on a variable graph window: the
// abscissa rename of its variables and the loaders of its "load" menu
// (variable files, and the WPF curve files twice over).

namespace zq::graphs {
class TZQVarGraphs;
}

namespace zq::simshell {

// Installs OnChangeAbscissa as the window's abscissa-change event and
// offers VarLoadTGRfile (texts 1809, 1810) and VarLoadWPFfile (texts 2019,
// 2020 and 2021, 2022) as its load handlers.
void SetStandardGraphWindowEvents(graphs::TZQVarGraphs& Window);

// The graph windows made by the graph-window creators
// (graphs/filter/GraphWindowFactory.h) get these services, and enter and
// leave the data module's window registry.
void InstallGraphWindowShell();

}  // namespace zq::simshell
