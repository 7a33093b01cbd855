/*
 * Keeps a check-box list view in step with the run's list of identifier controls and offers
 * editing, adding, copying, deleting, saving and loading them. Row i stands for control i, so the
 * selected row's index is also the list index. Changes to the list end in FillList, which rewrites
 * the rows and then calls ApplyControls to recompute the controls and tell the identifier window
 * and the data module. One editor is open at a time: a non-null IdentControlForm blocks a second
 * one, and the inspector is disabled until the editor goes away.
 */
#include "simshell/ui/IdentControlPage.h"

#include "simshell/ui/SimulationForm.h"

#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadWriteElement.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/IdentifierControl.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/IdentControlForm.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::simshell {

using namespace ui;

// OpenEditor tests this for empty before calling it, so it may be cleared as well as replaced.
std::function<void(sim::TVariableDescriptor*)> TIdentControlPage::ShowVariable = [](sim::TVariableDescriptor* V) {
  ShowVariableInWizard(V);
};
// Popup takes screen coordinates, which is what CursorPos gives. btnICReadClick calls this without
// a test, so a replacement must be callable.
std::function<void(TPopupMenu*)> TIdentControlPage::PopupAtMouse = [](TPopupMenu* Menu) {
  const TPoint p = Screen().CursorPos();
  Menu->Popup(p.X, p.Y);
};

namespace {

// Null while there is no main object. ICount turns that into 0, so loops and index checks bounded
// by ICount do not reach the null pointer.
numerics::TOOListOf<sim::TIdentifierControl>* ControlList() {
  return sim::MainObject ? &sim::MainObject->IdentControlList : nullptr;
}

}  // namespace

// The closing FillList needs lvIdentControl to exist. It also applies the controls, so creating
// the page on a run that has controls recomputes them.
TIdentControlPage::TIdentControlPage(TComponent* Owner, TWinControl* Inspector) : TPanel(Owner), fInspector(Inspector) {
  SetName("IdentControlPage");
  SetBevelOuter(bvNone);
  SetCaption("");
  HelpContext = 5062;
  sa = new TToolBar(this);
  sa->SetName("sa");
  sa->SetParent(this);
  sa->SetAlign(alTop);
  auto button = [this](const char* Name, const char* Glyph, const char* Hint) {
    TSpeedButton* b = sa->AddButton(Name, Glyph, Hint);
    b->ShowHint = true;
    b->HelpContext = 5062;
    return b;
  };
  btnLoadIdentControl = button("btnLoadIdentControl", "\xE2\x86\x91", "Загрузить из файла");
  btnLoadIdentControl->OnClick = [this](TObject*) { btnICReadClick(); };
  btnSaveIdentControl = button("btnSaveIdentControl", "\xE2\x86\x93", "Сохранить в файл");
  btnSaveIdentControl->OnClick = [this](TObject*) { btnSaveIdentClick(); };
  btnAddIdentControl = button("btnAddIdentControl", "+", "Добавить идентификатор");
  btnAddIdentControl->OnClick = [this](TObject*) { btnAddIdentClick(); };
  btnDuplicateIdentControl = button("btnDuplicateIdentControl", "\xE2\xA7\x89", "Дублировать управление");
  btnDuplicateIdentControl->OnClick = [this](TObject*) { btnCopyControlClick(); };
  btnDeleteIdentControl = button("btnDeleteIdentControl", "\xE2\x9C\x95", "Удалить выделенную строку");
  btnDeleteIdentControl->OnClick = [this](TObject*) { btnDeleteIdentClick(); };

  puReadIdentFile = new TPopupMenu(this);
  puReadIdentFile->SetName("puReadIdentFile");
  N5 = puReadIdentFile->Items()->AddItem("Заменить текущий список");
  N5->SetName("N5");
  N5->Tag = 0;
  // Both menu items share one handler and are told apart by Tag alone.
  N5->OnClick = [this](TObject*) { N6Click(N5); };
  N6 = puReadIdentFile->Items()->AddItem("Добавить к текущему списку");
  N6->SetName("N6");
  N6->Tag = 1;
  N6->OnClick = [this](TObject*) { N6Click(N6); };

  lvIdentControl = new TListView(this);
  lvIdentControl->SetName("lvIdentControl");
  lvIdentControl->SetParent(this);
  lvIdentControl->SetAlign(alClient);
  lvIdentControl->SetViewStyle(vsReport);
  lvIdentControl->Checkboxes = true;
  lvIdentControl->ReadOnly = true;
  lvIdentControl->HelpContext = 5062;
  lvIdentControl->AddColumn("Идентификатор", 120);
  lvIdentControl->AddColumn("Комментарий", 300);
  // Ticks are picked up from the list's click: the handler compares the boxes with the controls,
  // wherever in the list the click fell.
  lvIdentControl->OnClick = [this](TObject*) { lvIdentControlChange(); };
  lvIdentControl->OnDblClick = [this](TObject*) { sgIdentListDblClick(); };
  FillList();
}

