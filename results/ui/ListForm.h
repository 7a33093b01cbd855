#pragma once
// The check-list window: the user ticks items of a list of texts (shown
// modally, or its check list placed on a page of the caller's), with menu
// commands to tick all, clear all and tick by typed numbers; and the small
// dialog in which such numbers are typed.

#include <memory>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::results {

enum TListMode { _lmValue = 0, _lmNone = 1 };

// The dialog of a typed list of numbers: Add (OK), Replace (Yes), Cancel.
class TIndexListForm : public ui::TForm {
  ZQ_CLASS(TIndexListForm, ui::TForm)
 public:
  explicit TIndexListForm(ui::TComponent* Owner);
  ui::TLabel* lbList;
  ui::TLabel* Label2;
  ui::TEdit* edList;
  ui::TButton* btnAccept;
  ui::TButton* Button1;
  ui::TButton* btnCancel;
};

class TListForm : public ui::TForm {
  ZQ_CLASS(TListForm, ui::TForm)
 public:
  explicit TListForm(ui::TComponent* Owner);

  // The listed texts; the form keeps the list (and frees it when another
  // list comes or the form goes). In mode _lmValue each row shows its
  // text followed by "(" and the list object's number ")".
  TStringList* List() const { return fList.get(); }
  void SetList(std::unique_ptr<TStringList> Value);
  void SetAllChecked();
  // The 1-based numbers of the ticked rows, in row order.
  void GetCheckedArray(std::vector<int>& a) const;
  // The horizontal scroll range SetList gave (ShowScrollBar), 0 otherwise.
  int ScrollWidth() const { return fScrollWidth; }

  // Menu: tag 0 ticks every row, tag 1 clears every row.
  void N2Click(TObject* Sender);
  void CheckListBox1ClickCheck();
  void CheckListBox1MouseMove(int X, int Y);
  // Ticks the rows of a typed list of numbers (more than one row only).
  void miSelectByIndexClick();

  TListMode mode = _lmNone;
  bool ShowScrollBar = false;
  // After every change of the check marks made by the user; no embedding needs it: left empty on purpose.
  ui::TNotifyEvent OnCheck;
  int cRow = -1;

  ui::TPanel* Panel1;
  ui::TCheckListBox* CheckListBox1;
  ui::TPanel* Panel2;
  ui::TButton* btnAccept;
  ui::TButton* btnCancel;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* N1;
  ui::TMenuItem* miSelectByIndex;
  ui::TMenuItem* N2;

 private:
  std::unique_ptr<TStringList> fList;
  int fScrollWidth = 0;
};

}  // namespace zq::results
