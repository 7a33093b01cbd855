#include "sim/core/RunSettings.h"

namespace zq::sim {

TSolverSettings SolverSettings;
double ErrorTolerance = 1e-4;
double OutputStep = 0.01;

}  // namespace zq::sim
