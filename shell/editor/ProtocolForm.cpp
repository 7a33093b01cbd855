/*
 * Fills the protocol page with a model's report and a list of its errors and warnings, and leads
 * from a listed message to the object it concerns. BuildModelProtocol starts the filling, and
 * SetErrorList sorts the messages into fErrors and copies them to the grid. The grid's rows follow
 * the order of fErrors, so a row number doubles as an index into it. Mouse, Enter and double click
 * all end in GoToRow, which takes the page out of the editor, selects the target and closes the
 * form.
 */
#include "shell/editor/ProtocolForm.h"

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "shell/editor/ModelProtocol.h"
#include "shell/editor/WizardForm.h"

namespace zq::shell {

TProtocolForm::TProtocolForm(ui::TComponent* Owner)
    : forms::TDataForm(Owner), fErrors(std::make_unique<TStringList>()) {
  SetName("ProtocolForm");
  SetCaption("ProtocolForm");
  SetClientSize(420, 360);
  PanelForProtocol = new ui::TPanel(this);
  PanelForProtocol->SetName("PanelForProtocol");
  PanelForProtocol->SetParent(PanelData);
  PanelForProtocol->SetCaption("");
  PanelForProtocol->SetBevelOuter(ui::bvLowered);
  PanelForProtocol->SetAlign(ui::alClient);
  RichEdit = new ui::TRichEdit(this);
  RichEdit->SetName("RichEdit");
  RichEdit->SetParent(PanelForProtocol);
  RichEdit->SetBounds(0, 0, 420, 150);
  RichEdit->SetAlign(ui::alTop);
  RichEdit->SetReadOnly(true);
  RichEdit->SetWordWrap(false);
  RichEdit->SetScrollBars(ui::ssBoth);
  RichEdit->HelpContext = 321;
  Splitter = new ui::TSplitter(this);
  Splitter->SetName("Splitter");
  Splitter->SetParent(PanelForProtocol);
  Splitter->SetAlign(ui::alTop);
  Splitter->SetHeight(3);
  dgErrors = new ui::TStringGrid(this);
  dgErrors->SetName("dgErrors");
  dgErrors->SetParent(PanelForProtocol);
  dgErrors->SetAlign(ui::alClient);
  dgErrors->SetColCount(1);
  dgErrors->SetFixedCols(0);
  dgErrors->SetFixedRows(0);
  dgErrors->SetRowCount(1);
  dgErrors->SetDefaultRowHeight(20);
  dgErrors->SetColWidths(0, 800);
  dgErrors->SetOptions({ui::goRowSelect});
  dgErrors->ShowHint = true;
  dgErrors->HelpContext = 321;
  dgErrors->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { dgErrorsMouseMove(s, sh, x, y); };
  dgErrors->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Guarded([&] { dgErrorsMouseDown(s, b, sh, x, y); });
  };
  dgErrors->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { dgErrorsKeyDown(s, k, sh); });
  };
  dgErrors->OnDblClick = [this](TObject* s) { Guarded([&] { dgErrorsDblClick(s); }); };
  RichEdit->SetVisible(false);
  Splitter->SetVisible(false);
  dgErrors->SetCells(0, 0, RowText(0));
}

TProtocolForm::~TProtocolForm() {
  MarkDestroying();
  fDestroying = true;
}

// Two passes over List put the errors ahead of the warnings and keep the order within each group.
// The lines warning A, error B, warning C become the rows B, A, C, with NErrors 1 and NWarning 2.
// A line that starts with neither label is dropped, and a null List hides the grid with both
// counts at 0.
void TProtocolForm::SetErrorList(const TStringList* List) {
  fErrors->Clear();
  NErrors = NWarning = 0;
  if (List) {
    dgErrors->SetVisible(true);
    Splitter->SetVisible(true);
    // The kind of a message is told by its localised prefix alone, so List must have been written
    // with these same labels.
    const std::string error = base::LocalisedLabel(272), warning = base::LocalisedLabel(271);
    for (int i = 0; i < List->Count(); ++i)
      if ((*List)[i].rfind(error, 0) == 0) {
        // The object goes along with the text, because GoToRow finds its target by the row.
        fErrors->AddObject((*List)[i], List->Objects(i));
        ++NErrors;
      }
    for (int i = 0; i < List->Count(); ++i)
      if ((*List)[i].rfind(warning, 0) == 0) {
        fErrors->AddObject((*List)[i], List->Objects(i));
        ++NWarning;
      }
  } else {
    dgErrors->SetVisible(false);
    Splitter->SetVisible(false);
  }
  // One row with text 564 when there is nothing to show.
  const int rows = NErrors + NWarning;
  dgErrors->SetRowCount(rows > 0 ? rows : 1);
  for (int r = 0; r < dgErrors->RowCount(); ++r) dgErrors->SetCells(0, r, RowText(r));
  dgErrors->Invalidate();
}

