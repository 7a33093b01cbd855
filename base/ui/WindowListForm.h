#pragma once
// The window list: a small tool window that stays on top and lists the open
// windows of the environment, one row per window with its icon and caption,
// and brings the chosen window forward. Its owner hands it the list of
// windows whenever a window comes or goes.

#include <functional>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace zq::base {

class TWindowListForm : public ui::TForm {
  ZQ_CLASS(TWindowListForm, ui::TForm)
 public:
  explicit TWindowListForm(ui::TComponent* Owner);
  ~TWindowListForm() override;

  // The owner's windows (not owned). Rows are added for new windows and
  // removed for windows that went, so that row i stands for window i.
  const std::vector<ui::TCustomForm*>& WindowList() const { return fWindowList; }
  void SetWindowList(const std::vector<ui::TCustomForm*>& List);
  // Ghosts the rows of disabled windows and selects the row of Form (the
  // selection stays when Form has no row).
  void SetActiveForm(ui::TCustomForm* Form);
  // Each row takes its window's current caption.
  void RefreshCaptions();
  // Called when the form is destroyed, so that the owner forgets it.
  std::function<void(TObject* Sender)> OnWindowDestroy;
  // True from the moment the form starts closing.
  bool Destroying = false;

  void ListViewClick();
  void ListViewKeyDown(uint16_t& Key);

  ui::TListView* ListView;
  // The icons of the rows, in row order.
  ui::TImageList* ImageList;
  // The default window icon at index 0.
  ui::TImageList* ImageList1;

 private:
  int RowOf(const ui::TCustomForm* Window) const;
  std::vector<ui::TCustomForm*> fWindowList;
};

}  // namespace zq::base
