// The general joint form: the ETs of a generalized joint as tabs, their kind
// and enable switch, and the editor of the current ET's kind.

#include "forms/joints/GeneralJointForm.h"

#include <QComboBox>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/IconsUnit.h"
#include "forms/ElementTypeCombo.h"
#include "forms/joints/ETForms.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/DyxSt.h"
#include "platform/ui/ToolBars.h"

namespace zq::forms {

namespace {

constexpr int TextUndefined = 722;
constexpr int TextChangeKind = 720;
constexpr int HelpGeneralJoint = 2136;

// A null list, an index out of range or an element of another class all give null, so callers can
// loop over the tab count without checking it against the list.
model::TET* ETAt(numerics::TOOList* List, int Index) {
  return List && Index >= 0 && Index < List->Count() ? dynamic_cast<model::TET*>(List->Get(Index)) : nullptr;
}

// The form group an editor belongs to (-1 for none).
int EditorGroup(TDataForm* Form) {
  // These numbers must agree with ETFormIndex, since SetETType compares the two. A mismatch would
  // close and rebuild the editor on each call.
  if (!Form) return -1;
  if (Form->Is<TETTcForm>()) return 0;
  if (Form->Is<TETRcForm>()) return 1;
  if (Form->Is<TETTtRtForm>()) return 2;
  if (Form->Is<TTvRvForm>()) return 3;
  return -1;
}

}  // namespace

TGeneralJointForm::TGeneralJointForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("GeneralJointForm");
  SetCaption("GeneralJointForm");
  SetBounds(0, 0, 380, 520);
  HelpContext = 2136;
  HaveExplorerNodes = false;
  StdName = "ET";
  DataClass = model::TET::StaticClass();
  CanNameVisible = false;
  lbName->SetVisible(false);
  edName->SetVisible(false);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{PanelData, tcDataList, edComment, PanelForData})
    c->HelpContext = HelpGeneralJoint;

  lbETType = new ui::TLabel(this);
  lbETType->SetName("lbETType");
  lbETType->SetParent(PanelForName);
  lbETType->SetCaption("Тип ЭП:");
  lbETType->SetBounds(6, 10, 50, 13);
  cbETTypeEx = new base::TZQComboBoxEx(this);
  cbETTypeEx->SetName("cbETTypeEx");
  cbETTypeEx->SetParent(PanelForName);
  cbETTypeEx->SetStyle(ui::csDropDownList);
  // Wide enough for the longest kind's name beside its picture.
  cbETTypeEx->SetBounds(58, 6, 184, 22);
  cbETTypeEx->SetHint("Выбор типа элементарного преобразвоания (ЭП)");
  cbETTypeEx->ShowHint = true;
  cbETTypeEx->HelpContext = HelpGeneralJoint;
  if (base::IconsDataModule) cbETTypeEx->SetImages(base::IconsDataModule->InputMainMenuList);
  // The item index doubles as the ET kind: SetETType selects item Value, cbETTypeChange stores the
  // chosen index as the kind and GetChildType looks up the picture by it. The fill order therefore
  // has to be the order of the kinds.
  FillElementTypeCombo(cbETTypeEx, numerics::etET);
  cbETTypeEx->OnChange = [this](TObject* s) { Guarded([&] { cbETTypeChange(s); }); };
  WireComboBox(cbETTypeEx);
  chkEnabled = new ui::TCheckBox(this);
  chkEnabled->SetName("chkEnabled");
  chkEnabled->SetParent(PanelForName);
  chkEnabled->SetCaption("включено");
  chkEnabled->SetHint("Включение/Выключение ЭП");
  chkEnabled->ShowHint = true;
  chkEnabled->SetBounds(248, 8, 80, 18);
  chkEnabled->HelpContext = HelpGeneralJoint;
  chkEnabled->OnClick = [this](TObject* s) { Guarded([&] { chkEnabledClick(s); }); };

  tbtnInsert = ToolBar->AddButton("tbtnInsert", "", "Вставить в позицию текущего ЭП");
  tbtnInsert->ShowHint = true;
  tbtnInsert->OnClick = [this](TObject* s) { Guarded([&] { btnInsertClick(s); }); };
  // After the add button; copy and delete move one place on.
  tbtnInsert->SetBounds(31, 0, 31, 30);
  // Buttons stand 31 apart: insert at 31, copy at 62, delete at 93.
  tbtnCopy->SetLeft(62);
  tbtnDelete->SetLeft(93);
  PanelForToolBar->SetWidth(130);
  if (base::IconsDataModule) tbtnInsert->SetImage(base::IconsDataModule->GeneralList, 8);

  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    CloseEditor();
    Action = ui::caFree;
    SetDestroying(true);
    cbETTypeEx->SetItemIndex(-1);
  };
  fETType = -1;
  cbETTypeEx->SetItemIndex(-1);
  // Shown while the item index is -1, that is, for an ET without a kind. SelectorText reads the
  // text back from here.
  cbETTypeEx->Combo()->setPlaceholderText(QString::fromStdString(base::LocalisedStrings(TextUndefined)));
}

