/*
 * Lets variables be dragged from elsewhere in the program onto a graph window and turns them into
 * graph variables. While the mouse moves, ObjectDragOver answers whether a drop would bring
 * anything new; on release ObjectDragDrop adds the items through AddVariableFromDrop inside one
 * update, then fits the axes and passes on the filter. Both ask Carrier first, so a static window
 * refuses the drag and the drop alike.
 */
#include "graphs/variables/DragDropGraphs.h"

#include "graphs/variables/VariableDrag.h"

#include <cmath>

#include "base/ui/DragUtil.h"
#include "platform/Application.h"
#include "results/VariableInfo.h"

namespace zq::graphs {

using namespace ui;
using results::TCustomVariable;

namespace {

// The default histogram mode of the variable's descriptor, when it has one.
void TakeDefaultHistogramMode(TCustomGraphVar* GraphVar, const TCustomVariable* Source) {
  if (results::TVariableInfo* info = Source->Info()) GraphVar->SetHistogramMode(info->DefaultHistogramMode);
}

}  // namespace

TZQDragDropGraphs::TZQDragDropGraphs(TComponent* Owner) : TZQVarGraphs(Owner) {
  for (TControl* c : std::initializer_list<TControl*>{PaintBox, ListViewVars}) {
    c->OnDragOver = [this](TObject* s, TObject* src, int x, int y, bool& a) { ObjectDragOver(s, src, x, y, a); };
    c->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { ObjectDragDrop(s, src, x, y); };
    c->AcceptDrops(true);
  }
}

TZQDragDropGraphs::~TZQDragDropGraphs() {
  // This body runs before the base destructor, so the handler still finds the window's variables
  // and controls alive.
  if (OnDestroyWindow) OnDestroyWindow(this);
}

base::TZQCustomDragObject* TZQDragDropGraphs::Carrier(TObject* Sender, TObject* Source) const {
  return Static ? nullptr : VariableCarrier(Sender, Source);
}

void TZQDragDropGraphs::ObjectDragOver(TObject* Sender, TObject* Source, int, int, bool& Accept) {
  Accept = false;
  base::TZQCustomDragObject* carrier = Carrier(Sender, Source);
  if (!carrier) return;
  // One allowed item that is not yet in this window is enough to accept the drag. An item that is
  // not a TCustomGraphVar counts as new, since IndexOf can look up graph variables only.
  for (void* item : carrier->Items) {
    TCustomVariable* v = CarriedVariable(item);
    if (!AllowedInGraphWindows(v)) continue;
    const auto* gv = dynamic_cast<const TCustomGraphVar*>(v);
    if (!gv || IndexOf(gv) < 0) {
      Accept = true;
      return;
    }
  }
}

void TZQDragDropGraphs::ObjectDragDrop(TObject* Sender, TObject* Source, int, int) {
  base::TZQCustomDragObject* carrier = Carrier(Sender, Source);
  if (!carrier) return;
  platform::SetScreenCursor(platform::crHourGlass);
  Application().ProcessMessages();
  BeginUpdate();
  bool added = false;
  // The items are taken from a copy: the drop handler may change the list.
  for (void* item : std::vector<void*>(carrier->Items)) {
    TCustomVariable* v = CarriedVariable(item);
    if (!AllowedInGraphWindows(v)) continue;
    if (carrier->OnDragDrop) carrier->OnDragDrop(carrier, this);
    AddVariableFromDrop(v, false);
    added = true;
  }
  if (added) {
    if (!FixedVisibleRegion()) {
      double minX = 0, maxX = 0, minY = 0, maxY = 0;
      bool setX = false, setY = false;
      // An axis is touched only when its flag comes back true. Y is widened by 2% of each bound's
      // own size, not of the span: 10 to 50 becomes 9.8 to 51, and a bound at zero stays there.
      GetFullView(minX, maxX, minY, maxY, setX, setY);
      if (setX) XAxis->SetRanges(minX, maxX, true);
      if (setY) YAxis->SetRanges(minY - 0.02 * std::fabs(minY), maxY + 0.02 * std::fabs(maxY), true);
    }
    if (UseFilter) {
      // The window's filter limits go to all its variables, the ones just added included.
      for (int i = 0; i < Count(); ++i) {
        TCustomGraphVar* gv = Vars(i);
        gv->SetFilter_Min(Filter_Min);
        gv->SetFilter_Max(Filter_Max);
        gv->SetUseFilter(true);
      }
    }
  }
  EndUpDate();
  platform::SetScreenCursor(platform::crDefault);
}

void TZQDragDropGraphs::AddVariableFromDrop(TCustomVariable* V, bool aIgnoreFileMode) {
  if (!V) return;
  // In file mode the abscissa is left as it is, and a count of zero adds nothing.
  if (V->GetFileMode() && !aIgnoreFileMode) {
    for (int i = 0; i < V->GetCount(); ++i) {
      auto* gv = new TCustomGraphVar;
      gv->Assign(*V, i);
      AddGraphVar(gv, true);
      TakeDefaultHistogramMode(gv, V);
    }
    return;
  }
  auto* gv = new TCustomGraphVar;
  gv->Assign(*V, 100);
  TakeDefaultHistogramMode(gv, V);
  // The arrays are filled before the window receives the variable.
  if (gv->GetPlotVarCount() > 0 && gv->GetAutoUpdateArray()) gv->AddXArrayYArray();
  AddGraphVar(gv, true);
  if (results::TVariableInfo* info = gv->Info(); info && info->v_type == results::BoundProviderKind)
    SetAbscissa(gv->Curve());
}

void TZQDragDropGraphs::Set0() {
  if (!OnGetV0) return;
  const double v0 = OnGetV0();
  for (int i = 0; i < Count(); ++i) {
    TCustomGraphVar* gv = Vars(i);
    if (results::TVariableInfo* info = gv->Info(); info && !gv->GetFileMode()) info->v_v0 = v0;
  }
}

}  // namespace zq::graphs
