// The model check of the protocol page, the input and simulation modes of
// an editor, and the closing of an editor that edits a subsystem.

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/CoordForm.h"
#include "forms/DataForm.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ProtocolForm.h"
#include "shell/editor/VarForm.h"
#include "shell/editor/ZQWizardForm.h"

namespace zq::shell {

// One hook shared by all editors; SetObjectMode passes it the editor concerned. It may stay empty.
std::function<void(TZQWizardForm&, TObjectMode)> TZQWizardForm::ObjectModeHook;

// Nothing happens before the form is created or when the page is already open, so calling this
// does not reload the current page. The work after the base call reads fWActiveTab, which may be
// negative, and not Value.
void TZQWizardForm::SetWActiveTab(int Value) {
  if (!Created || Value == fWActiveTab) return;
  TWizardForm::SetWActiveTab(Value);
  // A body or a joint added on its page rebuilds the model's body and
  // joint lists (the kinematic tree follows them).
  const int kind = fWActiveTab >= 0 ? getTabToIndex(fWActiveTab) : -1;
  // Installed just where the page has no handler yet, so coming back to the page does not replace
  // one set elsewhere.
  if (kind == zkBodies || kind == zkJoints)
    if (forms::TDataListForm* page = ActiveListForm(); page && !page->OnAddElement)
      page->OnAddElement = [this](model::TBasicElement*, bool) {
        if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject)) mbs->OnBodyListChanged();
      };
  if (fWActiveTab >= 0 && getTabToIndex(fWActiveTab) == zkCoordinates) {
    if (auto* form = dynamic_cast<forms::TCoordForm*>(DataFormSet[size_t(fWActiveTab)])) {
      // The form needs its project before SetList fills it.
      form->ZQObject = fWizardProject;
      form->SetList();
    }
    return;
  }
  if (fWActiveTab < 0 || getTabToIndex(fWActiveTab) != zkProtocol) return;
  auto* model = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  // The positions are computed for the active project of the models, or for the edited one if
  // there is none. This precedes Verify, so the check sees current positions.
  model::TZQMBSObject* active = Models ? Models->ActiveMBSProject() : nullptr;
  if (!active) active = model;
  if (active) active->CalcSystemPosition(false, nullptr);
  // Errors is emptied first because Verify adds to it and BuildModelProtocol then prints from the
  // same list.
  Errors.Clear();
  if (!model) return;
  model->Verify(&Errors, model->Name(), model);
  if (auto* form = dynamic_cast<TProtocolForm*>(DataFormSet[size_t(fWActiveTab)]))
    BuildModelProtocol(*model, *form, &Errors);
}

void TZQWizardForm::OVDblClick() {
  ui::TTreeNode* node = ObjectView->Selected();
  // Passed on just for a node of level 2 while the subsystems page is open.
  if (!node || node->Level() != 2 || fWActiveTab < 0 || getTabToIndex(fWActiveTab) != zkSubsystems) return;
  if (auto* form = dynamic_cast<forms::TSubsystemsForm*>(DataFormSet[size_t(fWActiveTab)])) form->OVDblClick();
}

void TZQWizardForm::ShowActiveElement(model::TBasicElement* Element) {
  if (!Element) return;
  auto* sensor = dynamic_cast<model::TSensor*>(Element);
  auto* variable = dynamic_cast<model::TZQVariable*>(Element);
  if (sensor || variable) {
    // Sensors and variables are shown on the object page, tab 0, so that page must be open before
    // its controls are set.
    SetWActiveTab(0);
    if (auto* page = dynamic_cast<TObjParamForm*>(DataFormSet[0])) {
      if (sensor) {
        page->PageControl1->SetActivePage(page->tsSensors);
        // Tab 1 takes TLocalSC sensors, tab 0 the others. SetSensors then fills the grid for that
        // tab, and CList is asked afterwards. List index 0 goes to row 1, since row 0 is not used
        // for a sensor.
        page->tcSensors->SetTabIndex(dynamic_cast<model::TLocalSC*>(sensor) ? 1 : 0);
        page->SetSensors(page->tcSensors->TabIndex());
        if (numerics::TOOList* list = page->CList(); list && list->IndexOf(sensor) >= 0)
          page->sgSensors->SetRow(list->IndexOf(sensor) + 1);
      } else {
        page->SetActiveVariable(variable);
      }
    }
  }
  TWizardForm::ShowActiveElement(Element);
}

