// The joint residuals window.

#include "forms/JointResidulaForm.h"

#include <memory>

#include "base/LocalisedStrings.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::forms {

namespace {
// Numbers of the two column titles in the localised string table.
enum : int { txtJoints = 702, txtResidual = 1390 };
}

TJointResidulaForm::TJointResidulaForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("JointResidulaForm");
  SetCaption("Результаты расчета связей");
  SetClientSize(300, 260);
  Position = ui::poScreenCenter;
  SetBorderIcons({ui::biSystemMenu});

  Panel1 = new ui::TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetCaption("");
  Panel1->SetAlign(ui::alBottom);
  Panel1->SetHeight(36);
  Button1 = new ui::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(Panel1);
  Button1->SetCaption("OK");
  Button1->SetBounds(112, 6, 75, 25);
  Button1->Cancel = true;
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };

  StringGrid = new ui::TStringGrid(this);
  StringGrid->SetName("StringGrid");
  StringGrid->SetParent(this);
  StringGrid->SetAlign(ui::alClient);
  StringGrid->SetColCount(2);
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedCols(0);
  StringGrid->SetFixedRows(1);
  StringGrid->SetDefaultRowHeight(22);
  StringGrid->SetColWidths(0, 200);
  StringGrid->SetColWidths(1, 77);
  StringGrid->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                          ui::goRangeSelect, ui::goColSizing});
  StringGrid->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    StringGridMouseDown(s, b, sh, x, y);
  };
  StringGrid->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { StringGridMouseMove(s, sh, x, y); };
  // Called by hand and last, because it writes the header cells of the grid created above.
  FormCreate(this);
}

void TJointResidulaForm::FormCreate(TObject*) {
  StringGrid->SetCells(0, 0, base::LocalisedStrings(txtJoints));
  StringGrid->SetCells(1, 0, base::LocalisedStrings(txtResidual));
}

// Rebuilds jList and the grid together, so that grid row r keeps matching entry r - 1. A null
// model leaves an empty list and one blank data row under the header. The model is held by plain
// pointer, so it must outlive its use here.
void TJointResidulaForm::SetZQObject(model::TZQCustomObject* Value) {
  FZQObject = Value;
  jList.clear();
  if (!Value) {
    StringGrid->SetRowCount(2);
    StringGrid->SetCells(0, 1, "");
    StringGrid->SetCells(1, 1, "");
    return;
  }
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value);
  // The cut joint count is only a first size for the grid; the loop below adds rows when more
  // joints qualify. With 0 cut joints the grid starts with 2 rows, and a second listed joint
  // raises it to 3.
  const int cut = mbs ? mbs->GetCutJointCount() : 0;
  // The grid keeps one data row even when nothing is listed (a grid with a
  // fixed row needs one more row).
  StringGrid->SetRowCount(std::max(cut, 1) + 1);
  for (TObject* o : Value->ElementsOf(numerics::etJoint, true)) {
    auto* j = dynamic_cast<model::TJoint*>(o);
    if (!j || !j->NeedConstraint()) continue;
    jList.push_back(j);
    // Taken after the push, so the first joint goes to row 1, below the header.
    const int row = int(jList.size());
    if (row >= StringGrid->RowCount()) StringGrid->SetRowCount(row + 1);
    StringGrid->SetCells(0, row, Value->GetElementFullName(j, false));
    StringGrid->SetCells(1, row, FloatToStrF(j->Residual, ffGeneral, 7, 2));
  }
}

model::TJoint* TJointResidulaForm::RowJoint(int ARow) const {
  if (ARow < 1 || ARow > int(jList.size())) return nullptr;
  return jList[size_t(ARow - 1)];
}

bool TJointResidulaForm::CanJumpTo(int ARow) const {
  model::TJoint* j = RowJoint(ARow);
  return j && FZQObject && j->ElOwner() == FZQObject;
}

model::TJoint* TJointResidulaForm::JumpJointAt(int X, int Y) const {
  // RowJoint turns a row outside the list, this initial -1 included, into null, so a point off the
  // joints needs no check of its own.
  int col = -1, row = -1;
  StringGrid->MouseToCell(X, Y, col, row);
  return CanJumpTo(row) ? RowJoint(row) : nullptr;
}

void TJointResidulaForm::StringGridMouseMove(TObject*, ui::TShiftState, int X, int Y) {
  StringGrid->SetCursor(JumpJointAt(X, Y) ? ui::crHandPoint : ui::crDefault);
}

void TJointResidulaForm::StringGridMouseDown(TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
  model::TJoint* j = JumpJointAt(X, Y);
  if (!j) return;
  // FZQObject is not null here: JumpJointAt returns a joint only after CanJumpTo has checked it.
  FZQObject->SetActiveElement(j);
  Close();
}

void TJointResidulaForm::Button1Click(TObject*) {
  Close();
  jList.clear();
}

void ShowJointResiduals(model::TZQCustomObject* Model) {
  // The form has no owner, so the unique_ptr destroys it once ShowModal has returned.
  auto form = std::make_unique<TJointResidulaForm>(nullptr);
  form->SetZQObject(Model);
  form->ShowModal();
}

}  // namespace zq::forms
