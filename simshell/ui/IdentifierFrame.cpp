/*
 * Puts a tool bar, a box with the model object's name and an identifier window in integrator mode
 * onto one panel, steered by the callbacks in IdentifierFrameServices. Where the callbacks for the
 * folder, the name, the first list or the file access are unset, the code falls back on the
 * simulated model's own data. A sub-model chosen in the drop-down comes back through
 * SubsystemChosen, which gives the identifier window another list. The change and equate callbacks
 * are copied once, in the constructor, so they must be installed before the frame is created; the
 * file callbacks are looked up at each click.
 */
#include "simshell/ui/IdentifierFrame.h"

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/WindowTexts.h"
#include "platform/Application.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"

namespace zq::simshell {

using namespace ui;

TIdentifierFrameServices IdentifierFrameServices;

namespace {

// Null both when no getter is installed and when the getter has no model, so callers have to cope
// with null.
model::TZQCustomObject* SimulatedModel() {
  return IdentifierFrameServices.SimulationModelObject ? IdentifierFrameServices.SimulationModelObject() : nullptr;
}

// A name tree's lines ending in "$" carry nested lists owned with it.
void FreeNameTree(TStringList* List) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    if (EndsStr("$", (*List)[i])) {
      // An object of another type casts to null, which the recursive call and delete both accept.
      // The slot is cleared afterwards so that the outer list keeps no pointer to a freed one.
      auto* nested = dynamic_cast<TStringList*>(List->Objects(i));
      FreeNameTree(nested);
      delete nested;
      List->SetObject(i, nullptr);
    }
}

// The parameter lines of the simulated model's own identifiers: what the
// frame reads and writes while the shell brings no reader of its own.
bool ReadOwnParFile(const std::string& FileName) {
  model::TZQCustomObject* m = SimulatedModel();
  if (!m || !m->IdentifierList) return false;
  // An Exception raised while the file is opened or read ends here as false and does not reach the
  // button handler.
  try {
    TFileStream f(FileName, fmOpenRead);
    return m->IdentifierList->ReadVariant(f);
  } catch (const Exception&) {
    return false;
  }
}

bool SaveOwnParFile(const std::string& FileName) {
  model::TZQCustomObject* m = SimulatedModel();
  // Tested before the file is created: fmCreate empties an existing file, so without a model or a
  // list the old file stays as it is.
  if (!m || !m->IdentifierList) return false;
  try {
    TFileStream f(FileName, fmCreate);
    // The signature line the reader looks for, then the parameter lines.
    const char signature[] = "par\r\n";
    // sizeof counts the terminating zero as well: the array has 6 bytes, of which 5 are written.
    f.Write(signature, sizeof signature - 1);
    m->IdentifierList->SaveVariant(f);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

TIdentifierFrame::TIdentifierFrame(TComponent* AOwner) : TPanel(AOwner) {
  SetName("IdentifierFrame");
  SetBevelOuter(bvNone);
  SetCaption("");

  PanelIdenTolls = new TPanel(this);
  PanelIdenTolls->SetName("PanelIdenTolls");
  PanelIdenTolls->SetParent(this);
  PanelIdenTolls->SetBevelOuter(bvNone);
  PanelIdenTolls->SetCaption("");
  PanelIdenTolls->SetHeight(28);
  PanelIdenTolls->SetAlign(alTop);
  ToolBarIdentifiers = new TToolBar(this);
  ToolBarIdentifiers->SetName("ToolBarIdentifiers");
  ToolBarIdentifiers->SetParent(PanelIdenTolls);
  ToolBarIdentifiers->SetAlign(alRight);
  btnParRead = ToolBarIdentifiers->AddButton(
      "btnParRead", "\xE2\x86\x91",
      model::UiText("Загрузить значения идентификаторов из файла", "Load identifier values from a file"));
  btnParRead->ShowHint = true;
  btnParRead->OnClick = [this](TObject*) { btnParReadClick(); };
  btnParSave = ToolBarIdentifiers->AddButton(
      "btnParSave", "\xE2\x86\x93",
      model::UiText("Сохранить значения идентификаторов в файл", "Save identifier values to a file"));
  btnParSave->ShowHint = true;
  btnParSave->OnClick = [this](TObject*) { btnParSaveClick(); };
  auto* separator = new TBevel(this);
  separator->SetName("ToolButton3");
  separator->SetBounds(0, 0, 8, TToolBar::ButtonHeight);
  ToolBarIdentifiers->AddControl(separator);
  ceSubsystem = new TComboEdit(this);
  ceSubsystem->SetName("ceSubsystem");
  ceSubsystem->SetParent(PanelIdenTolls);
  ceSubsystem->SetAlign(alClient);
  ceSubsystem->ShowHint = true;
  ceSubsystem->SetReadOnly(true);
  ceSubsystem->OnButtonClick = [this](TObject*) { ceSubsystemButtonClick(); };
  ceSubsystem->OnClick = [this](TObject*) { ceSubsystemButtonClick(); };

  model::TZQCustomObject* m = SimulatedModel();
  ShowModelName(m);
  // Only a multibody model has a name tree. The frame owns it, and the destructor frees the lists
  // nested in it, which the outer list does not free by itself.
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(m)) SubsNameList = mbs->GetSubsNameList(true);
  IdentList = nullptr;

  IdentifierForm = new model::TIdentifierForm(this);
  IdentifierForm->SetMode(model::imIntegrator);
  IdentifierForm->onChange = IdentifierFrameServices.IdentifiersChanged;
  IdentifierForm->ParentPanel->SetParent(this);
  IdentifierForm->ParentPanel->SetAlign(alClient);
  // The callback goes before the model's own list; with neither a callback nor a model the window
  // gets a null list.
  model::TIdentifierList* first = IdentifierFrameServices.FirstSubsystemIdentifiers
                                      ? IdentifierFrameServices.FirstSubsystemIdentifiers()
                                      : (m ? m->IdentifierList.get() : nullptr);
  IdentifierForm->SetIdentifierList(first);
  IdentifierForm->OnEquate = IdentifierFrameServices.EquateIdentifiers;
  IdentifierForm->OnEquateSelected = IdentifierFrameServices.EquateSelectedIdent;
}

// The flag is cleared first: a drop-down loop still running further up the stack holds its own
// share of it and then ends without reading a member of this frame.
TIdentifierFrame::~TIdentifierFrame() {
  *fAlive = false;
  MarkDestroying();
  FreeNameTree(SubsNameList.get());
}

// A multibody object shows its full name, another object its plain name, and null an empty text.
void TIdentifierFrame::ShowModelName(model::TZQCustomObject* Model) {
  std::string name;
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Model))
    name = mbs->GetObjectFullName(true);
  else if (Model)
    name = Model->Name();
  ceSubsystem->SetText(name);
  ceSubsystem->SetHint(base::LocalisedStrings(428) + ": " + name);
}

