/*
 * Ties an editor form to one model element and turns changes in its controls into undo steps of
 * the hosting editor window. The constructor searches the owners for that window and takes the
 * model from it or from the owner form; SetCurrentData then binds the element. A change enters at
 * SetDataModification and climbs through OwnerForm to the outermost form, which passes its undo
 * copy to the editor and takes a fresh one. The cancel flag, the modified control and that copy
 * are used on the outermost form, found by MainOwnerForm, so nested forms share them. NewDataInit
 * must be set while controls are filled, or the filling would count as a change.
 */
#include "forms/DataForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/elements/BasicElement.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"

namespace zq::forms {

namespace {

// The nesting depth of the change road now running.
int ModificationDepth = 0;

// Lowers the depth again on every way out.
struct TDepthLevel {
  TDepthLevel() { ++ModificationDepth; }
  ~TDepthLevel() { --ModificationDepth; }
  // A copy would lower the depth in its destructor without ever having raised it.
  TDepthLevel(const TDepthLevel&) = delete;
  TDepthLevel& operator=(const TDepthLevel&) = delete;
};

std::string WithoutAmpersands(const std::string& S) {
  std::string r;
  for (char c : S)
    if (c != '&') r += c;
  return r;
}

// The windowed controls below Control, depth first (Control included).
void CollectWinControls(ui::TControl* Control, std::vector<ui::TWinControl*>& Out) {
  auto* w = dynamic_cast<ui::TWinControl*>(Control);
  if (!w) return;
  // The control itself goes in before its children, so it is entry 0; FocusedControl relies on
  // this.
  Out.push_back(w);
  for (int i = 0; i < w->ControlCount(); ++i) CollectWinControls(w->Controls(i), Out);
}

// Follows ownership, not parentage, and leaves Owner itself out. A null ClassT takes every
// component, and the components owned by one that does not match are still searched.
void CollectComponents(ui::TComponent* Owner, const TClass* ClassT, std::vector<ui::TComponent*>& Out) {
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    ui::TComponent* c = Owner->Components(i);
    if (!ClassT || c->InheritsFrom(ClassT)) Out.push_back(c);
    CollectComponents(c, ClassT, Out);
  }
}

// The state is read from the visibility of the popup's list view, as QComboBox has no query of its
// own for it.
bool DroppedDown(ui::TComboBox* Combo) { return Combo->Combo()->view() && Combo->Combo()->view()->isVisible(); }

void SetDroppedDown(ui::TComboBox* Combo, bool Value) {
  if (Value)
    Combo->Combo()->showPopup();
  else
    Combo->Combo()->hidePopup();
}

}  // namespace

int DataModificationDepth() { return ModificationDepth; }

// Empty until a dialog is installed. Calling an empty std::function throws, so it has to be tested
// first.
std::function<bool(TDataForm*, base::TZqEdit*, model::TZQCustomObject*, std::string&)> TDataForm::ExpressionDialog;

// ---------------------------------------------------------------- creation

TDataForm::TDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("DataForm");
  SetCaption("DataForm");
  HelpContext = 51;
  PanelData = new ui::TPanel(this);
  PanelData->SetName("PanelData");
  PanelData->SetParent(this);
  PanelData->SetBevelOuter(ui::bvNone);
  PanelData->SetCaption("");
  PanelData->SetAlign(ui::alClient);
  PanelData->HelpContext = 3051;
  PanelData->OnResize = [this](TObject* Sender) { PanelDataResize(Sender); };

  // The editor window among the owners: a form owned by a form is passed
  // over; a chain that ends at a data form nobody owns means that the form
  // was made outside an editor.
  for (ui::TComponent* o = Owner; o;) {
    // The host test stands before the step to the next owner, so the nearest editor window is
    // taken even if another form owns it.
    if (auto* host = dynamic_cast<IEditorHost*>(o)) {
      fWizardForm = host;
      break;
    }
    if (o->Owner() && o->Owner()->Is<ui::TForm>()) {
      o = o->Owner();
      continue;
    }
    if (o->Is<TDataForm>())
      base::ShowProgramMessage("Hi! Form " + ClassName() + " should be excluded from AutoCreate", base::mtInformation,
                               {base::mbOK}, 0, false);
    break;
  }
  // An embedded form starts with the model of its owner form, which need not be the editor's. Once
  // SetCurrentData runs in a form with an editor, the editor's model replaces it.
  if (auto* owner = dynamic_cast<TDataForm*>(Owner)) {
    SetDataOwner(owner->DataOwner());
    OwnerForm = owner;
  } else if (fWizardForm) {
    SetDataOwner(fWizardForm->EditedModel());
  }
  ModifiedCell.cModified = false;
  ModifiedCell.GridCoordOld = {-1, -1};
  StringGridExpressionType = base::etConstant;
  // OwnerForm is already set at this point, so for an embedded form this clears the flag of the
  // outermost form.
  SetCancelModify(false);
  SetFlat(this);
  sgEnabled = true;
  UseDataOwnerForVerifyExpressions = false;
  // The form is freed after closing; the flag makes SetDataModification ignore whatever its
  // controls still report until then.
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    SetDestroying(true);
  };
}

