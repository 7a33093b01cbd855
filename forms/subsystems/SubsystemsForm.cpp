// The subsystem list form.

#include "forms/subsystems/SubsystemsForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "forms/EditorHost.h"
#include "forms/joints/FormControls.h"
#include "forms/subsystems/ANCFSSForm.h"
#include "forms/subsystems/BearingSSForm.h"
#include "forms/subsystems/RailWheelSSForm.h"
#include "forms/subsystems/SingleSSForm.h"
#include "forms/subsystems/SubsCustomForms.h"
#include "model/object/Bearing.h"
#include "model/object/RailWheel.h"
#include "model/object/ZQMBSObject.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {
// The kinds' captions and images, in the order of TSubsystemType.
constexpr int KindCount = 7;
// Text and image share one index, the kind, which is also the item index in the combo box. A new
// kind needs an entry at the same place in both arrays and in SubsystemFormTable.
constexpr int KindTexts[KindCount] = {723, 789, 790, 4001, 813, 120014, 120013};
constexpr int KindImages[KindCount] = {0, 104, 105, 213, 147, 0, 0};
// The kinds a person creates by choosing them in the combo box: each choice
// adds a new element of the kind built from its library template.
bool CreatedFromCombo(int Kind) { return Kind == model::ssRailWheel || Kind == model::ssBearing; }

// The included and the external sub-model share one form: a kind change
// between them (the external one converted) keeps the form, which may be the
// one whose button asked for the change.
int FormFamily(int Kind) { return Kind == 2 ? 1 : Kind; }
}  // namespace

// The table is built at the first call and shared afterwards. Entry 0 is an empty function, which
// tests as false, so SetCurrentData creates no form for kind 0.
const std::vector<TSubsFormFactory>& SubsystemFormTable() {
  static const std::vector<TSubsFormFactory> table = {
      TSubsFormFactory(),
      [](ui::TComponent* Owner) { return new TSingleSSForm(Owner); },
      [](ui::TComponent* Owner) { return new TSingleSSForm(Owner); },
      [](ui::TComponent* Owner) -> TSingleSSForm* { return new TANCFSSForm(Owner); },
      [](ui::TComponent* Owner) -> TSingleSSForm* { return new TBallastSSForm(Owner); },
      [](ui::TComponent* Owner) -> TSingleSSForm* { return new TRailWheelSSForm(Owner); },
      [](ui::TComponent* Owner) -> TSingleSSForm* { return new TBearingSSForm(Owner); },
  };
  return table;
}

TSubsystemsForm::TSubsystemsForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("SubsystemsForm");
  SetCaption("SubsystemsForm");
  Label1 = MakeLabel(this, PanelForName, "Label1", "Тип:", 4, 34, 30);
  Label1->SetVisible(false);
  cbSSType = Make<base::TZQComboBoxEx>(this, PanelForName, "cbSSType");
  // Without the icons module the combo box gets no image list, and the kinds are still added with
  // their texts.
  if (base::IconsDataModule) cbSSType->SetImages(base::IconsDataModule->InputMainMenuList);
  cbSSType->SetStyle(ui::csDropDownList);
  cbSSType->DropDownCount = 20;
  cbSSType->SetBounds(40, 30, 200, 21);
  // Items are added in kind order, so an item index can be used as a kind without a lookup.
  // Sorting or skipping items would break SetCurrentData and cbSSTypeChange.
  for (int i = 0; i < KindCount; ++i) cbSSType->AddItem(base::LocalisedStrings(KindTexts[i]), KindImages[i]);
  cbSSType->OnChange = [this](TObject* s) { Guarded([&] { cbSSTypeChange(s); }); };
  WireComboBox(cbSSType);
  // The name row holds the kind's row below it; the header grows as much.
  const int grown = std::max(0, cbSSType->Top() + cbSSType->Height() + 4 - PanelForName->Height());
  // For example, a combo box at top 30 and 21 high needs 55 with its margin, so a name panel 40
  // high grows by 15. The maximum with 0 keeps a panel that is already tall enough from shrinking.
  PanelHeader->SetHeight(PanelHeader->Height() + grown);
  PanelForName->SetHeight(PanelForName->Height() + grown);

  // FormCreate
  boolElementTypeSetting = false;
  DataClass = model::TSubsystem::StaticClass();
  StdName = "SubS";
  // 255 lies outside the range of kinds, so OVDblClick does nothing until an element has been
  // shown.
  fElementType = 255;
  OnStartDeleting = [this](model::TBasicElement* Element, bool) { StartDeleting(Element); };
}

