// The small dialogs an animation window opens from its menus.
#include <memory>

#include "views/AWndParmForm.h"
#include "views/AnimationWindow.h"
#include "views/ExactOrientationForm.h"

namespace zq::views {

void TAnimationWindow::SetAWndParams(TObject*) {
  // Owned by the window (freed with it), a new one at each opening.
  auto* dialog = new TAminWindParForm(this);
  dialog->SetAWindow(this);
  dialog->perspChange = [this](int Value) { PerspectiveChanged(Value); };
  dialog->ShowModal();
}

void TAnimationWindow::miExactOrientationClick(TObject*) {
  std::unique_ptr<TExactOrientationForm> dialog(new TExactOrientationForm(this));
  dialog->SetAnimWin(this);
  dialog->ShowModal();
}

}  // namespace zq::views