TDataForm::~TDataForm() {
  MarkDestroying();
  fDestroying = true;
  // Releases the undo copy together with a sub-model made for it. The bound element fData is not
  // owned and stays.
  TDataForm::SetUnDoCopy(nullptr);
}

// ---------------------------------------------------------------- binding

void TDataForm::SetCurrentData(model::TBasicElement* Value) {
  fData = Value;
  // The owner is set anew with each binding, as the editor may have changed its model since the
  // form was made. Null unbinds the element but leaves the panel as it is.
  if (fWizardForm) SetDataOwner(fWizardForm->EditedModel());
  if (Value) PanelData->SetVisible(true);
}

void TDataForm::ReplaceCurrentData(model::TBasicElement* lData) {
  // While the flag is set, SetDataModification and SpinEditExit return at once. It is cleared on
  // the exception path too, since a flag left on would mute all later edits.
  NewDataInit = true;
  try {
    SetCurrentData(lData);
  } catch (...) {
    NewDataInit = false;
    throw;
  }
  NewDataInit = false;
}

void TDataForm::RefreshData() { SetCurrentData(fData); }

bool TDataForm::GetCurrentData(model::TBasicElement*) { return true; }

void TDataForm::SetDataHide(bool Value) { PanelData->SetVisible(!Value); }

model::TZQMBSObject* TDataForm::MBSOwner() const { return dynamic_cast<model::TZQMBSObject*>(fDataOwner); }

model::TZQCustomObject* TDataForm::WizardProject() const {
  return fWizardForm ? fWizardForm->EditedModel() : nullptr;
}

bool TDataForm::WizardVisible() const {
  // A cast across from the host interface to the control class: no host, or a host that is not a
  // control, counts as not visible.
  auto* c = dynamic_cast<ui::TControl*>(fWizardForm);
  return c && c->Visible();
}

IEditorHost* TDataForm::aWindow() const {
  if (!fWizardForm) return nullptr;
  model::TZQMBSObject* active = fWizardForm->ActiveModel();
  if (!active) return nullptr;
  auto* host = dynamic_cast<IEditorHost*>(active->GetWizardForm());
  // An active model that names no editor falls back to this form's editor, but only if that one
  // edits the very same model; otherwise the view of a different model would be returned.
  if (!host && fWizardForm->EditedModel() == active) host = fWizardForm;
  return host && host->HasView() ? host : nullptr;
}

bool TDataForm::DestroyingProcess() const {
  if (!fWizardForm) return false;
  IEditorHost* host = fDataOwner ? dynamic_cast<IEditorHost*>(fDataOwner->GetWizardForm()) : nullptr;
  // The editor named by the data owner goes before the form's own; a form without an editor has
  // already answered false.
  return (host ? host : fWizardForm)->IsQuitProcess();
}

void TDataForm::DoRefreshIdentForm() {
  if (fWizardForm) fWizardForm->DoRefreshIdentForm();
}

void TDataForm::SetScroll() {
  IEditorHost* host = fDataOwner ? dynamic_cast<IEditorHost*>(fDataOwner->GetWizardForm()) : nullptr;
  if (!host) host = fWizardForm;
  if (host) host->SetScroll();
}

