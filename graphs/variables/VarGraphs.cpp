/*
 * Plots graph variables as curves and keeps the list of their rows in step with them. Variables
 * enter through AddGraphVar, which stores the pointer in fVars, makes a row and hands the curves
 * to the base window. A run then feeds them through RaiseAddPoints, which draws just the new
 * segments unless two-dimensional plots call for a whole drawing. Variables call back into the
 * window to move, leave fVars or change their row. BeginUpdate and its closing calls share
 * fUpdateCount and must be paired, so that nested changes end in one redraw.
 */
#include "graphs/variables/VarGraphs.h"

#include <algorithm>

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include "graphs/base/GraphImages.h"
#include "graphs/base/GraphUtils.h"
#include "graphs/office/VarGraphsOffice.h"
#include "graphs/variables/VarsListSide.h"
#include "platform/ui/EventConnections.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {

using namespace ui;

namespace {

// Equal when the Latin letters A to Z are compared without case and every
// other byte exactly.
bool SameLatinText(const std::string& A, const std::string& B) {
  // Folding keeps the length, so texts of different sizes cannot match; the test also keeps B[i]
  // in range below.
  if (A.size() != B.size()) return false;
  // 'q' becomes 'Q', while bytes outside a to z pass unchanged, so the bytes of non-Latin letters
  // must match exactly.
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < A.size(); ++i)
    if (fold(A[i]) != fold(B[i])) return false;
  return true;
}

// Every occurrence of Part in S removed.
void RemoveAll(std::string& S, const std::string& Part) {
  // An empty Part would be found at the same place again and again with nothing erased, and the
  // loop below would not end.
  if (Part.empty()) return;
  // The search goes on at p, not behind it, because the erase has moved the following text down to
  // p: "abab" without "ab" becomes "ab", then empty.
  for (size_t p = S.find(Part); p != std::string::npos; p = S.find(Part, p)) S.erase(p, Part.size());
}

// The texts between a '[' and the next ']', in order.
std::vector<std::string> BracketedParts(const std::string& S) {
  // "x[1]_[kg]" gives "1" and "kg". The search goes on right after the '[', so an inner bracket
  // counts as well: "[a[b]" gives "a[b" and "b".
  std::vector<std::string> parts;
  for (size_t a = S.find('['); a != std::string::npos; a = S.find('[', a + 1)) {
    const size_t b = S.find(']', a + 1);
    // With no ']' after this '[' there is none after a later one either, so the scan can stop.
    if (b == std::string::npos) break;
    parts.push_back(S.substr(a + 1, b - a - 1));
  }
  return parts;
}

}  // namespace

// The order of creation matters: the panel and splitter must exist before SetAlign places them,
// and the list side must exist before the list form, which receives a plain pointer to it.
TZQVarGraphs::TZQVarGraphs(TComponent* Owner) : TZQCurvesGraphs(Owner) {
  fVars.clear();
  fDrawListVars = true;
  SetClientSize(779, 469);
  PanelList = new TPanel(this);
  PanelList->SetParent(this);
  PanelList->SetBevelOuter(bvNone);
  PanelList->SetWidth(kDefaultListWidth);
  PanelList->HelpContext = 2200;
  SplitterBasic = new TSplitter(this);
  SplitterBasic->SetParent(this);
  SplitterBasic->SetWidth(4);
  SplitterBasic->MinSize = 20;
  // The list of variables: the variables list form, its main panel moved
  // into PanelList. Its check marks show and hide the variables, its
  // selection selects them, its popup menu holds the list's commands.
  fListSide = std::make_unique<TVarGraphsListSide>(*this);
  VarsList = new results::TVarsListForm(this, fListSide.get());
  VarsList->PanelMain->SetParent(PanelList);
  VarsList->PanelMain->SetAlign(alClient);
  // A shortcut to the form's own view, not a second control; it is valid just as long as VarsList
  // is.
  ListViewVars = VarsList->ListViewVars;
  ListViewVars->ReadOnly = true;
  ListViewVars->SmallImages = dmGraph().ilGraphWindowColorsList;
  PanelList->HelpContext = 2200;
  PaintBox->HelpContext = 2200;
  HelpContext = 2200;
  SetAlign(alLeft);
  fLegend = std::make_unique<TZQGraphLegend>(this);
  // The width is read when the callback runs, so a later SetSelectedWidth takes effect without
  // setting the callback again.
  fOnGetSelectedCurveWidth = [this](int& aWidth) { aWidth = fSelectedWidth; };
  CreateCommands();
}

