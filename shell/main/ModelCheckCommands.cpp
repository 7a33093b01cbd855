// The main window's model check (F7), the modelling switch (Ctrl+M, back to
// input with F2), the linear-analysis button, subsystems in editor windows of their own with the
// close-subsystem window, and the equations commands.

#include "base/ErrorMessages.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/CloseSubsystemForm.h"
#include "shell/main/MainForm.h"
#include "shell/main/SimulationMode.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::shell {

namespace {

// Null comes back both when the model has no editor and when its editor is not a TZQWizardForm, so
// callers test the result before use.
TZQWizardForm* ZQEditorOf(model::TZQCustomObject* Model) {
  return dynamic_cast<TZQWizardForm*>(TMainModels::EditorOf(Model));
}

}  // namespace

void TMainForm::BuildModelCheckCommands() {
  miCheckData->OnClick = [this](TObject* s) { miDataVerifyClick(s); };
  tbtnVerify->OnClick = [this](TObject* s) { miDataVerifyClick(s); };
  miModeling->OnClick = [this](TObject* s) { btnSimulationClick(s); };
  tbtnLinearAnalysis->OnClick = [this](TObject* s) { btnLinearAnalysisClick(s); };
  miToInput->OnClick = [this](TObject* s) { btnToInputModeClick(s); };
  tbtnToInputMode->OnClick = [this](TObject* s) { btnToInputModeClick(s); };
  // The hook is static and keeps a bare pointer to this window. Comparing it with MainForm first
  // means a notice does nothing unless this is the current main window.
  TMBSObjParamForm::EquationsTypeChanged = [this] {
    if (MainForm == this) SetEquationsType();
  };
}

void TMainForm::miDataVerifyClick(TObject*) {
  if (TZQWizardForm* editor = ZQEditorOf(ActiveProject())) editor->SetWActiveTab(editor->getIndexToTab(zkProtocol));
}

void TMainForm::btnSimulationClick(TObject*) {
  model::TZQMBSObject* m = ActiveMBSProject();
  if (!m) return;
  {
    // The list only serves the call and is dropped with the block; the outcome is read from
    // DataOK, so the check has to come before that test.
    TStringList findings;
    m->Verify(&findings, m->Name(), m);
  }
  TZQWizardForm* editor = ZQEditorOf(m);
  if (m->DataOK) {
    if (editor) editor->SetObjectMode(omSimulation);
    return;
  }
  base::ShowErrorByCode(210, m->Name(), 1);
  if (editor) editor->SetWActiveTab(editor->getIndexToTab(zkProtocol));
}

void TMainForm::btnLinearAnalysisClick(TObject* Sender) {
  btnSimulationClick(Sender);
  // btnSimulationClick returns no result, so the presence of a simulation window decides whether
  // the analysis window opens.
  if (simshell::SimulationForm) OpenLinearAnalysisWindow();
}

void TMainForm::btnToInputModeClick(TObject*) {
  if (TZQWizardForm* editor = ZQEditorOf(ActiveProject())) editor->SetObjectMode(omInput);
}

