#pragma once
// The base of the simulation-time elements: every simulation subsystem,
// body, joint and force stands for one element of the input model, its
// Parent.

#include <functional>

#include "platform/rtl/Object.h"

namespace zq::model {
class TBasicElement;
}

namespace zq::sim {

// An event of an element without arguments; empty when unassigned.
using TZQSimpleEvent = std::function<void()>;

class TSimBasicElement : public TObject {
  ZQ_CLASS(TSimBasicElement, TObject)
 public:
  // An input element that has no simulation counterpart yet points at this
  // one.
  explicit TSimBasicElement(model::TBasicElement* AParent = nullptr);
  // An input element that points at this one is left pointing at nothing.
  ~TSimBasicElement() override;
  TSimBasicElement(const TSimBasicElement&) = delete;
  TSimBasicElement& operator=(const TSimBasicElement&) = delete;

  // Prepares the element for a run once the model is built.
  virtual void Init() {}

  model::TBasicElement* Parent = nullptr;  // the input element, not owned
  TZQSimpleEvent OnSingleStepEnd, OnSimulationStarts, OnSimulationEnd;
};

}  // namespace zq::sim
