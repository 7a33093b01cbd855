/*
 * Shows the identifiers of one chosen object in an embedded TIdentifierForm, reads and saves
 * parameter files, and runs identifier macros. SetIdentSelectedSub is the centre: it gives the
 * grid the object's identifier list and derives IdentSubsIndex, which the read command and the
 * macro menu then use. Edits, file reads and macros are passed on to dmSimulation when it exists.
 * Closing stores the selection and grid position in the main object's InspectorState, and the next
 * window restores them for the same model. A small separate dialog at the end asks where
 * identifiers are to be loaded from.
 */
#include "simshell/ui/IdentServiceForm.h"

#include <algorithm>
#include <filesystem>

#include "base/FileDialogs.h"
#include "platform/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "expr/IdentMacros.h"
#include "forms/ElemListFrm.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/NewSymbols.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/IdentifierControl.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/IdentChanges.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::simshell {

using namespace ui;

// Null while no window is open, so users such as TIdentControlPage::ApplyControls test it before
// each call.
TIdentServiceForm* IdentServiceForm = nullptr;

// Serves both the read menu and the macro menu, and is called without a test for empty.
std::function<void(TPopupMenu*)> TIdentServiceForm::PopupAtMouse = [](TPopupMenu* Menu) {
  const TPoint p = Screen().CursorPos();
  Menu->Popup(p.X, p.Y);
};

namespace {

// The first row the identifier grid showed when the last window closed,
// restored with the rest of the inspector's state of the same model.
int IdentTopRow = 0;

// The cast gives null both for no model and for an object of another type; the helpers below then
// return empty strings.
model::TZQCustomObject* SimulatedModel() { return dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject); }

// The simulation subsystem whose model object is Object or Object's top
// model object; 1 (the root) when there is none.
int SimulationNumberOf(model::TZQCustomObject* Object) {
  if (!Object) return 1;
  model::TZQCustomObject* top = Object->GetMainOwner();
  // The object itself is tried against all subsystems before its top object is. An object inside
  // the model of subsystem 3 that is no subsystem's Owner fails the first pass and gets 3 in the
  // second. A null top skips the inner loop.
  for (model::TZQCustomObject* o : {Object, top})
    for (int i = 1; o && i <= sim::SimSubsystemCount(); ++i)
      if (static_cast<model::TZQCustomObject*>(sim::GetSimSubsystem(i)->Owner) == o) return i;
  return 1;
}

// A number without a subsystem counts as having no macros, which leaves the macro button disabled.
bool HasMacros(int Subsystem) {
  sim::TSimSubsystem* s = sim::GetSimSubsystem(Subsystem);
  return s && s->IdentMacros.Count() > 0;
}

// Start folder for the file dialogs. A set ModelFolder wins; otherwise Path "/models" and Name
// "Car" give "/models/Car", and no model gives an empty string.
std::string ModelFolder() {
  if (!sim::ModelFolder.empty()) return ExcludeTrailingPathDelimiter(sim::ModelFolder);
  model::TZQCustomObject* m = SimulatedModel();
  // The model's own folder: its name in the folder of the models.
  return m ? (std::filesystem::path(m->Path()) / m->Name()).string() : std::string();
}

std::string ModelName() {
  model::TZQCustomObject* m = SimulatedModel();
  return m ? m->Name() : std::string();
}

std::string FullObjectName(model::TZQCustomObject* Object) {
  std::string name = Object->Name();
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Object)) name = mbs->GetObjectFullName(true);
  // One trailing dot is cut, so "Car.Wheel." is shown as "Car.Wheel".
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

TSpeedButton* Button(TToolBar* Bar, const char* Name, const char* Glyph, const char* Hint) {
  TSpeedButton* b = Bar->AddButton(Name, Glyph, Hint);
  b->ShowHint = true;
  return b;
}

void AddSeparator(TComponent* Owner, TToolBar* Bar, const char* Name) {
  auto* separator = new TBevel(Owner);
  separator->SetName(Name);
  separator->SetBounds(0, 0, 8, TToolBar::ButtonHeight);
  Bar->AddControl(separator);
}

}  // namespace

