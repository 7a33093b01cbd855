/*
 * Edits the variables of a model in a table of kind, name and expression. Row r of the grid shows
 * entry r - 1 of the model's VarList, and row 0 is the header. Loading a model fills the grid;
 * edited cells go back through ApplyConstStringGridData, which leaves renaming to ApplyName. The
 * buttons change VarList itself, then refill the grid and mark the data as modified. The context
 * menu works on the cell stored by the last right press.
 */
#include "shell/editor/VarForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "expr/IdentifierNames.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ToolBars.h"
#include "shell/editor/WizardForm.h"

namespace zq::shell {

namespace {

// A name as the table compares them: without blanks, tabs and line breaks,
// in lower case.
std::string ComparableName(const std::string& Name) {
  // "Mass 1" and "mass1" both become "mass1", so they count as the same name.
  std::string s;
  for (char c : Name)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  return LowerCase(s);
}

void ErrorMessage(const std::string& Text) { StandardMessageDialog(Text, platform::mtError, {platform::mbOK}); }

}  // namespace

int StandardMessageDialog(const std::string& Text, platform::TMsgDlgType Type, platform::TMsgDlgButtons Buttons) {
  platform::TMessageRequest r;
  r.Text = Text;
  r.Type = Type;
  r.Buttons = Buttons;
  return platform::ShowMessageRequest(r).ModalResult;
}

TVarForm::TVarForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("VarForm");
  SetCaption("VarForm");
  SetClientSize(344, 300);
  ToolBar = new ui::TToolBar(this);
  ToolBar->SetName("ToolBar");
  ToolBar->SetParent(PanelData);
  ToolBar->SetAlign(ui::alTop);
  if (base::IconsDataModule) ToolBar->SetImages(base::IconsDataModule->GeneralList);
  ToolBar->SetButtonSize(31, 30);
  tbtnAdd = ToolBar->AddButton("tbtnAdd", "+", "Добавить переменную");
  tbtnAdd->OnClick = [this](TObject* s) { Guarded([&] { btnAddVariableClick(s); }); };
  tbtnInsert = ToolBar->AddButton("tbtnInsert", "Ins", "Вставить переменную");
  tbtnInsert->OnClick = [this](TObject* s) { Guarded([&] { btnInsertClick(s); }); };
  tbtnDelete = ToolBar->AddButton("tbtnDelete", "-", "Удалить переменную");
  tbtnDelete->OnClick = [this](TObject* s) { Guarded([&] { btnDeleteVariableClick(s); }); };

  sgVariables = new ui::TStringGrid(this);
  sgVariables->SetName("sgVariables");
  sgVariables->SetParent(PanelData);
  sgVariables->SetAlign(ui::alClient);
  sgVariables->HelpContext = 4015;
  sgVariables->SetColCount(3);
  sgVariables->SetRowCount(2);
  sgVariables->SetFixedCols(0);
  sgVariables->SetFixedRows(1);
  sgVariables->SetDefaultRowHeight(24);
  // First widths only: PanelDataResize sets others as soon as a model is loaded.
  sgVariables->SetColWidths(0, 115);
  sgVariables->SetColWidths(1, 155);
  sgVariables->SetColWidths(2, 64);
  sgVariables->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                           ui::goRangeSelect, ui::goColSizing, ui::goEditing, ui::goTabs, ui::goAlwaysShowEditor});
  WireConstStringGrid(sgVariables);

  puTools = new ui::TPopupMenu(this);
  puTools->SetName("puTools");
  miAddVariable = puTools->Items()->AddItem("Добавить переменную", [this](TObject* s) {
    Guarded([&] { btnAddVariableClick(s); });
  });
  miAddVariable->SetName("miAddVariable");
  miDeleteVar = puTools->Items()->AddItem("Удалить переменную", [this](TObject* s) {
    Guarded([&] { btnDeleteVariableClick(s); });
  });
  miDeleteVar->SetName("miDeleteVar");
  miElemList = puTools->Items()->AddItem("Список элементов для переменной...", [this](TObject* s) {
    Guarded([&] { miElemListClick(s); });
  });
  miElemList->SetName("miElemList");
  // Runs just before the menu appears, so its items match the row under the cursor.
  puTools->OnPopup = [this](TObject* s) { puToolsPopup(s); };

  // The header and the kinds of the columns: the name is a string, the
  // expression may be of any kind.
  sgVariables->SetCells(0, 0, base::LocalisedStrings(40271));
  sgVariables->SetCells(1, 0, base::LocalisedStrings(261));
  sgVariables->SetCells(2, 0, base::LocalisedStrings(130));
  ModifiedCell.StringCols = {1};
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etExprNoType, base::etAllTypeExpression};
}

