#pragma once
// The compliant (cut) joints of the simulation model in a grid: the user sets
// each joint's compliance frequency f and damping ratio beta; the joint
// computes its stiffness and damping from them. The inspector moves the data
// panel onto its page "Податливые шарниры".
//
// One edit at a time is pending: it is committed (checked and applied to
// every joint) before a cell is entered, when the grid is left, on Enter and
// before the popup opens. A text that is not a number is reported (message
// 215) and its cell keeps the focus; nothing is applied then.

#include "base/ui/ZQComps.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::simshell {

// Grid columns.
inline constexpr int cjcName = 0, cjcFrequency = 1, cjcBeta = 2, cjcStiffness = 3, cjcDamping = 4;

class TCompliantJointForm : public ui::TForm {
  ZQ_CLASS(TCompliantJointForm, ui::TForm)
 public:
  explicit TCompliantJointForm(ui::TComponent* Owner);

  ui::TPanel* PanelForData;
  ui::TStringGrid* sgCJointData;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* miAssignAll;  // "Назначить всем"
  model::TZQMBSObject* ZQObject = nullptr;

  // The pending edit; its numeric columns are f and beta.
  base::AModifiedCell ModifiedCell;

  // Commits the pending edit: true when nothing was pending or it applied.
  bool CommitEdit();
  void PopupMenuPopup();
  void miAssignAllClick();
  // Row r (from 1) shows cut joint r - 1 of the simulation model.
  void FillGrid();

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void ShowRow(int Row);
  void ShowStiffness(int Row);
  bool ApplyEdit();
  bool fRefocusing = false;
  bool fCommitting = false;
};

}  // namespace zq::simshell
