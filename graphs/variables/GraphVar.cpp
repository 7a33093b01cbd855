/*
 * Connects a simulation variable to the curve that draws it in a graph window. RaiseAddPoint
 * brings in new data, either as single points added to the curve or as whole arrays stored in
 * XValues and YValues, which the curve is given by pointer. In histogram mode an array becomes a
 * set of sub-variables, one two-point bar per element, and kept records and functionals are shown
 * as further sub-variables. A parent owns its sub-variables and passes its look, visibility and
 * window on to them. The rest copies a variable, requests its editing and writes or reads its
 * parameters as text.
 */
#include "graphs/variables/GraphVar.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/ReadUtil.h"
#include "graphs/variables/VarsListSide.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::graphs {

std::function<bool(TCustomGraphVar& Var, bool DrillingMode)> GraphVarEditRequest;

namespace {

// Opens an update level of the window for the time of a scope and closes it
// without drawing, also when the scope is left by an exception.
class TQuietUpdate {
 public:
  explicit TQuietUpdate(IGraphVarWindow* Window) : fWindow(Window) {
    if (fWindow) fWindow->CurvesWindow()->BeginUpdate();
  }
  ~TQuietUpdate() {
    if (fWindow) fWindow->EndUpdateQuietly();
  }
  TQuietUpdate(const TQuietUpdate&) = delete;
  TQuietUpdate& operator=(const TQuietUpdate&) = delete;

 private:
  IGraphVarWindow* fWindow;
};

// Cuts both arrays to the shorter length: 5 x values and 3 y values leave 3 points.
void Shorter(TSingleArray& X, TSingleArray& Y) {
  const size_t n = std::min(X.size(), Y.size());
  X.resize(n);
  Y.resize(n);
}

}  // namespace

TCustomGraphVar::TCustomGraphVar(TObject* Owner) : results::TCustomVariable(Owner) {
  // The base's own fields start empty here (the upper filter bound too).
  fFilter_Max = 0;
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("grvar", results::TVariableInfo::StaticClass());
  fCurve = std::make_unique<TGraphCurve>();
  fCurve->OwnedElsewhere = true;
  // The curve works on the variable's own arrays, so replacing their contents is enough to change
  // what it draws. The lambdas below hold this, so the curve must not outlive the variable.
  fCurve->SetXArrayPtr(&XValues);
  fCurve->SetYArrayPtr(&YValues);
  fCurve->OnGetStyle = [this](TGraphCurve*, TCurveStyle& S) { S = GetCurveStyle(); };
  fCurve->OnGetUnitsString = [this] { return GetUnitsString(); };
  fCurve->OnGetHintComment = [this] { return GetHintComment(); };
  fListSide = std::make_unique<TGraphVarListSide>(*this);
  PlotOutputSettings = std::make_unique<results::T2DPlotOutputSettings>();
  fOnSimulationStart = [this] {
    RestartResultsKeeping();
    return 0;
  };
}

// The order matters. The list item goes first, sub-variables go while this object is still whole,
// and the curve leaves the window before it is freed, so that the window keeps no dangling pointer
// to it. OnDestroyVar runs when the curve no longer exists, so a handler must not use it; the
// window is refreshed after that.
TCustomGraphVar::~TCustomGraphVar() {
  fDestroying = true;
  if (fWindow) fWindow->DeleteListItem(this);
  if (fVarOwner) {
    auto& list = fVarOwner->fSubVars;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == this) {
        it->release();  // being destroyed already
        list.erase(it);
        break;
      }
    fVarOwner = nullptr;
  }
  ClearSubVars(0);
  if (fWindow) {
    fWindow->RemoveVar(this);
    fWindow->CurvesWindow()->RemoveCurve(fCurve.get());
  }
  fCurve.reset();
  if (OnDestroyVar) OnDestroyVar(this);
  if (fWindow) fWindow->RefreshWindow();
  fResultsKeeper.reset();
  PlotOutputSettings.reset();
}

// ---- feeding ----------------------------------------------------------------------

