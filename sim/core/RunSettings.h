#pragma once
// The run-control values of a simulation that the integrators read: the
// solver settings (named by their configuration keys), the error tolerance
// and the output step.

namespace zq::sim {

struct TSolverSettings {
  int n_step_min_const = 10;
  double bdfminstep = 1e-10;
  int bdfmaxorder = 5;
  double abmminstep = 1e-10;
  int abmmaxorder = 11;
  double parkminstep = 1e-12;
  double parkmaxstep = 0.001;
  // Sub-steps per step of the Park start phase.
  int parkstartdiscr = 2;
  bool parkvarstep = true;
  int parkmaxiter = 1;
  int parkminiter = 1;
  int parkmaxiterconst = 6;
  // Order of the tree predictor: 0 high, 1 medium, 2 low.
  unsigned char parkpredict = 1;
  double itermult = 1.0;
  double parkminstepconst = 0;
  double error_limit = 10.0;
  // More consecutive steps above the tolerance than this always reject.
  int ErrorStepLimit = 20;
};

extern TSolverSettings SolverSettings;
// The run's error tolerance (key "error") and output step (key "step").
extern double ErrorTolerance;
extern double OutputStep;

}  // namespace zq::sim
