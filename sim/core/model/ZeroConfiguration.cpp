/*
 * Sets a subsystem's coordinates to its zero configuration, asking the installed hook first and
 * zeroing joint coordinates only when that declines.
 */
#include "sim/core/model/ZeroConfiguration.h"

#include <algorithm>

#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

std::function<bool(TSimSubsystem&)> PutOwnZeroConfiguration;

void PutJointZeroConfiguration(TSimSubsystem& Subsystem) {
  TSimSubsystem& ss = Subsystem;
  // The smaller count keeps auxiliary coordinates beyond the equations out of the loop.
  const int n = std::min(ss.SizeCount(), ss.VarCount());
  for (int j = 1; j <= n; ++j) {
    if (ss.xss[1]) ss.xss[1][j] = 0;
    if (ss.IntegrSet.pred_[1]) ss.IntegrSet.pred_[1][j] = 0;
  }
}

void PutZeroConfiguration(TSimSubsystem& Subsystem) {
  if (PutOwnZeroConfiguration && PutOwnZeroConfiguration(Subsystem)) return;
  PutJointZeroConfiguration(Subsystem);
}

}  // namespace zq::sim