TSubsystemsForm::~TSubsystemsForm() {
  MarkDestroying();
  fDestroying = true;
  // The embedded form is deleted while this form is still whole, and the base destructor then
  // finds CurrentForm null.
  CloseSubsForm();
}

model::TSubsystem* TSubsystemsForm::CurrentSubsystem() const { return dynamic_cast<model::TSubsystem*>(fData); }

TSingleSSForm* TSubsystemsForm::SubsForm() const { return dynamic_cast<TSingleSSForm*>(CurrentForm); }

void TSubsystemsForm::CloseSubsForm() {
  TDataForm* old = CurrentForm;
  // The pointer is cleared before the delete, so code that runs during the destruction cannot
  // reach the dying form through CurrentForm.
  CurrentForm = nullptr;
  fElementType = 255;
  if (!old) return;
  old->SetDestroying(true);
  delete old;
}

void TSubsystemsForm::SetCurrentData(model::TBasicElement* Value) {
  TDataListForm::SetCurrentData(Value);
  model::TSubsystem* s = CurrentSubsystem();
  // With no subsystem to show, the embedded form and the combo box stay as they are. Closing the
  // form after the last deletion is left to btnDeleteClick.
  if (!s) return;
  const int kind = s->GetSubsTypeIndex();
  cbSSType->SetItemIndex(kind >= 0 && kind < cbSSType->Items().Count() ? kind : -1);
  // Going from kind 1 to kind 2 keeps the form, as both are family 1, while going from 1 to 4
  // closes it and builds the ballast form.
  if (!CurrentForm || FormFamily(kind) != FormFamily(fElementType)) {
    CloseSubsForm();
    const auto& table = SubsystemFormTable();
    if (kind >= 0 && kind < int(table.size()) && table[size_t(kind)]) {
      TSingleSSForm* form = table[size_t(kind)](this);
      // The owner links are set before the data is bound below, so the new form already knows its
      // list form, data owner and editor when ReplaceCurrentData runs. Only its data panel is
      // moved into this form.
      form->OwnerForm = this;
      form->SetDataOwner(DataOwner());
      form->SetWizardForm(WizardForm());
      form->PanelData->SetParent(PanelForData);
      form->PanelData->SetAlign(ui::alClient);
      CurrentForm = form;
    }
  }
  // The kind is stored even when the form was kept, and it must follow CloseSubsForm, which resets
  // it to 255. RefreshSubs compares against it.
  fElementType = kind;
  if (CurrentForm) {
    CurrentForm->ReplaceCurrentData(s->SubSystem());
    CurrentForm->SetDataHide(false);
  }
}

void TSubsystemsForm::RefreshSubs() {
  model::TSubsystem* s = CurrentSubsystem();
  // If the element's kind has changed since it was shown, nothing is bound here, since the
  // embedded form may be of the wrong class. SetCurrentData is the call that replaces it.
  if (s && CurrentForm && fElementType == s->GetSubsTypeIndex()) CurrentForm->ReplaceCurrentData(s->SubSystem());
}

void TSubsystemsForm::OVDblClick() {
  if (fElementType < 0 || fElementType >= KindCount) return;
  if (TSingleSSForm* form = SubsForm()) form->btnSeparateOpenClick(this);
}

