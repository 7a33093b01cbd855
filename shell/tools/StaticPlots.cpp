/*
 * Turns the curves that a form describes into a graph window of variables. MakeStaticPlotWindow
 * fills it while it is hidden and updates are held back; ShowStaticPlotWindow then runs it modally
 * or leaves it open under a fixed name, by which the owner finds it again. The forms call in
 * through a hook that is set and reset here.
 */
#include "shell/tools/StaticPlots.h"

#include <memory>

#include "forms/DataForm.h"
#include "forms/joints/JointFormServices.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Controls.h"

namespace zq::shell {

graphs::TZQVarGraphs* MakeStaticPlotWindow(forms::TDataForm* Owner, const forms::TStaticPlot& Plot) {
  auto* w = new graphs::TZQVarGraphs(Owner);
  w->SetVisible(false);
  w->Static = true;
  w->SetCaption("");
  w->SetCaption(Plot.Caption);
  w->SetAlign(ui::alTop);
  w->BeginUpdate();
  w->SetContainerSize(Plot.ContainerSize);
  if (Plot.CurveWidth > 0) w->SetGraphsWidth(Plot.CurveWidth);
  if (Plot.SelectedWidth > 0) w->SetSelectedWidth(Plot.SelectedWidth);
  if (Plot.AutoScaleY) w->AutoScaleY = true;
  if (!Plot.AbscissaLabel.empty()) w->SetDimMarkAbscissa(Plot.AbscissaLabel);
  for (const forms::TPlotCurve& c : Plot.Curves) {
    graphs::TSingleArray x(c.X.begin(), c.X.end()), y(c.Y.begin(), c.Y.end());
    // A curve left at DefaultPlotColor passes cycle as true, which leaves the colour to the
    // window; the black is then only a placeholder.
    const bool cycle = c.Color == forms::DefaultPlotColor;
    graphs::TCustomGraphVar* v =
        w->CreateGraphVar(x, y, c.Caption, cycle ? ui::clBlack : ui::TColor(c.Color), cycle, c.MarkedLine, c.MarkerIndex);
    v->SetStatic(true);
    // The window's width reaches only the curves it already holds.
    if (const int width = c.Width > 0 ? c.Width : Plot.CurveWidth; width > 0) v->SetWidth(width);
  }
  w->EndUpDate();
  w->SetAlign(ui::alTop);
  if (Owner && Owner->Height() > 0) w->SetHeight(Owner->Height());
  w->SetFullView(false);
  return w;
}

void ShowStaticPlotWindow(forms::TDataForm* Owner, const forms::TStaticPlot& Plot) {
  if (!Plot.Modal) {
    // A window found by name is shown with the curves it was made with; Plot is used only when a
    // new one is built.
    if (Owner)
      if (auto* kept = dynamic_cast<graphs::TZQVarGraphs*>(Owner->FindComponent(StaticPlotWindowName))) {
        kept->Show();
        kept->BringToFront();
        return;
      }
    graphs::TZQVarGraphs* w = MakeStaticPlotWindow(Owner, Plot);
    w->SetName(StaticPlotWindowName);
    w->Show();
    return;
  }
  // The pointer frees the window when ShowModal returns, also by an exception.
  std::unique_ptr<graphs::TZQVarGraphs> w(MakeStaticPlotWindow(Owner, Plot));
  w->ShowModal();
}

void InstallStaticPlots() { forms::StaticPlotWindow() = ShowStaticPlotWindow; }

void RemoveStaticPlots() { forms::StaticPlotWindow() = forms::RecordStaticPlot; }

}  // namespace zq::shell
