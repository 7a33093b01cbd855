/*
 * Builds the table through which input elements become simulation elements, with one lambda per
 * kind. The lambdas capture nothing, so the table can be copied and kept freely.
 */
#include "sim/core/forces/ForceElementClasses.h"

#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "sim/core/forces/SimBushing.h"
#include "sim/core/forces/SimExternalForces.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/forces/SimSpring.h"

namespace zq::sim {

TForceElementConstructors RegisterForceElementClasses() {
  TForceElementConstructors c;
  c.LinearForce = [](model::TLFrc& Element) -> TSimBasicElement* { return new TSimLFrc(&Element); };
  c.Spring = [](model::TSpecialFrc& Element) -> TSimBasicElement* {
    // The kind is tested before anything is allocated, so a mismatch returns null and leaves
    // nothing to free.
    if (Element.SFrcType() != model::sfrcSpring) return nullptr;
    return new TSimSpring(&Element);
  };
  c.Bushing = [](model::TSpecialFrc& Element) -> TSimBasicElement* {
    if (Element.SFrcType() != model::sfrcBushing) return nullptr;
    return new TSimBushingFrc(&Element);
  };
  c.ExternalForce = [](model::TBasicElement& Element, int ExtFrcIndex) { return NewExternalForce(Element, ExtFrcIndex); };
  return c;
}

}  // namespace zq::sim
