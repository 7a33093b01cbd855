#pragma once
// Force and contact element definitions, as far as the element framework
// uses them: the force element classes on the two-body base, and the tag
// counter of non-regular Z-surface cells.

#include <cstdint>

#include "model/elements/BiLinkElement.h"

namespace zq::model {

// Each new cell of a non-regular Z-surface takes this tag and increments
// it; the element framework's start-up resets it.
extern int32_t NRZSCellTagCounter;

// A force between two bodies.
class TBFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TBFrc, TBiLinkElement)
 public:
  explicit TBFrc(TObject* Owner) : TBiLinkElement(Owner) { BasicElementType = numerics::etBFrc; }
};

// A torque between two bodies.
class TSTrq : public TBFrc {
  ZQ_RW_CLASS(TSTrq, TBFrc)
 public:
  explicit TSTrq(TObject* Owner) : TBFrc(Owner) { BasicElementType = numerics::etSTrq; }
};

// A linear force element.
class TLFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TLFrc, TBiLinkElement)
 public:
  explicit TLFrc(TObject* Owner) : TBiLinkElement(Owner) { BasicElementType = numerics::etLFrc; }
};

class TAFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TAFrc, TBiLinkElement)
 public:
  explicit TAFrc(TObject* Owner) : TBiLinkElement(Owner) { BasicElementType = numerics::etAFrc; }
};

// A contact force element.
class TContFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TContFrc, TBiLinkElement)
 public:
  explicit TContFrc(TObject* Owner) : TBiLinkElement(Owner) { BasicElementType = numerics::etCFrc; }
};

class TSpecialFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TSpecialFrc, TBiLinkElement)
 public:
  explicit TSpecialFrc(TObject* Owner) : TBiLinkElement(Owner) { BasicElementType = numerics::etSFrc; }
};

}  // namespace zq::model