std::string TProtocolForm::RowText(int Row) const {
  if (NErrors + NWarning == 0) return base::LocalisedStrings(564);
  return Row >= 0 && Row < fErrors->Count() ? (*fErrors)[Row] : std::string();
}

void TProtocolForm::PanelDataResize(TObject*) { dgErrors->SetColWidths(0, std::max(0, PanelData->ClientWidth())); }

// The current row follows the pointer, so Enter and double click act on the row under it. RowOld
// limits the hint update to a change of row.
void TProtocolForm::dgErrorsMouseMove(TObject*, ui::TShiftState, int X, int Y) {
  int col = -1, row = -1;
  dgErrors->MouseToCell(X, Y, col, row);
  if (row < 0) {
    dgErrors->SetCursor(ui::crDefault);
    return;
  }
  dgErrors->SetRow(row);
  dgErrors->SetCursor(ui::crHandPoint);
  if (row == RowOld) return;
  RowOld = row;
  ColOld = col;
  if (fErrors->Count() > 0) dgErrors->SetHint(RowText(row));
}

void TProtocolForm::dgErrorsMouseDown(TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
  int col = -1, row = -1;
  dgErrors->MouseToCell(X, Y, col, row);
  if (row >= 0) GoToRow(row);
}

void TProtocolForm::dgErrorsKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_RETURN) GoToRow(dgErrors->Row());
  platform::ProcessMessages();
}

void TProtocolForm::dgErrorsDblClick(TObject*) { GoToRow(dgErrors->Row()); }

// Does nothing for a message without an object, nor for the placeholder row, since fErrors is
// empty then.
void TProtocolForm::GoToRow(int Row) {
  if (Row < 0 || Row >= fErrors->Count()) return;
  TObject* target = fErrors->Objects(Row);
  if (!target) return;
  auto* editor = dynamic_cast<TWizardForm*>(WizardForm());
  model::TZQMBSObject* active = WizardForm() ? WizardForm()->ActiveModel() : nullptr;
  auto* sensor = dynamic_cast<model::TSensor*>(target);
  // A sensor of another model leads nowhere: the page stays as it is.
  if (sensor && (sensor->ElOwner() != DataOwner() || !active)) return;

  // The editor builds a new protocol on the next visit of the page.
  PanelData->SetParent(this);
  // The loop variable is a reference, so the null lands in the set itself; with a copy the editor
  // would keep its pointer to this page.
  if (editor)
    for (forms::TDataForm*& f : editor->DataFormSet)
      if (f == this) f = nullptr;

  if (dynamic_cast<model::TZQCustomObject*>(target) && !dynamic_cast<model::TSensor*>(target)) {
    if (editor) editor->SetWActiveTab(0);
  } else if (sensor) {
    // active can't be null here: the sensor check above has already returned in that case.
    active->SetActiveElement(sensor);
  } else if (auto* e = dynamic_cast<model::TBasicElement*>(target); e && active) {
    // An element inside a subsystem is shown as the subsystem's model.
    TObject* shown = e;
    // Climbs the owners until a model whose subsystem is listed directly in active. In a nested
    // subsystem the inner model fails that test and the climb goes on to the outer one. If it
    // reaches active or runs out of owners, the element itself is shown.
    for (TObject* owner = e->ElOwner(); owner && owner != active;) {
      auto* m = dynamic_cast<model::TZQMBSObject*>(owner);
      if (m && m->fOwnerSubsystem && active->SubsList.IndexOf(m->fOwnerSubsystem) >= 0) {
        shown = m;
        break;
      }
      auto* be = dynamic_cast<model::TBasicElement*>(owner);
      owner = be ? static_cast<TObject*>(be->ElOwner()) : nullptr;
    }
    if (auto* se = dynamic_cast<model::TBasicElement*>(shown)) active->SetActiveElement(se);
  }
  Close();
}

void BuildModelProtocol(model::TZQMBSObject& Model, TProtocolForm& Form, const TStringList* ErrorList) {
  Model.CalcTree(false);
  // Must come before the report, which takes the counts set here.
  Form.SetErrorList(ErrorList);
  Form.RichEdit->LoadRtf(ModelProtocolRtf(Model, Form.NErrors, Form.NWarning));
}

forms::TDataForm* CreateProtocolForm(ui::TComponent* Owner) { return new TProtocolForm(Owner); }

}  // namespace zq::shell
