// The main window's undo and redo commands: the tool buttons with their
// lists of the last steps, the Edit menu items and their keys. The history
// belongs to the active model; its editor performs the steps.

#include "base/ui/IconsUnit.h"
#include "model/elements/UndoRecords.h"
#include "model/object/ZQCustomObject.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"

namespace zq::shell {

namespace {

// The item of that name in a menu tree, or null.
ui::TMenuItem* FindItem(ui::TMenuItem* Root, const std::string& Name) {
  if (!Root) return nullptr;
  for (int i = 0; i < Root->Count(); ++i) {
    ui::TMenuItem* item = Root->Items(i);
    if (item->Name() == Name) return item;
    if (ui::TMenuItem* found = FindItem(item, Name)) return found;
  }
  return nullptr;
}

}  // namespace

void TMainForm::RefreshUnDoButtons() {
  model::TZQCustomObject* m = ActiveProject();
  const bool undo = m && m->UnDoExists();
  const bool redo = m && m->ReDoExists();
  if (tbtnUnDo) tbtnUnDo->SetEnabled(undo);
  if (miUnDo) miUnDo->SetEnabled(undo);
  if (tbtnReDo) tbtnReDo->SetEnabled(redo);
  if (miReDo) miReDo->SetEnabled(redo);
  // The editors' copies of the menu follow (their keys run these items).
  for (int i = 0; i < model::WizardFormList.Count(); ++i)
    if (auto* wizard = dynamic_cast<TZQWizardForm*>(model::WizardFormList.Get(i)); wizard && wizard->MainMenu) {
      if (ui::TMenuItem* copy = FindItem(wizard->MainMenu->Items(), "miUnDo")) copy->SetEnabled(undo);
      if (ui::TMenuItem* copy = FindItem(wizard->MainMenu->Items(), "miReDo")) copy->SetEnabled(redo);
    }
}

namespace {

// The steps a control asks for: a listed step undoes up to itself.
int StepsOf(TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  return item ? int(item->Tag) + 1 : 1;
}

}  // namespace

void TMainForm::tbtnUnDoClick(TObject* Sender) {
  tbtnUnDo->SetEnabled(false);
  if (auto* wizard = dynamic_cast<TWizardForm*>(EditorOf(ActiveProject())))
    if (ActiveProject()->UnDoExists()) wizard->MakeUnDo(true, StepsOf(Sender));
  RefreshUnDoButtons();
}

void TMainForm::tbtnReDoClick(TObject* Sender) {
  tbtnUnDo->SetEnabled(false);
  tbtnReDo->SetEnabled(false);
  if (auto* wizard = dynamic_cast<TWizardForm*>(EditorOf(ActiveProject())))
    if (ActiveProject()->ReDoExists()) wizard->MakeUnDo(false, StepsOf(Sender));
  RefreshUnDoButtons();
}

void TMainForm::puUnDoPopup(ui::TPopupMenu* P) {
  if (!P) return;
  P->Items()->Clear();
  model::TZQCustomObject* m = ActiveProject();
  if (!m || !m->UndoList || m->UndoList->Count() == 0) return;
  const model::TUNDOList& list = *m->UndoList;
  const bool undo = P->Tag == 0;
  int32_t i = m->fUnDoPtr ? list.IndexOf(m->fUnDoPtr) : -1;
  if (i < 0) i = list.Count() - 1;
  m->CurrentUnDoIndex(undo, i);
  auto add = [&](int k, int Tag) {
    if (k < 0 || k >= list.Count()) return;
    const model::TModifyItem* step = list.GetItem(k);
    auto* item = new ui::TMenuItem(P);
    item->SetCaption(step->GetComments());
    item->Tag = Tag;
    int picture = -1;
    switch (step->ModifyEvent) {
      case model::meAdd: picture = 22; break;
      case model::meDelete: picture = 23; break;
      case model::meElement:
      case model::meList: picture = 24; break;
      default: break;
    }
    if (!undo && k == list.Count() - 1) picture = 25;
    item->SetImageIndex(picture);
    item->OnClick = undo ? ui::TNotifyEvent([this](TObject* S) { tbtnUnDoClick(S); })
                         : ui::TNotifyEvent([this](TObject* S) { tbtnReDoClick(S); });
    P->Items()->Add(item);
  };
  if (undo) {
    for (int k = i; k >= std::max(i - 9, 0); --k) add(k, i - k);
  } else {
    const int last = list.Count() - i - 1 <= 8 ? list.Count() - 1 : i + 9;
    for (int k = i; k <= last; ++k) add(k, k - i);
  }
}

void TMainForm::BuildUndoCommands() {
  puUnDo = new ui::TPopupMenu(this);
  puUnDo->SetName("puUnDo");
  puUnDo->Tag = 0;
  puReDo = new ui::TPopupMenu(this);
  puReDo->SetName("puReDo");
  puReDo->Tag = 1;
  for (ui::TPopupMenu* p : {puUnDo, puReDo}) {
    if (base::IconsDataModule) p->Images = base::IconsDataModule->GeneralList;
    p->OnPopup = [this, p](TObject*) { puUnDoPopup(p); };
  }
  tbtnUnDo->OnClick = [this](TObject* Sender) { tbtnUnDoClick(Sender); };
  tbtnReDo->OnClick = [this](TObject* Sender) { tbtnReDoClick(Sender); };
  tbtnUnDo->SetPopupMenu(puUnDo);
  tbtnReDo->SetPopupMenu(puReDo);
  tbtnUnDo->SetHint("Отменить");
  tbtnReDo->SetHint("Повторить");
  // The Edit items undo or redo one step (Tag 0).
  miUnDo->Tag = 0;
  miReDo->Tag = 0;
  miUnDo->OnClick = [this](TObject* Sender) { tbtnUnDoClick(Sender); };
  miReDo->OnClick = [this](TObject* Sender) { tbtnReDoClick(Sender); };
}

}  // namespace zq::shell
