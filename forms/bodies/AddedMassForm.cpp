// The added-mass dialog of a body's inertia data.

#include "forms/bodies/AddedMassForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/RigidBodyData.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;

namespace {

// Serves comparison only; the text that gets stored keeps its case.
std::string LowTrim(const std::string& S) { return LowerCase(Trim(S)); }

}  // namespace

TAddedMassForm::TAddedMassForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("AddedMassForm");
  SetBorderStyle(ui::bsSingle);
  Position = ui::poScreenCenter;
  SetClientSize(620, 250);
  PanelData->SetParent(this);
  PanelData->SetAlign(ui::alClient);
  GroupBox1 = Make<ui::TGroupBox>(this, PanelData, "GroupBox1");
  GroupBox1->SetCaption("Симметричная матрица присоединенных масс");
  GroupBox1->SetBounds(6, 4, 608, 196);
  for (int row = 1; row <= 6; ++row)
    for (int col = row; col <= 6; ++col) {
      // Row 2, column 3 gets tag 1 * 6 + 3 = 9 and slot 8 of fEdits. Slots below the diagonal stay
      // null.
      const int tag = (row - 1) * 6 + col;
      auto* e = Make<base::TZqEdit>(this, GroupBox1, "edM" + std::to_string(row) + std::to_string(col));
      e->Tag = tag;
      e->SetBounds(8 + 99 * (col - 1), 20 + 28 * (row - 1), 95, 22);
      WireExprEdit(e, base::etAdvancedConst);
      fEdits[size_t(tag - 1)] = e;
    }
  btnOK = Make<ui::TButton>(this, PanelData, "btnOK");
  btnOK->SetCaption("&Применить");
  btnOK->SetBounds(396, 210, 106, 30);
  btnOK->OnClick = [this](TObject* s) { Guarded([&] { btnOKClick(s); }); };
  btnCancel = Make<ui::TButton>(this, PanelData, "btnCancel");
  btnCancel->SetCaption("&Отменить");
  // Esc acts as a click on this button.
  btnCancel->Cancel = true;
  btnCancel->SetBounds(508, 210, 106, 30);
  btnCancel->OnClick = [this](TObject* s) { Guarded([&] { btnCancelClick(s); }); };
}

base::TZqEdit* TAddedMassForm::Entry(int Row, int Col) const {
  // A row above 6 needs no test of its own: the column would have to be at least as large and so
  // fails Col > 6.
  if (Row < 1 || Col < Row || Col > 6) return nullptr;
  return fEdits[size_t((Row - 1) * 6 + Col - 1)];
}

// Fills _Matrix first and the edits from it. The old texts are cleared beforehand, so a null body
// or one without added masses shows empty edits.
void TAddedMassForm::SetlBody(model::TRigidBodyData* Value) {
  flBody = Value;
  fData = Value;
  for (auto& row : _Matrix) row.fill(std::string());
  if (Value && Value->AddedMassPresented())
    for (int r = 1; r <= 6; ++r)
      for (int c = r; c <= 6; ++c) _Matrix[size_t(r - 1)][size_t(c - 1)] = Value->GetAddedMass(r, c);
  // The former value is put back rather than false, so a load inside another one does not end the
  // outer one's state.
  const bool was = NewDataInit;
  NewDataInit = true;
  for (int r = 1; r <= 6; ++r)
    for (int c = r; c <= 6; ++c) {
      Entry(r, c)->SetText(_Matrix[size_t(r - 1)][size_t(c - 1)]);
      SetCExprHint(Entry(r, c));
    }
  NewDataInit = was;
}

void TAddedMassForm::edConstExprExit(TObject* Sender) {
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  if (!e) return;
  // A longer entry cannot be stored as typed: it is refused, and the
  // stored text stays.
  if (e->Text().size() > MaxEntryLength && e->Text() != OldTextData) {
    base::ShowProgramMessage(base::LocalisedStrings(30090), base::mtError, {base::mbOK}, 0, false);
    // With the focus back, the long text stays in the edit to be shortened. Otherwise the old text
    // returns, so that the edit does not show what _Matrix lacks.
    if (e->CanFocus())
      e->SetFocus();
    else
      e->SetText(OldTextData);
    return;
  }
  TDataForm::edConstExprExit(Sender);
  if (expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  const int k = e->Tag;
  if (k < 1 || k > 36) return;
  // Tag 9 lands in _Matrix[1][2], row 2 and column 3. Only the dialog's copy changes here; the
  // body is written in Accept.
  _Matrix[size_t((k - 1) / 6)][size_t((k - 1) % 6)] = e->Text();
  SetModifiedControl(e);
  SetDataModification(true);
}

void TAddedMassForm::Accept() {
  if (!flBody) return;
  for (int r = 1; r <= 6; ++r)
    for (int c = r; c <= 6; ++c) {
      const std::string& text = _Matrix[size_t(r - 1)][size_t(c - 1)];
      // "M1 " against a stored "m1" counts as equal and is not written, so a change of case alone
      // is dropped. Entries that do differ are stored trimmed.
      if (LowTrim(text) != LowTrim(flBody->GetAddedMass(r, c))) flBody->SetAddedMass(r, c, Trim(text));
    }
}

void TAddedMassForm::btnOKClick(TObject*) {
  AcceptData = true;
  Accept();
  SetModalResult(ui::mrOk);
  Close();
}

// Edited texts stay behind in _Matrix until the next SetlBody replaces them; flBody is not
// touched.
void TAddedMassForm::btnCancelClick(TObject*) {
  AcceptData = false;
  SetModalResult(ui::mrCancel);
  Close();
}

}  // namespace zq::forms