TZQVarGraphs::~TZQVarGraphs() {
  // Set before anything is freed: Refresh, RefreshCanvasOnly and Pump return at once from here on,
  // so variables calling back while they are deleted start no redraw and no message handling.
  fDestroying = true;
  ++fUpdateCount;
  fVarsDestroying = true;
  ListViewVars->BeginUpdate();
  while (!fVars.empty()) {
    TCustomGraphVar* v = fVars.back();
    delete v;  // leaves the list
    // A variable normally takes itself out of fVars while being deleted. If it is still the last
    // entry it is dropped here, otherwise the next turn would delete it a second time.
    if (!fVars.empty() && fVars.back() == v) fVars.pop_back();
  }
  ListViewVars->EndUpdate();
  // The list goes before the window side it talks to.
  delete VarsList;
  // DeleteListItem tests this pointer, so a call arriving after the form is gone does nothing.
  VarsList = nullptr;
  ListViewVars = nullptr;
  fListSide.reset();
  fLegend.reset();
  fLoadFileHandlers.clear();
  // The handler runs when the variables, the list and the legend are already gone; it may use the
  // window as an identity but must not reach for its rows or variables.
  if (OnDestroyVarGrWin) OnDestroyVarGrWin(this);
}

TCustomGraphVar* TZQVarGraphs::ItemVar(const TListItem* Item) {
  // Data holds the variable's list side, not the variable itself, so it has to be converted back
  // and must not be cast directly.
  return Item ? TGraphVarListSide::VarOf(Item->Data) : nullptr;
}

void TZQVarGraphs::SetOnVariableShow(TNotifyEvent Value) {
  // The copy must come first, since the next line moves Value away.
  fOnVariableShow = Value;
  VarsList->OnVariableShow = std::move(Value);
}

void TZQVarGraphs::Pump() {
  // Handlers of waiting messages run inside this call, so a caller must expect the window's state
  // to have changed when it returns.
  if (!fDestroying) Application().ProcessMessages();
}

// ---- the run's main road -----------------------------------------------------------

void TZQVarGraphs::RaiseAddPoints(bool aForced) {
  // Read before the points are added: the flag may be cleared further down only if nothing was
  // waiting before this step, otherwise a full drawing would be lost.
  const bool pending = SomethingChanged;
  // The loop runs over a copy so that its iterators stay valid if fVars changes while a variable
  // takes its point.
  for (TCustomGraphVar* v : std::vector<TCustomGraphVar*>(fVars)) {
    if (aForced)
      v->ForcedRaiseAddPoint();
    else
      v->RaiseAddPoint();
  }
  if (PlotVarsCount() <= 0) {
    // During an update the points are taken but not drawn, and this return also skips the video
    // frame.
    if (GetIsUpdated()) return;
    // The newest segments go into the picture and are copied to the screen:
    // the next paint shows them without a drawing pass of its own.
    fSegmentsIntoBuffer = true;
    // While the flag is set, GetDrawCanvas hands out the buffer's canvas in place of the base
    // window's.
    AddPoints2Curves();
    fSegmentsIntoBuffer = false;
    if (!pending) {
      SomethingChanged = false;
      // Just the plot field is copied from the buffer to the screen image; what lies around it
      // stays as it was.
      const TRect field = GetFieldRect();
      ScreenImage().Canvas().CopyRect(field, *GetBufferCanvas(), field);
    }
    // A change still pending (a resize) is drawn whole by the paint.
    PaintBox->Invalidate();
  } else {
    // The base version is named on purpose: the override in this class would also refill the list
    // and reset its check boxes at each step.
    TZQCustomGraphs::Refresh();
  }
  // The step's picture for a recording under way.
  AddOneMoreFrameToVideoFile();
}

TCanvas* TZQVarGraphs::GetDrawCanvas() {
  return fSegmentsIntoBuffer ? GetBufferCanvas() : TZQCurvesGraphs::GetDrawCanvas();
}

