#pragma once
// Force and contact element definitions, as far as the element framework
// uses them.

#include <cstdint>

namespace zq::model {

// Each new cell of a non-regular Z-surface takes this tag and increments
// it; the element framework's start-up resets it.
extern int32_t NRZSCellTagCounter;

}  // namespace zq::model