TCurveStyle TCustomGraphVar::GetCurveStyle() const { return GetFileMode() || Static() ? csStatic : csDynamic; }

void TCustomGraphVar::RaiseAddPoint() {
  if (fCurve->Style() == csStatic) return;
  ForcedRaiseAddPoint();
}

// Skips the test for a static curve, but AddXY still needs a dynamic one, so for a static curve
// only the array handler can bring data. Points are tried when there is no such handler or it
// delivered nothing.
void TCustomGraphVar::ForcedRaiseAddPoint() {
  if (OnAddXArrayYArray && AddXArrayYArray()) return;
  if (fOnAddXY && fCurve->Style() == csDynamic) AddXY();
}

void TCustomGraphVar::AddXY() {
  if (fCurve->Style() != csDynamic || !fOnAddXY) return;
  double x = 0, y = 0;
  fOnAddXY(Data(), x, y);
  fCurve->AddPoint(x, y);
}

void TCustomGraphVar::AddXY(float X, float Y) { fCurve->AddPoint(X, Y); }

// Returns true when arrays were taken. With no plot variables it returns false, and
// ForcedRaiseAddPoint goes on to the point source; the window is marked as changed in both cases.
bool TCustomGraphVar::AddXArrayYArray() {
  if (!OnAddXArrayYArray) return false;
  bool result = false;
  if (GetPlotVarCount() > 0) {
    // While the bars are rebuilt nothing is drawn: one level of the window's
    // updates is open (the caller's own levels stay as they are).
    TQuietUpdate quiet(HistogramMode() ? fWindow : nullptr);
    TSingleArray x, y;
    OnAddXArrayYArray(Data(), false, x, y);
    // Kept before scaling, because ApplyPlotOutputSettings scales the records when it reads them
    // back; the other order would scale them twice. Without fOnGetT the record gets time 0.
    if (fKeepResults && fResultsKeeper) fResultsKeeper->AddXArrayYArray(fOnGetT ? float(fOnGetT()) : 0.0f, x, y);
    if (fOnScaleXYArraysByUnits) fOnScaleXYArraysByUnits(Data(), x, y);
    if (!HistogramMode()) {
      Shorter(x, y);
      XValues = std::move(x);
      YValues = std::move(y);
    } else {
      BuildBars(x, y);
    }
    result = true;
  }
  if (fWindow) fWindow->CurvesWindow()->SomethingChanged = true;
  return result;
}

void TCustomGraphVar::AddValuesFromArray(const TSingleArray& XArray, const TSingleArray& YArray) {
  XValues = XArray;
  YValues = YArray;
}

// A bar is a vertical line of two points: x 3 and y 7 give (3, 0) and (3, 7). ApplyHistogramMode
// relies on this shape to get the point back. With SelfColor off the bar follows later colour
// changes of its parent.
void TCustomGraphVar::SetBar(TCustomGraphVar* Sub, float X, float Y) {
  Sub->SelfColor = false;
  Sub->ClearArrays();
  Sub->AddXY(X, 0);
  Sub->AddXY(X, Y);
}

// Existing sub-variables are reused and their number adjusted to X. A missing y counts as 0: x {1,
// 2, 3} with y {5, 6} gives bars of height 5, 6 and 0.
void TCustomGraphVar::BuildBars(const TSingleArray& X, const TSingleArray& Y) {
  SetSubVarCount(int(X.size()));
  for (size_t i = 0; i < X.size() && i < fSubVars.size(); ++i)
    SetBar(fSubVars[i].get(), X[i], i < Y.size() ? Y[i] : 0.0f);
}

