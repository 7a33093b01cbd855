#include "linan/ui/EndForm.h"

#include "forms/joints/FormControls.h"

namespace zq::linan {

using forms::controls::Make;
using forms::controls::MakeCaptioned;

TEndForm::TEndForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("EndForm");
  SetCaption("Конец расчета");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::TBorderIcons{ui::biSystemMenu});
  SetClientSize(221, 68);
  // Spacing above the text.
  Panel1 = Make<ui::TPanel>(this, this, "Panel1");
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(14);
  Panel1->SetBevelOuter(ui::bvNone);
  Label1 = Make<ui::TLabel>(this, this, "Label1");
  Label1->SetAutoSize(false);
  Label1->SetAlign(ui::alTop);
  Label1->SetTop(100);
  Label1->SetHeight(18);
  Label1->SetAlignment(ui::taCenter);
  Button1 = MakeCaptioned<ui::TButton>(this, this, "Button1", "OK", "", 73, 38, 75, 25);
  Button1->OnClick = [this](TObject*) { Button1Click(); };
}

void TEndForm::Button1Click() {
  Close();
  // The handler may free this form (its owner's reaction): nothing of it is
  // touched afterwards.
  if (ONCloseEx) {
    ui::TNotifyEvent e = ONCloseEx;
    e(this);
  }
}

}  // namespace zq::linan
