/*
 * Builds the find and replace dialog in code and passes its input to the text editor, which does
 * the searching. Execute prepares the controls for one of the two modes and shows the dialog;
 * FormShow then resets the current page's search position. Each action button first copies the
 * options into the editor, then starts the operation and closes the dialog. The search state lives
 * in the editor and its page, so the options must be written before a search or replacement
 * starts.
 */
#include "shell/tools/FindReplace.h"

#include "base/LocalisedStrings.h"
#include "shell/tools/TextEditor.h"

namespace zq::shell {

TDialog_Find_Replace::TDialog_Find_Replace(ui::TComponent* Owner, TEdit_Main* Editor)
    : ui::TForm(Owner), fEditor(Editor) {
  SetName("Dialog_Find_Replace");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poOwnerFormCenter;
  // The columns are fitted to this width: labels end at 8 + 84 = 92, boxes run from 96 to 254, and
  // buttons from 262 to 348 of 354.
  SetClientSize(354, 119);
  auto label = [this](const char* Name, const char* Caption, int Top) {
    auto* l = new ui::TLabel(this);
    l->SetName(Name);
    l->SetParent(this);
    l->SetCaption(Caption);
    l->SetBounds(8, Top, 84, 13);
    return l;
  };
  auto combo = [this](const char* Name, int Top) {
    auto* c = new ui::TComboBox(this);
    c->SetName(Name);
    c->SetParent(this);
    c->SetBounds(96, Top, 158, 21);
    c->DropDownCount = 10;
    return c;
  };
  auto check = [this](const char* Name, const char* Caption, int Top) {
    auto* c = new ui::TCheckBox(this);
    c->SetName(Name);
    c->SetParent(this);
    c->SetCaption(Caption);
    c->SetBounds(8, Top, 200, 17);
    return c;
  };
  auto button = [this](const char* Name, const char* Caption, int Top, ui::TNotifyEvent Click) {
    auto* b = new ui::TButton(this);
    b->SetName(Name);
    b->SetParent(this);
    b->SetCaption(Caption);
    b->SetBounds(262, Top, 86, 24);
    b->OnClick = std::move(Click);
    return b;
  };
  Label1 = label("Label1", "&Образец:", 11);
  ComboBox_FindText = combo("ComboBox_FindText", 8);
  Label2 = label("Label2", "З&аменить на:", 37);
  ComboBox_ReplaceText = combo("ComboBox_ReplaceText", 34);
  CheckBox_Registr = check("CheckBox_Registr", "С у&чётом регистра", 62);
  CheckBox_WholeWord = check("CheckBox_WholeWord", "&Целые слова", 80);
  CheckBox_Cursor = check("CheckBox_Cursor", "С позиции &курсора", 98);
  Button_Find = button("Button_Find", "&Найти далее", 6, [this](TObject*) { Button_FindClick(); });
  Button_Replace = button("Button_Replace", "&Заменить", 33, [this](TObject*) { Button_ReplaceClick(); });
  Button_ReplaceAll = button("Button_ReplaceAll", "Заменить &все", 60, [this](TObject*) { Button_ReplaceAllClick(); });
  Button_Cancel = button("Button_Cancel", "Отменить", 88, [this](TObject*) { Button_CancelClick(); });
  // Each control that can take the focus gets the handler, since keys go to the focused one. The
  // control is captured by value so that KeyOf can tell where the key was pressed.
  for (ui::TWinControl* c : std::initializer_list<ui::TWinControl*>{
           ComboBox_FindText, ComboBox_ReplaceText, CheckBox_Registr, CheckBox_WholeWord, CheckBox_Cursor, Button_Find,
           Button_Replace, Button_ReplaceAll, Button_Cancel})
    c->OnKeyDown = [this, c](TObject*, uint16_t& Key, ui::TShiftState) { KeyOf(c, Key); };
  // Connected to OnShow, so the search position is reset at each showing, before a button can be
  // pressed.
  OnShow = [this](TObject*) { FormShow(); };
}

void TDialog_Find_Replace::Execute(bool Replace) {
  const std::string word = fEditor->WordAtCaret();
  // With no word at the caret the box keeps its previous text.
  if (!word.empty()) ComboBox_FindText->SetText(word);
  SetCaption(base::LocalisedStrings(Replace ? 198 : 197));
  // Besides the look, this sets the mode: KeyOf later tests whether the replacement box is
  // visible.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{Button_Replace, Button_ReplaceAll, Label2,
                                                              ComboBox_ReplaceText})
    c->SetVisible(Replace);
  ShowModal();
}