TIdentControlPage::~TIdentControlPage() {
  MarkDestroying();
  if (IdentControlForm) {
    // The editor belongs to the page's Owner, not to the page, so it can still be open here. These
    // handlers capture the page and would otherwise write to it after its end.
    IdentControlForm->OnDeleteForm = nullptr;
    IdentControlForm->OnDataAccept = nullptr;
  }
}

int TIdentControlPage::ICount() const { return ControlList() ? ControlList()->Count() : 0; }

int TIdentControlPage::SelItemIndex() const {
  TListItem* s = lvIdentControl->Selected();
  return s ? lvIdentControl->IndexOf(s) : -1;
}

// The upper bound matters as well as -1, because rows and controls can differ in number between a
// change to the list and the next FillList.
sim::TIdentifierControl* TIdentControlPage::IControl() const {
  const int i = SelItemIndex();
  return i >= 0 && i < ICount() ? (*ControlList())[i] : nullptr;
}

// Existing rows are reused, missing ones added, and surplus ones removed from the end. With 3 rows
// and 2 controls, rows 0 and 1 are rewritten and row 2 is deleted.
void TIdentControlPage::FillList() {
  const int n = ICount();
  for (int i = 0; i < n; ++i) {
    sim::TIdentifierControl* c = (*ControlList())[i];
    if (lvIdentControl->ItemCount() < i + 1) {
      // A new row's box is not set until SetChecked below. The flag makes lvIdentControlChange
      // return at once, so an event during the insertion cannot take the unset box for a disabled
      // control.
      AddingItem = true;
      lvIdentControl->AddItem(c->GetIdentName());
      AddingItem = false;
    }
    TListItem* item = lvIdentControl->Items(i);
    item->SetCaption(c->GetIdentName());
    // A row added just now has no sub-item yet, and Put needs an existing index; later fills
    // overwrite the comment in place.
    if (item->SubItems().Count() > 0)
      item->SubItems().Put(0, c->Comments);
    else
      item->SubItems().Add(c->Comments);
    item->SetChecked(c->Enabled);
  }
  while (lvIdentControl->ItemCount() > n) lvIdentControl->DeleteItem(lvIdentControl->ItemCount() - 1);
  ApplyControls();
}

void TIdentControlPage::ApplyControls() {
  if (ICount() == 0) return;
  // An empty list has already returned above, which also covers a missing main object. Computing
  // comes before the refresh so that the window re-reads the new values.
  sim::MainObject->ComputeIdentControl(false);
  if (IdentServiceForm) IdentServiceForm->RefreshIdents();
  if (dmSimulation) dmSimulation->IdentifiersChanged(this);
}

// Copies the ticks into Enabled. The refill, and with it the recomputation, runs only if a tick
// really changed, so a click that merely selects a row costs nothing more.
void TIdentControlPage::lvIdentControlChange() {
  if (AddingItem) return;
  bool changed = false;
  for (int i = 0; i < lvIdentControl->ItemCount() && i < ICount(); ++i) {
    sim::TIdentifierControl* c = (*ControlList())[i];
    const bool checked = lvIdentControl->Items(i)->Checked();
    if (checked != c->Enabled) {
      c->Enabled = checked;
      changed = true;
    }
  }
  if (changed) FillList();
}

