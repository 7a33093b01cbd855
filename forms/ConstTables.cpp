// The constant tables of the editor forms (string grids whose cells hold
// numbers or expressions) and the layout helpers of the data panels.

#include "base/LocalisedStrings.h"
#include "forms/DataForm.h"
#include "forms/PanelLayout.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Grids.h"

namespace zq::forms {

using base::TExpressionType;

namespace {

// The kinds of the table's columns cover column Col.
void CoverColumn(AModifiedCell& Cell, int Col) {
  // The list grows but never shrinks, and new columns start without a kind. With two kinds stored,
  // column 3 extends it to four entries, so ExprTypes[3] can be read. A negative column changes
  // nothing, so callers test for it before indexing.
  if (Col >= 0 && int(Cell.ExprTypes.size()) <= Col) Cell.ExprTypes.resize(size_t(Col) + 1, base::etExprNoType);
}

// The range test comes before the cast because the set holds byte values: column 256 would
// otherwise wrap to 0 and take the answer of the first column.
bool IsNumericColumn(const AModifiedCell& Cell, int Col) {
  return Col >= 0 && Col <= 255 && Cell.NumericCols.Contains(uint8_t(Col));
}

}  // namespace

// An edit is only noted as it is typed; it is checked and applied when the user selects another
// cell, presses Enter or leaves the grid. All grids wired by one form share its single
// ModifiedCell.
void TDataForm::WireConstStringGrid(ui::TStringGrid* Grid) {
  Grid->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) { ConstStringGridSetEditText(s, c, r, v); };
  Grid->OnSelectCell = [this](TObject* s, int c, int r, bool& can) {
    Guarded([&] { ConstStringGridSelectCell(s, c, r, can); });
  };
  Grid->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { ConstStringGridKeyDown(s, k, sh); });
  };
  Grid->OnExit = [this](TObject* s) { Guarded([&] { ConstStringGridExit(s); }); };
  Grid->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { ConstStringGridMouseMove(s, sh, x, y); };
  Grid->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Guarded([&] { ConstStringGridMouseDown(s, b, sh, x, y); });
  };
  Grid->OnDblClick = [this](TObject* s) { Guarded([&] { ConstStringGridDblClick(s); }); };
}

// Only the position is kept. The text is read from the grid at verification, so repeated
// keystrokes in a cell need no extra work.
void TDataForm::ConstStringGridSetEditText(TObject*, int ACol, int ARow, const std::string&) {
  ModifiedCell.cModified = true;
  ModifiedCell.cCol = ACol;
  ModifiedCell.cRow = ARow;
}

// True lets the caller move on: nothing was pending, the edited row or column is gone, or the text
// was accepted and applied. False means the text was refused; the cell stays marked as modified
// and is checked again at the next attempt to leave.
bool TDataForm::ConstStringGridVerifyCell(TObject* Sender) {
  auto* grid = dynamic_cast<ui::TStringGrid*>(Sender);
  bool result = true;
  if (ModifiedCell.cModified && grid) {
    const int col = ModifiedCell.cCol, row = ModifiedCell.cRow;
    CoverColumn(ModifiedCell, col);
    if (row >= grid->RowCount() || col >= grid->ColCount()) {
      // The edited row is gone (rows were removed after the edit): there is
      // nothing left to check or apply.
      ModifiedCell.cModified = false;
      return true;
    }
    bool refused = false;
    // Header rows are not checked as expressions, but an edit there still goes on to be applied.
    if (row >= grid->FixedRows()) {
      const std::string text = grid->Cells(col, row);
      if (IsNumericColumn(ModifiedCell, col))
        refused = !CheckDataFormExpression(text, base::etAdvancedConst, fDataOwner, this, true);
      // A column can be both numeric and of a given kind. The second check runs only if the first
      // passed, so one bad cell is not reported twice.
      const TExpressionType kind = col >= 0 ? ModifiedCell.ExprTypes[size_t(col)] : base::etExprNoType;
      if (!refused &&
          (kind == base::etTimeFunction || kind == base::etBFrcExpression || kind == base::etAllTypeExpression))
        refused = !CheckDataFormExpression(text, kind, fDataOwner, this, true);
    }
    if (refused) {
      // FocusCell can raise the select event, which would verify the same bad cell again. With
      // sgEnabled off, the select handler merely allows the edited cell.
      sgEnabled = false;
      grid->FocusCell(col, row);
      sgEnabled = true;
      if (WizardVisible() && grid->CanFocus()) grid->SetFocus();
      result = false;
    } else {
      // The data is applied while cModified is still set, so the handler can see from ModifiedCell
      // which cell changed.
      ApplyConstStringGridData();
      ModifiedCell.cModified = false;
    }
  }
  // New identifiers are offered to the owner after a refused edit too, and also when nothing was
  // edited.
  if (fDataOwner && fDataOwner->OnAddNewIdentifiers) fDataOwner->OnAddNewIdentifiers(fDataOwner);
  return result;
}

