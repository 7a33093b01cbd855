#include "shell/editor/EditorFormHooks.h"

#include <vector>

#include "forms/forces/SFrcTypeForms.h"
#include "forms/graphics/ParametricForms.h"
#include "forms/graphics/PolyForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQCustomObject.h"
#include "shell/editor/WizardForm.h"
#include "views/AnimationWindow.h"
#include "views/InpAnimationWindow.h"

namespace zq::shell {

namespace {

// The editor window that edits Model, null when none does.
TWizardForm* EditorOf(model::TZQCustomObject* Model) {
  if (!Model) return nullptr;
  for (int i = 0; i < model::WizardFormList.Count(); ++i)
    if (auto* w = dynamic_cast<TWizardForm*>(model::WizardFormList[i]); w && w->WizardProject() == Model) return w;
  return nullptr;
}

// The 3D views of the open editor windows.
std::vector<views::TInpAnimationWindow*> EditorViews() {
  std::vector<views::TInpAnimationWindow*> views;
  for (int i = 0; i < model::WizardFormList.Count(); ++i)
    if (auto* w = dynamic_cast<TWizardForm*>(model::WizardFormList[i]); w && w->AllAnimationWindow && w->AllAnimationWindow->View)
      views.push_back(w->AllAnimationWindow->View);
  return views;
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
  // The cam form's normal picking is the surface pick of the editors' 3D
  // views: a picked body's normal, point and body go to the form.
  forms::NormalPicking().Set = [](forms::TNormalPickHandler Handler) {
    for (views::TInpAnimationWindow* v : EditorViews()) {
      if (!Handler) {
        v->SetonGetNormal(nullptr);
        continue;
      }
      v->SetonGetNormal([Handler](const numerics::TVector3& Normal, const numerics::TVector3& Point, TObject* Sender) {
        Handler(Normal, Point, dynamic_cast<model::TBody*>(Sender));
      });
    }
  };
  forms::NormalPicking().IsSet = [] {
    for (views::TInpAnimationWindow* v : EditorViews())
      if (v->FOnGetNormal) return true;
    return false;
  };
}

void RemoveEditorFormHooks() {
  forms::AddNewIdentifiersWindow = nullptr;
  forms::PickedVertexNumber = nullptr;
  forms::NormalPicking() = {};
}

}  // namespace zq::shell
