#pragma once
// The Euler-parameter sets of a tree's subsystems around a solve. Before it
// each set takes its largest component as dependent, restores the unit norm
// through it and is compacted: f_corr and IndxG hold the three independent
// components first and 0 in the fourth place, and the relations
// q'_dep = sum dquater[k] q'_k, q''_dep = sum dquater[k] q''_k - gquater[3],
// omega = sum (row k of bQuaternion) q'_k go to the equations. After it the
// sets return to component order, the dependent correction computed from
// the others.

#include <array>

#include "numerics/VecMat3D.h"

namespace zq::sim {

// Column c (0-based, component q_c) of 2 L(q), which maps Euler-parameter
// rates to the body-frame angular velocity.
numerics::TVector3 EulerRateColumn(const std::array<double, 4>& q, int c);

// Predicted = true works on pred_[1..2], else on xss[1..2].
void PrepareTreeQuaternions(int itree, bool Predicted);
void ExpandTreeQuaternions(int itree);
// IndxG: the entries 2 of a set become 0, then its dependent one 2.
void MarkDependentQuaternionComponents(int itree);
// Unit norm and tangent velocity of every set of the current state.
void NormalizeTreeQuaternions(int itree);
// The dependent component of every set (current state) from the others.
void RecomputeDependentQuaternionComponents(int itree);
// Every set of the first tree becomes (1, 0, 0, 0).
void ResetTreeQuaternions();
bool TreeHasQuaternions(int itree);

}  // namespace zq::sim
