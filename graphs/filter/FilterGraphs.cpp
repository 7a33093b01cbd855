/*
 * Builds a graph window whose commands derive new static variables from the selected ones, by
 * filtering them or by evaluating a functional over intervals. The constructor reads the settings
 * from the registry and hooks up menus, dialogs and the reader of saved records; the parameter
 * dialog then changes the same fields through InitParamForm and ReadParamForm. Both commands read
 * those fields when they run, loop over the variables present at the start and append their
 * results to the same window inside one update level. A duplicate window is a fresh one that takes
 * its state through AssignGr.
 */
#include "graphs/filter/FilterGraphs.h"

#include <cmath>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "graphs/filter/FilterGrParamFrm.h"
#include "graphs/filter/Filters.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/Functionals.h"
#include "results/VariableInfo.h"

namespace zq::graphs {

using namespace ui;
using results::TCustomVariable;

namespace {

constexpr int FilterWindowHelp = 5033;
constexpr int FilterCommandTag = 160976;

// Closes the window's update level however the command ends (a message in
// an unattended run raises).
class TUpdateLevel {
 public:
  explicit TUpdateLevel(TZQVarGraphs& W) : fW(W) { fW.BeginUpdate(); }
  ~TUpdateLevel() { fW.EndUpDate(); }
  TUpdateLevel(const TUpdateLevel&) = delete;
  TUpdateLevel& operator=(const TUpdateLevel&) = delete;

