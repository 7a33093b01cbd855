#pragma once
// A control of class T made the way a form's designer makes it: owned by
// Owner (which frees it), shown in Parent, named, and, in the second form,
// placed.
#include <string>

#include "platform/ui/Controls.h"

namespace zq::ui {

template <class T>
T* NewControl(TComponent* Owner, TWinControl* Parent, const std::string& Name) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  return c;
}

template <class T>
T* NewControl(TComponent* Owner, TWinControl* Parent, const std::string& Name, int Left, int Top, int Width,
              int Height) {
  T* c = NewControl<T>(Owner, Parent, Name);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

}  // namespace zq::ui
