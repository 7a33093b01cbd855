// What the multibody editor adds to its identifier window: parameter files
// (saving, reading with a review of new and changed values), identifiers
// taken over from the model's subsystems and same-named identifiers of the
// subsystems set together.

#include <QCursor>
#include <memory>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "model/ui/NewSymbols.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/ZQWizardForm.h"

namespace zq::shell {

namespace {

// Copies the strings in order, so row i of the review window still matches entry i of the list it
// came from.
std::vector<std::string> Lines(const TStringList& List) {
  std::vector<std::string> lines;
  for (int i = 0; i < List.Count(); ++i) lines.push_back(List[i]);
  return lines;
}

// The directory may come without a trailing delimiter, so callers add one with
// IncludeTrailingPathDelimiter before joining the parts again.
void SplitPath(const std::string& Path, std::string& Dir, std::string& Name) {
  Dir = ExtractFileDir(Path);
  Name = ExtractFileName(Path);
}

}  // namespace

// Both items call the same handler, which tells them apart by Tag alone; the captions play no part
// in the choice.
void TZQWizardForm::InitIdentifierFiles() {
  puIdentSave = new ui::TPopupMenu(this);
  puIdentSave->SetName("puIdentSave");
  miSaveLocalIdents = puIdentSave->Items()->AddItem("Локальный список...",
                                                    [this](TObject* Sender) { miSaveLocalIdentsClick(Sender); });
  miSaveLocalIdents->SetName("miSaveLocalIdents");
  miSaveLocalIdents->Tag = 0;
  miSaveIdentTree = puIdentSave->Items()->AddItem("Дерево идентификаторов...",
                                                  [this](TObject* Sender) { miSaveLocalIdentsClick(Sender); });
  miSaveIdentTree->SetName("miSaveIdentTree");
  miSaveIdentTree->Tag = 1;
}

// Runs whenever a model is set, and replaces the handlers instead of adding to them. If the editor
// has no identifier window, nothing is connected.
void TZQWizardForm::ConnectIdentifierWindow() {
  model::TIdentifierForm* window = EditorIdentifierWindow(*this);
  if (!window) return;
  window->tbtnSaveToFile->SetHint(base::LocalisedStrings(421));
  window->tbtnSaveToFile->OnClick = [this](TObject* Sender) { SaveIdentifiersClick(Sender); };
  window->tbtnLoadFromFile->SetHint(base::LocalisedStrings(422));
  window->tbtnLoadFromFile->OnClick = [this](TObject* Sender) { LoadIdentifiersClick(Sender); };
  // The value is dropped here and IdentEquate returns false for any input, so this event reports
  // nothing as set.
  window->OnEquate = [this](const std::string& Name, double, model::TIdentifier* Ident) {
    return IdentEquate(Name, std::string(), Ident);
  };
  // The window supplies a number, so the text parsing of IdentEquateSelected is not needed. The
  // model is read at the time of the call, and without one the answer is false.
  window->OnEquateSelected = [this](const std::string& Name, double Value, model::TIdentifier* Ident) {
    return fWizardProject && model::SetSimilarIdentifiersValue(fWizardProject, Name, Value, Ident, false);
  };
  SetIdentFromSubsystems();
}

// ---------------------------------------------------------------- saving

void TZQWizardForm::SaveIdentifiersClick(TObject*) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs) return;
  // Without subsystems there is no choice to offer, so the local item is passed as the sender and
  // its Tag 0 selects the local list.
  if (mbs->SubsList.Count() == 0) {
    miSaveLocalIdentsClick(miSaveLocalIdents);
    return;
  }
  // QCursor gives screen coordinates, so the menu opens at the pointer wherever the button lies.
  const QPoint at = QCursor::pos();
  puIdentSave->Popup(at.x(), at.y());
}

// A Sender that is not a component counts as the local list. Cancelling the dialog leaves
// fFileName as it was.
void TZQWizardForm::miSaveLocalIdentsClick(TObject* Sender) {
  if (!fWizardProject) return;
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  std::string dir, name;
  SplitPath(fFileName, dir, name);
  if (!base::SelectFileToSave(dir, name, "*.par", 0)) return;
  // Remembered for the next dialog, both for saving and for loading, which start from the same
  // path.
  fFileName = IncludeTrailingPathDelimiter(dir) + name;
  // Tag 1: the identifiers of the included subsystems too.
  fWizardProject->SaveIdentifiersToFile(fFileName, !item || item->Tag == 0, false);
}

// ---------------------------------------------------------------- reading

void TZQWizardForm::LoadIdentifiersClick(TObject*) {
  // Only chooses the file; the reading lies in LoadIdentifiersFromFile, which can also be called
  // with a known name and leaves fFileName alone.
  if (!fWizardProject) return;
  std::string dir, name;
  SplitPath(fFileName, dir, name);
  if (!base::SelectFileToOpen(dir, name, "*.par", "", true, 0)) return;
  fFileName = IncludeTrailingPathDelimiter(dir) + name;
  LoadIdentifiersFromFile(fFileName);
}

