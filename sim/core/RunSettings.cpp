/*
 * Holds the run's settings and counters as plain globals and derives from them the limits the
 * integrators use. The smallest step follows the tolerance and output step, and the first
 * non-finite value is kept until it is cleared.
 */
#include "sim/core/RunSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

double MinimumStep(double Setting, double ProgramValue, double Time) {
  // Equality with the program's value is what marks a setting as untouched, so a model that states
  // exactly that value is scaled too.
  if (Setting != ProgramValue) return Setting;
  const double scale = std::min(1.0, ErrorTolerance / 1e-6) * std::min(1.0, OutputStep / 0.01);
  const double resolution = 16 * std::numeric_limits<double>::epsilon() * std::fabs(Time);
  // A tolerance or output step that is no positive number leaves the
  // program's value.
  if (!(scale > 0)) return ProgramValue;
  // With tolerance 1e-9 and step 0.01, ABM's 1e-10 becomes 1e-13; at Time 100 the resolution,
  // about 3.6e-13, takes over. The outer min caps the result at ProgramValue even when the
  // resolution is larger.
  return std::min(ProgramValue, std::max(ProgramValue * scale, resolution));
}

double BdfMinimumStep(double Time) {
  return MinimumStep(SolverSettings.bdfminstep, TSolverSettings{}.bdfminstep, Time);
}
double AbmMinimumStep(double Time) {
  return MinimumStep(SolverSettings.abmminstep, TSolverSettings{}.abmminstep, Time);
}
double ParkMinimumStep(double Time) {
  return MinimumStep(SolverSettings.parkminstep, TSolverSettings{}.parkminstep, Time);
}

void BoundIntegratorOrders() {
  // An order that is too low also goes to the top: 1 becomes 5, not 2.
  if (SolverSettings.bdfmaxorder < 2 || SolverSettings.bdfmaxorder > 5) SolverSettings.bdfmaxorder = 5;
  if (SolverSettings.abmmaxorder < 3 || SolverSettings.abmmaxorder > 11) SolverSettings.abmmaxorder = 11;
}

}  // namespace zq::sim
