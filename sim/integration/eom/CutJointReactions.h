#pragma once
// The reactions of a tree's cut joints from the multipliers of its
// constrained solve. Both walks visit the tree's subsystem hierarchy in the
// order in which the constraint blocks were built: a subsystem's own block
// (when it has internal constraints) for its internal cut joints, then its
// children, then one block per external cut joint. Cut joints modelled as
// compliant have no equations while a step is predicted and are passed
// over (they keep their reactions).

#include "sim/integration/eom/TreeEquationServices.h"

namespace zq::sim {

class TSubsTree;

// Null-space solve: local equation t of a cut joint finds its row through
// the block's frcindx; an equation set aside as dependent (or missing)
// contributes nothing. The multiplier of row k is Lambda[offset + k].
void ComputeCutForcesNSM(const TCutForcesContext& Context, TSubsTree* Node, int& blockNo, int& offset);
// The walk from the tree's root.
void ComputeCutForcesNSM(const TCutForcesContext& Context);

// Range-space solve: equation i of a block takes -GCVect[R][offset + i] of
// the tree (R = NRightEquations), when i is within the block's ncons.
void ComputeCutForcesRSM(int itree, TSubsTree* Node, int& blockNo, int& offset);
void ComputeCutForcesRSM(int itree);

// The cut joint whose equation stands in constraint Row (1-based, blocks in
// order) of the tree's range-space solve; null when none does.
class TSimCutJoint;
TSimCutJoint* CutJointOfConstraintRow(int itree, int Row);

}  // namespace zq::sim
