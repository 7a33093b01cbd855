#include "graphs/filter/GraphWindowFactory.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphWindowLists.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

using namespace ui;

TGraphWindowShell& GraphWindowShell() {
  static TGraphWindowShell shell;
  return shell;
}

TZQFilterGraphs* CreateFilterGraphWindow(TComponent* Owner, bool AsChild) {
  auto* w = new TZQFilterGraphs(Owner);
  SetupGraphWindow(Owner, w, AsChild);
  return w;
}

namespace {

// The simulator options' defaults of a new graph window.
void ApplyOptionsLook(TZQVarGraphs& W) {
  sim::TSimulatorOptions* o = sim::SimulatorOptions.get();
  if (!o) return;
  W.SetAxesWidth(o->gwAxesWidth);
  W.SetFrameWidth(o->gwFrameWidth);
  W.NetVisible = o->gwGrid;
  W.AdditionalGrid = o->gwAdditionalGrid;
  W.SetGridStyleSolid(o->gwGridStyleSolid);
  W.SetFontSize(o->gwFontSize);
  W.SetGraphsWidth(o->gwGraphsWidth);
  W.SetSelectedWidth(o->gwSelectedWidth);
  W.SetPanelLocked(!o->DropDownGraph);
  W.CommentPrefix = o->CommentPrefix;
  W.ExportFormat = o->ExportFloatFormat;
  W.ffPrecision = o->effPrecision;
  W.ffDigits = o->effDigits;
  W.TemporaryDir = o->DefaultTemporaryFilesPath;
  W.onOptionsChanged = [](TObject* Form) {
    if (sim::SimulatorOptions) sim::SimulatorOptions->GraphWindowOptionsAreChanged(Form);
  };
}

// A hook called through a handler of its own, so that a hook filled after
// the window was made still counts.
TNotifyEvent Forward(TNotifyEvent TGraphWindowShell::*Hook) {
  return [Hook](TObject* Sender) {
    if (const TNotifyEvent& h = GraphWindowShell().*Hook) h(Sender);
  };
}

TLoadFileHandler ForwardLoad(TLoadFileHandler TGraphWindowShell::*Hook) {
  return [Hook](TObject* Sender, const std::string& File) {
    if (const TLoadFileHandler& h = GraphWindowShell().*Hook) h(Sender, File);
  };
}

// The hooks of GraphWindowShell() as they are at each event.
TGraphWindowShell ForwardingHandlers() {
  TGraphWindowShell h;
  h.GraphWindowClose = Forward(&TGraphWindowShell::GraphWindowClose);
  h.OnDestroyWindow = Forward(&TGraphWindowShell::OnDestroyWindow);
  h.RenameWindow = Forward(&TGraphWindowShell::RenameWindow);
  h.OnChangeAbscissa = [](TZQVarGraphs* Sender, const std::string& Name) {
    if (const TChangeAbscissa& c = GraphWindowShell().OnChangeAbscissa) c(Sender, Name);
  };
  h.VarLoadTGRfile = ForwardLoad(&TGraphWindowShell::VarLoadTGRfile);
  h.VarLoadWPFfile = ForwardLoad(&TGraphWindowShell::VarLoadWPFfile);
  h.FormEnterSizeMove = Forward(&TGraphWindowShell::FormEnterSizeMove);
  h.FormExitSizeMove = Forward(&TGraphWindowShell::FormExitSizeMove);
  h.ShowVariableInWizard = Forward(&TGraphWindowShell::ShowVariableInWizard);
  h.CanAnimateGraphs = [] {
    const TFuncBoolean& c = GraphWindowShell().CanAnimateGraphs;
    return c ? c() : true;
  };
  return h;
}

}  // namespace

void SetupGraphWindow(TComponent* Owner, TZQVarGraphs* Window, bool AsChild) {
  TGraphWindowShell h = ForwardingHandlers();
  const TGraphWindowShell& shell = GraphWindowShell();
  h.ModelLoaded = shell.ModelLoaded;
  h.OnAddWindow = shell.OnAddWindow;
  SetupGraphWindow(Owner, Window, AsChild, h);
}

void SetupGraphWindow(TComponent* Owner, TZQVarGraphs* Window, bool AsChild, const TGraphWindowShell& Handlers) {
  if (!Window) return;
  Window->Position = poDefaultPosOnly;
  if (auto* owner = dynamic_cast<TControl*>(Owner)) {
    Window->SetHeight(int(std::lround(0.3 * owner->ClientHeight())));
    Window->SetWidth(int(std::lround(0.4 * owner->ClientWidth())));
  }
  if (AsChild) Window->SetFormStyle(fsMDIChild);

  Window->OnCloseEx = Handlers.GraphWindowClose;
  if (auto* dd = dynamic_cast<TZQDragDropGraphs*>(Window)) dd->OnDestroyWindow = Handlers.OnDestroyWindow;
  Window->onCaptionChanged = Handlers.RenameWindow;
  Window->OnChangeAbscissa = Handlers.OnChangeAbscissa;

  ApplyOptionsLook(*Window);

  Window->AddLoadFileHandler(base::LocalisedStrings(1809), base::LocalisedStrings(1810), Handlers.VarLoadTGRfile);
  Window->AddLoadFileHandler(base::LocalisedStrings(2019), base::LocalisedStrings(2020), Handlers.VarLoadWPFfile);
  Window->AddLoadFileHandler(base::LocalisedStrings(2021), base::LocalisedStrings(2022), Handlers.VarLoadWPFfile);

  Window->onEnterSizeMove = Handlers.FormEnterSizeMove;
  Window->onExitSizeMove = Handlers.FormExitSizeMove;
  if (Handlers.ModelLoaded && Handlers.ModelLoaded()) Window->SetOnVariableShow(Handlers.ShowVariableInWizard);
  if (!base::ActiveModelName.empty()) Window->SetDefaultDir(base::ActiveModelFolder + "/" + base::ActiveModelName);

  EnterGraphWindow(Window);
  if (Handlers.OnAddWindow) Handlers.OnAddWindow(Window);
  Window->CanAnimate = Handlers.CanAnimateGraphs ? Handlers.CanAnimateGraphs : TFuncBoolean([] { return true; });
}

}  // namespace zq::graphs
