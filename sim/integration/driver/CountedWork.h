#pragma once
// The work done so far in the open model's run by the force elements whose
// energy is no stored potential (dampers, contacts, bushings, joint
// forces ...), which the energy balance the batch runner reports has
// already taken out: false when no element's work is counted. Filled by
// InstallModelRunPasses; empty, the summary says nothing of it.

#include <functional>

namespace zq::sim {

extern std::function<bool(double& Work)> CountedForceWork;

// A force element whose StoredEnergy holds its potential and that tells
// itself the power of the rest of its forces at the current state: its
// damping and what its own states exchange with that potential (the air a
// spring's pipe moves). The energy account counts that power as the
// element's work; its potential stays in the model's energy.
class TDampingPowerSource {
 public:
  virtual ~TDampingPowerSource() = default;
  // False when the element cannot tell it now.
  virtual bool DampingPower(double& Power) = 0;
};

}  // namespace zq::sim
