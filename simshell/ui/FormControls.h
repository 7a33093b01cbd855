#pragma once
// A control made for a form: owned by Owner, placed in Parent, named.

#include "platform/ui/Controls.h"
#include "platform/ui/NewControl.h"

namespace zq::simshell {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name) {
  return ui::NewControl<T>(Owner, Parent, Name);
}

}  // namespace zq::simshell
