#pragma once
// Gauss-Jordan elimination of a tree's constraint blocks with pivoting by
// magnitude: afterwards every independent equation has one pivot coordinate
// with coefficient 1 that no other kept equation contains; equations found
// dependent are moved to the end of their block and dropped from its count.

#include "numerics/DyxSt.h"

namespace zq::sim {

class TTreeInfo;

// Works on the tree's GMatr, CVect and GijInfo (nb blocks). T (order nt, the
// sum of the blocks' ncons before elimination) receives the same row
// operations when given and the tree's CutForcesCalculation is on.
// AllBlocks eliminates each pivot from the equations of every block, else
// only from the blocks from the pivot's block on.
void EliminateTreeConstraints(TTreeInfo& Tree, numerics::MatrRPtr T, int nb, int nt, bool AllBlocks);

// The forward elimination of a step's position and velocity correction: as
// above without T and each pivot eliminated only from its own and later
// blocks; a row's pivot is its largest eligible entry over all of the
// block's subsystems (when above the threshold).
void EliminateTreeConstraintsForCorrection(TTreeInfo& Tree, int nb);

// After the forward elimination: from the last block to the first, each kept
// equation gives its pivot coordinate's entry of dx[1..NRightEquations] of
// the pivot's subsystem from the other coordinates' entries (the equations
// read G dx + c = 0).
void BackSubstituteDependentCorrections(TTreeInfo& Tree, int nb);

}  // namespace zq::sim