void TZQVarGraphs::RefreshGraphs() {
  // A widened axis during a step is drawn whole onto the screen.
  const bool segments = fSegmentsIntoBuffer;
  // The flag is put aside for the full drawing and then restored, so that segments still to come
  // in the same step go into the buffer again.
  fSegmentsIntoBuffer = false;
  TZQCurvesGraphs::RefreshGraphs();
  fSegmentsIntoBuffer = segments;
}

void TZQVarGraphs::Update2DPlots(bool aForced) {
  if (PlotVarsCount() == 0) return;
  for (TCustomGraphVar* v : std::vector<TCustomGraphVar*>(fVars)) {
    // Variables without a two-dimensional plot are passed over; feeding them here would add points
    // to their curves outside the run's own steps.
    if (v->GetPlotVarCount() <= 0) continue;
    if (aForced)
      v->ForcedRaiseAddPoint();
    else
      v->RaiseAddPoint();
  }
  TZQCustomGraphs::Refresh();
}

void TZQVarGraphs::ClearVars(bool StaticIncluded) {
  // Two different marks count here: a curve of style csStatic is emptied just with StaticIncluded,
  // and a static window protects its other curves too. With Static set and StaticIncluded false,
  // nothing is emptied and the call merely redraws.
  for (TCustomGraphVar* v : fVars) {
    if (v->GetCurveStyle() == csStatic) {
      if (StaticIncluded) v->ClearArrays();
    } else if (!Static || StaticIncluded) {
      // A two-dimensional plot that updates its arrays itself is not emptied: it gets a further
      // pair of arrays, and its stored results are cleared if it has a keeper.
      if (v->GetPlotVarCount() > 0 && v->GetAutoUpdateArray()) {
        v->AddXArrayYArray();
        if (v->ResultsKeeper()) v->ResultsKeeper()->Clear();
      } else {
        v->ClearArrays();
      }
    }
  }
  Refresh();
}

void TZQVarGraphs::Clear() {
  BeginUpdate();
  fVarsDestroying = true;
  // The rows go before the variables because their Data points to the variables' list sides. The
  // select handler is detached meanwhile, so that emptying the list does not change the selection
  // of variables.
  VarsList->SelectItemDetached = true;
  ListViewVars->ClearItems();
  VarsList->SelectItemDetached = false;
  fVarsDestroying = false;
  Pump();
  while (!fVars.empty()) {
    TCustomGraphVar* v = fVars.back();
    delete v;
    if (!fVars.empty() && fVars.back() == v) fVars.pop_back();
  }
  // The abscissa may have been the curve of a variable just freed, so it is reset; a listener to
  // OnChangeAbscissa is told "t".
  SetAbscissa(nullptr);
  EndUpDate();
}

void TZQVarGraphs::ClearEx(bool StaticIncluded) {
  // Deleting a variable shortens fVars, so the walk goes from the end, where a removal does not
  // shift the entries still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    TCustomGraphVar* v = fVars[size_t(i)];
    if (v->Static() && !StaticIncluded) continue;
    // A variable without a row stays, for instance one added by AddGraphVar_, which makes no row
    // itself.
    if (!ItemOf(v)) continue;
    delete v;
  }
  Refresh();
}

void TZQVarGraphs::ActionsOnStartSimulation() {
  bool called = false;
  // The size is read anew on each turn, so a handler may append variables. However many handlers
  // ran, there is a single redraw after the loop.
  for (size_t i = 0; i < fVars.size(); ++i)
    if (fVars[i]->fOnSimulationStart) {
      fVars[i]->fOnSimulationStart();
      called = true;
    }
  if (called) Refresh();
}

// ---- variables ---------------------------------------------------------------------

TListItem* TZQVarGraphs::AddListItem(TCustomGraphVar* Var) {
  VarsList->AddVariableRow(Var->ListSide());
  // The new row is looked up by its list side; the result is null if the form made no row, and
  // callers get that null.
  TListItem* item = ItemOf(Var);
  if (item) item->SetImageIndex(StdColorToImageIndex(Var->Color()));
  FitVarListWidth();
  return item;
}

