#pragma once
// The component list window: the libraries of the current model kind as a
// tree, one top node per list and under it one node per component (titled by
// its hint, or by its name when the hint is empty).

#include <functional>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "shell/files/ZQComponents.h"

namespace zq::shell {

class TCompListForm : public ui::TForm {
  ZQ_CLASS(TCompListForm, ui::TForm)
 public:
  explicit TCompListForm(ui::TComponent* Owner);
  ~TCompListForm() override;

  TComponents* Components() const { return fComponents; }
  // Shows the library (not owned; null: an empty tree).
  void SetComponents(TComponents* Value);
  // The component of the selected node, or null.
  TZQComponent* SelectedComponent() const;
  ui::TTreeView* TreeView;
  // Called when the window goes away (the owner forgets it).
  std::function<void()> OnFreed;

 private:
  TComponents* fComponents = nullptr;
};

}  // namespace zq::shell