// The order matters: restoring the selection near the end calls SetIdentSelectedSub, which writes
// to ceSubsystem, btnParMacros and IdentifierForm, so all three must exist by then.
TIdentServiceForm::TIdentServiceForm(TComponent* Owner) : TForm(Owner) {
  SetName("IdentServiceForm");
  HelpContext = 5050;
  PanelBack = new TPanel(this);
  PanelBack->SetName("PanelBack");
  PanelBack->SetParent(this);
  PanelBack->SetAlign(alClient);
  PanelBack->SetBevelOuter(bvNone);
  PanelBack->SetCaption("");
  PanelIdenTools = new TPanel(this);
  PanelIdenTools->SetName("PanelIdenTools");
  PanelIdenTools->SetParent(PanelBack);
  PanelIdenTools->SetBevelOuter(bvNone);
  PanelIdenTools->SetCaption("");
  PanelIdenTools->SetAlign(alTop);
  PanelIdenTools->SetHeight(56);
  PanelForIdentifiers = new TPanel(this);
  PanelForIdentifiers->SetName("PanelForIdentifiers");
  PanelForIdentifiers->SetParent(PanelBack);
  PanelForIdentifiers->SetBevelOuter(bvNone);
  PanelForIdentifiers->SetCaption("");
  PanelForIdentifiers->SetAlign(alClient);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(PanelIdenTools);
  ToolBar1->SetBounds(2, 2, 90, TToolBar::ButtonHeight + 2);
  btnParRead = Button(ToolBar1, "btnParRead", "\xE2\x86\x91", "Загрузить из файла");
  btnParRead->OnClick = [this](TObject*) { btnParReadClick(); };
  btnParSave = Button(ToolBar1, "btnParSave", "\xE2\x86\x93", "Сохранить в файл");
  btnParSave->OnClick = [this](TObject*) { btnParSaveClick(); };
  AddSeparator(this, ToolBar1, "ToolButton1");
  btnParMacros = Button(ToolBar1, "btnParMacros", "M", "Выполнить макрос");
  btnParMacros->OnClick = [this](TObject*) { btnParMacrosClick(); };
  // Stays off until a subsystem that has macros is selected.
  btnParMacros->SetEnabled(false);
  AddSeparator(this, ToolBar1, "ToolButton2");

  ceSubsystem = new TComboEdit(this);
  ceSubsystem->SetName("ceSubsystem");
  ceSubsystem->SetParent(PanelIdenTools);
  // To the panel's right edge, growing with it.
  ceSubsystem->SetBounds(96, 3, std::max(60, PanelIdenTools->ClientWidth() - 100), 22);
  ceSubsystem->SetAnchors({akLeft, akTop, akRight});
  ceSubsystem->ShowHint = true;
  // The text is set from the selected object only. A click on the field or on its button opens the
  // object list instead of editing.
  ceSubsystem->SetReadOnly(true);
  ceSubsystem->OnButtonClick = [this](TObject*) { ceSubsystemButtonClick(); };
  ceSubsystem->OnClick = [this](TObject*) { ceSubsystemButtonClick(); };
  lbLastParInfo = new TLabel(this);
  lbLastParInfo->SetName("lbLastParInfo");
  lbLastParInfo->SetParent(PanelIdenTools);
  lbLastParInfo->SetCaption("Последний файл параметров:");
  lbLastParInfo->SetBounds(4, 34, 170, 18);
  lbLastPar = new TLabel(this);
  lbLastPar->SetName("lbLastPar");
  lbLastPar->SetParent(PanelIdenTools);
  lbLastPar->SetCaption("нет");
  lbLastPar->SetHint("Последний прочитанный файл параметров");
  lbLastPar->ShowHint = true;
  lbLastPar->SetBounds(178, 34, 300, 18);
  lbLastPar->SetVisible(false);

  puReadIdent = new TPopupMenu(this);
  puReadIdent->SetName("puReadIdent");
  // This caption is a placeholder for the menu: btnParReadClick puts the subsystem's path into it
  // before each pop-up.
  miFromSubs = puReadIdent->Items()->AddItem("Прочитать из подсистемы", [this](TObject*) { ReadFromSubsystem(); });
  miFromSubs->SetName("miFromSubs");
  N6 = puReadIdent->Items()->AddItem("Для всего объекта", [this](TObject*) { ReadParameters(); });
  N6->SetName("N6");
  puParMacros = new TPopupMenu(this);
  puParMacros->SetName("puParMacros");

  // 1.-3. The identifier window, wired to the data module and to this window.
  IdentifierForm = new model::TIdentifierForm(this);
  IdentifierForm->SetMode(model::imIntegrator);
  IdentifierForm->StringGrid->HelpContext = 5050;
  sim::TSimSubsystem* first = sim::GetSimSubsystem(1);
  // A starting list from the root subsystem, or null if there is none. The selection restored
  // below replaces it when subsystems exist.
  IdentifierForm->SetIdentifierList(first && first->Owner ? first->Owner->IdentifierList.get() : nullptr);
  // This handler and the next ones look up dmSimulation at each call instead of capturing it, so
  // the window also works without a data module; the equating questions are then answered with
  // false.
  IdentifierForm->onChange = [](TObject* s) {
    if (dmSimulation) dmSimulation->IdentifiersChanged(s);
  };
  IdentifierForm->OnEquate = [](const std::string& n, double v, model::TIdentifier* i) {
    return dmSimulation && dmSimulation->EquateIdentifiers(n, v, i);
  };
  IdentifierForm->OnEquateSelected = [](const std::string& n, double v, model::TIdentifier* i) {
    return dmSimulation && dmSimulation->EquateSelectedIdent(n, v, i);
  };
  IdentifierForm->OnShouldEquate = [](const std::string& n) {
    return dmSimulation && dmSimulation->ShouldEquateSelectedIdent(n);
  };
  IdentifierForm->OnIdentMessage = [](TObject* s) {
    if (dmSimulation) dmSimulation->IdentMessage(s);
  };
  IdentifierForm->onAutoRefreshChanged = [](TObject* s) {
    if (dmSimulation) dmSimulation->AutoRefreshChanged(s);
  };
  IdentifierForm->OnReadFromSubs = [this](TObject*) { ReadFromSubsystem(); };
  // Both answers are worked out at call time from the current control list, so enabling or
  // disabling a control needs no rewiring here.
  IdentifierForm->OnGetEnabledIdent = [this](model::TIdentifier* i) { return GetEnabledIdent(i); };
  IdentifierForm->OnGetSpecialNumeric = [this](model::TIdentifier* i) { return GetSpecialNumeric(i); };
  // The form's own panel is moved into this window: its grid appears here while IdentifierForm
  // keeps the handlers set above.
  IdentifierForm->ParentPanel->SetParent(PanelForIdentifiers);
  IdentifierForm->ParentPanel->SetAlign(alClient);
  if (sim::MainObject) IdentifierForm->miAutoRefresh->SetChecked(sim::MainObject->AutoRefresh);

  // 4. The object tree; a model without sub-models has nothing to choose.
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(SimulatedModel());
  // release() hands the list over to this window, which frees it with FreeElementTreeList. It
  // stays null for a model that is not a TZQMBSObject, and ceSubsystemButtonClick then does
  // nothing.
  if (mbs) SubsNameList = mbs->GetSubsNameList(true).release();
  if (mbs && mbs->SubsCount(model::ssMBSIncluded) + mbs->SubsCount(model::ssMBSExternal) == 0) {
    ceSubsystem->SetVisible(false);
    // Without the object selector, both labels move up beside the tool bar and the panel shrinks
    // to a single row. A tool bar at 2 that is 90 wide puts the first label at 2 + 90 + 5 = 97.
    const int left = ToolBar1->Left() + ToolBar1->Width() + 5;
    lbLastParInfo->SetBounds(left, 9, lbLastParInfo->Width(), lbLastParInfo->Height());
    lbLastPar->SetBounds(left + lbLastParInfo->Width() + 5, 9, lbLastPar->Width(), lbLastPar->Height());
    PanelIdenTools->SetHeight(btnParSave->Height() + 2 * btnParSave->Top() + 4);
  }

  // 5. The object, page and cell the last window showed.
  if (sim::SimSubsystemCount() > 0) {
    model::TZQCustomObject* stored = nullptr;
    // Row -1 means that there is no position to restore.
    int row = -1, col = 0, tab = 0, top = 0;
    // The stored selection is a pointer to an object of the model it was saved with, so it is used
    // only while that same model is simulated.
    if (sim::MainObject && sim::MainObject->InspectorState.Model == sim::SimulationModelObject) {
      const auto& s = sim::MainObject->InspectorState;
      // The state holds a const pointer, while the selection needs a mutable object.
      stored = const_cast<model::TZQCustomObject*>(dynamic_cast<const model::TZQCustomObject*>(s.IdentSelectedSub));
      row = s.IdentRow;
      col = s.IdentCol;
      tab = s.IdentTab;
      top = IdentTopRow;
    }
    // Comes before the row test, because the grid must hold this object's identifiers for its row
    // count to mean anything.
    SetIdentSelectedSub(stored ? stored : SimulatedModel());
    if (row >= 0 && row < IdentifierForm->StringGrid->RowCount()) {
      if (tab > 0) IdentifierForm->SelectTab(tab);
      // Tested a second time because changing the tab can change the number of rows.
      if (row < IdentifierForm->StringGrid->RowCount()) {
        IdentifierForm->StringGrid->SetRow(row);
        IdentifierForm->StringGrid->SetCol(col);
        IdentifierForm->StringGrid->SetTopRow(top);
      }
    }
    IdentSubsIndex = 1;
    btnParMacros->SetEnabled(HasMacros(1));
  }
  // 6.
  ShowLastParFile();
  // Published last, so code that finds the window through this pointer does not meet it half
  // built.
  IdentServiceForm = this;
}

