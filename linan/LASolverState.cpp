#include "linan/LASolverState.h"

namespace zq::linan {

bool InterruptRequested = false;
bool UseAlg4Equation = false;

}  // namespace zq::linan
