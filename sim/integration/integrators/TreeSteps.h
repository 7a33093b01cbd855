#pragma once
// Steps over the subsystem vectors of the simulation model (IntegrSet of
// every subsystem): the classical fourth-order Runge-Kutta step of the
// whole model. The step loop reads SimulationErrorCode after every call.

namespace zq::sim {

// Integrates every subsystem of the model from t0 to t1 in steps of h (with
// the sign of t1 - t0): round((t1 - t0)/h) full steps, halves to even, then
// the remainder, which is negative when the full steps passed t1; steps of
// at most 1e-10 are skipped. The equations of the first tree give the stage
// accelerations in dx[3]. On a failure it returns at once: x and v keep the
// state at the start of the step, pred_ and dx hold the unfinished stages.
void RungeKuttaStep(double t0, double t1, double h);

}  // namespace zq::sim
