#pragma once
// The run-control values of a simulation that the integrators read and
// count: the solver settings (named by their configuration keys), the
// error tolerance, the output step and the step counters of the run.

namespace zq::sim {

struct TSolverSettings {
  double bdfminstep = 1e-10;
  int bdfmaxorder = 5;
  double abmminstep = 1e-10;
  int abmmaxorder = 11;
};

extern TSolverSettings SolverSettings;
extern double ErrorTolerance;
extern double OutputStep;
// Accepted and rejected steps of the run; cleared when an integration begins.
extern long long AcceptedStepCount;
extern long long RejectedStepCount;

// The start of a run: a maximum order outside the range the settings page
// allows (BDF 2..5, ABM 3..11) is replaced by the page's largest value, so
// that no order outgrows the step histories.
void BoundIntegratorOrders();

}  // namespace zq::sim