void TZQVarGraphs::FitVarListWidth() {
  QTreeWidget* t = ListViewVars->Tree();
  // The names are never cut to an ellipsis: the column is as wide as its
  // widest line (the list scrolls sideways where it is narrower).
  t->resizeColumnToContents(0);
  // The list widens for its names, up to a third of the window; a person
  // may drag it narrower again. (The column itself may be stretched to the
  // list's width: its contents' own measure counts.)
  int lines = t->header()->sectionSizeHint(0);
  for (int r = 0; r < t->topLevelItemCount(); ++r)
    lines = std::max(lines, t->sizeHintForIndex(t->model()->index(r, 0)).width());
  // Room for the scroll bar is kept even while none is shown. With lines of 180, a frame of 1 and
  // a bar of 16, need is 180 + 2 + 16 + 2 = 200.
  const int need = lines + 2 * t->frameWidth() +
                   t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t) + 2;
  const int room = std::max(kDefaultListWidth, ClientWidth() / 3);
  const bool beside = PanelList->Align() == alLeft || PanelList->Align() == alRight;
  // This can only widen the panel. In a client width of 779 room is 259, so a panel of 124 grows
  // to 200 for a need of 200, and to 259 for a need of 320. A list above or below the plot is left
  // alone.
  if (beside && need > PanelList->Width() && PanelList->Width() < room) PanelList->SetWidth(std::min(need, room));
}

int TZQVarGraphs::AddGraphVar(TCustomGraphVar* GraphVar, bool UseDefaultColorAssignment) {
  if (!GraphVar) return -1;
  // Pump below lets waiting messages run, a request to close among them; closing is blocked until
  // the variable is fully added, then the former value returns.
  const bool canClose = CanClose;
  CanClose = false;
  // A two-dimensional plot that does not update its arrays itself starts with an empty curve.
  if (GraphVar->GetPlotVarCount() > 0 && !GraphVar->GetAutoUpdateArray()) GraphVar->Curve()->SetArrayLength(0);
  fVars.push_back(GraphVar);
  const int index = int(fVars.size()) - 1;
  // The variable is already in fVars here, so VarIndex finds it if the variable asks its new
  // window.
  GraphVar->SetWindow(this);
  if (!GraphVar->VarOwner() && (PanelList->Visible() || !fDrawListVars)) {
    if (fDrawListVars) AddListItem(GraphVar);
    if (UseDefaultColorAssignment) {
      // The colour follows that of the nearest earlier variable without an owner; owned ones are
      // skipped. If there is none, the variable's own colour is the reference, so even the first
      // variable is given the next colour.
      TColor reference = GraphVar->Color();
      for (int i = index - 1; i >= 0; --i)
        if (!fVars[size_t(i)]->VarOwner()) {
          reference = fVars[size_t(i)]->Color();
          break;
        }
      GraphVar->SetColor(NextStdColor(reference));
    }
  }
  GraphVar->GetValues(GraphVar->XValues, GraphVar->YValues);
  GraphVar->ApplyPlotOutputSettings();
  AddGraphVarCurves(GraphVar, false);
  TZQCurvesGraphs::RefreshGraphs();
  Pump();
  CanClose = canClose;
  return index;
}

int TZQVarGraphs::AddGraphVar_(TCustomGraphVar* GraphVar, bool UseDefaultColorAssignment) {
  if (!GraphVar) return -1;
  // Unlike AddGraphVar, this makes no row, leaves CanClose alone and adds the curves of the direct
  // sub-variables, not of deeper levels.
  AddCurve(GraphVar->Curve());
  for (int i = 0; i < GraphVar->SubVarCount(); ++i) AddCurve(GraphVar->GetSubVar(i)->Curve());
  fVars.push_back(GraphVar);
  const int index = int(fVars.size()) - 1;
  GraphVar->SetWindow(this);
  if (UseDefaultColorAssignment && index > 0 && PanelList->Visible())
    GraphVar->SetColor(NextStdColor(fVars[size_t(index - 1)]->Color()));
  GraphVar->GetValues(GraphVar->XValues, GraphVar->YValues);
  TZQCurvesGraphs::RefreshGraphs();
  Pump();
  return index;
}

TCustomGraphVar* TZQVarGraphs::CreateGraphVar(const TSingleArray& aX, const TSingleArray& aY,
                                              const std::string& aCaption, TColor aColor,
                                              bool UseDefaultColorAssignment, bool aMarkedLine, int aMarkerIndex) {
  auto* v = new TCustomGraphVar;
  v->SetColor(aColor);
  v->SetCaption(aCaption);
  v->AddValuesFromArray(aX, aY);
  v->SetMarkedLine(aMarkedLine);
  v->SetMarkerIndex(aMarkerIndex);
  // Colour, caption and values must be set before this call, which reads them. With default
  // colours aColor is replaced, and serves as the reference only when no earlier top-level
  // variable exists.
  AddGraphVar(v, UseDefaultColorAssignment);
  return v;
}

