/*
 * Registers a creator that wraps a model contact force in a new TPCForce and returns it as a raw
 * pointer.
 */
#include "sim/contact/parametric/ParametricContactClasses.h"

#include "model/forces/ContactForce.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"

namespace zq::sim {

void RegisterParametricContactClasses(TSimElementClasses& Classes) {
  Classes.Contact[model::ckParametric] = [](model::TContFrc& e, int) -> TSimBasicElement* { return new TPCForce(&e); };
}

}  // namespace zq::sim
