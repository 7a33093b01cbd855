#pragma once
// The options and the module state of static and linear analysis: what the
// equilibrium solver, the linear matrices and the eigen solvers read, what
// the configuration text keeps and the options window edits, and the
// matrices and flags the linear-analysis routines leave for each other.

#include "numerics/DyxSt.h"

namespace zq::linan {

// ---- options (configuration keys of the ".icf" text in brackets)

// Velocities are zeroed before an equilibrium ("la_must_zero_v"; not for a
// rail-vehicle model).
extern bool ZeroVelocities;
// The equilibrium is found by Newton iterations; false evaluates the
// matrices at the current position ("la_auto_equilibrium").
extern bool AutoEquilibrium;
// Blocks of order 4 of the QR algorithm are solved through their
// characteristic polynomial at once ("qr_alg4").
extern bool UseAlg4Equation;
// Factor of every Newton correction ("crelaxation_linear").
extern double WorkRelaxationFactor;
// A singular Jacobian makes the Newton solve fail instead of being
// regularised ("la_break_singular_jm").
extern bool BreakBySingularJacobian;
// Increment of a coordinate for finite-difference derivatives ("dx_linear";
// 1e-9 until the first ResetLAOptions, 1e-8 after it).
extern double WorkCoordinateStep;
// Stop level of the Newton iteration: the sum of the corrections'
// magnitudes ("eps_linear").
extern double WorkAccuracy;
// Iterations before the user is asked whether to stop ("nitermax_linear").
extern int WorkNIter;
// Size of the approximate eigenvalue problem; ResetLAOptions keeps it.
extern int WorkEVDOFApprox;

// How the linear-analysis solver seeks its equilibrium
// ("equilibrium_type"): 0 Newton iterations, 1 a damped integration run.
extern int EquilibriumType;
// Wheel-rail contacts are locked and wheelset rotations held during linear
// analysis ("locking_rw_contact", "locking_ws_rotation"; read, never
// written).
extern bool LAContactRWLocking, LARollRWLocking;
// Modal damping ratios are approximated ("approximate_dr").
extern bool ApproximateDampingRatio;
// Matrices and loads come from the element-parallel model.
extern bool UsePPLinearization;
// No animation while an equilibrium is sought
// ("skip_equilibrium_animation").
extern bool SkipEquilibriumAnimation;
// Highest frequency of approximate eigenvalue models, Hz
// ("ev_approximate_max_frequency").
extern double EVApproximateMaxFrequency;
// The Newton step by a profile LU solve ("use_lu_decomposition").
extern bool UseLUDecomposition;
// First-order system matrices without their damping block.
extern bool SkipDampingMatrix;
// The perturbed coordinate's global number is handed to the elements
// (GlobalCoordinateIndex of the solver).
extern bool UseGlobalCoordIndex;

// The options as every model read into the simulation model starts with
// them (WorkEVDOFApprox unchanged).
void ResetLAOptions();

// ---- module state

// The Jacobian of the reduced generalized forces (after the linear-matrix
// stage the stiffness), the damping and the mass matrix (row i holding
// columns 1..i) over the generalized coordinates of the tree solved: full
// rows of the order recorded in the tree's SizeBMatr, SizeDMatr and
// SizeMMatr. They stay from one call to the next until FreeLinearMatrices.
extern numerics::MatrRPtr BMatr, DMatr, MMatr;
// The rows each of them was allocated with (what frees them).
extern int BMatrRows, DMatrRows, MMatrRows;
// Frees the three matrices and clears the sizes recorded in tree 1.
void FreeLinearMatrices();

// The tree solved has internal or external constraints.
extern bool ConstraintsPresent;
// From the iteration's convergence until the linear-matrix stage has ended.
extern bool EquilibriumConverged;
// Set by the Interrupt button; the solvers stop at their next check. Every
// equilibrium call clears it at its start.
extern bool InterruptRequested;
// Forces depend locally on coordinates: Jacobian columns are kept to a band
// and forces are recomputed only where a perturbed coordinate acts.
extern bool ForceIndexMode;
// The stiffness and damping matrices are being built.
extern bool LinearMatricesInProgress;

}  // namespace zq::linan