void TZQWizardForm::LoadIdentifiersFromFile(const std::string& FileName) {
  model::TZQCustomObject* m = fWizardProject;
  if (!m) return;
  // The lists work in pairs by index. newNames carries the owning model as object and has its
  // expression in newValues; changedValues carries the existing identifier as object. newLines and
  // changedLines are the texts shown for review.
  TStringList newNames, newValues, changedLines, newLines, changedValues;
  m->IdentsReadWithCompare(FileName, &newNames, &newValues, &changedLines, &newLines, &changedValues);
  auto review = std::make_unique<model::TIdentNotFoundForm>(nullptr);
  review->SetCaption("Список прочитанных идентификаторов");
  review->SetFoundList(Lines(newLines));
  review->SetValueList(Lines(changedLines));
  review->SetInputStyle(true);
  // Any answer but OK returns before an identifier is added or given a new expression below.
  if (review->ShowModal() != platform::mrOk) return;
  // Row i of the check list stands for entry i of newNames, so the rows must keep the order in
  // which they were filled. The double bound guards against lists of unequal length.
  for (int i = 0; i < newNames.Count() && i < review->chkbNewValues->Items().Count(); ++i) {
    if (!review->chkbNewValues->Checked(i)) continue;
    // The owner comes with each name and need not be the edited model; an entry without an owner
    // or without an identifier list is skipped.
    auto* owner = dynamic_cast<model::TZQCustomObject*>(newNames.Objects(i));
    if (!owner || !owner->IdentifierList) continue;
    // A name read twice is made once.
    if (owner->IdentifierList->FindByName(newNames[i])) continue;
    // Created with value 0 first, then given the expression that was read.
    if (model::TIdentifier* id = owner->IdentifierList->AddIdentifier(newNames[i], 0, true, model::posLast, ""))
      id->SetExpression(newValues[i]);
  }
  for (int i = 0; i < changedValues.Count() && i < review->chkbNewValues2->Items().Count(); ++i) {
    if (!review->chkbNewValues2->Checked(i)) continue;
    // Here the identifier exists already, so only its expression is replaced.
    if (auto* id = dynamic_cast<model::TIdentifier*>(changedValues.Objects(i))) id->SetExpression(changedValues[i]);
  }
  // Reached after every OK, even with no row checked, so the model is then marked as modified as
  // well. The identifier window is updated first, then the model, then the view.
  ShowModelIdentifiers(*this, m);
  m->SetModified(true);
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(m)) mbs->Refresh(true);
  ObjectDataModified(true);
  RepaintView();
}

// ---------------------------------------------------------------- identifiers of subsystems

void TZQWizardForm::SetIdentFromSubsystems() {
  // The offer depends on the current number of subsystems, so this has to run again when that
  // changes. Clearing the callback withdraws an offer made for an earlier state.
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  fIdentsFromSubsystems = mbs && mbs->SubsList.Count() > 0;
  if (model::TIdentifierForm* window = EditorIdentifierWindow(*this)) {
    if (fIdentsFromSubsystems)
      window->onAddIdentList = [this](TObject* Sender) { GetIdentifierFromSubsystem(Sender); };
    else
      window->onAddIdentList = nullptr;
  }
}

// Goes one level deep: subsystems inside subsystems are not visited. A subsystem whose model is
// not multibody or has no identifier list is left out, while one with an empty list still gets an
// entry. The pointers refer to the identifiers in the submodels, so the result must not outlive
// them.
std::vector<std::pair<std::string, std::vector<model::TIdentifier*>>> TZQWizardForm::SubsystemIdentifierTree()
    const {
  std::vector<std::pair<std::string, std::vector<model::TIdentifier*>>> tree;
  tree.emplace_back(base::LocalisedStrings(697) + "$", std::vector<model::TIdentifier*>{});
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs) return tree;
  for (model::TSubsystem* s : mbs->SubsList) {
    auto* sub = dynamic_cast<model::TZQMBSObject*>(s->SubSystem());
    if (!sub || !sub->IdentifierList) continue;
    std::vector<model::TIdentifier*> idents;
    for (model::TIdentifier* id : sub->IdentifierList->Identifiers) idents.push_back(id);
    // The caption uses the name of the submodel, not that of the subsystem element holding it.
    tree.emplace_back(sub->Name() + "$", std::move(idents));
  }
  return tree;
}

void TZQWizardForm::GetIdentifierFromSubsystem(TObject*) {
  model::TIdentifierForm* window = EditorIdentifierWindow(*this);
  if (!window) return;
  // The choice: every identifier of a subsystem as "subsystem.name".
  platform::TCheckListRequest request;
  request.Caption = base::LocalisedStrings(697);
  // Runs parallel to request.Items, so a checked row leads straight back to its identifier without
  // parsing the text.
  std::vector<model::TIdentifier*> offered;
  for (const auto& [caption, idents] : SubsystemIdentifierTree())
    for (model::TIdentifier* id : idents) {
      // Cuts off the closing "$" that every caption has: "arm$" with identifier "m1" becomes
      // "arm.m1". The first entry of the tree has no identifiers and so adds no row.
      request.Items.push_back(caption.substr(0, caption.size() - 1) + "." + id->Name());
      offered.push_back(id);
    }
  request.Checked.assign(offered.size(), false);
  const platform::TCheckListAnswer answer = platform::ShowCheckListRequest(request);
  if (!answer.Confirmed) return;
  for (size_t i = 0; i < offered.size() && i < answer.Checked.size(); ++i)
    if (answer.Checked[i]) window->AddExternalIdentfier(offered[i]);
}

// Takes the value as text, trims it and converts it. Text that is not a number, or a missing
// model, returns false before any identifier is touched.
bool TZQWizardForm::IdentEquateSelected(const std::string& Name, const std::string& Value,
                                        model::TIdentifier* Ident) {
  double v = 0;
  if (!fWizardProject || !TryTextToFloat(Trim(Value), v)) return false;
  return model::SetSimilarIdentifiersValue(fWizardProject, Name, v, Ident, false);
}

}  // namespace zq::shell
