#include "shell/editor/IdentifierDock.h"

#include "model/object/ZQCustomObject.h"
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
    // A change of the identifiers is a change of the model.
    window->onChange = [&Editor](TObject*) {
      if (Editor.WizardProject()) Editor.WizardProject()->SetModified(true);
    };
  }
  window->SetIdentifierList(Model ? Model->IdentifierList.get() : nullptr);
}

}  // namespace zq::shell