void TCustomGraphVar::UpdateValues(TSingleArray XArray, TSingleArray YArray) {
  if (fOnScaleXYArraysByUnits) fOnScaleXYArraysByUnits(Data(), XArray, YArray);
  if (!HistogramMode()) {
    // A record of another length than the arrays replaces them.
    Shorter(XArray, YArray);
    XValues = std::move(XArray);
    YValues = std::move(YArray);
  } else if (XArray.size() == fSubVars.size()) {
    // With the same number of elements the sub-variables stay and only their two points are
    // rewritten, in the shape SetBar gives them.
    for (size_t i = 0; i < XArray.size(); ++i) {
      TCustomGraphVar* sub = fSubVars[i].get();
      sub->XValues = {XArray[i], XArray[i]};
      sub->YValues = {0.0f, i < YArray.size() ? YArray[i] : 0.0f};
    }
  } else {
    BuildBars(XArray, YArray);
  }
  if (fWindow) fWindow->CurvesWindow()->SomethingChanged = true;
}

// ---- histogram mode and plot output -----------------------------------------------

void TCustomGraphVar::SetHistogramMode(bool Value) {
  if (Value == HistogramMode()) return;
  PlotOutputSettings->HistogramMode = Value;
  ApplyHistogramMode();
  ApplyPlotOutputSettings();
}

void TCustomGraphVar::ApplyHistogramMode() {
  if (HistogramMode()) {
    const TSingleArray x = XValues, y = YValues;
    BuildBars(x, y);
    XValues.clear();
    YValues.clear();
    return;
  }
  // Each bar gives its point back: its first x and its last y (a bar has
  // two points; a sub-variable of another shape gives the same ends, an
  // empty one nothing).
  TSingleArray x, y;
  for (const auto& sub : fSubVars) {
    if (sub->XValues.empty() || sub->YValues.empty()) continue;
    x.push_back(sub->XValues.front());
    y.push_back(sub->YValues.back());
  }
  // Only after the loop, since this deletes the bars whose values were just read.
  ClearSubVars(0);
  XValues = std::move(x);
  YValues = std::move(y);
}

void TCustomGraphVar::ApplyPlotOutputSettings() {
  if (GetPlotVarCount() <= 0 || !fResultsKeeper || fResultsKeeper->NRecords() < 1) return;
  ClearSubVars(HistogramMode() ? fResultsKeeper->RecordLength() : 0);
  fCurve->SetVisible(PlotOutputSettings->PlotCurrentValue);
  if (PlotOutputSettings->PlotAllValues) {
    // All records hang under one sub-variable without points of its own. It is added to this
    // variable only once it is filled, so the colour, markers and curves of the whole group are
    // passed on in one go.
    auto* group = new TCustomGraphVar;
    for (int r = 0; r < fResultsKeeper->NRecords(); ++r) {
      auto* sub = new TCustomGraphVar;
      float t = 0;
      fResultsKeeper->GetRecordByIndex(r, t, sub->XValues, sub->YValues);
      if (fOnScaleXYArraysByUnits) fOnScaleXYArraysByUnits(Data(), sub->XValues, sub->YValues);
      // Has to follow reading and scaling, because it converts the points already present. The
      // sub-variable has no keeper, so nothing is rebuilt from records there.
      sub->SetHistogramMode(HistogramMode());
      const std::string time = FloatToStrF(t, ffGeneral, 5, 4);
      sub->SetCaption(time);
      sub->SetHintComment(GetHintComment() + " : t = " + time + " sec");
      sub->SetStatic(true);
      group->AddSubVar(sub);
    }
    group->SetStatic(true);
    AddSubVar(group);
  }
  std::vector<TSingleArray> res;
  if (fResultsKeeper->GetFunctionals(*PlotOutputSettings, res)) {
    // res[0] holds the x values shared by the functionals and res[k + 1] the y values of
    // functional k, so two functionals need three arrays; the second test stops at a shorter
    // result.
    for (int k = 0; k < PlotOutputSettings->FunctionalCount() && size_t(k + 1) < res.size(); ++k) {
      auto* sub = new TCustomGraphVar;
      sub->AddValuesFromArray(res[0], res[size_t(k + 1)]);
      if (fOnScaleXYArraysByUnits) fOnScaleXYArraysByUnits(Data(), sub->XValues, sub->YValues);
      sub->SetHintComment(GetHintComment() + " : " + PlotOutputSettings->FunctionalNames[size_t(k)]);
      sub->SetStatic(true);
      AddSubVar(sub);
    }
  }
}

