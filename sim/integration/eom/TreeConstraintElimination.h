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

}  // namespace zq::sim