bool TDataForm::OwnerElementDeleting() {
  // The search begins at the owner, so a list form's own ElementDeleting does not count for
  // itself.
  for (TDataForm* f = OwnerForm; f; f = f->OwnerForm)
    if (auto* list = dynamic_cast<TDataListForm*>(f); list && list->ElementDeleting) return true;
  return false;
}

// ---------------------------------------------------------------- the road of a change

TDataForm* TDataForm::MainOwnerForm() {
  // Returns the form itself when it has no owner, so the result is never null. The OwnerForm links
  // must not form a ring, or the loop would not end.
  TDataForm* f = this;
  while (f->OwnerForm) f = f->OwnerForm;
  return f;
}

void TDataForm::SetCancelModify(bool Value) { MainOwnerForm()->fCancelModified = Value; }

void TDataForm::SetDataModifiedWithoutStep() {
  // Only the step is left out: the undo copy is still renewed and the model still marked as
  // modified.
  SetCancelModify(true);
  try {
    SetDataModification(true);
  } catch (...) {
    SetCancelModify(false);
    throw;
  }
  SetCancelModify(false);
}

ui::TControl* TDataForm::ModifiedControl() { return MainOwnerForm()->fModifiedControl; }

void TDataForm::SetModifiedControl(ui::TControl* Value) { MainOwnerForm()->fModifiedControl = Value; }

model::TBasicElement* TDataForm::DataParent() { return MainOwnerForm()->UnDoCopy(); }

void TDataForm::SetDataModification(bool Value) {
  // The return comes before fModified is touched, so a muted change leaves no trace in the form
  // either.
  if (NewDataInit || fDestroying || !fDataOwner) return;
  fModified = Value;
  // Counted before the climb: with three nested forms the innermost runs at depth 1 and the
  // outermost at 3. The outermost finishes first, and only the innermost, at depth 1, repaints the
  // view, after the step is recorded and the model marked.
  TDepthLevel level;
  if (OwnerForm) {
    OwnerForm->SetDataModification(Value);
  } else if (!dynamic_cast<model::TZQCustomObject*>(fData)) {
    if (!fCancelModified) {
      // A control noted beforehand is kept; otherwise the focused one is taken. It is reset after
      // the step so that the next change does not carry an old control.
      if (!ModifiedControl()) SetModifiedControl(DataActiveControl());
      if (fWizardForm) fWizardForm->AddModifyEvent(model::meElement, fUnDoCopy, ModifiedControl());
      SetModifiedControl(nullptr);
    }
    // Must follow AddModifyEvent, because it deletes the copy just passed there. It also runs when
    // the step is cancelled, so that the next step starts from the present state and does not
    // include the unrecorded change.
    SetUnDoCopy(fData);
  }
  if (!fWizardForm) return;
  model::TZQCustomObject* project = fWizardForm->EditedModel();
  if (!project) return;
  project->SetModified(Value);
  // The editor of that model: the one it names, else the form's own editor
  // when it edits that model.
  auto* editor = dynamic_cast<IEditorHost*>(project->GetWizardForm());
  if (!editor && fWizardForm->EditedModel() == project) editor = fWizardForm;
  if (!editor) return;
  editor->ObjectDataModified(Value);
  if (editor->HasView() && ModificationDepth == 1) editor->RepaintView();
}

void TDataForm::SetSimpleModified(bool Value) {
  if (model::TZQCustomObject* project = WizardProject()) project->SetModified(Value);
}

