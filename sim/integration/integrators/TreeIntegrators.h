#pragma once
// The multistep integrators of a subsystem tree: the variable-step,
// variable-order backward differentiation formula (method code 0) and the
// Adams-Bashforth-Moulton pair (method code 1), both in divided-difference
// form over the histories of every subsystem's IntegrSet.
//
// A step predicts the state from the history, has the equations-of-motion
// solver compute the corrections through TreeStepSolver, estimates the local
// error and accepts, halves or adapts the step and the order. Histories move
// by exchanging buffers; a step allocates nothing. Failures set
// SimulationErrorCode: 18 when the step would fall below its minimum, 53
// when the error estimate is out of all proportion to the tolerance or a
// correction is not a number, or the solver's own code.

#include <functional>

namespace zq::sim {

// One solve of tree itree (from 1) with the step weight W: the solver reads
// the tree's predicted state, weights and f_corr and leaves the corrections
// dx[1..NRightEquations] (and the accelerations) in every subsystem. By
// default the equations-of-motion solver of the tree.
using TTreeStepSolver = std::function<void(int itree, double W)>;
// The equations-of-motion solver of the tree: the null-space method, or the
// range-space method when the tree does not use the null space.
void SolveTreeEquationsOf(int itree, double W);
extern TTreeStepSolver TreeStepSolver;
// Tree itree is tree 1 and subsystem 1 generates articulated-body equations:
// its solve is ArticulatedBodiesSolve.
bool ArticulatedEquations(int itree);
// Puts the equations-of-motion solver back as TreeStepSolver.
void ResetTreeStepSolver();

// The start of an integration of tree itree: order 1, the start phase not
// begun, the trial step OutputStep and the coming step untested.
void RestartTreeIntegration(int itree);

// One accepted BDF step of tree itree.
void BDFTreeStep(int itree);
// Completes a start step; called after BDFTreeStep while the order is 1.
void BDFStartShift(int itree);

// One accepted ABM step of tree itree.
void ABMTreeStep(int itree);
// After a step of order below 3: moves the history up and raises the order.
void ABMStartShift(int itree);

}  // namespace zq::sim
