#pragma once
// The angle spin edit of the body forms: degrees, 8 decimals, steps of 10,
// taken from the spin buttons, the arrow keys and Enter.

#include <string>
#include <utility>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "forms/joints/FormControls.h"

namespace zq::forms::controls {

inline base::TZqRXSpinEdit* MakeAngleSpin(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag,
                                          int Left, int Top) {
  auto* s = Make<base::TZqRXSpinEdit>(Form, Parent, Name);
  s->Tag = Tag;
  s->SetValueType(ui::vtFloat);
  s->SetDecimal(8);
  s->SetIncrement(10);
  s->SetMinValue(-1e9);
  s->SetMaxValue(1e9);
  s->SetBounds(Left, Top, 200, 22);
  Form->WireSpinEdit(s, true);
  return s;
}

// A click on one of a group of picking buttons (speed buttons of one
// group): the button goes down exactly when the view is not running the
// button's operation, and the view's operation ends either way. Down, the
// view builds by Operation and answers through the handlers; when the view
// refuses, the button comes up again. The view stops drawing the whole
// model. True when the view took the operation.
inline bool PickButtonClick(IEditorHost* View, ui::TSpeedButton* Button, int Operation, bool ReverseNormal,
                            IEditorHost::TFrameAnswer OnFrame, IEditorHost::TNormalAnswer OnNormal) {
  const bool down = View && View->ViewMouseOperation() != Operation;
  if (View) View->EndViewPick();
  Button->SetDown(down);
  if (!down) return false;
  if (!View->CanPickInView()) {
    Button->SetDown(false);
    return false;
  }
  View->StartViewPick(Operation, ReverseNormal, std::move(OnFrame), std::move(OnNormal));
  if (View->GetDrawFull()) View->DoDrawFullClick();
  return true;
}

}  // namespace zq::forms::controls