void TDataForm::SetUnDoCopy(model::TBasicElement* Value) {
  if (auto* sub = dynamic_cast<model::TSubsystem*>(fUnDoCopy)) {
    // The copy's link goes first: only a sub-model made for the copy is
    // released with it.
    const bool own = sub->OwnsSubSystem && sub->SubSystem() == fUnDoCopySubModel;
    // The flag own has to be worked out before these lines, which wipe the link and the ownership
    // it is read from.
    sub->SetSubSystem(nullptr);
    sub->OwnsSubSystem = false;
    if (own) delete fUnDoCopySubModel;
  }
  fUnDoCopySubModel = nullptr;
  delete fUnDoCopy;
  fUnDoCopy = nullptr;
  if (!Value) return;
  // The element's own class makes the copy, so it has the same kind as Value and the assignment
  // below carries the fields of that kind.
  base::TReadWriteElement* made = Value->ElementClass()->Create(Value->ElOwner());
  auto* copy = dynamic_cast<model::TBasicElement*>(made);
  if (!copy) {
    delete made;
    return;
  }
  if (auto* sub = dynamic_cast<model::TSubsystem*>(copy)) {
    // The static cast holds because the copy was made by Value's class: if the copy is a
    // subsystem, Value is one too.
    sub->ElAssignBase(static_cast<model::TSubsystem*>(Value), true);
    sub->SetSubSystem(sub->SubSystem());
    // Remembered only if the copy owns its sub-model; the next call compares against it before it
    // deletes anything.
    if (sub->OwnsSubSystem) fUnDoCopySubModel = sub->SubSystem();
  } else {
    copy->ElAssign(Value, true);
  }
  fUnDoCopy = copy;
  if (fDataOwner) fDataOwner->CorrectUNDOCopy(copy);
}

// ---------------------------------------------------------------- handlers

void TDataForm::Guarded(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const Exception& e) {
    // Showing the message may throw as well; the inner block swallows that, so nothing leaves this
    // method. An exception of an unknown type is dropped without a message.
    try {
      base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, false);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
    } catch (...) {
    }
  } catch (...) {
  }
}

// The handlers keep a pointer to this form, so the edit must not outlive it. Angular only chooses
// which increment of the model is set when the edit gets the focus.
void TDataForm::WireSpinEdit(base::TZqRXSpinEdit* Edit, bool Angular) {
  Edit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { Guarded([&] { SpinEditKeyDown(s, k, sh); }); };
  Edit->OnExit = [this](TObject* s) { Guarded([&] { SpinEditExit(s); }); };
  Edit->OnChange = [this](TObject* s) { Guarded([&] { SpinEditChanged(s); }); };
  if (Angular)
    Edit->OnEnter = [this](TObject* s) { SpinEditEnterAngular(s); };
  else
    Edit->OnEnter = [this](TObject* s) { SpinEditEnterLinear(s); };
}

void TDataForm::WireComboBox(ui::TComboBox* Combo) {
  Combo->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { Guarded([&] { ComboBoxKeyDown(s, k, sh); }); };
  Combo->OnKeyPress = [this](TObject* s, char32_t& k) { ComboBoxKeyPress(s, k); };
  Combo->OnDblClick = [this](TObject* s) { ComboBoxDblClick(s); };
}

void TDataForm::WireLabel(ui::TLabel* Label) {
  Label->OnClick = [this](TObject* s) { LabelSetFocus(s); };
}

// ---------------------------------------------------------------- combo boxes

void TDataForm::ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  auto* combo = dynamic_cast<ui::TComboBox*>(Sender);
  if (!combo) {
    Key = 0;
    return;
  }
  const bool open = DroppedDown(combo);
  switch (Key) {
    case ui::VK_RETURN:
      if (open) {
        Key = 0;
        // The index is saved first and set again after the list has closed, so the choice stands
        // even if the handler or the closing moves it. Just one handler is called: OnClick serves
        // only when there is no OnChange.
        const int index = combo->ItemIndex();
        combo->SetItemIndex(index);
        if (combo->OnChange)
          combo->OnChange(combo);
        else if (combo->OnClick)
          combo->OnClick(combo);
        SetDroppedDown(combo, false);
        combo->SetItemIndex(index);
      } else {
        SetDroppedDown(combo, true);
      }
      break;
    case ui::VK_UP:
      // The selection stops at the first item, and with nothing selected (index -1) Up does
      // nothing.
      if (open && combo->ItemIndex() > 0) combo->SetItemIndex(combo->ItemIndex() - 1);
      break;
    case ui::VK_DOWN:
      // Down on a closed list only opens it. On an open list it stops at the end: with three
      // items, index 2 stays 2.
      if (!open)
        SetDroppedDown(combo, true);
      else if (combo->ItemIndex() < combo->Items().Count() - 1)
        combo->SetItemIndex(combo->ItemIndex() + 1);
      break;
    default: break;
  }
  // Every key is consumed, handled or not, so the combo box does not act on it a second time.
  Key = 0;
}

