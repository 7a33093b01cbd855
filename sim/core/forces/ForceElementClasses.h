#pragma once
// The constructors of the force elements of this folder, for the element
// factory's table: one entry per kind of input element.

#include <functional>

namespace zq::model {
class TBasicElement;
class TLFrc;
class TSpecialFrc;
}  // namespace zq::model

namespace zq::sim {

class TSimBasicElement;

struct TForceElementConstructors {
  // A linear force element (TSimLFrc).
  std::function<TSimBasicElement*(model::TLFrc& Element)> LinearForce;
  // A special force of kind spring (TSimSpring); null for a special force
  // of another kind.
  std::function<TSimBasicElement*(model::TSpecialFrc& Element)> Spring;
  // A special force of kind bushing (TSimBushingFrc); null for another kind.
  std::function<TSimBasicElement*(model::TSpecialFrc& Element)> Bushing;
  // An element joined to the External body, with its number among them: an
  // external general force for an applied force of a subsystem whose
  // equations library has its external-force routine; null otherwise.
  std::function<TSimBasicElement*(model::TBasicElement& Element, int ExtFrcIndex)> ExternalForce;
};

// The constructors, each making a new element the caller owns.
TForceElementConstructors RegisterForceElementClasses();

}  // namespace zq::sim