// ---- values -------------------------------------------------------------------------

void TCustomGraphVar::GetValues(TSingleArray& XArray, TSingleArray& YArray) {
  // No data object of this system hands its results keeper over, so the
  // base's values are all there is.
  results::TCustomVariable::GetValues(XArray, YArray);
}

void TCustomGraphVar::ClearArrays() {
  results::TCustomVariable::ClearArrays();
  fCurve->XArray.clear();
  fCurve->YArray.clear();
  for (auto& sub : fSubVars) sub->ClearArrays();
}

void TCustomGraphVar::ChangeAxes() {
  std::swap(fCurve->XArray, fCurve->YArray);
  for (auto& sub : fSubVars) sub->ChangeAxes();
}

// ---- sub-variables -----------------------------------------------------------------

void TCustomGraphVar::AddCurvesToWindow(TCustomGraphVar* Var) {
  fWindow->CurvesWindow()->AddCurve(Var->fCurve.get());
  for (auto& sub : Var->fSubVars) AddCurvesToWindow(sub.get());
}

// Takes ownership of the pointer; null is ignored. Colour, markers and coordinate system come from
// this variable unless the matching Self flag is set. The curves are entered before SetWindow,
// which then sets their width and visibility.
void TCustomGraphVar::AddSubVar(TCustomGraphVar* NewSubGraphVar) {
  if (!NewSubGraphVar) return;
  try {
    NewSubGraphVar->fVarOwner = this;
    fSubVars.emplace_back(NewSubGraphVar);
    if (!NewSubGraphVar->SelfColor) NewSubGraphVar->SetColor(Color());
    if (!NewSubGraphVar->SelfMarker) {
      NewSubGraphVar->SetMarkedLine(MarkedLine());
      NewSubGraphVar->SetMarkerIndex(MarkerIndex());
      NewSubGraphVar->SetMarkerSize(MarkerSize());
      NewSubGraphVar->SetSolidMarker(SolidMarker());
    }
    if (!NewSubGraphVar->SelfCStype) NewSubGraphVar->SetCSType(fCSType);
    if (fWindow) {
      AddCurvesToWindow(NewSubGraphVar);
      NewSubGraphVar->SetWindow(fWindow);
    }
  } catch (...) {
    // A failure while adding leaves the sub-variable as far as it came.
  }
}

int TCustomGraphVar::SubVarIndex(const TCustomGraphVar* SubVar) const {
  for (size_t i = 0; i < fSubVars.size(); ++i)
    if (fSubVars[i].get() == SubVar) return int(i);
  return -1;
}

// Deletes from the front, so the last ones remain: with 5 sub-variables and a count of 2 the
// fourth and fifth stay. A negative count means 0.
void TCustomGraphVar::ClearSubVars(int aCountToStore) {
  while (int(fSubVars.size()) > std::max(0, aCountToStore)) {
    std::unique_ptr<TCustomGraphVar> first = std::move(fSubVars.front());
    // Taken out of the list before it is deleted, since the destructor searches its parent's list
    // and would otherwise erase from it in the middle of this erase.
    fSubVars.erase(fSubVars.begin());
    first.reset();
  }
}

void TCustomGraphVar::SetSubVarCount(int Value) {
  ClearSubVars(Value);
  while (int(fSubVars.size()) < Value) AddSubVar(new TCustomGraphVar);
}

// Gives 0 for a variable without a parent, 1 for its bars and 2 for a kept record inside its
// group.
int TCustomGraphVar::VarLevel() const {
  int n = 0;
  for (const TCustomGraphVar* o = fVarOwner; o; o = o->fVarOwner) ++n;
  return n;
}

// ---- copying -------------------------------------------------------------------------

