#pragma once
// The element page of the CAD wizard in simulation mode: the results of one
// model element during a run, as curves on one tab per result group and as
// a table of current values. The wizard refreshes it after each output step
// (Refresh) and clears its curves at the end of a run (Clear).

#include <memory>

#include "forms/DataForm.h"
#include "platform/rtl/StringList.h"

namespace zq::ui {
class TStringGrid;
}

namespace zq::graphs {
class TZQDragDropGraphs;
}

namespace zq::cad {

class TElemPlotForm : public forms::TDataListForm {
  ZQ_CLASS(TElemPlotForm, forms::TDataListForm)
 public:
  explicit TElemPlotForm(ui::TComponent* Owner);
  ~TElemPlotForm() override;

  // ---- controls
  ui::TPageControl* PageControl;
  ui::TTabSheet *tsPlots, *tsCurrent;
  ui::TTabControl* tcPlots;
  ui::TStringGrid* sgResults;
  // The curves, embedded in tcPlots (owned through the form).
  graphs::TZQDragDropGraphs* GrWindow;

  // Shows the element: one tab per result group, one grid row per result.
  void SetCurrentData(model::TBasicElement* Value) override;
  // The curves of the tab's group from every point stored so far.
  void tcPlotsChange(TObject* Sender);
  // The next point of the curve hIndex of a pass (the newest time).
  void NextResultPoint(double& X, double& Y);
  // The newest points and, on the current-values tab, the values.
  void Refresh();
  // Empties the curves (the end of a run).
  void Clear();
  // The result row of the first item of group Tab.
  int GetVarsOfset(int Tab) const;
  // The group lists of the element (each entry's object its item names).
  const TStringList* Groups() const { return fList.get(); }
  // Sizes the grid's columns to the page: the names column as wide as the
  // widest name, the values column the rest of the grid (at least as wide as
  // the widest value, the grid scrolls when the page is narrower).
  void FitColumns();

  int hIndex = 0;
  int hIncrement = 1;

 private:
  bool HasResults() const;
  void FreeGroups();
  void WriteCurrentValues();
  std::unique_ptr<TStringList> fList;
};

}  // namespace zq::cad
