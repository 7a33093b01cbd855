/*
 * Gives the element-parallel solver's shared settings and step values their storage and their
 * values at load.
 */
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

double CGStartTolerance = 1e-10;
TPSolutionMethod PSolutionMethod = psmCGM;
uint8_t PPStiffnessType = 0;
numerics::MatrRPtr PSystemMatrix;
numerics::VectRPtr PSystemRHS;
double PPFrequency = 500.0;
double PPDampingRatio = 0.5;
bool ComputeCPUExpenses = false;
bool UseThreadOptimization = false;
bool CGMUseEventHandler = false;
bool PUseThreads = false;
bool UseWaitHandler = false;
bool FirstSubStep = false;
bool EulerCorrection = false;
TParallelRunTiming RunTiming;
double ParkSubStep = 0;
// Has no state of its own: assigning 7 sets PSolutionMethod to psmCGM, so reading it back gives 1.
TPSolutionMethodNumber ParallelSolutionMethod;

}  // namespace zq::sim
