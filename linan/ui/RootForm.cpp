#include "linan/ui/RootForm.h"

#include "forms/joints/FormControls.h"

namespace zq::linan {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

TRootForm::TRootForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("RootForm");
  SetCaption("Годограф");
  PanelForControls = Make<ui::TPanel>(this, this, "PanelForControls");
  PanelForControls->SetAlign(ui::alClient);
  PanelForControls->SetBevelOuter(ui::bvNone);
  PanelForParam = Make<ui::TPanel>(this, PanelForControls, "PanelForParam");
  PanelForParam->SetAlign(ui::alTop);
  PanelForParam->SetHeight(240);
  PanelForParam->SetBevelOuter(ui::bvNone);
}

void TRootForm::SetNeedClose(bool Value) {
  fNeedClose = Value;
  if (OnSetNeedClose) OnSetNeedClose(Value ? 1 : 0);
}

}  // namespace zq::linan