 private:
  TZQVarGraphs& fW;
};

// A static result variable of a command: its name, the source's comment,
// allowed in graph windows only.
std::unique_ptr<TCustomGraphVar> ResultVariable(const std::string& Name, const TCustomVariable& Source) {
  // The caller owns the variable until it passes release() to AddGraphVar, so a command left early
  // frees its unfinished result.
  auto v = std::make_unique<TCustomGraphVar>();
  v->SetName(Name);
  v->SetComment(Source.GetComment());
  v->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
  v->SetStatic(true);
  return v;
}

}  // namespace

// ---- the window --------------------------------------------------------------------------

TZQFilterGraphs::TZQFilterGraphs(TComponent* Owner) : TZQDragDropGraphs(Owner) {
  NotToSaveCfg = false;

  // The commands of the variable list.
  PopupMenuList = dynamic_cast<TPopupMenu*>(ListViewVars->PopupMenu());
  // The cast gives null both for a missing menu and for one of another class; either way the list
  // gets a menu of its own, because the items below need one.
  if (!PopupMenuList) {
    PopupMenuList = new TPopupMenu(this);
    PopupMenuList->SetName("PopupMenuList");
    ListViewVars->SetPopupMenu(PopupMenuList);
  }
  TMenuItem* items = PopupMenuList->Items();
  msiFilter = new TMenuItem(this);
  msiFilter->SetName("msiFilter");
  msiFilter->SetCaption(base::LocalisedStrings(119));
  msiFilter->SetShortCut(TextToShortCut("Ctrl+F"));
  msiFilter->Tag = FilterCommandTag;
  msiFilter->OnClick = [this](TObject* s) { msiFilterClick(s); };
  // The position is capped at the item count: a menu of 3 items takes the command at 3, its end,
  // and a menu of 10 at 7.
  items->Insert(std::min(7, items->Count()), msiFilter);
  // The list's short cuts work while it has the focus.
  ListViewVars->OnKeyDown = [this, previous = ListViewVars->OnKeyDown](TObject* s, uint16_t& Key, TShiftState Shift) {
    if (PopupMenuList->IsShortCut(Key, Shift)) {
      Key = 0;
      return;
    }
    if (previous) previous(s, Key, Shift);
  };

  ParamFormType = [](TComponent* O) -> TGeneralGrParamFrm* { return new TFilterGrParamFrm(O); };

  // The filter settings; what lies outside its range falls back to the
  // default.
  const std::string key = StatisticsRegistryKey();
  const int32_t type = base::RegReadInteger(key + "FilterType", sim::Low_Pass);
  FilterType = type >= 0 && type < sim::FilterTypeCount ? sim::TFilterType(type) : sim::Low_Pass;
  LowFreq = base::RegReadFloat(key + "LowFreq", 0);
  HighFreq = base::RegReadFloat(key + "HighFreq", 10);
  const int32_t pass = base::RegReadInteger(key + "PassType", sim::AbsoluteValue);
  PassType = pass == sim::FractionValue ? sim::FractionValue : sim::AbsoluteValue;
  const int32_t order = base::RegReadInteger(key + "FilterOrder", 12);
  // An order of 0 or one above MaxButterworthOrder becomes 12, the same value as for a missing
  // entry.
  FilterOrder = order >= 1 && order <= MaxButterworthOrder ? order : 12;
  Filter20Hz = true;
  // The reader finds its window by a dynamic cast of this pointer, which works here because the
  // object already is a TZQFilterGraphs in its own constructor body.
  ReadDriver = std::make_unique<TGrWindowReadDriver>(this);
  ListViewVars->HelpContext = FilterWindowHelp;

  results::TFunctionalList& functionals = results::FunctionalList();
  if (functionals.Count() == 0) {
    StatisticsFuntionalIndex = -1;
  } else {
    const int maxAbs = functionals.FindByName("MaxAbs");
    StatisticsFuntionalIndex = maxAbs >= 0 ? maxAbs : 0;
  }
  // An interval step or width that is not positive would never end the
  // intervals or divide by zero: such values fall back to 1.
  StatisticA = base::RegReadFloat(key + "StatisticA", 1);
  StatisticB = base::RegReadFloat(key + "StatisticB", 1);
  // Written as a negated comparison so that NaN, for which the comparison is false, is replaced
  // too.
  if (!(StatisticA > 0)) StatisticA = 1;
  if (!(StatisticB > 0)) StatisticB = 1;
  if (StatisticsFuntionalIndex >= 0) {
    msiStatistic = new TMenuItem(this);
    msiStatistic->SetName("msiStatistic");
    msiStatistic->SetCaption(base::LocalisedStrings(1002));
    msiStatistic->OnClick = [this](TObject*) { DoStatistic(); };
    // The cap of 8 puts this item right behind the filter command: in a menu of 3 items that one
    // went to 3, the count is now 4, and this one goes to 4.
    items->Insert(std::min(8, items->Count()), msiStatistic);
  }

  btnColorScheme = tbPanel->AddToolButton("btnColorScheme", "btnColorScheme");
  btnColorScheme->SetCaption("btnColorScheme");
  btnColorScheme->SetVisible(false);
  btnColorScheme->OnClick = [this](TObject* s) { btnColorSchemeClick(s); };
  btnDuplicate->OnClick = [this](TObject* s) { btnDuplicateClick(s); };
  btnDuplicateWithPlots->OnClick = [this](TObject* s) { btnDuplicateWithPlotsClick(s); };

  TMenuItem* popup = PopupMenuVar->Items();
  miDivider = popup->AddItem("-");
  miSaveParameters = popup->AddItem("Записать параметры в файл...", [this](TObject* s) { miSaveParametersClick(s); });
  miReadParameters = popup->AddItem("Прочитать параметры из файла...", [this](TObject* s) { miReadParametersClick(s); });
  for (TMenuItem* m : {miDivider, miSaveParameters, miReadParameters}) m->GroupIndex = 1;

  const std::string textFilter = "Текстовые файлы|*.txt|Все файлы|*.*";
  OpenTextFileDialog = new TOpenDialog(this);
  OpenTextFileDialog->SetName("OpenTextFileDialog");
  OpenTextFileDialog->DefaultExt = "txt";
  OpenTextFileDialog->Filter = textFilter;
  SaveDialogText = new TSaveDialog(this);
  SaveDialogText->SetName("SaveDialogText");
  SaveDialogText->DefaultExt = "txt";
  SaveDialogText->Filter = textFilter;
  SaveDialogText->Options = {ofOverwritePrompt, ofHideReadOnly, ofEnableSizing};

  HelpContext = FilterWindowHelp;
  for (int i = 0; i < tbPanel->ButtonCount(); ++i) tbPanel->Items(i)->HelpContext = FilterWindowHelp;
}

TZQFilterGraphs::~TZQFilterGraphs() { ReadDriver.reset(); }

void TZQFilterGraphs::SetDefaultDir(const std::string& Value) {
  TZQDragDropGraphs::SetDefaultDir(Value);
  OpenTextFileDialog->InitialDir = DefaultDir();
  SaveDialogText->InitialDir = DefaultDir();
}

void TZQFilterGraphs::AssignGr(TObject* aSource, bool AWithPlots, bool aAsStatic) {
  auto* s = dynamic_cast<TZQFilterGraphs*>(aSource);
  if (!s) return;
  TZQDragDropGraphs::AssignGr(aSource, AWithPlots, aAsStatic);
  FilterType = s->FilterType;
  LowFreq = s->LowFreq;
  HighFreq = s->HighFreq;
  PassType = s->PassType;
  FilterOrder = s->FilterOrder;
  AbscissaInd = s->AbscissaInd;
  Filter20Hz = s->Filter20Hz;
}

TZQFilterGraphs* TZQFilterGraphs::Duplicate(bool WithPlots) {
  // The shell's hooks are optional, hence the tests before the calls. Without a simulation window,
  // or when the creation there yields null, the duplicate is a plain filter window owned by this
  // one.
  TZQFilterGraphs* w = nullptr;
  const TGraphWindowShell& shell = GraphWindowShell();
  if (TComponent* owner = shell.SimulationMainWindow ? shell.SimulationMainWindow() : nullptr)
    w = shell.NewFilterWindow ? shell.NewFilterWindow(owner) : CreateFilterGraphWindow(owner, true);
  if (!w)
    w = new TZQFilterGraphs(this);
  w->AssignGr(this, WithPlots, false);
  w->Show();
  return w;
}

TZQFilterGraphs* TZQFilterGraphs::btnDuplicateClick(TObject*) { return Duplicate(false); }
TZQFilterGraphs* TZQFilterGraphs::btnDuplicateWithPlotsClick(TObject*) { return Duplicate(true); }

void TZQFilterGraphs::btnColorSchemeClick(TObject*) {
  constexpr TColor scheme[8] = {clBlack, clBlack, clRed, clRed, clGreen, clGreen, clFuchsia, clFuchsia};
  BeginUpdate();
  for (int i = 0; i < Count() && i < 8; ++i) Vars(i)->SetColor(scheme[i]);
  EndUpDate();
}

void TZQFilterGraphs::miSaveParametersClick(TObject*) {
  if (SaveDialogText->Execute()) SaveWindowParameters(SaveDialogText->FileName);
}

void TZQFilterGraphs::miReadParametersClick(TObject*) {
  if (OpenTextFileDialog->Execute()) ReadWindowParameters(OpenTextFileDialog->FileName);
}

// ---- the parameter dialog -----------------------------------------------------------------

void TZQFilterGraphs::InitParamForm(TGeneralGrParamFrm* AForm) {
  TZQDragDropGraphs::InitParamForm(AForm);
  auto* f = dynamic_cast<TFilterGrParamFrm*>(AForm);
  if (!f) return;
  // The types go in first because InitParams enables controls by the chosen filter type; the range
  // comes before the frequencies so that they are entered under the limits of their own kind.
  f->rgFrequency->SetItemIndex(PassType == sim::AbsoluteValue ? 0 : 1);
  f->cbFilterType->SetItemIndex(int(FilterType));
  f->chk20HzFilter->SetChecked(Filter20Hz);
  f->InitParams();
  f->Controls().SetFrequencyRange(PassType != sim::AbsoluteValue);
  f->seLowFreq->SetValue(LowFreq);
  f->seHighFreq->SetValue(HighFreq);
  f->seOrder->SetValue(FilterOrder);
  // Without a functional the list keeps its text saying so.
  if (StatisticsFuntionalIndex >= 0) f->cbStatisticFunctional->SetItemIndex(StatisticsFuntionalIndex);
  f->ceStatisticA->SetValue(StatisticA);
  f->ceStatisticB->SetValue(StatisticB);
  f->gbStatisticalPlotRepresentation->SetItemIndex(int(StatisticalDataRepresentation));
}

void TZQFilterGraphs::ReadParamForm(TGeneralGrParamFrm* AForm, bool& NeedEndUpdate, bool& NeedFullView) {
  TZQDragDropGraphs::ReadParamForm(AForm, NeedEndUpdate, NeedFullView);
  auto* f = dynamic_cast<TFilterGrParamFrm*>(AForm);
  // The base class has already handled the general pages; the filter and statistics pages count
  // only when the dialog was closed with OK.
  if (!f || f->ModalResult() != mrOk) return;
  const int type = f->cbFilterType->ItemIndex();
  // Without a chosen type the index is -1 and the whole filter group keeps its values, not just
  // the type.
  if (type >= 0 && type < sim::FilterTypeCount) {
    FilterType = sim::TFilterType(type);
    PassType = f->rgFrequency->ItemIndex() == 0 ? sim::AbsoluteValue : sim::FractionValue;
    LowFreq = f->seLowFreq->Value();
    HighFreq = f->seHighFreq->Value();
    FilterOrder = int(std::lround(f->seOrder->Value()));
    Filter20Hz = f->chk20HzFilter->Checked();
  }
  // The index is -1 when no functional is available, and then the interval step, the width and the
  // representation stay as they were.
  if (f->cbStatisticFunctional->ItemIndex() >= 0) {
    StatisticsFuntionalIndex = f->cbStatisticFunctional->ItemIndex();
    StatisticA = f->ceStatisticA->Value();
    StatisticB = f->ceStatisticB->Value();
    const int r = f->gbStatisticalPlotRepresentation->ItemIndex();
    if (r >= sdPointPerInterval && r <= sdBoth) StatisticalDataRepresentation = TStatisticalDataRepresentation(r);
  }
}

// ---- the filter command -------------------------------------------------------------------

void TZQFilterGraphs::DoFiltering() {
  TUpdateLevel update(*this);
  const bool rail = sim::RailVehicleMode;
  // The new variables join the end of the list: only the ones there before
  // are filtered.
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    TCustomGraphVar* v = Vars(i);
    if (!v->Selected() || v->Empty() || v->YValues.size() < 2) continue;
    results::TVariableInfo* info = v->Info();
    TGraphCurve* abscissa = Abscissa();
    // x is the base the filter works on. Only in rail mode does a variable that has a descriptor
    // and is not in file mode take the window's abscissa curve; the others use their own x values.
    const TSingleArray* x = &v->XValues;
    if (info && !v->GetFileMode() && abscissa && rail) x = abscissa->YArrayPtr();
    // In rail mode a variable over distance is filtered at its reference
    // speed; any other abscissa but time is left out. Both names are
    // compared in lower case (the string file spells the distance with a
    // capital).
    double factor = 1;
    if (info && rail) {
      const std::string name = AnsiLowerCase(Trim(v->GetAbscissaName()));
      if (name != "t") {
        // A reference speed that is zero, negative or NaN also leaves the variable out. For a
        // distance record with v_v0 = 20 the factor passed to FilterSignal is 20; over time it
        // stays 1.
        if (name != AnsiLowerCase(base::LocalisedStrings(1)) || !(info->v_v0 > 0)) continue;
        factor = info->v_v0;
      }
    }
    std::unique_ptr<TCustomGraphVar> filtered = ResultVariable(base::LocalisedStrings(120) + v->GetName(), *v);
    // FilterSignal changes the array it is given, so it works on a copy and the source variable
    // keeps its values.
    TSingleArray y = v->YValues;
    FilterSignal(*x, y, factor, LowFreq, HighFreq, PassType, FilterType, FilterOrder, Filter20Hz, rail);
    // The x values come from the window's abscissa curve when the variable
    // has a descriptor; a shorter abscissa gives fewer points.
    const TSingleArray& px = info && abscissa ? *abscissa->YArrayPtr() : *x;
    // Both arrays are cut to the shorter length: 1000 filtered values over an abscissa of 900
    // points give 900 pairs.
    const size_t count = std::min(y.size(), px.size());
    filtered->AddValuesFromArray(TSingleArray(px.begin(), px.begin() + ptrdiff_t(count)),
                                 TSingleArray(y.begin(), y.begin() + ptrdiff_t(count)));
    AddGraphVar(filtered.release(), true);
  }
}