// Without a model the count is 0, so GetVariable gives null and the table is treated as empty.
int TVarForm::VarCount() const { return ZQObject ? ZQObject->VarList.Count() : 0; }

// Callers pass the grid row less one, so the header row asks for -1 and gets null.
model::TZQVariable* TVarForm::GetVariable(int Index) const {
  return Index >= 0 && Index < VarCount() ? ZQObject->VarList[Index] : nullptr;
}

void TVarForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataForm::SetCurrentData(Value);
  auto* model = dynamic_cast<model::TZQCustomObject*>(Value);
  // Null or an element of another class ends here, without refilling the table.
  if (!model) return;
  ZQObject = model;
  SetVariables();
  PanelDataResize(PanelData);
  // Has to follow PanelDataResize, which sets the kind column back to 55.
  FitKindColumn();
}

void TVarForm::SetDataModification(bool Value) {
  forms::TDataForm::SetDataModification(Value);
  FitKindColumn();
}

void TVarForm::SetVariables() {
  const int n = VarCount();
  // An empty list hides the grid but leaves its old cells in place; ApplyConstStringGridData
  // therefore checks VarCount before it reads a row.
  sgVariables->SetVisible(n > 0);
  tbtnDelete->SetEnabled(n > 0);
  tbtnInsert->SetEnabled(n > 0);
  if (n == 0) return;
  sgVariables->SetRowCount(n + 1);
  ZQObject->SetVarNoType();
  for (int i = 0; i < n; ++i) {
    model::TZQVariable* v = GetVariable(i);
    sgVariables->SetCells(0, i + 1, v->GetNickName());
    sgVariables->SetCells(1, i + 1, v->Name());
    sgVariables->SetCells(2, i + 1, v->GetExpression());
  }
}

void TVarForm::PanelDataResize(TObject*) {
  sgVariables->SetColWidths(0, 55);
  sgVariables->SetColWidths(1, 80);
  // The expression column takes what is left: a client width of 344 gives 344 - 55 - 80 - 5 = 204.
  // In a very narrow panel it stops at 0.
  sgVariables->SetColWidths(2, std::max(0, sgVariables->ClientWidth() - 55 - 80 - 5));
}

// The header row is measured too, so the column is never narrower than its title.
void TVarForm::FitKindColumn() {
  int widest = 0;
  for (int r = 0; r < sgVariables->RowCount(); ++r)
    widest = std::max(widest, sgVariables->Canvas().TextWidth(sgVariables->Cells(0, r)));
  sgVariables->SetColWidths(0, widest + 10);
}

// Returns true only when the variable got a new name. An edit that changes just blanks or letter
// case is no renaming. A name that is already a variable, is found in the identifier list or has
// characters not allowed is refused with a message, and the cell shows the old name again.
bool TVarForm::ApplyName(int Row, model::TZQVariable* V) {
  const std::string text = sgVariables->Cells(1, Row);
  const std::string old = V->Name();
  if (ComparableName(text) == ComparableName(old)) return false;
  if (ZQObject->GetElementByFullName(numerics::etVariable, text)) {
    ErrorMessage(Format(base::LocalisedStrings(1510), {text}));
    sgVariables->SetCells(1, Row, old);
    return false;
  }
  if (ZQObject->IdentifierList && ZQObject->IdentifierList->FindByName(text)) {
    ErrorMessage(Format(base::LocalisedStrings(331), {text}));
    sgVariables->SetCells(1, Row, old);
    return false;
  }
  int errPos = 0;
  if (!expr::CheckIdentifierChars(text, errPos)) {
    ErrorMessage(Format(base::LocalisedStrings(2272), {text}));
    sgVariables->SetCells(1, Row, old);
    return false;
  }
  std::string protocol;
  // The uses of the old name are rewritten before the variable itself is renamed. As this may
  // change expressions in other rows, the whole table is then read anew from the model.
  ZQObject->ReplaceIdentifiers(old, text, protocol);
  V->SetName(text);
  SetVariables();
  return true;
}