void TDialog_Find_Replace::FormShow() {
  // Without an open page there is no position to reset, but the focus is still set.
  if (TPage* p = fEditor->CurrentPage()) {
    p->FullFoundAt = 0;
    p->EndFile = false;
  }
  SetActiveControl(ComboBox_FindText);
}

void TDialog_Find_Replace::ReadOptions() {
  fEditor->SearchMatchCase = CheckBox_Registr->Checked();
  fEditor->SearchWholeWord = CheckBox_WholeWord->Checked();
  // This overrides the zero set by FormShow. Unchecked, the position stays 0; with the caret at
  // 120 it becomes 120.
  if (CheckBox_Cursor->Checked())
    if (TPage* p = fEditor->CurrentPage()) p->FullFoundAt = p->Edit->CaretPos();
}

void TDialog_Find_Replace::AddToHistory(ui::TComboBox* Box) {
  const std::string text = Box->Text();
  // The comparison is exact, so texts differing only in case are kept as separate entries.
  for (int i = 0; i < Box->Items().Count(); ++i)
    if (Box->Items()[i] == text) return;
  Box->Items().Add(text);
  // The text is set again after the list has grown, so the box goes on showing it.
  Box->SetText(text);
}

void TDialog_Find_Replace::Button_FindClick() {
  ReadOptions();
  // The tag is 0 while the search started from the dialog runs and 1 once it has returned.
  fEditor->SearchTag = 0;
  FindText = ComboBox_FindText->Text();
  // The search call takes no arguments, so the text has to be in the editor before it.
  fEditor->FindText = FindText;
  AddToHistory(ComboBox_FindText);
  fEditor->SearchFindAgainItemClick();
  fEditor->SearchTag = 1;
  Close();
}

void TDialog_Find_Replace::Button_ReplaceClick() {
  ReadOptions();
  AddToHistory(ComboBox_FindText);
  AddToHistory(ComboBox_ReplaceText);
  // The last argument alone separates this from replacing all, which passes false.
  fEditor->ReplaceMake(ComboBox_FindText->Text(), ComboBox_ReplaceText->Text(), true);
  Close();
}

void TDialog_Find_Replace::Button_ReplaceAllClick() {
  ReadOptions();
  AddToHistory(ComboBox_FindText);
  AddToHistory(ComboBox_ReplaceText);
  fEditor->ReplaceMake(ComboBox_FindText->Text(), ComboBox_ReplaceText->Text(), false);
  Close();
}

void TDialog_Find_Replace::Button_CancelClick() { Close(); }

// Handled keys are set to 0 so that they are not processed further. In replace mode, Enter in the
// search box moves to the replacement box and a second Enter replaces; in find mode the first
// Enter already searches. Enter on other controls is left to them.
void TDialog_Find_Replace::KeyOf(ui::TWinControl* Control, uint16_t& Key) {
  if (Key == ui::VK_ESCAPE) {
    Key = 0;
    Close();
  } else if (Key == ui::VK_RETURN && Control == ComboBox_FindText) {
    Key = 0;
    if (ComboBox_ReplaceText->Visible())
      ComboBox_ReplaceText->SetFocus();
    else
      Button_FindClick();
  } else if (Key == ui::VK_RETURN && Control == ComboBox_ReplaceText) {
    Key = 0;
    Button_ReplaceClick();
  }
}

}  // namespace zq::shell
