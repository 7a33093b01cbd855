/*
 * Builds two dialogs for identifier work entirely in code. In the first, AssignIdentifiers copies
 * the identifiers into grid rows, with nList[i], OldNewSymbols[i] and row i + 1 kept in step; the
 * project must be set before that call for its pages to be offered. CheckCell vets the cell the
 * selection leaves, Button1Click files the identifiers on a page, and FormClose writes the grid
 * back, renames, hands values to namesakes already in the model and may refuse to close. The
 * second dialog touches no identifiers: it holds lines, ticks and a modal result.
 */
#include "model/ui/NewSymbols.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "model/object/ZQCustomObject.h"
#include "model/ui/WindowTexts.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using namespace ui;

namespace {

void Inform(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtInformation, {base::mbOK}, 0, false);
}

}  // namespace

// ---------------------------------------------------------------- TNewSymbolsFrm

TNewSymbolsFrm::TNewSymbolsFrm(TComponent* Owner) : TForm(Owner) {
  SetName("NewSymbolsFrm");
  Position = poScreenCenter;
  // With KeyPreview the form's OnKeyDown sees a key before the focused control, so Escape works
  // even while the grid's cell editor has the focus.
  KeyPreview = true;
  SetClientSize(385, 155);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetHeight(36);
  Panel1->SetAlign(alBottom);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(Panel1);
  Button1->SetCaption(UiText("Принять", "Accept"));
  Button1->SetDefault(true);
  Button1->SetBounds(6, 5, 80, 26);
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(Panel1);
  Label1->SetCaption(UiText("Поместить на закладку:", "Put on the tab:"));
  Label1->SetBounds(96, 10, 140, 16);
  cbSheets = new TComboBox(this);
  cbSheets->SetName("cbSheets");
  cbSheets->SetParent(Panel1);
  cbSheets->SetBounds(240, 6, 140, 24);

  StringGrid = new TStringGrid(this);
  StringGrid->SetName("StringGrid");
  StringGrid->SetParent(this);
  StringGrid->SetAlign(alClient);
  StringGrid->SetColCount(3);
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedRows(1);
  StringGrid->SetDefaultRowHeight(20);
  StringGrid->SetColWidths(0, 84);
  StringGrid->SetColWidths(1, 118);
  StringGrid->SetColWidths(2, 258);
  // The options are changed in a copy and set back as a whole. goAlwaysShowEditor keeps the
  // current cell open for typing, so its text stays untested until the selection moves or the
  // window closes.
  TGridOptions options = StringGrid->Options();
  for (TGridOption o : {goEditing, goAlwaysShowEditor, goTabs, goColSizing}) options.Include(o);
  StringGrid->SetOptions(options);
  // The column and row passed in name the cell about to be selected. They are ignored because the
  // test is for the cell being left, which Col and Row still give at this point.
  StringGrid->OnSelectCell = [this](TObject*, int, int, bool& CanSelect) {
    CanSelect = CheckCell(StringGrid->Col(), StringGrid->Row());
  };
  StringGrid->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    if (Key == VK_RETURN) {
      Key = 0;
      SetModalResult(mrOk);
    }
  };
  OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    if (Key == VK_ESCAPE) {
      Key = 0;
      Close();
    }
  };
  OnShow = [this](TObject*) {
    SetCaption(base::LocalisedStrings(1549));
    BringToFront();
  };
  OnResize = [this](TObject*) { FormResize(); };
  OnClose = [this](TObject*, TCloseAction& Action) { FormClose(Action); };

  // FormCreate.
  StringGrid->SetCells(0, 0, base::LocalisedStrings(736));
  StringGrid->SetCells(1, 0, base::LocalisedStrings(335));
  StringGrid->SetCells(2, 0, base::LocalisedStrings(408));
  // Five spaces serve as a margin. AssignIdentifiers starts from this width and only widens the
  // column for longer names.
  StringGrid->SetColWidths(0, StringGrid->Canvas().TextWidth(StringGrid->Cells(0, 0) + "     "));
  SetCanRenameSymbols(false);
  // The first entry stands for no page; Button1Click recognises it by comparing the chosen text
  // with the same string 976.
  cbSheets->Items().Add(base::LocalisedStrings(976));
  cbSheets->SetItemIndex(0);
}

// A fixed column cannot be edited, so names are locked by making column 0 fixed and released by
// having no fixed column.
void TNewSymbolsFrm::SetCanRenameSymbols(bool Value) {
  FCanRenameSymbols = Value;
  StringGrid->SetFixedCols(Value ? 0 : 1);
}

