/*
 * Keeps curve data and the controls that show it in step, and runs modal editing sessions that
 * touch the data only after a successful read. Changed and Notify push changes of the data
 * outwards to the inspector and the list rows. Both Edit methods write the data to a temporary
 * file, load it into an editor, show that modally, then read a file into a fresh object and assign
 * it. They differ in what counts as acceptance: the dialog's answer for a single continuum, a
 * newer file time for the list.
 */
#include "graphs/plot2d/PlotContinua.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <system_error>

#include "graphs/plot2d/PlotWindow.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "numerics/MathFunc.h"

namespace zq::graphs {

using curves::TCurve;
using curves::TCustomContinuum;

// ---- TContinuum ----------------------------------------------------------------------

TContinuum::~TContinuum() {
  // The inspector may have moved on to another continuum, so it is emptied only if it still shows
  // this one.
  if (FInspector && FInspector->Continuum() == this) FInspector->SetContinuum(nullptr);
  FInspector = nullptr;
}

// Flags is a bit set: 3 updates both controls, while 0 with a node of this continuum refreshes
// just the grid.
void TContinuum::Changed(uint8_t Flags, TCurve* Curve) {
  TCustomContinuum::Changed(Flags, Curve);
  if (!FInspector) return;
  if (Flags & 1) FInspector->cbClosed->SetChecked(Closed());
  if (Flags & 2) FInspector->seParameter->SetValue(Parameter());
  if (Curve && Curve->Continuum() == this) FInspector->sgRefresh();
}

namespace {
// A temporary file of the editor's own, removed when the scope ends.
class TTempCurveFile {
 public:
  TTempCurveFile() : Name(numerics::MakeTempFileName("ZQ_")) {}
  ~TTempCurveFile() {
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    std::filesystem::remove(Name, ec);
  }
  // A copy would remove the same file a second time, possibly while the other object still needs
  // it.
  TTempCurveFile(const TTempCurveFile&) = delete;
  TTempCurveFile& operator=(const TTempCurveFile&) = delete;
  std::string Name;
};

// The editor a Ref returns is later deleted like the default one, so it must be allocated with new
// and not be owned elsewhere.
TPlotWindow* MakeEditor(const TPlotWindowRef& Ref) {
  TPlotWindow* w = Ref ? Ref() : nullptr;
  return w ? w : new TPlotWindow(nullptr);
}

// Frees the editor unless its own close released it already.
void FreeEditor(TPlotWindow* W) {
  QPointer<QWidget> guard = W->Widget();
  if (guard) delete W;
}
}  // namespace

bool TContinuum::Edit(const TPlotWindowRef& PlotWinRef, const TInitProc& InitProc) {
  TTempCurveFile temp;
  if (temp.Name.empty() || !WriteToFile(temp.Name, false)) return false;
  TPlotWindow* w = MakeEditor(PlotWinRef);
  bool result = false;
  w->LoadToEdit(temp.Name, "");
  if (InitProc) InitProc(w);
  w->ResetScaleSpeedButtonClick(nullptr);
  const std::string saved = w->SaveDialog1->FileName;
  // QPointer turns null when the widget is destroyed, so after ShowModal it tells whether w may
  // still be used; the file name is saved beforehand for the case that it may not.
  QPointer<QWidget> guard = w->Widget();
  const int answer = w->ShowModal();
  const std::string file = guard ? w->SaveDialog1->FileName : saved;
  if (answer == ui::mrOk) {
    // Reading into a separate object leaves this continuum unchanged if the read fails.
    TContinuum copy;
    if (copy.ReadFromFile(file)) {
      Assign(copy);
      result = true;
    }
  }
  if (guard) FreeEditor(w);
  return result;
}

// ---- TContinuumListView --------------------------------------------------------------

TContinuumListView::TContinuumListView() { SetItemType(TContinuum::StaticClass()); }

TContinuumListView::~TContinuumListView() {
  // With both pointers null, a Notify triggered by Clear leaves the list view and the inspector
  // alone.
  FListView = nullptr;
  Owner = nullptr;
  Clear();
}

bool TContinuumListView::ContinuumVisible(int N) const {
  return FListView && N >= 0 && N < FListView->ItemCount() && FListView->Items(N)->Checked();
}

TContinuum* TContinuumListView::Last() const {
  return Count() > 0 ? dynamic_cast<TContinuum*>(Get(Count() - 1)) : nullptr;
}

void TContinuumListView::Notify(TCustomContinuum* Item, TListNotification Action) {
  auto* cont = dynamic_cast<TContinuum*>(Item);
  if (Action == lnAdded) {
    if (cont && Owner && Owner->PltPntInspector) Owner->PltPntInspector->SetContinuum(cont);
    if (FListView) {
      const int index = IndexOf(Item);
      FListView->AddItem();
      // The items from the new one's place on carry the continua in list
      // order, renumbered and ticked.
      for (int k = std::max(0, index); k < FListView->ItemCount(); ++k) {
        ui::TListItem* li = FListView->Items(k);
        li->Data = k < Count() ? Get(k) : nullptr;
        li->SetCaption("Curve" + std::to_string(k + 1));
        li->SetChecked(true);
      }
    }
  } else if (Action == lnDeleted) {
    if (Owner && Owner->PltPntInspector && Owner->PltPntInspector->Continuum() == cont)
      Owner->PltPntInspector->SetContinuum(nullptr);
    if (FListView) {
      for (int k = 0; k < FListView->ItemCount(); ++k) {
        // The row is found by its Data pointer, not by list position. Deleting row 1 of four
        // renames the rows after it to Curve2 and Curve3.
        if (FListView->Items(k)->Data != Item) continue;
        FListView->DeleteItem(k);
        for (int m = k; m < FListView->ItemCount(); ++m)
          FListView->Items(m)->SetCaption("Curve" + std::to_string(m + 1));
        break;
      }
    }
  }
  curves::TContinuumList::Notify(Item, Action);
}

bool TContinuumListView::Edit(const TPlotWindowRef& PlotWinRef, const TInitProc& InitProc) {
  TTempCurveFile temp;
  if (temp.Name.empty() || !WriteToFile(temp.Name)) return false;
  std::error_code ec;
  const auto noted = std::filesystem::last_write_time(temp.Name, ec);
  if (ec) return false;
  TPlotWindow* w = MakeEditor(PlotWinRef);
  w->LoadToEdit(temp.Name, "");
  if (InitProc) InitProc(w);
  const std::string saved = w->SaveDialog1->FileName;
  QPointer<QWidget> guard = w->Widget();
  w->ShowModal();
  const std::string file = guard ? w->SaveDialog1->FileName : saved;
  bool result = false;
  const auto now = std::filesystem::last_write_time(file, ec);
  // The time must be strictly later than the one noted before the editor opened; an equal time or
  // an unreadable one leaves the list as it was.
  if (!ec && now > noted) {
    TContinuumListView copy;
    if (copy.ReadFromFile(file)) {
      Assign(copy);
      result = true;
    }
  }
  if (guard) FreeEditor(w);
  return result;
}

}  // namespace zq::graphs
