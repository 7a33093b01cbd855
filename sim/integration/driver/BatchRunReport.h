#pragma once
// Lines about the final state of an unattended run, seen before the state
// from before the run comes back and printed after its final coordinates;
// empty hook or text: none.

#include <functional>
#include <string>

namespace zq::sim {

extern std::function<std::string()> BatchRunEndReport;

// The open model's angular momentum about the global origin, global axes,
// at its current state; false when it cannot be told. The summary prints
// it at the start and the end of each run with its change; empty hook: no
// line.
extern std::function<bool(double H[3])> BatchRunAngularMomentum;

}  // namespace zq::sim