void TNewSymbolsFrm::AssignIdentifiers(const std::vector<TIdentifier*>& List) {
  nList = List;
  OldNewSymbols.clear();
  // The grid needs a row below the fixed heading even when the list is empty, hence at least 2;
  // three identifiers give 4 rows.
  StringGrid->SetRowCount(std::max<int>(2, int(List.size()) + 1));
  int width = StringGrid->ColWidths(0);
  for (size_t i = 0; i < List.size(); ++i) {
    TIdentifier* id = List[i];
    int r = int(i) + 1;
    StringGrid->SetCells(0, r, id->Name());
    StringGrid->SetCells(1, r, numerics::RealToStr14(id->Value()));
    StringGrid->SetCells(2, r, id->comment);
    // The names as first shown are kept so that FormClose can tell which rows were renamed.
    OldNewSymbols.push_back(id->Name());
    width = std::max(width, StringGrid->Canvas().TextWidth(id->Name() + "     "));
  }
  StringGrid->SetColWidths(0, width);
  // The choices are rebuilt on each call. Without a project, or without its identifier list, only
  // the entry for no page is offered.
  cbSheets->Items().Clear();
  cbSheets->Items().Add(base::LocalisedStrings(976));
  if (fWizardProject && fWizardProject->IdentifierList)
    for (int p = 0; p < fWizardProject->IdentifierList->Pages.Count(); ++p)
      cbSheets->Items().Add(fWizardProject->IdentifierList->Pages[p]);
  cbSheets->SetItemIndex(0);
  // The value column can be selected in both modes, while column 0 is fixed when renaming is off.
  StringGrid->SetCol(1);
}

void TNewSymbolsFrm::FormResize() {
  // The comment column takes what the other two leave: widths of 90 and 118 use 210, so a client
  // width of 385 leaves 175. The lower bound of 20 keeps it visible in a narrow window.
  int used = StringGrid->ColWidths(0) + StringGrid->ColWidths(1) + 2;
  StringGrid->SetColWidths(2, std::max(20, StringGrid->ClientWidth() - used));
  cbSheets->SetWidth(std::max(40, Panel1->ClientWidth() - cbSheets->Left() - 4));
}

bool TNewSymbolsFrm::CheckCell(int ACol, int ARow) {
  // Row 0 is the heading and a row past the end has no cell, so both pass untested.
  if (ARow < 1 || ARow >= StringGrid->RowCount()) return true;
  std::string text = StringGrid->Cells(ACol, ARow);
  if (ACol == 0) {
    if (!FCanRenameSymbols) return true;
    if (!expr::IsValidIdentifierName(text)) {
      Inform(Format(base::LocalisedStrings(214), {text}));
      return false;
    }
    if (expr::IsReservedName(text, false)) {
      Inform(Format(base::LocalisedStrings(212), {text}));
      return false;
    }
    bool ok = true;
    // The comparison ignores case and leaves out the row itself, so "Mass" clashes with "mass" in
    // another row but not with its own text.
    for (int r = 1; r < StringGrid->RowCount(); ++r)
      if (r != ARow && SameText(StringGrid->Cells(0, r), text)) {
        Inform(Format(base::LocalisedStrings(737), {text}));
        ok = false;
      }
    return ok;
  }
  if (ACol == 1) {
    // An empty value passes here and counts as 0 in FormClose, where v also starts at zero. The
    // comment column has no test at all.
    double v = 0;
    if (!Trim(text).empty() && !StrictNumber(text, v)) {
      Inform(Format(base::LocalisedStrings(215), {text}));
      return false;
    }
  }
  return true;
}

void TNewSymbolsFrm::Button1Click() {
  TIdentifierList* list = fWizardProject ? fWizardProject->IdentifierList.get() : nullptr;
  std::string sheet = cbSheets->Text();
  if (list && sheet != base::LocalisedStrings(976)) {
    int page = -1;
    // Page names are matched without regard to case, and the loop stops at the first match.
    for (int p = 0; p < list->Pages.Count() && page < 0; ++p)
      if (AnsiSameText(list->Pages[p], sheet)) page = p;
    // Only an unknown page name leads to the question. On No, page stays -1 and the identifiers
    // are put on no page, but the dialog still ends with OK.
    if (page < 0 && base::ShowProgramMessage(Format(base::LocalisedStrings(982), {sheet}), base::mtConfirmation,
                                              {base::mbYes, base::mbNo}, 0, false) == mrYes) {
      list->Pages.AddObject(sheet, new TListOf<TIdentifier>);
      page = list->Pages.Count() - 1;
    }
    if (page >= 0) {
      TListOf<TIdentifier>* items = list->PageList(page);
      for (size_t i = 0; i < nList.size(); ++i) {
        // Rows named as another identifier of the model stay off the page.
        TIdentifier* named = list->FindByName(StringGrid->Cells(0, int(i) + 1));
        // The name is taken from the grid because the identifiers get their new names only in
        // FormClose. The IndexOf test keeps a second Accept, after a refused close, from listing
        // an identifier twice.
        if ((!named || named == nList[i]) && items->IndexOf(nList[i]) < 0) items->Add(nList[i]);
      }
    }
  }
  SetModalResult(mrOk);
}