void TZQWizardForm::SetObjectMode(TObjectMode Value) {
  if (Value == fObjectMode) return;
  // Stored before the view and the hook are told, so a hook that reads the mode finds the new one.
  fObjectMode = Value;
  AllAnimationWindow->Call(Value == omSimulation ? "Mode simulation" : "Mode input");
  if (ObjectModeHook) ObjectModeHook(*this, Value);
}

void TZQWizardForm::InitSubsystemClosing() {
  // The handlers are copied at this point; they have to be in place before this runs, or they will
  // not be called for an editor that has no ParentObject.
  auto baseQuery = OnCloseQuery;
  auto baseClose = OnClose;
  // A subsystem's editor asks no save question: its closing decides.
  OnCloseQuery = [this, baseQuery](TObject* Sender, bool& CanClose) {
    if (ParentObject) {
      CanClose = true;
      return;
    }
    if (baseQuery) baseQuery(Sender, CanClose);
  };
  OnClose = [this, baseClose](TObject* Sender, ui::TCloseAction& Action) {
    // Hiding leaves the teardown to CloseSubsystemEditor. While the whole program quits, the
    // earlier handler does the closing.
    if (ParentObject && Models && !Models->QuitProcess) {
      Action = ui::caHide;
      CloseSubsystemEditor();
      return;
    }
    if (baseClose) baseClose(Sender, Action);
  };
}

bool TZQWizardForm::CloseSubsystemEditor() {
  if (!ParentObject) return false;
  QuitProcess = true;
  // Kept in a local because SetWizardProject(nullptr) clears the form's link and CloseProject
  // still needs the model.
  model::TZQCustomObject* m = fWizardProject;
  bool wroteBack = false;
  if (m && (m->Modified() || m->WasModified())) {
    model::TSubsystem* subsystem = nullptr;
    // Finds the subsystem of the parent that holds AncestorObject, the model this edited one is to
    // replace. If none does, nothing is written back.
    for (model::TSubsystem* s : ParentObject->SubsList)
      if (s->SubSystem() == AncestorObject) {
        subsystem = s;
        break;
      }
    auto* parent = dynamic_cast<model::TZQMBSObject*>(ParentObject);
    auto* edited = dynamic_cast<model::TZQMBSObject*>(m);
    if (subsystem && parent && edited) {
      if (edited->IsRailVehicle() && edited->RWTestRig() != parent->RWTestRig())
        parent->SetRWTestRig(edited->RWTestRig());
      // CloseKey 1 writes back and 0 discards, both without a question; any other value asks the
      // user.
      bool write = CloseKey == 1;
      if (CloseKey != 0 && CloseKey != 1)
        write = base::ShowProgramMessage(Format(base::LocalisedStrings(654),
                                                {AncestorObject ? AncestorObject->Name() : std::string(),
                                                 ParentObject->Name()}),
                                         base::mtConfirmation, {base::mbYes, base::mbNo}) == platform::mrYes;
      if (write) {
        // The owner's editor records the step in its model.
        auto* owner = dynamic_cast<TZQWizardForm*>(TMainModels::EditorOf(ParentObject));
        (owner ? owner : this)->RestoreSubsystem(ParentObject, AncestorObject, m, subsystem);
        wroteBack = true;
      }
    }
  }
  // Done whether or not changes were written, as the parent's editor would otherwise stay
  // disabled.
  if (auto* owner = dynamic_cast<ui::TControl*>(TMainModels::EditorOf(ParentObject))) owner->SetEnabled(true);
  DeletePages();
  SetWizardProject(nullptr);
  // After a write-back the parent owns the model through its subsystem, so the last argument is
  // false; a discarded model passes true.
  if (Models) Models->CloseProject(m, false, !wroteBack);
  return true;
}

}  // namespace zq::shell