void TSubsystemsForm::cbSSTypeChange(TObject*) {
  // The flag marks item changes made by the code itself. Without it, showing a newly added element
  // could be taken for another choice and add one more.
  if (boolElementTypeSetting) return;
  const int kind = cbSSType->ItemIndex();
  model::TSubsystem* current = CurrentSubsystem();
  auto* owner = dynamic_cast<model::TZQMBSObject*>(DataOwner());
  // Choosing the kind the current element already has adds nothing, so a second bearing cannot be
  // added this way while a bearing is shown.
  if (!CreatedFromCombo(kind) || !owner || (current && current->GetSubsTypeIndex() == kind)) {
    // Other kinds are not changed here: the combo box shows the element's.
    const int shown = current ? current->GetSubsTypeIndex() : -1;
    if (cbSSType->ItemIndex() != shown) {
      boolElementTypeSetting = true;
      cbSSType->SetItemIndex(shown >= 0 && shown < KindCount ? shown : -1);
      boolElementTypeSetting = false;
    }
    return;
  }
  boolElementTypeSetting = true;
  try {
    // The base method is named explicitly because this class overrides btnAddClick with an empty
    // body, so an unqualified call would add nothing.
    TDataListForm::btnAddClick(this);
    model::TSubsystem* s = CurrentSubsystem();
    // The current element from before the call is compared with the one after it. If they are the
    // same, nothing was added, and an existing element must not be given another kind.
    if (s && s != current) {
      if (!s->ElOwner()) s->SetElOwner(owner);
      // The kind is set before SubSystem() is read, since the casts below look for the sub-model
      // of that kind. At most one of the two defaults is expected to apply.
      s->SetSubsType(model::TSubsystemType(kind));
      s->SetSubsIdentifier(s->Name());
      if (auto* bearing = dynamic_cast<model::TBearing*>(s->SubSystem()))
        bearing->SetBearingType(model::btTaperedRollerBearing);
      if (auto* wheel = dynamic_cast<model::TRailWheel*>(s->SubSystem())) wheel->SetRWheelType(model::rwtStandard);
      owner->OnBodyListChanged();
      owner->Refresh(true);
      if (auto* sub = dynamic_cast<model::TZQMBSObject*>(s->SubSystem())) {
        sub->CalcSSPosition();
        sub->CalcSystemPosition(false, nullptr);
      }
      // The element received its kind only after it was added, so it is shown again to get the
      // form of that kind bound to its sub-model.
      SetCurrentData(s);
      if (IEditorHost* editor = WizardForm()) {
        editor->ChangeSubsList();
        if (editor->HasView()) editor->RepaintView();
      }
    }
  } catch (...) {
    // The flag must be cleared on a failure too, or the combo box would ignore every later choice.
    boolElementTypeSetting = false;
    throw;
  }
  boolElementTypeSetting = false;
}

void TSubsystemsForm::SetElementTypeByIndex(int Index) {
  TDataListForm::SetElementTypeByIndex(Index);
  cbSSType->SetItemIndex(Index);
  // An index set from code takes the same path as a choice by hand: a rail wheelset or bearing
  // index can add an element, and another index puts the combo box back to the current element's
  // kind.
  cbSSTypeChange(cbSSType);
}

void TSubsystemsForm::StartDeleting(model::TBasicElement* Element) {
  auto* s = dynamic_cast<model::TSubsystem*>(Element);
  auto* owner = dynamic_cast<model::TZQMBSObject*>(DataOwner());
  if (!s || !owner) return;
  owner->StartSubsystemDeleting(s, false);
  // A count of 1 means the last element is about to go, so the view is told to drop its drawn
  // object before that object disappears.
  if (DataList() && DataList()->Count() == 1)
    if (IEditorHost* view = aWindow()) view->SetDrawnObject(nullptr);
}

void TSubsystemsForm::btnDeleteClick(TObject* Sender) {
  TDataListForm::btnDeleteClick(Sender);
  // The count is read after the base class has handled the deletion. With an empty list no other
  // element replaces the bound data, so the form is closed rather than left on a sub-model that is
  // gone.
  if (!DataList() || DataList()->Count() == 0) CloseSubsForm();
  if (IEditorHost* editor = WizardForm()) editor->ChangeSubsList();
}

void TSubsystemsForm::btnCopyClick(TObject* Sender) {
  IEditorHost* editor = WizardForm();
  // The answer is kept in a variable so that the beginning and the end of the update stay paired,
  // whatever happens to the view in between. The catch block ends the update before passing the
  // error on.
  const bool view = editor && editor->HasView();
  if (view) editor->BeginViewUpdate();
  try {
    TDataListForm::btnCopyClick(Sender);
    if (model::TZQMBSObject* m = editor ? editor->ActiveModel() : nullptr) {
      m->OnBodyListChanged();
      // A top-level model's refresh recomputes its placement and positions
      // itself: once is enough.
      m->Refresh(true);
      if (m->ElOwner()) {
        m->CalcSSPosition();
        m->CalcSystemPosition(false, nullptr);
      }
    }
  } catch (...) {
    if (view) editor->EndViewUpdate();
    throw;
  }
  if (view) editor->EndViewUpdate();
  if (editor) editor->ChangeSubsList();
  // The current element is read again after the copy, because the base method may have moved the
  // list to another one.
  if (model::TSubsystem* s = CurrentSubsystem())
    if (s->SubSystem()) s->SubSystem()->Refresh(true);
}

}  // namespace zq::forms