void TZQVarGraphs::AddGraphVarCurves(TCustomGraphVar* aGraphVar, bool aSubVarsOnly) {
  if (!aGraphVar) return;
  if (!aSubVarsOnly) AddCurve(aGraphVar->Curve());
  // aSubVarsOnly leaves out just the outermost curve; the recursion passes false, so the curves of
  // sub-variables are added at every depth.
  for (int i = 0; i < aGraphVar->SubVarCount(); ++i) AddGraphVarCurves(aGraphVar->GetSubVar(i), false);
}

bool TZQVarGraphs::AddPointByIndex(int Index, double X, double Y) {
  if (Index < 0 || Index >= Count()) return false;
  // The point goes straight to the curve and no redraw is requested here; that is left to the
  // caller.
  fVars[size_t(Index)]->Curve()->AddPoint(X, Y);
  return true;
}

int TZQVarGraphs::PlotVarsCount() const {
  int n = 0;
  for (TCustomGraphVar* v : fVars) n += v->GetPlotVarCount();
  return n;
}

TCustomGraphVar* TZQVarGraphs::GetGraphVarByCaption(const std::string& ACaption) const {
  // Captions need not be unique: the first match in the order of fVars wins.
  for (TCustomGraphVar* v : fVars)
    if (SameLatinText(v->Caption(), ACaption)) return v;
  return nullptr;
}

TCustomGraphVar* TZQVarGraphs::GetGraphVarByTag(int ATag) const {
  for (TCustomGraphVar* v : fVars)
    if (v->Tag == ATag) return v;
  return nullptr;
}

void TZQVarGraphs::GetXYArrayForVariable(TCustomGraphVar* aGraphVar, PSingleArray& aXArray,
                                         PSingleArray& aYArray) const {
  // The caller gets pointers into living arrays, not copies, so they hold only while the variable,
  // or the abscissa curve, exists.
  aYArray = &aGraphVar->YValues;
  // With an abscissa set, the horizontal values are that curve's Y values, so one variable is
  // plotted against another. A variable in file mode keeps its own X values.
  if (aGraphVar->GetFileMode() || !Abscissa())
    aXArray = &aGraphVar->XValues;
  else
    aXArray = Abscissa()->YArrayPtr();
}

void TZQVarGraphs::SetCaptionFromCommonVarCaptions() {
  if (fVars.empty()) return;
  if (fVars.size() == 1) {
    SetCaption(fVars[0]->GetName());
    return;
  }
  // With the caption "Run" and the names "x_[A][B]" and "y_[A][C]", the common part is "A": the
  // caption becomes "Run - [A] " and the names become "x[B]" and "y[C]".
  std::vector<std::string> common;
  for (const std::string& part : BracketedParts(fVars[0]->GetName())) {
    bool everywhere = true;
    for (size_t i = 1; i < fVars.size() && everywhere; ++i) {
      const auto others = BracketedParts(fVars[i]->GetName());
      everywhere = std::find(others.begin(), others.end(), part) != others.end();
    }
    if (everywhere) common.push_back(part);
  }
  if (common.empty()) return;
  std::string title = Caption() + " - ";
  for (const std::string& part : common) title += "[" + part + "] ";
  SetCaption(title);
  for (TCustomGraphVar* v : fVars) {
    std::string name = v->GetName();
    for (const std::string& part : common) {
      // The form with the underscore must go first; removing "[A]" first would leave a stray "_"
      // in the name.
      RemoveAll(name, "_[" + part + "]");
      RemoveAll(name, "[" + part + "]");
    }
    v->SetName(name);
  }
}

TObject* TZQVarGraphs::Selected() const {
  for (TCustomGraphVar* v : fVars)
    if (v->Selected()) return v;
  return nullptr;
}

void TZQVarGraphs::SetSelected(TObject* Value) {
  // Rows are selected without deselecting others, and a variable that has no row cannot be
  // selected this way.
  for (int i = 0; i < ListViewVars->ItemCount(); ++i)
    if (ItemVar(ListViewVars->Items(i)) == Value) ListViewVars->Items(i)->SetSelected(true);
}

