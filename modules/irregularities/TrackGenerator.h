#pragma once
// The irregularity generator's state without its window: the vehicle kind,
// the page realizations, the resultant list and the curves of the pages.

#include "modules/irregularities/IrregularitySpectra.h"

namespace zq::modules::irregularities {

class TTrackGenerator {
 public:
  TVehicleTypeIrr VehicleType = vtiLoco;
};

}  // namespace zq::modules::irregularities
