#pragma once
// The find and replace dialog of the text editor: one per editor window,
// shown modally by the editor's Find (caption text 197) and Replace
// (caption text 198) commands.

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

class TEdit_Main;

class TDialog_Find_Replace : public ui::TForm {
  ZQ_CLASS(TDialog_Find_Replace, ui::TForm)
 public:
  TDialog_Find_Replace(ui::TComponent* Owner, TEdit_Main* Editor);

  // Find (Replace false) or Replace: proposes the word at the caret, shows
  // or hides the replace controls and shows the dialog modally.
  void Execute(bool Replace);

  void FormShow();
  // The search options of the boxes into the editor.
  void ReadOptions();
  // Adds the box's text to its drop-down list unless it is there already.
  static void AddToHistory(ui::TComboBox* Box);
  void Button_FindClick();
  void Button_ReplaceClick();
  void Button_ReplaceAllClick();
  void Button_CancelClick();

  ui::TLabel *Label1, *Label2;
  ui::TComboBox *ComboBox_FindText, *ComboBox_ReplaceText;
  ui::TCheckBox *CheckBox_Registr, *CheckBox_WholeWord, *CheckBox_Cursor;
  ui::TButton *Button_Find, *Button_Replace, *Button_ReplaceAll, *Button_Cancel;
  std::string FindText;

 private:
  void KeyOf(ui::TWinControl* Control, uint16_t& Key);
  TEdit_Main* fEditor;
};

}  // namespace zq::shell
