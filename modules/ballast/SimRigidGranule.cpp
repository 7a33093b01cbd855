/*
 * Splits packed colours into float channels, also for a new granule's starting colour.
 */
#include "modules/ballast/SimRigidGranule.h"

namespace zq::modules::ballast {

std::array<float, 4> ColorFractions(uint32_t Color) {
  // Bits above 23 are dropped; 255 gives {1, 0, 0, 1}, red.
  return {float(Color & 0xFF) / 255.0f, float((Color >> 8) & 0xFF) / 255.0f, float((Color >> 16) & 0xFF) / 255.0f,
          1.0f};
}

TSimRigidGranule::TSimRigidGranule() : pColor(ColorFractions(NoColor)) {}

}  // namespace zq::modules::ballast
