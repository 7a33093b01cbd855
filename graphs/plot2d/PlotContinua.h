#pragma once
// The continua the point-curve editor works on. TContinuum keeps the point
// inspector that shows it up to date; TContinuumListView mirrors its
// continua in a list view (one ticked item per continuum, "Curve1",
// "Curve2" ...). Both open an editor on a copy of their data (Edit), through
// a uniquely named temporary file, and take the result back.

#include <functional>

#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "platform/ui/ComCtrls.h"

namespace zq::graphs {

class TPlotWindow;
class TPltPntInspector;

// Makes the editor Edit opens (null or empty: a plain TPlotWindow); the
// class reference of descendants of the editor.
using TPlotWindowRef = std::function<TPlotWindow*()>;
// Called with the new editor before it is shown.
using TInitProc = std::function<void(TPlotWindow* Editor)>;

class TContinuum : public curves::TCustomContinuum {
  ZQ_CLASS(TContinuum, curves::TCustomContinuum)
 public:
  TContinuum() = default;
  ~TContinuum() override;

  TPltPntInspector* Inspector() const { return FInspector; }
  void SetInspector(TPltPntInspector* Value) { FInspector = Value; }
  // The editor that holds the continuum, or null.
  TPlotWindow* Owner = nullptr;

  // After the inherited notification, while an inspector is set: flag 1
  // shows the closed state, flag 2 the parameter, a node of this continuum
  // refreshes the point grid.
  void Changed(uint8_t Flags, curves::TCurve* Curve) override;

  // Opens an editor on a copy; true (and the continuum read back from the
  // file the editor saved) when it was closed with its Accept button.
  bool Edit(const TPlotWindowRef& PlotWinRef = {}, const TInitProc& InitProc = {});

 private:
  TPltPntInspector* FInspector = nullptr;
};

class TContinuumListView : public curves::TContinuumList {
  ZQ_CLASS(TContinuumListView, curves::TContinuumList)
 public:
  TContinuumListView();
  ~TContinuumListView() override;

  ui::TListView* ListView() const { return FListView; }
  // Binding does not create items for continua already in the list.
  void SetListView(ui::TListView* Value) { FListView = Value; }
  TPlotWindow* Owner = nullptr;

  // True when a list view is bound, 0 <= N < its item count and item N is
  // ticked.
  bool ContinuumVisible(int N) const;
  TContinuum* Last() const;
  TContinuum* Items(int Index) const { return static_cast<TContinuum*>(Get(Index)); }

  // Opens an editor on a copy; true (and the list read back) when the file
  // the editor's save dialog names was written after the copy.
  bool Edit(const TPlotWindowRef& PlotWinRef = {}, const TInitProc& InitProc = {});

 protected:
  void Notify(curves::TCustomContinuum* Item, TListNotification Action) override;

 private:
  ui::TListView* FListView = nullptr;
};

}  // namespace zq::graphs
