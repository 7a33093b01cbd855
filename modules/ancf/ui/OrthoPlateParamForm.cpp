/*
 * Collects up to seven plate values, each with a check box that decides whether the value is to be
 * applied. The constructor builds the rows from one table, and the row index then links check box,
 * edit, handlers and the field behind Field(). CheckClick opens or closes an edit, EditExit checks
 * one value as it is left, and btnAcceptClick checks the chosen values again before it stores them
 * and closes the form.
 */
#include "modules/ancf/ui/OrthoPlateParamForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::ancf {

namespace {

// The text as a number with '.' as decimal separator (blanks around it
// allowed).
bool ReadNumber(const std::string& Text, double& Value) { return TryTextToFloat(Trim(Text), Value); }

}  // namespace

TOrthoPlateParamForm::TOrthoPlateParamForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("OrthoPlateParamForm");
  SetCaption("Назначить всем");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poOwnerFormCenter;
  struct TRow {
    const char *CheckName, *Caption, *EditName;
    ui::TCheckBox** Check;
    ui::TEdit** Edit;
  };
  // The order here must match the one in Field(), since the row number is the only link between an
  // edit and the value it sets.
  const TRow rows[RowCount] = {
      {"chkThickness", "Толщина", "edThickness", &chkThickness, &edThickness},
      {"chkYoungsModulus1", "Модуль упругости 1", "edYoungsModulus1", &chkYoungsModulus1, &edYoungsModulus1},
      {"chkYoungsModulus2", "Модуль упругости 2", "edYoungsModulus2", &chkYoungsModulus2, &edYoungsModulus2},
      {"chkPoissonsRatio", "Коэффициент Пуассона 1", "edPoissonsRatio", &chkPoissonsRatio, &edPoissonsRatio},
      {"chkShearModulus12", "Модуль сдвига 12", "edShearModulus12", &chkShearModulus12, &edShearModulus12},
      {"chkShearModulus1z", "Модуль сдвига 1z", "edShearModulus1z", &chkShearModulus1z, &edShearModulus1z},
      {"chkDensity", "Плотность", "edDensity", &chkDensity, &edDensity},
  };
  constexpr int RowHeight = 30, Width = 400;
  for (int i = 0; i < RowCount; ++i) {
    auto* panel = ui::NewControl<ui::TPanel>(this, this, ("Panel" + std::to_string(i + 1)).c_str());
    panel->SetBevelOuter(ui::bvNone);
    // Row 2 is Panel3 at y = 60, and its edit has Tag 3: names and tags count from 1, row indexes
    // from 0.
    panel->SetBounds(0, i * RowHeight, Width, RowHeight);
    auto* c = ui::NewControl<ui::TCheckBox>(this, panel, rows[i].CheckName);
    c->SetCaption(rows[i].Caption);
    c->SetBounds(8, 5, 220, 20);
    auto* e = ui::NewControl<ui::TEdit>(this, panel, rows[i].EditName);
    e->SetBounds(236, 3, Width - 244, 23);
    e->Tag = i + 1;
    // Edits start disabled to match their unchecked boxes; CheckClick enables them.
    e->SetEnabled(false);
    *rows[i].Check = c;
    *rows[i].Edit = e;
    fChecks[size_t(i)] = c;
    fEdits[size_t(i)] = e;
    // The handlers capture i by value, as they run long after the loop has ended.
    c->OnClick = [this, i](TObject*) { CheckClick(i); };
    e->OnExit = [this, i](TObject*) { EditExit(i); };
    e->OnKeyDown = [this, i](TObject*, uint16_t& Key, ui::TShiftState) {
      // Enter checks the value at once, without the edit losing the focus.
      if (Key == ui::VK_RETURN) EditExit(i);
    };
  }
  PanelButton = ui::NewControl<ui::TPanel>(this, this, "PanelButton");
  PanelButton->SetBounds(0, RowCount * RowHeight + 4, Width, 41);
  btnCancel = ui::NewControl<ui::TButton>(this, PanelButton, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->SetBounds(Width - 248, 8, 116, 25);
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->Cancel = true;
  btnAccept = ui::NewControl<ui::TButton>(this, PanelButton, "btnAccept");
  btnAccept->SetCaption("Применить");
  btnAccept->SetBounds(Width - 124, 8, 116, 25);
  // No ModalResult is set on this button, so the form closes only when btnAcceptClick has read all
  // the checked values.
  btnAccept->OnClick = [this](TObject*) { btnAcceptClick(); };
  SetClientSize(Width, RowCount * RowHeight + 4 + 41);
}

double& TOrthoPlateParamForm::Field(int Row) {
  double* fields[RowCount] = {&fH, &fE1, &fE2, &fMu1, &fG12, &fG1z, &fDensity};
  return *fields[Row];
}

void TOrthoPlateParamForm::CheckClick(int Row) {
  ui::TEdit* e = Edit(Row);
  const bool on = Check(Row)->Checked();
  // Unchecking discards the typed text, so a box checked again starts with an empty edit.
  if (!on) e->SetCaption("");
  e->SetEnabled(on);
}

bool TOrthoPlateParamForm::EditExit(int Row) {
  ui::TEdit* e = Edit(Row);
  double v = 0;
  // A disabled edit belongs to an unchecked row and is accepted whatever its text; the number read
  // is not stored here.
  if (!e->Enabled() || ReadNumber(e->Caption(), v)) return true;
  // The report takes the focus away, and the edit would be left again.
  if (fReporting) return false;
  fReporting = true;
  base::ShowProgramMessage(base::LocalisedStrings(411), base::mtError, {base::mbOK}, 0, false);
  if (e->CanFocus()) e->SetFocus();
  fReporting = false;
  return false;
}

bool TOrthoPlateParamForm::btnAcceptClick() {
  // Values are gathered first and stored in a second pass, so a bad entry leaves all fields
  // unchanged: with thickness 0.01 and "abc" as the first modulus, fH keeps its earlier value.
  double values[RowCount] = {};
  for (int i = 0; i < RowCount; ++i) {
    if (!Check(i)->Checked()) continue;
    if (!ReadNumber(Edit(i)->Caption(), values[i])) {
      // The flag is raised for the message and the focus change, so that an EditExit caused by
      // either does not report a second time.
      fReporting = true;
      base::ShowProgramMessage(base::LocalisedStrings(411), base::mtError, {base::mbOK}, 0, false);
      if (Edit(i)->CanFocus()) Edit(i)->SetFocus();
      fReporting = false;
      return false;
    }
  }
  // Unchecked rows keep what their fields held. With no box checked nothing is stored, yet the
  // form still closes with mrOk.
  for (int i = 0; i < RowCount; ++i)
    if (Check(i)->Checked()) Field(i) = values[i];
  SetModalResult(ui::mrOk);
  return true;
}

}  // namespace zq::modules::ancf
