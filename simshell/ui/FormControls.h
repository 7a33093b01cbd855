#pragma once
// A control made for a form: owned by Owner, placed in Parent, named.

#include "platform/ui/Controls.h"

namespace zq::simshell {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name) {
  auto* c = new T(Owner);
  c->SetParent(Parent);
  c->SetName(Name);
  return c;
}

}  // namespace zq::simshell
