#pragma once
// The editor's modelling switch (Ctrl+M): the simulation model is opened on
// the editor's model and the simulation window shows with its inspector and
// one animation window; F9 in the inspector runs the model. Leaving the
// simulation (the inspector's "Выйти", or the switch back to input) frees
// the simulation model, closes these windows and puts the editor back in
// input mode.

namespace zq::shell {

class TZQWizardForm;

// Installs the switch as the editors' mode hook.
void InstallSimulationMode();
void RemoveSimulationMode();

// Opens the simulation on the editor's model; false (with the reason shown)
// when the model cannot be opened.
bool EnterSimulation(TZQWizardForm& Editor);
// Leaves the open simulation, if any.
void LeaveSimulationMode();

}  // namespace zq::shell
