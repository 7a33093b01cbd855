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
// The window's pin button: the list's panel moves into a stay-on-top window
// of its own (the pin button and its separator hidden meanwhile); closing
// that window puts the panel back under the element tree. A second pin
// shows the window already there.
void PinModelIdentifiers(TWizardForm& Editor);
// The pinned list back in the editor and its window freed (the editor
// goes).
void UnpinModelIdentifiers(TWizardForm& Editor);

}  // namespace zq::shell