// ---- updates -----------------------------------------------------------------------

void TZQVarGraphs::BeginUpdate() {
  // The caption is taken at the outermost level only. FillVarList makes new rows, so the selection
  // is carried over by caption, not by item; an empty caption means nothing is selected again.
  if (fUpdateCount == 0) {
    TListItem* sel = ListViewVars->Selected();
    fUpdateCaption = sel ? sel->Caption() : std::string();
  }
  ++fUpdateCount;
}

void TZQVarGraphs::EndUpDate() {
  if (--fUpdateCount <= 0) {
    // A closing call without a matching BeginUpdate would take the count below zero; it is set
    // back so that the next pair works normally.
    fUpdateCount = 0;
    if (Enabled()) Refresh();
  }
}

void TZQVarGraphs::EndUpDateCanvasOnly() {
  if (--fUpdateCount <= 0) {
    fUpdateCount = 0;
    RefreshCanvasOnly(false);
  }
}

void TZQVarGraphs::EndUpdateQuietly() {
  // Closes a level without drawing, even when it was the last; the caller has to see to the
  // redraw.
  if (fUpdateCount > 0) --fUpdateCount;
}

void TZQVarGraphs::ForceUpDate() {
  // Drops all open levels at once: EndUpDate takes the count to -1, resets it to 0 and refreshes
  // if the window is enabled.
  fUpdateCount = 0;
  EndUpDate();
}

void TZQVarGraphs::Refresh() {
  if (GetIsUpdated() || !Enabled() || fDestroying) return;
  // FillVarList does its work just for a list shown separately; otherwise the rows have followed
  // each change already.
  if (fDrawListVars) FillVarList();
  VarsList->ForcedListViewUpdate = true;
  ListViewVars->Checkboxes = false;
  ListViewVars->Checkboxes = true;
  VarsList->ForcedListViewUpdate = false;
  TZQCustomGraphs::Refresh();
}

void TZQVarGraphs::RefreshCanvasOnly(bool RefreshNodeTexts) {
  if (GetIsUpdated() || fDestroying) return;
  bool renamed = false;
  // Row i is compared with variable i, so this relies on the rows standing in the same order as
  // fVars.
  if (RefreshNodeTexts)
    for (int i = 0; i < ListViewVars->ItemCount() && i < Count(); ++i)
      if (ListViewVars->Items(i)->Caption() != fVars[size_t(i)]->Caption()) {
        ListViewVars->Items(i)->SetCaption(fVars[size_t(i)]->Caption());
        renamed = true;
      }
  if (renamed) FitVarListWidth();
  TZQCustomGraphs::Refresh();
}

// ---- the list panel ----------------------------------------------------------------

void TZQVarGraphs::SetAlign(TAlign Value) {
  // Other alignments are ignored and the previous one stays in force.
  if (Value != alTop && Value != alBottom && Value != alLeft && Value != alRight) return;
  fAlign = Value;
  PanelList->SetAlign(Value);
  SplitterBasic->SetAlign(Value);
  // The splitter is set one pixel past the panel so that it lies between list and plot: with the
  // default width of 124 its left edge goes to 125.
  if (Value == alTop) SplitterBasic->SetTop(PanelList->Height() + 1);
  if (Value == alLeft) SplitterBasic->SetLeft(PanelList->Width() + 1);
  if (Value == alTop || Value == alBottom)
    SplitterBasic->SetHeight(4);
  else
    SplitterBasic->SetWidth(4);
}

int TZQVarGraphs::ContainerSize() const {
  // The size is the one across the docked edge, a height at top or bottom and a width at the
  // sides, so a stored value has a meaning only together with the alignment.
  switch (PanelList->Align()) {
    case alTop:
    case alBottom:
      return PanelList->Height();
    case alLeft:
    case alRight:
      return PanelList->Width();
    default:
      return 0;
  }
}

void TZQVarGraphs::SetContainerSize(int Value) {
  switch (PanelList->Align()) {
    case alTop:
    case alBottom:
      PanelList->SetHeight(Value);
      break;
    case alLeft:
    case alRight:
      PanelList->SetWidth(Value);
      break;
    default:
      break;
  }
}

