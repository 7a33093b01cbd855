#pragma once
// The editor's modelling switch (Ctrl+M): the simulation model is opened on
// the editor's model and the simulation window shows with its inspector and
// one animation window; F9 in the inspector runs the model. Leaving the
// simulation (the inspector's "Выйти", or the switch back to input) frees
// the simulation model, closes these windows and puts the editor back in
// input mode.

namespace zq::linan {
class TFreqRootForm;
}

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
// The static and linear analysis window over the open simulation (the one
// already open brought to the front); null without a simulation. Closing
// it tells the simulation window, which then leaves the simulation.
linan::TFreqRootForm* OpenLinearAnalysisWindow();
// That window while it is open, else null.
linan::TFreqRootForm* LinearAnalysisWindow();

}  // namespace zq::shell