TIdentServiceForm::~TIdentServiceForm() {
  MarkDestroying();
  // Another window may have put itself here in the meantime; its pointer must survive the end of
  // this one.
  if (IdentServiceForm == this) IdentServiceForm = nullptr;
  forms::FreeElementTreeList(SubsNameList);
}

void TIdentServiceForm::ShowLastParFile() {
  // The labels are shown or hidden together. An empty name leaves the old caption in place, but
  // hidden.
  const bool shown = !sim::LastParFile.empty();
  if (shown) lbLastPar->SetCaption(sim::LastParFile);
  lbLastParInfo->SetVisible(shown);
  lbLastPar->SetVisible(shown);
}

// Null is stored and nothing else happens: the grid, the text and IdentSubsIndex keep describing
// the previous object.
void TIdentServiceForm::SetIdentSelectedSub(model::TZQCustomObject* Value) {
  FIdentSelectedSub = Value;
  if (!Value) return;
  const std::string name = FullObjectName(Value);
  ceSubsystem->SetText(name);
  ceSubsystem->SetHint(base::LocalisedStrings(428) + ": " + name);
  IdentifierForm->SetIdentifierList(Value->IdentifierList.get());
  // The list above is the object's own, but macros and file reads work by subsystem, so the number
  // may be that of the subsystem containing the object.
  IdentSubsIndex = SimulationNumberOf(Value);
  btnParMacros->SetEnabled(HasMacros(IdentSubsIndex));
  sim::TSimSubsystem* s = sim::GetSimSubsystem(IdentSubsIndex);
  // Empty for the root, number 1. From 2 on it holds the owner's path, which the read menu shows
  // and ReadFromSubsystem uses as its start folder.
  IdentifierForm->ExtSubsystemPath =
      IdentSubsIndex < 2 || !s || !s->Owner ? std::string() : s->Owner->GetFullPath();
}