void TCustomGraphVar::Assign(const TCustomVariable& Source, int Index) {
  // A source of another class gives only the base's part. Self-assignment must stop before the
  // loop, which would append to the list it walks. Sub-variables are copied in depth and added
  // after those already here.
  results::TCustomVariable::Assign(Source, Index);
  const auto* s = dynamic_cast<const TCustomGraphVar*>(&Source);
  if (!s || s == this) return;
  AssignDisplaySettings(Source);
  for (const auto& sub : s->fSubVars) {
    auto* copy = new TCustomGraphVar;
    copy->Assign(*sub, -1);
    AddSubVar(copy);
  }
}

void TCustomGraphVar::AssignDisplaySettings(const TCustomVariable& Source) {
  const auto* s = dynamic_cast<const TCustomGraphVar*>(&Source);
  if (!s) return;
  SelfColor = s->SelfColor;
  SetColor(s->Color());
  SetMarkerIndex(s->MarkerIndex());
  SetMarkedLine(s->MarkedLine());
  SetMarkerSize(s->MarkerSize());
  SetSolidMarker(s->SolidMarker());
  SelfMarker = s->SelfMarker;
  CanSaveToCSV = s->CanSaveToCSV;
  CSVAbscissaString = s->CSVAbscissaString;
  CSVOrdinateString = s->CSVOrdinateString;
  SetStatic(s->Static());
  SetLineStyle(s->LineStyle());
  SetUnSelectedLineWidth(s->UnSelectedLineWidth());
  SetInFullView(s->InFullView());
  SetCSType(s->CSType());
  SelfCStype = s->SelfCStype;
  // Applied only on a difference, because applying can delete and rebuild sub-variables.
  if (!PlotOutputSettings->EqualTo(*s->PlotOutputSettings)) {
    PlotOutputSettings->Assign(*s->PlotOutputSettings);
    ApplyPlotOutputSettings();
  }
}

// ---- display -------------------------------------------------------------------------

std::string TCustomGraphVar::Caption() const {
  // A caption once set wins, even an empty one. Otherwise name P with comment Pressure gives "P -
  // Pressure", and without a comment the name stands alone.
  if (fWasSetCaption) return fCaption;
  const std::string c = GetComment();
  return c.empty() ? GetName() : GetName() + " - " + c;
}

void TCustomGraphVar::SetCaption(const std::string& Value) {
  fCaption = Value;
  fWasSetCaption = true;
  if (fWindow) fWindow->SetListItemCaption(this, Value);
  if (GetName().empty()) SetName(Value);
}

void TCustomGraphVar::SetColor(TColor Value) {
  fCurve->SetColor(Value);
  if (fWindow) fWindow->SetListItemImage(this, StdColorToImageIndex(Value));
  for (auto& sub : fSubVars)
    if (!sub->SelfColor) sub->SetColor(Value);
}

void TCustomGraphVar::SetVisible(bool Value) {
  // Remembered without a window too: SetWindow applies it again, then with the sub-variables
  // included.
  fVisible = Value;
  if (!fWindow) {
    fCurve->SetVisible(Value);  // a curve outside windows draws nowhere
    return;
  }
  fWindow->CurvesWindow()->BeginUpdate();
  fCurve->SetVisible(Value);
  fWindow->SetListItemChecked(this, Value);
  for (auto& sub : fSubVars) sub->SetVisible(Value);
  fWindow->EndUpDateCanvasOnly();
}

void TCustomGraphVar::SetSelected(bool Value) {
  if (Value == fSelected) return;
  fSelected = Value;
  fCurve->fSelected = Value;
  if (fWindow && fWindow->CurvesWindow()->MarkSelectedVars)
    SetWidth(Value ? fWindow->SelectedWidth() : fWindow->GraphsWidth());
  for (auto& sub : fSubVars) sub->SetSelected(Value);
}

void TCustomGraphVar::SetWidth(int Value) {
  fCurve->SetWidth(Value);
  for (auto& sub : fSubVars) sub->SetWidth(Value);
}

int TCustomGraphVar::LineWidth() const {
  if (fSelected && fWindow) return fWindow->SelectedWidth();
  return fCurve->LineWidth();
}

void TCustomGraphVar::SetLineWidth(int Value) {
  fCurve->SetLineWidth(Value);
  for (auto& sub : fSubVars) sub->SetLineWidth(Value);
}

