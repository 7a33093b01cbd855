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

// The first column held in each row (0-based, one per row) of a subsystem
// matrix the tree allocated over a profile; null for dense rows, which hold
// every column. Code that reads or clears whole rows starts each at its
// entry here.
const int32_t* HeldMassRowStarts(numerics::MatrRPtr M);

}  // namespace zq::sim
