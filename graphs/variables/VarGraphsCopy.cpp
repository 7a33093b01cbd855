// Copies of the variable window, its settings object and its drilling-mode
// texts.

#include "base/LocalisedStrings.h"
#include "graphs/variables/VarGraphSettings.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Menus.h"

namespace zq::graphs {

using namespace ui;

void TZQVarGraphs::ApplyGraphSettings(TZQCustomGraphSettings* aSettings) {
  TZQCurvesGraphs::ApplyGraphSettings(aSettings);
  auto* s = dynamic_cast<TZQVarGraphSettings*>(aSettings);
  // The base class has already taken its part, so a settings object of another kind still counts
  // as far as the base understands it.
  if (!s) return;
  LogarithmicEnabled = s->gwsLogarithmicEnabled;
  SetUseFilter(s->gwsUseFilter);
  SetFilter_Min(s->gwsFilter_Min);
  SetFilter_Max(s->gwsFilter_Max);
  SetGraphsWidth(s->gwsGraphsWidth);
  SetSelectedWidth(s->gwsSelectedWidth);
  fEnabledHintsOutput = s->gwsEnableHintsOutput;
  DisplayLegend = s->gwsDisplayLegend;
}

// Makes this window look like the source window. A source of another type, or null, changes
// nothing. Variables are copied just when AWithPlots is set, while size, interval, handlers and
// axis ranges are taken over either way.
void TZQVarGraphs::AssignGr(TObject* aSource, bool AWithPlots, bool aAsStatic) {
  auto* s = dynamic_cast<TZQVarGraphs*>(aSource);
  if (!s) return;
  SetDrawListVars(s->DrawListVars());
  SplitterBasic->SetVisible(s->SplitterBasic->Visible());
  SetHeight(s->Height());
  SetWidth(s->Width());
  PanelList->SetVisible(s->PanelList->Visible());
  SetAlign(s->Align());
  PanelList->SetWidth(s->PanelList->Width());
  PanelList->SetHeight(s->PanelList->Height());
  CommentPrefix = s->CommentPrefix;
  SetGraphsWidth(s->GraphsWidth());
  SetSelectedWidth(s->SelectedWidth());
  fUsePlotsWidthSettings = s->fUsePlotsWidthSettings;
  SetDefaultDir(s->DefaultDir());
  SetFilter_Min(s->Filter_Min);
  SetFilter_Max(s->Filter_Max);
  LogarithmicEnabled = s->LogarithmicEnabled;
  SetUseFilter(s->UseFilter);
  onOptionsChanged = s->onOptionsChanged;
  OnChangeAbscissa = s->OnChangeAbscissa;
  OnDestroyVarGrWin = s->OnDestroyVarGrWin;
  ParamFormType = s->ParamFormType;
  // Drilling mode sets fUsePlotsWidthSettings to true, so when the source is in that mode this
  // call overrides the value copied above.
  SetDrillingMode(s->DrillingMode());
  fEnabledHintsOutput = s->fEnabledHintsOutput;
  DisplayLegend = s->DisplayLegend;
  if (Legend() && s->Legend()) Legend()->Assign(s->Legend());
  // The variables and ranges arrive within one update level, so the window is not redrawn for
  // every step.
  BeginUpdate();
  if (AWithPlots) {
    for (TCustomGraphVar* v : s->fVars) {
      // Each variable becomes a new object, so the two windows do not share variables and can
      // change theirs independently.
      auto* copy = new TCustomGraphVar;
      copy->Assign(*v, -1);
      copy->SetColor(v->Color());
      if (aAsStatic) copy->SetStatic(true);
      AddGraphVar(copy, false);
      // The variable and its curve each carry a visible flag; both are set from the source
      // variable so that they agree.
      copy->SilentSetVisible(v->Visible());
      copy->Curve()->SetVisible(v->Visible());
      copy->SetHintVisible(v->HintVisible());
    }
  }
  // The source's ranges must be on the axes before AddCurrentScale runs, as it works from the
  // ranges they hold at that moment.
  XAxis->SetRanges(s->XAxis->Min(), s->XAxis->Max(), false);
  YAxis->SetRanges(s->YAxis->Min(), s->YAxis->Max(), false);
  AddCurrentScale();
  XAxis->SetRanges(XAxis->Min(), XAxis->Max(), true);
  YAxis->SetRanges(YAxis->Min(), YAxis->Max(), true);
  AddCurrentScale();
  TZQCurvesGraphs::AssignGr(aSource, AWithPlots);
  EndUpDate();
}

// Opens a window with the settings of this one but without its variables. The new window gets this
// one as its owner.
TZQVarGraphs* TZQVarGraphs::btnDuplicateClick(TObject*) {
  auto* w = new TZQVarGraphs(this);
  w->AssignGr(this, false, false);
  w->Show();
  return w;
}

TZQVarGraphs* TZQVarGraphs::btnDuplicateWithPlotsClick(TObject*) {
  // Unlike btnDuplicateClick this passes on the window's own owner, so the new window stands
  // beside this one and not under it. It also receives copies of the variables.
  auto* w = new TZQVarGraphs(Owner());
  w->AssignGr(this, true, false);
  w->Show();
  return w;
}

// Switching the mode on changes texts, legend font and width settings; switching it off brings
// back the duplicate button and leaves those as they are, apart from what the base class does.
void TZQVarGraphs::SetDrillingMode(bool Value) {
  TZQCurvesGraphs::SetDrillingMode(Value);
  if (btnDuplicate) btnDuplicate->SetVisible(!Value);
  if (!Value) return;
  if (!base::IsRussianInterface()) {
    SetCaption("Plots");
    tbFrameSelect->SetHint("Zoom with frame");
    tbCopyToClipboard->SetHint("Copy to clipboard");
    tbLocked->SetHint("Fix tool panel");
    tbFullView->SetHint("Set full view");
    if (btnDuplicateWithPlots) btnDuplicateWithPlots->SetHint("Show in separate window");
    if (tbParameters) tbParameters->SetHint("Options");
    // One test is enough for the whole menu, since CreateCommands makes all its items together.
    if (miParameters) {
      miParameters->SetCaption("Options");
      miShow100Percent->SetCaption("Show all");
      miShowInterval->SetCaption("Show according the ruler pointers");
      miCopyToClipBoard->SetCaption("Copy to clipboard");
      miPrintGraphs->SetCaption("Print...");
      miLockPanelTools->SetCaption("Fix tool panel");
      miShowLiner->SetCaption("Show ruler");
      miShowOrdinateValue->SetCaption("Show ordinate value");
      miSaveToCSVFile->SetVisible(true);
    }
  }
  // These two settings apply in drilling mode whatever the interface language is.
  SetLegendFontSize(8);
  fUsePlotsWidthSettings = true;
}

}  // namespace zq::graphs
