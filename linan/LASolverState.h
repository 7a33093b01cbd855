#pragma once
// The state of the linear-analysis solvers that the numerical routines read:
// the user's request to stop a computation and the choice of the fourth-order
// equation for blocks of order 4 in the QR algorithm.

namespace zq::linan {

// Set by the Interrupt button; the solvers stop at their next check.
extern bool InterruptRequested;
// Blocks of order 4 of the QR algorithm are solved through their
// characteristic polynomial at once.
extern bool UseAlg4Equation;

}  // namespace zq::linan