void TCustomGraphVar::SetLineStyle(ui::TPenStyle Value) {
  fCurve->LineStyle = Value;
  for (auto& sub : fSubVars) sub->SetLineStyle(Value);
}

// Unlike SetColor, this and the three marker setters below reach sub-variables even when their
// SelfMarker is set.
void TCustomGraphVar::SetMarkedLine(bool Value) {
  fMarkedLine = Value;
  fCurve->MarkedLine = Value;
  for (auto& sub : fSubVars) sub->SetMarkedLine(Value);
}

void TCustomGraphVar::SetMarkerIndex(int Value) {
  fCurve->MarkerIndex = Value;
  for (auto& sub : fSubVars) sub->SetMarkerIndex(Value);
}

void TCustomGraphVar::SetMarkerSize(int Value) {
  fCurve->MarkerSize = Value;
  for (auto& sub : fSubVars) sub->SetMarkerSize(Value);
}

void TCustomGraphVar::SetSolidMarker(bool Value) {
  fCurve->SolidMarker = Value;
  for (auto& sub : fSubVars) sub->SetSolidMarker(Value);
}

void TCustomGraphVar::SetHintVisible(bool Value) {
  fCurve->HintVisible = Value;
  for (auto& sub : fSubVars) sub->SetHintVisible(Value);
}

// Not passed on from here: sub-variables get the type when AddSubVar takes them in.
void TCustomGraphVar::SetCSType(TCoordinateSystemType Value) {
  fCSType = Value;
  fCurve->CSType = Value;
}

// ---- the window -------------------------------------------------------------------------

void TCustomGraphVar::JoinWindow(IGraphVarWindow* Value) {
  fWindow = Value;
  if (!Value) return;
  const int w = fSelected ? Value->SelectedWidth() : Value->GraphsWidth();
  fCurve->SilentSetWidth(w);
  for (auto& sub : fSubVars) {
    sub->SetWindow(Value);
    sub->fCurve->SilentSetWidth(w);
  }
}

void TCustomGraphVar::SetWindow(IGraphVarWindow* Value) {
  if (Value != fWindow) JoinWindow(Value);
  if (fWindow) SetVisible(fVisible);
}

void TCustomGraphVar::SetListIndex(int Value) {
  // An empty window must be left out, because clamp needs a lower bound not above the upper one.
  // With 4 variables, 9 becomes 3 and -2 becomes 0.
  if (!fWindow || fWindow->VarCount() == 0) return;
  fWindow->MoveVar(this, std::clamp(Value, 0, fWindow->VarCount() - 1));
  fWindow->RepaintList();
}

bool TCustomGraphVar::Modify(bool) {
  if (!fWindow || !GraphVarEditRequest) return false;
  return GraphVarEditRequest(*this, fWindow->DrillingMode());
}

void TCustomGraphVar::AddValuesAsText(TStringList* Lines) const {
  if (!Lines) return;
  Lines->Add(std::string("Имя") + " - " + GetName());
  const std::string c = GetComment();
  Lines->Add(c.empty() ? std::string("Комментарий") : std::string("Комментарий") + " - " + c);
  Lines->Add(std::string("Значения") + ":");
  fCurve->AddValuesAsText(Lines);
  Lines->Add("");
  Lines->Add("");
}

// ---- results keeping ----------------------------------------------------------------------

void TCustomGraphVar::SetKeepResults(bool Value) {
  // Records are made only from the array handler, so it has to be set before keeping is turned on;
  // otherwise the call drops the keeper as if Value were false.
  if (!OnAddXArrayYArray || !Value) {
    fResultsKeeper.reset();
    fKeepResults = false;
    return;
  }
  fKeepResults = true;
  if (!fResultsKeeper) fResultsKeeper = std::make_unique<results::TResultsKeeper>();
  fResultsKeeper->SetKeepData(true);
  if (fOnGetDataPath) fResultsKeeper->SetDirectory(fOnGetDataPath());
  // "Variable _n" with the smallest n whose file is not there yet.
  for (int n = 0;; ++n) {
    fResultsKeeper->SetFileName("Variable _" + std::to_string(n));
    std::error_code ec;
    // On a file system error exists returns false through ec instead of throwing, so the loop ends
    // and that name is used.
    if (!std::filesystem::exists(fResultsKeeper->FilePath(), ec)) break;
  }
}

