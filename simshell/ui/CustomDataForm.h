#pragma once
// The least editor of a parameter set (TCustomDataSet): its real parameters
// in a grid, name and value; a value typed into the grid is read by the
// set as its own statement would be, and the cell then shows the set's
// value. The inspector moves PanelForData onto the page of the set it
// edits.

#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TCustomDataSet;
}

namespace zq::simshell {

class TCustomDataForm : public ui::TForm {
  ZQ_CLASS(TCustomDataForm, ui::TForm)
 public:
  explicit TCustomDataForm(ui::TComponent* Owner);

  ui::TPanel* PanelForData;
  ui::TStringGrid* sgData;

  // Shows Data (not owned) for editing.
  void SetData(model::TCustomDataSet* Data);
  model::TCustomDataSet* Data() const { return fData; }
  // Writes the value of Row to the set (or shows the set's value again).
  void CommitRow(int Row);

 private:
  model::TCustomDataSet* fData = nullptr;
};

}  // namespace zq::simshell
