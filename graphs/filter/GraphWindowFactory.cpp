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

}  // namespace

void SetupGraphWindow(TComponent* Owner, TZQVarGraphs* Window, bool AsChild) {
  if (!Window) return;
  TGraphWindowShell& shell = GraphWindowShell();
  Window->Position = poDefaultPosOnly;
  if (auto* owner = dynamic_cast<TControl*>(Owner)) {
    Window->SetHeight(int(std::lround(0.3 * owner->ClientHeight())));
    Window->SetWidth(int(std::lround(0.4 * owner->ClientWidth())));
  }
  if (AsChild) Window->SetFormStyle(fsMDIChild);

  Window->OnCloseEx = Forward(&TGraphWindowShell::GraphWindowClose);
  if (auto* dd = dynamic_cast<TZQDragDropGraphs*>(Window)) dd->OnDestroyWindow = Forward(&TGraphWindowShell::OnDestroyWindow);
  Window->onCaptionChanged = Forward(&TGraphWindowShell::RenameWindow);
  Window->OnChangeAbscissa = [](TZQVarGraphs* Sender, const std::string& Name) {
    if (const TChangeAbscissa& h = GraphWindowShell().OnChangeAbscissa) h(Sender, Name);
  };

  ApplyOptionsLook(*Window);

  Window->AddLoadFileHandler(base::LocalisedStrings(1809), base::LocalisedStrings(1810),
                             ForwardLoad(&TGraphWindowShell::VarLoadTGRfile));
  Window->AddLoadFileHandler(base::LocalisedStrings(2019), base::LocalisedStrings(2020),
                             ForwardLoad(&TGraphWindowShell::VarLoadWPFfile));
  Window->AddLoadFileHandler(base::LocalisedStrings(2021), base::LocalisedStrings(2022),
                             ForwardLoad(&TGraphWindowShell::VarLoadWPFfile));

  Window->onEnterSizeMove = Forward(&TGraphWindowShell::FormEnterSizeMove);
  Window->onExitSizeMove = Forward(&TGraphWindowShell::FormExitSizeMove);
  if (shell.ModelLoaded && shell.ModelLoaded()) Window->OnVariableShow = Forward(&TGraphWindowShell::ShowVariableInWizard);
  if (!base::ActiveModelName.empty()) Window->SetDefaultDir(base::ActiveModelFolder + "/" + base::ActiveModelName);

  EnterGraphWindow(Window);
  if (shell.OnAddWindow) shell.OnAddWindow(Window);
  Window->CanAnimate = [] {
    const TFuncBoolean& h = GraphWindowShell().CanAnimateGraphs;
    return h ? h() : true;
  };
}

}  // namespace zq::graphs
