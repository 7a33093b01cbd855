#pragma once
// How the joint forms build their controls in code: a control of a class
// with its owner, parent and name, and a label with its caption and place.

#include <string>

#include "platform/ui/StdCtrls.h"

namespace zq::forms::controls {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  return c;
}

inline ui::TLabel* MakeLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                             const std::string& Caption, int Left, int Top, int Width) {
  auto* l = Make<ui::TLabel>(Owner, Parent, Name);
  l->SetCaption(Caption);
  l->SetBounds(Left, Top, Width, 16);
  return l;
}

}  // namespace zq::forms::controls