// ---- the interval statistics --------------------------------------------------------------

void TZQFilterGraphs::DoStatistic() {
  results::TFunctionalList& functionals = results::FunctionalList();
  // The index, the step and the width are public fields that can change after the constructor
  // checked them, so they are tested again; a step of zero would keep the interval loop from
  // ending.
  if (StatisticsFuntionalIndex < 0 || StatisticsFuntionalIndex >= functionals.Count()) return;
  const double a = StatisticA, b = StatisticB;
  if (!(a > 0) || !(b > 0)) return;
  const std::string functional = functionals.Names(StatisticsFuntionalIndex);
  const results::TFunctional proc = functionals.Procs(StatisticsFuntionalIndex);
  if (!proc) return;
  const std::string prefix = functional + " (a = " + FloatToStr(a) + "; b = " + FloatToStr(b) + ") ";
  const bool points = StatisticalDataRepresentation != sdHistogram;
  const bool bars = StatisticalDataRepresentation != sdPointPerInterval;

  TUpdateLevel update(*this);
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    TCustomGraphVar* v = Vars(i);
    if (!v->Selected() || v->Empty()) continue;
    PSingleArray px = nullptr, py = nullptr;
    GetXYArrayForVariable(v, px, py);
    const TSingleArray& x = *px;
    const TSingleArray& y = *py;
    if (x.size() <= 1 || y.size() <= 1) continue;
    const float span = x.back() - x.front();
    // Records too short or too coarse for the width are passed over: with b = 2, a span of 0.9
    // fails because 1 > 0.9, and a first step of 3 fails because 3 > 2.
    if (b / 2 > span || x[1] - x[0] > b) continue;

    std::unique_ptr<TCustomGraphVar> pointVar, barVar;
    if (points) {
      pointVar = ResultVariable(prefix + v->GetName(), *v);
      pointVar->SetMarkedLine(false);
      pointVar->SetMarkerIndex(2);
    }
    if (bars) {
      barVar = ResultVariable(prefix + v->GetName(), *v);
      barVar->SetMarkedLine(false);
      barVar->SetMarkerIndex(0);
      // The bars live in sub variables, each holding an unbroken run of intervals; a failed
      // interval closes the run.
      auto* first = new TCustomGraphVar;
      first->SetStatic(true);
      barVar->AddSubVar(first);
    }
    // Interval k spans [x0 + k a, x0 + k a + b], counted in doubles from the
    // record's first abscissa; the last one ends below the span's end.
    const double x0 = x.front();
    const int nWin = int(std::floor(span / b));
    const size_t len = std::min(x.size(), y.size());
    int failures = 0;
    bool previousFailed = false;
    // With span 10, a = 1 and b = 2, k runs from 0 to 7: the last passing test is 10 > 9, while k
    // = 8 gives 10 > 10 and ends the loop. Multiplying k by a keeps rounding errors from adding
    // up.
    for (int64_t k = 0; double(span) > double(k) * a + b; ++k) {
      const double lo = x0 + double(k) * a, hi = lo + b, mid = lo + b / 2;
      std::vector<double> sx, sy;
      // Both ends belong to the interval, so with a = b a sample on the common border counts in
      // both neighbours.
      for (size_t j = 0; j < len; ++j)
        if (lo <= x[j] && x[j] <= hi) {
          sx.push_back(x[j]);
          sy.push_back(y[j]);
        }
      double value = 0;
      // ok starts at 0, so a functional that leaves it alone counts as failed. An interval without
      // samples is also passed on, with a count of 0.
      uint8_t ok = 0;
      proc(sx.data(), sy.data(), int32_t(sx.size()), &value, &ok);
      if (ok) {
        if (pointVar) pointVar->AddXY(float(mid), float(value));
        if (barVar) {
          // Several failures in a row open just one new sub variable, at the next success, so that
          // no line joins bars across the gap.
          if (previousFailed) {
            auto* next = new TCustomGraphVar;
            next->SetStatic(true);
            barVar->AddSubVar(next);
          }
          TCustomGraphVar* bar = barVar->GetSubVar(barVar->SubVarCount() - 1);
          // For lo = 3, hi = 5 and value 7 the outline runs (3, 0), (3, 7), (5, 7), (5, 0).
          bar->AddXY(float(lo), 0);
          bar->AddXY(float(lo), float(value));
          bar->AddXY(float(hi), float(value));
          bar->AddXY(float(hi), 0);
        }
        previousFailed = false;
      } else {
        // Only the first failure of a variable shows its interval; the rest are counted for the
        // single message after the loop.
        if (failures == 0)
          base::ShowProgramMessage(Format(base::LocalisedStrings(1003), {functional, lo, hi}), base::mtError,
                                   {base::mbOK}, 0, true);
        ++failures;
        previousFailed = true;
      }
    }
    if (pointVar) AddGraphVar(pointVar.release(), true);
    if (barVar) AddGraphVar(barVar.release(), true);
    if (failures > 0)
      base::ShowProgramMessage(Format(base::LocalisedStrings(1004), {functional, failures, nWin}), base::mtError,
                               {base::mbOK}, 0, true);
  }
}

}  // namespace zq::graphs
