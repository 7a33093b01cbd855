#pragma once
// The reporting of a run's progress to a computing-cluster client (the
// simulation data module's timer): the cluster entry's and the solver's
// names with their reporting switches, empty and off from the start
// (nothing in this system sets them). ClusterEntryLost is set when the
// entry's key is gone from the client's registry parameters; an unattended
// run then ends at its next output point.

#include <string>

namespace zq::sim {

extern std::string ClusterEntryName, SolverName;
extern bool ClusterEntryReporting, SolverReporting, ClusterEntryLost;

}  // namespace zq::sim
