#pragma once
// The state of the linear-analysis solvers that the numerical routines read:
// the user's request to stop a computation and the choice of the fourth-order
// equation for blocks of order 4 in the QR algorithm.

namespace zq::linan {

// Set by the Interrupt button; the solvers stop at their next check.
extern bool InterruptRequested;
// Blocks of order 4 of the QR algorithm are solved through their
// characteristic polynomial at once.
// (configuration key "qr_alg4").
extern bool UseAlg4Equation;

// Settings of the static equilibrium and linear-analysis iterations: the
// relaxation and tolerance, the step of numerical differentiation, the
// iteration limit, zero velocities before a linearisation, the equilibrium
// found before each analysis, and a stop at a singular Jacobian.
extern double LARelaxation;
extern double LACoordinateStep;
extern double LATolerance;
extern int LAMaxIterations;
extern bool LAZeroVelocities;
extern bool LAAutoEquilibrium;
extern bool LABreakSingularJM;

// The run kind of the linear analysis while a computation runs: 0 none,
// 1 natural frequencies, 2 roots, 3 static equilibrium.
extern int LARunKind;

}  // namespace zq::linan