// ---------------------------------------------------------------- state

TETForm* TGeneralJointForm::ETForm() const { return dynamic_cast<TETForm*>(CurrentForm); }

model::TET* TGeneralJointForm::CurrentET() const { return dynamic_cast<model::TET*>(fData); }

std::string TGeneralJointForm::SelectorText() const {
  const int i = cbETTypeEx->ItemIndex();
  return i >= 0 ? cbETTypeEx->Items()[i] : cbETTypeEx->Combo()->placeholderText().toStdString();
}

void TGeneralJointForm::CloseEditor() {
  if (!CurrentForm) return;
  // CurrentForm is cleared before the delete, so nothing that runs during destruction can reach
  // the dying editor through it.
  TDataForm* form = CurrentForm;
  CurrentForm = nullptr;
  form->SetDestroying(true);
  delete form;
}

// ---------------------------------------------------------------- kind

void TGeneralJointForm::SetETType(int Value) {
  if (Value != fETType) {
    // Only a change of group costs the editor. From TV to RV both kinds give group 3 and it stays;
    // from TV to TT the group goes from 3 to 2 and it is closed.
    if (fETType != -1 && ETFormIndex(fETType) != ETFormIndex(Value)) CloseEditor();
    fETType = Value;
    cbETTypeEx->SetItemIndex(Value);
  }
  model::TET* et = CurrentET();
  if (et) {
    // The kind goes into the ET before anything is read back: the test below, the data bound to
    // the editor and the tab caption all come from the ET after the change.
    et->SetETType(Value);
    if (et->ETType() != -1) {
      const int group = ETFormIndex(Value);
      // An editor left from another group (or none) gives way to the
      // editor of this kind's group.
      if (CurrentForm && EditorGroup(CurrentForm) != group) CloseEditor();
      if (!CurrentForm) {
        if (TETForm* form = CreateETForm(group, this)) {
          form->OwnerForm = this;
          form->PanelData->SetParent(PanelForData);
          form->PanelData->SetAlign(ui::alClient);
          CurrentForm = form;
        }
      }
      // Runs for a kept editor as well as a new one. Two TV tabs share one editor, so moving
      // between them has to rebind it even though neither kind nor group changes.
      if (TETForm* form = ETForm()) {
        form->ReplaceCurrentData(et->Data());
        form->SetETType(Value);
      }
      const int index = DataIndex();
      if (TabsVisible && index >= 0 && index < tcDataList->Tabs().Count())
        tcDataList->Tabs().Put(index, et->GetETName());
    } else {
      CloseEditor();
    }
  }
  // Kind -1, or no editor to show, ends with the selector empty and its placeholder visible.
  if (Value != -1 && CurrentForm) {
    CurrentForm->SetDataHide(false);
  } else {
    CloseEditor();
    cbETTypeEx->SetItemIndex(-1);
  }
}

