#pragma once
// The forms' static plots (previews of time functions, applied forces,
// spring stiffnesses and point laws) in a graph window of variables owned
// by the form: its caption and curves as the form gives them, the variable
// list docked at the top, all curves in view.

namespace zq::forms {
class TDataForm;
struct TStaticPlot;
}  // namespace zq::forms

namespace zq::graphs {
class TZQVarGraphs;
}

namespace zq::shell {

// Name of the graph window a form keeps open (a plot that is not modal).
inline constexpr const char* StaticPlotWindowName = "StaticPlotWindow";

// Makes the window for Plot, hidden, owned by Owner; the caller shows it.
graphs::TZQVarGraphs* MakeStaticPlotWindow(forms::TDataForm* Owner, const forms::TStaticPlot& Plot);

// Shows Plot: a modal plot in a new window freed when it closes; another
// in the window its owner keeps (brought to the front), else a new one.
void ShowStaticPlotWindow(forms::TDataForm* Owner, const forms::TStaticPlot& Plot);

// Binds the forms' static-plot hook to ShowStaticPlotWindow; the removal
// gives the hook back its recording default.
void InstallStaticPlots();
void RemoveStaticPlots();

}  // namespace zq::shell
