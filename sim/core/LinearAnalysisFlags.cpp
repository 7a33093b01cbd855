/*
 * Defines the storage shared by every includer; all values start cleared.
 */
#include "sim/core/LinearAnalysisFlags.h"

namespace zq::sim {

double LAParameterValue = 0;
bool CutForcesRequested = false;
bool IdentifierChanging = false;
bool LAWindowOpen = false;
bool StaticAnalysis = false;

}  // namespace zq::sim
