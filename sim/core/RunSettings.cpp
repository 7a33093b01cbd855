#include "sim/core/RunSettings.h"

#include <cmath>

namespace zq::sim {

TSolverSettings SolverSettings;
double ErrorTolerance = 1e-4;
double OutputStep = 0.01;
bool InverseProblem = false;
std::string LastParFile;
bool ComputeAccAndReactions = true;
bool InformDisabledForces = true;
bool AsmMatrix = true;
long long AcceptedStepCount = 0;
long long RejectedStepCount = 0;
bool DecreasePrediction = false;
bool SimulationStarting = false;
bool NonFiniteValueMet = false;
double NonFiniteValueTime = 0;

void NoteNonFiniteValue(double Time) {
  if (NonFiniteValueMet) return;
  NonFiniteValueMet = true;
  NonFiniteValueTime = Time;
}

void ClearNonFiniteValue() {
  NonFiniteValueMet = false;
  NonFiniteValueTime = 0;
}

bool AllFinite(const double* FirstValue, int n) {
  if (!FirstValue) return true;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(FirstValue[i])) return false;
  return true;
}

void BoundIntegratorOrders() {
  if (SolverSettings.bdfmaxorder < 2 || SolverSettings.bdfmaxorder > 5) SolverSettings.bdfmaxorder = 5;
  if (SolverSettings.abmmaxorder < 3 || SolverSettings.abmmaxorder > 11) SolverSettings.abmmaxorder = 11;
}

}  // namespace zq::sim
