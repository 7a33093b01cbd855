#pragma once
// The page "Связи на начальные условия" of the simulation inspector and of
// the static and linear analysis window: the initial constraints of the run
// (TMainObject::InitialConstraints) in a two-column grid, destination and
// source. Plotted variables are dropped on the
// columns, rows are added and deleted, and the list is read from and
// written to ".ict" files, also appended from the files of the included
// subsystems.

#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::sim {
class TInitialConstraint;
}
namespace zq::results {
class TVariableInfo;
}

namespace zq::linan {

// The descriptor of the plotted variable a drag carries as its first item;
// null for any other drag.
results::TVariableInfo* DraggedVariableInfo(TObject* Source);

class TInitialConstraintsPage : public ui::TPanel {
  ZQ_CLASS(TInitialConstraintsPage, ui::TPanel)
 public:
  explicit TInitialConstraintsPage(ui::TComponent* Owner);

  // The grid follows the list (hidden while it is empty).
  void FillGrid();
  int ConstraintCount() const;
  sim::TInitialConstraint* InitialConstraint(int Index) const;

  void btnAddConstraintClick();
  void btnDelWheelProfileClick();
  // The drop is accepted on cell (ACol, ARow) of the grid.
  bool AcceptsDrop(TObject* Source, int ACol, int ARow) const;
  void DropOnCell(TObject* Source, int ACol, int ARow);
  void sgConstraintsDragOver(TObject* Source, int X, int Y, bool& Accept);
  void sgConstraintsDragDrop(TObject* Source, int X, int Y);
  void btnLoadConstraintsFromFileClick();
  void btnSaveConstraintsToFileClick();
  void btnAppendFromExternalSubsClick();
  void tsIntialConstraintsResize();

  ui::TToolBar* ToolBarIntialConstraints;
  ui::TSpeedButton* btnLoadConstraintsFromFile;
  ui::TSpeedButton* btnSaveConstraintsToFile;
  ui::TSpeedButton* btnAddConstraint;
  ui::TSpeedButton* btnDeleteConstraint;
  ui::TToolButton* SeparatorExternal;
  ui::TSpeedButton* btnAppendFromExternalSubs;
  ui::TStringGrid* sgConstraints;
};

}  // namespace zq::linan
