/*
 * Creates, parents and places the controls of a parameter dialog in single calls, returning each
 * one for further setup. Parent is used twice, as the constructor argument and through SetParent.
 * Builders that take a Name set it before parenting; Label and Group leave theirs unset.
 */
#pragma once
// Builders of the controls of the parameter dialogs: each control is placed
// on Parent at the given bounds.

#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs::paramform {

using namespace ui;

inline TLabel* Label(TWinControl* Parent, const std::string& Caption, int X, int Y, int W = 120) {
  auto* l = new TLabel(Parent);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  // The 3 pixel drop centres the text line on a 24 high edit given the same Y: at Y 40 the label
  // spans 43 to 61 and the edit 40 to 64, both with their middle at 52.
  l->SetBounds(X, Y + 3, W, 18);
  return l;
}

inline TCheckBox* Check(TWinControl* Parent, const std::string& Name, const std::string& Caption, int X, int Y,
                        int W = 330) {
  auto* c = new TCheckBox(Parent);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetCaption(Caption);
  c->SetBounds(X, Y, W, 20);
  return c;
}

// Sets the limits but no value, which is left to the caller.
inline TRxSpinEdit* Spin(TWinControl* Parent, const std::string& Name, double Min, double Max, int X, int Y, int W = 70) {
  auto* e = new TRxSpinEdit(Parent);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetMinValue(Min);
  e->SetMaxValue(Max);
  e->SetBounds(X, Y, W, 24);
  return e;
}

inline TRxCalcEdit* Calc(TWinControl* Parent, const std::string& Name, int X, int Y, int W = 110) {
  auto* e = new TRxCalcEdit(Parent);
  e->SetName(Name);
  e->SetParent(Parent);
  e->DecimalPlaces = 10;
  e->DisplayFormat = ",0.##########";
  e->SetBounds(X, Y, W, 24);
  return e;
}

inline TGroupBox* Group(TWinControl* Parent, const std::string& Caption, int X, int Y, int W, int H) {
  auto* g = new TGroupBox(Parent);
  g->SetParent(Parent);
  g->SetCaption(Caption);
  g->SetBounds(X, Y, W, H);
  return g;
}

inline TPageControl* Pages(TWinControl* Parent, const std::string& Name) {
  auto* p = new TPageControl(Parent);
  p->SetName(Name);
  p->SetParent(Parent);
  // The pages fill the parent, so this builder takes no bounds.
  p->SetAlign(alClient);
  return p;
}

inline TImage* Sample(TWinControl* Parent, const std::string& Name, int X, int Y, int W = 60, int H = 22) {
  auto* i = new TImage(Parent);
  i->SetName(Name);
  i->SetParent(Parent);
  i->SetBounds(X, Y, W, H);
  // The picture gets the size of the control, so drawing coordinates run over the same W by H
  // area, 60 by 22 by default.
  i->Picture().SetSize(W, H);
  return i;
}

}  // namespace zq::graphs::paramform
