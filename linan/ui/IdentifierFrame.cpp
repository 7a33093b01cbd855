/*
 * Builds the panel that shows the identifiers of a simulated model, lets the user switch to a
 * subsystem's list and reads or writes the values as a parameter file. Each outside operation goes
 * through a hook in IdentifierFrameServices when one is set and otherwise through a local
 * fallback. The constructor copies the change and equate hooks into the identifier form, so they
 * must be set before a frame is created, while the file, folder and list hooks are looked up at
 * every use. A chosen subsystem passes from the drop-down list through SubsystemChosen into the
 * form, and fShownObject remembers it.
 */
#include "linan/ui/IdentifierFrame.h"

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "forms/ElemListFrm.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/WindowTexts.h"
#include "platform/Application.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "simshell/IdentChanges.h"

namespace zq::linan {

using namespace ui;

TIdentifierFrameServices IdentifierFrameServices;

namespace {

// The hook decides alone once it is set, even when it returns null. The result can therefore be
// null, and callers test it before use.
model::TZQCustomObject* SimulatedModel() {
  return IdentifierFrameServices.SimulationModelObject ? IdentifierFrameServices.SimulationModelObject()
                                                       : simshell::CurrentSimulationModel();
}

// The identifiers of simulation subsystem 1's input model, else the
// simulated model's own.
model::TIdentifierList* FirstIdentifiers(model::TZQCustomObject* Model) {
  if (IdentifierFrameServices.FirstSubsystemIdentifiers) return IdentifierFrameServices.FirstSubsystemIdentifiers();
  // Subsystem 1 is asked only when the shell supplies the model. With a SimulationModelObject hook
  // the list must come from that hook's model, or the frame would mix two sources.
  if (!IdentifierFrameServices.SimulationModelObject)
    if (sim::TSimSubsystem* first = sim::GetSimSubsystem(1); first && first->Owner)
      return first->Owner->IdentifierList.get();
  return Model ? Model->IdentifierList.get() : nullptr;
}

// The parameter lines of the simulated model's own identifiers: what the
// frame reads and writes while the shell brings no reader of its own.
bool ReadOwnParFile(const std::string& FileName) {
  model::TZQCustomObject* m = SimulatedModel();
  if (!m || !m->IdentifierList) return false;
  // An Exception raised while opening or reading becomes a plain false, so it does not reach the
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
  // Tested before the stream is opened, because fmCreate empties an existing file: without a model
  // the old file stays as it was.
  if (!m || !m->IdentifierList) return false;
  try {
    TFileStream f(FileName, fmCreate);
    // The signature line the reader looks for, then the parameter lines.
    const char signature[] = "par\r\n";
    // The array holds 6 bytes including its closing zero; subtracting 1 writes the 5 bytes p, a,
    // r, CR and LF, so no zero byte gets into the text.
    f.Write(signature, sizeof signature - 1);
    m->IdentifierList->SaveVariant(f);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// Fills only the two file hooks and the folder and name hooks; the others keep their values. The
// results functions report success as 0, which becomes true here.
void InstallIdentifierFrameServices() {
  TIdentifierFrameServices& s = IdentifierFrameServices;
  s.ReadParFile = [](const std::string& FileName) {
    return results::ReadParFile(FileName, nullptr, nullptr, nullptr) == 0;
  };
  s.SaveParFile = [](const std::string& FileName) { return results::SaveParFile(FileName, true) == 0; };
  // The directory of the model read last (the simulated one), else of the
  // simulated model object: the folder holding it and its name.
  s.ModelFolder = [] {
    // Folder and name count only as a pair: if either is empty, both are taken from the simulated
    // model, so one model's folder is never joined to another's name. With "/" as delimiter,
    // folder "/work" and name "arm" give "/work/arm".
    std::string folder = base::ActiveModelFolder, name = base::ActiveModelName;
    if (folder.empty() || name.empty())
      if (model::TZQCustomObject* m = SimulatedModel()) folder = m->Path(), name = m->Name();
    return folder.empty() || name.empty() ? std::string() : IncludeTrailingPathDelimiter(folder) + name;
  };
  s.ModelName = [] {
    // The same pair test as in ModelFolder, so that both hooks settle on the same model.
    if (!base::ActiveModelFolder.empty() && !base::ActiveModelName.empty()) return base::ActiveModelName;
    model::TZQCustomObject* m = SimulatedModel();
    return m ? m->Name() : std::string();
  };
}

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
  ceSubsystem->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    // Enter is noted first because the next line clears Key. Clearing it for every key keeps the
    // control from acting on typing, and Enter opens the list just as a click does.
    const bool enter = Key == VK_RETURN;
    Key = 0;
    if (enter) ceSubsystemButtonClick();
  };

  model::TZQCustomObject* m = SimulatedModel();
  ShowModelName(m);
  fShownObject = m;
  // For a model of another type SubsNameList stays empty, and OpenElementList then opens nothing.
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(m)) SubsNameList = mbs->GetSubsNameList(true);
  IdentList = nullptr;

