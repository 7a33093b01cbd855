#include "model/forces/ForceElements.h"

namespace zq::model {

int32_t NRZSCellTagCounter = 0;

}  // namespace zq::model