// Switches the grid to the list of a subsystem given by number. The selected object, its displayed
// name and IdentSubsIndex stay as they were, and an unknown number leaves the grid alone too.
void TIdentServiceForm::SetIdentSelectedSubsystemIndex(int Value) {
  fIdentSelectedSubsystemIndex = Value;
  sim::TSimSubsystem* s = sim::GetSimSubsystem(Value);
  if (s && s->Owner) IdentifierForm->SetIdentifierList(s->Owner->IdentifierList.get());
}

// TIdentControlPage calls this after computing its controls, so the grid shows the values they
// produced.
void TIdentServiceForm::RefreshIdents() { IdentifierForm->RefreshValues(); }

// Tells whether a value may be edited. Non-numerical identifiers may not, nor may those held by an
// enabled control. If a disabled and an enabled control both hold the identifier, the search
// passes over the first and the second gives false. Null gives true.
bool TIdentServiceForm::GetEnabledIdent(model::TIdentifier* Ident) {
  if (!Ident) return true;
  if (!Ident->Numerical()) return false;
  if (sim::MainObject)
    for (int i = 0; i < sim::MainObject->IdentControlList.Count(); ++i) {
      sim::TIdentifierControl* c = sim::MainObject->IdentControlList[i];
      if (c->Enabled && c->IdentInList(Ident)) return false;
    }
  return true;
}