void TGeneralJointForm::cbETTypeChange(TObject*) {
  // Selector changes made while data is being bound are not user choices and must not alter the
  // ET.
  if (NewDataInit) return;
  const int item = cbETTypeEx->ItemIndex();
  // Also stops the handler when the selector is merely put back to the current kind, as after a
  // refused change.
  if (item == fETType) return;
  model::TET* et = CurrentET();
  if (!et) {
    cbETTypeEx->SetItemIndex(-1);
    return;
  }
  // An ET that has no kind data yet takes its kind without a question, as there is nothing to
  // lose.
  if (et->Data()) {
    const int answer = base::ShowProgramMessage(base::LocalisedStrings(TextChangeKind), base::mtConfirmation,
                                                {base::mbYes, base::mbNo}, 0, false);
    if (answer != platform::mrYes) {
      // Nothing of the ET changes.
      cbETTypeEx->SetItemIndex(fETType);
      return;
    }
  }
  SetModifiedControl(cbETTypeEx);
  SetETType(item);
  SetTabs();
  SetDataModification(true);
  SetDataIconModified(true);
}

void TGeneralJointForm::chkEnabledClick(TObject*) {
  model::TET* et = CurrentET();
  // A box that already agrees with the ET is no change, so SetCurrentData can set it without
  // marking the data as modified.
  if (NewDataInit || !et || chkEnabled->Checked() == et->Enabled()) return;
  SetModifiedControl(chkEnabled);
  et->SetEnabled(chkEnabled->Checked());
  SetTabs();
  SetDataIconModified(true);
  SetDataModification(true);
}

// ---------------------------------------------------------------- binding

void TGeneralJointForm::SetCurrentData(model::TBasicElement* Value) {
  // Comes first because SetETType and SetTabs below work on CurrentET(), which reads fData.
  TDataListForm::SetCurrentData(Value);
  auto* et = dynamic_cast<model::TET*>(Value);
  if (et) {
    numerics::TOOList* list = DataList();
    // The list's Tag remembers a tab position, with -1 for none; a list with elements starts at
    // its first.
    if (list && list->Tag == -1 && list->Count() > 0) list->Tag = 0;
    if (tcDataList->TabIndex() < 0 && tcDataList->Tabs().Count() > 0 && list) {
      tcDataList->SetTabIndex(0);
      // With 3 tabs, a Tag of 2 selects the last one, while a Tag of 5 is out of range and leaves
      // tab 0 selected.
      if (list->Tag < tcDataList->Tabs().Count()) tcDataList->SetTabIndex(list->Tag);
    }
    SetETType(et->ETType());
    chkEnabled->SetChecked(et->Enabled());
  } else {
    SetETType(-1);
  }
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{chkEnabled, lbETType, cbETTypeEx, PanelForComments})
    c->SetVisible(et != nullptr);
  SetTabs();
  if (et && TabsVisible) {
    const int index = DataIndex();
    // The tab of the bound ET has the last word over the remembered position.
    if (index >= 0 && index < tcDataList->Tabs().Count()) tcDataList->SetTabIndex(index);
  }
}

void TGeneralJointForm::SetTabs() {
  if (!CurrentET() || !TabsVisible) return;
  numerics::TOOList* list = DataList();
  for (int i = 0; i < tcDataList->Tabs().Count(); ++i)
    if (model::TET* et = ETAt(list, i)) tcDataList->Tabs().Put(i, et->GetETName());
}

void TGeneralJointForm::ReplaceData(numerics::TOOList* NewDataList) {
  TDataListForm::ReplaceData(NewDataList);
  numerics::TOOList* list = DataList();
  if (!TabsVisible) return;
  // Same captions as SetTabs, but without needing a current ET.
  for (int i = 0; i < tcDataList->Tabs().Count(); ++i)
    if (model::TET* et = ETAt(list, i)) tcDataList->Tabs().Put(i, et->GetETName());
}

