/*
 * Defines the progress-reporting names and switches, initially empty and off.
 */
#include "sim/core/ClusterReports.h"

namespace zq::sim {

std::string ClusterEntryName, SolverName;
bool ClusterEntryReporting = false, SolverReporting = false, ClusterEntryLost = false;

}  // namespace zq::sim
