/*
 * Asks for a line of text: TStringEdit holds the texts and the value, and Modify copies them into
 * a temporary TStringEditForm, runs it modally and copies the edited text back. The buttons end
 * the modal loop through their ModalResult.
 */
#include "base/ui/StrEdit.h"

#include "base/LocalisedStrings.h"

namespace zq::base {

using namespace ui;

TStringEditForm::TStringEditForm(TComponent* Owner) : TForm(Owner) {
  SetName("StringEditForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  Position = poScreenCenter;
  Font().SetName("Tahoma");
  Font().SetHeight(14);
  SetClientSize(454, 78);

  lPrompt = new TLabel(this);
  lPrompt->SetName("lPrompt");
  lPrompt->SetParent(this);
  lPrompt->SetBounds(10, 10, 0, 16);

  Edit = new TEdit(this);
  Edit->SetName("Edit");
  Edit->SetParent(this);
  Edit->SetBounds(10, 36, 335, 25);

  btnOK = new TButton(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  btnOK->ModalResult = mrOk;
  btnOK->SetBounds(353, 3, 93, 32);

  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(IsRussianInterface() ? "Отменить" : "Cancel");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  btnCancel->SetBounds(353, 43, 93, 31);

  SetActiveControl(Edit);
}

void TStringEdit::SetPrompt(const std::string& Value) {
  fPrompt = Value;
  // Only an empty caption is filled: after SetPrompt("A") and SetPrompt("B") the caption is still
  // "A".
  if (fFormCaption.empty()) fFormCaption = Value;
}

void TStringEdit::SetFormCaption(const std::string& Value) {
  fFormCaption = Value;
  if (fPrompt.empty()) fPrompt = Value;
}

bool TStringEdit::Modify() {
  TStringEditForm form(nullptr);
  form.StringEdit = this;
  form.SetCaption(fFormCaption);
  form.lPrompt->SetCaption(fPrompt);
  form.Edit->SetText(Value);
  const int result = form.ShowModal();
  // Read before the result is looked at, so a caller that must undo a cancelled edit has to save
  // the old Value beforehand.
  Value = form.Edit->Text();
  return result == mrOk;
}

}  // namespace zq::base
