// The expression edits of the editor forms: the text remembered on entry,
// the check on leaving, the value hint, the keys, the expression dialog and
// the menu of the names an expression uses.

#include <QCursor>
#include <QLineEdit>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/DataForm.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using base::TExpressionType;
using base::TZqEdit;

// The common check behind the exit handlers. Other plays one of two parts, found by cast: another
// model, from which new identifiers take values, or the form to be told about them. The result
// reflects the check alone; new identifiers are passed on even when it fails. A null Model skips
// that part.
bool CheckDataFormExpression(const std::string& Text, TExpressionType Kind, model::TZQCustomObject* Model,
                             TObject* Other, bool Report) {
  int errPos = 0;
  const bool result = expr::VerifyExpression(Text, Kind, Model, errPos, Report);
  // A check that passed leaves no error behind, also for an empty text
  // (which the checker accepts without looking at it).
  if (result) expr::IdentifierCheckResult.Code = 0;
  if (Model && Model->IdentifierList && Model->IdentifierList->NewIdentifiers.Count() > 0) {
    auto* source = dynamic_cast<model::TZQCustomObject*>(Other);
    if (source && source != Model && source->IdentifierList) {
      auto& added = Model->IdentifierList->NewIdentifiers;
      // If the check created "m" in Model and the other model has an "m" of 5, the new one starts
      // with 5. This comes before the callbacks, so they already see the copied value.
      for (int i = 0; i < added.Count(); ++i)
        if (model::TIdentifier* same = source->IdentifierList->FindByName(added[i]->Name()))
          added[i]->SetValue(same->Value());
    }
    if (Model->OnAddNewIdentifiers) Model->OnAddNewIdentifiers(Model);
    if (auto* form = dynamic_cast<TDataForm*>(Other); form && form->onAddIdentifiers) form->onAddIdentifiers();
  }
  return result;
}

namespace {

// Asked by edConstExprExit: after a passed check, these kinds get the computed value in their
// hint.
bool IsKeyChecked(TExpressionType Kind) {
  return Kind == base::etConstant || Kind == base::etTimeFunction || Kind == base::etAdvancedConst;
}

void UndoEdit(TObject* Sender) {
  if (auto* edit = dynamic_cast<ui::TEdit*>(Sender)) edit->LineEdit()->undo();
}

// Names left out of the identifier menu. The comparison is exact, so both cases are listed.
const char* const StandardVariables[] = {"t", "x", "v", "p1", "p", "p2", "T", "X", "V", "P1", "P2", "P"};

}  // namespace

// The model whose identifiers give the hint its value. The result can be null, and SetCExprHint
// then leaves the hint alone.
model::TZQCustomObject* TDataForm::HintModel() const {
  return UseDataOwnerForVerifyExpressions ? fDataOwner : WizardProject();
}

// Taking the focus back keeps the user at the refused text until it is corrected. An edit that
// cannot take the focus is emptied instead, so that the refused text does not stay behind in it.
void TDataForm::RefuseEdit(ui::TWinControl* Edit) {
  if (Edit->CanFocus())
    Edit->SetFocus();
  else
    Edit->SetText("");
}

// ---------------------------------------------------------------- entry and exit

void TDataForm::edExprEnter(TObject* Sender) {
  // The form has one OldTextData for its edits, so the comparison on exit is right only if this
  // ran for the same edit on entry.
  if (auto* edit = dynamic_cast<ui::TEdit*>(Sender)) OldTextData = edit->Text();
}

// The mark for a modified control is cleared first and set again only for a text that passes and
// differs from the one on entry. Without fData nothing is checked.
void TDataForm::edConstExprExit(TObject* Sender) {
  SetModifiedControl(nullptr);
  auto* edit = dynamic_cast<TZqEdit*>(Sender);
  if (!edit || !fData) return;
  if (CheckDataFormExpression(edit->Text(), edit->ExpressionType(), fDataOwner, this, true)) {
    if (edit->Text() != OldTextData) SetModifiedControl(edit);
    if (IsKeyChecked(edit->ExpressionType())) SetCExprHint(edit);
  } else if (fDestroying || (OwnerForm && OwnerForm->Destroying())) {
    // While the form or its owner is being destroyed, the text is simply cleared; RefuseEdit would
    // try to move the focus into a form that is going away.
    edit->SetText("");
  } else {
    RefuseEdit(edit);
  }
}

