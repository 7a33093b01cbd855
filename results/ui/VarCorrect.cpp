/*
 * Asks the user what to do with a variable whose element the model lacks, and hands the decision
 * to the code that asked. InstallVarCorrectForm registers a handler; each request builds a fresh
 * form, loads the names for the kind and the message, runs it modally and reads WhatDo and the
 * edit's text once it has closed. The element edit opens a second, borderless form as its
 * drop-down. Install and Remove share a flag and the handler found before, so they work as a pair.
 */
#include "results/ui/VarCorrect.h"

#include "base/LocalisedStrings.h"

namespace zq::results {

using namespace ui;

namespace {
std::string LocalText(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}
// The handler found at installation; it means something only while gInstalled is true, and Remove
// puts it back.
TVarCorrectRequest gPrevious;
bool gInstalled = false;
}  // namespace

TVarCorrectForm::TVarCorrectForm(TComponent* Owner) : TForm(Owner) {
  SetName("VarCorrectForm");
  SetCaption("Коррекция переменных");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  Position = poScreenCenter;
  SetClientSize(420, 250);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(8, 8, 404, 70);
  Memo = new TMemo(this);
  Memo->SetName("Memo");
  Memo->SetParent(Panel1);
  Memo->SetBounds(2, 2, 400, 66);
  Memo->SetReadOnly(true);
  Memo->SetWordWrap(true);
  Memo->Font().SetColor(clRed);

  RadioGroup1 = new TRadioGroup(this);
  RadioGroup1->SetName("RadioGroup1");
  RadioGroup1->SetParent(this);
  RadioGroup1->SetBounds(8, 84, 404, 70);
  RadioGroup1->Items().Add("Элемент удален, удалить переменную");
  RadioGroup1->Items().Add("Элемент переименован, выбрать из списка");
  RadioGroup1->SetItemIndex(0);
  // ceElement is still unset here, so the handler goes in after the initial index and must not run
  // before the constructor has created the edit.
  RadioGroup1->OnClick = [this](TObject*) { ceElement->SetEnabled(RadioGroup1->ItemIndex() == 1); };

  ceElement = new TComboEdit(this);
  ceElement->SetName("ceElement");
  ceElement->SetParent(this);
  ceElement->SetBounds(8, 162, 404, 25);
  ceElement->SetEnabled(false);
  ceElement->OnButtonClick = [this](TObject*) { ceElementButtonClick(); };
  ceElement->OnClick = [this](TObject*) { ceElementButtonClick(); };
  // No typing: the element comes from the list.
  ceElement->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) { Key = 0; };

  btnApply = new TButton(this);
  btnApply->SetName("btnApply");
  btnApply->SetParent(this);
  btnApply->SetCaption("Применить");
  btnApply->SetDefault(true);
  btnApply->ModalResult = mrYes;
  btnApply->SetHint("Будет вполнена коррекция списка или переменной");
  btnApply->SetBounds(8, 200, 128, 32);
  // The answer travels in WhatDo, not in the modal result. The second choice gives vwdNothing,
  // which tells the request handler to take the element name from the edit.
  btnApply->OnClick = [this](TObject*) { WhatDo = RadioGroup1->ItemIndex() == 0 ? vwdRemove : vwdNothing; };

  btnIgnore = new TButton(this);
  btnIgnore->SetName("btnIgnore");
  btnIgnore->SetParent(this);
  btnIgnore->SetCaption("Игнорировать");
  btnIgnore->ModalResult = mrIgnore;
  btnIgnore->SetHint("Переменная не будет рассчитана");
  btnIgnore->SetBounds(146, 200, 128, 32);
  btnIgnore->OnClick = [this](TObject*) { WhatDo = vwdIgnore; };

  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("Отменить");
  btnCancel->Cancel = true;
  // Needs no click handler: WhatDo starts as vwdCancel, so closing the form without Apply or
  // Ignore also counts as cancelling.
  btnCancel->ModalResult = mrCancel;
  btnCancel->SetHint("Чтение списка прекращается");
  btnCancel->SetBounds(284, 200, 128, 32);
}

// An unset ModelElementNames counts as an empty list. The radio group is then locked on its first
// choice, so Apply can only mean removal.
void TVarCorrectForm::SetElementType(int Value) {
  FElementType = Value;
  ElementList = ModelElementNames ? ModelElementNames(Value) : std::vector<std::string>();
  if (ElementList.empty()) {
    RadioGroup1->SetEnabled(false);
    ceElement->SetText(LocalText(333, "There are no elements of this kind in the model."));
  } else {
    RadioGroup1->SetEnabled(true);
    ceElement->SetText(ElementList.front());
  }
}

void TVarCorrectForm::SetExCaption(const std::string& Text) { Memo->SetCaption(Text); }

void TVarCorrectForm::ceElementButtonClick() {
  if (ElementList.empty()) return;
  TElemListForm list(this);
  for (const std::string& n : ElementList) list.List->Items().Add(n);
  const TPoint origin = ceElement->ClientToScreen(TPoint{0, 0});
  list.SetLeft(origin.X - 2);
  list.SetTop(origin.Y + ceElement->Height() - 2);
  if (list.Width() < ceElement->Width()) list.SetWidth(ceElement->Width());
  if (list.ShowModal() != mrOk) return;
  const int i = list.List->ItemIndex();
  // The list box was filled in ElementList's order, so its index fits directly; -1, no selection,
  // leaves the edit unchanged.
  if (i < 0 || i >= int(ElementList.size())) return;
  ceElement->SetText(ElementList[size_t(i)]);
  ceElement->SetHint(ElementList[size_t(i)]);
}

TElemListForm::TElemListForm(TComponent* Owner) : TForm(Owner) {
  SetName("ElemListForm");
  SetBorderStyle(bsNone);
  SetClientSize(300, 200);
  List = new TListBox(this);
  List->SetName("List");
  List->SetParent(this);
  List->SetAlign(alClient);
}

void InstallVarCorrectForm() {
  if (gInstalled) return;
  gInstalled = true;
  gPrevious = SetVarCorrectRequest([](int Kind, const std::string& Text) {
    TVarCorrectForm form(nullptr);
    form.SetElementType(Kind);
    form.SetExCaption(Text);
    form.ShowModal();
    TVarCorrectAnswer a;
    a.WhatDo = form.WhatDo;
    // The name is filled in for rebinding only; for the other answers the edit may hold a message
    // instead of an element.
    if (a.WhatDo == vwdNothing) a.ElementName = form.ceElement->Text();
    return a;
  });
}

void RemoveVarCorrectForm() {
  if (!gInstalled) return;
  gInstalled = false;
  SetVarCorrectRequest(gPrevious);
  gPrevious = nullptr;
}

}  // namespace zq::results
