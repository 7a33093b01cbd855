/*
 * Defines the collector, which starts empty; calling it unset throws, so test it first.
 */
#include "simshell/TireContactPoints.h"

namespace zq::simshell {

std::function<void(std::vector<TTireContactPoint>& Points)> CollectTireContactPoints;

}  // namespace zq::simshell
