#include "linan/ui/EndForm.h"

#include "forms/joints/FormControls.h"

namespace zq::linan {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

TEndForm::TEndForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("EndForm");
  SetCaption("Конец расчета");
  SetBorderStyle(ui::bsDialog);
  SetClientSize(260, 90);
  lbText = MakeLabel(this, this, "lbText", "", 12, 14, 236);
  btnOK = MakeCaptioned<ui::TButton>(this, this, "btnOK", "OK", "", 90, 50, 80, 26);
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };
}

void TEndForm::btnOKClick() {
  Hide();
  if (ONCloseEx) ONCloseEx(this);
}

}  // namespace zq::linan
