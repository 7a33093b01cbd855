/*
 * Lets the user edit the frequency and damping ratio of the model's cut joints in a grid and shows
 * the stiffness and damping that result. Typing only marks a cell as pending in ModifiedCell;
 * selecting another editable cell, leaving the grid, Enter or opening the popup sends it through
 * CommitEdit to ApplyEdit. ApplyEdit checks the pending text and then writes the whole grid back
 * to the joints. Two flags, fCommitting and fRefocusing, keep the focus changes made while
 * reporting a bad number from starting the process again.
 */
#include "simshell/ui/CompliantJointForm.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "simshell/ui/FormControls.h"

namespace zq::simshell {

namespace {

// Joints count from 0 and grid rows from 1, so callers pass the row minus 1. The result is null
// without a main object or when the joint is of another type, and callers skip such rows.
sim::TSimCutJoint* CutJoint(int Index) {
  return sim::MainObject ? dynamic_cast<sim::TSimCutJoint*>(sim::MainObject->GetCJoint(Index)) : nullptr;
}

int CutJointCount() { return sim::MainObject ? sim::MainObject->CJointCount() : 0; }


}  // namespace

TCompliantJointForm::TCompliantJointForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CompliantJointForm");
  SetCaption("CompliantJointForm");
  SetClientSize(460, 300);
  PanelForData = Make<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);
  PanelForData->SetCaption("");
  sgCJointData = Make<ui::TStringGrid>(this, PanelForData, "sgCJointData");
  sgCJointData->SetAlign(ui::alClient);
  sgCJointData->SetColCount(5);
  sgCJointData->SetFixedCols(1);
  sgCJointData->SetFixedRows(1);
  sgCJointData->SetDefaultRowHeight(20);
  sgCJointData->SetDefaultColWidth(80);
  sgCJointData->OnSelectCell = [this](TObject*, int ACol, int ARow, bool& CanSelect) {
    // ApplyEdit is moving back to the refused cell: accept the selection and leave the editing
    // options as they are.
    if (fRefocusing) return;
    // The range is tested before the narrowing cast; otherwise column 257 would wrap to 1 and pass
    // for the frequency column.
    if (ACol < 0 || ACol > 255 || !ModifiedCell.NumericCols.Contains(uint8_t(ACol))) {
      sgCJointData->SetOptions(sgCJointData->Options() - ui::TGridOptions{ui::goEditing, ui::goAlwaysShowEditor});
      CanSelect = false;
      return;
    }
    // Returning to the pending cell does not commit it. Moving elsewhere does, and a refused
    // number cancels the move.
    if (ModifiedCell.cModified && (ACol != ModifiedCell.cCol || ARow != ModifiedCell.cRow) && !CommitEdit()) {
      CanSelect = false;
      return;
    }
    sgCJointData->SetOptions(sgCJointData->Options() + ui::TGridOptions{ui::goEditing, ui::goAlwaysShowEditor});
  };
  sgCJointData->OnSetEditText = [this](TObject*, int ACol, int ARow, const std::string&) {
    ModifiedCell.cModified = true;
    ModifiedCell.cCol = ACol;
    ModifiedCell.cRow = ARow;
  };
  // The result is not needed here, because on a bad number ApplyEdit itself brings the focus back.
  sgCJointData->OnExit = [this](TObject*) { CommitEdit(); };
  sgCJointData->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    // A refused number keeps the editor: the key goes no further.
    if (Key == ui::VK_RETURN && !CommitEdit()) Key = 0;
  };
  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  miAssignAll = PopupMenu->Items()->AddItem("Назначить всем", [this](TObject*) { miAssignAllClick(); });
  miAssignAll->SetName("miAssignAll");
  PopupMenu->OnPopup = [this](TObject*) { PopupMenuPopup(); };
  sgCJointData->SetPopupMenu(PopupMenu);

  // Creation: nothing pending, the headers, a row per cut joint.
  ModifiedCell = {};
  // Has to follow the reset above, which replaces the whole record, its column set included.
  ModifiedCell.NumericCols = base::TByteSet{uint8_t(cjcFrequency), uint8_t(cjcBeta)};
  sgCJointData->SetCells(cjcName, 0, base::LocalisedStrings(263));
  sgCJointData->SetCells(cjcFrequency, 0, "f");
  sgCJointData->SetCells(cjcBeta, 0, "beta");
  sgCJointData->SetCells(cjcStiffness, 0, "Stiffness");
  sgCJointData->SetCells(cjcDamping, 0, "Damping");
  FillGrid();
}

void TCompliantJointForm::ShowRow(int Row) {
  const sim::TSimCutJoint* j = CutJoint(Row - 1);
  if (!j) return;
  sgCJointData->SetCells(cjcFrequency, Row, FloatToStrF(j->cFrequency(), ffGeneral, 6, 3));
  sgCJointData->SetCells(cjcBeta, Row, FloatToStrF(j->cBeta(), ffGeneral, 6, 2));
  ShowStiffness(Row);
}

