#include "sim/parallel/PZQObject.h"

namespace zq::sim {

int ParallelSolutionMethod = 0;

}  // namespace zq::sim