void TIdentifierFrame::RefreshValues() { IdentifierForm->RefreshValues(); }

void TIdentifierFrame::SetonChangeEx(TNotifyEvent Value) { IdentifierForm->onChangeEx = std::move(Value); }

void TIdentifierFrame::ceSubsystemButtonClick() {
  // A click while the list is open does nothing. IdentList must be set back to null when the list
  // closes, because the loop below ends only on that or on the end of the frame.
  if (IdentList || !IdentifierFrameServices.OpenSubsystemList) return;
  IdentList = IdentifierFrameServices.OpenSubsystemList(*this);
  if (!IdentList) return;
  // Waits until the drop-down is gone. The frame may go with its host while
  // the messages are processed: the loop then ends and touches nothing of
  // it.
  std::shared_ptr<bool> alive = fAlive;
  while (*alive && IdentList) platform::ProcessMessages();
}

// Data that is no multibody object leaves the frame and Done as they were, so the caller can tell
// that nothing was taken.
void TIdentifierFrame::SubsystemChosen(TObject* Data, bool& Done) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(Data);
  if (!mbs) return;
  ShowModelName(mbs);
  IdentifierForm->SetIdentifierList(mbs->IdentifierList.get());
  Done = true;
}

// The model's path loses its trailing separator because the callers join folder and name with a
// slash: "/models/car/" and "car.par" give "/models/car/car.par".
std::string TIdentifierFrame::ParFolder() const {
  if (IdentifierFrameServices.ModelFolder) return IdentifierFrameServices.ModelFolder();
  model::TZQCustomObject* m = SimulatedModel();
  return m ? ExcludeTrailingPathDelimiter(m->Path()) : std::string();
}

std::string TIdentifierFrame::ParName() const {
  if (IdentifierFrameServices.ModelName) return IdentifierFrameServices.ModelName() + ".par";
  model::TZQCustomObject* m = SimulatedModel();
  return (m ? m->Name() : std::string()) + ".par";
}

void TIdentifierFrame::btnParReadClick() {
  std::string dir = ParFolder(), name = ParName();
  if (!base::SelectFileToOpen(dir, name, "*.par", "par", true, 0)) return;
  const std::string file = dir + "/" + name;
  if (IdentifierFrameServices.ReadParFile)
    IdentifierFrameServices.ReadParFile(file);
  else
    ReadOwnParFile(file);
  // The reader changes the identifiers without the window's knowledge, so the window is set up
  // again and the change is announced by hand, whichever reader ran.
  IdentifierForm->Init();
  if (IdentifierForm->onChange) IdentifierForm->onChange(IdentifierForm->IdentifierList());
}

void TIdentifierFrame::btnParSaveClick() {
  std::string dir = ParFolder(), name = ParName();
  if (!base::SelectFileToSave(dir, name, "*.par", 0)) return;
  const std::string file = dir + "/" + name;
  if (IdentifierFrameServices.SaveParFile)
    IdentifierFrameServices.SaveParFile(file);
  else
    SaveOwnParFile(file);
}

}  // namespace zq::simshell