void TVarForm::ApplyConstStringGridData() {
  forms::TDataForm::ApplyConstStringGridData();
  if (!ZQObject) return;
  bool modified = false;
  bool refreshKinds = false;
  // VarCount is tested on each pass because the grid has at least the rows of its last filling,
  // even when no variable is left.
  for (int row = 1; row < sgVariables->RowCount() && VarCount() > 0; ++row) {
    model::TZQVariable* v = GetVariable(row - 1);
    if (!v) break;
    if (ApplyName(row, v)) modified = true;
    // Blanks at either end do not count as a change of the expression.
    if (Trim(v->GetExpression()) != Trim(sgVariables->Cells(2, row))) {
      v->SetExpression(sgVariables->Cells(2, row));
      sgVariables->SetCells(0, row, v->GetNickName());
      modified = true;
      refreshKinds = true;
    } else if (refreshKinds) {
      // A variable's kind may depend on one above it, so after the first changed expression the
      // kinds of the rows below are read again. With row 2 of 4 changed, rows 2 to 4 are refreshed
      // and row 1 is not.
      sgVariables->SetCells(0, row, v->GetNickName());
    }
  }
  // Reported once after the loop, however many rows changed; this also fits the kind column to the
  // new texts.
  if (modified) SetDataModification(true);
}

void TVarForm::btnAddVariableClick(TObject*) {
  if (!ZQObject) return;
  // The first variable makes the hidden grid appear, through SetVariables.
  ZQObject->VarList.Add(new model::TZQVariable(ZQObject));
  SetVariables();
  PanelDataResize(PanelData);
  SetDataModification(true);
}

void TVarForm::btnInsertClick(TObject*) {
  if (!ZQObject) return;
  auto* v = new model::TZQVariable(ZQObject);
  const int row = sgVariables->Row();
  auto& list = ZQObject->VarList.List();
  // The new variable goes in front of the current row: with row 2 current it takes index 1, and
  // the old row 2 becomes row 3. When the row stands for no variable, it is appended instead.
  if (row >= 1 && row <= list.Count())
    list.Insert(row - 1, v);
  else
    ZQObject->VarList.Add(v);
  SetVariables();
  SetDataModification(true);
  PanelDataResize(PanelData);
}

void TVarForm::btnDeleteVariableClick(TObject*) {
  const int row = sgVariables->Row();
  model::TZQVariable* v = GetVariable(row - 1);
  if (row < 1 || !v) return;
  std::string protocol;
  // Replacing the name by itself alters no text; the call serves to count the uses and to list
  // them in protocol. A variable still in use is not deleted, and the message shows the count and
  // the list.
  const int uses = ZQObject->ReplaceIdentifiers(v->Name(), v->Name(), protocol);
  if (uses != 0) {
    ErrorMessage(Format(base::LocalisedStrings(1511), {v->Name(), std::to_string(uses), protocol}));
    return;
  }
  ZQObject->VarList.List().Delete(row - 1);
  SetVariables();
  SetDataModification(true);
}

void TVarForm::ConstStringGridMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
  if (Button != ui::mbRight) return;
  auto* grid = dynamic_cast<ui::TStringGrid*>(Sender);
  // ACol and ARow keep the cell for the menu handlers, which run later and get no coordinates.
  if (grid) grid->MouseToCell(X, Y, ACol, ARow);
  if (OnPopupTools) {
    // This path does not call Popup on the menu, so the items are enabled or disabled by hand
    // before the handler gets it.
    puToolsPopup(puTools);
    OnPopupTools(puTools);
    return;
  }
  const ui::TPoint at = grid ? grid->ClientToScreen({X, Y}) : ui::TPoint{X, Y};
  puTools->Popup(at.X, at.Y);
}

void TVarForm::puToolsPopup(TObject*) {
  // Row 0 is the header and a negative row lies outside the cells; neither has a variable to
  // delete or to look up.
  const bool variableRow = ARow > 0;
  miDeleteVar->SetEnabled(variableRow);
  miElemList->SetEnabled(variableRow);
}

void TVarForm::miElemListClick(TObject*) {
  model::TZQVariable* v = GetVariable(ARow - 1);
  if (ARow <= 0 || !v || !ZQObject) return;
  // If the model has no open editor of this class, the cast gives null and the command does
  // nothing.
  if (auto* editor = dynamic_cast<TWizardForm*>(ZQObject->GetWizardForm())) editor->ShowIdentInfo(v);
}

}  // namespace zq::shell