// Kind comes from the handler and not from the edit, so a plain TEdit works too. With
// OnlyVisibleWizard a failure still runs the reporting check, but the edit is refused only while
// the wizard is visible.
void TDataForm::CheckExprExit(TObject* Sender, TExpressionType Kind, bool OnlyVisibleWizard, bool MarkModified) {
  auto* edit = dynamic_cast<ui::TEdit*>(Sender);
  if (!edit) return;
  if (CheckDataFormExpression(edit->Text(), Kind, fDataOwner, this, true)) {
    if (MarkModified && edit->Text() != OldTextData) SetModifiedControl(edit);
  } else if (!OnlyVisibleWizard || WizardVisible()) {
    RefuseEdit(edit);
  }
}

void TDataForm::edTFuncExit(TObject* Sender) {
  SetModifiedControl(nullptr);
  CheckExprExit(Sender, base::etTimeFunction, false, true);
}

void TDataForm::edNumericExprExit(TObject* Sender) {
  SetModifiedControl(nullptr);
  CheckExprExit(Sender, base::etNumeric, false, true);
}

void TDataForm::edBFrcExprExit(TObject* Sender) {
  SetModifiedControl(nullptr);
  CheckExprExit(Sender, base::etBFrcExpression, true, true);
}

void TDataForm::edParGOExprExit(TObject* Sender) {
  SetModifiedControl(nullptr);
  CheckExprExit(Sender, base::etParGoExpression, true, true);
}

// Unlike its neighbours, this handler neither clears nor sets the modified control.
void TDataForm::edCurveExprExit(TObject* Sender) { CheckExprExit(Sender, base::etCurveExpression, true, false); }

void TDataForm::edFunctionNameExit(TObject* Sender) {
  // The outcome is left in this shared code: 0 when the name is accepted, 1 after a refusal. A
  // sender that is no edit also leaves 0.
  expr::IdentifierCheckResult.Code = 0;
  auto* edit = dynamic_cast<ui::TEdit*>(Sender);
  if (!edit) return;
  const std::string text = edit->Text();
  if (expr::IsValidIdentifierName(text) && !expr::IsReservedName(text, false)) return;
  // An empty name that fails is reported too, but the focus is not pulled back, so the user can
  // still leave the field.
  if (!text.empty() && WizardVisible()) RefuseEdit(edit);
  base::ShowProgramMessage(expr::LocalisedText(212, text), base::mtError, {base::mbOK}, 0, false);
  expr::IdentifierCheckResult.Code = 1;
}

// ---------------------------------------------------------------- value hint

void TDataForm::SetCExprHint(TZqEdit* Sender) {
  // Needs the wizard form and a model to evaluate in; otherwise the old hint stays.
  if (!Sender || !fWizardForm) return;
  model::TZQCustomObject* project = HintModel();
  if (!project) return;
  Sender->ShowHint = true;
  // Also the marker by which a later call recognises a value line written earlier.
  const std::string prefix = base::LocalisedStrings(335) + " = ";
  const double value = model::GetExpressionValue(project->IdentifierList.get(), Sender->Text());
  const std::string line = prefix + FloatToStrGeneral(value, 6);
  // A hint of its own keeps its text; the value line follows it after a
  // line feed and a carriage return, in that order.
  static const std::string separator = "\n\r";
  std::string hint = Sender->Hint();
  // Any earlier value line is cut off before the new one is added, so repeated exits do not
  // lengthen the hint. With the prefix "Value = ", a hint "Length" becomes "Length" plus "Value =
  // 5", and later "Length" plus "Value = 7". A hint that is empty or starts with the prefix is
  // replaced whole.
  if (!hint.empty() && hint.compare(0, prefix.size(), prefix) != 0) {
    const size_t at = hint.find(separator + prefix);
    if (at != std::string::npos) hint.erase(at);
    hint += separator + line;
  } else {
    hint = line;
  }
  Sender->SetHint(hint);
}

// ---------------------------------------------------------------- keys

