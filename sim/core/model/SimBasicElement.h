#pragma once
// The base of the simulation-time elements: every simulation subsystem,
// body, joint and force stands for one element of the input model, its
// Parent.

#include "platform/rtl/Object.h"

namespace zq::model {
class TBasicElement;
}

namespace zq::sim {

class TSimBasicElement : public TObject {
  ZQ_CLASS(TSimBasicElement, TObject)
 public:
  TSimBasicElement() = default;
  explicit TSimBasicElement(model::TBasicElement* AParent) : Parent(AParent) {}
  // Prepares the element for a run once the model is built.
  virtual void Init() {}

  model::TBasicElement* Parent = nullptr;  // the input element, not owned
};

}  // namespace zq::sim
