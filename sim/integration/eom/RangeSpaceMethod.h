#pragma once
// The range-space method of the equations-of-motion solver: the tree matrix
// is factorised once, every constraint row is passed through the factor as a
// sparse vector, the constraint matrix G M^-1 G^T is formed where the rows'
// ranges overlap and solved for the multipliers, and the unconstrained
// solution is corrected with them. Same contract and result convention as
// SolveTreeMotionNSM; a tree without constraint blocks goes there.
//
// Failures never raise: a failed tree factorisation sets
// SimulationErrorCode 58, a vanishing constraint row or a failed solve of
// the constraint matrix 59 (with ConstraintsSingular or DecompositionFailed).

#include <cstdint>
#include <vector>

namespace zq::sim {

class TTreeInfo;

// Set when a constraint row vanished or the unsymmetric constraint solve
// failed; cleared at the start of every range-space solve.
extern bool ConstraintsSingular;
// Set when a mass matrix was found not positive definite in a solve;
// cleared at the start of the linear-analysis module.
extern bool MassMatrixSingular;

void SolveTreeMotionRSM(int itree, double h);

// Constraint rows of the tree through the unsymmetric factors in
// GMassMatrix: Lower gives y_i = L^-1 g_i (unit L), otherwise
// w_i = U^-T g_i. Rows[i] receives the vector (tree rows 1..GSize), First[i]
// and Last[i] its first and last nonzero row (First 0 when none); Starts are
// the row starts of L (Lower) or the column starts of U.
void SolveConstraintRowsLU(TTreeInfo& Tree, int nb, bool Lower, std::vector<std::vector<double>>& Rows,
                           std::vector<int32_t>& First, std::vector<int32_t>& Last, const int32_t* Starts);

}  // namespace zq::sim
