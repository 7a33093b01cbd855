#include "linan/LASolverState.h"

namespace zq::linan {

bool InterruptRequested = false;
bool UseAlg4Equation = false;
double LARelaxation = 1;
double LACoordinateStep = 1e-9;
double LATolerance = 1e-9;
int LAMaxIterations = 100;
bool LAZeroVelocities = false;
bool LAAutoEquilibrium = false;
bool LABreakSingularJM = false;
int LARunKind = 0;

}  // namespace zq::linan
