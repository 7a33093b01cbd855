/*
 * Builds a modal window with a list of check boxes and turns a request into an answer.
 * ShowCheckListWindow creates a new form for each request, fills it, waits for the user and reads
 * the boxes back by index, so the answer's ticks follow the order of the request's items.
 */
#include "base/ui/CheckListForm.h"

#include "base/LocalisedStrings.h"

namespace zq::base {

using namespace ui;

TCheckListForm::TCheckListForm(TComponent* Owner) : TForm(Owner) {
  SetName("CheckListForm");
  SetBorderIcons({biSystemMenu});
  Position = poScreenCenter;
  SetClientSize(360, 300);
  // The language is read once, while the form is built; a later switch does not change its
  // captions.
  bool russian = IsRussianInterface();

  PopupMenu = new TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  miSelectAll = PopupMenu->Items()->AddItem(russian ? "Выделить все" : "Select all",
                                            [this](TObject*) { SelectAll(true); });
  miSelectAll->SetName("miSelectAll");
  miClearAll = PopupMenu->Items()->AddItem(russian ? "Снять выделение" : "Clear all",
                                           [this](TObject*) { SelectAll(false); });
  miClearAll->SetName("miClearAll");

  CheckList = new TCheckListBox(this);
  CheckList->SetName("CheckList");
  CheckList->SetParent(this);
  CheckList->SetBounds(8, 8, 344, 246);
  CheckList->SetAnchors({akLeft, akTop, akRight, akBottom});
  CheckList->SetPopupMenu(PopupMenu);

  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  // Setting a modal result on the button is enough to close the window, so no click handler is
  // needed.
  btnOK->ModalResult = mrOk;
  btnOK->SetBounds(176, 264, 84, 28);
  btnOK->SetAnchors({akRight, akBottom});

  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(russian ? "Отменить" : "Cancel");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  btnCancel->SetBounds(268, 264, 84, 28);
  btnCancel->SetAnchors({akRight, akBottom});
}

void TCheckListForm::SetRequest(const platform::TCheckListRequest& Request) {
  SetCaption(Request.Caption);
  CheckList->Items().Clear();
  for (size_t i = 0; i < Request.Items.size(); ++i) {
    CheckList->Items().Add(Request.Items[i]);
    // Checked may be shorter than Items: with three items and one true flag, only the first is
    // ticked.
    CheckList->SetChecked(int(i), i < Request.Checked.size() && Request.Checked[i]);
  }
}

std::vector<bool> TCheckListForm::Ticks() const {
  std::vector<bool> out;
  for (int i = 0; i < CheckList->Items().Count(); ++i)
    out.push_back(CheckList->Checked(i));
  return out;
}

void TCheckListForm::SelectAll(bool Value) {
  for (int i = 0; i < CheckList->Items().Count(); ++i) CheckList->SetChecked(i, Value);
}

platform::TCheckListAnswer ShowCheckListWindow(const platform::TCheckListRequest& Request) {
  TCheckListForm form(nullptr);
  form.SetRequest(Request);
  platform::TCheckListAnswer answer;
  answer.Confirmed = form.ShowModal() == mrOk;
  // The ticks are filled in after a cancel too, so callers must look at Confirmed before using
  // them.
  answer.Checked = form.Ticks();
  return answer;
}

}  // namespace zq::base
