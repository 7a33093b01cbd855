/*
 * Shows a list of texts as rows to tick, and turns clicks, menu commands and typed row numbers
 * into check marks. SetList builds the rows from a list the form owns; after that the marks live
 * in the check list alone, where GetCheckedArray reads them back. The fields mode and
 * ShowScrollBar are read while the rows are built, so they must be set before SetList. Typed and
 * returned numbers count from 1, the rows of the check list from 0.
 */
#include "results/ui/ListForm.h"

#include <algorithm>
#include <cstdint>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "results/IndexList.h"

namespace zq::results {

using namespace ui;

namespace {

// An empty entry for N gives way to Fallback, so a message box is not left blank when the text is
// not translated.
std::string LocalText(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// Form owns the button and frees it; Parent only decides where it appears, which lets the list
// window put its buttons on a panel. A nonzero ModalResult is what ShowModal returns after a
// click.
TButton* DialogButton(TForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int ModalResult,
                      int Left, int Top) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->ModalResult = ModalResult;
  b->SetBounds(Left, Top, 88, 25);
  return b;
}

}  // namespace

TIndexListForm::TIndexListForm(TComponent* Owner) : TForm(Owner) {
  SetName("IndexListForm");
  SetCaption("Список номеров");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(299, 86);
  lbList = new TLabel(this);
  lbList->SetName("lbList");
  lbList->SetParent(this);
  lbList->SetCaption("Список номеров");
  lbList->SetBounds(8, 4, 280, 16);
  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetCaption("Пример: 1-15, 17, 25..40");
  Label2->SetBounds(8, 20, 280, 16);
  edList = new TEdit(this);
  edList->SetName("edList");
  edList->SetParent(this);
  edList->SetBounds(8, 36, 283, 21);
  btnAccept = DialogButton(this, this, "btnAccept", "Добавить", mrOk, 8, 60);
  btnAccept->SetDefault(true);
  // mrYes is what tells replacing from adding: miSelectByIndexClick clears the old marks for this
  // answer only.
  Button1 = DialogButton(this, this, "Button1", "Заменить", mrYes, 104, 60);
  btnCancel = DialogButton(this, this, "btnCancel", "Отменить", mrCancel, 200, 60);
  btnCancel->Cancel = true;
}

TListForm::TListForm(TComponent* Owner) : TForm(Owner) {
  SetName("ListForm");
  SetCaption("Выбор элементов из списка");
  SetBorderIcons({biSystemMenu});
  Position = poOwnerFormCenter;
  SetClientSize(289, 378);
  Font().SetName("Tahoma");

  PopupMenu = new TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  // This command and N2 share one handler, which tells them apart by Tag: 0 ticks, 1 clears.
  N1 = PopupMenu->Items()->AddItem("Выделить все", [this](TObject* s) { N2Click(s); });
  N1->SetName("N1");
  N1->Tag = 0;
  miSelectByIndex = PopupMenu->Items()->AddItem("Выделить по номерам...", [this](TObject*) { miSelectByIndexClick(); });
  miSelectByIndex->SetName("miSelectByIndex");
  // Hidden here; the command appears only once other code makes the item visible.
  miSelectByIndex->SetVisible(false);
  N2 = PopupMenu->Items()->AddItem("Сбросить выделения", [this](TObject* s) { N2Click(s); });
  N2->SetName("N2");
  N2->Tag = 1;

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetAlign(alBottom);
  Panel2->SetHeight(40);
  btnAccept = DialogButton(this, Panel2, "btnAccept", "Принять", mrOk, 44, 8);
  btnAccept->SetDefault(true);
  btnCancel = DialogButton(this, Panel2, "btnCancel", "Отменить", mrCancel, 156, 8);
  btnCancel->Cancel = true;

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  CheckListBox1 = new TCheckListBox(this);
  CheckListBox1->SetName("CheckListBox1");
  CheckListBox1->SetParent(Panel1);
  CheckListBox1->SetAlign(alClient);
  CheckListBox1->ShowHint = true;
  CheckListBox1->SetPopupMenu(PopupMenu);
  CheckListBox1->OnClickCheck = [this](TObject*) { CheckListBox1ClickCheck(); };
  CheckListBox1->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { CheckListBox1MouseMove(X, Y); };
}

// Takes ownership, and the move frees the list held before. The marks go with the old rows, and
// cRow is reset so that the first row pointed at gets a fresh hint. A null Value leaves the window
// empty with a scroll width of 0.
void TListForm::SetList(std::unique_ptr<TStringList> Value) {
  fList = std::move(Value);
  CheckListBox1->Items().Clear();
  fScrollWidth = 0;
  cRow = -1;
  if (!fList) return;
  TCanvas canvas(CheckListBox1->Widget());
  for (int i = 0; i < fList->Count(); ++i) {
    std::string row = (*fList)[i];
    // The object slot carries a plain number rather than an address: the text "A" with the number
    // 5 shows as "A(5)".
    if (mode == _lmValue) row += "(" + std::to_string(reinterpret_cast<intptr_t>(fList->Objects(i))) + ")";
    CheckListBox1->Items().Add(row);
    // Keeps the widest row plus a margin of 20: rows 80 and 120 wide give 140.
    if (ShowScrollBar) fScrollWidth = std::max(fScrollWidth, canvas.TextWidth(row) + 20);
  }
}

void TListForm::SetAllChecked() {
  for (int i = 0; i < CheckListBox1->Items().Count(); ++i) CheckListBox1->SetChecked(i, true);
}

// Replaces whatever the vector held. Ticks on rows 0 and 2 give 1, 3.
void TListForm::GetCheckedArray(std::vector<int>& a) const {
  a.clear();
  for (int i = 0; i < CheckListBox1->Items().Count(); ++i)
    if (CheckListBox1->Checked(i)) a.push_back(i + 1);
}

void TListForm::N2Click(TObject* Sender) {
  const auto* item = dynamic_cast<TComponent*>(Sender);
  // A sender that is no component counts as the ticking command.
  const bool on = !item || item->Tag == 0;
  for (int i = 0; i < CheckListBox1->Items().Count(); ++i) CheckListBox1->SetChecked(i, on);
  // Runs the list's exit handler by hand, so that a host which collects the marks there also
  // learns of a change made from the menu.
  if (CheckListBox1->OnExit) CheckListBox1->OnExit(CheckListBox1);
  if (OnCheck) OnCheck(CheckListBox1);
}

void TListForm::CheckListBox1ClickCheck() {
  if (OnCheck) OnCheck(CheckListBox1);
}

void TListForm::CheckListBox1MouseMove(int X, int Y) {
  const int row = CheckListBox1->ItemAtPos({X, Y});
  if (row < 0 || row >= CheckListBox1->Items().Count()) {
    CheckListBox1->SetHint("");
    cRow = -1;
    return;
  }
  // The hint is rebuilt only when the pointer reaches another row, not at each movement within
  // one.
  if (row != cRow) CheckListBox1->SetHint(SplitHintLines(CheckListBox1->Items()[row]));
  cRow = row;
}

void TListForm::miSelectByIndexClick() {
  const int rows = CheckListBox1->Items().Count();
  // With one row or none there is nothing to choose by number.
  if (rows <= 1) return;
  auto* dialog = new TIndexListForm(this);
  dialog->lbList->SetCaption(dialog->lbList->Caption() + " 1.." + std::to_string(rows));
  const int answer = dialog->ShowModal();
  // The text must be copied out before the dialog is deleted, as the edit box goes with it.
  const std::string text = dialog->edList->Text();
  delete dialog;
  if (answer != mrOk && answer != mrYes) return;
  std::vector<int> indices;
  int count = 0, code = 0;
  ParseIndexList(text, indices, rows, count, code);
  if (code != 0) {
    base::ShowProgramMessage(LocalText(1513, "The list of numbers is not valid."), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return;
  }
  // The whole list is checked before a mark changes, so one number out of range leaves the earlier
  // choice as it was.
  for (int i = 0; i < count; ++i)
    if (indices[size_t(i)] < 1 || indices[size_t(i)] > rows) {
      base::ShowProgramMessage(LocalText(1514, "A number of the list lies outside the rows of the list."),
                               base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
      return;
    }
  // With row 2 ticked and 4-5 typed, adding leaves 2, 4 and 5 ticked, replacing only 4 and 5.
  if (answer == mrYes)
    for (int i = 0; i < rows; ++i) CheckListBox1->SetChecked(i, false);
  // Typed number 1 is row 0. A number given twice just ticks its row again.
  for (int i = 0; i < count; ++i) CheckListBox1->SetChecked(indices[size_t(i)] - 1, true);
  CheckListBox1ClickCheck();
}

}  // namespace zq::results