void TGeneralJointForm::SetDataModification(bool Value) {
  TDataListForm::SetDataModification(Value);
  model::TET* et = CurrentET();
  const int index = DataIndex();
  // Edits can change the ET's short name, so its caption is refreshed with each marking.
  if (et && TabsVisible && index >= 0 && index < tcDataList->Tabs().Count())
    tcDataList->Tabs().Put(index, et->GetETName());
}

int TGeneralJointForm::GetChildType(int Index) {
  model::TET* et = ETAt(DataList(), Index);
  // An ET without a kind, or with one beyond the selector's items, gets picture 0.
  if (!et || et->ETType() < 0 || et->ETType() >= cbETTypeEx->Items().Count()) return 0;
  return cbETTypeEx->ItemImageIndex(et->ETType());
}

// ---------------------------------------------------------------- list operations

void TGeneralJointForm::btnAddClick(TObject* Sender) {
  model::TET* et = CurrentET();
  const int index = DataIndex();
  // Refreshed before the base adds, while CurrentET() is still the ET being left.
  if (et && TabsVisible && index >= 0 && index < tcDataList->Tabs().Count())
    tcDataList->Tabs().Put(index, et->GetETName());
  SetModifiedControl(tbtnAdd);
  TDataListForm::btnAddClick(Sender);
}

void TGeneralJointForm::btnInsertClick(TObject* Sender) {
  numerics::TOOList* list = DataList();
  model::TET* current = CurrentET();
  // With no position to insert at, the new ET is added the ordinary way.
  if (!list || list->Count() == 0 || !current) {
    btnAddClick(Sender);
    return;
  }
  const int index = list->IndexOf(current);
  const std::string name = base::LocalisedStrings(TextUndefined);
  // Tab i must always show list element i, so tab and ET go in at the same index. In A, B, C with
  // B current, the index is 1 and the result is A, new, B, C.
  if (TabsVisible) tcDataList->Tabs().Insert(index, name);
  auto* et = new model::TET(current->ElOwner());
  list->Insert(index, et);
  InitData(et);
  // Set after InitData, so the owner of the current ET prevails over whatever InitData chose.
  et->SetBasicOwner(current->GetBasicOwner());
  et->SetName(name);
  list->Tag = index;
  ReplaceCurrentData(et);
  ApplyButtonRule();
  SetModifiedControl(tbtnInsert);
  RecordListStep(model::meAdd, et);
}

void TGeneralJointForm::InitData(model::TBasicElement* lData) {
  TDataListForm::InitData(lData);
  if (OwnerForm && OwnerForm->cData()) return;
  // Without a joint form above, a new ET belongs where its neighbours do.
  numerics::TOOList* list = DataList();
  // The new ET may already be in the list, as in btnInsertClick, so it is skipped; the first other
  // ET supplies the owner. In a list without another ET the base's result stands.
  for (int i = 0; list && i < list->Count(); ++i)
    if (model::TET* other = ETAt(list, i); other && other != lData) {
      lData->SetBasicOwner(other->GetBasicOwner());
      break;
    }
}

void TGeneralJointForm::btnDeleteClick(TObject* Sender) {
  TDataListForm::btnDeleteClick(Sender);
  // With the last ET gone there is no kind to choose. SetCurrentData shows both controls again
  // once an ET is bound.
  if (!DataList() || DataList()->Count() == 0) {
    cbETTypeEx->SetVisible(false);
    lbETType->SetVisible(false);
  }
}

void TGeneralJointForm::tcDataListChange(TObject* Sender) {
  // The base handles the tab change first, so the repaint follows the switch.
  TDataListForm::tcDataListChange(Sender);
  if (IEditorHost* view = aWindow()) view->RepaintView();
}

}  // namespace zq::forms