namespace {

// Enter runs the exit check (through the virtual slot) and takes the text as
// the entry text; Alt+Backspace undoes the edit, and Ctrl+Z when allowed.
template <class Exit>
void ExprKey(TObject* Sender, uint16_t Key, ui::TShiftState Shift, bool CtrlZ, std::string& OldTextData,
             Exit&& RunExit) {
  if (Key == ui::VK_RETURN) {
    // The order matters: the exit check still has to compare with the old entry text. If "1" was
    // changed to "2", Enter marks the edit as modified and then remembers "2", so leaving it
    // unchanged afterwards does not count as another change.
    RunExit();
    if (auto* edit = dynamic_cast<ui::TEdit*>(Sender)) OldTextData = edit->Text();
  } else if (Key == ui::VK_BACK && Shift.Contains(ui::ssAlt)) {
    UndoEdit(Sender);
  } else if (CtrlZ && Key == 'Z' && Shift.Contains(ui::ssCtrl)) {
    UndoEdit(Sender);
  }
}

}  // namespace

void TDataForm::EdCExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  // The only handler that lets ExprKey act on Ctrl+Z; the others pass false. ExprKey takes the key
  // by value, so none of them consumes the keystroke.
  ExprKey(Sender, Key, Shift, true, OldTextData, [&] { edConstExprExit(Sender); });
}

void TDataForm::EdTExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  ExprKey(Sender, Key, Shift, false, OldTextData, [&] { edTFuncExit(Sender); });
}

void TDataForm::EdNExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  ExprKey(Sender, Key, Shift, false, OldTextData, [&] { edNumericExprExit(Sender); });
}

void TDataForm::EdBFrcPascalExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  ExprKey(Sender, Key, Shift, false, OldTextData, [&] { edBFrcExprExit(Sender); });
}

void TDataForm::EdParGOPascalExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  ExprKey(Sender, Key, Shift, false, OldTextData, [&] { edParGOExprExit(Sender); });
}

void TDataForm::EdCurvePascalExprKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  ExprKey(Sender, Key, Shift, false, OldTextData, [&] { edCurveExprExit(Sender); });
}

void TDataForm::EdFunctionNameKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  ExprKey(Sender, Key, Shift, false, OldTextData, [&] { edFunctionNameExit(Sender); });
}

// ---------------------------------------------------------------- dialog and menu

void TDataForm::EdCExprMouseDown(TObject* Sender, ui::TMouseButton, ui::TShiftState Shift, int, int) {
  // The test uses the shift state; the button argument is ignored.
  if (!Shift.Contains(ui::ssRight)) return;
  if (auto* edit = dynamic_cast<ui::TEdit*>(Sender)) ShowIdentifierMenu(edit->Text());
}

void TDataForm::EdCExprDblClick(TObject* Sender) { EditExpression(Sender); }

void TDataForm::ChooseIdentifier(TObject* Sender) { EditExpression(Sender); }

// Prefers the wizard's active model and falls back to the data owner, which may be null. The exit
// check that follows the dialog uses fDataOwner, so the two checks can look at different models.
model::TZQCustomObject* TDataForm::ExpressionDialogModel() const {
  if (fWizardForm)
    if (model::TZQMBSObject* active = fWizardForm->ActiveModel()) return active;
  return fDataOwner;
}

void TDataForm::EditExpression(TObject* Sender) {
  auto* edit = dynamic_cast<TZqEdit*>(Sender);
  // Without an installed ExpressionDialog the request is silently dropped.
  if (!edit || edit->ReadOnly() || !ExpressionDialog) return;
  std::string text = edit->Text();
  if (!ExpressionDialog(this, edit, ExpressionDialogModel(), text)) return;
  edit->SetText(text);
  // SetText alone would skip the check, so the exit handler is run as if the user had typed the
  // text and left the edit. OldTextData still holds the entry text, which lets the change be
  // noticed.
  if (edit->OnExit) edit->OnExit(edit);
}

