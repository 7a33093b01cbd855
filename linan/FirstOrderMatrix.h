#pragma once
// The first-order system matrix of a linearised tree: with the state
// (q, q') the equations M q'' + D q' + K q = 0 become x' = A x with
// A = [[0, I], [-M^-1 K, -M^-1 D]] of order 2n, whose eigenvalues are the
// roots of the tree. The matrices are the dense validated ones of
// numerics/MatrCalc.h (at most 16381 x 8190, so n <= 4095 here). Also the
// two allocation helpers of double vectors that report misuse by a message
// beginning with "NormMatr: ".

#include <functional>
#include <string>

#include "numerics/MatrCalc.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::linan {

// The linearised matrices the static-equilibrium solver leaves for the tree
// it solved: n generalised coordinates, the mass matrix as a lower triangle
// (row r holds columns 1..r), damping (null when not formed) and stiffness
// as full rows. The storage stays the solver's.
struct TTreeLinearSystem {
  int n = 0;
  numerics::MatrRPtr MassLower;
  numerics::MatrRPtr Damping;
  numerics::MatrRPtr Stiffness;
};

// The static equilibrium of tree Tree (1-based) with its linearisation,
// quiet, with the damping matrix when WithDamping; true and Result filled
// when it was found. The simulation layer installs it; unset, every call
// fails.
using TStaticEquilibriumSolver =
    std::function<bool(int Tree, bool WithDamping, base::TProcessIndicator* Progress, TTreeLinearSystem& Result)>;
void SetStaticEquilibriumSolver(TStaticEquilibriumSolver Solver);
bool SolveStaticEquilibrium(int Tree, bool WithDamping, base::TProcessIndicator* Progress, TTreeLinearSystem& Result);

// M, D and K (n x n) of tree itree at its static equilibrium: M the full
// symmetric mass matrix, D zero without WithDamping. False, the matrices
// untouched, when the equilibrium fails or the tree has no coordinates.
bool GetTreeLinearMatrices(int itree, numerics::PMCMatrix& M, numerics::PMCMatrix& D, numerics::PMCMatrix& K,
                           bool WithDamping, base::TProcessIndicator* Progress);

// A := [[0, I], [-M^-1 K, -M^-1 D]] (created or resized to 2n x 2n; D may
// be null for no damping); M, D and K stay as they are. False for a singular
// mass matrix (A is then all zeros), and for missing or mismatched input or
// n above 4095 (A untouched). Progress shows the elimination's column.
bool FirstOrderMatrix(numerics::PMCMatrix M, numerics::PMCMatrix D, numerics::PMCMatrix K, numerics::PMCMatrix& A,
                      base::TProcessIndicator* Progress = nullptr);

// The first-order matrix of tree itree at its static equilibrium, with
// damping. False when the equilibrium fails (A untouched) or the mass matrix
// is singular.
bool BuildFirstOrderMatrix(int itree, numerics::PMCMatrix& A, base::TProcessIndicator* Progress);

// V := a new block of Count doubles (zero-filled). A pointer already set is
// reported and overwritten; Count <= 0 is reported and gives no block.
void NewVector(double*& V, int Count);
// Frees a block of NewVector and sets V to null; null is left alone, a
// Count <= 0 is reported.
void DisposeVector(double*& V, int Count);
// Shows "NormMatr: " followed by Text.
void NormMatrMessage(const std::string& Text);

}  // namespace zq::linan