// Kept apart from ShowRow so that the calculated columns can be refreshed without rewriting the f
// and beta texts.
void TCompliantJointForm::ShowStiffness(int Row) {
  const sim::TSimCutJoint* j = CutJoint(Row - 1);
  if (!j) return;
  sgCJointData->SetCells(cjcStiffness, Row, FloatToStrF(j->cStiffness, ffGeneral, 6, 3));
  sgCJointData->SetCells(cjcDamping, Row, FloatToStrF(j->cDamping, ffGeneral, 6, 2));
}

void TCompliantJointForm::FillGrid() {
  const int n = CutJointCount();
  sgCJointData->SetRowCount(n + 1);
  // Starting from the header's width keeps the column wide enough for its title even when all
  // names are shorter or there are no joints.
  int widest = sgCJointData->Canvas().TextWidth(sgCJointData->Cells(cjcName, 0));
  for (int r = 1; r <= n; ++r) {
    const std::string name = sim::MainObject->GetCJointName(r - 1);
    sgCJointData->SetCells(cjcName, r, name);
    widest = std::max(widest, sgCJointData->Canvas().TextWidth(name));
    ShowRow(r);
  }
  // The widest name and 5 pixels, besides the margins the platform's cells
  // keep on either side of their text.
  sgCJointData->SetColWidths(cjcName, widest + 5 + 8);
}

// A call arriving while a commit is under way gets false, so to that caller the edit counts as not
// yet accepted.
bool TCompliantJointForm::CommitEdit() {
  if (!ModifiedCell.cModified) return true;
  // The focus that the report and the return to the cell move must not
  // commit (and report) the same edit again.
  if (fCommitting) return false;
  fCommitting = true;
  const bool done = ApplyEdit();
  fCommitting = false;
  return done;
}

// Only the pending cell is checked strictly. On failure cModified stays set, so the same text is
// checked again at the next commit.
bool TCompliantJointForm::ApplyEdit() {
  const std::string text = Trim(sgCJointData->Cells(ModifiedCell.cCol, ModifiedCell.cRow));
  double value = 0;
  if (!TryTextToFloat(text, value)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(215), {text}), base::mtError, {base::mbOK}, 0, false);
    // Without this flag the cell selection would run through OnSelectCell as if the user had made
    // it.
    fRefocusing = true;
    sgCJointData->FocusCell(ModifiedCell.cCol, ModifiedCell.cRow);
    fRefocusing = false;
    if (sgCJointData->CanFocus()) sgCJointData->SetFocus();
    return false;
  }
  // All rows are written, not just the edited one, each from its own cells.
  for (int r = 1; r < sgCJointData->RowCount(); ++r) {
    sim::TSimCutJoint* j = CutJoint(r - 1);
    if (!j) continue;
    // A text that cannot be read falls back to the joint's present value, and the sign is dropped:
    // -5 is applied as 5.
    j->SetcFrequency(std::fabs(StrToFloatDef(Trim(sgCJointData->Cells(cjcFrequency, r)), j->cFrequency())));
    j->SetcBeta(std::fabs(StrToFloatDef(Trim(sgCJointData->Cells(cjcBeta, r)), j->cBeta())));
    ShowStiffness(r);
  }
  ModifiedCell.cModified = false;
  return true;
}

void TCompliantJointForm::PopupMenuPopup() {
  // CommitEdit stands first so that it runs at each opening: a refused number, or a selected row
  // that is not a joint's, leaves the item disabled.
  miAssignAll->SetEnabled(CommitEdit() && sgCJointData->Row() >= 1 && sgCJointData->Row() < sgCJointData->RowCount());
}

void TCompliantJointForm::miAssignAllClick() {
  const int row = sgCJointData->Row();
  const sim::TSimCutJoint* from = CutJoint(row - 1);
  if (!from) return;
  // Every joint takes f and beta; its stiffness and damping are its own
  // (they follow from its bodies' masses), so its row shows them.
  for (int r = 1; r < sgCJointData->RowCount(); ++r) {
    if (r == row) continue;
    if (sim::TSimCutJoint* j = CutJoint(r - 1)) {
      j->SetcFrequency(from->cFrequency());
      j->SetcBeta(from->cBeta());
    }
    // The texts are copied as they stand in the source row, so all rows read alike.
    for (int c : {cjcFrequency, cjcBeta}) sgCJointData->SetCells(c, r, sgCJointData->Cells(c, row));
    ShowStiffness(r);
  }
}

// Closing discards the pending edit. It is cleared before the inherited close, so a focus change
// during closing finds nothing to commit or report.
void TCompliantJointForm::DoClose(ui::TCloseAction& Action) {
  ModifiedCell.cModified = false;
  ui::TForm::DoClose(Action);
}

}  // namespace zq::simshell
