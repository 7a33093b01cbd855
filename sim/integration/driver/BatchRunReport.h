#pragma once
// Lines about the final state of an unattended run, seen before the state
// from before the run comes back and printed after its final coordinates;
// empty hook or text: none.

#include <functional>
#include <string>

namespace zq::sim {

extern std::function<std::string()> BatchRunEndReport;

}  // namespace zq::sim
