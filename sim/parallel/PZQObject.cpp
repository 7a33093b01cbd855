#include "sim/parallel/PZQObject.h"

namespace zq::sim {

int ParallelSolutionMethod = 0;
bool PUseThreads = false;
bool UseWaitHandler = false;
double PPFrequency = 500;
double PPDampingRatio = 0.5;
int PPStiffnessType = 0;

}  // namespace zq::sim
