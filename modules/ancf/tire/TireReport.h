#pragma once
// A text report of the run's tires for batch runs: per tire the summed road
// contact force (what UpdateContactVectors puts into user values 120..122),
// how many contact points press on the road and the area they stand for,
// the rim's place and angular velocity, the tire's kinetic energy and its
// masses.

#include <string>

namespace zq::modules::ancf {

// Two lines per tire of the run, each begun with Indent; empty without
// tires. The contact vectors are refreshed first.
std::string TireReport(const std::string& Indent);

}  // namespace zq::modules::ancf