void TZQVarGraphs::SetDrawListVars(bool Value) {
  // With false, AddGraphVar makes no rows but still assigns default colours, and Refresh no longer
  // refills the list.
  fDrawListVars = Value;
  PanelList->SetVisible(Value);
  SplitterBasic->SetVisible(Value);
}

TListItem* TZQVarGraphs::ItemOf(const TCustomGraphVar* Var) const {
  // A row belongs to a variable when its Data is that variable's list side. Var must not be null,
  // and callers must be ready for a null result.
  for (int i = 0; i < ListViewVars->ItemCount(); ++i)
    if (ListViewVars->Items(i)->Data == Var->ListSide()) return ListViewVars->Items(i);
  return nullptr;
}

void TZQVarGraphs::FillVarList() {
  if (GetIsUpdated() || !ListShownSeparately) return;
  VarsList->ForcedListViewUpdate = true;
  ListViewVars->BeginUpdate();
  // The rebuild neither deselects nor selects variables: the select-item
  // handler is detached for all of it (a deselection seen here would leave
  // the reselected item's variable unselected).
  VarsList->SelectItemDetached = true;
  for (int i = 0; i < ListViewVars->ItemCount(); ++i) ListViewVars->Items(i)->SetSelected(false);
  ListViewVars->ClearItems();
  for (TCustomGraphVar* v : fVars) {
    // Variables owned by another variable get no row of their own.
    if (v->VarOwner()) continue;
    VarsList->AddVariableRow(v->ListSide());
    if (TListItem* item = ItemOf(v)) {
      item->SetImageIndex(StdColorToImageIndex(v->Color()));
      // The row shows the variable's selection without selecting anew.
      item->SetSelected(false);
    }
  }
  // The remembered caption is selected again.
  for (int i = 0; i < ListViewVars->ItemCount() && !fUpdateCaption.empty(); ++i)
    if (ListViewVars->Items(i)->Caption() == fUpdateCaption) {
      // Of several rows with the same caption the first is selected. The handler is still
      // detached, so the variable's own selection is not touched.
      ListViewVars->Items(i)->SetSelected(true);
      break;
    }
  VarsList->SelectItemDetached = false;
  ListViewVars->EndUpdate();
  FitVarListWidth();
  VarsList->ForcedListViewUpdate = false;
}

void TZQVarGraphs::SaveCheckedState() {
  // The marks are stored by row position, so SetCheckedState restores them correctly only if the
  // rows keep their order; rows beyond the saved number keep their marks.
  fCheckedState.clear();
  for (int i = 0; i < ListViewVars->ItemCount(); ++i) fCheckedState.push_back(ListViewVars->Items(i)->Checked());
}

void TZQVarGraphs::SetCheckedState() {
  for (int i = 0; i < ListViewVars->ItemCount() && size_t(i) < fCheckedState.size(); ++i)
    ListViewVars->Items(i)->SetChecked(fCheckedState[size_t(i)]);
}

void TZQVarGraphs::SetBottomSelected() {
  const int n = ListViewVars->ItemCount();
  if (n >= 2) ListViewVars->Tree()->scrollToItem(ListViewVars->Items(n - 1)->QtItem());
}

void TZQVarGraphs::AddLoadFileHandler(const std::string& aLoadDialogFilterName, const std::string& aLoadDialogFilter,
                                      TLoadFileHandler aLoadFileHandler) {
  // The loader is kept twice: as a record for readers of LoadFileHandlers and as a wrapper for the
  // list's load command. The wrapper captures its own copy of the function and passes this window
  // as the sender.
  auto r = std::make_unique<TLoadFileHandlerRecord>();
  r->Init(aLoadDialogFilterName, aLoadDialogFilter, std::move(aLoadFileHandler));
  // The list's load command offers the loader after its own six kinds of
  // file and hands it the window.
  fListSide->LoadFileHandlers.push_back(
      {aLoadDialogFilterName, aLoadDialogFilter,
       [this, load = r->LoadFileHandler](results::IVarGraphWindow&, const std::string& File) {
         if (load) load(this, File);
       }});
  // Must come last, since the record is still read above and r is empty after the move.
  fLoadFileHandlers.push_back(std::move(r));
}

// ---- other properties --------------------------------------------------------------