void TDataForm::ConstStringGridSelectCell(TObject* Sender, int Col, int Row, bool& CanSelect) {
  if (sgEnabled)
    CanSelect = ConstStringGridVerifyCell(Sender);
  else
    CanSelect = Col == ModifiedCell.cCol && Row == ModifiedCell.cRow;
}

void TDataForm::ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_RETURN) ConstStringGridExit(Sender);
}

void TDataForm::ConstStringGridExit(TObject* Sender) {
  // The handler is called even if no cell was modified, and after an accepted edit it follows the
  // call made during verification. Handlers must therefore bear being run repeatedly on the same
  // data.
  if (ConstStringGridVerifyCell(Sender)) ApplyConstStringGridData();
}

void TDataForm::ApplyConstStringGridData() {
  if (onApplyConstStringGridData) onApplyConstStringGridData();
}

void TDataForm::ConstStringGridMouseMove(TObject* Sender, ui::TShiftState, int X, int Y) {
  auto* grid = dynamic_cast<ui::TStringGrid*>(Sender);
  if (!grid) return;
  int col = -1, row = -1;
  grid->MouseToCell(X, Y, col, row);
  // Work is done only when the pointer enters another cell, which avoids evaluating the expression
  // at every mouse move.
  if (col >= 0 && row >= 0 && (col != int(ModifiedCell.GridCoordOld.x) || row != int(ModifiedCell.GridCoordOld.y))) {
    if (col >= grid->FixedCols() && row >= grid->FixedRows()) {
      const std::string text = grid->Cells(col, row);
      if (text.empty()) {
        grid->SetHint("");
      } else if (IsNumericColumn(ModifiedCell, col)) {
        double v = 0;
        // A plain number needs no hint, since the cell already shows it. For an expression the
        // hint gives its value, computed with the identifiers of the hint model; without a wizard
        // form or such a model the hint is left alone.
        if (TryTextToFloat(text, v)) {
          ModifiedCell.Value = v;
          grid->SetHint("");
        } else if (model::TZQCustomObject* project = fWizardForm ? HintModel() : nullptr) {
          ModifiedCell.Value = model::GetExpressionValue(project->IdentifierList.get(), text);
          grid->SetHint(base::LocalisedStrings(335) + " = " + FloatToStrGeneral(ModifiedCell.Value, 6));
        }
      } else {
        grid->SetHint(text);
      }
    }
  }
  // Outside the grid both coordinates become -1, so returning to the last cell counts as a new one
  // and its hint is built again.
  if (col < 0 || row < 0) col = row = -1;
  ModifiedCell.GridCoordOld = {double(col), double(row)};
}

void TDataForm::ConstStringGridMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                         int Y) {
  auto* grid = dynamic_cast<ui::TStringGrid*>(Sender);
  if (!grid || (Button != ui::mbRight && !Shift.Contains(ui::ssRight))) return;
  int col = -1, row = -1;
  grid->MouseToCell(X, Y, col, row);
  if (col >= 0 && row >= 0) ShowIdentifierMenu(grid->Cells(col, row));
}

