#pragma once
// The inspector's tool pages over the force elements of the simulation
// model: "Тест", the forces of the last force test per subsystem, and
// "Силы", a grid in which every force is switched on or off and made stiff
// or non-stiff. The switches act on the simulation elements themselves, so
// the next run uses them; the grid only shows them.
//
// A force is listed when it is a simulation force but neither the gear pair
// of a cut joint nor an external joint force.

#include <memory>
#include <string>

#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::sim {
class TSimForce;
}

namespace zq::simshell {

// Whether a simulation element enters the force lists.
bool IsListedForce(const TObject* Element);

// Images 0 (the mark of a switched-on cell), 1 and 2 (the headings of the
// enabled and stiff columns) of the simulation data module's image list.
void AddForceGridImages(ui::TImageList& Images);

class TForceToolsPage : public ui::TPanel {
  ZQ_CLASS(TForceToolsPage, ui::TPanel)
 public:
  explicit TForceToolsPage(ui::TComponent* Owner);

  // Rebuilds ForceList, the test list and the grid; the pages are visible
  // exactly when some force is listed (Tools: the inspector's page that
  // holds this one, hidden along with them; may be null).
  void FillForceLists(ui::TTabSheet* Tools = nullptr);
  // The forces of the last computation into the rows of the test list
  // (a force test has ended).
  void ShowForceTestResults();
  // The force of ForceList's line i.
  sim::TSimForce* Force(int Index) const;

  // A left click on a cell toggles the force's switch (column 1 enabled,
  // column 2 stiff), and its namesakes in other subsystems when the person
  // chooses them.
  void sgForceOptionsMouseDown(ui::TMouseButton Button, int X, int Y);
  void ToggleCell(int ACol, int ARow);
  void sgForceOptionsMouseMove(int X, int Y);
  // The hint of the cell under the mouse.
  void ShowCellHint(int ACol, int ARow);
  void sgForceOptionsKeyDown(uint16_t& Key);
  void sgForceOptionsDrawCell(int ACol, int ARow, ui::TRect Rect);
  void puFrcOptionsPopup();
  void miFrcOptionsClick(ui::TMenuItem* Item);
  void tsForcesResize();
  void tsTestResize();
  void miCopyTestToClipboardClick();

  ui::TPageControl* pcTools;
  ui::TTabSheet* tsTest;
  ui::TTabSheet* tsForces;
  ui::TListView* lvForceTest;
  ui::TPopupMenu* puTest;
  ui::TMenuItem* miCopyTestToWord;
  ui::TMenuItem* miCopyTestToClipboard;
  ui::TButton* btnRunTest;
  ui::TStringGrid* sgForceOptions;
  ui::TPopupMenu* puFrcOptions;
  ui::TMenuItem* miAllOn;
  ui::TMenuItem* miAllOff;
  ui::TMenuItem* miAllStiff;
  ui::TMenuItem* miAllUnStiff;
  ui::TMenuItem* miOffList;
  ui::TMenuItem* miUnStiffList;
  ui::TPanel* PanelInform;

  // Line i: the name of a listed force, with the simulation element as its
  // object (the elements belong to the simulation model).
  std::unique_ptr<TStringList> ForceList;
  // The last cell under the mouse (column, row).
  int GridCoordOldCol = -1, GridCoordOldRow = -1;
  // Rows of lvForceTest that the force test results fill (they stand
  // after the first run of the test as sub-items).
  ui::TNotifyEvent OnRunTest;
};

}  // namespace zq::simshell