void TMainForm::ShowSubsystem(model::TZQMBSObject* S) {
  if (!S) return;
  auto* owner = dynamic_cast<model::TZQCustomObject*>(S->ElOwner());
  if (!owner) return;
  platform::SetScreenCursor(platform::crHourGlass);
  // From here to the end the owner's editor is disabled, the cursor is an hourglass and, shortly
  // after, animation updates are held. An early return added in between would have to undo these.
  if (auto* ownerEditor = dynamic_cast<ui::TControl*>(TMainModels::EditorOf(owner))) ownerEditor->SetEnabled(false);
  auto* editor = new TZQWizardForm(this);
  editor->Models = this;
  editor->AllAnimationWindow->Call("BeginUpdate");

  // The copy of the subsystem's model, placed at the origin.
  auto* copy = dynamic_cast<model::TZQMBSObject*>(S->ElementClass()->Create(nullptr));
  // Creating through the element class keeps a derived subsystem type; a plain multibody model
  // stands in when the result is not one.
  if (!copy) copy = new model::TZQMBSObject(nullptr);
  copy->IsMainObject = false;
  model::TZQCustomObject* root = owner->RootObject();
  // The subsystem has no owner while it is copied and the copy's positions are computed. The owner
  // was saved above and is put back afterwards, so nothing in between may rely on ElOwner.
  S->SetElOwner(nullptr);
  copy->OwnerName = root ? root->Name() : owner->Name();
  copy->SetPath(root ? root->Path() : owner->Path());
  copy->ElAssign(S, true);
  copy->basePosition = numerics::TVector3(0.0);
  copy->baseOrientation = numerics::TMatrix3(1.0);
  copy->CalcSSPosition();
  copy->CalcSystemPosition(false, nullptr);
  copy->Refresh(true);
  S->SetElOwner(owner);
  if (auto* rootMbs = dynamic_cast<model::TZQMBSObject*>(root)) copy->SetRWTestRig(rootMbs->RWTestRig());
  copy->OnBodyListChanged();

  model::OpenObjectList.Add(copy);
  editor->SetBorderIcons({ui::biSystemMenu, ui::biMaximize});
  model::WizardFormList.Add(editor);
  editor->HostMainWindow(*MainMenu, nullptr);
  editor->SetWizardProject(copy);
  editor->ParentObject = owner;
  copy->CalcSystemPosition(false, nullptr);
  // The copy becomes active only at the end, so this is still the previously active model; its
  // path and name replace those taken from the root.
  if (model::TZQCustomObject* active = ActiveProject()) {
    copy->SetPath(active->Path());
    copy->OwnerName = active->Name();
  }
  editor->AncestorObject = S;
  editor->ReplaceAllData();
  editor->FormReady = true;
  dmInputForm->OnAddWindow(editor);
  editor->Show();
  editor->AllAnimationWindow->Call("EndUpdate");
  platform::ProcessMessages();
  SetActiveProject(copy);
  platform::SetScreenCursor(platform::crDefault);
}

void TMainForm::RefreshCloseSubsystemWindow() {
  auto* m = ActiveMBSProject();
  IModelEditor* editor = TMainModels::EditorOf(m);
  // Only an active main model closes the window. With no active model, or a subsystem whose editor
  // is missing or disabled, it is left as it is.
  if (!m || m->IsMainObject || !editor || !editor->EditorEnabled()) {
    if (m && m->IsMainObject && CloseSubsystemForm) CloseSubsystemForm->Close();
    return;
  }
  if (!CloseSubsystemForm) {
    CloseSubsystemForm = new TCloseSubsystemForm(this);
  }
  CloseSubsystemForm->SetZQObject(m);
  CloseSubsystemForm->OnCloseSubsystem = [this](TObject* s) { CloseSubsystemAnswer(s); };
  int w = 0, h = 0;
  platform::GetScreenSize(w, h);
  // Puts the window flush with the right screen edge: width 1920, client 300 and borders 16 give a
  // left of 1604.
  CloseSubsystemForm->SetLeft(w - (CloseSubsystemForm->ClientWidth() + CloseSubsystemForm->NonClientWidth()));
  CloseSubsystemForm->SetTop(0);
  CloseSubsystemForm->SetFormStyle(ui::fsStayOnTop);
  CloseSubsystemForm->Show();
}

void TMainForm::CloseSubsystemAnswer(TObject* Sender) {
  auto* window = dynamic_cast<TCloseSubsystemForm*>(Sender);
  TZQWizardForm* editor = ZQEditorOf(ActiveProject());
  // Set before the editor closes: 1 for accepted, 0 for declined or when the sender is not the
  // close-subsystem window.
  if (editor) editor->CloseKey = window && window->AcceptModification ? 1 : 0;
  if (window) window->Close();
  if (editor) editor->Close();
}

void TMainForm::SetEquationsType() {
  model::TZQMBSObject* m = ActiveMBSProject();
  // A subsystem leaves both commands disabled even with symbolic equations, as does having no
  // active multibody model.
  const bool enabled = m && m->IsMainObject && m->EquationSymbolic;
  tbtnCompile->SetEnabled(enabled);
  tbtnEquations->SetEnabled(enabled);
}

}  // namespace zq::shell