std::string TIdentServiceForm::GetSpecialNumeric(model::TIdentifier* Ident) {
  // The replacement text thus also goes to non-numerical identifiers, not just to controlled ones;
  // null gets an empty string.
  return GetEnabledIdent(Ident) ? std::string() : base::LocalisedStrings(2136);
}

void TIdentServiceForm::ceSubsystemButtonClick() {
  // One list at a time: ElemListForm is set here and cleared again by OnListFormDestroy.
  if (!SubsNameList || ElemListForm) return;
  ElemListForm = new forms::TElemListFrm(this);
  ElemListForm->SetElemList(SubsNameList, false);
  ElemListForm->SetComboOwner(ceSubsystem);
  ElemListForm->SetSelected(FIdentSelectedSub);
  ElemListForm->OnSelectElement = [this](TObject* Sender, bool& Accept) {
    auto* tree = dynamic_cast<TTreeView*>(Sender);
    TTreeNode* node = tree ? tree->Selected() : nullptr;
    // Data is an untyped pointer, so it is first taken back as a TObject and then checked by type.
    // With another kind of node, or none, the handler returns without touching Accept or the
    // selection.
    auto* object = node ? dynamic_cast<model::TZQMBSObject*>(static_cast<TObject*>(node->Data)) : nullptr;
    if (!object) return;
    SetIdentSelectedSub(object);
    Accept = true;
  };
  ElemListForm->OnListFormDestroy = [this](TObject*) { ElemListForm = nullptr; };
  ElemListForm->Show();
}

void TIdentServiceForm::btnParReadClick() {
  // For the root there is just one way to read, so no menu appears. From number 2 on the user
  // chooses between the subsystem's file and one for the whole object.
  if (IdentSubsIndex < 2) {
    ReadParameters();
    return;
  }
  miFromSubs->SetCaption(Format(base::LocalisedStrings(806), {IdentifierForm->ExtSubsystemPath}));
  PopupAtMouse(puReadIdent);
}

// Compares the file with the model, lets the user tick the differences and reads just those.
// Cancelling returns false before anything is read. A null Target means the simulated model.
bool TIdentServiceForm::ReadThroughCompareWindow(const std::string& File, model::TZQCustomObject* Target) {
  model::TZQCustomObject* model = Target ? Target : SimulatedModel();
  TStringList differences, notFound;
  results::CompareParFile(File, &differences, &notFound, model);
  auto* window = new model::TIdentNotFoundForm(this);
  std::vector<std::string> a, b;
  // The order must be kept, because row i of the window's check list is matched with
  // differences[i] after the dialog.
  for (int i = 0; i < differences.Count(); ++i) a.push_back(differences[i]);
  window->SetFoundList(a);
  window->Memo2->Lines().Clear();
  for (int i = 0; i < notFound.Count(); ++i) window->Memo2->Lines().Add(notFound[i]);
  const bool accepted = window->ShowModal() == mrOk;
  if (accepted) {
    // Each entry cut to its name; the ticked ones are marked for reading.
    for (int i = 0; i < differences.Count(); ++i) {
      const std::string entry = differences[i];
      // "m1 = 5" has its sign at position 3, so "m1 " is cut out and trimmed to "m1". An entry
      // without a sign is kept whole.
      const size_t eq = entry.find('=');
      differences[i] = Trim(entry.substr(0, eq));
      // The pointer is a mere mark: any non-null value means ticked. The address of the list is
      // used because it is at hand, not as an object to be read or freed.
      differences.SetObject(i, window->chkbNewValues->Checked(i) ? &differences : nullptr);
    }
    results::ReadParFileSelected(model, File, &differences);
  }
  // Deleted this late because the ticks are read from its check list after ShowModal returns.
  delete window;
  return accepted;
}

