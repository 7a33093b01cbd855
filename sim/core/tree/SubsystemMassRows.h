#pragma once
// Row-profile storage of a subsystem's mass matrix.
//
// A subsystem's mass matrix is held as n dense rows of n doubles. A large
// subsystem whose mass pass and readers keep to a known lower profile (a
// ballast layer of grains, each coupled only with its own coordinates)
// can have its rows hold only columns Starts[i]..i instead: the same
// entries where they are read, without allocating and zeroing the square.

#include <cstdint>
#include <functional>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::sim {

class TSimSubsystem;

// Starts (0-based, one per row 1..n) := the first column each row must
// hold, true for a subsystem that takes row-profile storage; false (or
// unset) keeps the dense square rows. Every start lies in 1..i.
extern std::function<bool(const TSimSubsystem&, int n, std::vector<int32_t>& Starts)> SubsystemMassRowStarts;

// Couple(Row, Col) (tree numbers, either order) for every entry outside
// the subsystem's own profile that its Jacobian pass writes into the tree
// matrix, beside the bodies' element blocks: a flexible body's node joined
// by a force element to a rigid body (every coordinate the rigid body moves
// with) or to a node of another flexible body. The tree's rows are made to
// hold them. Unset: no subsystem writes such entries.
extern std::function<void(const TSimSubsystem&, const std::function<void(int Row, int Col)>& Couple)>
    SubsystemJacobianCouplings;

// The first column held in each row (0-based, one per row) of a subsystem
// matrix the tree allocated over a profile; null for dense rows, which hold
// every column. Code that reads or clears whole rows starts each at its
// entry here.
const int32_t* HeldMassRowStarts(numerics::MatrRPtr M);

}  // namespace zq::sim