void TZQVarGraphs::SetGraphsWidth(int Value) {
  fGraphsWidth = Value;
  // Selected variables keep their width, which SetSelectedWidth governs.
  for (TCustomGraphVar* v : fVars)
    if (!v->Selected()) v->SetWidth(Value);
  // The same flag that RaiseAddPoints reads as a pending change; it marks the picture as out of
  // date before the redraw.
  SomethingChanged = true;
  TZQCurvesGraphs::RefreshGraphs();
}

void TZQVarGraphs::SetSelectedWidth(int Value) {
  fSelectedWidth = Value;
  for (TCustomGraphVar* v : fVars)
    if (v->Selected()) v->SetWidth(Value);
  SomethingChanged = true;
  TZQCurvesGraphs::RefreshGraphs();
}

void TZQVarGraphs::SetAbscissa(TGraphCurve* Value) {
  if (OnChangeAbscissa) {
    // The name stays "t" when Value is null or is not the curve of a variable in fVars.
    std::string name = "t";
    for (TCustomGraphVar* v : fVars)
      if (Value && v->Curve() == Value) name = v->GetName();
    // The listener is called before the base class takes the new curve, so Abscissa() still gives
    // the old one inside the handler.
    OnChangeAbscissa(this, name);
  }
  TZQCurvesGraphs::SetAbscissa(Value);
}

// ---- drawing hooks -----------------------------------------------------------------

void TZQVarGraphs::DrawCurves(TCanvas* Canvas) {
  TZQCurvesGraphs::DrawCurves(Canvas);
  // The marks follow the curves because a drawing may have changed the scale by which they are
  // placed.
  UpdateRangeMarks();
}

void TZQVarGraphs::DrawOverlay(TCanvas* DestCanvas) {
  if (GetIsUpdated()) return;
  if (DisplayLegend && fLegend) fLegend->Draw(DestCanvas);
}

// ---- the window side its variables call --------------------------------------------

int TZQVarGraphs::VarIndex(const TCustomGraphVar* Var) const {
  for (size_t i = 0; i < fVars.size(); ++i)
    if (fVars[i] == Var) return int(i);
  return -1;
}

void TZQVarGraphs::MoveVar(TCustomGraphVar* Var, int Index) {
  const int from = VarIndex(Var);
  if (from < 0) return;
  fVars.erase(fVars.begin() + from);
  // The index counts in the list without Var, and the clamp uses that shorter size: in A, B, C, D
  // moving A to 2 gives B, C, A, D, and an index of 9 puts it last. The rows are not moved here.
  fVars.insert(fVars.begin() + std::clamp(Index, 0, int(fVars.size())), Var);
}

void TZQVarGraphs::RemoveVar(TCustomGraphVar* Var) {
  // Only the pointer is taken out; the variable is not freed. A variable that is not in the list
  // is ignored, so a second call does no harm.
  const int i = VarIndex(Var);
  if (i >= 0) fVars.erase(fVars.begin() + i);
}

void TZQVarGraphs::SetListItemChecked(TCustomGraphVar* Var, bool Checked) {
  // A mark that already has the wanted state is left alone, so the list is touched just for a real
  // change.
  if (TListItem* it = ItemOf(Var); it && it->Checked() != Checked) {
    VarsList->ForcedListViewUpdate = true;
    it->SetChecked(Checked);
    VarsList->ForcedListViewUpdate = false;
  }
}

void TZQVarGraphs::SetListItemCaption(TCustomGraphVar* Var, const std::string& Caption) {
  if (TListItem* it = ItemOf(Var)) {
    it->SetCaption(Caption);
    // A longer name may need a wider column, so the width is measured again.
    FitVarListWidth();
  }
}

void TZQVarGraphs::SetListItemImage(TCustomGraphVar* Var, int ImageIndex) {
  if (TListItem* it = ItemOf(Var)) it->SetImageIndex(ImageIndex);
}

void TZQVarGraphs::DeleteListItem(TCustomGraphVar* Var) {
  // The form may already be deleted while the window is being destroyed.
  if (!VarsList) return;
  VarsList->ForcedListViewUpdate = true;
  VarsList->RemoveVariableRow(Var->ListSide());
  VarsList->ForcedListViewUpdate = false;
}

void TZQVarGraphs::RepaintList() { ListViewVars->Invalidate(); }

}  // namespace zq::graphs
