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

}  // namespace zq::simshell
