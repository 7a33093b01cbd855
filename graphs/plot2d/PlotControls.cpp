/*
 * Short factories that create a control, name it, place it on its parent and return it for the
 * caller to add handlers. Owner and Parent are separate roles: the owner frees the control, the
 * parent shows it.
 */
#include "graphs/plot2d/PlotControls.h"

#include "platform/ui/Forms.h"

namespace zq::graphs {

using namespace ui;

TSpeedButton* ToolSpeedButton(TComponent* Owner, TWinControl* Parent, const std::string& Name,
                              const std::string& Hint, int Left, int Width) {
  auto* b = new TSpeedButton(Owner);
  b->SetName(Name);
  b->SetParent(Parent);
  // Top 1 and height 24 leave one pixel free above and below on the plot window's tool panel,
  // which is 26 high.
  b->SetBounds(Left, 1, Width, 24);
  b->SetHint(Hint);
  b->ShowHint = true;
  b->SetFlat(true);
  return b;
}

TButton* DialogButton(TComponent* Owner, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                      TRect Bounds, int ModalResult) {
  auto* b = new TButton(Owner);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  b->SetCaption(Caption);
  b->ModalResult = ModalResult;
  // A result other than mrOk or mrCancel gives the button neither role.
  if (ModalResult == mrOk) b->SetDefault(true);
  if (ModalResult == mrCancel) b->Cancel = true;
  return b;
}

TRxSpinEdit* RealSpinEdit(TComponent* Owner, TWinControl* Parent, const std::string& Name, TRect Bounds) {
  auto* e = new TRxSpinEdit(Owner);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  e->SetValueType(vtFloat);
  e->SetDecimal(6);
  return e;
}

}  // namespace zq::graphs