void TIdentServiceForm::ReadParameters() {
  std::string dir = ModelFolder(), name = ModelName() + ".par";
  if (!base::SelectFileToOpen(dir, name, "*.par", "par", true, 0)) return;
  const std::string file = (std::filesystem::path(dir) / name).string();
  if (!ReadThroughCompareWindow(file, nullptr)) return;
  // Reached only after an accepted read, so cancelling in either dialog keeps the previous name on
  // display.
  sim::LastParFile = file;
  ShowLastParFile();
  IdentifierForm->Init();
  // The values came from a file and not from the grid, so the change is announced by hand; the
  // handler passes it to dmSimulation.
  if (IdentifierForm->onChange) IdentifierForm->onChange(IdentifierForm->IdentifierList());
}

// The same steps as ReadParameters for one subsystem: the dialog starts in the subsystem's path
// with its object's name, and the object is the target. LastParFile and its label stay as they
// are.
void TIdentServiceForm::ReadFromSubsystem() {
  sim::TSimSubsystem* s = sim::GetSimSubsystem(IdentSubsIndex);
  model::TZQCustomObject* object = s ? s->Owner : nullptr;
  if (!object) return;
  std::string dir = ExcludeTrailingPathDelimiter(IdentifierForm->ExtSubsystemPath), name = object->Name() + ".par";
  if (!base::SelectFileToOpen(dir, name, "*.par", "par", true, 0)) return;
  if (!ReadThroughCompareWindow((std::filesystem::path(dir) / name).string(), object)) return;
  IdentifierForm->Init();
  if (IdentifierForm->onChange) IdentifierForm->onChange(IdentifierForm->IdentifierList());
}

void TIdentServiceForm::btnParSaveClick() {
  std::string dir = ModelFolder(), name = ModelName() + ".par";
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Save;
  request.InitialDir = dir;
  request.FileName = name;
  request.Filter = "Файл параметров (*.par)|*.par|Текстовый файл (*.txt)|*.txt";
  request.DefaultExt = "par";
  request.OverwritePrompt = true;
  // Asked through the platform request because its answer also tells which filter was chosen, and
  // that decides the format.
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  if (!answer.Accepted || answer.FileName.empty()) return;
  const std::string file = answer.FileName;
  // Filters count from 1, so 2 is the text format. The filter decides, not the extension: a name
  // ending in .txt under the first filter is still written as a parameter file.
  if (answer.FilterIndex == 2)
    results::SaveIdentifiersAsText(file);
  else
    results::SaveParFile(file, true, nullptr);
}

void TIdentServiceForm::FillMacroMenu() {
  // Built anew for each pop-up, since the selected subsystem and so its macros may have changed.
  puParMacros->Items()->Clear();
  sim::TSimSubsystem* s = sim::GetSimSubsystem(IdentSubsIndex);
  if (!s) return;
  for (int m = 0; m < s->IdentMacros.Count(); ++m) {
    auto* macro = dynamic_cast<expr::TIdentMacros*>(s->IdentMacros.Get(m));
    // A skipped entry still uses up its number, so m stays the true position in IdentMacros.
    if (!macro) continue;
    TMenuItem* item = puParMacros->Items()->AddItem(macro->Name);
    for (int v = 0; v < macro->ValueNames.Count(); ++v) {
      TMenuItem* value = item->AddItem(macro->ValueNames[v]);
      // Packs both positions into one number: value 5 of macro 2 gives 2005, which MacroValueClick
      // splits into 2005 / 1000 = 2 and 2005 % 1000 = 5. This needs fewer than 1000 values per
      // macro.
      value->Tag = v + 1000 * m;
      value->OnClick = [this, value](TObject*) { MacroValueClick(value); };
    }
  }
}

