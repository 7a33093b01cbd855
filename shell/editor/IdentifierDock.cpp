#include "shell/editor/IdentifierDock.h"

#include "model/object/ZQCustomObject.h"
#include "model/ui/IdenEditForm.h"
#include "model/ui/IdentifierForm.h"
#include "shell/editor/WizardForm.h"

namespace zq::shell {

model::TIdentifierForm* EditorIdentifierWindow(const TWizardForm& Editor) {
  return dynamic_cast<model::TIdentifierForm*>(Editor.FindComponent("IdentifierForm"));
}

void ShowModelIdentifiers(TWizardForm& Editor, model::TZQCustomObject* Model) {
  model::TIdentifierForm* window = EditorIdentifierWindow(Editor);
  if (!window) {
    if (!Model) return;
    // Closing the window in the editor only hides it.
    model::TIdentifierForm::ModellingProgram = true;
    window = new model::TIdentifierForm(&Editor);
    window->SetMode(model::imInput);
    window->ParentPanel->SetParent(Editor.DockPanelL);
    window->ParentPanel->SetAlign(ui::alBottom);
    window->ParentPanel->SetHeight(260);
    // A change of the identifiers is a change of the model, and so is an
    // identifier deleted or renamed in the window.
    window->onChange = [&Editor](TObject*) {
      if (Editor.WizardProject()) Editor.WizardProject()->SetModified(true);
    };
    window->OnDeleteIdentifier = window->OnRenameIdentifier = [&Editor](TObject*) {
      if (Editor.WizardProject()) Editor.WizardProject()->SetModified(true);
    };
    // Hiding its panel lets the dock panel close up; hiding the window
    // refreshes the editor's show commands.
    window->onSetUnvisible = [&Editor](TObject* Sender) {
      Editor.cDockClientSetUnvisible(Sender);
      Editor.ToolWindowSetUnvisible(Sender);
    };
    window->onHideEx = [&Editor](TObject* Sender) { Editor.RefreshInspectorDock(Sender); };
    // The editor's unused-identifier command removes through the window,
    // which drops the identifier from its pages too.
    Editor.IdentRemove = [window](model::TIdentifier* Ident) { window->IdentRemove(Ident); };
    // Its pin button puts the list into a window of its own above all
    // windows.
    window->SetOnStayOnTop([&Editor](TObject*) { PinModelIdentifiers(Editor); });
  }
  window->SetIdentifierList(Model ? Model->IdentifierList.get() : nullptr);
}

namespace {

model::TIdentStayOnTopForm* PinnedHost(const TWizardForm& Editor) {
  return dynamic_cast<model::TIdentStayOnTopForm*>(Editor.FindComponent("IdentStayOnTopForm"));
}

// The list's panel back at the bottom of the left dock, its pin button
// shown again.
void ReturnPinnedIdentifiers(TWizardForm& Editor) {
  model::TIdentifierForm* window = EditorIdentifierWindow(Editor);
  if (!window) return;
  window->ParentPanel->SetParent(Editor.DockPanelL);
  window->ParentPanel->SetAlign(ui::alBottom);
  window->ParentPanel->SetHeight(260);
  window->tbtnSeparator3->SetVisible(true);
  window->btnAlwaysOnTop->SetVisible(true);
  Editor.FormResize();
}

}  // namespace

void PinModelIdentifiers(TWizardForm& Editor) {
  model::TIdentifierForm* window = EditorIdentifierWindow(Editor);
  if (!window) return;
  if (model::TIdentStayOnTopForm* host = PinnedHost(Editor)) {
    host->Show();
    return;
  }
  auto* host = new model::TIdentStayOnTopForm(&Editor);
  window->ParentPanel->SetParent(host);
  window->ParentPanel->SetAlign(ui::alClient);
  window->ParentPanel->SetVisible(true);
  window->tbtnSeparator3->SetVisible(false);
  window->btnAlwaysOnTop->SetVisible(false);
  // Closing the host frees it: the list goes back into the editor first.
  host->OnClose = [&Editor](TObject*, ui::TCloseAction& Action) {
    ReturnPinnedIdentifiers(Editor);
    Action = ui::caFree;
  };
  Editor.FormResize();
  host->Show();
}

void UnpinModelIdentifiers(TWizardForm& Editor) {
  model::TIdentStayOnTopForm* host = PinnedHost(Editor);
  if (!host) return;
  ReturnPinnedIdentifiers(Editor);
  host->OnClose = nullptr;
  delete host;
}

}  // namespace zq::shell