// With New set, Control is outside the list until the editor hands it over through OnAddData.
// Otherwise it is the list's own object, and accepting needs no more than a refill.
void TIdentControlPage::OpenEditor(sim::TIdentifierControl* Control, bool New) {
  IdentControlForm = new TIdentControlForm(Owner());
  IdentControlForm->SetIdentControl(Control);
  if (New) {
    IdentControlForm->OnAddData = [this](sim::TIdentifierControl* C) {
      if (ControlList()) ControlList()->Add(C);
      FillList();
    };
  } else {
    IdentControlForm->OnDataAccept = [this](TObject*) { FillList(); };
    IdentControlForm->OnVariableShow = [](sim::TVariableDescriptor* V) {
      if (ShowVariable) ShowVariable(V);
    };
  }
  // Clearing the pointer is what lets the next editor open; the inspector is enabled again at the
  // same moment.
  IdentControlForm->OnDeleteForm = [this](TObject*) {
    IdentControlForm = nullptr;
    if (fInspector) fInspector->SetEnabled(true);
  };
  IdentControlForm->SetFormStyle(ui::fsMDIChild);
  if (fInspector) fInspector->SetEnabled(false);
  IdentControlForm->Show();
}

void TIdentControlPage::sgIdentListDblClick() {
  if (IdentControlForm) return;
  if (sim::TIdentifierControl* c = IControl()) OpenEditor(c, false);
}

void TIdentControlPage::btnAddIdentClick() {
  // Tested before the allocation, so no control is created that no editor would take over.
  if (IdentControlForm || !ControlList()) return;
  OpenEditor(new sim::TIdentifierControl(), true);
}

void TIdentControlPage::btnCopyControlClick() {
  if (IdentControlForm || !ControlList()) return;
  auto* c = new sim::TIdentifierControl();
  // With no row selected the copy stays a default control, and the command works like adding.
  if (sim::TIdentifierControl* selected = IControl()) c->Assign(*selected);
  OpenEditor(c, true);
}

void TIdentControlPage::btnDeleteIdentClick() {
  const int i = SelItemIndex();
  if (i < 0 || i >= ICount()) return;
  if (base::ShowProgramMessage(base::LocalisedStrings(639), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                               false) != mrYes)
    return;
  ControlList()->Delete(i);
  FillList();
}

// A set ModelFolder wins. Otherwise a model with Path "/models" and Name "Car" gives
// "/models/Car"; without a model the result is empty.
std::string TIdentControlPage::FolderOfModel() const {
  if (!sim::ModelFolder.empty()) return ExcludeTrailingPathDelimiter(sim::ModelFolder);
  auto* m = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  // The model's own folder: its name in the folder of the models.
  return m ? (std::filesystem::path(m->Path()) / m->Name()).string() : std::string();
}

std::string TIdentControlPage::FicName() const {
  auto* m = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  return (m ? m->Name() : std::string()) + ".fic";
}

void TIdentControlPage::btnSaveIdentClick() {
  if (ICount() == 0) return;
  // Both strings go in as the proposal and hold the chosen folder and name after the dialog.
  std::string dir = FolderOfModel(), name = FicName();
  if (!base::SelectFileToSave(dir, name, "*.fic", 0)) return;
  TStringList lines;
  for (int i = 0; i < ICount(); ++i) (*ControlList())[i]->Save(lines);
  std::string text;
  // Each line gets CR LF, the last one too: "a" and "b" become "a\r\nb\r\n".
  for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\r\n";
  const std::string file = (std::filesystem::path(dir) / name).string();
  try {
    // In the model text's encoding, as the configuration texts.
    WriteFileAtomic(file, base::EncodeModelText(text));
  } catch (const EInOutError&) {
    // Reporting the error can itself throw. The exception ends here, so a failed write does not
    // leave the click handler as an exception.
    try {
      base::ShowSimulationError(48, file, 1);
    } catch (const base::EZQExceptionWithMessage&) {
    }
  }
}

void TIdentControlPage::btnICReadClick() { PopupAtMouse(puReadIdentFile); }

void TIdentControlPage::N6Click(TMenuItem* Item) {
  // A null item counts as replacing.
  AppendICList = Item && Item->Tag == 1;
  std::string dir = FolderOfModel(), name = FicName();
  if (!base::SelectFileToOpen(dir, name, "*.fic", "", true, 0)) return;
  if (!ControlList()) return;
  // Cleared only after a file was chosen, so cancelling the dialog keeps the current controls.
  // This step is the whole difference between replacing and appending here.
  if (!AppendICList) ControlList()->Clear();
  ReadIdentControlFile((std::filesystem::path(dir) / name).string());
  FillList();
}

}  // namespace zq::simshell
