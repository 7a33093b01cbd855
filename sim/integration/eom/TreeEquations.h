#pragma once
// The equations of a tree evaluated through its subsystems' equations
// libraries, and the library calls that run over every subsystem.

namespace zq::sim {

// Every subsystem of the tree in tree order: its parameter routine (when
// the tree's data source asks for the kinematics), then its equations at
// the predicted or the current state. A failing library is reported at once
// (220 with the routine that failed, 221 for the parameter routine, 222 for
// anything else) and the next subsystem is evaluated.
void ComputeTreeEquations(bool Predicted, int itree);
// Every subsystem's parameter routine with its time and identifier values.
void ParCalcAllSubsystems();
// Every subsystem's user routine with the code; the results are not used.
void UserCalcAllSubsystems(bool Predicted, int Code);
// Asks every subsystem whether its library has an identifier routine; calls
// nothing.
void IdentifiersAllSubsystems();

}  // namespace zq::sim