void TDataForm::ComboBoxKeyPress(TObject*, char32_t& Key) { Key = 0; }

void TDataForm::ComboBoxDblClick(TObject* Sender) {
  if (auto* combo = dynamic_cast<ui::TComboBox*>(Sender); combo && !DroppedDown(combo)) SetDroppedDown(combo, true);
}

// ---------------------------------------------------------------- spin edits

void TDataForm::SpinEditKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN) return;
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  if (!spin) {
    SpinEditChanged(Sender);
    return;
  }
  const bool old = spin->ButtonUsed;
  // SpinEditChanged runs with ButtonUsed set. After a normal return the flag is always false;
  // after an exception it gets back its former value.
  spin->ButtonUsed = true;
  try {
    SpinEditChanged(Sender);
  } catch (...) {
    spin->ButtonUsed = old;
    throw;
  }
  spin->ButtonUsed = false;
}

void TDataForm::SpinEditExit(TObject* Sender) {
  // Leaving the edit commits its value just as Enter does. Focus moves during the filling of this
  // form or of the outermost one are not the user's and commit nothing.
  if (NewDataInit || MainOwnerForm()->NewDataInit) return;
  uint16_t key = ui::VK_RETURN;
  SpinEditKeyDown(Sender, key, {});
}

void TDataForm::SpinEditEnterLinear(TObject* Sender) {
  auto* spin = dynamic_cast<ui::TRxSpinEdit*>(Sender);
  // The increment is read at each entry, so a new setting in the model takes effect the next time
  // the edit gets the focus.
  if (model::TZQCustomObject* project = WizardProject(); spin && project) spin->SetIncrement(project->LinearIncrement);
}

void TDataForm::SpinEditEnterAngular(TObject* Sender) {
  auto* spin = dynamic_cast<ui::TRxSpinEdit*>(Sender);
  if (model::TZQCustomObject* project = WizardProject(); spin && project) spin->SetIncrement(project->AngleIncrement);
}

// ---------------------------------------------------------------- labels

void TDataForm::LabelSetFocus(TObject* Sender) {
  auto* label = dynamic_cast<ui::TControl*>(Sender);
  if (!label || label->Name().size() <= 5 || !label->Parent()) return;
  // The first five characters of the label's name are cut off and the rest, without regard to
  // case, names the control: "LabelWidth" leads to a sibling called "Width". Renaming either one
  // breaks the link.
  const std::string target = LowerCase(WithoutAmpersands(label->Name().substr(5)));
  ui::TWinControl* parent = label->Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    ui::TControl* c = parent->Controls(i);
    if (c == label || LowerCase(c->Name()) != target || !c->Visible() || !c->Enabled()) continue;
    if (c->Is<ui::TEdit>() || c->Is<ui::TComboBox>() || c->Is<ui::TRxSpinEdit>())
      if (auto* w = dynamic_cast<ui::TWinControl*>(c); w->CanFocus()) w->SetFocus();
    // The first match ends the search, even if it is of another class or cannot take the focus.
    return;
  }
}

// ---------------------------------------------------------------- combo items

void TDataForm::AddComboItems(ui::TComboBox* Combo, const std::vector<model::TBasicElement*>& cItems,
                              const std::string& fItem) {
  Combo->Items().Clear();
  if (!fItem.empty()) Combo->Items().Add(fItem);
  // A null element becomes an empty item, so positions stay in step with cItems: element i is at
  // index i, or at i + 1 when fItem is given.
  for (model::TBasicElement* e : cItems) Combo->Items().Add(e ? e->Name() : std::string());
}

void TDataForm::AddComboFirstBody(ui::TComboBox* Combo, const TStringList& cItems) {
  Combo->Items().Clear();
  Combo->Items().Add("Base0");
  Combo->Items().AddStrings(cItems);
}

void TDataForm::AddComboSecondBody(ui::TComboBox* Combo, const TStringList& cItems) {
  // Two fixed items come first, so cItems[i] is at index i + 2; in AddComboFirstBody it is at i +
  // 1.
  Combo->Items().Clear();
  Combo->Items().Add("External");
  Combo->Items().Add("Base0");
  Combo->Items().AddStrings(cItems);
}

// ---------------------------------------------------------------- focus and look-up

