#include "sim/core/RunSettings.h"

namespace zq::sim {

TSolverSettings SolverSettings;
double ErrorTolerance = 1e-4;
double OutputStep = 0.01;
long long AcceptedStepCount = 0;
long long RejectedStepCount = 0;
bool DecreasePrediction = false;
bool SimulationStarting = false;

void BoundIntegratorOrders() {
  if (SolverSettings.bdfmaxorder < 2 || SolverSettings.bdfmaxorder > 5) SolverSettings.bdfmaxorder = 5;
  if (SolverSettings.abmmaxorder < 3 || SolverSettings.abmmaxorder > 11) SolverSettings.abmmaxorder = 11;
}

}  // namespace zq::sim
