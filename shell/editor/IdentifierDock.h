#pragma once
// The model editor's identifier window: the identifier list window in its
// modelling mode, its content docked at the bottom of the editor's left
// dock under the element tree, showing the identifiers of the edited model.

namespace zq::model {
class TIdentifierForm;
class TZQCustomObject;
}  // namespace zq::model

namespace zq::shell {

class TWizardForm;

// Shows Model's identifiers in the editor's identifier window, making the
// window on first use (null: the window shows no list).
void ShowModelIdentifiers(TWizardForm& Editor, model::TZQCustomObject* Model);
// The editor's identifier window, or null before the first model.
model::TIdentifierForm* EditorIdentifierWindow(const TWizardForm& Editor);

}  // namespace zq::shell
