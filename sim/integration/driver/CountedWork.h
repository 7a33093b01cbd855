#pragma once
// The work done so far in the open model's run by the force elements whose
// energy is no stored potential (dampers, contacts, bushings, joint
// forces ...), which the energy balance the batch runner reports has
// already taken out: false when no element's work is counted. Filled by
// InstallModelRunPasses; empty, the summary says nothing of it.

#include <functional>

namespace zq::sim {

extern std::function<bool(double& Work)> CountedForceWork;

}  // namespace zq::sim
