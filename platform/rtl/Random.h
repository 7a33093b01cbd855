#pragma once
// The process-wide uniform pseudo-random generator of the runtime: a 32-bit
// linear congruential sequence (RandSeed := RandSeed * 134775813 + 1), seed 0
// when the process starts. Whoever needs repeatable draws sets RandSeed.

#include <cstdint>

namespace zq {

// The generator's state; set it to restart a sequence.
extern uint32_t RandSeed;

// A uniform number in [0, 1).
double Random();
// A uniform whole number in [0, Range); 0 when Range is not positive.
int32_t Random(int32_t Range);

}  // namespace zq
