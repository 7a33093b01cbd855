#pragma once
// The model object's own work bound into the passes of a run: the loads the
// force elements put on the bodies reach the bodies' applied force and
// moment and from there the tree's force pass; the model object refreshes
// its elements' expressions, checks the parallel method, places the bodies
// for close contact, runs its identifier controls and prepares its
// point-point joints through its own operations.

namespace zq::sim {

// The matrix of tree itree (from 1) for the tree-wide solvers, made when it
// is missing or its symmetry no longer fits: full rows for an unsymmetric
// tree; a symmetric one keeps each row over its profile only (the
// subsystems' profiles widened by the couplings of the bodies' element
// Jacobian blocks), made again wider when a new coupling reaches outside
// it. Nothing for a tree larger than MaxDenseOrder, which only the
// element-parallel method runs, and nothing while the tree keeps a factor.
void ProvideTreeMassMatrix(int itree);

// Fills the entries of MainObjectHooks, TreePassHooks, SimBodyLoads and
// RunModelPasses that the model object serves. Safe to call more than once.
void InstallModelObjectHooks();

}  // namespace zq::sim