// Works in passes that build on each other: the rows are written to the identifiers, then the grid
// is compared with OldNewSymbols to carry out renames, and last the new names are used to find
// namesakes in the model.
void TNewSymbolsFrm::FormClose(TCloseAction& Action) {
  // OnSelectCell tests a cell only when the selection leaves it, so the cell still being edited
  // has to be tested here.
  if (!CheckCell(StringGrid->Col(), StringGrid->Row())) {
    Action = caNone;
    return;
  }
  TIdentifierList* list = fWizardProject ? fWizardProject->IdentifierList.get() : nullptr;
  bool refused = false, existed = false;
  for (size_t i = 0; i < nList.size(); ++i) {
    TIdentifier* ident = nList[i];
    int r = int(i) + 1;
    std::string name = StringGrid->Cells(0, r);
    if (list) {
      // The lookup comes before SetName, while ident still has its old name, so a hit on another
      // identifier means the name was already taken.
      TIdentifier* named = list->FindByName(name);
      if (named && named != ident) existed = true;
    }
    std::string text = Trim(StringGrid->Cells(1, r));
    double v = 0;
    if (!text.empty() && !StrictNumber(text, v)) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(317), {text}), base::mtError, {base::mbOK}, 0, false);
      refused = true;
      break;
    }
    ident->SetName(name);
    // An identifier defined by an expression keeps it: its value column is shown and tested, but
    // not stored.
    if (ident->Numerical()) ident->SetValue(v);
    ident->comment = StringGrid->Cells(2, r);
  }
  if (FCanRenameSymbols) {
    for (size_t i = 0; i < nList.size() && i < OldNewSymbols.size(); ++i) {
      std::string oldName = OldNewSymbols[i], newName = StringGrid->Cells(0, int(i) + 1);
      // A change of letter case alone is not treated as a rename: "Mass" for "mass" is skipped
      // here, though the first pass hands SetName the new spelling.
      if (SameText(oldName, newName)) continue;
      // Only identifiers after row i are rewritten here: when q becomes m, a later q*2 becomes
      // m*2. Numeric ones are passed over, and SetExpression is called only if something was
      // replaced.
      for (size_t k = i + 1; k < nList.size(); ++k) {
        TIdentifier* later = nList[k];
        if (later->Numerical()) continue;
        std::string e = later->Expression();
        if (expr::ReplaceIdentifier(oldName, newName, e) > 0) later->SetExpression(e);
      }
      if (OnRenameIdentifier) {
        // The event's signature asks for a protocol and an element list; both are dropped after
        // the call, as is the returned count.
        std::string protocol;
        std::vector<TObject*> elements;
        OnRenameIdentifier(oldName, newName, protocol, elements);
      }
      if (OnReplaceSymbol) OnReplaceSymbol(oldName, newName);
      // A close that is refused and tried again renames once.
      OldNewSymbols[i] = newName;
    }
  }
  if (existed && list) {
    // FindByName gives the identifier that holds the name in the model's list. The new namesake
    // passes on its value or expression and its comment, and stays in nList.
    for (TIdentifier* ident : nList) {
      TIdentifier* first = list->FindByName(ident->Name());
      if (!first || first == ident) continue;
      if (ident->Numerical())
        first->SetValue(ident->Value());
      else
        first->SetExpression(ident->Expression());
      first->comment = ident->comment;
    }
  }
  // The caller owns the window: closing hides it.
  Action = refused ? caNone : caHide;
}

// ---------------------------------------------------------------- TIdentNotFoundForm