void TCustomGraphVar::RestartResultsKeeping() {
  if (fResultsKeeper) fResultsKeeper->StartProcess();
}

// ---- the record -----------------------------------------------------------------------------

bool TCustomGraphVar::GetCanSave() const { return fCurve->Style() == csDynamic && !Static() && Data(); }

// Base flag and curve style change together, since RaiseAddPoint looks only at the curve's style.
void TCustomGraphVar::SetStatic(bool Value) {
  results::TCustomVariable::SetStatic(Value);
  fCurve->SetStyle(Value ? csStatic : csDynamic);
}

void TCustomGraphVar::SaveVarParameters(TStringList& Lines, int SpaceCount) {
  try {
    // Two blanks per level: 3 gives 6, a negative count gives none.
    const std::string in(size_t(2 * std::max(0, SpaceCount)), ' ');
    char hex[16];
    // At least six hex digits: 255 is written as 0000FF. A value above 24 bits takes up to eight,
    // which still fits the buffer.
    std::snprintf(hex, sizeof hex, "%06X", unsigned(uint32_t(Color())));
    Lines.Add(in + "color=" + hex + ";");
    Lines.Add(in + "marker=" + std::to_string(MarkerIndex()) + ";");
    Lines.Add(in + "markedline=" + (MarkedLine() ? "1" : "0") + ";");
    Lines.Add(in + "visible=" + (Visible() ? "1" : "0") + ";");
    Lines.Add(in + "histogrammode=" + (HistogramMode() ? "1" : "0") + ";");
    PlotOutputSettings->InternalSave(Lines, SpaceCount);
    results::TCustomVariable::SaveVarParameters(Lines, SpaceCount);
  } catch (...) {
    // The record stays as written so far.
  }
}

// Returns true for a known key even if its value is bad; then Err becomes 1 and the setting keeps
// its old value. On success Err is not touched, so an earlier error stays. An unknown key gives
// false.
bool TCustomGraphVar::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  int32_t e = 0;
  if (Key == "color") {
    const int32_t c = base::ReadHexValue(Value, e);
    if (e == 0) SetColor(TColor(c));
  } else if (Key == "marker") {
    const int32_t m = base::ReadIntegerValue(Value, e);
    if (e == 0) SetMarkerIndex(m);
  } else if (Key == "markedline" || Key == "visible" || Key == "histogrammode") {
    const int32_t v = base::ReadIntegerValue(Value, e);
    if (e == 0) {
      if (Key == "markedline")
        SetMarkedLine(v != 0);
      else if (Key == "visible")
        SetVisible(v != 0);
      else
        SetHistogramMode(v != 0);
    }
  } else if (Key == "plotcurrentvalue" || Key == "plotallvalues") {
    const bool b = base::ReadBooleanValue(Value, e);
    if (e == 0) (Key == "plotcurrentvalue" ? PlotOutputSettings->PlotCurrentValue : PlotOutputSettings->PlotAllValues) = b;
  } else if (Key == "plot_functionals") {
    // Parsed into a copy, so that a bad list leaves the present names as they were.
    results::T2DPlotOutputSettings s = *PlotOutputSettings;
    s.Get2DPlot_FunctionalNamesFromString(Value, e);
    if (e == 0) PlotOutputSettings->FunctionalNames = s.FunctionalNames;
  } else {
    return false;
  }
  if (e != 0) Err = 1;
  return true;
}

void TCustomGraphVar::AddClassVariable(base::TReadWriteElement*& Element) {
  if (!Element) return;
  // Ownership passes on here; Element itself still points to the object, so the caller must not
  // delete it.
  SetData(std::unique_ptr<TObject>(Element));
}

}  // namespace zq::graphs
