#include "shell/editor/EditorFormHooks.h"

#include "forms/graphics/ParametricForms.h"
#include "forms/graphics/PolyForm.h"
#include "model/object/ZQCustomObject.h"
#include "shell/editor/WizardForm.h"
#include "views/AnimationWindow.h"

namespace zq::shell {

namespace {

// The editor window that edits Model, null when none does.
TWizardForm* EditorOf(model::TZQCustomObject* Model) {
  if (!Model) return nullptr;
  for (int i = 0; i < model::WizardFormList.Count(); ++i)
    if (auto* w = dynamic_cast<TWizardForm*>(model::WizardFormList[i]); w && w->WizardProject() == Model) return w;
  return nullptr;
}

}  // namespace

void InstallEditorFormHooks() {
  // A ready surface's new identifiers are given their values, and may be
  // renamed, in the new-identifier window of the model's editor.
  forms::AddNewIdentifiersWindow = [](model::TZQCustomObject* Model, const forms::TIdentifierRenameHook& Rename) {
    if (TWizardForm* editor = EditorOf(Model)) editor->AddNewIdentifiers(true, true, Rename);
  };
  // The views hand a picked mesh vertex over as their vertex point, whose
  // index is the vertex's number.
  forms::PickedVertexNumber = [](TObject* Picked) {
    auto* vertex = dynamic_cast<views::TSinglePoint*>(Picked);
    return vertex ? vertex->Index : -1;
  };
}

void RemoveEditorFormHooks() {
  forms::AddNewIdentifiersWindow = nullptr;
  forms::PickedVertexNumber = nullptr;
}

}  // namespace zq::shell