std::vector<ui::TComponent*> TDataForm::GetControls(const TClass* ClassT) {
  std::vector<ui::TComponent*> out;
  CollectComponents(this, ClassT, out);
  return out;
}

ui::TControl* TDataForm::GetDataRootControl() {
  // If the panel has been placed inside another form, the climb goes on through that form's
  // panels, so the root may hold the controls of several nested forms.
  ui::TControl* c = PanelData;
  while (c->Parent() && !c->Parent()->Is<ui::TCustomForm>()) c = c->Parent();
  return c;
}

ui::TWinControl* TDataForm::GetControlByName(const std::string& AName, const std::string& PName) {
  std::vector<ui::TWinControl*> all;
  CollectWinControls(GetDataRootControl(), all);
  for (ui::TWinControl* w : all)
    if (w->Name() == AName && w->Parent() && w->Parent()->Name() == PName) return w;
  return nullptr;
}

ui::TWinControl* TDataForm::FocusedControl(ui::TWinControl* AControl) {
  if (!AControl) return nullptr;
  std::vector<ui::TWinControl*> all;
  CollectWinControls(AControl, all);
  // Starts at 1 because entry 0 is AControl itself: only a control inside it counts.
  for (size_t i = 1; i < all.size(); ++i)
    if (all[i]->Focused()) return all[i];
  return nullptr;
}

ui::TWinControl* TDataForm::DataActiveControl() {
  std::vector<ui::TWinControl*> all;
  CollectWinControls(GetDataRootControl(), all);
  for (ui::TWinControl* w : all) {
    if (!w->Focused()) continue;
    // The focus is on a single button, but the group is returned, as it is the group that stands
    // for the value.
    if (auto* g = dynamic_cast<ui::TRadioGroup*>(w->Parent())) return g;
    return w;
  }
  // A grid's cell editor is the grid's own part: the grid stands for it.
  for (ui::TWinControl* w : all)
    if (auto* g = dynamic_cast<ui::TStringGrid*>(w); g && g->InplaceEditor() && g->InplaceEditor()->hasFocus())
      return g;
  return nullptr;
}

void TDataForm::SetDataActiveControl(ui::TWinControl* AControl) {
  // Does nothing while an editor window exists but is hidden; a form without an editor goes on.
  if ((fWizardForm && !WizardVisible()) || !AControl) return;
  if (auto* edit = dynamic_cast<base::TZqEdit*>(AControl)) OldTextData = edit->Text();
  if (!AControl->Focused()) {
    // The ancestors below the hosting form, outermost first.
    std::vector<ui::TWinControl*> chain;
    for (ui::TWinControl* p = AControl->Parent(); p && !p->Is<ui::TCustomForm>(); p = p->Parent())
      chain.insert(chain.begin(), p);
    // Going from the outside in matters: a control on an inner page can take the focus only once
    // the pages around it are shown.
    for (ui::TWinControl* p : chain) {
      if (auto* sheet = dynamic_cast<ui::TTabSheet*>(p); sheet && sheet->PageControl())
        sheet->PageControl()->SetActivePage(sheet);
      else if (p->TabStop && p->CanFocus() && !p->Is<ui::TPanel>() && !p->Is<ui::TGroupBox>())
        p->SetFocus();
    }
  }
  if (AControl->CanFocus()) {
    if (!AControl->Focused()) AControl->SetFocus();
    // OnEnter is called directly, so the increment is also set when the edit already had the focus
    // and no enter event comes.
    if (auto* spin = dynamic_cast<ui::TRxSpinEdit*>(AControl); spin && spin->OnEnter) spin->OnEnter(spin);
  }
}

void TDataForm::DoTabChanging() {
  // Calls the exit handler without moving the focus. With the focus on anything but an expression
  // edit, nothing happens.
  if (auto* edit = dynamic_cast<base::TZqEdit*>(DataActiveControl()); edit && edit->OnExit) edit->OnExit(edit);
}

std::map<int, TDataFormFactory>& EditorFormClasses() {
  // Built at the first call, so other units can register their forms from static initialisers, in
  // whatever order those run.
  static std::map<int, TDataFormFactory> classes;
  return classes;
}

}  // namespace zq::forms