  IdentifierForm = new model::TIdentifierForm(this);
  IdentifierForm->SetMode(model::imIntegrator);
  // Without a shell of its own the changes go the simulation's one path.
  IdentifierForm->onChange = IdentifierFrameServices.IdentifiersChanged;
  if (!IdentifierForm->onChange) IdentifierForm->onChange = [](TObject*) { simshell::IdentifiersChanged(); };
  // Only the form's ParentPanel is placed in the frame; the form itself serves as its owner and
  // logic.
  IdentifierForm->ParentPanel->SetParent(this);
  IdentifierForm->ParentPanel->SetAlign(alClient);
  IdentifierForm->SetIdentifierList(FirstIdentifiers(m));
  IdentifierForm->OnEquate = IdentifierFrameServices.EquateIdentifiers;
  if (!IdentifierForm->OnEquate)
    IdentifierForm->OnEquate = [](const std::string& Name, double Value, model::TIdentifier*) {
      return simshell::EquateIdentifiers(Name, Value);
    };
  IdentifierForm->OnEquateSelected = IdentifierFrameServices.EquateSelectedIdent;
  if (!IdentifierForm->OnEquateSelected) IdentifierForm->OnEquateSelected = simshell::EquateSelectedIdent;
}

// The shared flag is cleared first, so a wait loop of ceSubsystemButtonClick still on the stack
// sees that the frame is gone.
TIdentifierFrame::~TIdentifierFrame() {
  *fAlive = false;
  MarkDestroying();
  // Ownership is released because FreeElementTreeList does the freeing; keeping it would free the
  // list a second time.
  TStringList* names = SubsNameList.release();
  forms::FreeElementTreeList(names);
}

// A null model gives an empty name, which also clears the text of the previous one.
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

// Opens the list and stays here until it closes. The local copy of the shared flag outlives the
// frame, and the loop tests it before IdentList, which is a member and may no longer exist.
void TIdentifierFrame::ceSubsystemButtonClick() {
  // The loop below processes messages, so another click can arrive while the list is open; it
  // returns here instead of opening a second one.
  if (IdentList) return;
  IdentList = IdentifierFrameServices.OpenSubsystemList ? IdentifierFrameServices.OpenSubsystemList(*this)
                                                        : OpenElementList();
  if (!IdentList) return;
  // Waits until the drop-down is gone. The frame may go with its host while
  // the messages are processed: the loop then ends and touches nothing of
  // it.
  std::shared_ptr<bool> alive = fAlive;
  while (*alive && IdentList) platform::ProcessMessages();
}

void TIdentifierFrame::SubsystemChosen(TObject* Data, bool& Done) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(Data);
  if (!mbs) return;
  // Set before the comparison, so picking the subsystem already shown still counts as a choice but
  // does not reload the form. Data of another type leaves Done as it was.
  Done = true;
  if (mbs == fShownObject) return;
  fShownObject = mbs;
  ShowModelName(mbs);
  IdentifierForm->SetIdentifierList(mbs->IdentifierList.get());
}

ui::TControl* TIdentifierFrame::OpenElementList() {
  if (!SubsNameList) return nullptr;
  auto* list = new forms::TElemListFrm(this);
  list->SetElemList(SubsNameList.get(), false);
  list->SetSelected(fShownObject);
  list->SetComboOwner(ceSubsystem);
  list->OnSelectElement = [this](TObject* Sender, bool& Done) {
    auto* tree = dynamic_cast<TTreeView*>(Sender);
    TTreeNode* node = tree ? tree->Selected() : nullptr;
    // The cast relies on every node's Data holding a TObject pointer; SubsystemChosen then checks
    // the actual type.
    if (node) SubsystemChosen(static_cast<TObject*>(node->Data), Done);
  };
  list->OnListFormDestroy = [this](TObject*) { SubsystemListClosed(); };
  list->Show();
  return list;
}

std::string TIdentifierFrame::ParFolder() const {
  if (IdentifierFrameServices.ModelFolder) return IdentifierFrameServices.ModelFolder();
  model::TZQCustomObject* m = SimulatedModel();
  // The trailing delimiter is dropped because the click handlers put "/" between folder and name
  // themselves.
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
  // Init must follow the read so that the form takes up the new values; only then is the change
  // reported, with the list now shown.
  IdentifierForm->Init();
  if (IdentifierForm->onChange) IdentifierForm->onChange(IdentifierForm->IdentifierList());
}

// Saving changes no value, so neither Init nor onChange is called.
void TIdentifierFrame::btnParSaveClick() {
  std::string dir = ParFolder(), name = ParName();
  if (!base::SelectFileToSave(dir, name, "*.par", 0)) return;
  const std::string file = dir + "/" + name;
  if (IdentifierFrameServices.SaveParFile)
    IdentifierFrameServices.SaveParFile(file);
  else
    SaveOwnParFile(file);
}

}  // namespace zq::linan
