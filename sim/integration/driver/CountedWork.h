#pragma once
// The work done so far in the open model's run by the force elements whose
// energy is no stored potential (dampers, contacts, bushings, joint
// forces ...), which the energy balance the batch runner reports has
// already taken out: false when no element's work is counted. Filled by
// InstallModelRunPasses; empty, the summary says nothing of it.

#include <functional>

namespace zq::sim {

extern std::function<bool(double& Work)> CountedForceWork;

// A force element whose StoredEnergy holds a potential that its own states
// take part in (an air spring's air, which its orifice or pipe moves): the
// energy account counts the work of its loads, as of an element without a
// potential, together with the change of that potential from step end to
// step end. What it counts as work is then what the element's damping
// took, summed as accurately as its loads' work, however quickly its own
// states move; its potential is in the model's energy.
// One that knows the power of its damping exactly at the current state
// (no state of its own moves its potential) gives it instead: only that is
// counted then.
class TStateEnergyElement {
 public:
  virtual ~TStateEnergyElement() = default;
  virtual bool DampingPower(double& Power) {
    Power = 0;
    return false;
  }
};

}  // namespace zq::sim
