#pragma once
// Steps over the subsystem vectors of the simulation model (IntegrSet of
// every subsystem): the Park step of one subsystem tree (also the two-step
// backward-difference step), the classical fourth-order Runge-Kutta step of
// the whole model and the accelerations of the initial state. The step loop
// reads SimulationErrorCode after every call.

namespace zq::sim {

// One step of tree itree (from 1) by Park's method (Method 5) or the
// two-step backward-difference formula (Method 8), driving the tree's
// ODESolver in lock-step: the start phase of 2*N implicit Euler sub-steps
// when the tree's IntegrBegin is set, else a predicted step with Newton
// iterations, error control, halving and doubling of the tree's step h_[2].
// Any rejection, of the tree or of its ODESolver, restarts both from the
// step's start. Failures: 18 when the step would fall below parkminstep, 53
// for a rejection or too many iterations at constant step, or the solver's
// code; the tree then keeps its last accepted state and history.
void ParkTreeStep(int itree, int Method);
// The step of a Park start phase (two steps) from t0: h, or half the way to
// the next output point of the run where that is shorter.
double ParkStartStep(double t0, double h);
// Whether steps of Step from tEnd land on the next output point of the run
// (true outside a run): the condition of a step doubling.
bool ParkStepsMeetTheOutputPoint(double tEnd, double Step);

// The accelerations of every tree at time 0 (dx[3] of every subsystem),
// solved without Jacobians and with the cut-joint reactions on; the three
// switches are restored afterwards. SimulationStarting is set.
void ComputeInitialAccelerations();

// Integrates every subsystem of the model from t0 to t1 in steps of h (with
// the sign of t1 - t0): round((t1 - t0)/h) full steps, halves to even, then
// the remainder, which is negative when the full steps passed t1; steps of
// at most 1e-10 are skipped. The equations of the first tree give the stage
// accelerations in dx[3]. A first tree closed by constraints (cut joints)
// is solved with three right-hand sides, so that dx[3] holds accelerations
// that meet the loop, the cut joints' own coordinates included; its new
// state is accumulated outside dx, and after every step its coordinates
// and velocities are projected onto the loop. On a failure it returns at
// once: x and v keep the state at the start of the step, pred_ and dx hold
// the unfinished stages.
void RungeKuttaStep(double t0, double t1, double h);

}  // namespace zq::sim
