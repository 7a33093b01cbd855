/*
 * Builds a dialog whose two buttons close it with a modal result, fills its read-only memo from a
 * list the caller hands over, and keeps a global pointer to the window created last.
 */
#include "simshell/ui/DisableFrcListForm.h"

#include "simshell/RunStart.h"

namespace zq::simshell {

TDisableFrcListForm* DisableFrcListForm = nullptr;

TDisableFrcListForm::TDisableFrcListForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("DisableFrcListForm");
  SetCaption("Выключенные силы");
  SetClientSize(360, 300);
  Panel1 = new ui::TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetName("Panel1");
  Panel1->SetAlign(ui::alBottom);
  Panel1->SetHeight(64);
  chkDonotShow = new ui::TCheckBox(this);
  chkDonotShow->SetParent(Panel1);
  chkDonotShow->SetName("chkDonotShow");
  chkDonotShow->SetCaption("Не показывать больше данное сообщение");
  chkDonotShow->SetBounds(8, 6, 340, 20);
  // The flag is the inverse of the tick and is written at the click, not when the window closes,
  // so the choice holds even if the user then cancels.
  chkDonotShow->OnClick = [this](TObject*) { InformDisabledForces = !chkDonotShow->Checked(); };
  Button1 = new ui::TButton(this);
  Button1->SetParent(Panel1);
  Button1->SetName("Button1");
  Button1->SetCaption("Прервать");
  Button1->SetBounds(8, 32, 120, 25);
  Button1->ModalResult = ui::mrCancel;
  Button2 = new ui::TButton(this);
  Button2->SetParent(Panel1);
  Button2->SetName("Button2");
  Button2->SetCaption("Продолжить");
  Button2->SetBounds(232, 32, 120, 25);
  Button2->ModalResult = ui::mrOk;
  Memo1 = new ui::TMemo(this);
  Memo1->SetParent(this);
  Memo1->SetName("Memo1");
  Memo1->SetAlign(ui::alClient);
  Memo1->SetReadOnly(true);
  DisableFrcListForm = this;
}

TDisableFrcListForm::~TDisableFrcListForm() {
  // Only the form the pointer names clears it: if a second form was created later, destroying the
  // first leaves the pointer on the second.
  if (DisableFrcListForm == this) DisableFrcListForm = nullptr;
}

void TDisableFrcListForm::SetFrcList(const std::vector<std::string>& List) {
  Memo1->Lines().Clear();
  for (const std::string& s : List) Memo1->Lines().Add(s);
}

}  // namespace zq::simshell