// Rebuilds the part of the popup menu that lists the names used in Text. The menu is kept between
// calls and may hold other items, so only those with a Tag above 1000 are replaced.
void TDataForm::ShowIdentifierMenu(const std::string& Text) {
  TStringList found;
  expr::ExtractExpressionNames(Text, found);
  std::vector<std::string> names;
  for (int i = 0; i < found.Count(); ++i) {
    bool standard = false;
    for (const char* v : StandardVariables) standard = standard || found[i] == v;
    if (!standard) names.push_back(found[i]);
  }
  if (!PopUpMenu && names.empty()) return;
  if (!PopUpMenu) PopUpMenu = new ui::TPopupMenu(this);
  ui::TMenuItem* items = PopUpMenu->Items();
  // Counts down because deleting an item shifts the ones after it.
  for (int i = items->Count() - 1; i >= 0; --i)
    if (items->Items(i)->Tag > 1000) delete items->Items(i);
  // Nothing of its own and no names to show: the menu is dropped, and a later call creates it
  // again when there are names.
  if (items->Count() == 0 && names.empty()) {
    delete PopUpMenu;
    PopUpMenu = nullptr;
    return;
  }
  if (!names.empty()) {
    auto* group = new ui::TMenuItem(PopUpMenu);
    group->SetCaption(base::LocalisedStrings(1383));
    // Above 1000, so the next call finds this group and removes it together with the names below
    // it.
    group->Tag = 1001;
    items->Add(group);
    for (const std::string& name : names) {
      ui::TMenuItem* item = group->AddItem(name);
      // The name is captured by value, since the click comes after the local list is gone.
      if (fWizardForm) item->OnClick = [this, name](TObject*) { fWizardForm->FindIdentifier(name); };
    }
  }
  // A handler installed here takes over showing the menu; the popup at the mouse position is then
  // skipped.
  if (OnPopupIdentifierMenu) {
    OnPopupIdentifierMenu(PopUpMenu);
  } else {
    const QPoint at = QCursor::pos();
    PopUpMenu->Popup(at.x(), at.y());
  }
}

// ---------------------------------------------------------------- wiring

void TDataForm::WireConstExprEdit(TZqEdit* Edit) { WireExprEdit(Edit, Edit->ExpressionType()); }

// Stores the kind in the edit as well, because edConstExprExit and the expression dialog read it
// from there. Existing handlers for these events are replaced.
void TDataForm::WireExprEdit(TZqEdit* Edit, TExpressionType Kind) {
  Edit->SetExpressionType(Kind);
  using TExit = void (TDataForm::*)(TObject*);
  using TKey = void (TDataForm::*)(TObject*, uint16_t&, ui::TShiftState);
  // The constant handlers are the default, so kinds without a case below, such as etConstant and
  // etAdvancedConst, use them.
  TExit exit = &TDataForm::edConstExprExit;
  TKey key = &TDataForm::EdCExprKeyDown;
  switch (Kind) {
    case base::etTimeFunction:
      exit = &TDataForm::edTFuncExit;
      key = &TDataForm::EdTExprKeyDown;
      break;
    case base::etNumeric:
      exit = &TDataForm::edNumericExprExit;
      key = &TDataForm::EdNExprKeyDown;
      break;
    case base::etBFrcExpression:
      exit = &TDataForm::edBFrcExprExit;
      key = &TDataForm::EdBFrcPascalExprKeyDown;
      break;
    case base::etParGoExpression:
      exit = &TDataForm::edParGOExprExit;
      key = &TDataForm::EdParGOPascalExprKeyDown;
      break;
    case base::etCurveExpression:
      exit = &TDataForm::edCurveExprExit;
      key = &TDataForm::EdCurvePascalExprKeyDown;
      break;
    default: break;
  }
  Edit->OnEnter = [this](TObject* s) { edExprEnter(s); };
  // The member pointer is copied into the handler. Calling through it keeps virtual dispatch, so
  // where the method is virtual, an override in a derived form is what runs.
  Edit->OnExit = [this, exit](TObject* s) { Guarded([&] { (this->*exit)(s); }); };
  Edit->OnKeyDown = [this, key](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { (this->*key)(s, k, sh); });
  };
  Edit->OnButtonClick = [this](TObject* s) { Guarded([&] { ChooseIdentifier(s); }); };
  Edit->OnDblClick = [this](TObject* s) { Guarded([&] { EdCExprDblClick(s); }); };
  Edit->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Guarded([&] { EdCExprMouseDown(s, b, sh, x, y); });
  };
}

// A function name is no expression: the edit gets the entry, exit and key handlers, but no kind,
// dialog or identifier menu.
void TDataForm::WireFunctionNameEdit(ui::TEdit* Edit) {
  Edit->OnEnter = [this](TObject* s) { edExprEnter(s); };
  Edit->OnExit = [this](TObject* s) { Guarded([&] { edFunctionNameExit(s); }); };
  Edit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { EdFunctionNameKeyDown(s, k, sh); });
  };
}

}  // namespace zq::forms