TIdentNotFoundForm::TIdentNotFoundForm(TComponent* Owner) : TForm(Owner) {
  SetName("IdentNotFoundForm");
  Position = poScreenCenter;
  HelpContext = 2222;
  SetBorderIcons({biSystemMenu});
  KeyPreview = true;
  SetClientSize(585, 264);
  SetCaption(UiText("Список прочитанных идентификаторов", "Identifiers read"));

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  N1 = PopupMenu1->Items()->AddItem(UiText("Выделить все", "Select all"));
  N1->SetName("N1");
  // SelectionClick tells the two items apart by Tag: 0 ticks the lines, another value clears them.
  N1->Tag = 0;
  N1->OnClick = [this](TObject*) { SelectionClick(N1); };
  N2 = PopupMenu1->Items()->AddItem(UiText("Снять выделение", "Clear all"));
  N2->SetName("N2");
  N2->Tag = 1;
  N2->OnClick = [this](TObject*) { SelectionClick(N2); };

  auto* bottom = new TPanel(this);
  bottom->SetName("BottomPanel");
  bottom->SetParent(this);
  bottom->SetBevelOuter(bvNone);
  bottom->SetHeight(40);
  bottom->SetAlign(alBottom);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(bottom);
  Button1->SetCaption(UiText("Принять", "Accept"));
  Button1->SetDefault(true);
  // A button with a ModalResult ends a modal dialog by itself, so neither button needs a click
  // handler.
  Button1->ModalResult = mrOk;
  Button1->SetBounds(400, 7, 85, 27);
  Button2 = new TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(bottom);
  Button2->SetCaption(UiText("Отменить", "Cancel"));
  Button2->Cancel = true;
  Button2->ModalResult = mrCancel;
  Button2->SetBounds(492, 7, 85, 27);

  auto* left = new TPanel(this);
  left->SetName("LeftPanel");
  left->SetParent(this);
  left->SetBevelOuter(bvNone);
  left->SetWidth(290);
  left->SetAlign(alLeft);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(left);
  Label1->SetCaption(UiText("Новые (старые) значения", "New (old) values"));
  Label1->SetHeight(20);
  Label1->SetAlign(alTop);
  chkbNewValues = new TCheckListBox(this);
  chkbNewValues->SetName("chkbNewValues");
  chkbNewValues->SetParent(left);
  chkbNewValues->SetAlign(alClient);
  chkbNewValues->SetPopupMenu(PopupMenu1);

  Splitter1 = new TSplitter(this);
  Splitter1->SetName("Splitter1");
  Splitter1->SetParent(this);
  Splitter1->SetWidth(4);
  Splitter1->SetAlign(alLeft);

  RightPanel = new TPanel(this);
  RightPanel->SetName("RightPanel");
  RightPanel->SetParent(this);
  RightPanel->SetBevelOuter(bvNone);
  RightPanel->SetAlign(alClient);
  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(RightPanel);
  Label2->SetCaption(UiText("Не найдены в объекте", "Not found in the model"));
  Label2->SetHeight(20);
  Label2->SetAlign(alTop);
  chkbNewValues2 = new TCheckListBox(this);
  chkbNewValues2->SetName("chkbNewValues2");
  chkbNewValues2->SetParent(RightPanel);
  chkbNewValues2->SetAlign(alClient);
  chkbNewValues2->SetPopupMenu(PopupMenu1);
  // This list and Memo2 fill the same area of RightPanel, so only one may be visible; the memo is
  // shown until SetInputStyle(true) swaps them.
  chkbNewValues2->SetVisible(false);
  Memo2 = new TMemo(this);
  Memo2->SetName("Memo2");
  Memo2->SetParent(RightPanel);
  Memo2->SetAlign(alClient);
  Memo2->SetReadOnly(true);
  Memo2->SetScrollBars(ssVertical);

  // Setting Key to 0 keeps the focused control from acting on a key the form has already handled.
  OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    if (Key == VK_ESCAPE) {
      Key = 0;
      SetModalResult(mrCancel);
    } else if (Key == VK_RETURN) {
      Key = 0;
      SetModalResult(mrOk);
    }
  };
}

// Clearing first makes a repeated call replace the lines. Each line is added before it is ticked,
// because SetChecked needs an existing index.
void TIdentNotFoundForm::SetFoundList(const std::vector<std::string>& List) {
  chkbNewValues->Items().Clear();
  for (size_t i = 0; i < List.size(); ++i) {
    chkbNewValues->Items().Add(List[i]);
    chkbNewValues->SetChecked(int(i), true);
  }
}

void TIdentNotFoundForm::SetValueList(const std::vector<std::string>& List) {
  chkbNewValues2->Items().Clear();
  for (size_t i = 0; i < List.size(); ++i) {
    chkbNewValues2->Items().Add(List[i]);
    chkbNewValues2->SetChecked(int(i), true);
  }
}

// False only records the flag. True turns the right side into a second check list, and the right
// heading has to move to the left label before Label2 gets its new text. It is written for one
// call with true per window.
void TIdentNotFoundForm::SetInputStyle(bool Value) {
  fInputStyle = Value;
  if (!Value) return;
  Label1->SetCaption(Label2->Caption());
  Label2->SetCaption(base::LocalisedStrings(2066));
  chkbNewValues2->SetVisible(true);
  Memo2->SetVisible(false);
}

void TIdentNotFoundForm::SelectionClick(TMenuItem* Item) {
  if (!Item) return;
  for (int i = 0; i < chkbNewValues->Items().Count(); ++i) chkbNewValues->SetChecked(i, Item->Tag == 0);
}

}  // namespace zq::model
