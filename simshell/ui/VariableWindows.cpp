/*
 * Opens graph windows on result variables, saves variables to files, and hands both abilities to
 * the results and graphs modules as hooks. Each window takes the same path: NewVariablesWindow
 * opens it with updates held, the caller adds variables and labels, and ShowWindow releases the
 * updates and shows it. The export works on loaded copies, so the caller's variables stay as they
 * were. InstallVariableWindows has to run before the hooks can reach this code, and
 * RemoveVariableWindows cuts the connection again.
 */
#include "simshell/ui/VariableWindows.h"

#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/office/GraphVarSavers.h"
#include "graphs/office/VarGraphsOffice.h"
#include "graphs/variables/VarsListSide.h"
#include "model/elements/BasicElement.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/VarListToolForms.h"

namespace zq::simshell {

namespace {

// A graph window for variables a person asked to see: a child of the
// simulation window when there is one, updates held, ordinate values shown
// with seven significant digits.
graphs::TZQFilterGraphs* NewVariablesWindow() {
  graphs::TZQFilterGraphs* w = CreateFilterGraphWindow(nullptr, SimulationForm != nullptr);
  // Updates are still held on return, so every caller has to finish with ShowWindow, which holds
  // the matching EndUpDate.
  w->BeginUpdate();
  w->SetShowOrdinateValue(true);
  w->HintExportFloatFormat = ffGeneral;
  w->HintEffPrecision = 7;
  w->HintEffDigits = 3;
  return w;
}

// The time label of the abscissa: "время, с".
std::string TimeLabel() { return base::LocalisedStrings(662) + ", " + base::LocalisedStrings(182446); }

// Called once per window, after the last variable and label, so the window is drawn only in its
// finished state.
void ShowWindow(graphs::TZQFilterGraphs& W) {
  W.EndUpDate();
  W.SetFullView(false);
  W.Show();
}

}  // namespace

graphs::TZQFilterGraphs* ShowVariablesInGraphWindow(const std::vector<results::TCustomVariable*>& Variables,
                                                    const std::string& AbscissaName) {
  // Tested before the window is made: an empty list leaves no blank window behind, and front()
  // below is valid.
  if (Variables.empty()) return nullptr;
  graphs::TZQFilterGraphs* w = NewVariablesWindow();
  for (results::TCustomVariable* v : Variables) {
    // The name is set on the caller's own variable, not on a copy, and before the window takes it
    // over.
    v->SetAbscissaName(AbscissaName);
    w->AddVariableFromDrop(v, false);
  }
  w->SetCaptionFromCommonVarCaptions();
  results::TCustomVariable& first = *Variables.front();
  bool labels = true;
  if (Variables.size() == 1) {
    w->SetDimMarkOrdinate(first.GetNameWithUnits());
  } else {
    // One ordinate label must fit all curves. Units N and N give the label "N"; N and m differ,
    // which clears labels and leaves the abscissa unlabelled as well.
    const std::string units = first.GetUnitsString();
    for (results::TCustomVariable* v : Variables)
      if (v->GetUnitsString() != units) labels = false;
    if (labels) w->SetDimMarkOrdinate(units);
  }
  // The first variable speaks for all. The time label replaces its abscissa name only when that is
  // "t" and the variable has no plot variables.
  if (labels)
    w->SetDimMarkAbscissa(first.GetPlotVarCount() <= 0 && first.GetAbscissaName() == "t" ? TimeLabel()
                                                                                        : first.GetAbscissaName());
  ShowWindow(*w);
  return w;
}

graphs::TZQFilterGraphs* MakeWizardGraphWindow(results::TWizardGraphWindowRequest& Request) {
  if (Request.Variables.empty()) return nullptr;
  graphs::TZQFilterGraphs* w = NewVariablesWindow();
  // The window keeps copies; the request frees its variables.
  for (const auto& v : Request.Variables) w->AddVariableFromDrop(v.get(), false);
  if (Request.CaptionFromVariables) w->SetCaptionFromCommonVarCaptions();
  if (Request.SetLabels) {
    w->SetDimMarkOrdinate(Request.OrdinateLabel);
    // A plot variable's abscissa is its own.
    w->SetDimMarkAbscissa(Request.AbscissaLabel.empty() ? Request.Variables.front()->GetAbscissaName()
                                                        : Request.AbscissaLabel);
  }
  ShowWindow(*w);
  return w;
}

void ExportVariablesToFile(const std::vector<results::TCustomVariable*>& Variables, int FilterIndex,
                           const std::string& FileName) {
  if (Variables.empty()) return;
  // Copies with their values loaded: those of a result file are read now and
  // then written as plain values.
  std::vector<std::unique_ptr<results::TCustomVariable>> copies;
  // Bare pointers for the savers; copies owns the objects. Growing copies moves only the
  // unique_ptrs, so these pointers hold until the function returns.
  std::vector<results::TCustomVariable*> vars;
  for (results::TCustomVariable* v : Variables) {
    auto c = std::make_unique<results::TCustomVariable>();
    c->Assign(*v, -1);
    results::TSingleArray x, y;
    // The values are fetched while the copy still has the file mode of its source; only then is
    // the mode switched off and the arrays put in as its own.
    c->GetValues(x, y);
    c->SetFileMode(false);
    c->XValues = std::move(x);
    c->YValues = std::move(y);
    vars.push_back(c.get());
    copies.push_back(std::move(c));
  }
  // A failing saver ends in an error message here, so the caller is not told that nothing usable
  // was written.
  try {
    switch (FilterIndex) {
      case 1: graphs::SaveVarsToTextFile(FileName, vars, "%", ffGeneral, 8, 4, 0, false); break;
      case 2: graphs::SaveFirstVarValuesBinary(FileName, vars); break;
      case 3: graphs::SaveGraphVarsToSgr(FileName, std::vector<TObject*>(vars.begin(), vars.end()), nullptr); break;
      case 4: graphs::SaveVarsToDxf(FileName, vars); break;
      default: break;
    }
  } catch (const std::exception& E) {
    base::ShowProgramMessage(E.what(), base::mtError, {base::mbOK}, 0, false);
  }
}

std::vector<std::pair<int, std::string>> VariableListSubsystems() {
  std::vector<std::pair<int, std::string>> list;
  // Numbers start at 1 for the main subsystem, hence 2. Entries without a subsystem or Parent are
  // skipped, so the numbers may have gaps: use the stored number, not the list position.
  for (int i = 2; i <= sim::SimSubsystemCount(); ++i)
    if (sim::TSimSubsystem* s = sim::GetSimSubsystem(i); s && s->Parent) list.push_back({i, s->Parent->Name()});
  return list;
}

void InstallVariableWindows() {
  InstallVarListToolWindows();
  results::TVarListWindowHooks& h = results::VarListWindowHooks();
  h.ShowInGraphWindow = [](const std::vector<results::TCustomVariable*>& Variables, const std::string& Abscissa) {
    ShowVariablesInGraphWindow(Variables, Abscissa);
  };
  h.ExportVariables = ExportVariablesToFile;
  h.Subsystems = VariableListSubsystems;
  results::CreateWizardGraphWindow = [](results::TWizardGraphWindowRequest& Request) {
    MakeWizardGraphWindow(Request);
  };
  graphs::InstallGraphVarEditDialog();
  graphs::InstallVarsListOfficeExport();
}

void RemoveVariableWindows() {
  // Empties the whole hook record, not only the three members assigned above.
  results::VarListWindowHooks() = {};
  results::CreateWizardGraphWindow = nullptr;
  graphs::RemoveGraphVarEditDialog();
  graphs::RemoveVarsListOfficeExport();
}

}  // namespace zq::simshell
