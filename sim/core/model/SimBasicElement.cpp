#include "sim/core/model/SimBasicElement.h"

#include "model/elements/BasicElement.h"

namespace zq::sim {

TSimBasicElement::TSimBasicElement(model::TBasicElement* AParent) : Parent(AParent) {
  if (Parent && !Parent->SimulationElement) Parent->SimulationElement = this;
}

TSimBasicElement::~TSimBasicElement() {
  if (Parent && Parent->SimulationElement == this) Parent->SimulationElement = nullptr;
}

}  // namespace zq::sim
