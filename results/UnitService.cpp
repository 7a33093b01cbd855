#include "results/UnitService.h"

namespace zq::results {

namespace {
// SI captions of the dimensions, by dimension code.
const char* const SiCaptions[] = {"m", "s", "kg", "N", "N*m", "m/s", "m/s^2", "rad", "rad/s", "rad/s^2", "W", "J", "Pa"};
}  // namespace

double UnitFactor(int, int32_t, int32_t, int32_t) { return 1.0; }

std::string UnitCaption(int, int32_t Dimension, int32_t, int32_t) {
  if (Dimension < 0 || Dimension >= int32_t(sizeof SiCaptions / sizeof SiCaptions[0])) return {};
  return SiCaptions[Dimension];
}

void VerifyDimensionAndUnits(int32_t&, int32_t&, int32_t&) {}

}  // namespace zq::results
