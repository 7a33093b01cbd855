/*
 * Provides the storage of two shared per-subsystem tables, empty at start.
 */
#include "sim/core/tree/SimQuaternion.h"

namespace zq::sim {

std::vector<std::vector<numerics::TMatrix3>> bQuaternion;
std::vector<std::vector<numerics::TVector3>> eQuaternion;

}  // namespace zq::sim
