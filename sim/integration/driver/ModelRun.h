#pragma once
// Runs of the simulation model opened from a model directory: the batch
// runner's hooks (open, free, result frames, energy) and the driver's model
// passes are bound to the model object.

namespace zq::sim {

// Creates the model object's unit state when needed and installs the hooks
// of BatchRunHooks and RunModelPasses. Safe to call more than once.
void InstallModelRunPasses();

// Kinetic plus potential energy (the automatic gravity of subsystem 1) of the
// open model at its current state.
double ModelTotalEnergy();

}  // namespace zq::sim
