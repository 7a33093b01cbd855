/*
 * Connects the variable list with a graph window through the interfaces of the results part. One
 * adapter stands for a single variable, the other for the window, and many of the window's calls
 * go straight on to fWindow. An IGraphVar coming in is turned back into the graph variable by a
 * run-time cast, and a variable going out is handed over as its ListSide. New variables are filled
 * first and then given to the window with AddGraphVar. The functions at the end set and clear the
 * global hooks for the edit dialog.
 */
#include "graphs/variables/VarsListSide.h"

#include "graphs/filter/GraphRes.h"
#include "graphs/office/OfficeExport.h"
#include "graphs/office/VarGraphsOffice.h"
#include "graphs/office/WordExport.h"
#include "graphs/variables/VarGraphs.h"

namespace zq::graphs {

using results::IGraphVar;

// ---- a row's variable ------------------------------------------------------------

TCustomGraphVar* TGraphVarListSide::VarOf(const void* RowData) {
  if (!RowData) return nullptr;
  // The row data must have been stored as an IGraphVar pointer. Converting some other pointer type
  // through void could give a wrong address, which the run-time cast could not detect.
  auto* side = dynamic_cast<const TGraphVarListSide*>(static_cast<const IGraphVar*>(RowData));
  return side ? &side->Var() : nullptr;
}

void TGraphVarListSide::AssignDisplaySettings(IGraphVar& Source) {
  // A source that is not a graph window's variable is ignored.
  if (auto* s = dynamic_cast<TGraphVarListSide*>(&Source)) fVar.AssignDisplaySettings(s->Var());
}

// ---- the window ------------------------------------------------------------------

namespace {

// Gives null for a null Var and for other implementations of the interface, so the callers need no
// check of their own before it.
TCustomGraphVar* VarOfSide(IGraphVar* Var) {
  auto* side = dynamic_cast<TGraphVarListSide*>(Var);
  return side ? &side->Var() : nullptr;
}

}  // namespace

int TVarGraphsListSide::Count() const { return fWindow.Count(); }

IGraphVar* TVarGraphsListSide::GetVars(int Index) { return fWindow.Vars(Index)->ListSide(); }

bool TVarGraphsListSide::Static() const { return fWindow.Static; }

bool TVarGraphsListSide::Destroying() const { return fWindow.Destroying(); }

IGraphVar* TVarGraphsListSide::Abscissa() const {
  // The window knows its abscissa as a curve while the list works with variables, so the owner of
  // the curve is searched for. Null means that there is no abscissa curve or that no variable of
  // the window has it.
  const TGraphCurve* a = fWindow.Abscissa();
  if (!a) return nullptr;
  for (int i = 0; i < fWindow.Count(); ++i)
    if (fWindow.Vars(i)->Curve() == a) return fWindow.Vars(i)->ListSide();
  return nullptr;
}

void TVarGraphsListSide::SetAbscissa(IGraphVar* Value) {
  TCustomGraphVar* v = VarOfSide(Value);
  // Null, or a variable of another kind, removes the abscissa curve.
  fWindow.SetAbscissa(v ? v->Curve() : nullptr);
}

void TVarGraphsListSide::BeginUpdate() { fWindow.BeginUpdate(); }
void TVarGraphsListSide::EndUpdate() { fWindow.EndUpDate(); }
void TVarGraphsListSide::EndUpdateCanvasOnly() { fWindow.EndUpDateCanvasOnly(); }
bool TVarGraphsListSide::IsUpdated() const { return fWindow.GetIsUpdated(); }
void TVarGraphsListSide::SetFullView(bool Value) { fWindow.SetFullView(Value); }
void TVarGraphsListSide::Refresh() { fWindow.Refresh(); }
void TVarGraphsListSide::RefreshGraphs() {
  // The list renamed rows (an edit's OK): they show whole.
  fWindow.FitVarListWidth();
  fWindow.RefreshGraphs();
}
void TVarGraphsListSide::ModifyGraphFieldActionExecute() { fWindow.ShowParameters(&fWindow); }
ui::TAlign TVarGraphsListSide::Align() const { return fWindow.Align(); }
void TVarGraphsListSide::SetAlign(ui::TAlign Value) { fWindow.SetAlign(Value); }
int TVarGraphsListSide::PlotVarsCount() const { return fWindow.PlotVarsCount(); }

std::function<bool(int)> TVarGraphsListSide::CanAnimate() const {
  // An empty function stays empty, so the list can still test whether animation is offered at all.
  // Otherwise the window's function is copied into the result, which therefore does not depend on
  // this object.
  if (!fWindow.CanAnimate) return {};
  // The window answers for all its variables alike.
  return [can = fWindow.CanAnimate](int) { return can(); };
}

void TVarGraphsListSide::Clear() { fWindow.Clear(); }

// Deletes the graph variable behind Var, so its pointers must not be used afterwards. For a null
// or foreign Var the cast gives null, and deleting null does nothing.
void TVarGraphsListSide::DeleteVar(IGraphVar* Var) { delete VarOfSide(Var); }

IGraphVar* TVarGraphsListSide::AddStaticCopy(IGraphVar& Source, const TSingleArray& X, const TSingleArray& Y,
                                             const std::string& AbscissaName) {
  // The copy takes its settings from the source and its points from X and Y. A source that is no
  // graph variable cannot be copied and gives null.
  TCustomGraphVar* source = VarOfSide(&Source);
  if (!source) return nullptr;
  auto* copy = new TCustomGraphVar;
  copy->Assign(*source, -1);
  copy->SetStatic(true);
  copy->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
  // Assign may have brought the source's points along; they have to go before the new ones are
  // added, or both sets would end up in the curve.
  copy->ClearArrays();
  copy->AddValuesFromArray(X, Y);
  copy->Curve()->SetNewPointsWasAdded(false);
  fWindow.AddGraphVar(copy, true);
  // The handler is optional, and it is called after the variable has joined the window.
  if (copy->fChangeAbscissaName) copy->fChangeAbscissaName(copy->Data(), AbscissaName);
  return copy->ListSide();
}

void TVarGraphsListSide::SetSomethingChanged() { fWindow.SomethingChanged = true; }

std::string TVarGraphsListSide::CommentPrefix() const {
  // An empty prefix in the window means the default, a percent sign.
  return fWindow.CommentPrefix.empty() ? std::string("%") : fWindow.CommentPrefix;
}

bool TVarGraphsListSide::ExportToWord(const std::vector<IGraphVar*>& Vars) {
  std::vector<TCustomGraphVar*> vars;
  for (IGraphVar* v : Vars)
    if (TCustomGraphVar* g = VarOfSide(v)) vars.push_back(g);
  const TZQChartArray charts = ChartArrayOfVars(vars, GetXLSOptions());
  // Without charts there is nothing to export, and the titles below are read from the first one,
  // so this test must come before them.
  if (charts.empty()) return false;
  ExportChartArrayToWord(charts, fWindow.GraphCaption(), charts[0].TitleX, charts[0].TitleY);
  return true;
}

std::string TVarGraphsListSide::GraphCaption() const { return fWindow.GraphCaption(); }
bool TVarGraphsListSide::UseFilter() const { return fWindow.UseFilter; }
double TVarGraphsListSide::Filter_Min() const { return fWindow.Filter_Min; }
double TVarGraphsListSide::Filter_Max() const { return fWindow.Filter_Max; }

bool TVarGraphsListSide::SaveVars(int FilterIndex, const std::vector<IGraphVar*>& Vars, const std::string& FileName) {
  // The save dialog's filters 1 text, 2 raw values, 3 result description,
  // 6 DXF; the savers count DXF as their fourth.
  const int saver = FilterIndex == 6 ? 4 : FilterIndex;
  // Filter 6 has become 4 by now, while 5 stays 5 and is refused without anything being written.
  if (saver < 1 || saver > 4) return false;
  std::vector<TCustomGraphVar*> vars;
  for (IGraphVar* v : Vars)
    if (TCustomGraphVar* g = VarOfSide(v)) vars.push_back(g);
  // The true that follows says that a saver was called for the filter, not that the file was
  // written successfully.
  SaveGraphVarsByFilter(fWindow, saver, vars, FileName);
  return true;
}

std::string TVarGraphsListSide::GraphResString(int N) const { return graphs::GraphResString(N); }

void TVarGraphsListSide::AddVariable(results::TStaticGraphVar Variable) {
  auto* v = new TCustomGraphVar;
  v->SetName(Variable.Name);
  v->SetComment(Variable.Comment);
  v->SetStatic(true);
  v->AddValuesFromArray(Variable.X, Variable.Y);
  // Without GraphTarget the variable keeps the drop targets it was created with.
  if (Variable.GraphTarget) v->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
  fWindow.AddGraphVar(v, true);
}

void TVarGraphsListSide::SetLogarithmicEnabled() { fWindow.LogarithmicEnabled = true; }

// ---- the edit dialog -------------------------------------------------------------

bool EditGraphVar(TCustomGraphVar& Var, bool DrillingMode) {
  results::TVarEditForm form(nullptr);
  form.SetDrillingMode(DrillingMode);
  // The dialog reaches the variable through this adapter. It lives on the stack, which suffices
  // because ShowModal returns before the function ends; the result is true just for OK.
  TEditedGraphVar edited(Var);
  form.SetGraphVar(&edited);
  return form.ShowModal() == ui::mrOk;
}

// Sets the hooks through which other code asks for the edit dialog, so it has to run before the
// first edit. The question's text is looked up at each call and not stored here.
void InstallGraphVarEditDialog() {
  GraphVarEditRequest = EditGraphVar;
  results::GraphWhiteColourQuestion = [] { return GraphResString(538); };
}

// Clears both hooks set by InstallGraphVarEditDialog, so that no later request reaches these
// functions.
void RemoveGraphVarEditDialog() {
  GraphVarEditRequest = nullptr;
  results::GraphWhiteColourQuestion = nullptr;
}

}  // namespace zq::graphs
