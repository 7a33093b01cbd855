#pragma once
// How the joint forms build their controls in code: a control of a class
// with its owner, parent and name, and a label with its caption and place.

#include <string>

#include "platform/ui/NewControl.h"
#include "platform/ui/StdCtrls.h"

namespace zq::forms::controls {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name) {
  return ui::NewControl<T>(Owner, Parent, Name);
}

// A control with its caption, its hint (shown; none when empty) and bounds.
template <class T>
T* MakeCaptioned(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                 const std::string& Hint, int Left, int Top, int Width, int Height) {
  auto* c = Make<T>(Owner, Parent, Name);
  c->SetCaption(Caption);
  if (!Hint.empty()) {
    c->SetHint(Hint);
    c->ShowHint = true;
  }
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

inline ui::TLabel* MakeLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                             const std::string& Caption, int Left, int Top, int Width) {
  auto* l = Make<ui::TLabel>(Owner, Parent, Name);
  l->SetCaption(Caption);
  l->SetBounds(Left, Top, Width, 16);
  return l;
}

// A group box with its caption stacked at the bottom of its parent's
// top-aligned controls, Height high.
inline ui::TGroupBox* MakeTopGroup(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                                   const std::string& Caption, int Height) {
  auto* g = Make<ui::TGroupBox>(Owner, Parent, Name);
  g->SetCaption(Caption);
  g->SetAlign(ui::alTop);
  g->SetTop(10000);
  g->SetHeight(Height);
  return g;
}

}  // namespace zq::forms::controls
