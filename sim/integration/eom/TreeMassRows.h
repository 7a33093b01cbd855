#pragma once
// Where the rows of a subsystem's mass matrix start, on numeric equations.
//
// The subsystem's matrix is held dense, and the solver takes each row from
// its first nonzero entry. Reading a row from its first column costs the
// whole lower triangle at every evaluation, although a tree of free bodies
// (a ballast layer of grains, each on its own joint to the base) couples
// only the coordinates of one body: its rows are three entries long. A
// subsystem whose mass pass writes only the entries its body tree couples
// (a joint's coordinates with its own, its ancestors' and its
// descendants' joints) has every entry left of those columns at zero as
// allocated, and its rows are read from there on: the same starts, found at
// the cost of the profile.

#include <cstdint>
#include <functional>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::sim {

class TSimSubsystem;

// Says whether the subsystem's mass pass writes only what its body tree
// couples (see above). Unset, or false: the rows are read from their first
// column.
extern std::function<bool(const TSimSubsystem&)> MassFollowsBodyTree;

// Bound[i] (i = 1..n, Bound sized n + 1) := the first column row i of the
// subsystem's mass pass can write (see above), 0 for a row no body's joint
// carries; false when its body tree is not one the mass pass walks.
bool BodyTreeMassBounds(const TSimSubsystem& ss, int n, std::vector<int32_t>& Bound);

// First[i] := the first nonzero column of row i (1..n) of Mass, i when
// there is none before the diagonal.
void NumericMassRowStarts(const TSimSubsystem& ss, numerics::MatrRPtr Mass, int n, numerics::VectIPtr First);

}  // namespace zq::sim
