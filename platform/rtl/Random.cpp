/*
 * Both draws step one shared state, then scale it.
 */
#include "platform/rtl/Random.h"

namespace zq {

uint32_t RandSeed = 0;

static uint32_t NextRandom() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}

double Random() { return double(NextRandom()) * (1.0 / 4294967296.0); }

int32_t Random(int32_t Range) {
  // Drawn first, so a non-positive Range still advances the sequence.
  const uint32_t r = NextRandom();
  if (Range <= 0) return 0;
  return int32_t((uint64_t(r) * uint64_t(uint32_t(Range))) >> 32);
}

}  // namespace zq
