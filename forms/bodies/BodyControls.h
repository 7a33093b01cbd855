#pragma once
// The angle spin edit of the body forms: degrees, 8 decimals, steps of 10,
// taken from the spin buttons, the arrow keys and Enter.

#include <string>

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

}  // namespace zq::forms::controls
