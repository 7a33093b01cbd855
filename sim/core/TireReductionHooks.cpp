/*
 * Holds the single hook table, created on the first call.
 */
#include "sim/core/TireReductionHooks.h"

namespace zq::sim {

TTireReductionHooks& TireReductionHooks() {
  static TTireReductionHooks hooks;
  return hooks;
}

}  // namespace zq::sim
