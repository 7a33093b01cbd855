#pragma once
// The equations-of-motion solver of an implicit step: evaluates a tree's
// equations, solves its (Jacobian-augmented) mass-matrix system for up to
// three right-hand sides and writes the corrections dx[1..3] of every
// subsystem. Unconstrained trees are solved as a whole (profile Cholesky,
// the sparse direct solver, or profile LU for unsymmetric trees) or, without
// element Jacobians, subsystem by subsystem; constrained trees by the
// null-space method. A tree may keep the factor of its matrix across calls.
//
// Failures never raise: a failed decomposition sets SimulationErrorCode 58
// and DecompositionFailed, the call completes its steps and the caller
// abandons the step on the code.

namespace zq::sim {

class TTreeInfo;

// Solves tree number itree (1-based) with the step weight h.
void SolveTreeMotionNSM(int itree, double h);

// Ends a kept decomposition of the tree: the next solve factorises again,
// and a factorisation held by the sparse solver is released.
void DropTreeDecomposition(TTreeInfo& Tree);
// The end of a run: every tree drops its kept decomposition.
void EndTreeDecompositions();

// The constrained branch (null-space method) for a tree with constraint
// blocks; part of SolveTreeMotionNSM. Returns the number of blocks that the
// constraint pass formed.
int SolveConstrainedTreeNSM(TTreeInfo& Tree, int itree);

// How the null-space method forms its reduced matrix: by its own rule
// (from the Cholesky factor of the tree matrix when most coordinates are
// dependent and the tree is symmetric), or always one way.
enum TReducedMatrixForm : int { rmfAuto = 0, rmfFromFactor = 1, rmfFromMatrix = 2 };
extern TReducedMatrixForm ReducedMatrixForm;

}  // namespace zq::sim