void TIdentServiceForm::btnParMacrosClick() {
  FillMacroMenu();
  PopupAtMouse(puParMacros);
}

// Item's Tag refers to the macros of IdentSubsIndex, so the index must still be the one the menu
// was filled for. The values are re-read afterwards because the macro runs outside the grid.
void TIdentServiceForm::MacroValueClick(TMenuItem* Item) {
  if (dmSimulation)
    dmSimulation->MakeIdentMacros(IdentSubsIndex, Item->Tag / 1000, Item->Tag % 1000, true);
  else
    MakeIdentMacros(IdentSubsIndex, Item->Tag / 1000, Item->Tag % 1000, true);
  IdentifierForm->RefreshValues();
}

// Counterpart of the restoring step in the constructor. The first visible row goes into the
// file-level IdentTopRow, the rest into InspectorState; without a main object nothing is kept.
void TIdentServiceForm::SaveState() {
  if (!sim::MainObject) return;
  auto& s = sim::MainObject->InspectorState;
  s.IdentSelectedSub = FIdentSelectedSub;
  s.IdentTab = IdentifierForm->TabIndex();
  s.IdentRow = IdentifierForm->StringGrid->Row();
  s.IdentCol = IdentifierForm->StringGrid->Col();
  IdentTopRow = IdentifierForm->StringGrid->TopRow();
}

void TIdentServiceForm::DoClose(TCloseAction& Action) {
  // Done first, while the grid still has its tab, row and column.
  SaveState();
  forms::FreeElementTreeList(SubsNameList);
  TForm::DoClose(Action);
  // Set after the base call so that the base class cannot replace it; the window is destroyed on
  // closing, not hidden.
  Action = caFree;
}

// ---------------------------------------------------------------- TIdentStyleForm

TIdentStyleForm::TIdentStyleForm(TComponent* Owner) : TForm(Owner) {
  SetName("IdentStyleForm");
  SetCaption("Предупреждение");
  SetBorderStyle(bsDialog);
  // No system buttons in the title bar, which leaves the accept button as the visible way out.
  SetBorderIcons({});
  Position = poMainFormCenter;
  SetClientSize(420, 190);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetWordWrap(true);
  Label1->SetCaption(
      "Файл описания модели INPUT.DAT изменен позже файла последних значений идентификаторов LAST.PAR");
  Label1->SetBounds(8, 8, 404, 36);
  RadioGroup1 = new TRadioGroup(this);
  RadioGroup1->SetName("RadioGroup1");
  RadioGroup1->SetParent(this);
  RadioGroup1->SetCaption("Выберите источник для загрузки идентификаторов");
  // The order fixes what AskIdentifierSource returns: 0 for input.dat, 1 for last.par, 2 for
  // comparing the two.
  RadioGroup1->Items().Add("из файла описания модели input.dat");
  RadioGroup1->Items().Add("из файла последних значений last.par");
  RadioGroup1->Items().Add("путем сравнения файлов");
  // The last values are preselected, so accepting without a choice returns 1.
  RadioGroup1->SetItemIndex(1);
  RadioGroup1->SetBounds(8, 48, 404, 100);
  btnClose = new TButton(this);
  btnClose->SetName("btnClose");
  btnClose->SetParent(this);
  btnClose->SetCaption("Принять");
  btnClose->Default = true;
  btnClose->SetBounds(170, 156, 80, 26);
  btnClose->OnClick = [this](TObject*) {
    SetModalResult(mrOk);
    Close();
  };
}

int AskIdentifierSource(TComponent* Owner) {
  TIdentStyleForm form(Owner);
  form.SetFormStyle(fsStayOnTop);
  form.ShowModal();
  // Read while the form is still alive on the stack. The modal result is not looked at, so closing
  // the dialog in another way also returns the current choice.
  return form.RadioGroup1->ItemIndex();
}

}  // namespace zq::simshell
