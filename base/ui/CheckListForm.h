#pragma once
// The check-list window behind ShowCheckListRequest (platform/Dialogs.h):
// the entries with a box each, ticked as asked; the user ticks, then
// confirms with OK or cancels. The list's popup menu ticks or clears all.

#include "platform/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::base {

class TCheckListForm : public ui::TForm {
  ZQ_CLASS(TCheckListForm, ui::TForm)
 public:
  explicit TCheckListForm(ui::TComponent* Owner);
  // Fills the list from the request.
  void SetRequest(const platform::TCheckListRequest& Request);
  // The boxes as they stand.
  std::vector<bool> Ticks() const;
  // Ticks (true) or clears every entry.
  void SelectAll(bool Value);

  ui::TCheckListBox* CheckList;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* miSelectAll;
  ui::TMenuItem* miClearAll;
};

// Shows the window modally for the request.
platform::TCheckListAnswer ShowCheckListWindow(const platform::TCheckListRequest& Request);

}  // namespace zq::base