// The cell is edited through a temporary expression edit of the column's kind. Header rows and
// columns without a kind are not opened this way.
void TDataForm::ConstStringGridDblClick(TObject* Sender) {
  auto* grid = dynamic_cast<ui::TStringGrid*>(Sender);
  if (!grid || !fData) return;
  const int col = grid->Col(), row = grid->Row();
  CoverColumn(ModifiedCell, col);
  if (col < 0 || ModifiedCell.ExprTypes[size_t(col)] == base::etExprNoType || row < grid->FixedRows()) return;
  const std::string cell = grid->Cells(col, row);
  std::unique_ptr<base::TZqEdit> edit(new base::TZqEdit(this));
  edit->SetExpressionType(ModifiedCell.ExprTypes[size_t(col)]);
  edit->SetText(cell);
  EditExpression(edit.get());
  // Differences in case or outer spaces do not count as a change: " A+1" and "a+1" leave the cell
  // as it was.
  if (LowerCase(Trim(edit->Text())) == LowerCase(Trim(cell))) return;
  grid->SetCells(col, row, edit->Text());
  // The changed cell is the current one.
  ModifiedCell.cCol = col;
  ModifiedCell.cRow = row;
  ModifiedCell.cModified = true;
  ConstStringGridExit(grid);
  // An accepted check clears the flag, so it is set again for the handler called next to find this
  // cell marked as changed.
  ModifiedCell.cModified = true;
  ApplyConstStringGridData();
}

// ---------------------------------------------------------------- layout helpers

namespace {

// Only the horizontal place changes; top and height stay with the caller.
void Place(ui::TControl* c, const TColumnPlace& p) {
  c->SetLeft(p.Left);
  c->SetWidth(p.Width);
}

}  // namespace

void TDataForm::AlignVert(int cw, int f, ui::TControl* c1, ui::TControl* c2, ui::TControl* c3, ui::TControl* c4,
                          ui::TControl* c5, ui::TControl* c6, ui::TControl* c7, ui::TControl* c8) {
  if (!c1) return;
  TColumnPlace p;
  // The place is computed once from the first control's left edge, before it moves, so all the
  // controls share one column. If no place results, none is moved.
  if (!SingleColumnPlace(cw, f, c1->Left(), p)) return;
  for (ui::TControl* c : {c1, c2, c3, c4, c5, c6, c7, c8}) {
    // The first null ends the list, so controls passed after a gap are not placed.
    if (!c) break;
    Place(c, p);
  }
}

void TDataForm::AlignHorz1(int cw, int f, ui::TControl* c1) {
  // Values of f outside 0 to 5 leave the control where it is.
  if (c1 && f >= 0 && f <= 5) Place(c1, ThreeColumnPlace(cw, f));
}

void TDataForm::AlignHorz2(int cw, int f, ui::TControl* c1, ui::TControl* c2) {
  if (!c1 || !c2) return;
  TColumnPlace p1, p2;
  TwoColumnPlaces(cw, f, c1->Left(), p1, p2);
  Place(c1, p1);
  Place(c2, p2);
}

void TDataForm::AlignHorz3(int cw, ui::TControl* c1, ui::TControl* c2, ui::TControl* c3) {
  if (!c1 || !c2 || !c3) return;
  Place(c1, ThreeColumnPlace(cw, 3));
  Place(c2, ThreeColumnPlace(cw, 4));
  Place(c3, ThreeColumnPlace(cw, 5));
  // The first control sets the row: the other two take its top, whatever theirs was.
  c2->SetTop(c1->Top());
  c3->SetTop(c1->Top());
}

void TDataForm::AlignCol1(ui::TWinControl* wctl, ui::TControl* ctl, int f, int parent_cw) {
  if (!wctl || !ctl) return;
  // The outer call measures its own client width and hands it down. With a panel 300 wide, a
  // narrower group box inside is still laid out for 300, so its controls match those outside.
  const int cw = parent_cw > 0 ? parent_cw : wctl->ClientWidth();
  TColumnPlace p;
  if (!SingleColumnPlace(cw, f, ctl->Left(), p)) return;
  for (int i = 0; i < wctl->ControlCount(); ++i) {
    ui::TControl* c = wctl->Controls(i);
    if (auto* box = dynamic_cast<ui::TGroupBox*>(c))
      AlignCol1(box, ctl, f, cw);
    else if (c->Is<ui::TComboBox>() || c->Is<ui::TCustomComboEdit>() || c->Is<ui::TRxSpinEdit>())
      Place(c, p);
  }
}

}  // namespace zq::forms
