#pragma once
// The inspector's page "Управление идентификаторами": the identifier
// controls of the run (TMainObject::IdentControlList) in a list with check
// boxes, their editor for editing, adding and duplicating, deleting, and
// identifier-control files (".fic") saved and read replacing or appending.

#include <functional>
#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::sim {
class TIdentifierControl;
class TVariableDescriptor;
}  // namespace zq::sim

namespace zq::simshell {

class TIdentControlForm;

class TIdentControlPage : public ui::TPanel {
  ZQ_CLASS(TIdentControlPage, ui::TPanel)
 public:
  // Inspector: the window disabled while an editor is open.
  TIdentControlPage(ui::TComponent* Owner, ui::TWinControl* Inspector);
  ~TIdentControlPage() override;

  // The rows follow the controls, then the controls are applied.
  void FillList();
  // The controls of a step's start are computed, the identifier window
  // re-reads and the change propagates (nothing without controls).
  void ApplyControls();

  int ICount() const;
  int SelItemIndex() const;
  sim::TIdentifierControl* IControl() const;

  void lvIdentControlChange();
  void sgIdentListDblClick();
  void btnAddIdentClick();
  void btnCopyControlClick();
  void btnDeleteIdentClick();
  void btnSaveIdentClick();
  void btnICReadClick();
  // Tag 0 replaces the list, tag 1 appends to it.
  void N6Click(ui::TMenuItem* Item);

  ui::TToolBar* sa;
  ui::TSpeedButton* btnLoadIdentControl;
  ui::TSpeedButton* btnSaveIdentControl;
  ui::TSpeedButton* btnAddIdentControl;
  ui::TSpeedButton* btnDuplicateIdentControl;
  ui::TSpeedButton* btnDeleteIdentControl;
  ui::TPopupMenu* puReadIdentFile;
  ui::TMenuItem* N5;
  ui::TMenuItem* N6;
  ui::TListView* lvIdentControl;
  TIdentControlForm* IdentControlForm = nullptr;
  bool AddingItem = false;
  bool AppendICList = false;

  // Shows a variable of the editor in the variable wizard (the simulation
  // window's handler, ShowVariableInWizard); tests replace it and the
  // menu's pop-up.
  static std::function<void(sim::TVariableDescriptor* Variable)> ShowVariable;
  static std::function<void(ui::TPopupMenu* Menu)> PopupAtMouse;

 private:
  void OpenEditor(sim::TIdentifierControl* Control, bool New);
  std::string FolderOfModel() const;
  std::string FicName() const;
  ui::TWinControl* fInspector;
};

}  // namespace zq::simshell
